/*
 * Checks where the program looks for its data and which copy of a report template wins. The
 * fixture builds an installed tree, a build tree and a data home in one temporary root and points
 * XDG_DATA_HOME into it. The folder tests then ask for paths from a given program folder, and the
 * template test passes the list from reportFolders to firstExisting. The environment is
 * process-wide, so the fixture puts the old value back after each test.
 */
#include "platform/DataFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmar::platform;

namespace {

// Makes the parent folders first, since opening a file for writing does not create them. True only
// when the one byte was written.
bool touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

// A temporary root with an installed layout (usr/bin, usr/share/velmar), a build
// tree (build/client with its Reports) and a user's data home.
class DataFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        saved = qgetenv("XDG_DATA_HOME");
        // userDataFolder must answer inside the temporary root, not in the real home of whoever
        // runs the tests.
        qputenv("XDG_DATA_HOME", path("home/.local/share").toLocal8Bit());
        QDir().mkpath(path("usr/bin"));
        QDir().mkpath(path("usr/share/velmar/Reports"));
        QDir().mkpath(path("build/client/Reports"));
    }
    void TearDown() override
    {
        // A null array means the variable was not set. Writing it back would leave it set but
        // empty, so it is removed instead.
        if (saved.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", saved);
    }
    QString path(const QString &relative) const { return root.filePath(relative); }

    // The folder and its contents go away with the fixture, and each test gets a new one.
    QTemporaryDir root;
    QByteArray saved;
};

TEST_F(DataFilesTest, InstalledDataIsFoundFromTheProgramsFolderNotInABuildTree)
{
    EXPECT_EQ(installedDataFolder(path("usr/bin")), path("usr/share/velmar"));
    EXPECT_EQ(installedDataFolder(path("usr/bin/")), path("usr/share/velmar"));
    // There is no share/velmar beside the build folder, so the answer is an empty path.
    EXPECT_EQ(installedDataFolder(path("build/client")), QString());
    // The folder is named although SetUp does not create it.
    EXPECT_EQ(userDataFolder(), path("home/.local/share/velmar"));
}

TEST_F(DataFilesTest, TheShopsOwnTemplateComesBeforeTheShippedOne)
{
    // The folder texts end with a slash because the file name is simply appended to them below.
    const QString user = path("home/.local/share/velmar/Reports/");
    // The present folders get a template before the lookup; the expected one is where it must be
    // found.
    struct Case {
        const char *what;
        QString programFolder;
        QStringList present;
        QString expected;
    };
    const QString installed = path("usr/share/velmar/Reports/");
    const QString built = path("build/client/Reports/");
    const std::vector<Case> cases{
        {"installed only", path("usr/bin"), {installed}, installed},
        {"the shop's own and installed", path("usr/bin"), {installed, user}, user},
        {"the shop's own only", path("usr/bin"), {user}, user},
        {"a build tree skips the installed copy", path("build/client"), {installed, built}, built},
        {"the shop's own before a build tree", path("build/client"), {built, user}, user},
        // Missing everywhere: named in the shipped folder, for the message.
        {"nowhere", path("usr/bin"), {}, installed},
        {"nowhere, build tree", path("build/client"), {}, built},
    };
    for (const Case &c : cases) {
        // The cases share one root, so templates left by the previous case must go first. Removing
        // a missing file does no harm.
        for (const QString &folder : {user, installed, built})
            QFile::remove(folder + "blanks.xml");
        for (const QString &folder : c.present)
            ASSERT_TRUE(touch(folder + "blanks.xml"));
        // The build tree's Reports folder is passed in every case, yet the installed program must
        // still choose its own copy.
        const QStringList folders = reportFolders(c.programFolder, path("build/client/Reports"));
        EXPECT_EQ(firstExisting(folders, QStringLiteral("blanks.xml")), c.expected + "blanks.xml") << c.what;
    }
}

TEST(FirstExisting, AFolderOfThatNameIsNotAFile)
{
    QTemporaryDir root;
    // A folder carrying the template's name comes first in the list, so a check for mere existence
    // would stop at the wrong entry.
    QDir(root.path()).mkpath(QStringLiteral("a/blanks.xml"));
    QDir(root.path()).mkpath(QStringLiteral("b"));
    ASSERT_TRUE(touch(root.filePath(QStringLiteral("b/blanks.xml"))));
    EXPECT_EQ(firstExisting({root.filePath("a"), root.filePath("b")}, QStringLiteral("blanks.xml")),
              root.filePath(QStringLiteral("b/blanks.xml")));
    // With no folders to search, the bare file name comes back.
    EXPECT_EQ(firstExisting({}, QStringLiteral("blanks.xml")), QStringLiteral("blanks.xml"));
}

} // namespace
