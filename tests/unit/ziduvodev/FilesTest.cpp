/*
 * Checks the file names, command lines, clean-up choice and error texts of the backup code, then
 * where the program looks for its own files. The backup tests compare plain strings and lists and
 * run no tool. The last test builds an installed layout and a build layout in a temporary folder
 * and points the XDG variables there. Those variables belong to the whole process, so it puts them
 * back at the end.
 */
#include "ziduvodev/Backup.h"
#include "ziduvodev/Operations.h"
#include "ziduvodev/PriceList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velmar::ziduvodev;

TEST(BackupFiles, DatedNames)
{
    // Month and day are padded to two digits, so sorting the names by text also sorts them by
    // date. A folder given with a trailing slash must not produce a double one.
    struct Case {
        QString folder;
        QDate date;
        QString backup;
    } const cases[] = {
        {"/srv/backup", QDate(2026, 3, 5), "/srv/backup/Backup_2026_03_05.fbk"},
        {"/srv/backup", QDate(2026, 11, 15), "/srv/backup/Backup_2026_11_15.fbk"},
        {"/srv/backup/", QDate(2026, 11, 15), "/srv/backup/Backup_2026_11_15.fbk"},
        {"/srv/my backups", QDate(2027, 1, 1), "/srv/my backups/Backup_2027_01_01.fbk"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(backupFileName(c.folder, c.date), c.backup);

    // The restored database lands beside the original, and its date is not padded: 5 March gives
    // 2026_3_5.
    EXPECT_EQ(restoreFileName("/srv/db/STORE.FDB", QDate(2026, 3, 5)), "/srv/db/Restore_2026_3_5.FDB");
    EXPECT_EQ(restoreFileName("/srv/db/STORE.FDB", QDate(2026, 11, 15)), "/srv/db/Restore_2026_11_15.FDB");
}

TEST(BackupFiles, ArgumentsKeepEachValueWhole)
{
    // Each value is one list element, so the space in "pass word" or in a path does not split it.
    // The last two arguments change places between the calls: backup reads the database and writes
    // the file, restore the reverse.
    EXPECT_EQ(backupArguments("pass word", "127.0.0.1/3051:/my db/s.fdb", "/b k/x.fbk"),
              (QStringList{"-backup_database", "-verbose", "-user", "SYSDBA", "-password", "pass word",
                           "127.0.0.1/3051:/my db/s.fdb", "/b k/x.fbk"}));
    EXPECT_EQ(restoreArguments("-replace_database", "p", "/b/x.fbk", "127.0.0.1:/d/R.FDB"),
              (QStringList{"-replace_database", "-verbose", "-user", "SYSDBA", "-password", "p", "/b/x.fbk",
                           "127.0.0.1:/d/R.FDB"}));
}

TEST(BackupFiles, KeepsTheNewestDailyCopies)
{
    // Deliberately unsorted and mixed. Four plain copies and two unverified ones are counted
    // apart, the .part file expires in each case below, and notes.txt and the Restore file are
    // left alone.
    const QStringList files{"Backup_2026_03_05.fbk", "Backup_2025_12_31.fbk", "Backup_2026_11_15.fbk",
                            "Backup_2026_11_15.fbk.part", "notes.txt", "Backup_2026_01_10.fbk.unverified",
                            "Backup_2026_02_01.fbk", "Backup_2026_02_02.fbk.unverified", "Restore_2026_3_5.FDB"};
    struct Case {
        const char *name;
        // The limit applies to each kind separately. With 1, the plain copy of 2026_11_15 and the
        // unverified one of 2026_02_02 stay; 0 removes the limit, yet the .part file still goes.
        int keep;
        // The copy just made takes one of the places: with a limit of 2 it leaves room for
        // 2026_11_15 alone, so 2026_03_05 expires although it is newer than the copy.
        QString justMade;
        QStringList expired;
    } const cases[] = {
        {"two copies", 2, "", {"Backup_2026_11_15.fbk.part", "Backup_2026_02_01.fbk", "Backup_2025_12_31.fbk"}},
        {"enough room", 4, "", {"Backup_2026_11_15.fbk.part"}},
        {"no limit", 0, "", {"Backup_2026_11_15.fbk.part"}},
        {"one unverified kept", 1, "", {"Backup_2026_11_15.fbk.part", "Backup_2026_03_05.fbk", "Backup_2026_02_01.fbk",
                                         "Backup_2025_12_31.fbk", "Backup_2026_01_10.fbk.unverified"}},
        // A clock behind names the new copy oldest: it is kept all the same.
        {"clock behind", 2, "Backup_2025_12_31.fbk",
         {"Backup_2026_11_15.fbk.part", "Backup_2026_03_05.fbk", "Backup_2026_02_01.fbk"}},
        {"only the new one", 1, "Backup_2026_11_15.fbk",
         {"Backup_2026_11_15.fbk.part", "Backup_2026_03_05.fbk", "Backup_2026_02_01.fbk", "Backup_2025_12_31.fbk",
          "Backup_2026_01_10.fbk.unverified"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(expiredBackups(files, c.keep, c.justMade), c.expired) << c.name;
}

TEST(BackupFiles, ToolMessage)
{
    // When the output has a line with "ERROR:", the message is the text after that mark, without
    // the tool's prefix or the lines around it.
    ToolRun failed;
    failed.started = true;
    failed.exitCode = 1;
    failed.output = "gbak:readied database for backup\n"
                    "gbak: ERROR:Your user name and password are not defined. Ask your database administrator\n"
                    "gbak:Exiting before completion due to errors\n";
    EXPECT_FALSE(failed.succeeded());
    EXPECT_EQ(failed.message(), "Your user name and password are not defined. Ask your database administrator");

    ToolRun quiet = failed;
    // With no error line to pick, the message is the whole output, its lines joined by \r,
    // followed by the exit code.
    quiet.output = "one\ntwo\n";
    EXPECT_EQ(quiet.message(), "one\rtwo\rКод завершения утилиты: 1");
}

// An installed program (<root>/usr/bin beside <root>/usr/share/velmar) cannot write its own
// folder: its credential file and page go beside the settings. The price list's template is
// the shop's own first, then (this test runs from a build tree) the program folder's.
TEST(ProgramFiles, InstalledProgramKeepsItsFilesBesideTheSettings)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // qgetenv gives a null array for an unset variable and an empty one for a variable set to
    // nothing. The end of the test needs that difference.
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME"), savedData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_CONFIG_HOME", root.filePath("config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", root.filePath("data").toLocal8Bit());
    QDir(root.path()).mkpath("usr/bin");
    QDir(root.path()).mkpath("usr/share/velmar/Reports");
    QDir(root.path()).mkpath("build/ziduvodev");

    EXPECT_EQ(workFolder(root.filePath("build/ziduvodev")), root.filePath("build/ziduvodev"));
    const QString settingsFolder = root.filePath("config/VELMAR");
    // Nothing above created this folder, so finding it on the next check shows that workFolder
    // makes it.
    EXPECT_EQ(workFolder(root.filePath("usr/bin")), settingsFolder);
    EXPECT_TRUE(QFileInfo(settingsFolder).isDir());

    TZidContext ctx;
    ctx.programFolder = root.filePath("build/ziduvodev");
    const QString own = root.filePath("data/velmar/Reports/") + kPriceListTemplate;
    const QString beside = root.filePath("build/ziduvodev/") + kPriceListTemplate;
    EXPECT_EQ(priceListTemplate(ctx), beside); // named where it is missing
    // Empty files are enough, as the lookup goes by existence. With both in place the shop's own
    // template must win, and removing it must bring back the one beside the program.
    for (const QString &file : {beside, own}) {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(priceListTemplate(ctx), own);
    QFile::remove(own);
    EXPECT_EQ(priceListTemplate(ctx), beside);

    qputenv("XDG_CONFIG_HOME", savedConfig);
    qputenv("XDG_DATA_HOME", savedData);
    // Writing a null value above leaves the variable set but empty, so one that was not set before
    // has to be removed.
    if (savedConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    if (savedData.isNull())
        qunsetenv("XDG_DATA_HOME");
}
