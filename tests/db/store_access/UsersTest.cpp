// Warden's procedures: users with their server accounts, rights keys, cash desks.
#include "tests/db/store_support/StoreFixture.h"
#include "tests/support/TestServer.h"

#include <QDate>

using namespace velmar::test::store;

namespace {

// Creates, changes and deletes users and cash desks through the administrator's session and checks
// the outcome in the tables. A user lives in two places, a row in TUSERS and an account on the
// server, and the tests check that both appear and go together and that a refused call leaves both
// as they were. The edit procedures take an action number first: 0 creates, 1 changes and 2
// deletes. Passwords are checked by really connecting with them. Ordinary users' sessions serve
// only to make the document or payment that later blocks a delete.
const QStringList kSaveUser{"execute procedure PUSERS_EDITUSER",
                            "(:VIN_ACT,:VIN_USERID,:VIN_TYPE, :VIN_STATE, :VIN_LOGIN,",
                            ":VIN_PASSWORD, :VIN_NAME, :VIN_LASTNAME, :VIN_PATRONIMIC,",
                            ":VIN_RANK, :VIN_PHONE, :VIN_EMAIL, :VIN_COMMENT, :VIN_CASHDESK)"};
// The same procedure with 13 arguments instead of 14, without the cash desk. Firebird accepts the
// shorter call only while that last parameter has a default value.
const QStringList kDeleteUser{"execute procedure PUSERS_EDITUSER",
                              "(:VIN_ACT,:VIN_USERID,:VIN_TYPE, :VIN_STATE, :VIN_LOGIN,",
                              ":VIN_PASSWORD, :VIN_NAME, :VIN_LASTNAME, :VIN_PATRONIMIC,",
                              ":VIN_RANK, :VIN_PHONE, :VIN_EMAIL, :VIN_COMMENT)"};

class Users : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        addReferences();
    }

    // VIN_CASHDESK has to stay the last entry, because deleteUser removes it with pop_back. The
    // type is fixed at 3, which the first test reads back from FTYPE.
    Params userParams(int act, int id, const QString &login, const QString &password, int state = 0,
                      int cashdesk = 0)
    {
        return {{"VIN_ACT", act},           {"VIN_USERID", id},         {"VIN_TYPE", 3},
                {"VIN_STATE", state},       {"VIN_LOGIN", login},       {"VIN_PASSWORD", password},
                {"VIN_NAME", "Анна"},       {"VIN_LASTNAME", "Котова"}, {"VIN_PATRONIMIC", "Сергеевна"},
                {"VIN_RANK", "Кассир"},     {"VIN_PHONE", "+7 900"},    {"VIN_EMAIL", "a@b.ru"},
                {"VIN_COMMENT", "смена 2"}, {"VIN_CASHDESK", cashdesk}};
    }

    // Action 0 goes with id 0 and returns the new user's id; action 1 takes an existing id. A
    // state or cash desk left out is sent as 0 and not as "unchanged", so a caller who wants to
    // keep either has to pass it again.
    int saveUser(int act, int id, const QString &login, const QString &password, int state = 0,
                 int cashdesk = 0)
    {
        return admin->exec(kSaveUser, userParams(act, id, login, password, state, cashdesk))
            .value("VUSERID")
            .toInt();
    }

    void deleteUser(int id, const QString &login)
    {
        // The profile values are sent for a delete too, since the statement names a parameter for
        // each of them.
        Params p = userParams(2, id, login, QString());
        p.pop_back(); // the delete form sends no cash desk
        admin->exec(kDeleteUser, p);
    }

    // The comparison is exact, so callers pass the login in capitals, the way the server keeps it.
    // It is asked through admin because an ordinary user sees only their own row in SEC$USERS.
    bool accountExists(const QString &login)
    {
        return !admin
                    ->select({"SELECT SEC$USER_NAME FROM SEC$USERS WHERE SEC$USER_NAME = :L"}, {{"L", login}})
                    .empty();
    }

    // Opens a real connection. Any DbError counts as "no", whatever its cause, while another kind
    // of exception is let through and fails the test.
    bool canSignIn(const QString &login, const QString &password)
    {
        try {
            connect(login, password);
            return true;
        } catch (const velmar::db::DbError &) {
            return false;
        }
    }

    int userCount() { return admin->select({"SELECT COUNT(*) AS N FROM TUSERS"}).at(0).value("N").toInt(); }
};

// One user is taken through a whole life, and each step builds on the one before: the password
// kept by the first change is the one that the second change has to make useless.
TEST_F(Users, CreateChangeAndDeleteWithTheServerAccount)
{
    // Server accounts are kept apart from the tables of the test's database, so the login must not
    // clash with one from another test.
    const QString login = uniqueLogin(QStringLiteral("u"));
    // a password with quotes and spaces is stored as typed
    const QString password = QStringLiteral("it's \"ok\" '; drop");
    const int id = saveUser(0, 0, login, password, 0, desk);
    ASSERT_GT(id, 0);
    const Rows row = admin->select({"SELECT * FROM TUSERS WHERE FID = :UserID"}, {{"UserID", id}});
    ASSERT_EQ(row.size(), 1u);
    // The login goes in with a small "u" and is stored in capitals, which is why the checks below
    // use toUpper().
    EXPECT_EQ(row[0].value("FLOGIN").toString(), login.toUpper());
    EXPECT_EQ(row[0].value("FLASTNAME").toString(), "Котова");
    EXPECT_EQ(row[0].value("FTYPE").toInt(), 3);
    EXPECT_EQ(row[0].value("FCASHDESK").toInt(), desk);
    EXPECT_TRUE(canSignIn(login.toUpper(), password));

    // a change with an empty password keeps it; with a new one replaces it
    saveUser(1, id, login, QString(), 1, 0);
    // The user now has state 1 and can still connect: the state is a value in the TUSERS row and
    // does not close the server account.
    EXPECT_TRUE(canSignIn(login.toUpper(), password));
    const Rows changed =
        admin->select({"SELECT FSTATE, FCASHDESK FROM TUSERS WHERE FID = :UserID"}, {{"UserID", id}});
    EXPECT_EQ(changed[0].value("FSTATE").toInt(), 1);
    EXPECT_EQ(changed[0].value("FCASHDESK").toInt(), 0);
    // State and desk are left out and so go back to 0 along with the new password.
    saveUser(1, id, login, QStringLiteral("newpass"));
    EXPECT_FALSE(canSignIn(login.toUpper(), password));
    EXPECT_TRUE(canSignIn(login.toUpper(), QStringLiteral("newpass")));

    // rights keys replace earlier values
    for (const char *value : {"1", "0"})
        admin->exec({"execute procedure PUSERSCONFIG_EDITCONFIG", "(:VIN_USERID,:VIN_NAME, :VIN_VALUE)"},
                    {{"VIN_USERID", id}, {"VIN_NAME", "btnJournal"}, {"VIN_VALUE", value}});
    const Rows config = admin->select({"SELECT * FROM PUSERSCONFIG_GETCONFIG(:UserID)"}, {{"UserID", id}});
    // Two writes under one name must leave a single row, holding the second value, "0".
    ASSERT_EQ(config.size(), 1u);
    EXPECT_EQ(config[0].value("VVALUE").toString(), "0");

    // The user still has the btnJournal key at this point, so the delete has to work for a user
    // with rights rows as well.
    deleteUser(id, login);
    EXPECT_EQ(admin->select({"SELECT FID FROM TUSERS WHERE FID = :UserID"}, {{"UserID", id}}).size(), 0u);
    EXPECT_FALSE(accountExists(login.toUpper()));
    EXPECT_FALSE(canSignIn(login.toUpper(), QStringLiteral("newpass")));
}

// Firebird's statements for accounts take no bound parameters, so a login becomes part of the
// statement's text and its characters have to be checked. Every login here must be refused for the
// login itself and leave no user behind.
TEST_F(Users, LoginsThatCouldChangeTheStatementAreRefused)
{
    const int before = userCount();
    const char *logins[] = {
        "O'BRIEN",             // a quote
        "BAD LOGIN",           // a space
        "X\" PASSWORD 'p' --", // a double quote closing the name
        "ИВАНОВ",              // not Latin
        "A;DROP",              // a semicolon
        "",                    // nothing
        "ABCDEFGHIJKLMNOP",    // 16 characters
        "SYSDBA",              // the server's administrator
    };
    for (const char *login : logins) {
        SCOPED_TRACE(login);
        // The literals are UTF-8, which matters for the Cyrillic login: it has to reach the
        // procedure as real letters to be refused for them.
        const QString reason =
            reasonOf([&] { saveUser(0, 0, QString::fromUtf8(login), QStringLiteral("pass1")); });
        // The first letter of the word for "login" is left out so that the check matches it both
        // with a capital and with a small letter.
        EXPECT_TRUE(reason.contains("огин")) << reason.toStdString();
    }
    // One count after the loop covers all the logins: a row added by any of them would raise it.
    EXPECT_EQ(userCount(), before);
    EXPECT_FALSE(accountExists(QStringLiteral("O'BRIEN")));
    EXPECT_FALSE(accountExists(QStringLiteral("BAD LOGIN")));
    // SYSDBA still signs in with its own password
    EXPECT_NO_THROW(velmar::test::connectTo(path, velmar::test::sysdbaParams()));

    // Latin letters, digits and "_" in any case are fine
    const QString good = uniqueLogin(QStringLiteral("ok_User"));
    const int id = saveUser(0, 0, good, QStringLiteral("pass1"));
    EXPECT_GT(id, 0);
    EXPECT_TRUE(canSignIn(good.toUpper(), QStringLiteral("pass1")));
    deleteUser(id, good);
}

// A refused delete must leave the row and the account together. Had the account been dropped
// before the refusal, the user would still be listed but could no longer sign in.
TEST_F(Users, UserReferredToByDocumentsIsNotDeleted)
{
    User seller = addUser({}, desk);
    newDoc(*seller.session, 1, seller.id);
    const QString reason = reasonOf([&] { deleteUser(seller.id, seller.login); });
    // The reason has to name the login, so that the administrator can see which user is meant.
    EXPECT_TRUE(reason.contains(seller.login)) << reason.toStdString();
    EXPECT_TRUE(accountExists(seller.login));
    EXPECT_EQ(admin->select({"SELECT FID FROM TUSERS WHERE FID = :UserID"}, {{"UserID", seller.id}}).size(),
              1u);
    // disabling is the way out; the documents keep their user
    saveUser(1, seller.id, seller.login, QString(), 1, desk);
    // Only the state was to change, so the save above passes the desk again; left out, it would
    // have been sent as 0.
    EXPECT_EQ(admin->select({"SELECT FSTATE FROM TUSERS WHERE FID = :UserID"}, {{"UserID", seller.id}})
                  .at(0)
                  .value("FSTATE")
                  .toInt(),
              1);
}

// The steps share two desks and depend on their order: the second is created, renamed and deleted
// before the first is tried, so the final count of 1 stands for the first.
TEST_F(Users, CashDesks)
{
    const QStringList edit{"execute procedure PCASHDESK_EDIT", "(:VIN_ACT,:VIN_ID,:VIN_NAME, :VIN_COMMENT)"};
    const int second =
        admin
            ->exec(edit,
                   {{"VIN_ACT", 0}, {"VIN_ID", 0}, {"VIN_NAME", "  Касса №2 "}, {"VIN_COMMENT", "склад"}})
            .value("VID")
            .toInt();
    // Ids grow, so the new desk sorts after the fixture's own, and desks[1] below is the second
    // one.
    ASSERT_GT(second, desk);
    admin->exec(edit,
                {{"VIN_ACT", 1}, {"VIN_ID", second}, {"VIN_NAME", "Касса склада"}, {"VIN_COMMENT", ""}});
    const Rows desks = admin->select({"SELECT * FROM TCASHDESK ORDER BY FID"});
    ASSERT_EQ(desks.size(), 2u);
    EXPECT_EQ(desks[1].value("FCASHDESKNAME").toString(), "Касса склада");
    // A name of nothing but spaces counts as empty, and the reason has to mention the name.
    EXPECT_TRUE(
        reasonOf([&] {
            admin->exec(edit, {{"VIN_ACT", 0}, {"VIN_ID", 0}, {"VIN_NAME", "   "}, {"VIN_COMMENT", ""}});
        }).contains("название"));

    // a desk with a user but no money is deleted and the user is left without one
    User seller = addUser({}, second);
    // The user made just above still points to this desk, so the delete has to clear that
    // reference instead of being refused for it.
    admin->exec(edit, {{"VIN_ACT", 2}, {"VIN_ID", second}, {"VIN_NAME", ""}, {"VIN_COMMENT", ""}});
    EXPECT_EQ(admin->select({"SELECT FCASHDESK FROM TUSERS WHERE FID = :U"}, {{"U", seller.id}})
                  .at(0)
                  .value("FCASHDESK")
                  .toInt(),
              0);

    // a desk that has taken money is kept
    User cashier = addUser({}, desk);
    // A single payment of 100 is enough to tie the desk to money and block its delete.
    addPayment(*cashier.session, 0, 0, QDate::currentDate(), M("100"), QStringLiteral("размен"), cashier.id);
    const QString reason = reasonOf([&] {
        admin->exec(edit, {{"VIN_ACT", 2}, {"VIN_ID", desk}, {"VIN_NAME", ""}, {"VIN_COMMENT", ""}});
    });
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_EQ(admin->select({"SELECT COUNT(*) AS N FROM TCASHDESK"}).at(0).value("N").toInt(), 1);
}

} // namespace
