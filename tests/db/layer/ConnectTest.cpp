// Connecting: refusals with the client's own message, roles, and a server that goes away.
#include "database/ConnectFailure.h"
#include "database/Database.h"
#include "database/Query.h"
#include "database/Transaction.h"
#include "store/server/PrivateServer.h"
#include "tests/support/TestServer.h"
#include "tests/support/QtPrinters.h"

#include <QCoreApplication>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velmar::db;
namespace test = velmar::test;
namespace fbserver = velmar::fbserver;

namespace {

// Port 0 lets the system pick a free port. Nothing reserves the number once the probe is closed,
// so use it right away.
int unusedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort(); // closed again when probe goes
}

// Each refusal keeps the client's own message and is told apart by its codes, so
// the sign-in can say in Russian what went wrong.
TEST(Connect, RefusalsCarryTheClientsMessageAndTheirKind)
{
    QString path;
    // The returned connection is dropped at once; the test needs just the file and its path.
    test::createEmptyDatabase(&path);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString notADatabase = folder.filePath(QStringLiteral("notes.fdb"));
    {
        QFile f(notADatabase);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file exists and has some length but no database header, which separates this case
        // from the missing file. The inner scope closes it, so the bytes are on disk before the
        // server opens it.
        f.write(QByteArray(16384, 'x'));
    }
    struct Case {
        const char *label;
        QString name;
        QStringList params;
        const char *message;
        ConnectFailure failure;
    };
    // A wrong password and an unknown login expect the same message and kind, because the server
    // does not tell which of the two was wrong. A missing folder likewise counts as a missing
    // file. The .invalid domain is reserved and does not resolve.
    const Case cases[] = {
        {"wrong password",
         test::server().databaseName(path),
         {"user_name=SYSDBA", "password=wrong", "lc_ctype=WIN1251"},
         "Your user name and password are not defined",
         ConnectFailure::WrongLogin},
        {"unknown login",
         test::server().databaseName(path),
         {"user_name=NOBODY_HERE", "password=x", "lc_ctype=WIN1251"},
         "Your user name and password are not defined",
         ConnectFailure::WrongLogin},
        {"missing file", test::server().databaseName(path + ".missing"), test::sysdbaParams(),
         "I/O error during \"open\" operation", ConnectFailure::NoDatabaseFile},
        {"missing folder", test::server().databaseName(folder.filePath("no/such/store.fdb")),
         test::sysdbaParams(), "I/O error during \"open\" operation", ConnectFailure::NoDatabaseFile},
        {"not a database", test::server().databaseName(notADatabase), test::sysdbaParams(), "",
         ConnectFailure::NotADatabase},
        {"nothing listens on the port", QStringLiteral("127.0.0.1/%1:%2").arg(unusedPort()).arg(path),
         test::sysdbaParams(), "Unable to complete network request", ConnectFailure::NoAnswer},
        {"unknown host", QStringLiteral("no-such-host.invalid:%1").arg(path), test::sysdbaParams(),
         "Unable to complete network request", ConnectFailure::UnknownHost},
    };
    for (const Case &c : cases) {
        // A new object for each case, so no state of one refused attempt reaches the next.
        Database db;
        db.setDatabaseName(c.name);
        db.setParams(c.params);
        try {
            db.connect();
            ADD_FAILURE() << c.label << ": connected";
        } catch (const ConnectionLostError &e) {
            // This handler stands ahead of the DbError one so that a lost-connection error fails
            // the case instead of going through the checks below.
            ADD_FAILURE() << c.label << ": a refused connect is not a lost connection: " << e.what();
        } catch (const DbError &e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.message))) << c.label << ": " << e.what();
            EXPECT_NE(e.code(), 0) << c.label;
            // code() has to be the first entry of codes(), so callers may use either for the
            // leading error.
            EXPECT_EQ(e.codes().front(), e.code()) << c.label;
            EXPECT_EQ(connectFailureOf(e), c.failure) << c.label << ": " << e.what();
            EXPECT_FALSE(connectFailureText(connectFailureOf(e)).isEmpty()) << c.label;
        }
        EXPECT_FALSE(db.connected()) << c.label;
    }
}

// Only UsageError is caught, so a refusal of any other type, such as one about the database path,
// fails the test.
TEST(Connect, UnknownParameterLineIsNamed)
{
    Database db;
    db.setDatabaseName(test::server().databaseName("/nowhere.fdb"));
    db.setParams(test::sysdbaParams() << "pasword=secret");
    try {
        db.connect();
        FAIL() << "accepted";
    } catch (const UsageError &e) {
        EXPECT_TRUE(e.message().contains("pasword")) << e.what();
        EXPECT_FALSE(e.message().contains("secret")) << e.what(); // a misspelt password line is not echoed
    }
}

TEST(Connect, RoleComesFromTheParameterLine)
{
    QString path;
    {
        // The inner scope ends the administrator's connection before the seller's connections are
        // opened.
        auto admin = test::createEmptyDatabase(&path);
        Transaction tr(*admin);
        // Each statement is committed before the next, since the grant needs both the table and
        // the role to exist.
        for (const char *sql : {"create table TSECRET (FID integer)", "create role RSHOP",
                                "grant select on TSECRET to RSHOP"}) {
            tr.start();
            Query q(*admin, tr);
            q.setSql(sql);
            q.execute();
            tr.commit();
        }
    }
    fbserver::createUser(test::server(), path, "SELLER1", "pw1", "RSHOP");

    const QStringList seller{"user_name=SELLER1", "password=pw1", "lc_ctype=WIN1251"};
    // operator<< changes the list it is applied to, so the role goes onto a copy and `seller`
    // stays free of it for the second connection.
    auto withRole = test::connectTo(path, QStringList(seller) << "sql_role_name=RSHOP");
    auto withoutRole = test::connectTo(path, seller);
    EXPECT_EQ(withRole->param("sql_role_name"), "RSHOP");
    // Both connections use the same login, so a difference in the answers can come from the role
    // line alone.
    for (Database *db : {withRole.get(), withoutRole.get()}) {
        Transaction tr(*db);
        tr.setParams({"read_committed", "rec_version", "nowait", "read"});
        tr.start();
        Query q(*db, tr);
        q.setSql("select current_role, current_user from RDB$DATABASE");
        q.open();
        const bool hasRole = db == withRole.get();
        // Firebird reports NONE as CURRENT_ROLE when a connection has no role.
        EXPECT_EQ(q.value(0).toString(), hasRole ? "RSHOP" : "NONE");
        EXPECT_EQ(q.value(1).toString(), "SELLER1");
        q.setSql("select count(*) from TSECRET");
        if (hasRole)
            EXPECT_EQ(q.fetchAll().rows.at(0).at(0).toInt(), 0);
        else
            EXPECT_THROW(q.open(), DbError);
    }
}

// Stops the server it was given when the test ends, whatever happens.
struct ServerGuard {
    QString root;
    // Also runs after the test has stopped the server itself, so stop() is then called a second
    // time for the same root.
    ~ServerGuard() { fbserver::stop(root); }
};

TEST(Connect, LostConnectionIsReportedAndGivenUp)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A server of its own, because the test stops it midway and the other tests share
    // test::server().
    const fbserver::ServerInfo info = fbserver::start({dir.path(), 0, QString()});
    // Declared after `dir`, hence destroyed before it: the server is stopped before its folder is
    // removed.
    ServerGuard guard{info.root};
    const QString file = dir.filePath("lost.fdb");
    const QStringList params{"user_name=SYSDBA", "password=" + info.password, "lc_ctype=WIN1251"};
    {
        Database creator;
        creator.setDatabaseName(info.databaseName(file));
        creator.setParams(params);
        creator.create();
    }
    // Two connections, because a loss can be noticed in two ways: `db` meets it in a query,
    // `pinged` in ping().
    Database db, pinged;
    for (Database *d : {&db, &pinged}) {
        d->setDatabaseName(info.databaseName(file));
        d->setParams(params);
        d->connect();
    }
    int lostSignals = 0;
    QObject::connect(&db, &Database::connectionLost, [&] { ++lostSignals; });
    Transaction tr(db);
    tr.setParams({"read_committed", "rec_version", "nowait", "read"});
    tr.start();
    Query q(db, tr);
    q.setSql("select count(*) from RDB$RELATIONS");
    q.open();
    // The query and the ping both succeed here, so their failures further down come from stopping
    // the server.
    EXPECT_TRUE(pinged.ping());

    fbserver::stop(info.root);

    // The first use after the stop discovers the loss; the layer then closes the connection and
    // ends the transaction by itself. The second open() therefore gives UsageError: there is
    // nothing left to lose, the caller is using a query without a connection.
    EXPECT_THROW(q.open(), ConnectionLostError);
    EXPECT_FALSE(db.connected());
    EXPECT_FALSE(tr.active());
    EXPECT_THROW(q.open(), UsageError);
    // Lets a signal posted to the event loop arrive before counting. One loss gives one signal,
    // although open() failed twice.
    QCoreApplication::processEvents();
    EXPECT_EQ(lostSignals, 1);

    // ping() answers false instead of throwing, and leaves the object disconnected.
    EXPECT_FALSE(pinged.ping());
    EXPECT_FALSE(pinged.connected());
    db.disconnect(); // harmless after the loss
}

} // namespace
