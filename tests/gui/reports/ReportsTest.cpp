/*
 * Tests the client's reports from the settings dialog to the pages shown, mostly without opening a
 * window. The fixture replaces the dialog's modal run with a function that notes how the dialog
 * looked, lets the test change it and returns a chosen result; ShownReports gathers the titles and
 * texts of the finished reports. A test sets `fillIn` or `answer` first, runs a report, then
 * checks what was collected. Goods and sales are committed through fill() before the report runs.
 * The last test puts real windows back to check focus and Esc.
 */
#include "client/reports/Blanks.h"
#include "client/reports/ReportRunner.h"
#include "client/reports/ReportSettings.h"
#include "client/reports/Reports.h"
#include "reporting/Report.h"
#include "tests/gui/references/WindowFixture.h"
#include "tests/gui/reports/ShownReports.h"
#include "widgets/ModalFocusReturn.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace velmar;
using namespace velmar::client;
using namespace velmar::test;
using widgets::Button;
using Kind = widgets::ScriptedDialogs::Kind;

namespace {

// What the dialog looked like when it was shown.
struct Seen {
    QString caption;
    QString page; // the shown page's name: the dialog is gone when the report returns
    bool goodsType = true, code = true;
    bool services = false;
    QString codeText;
    // The runner appends here, so a test that shows several dialogs has to reset Seen between
    // them.
    QStringList users;
};

// Joins the database fixture with the collector of shown reports; the members below are the link
// between a test and the settings dialog.
class Reports : public WindowTest, protected ShownReports {
protected:
    // Set in the constructor because WindowTest::SetUp creates the server account and connects
    // under this name.
    Reports() { login = QStringLiteral("W_REPORTS"); }
    void SetUp() override
    {
        WindowTest::SetUp();
        // The templates are read from the source tree, so VELMAR_SOURCE_DIR must be set when the
        // tests run.
        setReportsFolder(qEnvironmentVariable("VELMAR_SOURCE_DIR") + QStringLiteral("/Reports/"));
        // Runs in place of the modal dialog. It notes the state before `fillIn` touches it, so
        // `seen` holds what the report itself prepared.
        setSettingsDialogRunner([this](TfrmReportSettings &d) {
            seen.caption = d.windowTitle();
            seen.page = d.pcPages->currentWidget()->objectName();
            seen.goodsType = d.gboSaleGoodsType->isEnabled();
            // The movement and sales pages have separate code boxes; the one on the page in view
            // is read.
            seen.code = (d.pcPages->currentWidget() == d.tsMove ? d.edMoveGoodsID : d.edSaleGoodsID)->isEnabled();
            seen.services = d.rbServices->isChecked();
            seen.codeText = (d.pcPages->currentWidget() == d.tsMove ? d.edMoveGoodsID : d.edSaleGoodsID)->text();
            for (int i = 0; i < d.cboSaleUsers->count(); ++i)
                seen.users << d.cboSaleUsers->itemText(i);
            if (fillIn)
                fillIn(d);
            // The result is returned without pressing OK, so the checks behind that button do not
            // run here. Tests of those checks build the dialog themselves.
            return answer;
        });
    }
    void TearDown() override
    {
        // The runner holds a pointer to this fixture, so it must be removed before the fixture is
        // destroyed.
        setSettingsDialogRunner({});
        setReportsFolder(QString());
        WindowTest::TearDown();
    }

    Seen seen;
    int answer = QDialog::Accepted;
    std::function<void(TfrmReportSettings &)> fillIn;
};

TEST_F(Reports, SalesFromTheCatalogueLockWhatTheCatalogueChose)
{
    // Only the state of the dialog matters here, so each run is cancelled and no report is built.
    answer = QDialog::Rejected;
    // The sign of the code carries the kind of item. 0 leaves both choices open; 57 fills in "57"
    // and locks the code box; -12 ticks services, locks the choice of type and shows "12" in a box
    // that can still be edited.
    const struct {
        int goodsId;
        bool services, goodsType, code;
        const char *codeText;
    } cases[] = {
        {0, false, true, true, ""},
        {57, false, true, false, "57"},
        {-12, true, false, true, "12"},
    };
    for (const auto &c : cases) {
        seen = Seen();
        ReportSale(*session, nullptr, c.goodsId);
        EXPECT_EQ(seen.caption, QStringLiteral("Отчет продаж"));
        EXPECT_EQ(seen.page, QStringLiteral("tsSale"));
        EXPECT_EQ(seen.services, c.services) << c.goodsId;
        EXPECT_EQ(seen.goodsType, c.goodsType) << c.goodsId;
        EXPECT_EQ(seen.code, c.code) << c.goodsId;
        EXPECT_EQ(seen.codeText, QString::fromLatin1(c.codeText)) << c.goodsId;
        // The entry for everybody comes first, then the one shop user the fixture created.
        EXPECT_EQ(seen.users, (QStringList{QStringLiteral("< Все >"), login}));
    }
    EXPECT_TRUE(titles.isEmpty()) << "a cancelled dialog reads and shows nothing";
}

TEST_F(Reports, TheUserLineOnlyWhenAUserIsChosen)
{
    // -1 means nothing is selected in the list, 0 selects its first entry, "< Все >".
    for (const int chosen : {-1, 0}) {
        // `chosen` is captured by reference, which holds because the dialog runs within the same
        // pass.
        fillIn = [&](TfrmReportSettings &d) { d.cboSaleUsers->setCurrentIndex(chosen); };
        ReportSale(*session, nullptr, 0);
        // Titles pile up over the passes: one after the first, two after the second.
        ASSERT_EQ(titles.size(), chosen == -1 ? 1 : 2);
        EXPECT_EQ(titles.back(), QStringLiteral("Отчет_продаж"));
        const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
        // %1 stands twice and takes today's date in both places. With -1 the part after the dates
        // is empty; with 0 it names "< Все >", so picking that entry counts as a choice.
        const QString subtitle = QStringLiteral("c %1 по %1   %2").arg(today, chosen == -1 ? QString() : QStringLiteral("Пользователь:  < Все >"));
        EXPECT_TRUE(shows(subtitle)) << subtitle.toStdString() << "\n" << shown.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(Reports, MovementNeedsAGoodsCode)
{
    // Built directly and not through the runner, so that pressing OK runs its own checks.
    TfrmReportSettings d;
    d.showPage(d.tsMove);
    d.btnOK->click();
    // Rejected is also the value a QDialog starts with, so this shows that the click did not
    // accept it.
    EXPECT_EQ(d.result(), QDialog::Rejected);
    const auto balloons = dialogs->callsOf(Kind::Balloon);
    ASSERT_EQ(balloons.size(), 1u);
    EXPECT_EQ(balloons[0].title, QStringLiteral("Обязательное поле"));
    EXPECT_EQ(balloons[0].text, QStringLiteral("Необходимо указать ID товара!"));
    // Typed key by key because setText would bypass an input validator; the letters are dropped
    // and "12" remains.
    QTest::keyClicks(d.edMoveGoodsID, QStringLiteral("ab12"));
    EXPECT_EQ(d.edMoveGoodsID->text(), QStringLiteral("12")) << "digits only";
    d.edMoveGoodsID->setText(QStringLiteral("12"));
    d.btnOK->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);

    // Started from the catalogue the code is there and locked; the report names it.
    fill([](storedb::StoreCalls &calls) {
        storedb::GoodsCard card;
        card.name = QStringLiteral("Сыр «Российский»");
        card.unit = calls.addUnit(QStringLiteral("кг"));
        calls.addGoods(card);
    });
    // The card just added has the highest FID, so this finds its code.
    const int goods = sysdba(QStringLiteral("select max(FID) from TGOODS")).rows.at(0).at(0).toInt();
    ReportMove(*session, nullptr, goods);
    EXPECT_EQ(seen.caption, QStringLiteral("Отчет движения товара"));
    EXPECT_FALSE(seen.code);
    ASSERT_EQ(titles, QStringList{QStringLiteral("Отчет_движения_товара")});
    EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char('\n')).toStdString();
}

// The movement report takes its item by a scanned barcode, its code or a part of its name: nobody
// has to know an item's number by heart.
TEST_F(Reports, MovementTakesItsItemByBarcodeCodeOrName)
{
    int russian = 0, dutch = 0, milk = 0;
    fill([&](storedb::StoreCalls &calls) {
        // One card is reused for three goods, so what is not changed carries over: all three share
        // the unit.
        storedb::GoodsCard card;
        card.unit = calls.addUnit(QStringLiteral("кг"));
        card.name = QStringLiteral("Сыр «Российский»");
        card.barcode = QStringLiteral("4600000000017");
        russian = calls.addGoods(card);
        card.name = QStringLiteral("Сыр «Голландский»");
        card.barcode = QStringLiteral("4600000000024");
        dutch = calls.addGoods(card);
        card.name = QStringLiteral("Молоко");
        // Without this, the milk would take over the barcode of the cheese before it.
        card.barcode.clear();
        milk = calls.addGoods(card);
    });
    // The dialog exists only while ReportMove runs, so what it showed is copied into these locals
    // and compared afterwards.
    QStringList offered;
    QString afterScan, afterName, afterCode, shownName;
    fillIn = [&](TfrmReportSettings &d) {
        // A scanner types the barcode and Enter into the find box: the item is taken, the dialog stays.
        d.edMoveFind->setFocus();
        QTest::keyClicks(d.edMoveFind, QStringLiteral("4600000000017"));
        QTest::keyClick(d.edMoveFind, Qt::Key_Return);
        // Enter could also press a default button, so the test checks that the dialog was not
        // accepted.
        EXPECT_NE(d.result(), QDialog::Accepted);
        afterScan = d.edMoveGoodsID->text();
        EXPECT_TRUE(d.lblMoveGoods->text().contains(QStringLiteral("Сыр «Российский»")))
            << d.lblMoveGoods->text().toStdString();

        // Nothing found: said at the box, the item chosen stays.
        d.edMoveFind->setText(QStringLiteral("Кефир"));
        d.btnMoveFind->click();
        // Inside a lambda ASSERT leaves only the lambda, and ReportMove then goes on.
        ASSERT_FALSE(dialogs->callsOf(Kind::Balloon).empty());
        EXPECT_EQ(dialogs->callsOf(Kind::Balloon).back().text, QStringLiteral("Товар не найден: \"Кефир\""));
        EXPECT_EQ(d.edMoveGoodsID->text(), afterScan);

        // Several found: the user picks one of them.
        d.chooseGoods = [&](const std::vector<FoundGoods> &found) {
            for (const FoundGoods &g : found)
                offered << g.name;
            // The answer is a position in the list offered, not a goods code, so the wanted item
            // is looked up by its id and no order is assumed. -1 picks nothing.
            for (int i = 0; i < int(found.size()); ++i)
                if (found[size_t(i)].id == dutch)
                    return i;
            return -1;
        };
        // In lower case and only part of a name: it matches both cheeses but not the milk.
        d.edMoveFind->setText(QStringLiteral("сыр"));
        d.btnMoveFind->click();
        afterName = d.edMoveGoodsID->text();

        // A code typed by hand shows whose it is.
        d.edMoveGoodsID->setText(QString::number(milk));
        // setText does not emit editingFinished, so the signal is sent by hand to trigger the
        // lookup that typing would cause.
        Q_EMIT d.edMoveGoodsID->editingFinished();
        shownName = d.lblMoveGoods->text();
        afterCode = d.edMoveGoodsID->text();
        // Puts the code found by name back, so the report runs for the Dutch cheese.
        d.edMoveGoodsID->setText(afterName);
    };
    ReportMove(*session, nullptr, 0);
    EXPECT_EQ(afterScan, QString::number(russian));
    // The order of the offer is not under test, so the names are sorted before comparing.
    offered.sort();
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Сыр «Голландский»"), QStringLiteral("Сыр «Российский»")}));
    EXPECT_EQ(afterName, QString::number(dutch));
    EXPECT_EQ(afterCode, QString::number(milk));
    EXPECT_TRUE(shownName.contains(QStringLiteral("Молоко"))) << shownName.toStdString();
    ASSERT_EQ(titles, QStringList{QStringLiteral("Отчет_движения_товара")});
}

TEST_F(Reports, CashDeskCaptionAndVariables)
{
    int desk = 0;
    fill([&](storedb::StoreCalls &calls) { desk = calls.addCashdesk(QStringLiteral("Касса «У входа»"), QString()); });
    // The desk is set in both places that hold it: the user's row in the database here, and the
    // session's parameters below.
    sysdba(QStringLiteral("update TUSERS set FCASHDESK = :D where FID = :U"), {{QStringLiteral("D"), desk}, {QStringLiteral("U"), userId}});
    session->DBParam.CashdeskID = desk;
    session->DBParam.CashdeskName = QStringLiteral("Касса «У входа»");
    acReportCashdeskExecute(*session, nullptr);
    EXPECT_EQ(seen.caption, QStringLiteral("Отчет по кассе (Касса «У входа»)"));
    const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    // The first arg fills both %1 markers, as the lowest number left, and the second then fills %2
    // with the desk's number.
    EXPECT_TRUE(shows(QStringLiteral("Касса «У входа» (касса № %2)  c %1 по %1").arg(today).arg(desk)))
        << shown.join(QLatin1Char('|')).toStdString();
}

// A printed total: the number after `label` on the report's pages.
std::optional<db::Money> printedAfter(const QStringList &shown, const QString &label)
{
    for (const QString &text : shown) {
        const qsizetype at = text.indexOf(label);
        if (at < 0)
            continue;
        // Keeps the text up to the second comma, because the first one is the decimal comma. For
        // example "6 700,00, далее" gives "6 700,00".
        QString number = text.mid(at + label.size()).section(QLatin1Char(','), 0, 1);
        // Removes the thousands separators, whether plain, no-break or narrow no-break spaces: "6
        // 700,00" becomes "6700,00", and the next line parses "6700.00".
        number.remove(QRegularExpression(QStringLiteral("[\\s\\x{00A0}\\x{202F}]")));
        return db::Money::parse(number.replace(QLatin1Char(','), QLatin1Char('.')));
    }
    // No value when the label is on none of the pages, which cannot equal an expected amount.
    return std::nullopt;
}

// "Итого по кассе" is the cash that moved through the desk in the period, as the
// journal's cash panel adds it up: card payments, transfers and counted amounts
// are listed, not added.
TEST_F(Reports, TheCashDeskTotalIsTheCashThatMoved)
{
    int desk = 0;
    fill([&](storedb::StoreCalls &calls) { desk = calls.addCashdesk(QStringLiteral("Главная"), QString()); });
    // The sales and payments below name a user and not a desk, so the user is tied to the desk
    // before they are made.
    sysdba(QStringLiteral("update TUSERS set FCASHDESK = :D where FID = :U"),
           {{QStringLiteral("D"), desk}, {QStringLiteral("U"), userId}});
    session->DBParam.CashdeskID = desk;
    session->DBParam.CashdeskName = QStringLiteral("Главная");
    db::Money panel;
    fill([&](storedb::StoreCalls &calls) {
        storedb::PersonCard person;
        person.shortName = QStringLiteral("Поставщик");
        const int supplier = calls.addPerson(1, person);
        person.shortName = QStringLiteral("Покупатель");
        const int buyer = calls.addPerson(2, person);
        storedb::GoodsCard card;
        card.name = QStringLiteral("Чайник");
        card.unit = calls.addUnit(QStringLiteral("шт."));
        const int item = calls.addGoods(card);
        // A supply of 100 pieces comes first because the sales need a lot to draw from. Together
        // they take 2 + 3 + 5 = 10 pieces.
        const qint64 supply = calls.newDocument(0, userId);
        calls.addPosition(supply, 0, item, 100, db::Money::fromWhole(700), {}, db::Money::fromWhole(1000), 0);
        calls.execDocument(supply, supplier, userId);
        // The lot is read after the supply is executed, and its id goes into the positions of the
        // sales.
        const qint64 lot = calls.lots(1, item).at(0).id;
        // Makes and executes one sale at 1000 apiece with the given way of settling, and returns
        // its id so that payments can refer to it.
        auto sale = [&](int settlement, double amount) {
            const qint64 id = calls.newDocument(1, userId);
            calls.editTitle(4, id, QDate::currentDate(), 0, QString(), 0, settlement);
            calls.addPosition(id, 1, item, amount, db::Money::fromWhole(700), {}, db::Money::fromWhole(1000), lot);
            calls.execDocument(id, buyer, userId);
            return id;
        };
        const QDate today = QDate::currentDate();
        sale(0, 2);                       // cash +2000
        sale(1, 3);                       // card: no cash
        const qint64 credit = sale(3, 5); // credit, paid later by transfer and +400 in cash
        // The first argument is the kind of payment: 2 is the transfer, which must stay out of the
        // total, and 0 is cash.
        calls.addPayment(2, credit, today, db::Money::fromWhole(1500), QString(), userId);
        calls.addPayment(0, credit, today, db::Money::fromWhole(400), QString(), userId);
        // Document 0 means cash moved without a sale: 5000 put into the desk, then 700 taken out
        // as a negative amount.
        calls.addPayment(0, 0, today, db::Money::fromWhole(5000), QStringLiteral("размен"), userId);
        calls.addPayment(0, 0, today, db::Money::fromWhole(-700), QStringLiteral("инкассация"), userId);
        // Taken before the counted amount is recorded. That amount, 123456, is far from the real
        // total, so it would show at once if the report added it.
        panel = calls.cashCalculated(desk);
        calls.recordCashActual(desk, db::Money::fromWhole(123456), QStringLiteral("пересчёт"), userId);
    });
    // 2000 from the cash sale + 400 paid on credit + 5000 put in - 700 taken out = 6700.
    EXPECT_EQ(panel, db::Money::fromWhole(6700));
    // A second, independent sum straight from the table: cash payments of this desk that were made
    // today and not removed.
    const auto moved = sysdba(QStringLiteral("select sum(FSUMM) from TPAYMENTS where FCASHDESK = :D and FTYPE = 0 "
                                             "and FREMOVED = 0 and FCREATED >= CURRENT_DATE"),
                              {{QStringLiteral("D"), desk}});
    EXPECT_EQ(moved.rows.at(0).at(0).toMoney(), panel);

    acReportCashdeskExecute(*session, nullptr);
    ASSERT_EQ(titles.size(), 1);
    EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(printedAfter(shown, QStringLiteral("Итого по кассе: ")), panel) << pages();
}

// A report sees every sale committed before it started, however soon after the
// last report it runs.
TEST_F(Reports, AReportSeesWhatWasCommittedBeforeItStarted)
{
    // Declared outside because the first fill sets them and the later sales use them.
    qint64 lot = 0;
    int item = 0, buyer = 0;
    fill([&](storedb::StoreCalls &calls) {
        storedb::PersonCard person;
        person.shortName = QStringLiteral("Поставщик");
        const int supplier = calls.addPerson(1, person);
        person.shortName = QStringLiteral("Покупатель");
        buyer = calls.addPerson(2, person);
        storedb::GoodsCard card;
        card.name = QStringLiteral("Чайник");
        card.unit = calls.addUnit(QStringLiteral("шт."));
        item = calls.addGoods(card);
        const qint64 supply = calls.newDocument(0, userId);
        calls.addPosition(supply, 0, item, 100, db::Money::fromWhole(700), {}, db::Money::fromWhole(1000), 0);
        calls.execDocument(supply, supplier, userId);
        lot = calls.lots(1, item).at(0).id;
    });
    // Each call commits one more sale of a single piece, in a fill of its own, between the
    // reports.
    auto sell = [&] {
        fill([&](storedb::StoreCalls &calls) {
            const qint64 id = calls.newDocument(1, userId);
            calls.editTitle(4, id, QDate::currentDate(), 0, QString(), 0, 1);
            calls.addPosition(id, 1, item, 1, db::Money::fromWhole(700), {}, db::Money::fromWhole(1000), lot);
            calls.execDocument(id, buyer, userId);
        });
    };
    sell();
    ReportSale(*session, nullptr, 0);
    EXPECT_EQ(snapshotRows().rows.size(), 1u);
    // Follows the first report without a pause. A second report that read from the first one's
    // snapshot would still see one row.
    sell();
    ReportSale(*session, nullptr, 0);
    EXPECT_EQ(snapshotRows().rows.size(), 2u) << "the sale committed after the last report";
    ReportMove(*session, nullptr, item);
    EXPECT_EQ(snapshotRows().rows.size(), 4u); // the opening stock, the supply and both sales
}

// A goods code beyond what a code can be is refused, not read as "every item".
TEST_F(Reports, AGoodsCodeTooBigIsRefused)
{
    for (const bool movement : {false, true}) {
        // A new dialog for each page, so an accepted result cannot carry over from the first pass.
        TfrmReportSettings d;
        d.showPage(movement ? d.tsMove : d.tsSale);
        QLineEdit *code = movement ? d.edMoveGoodsID : d.edSaleGoodsID;
        // One more than the largest 32-bit signed integer. A conversion that fails yields 0 in Qt,
        // and 0 as a code would mean no particular item.
        code->setText(QStringLiteral("2147483648"));
        d.btnOK->click();
        EXPECT_NE(d.result(), QDialog::Accepted) << "movement " << movement;
        ASSERT_FALSE(dialogs->callsOf(Kind::Balloon).empty());
        EXPECT_EQ(dialogs->callsOf(Kind::Balloon).back().text,
                  QStringLiteral("Код товара не может быть больше 2147483647!"));
        // The limit itself is still a valid code, so both sides of the boundary are covered.
        code->setText(QStringLiteral("2147483647"));
        d.btnOK->click();
        EXPECT_EQ(d.result(), QDialog::Accepted) << "movement " << movement;
    }
}

TEST_F(Reports, PriceListAsksFirstAndNoticesADeletedTemplate)
{
    // Two items in stock: the price list shows goods that are there to sell.
    fill([&](storedb::StoreCalls &calls) {
        storedb::PersonCard supplier;
        supplier.shortName = QStringLiteral("ООО «Поставка»");
        const int person = calls.addPerson(1, supplier);
        const int unit = calls.addUnit(QStringLiteral("шт."));
        const qint64 doc = calls.newDocument(0, userId);
        // Each name gets its own goods card and a position of 5 pieces in the same supply;
        // executing the document brings them into stock.
        for (const char *name : {"Чай чёрный", "Кофе молотый"}) {
            storedb::GoodsCard card;
            card.name = QString::fromUtf8(name);
            card.unit = unit;
            calls.addPosition(doc, 0, calls.addGoods(card), 5, db::Money::fromWhole(100), db::Money::fromWhole(20),
                              db::Money::fromWhole(120), 0);
        }
        calls.execDocument(doc, person, userId);
    });
    QTemporaryDir folder;
    const QString copy = folder.filePath(QStringLiteral("Отчет_прайс-лист.fr3"));
    // Works on a copy of the template, so that the test can delete it later without touching the
    // source tree.
    ASSERT_TRUE(QFile::copy(qEnvironmentVariable("VELMAR_SOURCE_DIR") + QStringLiteral("/Reports/Отчет_прайс-лист.fr3"), copy));
    setReportsFolder(folder.path() + QLatin1Char('/'));

    // The question comes before the work: after No, no report may be shown.
    dialogs->answerMessage(Button::No);
    acPriceListExecute(*session, nullptr);
    EXPECT_TRUE(titles.isEmpty());
    EXPECT_EQ(dialogs->callsOf(Kind::Message).back().caption, QStringLiteral("Прайс лист"));
    EXPECT_EQ(dialogs->callsOf(Kind::Message).back().text,
              QStringLiteral("Операция может занять длительное время. Продолжить?"));

    dialogs->answerMessage(Button::Yes);
    acPriceListExecute(*session, nullptr);
    ASSERT_EQ(titles.size(), 1);
    const auto &rows = snapshotRows();
    ASSERT_EQ(rows.rows.size(), 2u);
    // The column is found by name, so the check does not depend on the order of the query's
    // fields.
    const int name = rows.column(QStringLiteral("VGOODSNAME"));
    for (const auto &row : rows.rows)
        EXPECT_TRUE(shows(row.at(static_cast<size_t>(name)).toString())) << row.at(static_cast<size_t>(name)).toString().toStdString();
    EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char('\n')).toStdString();
    // Kept as a plain number, to be compared after the next run.
    const size_t read = rows.rows.size();

    // The template vanishes after it has worked once, so the report has to look for the file on
    // each run and not rely on the earlier one.
    ASSERT_TRUE(QFile::remove(copy));
    dialogs->answerMessage(Button::Yes);
    acPriceListExecute(*session, nullptr);
    // Still the one title from the run before.
    EXPECT_EQ(titles.size(), 1) << "nothing shown";
    EXPECT_EQ(frame.message(), QStringLiteral("Бланк не найден: ") + QDir::toNativeSeparators(copy));
    // An unchanged row count shows that the missing template was noticed before the data was read.
    EXPECT_EQ(snapshotRows().rows.size(), read) << "nothing read either";
}

} // namespace

// Every report's preview comes in front of the main window and takes the keyboard, also right after
// the dialog that asked for it closed (whose window under it would otherwise be given the keyboard
// back over the preview); Esc closes it.
TEST_F(Reports, EveryPreviewOpensInFrontWithTheKeyboardAndEscClosesIt)
{
    // From here on real preview windows are needed, so the function that takes the finished
    // reports is removed.
    setReportShower({});
    widgets::ModalFocusReturn focusReturn;
    // Installed on the application so that it sees the events of the dialogs and previews alike.
    qApp->installEventFilter(&focusReturn);
    QMainWindow main;
    main.resize(800, 600);
    main.show();
    QApplication::setActiveWindow(&main);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    fill([](storedb::StoreCalls &calls) {
        storedb::GoodsCard card;
        card.name = QStringLiteral("Чай");
        card.unit = calls.addUnit(QStringLiteral("шт."));
        calls.addGoods(card);
    });
    // Kept as text because it goes straight into the code box.
    const QString goods = sysdba(QStringLiteral("select max(FID) from TGOODS")).rows.at(0).at(0).toString();
    // The settings dialog shows modally and the user confirms it.
    setSettingsDialogRunner([goods](TfrmReportSettings &d) {
        // Filled in for each report that shows the dialog, though the movement report is the one
        // that cannot be accepted without a code.
        d.edMoveGoodsID->setText(goods);
        // exec() blocks, so the click is queued first and happens once the dialog's own event loop
        // runs. With `d` as context the timer is dropped if the dialog goes away.
        QTimer::singleShot(0, &d, [&d] { d.btnOK->click(); });
        return d.exec();
    });
    const struct {
        const char *title;
        bool asks; // the confirmation question
        // A std::function, so that plain functions and lambdas that add the goods code fit in one
        // table. The 0 passed to ReportMove leaves the code to the dialog.
        std::function<void(ClientSession &, QWidget *)> run;
    } cases[] = {
        {"Отчет_прайс-лист", true, acPriceListExecute},
        {"Отчет_остатки_товара", true, acStoreAmountExecute},
        {"Отчет_продаж", false, [](ClientSession &s, QWidget *w) { ReportSale(s, w, 0); }},
        {"Отчет_необходимость_закупки", false, acReportNeedExecute},
        {"Отчет_движения_товара", false, [](ClientSession &s, QWidget *w) { ReportMove(s, w, 0); }},
        {"Отчет_по_кассе", false, acReportCashdeskExecute},
    };
    for (const auto &c : cases) {
        // An answer is queued only where a question comes; otherwise it would be left over for a
        // later case.
        if (c.asks)
            dialogs->answerMessage(Button::Yes);
        c.run(*session, &main);
        // Lets the event loop run, so that the preview can open and late focus changes can happen
        // before the active window is read.
        QTest::qWait(100);
        // A QPointer turns null when its widget is destroyed, so the checks after Esc work whether
        // the preview is hidden or deleted.
        QPointer<QWidget> preview = QApplication::activeWindow();
        ASSERT_NE(preview, nullptr) << c.title;
        EXPECT_EQ(preview->windowTitle(), QStringLiteral("Предварительный просмотр - ") + QString::fromUtf8(c.title));
        QTest::keyClick(preview, Qt::Key_Escape);
        QTest::qWait(20);
        EXPECT_TRUE(!preview || !preview->isVisible()) << c.title << " stays open after Esc";
        // The keyboard goes back to the window the report came from.
        EXPECT_EQ(QApplication::activeWindow(), &main) << c.title;
        // Reached with a preview only if Esc did not destroy it; closing it keeps it from
        // disturbing the next case.
        if (preview && preview != &main)
            preview->close();
        // Each case starts with the main window active, even if the check above failed.
        QApplication::setActiveWindow(&main);
    }
    qApp->removeEventFilter(&focusReturn);
}
