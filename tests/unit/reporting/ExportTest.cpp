/*
 * Lays out small reports, writes them as PDF, PNG, JPEG, HTML, RTF and the stream format of
 * prepared pages, then reads the results back and looks for the content that went in. The two
 * builders compose template XML with the shared fixtures, bind a static data set and return
 * prepared pages, which the tests hand to the exporters. The PDF and bar code checks start the
 * external programs pdftotext and zbarimg and need them installed; the other checks read the
 * output with Qt. Files go to a temporary directory that is removed when its test ends.
 */
#include "Fixtures.h"

#include "reporting/Export.h"
#include "reporting/Expression.h"
#include "reporting/Report.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace velmar::reporting {
namespace {

using namespace test;

// Gives back standard output as text. A program that could not be started or takes longer than a
// minute yields a marker naming it, so the failed comparison in the caller shows the cause.
QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return QStringLiteral("<%1 did not finish>").arg(program);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A file that cannot be opened reads as an empty string, which makes the caller's content checks
// fail instead of stopping the test.
QString readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// One title, two rows and a footer on an A4 page. The amounts get their format in two ways: the
// row's from DisplayFormat attributes, the total's from the #n suffix inside the memo text. The
// line object gives the RTF test a shape to look for.
PreparedReport filledInvoice()
{
    const QString bands =
        bandXml(QStringLiteral("TfrxReportTitle"), QStringLiteral("T"), 0, 40,
                memoXml(QStringLiteral("Title"), QStringLiteral("Накладная № [DocumID]"), 0, 0, 400, 30,
                        QStringLiteral("Font.Height=\"-21\" Font.Style=\"1\""))) +
        bandXml(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 50, 20,
                memoXml(QStringLiteral("Name"), QStringLiteral("[frxDBDocum.\"VGOODSNAME\"]"), 0, 0, 400, 20,
                        QStringLiteral("Frame.Typ=\"15\"")) +
                    memoXml(QStringLiteral("Sum"), QStringLiteral("[frxDBDocum.\"VSUMM\"]"), 400, 0, 150, 20,
                            QStringLiteral("HAlign=\"haRight\" DisplayFormat.Kind=\"fkNumeric\" DisplayFormat.FormatStr=\"#,##0.00\"")),
                QStringLiteral("DataSetName=\"frxDBDocum\"")) +
        bandXml(QStringLiteral("TfrxFooter"), QStringLiteral("Footer1"), 80, 20,
                memoXml(QStringLiteral("Total"), QStringLiteral("Итого: [SUM(<frxDBDocum.\"VSUMM\">) #n%2.2n]"), 0, 0, 550, 20,
                        QStringLiteral("HAlign=\"haRight\"")) +
                    QStringLiteral("<TfrxLineView Name=\"Line1\" Left=\"0\" Top=\"0\" Width=\"550\" Height=\"0\" Frame.Typ=\"4\"/>"));
    static TableDataset ds({QStringLiteral("VGOODSNAME"), QStringLiteral("VSUMM")});
    // The data set is static and more than one test calls this function. Without emptying it, a
    // second call in the same process would print four rows and a total of 331,00.
    ds.clear();
    ds.addRow({QStringLiteral("Молоко «Весёлое»"), 120.5});
    ds.addRow({QStringLiteral("Хлеб"), 45.0});
    Report r;
    r.setTemplate(readTemplate(templateXml(pageXml(bands))));
    r.setDataset(QStringLiteral("frxDBDocum"), &ds);
    r.setVariable(QStringLiteral("DocumID"), QStringLiteral("42"));
    return r.prepare();
}

// A 30 × 20 mm page without margins, filled by one band. The code reaches the bar code through the
// data set and an expression, so it can be any text without being escaped for XML.
PreparedReport label(const QString &barType, const QString &code)
{
    const QString bands = bandXml(
        QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 0, 20 * kPxPerMm,
        memoXml(QStringLiteral("Name"), QStringLiteral("[frxDBDocum.\"VGOODSNAME\"]"), 0, 0, 30 * kPxPerMm, 14,
                QStringLiteral("Font.Height=\"-9\"")) +
            QStringLiteral("<TfrxBarCodeView Name=\"BarCode1\" Left=\"0\" Top=\"14\" Width=\"%1\" Height=\"50\" "
                           "BarType=\"%2\" Expression=\"&#60;frxDBDocum.&#34;VBARCODE&#34;&#62;\" Font.Height=\"-9\"/>")
                .arg(30 * kPxPerMm)
                .arg(barType),
        QStringLiteral("DataSetName=\"frxDBDocum\""));
    static TableDataset ds({QStringLiteral("VGOODSNAME"), QStringLiteral("VBARCODE")});
    ds.clear();
    ds.addRow({QStringLiteral("Сыр"), code});
    Report r;
    r.setTemplate(readTemplate(templateXml(
        QStringLiteral("<TfrxReportPage Name=\"Page1\" PaperWidth=\"30\" PaperHeight=\"20\" LeftMargin=\"0\" RightMargin=\"0\" "
                       "TopMargin=\"0\" BottomMargin=\"0\">%1</TfrxReportPage>")
            .arg(bands))));
    r.setDataset(QStringLiteral("frxDBDocum"), &ds);
    return r.prepare();
}

TEST(Export, PdfReadsBackAsTheUserSeesIt)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("накладная.pdf"));
    exportPdf(filledInvoice(), pdf, QStringLiteral("Накладная"));
    // With -layout the words of a printed line stay together, and "-" sends the text to standard
    // output, where run picks it up.
    const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    for (const QString &expected : {QStringLiteral("Накладная № 42"), QStringLiteral("Молоко «Весёлое»"),
                                    QStringLiteral("120,50"), QStringLiteral("Итого: 165,50")}) {
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << " not in:\n" << text.toStdString();
    }
}

TEST(Export, LabelBarcodesDecodeFromThePicture)
{
    // The second EAN-13 case has 12 digits and expects the check digit to be added: 24 from the
    // odd places plus 3 × 31 from the even ones is 117, and 3 more reach 120.
    const struct {
        const char *type, *code, *decoded;
    } cases[] = {
        {"bcCodeEAN13", "4601234567893", "EAN-13:4601234567893"},
        {"bcCodeEAN13", "460123456789", "EAN-13:4601234567893"},
        {"bcCode128", "VM-000123", "CODE-128:VM-000123"},
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        const PreparedReport r = label(QString::fromLatin1(c.type), QString::fromLatin1(c.code));
        ASSERT_EQ(r.pages.size(), 1u);
        const QString png = dir.filePath(QStringLiteral("label.png"));
        // A report of one page keeps the given file name unchanged. Each case overwrites the same
        // picture, so it has to be decoded before the loop goes on.
        ASSERT_EQ(exportImages(r, png, "PNG", 600), QStringList{png});
        EXPECT_EQ(run(QStringLiteral("zbarimg"), {QStringLiteral("-q"), png}).trimmed(), QString::fromLatin1(c.decoded))
            << c.type << " " << c.code;
    }
    // A code that does not fit its kind is listed and printed as text.
    const PreparedReport text = label(QStringLiteral("bcCodeEAN13"), QStringLiteral("12AB"));
    EXPECT_NE(findText(text.pages.at(0), QStringLiteral("12AB")), nullptr);
}

TEST(Export, HtmlRtfImagesAndOurOwnFileKeepTheContent)
{
    QTemporaryDir dir;
    const PreparedReport invoice = filledInvoice();
    const PreparedReport lbl = label(QStringLiteral("bcCodeEAN13"), QStringLiteral("4601234567893"));

    const QString html = dir.filePath(QStringLiteral("price.html"));
    const QStringList htmlFiles = exportHtml(lbl, html);
    // The page itself and one picture, the bar code; the name stays text inside the HTML.
    ASSERT_EQ(htmlFiles.size(), 2);
    EXPECT_TRUE(htmlFiles[1].endsWith(QLatin1String("price_files/img1.png")));
    EXPECT_FALSE(QImage(htmlFiles[1]).isNull());
    const QString page = readAll(html);
    EXPECT_TRUE(page.contains(QStringLiteral(">Сыр</div>")));
    EXPECT_TRUE(page.contains(QLatin1String("src=\"price_files/img1.png\"")));
    // The label's paper in CSS pixels, 96 to the inch: 30 / 25.4 × 96 = 113.39 and 20 / 25.4 × 96
    // = 75.59.
    EXPECT_TRUE(page.contains(QLatin1String("width:113.39px;height:75.59px")));

    const QString rtf = dir.filePath(QStringLiteral("invoice.rtf"));
    exportRtf(invoice, rtf);
    const QString rtfText = readAll(rtf);
    EXPECT_TRUE(rtfText.startsWith(QLatin1String("{\\rtf1")));
    // RTF writes characters outside ASCII as decimal code units with a "?" for readers that lack
    // Unicode: Х is U+0425, or 1061.
    EXPECT_TRUE(rtfText.contains(QLatin1String("\\u1061?\\u1083?\\u1077?\\u1073?"))) << "Хлеб";
    EXPECT_TRUE(rtfText.contains(QLatin1String("shapeType}{\\sv 20}"))) << "the line";

    const QStringList jpegs = exportImages(invoice, dir.filePath(QStringLiteral("p.jpg")), "JPEG", 96);
    ASSERT_EQ(jpegs.size(), 1);
    // A4 at 96 dots per inch: 210 / 25.4 × 96 = 793.7 and 297 / 25.4 × 96 = 1122.5, both rounded
    // up.
    EXPECT_EQ(QImage(jpegs[0]).size(), QSize(794, 1123));

    QBuffer buf;
    buf.open(QIODevice::ReadWrite);
    savePrepared(buf, invoice);
    // Saving leaves the position at the end of the buffer, where loading would find nothing to
    // read.
    buf.seek(0);
    const PreparedReport back = loadPrepared(buf);
    ASSERT_EQ(back.pages.size(), invoice.pages.size());
    EXPECT_EQ(texts(back.pages[0]), texts(invoice.pages[0]));
    EXPECT_EQ(back.pages[0].items.size(), invoice.pages[0].items.size());
    QBuffer cut;
    // Half a file has to be refused with an exception, not returned as a report with fewer items.
    cut.setData(buf.data().left(buf.data().size() / 2));
    cut.open(QIODevice::ReadOnly);
    EXPECT_THROW(loadPrepared(cut), std::runtime_error);
}

} // namespace
} // namespace velmar::reporting
