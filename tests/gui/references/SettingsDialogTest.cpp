/*
 * Checks how the settings dialog fills its lists from the database and AppParam, and what OK and
 * Cancel leave behind; a last test covers the server name in the About box. A test sets AppParam
 * before it opens the dialog and reads it again after a button is clicked. The currency format and
 * the colour scheme react while the dialog is still open, so they are watched apart from AppParam.
 */
#include "client/core/About.h"
#include "client/core/SettingsDialog.h"
#include "tests/gui/references/WindowFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace velmar;
using namespace velmar::client;
using namespace velmar::test;

namespace {

class SettingsDialog : public WindowTest {
protected:
    // The base comes first because it prepares what the rest works on. The currency format lives
    // outside the dialog and is reset so that a choice made in one test does not reach the next.
    // The ids the database gives are kept in the members, and the update that marks goneBuyer as
    // deleted can run only once its id is known.
    void SetUp() override
    {
        WindowTest::SetUp();
        resetCurrencyFormatForTest(QStringLiteral("$"));
        fill([this](storedb::StoreCalls &calls) {
            storedb::PersonCard card;
            card.shortName = QStringLiteral("Поставщик");
            supplier = calls.addPerson(storedb::kSuppliers, card);
            card.shortName = QStringLiteral("Покупатель");
            buyer = calls.addPerson(storedb::kBuyers, card);
            card.shortName = QStringLiteral("Ушедший");
            goneBuyer = calls.addPerson(storedb::kBuyers, card);
            card.shortName = QStringLiteral("Мы");
            myOrg = calls.addPerson(storedb::kMyOrg, card);
            unit = calls.addUnit(QStringLiteral("шт."));
            warranty = calls.addWarranty(QStringLiteral("1 год"));
        });
        sysdba(QStringLiteral("update TPERSON set FSTATE = 1 where FID = :ID"),
               {{QStringLiteral("ID"), goneBuyer}});
    }
    std::unique_ptr<TfrmSettings> open()
    {
        // The callback stands in for the main window and notes each scheme index the dialog asks
        // to show.
        return std::make_unique<TfrmSettings>(*session, [this](int index) { schemes.push_back(index); });
    }

    int supplier = 0, buyer = 0, goneBuyer = 0, myOrg = 0, unit = 0, warranty = 0;
    std::vector<int> schemes;
};

TEST_F(SettingsDialog, ReadsTheSettingsAndOkWritesEveryChoice)
{
    AppParam.DefSupplier = supplier;
    AppParam.DefUnits = unit;
    AppParam.ShowDelDocum = 1;
    AppParam.ColorScheme = 4;
    auto d = open();
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Настройки"));
    // The star marks the stored default; other counterparties and the empty choice are indented by
    // three spaces. Units and warranties carry no such prefix.
    EXPECT_EQ(d->cboSupplier->currentText(), QStringLiteral("* Поставщик"));
    EXPECT_EQ(d->cboSupplier->itemText(0), QStringLiteral("   < нет >"));
    EXPECT_EQ(d->cboBuyer->currentText(), QStringLiteral("   < нет >"));
    EXPECT_EQ(d->cboBuyer->itemText(1), QStringLiteral("   Покупатель"));
    EXPECT_EQ(d->cboUnits->currentText(), QStringLiteral("шт."));
    EXPECT_EQ(d->cboWarranty->currentText(), QStringLiteral("<нет>"));
    EXPECT_TRUE(d->chkShowDelDocum->isChecked());
    EXPECT_EQ(d->cboTheme->currentIndex(), 4);

    // The entries hold the database id as their data, so a choice is looked up by id and not by
    // position. Position 0 is the empty choice and is stored as 0.
    d->cboBuyer->setCurrentIndex(d->cboBuyer->findData(buyer));
    d->cboMyOrg->setCurrentIndex(d->cboMyOrg->findData(myOrg));
    d->cboWarranty->setCurrentIndex(d->cboWarranty->findData(warranty));
    d->cboSupplier->setCurrentIndex(0);
    d->chkShowDelGoods->setChecked(true);
    d->chkMDIChildMaximized->setChecked(true);
    d->cboTheme->setCurrentIndex(1);
    d->cboCurrency->setCurrentIndex(3);
    d->btnOK->click();

    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(AppParam.DefSupplier, 0);
    EXPECT_EQ(AppParam.DefBuyer, buyer);
    EXPECT_EQ(AppParam.DefMyOrg, myOrg);
    // The unit and the deleted documents box were not touched, so OK must write back the values
    // they were opened with.
    EXPECT_EQ(AppParam.DefUnits, unit);
    EXPECT_EQ(AppParam.DefWarranty, warranty);
    EXPECT_EQ(AppParam.ShowDelGoods, 1);
    EXPECT_EQ(AppParam.ShowDelDocum, 1);
    EXPECT_TRUE(AppParam.MDIChildMaximized);
    EXPECT_EQ(AppParam.ColorScheme, 1);
    EXPECT_EQ(AppParam.CurrencyIndex, 3);
}

TEST_F(SettingsDialog, CancelWritesNothingAndPutsTheCurrencyBack)
{
    AppParam.DefBuyer = buyer;
    const TAppParam before = AppParam;
    auto d = open();
    d->cboBuyer->setCurrentIndex(0);
    d->chkShowDelPerson->setChecked(true);
    d->cboCurrency->setCurrentIndex(2);
    d->cboTheme->setCurrentIndex(5);
    // In Qt setCurrentIndex does not send activated, which is kept for a choice made by the user,
    // so the signal is sent by hand.
    Q_EMIT d->cboTheme->activated(5); // a scheme chosen shows at once
    // The chosen currency is in force before OK, so Cancel has to undo it: the symbol and the two
    // decimals of the former currency must both return.
    EXPECT_EQ(currencyFormat().symbol, QStringLiteral("тг."));
    d->btnCancel->click();
    EXPECT_EQ(d->result(), QDialog::Rejected);
    EXPECT_EQ(AppParam, before);
    EXPECT_EQ(currencyFormat().symbol, QStringLiteral("р."));
    EXPECT_EQ(currencyFormat().decimals, 2);
    EXPECT_EQ(schemes, std::vector<int>{5});
}

TEST_F(SettingsDialog, TheCurrencySampleFollowsTheChosenCurrency)
{
    auto d = open();
    struct Case {
        int index;
        const char *sample;
        const char *words;
    };
    // The order of the cases matters: index 1 has no symbol of its own here and keeps the one of
    // index 3 before it. Without decimals the figures round 1 234,99 to 1 235, while the words
    // drop the fraction and stay at 1234.
    const Case cases[] = {
        {0, "1 234,99р.", "одна тысяча двести тридцать четыре рубля 99 копеек"},
        {2, "1 235тг.", "одна тысяча двести тридцать четыре тенге"},
        {3, "1 234,99грн.", "одна тысяча двести тридцать четыре гривны 99 копеек"},
        {1, "1 235грн.", "одна тысяча двести тридцать четыре рубля"}, // keeps the symbol before it
    };
    for (const Case &c : cases) {
        d->cboCurrency->setCurrentIndex(c.index);
        EXPECT_EQ(d->edCurrencySimple->text(), QString::fromUtf8(c.sample)) << c.index;
        EXPECT_EQ(d->lblCurrencySimple->text(), QString::fromUtf8(c.words)) << c.index;
    }
}

TEST_F(SettingsDialog, ADeletedDefaultBuyerShowsNoneAndOkStoresZero)
{
    AppParam.DefBuyer = goneBuyer;
    AppParam.ShowDelPerson = 0;
    auto d = open();
    EXPECT_EQ(d->cboBuyer->currentText(), QStringLiteral("   < нет >"));
    // The two entries are the empty choice and the one live buyer. The deleted default is not
    // listed, so nothing is selected and OK replaces its id with 0.
    EXPECT_EQ(d->cboBuyer->count(), 2);
    d->btnOK->click();
    EXPECT_EQ(AppParam.DefBuyer, 0);
}

TEST_F(SettingsDialog, CounterpartiesThatCouldNotBeReadKeepTheirStoredDefaults)
{
    AppParam.DefSupplier = supplier;
    AppParam.DefBuyer = buyer;
    AppParam.DefMyOrg = myOrg;
    AppParam.DefUnits = unit;
    // The user may no longer read counterparties (from the next connection on).
    sysdba(QStringLiteral("REVOKE EXECUTE ON PROCEDURE PPERSON_GETPERSON FROM RUSER"));
    session->database().disconnect();
    session->database().connect();
    // Queued before open because the notice comes up while the dialog is being built.
    dialogs->answerNotify(widgets::Button::Ok);
    auto d = open();
    // Three lists of counterparties depend on the refused procedure, yet the user is told only
    // once.
    ASSERT_EQ(dialogs->callsOf(widgets::ScriptedDialogs::Kind::Notify).size(), 1u);
    EXPECT_EQ(dialogs->callsOf(widgets::ScriptedDialogs::Kind::Notify)[0].notifyKind, nkRead);
    EXPECT_EQ(d->cboBuyer->currentText(), QStringLiteral("   < нет >"));
    EXPECT_EQ(d->cboUnits->currentText(), QStringLiteral("шт.")); // still filled
    d->btnOK->click();
    // The box shows the empty choice just as it does for a deleted buyer, but here the list could
    // not be read. OK must keep the stored ids then, or a passing error would wipe the defaults.
    EXPECT_EQ(AppParam.DefSupplier, supplier);
    EXPECT_EQ(AppParam.DefBuyer, buyer);
    EXPECT_EQ(AppParam.DefMyOrg, myOrg);
    EXPECT_EQ(AppParam.DefUnits, unit);
}

} // namespace

// The About box names the server the client works with, not the one the program was once written for.
TEST_F(SettingsDialog, AboutBoxNamesTheConnectedServer)
{
    // Asks the server itself for its version, so the expected text follows whatever server the
    // tests run on.
    const QString engine = sysdba(QStringLiteral("SELECT rdb$get_context('SYSTEM', 'ENGINE_VERSION') FROM RDB$DATABASE"))
                               .rows.at(0)
                               .at(0)
                               .toString();
    ASSERT_FALSE(engine.isEmpty());
    {
        TfrmAbout about(nullptr, session.get());
        EXPECT_EQ(about.lblServerVer->text(), QStringLiteral("Firebird ") + engine);
        for (const QLabel *label : about.findChildren<QLabel *>())
            EXPECT_FALSE(label->text().contains(QLatin1String("2.5"))) << label->text().toStdString();
    }
    // Without a connection it says so, and asks the server nothing.
    session->database().disconnect();
    TfrmAbout about(nullptr, session.get());
    EXPECT_EQ(about.lblServerVer->text(), QStringLiteral("нет подключения к серверу"));
    EXPECT_EQ(frame.locks, 0);
}
