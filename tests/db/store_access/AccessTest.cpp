// What a shop user (role RUSER) may and may not do, and that nobody acts or
// reads in another user's name.
#include "tests/db/store_support/StoreFixture.h"

#include <QDate>

using namespace velmar::test::store;
using velmar::db::Money;

namespace {

// Signs in as shop users and as the administrator, makes the same kinds of server call through
// each session, and checks what comes back. The fixture prepares reference rows and then two
// users: a seller with two rights and a cash desk, and another with neither. Refusals come in two
// forms that the tests keep apart. A missing grant is recognised by the server's "no permission"
// text through errorOf, while a procedure that the role may run but that rejects its arguments is
// caught through reasonOf. After refused writes the tables are read back through admin, because
// the shop users cannot select from some of them.
class Access : public StoreTest {
protected:
    void SetUp() override
    {
        // An override replaces the base SetUp, so it has to be called by hand, and first: the
        // reference rows and the users are built on what it prepares.
        StoreTest::SetUp();
        addReferences();
        // The sign-in test reads these two rights back by name and expects exactly 2, so a right
        // added here has to be added there too.
        seller = addUser({{"btnSale", "1"}, {"edDiscount", "10"}}, desk);
        // Desk 0 means no cash desk. The profile then reads 0, and a look into the seller's desk
        // from this session has to be refused.
        other = addUser({}, 0, QStringLiteral("Сидоров"));
    }
    User seller;
    User other;
};

// Follows the reads that a sign-in needs, all with the user's own session, so it also proves that
// the role is granted each of them.
TEST_F(Access, SignInReadsProfileRightsAndVersion)
{
    Session &s = *seller.session;
    const Rows user = s.select({"SELECT * FROM PUSERS_GETUSER(:VIN_LOGIN)"}, {{"VIN_LOGIN", seller.login}});
    // ASSERT and not EXPECT, because the lines below index user[0], which must not be touched when
    // no row came back.
    ASSERT_EQ(user.size(), 1u);
    EXPECT_EQ(user[0].value("VID").toInt(), seller.id);
    EXPECT_EQ(user[0].value("VLASTNAME").toString(), "Петров");
    EXPECT_EQ(user[0].value("VNAME").toString(), "Иван");
    EXPECT_EQ(user[0].value("VCASHDESK").toInt(), desk);
    EXPECT_EQ(user[0].value("VCASHDESKNAME").toString(), "Касса №1");
    // the login as typed in lower case finds the same user
    EXPECT_EQ(s.select({"SELECT * FROM PUSERS_GETUSER(:VIN_LOGIN)"}, {{"VIN_LOGIN", seller.login.toLower()}})
                  .size(),
              1u);

    const Rows version = s.select({"SELECT FVALUE FROM TCONFIG WHERE FKEY='SYSTEM_VERSION' ROWS 1"});
    ASSERT_EQ(version.size(), 1u);
    EXPECT_FALSE(version[0].value("FVALUE").toString().isEmpty());

    // A new user starts with state 0; UsersTest disables one by saving state 1.
    const Rows state = s.select({"SELECT FSTATE FROM TUSERS WHERE FLOGIN = :L"}, {{"L", seller.login}});
    ASSERT_EQ(state.size(), 1u);
    EXPECT_EQ(state[0].value("FSTATE").toInt(), 0);

    // Inserting a name twice in a QMap keeps only the last value, so the size below counts
    // different names and not returned rows.
    QMap<QString, QString> rights;
    for (const Row &r : s.select({"SELECT * FROM PUSERSCONFIG_GETCONFIG(:UserID)"}, {{"UserID", seller.id}}))
        rights.insert(r.value("VNAME").toString(), r.value("VVALUE").toString());
    EXPECT_EQ(rights.value("btnSale"), "1");
    EXPECT_EQ(rights.value("edDiscount"), "10");
    EXPECT_EQ(rights.size(), 2);

    // the administrator sees no row for a login nobody has
    EXPECT_TRUE(
        admin->select({"SELECT * FROM PUSERS_GETUSER(:VIN_LOGIN)"}, {{"VIN_LOGIN", "NOBODY_HERE"}}).empty());
    // a user without a cash desk reads 0
    EXPECT_EQ(
        other.session->select({"SELECT * FROM PUSERS_GETUSER(:VIN_LOGIN)"}, {{"VIN_LOGIN", other.login}})
            .at(0)
            .value("VCASHDESK")
            .toInt(),
        0);
}

// Only the message about a missing grant is accepted. A statement that failed for another reason,
// such as a broken foreign key, would fail the test, since it would show that the role had got
// past the permission check.
TEST_F(Access, ShopUserCannotWriteTablesDirectly)
{
    const char *statements[] = {
        "INSERT INTO TCONFIG (FKEY, FVALUE) VALUES ('X', 'Y')",
        "UPDATE TCONFIG SET FVALUE = '0' WHERE FKEY = 'SYSTEM_VERSION'",
        "UPDATE TUSERS SET FSTATE = 0",
        "DELETE FROM TUSERS",
        "INSERT INTO TUSERSCONFIG (FUSERID, FNAME, FVALUE) VALUES (1, 'edDiscount', '100')",
        "INSERT INTO TUNITS (FUNITNAME) VALUES ('кг')",
        "DELETE FROM TWARRANTY",
        "UPDATE TGOODS SET FSTATE = 1",
        "INSERT INTO TSTORE (FGOODSID, FAMOUNT, FPURCH, FRETAIL) VALUES (1, 100, 1, 1)",
        "UPDATE TSTORE SET FAMOUNT = 1000",
        "UPDATE TDOCUMTITLES SET FSTATE = 2",
        "DELETE FROM TPAYMENTS",
        "INSERT INTO TCASHDESK (FCASHDESKNAME) VALUES ('X')",
        "UPDATE TPERSON SET FSTATE = 1",
        // and reads only the tables the client reads
        "SELECT * FROM TSTORE",
        "SELECT * FROM TUSERSCONFIG",
        "SELECT * FROM TPAYMENTS",
    };
    for (const char *sql : statements) {
        // Adds the statement to any failure message inside the loop, which otherwise would not
        // tell which entry failed.
        SCOPED_TRACE(sql);
        // The first word decides between select and exec, so a new entry that reads must begin
        // with SELECT in capitals and without a leading space.
        const QString error = errorOf([&] {
            if (QByteArray(sql).startsWith("SELECT"))
                seller.session->select({QString::fromUtf8(sql)});
            else
                seller.session->exec({QString::fromUtf8(sql)});
        });
        EXPECT_TRUE(error.contains("no permission")) << error.toStdString();
    }
    // what it may read
    for (const char *sql : {"SELECT * FROM TUSERS", "SELECT * FROM TCONFIG", "SELECT * FROM TUNITS",
                            "SELECT * FROM TWARRANTY"}) {
        SCOPED_TRACE(sql);
        EXPECT_NO_THROW(seller.session->select({QString::fromUtf8(sql)}));
    }
}

// The calls aim at things a seller could gain from: a new password set past the administrator, a
// discount of 100 instead of 10, and the removal of a cash desk. Each has to stop at the missing
// grant, and the tables are then checked for leftovers.
TEST_F(Access, ShopUserCannotRunWardensProcedures)
{
    const struct {
        QStringList sql;
        Params params;
    } calls[] = {
        {{"execute procedure PUSERS_EDITUSER", "(:VIN_ACT,:VIN_USERID,:VIN_TYPE, :VIN_STATE, :VIN_LOGIN,",
          ":VIN_PASSWORD, :VIN_NAME, :VIN_LASTNAME, :VIN_PATRONIMIC,",
          ":VIN_RANK, :VIN_PHONE, :VIN_EMAIL, :VIN_COMMENT, :VIN_CASHDESK)"},
         {{"VIN_ACT", 1},
          {"VIN_USERID", seller.id},
          {"VIN_TYPE", 0},
          {"VIN_STATE", 0},
          {"VIN_LOGIN", seller.login},
          {"VIN_PASSWORD", "hacked"},
          {"VIN_NAME", ""},
          {"VIN_LASTNAME", ""},
          {"VIN_PATRONIMIC", ""},
          {"VIN_RANK", ""},
          {"VIN_PHONE", ""},
          {"VIN_EMAIL", ""},
          {"VIN_COMMENT", ""},
          {"VIN_CASHDESK", 0}}},
        {{"execute procedure PUSERSCONFIG_EDITCONFIG", "(:VIN_USERID,:VIN_NAME, :VIN_VALUE)"},
         {{"VIN_USERID", seller.id}, {"VIN_NAME", "edDiscount"}, {"VIN_VALUE", "100"}}},
        {{"execute procedure PCASHDESK_EDIT", "(:VIN_ACT,:VIN_ID,:VIN_NAME, :VIN_COMMENT)"},
         {{"VIN_ACT", 2}, {"VIN_ID", desk}, {"VIN_NAME", ""}, {"VIN_COMMENT", ""}}},
    };
    for (const auto &c : calls) {
        // The first piece of the statement holds the procedure's name, which is enough to tell the
        // three calls apart.
        SCOPED_TRACE(c.sql.first().toStdString());
        const QString error = errorOf([&] { seller.session->exec(c.sql, c.params); });
        EXPECT_TRUE(error.contains("no permission")) << error.toStdString();
    }
    // Read through admin, because the seller may not select from TUSERSCONFIG. The value must
    // still be the 10 given in SetUp and not the 100 that was sent.
    EXPECT_EQ(admin
                  ->select({"SELECT FVALUE FROM TUSERSCONFIG WHERE FUSERID = :U AND FNAME = 'edDiscount'"},
                           {{"U", seller.id}})
                  .at(0)
                  .value("FVALUE")
                  .toString(),
              "10");
    // Action 2 deletes a desk, so a call that got through would leave 0 here.
    EXPECT_EQ(admin->select({"SELECT COUNT(*) AS N FROM TCASHDESK"}).at(0).value("N").toInt(), 1);
}

// The role may run these procedures, as the calls with the seller's own id at the end show. What
// is refused is the argument, so the procedures have to compare the id they are given with the
// user who is connected.
TEST_F(Access, SellerPassingAnotherUsersIdIsRefused)
{
    Session &s = *seller.session;
    // Both documents are made by their rightful owners before the cases run. Executing ownDoc can
    // then be refused only for the foreign user id, and otherDoc gives the payments case a
    // document of someone else.
    const qint64 ownDoc = newDoc(s, 1, seller.id);
    const qint64 otherDoc = newDoc(*other.session, 1, other.id);
    const QDate today = QDate::currentDate();
    // The lambdas are only stored here and run in the loop below. They capture by reference, so
    // the session, ids and date they use must stay in scope until then.
    const struct {
        const char *name;
        std::function<void()> call;
    } cases[] = {
        {"create a document", [&] { newDoc(s, 1, other.id); }},
        {"execute a document", [&] { execDoc(s, ownDoc, buyer, other.id); }},
        {"read the journal", [&] { titles(s, today, today, 0, 0, other.id); }},
        {"read rights",
         [&] {
             s.select({"SELECT * FROM PUSERSCONFIG_GETCONFIG(:UserID)"}, {{"UserID", other.id}});
         }},
        {"read a profile",
         [&] {
             s.select({"SELECT * FROM PUSERS_GETUSER(:VIN_LOGIN)"}, {{"VIN_LOGIN", other.login}});
         }},
        {"pay", [&] { addPayment(s, 0, 0, today, M("10"), QStringLiteral("в кассу"), other.id); }},
        {"count the cash",
         [&] {
             s.exec({"execute procedure PCASHDESKCONTENT_EDIT",
                     "(:VIN_CASHDESK,:VIN_ACTUAL,:VIN_COMMENT,:VIN_USER)"},
                    {{"VIN_CASHDESK", desk},
                     {"VIN_ACTUAL", M("1")},
                     {"VIN_COMMENT", ""},
                     {"VIN_USER", other.id}});
         }},
        {"another user's sales journal",
         [&] {
             s.select({"SELECT * FROM PREPORT_JOURNALSALE", "(:VIN_USER,:VIN_CASHDESK)"},
                      {{"VIN_USER", other.id}, {"VIN_CASHDESK", desk}});
         }},
        {"everybody's sales journal without the right",
         [&] {
             s.select({"SELECT * FROM PREPORT_JOURNALSALE", "(:VIN_USER,:VIN_CASHDESK)"},
                      {{"VIN_USER", 0}, {"VIN_CASHDESK", desk}});
         }},
        {"another user's sales report",
         [&] {
             s.select({"SELECT * FROM PREPORT_SALE", "(:VIN_STARTDATE,:VIN_ENDDATE,:VIN_GOODSID,",
                       ":VIN_GOODSTYPE,:VIN_USER)"},
                      {{"VIN_STARTDATE", today},
                       {"VIN_ENDDATE", today},
                       {"VIN_GOODSID", 0},
                       {"VIN_GOODSTYPE", 0},
                       {"VIN_USER", other.id}});
         }},
        {"another user's payments",
         [&] {
             // No user id is passed in this call, so the refusal has to come from whose document
             // it is.
             s.select({"SELECT * FROM PPAYMENTS_GETPAYMENTS(:VIN_DOCID)"}, {{"VIN_DOCID", otherDoc}});
         }},
        {"another cash desk",
         [&] {
             // The sides are swapped here: the user without a desk asks for the contents of the
             // seller's desk.
             other.session->select({"SELECT * FROM PCASHDESKCONTENT_GET (:VIN_CASHDESK) "},
                                   {{"VIN_CASHDESK", desk}});
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case must give a reason, but the wording is left open; an empty one would mean that
        // the call went through.
        EXPECT_FALSE(reasonOf(c.call).isEmpty());
    }
    // Two documents, ownDoc and otherDoc: the refused creation added no third. This has to be
    // counted before the permitted calls below add more.
    EXPECT_EQ(admin->select({"SELECT COUNT(*) AS N FROM TDOCUMTITLES"}).at(0).value("N").toInt(), 2);

    // the same calls with the seller's own id go through
    EXPECT_GT(newDoc(s, 1, seller.id), 0);
    EXPECT_NO_THROW(titles(s, today, today, 0, 0, seller.id));
    EXPECT_NO_THROW(s.select({"SELECT * FROM PREPORT_JOURNALSALE", "(:VIN_USER,:VIN_CASHDESK)"},
                             {{"VIN_USER", seller.id}, {"VIN_CASHDESK", desk}}));
    EXPECT_NO_THROW(s.select({"SELECT * FROM PPAYMENTS_GETPAYMENTS(:VIN_DOCID)"}, {{"VIN_DOCID", ownDoc}}));
    // the administrator may act for anyone
    EXPECT_GT(newDoc(*admin, 1, other.id), 0);
}

// Unlike a call in another user's name, a journal asked for with one's own id is not refused:
// foreign documents are silently left out unless the user holds chkViewOtherUser. In the titles
// calls the pair 0, 0 sets no filter, 5 with a user id filters by that user, and the last argument
// is the user who asks.
TEST_F(Access, JournalShowsOthersDocumentsOnlyWithTheRight)
{
    User manager = addUser({{"chkViewOtherUser", "1"}});
    // The seller's document is made first, and the manager's list below expects the two in this
    // order.
    const qint64 sellers = newDoc(*seller.session, 1, seller.id);
    const qint64 others = newDoc(*other.session, 0, other.id);
    const QDate today = QDate::currentDate();

    // Keeps the order of the rows, so the comparisons check order and number as well as which
    // documents are shown.
    auto ids = [](const Rows &rows) {
        std::vector<qint64> v;
        for (const Row &r : rows)
            v.push_back(r.value("VID").toInt64());
        return v;
    };
    EXPECT_EQ(ids(titles(*seller.session, today, today, 0, 0, seller.id)), std::vector<qint64>{sellers});
    // filtering by another user does not open the other's documents
    EXPECT_TRUE(titles(*seller.session, today, today, 5, other.id, seller.id).empty());
    EXPECT_EQ(ids(titles(*manager.session, today, today, 0, 0, manager.id)),
              (std::vector<qint64>{sellers, others}));
    EXPECT_EQ(ids(titles(*manager.session, today, today, 5, other.id, manager.id)),
              std::vector<qint64>{others});
    // VUSER carries the login, not the numeric id that the filter takes.
    EXPECT_EQ(titles(*manager.session, today, today, 5, other.id, manager.id).at(0).value("VUSER").toString(),
              other.login);
}

} // namespace
