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

using namespace velmar;
using namespace velmar::ziduvodev;
using widgets::Button;
using widgets::ScriptedDialogs;

namespace {

struct Balloon {
    QString title, text;
    widgets::Icon icon;
};

class BackupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QStandardPaths::setTestModeEnabled(true);
        ASSERT_TRUE(folder.isValid());
        dbPath = test::freshStoreDatabase();
        {
            auto db = test::connectTo(dbPath, test::sysdbaParams());
            for (int i = 1; i <= 3; ++i)
                test::execute(*db, QStringLiteral("INSERT INTO TUNITS (FID, FUNITNAME) VALUES (%1, 'u%1')").arg(1000 + i));
        }
        ctx.params = defaultParams([] { return 0; });
        ctx.params.ConnectParam = {dbPath, test::server().password, QString::number(test::server().port)};
        ctx.params.BackupParam.BackupPath = folder.filePath(QStringLiteral("my backups"));
        QDir().mkpath(ctx.params.BackupParam.BackupPath);
        ctx.params.BackupParam.GBakPath = QStringLiteral("/usr/bin/gbak");
        ctx.balloon = [this](const QString &t, const QString &x, widgets::Icon i) { balloons.push_back({t, x, i}); };
        ctx.reveal = [this](const QString &file) {
            revealed << file;
            return true;
        };
        ctx.now = [] { return QDateTime(QDate(2026, 3, 5), QTime(9, 0)); };
    }
    void TearDown() override
    {
        QFile::remove(restoredName());
        EXPECT_TRUE(dialogs->failures().isEmpty()) << dialogs->failures().join(u'\n').toStdString();
    }

    QString todaysBackup() const { return backupFileName(ctx.params.BackupParam.BackupPath, QDate(2026, 3, 5)); }
    QString restoredName() const { return restoreFileName(dbPath, QDate(2026, 3, 5)); }
    static QString scratchName() { return QStringLiteral("Verify_%1.FDB").arg(QCoreApplication::applicationPid()); }
    QStringList backupFolder() const { return QDir(ctx.params.BackupParam.BackupPath).entryList(QDir::Files); }

    QTemporaryDir folder;
    QString dbPath;
    TZidContext ctx;
    std::vector<Balloon> balloons;
    QStringList revealed;
    ScriptedDialogs *dialogs = new ScriptedDialogs([](const QString &m) { ADD_FAILURE() << m.toStdString(); });
    widgets::ScopedDialogs scoped{std::unique_ptr<widgets::Dialogs>(dialogs)};
};

} // namespace

TEST_F(BackupTest, BackupIsMadeVerifiedAndRestoredIntoTheDatedCopy)
{
    BackupAction(ctx);
    ASSERT_EQ(balloons.size(), 1u);
    EXPECT_EQ(balloons[0].icon, widgets::Icon::Information) << balloons[0].text.toStdString();
    EXPECT_EQ(balloons[0].title, "Резервное копирование");
    EXPECT_TRUE(balloons[0].text.startsWith("Резервная копия была успешно создана!"));
    EXPECT_EQ(backupFolder(), QStringList{"Backup_2026_03_05.fbk"});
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
    restored.reset();

    // A second restore the same day asks first; No leaves the copy untouched.
    const QDateTime before = QFileInfo(restoredName()).lastModified();
    dialogs->answerMessage(Button::No);
    RestoreAction(ctx);
    ASSERT_EQ(dialogs->calls().size(), 1u);
    EXPECT_EQ(dialogs->calls()[0].caption, "Файл существует");
    EXPECT_EQ(dialogs->calls()[0].text,
              "Файл " + restoredName() + " уже существует.\rВы желаете его перезаписать?");
    EXPECT_EQ(QFileInfo(restoredName()).lastModified(), before);
    EXPECT_EQ(balloons.size(), 2u);

    dialogs->answerMessage(Button::Yes);
    RestoreAction(ctx);
    ASSERT_EQ(balloons.size(), 3u);
    EXPECT_EQ(balloons[2].icon, widgets::Icon::Information) << balloons[2].text.toStdString();
}

TEST_F(BackupTest, FailedBackupIsReportedWithTheToolsMessageAndLeavesNoFile)
{
    // An earlier good copy of the same day survives a failed run.
    BackupAction(ctx);
    ASSERT_EQ(backupFolder(), QStringList{"Backup_2026_03_05.fbk"});
    const QByteArray good = [&] {
        QFile f(todaysBackup());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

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
        balloons.clear();
        ctx.params.ConnectParam = c.cp;
        EXPECT_FALSE(BackupDB(ctx)) << c.name;
        ASSERT_EQ(balloons.size(), 1u) << c.name;
        EXPECT_EQ(balloons[0].icon, widgets::Icon::Error) << c.name;
        EXPECT_TRUE(balloons[0].text.contains(c.says)) << c.name << ": " << balloons[0].text.toStdString();
        EXPECT_EQ(backupFolder(), QStringList{"Backup_2026_03_05.fbk"}) << c.name;
        QFile f(todaysBackup());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), good) << c.name;
    }

    // A restore with a wrong password leaves no restored file behind.
    ctx.params.ConnectParam.cpPath = dbPath;
    ctx.params.ConnectParam.cpPass = QStringLiteral("not-the-password");
    ctx.params.BackupParam.RestoreBackupPath = todaysBackup();
    balloons.clear();
    RestoreAction(ctx);
    ASSERT_EQ(balloons.size(), 1u);
    EXPECT_EQ(balloons[0].icon, widgets::Icon::Error);
    EXPECT_FALSE(QFileInfo::exists(restoredName()));
    EXPECT_TRUE(revealed.isEmpty());
}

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
        out.write(in.readAll().left(int(in.size() * 2 / 3)));
    }
    const auto problem = verifyBackup(ctx, truncated, tableRowCounts(ctx.params.ConnectParam, dbPath));
    ASSERT_TRUE(problem.has_value());
    EXPECT_TRUE(problem->startsWith("Копия не восстанавливается")) << problem->toStdString();

    // A copy older than the database: the row counts give it away.
    {
        auto db = test::connectTo(dbPath, test::sysdbaParams());
        test::execute(*db, "INSERT INTO TUNITS (FID, FUNITNAME) VALUES (2001, 'new')");
    }
    const auto stale = verifyBackup(ctx, todaysBackup(), tableRowCounts(ctx.params.ConnectParam, dbPath));
    ASSERT_TRUE(stale.has_value());
    EXPECT_TRUE(stale->contains("TUNITS (4 в базе, 3 в копии)")) << stale->toStdString();
    EXPECT_EQ(QDir(QFileInfo(dbPath).path()).entryList({scratchName()}), QStringList{});
}

TEST_F(BackupTest, MissingFolderAndToolAreAskedAboutFirst)
{
    ctx.params.BackupParam.BackupPath = folder.filePath("new folder");
    dialogs->answerMessage(Button::No);
    EXPECT_FALSE(BackupDB(ctx));
    EXPECT_EQ(dialogs->calls().back().text, "Каталог резервных копий не найден!\rСоздать его?");
    EXPECT_FALSE(QFileInfo::exists(ctx.params.BackupParam.BackupPath));

    ctx.params.BackupParam.GBakPath = folder.filePath("no-gbak");
    dialogs->answerMessage(Button::Yes).answerMessage(Button::Ok).answerMessage(Button::Ok);
    EXPECT_FALSE(BackupDB(ctx));
    EXPECT_TRUE(QFileInfo(ctx.params.BackupParam.BackupPath).isDir());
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

TEST_F(BackupTest, FullDiskIsReportedAndNotWaitedFor)
{
    // A small file system of its own stands for the full disk (mounting needs root).
    const QString small = folder.filePath("small");
    QDir().mkpath(small);
    if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=16k", "tmpfs", small}) != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here";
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
    EXPECT_EQ(QDir(small).entryList(QDir::Files), QStringList{});
}
