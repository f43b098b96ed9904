// What templates written by others need, one small fixture of our own each, checked on the items of
// the prepared pages.
#include "Fixtures.h"

#include "reporting/Report.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

namespace velmar::reporting {
namespace {

using namespace test;

// Prepared items are placed on the sheet in pixels, while template positions count from the
// margins, so expected places add kLeft or kTop. The 190 mm come to 718.11 pixels, the same width
// as in the Width text the docking test replaces.
const double kLeft = 10 * kPxPerMm, kTop = 10 * kPxPerMm, kWidth = 190 * kPxPerMm;

// The tests below depend on these values: Соль has a quantity of 0, which the filter drops and the
// script and a highlight react to, and Молоко costs more than 50, which hides its name in the
// highlight test. Changing a row changes their expected texts.
TableDataset goods()
{
    TableDataset ds({QStringLiteral("NAME"), QStringLiteral("QTY"), QStringLiteral("PRICE")});
    ds.addRow({QStringLiteral("Хлеб"), qlonglong(2), 30.5});
    ds.addRow({QStringLiteral("Соль"), qlonglong(0), 12.0});
    ds.addRow({QStringLiteral("Молоко"), qlonglong(1), 80.0});
    return ds;
}

// Binds the band to the name D, under which prepare registers the goods. The extra text goes in as
// raw attributes, so the caller must escape it for XML.
QString dataBand(const QString &objects, const QString &extra = {}, double height = 20)
{
    return bandXml(QStringLiteral("TfrxMasterData"), QStringLiteral("Data1"), 100, height, objects,
                   QStringLiteral("DataSetName=\"D\" %1").arg(extra));
}

QString field(const char *name) { return QStringLiteral("[D.\"%1\"]").arg(QLatin1String(name)); }

// Pages and messages are handed out together because the Report that made them ends with prepare.
struct Prepared {
    PreparedReport pages;
    QStringList unsupported;
};

Prepared prepare(const QString &bands, const QString &rootExtra = {}, const QString &folder = {})
{
    // The report is given a pointer, so the dataset must outlive it; as a static it is built once
    // and shared by later calls.
    static const TableDataset ds = goods();
    Template t = readTemplate(templateXml(pageXml(bands), rootExtra));
    t.folder = folder;
    Report r;
    r.setTemplate(std::move(t));
    r.setDataset(QStringLiteral("D"), &ds);
    Prepared p;
    p.pages = r.prepare();
    p.unsupported = r.unsupported();
    return p;
}

QString script(const QString &text)
{
    // Escaping must come before the line breaks are replaced, or the ampersands of the character
    // references would be escaped too. The references are needed because an XML parser turns raw
    // line breaks in an attribute into spaces, which would join the script's lines.
    QString s = text.toHtmlEscaped();
    s.replace(QLatin1Char('\n'), QLatin1String("&#13;&#10;"));
    return QStringLiteral("ScriptText.Text=\"%1\"").arg(s);
}

TEST(Behaviour, DockedRowKeepsTheDesignersLayout)
{
    // A receipt row: name docked left, quantity and price docked right, saved where docking put them.
    const QString row = memoXml(QStringLiteral("Name"), field("NAME"), 0, 0, 400, 20, QStringLiteral("Align=\"baLeft\"")) +
                        memoXml(QStringLiteral("Qty"), field("QTY"), 400, 0, 100, 20, QStringLiteral("Align=\"baRight\"")) +
                        memoXml(QStringLiteral("Price"), field("PRICE"), 500, 0, kWidth - 500, 20, QStringLiteral("Align=\"baRight\""));
    // Copied by value, since the Prepared holding the page is gone at the end of this statement.
    const auto kept = prepare(dataBand(row, {}, 20)).pages.pages.at(0);
    EXPECT_NEAR(findText(kept, QStringLiteral("Хлеб"))->rect.left(), kLeft, 0.01);
    EXPECT_NEAR(findText(kept, QStringLiteral("2"))->rect.left(), kLeft + 400, 0.01);
    EXPECT_NEAR(findText(kept, QStringLiteral("30,5"))->rect.left(), kLeft + 500, 0.01);

    // Saved for a narrower band: docked again beside each other, right ones from the right edge.
    const QString narrow = bandXml(QStringLiteral("TfrxMasterData"), QStringLiteral("Data1"), 100, 20, row,
                                   QStringLiteral("DataSetName=\"D\"")).replace(QStringLiteral("Width=\"718,1107\""), QStringLiteral("Width=\"600\""));
    // The replacement matches the exact Width text that bandXml writes; if that text changed,
    // nothing would be replaced and this half would repeat the first. The band is saved 600 wide
    // but printed 718.11 wide, so the price must end at the page's right edge and the quantity
    // where the price begins, 500 from the left.
    const auto redocked = prepare(narrow).pages.pages.at(0);
    const double priceWidth = kWidth - 500;
    EXPECT_NEAR(findText(redocked, QStringLiteral("Хлеб"))->rect.left(), kLeft, 0.01);
    EXPECT_NEAR(findText(redocked, QStringLiteral("30,5"))->rect.right(), kLeft + kWidth, 0.01);
    EXPECT_NEAR(findText(redocked, QStringLiteral("2"))->rect.right(), kLeft + kWidth - priceWidth, 0.01);
}

TEST(Behaviour, AnUnknownFunctionOrNameEmptiesOnlyItsObject)
{
    // Three memos stand below each other at 0, 20 and 40. The first two fail, and the second loses
    // its plain letters a and b too, not just the bracketed part. The third shows that the rest of
    // the band still prints: its digits fill the mask's zeros in turn.
    const QString title = bandXml(QStringLiteral("TfrxReportTitle"), QStringLiteral("Title1"), 0, 60,
                                  memoXml(QStringLiteral("Odd"), QStringLiteral("[NoSuchFunction(1)]")) +
                                      memoXml(QStringLiteral("Var"), QStringLiteral("a [NoSuchVariable] b"), 0, 20) +
                                      memoXml(QStringLiteral("Inn"), QStringLiteral("[FormatMaskText('00.000.000/0000-00;0;_', '12345678000190')]"), 0, 40));
    const auto p = prepare(title + dataBand(memoXml(QStringLiteral("N"), field("NAME"))));
    const std::vector<QString> expected = {QStringLiteral("12.345.678/0001-90"), QStringLiteral("Хлеб"), QStringLiteral("Соль"),
                                           QStringLiteral("Молоко")};
    EXPECT_EQ(texts(p.pages.pages.at(0)), expected);
    EXPECT_EQ(p.unsupported, (QStringList{QStringLiteral("Odd: unknown function NOSUCHFUNCTION"),
                                          QStringLiteral("Var: unknown name NoSuchVariable")}));
}

TEST(Behaviour, BandFilterPrintsOnlyTheRowsItLetsThrough)
{
    // Соль has quantity 0 and fails the filter, so Line gives Молоко the number 2 rather than 3,
    // COUNT is 2 and SUM is 2 + 1 = 3: skipped rows reach neither the numbering nor the totals.
    const QString bands =
        bandXml(QStringLiteral("TfrxHeader"), QStringLiteral("Header1"), 60, 20, memoXml(QStringLiteral("H"), QStringLiteral("Товар"))) +
        dataBand(memoXml(QStringLiteral("N"), QStringLiteral("[Line]. ") + field("NAME")), QStringLiteral("Filter=\"&#60;D.&#34;QTY&#34;&#62; &#62; 0\"")) +
        bandXml(QStringLiteral("TfrxFooter"), QStringLiteral("Footer1"), 140, 20,
                memoXml(QStringLiteral("F"), QStringLiteral("[COUNT(Data1)] [SUM(<D.\"QTY\">,Data1)]")));
    EXPECT_EQ(texts(prepare(bands).pages.pages.at(0)),
              (std::vector<QString>{QStringLiteral("Товар"), QStringLiteral("1. Хлеб"), QStringLiteral("2. Молоко"), QStringLiteral("2 3")}));
    // Nothing passes: no header, no footer.
    const QString none = QString(bands).replace(QStringLiteral("&#62; 0"), QStringLiteral("&#62; 100"));
    // The largest quantity is 2, so no row passes 100. at(0) still expects a page, one without
    // texts.
    EXPECT_TRUE(texts(prepare(none).pages.pages.at(0)).empty());
}

TEST(Behaviour, QrCodeIsDrawnAsSquareModules)
{
    const QString obj = QStringLiteral("<TfrxBarcode2DView Name=\"Qr\" Left=\"10\" Top=\"0\" Width=\"120\" Height=\"80\" BarType=\"bcCodeQR\" "
                                       "Expression=\"&#60;D.&#34;NAME&#34;&#62;\" BarProperties.ErrorLevels=\"ecL\"/>");
    // The longest name takes 12 bytes in UTF-8, within the 17 that a version 1 code holds at level
    // L, so the symbol has the same size for each row.
    const auto p = prepare(dataBand(obj, {}, 90));
    EXPECT_TRUE(p.unsupported.isEmpty()) << p.unsupported.join(QLatin1Char('\n')).toStdString();
    const auto &page = p.pages.pages.at(0);
    ASSERT_EQ(page.items.size(), 3u);
    for (const auto &it : page.items) {
        ASSERT_EQ(it.kind, PreparedItem::Bars);
        ASSERT_TRUE(it.picture && !it.picture->bars.empty());
        // 21 modules a side (version 1) fill the shorter side of the box.
        double right = 0, bottom = 0, module = 1e9;
        // Finder patterns touch the right edge at the top and the bottom edge at the left, so the
        // furthest bar edges give the full side of the symbol. The lowest bar is one module high,
        // 80 / 21 = 3.81.
        for (const auto &b : it.picture->bars) {
            right = std::max(right, b.right());
            bottom = std::max(bottom, b.bottom());
            module = std::min(module, b.height());
        }
        EXPECT_NEAR(bottom, 80, 0.01);
        EXPECT_NEAR(right, bottom, 0.01) << "square";
        EXPECT_NEAR(module, 80.0 / 21, 0.01);
    }
}

TEST(Behaviour, ScriptSubsetRunsAndTheRestIsListed)
{
    QTemporaryDir dir;
    QImage logo(8, 4, QImage::Format_RGB32);
    logo.fill(Qt::blue);
    ASSERT_TRUE(logo.save(dir.filePath(QStringLiteral("logo.png"))));
    // Visible lasts from row to row: the 0 of Соль hides Qty, so the other branch must set True
    // again before Молоко prints x1. Set leaves the latest name in Last, which is why the note in
    // the summary says Молоко. The final block hides Hidden and loads the logo, of whose drive C
    // path only logo.png counts. The loop and SaveToFile are outside the subset and must be
    // listed, not run; the loop would never end.
    const QString code = QStringLiteral(
        "var Total: Extended;\n"
        "procedure Data1OnAfterData(Sender: TfrxComponent);\n"
        "begin\n"
        "  if <D.\"QTY\"> = 0 then\n"
        "    Qty.Visible := False\n"
        "  else begin\n"
        "    Qty.Visible := True;\n"
        "    Qty.Text := 'x' + IntToStr(<D.\"QTY\">);\n"
        "  end;\n"
        "  Set('Last', <D.\"NAME\">);\n"
        "end;\n"
        "procedure NoteOnBeforePrint(Sender: TfrxComponent);\n"
        "begin\n"
        "  Note.Memo.Text := 'последний: [Last]';\n"
        "  Report.Variables['Shop'] := 'Лавка';\n"
        "  while True do Total := Total + 1;\n"
        "  SaveToFile('c:\\out.txt');\n"
        "end;\n"
        "begin\n"
        "  Logo.Picture.LoadFromFile('C:\\Program Files\\Shop\\logo.png');\n"
        "  Hidden.Visible := False;\n"
        "end.");
    // Shop is assigned just before Note prints, and ShopName comes after Note in the same band, so
    // it already finds the value.
    const QString bands =
        bandXml(QStringLiteral("TfrxReportTitle"), QStringLiteral("Title1"), 0, 40,
                QStringLiteral("<TfrxPictureView Name=\"Logo\" Width=\"40\" Height=\"20\"/>") +
                    memoXml(QStringLiteral("Hidden"), QStringLiteral("не видно"), 100, 0)) +
        dataBand(memoXml(QStringLiteral("N"), field("NAME")) + memoXml(QStringLiteral("Qty"), field("QTY"), 300, 0, 100),
                 QStringLiteral("OnAfterData=\"Data1OnAfterData\"")) +
        bandXml(QStringLiteral("TfrxReportSummary"), QStringLiteral("Summary1"), 200, 40,
                memoXml(QStringLiteral("Note"), QStringLiteral("?"), 0, 0, 300, 20, QStringLiteral("OnBeforePrint=\"NoteOnBeforePrint\"")) +
                    memoXml(QStringLiteral("ShopName"), QStringLiteral("[Shop]"), 0, 20));
    const auto p = prepare(bands, script(code) + QStringLiteral(" "), dir.path());
    const auto &page = p.pages.pages.at(0);
    const std::vector<QString> expected = {QStringLiteral("Хлеб"), QStringLiteral("x2"), QStringLiteral("Соль"), QStringLiteral("Молоко"),
                                           QStringLiteral("x1"), QStringLiteral("последний: Молоко"), QStringLiteral("Лавка")};
    EXPECT_EQ(texts(page), expected);
    // The expected texts include no picture, so the image item is looked for by its kind. PNG is
    // lossless, which allows an exact comparison of the pixel.
    const PreparedItem *logoItem = nullptr;
    for (const auto &it : page.items) {
        if (it.kind == PreparedItem::Image)
            logoItem = &it;
    }
    ASSERT_NE(logoItem, nullptr);
    EXPECT_EQ(logoItem->picture->image.pixelColor(0, 0), QColor(Qt::blue)) << "a picture beside the template, by its name";
    EXPECT_EQ(p.unsupported, (QStringList{QStringLiteral("script: noteonbeforeprint: while True do Total := Total + 1"),
                                          QStringLiteral("script: noteonbeforeprint: SaveToFile('c:\\out.txt')")}))
        << p.unsupported.join(QLatin1Char('\n')).toStdString();
}

TEST(Behaviour, HighlightsChangeTheLookOfRowsTheirConditionHolds)
{
    // The single form: a zero quantity in bold on red; what the designer leaves out of the font is red Arial 10.
    const QString single = memoXml(QStringLiteral("Qty"), field("QTY"), 0, 0, 100, 20,
                                   QStringLiteral("Font.Name=\"Tahoma\" Highlight.Condition=\"Value = 0\" Highlight.Font.Style=\"1\" "
                                                  "Highlight.Fill.BackColor=\"255\" Highlight.ApplyFrame=\"True\" Highlight.Frame.Typ=\"15\""));
    // The list form: even rows on green, and a row hidden by its highlight.
    const QString list = QStringLiteral("<TfrxMemoView Name=\"N\" Left=\"200\" Width=\"200\" Height=\"20\" Text=\"[D.&#34;NAME&#34;]\">"
                                        "<Highlights><item Condition=\"&#60;Line#&#62; mod 2 = 0\" ApplyFont=\"False\" Fill.BackColor=\"32768\"/>"
                                        "<item Condition=\"&#60;D.&#34;PRICE&#34;&#62; &#62; 50\" Visible=\"False\"/></Highlights></TfrxMemoView>");
    // Соль is row 2 and gets the green fill; Молоко costs 80 and loses its name but keeps its
    // quantity, so five of six texts remain.
    const auto p = prepare(dataBand(single + list));
    EXPECT_TRUE(p.unsupported.isEmpty()) << p.unsupported.join(QLatin1Char('\n')).toStdString();
    const auto &page = p.pages.pages.at(0);
    EXPECT_EQ(texts(page), (std::vector<QString>{QStringLiteral("2"), QStringLiteral("Хлеб"), QStringLiteral("0"), QStringLiteral("Соль"),
                                                 QStringLiteral("1")}));
    const ItemStyle &plain = findText(page, QStringLiteral("2"))->style();
    EXPECT_EQ(plain.font.family, QStringLiteral("Tahoma"));
    EXPECT_FALSE(plain.fill.isValid());
    const ItemStyle &zero = findText(page, QStringLiteral("0"))->style();
    EXPECT_EQ(zero.font.family, QStringLiteral("Arial"));
    EXPECT_EQ(zero.font.style, 1);
    EXPECT_EQ(zero.font.color, QColor(Qt::red));
    // Colours are stored with red in the low byte: 255 is pure red, and 32768, which is 128 * 256,
    // is the green checked below.
    EXPECT_EQ(zero.fill, QColor(255, 0, 0));
    EXPECT_EQ(zero.frame.sides, 15);
    EXPECT_FALSE(findText(page, QStringLiteral("Хлеб"))->style().fill.isValid());
    const ItemStyle &even = findText(page, QStringLiteral("Соль"))->style();
    EXPECT_EQ(even.fill, QColor(0, 128, 0));
    EXPECT_EQ(even.font.color, QColor(Qt::black)) << "ApplyFont off keeps the memo's font";
}

TEST(Behaviour, SubreportPrintsItsPageInItsBoxAndTheBandGrows)
{
    // The subreport's box starts 20 down and is 20 high in a band of 40, too small for what its
    // page prints: a title and three rows of 20 each, 80 in all. The band has to grow from 40 to
    // 100, which moves the summary down.
    const QString parent =
        bandXml(QStringLiteral("TfrxReportTitle"), QStringLiteral("Title1"), 0, 40,
                memoXml(QStringLiteral("T"), QStringLiteral("Остатки")) +
                    QStringLiteral("<TfrxSubreport Name=\"Sub\" Left=\"100\" Top=\"20\" Width=\"300\" Height=\"20\" Page=\"Page2\"/>")) +
        bandXml(QStringLiteral("TfrxReportSummary"), QStringLiteral("Summary1"), 100, 20, memoXml(QStringLiteral("E"), QStringLiteral("Конец")));
    // The page comes out of pageXml as Page1, so it is renamed to the name the subreport's Page
    // attribute gives.
    const QString body = pageXml(bandXml(QStringLiteral("TfrxReportTitle"), QStringLiteral("SubTitle"), 0, 20, memoXml(QStringLiteral("ST"), QStringLiteral("Товары"))) +
                                 dataBand(memoXml(QStringLiteral("N"), field("NAME"), 10)))
                             .replace(QStringLiteral("Name=\"Page1\""), QStringLiteral("Name=\"Page2\""));
    static const TableDataset ds = goods();
    Report r;
    r.setTemplate(readTemplate(templateXml(pageXml(parent) + body)));
    r.setDataset(QStringLiteral("D"), &ds);
    const PreparedReport p = r.prepare();
    EXPECT_TRUE(r.unsupported().isEmpty()) << r.unsupported().join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(p.pages.size(), 1u) << "the subreport's page prints only in its box";
    const auto &page = p.pages[0];
    EXPECT_EQ(texts(page), (std::vector<QString>{QStringLiteral("Остатки"), QStringLiteral("Товары"), QStringLiteral("Хлеб"),
                                                 QStringLiteral("Соль"), QStringLiteral("Молоко"), QStringLiteral("Конец")}));
    const PreparedItem *sugar = findText(page, QStringLiteral("Соль"));
    EXPECT_NEAR(sugar->rect.left(), kLeft + 100 + 10, 0.01);
    EXPECT_NEAR(sugar->rect.top(), kTop + 20 + 20 + 20, 0.01);
    // The title grew to hold the subreport's title and three rows; the summary follows it.
    EXPECT_NEAR(findText(page, QStringLiteral("Конец"))->rect.top(), kTop + 20 + 80, 0.01);

    // A subreport of its own page, or of one that is not there, is listed and prints nothing.
    const QString self = QString(pageXml(parent)).replace(QStringLiteral("Page=\"Page2\""), QStringLiteral("Page=\"Page1\""));
    // Printing the page inside itself would never end, so the box stays empty while the memos
    // around it still print.
    Report looped;
    looped.setTemplate(readTemplate(templateXml(self)));
    EXPECT_EQ(texts(looped.prepare().pages.at(0)), (std::vector<QString>{QStringLiteral("Остатки"), QStringLiteral("Конец")}));
    EXPECT_EQ(looped.unsupported(), QStringList{QStringLiteral("Sub: no page Page1 to print")});
}

// A parent of the child's own making, in the child's folder.
void writeTemplate(const QString &path, const QByteArray &xml)
{
    // The file is closed when f goes out of scope, so its content is on disk before a test loads
    // it.
    QFile f(path);
    // ASSERT_TRUE needs a function that returns void and leaves only this one; the calling test
    // goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(xml);
}

QByteArray childXml(const QString &parent, const QString &content)
{
    // The parent is escaped as attribute text, while content is inserted as raw XML and must be
    // well formed already.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<inherited ParentReport=\"%1\">%2</inherited>")
        .arg(parent.toHtmlEscaped(), content)
        .toUtf8();
}

TEST(Behaviour, InheritedTemplateChangesAndExtendsItsParentByName)
{
    QTemporaryDir dir;
    // Head stands in Title1, yet the child overrides it directly under Page1, so objects are
    // matched by name and not by nesting. Extra is new and joins Title1 after the parent's own
    // memos. The item with InheritedName keeps the parent's value for Shop, while City is added.
    const QString bands = bandXml(QStringLiteral("TfrxReportTitle"), QStringLiteral("Title1"), 0, 40,
                                  memoXml(QStringLiteral("Head"), QStringLiteral("Основание")) +
                                      memoXml(QStringLiteral("Keep"), QStringLiteral("Остаётся\nдве строки"), 300)) +
                          dataBand(memoXml(QStringLiteral("N"), field("NAME")));
    writeTemplate(dir.filePath(QStringLiteral("base.fr3")),
                  templateXml(QStringLiteral("<Variables><item Name=\"Shop\" Value=\"'Лавка'\"/></Variables>") + pageXml(bands)));
    // The designer writes the parent's path as it was on the author's machine.
    writeTemplate(dir.filePath(QStringLiteral("child.fr3")),
                  childXml(QStringLiteral("C:\\Отчёты\\base.fr3"),
                           QStringLiteral("<Variables><item InheritedName=\"Shop\"/><item Name=\"City\" Value=\"'Тверь'\"/></Variables>"
                                          "<inherited Name=\"Page1\"><inherited Name=\"Head\" Text=\"Наследник\"/>"
                                          "<inherited Name=\"Title1\">%1</inherited></inherited>")
                               .arg(memoXml(QStringLiteral("Extra"), QStringLiteral("[Shop], [City]"), 0, 20))));
    static const TableDataset ds = goods();
    Report r;
    // Loading from a file gives the template a folder; of the parent's path on drive C only
    // base.fr3 is used, and it is looked up beside child.fr3.
    r.loadFromFile(dir.filePath(QStringLiteral("child.fr3")));
    r.setDataset(QStringLiteral("D"), &ds);
    const PreparedReport p = r.prepare();
    EXPECT_TRUE(r.unsupported().isEmpty()) << r.unsupported().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(texts(p.pages.at(0)), (std::vector<QString>{QStringLiteral("Наследник"), QStringLiteral("Остаётся\nдве строки"),
                                                          QStringLiteral("Лавка, Тверь"), QStringLiteral("Хлеб"), QStringLiteral("Соль"),
                                                          QStringLiteral("Молоко")}));
}

TEST(Behaviour, InheritedTemplateRefusesLoopsMissingParentsAndPathsOutOfItsFolder)
{
    QTemporaryDir dir;
    const QString forms = dir.filePath(QStringLiteral("forms"));
    ASSERT_TRUE(QDir().mkpath(forms));
    // outside.fr3 is a readable template that does exist, one folder up, so up.fr3 is refused for
    // where its parent lies and not for what the parent holds.
    const QByteArray page = templateXml(pageXml({}));
    writeTemplate(dir.filePath(QStringLiteral("outside.fr3")), page);
    writeTemplate(forms + QStringLiteral("/a.fr3"), childXml(QStringLiteral("b.fr3"), {}));
    writeTemplate(forms + QStringLiteral("/b.fr3"), childXml(QStringLiteral("a.fr3"), {}));
    writeTemplate(forms + QStringLiteral("/self.fr3"), childXml(QStringLiteral("self.fr3"), {}));
    writeTemplate(forms + QStringLiteral("/up.fr3"), childXml(QStringLiteral("../outside.fr3"), {}));
    writeTemplate(forms + QStringLiteral("/missing.fr3"), childXml(QStringLiteral("none.fr3"), {}));
    writeTemplate(forms + QStringLiteral("/dots.fr3"), childXml(QStringLiteral("forms\\.."), {}));
    // Loading a.fr3 leads to b.fr3, which names a.fr3 again, so b.fr3 is the one in the message.
    // The messages about a parent not beside the template go on with the folder, which differs
    // from run to run, hence the comparison of beginnings only. The last parent path ends in two
    // dots, which leaves no file name to look for.
    const struct {
        const char *file;
        const char *error;
    } cases[] = {
        {"a.fr3", "the template inherits from itself through b.fr3"},
        {"self.fr3", "the template inherits from itself through self.fr3"},
        {"up.fr3", "the parent template outside.fr3 is not beside the template in "},
        {"missing.fr3", "the parent template none.fr3 is not beside the template in "},
        {"dots.fr3", "the template inherits from \"forms\\..\", which names no file"},
    };
    for (const auto &c : cases) {
        // ADD_FAILURE records the failure and goes on, so one template that is read by mistake
        // does not keep the other cases from running.
        try {
            loadTemplate(forms + QLatin1Char('/') + QLatin1String(c.file));
            ADD_FAILURE() << c.file << " was read";
        } catch (const TemplateError &e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QString::fromUtf8(c.error))) << c.file << ": " << e.what();
        }
    }
    // Read from bytes there is no folder to look in.
    EXPECT_THROW(readTemplate(childXml(QStringLiteral("a.fr3"), {})), TemplateError);
}

} // namespace
} // namespace velmar::reporting
