/*
 * Lays out templates and compares the texts and rectangles of the prepared items with positions
 * worked out by hand. Most paging tests share an invoice: one helper writes its XML, another makes
 * numbered rows, and a third joins them in a Report with its variables. The Report receives the
 * address of the data set, so each test keeps the data set in a local variable until prepare has
 * run. Expected positions are in pixels, with millimetres converted by kPxPerMm. Pages are checked
 * both as prepare returns them and as it streams them to a PageSink.
 */
#include "Fixtures.h"

#include "reporting/Expression.h"
#include "reporting/Report.h"

#include <gtest/gtest.h>

#include <QDate>

namespace velmar::reporting {
namespace {

using namespace test;

// A field reference for use inside an XML attribute; the entities stand for the angle brackets and
// quotes, so with VGROUP it reads <frxDBDocum."VGROUP">.
const QString kField = QStringLiteral("&#60;frxDBDocum.&#34;%1&#34;&#62;");

// An invoice with every band; the XML lists them out of their order on the page.
QByteArray invoiceTemplate(double pageHeightMm, const QString &headerExtra = {}, const QString &pageFooter = {})
{
    // Every memo is 20 px high at the top of its band. Labels start at 0 and amounts at 400, and
    // the page break test tells the two columns apart by that offset.
    auto memo = [](const QString &name, const QString &text, double left = 0, double width = 300) {
        return memoXml(name, text, left, 0, width, 20);
    };
    // Top gives the design order: title 0, header 80, group header 110, data 140, group footer
    // 170, footer 200, summary 230, page footer 400. A layout that followed the order of the XML
    // would fail the tests.
    const QString bands =
        bandXml(QStringLiteral("TfrxPageFooter"), QStringLiteral("PageFooter1"), 400, 20,
                memo(QStringLiteral("PF1"), pageFooter.isEmpty() ? QStringLiteral("Стр. [Page#] из [TotalPages#]") : pageFooter) +
                    memo(QStringLiteral("PF2"), QStringLiteral("[SUM(<frxDBDocum.\"VSUMM\">,MasterData1)]"), 400, 100)) +
        bandXml(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 140, 20,
                memo(QStringLiteral("D1"), QStringLiteral("[Line]. [frxDBDocum.\"VGOODSNAME\"]")) +
                    memo(QStringLiteral("D2"), QStringLiteral("[<frxDBDocum.\"VSUMM\"> #n%2.2f]"), 400, 100),
                QStringLiteral("DataSet=\"frxDBDocum\" DataSetName=\"frxDBDocum\" RowCount=\"0\"")) +
        bandXml(QStringLiteral("TfrxReportTitle"), QStringLiteral("ReportTitle1"), 0, 40,
                memo(QStringLiteral("T1"), QStringLiteral("Накладная № [DocumID] от [DocumDate]"))) +
        bandXml(QStringLiteral("TfrxGroupFooter"), QStringLiteral("GroupFooter1"), 170, 20,
                memo(QStringLiteral("GF1"), QStringLiteral("Итого по группе: [SUM(<frxDBDocum.\"VSUMM\">,MasterData1) #n%2.2f]"))) +
        bandXml(QStringLiteral("TfrxHeader"), QStringLiteral("Header1"), 80, 20, memo(QStringLiteral("H1"), QStringLiteral("Товар")),
                headerExtra) +
        bandXml(QStringLiteral("TfrxGroupHeader"), QStringLiteral("GroupHeader1"), 110, 20,
                memo(QStringLiteral("GH1"), QStringLiteral("[frxDBDocum.\"VGROUP\"]")),
                QStringLiteral("Condition=\"%1\"").arg(kField.arg(QStringLiteral("VGROUP")))) +
        bandXml(QStringLiteral("TfrxFooter"), QStringLiteral("Footer1"), 200, 20,
                memo(QStringLiteral("F1"), QStringLiteral("Всего: [SUM(<frxDBDocum.\"VSUMM\">,MasterData1)] позиций [COUNT(MasterData1)]"))) +
        bandXml(QStringLiteral("TfrxReportSummary"), QStringLiteral("ReportSummary1"), 230, 20,
                memo(QStringLiteral("S1"), QStringLiteral("[SummStr]")));
    return templateXml(pageXml(bands, pageHeightMm));
}

// Row i has the sum i, so totals are easy to work out: 40 rows give 820. The first half of the
// rows belongs to group A, the rest to B; with an odd count B gets the extra row.
TableDataset positions(int count)
{
    TableDataset ds({QStringLiteral("VGROUP"), QStringLiteral("VGOODSNAME"), QStringLiteral("VSUMM")});
    for (int i = 0; i < count; ++i)
        ds.addRow({i < count / 2 ? QStringLiteral("A") : QStringLiteral("B"), QStringLiteral("Товар %1").arg(i + 1), qlonglong(i + 1)});
    return ds;
}

// ds is taken by reference and its address passed on, so a temporary must not be given here.
Report invoice(double pageHeightMm, const TableDataset &ds, const QString &headerExtra = {}, const QString &pageFooter = {})
{
    Report r;
    r.setTemplate(readTemplate(invoiceTemplate(pageHeightMm, headerExtra, pageFooter)));
    r.setDataset(QStringLiteral("frxDBDocum"), &ds);
    r.setVariable(QStringLiteral("DocumID"), QStringLiteral("7"));
    // A variable's value is an expression, so a text has to be quoted; a bare 05.03.2024 would be
    // parsed as numbers. The document number 7 is a valid expression as it stands.
    r.setVariable(QStringLiteral("DocumDate"), quoteText(QStringLiteral("05.03.2024")));
    r.setVariable(QStringLiteral("SummStr"), quoteText(QStringLiteral("Сто рублей")));
    return r;
}

TEST(Layout, EveryBandInItsPlaceWithGroupAndReportTotals)
{
    TableDataset ds({QStringLiteral("VGROUP"), QStringLiteral("VGOODSNAME"), QStringLiteral("VSUMM")});
    ds.addRow({QStringLiteral("A"), QStringLiteral("Молоко"), qlonglong(10)});
    ds.addRow({QStringLiteral("A"), QStringLiteral("Хлеб"), qlonglong(20)});
    ds.addRow({QStringLiteral("B"), QStringLiteral("Соль"), qlonglong(5)});
    Report r = invoice(297, ds);
    const PreparedReport pages = r.prepare();
    ASSERT_EQ(pages.pages.size(), 1u);
    // [Line] starts again at 1 in group B. The group footers sum their own rows, 10 + 20 and then
    // 5, while the footer and the page footer give 35 for all three. The last entry is the page
    // footer's second memo, which stands right of the page number and has no number format.
    const std::vector<QString> expected = {
        "Накладная № 7 от 05.03.2024", "Товар", "A", "1. Молоко", "10,00", "2. Хлеб", "20,00",
        "Итого по группе: 30,00", "B", "1. Соль", "5,00", "Итого по группе: 5,00", "Всего: 35 позиций 3",
        "Сто рублей", "Стр. 1 из 1", "35"};
    EXPECT_EQ(texts(pages.pages[0]), expected);
    // Every band and object of the invoice has to be known to the layout; anything it had to skip
    // would be listed here.
    EXPECT_TRUE(r.unsupported().isEmpty()) << r.unsupported().join(QLatin1Char('\n')).toStdString();

    // Bands stack from the top margin in their order on the page; the page footer sits on the bottom margin.
    const double top = 10 * kPxPerMm;
    EXPECT_NEAR(findText(pages.pages[0], QStringLiteral("Накладная № 7 от 05.03.2024"))->rect.top(), top, 0.01);
    EXPECT_NEAR(findText(pages.pages[0], QStringLiteral("Товар"))->rect.top(), top + 40, 0.01);
    // Title 40, header 20 and group header 20 stand above the first row, 80 px in all, whatever
    // gaps the design leaves between the bands.
    EXPECT_NEAR(findText(pages.pages[0], QStringLiteral("1. Молоко"))->rect.top(), top + 80, 0.01);
    EXPECT_NEAR(findText(pages.pages[0], QStringLiteral("Стр. 1 из 1"))->rect.bottom(), (297 - 10) * kPxPerMm, 0.01);
    // A memo's left edge counts from the left margin.
    EXPECT_NEAR(findText(pages.pages[0], QStringLiteral("10,00"))->rect.left(), 10 * kPxPerMm + 400, 0.01);
}

TEST(Layout, PageBreaksKeepEveryRowAndCountPages)
{
    const TableDataset ds = positions(40);
    // The second time the page count shares a text with a sum, which lays the report out twice.
    for (const bool reprint : {false, true}) {
        // The sum of the rows is positive, so the added IIF prints an empty text and both rounds
        // expect the same footer. What differs is that the footer now needs the page count and a
        // sum in one text.
        Report r = invoice(100, ds, reprint ? QStringLiteral("ReprintOnNewPage=\"True\"") : QString(),
                           reprint ? QStringLiteral("Стр. [Page#] из [TotalPages#][IIF(SUM(<frxDBDocum.\"VSUMM\">,MasterData1) < 0, '!', '')]")
                                   : QString());
        const PreparedReport pages = r.prepare();
        const int count = static_cast<int>(pages.pages.size());
        // Without repeated headers the bands take 980 px: 800 for the rows and 180 for the others.
        // A 100 mm page leaves about 282 px above its footer, so at least four pages are needed.
        ASSERT_GT(count, 3);
        QStringList rows;
        qlonglong pageSums = 0;
        // The top of the page footer: the bottom margin less the footer's height of 20.
        const double limit = (100 - 10) * kPxPerMm - 20;
        for (int p = 0; p < count; ++p) {
            const auto &page = pages.pages[static_cast<size_t>(p)];
            EXPECT_NE(findText(page, QStringLiteral("Стр. %1 из %2").arg(p + 1).arg(count)), nullptr) << p;
            // findText compares whole texts, so the row "1. Товар 1" is not taken for the column
            // header.
            EXPECT_EQ(findText(page, QStringLiteral("Товар")) != nullptr, p == 0 || reprint) << p;
            for (const auto &it : page.items) {
                // Cuts off the line number, which starts again in each group, and keeps the name,
                // which is unique; a lost, doubled or misplaced row then shows in the comparison.
                if (it.text.contains(QStringLiteral(". Товар ")))
                    rows << it.text.section(QLatin1Char(' '), 1);
                // Picks the sum in the page footer: right-hand column and not above the footer's
                // top edge. The amounts of the rows are in the same column but higher up.
                if (!it.text.startsWith(QStringLiteral("Стр.")) && it.rect.left() > 400 && it.rect.top() > limit - 0.1)
                    pageSums += it.text.toLongLong();
                if (!it.text.startsWith(QStringLiteral("Стр.")) && it.rect.left() < 400 && it.kind == PreparedItem::Text) {
                    // No text of the left-hand column may run into the footer.
                    EXPECT_LE(it.rect.bottom(), limit + 0.01) << it.text.toStdString() << " on page " << p + 1;
                }
            }
        }
        QStringList expected;
        for (int i = 1; i <= 40; ++i)
            expected << QStringLiteral("Товар %1").arg(i);
        EXPECT_EQ(rows, expected);
        // Each footer sums the rows of its own page, so together they give 1 + 2 + … + 40 = 820. A
        // row counted on two pages, or a sum not reset at a page break, would raise the total.
        EXPECT_EQ(pageSums, 40 * 41 / 2) << "page footers sum each page's rows once";
    }
}

// Pages handed on as they are laid out read as the kept ones, page counts included.
TEST(Layout, PagesStreamedToAnExportMatchTheKeptOnes)
{
    // Keeps the texts of each page as it arrives, in the order the pages are handed over.
    struct Collect : PageSink {
        std::vector<std::vector<QString>> pages;
        void addPage(PreparedPage page, const QString &) override { pages.push_back(texts(page)); }
    };
    const TableDataset ds = positions(40);
    // The first footer needs the number of pages before page one can be handed on, the second does
    // not, so both ways of streaming are covered.
    for (const QString &footer : {QStringLiteral("Стр. [Page#] из [TotalPages#]"), QStringLiteral("Стр. [Page#]")}) {
        Report r = invoice(100, ds, {}, footer);
        const PreparedReport kept = r.prepare();
        Collect streamed;
        // The same Report is prepared a second time, so nothing left from the first run may show
        // in the result.
        r.prepare(streamed);
        // Stops the test on a mismatch, since the loop uses one index for both lists.
        ASSERT_EQ(streamed.pages.size(), kept.pages.size());
        ASSERT_GT(kept.pages.size(), 3u);
        for (size_t i = 0; i < kept.pages.size(); ++i)
            EXPECT_EQ(streamed.pages[i], texts(kept.pages[i])) << footer.toStdString() << " page " << i + 1;
    }
}

// Streamed, the counting pass's measurements of stretching texts are used again: every item lands where
// the kept pages put it, wrapped names and a stretching page number (measured anew) included.
TEST(Layout, StretchedRowsStreamedLandWhereTheKeptOnesDo)
{
    // Keeps whole pages, because this test compares rectangles as well as texts.
    struct Collect : PageSink {
        std::vector<PreparedPage> pages;
        void addPage(PreparedPage page, const QString &) override { pages.push_back(std::move(page)); }
    };
    TableDataset ds({QStringLiteral("VGOODSNAME"), QStringLiteral("VSUMM")});
    // Every fourth name is too long for its 150 px memo and has to wrap, so tall and plain rows
    // mix and a wrong height would move the rows after it.
    for (int i = 0; i < 60; ++i)
        ds.addRow({i % 4 == 0 ? QStringLiteral("Товар с длинным названием, которое не входит в одну строку, %1").arg(i)
                              : QStringLiteral("Товар %1").arg(i),
                   qlonglong(i * 7)});
    const QString stretch = QStringLiteral("StretchMode=\"smActualHeight\"");
    // The name stretches to its text and the amount follows the height of the band. The page
    // footer stretches too, and its text differs from page to page, so a measurement kept from
    // another page would not fit it.
    const QString bands =
        bandXml(QStringLiteral("TfrxPageFooter"), QStringLiteral("PageFooter1"), 400, 20,
                memoXml(QStringLiteral("PF"), QStringLiteral("Страница [Page#] из [TotalPages#]"), 0, 0, 300, 20, stretch)) +
        bandXml(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 140, 16,
                memoXml(QStringLiteral("N"), QStringLiteral("[D.\"VGOODSNAME\"]"), 0, 0, 150, 16, stretch) +
                    memoXml(QStringLiteral("S"), QStringLiteral("[D.\"VSUMM\"]"), 150, 0, 80, 16,
                            QStringLiteral("StretchMode=\"smMaxHeight\" HAlign=\"haRight\"")),
                QStringLiteral("DataSetName=\"D\" Stretched=\"True\""));
    Report r;
    r.setTemplate(readTemplate(templateXml(pageXml(bands, 120))));
    r.setDataset(QStringLiteral("D"), &ds);
    const PreparedReport kept = r.prepare();
    Collect streamed;
    r.prepare(streamed);
    ASSERT_GT(kept.pages.size(), 3u);
    ASSERT_EQ(streamed.pages.size(), kept.pages.size());
    for (size_t p = 0; p < kept.pages.size(); ++p) {
        const auto &a = kept.pages[p].items, &b = streamed.pages[p].items;
        ASSERT_EQ(a.size(), b.size()) << "page " << p + 1;
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].text, b[i].text) << "page " << p + 1;
            // Compared exactly, without a tolerance: both runs must arrive at the same numbers,
            // not merely close ones.
            EXPECT_EQ(a[i].rect, b[i].rect) << a[i].text.toStdString() << " on page " << p + 1;
        }
    }
    // Shows that the long name did grow past its designed 16 px; otherwise the comparison above
    // would say nothing about stretching.
    EXPECT_GT(findText(kept.pages[0], QStringLiteral("Товар с длинным названием, которое не входит в одну строку, 0"))->rect.height(), 16);
}

TEST(Layout, VariablesAreExpressionsAndQuotedTextsArriveIntact)
{
    // Holds quotes, an apostrophe and both kinds of brackets, which would be read as syntax if the
    // value were parsed again after it is put into the memo.
    const QString text = QStringLiteral("ООО \"Ромашка\", O'Brien's [1] <2>");
    // In M3 the angle brackets stand outside the expression and are plain text. Supplied has no
    // value in the template and none is set, so "<>" remains.
    const QString bands = bandXml(QStringLiteral("TfrxReportTitle"), QStringLiteral("T"), 0, 100,
                                  memoXml(QStringLiteral("M1"), QStringLiteral("[DocumComment]")) +
                                      memoXml(QStringLiteral("M2"), QStringLiteral("[Both]"), 0, 20) +
                                      memoXml(QStringLiteral("M3"), QStringLiteral("<[Supplied]>"), 0, 40) +
                                      QStringLiteral("<TfrxChartView Name=\"Chart1\" Left=\"0\" Top=\"60\" Width=\"10\" Height=\"10\"/>"));
    // Values in the template are expressions as well: Shop is a quoted text, and Both is worked
    // out from Shop. The entry whose name starts with a space has no value and must not hide Shop.
    const QByteArray xml = templateXml(
        pageXml(bands) + QStringLiteral("<Variables><item Name=\" Shop\"/><item Name=\"Shop\" Value=\"'Лавка'\"/>"
                                        "<item Name=\"Both\" Value=\"Shop + ' и ' + UpperCase(Shop)\"/>"
                                        "<item Name=\"Supplied\"/></Variables>"));
    Report r;
    r.setTemplate(readTemplate(xml));
    r.setVariable(QStringLiteral("DocumComment"), quoteText(text));
    const PreparedReport pages = r.prepare();
    const std::vector<QString> expected = {text, QStringLiteral("Лавка и ЛАВКА"), QStringLiteral("<>")};
    EXPECT_EQ(texts(pages.pages.at(0)), expected);
    // A kind of object that is not supported does not stop the report; it is left out and listed
    // by name and class.
    EXPECT_EQ(r.unsupported(), QStringList{QStringLiteral("Chart1: object TfrxChartView")});
}

TEST(Layout, StretchedMemoPushesWhatIsBelowIt)
{
    const QString longText = QStringLiteral("слово ").repeated(60);
    // Long and Below share the left column, Below starting where the designed Long ends, and Side
    // takes the full height of the band beside them. The second row has a short text, for
    // comparison.
    const QString bands =
        bandXml(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 0, 40,
                memoXml(QStringLiteral("Long"), QStringLiteral("[frxDBDocum.\"VTEXT\"]"), 0, 0, 150, 20,
                        QStringLiteral("StretchMode=\"smActualHeight\"")) +
                    memoXml(QStringLiteral("Below"), QStringLiteral("под"), 0, 20, 150, 20) +
                    memoXml(QStringLiteral("Side"), QStringLiteral("[frxDBDocum.\"VTEXT\"]"), 200, 0, 150, 40,
                            QStringLiteral("StretchMode=\"smMaxHeight\"")),
                QStringLiteral("DataSetName=\"frxDBDocum\" Stretched=\"True\""));
    TableDataset ds({QStringLiteral("VTEXT")});
    ds.addRow({longText});
    ds.addRow({QStringLiteral("коротко")});
    Report r;
    r.setTemplate(readTemplate(templateXml(pageXml(bands))));
    r.setDataset(QStringLiteral("frxDBDocum"), &ds);
    const auto page = r.prepare().pages.at(0);
    std::vector<const PreparedItem *> longs, belows;
    for (const auto &it : page.items) {
        // Long and Side print the same text; the left edge tells them apart, as Side starts 200 px
        // further right.
        if (it.text == longText && it.rect.left() < 100)
            longs.push_back(&it);
        if (it.text == QStringLiteral("под"))
            belows.push_back(&it);
    }
    // The list has one entry because the second row's text is a different one, while Below prints
    // in both rows.
    ASSERT_EQ(longs.size(), 1u);
    ASSERT_EQ(belows.size(), 2u);
    EXPECT_GT(longs[0]->rect.height(), 60);
    // Below was designed directly under Long and has to stay there after Long has grown.
    EXPECT_NEAR(belows[0]->rect.top(), longs[0]->rect.bottom(), 0.01);
    // The band grew by the memo's growth: the next row starts where the shifted memo ends.
    EXPECT_NEAR(belows[1]->rect.top(), belows[0]->rect.bottom() + 20, 0.01);
    const PreparedItem *side = nullptr;
    for (const auto &it : page.items) {
        if (it.text == longText && it.rect.left() > 100)
            side = &it;
    }
    ASSERT_NE(side, nullptr);
    EXPECT_NEAR(side->rect.bottom(), belows[0]->rect.bottom(), 0.01) << "a max-height memo reaches the band's bottom";
}

TEST(Layout, LabelsFillColumnsThenRows)
{
    // Three columns of 30 mm with two gaps of 5 px fit easily in the 190 mm between the margins.
    const double colW = 30 * kPxPerMm, gap = 5;
    const QString bands = bandXml(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 0, 20 * kPxPerMm,
                                  memoXml(QStringLiteral("N"), QStringLiteral("[frxDBDocum.\"VGOODSNAME\"]"), 0, 0, colW, 20),
                                  QStringLiteral("DataSetName=\"frxDBDocum\" Columns=\"3\" ColumnWidth=\"%1\" ColumnGap=\"%2\"")
                                      .arg(colW)
                                      .arg(gap));
    TableDataset ds({QStringLiteral("VGOODSNAME")});
    for (int i = 1; i <= 7; ++i)
        ds.addRow({QStringLiteral("L%1").arg(i)});
    Report r;
    r.setTemplate(readTemplate(templateXml(pageXml(bands))));
    r.setDataset(QStringLiteral("frxDBDocum"), &ds);
    const auto page = r.prepare().pages.at(0);
    const double x0 = 10 * kPxPerMm, y0 = 10 * kPxPerMm, h = 20 * kPxPerMm;
    const struct {
        // Column and row count from zero. With three columns L3 ends the first row, L4 starts the
        // second, and L7 = 2 × 3 + 1 starts the third.
        const char *label;
        int col, row;
    } cells[] = {{"L1", 0, 0}, {"L3", 2, 0}, {"L4", 0, 1}, {"L7", 0, 2}};
    for (const auto &c : cells) {
        const PreparedItem *it = findText(page, QString::fromLatin1(c.label));
        ASSERT_NE(it, nullptr) << c.label;
        // A column begins one width and one gap after the one before it, while rows follow each
        // other without a gap.
        EXPECT_NEAR(it->rect.left(), x0 + c.col * (colW + gap), 0.01) << c.label;
        EXPECT_NEAR(it->rect.top(), y0 + c.row * h, 0.01) << c.label;
    }
}

TEST(Layout, ErrorsNameTheObjectAndCancellingStops)
{
    const QString bands = bandXml(QStringLiteral("TfrxReportTitle"), QStringLiteral("T"), 0, 40,
                                  memoXml(QStringLiteral("Ratio"), QStringLiteral("[10 / <Zero>]")));
    Report r;
    r.setTemplate(readTemplate(templateXml(pageXml(bands))));
    r.setVariable(QStringLiteral("Zero"), QStringLiteral("0"));
    // Written out instead of using EXPECT_THROW because the message matters: it must begin with
    // the name of the memo, so that a user can find it in the template.
    try {
        r.prepare();
        ADD_FAILURE() << "no error";
    } catch (const ReportError &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QLatin1String("Ratio: division by zero"))) << e.what();
    }
    r.setDivisionByZeroGivesZero(true);
    // The same report prepares once the setting is changed, so the earlier failure must not leave
    // it unusable.
    EXPECT_EQ(texts(r.prepare().pages.at(0)), std::vector<QString>{QStringLiteral("0")});

    const TableDataset ds = positions(200);
    Report big = invoice(100, ds);
    int calls = 0;
    // Returning false asks the layout to stop. The first call lets it go on and the second
    // refuses.
    big.setProgress([&](int) { return ++calls < 2; });
    EXPECT_THROW(big.prepare(), ReportCancelled);
    // Exactly two calls: after the refusal, progress is not reported again.
    EXPECT_EQ(calls, 2);
}

} // namespace
} // namespace velmar::reporting
