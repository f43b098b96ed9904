// The maintenance program itself, as a desktop, a shell or systemd starts it.
#include "platform/SingleInstance.h"
#include "store/server/PrivateServer.h"
#include "tests/support/InstanceLock.h"
#include "tests/support/StoreDatabase.h"
#include "tests/support/TestServer.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace velmar;

namespace {

// A file that cannot be opened reads as empty, so a check with contains() fails cleanly when the
// program never wrote it.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Gives each test a private copy of the program, its own settings, runtime and backup folders, and
// a fresh database with three known rows. start() launches the program and leaves it running, for
// tests that send a signal; run() waits for a `--run` job and returns its result.
class ZiduvodevProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        for (const char *sub : {"program", "config/VELMAR", "run", "backups", "scratch", "bin"})
            ASSERT_TRUE(QDir().mkpath(dir.filePath(sub)));
        // XDG_RUNTIME_DIR is expected to be accessible to its owner alone, so the folder gets mode
        // 0700.
        QFile::setPermissions(dir.filePath("run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // A copy of its own: the credential file beside it is this test's.
        ASSERT_TRUE(QFile::copy(qEnvironmentVariable("VELMAR_BINARY_DIR") + "/ziduvodev/ziduvodev", program()));
        dbPath = test::freshStoreDatabase();
        auto db = test::connectTo(dbPath, test::sysdbaParams());
        // arg() replaces both `%1`, so the first row is 1001 with the name 'u1001'. Ids above 1000
        // set these three rows apart for the counts made later.
        for (int i = 1; i <= 3; ++i)
            test::execute(*db, QStringLiteral("INSERT INTO TUNITS (FID, FUNITNAME) VALUES (%1, 'u%1')").arg(1000 + i));
        writeSettings("/usr/bin/gbak");
    }

    QString program() const { return dir.filePath("program/ziduvodev"); }
    QString backups() const { return dir.filePath("backups"); }
    QString logFile() const { return dir.filePath("config/VELMAR/ziduvodev.log"); }
    QString settingsFile() const { return dir.filePath("config/VELMAR/registry.ini"); }

    // Opening with WriteOnly truncates, so a second call replaces the settings completely. Values
    // carry their type as a prefix, `sz:` for text and `dword:` for numbers. BackupOn and
    // CheckUpdOn are 0, and VerifyPath is the folder where the restore step's file is expected.
    void writeSettings(const QString &gbak)
    {
        QFile f(settingsFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("[Software\\VELMAR\\VELMARv2\\Connect]\nPath=sz:%1\nPort=sz:%2\n"
                               "[Software\\VELMAR\\VELMARv2\\Ziduvodev]\nBackupPath=sz:%3\nBackupGBak=sz:%4\n"
                               "VerifyPath=sz:%5\nBackupOn=dword:0\nCheckUpdOn=dword:0\n")
                    .arg(dbPath)
                    .arg(test::server().port)
                    .arg(backups(), gbak, dir.filePath("scratch"))
                    .toUtf8());
    }

    // A gbak that waits half a minute after the step named (`-backup_database`
    // or `-create_database`), so that a signal finds it there.
    QString lingeringGbak(const QString &step)
    {
        const QString bin = dir.filePath("bin");
        // On a second call in the same test the link already exists; link() then fails harmlessly
        // and the first one stays in use.
        QFile::link("/usr/bin/gfix", bin + "/gfix");
        QFile script(bin + "/gbak");
        if (!script.open(QIODevice::WriteOnly))
            return QString();
        // The first argument decides. With `-create_database` as the step, a `-backup_database`
        // call goes straight to the real gbak, while a `-create_database` call runs it and then
        // sleeps 30 seconds. If the real tool fails, its exit code is passed on without the sleep.
        script.write(QStringLiteral("#!/bin/sh\ncase \"$1\" in %1) /usr/bin/gbak \"$@\" || exit $?; sleep 30;;\n"
                                    "*) exec /usr/bin/gbak \"$@\";; esac\n")
                         .arg(step)
                         .toUtf8());
        // Closing writes out the buffered text and gives up the write handle before the script is
        // made executable and run.
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        return script.fileName();
    }

    // The password travels in ISC_PASSWORD and not on the command line. The output channels stay
    // separate, so that run() can count the lines of standard output without anything from
    // standard error mixed in.
    void start(QProcess &p, const QStringList &arguments, const QString &password)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        env.insert("XDG_RUNTIME_DIR", dir.filePath("run"));
        env.insert("ISC_PASSWORD", password);
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::SeparateChannels);
        p.start(program(), arguments);
        ASSERT_TRUE(p.waitForStarted()) << p.errorString().toStdString();
    }

    // Runs `--run ...` to its end: exit code and the lines it printed.
    std::pair<int, QStringList> run(const QStringList &arguments, const QString &password)
    {
        QProcess p;
        start(p, QStringList{"--run"} + arguments, password);
        // Three minutes at most. A timeout gives -1 and no lines, and a crash gives -1 as well, so
        // neither can be mistaken for the exit codes 0, 1 and 2 the tests expect. On a timeout the
        // QProcess destructor kills the program.
        if (!p.waitForFinished(180000))
            return {-1, {}};
        const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, lines};
    }

    // Connects anew each time, so it also shows that the database can still be opened after the
    // program was interrupted.
    qint64 unitRows() const
    {
        auto db = test::connectTo(dbPath, test::sysdbaParams());
        return test::run(*db, "SELECT COUNT(*) FROM TUNITS WHERE FID > 1000").rows.at(0).at(0).toInt64();
    }

    QTemporaryDir dir;
    QString dbPath;
};

} // namespace

TEST_F(ZiduvodevProgram, RunBackupAndRestoreFromTheCommandLine)
{
    const auto [code, lines] = run({"backup"}, test::server().password);
    EXPECT_EQ(code, 0);
    // Exactly one line is expected on standard output; the check also guards the access to
    // `lines[0]`.
    ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith("Резервное копирование БД: выполнено")) << lines[0].toStdString();
    const QString backup = QDir(backups()).filePath("Backup_" + QDate::currentDate().toString("yyyy_MM_dd") + ".fbk");
    EXPECT_TRUE(QFile::exists(backup));
    EXPECT_TRUE(readAll(logFile()).contains("\tРезервное копирование БД\tвыполнено\t"));

    const auto [restored, restoreLines] = run({"restore", backup}, test::server().password);
    EXPECT_EQ(restored, 0);
    ASSERT_EQ(restoreLines.size(), 1);
    EXPECT_TRUE(restoreLines[0].contains("восстановлена в ")) << restoreLines[0].toStdString();
    // The printed text is the only source for the copy's location. The phrase is 16 characters
    // long, counting its last space, so what follows it is the path.
    const QString copy = restoreLines[0].mid(restoreLines[0].indexOf("восстановлена в ") + 16);
    auto db = test::connectTo(copy, test::sysdbaParams());
    EXPECT_EQ(test::run(*db, "SELECT COUNT(*) FROM TUNITS WHERE FID > 1000").rows.at(0).at(0).toInt(), 3);
    // The restored copy is a database of its own that the fixture does not know about, so it is
    // dropped here.
    db->dropDatabase();

    // A job that runs and fails exits with 1 and still reports in one line on standard output.
    const auto [refused, refusedLines] = run({"backup"}, "not-the-password");
    EXPECT_EQ(refused, 1);
    ASSERT_EQ(refusedLines.size(), 1);
    EXPECT_TRUE(refusedLines[0].startsWith("Резервное копирование БД: ошибка")) << refusedLines[0].toStdString();

    // Exit code 2 stands for arguments that cannot be carried out: an unknown job, or a restore
    // without a file.
    EXPECT_EQ(run({"nothing"}, QString()).first, 2);
    EXPECT_EQ(run({"restore"}, QString()).first, 2);
}

TEST_F(ZiduvodevProgram, ASigtermWhileIdleEndsItWithStatus0)
{
    // The same program runs in two modes, and each takes a lock of its own name. Waiting for that
    // name shows that the intended mode came up.
    struct Case {
        const char *name;
        QStringList arguments;
        QString lock;
    } const cases[] = {
        {"tray", {}, "{VELMAR-Ziduvodev-maintenance}"},
        {"service", {"--service"}, "{VELMAR-Ziduvodev-service}"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QProcess p;
        start(p, c.arguments, test::server().password);
        // It takes its lock after its signal handlers are in.
        const bool running = test::waitForInstanceLock(c.lock, dir.filePath("run"));
        ASSERT_TRUE(running);
        // Holding the lock does not yet mean start-up is over, so the program gets a moment more
        // before the signal.
        QTest::qWait(300);

        p.terminate();
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0);
    }
    // The tray program saved its settings on the way out.
    EXPECT_TRUE(readAll(settingsFile()).contains("BackupInterval=")) << readAll(settingsFile()).constData();
}

// Interrupts the job twice: once after the backup file has been written, and once after the
// restore into the scratch folder. In both rounds the program has to end promptly, report the
// interruption and leave neither folder with a file.
TEST_F(ZiduvodevProgram, ASigtermDuringABackupStopsItCleanly)
{
    for (const char *step : {"-backup_database", "-create_database"}) {
        SCOPED_TRACE(step);
        writeSettings(lingeringGbak(step));
        // Without this, the entry from the first round would satisfy the log check of the second.
        QFile::remove(logFile());
        QProcess p;
        start(p, {"--run", "backup"}, test::server().password);
        // Until the step has made its file and the tool lingers.
        const QString made = QString(step) == "-backup_database" ? backups() : dir.filePath("scratch");
        // Relies on the folder being empty at the start; in the second round that follows from the
        // first one having cleaned up.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !QDir(made).entryList(QDir::Files).isEmpty(); }, 60000));
        // The file appears as soon as gbak creates it. The extra time lets the real tool finish on
        // this small database, so that the signal falls into the sleep.
        QTest::qWait(1500);

        QElapsedTimer clock;
        clock.start();
        p.terminate();
        // The limit is well below the 30 seconds of sleep, so a program that simply waited for its
        // tool would fail here.
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_LT(clock.elapsed(), 10000);
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0);
        EXPECT_TRUE(QString::fromUtf8(p.readAllStandardOutput()).contains("прервано")) ;
        // In the `-create_database` round the backup was already complete, yet it has to go too,
        // because its check was cut short.
        EXPECT_EQ(QDir(backups()).entryList(QDir::Files), QStringList{});
        EXPECT_EQ(QDir(dir.filePath("scratch")).entryList(QDir::Files), QStringList{});
        const QString log = QString::fromUtf8(readAll(logFile()));
        EXPECT_TRUE(log.contains("\tпрервано\tполучен сигнал завершения (SIGTERM)")) << log.toStdString();
        EXPECT_EQ(unitRows(), 3);
    }
}

namespace {

// Runs a command as another account (root only).
QStringList asUser(int uid, const QStringList &command)
{
    // `--clear-groups` drops the supplementary groups inherited from root, which could otherwise
    // still open files to the other account.
    return QStringList{QStringLiteral("--reuid=%1").arg(uid), QStringLiteral("--regid=%1").arg(uid), "--clear-groups"} +
           command;
}

// Waits up to 200 ms for one connection attempt; the caller repeats it until the server answers.
bool listening(int port)
{
    QTcpSocket s;
    s.connectToHost("127.0.0.1", quint16(port));
    return s.waitForConnected(200);
}

} // namespace

// The usual Debian set-up: the server under an account of its own owns the
// database folder, and Ziduvodev, under another, cannot remove files there.
TEST(ZiduvodevBesideAServerOfItsOwn, NoScratchDatabaseIsLeft)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "only root can run the server and the program under other accounts";
    constexpr int kServerUid = 65534, kProgramUid = 1; // nobody, daemon
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // QTemporaryDir creates a folder for its owner alone. Others may now enter and list it, which
    // both accounts need, but not write to it.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                          QFileDevice::ReadOther | QFileDevice::ExeOther);
    const QString root = dir.filePath("server"), data = dir.filePath("data"), zid = dir.filePath("zid");
    // A first start and stop as root sets up the server's folder and yields the port and password
    // used below. The folder is then handed to the server's account, under which the second start
    // takes place.
    const fbserver::ServerInfo server = fbserver::start({root, 0, QString()});
    fbserver::stop(root);
    for (const char *sub : {"data", "zid/program", "zid/config/VELMAR", "zid/run", "zid/backups"})
        ASSERT_TRUE(QDir().mkpath(dir.filePath(sub)));
    ASSERT_TRUE(QFile::copy(qEnvironmentVariable("VELMAR_BINARY_DIR") + "/ziduvodev/ziduvodev", zid + "/program/ziduvodev"));
    QFile::setPermissions(zid + "/run", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_EQ(QProcess::execute("chown", {"-R", "65534:65534", root, data}), 0);
    ASSERT_EQ(QProcess::execute("chown", {"-R", "1:1", zid}), 0);

    QProcess firebird;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("FIREBIRD", root);
    env.insert("FIREBIRD_LOCK", root + "/lock");
    env.insert("FIREBIRD_TMP", root + "/tmp");
    firebird.setProcessEnvironment(env);
    firebird.setWorkingDirectory(root);
    firebird.setStandardOutputFile(QProcess::nullDevice());
    firebird.setStandardErrorFile(QProcess::nullDevice());
    // setpriv replaces itself with the command, so this QProcess stands for the server itself and
    // terminate() reaches it directly.
    firebird.start("setpriv", asUser(kServerUid, {"/usr/sbin/firebird"}));
    ASSERT_TRUE(firebird.waitForStarted());
    // Stops the server however the test is left, including by a failed ASSERT. Declared after
    // `firebird` and `dir`, it is destroyed before them, so the process is gone before its folder
    // is removed.
    struct Stop {
        QProcess &p;
        ~Stop()
        {
            p.terminate();
            if (!p.waitForFinished(5000))
                p.kill();
            p.waitForFinished(5000);
        }
    } stop{firebird};
    ASSERT_TRUE(QTest::qWaitFor([&] { return listening(server.port); }, 20000));

    const QString store = data + "/store.fdb";
    {
        db::Database db;
        db.setDatabaseName(server.databaseName(store));
        db.setParams({"user_name=SYSDBA", "password=" + server.password, "lc_ctype=WIN1251", "set_db_charset=WIN1251"});
        // Created through the server, so the file belongs to the server's account. The block
        // closes this connection before the program starts.
        db.create();
        test::execute(db, "CREATE TABLE GOODS (ID INTEGER)");
        test::execute(db, "INSERT INTO GOODS VALUES (1)");
    }
    {
        QFile f(zid + "/config/VELMAR/registry.ini");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // VerifyPath is the server's own data folder, so the scratch database lands where the
        // program's account may not delete files. That is the situation under test.
        f.write(QStringLiteral("[Software\\VELMAR\\VELMARv2\\Connect]\nPath=sz:%1\nPort=sz:%2\n"
                               "[Software\\VELMAR\\VELMARv2\\Ziduvodev]\nBackupPath=sz:%3\nVerifyPath=sz:%4\n")
                    .arg(store)
                    .arg(server.port)
                    .arg(zid + "/backups", data)
                    .toUtf8());
    }
    // Repeated because the settings file was written by root after the first chown.
    ASSERT_EQ(QProcess::execute("chown", {"-R", "1:1", zid}), 0);

    QProcess program;
    QProcessEnvironment penv = QProcessEnvironment::systemEnvironment();
    penv.insert("QT_QPA_PLATFORM", "offscreen");
    penv.insert("XDG_CONFIG_HOME", zid + "/config");
    penv.insert("XDG_RUNTIME_DIR", zid + "/run");
    // setpriv changes the account but not the environment, so HOME would still name root's folder.
    penv.insert("HOME", zid);
    penv.insert("ISC_PASSWORD", server.password);
    program.setProcessEnvironment(penv);
    program.start("setpriv", asUser(kProgramUid, {zid + "/program/ziduvodev", "--run", "backup"}));
    ASSERT_TRUE(program.waitForFinished(180000));
    const QString said = QString::fromUtf8(program.readAllStandardOutput() + program.readAllStandardError());
    EXPECT_EQ(program.exitCode(), 0) << said.toStdString();
    // With no right to unlink files here, the program can get rid of the scratch database only
    // through the server. Any leftover would show beside store.fdb.
    EXPECT_EQ(QDir(data).entryList(QDir::Files), QStringList{"store.fdb"}) << said.toStdString();
    EXPECT_EQ(QDir(zid + "/backups").entryList({"*.fbk"}).size(), 1) << said.toStdString();
}
