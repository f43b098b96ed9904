// Backups and restores through the server's own tool against the private test server.
#include "tests/support/StoreDatabase.h"
#include "tests/support/TestServer.h"
#include "ziduvodev/Backup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <atomic>
#include <thread>

using namespace velmar;
using namespace velmar::ziduvodev;
using widgets::Button;
using widgets::ScriptedDialogs;

namespace {

// One notification as the context's balloon callback received it. The callback fills it by
// position, so the order of the fields matters.
struct Balloon {
    QString title, text;
    widgets::Icon icon;
};

// Gives each test its own store database, backup folder and context. The context's callbacks write
// into the fixture instead of the desktop, its clock is fixed, and questions are answered from a
// script, so a test queues its answers before the action that asks.
class BackupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt then uses separate test locations for settings and data, so a run does not touch the
        // user's own.
        QStandardPaths::setTestModeEnabled(true);
        ASSERT_TRUE(folder.isValid());
        dbPath = test::freshStoreDatabase();
        {
            // The inner block closes this connection before the test itself begins.
            auto db = test::connectTo(dbPath, test::sysdbaParams());
            for (int i = 1; i <= 3; ++i)
                test::execute(*db, QStringLiteral("INSERT INTO TUNITS (FID, FUNITNAME) VALUES (%1, 'u%1')").arg(1000 + i));
        }
        ctx.params = defaultParams([] { return 0; });
        ctx.params.ConnectParam = {dbPath, test::server().password, QString::number(test::server().port)};
        // The space in the name makes sure that the path reaches the tool as one argument.
        ctx.params.BackupParam.BackupPath = folder.filePath(QStringLiteral("my backups"));
        // BackupDB asks a question when the folder is missing, which would need a scripted answer
        // in every test.
        QDir().mkpath(ctx.params.BackupParam.BackupPath);
        ctx.params.BackupParam.GBakPath = QStringLiteral("/usr/bin/gbak");
        ctx.balloon = [this](const QString &t, const QString &x, widgets::Icon i) { balloons.push_back({t, x, i}); };
        ctx.reveal = [this](const QString &file) {
            revealed << file;
            return true;
        };
        // File names are derived from this date: Backup_2026_03_05.fbk for the backup and
        // Restore_2026_3_5.FDB for the restored copy.
        ctx.now = [] { return QDateTime(QDate(2026, 3, 5), QTime(9, 0)); };
    }
    void TearDown() override
    {
        // The restored copy lies beside the database, not in the temporary folder, so it is not
        // removed with it. Where a test made none, the failed removal is ignored.
        QFile::remove(restoredName());
        EXPECT_TRUE(dialogs->failures().isEmpty()) << dialogs->failures().join(u'\n').toStdString();
    }

    // Uses the fixed date and not ctx.now, so a test that changes the clock cannot use this name
    // for its new copy.
    QString todaysBackup() const { return backupFileName(ctx.params.BackupParam.BackupPath, QDate(2026, 3, 5)); }
    QString restoredName() const { return restoreFileName(dbPath, QDate(2026, 3, 5)); }
    // A wildcard for the scratch databases of this process alone; those of other processes do not
    // match it.
    static QString scratchName() { return QStringLiteral("Verify_%1_*.FDB").arg(QCoreApplication::applicationPid()); }
    // QDir sorts by name unless told otherwise, so the tests can compare the result with a list in
    // a fixed order.
    QStringList backupFolder() const { return QDir(ctx.params.BackupParam.BackupPath).entryList(QDir::Files); }
    // A gbak in a folder of its own (gfix beside it) that runs `first` before
    // a backup and `then` after a successful one; everything else goes straight through.
    QString toolWrapper(const QString &name, const QString &first, const QString &then = QString()) const
    {
        // Returns the path of the script, to be set as GBakPath, or an empty string if it could
        // not be written.
        const QString bin = folder.filePath(name);
        QDir().mkpath(bin);
        QFile::link("/usr/bin/gfix", bin + "/gfix");
        QFile script(bin + "/gbak");
        if (!script.open(QIODevice::WriteOnly))
            return QString();
        // A failed gbak ends the script with its own exit code, so `then` sees only finished
        // backups. The quoted "$@" keeps paths with spaces whole. Both texts are filled in by one
        // arg call, so a marker inside `first` would not be replaced by `then`.
        script.write(QStringLiteral("#!/bin/sh\n"
                                    "case \"$1\" in -backup_database) %1\n /usr/bin/gbak \"$@\" || exit $?\n %2\n;;\n"
                                    "*) exec /usr/bin/gbak \"$@\";; esac\n")
                         .arg(first.isEmpty() ? ":" : first, then.isEmpty() ? ":" : then)
                         .toUtf8());
        script.close();
        // The file is created without the right to execute, and the tool could not be started
        // without it.
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        return script.fileName();
    }

    QTemporaryDir folder;
    QString dbPath;
    TZidContext ctx;
    std::vector<Balloon> balloons;
    QStringList revealed;
    // Owned by `scoped` below; this pointer stays only for queueing answers and reading calls. It
    // must be declared before `scoped`, whose initializer takes it over.
    ScriptedDialogs *dialogs = new ScriptedDialogs([](const QString &m) { ADD_FAILURE() << m.toStdString(); });
    widgets::ScopedDialogs scoped{std::unique_ptr<widgets::Dialogs>(dialogs)};
};

} // namespace

// Follows the normal path once through, then restores twice more in the same run to check the
// question about overwriting.
TEST_F(BackupTest, BackupIsMadeVerifiedAndRestoredIntoTheDatedCopy)
{
    BackupAction(ctx);
    ASSERT_EQ(balloons.size(), 1u);
    EXPECT_EQ(balloons[0].icon, widgets::Icon::Information) << balloons[0].text.toStdString();
    EXPECT_EQ(balloons[0].title, "Резервное копирование");
    EXPECT_TRUE(balloons[0].text.startsWith("Резервная копия была успешно создана!"));
    // The exact list also shows that no partial or unverified file stays beside the finished copy.
    EXPECT_EQ(backupFolder(), QStringList{"Backup_2026_03_05.fbk"});
    // Equality is possible because the clock stands still; the time is recorded only in the
    // context's parameters, which later calls share.
    EXPECT_EQ(ctx.params.LastVerified, ctx.now());
    // The scratch copy of the check is gone.
    EXPECT_EQ(QDir(QFileInfo(dbPath).path()).entryList({scratchName()}), QStringList{});

    ctx.params.BackupParam.RestoreBackupPath = todaysBackup();
    RestoreAction(ctx);
    ASSERT_EQ(balloons.size(), 2u);
    EXPECT_EQ(balloons[1].text, "Резервная копия была успешно восстановлена!");
    EXPECT_EQ(revealed, QStringList{restoredName()});
    auto restored = test::connectTo(restoredName(), test::sysdbaParams());
    EXPECT_EQ(test::run(*restored, "SELECT COUNT(*) FROM TUNITS WHERE FID > 1000").rows.at(0).at(0).toInt(), 3);
    // Closes the connection, so that the copy is not in use when the later restores want to
    // replace it.
    restored.reset();

    // A second restore the same day asks first; No leaves the copy untouched.
    const QDateTime before = QFileInfo(restoredName()).lastModified();
    dialogs->answerMessage(Button::No);
    RestoreAction(ctx);
    // The list of calls grows over the whole test, so a size of 1 also proves that the first
    // backup and restore asked nothing.
    ASSERT_EQ(dialogs->calls().size(), 1u);
    EXPECT_EQ(dialogs->calls()[0].caption, "Файл существует");
    EXPECT_EQ(dialogs->calls()[0].text,
              "Файл " + restoredName() + " уже существует.\rВы желаете его перезаписать?");
    EXPECT_EQ(QFileInfo(restoredName()).lastModified(), before);
    // Declining is not reported as an error or as a success: no balloon is added.
    EXPECT_EQ(balloons.size(), 2u);

    dialogs->answerMessage(Button::Yes);
    RestoreAction(ctx);
    ASSERT_EQ(balloons.size(), 3u);
    EXPECT_EQ(balloons[2].icon, widgets::Icon::Information) << balloons[2].text.toStdString();
}

// Runs a good backup first and then failing ones over it, comparing the bytes of the file, since a
// name that is still there would not show that its contents were replaced.
TEST_F(BackupTest, FailedBackupIsReportedWithTheToolsMessageAndLeavesNoFile)
{
    // An earlier good copy of the same day survives a failed run.
    BackupAction(ctx);
    ASSERT_EQ(backupFolder(), QStringList{"Backup_2026_03_05.fbk"});
    const QByteArray good = [&] {
        QFile f(todaysBackup());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    // Each case gives the connection to use and a fragment that must appear in the balloon, which
    // shows that the tool's own message reaches the user.
    struct Case {
        const char *name;
        TConnectParam cp;
        const char *says;
    } const cases[] = {
        {"wrong password", {dbPath, "not-the-password", QString::number(test::server().port)}, "password"},
        {"no such database", {dbPath + ".missing", test::server().password, QString::number(test::server().port)},
         "I/O error"},
    };
    for (const Case &c : cases) {
        // Balloons pile up across calls, so they are cleared to let each case expect exactly one.
        balloons.clear();
        ctx.params.ConnectParam = c.cp;
        EXPECT_FALSE(BackupDB(ctx)) << c.name;
        ASSERT_EQ(balloons.size(), 1u) << c.name;
        EXPECT_EQ(balloons[0].icon, widgets::Icon::Error) << c.name;
        EXPECT_TRUE(balloons[0].text.contains(c.says)) << c.name << ": " << balloons[0].text.toStdString();
        // The failed run must neither remove the good copy nor leave a file of its own next to it.
        EXPECT_EQ(backupFolder(), QStringList{"Backup_2026_03_05.fbk"}) << c.name;
        QFile f(todaysBackup());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), good) << c.name;
    }

    // A restore with a wrong password leaves no restored file behind.
    ctx.params.ConnectParam.cpPath = dbPath;
    // The path was put back above because the last case left a missing one. Now the password is
    // the only thing wrong.
    ctx.params.ConnectParam.cpPass = QStringLiteral("not-the-password");
    ctx.params.BackupParam.RestoreBackupPath = todaysBackup();
    balloons.clear();
    RestoreAction(ctx);
    ASSERT_EQ(balloons.size(), 1u);
    EXPECT_EQ(balloons[0].icon, widgets::Icon::Error);
    EXPECT_FALSE(QFileInfo::exists(restoredName()));
    // Only a successful restore may point the user to a file.
    EXPECT_TRUE(revealed.isEmpty());
}

// Calls verifyBackup directly with copies that are bad in two different ways: one that cannot be
// restored at all, and one that restores but holds other data than the database.
TEST_F(BackupTest, VerificationCatchesBrokenCopies)
{
    BackupAction(ctx);
    ASSERT_EQ(backupFolder(), QStringList{"Backup_2026_03_05.fbk"});

    const QString truncated = folder.filePath("truncated.fbk");
    {
        QFile in(todaysBackup());
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        QFile out(truncated);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // Two thirds of the file are kept, so 900 bytes would become 600: the beginning is valid
        // and the end is missing. The block closes the output before the check reads it.
        out.write(in.readAll().left(int(in.size() * 2 / 3)));
    }
    const TableCounts counts = tableRowCounts(ctx.params.ConnectParam, dbPath);
    // Nothing writes to the database meanwhile, so the same counts serve for both arguments and
    // any difference must come from the copy.
    const auto problem = verifyBackup(ctx, truncated, counts, counts);
    ASSERT_TRUE(problem.has_value());
    EXPECT_TRUE(problem->startsWith("Копия не восстанавливается")) << problem->toStdString();

    // A copy older than the database: the row counts give it away.
    {
        auto db = test::connectTo(dbPath, test::sysdbaParams());
        // The fourth row is added after the backup, which leaves 4 in the database against 3 in
        // the copy, the numbers expected in the message.
        test::execute(*db, "INSERT INTO TUNITS (FID, FUNITNAME) VALUES (2001, 'new')");
    }
    const TableCounts now = tableRowCounts(ctx.params.ConnectParam, dbPath);
    const auto stale = verifyBackup(ctx, todaysBackup(), now, now);
    ASSERT_TRUE(stale.has_value());
    EXPECT_TRUE(stale->contains("TUNITS (4 в базе, 3 в копии)")) << stale->toStdString();
    // The check restores into a scratch database beside the real one, and that must be gone after
    // a failed check as well.
    EXPECT_EQ(QDir(QFileInfo(dbPath).path()).entryList({scratchName()}), QStringList{});
}

// The checks made before the tool is started speak through dialogs, not balloons. The folder is
// checked first, then the tool.
TEST_F(BackupTest, MissingFolderAndToolAreAskedAboutFirst)
{
    ctx.params.BackupParam.BackupPath = folder.filePath("new folder");
    dialogs->answerMessage(Button::No);
    // Refusing to create the folder ends the backup before the tool path is looked at, and nothing
    // is created.
    EXPECT_FALSE(BackupDB(ctx));
    EXPECT_EQ(dialogs->calls().back().text, "Каталог резервных копий не найден!\rСоздать его?");
    EXPECT_FALSE(QFileInfo::exists(ctx.params.BackupParam.BackupPath));

    ctx.params.BackupParam.GBakPath = folder.filePath("no-gbak");
    // Answers are used in the order queued: Yes creates the folder, the first Ok closes the notice
    // that it was created, and the second closes the message about the tool.
    dialogs->answerMessage(Button::Yes).answerMessage(Button::Ok).answerMessage(Button::Ok);
    EXPECT_FALSE(BackupDB(ctx));
    EXPECT_TRUE(QFileInfo(ctx.params.BackupParam.BackupPath).isDir());
    // One question from the refused attempt plus three from this one. The folder stays even though
    // the backup then stops at the tool.
    ASSERT_EQ(dialogs->calls().size(), 4u);
    EXPECT_EQ(dialogs->calls()[2].text, "Каталог успешно создан!");
    EXPECT_EQ(dialogs->calls()[3].text, "Утилита резервирования указана неверно!");
    EXPECT_TRUE(balloons.empty());

    // A restore with no file chosen asks for one in the settings.
    ctx.params.BackupParam.RestoreBackupPath.clear();
    dialogs->answerMessage(Button::Ok);
    RestoreAction(ctx);
    EXPECT_EQ(dialogs->calls().back().caption, "Файл не указан");
}

// Checks that a backup that runs out of space ends with an error and cleans up its partial file.
// Skipped where mounting is not permitted.
TEST_F(BackupTest, FullDiskIsReportedAndNotWaitedFor)
{
    // A small file system of its own stands for the full disk (mounting needs root).
    const QString small = folder.filePath("small");
    QDir().mkpath(small);
    // A file system of 16 KB is too small for the backup of the store database. Any result other
    // than 0 counts as unable to mount.
    if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=16k", "tmpfs", small}) != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here";
    // Unmounts when the test body is left, also after a failed ASSERT. That comes before the
    // fixture is destroyed, so the temporary folder can then be deleted.
    struct Unmount {
        QString path;
        ~Unmount() { QProcess::execute("umount", {path}); }
    } unmount{small};
    ctx.params.BackupParam.BackupPath = small;

    // gbak asks on its input for another volume; it must fail instead of waiting.
    EXPECT_FALSE(BackupDB(ctx));
    ASSERT_EQ(balloons.size(), 1u);
    EXPECT_EQ(balloons[0].icon, widgets::Icon::Error);
    EXPECT_TRUE(balloons[0].text.contains("Backup incomplete")) << balloons[0].text.toStdString();
    // Read while the file system is still mounted; after unmounting, the folder below it would
    // look empty in any case.
    EXPECT_EQ(QDir(small).entryList(QDir::Files), QStringList{});
}

namespace {

// Counts the rows the tests added themselves, over a new connection that is closed on return, so
// the file is free again for the caller.
qint64 unitRows(const QString &path)
{
    auto db = test::connectTo(path, test::sysdbaParams());
    return test::run(*db, "SELECT COUNT(*) FROM TUNITS WHERE FID > 1000").rows.at(0).at(0).toInt64();
}

// The pid of a process that has ended.
qint64 deadPid()
{
    QProcess p;
    p.start("/bin/true");
    p.waitForFinished();
    // QProcess reports 0 when no process is running, which is not a usable pid for a file name, so
    // a fixed high number is returned then.
    return p.processId() ? p.processId() : 999999;
}

// A file that cannot be opened yields a marker text, so it never compares equal to an empty file.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

// The dangerous case is a working database whose own name is the one a restore would choose today.
// The restore must then pick another name in the same folder, whatever is answered and whether or
// not anyone is connected.
TEST_F(BackupTest, RestoreNeverTouchesTheWorkingDatabase)
{
    // The shop works on an earlier restored copy that carries today's dated name.
    const QString shopFolder = QFileInfo(test::scratchPath("shop")).absoluteFilePath();
    QDir().mkpath(shopFolder);
    const QString working = QDir(shopFolder).filePath("Restore_2026_3_5.FDB");
    // The premise of the test: without this equality the restore would not be aimed at the working
    // file, and the checks below would prove nothing.
    ASSERT_EQ(working, restoreFileName(working, QDate(2026, 3, 5)));
    ASSERT_TRUE(QFile::copy(dbPath, working));
    ctx.params.ConnectParam.cpPath = working;
    BackupAction(ctx);
    ASSERT_EQ(balloons.size(), 1u);
    ASSERT_EQ(balloons[0].icon, widgets::Icon::Information) << balloons[0].text.toStdString();
    {
        auto db = test::connectTo(working, test::sysdbaParams());
        // Added after the backup, so the working database has 4 rows and a restored copy has 3. If
        // one replaced the other, the count would show it.
        test::execute(*db, "INSERT INTO TUNITS (FID, FUNITNAME) VALUES (2001, 'after')");
    }

    // An open connection might by itself keep the file from being replaced, so the second pass
    // runs without one.
    for (const bool clientConnected : {true, false}) {
        balloons.clear();
        dialogs->clear();
        std::unique_ptr<db::Database> client;
        if (clientConnected)
            client = test::connectTo(working, test::sysdbaParams());
        // Whatever is asked, the answer is yes.
        dialogs->answerMessage(Button::Yes);
        ctx.params.BackupParam.RestoreBackupPath = todaysBackup();
        RestoreAction(ctx);
        // Closed before the checks, so they look at the files with no client attached.
        client.reset();

        ASSERT_TRUE(QFileInfo::exists(working)) << clientConnected;
        EXPECT_EQ(unitRows(working), 4) << clientConnected;
        ASSERT_EQ(balloons.size(), 1u) << clientConnected;
        EXPECT_EQ(balloons[0].text, "Резервная копия была успешно восстановлена!") << clientConnected;
        ASSERT_FALSE(revealed.isEmpty());
        // Taken out of the list, so the check for an entry in the next pass cannot be met by this
        // one.
        const QString copy = revealed.takeLast();
        EXPECT_NE(QFileInfo(copy).canonicalFilePath(), QFileInfo(working).canonicalFilePath());
        EXPECT_EQ(QFileInfo(copy).path(), shopFolder);
        EXPECT_EQ(unitRows(copy), 3) << copy.toStdString();
    }
    // The second restore went to a new name; the first one's copy is the shop's no more than before.
    EXPECT_EQ(QDir(shopFolder).entryList({"Restore_*"}).size(), 3);
}

// A dated copy that this run did not make is kept without asking, and the restore goes to a new
// name. A copy made by the same run, in contrast, leads to the question about overwriting.
TEST_F(BackupTest, RestoreLeavesACopyOfAnEarlierRunAlone)
{
    BackupAction(ctx);
    ASSERT_EQ(backupFolder(), QStringList{"Backup_2026_03_05.fbk"});
    // Today's copy was restored by an earlier start of the program; someone may work on it.
    {
        // Created directly on the server and not through RestoreAction, so the program has no
        // record of having made it.
        auto copy = std::make_unique<db::Database>();
        copy->setDatabaseName(test::server().databaseName(restoredName()));
        copy->setParams(test::sysdbaParams() << "set_db_charset=WIN1251");
        copy->create();
        // A table that the backup does not contain marks this file. Finding it again at the end
        // proves that the file was not replaced.
        test::execute(*copy, "CREATE TABLE KEEP_ME (ID INTEGER)");
    }
    ctx.params.BackupParam.RestoreBackupPath = todaysBackup();
    RestoreAction(ctx);
    EXPECT_TRUE(dialogs->calls().empty());
    ASSERT_EQ(revealed.size(), 1);
    EXPECT_NE(revealed[0], restoredName());
    EXPECT_EQ(unitRows(revealed[0]), 3);
    auto earlier = test::connectTo(restoredName(), test::sysdbaParams());
    EXPECT_EQ(test::run(*earlier, "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'KEEP_ME'")
                  .rows.at(0).at(0).toInt(),
              1);
    // The connection must be closed before TearDown removes this file.
    earlier.reset();
    // TearDown knows only the plain dated name, so the copy under the new name is removed here.
    QFile::remove(revealed[0]);
}

// The owner of a scratch database is read from the pid in its name: leftovers of ended processes
// are deleted during a backup, those of running ones are kept.
TEST_F(BackupTest, ScratchCopiesLeftByACrashAreRemoved)
{
    const QString beside = QFileInfo(dbPath).path();
    const QString dead = QDir(beside).filePath(QStringLiteral("Verify_%1.FDB").arg(deadPid()));
    // One of a process that still runs (pid 1) is not ours to remove.
    const QString alive = QDir(beside).filePath(QStringLiteral("Verify_1_%1.FDB").arg(QCoreApplication::applicationPid()));
    for (const QString &path : {dead, alive}) {
        db::Database leftover;
        leftover.setDatabaseName(test::server().databaseName(path));
        leftover.setParams(test::sysdbaParams());
        leftover.create();
    }
    BackupAction(ctx);
    ASSERT_EQ(balloons.size(), 1u);
    EXPECT_EQ(balloons[0].icon, widgets::Icon::Information) << balloons[0].text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dead));
    EXPECT_TRUE(QFileInfo::exists(alive));
    // Besides the dead leftover, the scratch database of this backup's own check must be gone too.
    EXPECT_EQ(QDir(beside).entryList({"Verify_*"}), QStringList{QFileInfo(alive).fileName()});
    db::Database drop;
    drop.setDatabaseName(test::server().databaseName(alive));
    drop.setParams(test::sysdbaParams());
    // The backup rightly left this one, and TearDown does not cover it, so it is dropped through
    // the server.
    drop.dropDatabase();
}

// Row counts change while the backup runs, and the check must accept this without becoming blind
// to a damaged copy. The second part therefore repeats the backup with a tool that cuts its
// result.
TEST_F(BackupTest, BackupOfAShopThatIsSellingIsVerified)
{
    BackupAction(ctx);
    ASSERT_EQ(balloons.size(), 1u);
    ASSERT_EQ(balloons[0].icon, widgets::Icon::Information);
    const QByteArray earlier = readAll(todaysBackup());

    // Another connection adds a row every 0.1 s while the next backup runs;
    // the tool takes half a second to start, as on a busy server.
    ctx.params.BackupParam.GBakPath = toolWrapper("slow", "sleep 0.5");
    // Shared between the two threads, hence atomic: the test sets `stop` and the seller counts its
    // finished inserts.
    std::atomic<bool> stop{false};
    std::atomic<int> inserted{0};
    std::thread seller([&] {
        // The thread opens a connection of its own and closes it when it ends. Its ids start at
        // 5000, clear of the rows from SetUp.
        db::Database db;
        test::connect(db, dbPath, test::sysdbaParams());
        for (int id = 5000; !stop; ++id) {
            test::execute(db, QStringLiteral("INSERT INTO TUNITS (FID, FUNITNAME) VALUES (%1, 'sold')").arg(id));
            ++inserted;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    // Waits until the seller is connected and really inserting, so that sales are under way before
    // the backup starts.
    while (inserted < 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    balloons.clear();
    const bool made = BackupDB(ctx);
    stop = true;
    // The thread must be joined before the test can return, because destroying a running
    // std::thread ends the program. So no ASSERT stands between its start and this line.
    seller.join();
    EXPECT_TRUE(made);
    // BackupDB reports only failures itself; the balloon for success comes from BackupAction.
    EXPECT_TRUE(balloons.empty()) << (balloons.empty() ? "" : balloons[0].text.toStdString());
    EXPECT_EQ(backupFolder(), QStringList{"Backup_2026_03_05.fbk"});
    // At least two rows were there before the backup, so more than five means that others arrived
    // while it ran. The half second of delay alone leaves time for about five.
    EXPECT_GT(inserted.load(), 5);
    const QByteArray verified = readAll(todaysBackup());
    // Different bytes show that the new copy has replaced the earlier one of the same day.
    ASSERT_NE(verified, earlier);

    // A copy that fails its check leaves the day's verified copy as it was.
    ctx.params.BackupParam.GBakPath =
        toolWrapper("cut", "", "eval last=\\${$#}; truncate -s $(( $(stat -c %s \"$last\") * 6 / 10 )) \"$last\"");
    balloons.clear();
    // The wrapper takes gbak's last argument, the file written, and cuts it to six tenths, so 1000
    // bytes become 600. It still exits with success, which leaves the damage for the check to
    // find.
    EXPECT_FALSE(BackupDB(ctx));
    ASSERT_EQ(balloons.size(), 1u);
    EXPECT_TRUE(balloons[0].text.startsWith("Резервная копия не прошла проверку!")) << balloons[0].text.toStdString();
    EXPECT_EQ(readAll(todaysBackup()), verified);
    // The rejected copy is kept under a name of its own, so it cannot be taken for the verified
    // one.
    EXPECT_EQ(backupFolder(), (QStringList{"Backup_2026_03_05.fbk", "Backup_2026_03_05.fbk.unverified"}));
}

// Expiry applies separately to finished copies and unverified ones, keeps the newest of each, and
// must count the new copy as kept even when its date is the oldest.
TEST_F(BackupTest, RetentionKeepsTheCopyJustMadeAndExpiresLeftovers)
{
    // The clock is years behind the copies already in the folder.
    const QDir backups(ctx.params.BackupParam.BackupPath);
    const QStringList older{"Backup_2026_03_01.fbk", "Backup_2026_03_02.fbk", "Backup_2026_03_03.fbk",
                            "Backup_2026_03_01.fbk.unverified", "Backup_2026_03_02.fbk.unverified",
                            "Backup_2026_03_03.fbk.unverified", "Backup_2026_03_02.fbk.part", "notes.txt"};
    for (const QString &name : older) {
        QFile f(backups.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The contents do not matter here, as these files are never restored.
        f.write("x");
    }
    ctx.params.BackupParam.KeepCopies = 2;
    // By date alone the new copy from 2020 would be the first to expire among the finished ones.
    ctx.now = [] { return QDateTime(QDate(2020, 1, 1), QTime(9, 0)); };
    BackupAction(ctx);
    ASSERT_EQ(balloons.size(), 1u);
    EXPECT_EQ(balloons[0].icon, widgets::Icon::Information) << balloons[0].text.toStdString();
    // With two to keep, the new copy takes one place and 3 March the other. Of the unverified
    // files the two latest stay, the partial one goes, and notes.txt is left alone because it is
    // not a backup.
    EXPECT_EQ(backupFolder(), (QStringList{"Backup_2020_01_01.fbk", "Backup_2026_03_02.fbk.unverified",
                                           "Backup_2026_03_03.fbk", "Backup_2026_03_03.fbk.unverified", "notes.txt"}));
}
