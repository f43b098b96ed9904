// What templates written by others need, one small fixture of our own each, checked on the items of
// the prepared pages.
#include "Fixtures.h"

#include "reporting/Report.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

namespace velmar::reporting {
namespace {

using namespace test;

const double kLeft = 10 * kPxPerMm, kTop = 10 * kPxPerMm, kWidth = 190 * kPxPerMm;

TableDataset goods()
{
    TableDataset ds({QStringLiteral("NAME"), QStringLiteral("QTY"), QStringLiteral("PRICE")});
    ds.addRow({QStringLiteral("Хлеб"), qlonglong(2), 30.5});
    ds.addRow({QStringLiteral("Соль"), qlonglong(0), 12.0});
    ds.addRow({QStringLiteral("Молоко"), qlonglong(1), 80.0});
    return ds;
}

QString dataBand(const QString &objects, const QString &extra = {}, double height = 20)
{
    return bandXml(QStringLiteral("TfrxMasterData"), QStringLiteral("Data1"), 100, height, objects,
                   QStringLiteral("DataSetName=\"D\" %1").arg(extra));
}

QString field(const char *name) { return QStringLiteral("[D.\"%1\"]").arg(QLatin1String(name)); }

struct Prepared {
    PreparedReport pages;
    QStringList unsupported;
};

Prepared prepare(const QString &bands, const QString &rootExtra = {}, const QString &folder = {})
{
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
    const auto kept = prepare(dataBand(row, {}, 20)).pages.pages.at(0);
    EXPECT_NEAR(findText(kept, QStringLiteral("Хлеб"))->rect.left(), kLeft, 0.01);
    EXPECT_NEAR(findText(kept, QStringLiteral("2"))->rect.left(), kLeft + 400, 0.01);
    EXPECT_NEAR(findText(kept, QStringLiteral("30,5"))->rect.left(), kLeft + 500, 0.01);

    // Saved for a narrower band: docked again beside each other, right ones from the right edge.
    const QString narrow = bandXml(QStringLiteral("TfrxMasterData"), QStringLiteral("Data1"), 100, 20, row,
                                   QStringLiteral("DataSetName=\"D\"")).replace(QStringLiteral("Width=\"718,1107\""), QStringLiteral("Width=\"600\""));
    const auto redocked = prepare(narrow).pages.pages.at(0);
    const double priceWidth = kWidth - 500;
    EXPECT_NEAR(findText(redocked, QStringLiteral("Хлеб"))->rect.left(), kLeft, 0.01);
    EXPECT_NEAR(findText(redocked, QStringLiteral("30,5"))->rect.right(), kLeft + kWidth, 0.01);
    EXPECT_NEAR(findText(redocked, QStringLiteral("2"))->rect.right(), kLeft + kWidth - priceWidth, 0.01);
}

TEST(Behaviour, AnUnknownFunctionOrNameEmptiesOnlyItsObject)
{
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
    const QString bands =
        bandXml(QStringLiteral("TfrxHeader"), QStringLiteral("Header1"), 60, 20, memoXml(QStringLiteral("H"), QStringLiteral("Товар"))) +
        dataBand(memoXml(QStringLiteral("N"), QStringLiteral("[Line]. ") + field("NAME")), QStringLiteral("Filter=\"&#60;D.&#34;QTY&#34;&#62; &#62; 0\"")) +
        bandXml(QStringLiteral("TfrxFooter"), QStringLiteral("Footer1"), 140, 20,
                memoXml(QStringLiteral("F"), QStringLiteral("[COUNT(Data1)] [SUM(<D.\"QTY\">,Data1)]")));
    EXPECT_EQ(texts(prepare(bands).pages.pages.at(0)),
              (std::vector<QString>{QStringLiteral("Товар"), QStringLiteral("1. Хлеб"), QStringLiteral("2. Молоко"), QStringLiteral("2 3")}));
    // Nothing passes: no header, no footer.
    const QString none = QString(bands).replace(QStringLiteral("&#62; 0"), QStringLiteral("&#62; 100"));
    EXPECT_TRUE(texts(prepare(none).pages.pages.at(0)).empty());
}

TEST(Behaviour, QrCodeIsDrawnAsSquareModules)
{
    const QString obj = QStringLiteral("<TfrxBarcode2DView Name=\"Qr\" Left=\"10\" Top=\"0\" Width=\"120\" Height=\"80\" BarType=\"bcCodeQR\" "
                                       "Expression=\"&#60;D.&#34;NAME&#34;&#62;\" BarProperties.ErrorLevels=\"ecL\"/>");
    const auto p = prepare(dataBand(obj, {}, 90));
    EXPECT_TRUE(p.unsupported.isEmpty()) << p.unsupported.join(QLatin1Char('\n')).toStdString();
    const auto &page = p.pages.pages.at(0);
    ASSERT_EQ(page.items.size(), 3u);
    for (const auto &it : page.items) {
        ASSERT_EQ(it.kind, PreparedItem::Bars);
        ASSERT_TRUE(it.picture && !it.picture->bars.empty());
        // 21 modules a side (version 1) fill the shorter side of the box.
        double right = 0, bottom = 0, module = 1e9;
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

} // namespace
} // namespace velmar::reporting
