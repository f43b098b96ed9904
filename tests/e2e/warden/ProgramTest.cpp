// The Warden program itself, as a desktop starts it and as a log-out or
// `kill` ends it. The administrator's part is played by ProgramDriver.cpp,
// loaded into the program.
#include "platform/Settings.h"
#include "tests/support/StoreDatabase.h"
#include "tests/support/TestServer.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace velmar;
using namespace velmar::test;

namespace {

// Runs the real program as a child process against a fresh database and a config folder of its
// own, while the test keeps its own connection in `shop` to watch from outside. SetUp() prepares
// both, start() launches the program with the driver preloaded, and reached() follows the driver's
// log.
class WardenProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = freshStoreDatabase();
        ShopUser seller;
        seller.login = QStringLiteral("WP_SELLER");
        seller.password = QStringLiteral("wp_seller_pw");
        createShopUser(path, seller); // a shop with a user: no first-run questions
        shop = connectTo(path, sysdbaParams(QStringLiteral("UTF8")));
        execute(*shop, QStringLiteral("CREATE TABLE TERM_PROBE (N INTEGER)"));

        // The settings are written by this process into the folder the child will read, so
        // XDG_CONFIG_HOME points there just for the write and then gets its saved value back.
        // start() hands the child the same folder.
        const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
        platform::RegistryKey key;
        ASSERT_TRUE(key.openKey(platform::kConnectKey, true));
        key.writeString(QStringLiteral("Host"), server().host());
        key.writeString(QStringLiteral("Port"), QString::number(server().port));
        key.writeString(QStringLiteral("Path"), path);
        qputenv("XDG_CONFIG_HOME", saved);
    }
    void TearDown() override
    {
        // A test that fails early leaves the program running. It is killed and waited for here,
        // while the temporary folder it uses still exists.
        if (warden.state() != QProcess::NotRunning) {
            warden.kill();
            warden.waitForFinished();
        }
    }

    // An empty password makes the driver stop at the sign-in window. A failed ASSERT leaves this
    // helper but not the calling test; reached() then returns false at once, because no process is
    // running.
    void start(const QString &password, const QString &script = QString())
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(WARDEN_DRIVER));
        // A sanitizer's runtime would insist on coming first.
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("verify_asan_link_order=0"));
        env.insert(QStringLiteral("VELMAR_DRIVER_LOG"), dir.filePath(QStringLiteral("driver.log")));
        env.insert(QStringLiteral("VELMAR_DRIVER_PASSWORD"), password);
        if (!script.isEmpty()) {
            QFile f(dir.filePath(QStringLiteral("script.sql")));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(script.toUtf8());
            env.insert(QStringLiteral("VELMAR_DRIVER_SCRIPT"), f.fileName());
        }
        warden.setProcessEnvironment(env);
        warden.setProcessChannelMode(QProcess::ForwardedChannels);
        warden.start(qEnvironmentVariable("VELMAR_BINARY_DIR") + QStringLiteral("/warden/warden"), {});
        ASSERT_TRUE(warden.waitForStarted()) << warden.errorString().toStdString();
        pid = int(warden.processId());
    }
    QStringList driverLog() const
    {
        // Read afresh on each call. Before the driver has written anything the file is missing,
        // which gives an empty list and not an error, so polling can start early.
        QFile f(dir.filePath(QStringLiteral("driver.log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts)
                                           : QStringList();
    }
    bool reached(const QString &stage, int ms = 30000)
    {
        // The wait also ends when the program exits, so a crash does not cost the full 30 seconds.
        // The second look at the log tells the two endings apart.
        return QTest::qWaitFor([&] { return driverLog().contains(stage) || warden.state() == QProcess::NotRunning; },
                               ms) &&
               driverLog().contains(stage);
    }
    // Rows the program has inserted in its open transactions.
    int uncommittedInserts()
    {
        // SUM over no rows is null, hence the COALESCE to 0. The filter on the remote process id
        // keeps this test's own connection out of the count.
        return run(*shop,
                   QStringLiteral("SELECT COALESCE(SUM(r.MON$RECORD_INSERTS), 0) FROM MON$TRANSACTIONS t "
                                  "JOIN MON$RECORD_STATS r ON r.MON$STAT_ID = t.MON$STAT_ID "
                                  "JOIN MON$ATTACHMENTS a ON a.MON$ATTACHMENT_ID = t.MON$ATTACHMENT_ID "
                                  "WHERE a.MON$REMOTE_PID = :PID"),
                   {{QStringLiteral("PID"), pid}})
            .rows.at(0)
            .at(0)
            .toInt();
    }
    void expectEndsInOrder()
    {
        warden.terminate(); // SIGTERM
        ASSERT_TRUE(warden.waitForFinished(10000)) << driverLog().join(' ').toStdString();
        // An unhandled SIGTERM would show up as CrashExit, so NormalExit with code 0 means the
        // program caught the signal and left by itself.
        EXPECT_EQ(warden.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(warden.exitCode(), 0);
    }

    QTemporaryDir dir;
    QString path;
    std::unique_ptr<db::Database> shop;
    QProcess warden;
    int pid = 0;
};

} // namespace

TEST_F(WardenProgram, ASigtermAtTheSignInWindowEndsItWithStatus0)
{
    start(QString());
    ASSERT_TRUE(reached(QStringLiteral("signin")));
    expectEndsInOrder();
}

TEST_F(WardenProgram, ASigtermDuringAScriptRollsItBackNeverCommitsAndEndsWithStatus0)
{
    // Statements of some milliseconds each, far more than run before the signal comes.
    QString script = QStringLiteral("SET TERM ^ ;\n");
    // `^` ends a statement here, because the blocks contain semicolons of their own. The rows
    // would be numbered 0 to 2999.
    for (int i = 0; i < 3000; ++i)
        script += QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN "
                                 "WHILE (I < 20000) DO I = I + 1; INSERT INTO TERM_PROBE VALUES (%1); END^\n")
                      .arg(i);
    start(server().password, script);
    ASSERT_TRUE(reached(QStringLiteral("running"))) << driverLog().join(' ').toStdString();
    // The driver logs "running" before its queued click is delivered, so that line alone does not
    // prove work has begun. Without an insert seen here, the final count of 0 would prove nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return uncommittedInserts() > 0; }, 30000));

    expectEndsInOrder();
    EXPECT_EQ(run(*shop, QStringLiteral("SELECT COUNT(*) FROM TERM_PROBE")).rows.at(0).at(0).toInt(), 0);
}
