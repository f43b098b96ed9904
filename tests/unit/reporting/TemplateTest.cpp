/*
 * Feeds hand-built report templates to readTemplate and checks the Template it returns: pages, the
 * bands on each page, the objects on each band, and the list of things left out. The XML is nested
 * from the inside: memos go into bands, bands into a page, the page into the report. Other cases
 * check that unusable input ends in a TemplateError, and that lists and pictures stored as hex of
 * a binary property stream are decoded. The tests share no state.
 */
#include "Fixtures.h"

#include "reporting/Template.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

namespace velmar::reporting {
namespace {

using namespace test;

TEST(TemplateReader, ReadsTheTrapsOfRealFiles)
{
    // Comma decimals, lower-case booleans, a line break in a memo, bands written out of their order,
    // a byte of the author's code page inside UTF-8, and a designer's dump after the root.
    QByteArray xml = templateXml(
        pageXml(bandXml(QStringLiteral("TfrxPageFooter"), QStringLiteral("Footer1"), 500, 20,
                        memoXml(QStringLiteral("M3"), QStringLiteral("низ"))) +
                    QStringLiteral("<TfrxMasterData Name=\"Data1\" Top=\"120,25\" Height=\"18,9\" Stretched=\"true\" "
                                   "DataSetName=\"frxDBDocum\" RowCount=\"0\">"
                                   "<TfrxMemoView Name=\"M1\" Left=\"3,77953\" Top=\"0\" Width=\"1,5E2\" Height=\"18,9\" "
                                   "Font.Height=\"-16\" Font.Style=\"1\" Font.Color=\"255\" Frame.Typ=\"15\" "
                                   "Frame.Width=\"0,5\" HAlign=\"haRight\" WordWrap=\"False\" Text=\"a&#13;&#10;b&#34;\"/>"
                                   "</TfrxMasterData>") +
                    bandXml(QStringLiteral("TfrxReportTitle"), QStringLiteral("Title1"), 20, 30,
                            memoXml(QStringLiteral("M2"), QStringLiteral("AUTHOR"))),
                297, QStringLiteral("Orientation=\"poLandscape\"")));
    // Done on the finished byte array because these four bytes are not valid UTF-8 and could not
    // pass through a QString. The placeholder is plain ASCII, so it is found unchanged in the
    // output.
    xml.replace("AUTHOR", "\xCF\xE5\xF2\xF0");                  // "Петр" in windows-1251
    xml += "\r\n[Designer]\r\nLeft=10\r\n<not xml at all";

    const Template t = readTemplate(xml);
    ASSERT_EQ(t.pages.size(), 1u);
    const PageDef &p = t.pages[0];
    EXPECT_TRUE(p.landscape);
    ASSERT_EQ(p.bands.size(), 3u);
    // The XML holds the footer (Top 500), then the data band (120.25), then the title (20). The
    // expected order is the reverse, which agrees with both rising Top and the order of printing.
    EXPECT_EQ(p.bands[0].kind, BandKind::ReportTitle);
    EXPECT_EQ(p.bands[1].kind, BandKind::MasterData);
    EXPECT_EQ(p.bands[2].kind, BandKind::PageFooter);
    const BandDef &data = p.bands[1];
    EXPECT_TRUE(data.stretched);
    EXPECT_DOUBLE_EQ(data.height, 18.9);
    const ObjectDef &m = data.objects.at(0);
    EXPECT_DOUBLE_EQ(m.rect.left(), 3.77953);
    // "1,5E2" joins a decimal comma with an exponent: 1.5 * 100 = 150.
    EXPECT_DOUBLE_EQ(m.rect.width(), 150);
    // The CR LF pair comes back as a single line feed. The XML writes it as character references,
    // because the parser would turn a literal line break in an attribute into a space.
    EXPECT_EQ(m.text, QStringLiteral("a\nb\""));
    // A negative Font.Height is a size in pixels: 16 * 72 / 96 = 12 points.
    EXPECT_DOUBLE_EQ(m.font.sizePt, 12);
    EXPECT_EQ(m.font.style, 1);
    EXPECT_EQ(m.font.color, QColor(255, 0, 0));
    EXPECT_EQ(m.frame.sides, 15);
    EXPECT_DOUBLE_EQ(m.frame.width, 0.5);
    EXPECT_EQ(m.hAlign, 2);
    EXPECT_FALSE(m.wordWrap);
    EXPECT_EQ(p.bands[0].objects.at(0).text, QStringLiteral("Петр"));
    EXPECT_TRUE(t.unsupported.isEmpty()) << t.unsupported.join(QLatin1Char('\n')).toStdString();
}

TEST(TemplateReader, ListsWhatItLeavesOutOnce)
{
    const QString bands = bandXml(QStringLiteral("TfrxMasterData"), QStringLiteral("Data1"), 100, 20,
                                  memoXml(QStringLiteral("M1"), QStringLiteral("ok")) +
                                      QStringLiteral("<TfrxChartView Name=\"Chart1\" Left=\"0\" Top=\"0\" Width=\"10\" Height=\"10\"/>"
                                                     "<TfrxChartView Name=\"Chart1\"/>") +
                                      memoXml(QStringLiteral("M2"), QStringLiteral("z"), 0, 0, 10, 10,
                                              QStringLiteral("Highlight.Condition=\"&#60;Line#&#62; mod 2 = 0\" "
                                                             "OnBeforePrint=\"M2OnBeforePrint\" OnAfterPrint=\"M2After\" "
                                                             "FillGap=\"0\" Hyperlink.Kind=\"hkURL\" Frame.LeftLine.Style=\"fsDot\"")) +
                                      memoXml(QStringLiteral("M3"), QStringLiteral("z"), 0, 0, 10, 10,
                                              QStringLiteral("OnBeforePrint=\"Missing\"")),
                                  QStringLiteral("RowCount=\"1\""));
    // Designer-only properties and a script of comments and supported statements are not listed;
    // a statement outside the subset, an event it does not run and a missing procedure are.
    const QString script = QStringLiteral("{ made by the designer }&#13;&#10;procedure M2OnBeforePrint(Sender: TfrxComponent);&#13;&#10;"
                                          "begin&#13;&#10;  // hide when empty&#13;&#10;  M2.Visible := &#60;Line&#62; &#62; 1;&#13;&#10;"
                                          "  Engine.NewPage;&#13;&#10;end;&#13;&#10;begin&#13;&#10;end.");
    // The script travels in an attribute, so its line breaks must be character references. Plain
    // breaks would become spaces, and the // comment would swallow the statements behind it.
    const Template t = readTemplate(templateXml(pageXml(bands), QStringLiteral("ScriptText.Text=\"%1\"").arg(script)));
    // The whole list is compared, order included. Two Chart1 elements give one entry, and
    // procedure names appear in lower case. M2After has no procedure either, but it is listed as
    // an unsupported event and not as a missing procedure.
    EXPECT_EQ(t.unsupported, (QStringList{QStringLiteral("Chart1: object TfrxChartView"),
                                          QStringLiteral("M2: OnAfterPrint (script)"),
                                          QStringLiteral("script: m2onbeforeprint: Engine.NewPage"),
                                          QStringLiteral("M3: OnBeforePrint: no procedure missing in the script")}))
        << t.unsupported.join(QLatin1Char('\n')).toStdString();
    for (const char *comment : {"begin&#13;&#10;&#13;&#10;end.", "// nothing&#13;&#10;begin { here } end.", "(* old *)"}) {
        const Template empty = readTemplate(templateXml(pageXml(QString()), QStringLiteral("ScriptText.Text=\"%1\"").arg(QLatin1String(comment))));
        EXPECT_TRUE(empty.unsupported.isEmpty()) << comment;
    }
    // The band has five child elements: the two charts are dropped and the three memos stay.
    ASSERT_EQ(t.pages[0].bands[0].objects.size(), 3u);
}

TEST(TemplateReader, BrokenFilesGiveAClearError)
{
    const struct {
        const char *what;
        QByteArray data;
    } cases[] = {
        {"empty", QByteArray()},
        {"an INI file", QByteArray("[Form]\r\nLeft=1\r\n")},
        {"cut short", templateXml(pageXml(QString())).left(60)},
        {"another XML", QByteArray("<?xml version=\"1.0\"?><blanks><b/></blanks>")},
        {"no page", templateXml(QString())},
        {"bad nesting", QByteArray("<TfrxReport><TfrxReportPage Name=\"P\"></TfrxReport>")},
    };
    for (const auto &c : cases) {
        // The try block is written out because the message is checked as well as the type. An
        // exception of another type is not caught here and fails the test.
        try {
            readTemplate(c.data);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const TemplateError &e) {
            EXPECT_GT(std::strlen(e.what()), 10u) << c.what;
        }
    }
    EXPECT_THROW(loadTemplate(QStringLiteral("/nonexistent/Отчет.fr3")), TemplateError);
}

// A Delphi property stream: a name, a list of strings, the end.
QByteArray propStream(const QByteArray &name, const QList<QByteArray> &items)
{
    // Lengths are single bytes, so a name or an item may hold at most 255 bytes. An item "abc"
    // becomes 06 03 61 62 63.
    QByteArray b;
    b.append(char(name.size())).append(name).append(char(0x01));
    for (const auto &item : items)
        b.append(char(0x06)).append(char(item.size())).append(item);
    b.append(char(0));
    return b;
}

TEST(TemplateReader, ReadsTheOlderBinaryListsAndEmbeddedPictures)
{
    QByteArray blob;
    // A property whose value is not a list stands first, so the reader must step over it correctly
    // to find the two lists.
    blob.append(char(4)).append("Left").append(char(0x03)).append(char(0x10)).append(char(0x01));
    blob += propStream("Datasets", {" DataSet=\"frxDB\" DataSetName=\"frxDBDocum\""});
    // The first item has no Value and its name starts with a space; it is a heading, and only Shop
    // is expected among the variables.
    blob += propStream("Variables", {" Name=\" Category\"", " Name=\"Shop\" Value=\"'It''s'\""});
    blob.append(char(0));

    QImage img(4, 3, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    QByteArray picture = char(10) + QByteArray("TPNGObject") + png;
    QByteArray prop = char(4) + QByteArray("Data") + char(0x0A);
    // The count covers the class name too: 1 length byte + 10 letters + the PNG bytes. It is
    // copied in the machine's own byte order, which is little-endian on x86.
    const quint32 len = static_cast<quint32>(picture.size());
    prop.append(reinterpret_cast<const char *>(&len), 4);
    prop += picture;

    const QString bands = bandXml(QStringLiteral("TfrxReportTitle"), QStringLiteral("T"), 0, 40,
                                  QStringLiteral("<TfrxPictureView Name=\"Pic\" Width=\"40\" Height=\"30\" Picture.PropData=\"%1\"/>")
                                      .arg(QString::fromLatin1(prop.toHex().toUpper())));
    const Template t = readTemplate(templateXml(pageXml(bands), QStringLiteral("PropData=\"%1\"").arg(QString::fromLatin1(blob.toHex()))));
    EXPECT_EQ(t.datasets, QStringList{QStringLiteral("frxDBDocum")});
    ASSERT_EQ(t.variables.size(), 1u);
    EXPECT_EQ(t.variables[0].name, QStringLiteral("Shop"));
    EXPECT_EQ(t.variables[0].expression, QStringLiteral("'It''s'"));
    const QImage read = t.pages[0].bands[0].objects.at(0).picture;
    ASSERT_FALSE(read.isNull());
    EXPECT_EQ(read.size(), QSize(4, 3));
    EXPECT_EQ(read.pixelColor(1, 1), QColor(Qt::red));
}

} // namespace
} // namespace velmar::reporting
