/*
 * Checks a registry-like settings store kept in one text file. A RegistryKey opens a section,
 * optionally creating it, and its typed reads and writes go through that file, so a second key
 * sees a write without any save step. Some tests write through keys and compare the raw text,
 * others plant raw text and read it through keys. The fixture points XDG_CONFIG_HOME to a
 * temporary folder, and the keys must be opened after that.
 */
#include "platform/Settings.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <limits>

using namespace velmar::platform;

namespace {

// Each test starts with an empty folder of its own, so no key or value passes from one test to the
// next.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        saved_ = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", dir_.path().toLocal8Bit());
    }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", saved_); }

    // Gives an empty text when the file cannot be opened, so a missing file looks the same as an
    // empty one.
    QString fileText() const
    {
        QFile f(settingsFilePath());
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromUtf8(f.readAll());
    }
    // Plants raw text, for content the writing methods would not produce. A failed ASSERT here
    // leaves only this helper, not the calling test.
    void writeFile(const QString &text)
    {
        RegistryKey k;
        ASSERT_TRUE(k.openKey(QStringLiteral("Scratch"), true)); // makes the folder
        QFile f(settingsFilePath());
        // Truncation also drops the Scratch section that was created just above.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }

    QTemporaryDir dir_;
    QByteArray saved_;
};

TEST_F(SettingsTest, FileLivesUnderTheConfigFolder)
{
    EXPECT_EQ(settingsFilePath(), dir_.path() + QStringLiteral("/VELMAR/registry.ini"));
}

TEST_F(SettingsTest, TypedValuesRoundTripThroughTheFileFormat)
{
    // Holds real line breaks as well as a backslash followed by the letter n. Unless the backslash
    // itself is escaped, that last pair would read back as a line break.
    const QString tricky = QStringLiteral("D:\\Base\\STORE.FDB\nline2\rКириллица \\n");
    {
        RegistryKey k;
        ASSERT_TRUE(k.openKey(kConnectKey, true));
        k.writeString(QStringLiteral("Path"), tricky);
        k.writeInteger(QStringLiteral("Minus"), -1);
        // Both ends of the signed 32-bit range must survive; numbers are kept as signed decimals.
        k.writeInteger(QStringLiteral("Min"), std::numeric_limits<qint32>::min());
        k.writeInteger(QStringLiteral("Max"), std::numeric_limits<qint32>::max());
        k.writeBool(QStringLiteral("Flag"), true);
        // A line break byte, a high byte and a zero byte, none of which could stand in the text
        // file as they are.
        k.writeBinary(QStringLiteral("Blob"), QByteArray::fromHex("0a1bff00"));
        k.writeString(QStringLiteral("Empty"), QString());
    }
    // The exact text fixes the format: a type prefix for each value, names in the order of
    // writing, and a flag stored as the number 1.
    EXPECT_EQ(fileText(), QStringLiteral("[Software\\VELMAR\\VELMARv2\\Connect]\n"
                                         "Path=sz:D:\\\\Base\\\\STORE.FDB\\nline2\\rКириллица \\\\n\n"
                                         "Minus=dword:-1\n"
                                         "Min=dword:-2147483648\n"
                                         "Max=dword:2147483647\n"
                                         "Flag=dword:1\n"
                                         "Blob=hex:0a1bff00\n"
                                         "Empty=sz:\n"));

    // A new key, so the values come from what was stored and not from the object that wrote them.
    RegistryKey k;
    ASSERT_TRUE(k.openKeyReadOnly(kConnectKey));
    EXPECT_EQ(k.readString(QStringLiteral("Path")), tricky);
    EXPECT_EQ(k.readInteger(QStringLiteral("Minus")), -1);
    EXPECT_EQ(k.readInteger(QStringLiteral("Min")), std::numeric_limits<qint32>::min());
    EXPECT_EQ(k.readInteger(QStringLiteral("Max")), std::numeric_limits<qint32>::max());
    EXPECT_TRUE(k.readBool(QStringLiteral("Flag")));
    EXPECT_EQ(k.readBinary(QStringLiteral("Blob")), QByteArray::fromHex("0a1bff00"));
    // Reading gives an empty text for an empty value and for a missing one alike; only valueExists
    // tells them apart.
    EXPECT_TRUE(k.valueExists(QStringLiteral("Empty")));
    EXPECT_EQ(k.readString(QStringLiteral("Empty")), QString());
    // Names compare without regard to case, as in the registry.
    EXPECT_EQ(k.readInteger(QStringLiteral("MINUS")), -1);
    // Seven values were written, and the lookup in another case has not added an eighth.
    EXPECT_EQ(k.valueNames().size(), 7);
}

TEST_F(SettingsTest, ReadingTheWrongTypeIsAnErrorTheCallerCatches)
{
    {
        RegistryKey k;
        ASSERT_TRUE(k.openKey(kRootKey, true));
        // Digits in a text value are not converted: the stored type decides, not the content.
        k.writeString(QStringLiteral("Text"), QStringLiteral("12"));
        k.writeInteger(QStringLiteral("Number"), 12);
        k.writeBinary(QStringLiteral("Bytes"), QByteArray("ab"));
    }
    RegistryKey k;
    ASSERT_TRUE(k.openKeyReadOnly(kRootKey));
    EXPECT_THROW(k.readInteger(QStringLiteral("Text")), SettingsError);
    EXPECT_THROW(k.readBool(QStringLiteral("Bytes")), SettingsError);
    EXPECT_THROW(k.readString(QStringLiteral("Number")), SettingsError);
    EXPECT_THROW(k.readBinary(QStringLiteral("Number")), SettingsError);
    // Missing: an integer or binary value is an error, a string reads empty.
    EXPECT_THROW(k.readInteger(QStringLiteral("Missing")), SettingsError);
    EXPECT_THROW(k.readBinary(QStringLiteral("Missing")), SettingsError);
    EXPECT_EQ(k.readString(QStringLiteral("Missing")), QString());
    // Read-only keys refuse writes.
    EXPECT_THROW(k.writeInteger(QStringLiteral("Number"), 1), SettingsError);
}

TEST_F(SettingsTest, DamagedValuesAreReadErrors)
{
    // One value for each kind of damage: a number above 2147483647, letters for a number, an odd
    // count of hex digits, letters that are not hex, and a text without a type prefix.
    // QByteArray::fromHex alone would not report the bad hex, so the reader has to check it.
    writeFile(QStringLiteral("[Software\\VELMAR\\VELMARv2]\n"
                             "Big=dword:4294967295\n"
                             "Word=dword:abc\n"
                             "Odd=hex:abc\n"
                             "NotHex=hex:zz\n"
                             "Untyped=plain text\n"));
    RegistryKey k;
    ASSERT_TRUE(k.openKeyReadOnly(kRootKey));
    for (const char *name : {"Big", "Word"})
        EXPECT_THROW(k.readInteger(QString::fromLatin1(name)), SettingsError) << name;
    for (const char *name : {"Odd", "NotHex"})
        EXPECT_THROW(k.readBinary(QString::fromLatin1(name)), SettingsError) << name;
    EXPECT_THROW(k.readString(QStringLiteral("Untyped")), SettingsError);
    // Existence depends on the name alone, even when no typed read accepts the value.
    EXPECT_TRUE(k.valueExists(QStringLiteral("Untyped")));
}

TEST_F(SettingsTest, OpeningForReadingCreatesTheKeyAndItsParents)
{
    RegistryKey k;
    // Neither form creates anything: openKeyReadOnly and openKey with false both fail on a missing
    // key and leave no parent behind.
    EXPECT_FALSE(k.openKeyReadOnly(kConnectKey));
    EXPECT_FALSE(k.openKey(kConnectKey, false));
    EXPECT_FALSE(k.keyExists(kRootKey));

    ASSERT_TRUE(k.openKey(kConnectKey, true));
    EXPECT_TRUE(k.keyExists(kConnectKey));
    EXPECT_TRUE(k.keyExists(kRootKey)); // the parent exists with its child
    EXPECT_FALSE(k.keyExists(kZiduvodevKey));
    // Only the child has a section line. The parent's existence follows from the child's path, not
    // from a line of its own.
    EXPECT_EQ(fileText(), QStringLiteral("[Software\\VELMAR\\VELMARv2\\Connect]\n"));
    EXPECT_EQ(k.readString(QStringLiteral("Host")), QString()); // empty on first start

    RegistryKey parent;
    // A parent known only through its child still opens, with no values.
    EXPECT_TRUE(parent.openKeyReadOnly(kRootKey));
    EXPECT_TRUE(parent.valueNames().isEmpty());
}

TEST_F(SettingsTest, WritesKeepOtherKeysAndEveryReaderSeesThemAtOnce)
{
    // Two keys stay open on one file and write in turn. If either wrote back a copy taken when it
    // was opened, the other's values would be lost.
    RegistryKey connect;
    ASSERT_TRUE(connect.openKey(kConnectKey, true));
    RegistryKey root;
    ASSERT_TRUE(root.openKey(kRootKey, true));
    connect.writeString(QStringLiteral("Host"), QStringLiteral("server"));
    root.writeInteger(QStringLiteral("ColorScheme"), 2);
    connect.writeString(QStringLiteral("Host"), QStringLiteral("other"));        // replaced in place
    root.writeString(QStringLiteral("ColorScheme"), QStringLiteral("now text")); // the type changes

    RegistryKey reader;
    ASSERT_TRUE(reader.openKeyReadOnly(kConnectKey));
    EXPECT_EQ(reader.readString(QStringLiteral("Host")), QStringLiteral("other"));
    // A single name shows that the second write replaced the line and did not add another.
    EXPECT_EQ(reader.valueNames(), QStringList{QStringLiteral("Host")});
    ASSERT_TRUE(reader.openKeyReadOnly(kRootKey));
    EXPECT_EQ(reader.readString(QStringLiteral("ColorScheme")), QStringLiteral("now text"));
    // Deletion ignores case as well. The reader, opened before it, must see the value gone, and a
    // second deletion reports that nothing was there.
    EXPECT_TRUE(root.deleteValue(QStringLiteral("colorscheme")));
    EXPECT_FALSE(reader.valueExists(QStringLiteral("ColorScheme")));
    EXPECT_FALSE(root.deleteValue(QStringLiteral("ColorScheme")));
}

TEST_F(SettingsTest, ValueNamesThatWouldBreakTheFileAreRefused)
{
    RegistryKey k;
    ASSERT_TRUE(k.openKey(kRootKey, true));
    // Half of a surrogate pair, which has no valid UTF-8 form.
    const QChar lone[] = {QChar(0xD800)};
    // An equals sign would move the split between name and value, a line break would end the line
    // early, and a leading bracket would look like a section. An empty name is refused too.
    for (const QString &name :
         {QStringLiteral("a=b"), QStringLiteral("a\nb"), QStringLiteral("a\r"), QStringLiteral("[x]"),
          QStringLiteral(";x"), QStringLiteral("#x"), QString(lone, 1), QString()})
        EXPECT_THROW(k.writeString(name, QStringLiteral("v")), SettingsError) << name.toStdString();
    // Text that UTF-8 cannot keep would read back as something else.
    EXPECT_THROW(k.writeString(QStringLiteral("Text"), QString(lone, 1)), SettingsError);
    EXPECT_FALSE(k.valueExists(QStringLiteral("Text")));
    RegistryKey bad;
    // A section path stands on one line, so a path with a line break is refused even when creation
    // is asked for.
    EXPECT_FALSE(bad.openKey(QStringLiteral("Software\\a\nb"), true));
    // Only the section made by the successful open is there; the refused writes left nothing
    // behind.
    EXPECT_EQ(fileText(), QStringLiteral("[Software\\VELMAR\\VELMARv2]\n"));
}

// Each line is read by one rule, and a write keeps every other line's meaning:
// carriage returns before a line break end the line, and a section line with
// no path keeps its values to itself.
TEST_F(SettingsTest, AWriteChangesNothingButTheValueWritten)
{
    // The sections without a real path repeat names from the section before them. Were "[]"
    // skipped, its y would overwrite the one in B; the Host lines after "[\]" and "[/]" test the
    // same for Connect.
    writeFile(QStringLiteral("[Software\\VELMAR\\VELMARv2]\r\r\n"
                             "x=sz:a\r\r\n"
                             "[B]\r\r\n"
                             "y=sz:b\n"
                             "[]\n"
                             "y=sz:empty section\n"
                             "[Software\\VELMAR\\VELMARv2\\Connect]\n"
                             "Host=sz:h\n"
                             "[\\]\n"
                             "Host=sz:backslash section\n"
                             "[/]\n"
                             "Host=sz:slash section\n"));
    // Runs before and after the write, so the same expectations hold for the planted text and for
    // the rewritten file.
    const auto expectAsWritten = [] {
        RegistryKey k;
        ASSERT_TRUE(k.openKeyReadOnly(kRootKey));
        EXPECT_EQ(k.readString(QStringLiteral("x")), QStringLiteral("a"));
        ASSERT_TRUE(k.openKeyReadOnly(QStringLiteral("B")));
        EXPECT_EQ(k.readString(QStringLiteral("y")), QStringLiteral("b"));
        ASSERT_TRUE(k.openKeyReadOnly(kConnectKey));
        EXPECT_EQ(k.readString(QStringLiteral("Host")), QStringLiteral("h"));
        EXPECT_EQ(k.valueNames(), QStringList{QStringLiteral("Host")});
    };
    expectAsWritten();
    {
        RegistryKey k;
        ASSERT_TRUE(k.openKey(kRootKey, true));
        // Any write will do here: the test is about the lines it does not name.
        k.writeString(QStringLiteral("New"), QStringLiteral("n"));
    }
    expectAsWritten();
    const QString text = fileText();
    // The line breaks around each pattern demand a whole line, so the odd sections must survive
    // exactly as written.
    for (const char *line : {"\n[]\n", "\n[\\]\n", "\n[/]\n", "\n[B]\n"})
        EXPECT_TRUE(text.contains(QLatin1String(line))) << line;
    // The rewrite drops the carriage returns, which is allowed because they were never part of a
    // value.
    EXPECT_FALSE(text.contains(QLatin1Char('\r')));
}

// The demo script edits the same file; each side keeps what the other wrote.
TEST_F(SettingsTest, SharesTheFileWithTheDemoScript)
{
    const QString script =
        qEnvironmentVariable("VELMAR_SOURCE_DIR") + QStringLiteral("/tools/demo-settings.sh");
    // Without the source folder the script cannot be found, and the test is skipped, not failed.
    if (!QFile::exists(script))
        GTEST_SKIP() << "demo script not found (VELMAR_SOURCE_DIR unset)";
    {
        RegistryKey k;
        ASSERT_TRUE(k.openKey(kConnectKey, true));
        // Login is not handed to the script and must survive it; Host is, and must be replaced.
        k.writeString(QStringLiteral("Login"), QStringLiteral("SELLER"));
        k.writeString(QStringLiteral("Host"), QStringLiteral("old-host"));
        ASSERT_TRUE(k.openKey(kRootKey, true));
        k.writeInteger(QStringLiteral("DefBlankSale"), -1);
    }
    QProcess p;
    // The arguments are the configuration folder, then host, port and database path. The folder is
    // the one XDG_CONFIG_HOME names, so both sides edit the same file.
    p.start(QStringLiteral("bash"), {script, dir_.path(), QStringLiteral("127.0.0.1"), QStringLiteral("3051"),
                                     QStringLiteral("/srv/demo/store.fdb")});
    ASSERT_TRUE(p.waitForFinished(20000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

    RegistryKey k;
    ASSERT_TRUE(k.openKey(kConnectKey, true));
    EXPECT_EQ(k.readString(QStringLiteral("Host")), QStringLiteral("127.0.0.1"));
    // The port is a text value, so it is read as a string although it holds digits.
    EXPECT_EQ(k.readString(QStringLiteral("Port")), QStringLiteral("3051"));
    EXPECT_EQ(k.readString(QStringLiteral("Path")), QStringLiteral("/srv/demo/store.fdb"));
    EXPECT_EQ(k.readString(QStringLiteral("Login")), QStringLiteral("SELLER"));
    // The other direction: a write from this side must keep the port that the script added.
    k.writeString(QStringLiteral("Login"), QStringLiteral("ADMIN"));
    EXPECT_EQ(k.readString(QStringLiteral("Port")), QStringLiteral("3051"));
    ASSERT_TRUE(k.openKeyReadOnly(kRootKey));
    // A value under another key also came through the script's edit.
    EXPECT_EQ(k.readInteger(QStringLiteral("DefBlankSale")), -1);
}

} // namespace
