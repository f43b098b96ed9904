/*
 * Checks the credential code from strings in memory down to the file on disk. Encoding takes its
 * random generator from the caller, so fixed seeds make those tests repeatable; SaveCredentials
 * takes none, so its test can ask only that two saves differ. Decoding reports no error: a damaged
 * line simply leaves its value empty, and the tests compare whole TCredentials to see that the
 * other values survive.
 */
#include "ziduvodev/Credentials.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace velmar::ziduvodev;

namespace {

// Codes 32 to 126, which makes 95 characters. That is below the limit of 99, so left(99) and
// right(99) elsewhere return the whole string.
QString printableAscii()
{
    QString s;
    for (char16_t c = 32; c < 127; ++c)
        s += QChar(c);
    return s;
}

// Uses EXPECT throughout, so one wrong field does not hide the others; the text in where tells
// which seed or case failed.
void expectSame(const TCredentials &a, const TCredentials &b, const std::string &where)
{
    EXPECT_EQ(a.cpPass, b.cpPass) << where;
    EXPECT_EQ(a.fpLogin, b.fpLogin) << where;
    EXPECT_EQ(a.fpPass, b.fpPass) << where;
}

// The line a marker landed on.
int lineOf(const QStringList &lines, QChar marker)
{
    // Reads the first character of a line without checking its length, so the lines passed in must
    // not be empty. A marker that is not found gives -1.
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].at(0) == marker)
            return i;
    }
    return -1;
}

} // namespace

TEST(Credentials, RoundTripForEveryLengthAndCharacterFromEveryStartingLine)
{
    const QString all = printableAscii();
    const TCredentials cases[] = {
        {"", "", ""},
        {"x", "", "y"},
        {QString(99, u'~'), all.left(99), all.right(99)},
        {all.mid(1, 50), " leading and trailing ", "\"'\\;:*()"},
    };
    for (const TCredentials &values : cases) {
        // Collects the rotation starts seen over 200 fixed seeds. With fixed seeds the set is the
        // same on each run, so the count of nine below cannot fail by chance.
        QSet<int> starts;
        for (quint32 seed = 1; seed <= 200; ++seed) {
            QRandomGenerator random(seed);
            const QStringList lines = encodeCredentials(values, random);
            ASSERT_EQ(lines.size(), kCredentialLines);
            for (const QString &line : lines)
                ASSERT_EQ(line.size(), kCredentialLineLength);
            // Markers are consecutive, so the first one's line is the rotation's start.
            starts.insert(lineOf(lines, u'&'));
            expectSame(decodeCredentials(lines), values, "seed " + std::to_string(seed));
        }
        EXPECT_EQ(starts.size(), 9); // every one of the first nine lines
        EXPECT_FALSE(starts.contains(9));
    }
}

TEST(Credentials, ValuesAreNotWrittenInClear)
{
    QRandomGenerator random(7);
    const QStringList lines = encodeCredentials({"masterkey", "shop_login", "ftp-secret"}, random);
    for (const QString &line : lines) {
        EXPECT_FALSE(line.contains("masterkey"));
        EXPECT_FALSE(line.contains("ftp-secret"));
    }
}

TEST(Credentials, UnsupportedValuesAreRefused)
{
    // A returned value is the reason for refusal. The limit lies between 99 and 100 characters,
    // and anything outside codes 32 to 126, such as Cyrillic or a tab, is refused as well.
    EXPECT_TRUE(credentialsProblem({QString(100, u'a'), "", ""}).has_value());
    EXPECT_TRUE(credentialsProblem({"", "пароль", ""}).has_value());
    EXPECT_TRUE(credentialsProblem({"", "", "tab\there"}).has_value());
    EXPECT_FALSE(credentialsProblem({QString(99, u'a'), printableAscii().left(99), ""}).has_value());
}

TEST(Credentials, DamagedFilesGiveEmptyValues)
{
    QRandomGenerator random(3);
    const QStringList good = encodeCredentials({"pw", "login", "ftp"}, random);
    // The line marked "(" carries the first value, so the three kinds of damage below may empty
    // that one and must leave the login and the last value alone.
    const int passLine = lineOf(good, u'(');

    QStringList shortLength = good; // length claims more characters than the line has
    // A line is marker, length character, then the scrambled text. Cutting to three characters
    // leaves one for the text, while the length still says two.
    shortLength[passLine] = shortLength[passLine].left(3); // "pw" needs two
    QStringList badLength = good;    // length character out of range
    badLength[passLine][1] = u'z';
    QStringList foreignChar = good;  // a scrambled character outside the range
    foreignChar[passLine][2] = QChar(0x0416);

    // A list with fewer than ten lines loses all values. The last two rows have enough lines but
    // no usable marker, and zero-length lines must not trip the decoder.
    struct Case {
        const char *name;
        QStringList lines;
        TCredentials expected;
    } const cases[] = {
        {"empty", {}, {}},
        {"nine lines", good.mid(0, 9), {}},
        {"line cut short", shortLength, {"", "login", "ftp"}},
        {"length out of range", badLength, {"", "login", "ftp"}},
        {"foreign character", foreignChar, {"", "login", "ftp"}},
        {"garbage", QStringList(10, QStringLiteral("\x01\x02")), {}},
        {"empty lines", QStringList(12, QString()), {}},
    };
    for (const Case &c : cases)
        expectSame(decodeCredentials(c.lines), c.expected, c.name);
}

TEST(Credentials, FileIsOwnerOnlyAndDiffersOnEverySave)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const TCredentials values{"master key", "shop", "p@ss"};
    EXPECT_FALSE(SaveCredentials(dir.path(), values).has_value());
    const QString path = QDir(dir.path()).filePath(kCredentialFileName);
    // The mask 0777 strips the file type bits from st_mode and leaves the permissions; 0600 is
    // read and write for the owner alone.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    expectSame(LoadCredentials(dir.path()), values, "first save");

    QFile first(path);
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    // Keeps the bytes of the first save. The second save writes the same values, so a difference
    // comes from the encoding alone, and both files must still load alike.
    const QByteArray before = first.readAll();
    first.close();
    EXPECT_FALSE(SaveCredentials(dir.path(), values).has_value());
    QFile second(path);
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    EXPECT_NE(second.readAll(), before);
    expectSame(LoadCredentials(dir.path()), values, "second save");

    // A value the file cannot hold leaves the file as it was.
    EXPECT_TRUE(SaveCredentials(dir.path(), {"пароль", "", ""}).has_value());
    expectSame(LoadCredentials(dir.path()), values, "after a refused save");

    QTemporaryDir empty;
    expectSame(LoadCredentials(empty.path()), {}, "no file");
}
