// The walls between shop users: whose documents, payments and sales a user may
// touch, what a blocked account can still do, and cash without a cash desk.
#include "store/shared/StoreTexts.h"
#include "tests/db/store_support/StoreFixture.h"

#include <QDate>
#include <set>

using namespace velmar::test::store;
using velmar::db::Money;
using velmar::store::Call;
using velmar::store::callText;

namespace {

// Runs the shop's document, payment, user and report calls over several database connections and
// checks which user each one refuses. The fixture signs in an owner, a stranger and a manager and
// stocks one lot of an item. The tests build sales on that lot and then repeat calls through
// another user's connection. A refusal is read from the error text that reasonOf returns, empty
// when the call went through. Where a refused call must leave no trace, a dump of the tables taken
// through the administrator is compared before and after it.
const QStringList &kSaveUser = callText(Call::EditUser);
const QStringList &kGetConfig = callText(Call::GetConfig);
const QStringList &kPayments = callText(Call::Payments);

// The stranger and the manager are set up alike except for the surname and the chkViewOtherUser
// right. When the same call fails for one and passes for the other, the right is what made the
// difference.
class Walls : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        addReferences();
        // The users come before the stock because the supply below is entered through the owner's
        // own connection.
        owner = addUser({}, desk);
        stranger = addUser({}, desk, QStringLiteral("Сидоров"));
        manager = addUser({{"chkViewOtherUser", "1"}}, desk, QStringLiteral("Козлов"));
        item = addGoods(*admin, QStringLiteral("Товар"));
        // Type 0 opens a supply, type 1 a sale. The supply is executed before its lot is looked
        // up, and its 100 items are what all the sales in a test draw on.
        const qint64 supply = newDoc(own(), 0, owner.id);
        addPosition(own(), supply, 0, item, 100, M("10"), M("5"), M("15"), 0);
        execDoc(own(), supply, supplier, owner.id);
        lot = lots(own(), 1, item).at(0).id;
    }

    Session &own() { return *owner.session; }

    // A sale of two items of the owner's, executed when asked.
    qint64 sale(int settlement, bool execute)
    {
        const qint64 d = newDoc(own(), 1, owner.id);
        // Act 4 sets the settlement: 0 is cash, 1 card, 3 credit. It has to be set before
        // execution, because executing a cash or card sale also makes its payment.
        editTitle(own(), 4, d, QDate::currentDate(), 0, QString(), 0, settlement);
        // Two items at 15 make a sale of 30, the sum the payment tests below count on.
        addPosition(own(), d, 1, item, 2, M("10"), M("0"), M("15"), lot);
        if (execute)
            execDoc(own(), d, buyer, owner.id);
        return d;
    }

    // Warden's save of a user's card: act 0 creates, 1 changes; state 0 active, 1 blocked.
    int saveUser(int act, int id, const QString &login, const QString &password, int state, int cashdesk)
    {
        // The first name and surname are fixed, so saving an existing user sends these in place of
        // the ones the user was created with. VUSERID is the id of the saved row, which is how a
        // caller learns the id of a new user.
        return admin
            ->exec(kSaveUser, {{"VIN_ACT", act},
                               {"VIN_USERID", id},
                               {"VIN_TYPE", 0},
                               {"VIN_STATE", state},
                               {"VIN_LOGIN", login},
                               {"VIN_PASSWORD", password},
                               {"VIN_NAME", "Иван"},
                               {"VIN_LASTNAME", "Петров"},
                               {"VIN_PATRONIMIC", QString()},
                               {"VIN_RANK", QString()},
                               {"VIN_PHONE", QString()},
                               {"VIN_EMAIL", QString()},
                               {"VIN_COMMENT", QString()},
                               {"VIN_CASHDESK", cashdesk}})
            .value("VUSERID")
            .toInt();
    }

    // Sends the whole card again without a new password. The blocking test signs in afterwards
    // with the old one, so a change of state must leave the password as it was.
    void setState(const User &u, int state) { saveUser(1, u.id, u.login, QString(), state, desk); }

    // Everything a refused call could have changed.
    QString books()
    {
        // Flattens the tables into one string, so that a single comparison covers them all. The
        // rows are ordered by FID, because otherwise equal tables could give different text.
        // Contracts and cash desk entries are compared by their number only.
        QStringList parts;
        for (const char *sql :
             {"SELECT FID, FSTATE, FDATE, FPERSONID, FCOMMENT, FSETTLEMENT, FEXECDATE FROM TDOCUMTITLES "
              "ORDER BY FID",
              "SELECT FID, FDOCID, FGOODSID, FAMOUNT, FRETAIL, FSTOREID FROM TDOCUMCONTENT ORDER BY FID",
              "SELECT FID, FDOCID, FSUMM, FREMOVED FROM TPAYMENTS ORDER BY FID",
              "SELECT FID, FAMOUNT FROM TSTORE ORDER BY FID", "SELECT COUNT(*) AS N FROM TCONTRACT",
              "SELECT COUNT(*) AS N FROM TCASHDESKCONTENT"})
            for (const Row &r : admin->select({QString::fromLatin1(sql)}))
                for (const auto &v : r)
                    parts << v.toString();
        return parts.join(QLatin1Char('|'));
    }

    Money cashOfTheDesk()
    {
        // Asked through the administrator, so that the figure does not depend on the rights of the
        // user under test.
        return admin
            ->select({"SELECT * FROM PCASHDESKCONTENT_GET (:VIN_CASHDESK) "}, {{"VIN_CASHDESK", desk}})
            .at(0)
            .value("VCALC")
            .toMoney();
    }

    User owner;
    User stranger; // a colleague without the chkViewOtherUser right
    User manager;  // a colleague with it
    int item = 0;
    // The lot made by the supply in SetUp; sale positions name it as the stock they take from.
    qint64 lot = 0;
};

// What the owner has prepared for a colleague's call.
struct Target {
    // saved() fills doc and position, credit() fills doc and payment, and the remaining id stays
    // 0. A case must therefore pair its call with the preparation that sets the ids the call uses.
    qint64 doc = 0;
    qint64 position = 0;
    qint64 payment = 0;
};

// Each case is tried twice on the same target. The stranger must be refused and change nothing,
// then the manager must succeed with the very same call. The second half proves that the call was
// valid and that only the missing right stopped it.
TEST_F(Walls, AColleaguesDocumentNeedsTheRight)
{
    const QDate today = QDate::currentDate();
    // The sale is left unexecuted, so that its title and positions can still be edited, deleted or
    // executed by the call.
    auto saved = [&] {
        Target t;
        t.doc = sale(0, false);
        t.position = content(own(), t.doc).at(0).value("VID").toInt64();
        return t;
    };
    // A credit sale is used because the payment made by executing a cash or card sale can be
    // removed only by the administrator. Of the 30 due, 10 is paid here, which leaves exactly the
    // 20 that the "pay" case adds.
    auto credit = [&] {
        Target t;
        t.doc = sale(3, true);
        t.payment = addPayment(own(), 1, t.doc, today, M("10"), QStringLiteral("первый взнос"), owner.id);
        return t;
    };
    const struct {
        const char *name;
        std::function<Target()> prepare;
        // The user is passed in, not captured, so that one lambda serves both the stranger and the
        // manager. Some calls also send the caller's own id.
        std::function<void(User &, const Target &)> call;
    } cases[] = {
        {"change the counterparty", saved,
         [&](User &u, const Target &t) {
             editTitle(*u.session, 0, t.doc, today, supplier, QString(), 0, 0);
         }},
        {"change the comment", saved,
         [&](User &u, const Target &t) {
             editTitle(*u.session, 1, t.doc, today, 0, QStringLiteral("чужая правка"), 0, 0);
         }},
        {"change the settlement", saved,
         [&](User &u, const Target &t) { editTitle(*u.session, 4, t.doc, today, 0, QString(), 0, 1); }},
        {"delete", saved,
         [&](User &u, const Target &t) { editTitle(*u.session, 3, t.doc, today, 0, QString(), 1, 0); }},
        {"restore",
         [&] {
             Target t = saved();
             // The owner deletes the document first (act 3, flag 1), so that the call with flag 0
             // has something to restore.
             editTitle(own(), 3, t.doc, today, 0, QString(), 1, 0);
             return t;
         },
         [&](User &u, const Target &t) { editTitle(*u.session, 3, t.doc, today, 0, QString(), 0, 0); }},
        {"add a position", saved,
         [&](User &u, const Target &t) {
             addPosition(*u.session, t.doc, 1, item, 1, M("10"), M("0"), M("15"), lot);
         }},
        {"change a position", saved,
         [&](User &u, const Target &t) {
             changePosition(*u.session, t.position, t.doc, item, 5, M("10"), M("0"), M("1"), lot);
         }},
        {"remove a position", saved,
         [&](User &u, const Target &t) { removePosition(*u.session, t.position, t.doc); }},
        {"read the positions", saved, [&](User &u, const Target &t) { content(*u.session, t.doc); }},
        {"execute", saved, [&](User &u, const Target &t) { execDoc(*u.session, t.doc, buyer, u.id); }},
        {"pay", credit,
         [&](User &u, const Target &t) {
             addPayment(*u.session, 1, t.doc, today, M("20"), QStringLiteral("картой"), u.id);
         }},
        {"remove a payment", credit,
         [&](User &u, const Target &t) { removePayment(*u.session, t.payment, t.doc, M("10"), u.id); }},
        {"read the payments", credit,
         [&](User &u, const Target &t) {
             // The rows are dropped: for the reading cases it only matters whether the call is
             // refused.
             u.session->select(kPayments, {{"VIN_DOCID", t.doc}});
         }},
        {"print the contract", credit,
         [&](User &u, const Target &t) {
             // books() counts TCONTRACT, so a refused print that still recorded a contract would
             // be noticed.
             u.session->exec(callText(Call::Contract),
                             {{"VIN_TYPE", 1}, {"VIN_PERSON", buyer}, {"VIN_DOCUMID", t.doc}});
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Prepared anew for every case, since the manager's call at the end really changes or
        // deletes the document.
        const Target t = c.prepare();
        // Taken after the preparation, so that only the stranger's call lies between the two
        // dumps.
        const QString before = books();
        const QString reason = reasonOf([&] { c.call(stranger, t); });
        // The refusal must name the document. An empty reason or some unrelated error does not
        // contain its number and fails here.
        EXPECT_TRUE(reason.contains(QString::number(t.doc))) << reason.toStdString();
        EXPECT_EQ(books(), before);
        EXPECT_NO_THROW(c.call(manager, t));
    }
}

// The payment execution made for a cash or card sale is what the till's
// computed cash rests on: only the administrator removes it.
TEST_F(Walls, ThePaymentOfExecutionIsTheAdministratorsToRemove)
{
    for (const int settlement : {0, 1}) {
        SCOPED_TRACE(settlement == 0 ? "cash" : "card");
        const qint64 d = sale(settlement, true);
        const Rows paid = own().select(kPayments, {{"VIN_DOCID", d}});
        // Execution has made exactly one payment; its id is needed below, so the test stops if
        // there is none.
        ASSERT_EQ(paid.size(), 1u);
        const qint64 payment = paid[0].value("VID").toInt64();
        const Money cash = cashOfTheDesk();
        // The owner is refused on their own sale, and the manager in spite of the right to touch
        // others' documents. The 30 is the whole payment, two items at 15, so a wrong sum is not
        // what they are refused for.
        for (User *u : {&owner, &manager}) {
            SCOPED_TRACE(u->login.toStdString());
            EXPECT_FALSE(reasonOf([&] { removePayment(*u->session, payment, d, M("30"), u->id); }).isEmpty());
        }
        EXPECT_EQ(cashOfTheDesk(), cash);
        removePayment(*admin, payment, d, M("30"), owner.id);
        // The list does not become empty with its only payment gone: it still returns a row, with
        // a null sum.
        EXPECT_TRUE(own().select(kPayments, {{"VIN_DOCID", d}}).at(0).value("VSUMM").isNull());
    }
}

// Uses three connections of the same seller: one opened before the blocking, one opened while
// blocked and one opened after the unblocking. The role is settled at sign-in, so each of them
// meets the block in a different way.
TEST_F(Walls, ABlockedSellerIsRefusedByTheServer)
{
    // the seller's connection from before the blocking
    Session &open = own();
    // Shows that this connection could work until now, so the refusals below come from the
    // blocking.
    ASSERT_GT(newDoc(open, 1, owner.id), 0);
    setState(owner, 1);

    // it keeps the role it signed in with, so the procedures themselves refuse:
    // every one a shop user may run, whatever it is given
    const Rows procedures = admin->select(
        {"SELECT TRIM(P.RDB$PROCEDURE_NAME) AS NAME, P.RDB$PROCEDURE_TYPE AS KIND,",
         "(SELECT COUNT(*) FROM RDB$PROCEDURE_PARAMETERS A WHERE A.RDB$PROCEDURE_NAME = P.RDB$PROCEDURE_NAME",
         " AND A.RDB$PARAMETER_TYPE = 0) AS INPUTS",
         "FROM RDB$PROCEDURES P WHERE EXISTS (SELECT 1 FROM RDB$USER_PRIVILEGES G",
         " WHERE G.RDB$USER = 'RUSER' AND G.RDB$RELATION_NAME = P.RDB$PROCEDURE_NAME AND G.RDB$PRIVILEGE = "
         "'X')",
         "ORDER BY 1"});
    // The list is read from Firebird's system tables: procedures the role RUSER may execute
    // (privilege X), with the number of their input parameters (parameter type 0). A procedure
    // granted later is thus tested without being added here. The minimum keeps the loop from
    // passing because the query found next to nothing.
    ASSERT_GE(procedures.size(), 30u);
    for (const Row &p : procedures) {
        const QString name = p.value("NAME").toString();
        SCOPED_TRACE(name.toStdString());
        QStringList nulls;
        for (int i = 0; i < p.value("INPUTS").toInt(); ++i)
            nulls << QStringLiteral("NULL");
        // Two inputs give "(NULL,NULL)"; a procedure without inputs is called with no parentheses
        // at all.
        const QString args =
            nulls.isEmpty() ? QString() : QLatin1Char('(') + nulls.join(QLatin1Char(',')) + QLatin1Char(')');
        // Kind 1 is a selectable procedure, which is read with SELECT; the others are run with
        // EXECUTE PROCEDURE.
        const QString reason = reasonOf([&] {
            if (p.value("KIND").toInt() == 1)
                open.select({QStringLiteral("SELECT * FROM ") + name + args});
            else
                open.exec({QStringLiteral("EXECUTE PROCEDURE ") + name + args});
        });
        // The word for "blocked" is required, so a complaint about the nulls does not count. Each
        // procedure has to check the caller's state before it looks at its arguments.
        EXPECT_TRUE(reason.contains(QStringLiteral("заблокирован"))) << reason.toStdString();
    }

    // a new connection has no role: it runs nothing, yet reads its own state,
    // so the sign-in can tell the seller why
    auto fresh = connect(owner.login, owner.password);
    EXPECT_EQ(fresh->select({"SELECT TRIM(CURRENT_ROLE) AS R FROM RDB$DATABASE"}).at(0).value("R").toString(),
              "NONE");
    // Here the server itself refuses, for want of a grant, before the procedure starts. That is
    // why the raw error is examined, and not a reason given by the shop's own code.
    EXPECT_TRUE(errorOf([&] { newDoc(*fresh, 1, owner.id); }).contains("no permission"));
    EXPECT_EQ(fresh->select({"SELECT FSTATE FROM TUSERS WHERE FLOGIN = :FLOGIN"}, {{"FLOGIN", owner.login}})
                  .at(0)
                  .value("FSTATE")
                  .toInt(),
              1);

    // unblocked, the seller works again
    setState(owner, 0);
    // A further sign-in is needed to see the role return.
    auto back = connect(owner.login, owner.password);
    EXPECT_EQ(back->select({"SELECT TRIM(CURRENT_ROLE) AS R FROM RDB$DATABASE"}).at(0).value("R").toString(),
              "RUSER");
    EXPECT_GT(newDoc(*back, 1, owner.id), 0);
    // The oldest connection kept its role throughout, so it works again as soon as the state is
    // back to 0.
    EXPECT_GT(newDoc(open, 1, owner.id), 0);
}

// Warden reads the rights of the row it has just added (id 0) before saving it.
TEST_F(Walls, TheAdministratorReadsTheRightsOfANewUser)
{
    // No user has id 0, and the answer must be an empty list, not an error.
    EXPECT_TRUE(admin->select(kGetConfig, {{"UserID", 0}}).empty());
    const QString login = uniqueLogin(QStringLiteral("N"));
    const int id = saveUser(0, 0, login, QStringLiteral("pw_") + login, 0, 0);
    ASSERT_GT(id, 0);
    EXPECT_TRUE(admin->select(kGetConfig, {{"UserID", id}}).empty());
    // a shop user still reads only their own
    EXPECT_FALSE(reasonOf([&] { own().select(kGetConfig, {{"UserID", 0}}); }).isEmpty());
}

// Sales reports go by who executed the sale; without the right, "all users"
// means the caller's own sales.
TEST_F(Walls, SalesReportsShowTheCallersOwnSalesWithoutTheRight)
{
    const qint64 mine = sale(0, true);
    // This sale separates the two roles a user can have in a document: a report that went by the
    // creator would give it to the owner.
    const qint64 handedOver = sale(0, false);                 // created by the owner,
    execDoc(*manager.session, handedOver, buyer, manager.id); // executed by the manager
    const qint64 theirs = newDoc(*stranger.session, 1, stranger.id);
    addPosition(*stranger.session, theirs, 1, item, 1, M("10"), M("0"), M("15"), lot);
    execDoc(*stranger.session, theirs, buyer, stranger.id);

    const QDate today = QDate::currentDate();
    auto report = [&](Session &s, int user) {
        // A set, because only which documents appear matters, not their order or how many rows
        // each one takes.
        std::set<qint64> docs;
        for (const Row &r : s.select(callText(Call::ReportSale), {{"VIN_STARTDATE", today},
                                                                  {"VIN_ENDDATE", today},
                                                                  {"VIN_GOODSID", 0},
                                                                  {"VIN_GOODSTYPE", 0},
                                                                  {"VIN_USER", user}}))
            docs.insert(r.value("VDOCID").toInt64());
        return docs;
    };
    auto journal = [&](Session &s, int user) {
        std::set<qint64> docs;
        for (const Row &r :
             s.select(callText(Call::JournalSale), {{"VIN_USER", user}, {"VIN_CASHDESK", desk}}))
            docs.insert(r.value("VDOCID").toInt64());
        return docs;
    };
    using Docs = std::set<qint64>;
    // User 0 asks for everyone. Without the right it is quietly narrowed to the caller, so the
    // owner sees one sale, while the manager's same request further down returns all three.
    EXPECT_EQ(report(own(), 0), Docs{mine});
    EXPECT_EQ(report(own(), owner.id), Docs{mine});
    EXPECT_EQ(journal(own(), owner.id), Docs{mine});
    EXPECT_EQ(report(*manager.session, manager.id), Docs{handedOver});
    EXPECT_EQ(journal(*manager.session, manager.id), Docs{handedOver});
    EXPECT_EQ(report(*manager.session, 0), (Docs{mine, handedOver, theirs}));
    EXPECT_EQ(report(*manager.session, owner.id), Docs{mine});
    // Naming a colleague outright is refused, unlike the 0 above, which is narrowed without an
    // error.
    EXPECT_FALSE(reasonOf([&] { report(own(), stranger.id); }).isEmpty());
}

// Cash taken by a user without a cash desk would be booked to no desk.
TEST_F(Walls, CashNeedsACashDesk)
{
    // Cash desk 0 means that the user has none.
    User walker = addUser({}, 0, QStringLiteral("Без кассы"));
    Session &w = *walker.session;
    const QDate today = QDate::currentDate();
    const qint64 d = newDoc(w, 1, walker.id); // a new sale is settled in cash
    addPosition(w, d, 1, item, 1, M("10"), M("0"), M("15"), lot);
    // Taken once the sale is complete, so that the comparison covers only the refused execution.
    const QString before = books();
    // The stem of the Russian word for cash desk is enough to recognise the refusal, whatever its
    // ending.
    EXPECT_TRUE(reasonOf([&] { execDoc(w, d, buyer, walker.id); }).contains("касс"));
    EXPECT_EQ(books(), before);

    // by card, or on credit, the sale goes; a later payment only not in cash
    editTitle(w, 4, d, today, 0, QString(), 0, 1);
    // This is the same document that was refused a moment ago: the failed execution left it open,
    // and only its settlement had to change.
    execDoc(w, d, buyer, walker.id);
    const qint64 credit = newDoc(w, 1, walker.id);
    editTitle(w, 4, credit, today, 0, QString(), 0, 3);
    addPosition(w, credit, 1, item, 1, M("10"), M("0"), M("15"), lot);
    execDoc(w, credit, buyer, walker.id);
    EXPECT_TRUE(reasonOf([&] {
                    // Payment kind 0 is cash. The credit sale itself went through, so the desk is
                    // checked again for each payment.
                    addPayment(w, 0, credit, today, M("5"), QStringLiteral("наличными"), walker.id);
                }).contains("касс"));
    EXPECT_GT(addPayment(w, 1, credit, today, M("5"), QStringLiteral("картой"), walker.id), 0);
}

} // namespace
