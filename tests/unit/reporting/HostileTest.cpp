// Templates made to hurt: each ends with an error that says what is wrong, quickly and in bounded
// memory, or (where the file is only big, not wrong) prints what it holds.
#include "Fixtures.h"

#include "reporting/Export.h"
#include "reporting/Limits.h"
#include "reporting/Report.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDataStream>

#include <sys/resource.h>

#include <functional>

namespace velmar::reporting {
namespace {

using namespace test;

// The highest resident memory of the process so far, which Linux reports in kilobytes. It does not
// fall when memory is released, so the difference of two readings shows how far the peak has risen
// in between.
double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// Wraps objects in a title band, which needs no data set; bandExtra adds attributes to the band
// itself.
QString title(const QString &objects, const QString &bandExtra = {})
{
    return bandXml(QStringLiteral("TfrxReportTitle"), QStringLiteral("Title1"), 0, 40, objects, bandExtra);
}

// The shortest way to put one text, usually an expression in brackets, through the parser and the
// layout.
QByteArray memoTemplate(const QString &text, const QString &memoExtra = {})
{
    return templateXml(pageXml(title(memoXml(QStringLiteral("Memo1"), text, 0, 0, 200, 20, memoExtra))));
}

// A band printed `outer` times, with a detail band printed `inner` times for each of its rows.
QByteArray nestedRows(int outer, int inner, double height, const QString &masterExtra = {})
{
    // Several cases patch this XML by searching for attributes such as RowCount="1" or
    // Name="Detail1", so their spelling here must stay in step with those replacements.
    return templateXml(pageXml(
        bandXml(QStringLiteral("TfrxMasterData"), QStringLiteral("Master1"), 0, height,
                memoXml(QStringLiteral("M"), QStringLiteral("[Line#]"), 0, 0, 50, height),
                QStringLiteral("RowCount=\"%1\" %2").arg(outer).arg(masterExtra)) +
        bandXml(QStringLiteral("TfrxDetailData"), QStringLiteral("Detail1"), 100, height,
                memoXml(QStringLiteral("D"), QStringLiteral("x"), 0, 0, 50, height), QStringLiteral("RowCount=\"%1\"").arg(inner))));
}

// The older binary property stream with lists nested `depth` deep.
QByteArray nestedPropData(int depth)
{
    // The blob starts with the length of the name, 8, and the name itself. Then come depth bytes
    // that each open a list inside the one before, and as many zeros to end them. The attribute
    // holds it all as hexadecimal text.
    QByteArray blob;
    blob.append(char(8)).append("Datasets");
    blob.append(QByteArray(depth, char(0x01)));
    blob.append(QByteArray(depth, char(0)));
    blob.append(char(0));
    return templateXml(pageXml(QString()), QStringLiteral("PropData=\"%1\"").arg(QString::fromLatin1(blob.toHex())));
}

QString variables(int count)
{
    // V1 = 1, Vk = V(k-1) + V(k-1): worked out naively that is 2^(count-1) evaluations.
    QString items = QStringLiteral("<item Name=\"V1\" Value=\"1\"/>");
    // Each variable names the one before it twice, so the value doubles at every step: V2 is 2, V3
    // is 4, V31 is 2^30.
    for (int k = 2; k <= count; ++k)
        items += QStringLiteral("<item Name=\"V%1\" Value=\"V%2 + V%2\"/>").arg(k).arg(k - 1);
    return QStringLiteral("<Variables>%1</Variables>").arg(items);
}

// Page1 prints Page2 in `each` subreports on each of its rows, Page2 prints Page3, and Page3 Page2 again.
QByteArray subreports(int rows, int each)
{
    QString pages;
    // Entry i is the page that the subreports of page i + 1 print, which closes the loop between
    // Page2 and Page3.
    const char *next[] = {"Page2", "Page3", "Page2"};
    for (int i = 0; i < 3; ++i) {
        QString objects;
        for (int k = 0; k < each; ++k)
            objects += QStringLiteral("<TfrxSubreport Name=\"S%1_%2\" Width=\"100\" Height=\"20\" Page=\"%3\"/>")
                           .arg(i + 1)
                           .arg(k)
                           .arg(QLatin1String(next[i]));
        const QString band = bandXml(QStringLiteral("TfrxMasterData"), QStringLiteral("Data%1").arg(i + 1), 0, 20, objects,
                                     QStringLiteral("RowCount=\"%1\"").arg(rows));
        // pageXml calls every page Page1, so the name is replaced afterwards; the subreports find
        // their page by this name.
        pages += pageXml(band).replace(QStringLiteral("Name=\"Page1\""), QStringLiteral("Name=\"Page%1\"").arg(i + 1));
    }
    return templateXml(pages);
}

TEST(Hostile, TemplatesEndWithAClearErrorQuicklyAndInBoundedMemory)
{
    // Far more levels than the 128 allowed, yet small as a file; a parser that recursed without a
    // limit would use up the stack on inputs of this sort.
    const QString deepBrackets = QString(3500, QLatin1Char('(')) + QLatin1Char('1') + QString(3500, QLatin1Char(')'));
    QString deepCalls;
    for (int i = 0; i < 10000; ++i)
        deepCalls += QStringLiteral("Trim(");
    deepCalls += QStringLiteral("'x'") + QString(10000, QLatin1Char(')'));
    // There are no brackets here, but a chain of additions counts as nesting as well, and the same
    // depth error is expected.
    const QString longSum = QStringLiteral("1") + QStringLiteral("+1").repeated(50000);
    // The row limits alone do not bound the work. 10000 rows with 10 details, each on a new page,
    // ask for about 110000 pages, beyond the 50000 allowed. 10000 × 10000 rows of no height never
    // fill a page, so something other than the page count must stop them. Thirty subreports on a
    // row grow to 900 and then 27000 as they print each other, past the limit of 10000.
    const struct {
        const char *what;
        QByteArray xml;
        const char *error; // a part of the message; null: prepares
    } cases[] = {
        {"3 500 nested brackets", memoTemplate(QLatin1Char('[') + deepBrackets + QLatin1Char(']')), "nested deeper than 128"},
        {"50 000 unary minus", memoTemplate(QLatin1Char('[') + QString(50000, QLatin1Char('-')) + QStringLiteral("1]")),
         "nested deeper than 128"},
        {"10 000 nested calls", memoTemplate(QLatin1Char('[') + deepCalls + QLatin1Char(']')), "nested deeper than 128"},
        {"a sum of 50 000 terms", memoTemplate(QLatin1Char('[') + longSum + QLatin1Char(']')), "nested deeper than 128"},
        {"a group condition nested deep", templateXml(pageXml(
             bandXml(QStringLiteral("TfrxGroupHeader"), QStringLiteral("Group1"), 0, 20, QString(),
                     QStringLiteral("Condition=\"%1\"").arg(deepBrackets)) +
             bandXml(QStringLiteral("TfrxMasterData"), QStringLiteral("Data1"), 40, 20, QString(), QStringLiteral("RowCount=\"2\"")))),
         "nested deeper than 128"},
        {"lists nested 100 000 deep in the binary stream", nestedPropData(100000), "nests lists deeper than 32"},
        {"a variable that uses itself", templateXml(pageXml(title(memoXml(QStringLiteral("M"), QStringLiteral("[A]")))) +
                                                    QStringLiteral("<Variables><item Name=\"A\" Value=\"B + 1\"/>"
                                                                   "<item Name=\"B\" Value=\"A + 1\"/></Variables>")),
         "refers to itself"},
        {"a 5 000 mm page", templateXml(pageXml(QString(), 5000)), "paper 210 × 5000 mm"},
        {"a page of 1e308 mm", templateXml(pageXml(QString(), 1e308)), "paper"},
        {"RowCount 2e9", nestedRows(2000000000, 1, 20), "RowCount 2000000000 is more than the 10000"},
        {"RowCount 1e308", nestedRows(1, 1, 20).replace("RowCount=\"1\"", "RowCount=\"1e308\""), "RowCount"},
        {"pages without end", nestedRows(10000, 10, 20, QStringLiteral("StartNewPage=\"True\"")).replace(
                                  "Name=\"Detail1\"", "Name=\"Detail1\" StartNewPage=\"True\""),
         "more than 50000 pages"},
        {"rows without height, each on the same page", nestedRows(10000, 10000, 0), "more than"},
        {"doubles past every integer", memoTemplate(QStringLiteral("[Round(1e308)] [IntToStr(-1e308)] [Copy('abc', 1e308, -1e308)] "
                                                                   "[Chr(1e300)] [1e308 div 3] [StrToInt('9e99')] [Format('%99999999999999d', [1e308])]"),
                                                    QStringLiteral("Font.Style=\"1e308\" Frame.Typ=\"-1e308\" Rotation=\"1e308\" GapX=\"inf\"")),
         nullptr},
        {"sizes past every integer", templateXml(pageXml(title(
             QStringLiteral("<TfrxShapeView Name=\"S\" Left=\"1e308\" Top=\"-1e308\" Width=\"nan\" Height=\"1e308\" Frame.Width=\"1e308\"/>"),
             QStringLiteral("Columns=\"1e308\" ColumnWidth=\"-1e308\"")))),
         nullptr},
        {"a memo of one megabyte", memoTemplate(QString(1000000, QLatin1Char('x')) + QStringLiteral("[1+1]")), nullptr},
        {"subreports printing each other, thirty on a row", subreports(1, 30), "more than 10000 subreports"},
        {"subreports printing each other, one on a row", subreports(2, 1), nullptr},
        {"31 variables each twice the last", templateXml(pageXml(title(memoXml(QStringLiteral("M"), QStringLiteral("[V31]")))) +
                                                         variables(31)),
         nullptr},
    };
    // Read after the table is built, so the size of the templates themselves and the peaks of
    // earlier tests do not count.
    const double before = peakMegabytes();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Stays empty when the template prepares, which is how the checks after the try block tell
        // success from failure.
        QString error;
        try {
            Report r;
            r.setTemplate(readTemplate(c.xml));
            const PreparedReport pages = r.prepare();
            EXPECT_FALSE(pages.pages.empty());
        } catch (const std::runtime_error &e) {
            // The message is decoded as UTF-8 because expected parts such as "210 × 5000 mm" hold
            // characters outside ASCII.
            error = QString::fromUtf8(e.what());
        }
        if (c.error)
            EXPECT_TRUE(error.contains(QString::fromUtf8(c.error))) << error.toStdString();
        else
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    }
    // One allowance for the whole table: a single case that takes too much raises the peak for
    // good and fails the test here.
    EXPECT_LT(peakMegabytes() - before, 400) << "megabytes taken by the hostile templates";
}

TEST(Hostile, BigFilesPrintWhatTheyHold)
{
    Report r;
    // V1 is 1 and thirty doublings follow, so 2^30 = 1073741824 is printed.
    r.setTemplate(readTemplate(templateXml(pageXml(title(memoXml(QStringLiteral("M"), QStringLiteral("[V31]")))) + variables(31))));
    EXPECT_EQ(texts(r.prepare().pages.at(0)), std::vector<QString>{QStringLiteral("1073741824")});

    // A million characters with half a million open brackets. Searching to the end of the text
    // anew from each bracket would take some 2.5 × 10^11 steps. The closed [1+1] in front must
    // still be evaluated and the rest printed unchanged.
    const QString big = QStringLiteral("a[").repeated(500000); // an unclosed bracket is text
    Report m;
    m.setTemplate(readTemplate(memoTemplate(QStringLiteral("[1+1] ") + big)));
    EXPECT_EQ(texts(m.prepare().pages.at(0)), std::vector<QString>{QStringLiteral("2 ") + big});
}

TEST(Hostile, PagePicturesStayWithinTheirPixelBudget)
{
    PreparedPage page;
    // The largest paper side the limits allow, used both ways. At 600 dots per inch it may ask for
    // more pixels than the budget, and then the picture has to come out smaller.
    page.size = QSizeF(limits::paperMm * kPxPerMm, limits::paperMm * kPxPerMm);
    const QImage img = renderImage(page, 600);
    // Widened before multiplying, since the product of two int sides could overflow.
    EXPECT_LE(qint64(img.width()) * img.height(), limits::imagePixels);
    // One per cent leaves room for rounding each side to whole pixels.
    EXPECT_NEAR(double(img.width()) / img.height(), 1.0, 0.01) << "the picture keeps the paper's proportions";
}

TEST(Hostile, DamagedFilesOfPreparedPagesAreRefused)
{
    // A style numbered far beyond those read so far, and a page of a billion pixels.
    for (const auto &[what, styleNumber, pageSide] : {std::tuple{"style number", qint32(2000000000), 100.0},
                                                     std::tuple{"page size", qint32(0), 1e9}}) {
        // One page with one item is enough: the first text and the first style are then easy to
        // find in the bytes.
        PreparedReport report;
        PreparedPage p;
        p.size = QSizeF(100, 100);
        PreparedItem it;
        it.text = QStringLiteral("x");
        it.look = std::make_shared<ItemStyle>();
        p.items.push_back(it);
        report.pages.push_back(p);
        QByteArray bytes;
        QBuffer out(&bytes);
        out.open(QIODevice::WriteOnly);
        savePrepared(out, report);
        // Patch the file: the page size and the first shared number follow the header.
        QByteArray sizeBytes;
        // Encodes the original size on its own to get the bytes to search for. The stream version
        // must match the one savePrepared writes with, or the pattern might not be found.
        QDataStream sd(&sizeBytes, QIODevice::WriteOnly);
        sd.setVersion(QDataStream::Qt_6_4);
        sd << QSizeF(100, 100);
        QByteArray newSize;
        QDataStream nd(&newSize, QIODevice::WriteOnly);
        nd.setVersion(QDataStream::Qt_6_4);
        nd << QSizeF(pageSide, pageSide);
        // Both sizes take the same number of bytes, so what follows keeps its place. In the style
        // case the new size equals the old one and nothing changes.
        bytes.replace(bytes.indexOf(sizeBytes), sizeBytes.size(), newSize);
        // Zero means that this round tests the page size and the style number stays as written.
        if (styleNumber) {
            QByteArray textBytes;
            QDataStream td(&textBytes, QIODevice::WriteOnly);
            td.setVersion(QDataStream::Qt_6_4);
            // The text and the number after it are searched together, since the four zero bytes of
            // the number alone could match elsewhere.
            td << QStringLiteral("x") << qint32(0);
            QByteArray patched;
            QDataStream pd(&patched, QIODevice::WriteOnly);
            pd.setVersion(QDataStream::Qt_6_4);
            pd << QStringLiteral("x") << styleNumber;
            // Without this check a change of the file format would leave the bytes unpatched and
            // the failure hard to explain.
            ASSERT_GE(bytes.indexOf(textBytes), 0);
            bytes.replace(bytes.indexOf(textBytes), textBytes.size(), patched);
        }
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        // Loading must refuse the number before using it as an index, and the size before a page
        // of that size is accepted.
        EXPECT_THROW(loadPrepared(in), std::runtime_error) << what;
    }
}

} // namespace
} // namespace velmar::reporting
