// The journal, the payments dialog and the cash desk panel on a private shop:
// what the user sees in the list and what the database holds afterwards.
#include "client/core/Main.h"
#include "client/journal/Journal.h"
#include "client/journal/JournalRules.h"
#include "client/journal/Payments.h"
#include "client/reports/Blanks.h"
#include "client/reports/Reports.h"
#include "platform/Settings.h"
#include "tests/gui/references/WindowFixture.h"
#include "tests/gui/reports/ShownReports.h"
#include "widgets/DataGrid.h"
#include "widgets/ListModel.h"
#include "widgets/NumberFormat.h"
#include "widgets/NumericEdit.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QLocale>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace velmar;
using namespace velmar::client;
using namespace velmar::test;
using db::Money;
using widgets::Button;
using Kind = widgets::ScriptedDialogs::Kind;

namespace {

// The parse result is dereferenced unchecked, so pass only well-formed literals with a dot for the
// kopecks, such as "161231.65"; the windows show the same sum with a comma.
Money M(const char *text)
{
    return *Money::parse(QString::fromLatin1(text));
}

// Every test starts from the same small shop: one supplier, two buyers, one item, one cash desk
// and one executed supply of 100 pieces at 10. That supply is a row of its own in an unfiltered
// journal, which is why the expected row counts and totals below include one more document and
// 1000,00 more than the test itself makes.
class Journal : public WindowTest {
protected:
    // The constructor runs before SetUp, so the login is already in place when the base fixture
    // prepares the session.
    Journal() { login = QStringLiteral("W_JOURNAL"); }

    void SetUp() override
    {
        // The base set-up goes first because the lines after it already use the session.
        WindowTest::SetUp();
        // These rights belong to the fixture's own user. A test that needs a seller without them
        // calls signIn, which overrides ViewOtherUser and leaves the two payment rights as set
        // here.
        session->DBParam.ViewOtherUser = true;
        session->DBParam.PayNoncash = true;
        session->DBParam.GiveNonCash = true;
        fill([this](storedb::StoreCalls &c) {
            // One card is reused for the three persons and only the name changes between the
            // calls; each returned id is kept for the tests.
            storedb::PersonCard card;
            card.shortName = QStringLiteral("Альфа");
            supplier = c.addPerson(storedb::kSuppliers, card);
            card.shortName = QStringLiteral("Борисов");
            buyer = c.addPerson(storedb::kBuyers, card);
            card.shortName = QStringLiteral("Васильев");
            otherBuyer = c.addPerson(storedb::kBuyers, card);
            storedb::GoodsCard goods;
            goods.group = c.addGroup(0, QStringLiteral("Товары"));
            goods.name = QStringLiteral("Чайник");
            goods.unit = c.addUnit(QStringLiteral("шт."));
            item = c.addGoods(goods);
            desk = c.addCashdesk(QStringLiteral("Главная"), QString());
            const qint64 supply = c.newDocument(storedb::kSupply, userId);
            // 100 pieces bought at 10 and sold at 15: the supply's sum is 1000, and a sale of n
            // pieces comes to n times 15.
            c.addPosition(supply, storedb::kSupply, item, 100, M("10"), M("0"), M("15"), 0);
            c.execDocument(supply, supplier, userId);
            // The lot is read after the supply has been executed, and sale() takes its goods from
            // it. The item has a single supply, so the first lot is the one wanted.
            lot = c.lots(1, item).at(0).id;
        });
    }

    // A sale of `amount` at 15 by `user`, executed unless `execute` is false.
    qint64 sale(int settlement, double amount, int person, int user = 0, bool execute = true)
    {
        // The id is filled inside the lambda and returned after fill() has ended, so a caller can
        // look the document up in the journal straight away.
        qint64 id = 0;
        fill([&](storedb::StoreCalls &c) {
            // A user of 0 means the fixture's own user. signIn does not change userId, so after
            // signing in as a seller the new id has to be passed here, or the sale belongs to the
            // manager.
            const int owner = user ? user : userId;
            id = c.newDocument(storedb::kSale, owner);
            c.editTitle(4, id, QDate::currentDate(), 0, QString(), 0, settlement);
            // The sum follows from the amount: 2 pieces give 30, 10 pieces give 150.
            c.addPosition(id, storedb::kSale, item, amount, M("10"), M("0"), M("15"), lot);
            // The buyer reaches the document only through execDocument, so a sale left unexecuted
            // stays in state 0 and has no buyer, whatever person was passed.
            if (execute)
                c.execDocument(id, person, owner);
        });
        return id;
    }

    // Signs the session in again as another shop user with these rights.
    int signIn(const QString &userLogin, bool viewOthers, int cashdesk)
    {
        // Creates the user in the database first, then reconnects under its login, then makes the
        // session's parameters agree with it. The order matters: the connection cannot be opened
        // for a user that does not exist yet.
        ShopUser u;
        u.login = userLogin;
        u.password = userLogin.toLower() + QStringLiteral("_pw");
        u.lastName = QStringLiteral("Продавцова");
        u.name = QStringLiteral("Анна");
        u.cashdesk = cashdesk;
        u.rights = allRights();
        // The binding is by reference, so the right is changed inside u.rights itself; all the
        // other rights stay as allRights() gave them.
        for (auto &[key, value] : u.rights)
            if (key == QLatin1String("chkViewOtherUser"))
                value = viewOthers ? QStringLiteral("1") : QStringLiteral("0");
        const int id = createShopUser(path, u);
        db::Database &db = session->database();
        // The old connection is closed before the parameters are replaced, and connect() then
        // opens the new one with the new login and role.
        db.disconnect();
        db.setParams({QStringLiteral("user_name=") + u.login, QStringLiteral("password=") + u.password,
                      QStringLiteral("lc_ctype=WIN1251"), QStringLiteral("sql_role_name=RUSER")});
        db.connect();
        // These fields are set by hand to match the user just created. A cash desk of 0 means
        // none, and its name is then empty; the name given otherwise is that of the one desk SetUp
        // adds.
        session->DBParam.UserID = id;
        session->DBParam.UserLogin = u.login;
        session->DBParam.ViewOtherUser = viewOthers;
        session->DBParam.CashdeskID = cashdesk;
        session->DBParam.CashdeskName = cashdesk ? QStringLiteral("Главная") : QString();
        return id;
    }

    void open(std::int8_t method = 0, std::int32_t value = 0, QWidget *main = nullptr)
    {
        // The new window is built before the previous one is released by the assignment, so a test
        // may call open() again to get a fresh journal. The window is not shown here, which is why
        // visibility is checked with isVisibleTo and not isVisible.
        window = std::make_unique<TfrmJournal>(*session, main);
        TJournalParam p;
        // The period is today alone, the day on which the fixture's documents are dated.
        p.StartDate = p.EndDate = QDate::currentDate();
        p.FilterMethod = method;
        p.FilterValue = value;
        // Passing the parameters is what reads the journal. With many documents only the first
        // rows are in when this returns; untilLoaded() waits for the others.
        window->SetJournalParam(p);
    }

    // Counts the rows loaded so far, which is less than the whole journal while journalLoading()
    // is true.
    int rows() const { return window->cdsJournal->rowCount(); }
    db::Value cell(int row, const char *field) const
    {
        return window->cdsJournal->value(row, QString::fromLatin1(field));
    }
    // Gives -1 when the document is not in the list, be it filtered out, hidden or not loaded yet.
    // Indexes change with each reading, so ids are what tests should hold on to.
    int rowOf(qint64 id) const { return window->cdsJournal->find(QStringLiteral("VID"), id); }
    QList<qint64> ids() const
    {
        QList<qint64> list;
        for (int r = 0; r < rows(); ++r)
            list << cell(r, "VID").toInt64();
        return list;
    }
    // Chooses in a combo box as the user does.
    static void choose(QComboBox *box, int index)
    {
        // Qt emits activated for a user's choice and not for setCurrentIndex, so the signal is
        // sent by hand after the index is set.
        box->setCurrentIndex(index);
        Q_EMIT box->activated(index);
    }
    // Triggers `action` and runs `step` on the payments dialog it shows, then closes it.
    void withPayments(QAction *action, const std::function<void(TfrmPayments &)> &step)
    {
        bool shown = false;
        // The timer is queued before the action is triggered because trigger() does not return
        // while the dialog runs its own event loop. It is that inner loop which fires the timer,
        // and so the step runs with the dialog open.
        QTimer::singleShot(0, window.get(), [&] {
            TfrmPayments *d = window->paymentsDialog();
            // If the dialog is missing or hidden the step is skipped and shown stays false, which
            // fails the expectation below.
            if (!d || !d->isVisible())
                return;
            shown = true;
            step(*d);
            // Ends the dialog's loop so that trigger() returns. A failed ASSERT inside the step
            // leaves only the step's own lambda, so the dialog is still closed.
            d->reject();
        });
        action->trigger();
        EXPECT_TRUE(shown) << "the payments dialog was not shown";
    }
    // Adds a payment through the dialog's entry panel.
    static void pay(TfrmPayments &d, bool positive, int type, const QString &amount, const QString &comment = {})
    {
        (positive ? d.acIncPayment : d.acDecPayment)->trigger();
        // The type is a number in the dialog's payment group: in these tests 0 is cash and 1 is a
        // card.
        d.selectPaymentType(type);
        // An empty amount leaves what the dialog proposed, the rest to pay, so a test can settle a
        // document without naming the sum.
        if (!amount.isEmpty())
            d.edSumm->setText(amount);
        d.edComment->setText(comment);
        d.btnOK->click();
    }
    Money storedReceived(qint64 doc)
    {
        // Asks the database directly and not the window, so it shows what was really saved.
        // Removed payments are left out; a payment whose FREMOVED is null counts as present.
        const auto rs = sysdba(QStringLiteral("select sum(FSUMM) from TPAYMENTS where FDOCID = :D and "
                                              "coalesce(FREMOVED, 0) = 0"),
                               {{QStringLiteral("D"), doc}});
        // A sum over no rows is null in SQL, and that is returned as zero money.
        return rs.rows.at(0).at(0).isNull() ? Money() : rs.rows.at(0).at(0).toMoney();
    }

    // More documents than the journal reads at once and in its first step:
    // saved sales of 1,00 by the user from midnight on, three at each moment.
    static constexpr int kMany = 2500;
    void manyDocuments()
    {
        sysdba(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                              "INSERT INTO TDOCUMTITLES (FTYPE, FSTATE, FDATE, FUSERID, FSUMM) VALUES (1, 0, "
                              "DATEADD(:I / 3 SECOND TO CAST(CURRENT_DATE AS TIMESTAMP)), %2, 1); I = I + 1; END END")
                   .arg(kMany)
                   .arg(userId));
    }
    // The event loop turns until the journal's rows are all in.
    void untilLoaded()
    {
        QElapsedTimer waited;
        waited.start();
        // The limit of 60 seconds keeps a loading that never ends from hanging the run. Each turn
        // of the event loop lets the journal take its next step.
        while (window->journalLoading() && waited.elapsed() < 60000)
            QCoreApplication::processEvents();
        // A fatal failure here leaves only this helper; the calling test goes on, so it checks the
        // row count itself where that matters.
        ASSERT_FALSE(window->journalLoading());
    }
    QString footerTotal() const
    {
        // The column is looked up by its field, so the check does not depend on the order of the
        // columns.
        return window->grdJournal->footerCellText(window->grdJournal->columnOfField(QStringLiteral("VSUMM")));
    }

    // All ids are 0 until SetUp has filled the shop.
    int supplier = 0, buyer = 0, otherBuyer = 0, item = 0, desk = 0;
    qint64 lot = 0;
    std::unique_ptr<TfrmJournal> window;
};

// Walks through the filter by buyer, by document type and by user, then takes it off, and last
// checks that it survives closing the window. The method's number is also its index in the combo
// box.
TEST_F(Journal, FiltersByCounterpartyTypeAndUserAndKeepsTheFilter)
{
    const qint64 mine = sale(3, 2, buyer);
    const qint64 another = sale(4, 1, otherBuyer);
    int other = 0;
    fill([&](storedb::StoreCalls &c) {
        storedb::UserCard u;
        u.login = QStringLiteral("J_OTHER");
        u.password = QStringLiteral("j_other_pw");
        u.lastName = QStringLiteral("Иванова");
        u.name = QStringLiteral("Мария");
        u.patronimic = QStringLiteral("Петровна");
        other = c.addUser(u);
    });
    // Left unexecuted on purpose: it has an owner but no buyer, so the user filter must find it
    // and the buyer filter must not.
    const qint64 foreign = sale(3, 1, buyer, other, false);

    open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Журнал документов"));
    EXPECT_FALSE(window->pnFilter->isVisibleTo(window.get()));
    EXPECT_EQ(rows(), 4); // the supply, two sales and the other user's
    EXPECT_EQ(window->cboMethod->count(), 6);
    const int saleRow = rowOf(mine);
    EXPECT_EQ(cell(saleRow, "VVIEW").toInt(), 5);
    // The settlement's view is the settlement times 3 plus the state, 1 for unpaid and 2 for paid:
    // credit is 3, so 3 * 3 + 1 = 10.
    EXPECT_EQ(cell(saleRow, "VSETTLEMENTVIEW").toInt(), 10); // credit, not paid
    EXPECT_EQ(cell(saleRow, "VSUMM").toMoney(), M("30"));
    EXPECT_EQ(window->rowHint(saleRow, 0), QStringLiteral("Реализация товара - оформлен"));
    EXPECT_EQ(window->rowHint(saleRow, 1), QStringLiteral("Не оплачен (кредит)"));
    EXPECT_FALSE(window->rowHint(saleRow, 3).has_value());

    // By buyer: the value list holds the buyers, the choice reads the journal.
    choose(window->cboMethod, 2);
    // Only the two buyers are listed; the supplier is a person too but must not appear here.
    ASSERT_EQ(window->cboValue->count(), 2);
    EXPECT_EQ(window->cboValue->currentIndex(), -1);
    EXPECT_EQ(rows(), 4); // choosing a method alone reads nothing
    choose(window->cboValue, window->cboValue->findText(QStringLiteral("Борисов")));
    EXPECT_EQ(ids(), QList<qint64>{mine}); // the other user's sale has no buyer yet
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Журнал документов  \"по покупателю -> Борисов\""));
    EXPECT_TRUE(window->btnFilter->isChecked());

    choose(window->cboMethod, 3);
    choose(window->cboValue, 0); // supplies
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(cell(0, "VTYPE").toInt(), 0);

    choose(window->cboMethod, 5);
    // Item 0 stands for all users, so a real user must be found above it; the same check also
    // catches -1 for a name that is not in the list.
    const int userItem = window->cboValue->findText(QStringLiteral("J_OTHER (Иванова М. П.)"));
    ASSERT_GT(userItem, 0);
    EXPECT_EQ(window->cboValue->itemText(0), QStringLiteral("все пользователи"));
    choose(window->cboValue, userItem);
    EXPECT_EQ(ids(), QList<qint64>{foreign});

    // Method 0 takes the filter off and hides the panel.
    choose(window->cboMethod, 0);
    EXPECT_EQ(rows(), 4);
    EXPECT_FALSE(window->pnFilter->isVisibleTo(window.get()));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Журнал документов"));

    // Closing keeps the filter, whole ids included; the next journal opens with it.
    choose(window->cboMethod, 5);
    choose(window->cboValue, userItem);
    window->close();
    EXPECT_EQ(AppParam.JrnlFilterMethod, 5);
    // What is kept is the user's id and not the position in the combo box, so the filter still
    // points to the same user if the list changes.
    EXPECT_EQ(AppParam.JrnlFilterValue, other);
    open(AppParam.JrnlFilterMethod, AppParam.JrnlFilterValue);
    EXPECT_EQ(window->cboValue->currentText(), QStringLiteral("J_OTHER (Иванова М. П.)"));
    EXPECT_EQ(ids(), QList<qint64>{foreign});
    EXPECT_TRUE(window->pnFilter->isVisibleTo(window.get()));

    // A stored value no item has: no selection, the phrase alone, still read with it.
    open(1, 99999);
    EXPECT_EQ(window->cboValue->currentIndex(), -1);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Журнал документов  \"по поставщику -> \""));
    EXPECT_EQ(rows(), 0);
    (void)another;
}

// Two documents exist, the manager's and the seller's own. The seller lacks the right to view
// others, so the restriction must come from the journal itself, even when a stored user filter is
// handed to it.
TEST_F(Journal, ASellerWithoutTheRightSeesOwnDocumentsAndNoUserFilter)
{
    sale(3, 1, buyer); // the manager's
    const int seller = signIn(QStringLiteral("J_SELLER"), false, 0);
    const qint64 own = sale(3, 2, buyer, seller);

    open(5, 0); // a user filter stored by someone with the right
    // The stored method 5 is dropped to 0, because the seller's list has no such entry: 5 methods,
    // numbered 0 to 4, in place of 6.
    EXPECT_EQ(window->JournalParam().FilterMethod, 0);
    EXPECT_FALSE(window->pnFilter->isVisibleTo(window.get()));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Журнал документов"));
    EXPECT_EQ(window->cboMethod->count(), 5);
    EXPECT_EQ(ids(), QList<qint64>{own});
    EXPECT_FALSE(window->grdJournal->view()->isColumnHidden(6));
    EXPECT_TRUE(window->grdJournal->view()->isColumnHidden(8));
    EXPECT_FALSE(window->btnCashdesk->isVisibleTo(window.get())); // no cash desk
}

TEST_F(Journal, DeleteAndRestoreFollowTheDeletedDocumentsSetting)
{
    const qint64 saved = sale(3, 1, buyer, 0, false);
    const qint64 executed = sale(3, 1, buyer);
    // Reads the state past the window: 0 is saved, 1 is deleted, 2 is executed.
    auto stateInDb = [&](qint64 id) {
        return sysdba(QStringLiteral("select FSTATE from TDOCUMTITLES where FID = :ID"), {{QStringLiteral("ID"), id}})
            .rows.at(0)
            .at(0)
            .toInt();
    };

    // Hidden deleted documents: the row goes.
    AppParam.ShowDelDocum = 0;
    open();
    window->grdJournal->setCurrentRow(rowOf(saved));
    // The answer has to be queued before the action, since the question is asked while the action
    // runs. With No, neither the list nor the database may change.
    dialogs->answerMessage(Button::No);
    window->acDocumDel->trigger();
    EXPECT_NE(rowOf(saved), -1);
    EXPECT_EQ(stateInDb(saved), 0);
    dialogs->answerMessage(Button::Yes);
    window->acDocumDel->trigger();
    const auto asked = dialogs->callsOf(Kind::Message).back();
    EXPECT_EQ(asked.caption, QStringLiteral("Удалить документ"));
    EXPECT_EQ(asked.text, QStringLiteral("Вы действительно хотите удалить этот документ?"));
    EXPECT_EQ(rowOf(saved), -1);
    EXPECT_EQ(frame.message(), QStringLiteral("Документ успешно удалён!"));
    EXPECT_EQ(stateInDb(saved), 1);

    // Shown: it is listed marked, and restoring brings it back.
    AppParam.ShowDelDocum = 1;
    open();
    // The index is kept for the steps that follow: restoring and deleting again change the state
    // in the row and do not move it.
    const int row = rowOf(saved);
    ASSERT_GE(row, 0);
    EXPECT_EQ(cell(row, "VSTATE").toInt(), 1);
    window->grdJournal->setCurrentRow(row);
    // Called directly in place of a right click. It fits the menu to the current row, so the row
    // has to be chosen first.
    window->pmJournalPopup();
    EXPECT_EQ(window->miDel->text(), QStringLiteral("Восстановить"));
    EXPECT_FALSE(window->miPay->isVisible());
    window->acDocumDel->trigger(); // no question for a restore
    EXPECT_EQ(cell(row, "VSTATE").toInt(), 0);
    EXPECT_EQ(frame.message(), QStringLiteral("Документ успешно восстановлен!"));
    EXPECT_EQ(stateInDb(saved), 0);

    // Deleting again while shown marks the row in place.
    dialogs->answerMessage(Button::Yes);
    window->acDocumDel->trigger();
    EXPECT_EQ(cell(row, "VSTATE").toInt(), 1);

    // An executed document stays, in dark red words.
    window->grdJournal->setCurrentRow(rowOf(executed));
    window->pmJournalPopup();
    EXPECT_FALSE(window->miDel->isVisible());
    EXPECT_TRUE(window->miPay->isVisible());
    window->acDocumDel->trigger();
    EXPECT_EQ(frame.message(), QStringLiteral("Оформленный документ нельзя удалить!"));
    // In a Windows colour number the lowest byte is red, so 128 is half-strength red with no green
    // or blue.
    EXPECT_EQ(parseStatusHtml(frame.status).color, windowsColor(128));
    EXPECT_EQ(stateInDb(executed), 2);
}

// The sums run through the whole test: 150 is due; 100 and then 50 pay it off; removing the 100
// leaves 50; a further 120 makes 170, which is 20 too much. After each step the dialog, the
// journal's row and, at the key points, the database must agree.
TEST_F(Journal, ACreditSalePaidInTwoPartsAndAPaymentRemoved)
{
    const qint64 credit = sale(3, 10, buyer); // 150
    open();
    window->grdJournal->setCurrentRow(rowOf(credit));

    withPayments(window->acDocumPayments, [&](TfrmPayments &d) {
        EXPECT_EQ(d.windowTitle(), QString(QStringLiteral("Документ №%1  |  Сумма: 150,00")).arg(credit));
        EXPECT_TRUE(d.acIncPayment->isVisible());
        EXPECT_FALSE(d.acDecPayment->isVisible());
        // Credit offers three ways of paying; a sale by instalments, in a later test, offers two.
        EXPECT_EQ(d.rgPaymentType->findChildren<QAbstractButton *>().size(), 3);
        d.acIncPayment->trigger();
        EXPECT_EQ(d.edSumm->text(), QStringLiteral("150,00")); // the rest to pay
        // Cancelling must leave no payment behind, which the count of one row after the next
        // payment confirms.
        d.btnCancel->click();
        // The blanks around the comment are there to be trimmed; the grid shows it without them.
        pay(d, true, 1, QStringLiteral("100,00"), QStringLiteral("  первый взнос "));
        ASSERT_EQ(d.cdsPayments->rowCount(), 1);
        EXPECT_EQ(d.cdsPayments->value(0, QStringLiteral("VCOMMENT")).toString(), QStringLiteral("первый взнос"));
        EXPECT_EQ(d.DocumReceived(), M("100"));
        EXPECT_FALSE(d.pnPayment->isVisibleTo(&d));
    });
    int row = rowOf(credit);
    EXPECT_EQ(cell(row, "VRECEIVED").toMoney(), M("100"));
    // 100 of 150 is only a part, so the state stays unpaid.
    EXPECT_EQ(cell(row, "VSETTLEMENTVIEW").toInt(), 10);

    withPayments(window->acDocumPayments, [&](TfrmPayments &d) {
        EXPECT_EQ(d.cdsPayments->rowCount(), 1);
        EXPECT_TRUE(d.grdPayments->view()->verticalHeader()->isVisibleTo(&d)) << "rows are numbered";
        EXPECT_EQ(d.grdPayments->view()->model()->headerData(0, Qt::Vertical).toString(),
                  QStringLiteral("1"));
        // The proposal is worked out anew from what has been received: 150 - 100 = 50.
        d.acIncPayment->trigger();
        EXPECT_EQ(d.edSumm->text(), QStringLiteral("50,00"));
        // The amount is left empty, so the proposed 50,00 is what gets paid.
        pay(d, true, 2, QString());
        EXPECT_TRUE(d.windowTitle().endsWith(QStringLiteral("  (Оплачен) ")));
    });
    EXPECT_EQ(cell(row, "VRECEIVED").toMoney(), M("150"));
    EXPECT_EQ(cell(row, "VSETTLEMENTVIEW").toInt(), 11); // paid
    EXPECT_EQ(storedReceived(credit), M("150"));

    // Removing the first payment takes its amount back.
    withPayments(window->acDocumPayments, [&](TfrmPayments &d) {
        d.grdPayments->setCurrentRow(0);
        d.pmPaymentsPopup();
        EXPECT_TRUE(d.acRemovePayment->isVisible());
        dialogs->answerMessage(Button::Yes);
        d.acRemovePayment->trigger();
        // A removed payment keeps its line, but the sum is emptied and moved in brackets to the
        // front of the comment, so the old amount can still be read.
        EXPECT_TRUE(d.cdsPayments->value(0, QStringLiteral("VSUMM")).isNull());
        EXPECT_EQ(d.cdsPayments->value(0, QStringLiteral("VCOMMENT")).toString(),
                  QStringLiteral("[100] первый взнос"));
        EXPECT_EQ(d.cdsPayments->value(0, QStringLiteral("VVIEW")).toInt(), 5); // card, removed
        EXPECT_EQ(d.DocumReceived(), M("50"));
        EXPECT_EQ(frame.message(), QStringLiteral("Платёж успешно удалён!"));
        // The menu is prepared again for the same row: a payment already removed must not be
        // offered for removal a second time.
        d.pmPaymentsPopup();
        EXPECT_FALSE(d.acRemovePayment->isVisible());
        // An overpayment proposes a negative rest in the positive panel.
        pay(d, true, 1, QStringLiteral("120,00"));
        EXPECT_TRUE(d.windowTitle().endsWith(QStringLiteral("  (Оплачен/избыток) ")));
        d.acIncPayment->trigger();
        EXPECT_EQ(d.edSumm->text(), QStringLiteral("-20,00"));
        d.btnCancel->click();
    });
    EXPECT_EQ(cell(row, "VRECEIVED").toMoney(), M("170"));
    EXPECT_EQ(storedReceived(credit), M("170"));

    // What the list shows is what a fresh read gives.
    open();
    // The window is new, so the row is looked up again by the document's id.
    row = rowOf(credit);
    EXPECT_EQ(cell(row, "VRECEIVED").toMoney(), M("170"));
}

// A sale's money comes in; a supply's and a return's goes out, so their payments
// are negative: each is paid when what went its own way covers its sum.
TEST_F(Journal, EveryDocumentIsPaidByTheWayItsMoneyGoes)
{
    // Executed documents of 100,00 of every type and settlement, paid in every way.
    const int direction[] = {-1, 1, -1, -1, -1, -1, -1}; // by type: only a sale's money comes in
    // The amounts are written in the document's own direction and turned into signed money when
    // stored. "The wrong way" is -100 here: for a return that is stored as +100, and although its
    // size equals the sum it pays nothing.
    struct Paid {
        const char *name;
        std::optional<int> received; // in the document's direction
        int status;                  // the state a sale or return with a settlement shows
    } paid[] = {
        {"nothing", std::nullopt, 1}, {"part", 40, 1}, {"exactly", 100, 2}, {"over", 120, 2},
        {"the wrong way", -100, 1},
    };
    struct Doc {
        int type;
        std::optional<int> settlement;
        int status; // 0: no state shown
    };
    QHash<qint64, Doc> docs;
    // Seven types, six settlements and five amounts make 210 documents. A settlement of -1 stands
    // for none and is stored as null.
    for (int type = 0; type <= 6; ++type) {
        for (int settlement = -1; settlement <= 4; ++settlement) {
            for (const Paid &p : paid) {
                // Only sales and returns with a settlement show a payment state; for the other
                // documents the cell must be empty, however much was paid.
                const bool stated = (type == 1 || type == 2) && settlement >= 0;
                db::Value received;
                // With nothing paid the field stays null, which is a different case from zero.
                // Otherwise the sign comes from the type: a part payment of 40 is +40 for a sale
                // and -40 for a return.
                if (p.received)
                    received = Money::fromWhole(qint64(direction[type]) * *p.received);
                // The title is written straight into the table as executed, so the received sum
                // can take any value, the wrong direction included, without payments behind it.
                const qint64 id =
                    sysdba(QStringLiteral("INSERT INTO TDOCUMTITLES (FTYPE, FSTATE, FDATE, FUSERID, FSUMM, FRECEIVED, "
                                          "FSETTLEMENT) VALUES (:T, 2, CURRENT_TIMESTAMP, :U, 100, :R, :S) "
                                          "RETURNING FID"),
                           {{QStringLiteral("T"), type},
                            {QStringLiteral("U"), userId},
                            {QStringLiteral("R"), received},
                            {QStringLiteral("S"), settlement < 0 ? db::Value() : db::Value(settlement)}})
                        .rows.at(0)
                        .at(0)
                        .toInt64();
                docs.insert(id, {type, settlement < 0 ? std::nullopt : std::optional<int>(settlement),
                                 stated ? p.status : 0});
            }
        }
    }
    open();
    QSet<qint64> paidIds, unpaidIds;
    for (int row = 0; row < rows(); ++row) {
        const qint64 id = cell(row, "VID").toInt64();
        // The supply from SetUp is in the list as well and is not part of the table of cases.
        if (!docs.contains(id))
            continue;
        const Doc &d = docs[id];
        const db::Value view = cell(row, "VSETTLEMENTVIEW");
        if (d.status == 0) {
            EXPECT_TRUE(view.isNull()) << "type " << d.type << " settlement " << d.settlement.value_or(-1);
            continue;
        }
        // For example, credit overpaid gives 3 * 3 + 2 = 11, and cash with nothing received gives
        // 0 * 3 + 1 = 1.
        EXPECT_EQ(view.toInt(), *d.settlement * 3 + d.status)
            << "type " << d.type << " settlement " << *d.settlement << " received "
            << cell(row, "VRECEIVED").toString().toStdString();
        (d.status == 2 ? paidIds : unpaidIds) << id;
    }
    // Two types, five settlements and five amounts: 50 documents with a state, 20 paid and 30
    // unpaid. Without this count the loop above would also pass if the journal left some of them
    // out.
    EXPECT_EQ(paidIds.size() + unpaidIds.size(), 2 * 5 * 5);
    // The filter by payment state lists what the rows show.
    open(4, 1);
    const QList<qint64> paidListed = ids();
    // Compared as sets, because only membership matters here and not the order. The list's value 1
    // asks for the paid, 2 for the unpaid.
    EXPECT_EQ(QSet<qint64>(paidListed.cbegin(), paidListed.cend()), paidIds);
    open(4, 2);
    const QList<qint64> unpaidListed = ids();
    EXPECT_EQ(QSet<qint64>(unpaidListed.cbegin(), unpaidListed.cend()), unpaidIds);
}

// A supply on credit of 161 231,65 is paid once, to the kopeck; a cash return
// paid out at the counter is paid.
TEST_F(Journal, ASupplyOnCreditIsPaidOnceAndACashReturnIsPaid)
{
    // The user needs a cash desk because the cash return is paid out from it.
    const int cashier = signIn(QStringLiteral("J_PAYER"), true, desk);
    qint64 supply = 0, cashReturn = 0, creditReturn = 0;
    fill([&](storedb::StoreCalls &c) {
        supply = c.newDocument(storedb::kSupply, cashier);
        c.editTitle(4, supply, QDate::currentDate(), 0, QString(), 0, 3);
        c.addPosition(supply, storedb::kSupply, item, 1, M("161231.65"), M("0"), M("200000"), 0);
        c.execDocument(supply, supplier, cashier);
        // The loop makes the same return twice, 2 pieces at 15, or 30, differing only in the
        // settlement: 0 is cash and 3 is credit. The pointers let it store each id in its own
        // variable.
        for (auto [id, settlement] : {std::pair{&cashReturn, 0}, std::pair{&creditReturn, 3}}) {
            *id = c.newDocument(storedb::kReturn, cashier);
            c.editTitle(4, *id, QDate::currentDate(), 0, QString(), 0, settlement);
            c.addPosition(*id, storedb::kReturn, item, 2, M("15"), M("0"), M("15"), 0);
            c.execDocument(*id, buyer, cashier);
        }
    });
    open();
    // Cash and paid give 0 * 3 + 2 = 2. No payment is entered by the test: executing the return is
    // enough.
    EXPECT_EQ(cell(rowOf(cashReturn), "VSETTLEMENTVIEW").toInt(), 2); // paid (cash)
    EXPECT_EQ(window->rowHint(rowOf(cashReturn), 1), QStringLiteral("Оплачен (наличные)"));
    EXPECT_EQ(cell(rowOf(creditReturn), "VSETTLEMENTVIEW").toInt(), 10); // not paid (credit)

    window->grdJournal->setCurrentRow(rowOf(supply));
    withPayments(window->acDocumPayments, [&](TfrmPayments &d) {
        // A supply's money goes out, so only the outgoing payment is offered.
        EXPECT_FALSE(d.acIncPayment->isVisible());
        EXPECT_EQ(d.windowTitle(), QString(QStringLiteral("Документ №%1  |  Сумма: 161231,65")).arg(supply));
        d.acDecPayment->trigger();
        EXPECT_EQ(d.edSumm->text(), QStringLiteral("161231,65")); // the rest to pay
        d.selectPaymentType(1);
        d.btnOK->click();
        // The amount is entered and proposed without a sign, and the dialog stores it as negative
        // for an outgoing payment.
        EXPECT_EQ(d.DocumReceived(), M("-161231.65"));
        EXPECT_TRUE(d.windowTitle().endsWith(QStringLiteral("  (Оплачен) "))) << d.windowTitle().toStdString();
        d.acDecPayment->trigger();
        // The rest must be exactly zero. A kopeck lost in the arithmetic on such a sum would show
        // here or in the title.
        EXPECT_EQ(d.edSumm->text(), QStringLiteral("0,00")); // nothing left to pay
        d.btnCancel->click();
    });
    EXPECT_EQ(storedReceived(supply), M("-161231.65"));

    // A return on credit paid out in part, then in full.
    window->grdJournal->setCurrentRow(rowOf(creditReturn));
    withPayments(window->acDocumPayments, [&](TfrmPayments &d) {
        pay(d, false, 1, QStringLiteral("10,00"));
        EXPECT_FALSE(d.windowTitle().contains(QStringLiteral("Оплачен")));
        d.acDecPayment->trigger();
        // 30 due less 10 paid out leaves 20; the signs of the sum and the payment differ, so the
        // rest must be taken by direction and not by plain subtraction.
        EXPECT_EQ(d.edSumm->text(), QStringLiteral("20,00"));
        d.btnOK->click();
        EXPECT_TRUE(d.windowTitle().endsWith(QStringLiteral("  (Оплачен) ")));
    });
    EXPECT_EQ(cell(rowOf(creditReturn), "VSETTLEMENTVIEW").toInt(), 11);
    EXPECT_EQ(storedReceived(creditReturn), M("-30"));

    open(4, 2); // only the unpaid: neither return, now
    EXPECT_FALSE(ids().contains(cashReturn));
    EXPECT_FALSE(ids().contains(creditReturn));
    open(4, 1);
    EXPECT_TRUE(ids().contains(cashReturn));
    EXPECT_TRUE(ids().contains(creditReturn));
}

// Two ways for a payment to fail: the dialog itself refuses a zero amount, and the database
// refuses cash without a desk. In both cases the entry panel stays open with nothing added to the
// list.
TEST_F(Journal, AZeroAmountOrAFailedWriteKeepsThePanelOpen)
{
    const qint64 credit = sale(4, 1, buyer); // 15 by instalments: cash and card
    open();
    window->grdJournal->setCurrentRow(rowOf(credit));
    withPayments(window->acDocumPayments, [&](TfrmPayments &d) {
        EXPECT_EQ(d.rgPaymentType->findChildren<QAbstractButton *>().size(), 2);
        EXPECT_FALSE(d.dtpDate->isEnabled()); // cash first: dated today
        pay(d, true, 1, QStringLiteral("0,00"));
        ASSERT_EQ(dialogs->callsOf(Kind::Balloon).size(), 1u);
        EXPECT_EQ(dialogs->callsOf(Kind::Balloon).back().text, QStringLiteral("Необходимо указать сумму!"));
        EXPECT_EQ(dialogs->callsOf(Kind::Balloon).back().title, QStringLiteral("Обязательное поле"));
        EXPECT_TRUE(d.pnPayment->isVisibleTo(&d));
        // Cash needs a cash desk, which this user has not: the database refuses.
        dialogs->answerNotify(Button::Ok);
        // The notification's answer is queued first, for the same reason as with questions: it
        // appears while the payment is being written.
        pay(d, true, 0, QStringLiteral("5,00"));
        ASSERT_EQ(dialogs->callsOf(Kind::Notify).size(), 1u);
        EXPECT_EQ(dialogs->callsOf(Kind::Notify).back().notifyKind, 3);
        EXPECT_TRUE(d.pnPayment->isVisibleTo(&d));
        EXPECT_EQ(d.cdsPayments->rowCount(), 0);
        // The failed write must not leave its transaction open, or later writes would run inside
        // it.
        EXPECT_FALSE(session->trWriting().active());
    });
    // Null and not zero: the document has never received anything.
    EXPECT_TRUE(cell(rowOf(credit), "VRECEIVED").isNull());
}

// Follows the calculated cash through each event: 0, then +500 and -30 give 470; a card payment
// changes nothing; cash of 60 makes 530; a count of 525,50 replaces it.
TEST_F(Journal, TheCashDeskPanelCountsAndMovesCash)
{
    const int seller = signIn(QStringLiteral("J_CASHIER"), true, desk);
    const qint64 credit = sale(3, 10, buyer, seller);
    open();
    ASSERT_TRUE(window->btnCashdesk->isVisibleTo(window.get()));
    auto openPanel = [&] {
        // setChecked does not emit clicked, so the handler is called by hand after the button's
        // state is set, the order a real click has.
        window->btnCashdesk->setChecked(true);
        window->btnCashdeskClick();
        EXPECT_TRUE(window->pnCashDesk->isVisibleTo(window.get()));
    };
    openPanel();
    EXPECT_EQ(window->edCashCalc->text(), QStringLiteral("0,00"));

    // Cash put in: a comment is required, the date is today's.
    withPayments(window->acCashMove, [&](TfrmPayments &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Касса (Главная)"));
        EXPECT_EQ(d.rgPaymentType->findChildren<QAbstractButton *>().size(), 1);
        EXPECT_FALSE(d.dtpDate->isEnabled());
        // A comment of blanks alone counts as none.
        pay(d, true, 0, QStringLiteral("500,00"), QStringLiteral("   "));
        EXPECT_EQ(dialogs->callsOf(Kind::Balloon).back().text, QStringLiteral("Необходимо указать комментарий!"));
        EXPECT_EQ(d.cdsPayments->rowCount(), 0);
        pay(d, true, 0, QStringLiteral("500,00"), QStringLiteral("размен"));
        pay(d, false, 0, QStringLiteral("30,00"), QStringLiteral("на хозрасходы"));
        ASSERT_EQ(d.cdsPayments->rowCount(), 2);
        // Entered as 30,00 through the outgoing panel, stored with a minus.
        EXPECT_EQ(d.cdsPayments->value(1, QStringLiteral("VSUMM")).toMoney(), M("-30"));
        EXPECT_EQ(d.cdsPayments->value(1, QStringLiteral("VUSER")).toString(), QStringLiteral("J_CASHIER"));
    });
    // Opening the payments dialog closes the panel, so it is opened again each time, which also
    // works out the cash afresh.
    EXPECT_FALSE(window->pnCashDesk->isVisibleTo(window.get()));
    openPanel();
    EXPECT_EQ(window->edCashCalc->text(), QStringLiteral("470,00"));

    // A card payment leaves the cash as it is; a cash payment moves it.
    window->grdJournal->setCurrentRow(rowOf(credit));
    withPayments(window->acDocumPayments, [&](TfrmPayments &d) { pay(d, true, 1, QStringLiteral("40,00")); });
    openPanel();
    EXPECT_EQ(window->edCashCalc->text(), QStringLiteral("470,00"));
    withPayments(window->acDocumPayments, [&](TfrmPayments &d) { pay(d, true, 0, QStringLiteral("60,00")); });
    openPanel();
    EXPECT_EQ(window->edCashCalc->text(), QStringLiteral("530,00"));

    // A count with its comment is there when the panel opens again.
    window->edCashActual->setText(QStringLiteral("525,50"));
    window->edCashComment->setText(QStringLiteral("пересчёт вечером"));
    window->acCashValueOK->trigger();
    EXPECT_FALSE(window->pnCashDesk->isVisibleTo(window.get()));
    EXPECT_EQ(frame.message(), QStringLiteral("Фактическое значение сохранено..."));
    openPanel();
    EXPECT_EQ(window->edCashActual->text(), QStringLiteral("525,50"));
    EXPECT_EQ(window->edCashComment->text(), QStringLiteral("пересчёт вечером"));
    // From the count on, the calculated cash starts from the sum counted, 525,50, and no longer
    // from the 530,00 that the movements gave.
    EXPECT_EQ(window->edCashCalc->text(), QStringLiteral("525,50"));

    // Cancel saves nothing; activation closes the panel.
    window->edCashActual->setText(QStringLiteral("1,00"));
    window->acCashValueCancel->trigger();
    EXPECT_FALSE(window->pnCashDesk->isVisibleTo(window.get()));
    openPanel();
    EXPECT_EQ(window->edCashActual->text(), QStringLiteral("525,50"));
    // Called directly in place of the window being activated by the user.
    window->FormActivate();
    EXPECT_FALSE(window->pnCashDesk->isVisibleTo(window.get()));
}

// The count's comment box takes what the desk keeps: 80 characters.
TEST_F(Journal, TheCountCommentTakesWhatTheDeskKeeps)
{
    signIn(QStringLiteral("J_COUNTER"), true, desk);
    open();
    window->btnCashdesk->setChecked(true);
    window->btnCashdeskClick();
    window->edCashComment->clear();
    // A hundred keys are typed, 20 more than the box takes; the surplus must be dropped while
    // typing and not refused when saving.
    QTest::keyClicks(window->edCashComment, QString(100, QLatin1Char('x')));
    EXPECT_EQ(window->edCashComment->text(), QString(80, QLatin1Char('x')));
    window->acCashValueOK->trigger();
    EXPECT_EQ(frame.message(), QStringLiteral("Фактическое значение сохранено..."));
    // The stored text is read back from the table, to show that the column holds all 80 characters
    // and that the desk has one row for its content.
    const auto stored = sysdba(QStringLiteral("select FCOMMENT from TCASHDESKCONTENT where FCASHDESK = :D"),
                               {{QStringLiteral("D"), desk}});
    ASSERT_EQ(stored.rows.size(), 1u);
    EXPECT_EQ(stored.rows[0][0].toString(), QString(80, QLatin1Char('x')));
}

// Closing the program with the journal open keeps the journal's filter for the next run.
TEST_F(Journal, TheFilterIsKeptWhenTheProgramClosesWithTheJournalOpen)
{
    // showChild makes a journal only when that kind of window is registered, so this comes before
    // the request.
    registerJournalWindow();
    TfrmMain main(*session);
    // Set after the main window is built, so that the session ends up with the fixture's frame.
    session->setFrame(&frame);
    ChildRequest request;
    request.kind = ChildKind::Journal;
    request.journalParam.StartDate = request.journalParam.EndDate = QDate::currentDate();
    // This journal comes from the main window and not from open(); the fixture's own window
    // pointer stays empty in this test.
    auto *journal = qobject_cast<TfrmJournal *>(main.showChild(request));
    ASSERT_NE(journal, nullptr);
    choose(journal->cboMethod, 2);
    choose(journal->cboValue, journal->cboValue->findText(QStringLiteral("Васильев")));
    EXPECT_TRUE(main.close());
    // Read from the stored settings and not from AppParam, since only what is stored reaches the
    // next run.
    platform::RegistryKey key;
    ASSERT_TRUE(key.openKeyReadOnly(platform::kRootKey));
    EXPECT_EQ(key.readInteger(QStringLiteral("JrnlFilterMethod")), 2);
    EXPECT_EQ(key.readInteger(QStringLiteral("JrnlFilterValue")), otherBuyer);
}

TEST_F(Journal, ThePeriodIsEditedAndActivationReadsAFilledJournalAgain)
{
    // A desk whose system locale is C (no Russian locale installed).
    const QLocale before;
    QLocale::setDefault(QLocale::c());
    // The default locale belongs to the whole process. The guard puts it back even when an ASSERT
    // leaves the test early, so other tests do not run under the C locale.
    const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
    const qint64 first = sale(3, 1, buyer);
    open();
    const int today = rows(); // the stock's supply and the sale
    ASSERT_TRUE(ids().contains(first));
    window->resize(1000, 500);
    // The window is really shown here because widths are settled only by a layout on the screen.
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    // The dates read dd.MM.yyyy whatever the system's locale, whole.
    const QString todayText = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    EXPECT_EQ(window->dtpStart->text(), todayText);
    EXPECT_EQ(window->dtpEnd->text(), todayText);
    auto wholeGroup = [&] {
        // A group narrower than its smallest hint, or a date field narrower than its own hint,
        // would cut the dates off.
        EXPECT_GE(window->gboInterval->width(), window->gboInterval->minimumSizeHint().width());
        for (QWidget *w : {static_cast<QWidget *>(window->dtpStart), static_cast<QWidget *>(window->dtpEnd)})
            EXPECT_GE(w->width(), w->sizeHint().width()) << w->objectName().toStdString();
    };
    wholeGroup();

    // Editing the period, from a button in sight that Tab reaches: the pickers
    // open, the list waits; cancel puts the dates back.
    QToolButton *edit = window->findChild<QToolButton *>(QStringLiteral("btnIntervalEdit"));
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->isVisibleTo(window.get()));
    EXPECT_TRUE(edit->focusPolicy() & Qt::TabFocus);
    EXPECT_FALSE(edit->text().isEmpty());
    edit->click();
    EXPECT_TRUE(window->dtpStart->isEnabled());
    EXPECT_FALSE(window->grdJournal->isEnabled());
    EXPECT_FALSE(window->pnFilter->isEnabled());
    EXPECT_GE(window->gboInterval->width(), 285);
    // Lets the layout take in the change of mode before the widths are measured again.
    QApplication::processEvents();
    wholeGroup();
    EXPECT_TRUE(window->btnIntervalOK->isVisibleTo(window.get()));
    // The day is typed over from the keyboard.
    window->dtpStart->setDate(QDate(2026, 3, 5));
    // With the day section selected, typing replaces the 05 and leaves the month and the year
    // alone.
    window->dtpStart->setSelectedSection(QDateTimeEdit::DaySection);
    QTest::keyClicks(window->dtpStart, "07");
    EXPECT_EQ(window->dtpStart->date(), QDate(2026, 3, 7));
    EXPECT_EQ(window->dtpStart->text(), QStringLiteral("07.03.2026"));
    window->acIntervalCancel->trigger();
    EXPECT_EQ(window->dtpStart->date(), QDate::currentDate());
    EXPECT_TRUE(window->grdJournal->isEnabled());
    EXPECT_GE(window->gboInterval->width(), 230);
    wholeGroup();

    // OK reads the new period (tomorrow on: nothing), then yesterday on again.
    window->acIntervalEnable->trigger();
    window->dtpStart->setDate(QDate::currentDate().addDays(1));
    window->dtpEnd->setDate(QDate::currentDate().addDays(1));
    window->acIntervalOK->trigger();
    EXPECT_EQ(rows(), 0);
    // OK also stores the new period in the window's parameters, which the next reading uses.
    EXPECT_EQ(window->JournalParam().StartDate, QDate::currentDate().addDays(1));
    EXPECT_FALSE(window->dtpStart->isEnabled());

    // An empty journal is not read again on activation; a filled one is.
    const qint64 second = sale(3, 1, buyer);
    window->FormActivate();
    EXPECT_EQ(rows(), 0);
    TJournalParam p = window->JournalParam();
    p.StartDate = QDate::currentDate().addDays(-1);
    p.EndDate = QDate::currentDate();
    window->SetJournalParam(p);
    // The earlier count held the supply and the first sale; the period now covers today again and
    // adds the second sale.
    ASSERT_EQ(rows(), today + 1);
    EXPECT_TRUE(ids().contains(second));
    window->grdJournal->setCurrentRow(1);
    const qint64 third = sale(3, 1, buyer);
    window->FormActivate();
    EXPECT_EQ(rows(), today + 2);
    EXPECT_EQ(ids().last(), third);
    // Activation reads everything anew, yet the user must stay on the same row and not be thrown
    // back to the top.
    EXPECT_EQ(window->grdJournal->currentRow(), 1);
}

// The payments' amount field and the cash count take keys as the money field does;
// only the cash count has no paste of its own.
TEST_F(Journal, MoneyFieldsTakeKeysLikeAnAddingMachine)
{
    // The dialog is made on its own, with no document and without being shown; only its amount
    // field is used.
    TfrmPayments d(*session);
    widgets::TNumericEdit *field = d.edSumm;
    field->setText(QStringLiteral("0,00"));
    field->setCursorPosition(0);
    // Each step gives the key, then the text and caret expected after it, starting from "0,00"
    // with the caret at 0. The digit 5 replaces the leading zero; the keypad's point steps over
    // the comma; decimals are typed over the zeros, and a third one is refused. Backspace turns a
    // decimal back into 0, steps over the comma without deleting it, and then removes whole
    // digits.
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        const char *text;
        int caret;
    } steps[] = {
        {Qt::Key_5, {}, "5,00", 1},         {Qt::Key_3, {}, "53,00", 2},
        {Qt::Key_Period, Qt::KeypadModifier, "53,00", 3},
        {Qt::Key_7, {}, "53,70", 4},        {Qt::Key_5, {}, "53,75", 5},
        {Qt::Key_9, {}, "53,75", 5},        {Qt::Key_Backspace, {}, "53,70", 4},
        {Qt::Key_Backspace, {}, "53,00", 3}, {Qt::Key_Backspace, {}, "53,00", 2},
        {Qt::Key_Backspace, {}, "5,00", 1}, {Qt::Key_A, {}, "5,00", 1}, // letters are refused
    };
    for (const Step &st : steps) {
        QTest::keyClick(field, st.key, st.mods);
        EXPECT_EQ(field->text().toStdString(), st.text) << "after key " << st.key;
        EXPECT_EQ(field->cursorPosition(), st.caret) << "after key " << st.key;
    }
    // Over a whole selection a digit starts again from zero.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_8);
    EXPECT_EQ(field->text(), QStringLiteral("8,00"));

    QApplication::clipboard()->setText(QStringLiteral("1234,5"));
    field->setCursorPosition(0);
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    // The pasted text replaces the whole field although the caret stood at its start, and one
    // decimal is filled up to two.
    EXPECT_EQ(field->text(), QStringLiteral("1234,50"));

    session->DBParam.CashdeskID = 1;
    open();
    widgets::TNumericEdit *count = window->edCashActual;
    count->setText(QStringLiteral("12,00"));
    count->setCursorPosition(1);
    // The clipboard still holds 1234,5, so an unchanged field shows that nothing was taken from
    // it.
    QTest::keyClick(count, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(count->text(), QStringLiteral("12,00"));
    count->selectAll();
    QTest::keyClick(count, Qt::Key_V, Qt::ControlModifier);
    // Over a whole selection the same keys clear the count to zero, again without taking the
    // clipboard's text.
    EXPECT_EQ(count->text(), QStringLiteral("0,00"));
}

// The document window is replaced by a test child that keeps the request it was made with, so the
// test can check what the journal passes on from its row.
TEST_F(Journal, ReopensADocumentOnceAndBringsItForward)
{
    registerTestChildren();
    const qint64 credit = sale(3, 2, buyer);
    TfrmMain main(*session);
    session->setFrame(&frame);
    open(0, 0, &main);
    window->grdJournal->setCurrentRow(rowOf(credit));
    window->acDocumOpen->trigger();
    ASSERT_EQ(TestChild::created(), 1);
    // A journal opened with a main window asks it for the document's window, and the new child is
    // found in its list.
    auto *child = dynamic_cast<TestChild *>(main.childWindows().value(0));
    ASSERT_NE(child, nullptr);
    const TDocumParam &p = child->request.documParam;
    EXPECT_EQ(p.DocumType, dtSale);
    EXPECT_EQ(p.DocumID, credit);
    EXPECT_EQ(p.DocumState, dsApproved);
    EXPECT_EQ(p.PersonID, buyer);
    EXPECT_EQ(p.DocumDate, QDate::currentDate());
    EXPECT_EQ(p.SettlementType, 3);

    // A second reopening brings the open window forward.
    window->acDocumOpen->trigger();
    // The count of children made is still one, so the second request did not build another window
    // for the same document.
    EXPECT_EQ(TestChild::created(), 1);

    // An empty journal opens nothing.
    open(3, 6, &main); // templates: none
    EXPECT_EQ(rows(), 0);
    window->acDocumOpen->trigger();
    EXPECT_EQ(TestChild::created(), 1);
}

// A year's journal shows its first rows at once and reads the rest in steps
// while the window answers; its total is shown only once every row is in.
TEST_F(Journal, ALongJournalComesInStepsAndShowsItsTotalOnlyWhenComplete)
{
    manyDocuments();
    open();
    const int all = kMany + 1; // and the stock's supply of 1000,00
    // Only the first portion is in when open() returns; all later checks in this test depend on
    // that.
    EXPECT_LT(rows(), all);
    ASSERT_TRUE(window->journalLoading());
    EXPECT_EQ(footerTotal(), QStringLiteral("…"));

    // A value list read meanwhile leaves the loading alone.
    choose(window->cboMethod, journal::fmSupplier);
    EXPECT_EQ(window->cboValue->count(), 1);
    untilLoaded();
    ASSERT_EQ(rows(), all);
    const QList<qint64> read = ids();
    // As many different ids as rows: no document was read twice and none was missed where one step
    // ends and the next begins.
    EXPECT_EQ(QSet<qint64>(read.begin(), read.end()).size(), all);
    // Neighbours may have equal times, since three sales share each second, so the check is for
    // not going backwards. The date and the time are separate columns and are joined for it.
    for (int r = 1; r < rows(); ++r)
        ASSERT_LE(QDateTime(cell(r - 1, "VDATE").toDate(), cell(r - 1, "VTIME").toTime()),
                  QDateTime(cell(r, "VDATE").toDate(), cell(r, "VTIME").toTime()))
            << "row " << r;
    // 2500 sales of 1,00 and the supply of 1000,00.
    EXPECT_EQ(footerTotal(), widgets::formatMoney(M("3500"), QStringLiteral("#,##0.00")));
}

TEST_F(Journal, TheFindDialogFindsADocumentBeyondTheRowsLoadedSoFar)
{
    manyDocuments();
    open();
    ASSERT_TRUE(window->journalLoading());
    const qint64 last =
        sysdba(QStringLiteral("select max(FID) from TDOCUMTITLES")).rows.at(0).at(0).toInt64();
    // Makes sure the test means something: were the document already loaded, finding it would
    // prove nothing.
    ASSERT_EQ(window->cdsJournal->find(QStringLiteral("VID"), last), -1) << "not read yet";
    QTableView *view = window->grdJournal->view();
    // The grid's table needs the focus because Ctrl+F is sent to it as a key.
    view->setFocus();
    QTest::keyClick(view, Qt::Key_F, Qt::ControlModifier);
    widgets::TGridFindDialog *f = window->grdJournal->findDialog();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->isVisible());
    f->edText->setText(QString::number(last));
    f->cboColumn->setCurrentIndex(f->cboColumn->findText(QStringLiteral("НОМЕР")));
    f->cboMatch->setCurrentIndex(2);
    f->btnFind->click();
    // The search has to reach past the rows loaded at the start and make the match the current
    // row.
    ASSERT_GE(window->grdJournal->currentRow(), 0);
    EXPECT_EQ(cell(window->grdJournal->currentRow(), "VID").toInt64(), last);
    f->close();
}

TEST_F(Journal, AReadWhileLoadingStartsOverAndACutOffLoadingReadsAgainOnItsRow)
{
    manyDocuments();
    const qint64 credit = sale(3, 2, buyer);
    open();
    ASSERT_TRUE(window->journalLoading());
    TJournalParam p = window->JournalParam();
    p.FilterMethod = journal::fmBuyer;
    p.FilterValue = buyer;
    // A second reading is started while the first still has rows to deliver. The buyer has one
    // document, so any other row would be left over from the first reading.
    window->SetJournalParam(p);
    untilLoaded();
    EXPECT_EQ(ids(), QList<qint64>{credit}) << "nothing of the first read comes after";

    // The reading transaction ends under the loading (its idle commit, another
    // read's failure): the journal is read again and stays on the row it was on.
    p.FilterMethod = journal::fmNone;
    window->SetJournalParam(p);
    ASSERT_TRUE(window->journalLoading());
    // Row 150 is among the rows that are in at once, so the journal has a place to come back to.
    window->grdJournal->setCurrentRow(150);
    // The id is remembered and not the index, because the rows are read again from the start.
    const qint64 stoodOn = cell(150, "VID").toInt64();
    // Ends the transaction that the remaining steps would have read in, from outside the window.
    session->trReading().commit();
    untilLoaded();
    // All the many sales, the credit sale and the supply: the second reading is complete and
    // nothing is doubled.
    EXPECT_EQ(rows(), kMany + 2);
    EXPECT_EQ(cell(window->grdJournal->currentRow(), "VID").toInt64(), stoodOn);
}

// The rows that matter here lie past the first step, so each action is tried on a row that came in
// later.
TEST_F(Journal, ARowBeyondTheFirstStepIsPaidReopenedDeletedAndKeptOnActivation)
{
    registerTestChildren();
    manyDocuments();
    const qint64 saved = sale(3, 1, buyer, 0, false);
    const qint64 credit = sale(3, 2, buyer); // 30, the last row
    TfrmMain main(*session);
    session->setFrame(&frame);
    open(0, 0, &main);
    // Shows that the document is beyond the first portion; otherwise the rest would only repeat
    // the short journal's tests.
    EXPECT_EQ(rowOf(credit), -1) << "not among the rows read at once";
    untilLoaded();
    const int row = rowOf(credit);
    ASSERT_GE(row, 0);

    window->grdJournal->setCurrentRow(row);
    withPayments(window->acDocumPayments, [&](TfrmPayments &d) { pay(d, true, 1, QStringLiteral("30,00")); });
    EXPECT_EQ(cell(row, "VRECEIVED").toMoney(), M("30"));

    // Activation reads the journal again and comes back to the row, far past the first rows.
    window->FormActivate();
    // Coming back to this row means that activation reads on until the row is in again, and does
    // not stop at the first portion.
    EXPECT_EQ(window->grdJournal->currentRow(), row);
    EXPECT_EQ(cell(row, "VID").toInt64(), credit);
    EXPECT_EQ(cell(row, "VRECEIVED").toMoney(), M("30"));
    window->acDocumOpen->trigger();
    ASSERT_EQ(TestChild::created(), 1);
    EXPECT_EQ(dynamic_cast<TestChild *>(main.childWindows().value(0))->request.documParam.DocumID, credit);

    // Set after the journal was read: the deletion follows the setting in force at that moment and
    // keeps the row, marked as deleted.
    AppParam.ShowDelDocum = 1;
    window->grdJournal->setCurrentRow(rowOf(saved));
    dialogs->answerMessage(Button::Yes);
    window->acDocumDel->trigger();
    EXPECT_EQ(cell(rowOf(saved), "VSTATE").toInt(), 1);
    EXPECT_EQ(sysdba(QStringLiteral("select FSTATE from TDOCUMTITLES where FID = :ID"), {{QStringLiteral("ID"), saved}})
                  .rows.at(0)
                  .at(0)
                  .toInt(),
              1);
}

// Printing with the real templates: what the prepared pages say.
class JournalPrint : public Journal, protected ShownReports {
protected:
    void SetUp() override
    {
        Journal::SetUp();
        // The templates come from the source tree named in the environment. The slash at the end
        // belongs to the folder's value.
        useFolder(qEnvironmentVariable("VELMAR_SOURCE_DIR") + QStringLiteral("/Reports/"));
    }
    void TearDown() override
    {
        // The window goes first, while the forms it listed still exist. The folder and the
        // catalogue are kept outside the fixture, so they are emptied here, or the next test would
        // find them set.
        window.reset();
        setReportsFolder(QString());
        setBlanks({});
        Journal::TearDown();
    }
    static void useFolder(const QString &folder)
    {
        // The folder is set before the catalogue is loaded, because the catalogue is looked for in
        // it.
        setReportsFolder(folder);
        LoadBlanks();
    }
    void print(const QString &form)
    {
        // The list shows each form's name after three spaces, so the search text needs them too.
        const int i = window->cboPrint->findText(QStringLiteral("   ") + form);
        // A form that is not listed leaves this helper without printing; the checks on the report
        // that follow then fail in the test.
        ASSERT_GE(i, 0) << form.toStdString();
        window->cboPrint->setCurrentIndex(i);
        window->acPrintJournal->trigger();
    }
};

TEST_F(JournalPrint, TheJournalPrintsItsRowsPeriodTotalAndOnlyAFilterInForce)
{
    sale(3, 2, buyer);    // 30
    sale(4, 1, otherBuyer); // 15
    open();
    EXPECT_EQ(window->cboPrint->currentText(), QStringLiteral("   Журнал продаж кассы")) << "the last form is chosen";
    print(QStringLiteral("Журнал документов"));
    ASSERT_EQ(titles.size(), 1);
    EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char('\n')).toStdString();
    const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    EXPECT_TRUE(shows(QStringLiteral("Журнал документов  c: %1  по: %1").arg(today))) << pages();
    for (const char *person : {"Альфа", "Борисов", "Васильев"})
        EXPECT_TRUE(shows(QString::fromUtf8(person))) << person << "\n" << pages();
    // The supply (1000) and both sales are in the total in words.
    EXPECT_TRUE(shows(QLatin1Char('(') + SummInWords(-1, M("1045")) + QLatin1Char(')'))) << pages();
    EXPECT_FALSE(shows(window->windowTitle())) << "no filter line without a filter";

    open(journal::fmBuyer, buyer);
    print(QStringLiteral("Журнал документов"));
    ASSERT_EQ(titles.size(), 2);
    EXPECT_TRUE(shows(window->windowTitle())) << pages();
    // The other buyer's sale is filtered out of the list, so it must be missing from the pages and
    // from the total, which is 30.
    EXPECT_FALSE(shows(QStringLiteral("Васильев"))) << "the rows as shown";
    EXPECT_TRUE(shows(QLatin1Char('(') + SummInWords(-1, M("30")) + QLatin1Char(')'))) << pages();
}

TEST_F(JournalPrint, ALongJournalPrintsEveryRowEvenWhileItLoads)
{
    manyDocuments();
    open();
    ASSERT_TRUE(window->journalLoading());
    print(QStringLiteral("Журнал документов"));
    ASSERT_EQ(titles.size(), 1);
    // Printing first reads the journal to its end, so the report cannot hold only the rows that
    // happened to be loaded.
    EXPECT_FALSE(window->journalLoading());
    EXPECT_TRUE(shows(QLatin1Char('(') + SummInWords(-1, M("3500")) + QLatin1Char(')'))) << "the supply and every sale";
}

TEST_F(JournalPrint, NoFormOrNoTemplateShowsNothing)
{
    open();
    window->cboPrint->setCurrentIndex(-1);
    window->acPrintJournal->trigger();
    EXPECT_EQ(frame.message(), QStringLiteral("Укажите форму печати документа"));

    // The catalogue lists the form, the template file is gone.
    QTemporaryDir folder;
    // Only the catalogue is copied, so the form can still be chosen but its template cannot be
    // found.
    ASSERT_TRUE(QFile::copy(qEnvironmentVariable("VELMAR_SOURCE_DIR") + QStringLiteral("/Reports/blanks.xml"),
                            folder.filePath(QStringLiteral("blanks.xml"))));
    // From here on reports are looked for in the temporary folder; the next journal is opened
    // after that, with the new catalogue loaded.
    useFolder(folder.path() + QLatin1Char('/'));
    open();
    print(QStringLiteral("Журнал документов"));
    EXPECT_EQ(frame.message(), QStringLiteral("Бланк не найден: ") +
                                   QDir::toNativeSeparators(folder.filePath(QStringLiteral("Журнал_документов.fr3"))));
    EXPECT_TRUE(titles.isEmpty());
}

TEST_F(JournalPrint, TheSalesJournalNeedsACashDeskAndNamesWhoseSalesItShows)
{
    open();
    // The answer is queued for the message that refuses the report, as the fixture's own user has
    // no cash desk.
    dialogs->answerMessage(Button::Ok);
    print(QStringLiteral("Журнал продаж кассы"));
    EXPECT_TRUE(titles.isEmpty());
    ASSERT_FALSE(dialogs->callsOf(Kind::Message).empty());
    EXPECT_EQ(dialogs->callsOf(Kind::Message).back().caption, QStringLiteral("Подготовка отчёта"));
    EXPECT_EQ(dialogs->callsOf(Kind::Message).back().text,
              QStringLiteral("Данный отчёт доступен только при наличии кассы!"));

    // The line under the title depends on the right to view others: without it the report names
    // the user, with it the whole desk.
    const struct {
        bool viewOthers;
        const char *login;
    } cases[] = {{false, "J_DESK"}, {true, "J_HEAD"}};
    for (const auto &c : cases) {
        const int id = signIn(QString::fromLatin1(c.login), c.viewOthers, desk);
        // The sale is made by the user just signed in, so that even the one who sees only own
        // documents has something to print.
        sale(3, 1, buyer, id);
        open();
        print(QStringLiteral("Журнал продаж кассы"));
        ASSERT_FALSE(titles.isEmpty()) << c.login;
        EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char('\n')).toStdString();
        const QString comment = c.viewOthers ? QStringLiteral("Касса %1 Главная").arg(desk)
                                             : QStringLiteral("Пользователь %1 %2").arg(id).arg(QString::fromLatin1(c.login));
        const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
        EXPECT_TRUE(shows(QStringLiteral("Дата: %1   %2").arg(today, comment))) << pages();
        EXPECT_FALSE(snapshotRows().rows.empty()) << c.login;
    }
}

} // namespace
