/*
 * Tests the catalogue of printed forms: turning a type name into a TBlankTypes value, parsing the
 * XML into an ordered list, and loading blanks.xml from the reports folder into the shared list.
 * The parsing tests work on XML in memory and touch no shared state. The loading tests change the
 * reports folder, the shared list and the dialogs, which are global, so their fixture sets these
 * up before a test and resets them after it.
 */
#include "client/reports/Blanks.h"
#include "widgets/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmar::client;
using velmar::widgets::Button;
using velmar::widgets::ScriptedDialogs;

namespace {

TEST(BlankTypes, NamesAreComparedExactly)
{
    // The first ten names are known. The other six differ by case or a space, are empty or are
    // unknown, and must give btNone instead of a near match.
    const struct {
        const char *name;
        TBlankTypes type;
    } cases[] = {
        {"Supply", btSupply},   {"Sale", btSale},           {"Check", btCheck},
        {"Label", btLabel},     {"Sticker", btSticker},     {"NonCash", btNonCash},
        {"YearContract", btYearContract}, {"DocumContract", btDocumContract},
        {"Journal", btJournal}, {"JournalSale", btJournalSale},
        {"sale", btNone},       {"SALE", btNone},           {" Sale", btNone},
        {"Sale ", btNone},      {"", btNone},               {"Invoice", btNone},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BlankTypeByName(QString::fromUtf8(c.name)), c.type) << c.name;
}

TEST(BlankCatalogue, EntriesKeepTheFilesOrderAndGapsReadEmpty)
{
    // Covers child elements in another order, a comment between entries, an entry without a type,
    // and a type in the wrong case.
    const QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<Blanks>
  <Blank><Name>Товарная накладная</Name><File>Накладная.fr3</File><Type>Sale</Type></Blank>
  <Blank><Type>Supply</Type><File>Приход.fr3</File><Name>Приходная</Name></Blank>
  <!-- a note left by hand -->
  <Blank><Name>Без типа</Name><File>x.fr3</File></Blank>
  <Blank><Name>Чек</Name><File>Чек.fr3</File><Type>check</Type></Blank>
</Blanks>)";
    const auto blanks = parseBlanks(xml);
    ASSERT_TRUE(blanks);
    // Four Blank elements give five entries. The comment takes index 2, so "Чек" stands at index 4
    // and not 3.
    const QVector<TBlank> expected = {
        {QStringLiteral("Товарная накладная"), QStringLiteral("Накладная.fr3"), btSale},
        {QStringLiteral("Приходная"), QStringLiteral("Приход.fr3"), btSupply},
        {QString(), QString(), btNone}, // the comment keeps its position
        {QStringLiteral("Без типа"), QStringLiteral("x.fr3"), btNone},
        {QStringLiteral("Чек"), QStringLiteral("Чек.fr3"), btNone},
    };
    EXPECT_EQ(*blanks, expected);
}

TEST(BlankCatalogue, ReorderingMovesWhatAStoredPositionNames)
{
    // The root and entry tags differ from the sample above, so the parser must not depend on their
    // names.
    const auto first = parseBlanks("<r><a><Name>A</Name><Type>Sale</Type></a><b><Name>B</Name><Type>Sale</Type></b></r>");
    const auto swapped = parseBlanks("<r><b><Name>B</Name><Type>Sale</Type></b><a><Name>A</Name><Type>Sale</Type></a></r>");
    ASSERT_TRUE(first && swapped);
    // A stored position is a bare zero-based index: 1 means "B" in the first order and "A" after
    // the swap. Reordering the file therefore changes which form a stored choice opens.
    const int storedDefault = 1;
    EXPECT_EQ(first->at(storedDefault).BlankName, "B");
    EXPECT_EQ(swapped->at(storedDefault).BlankName, "A");
}

TEST(BlankCatalogue, BrokenXmlIsRefusedWithWhere)
{
    QString error;
    EXPECT_FALSE(parseBlanks("<r><a><Name>A</Name></r>", &error));
    EXPECT_TRUE(error.contains(QStringLiteral("строка 1"))) << error.toStdString();
}

class LoadBlanksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        setReportsFolder(folder.path());
        // An old entry is put in first, so that an empty list after a failed load proves that
        // LoadBlanks cleared it.
        setBlanks({{QStringLiteral("old"), QStringLiteral("old.fr3"), btSale}});
        // setDialogs takes ownership and hands back the dialogs used before, which are kept for
        // TearDown. The raw pointer stays for queuing answers, and whatever the scripted dialogs
        // complain about becomes a test failure.
        previous = velmar::widgets::setDialogs(std::unique_ptr<ScriptedDialogs>(
            dialogs = new ScriptedDialogs([](const QString &m) { ADD_FAILURE() << m.toStdString(); })));
    }
    void TearDown() override
    {
        // Puts the earlier dialogs back; `dialogs` must not be used after this.
        velmar::widgets::setDialogs(std::move(previous));
        setReportsFolder(QString());
        setBlanks({});
    }
    // The file is closed when `f` goes out of scope, so the text is complete on disk before
    // LoadBlanks reads it. ASSERT_TRUE leaves only this helper, not the calling test.
    void write(const QByteArray &text)
    {
        QFile f(folder.filePath(QStringLiteral("blanks.xml")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    QTemporaryDir folder;
    ScriptedDialogs *dialogs = nullptr;
    std::unique_ptr<velmar::widgets::Dialogs> previous;
};

TEST_F(LoadBlanksTest, MissingCatalogueSaysWhereAndOffersNothing)
{
    dialogs->answerMessage(Button::Ok);
    LoadBlanks();
    ASSERT_EQ(dialogs->calls().size(), 1u);
    const auto &call = dialogs->calls().front();
    EXPECT_EQ(call.caption, QStringLiteral("Файл не найден"));
    // The expected text joins message and path with a carriage return, and the path uses the
    // platform's own separators.
    EXPECT_EQ(call.text, QStringLiteral("Не удалось найти файл ассоциаций печатных форм.\r") +
                             QDir::toNativeSeparators(folder.path() + QStringLiteral("/blanks.xml")));
    EXPECT_EQ(call.icon, velmar::widgets::Icon::Error);
    EXPECT_TRUE(Blanks().isEmpty());
}

TEST_F(LoadBlanksTest, CatalogueIsReadBesideTheTemplates)
{
    write("<r><e><Name>Ценник</Name><File>Ценник.fr3</File><Type>Label</Type></e></r>");
    LoadBlanks();
    // A successful load is silent; no answer was queued either.
    EXPECT_TRUE(dialogs->calls().empty());
    ASSERT_EQ(Blanks().size(), 1);
    EXPECT_EQ(Blanks()[0].BlankType, btLabel);
    EXPECT_EQ(templatePath(Blanks()[0].BlankFile), folder.path() + QStringLiteral("/Ценник.fr3"));
}

TEST_F(LoadBlanksTest, UnreadableCatalogueIsReportedAndLeavesNoForms)
{
    // The text breaks off before the closing tags, so the file is found but cannot be parsed.
    // Neither the half-read entry nor the old one may remain.
    write("<r><e><Name>Ценник</Name>");
    dialogs->answerMessage(Button::Ok);
    LoadBlanks();
    ASSERT_EQ(dialogs->calls().size(), 1u);
    EXPECT_EQ(dialogs->calls().front().icon, velmar::widgets::Icon::Error);
    EXPECT_TRUE(Blanks().isEmpty());
}

} // namespace
