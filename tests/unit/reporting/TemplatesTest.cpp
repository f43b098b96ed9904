/*
 * Loads the report templates from the Reports folder, fills them with made-up data and checks that
 * the result fits on its paper. The catalogue blanks.xml is the starting point: one test checks
 * its kinds and that its files exist, the other takes its file names, adds those of kSnapshot and
 * a price list, and runs each through loading, data binding and prepare(). The rows come from
 * sample(), which picks values by column name alone, so the column lists decide what the reports
 * see.
 */
#include "reporting/Expression.h"
#include "reporting/Report.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QXmlStreamReader>

#include <map>
#include <memory>

namespace velmar::reporting {
namespace {

// With the variable unset the path becomes /Reports, at the root of the file system.
QDir reportsDir() { return QDir(qEnvironmentVariable("VELMAR_SOURCE_DIR") + QStringLiteral("/Reports")); }

const QStringList kPerson = {
    QStringLiteral("VSHORTNAME"), QStringLiteral("VFULLNAME"), QStringLiteral("VACTUALADDR"), QStringLiteral("VPHONE"),
    QStringLiteral("VEMAIL"), QStringLiteral("VLEGALADDR"), QStringLiteral("VBOSSNAME"), QStringLiteral("VBOSSPOS"),
    QStringLiteral("VBOSSFACE"), QStringLiteral("VBOSSBASIS"), QStringLiteral("VBANKNAME"), QStringLiteral("VBANKBIK"),
    QStringLiteral("VBANKRAS"), QStringLiteral("VBANKCOR"), QStringLiteral("VINN"), QStringLiteral("VKPP"),
    QStringLiteral("VOKPO"), QStringLiteral("VOGRN")};
// The names are split at single spaces, so a literal that continues on the next line must end in
// one. Without it, VWARRANTY and VAMOUNT would merge into one column.
const QStringList kContent = QStringLiteral("VID VGOODSID VTYPE VSTATE VGOODSNAME VBARCODE VARTICLE VCOMMENT VUNIT VWARRANTY "
                                            "VAMOUNT VPURCH VDIFF VRETAIL VSUMM VSTOREID").split(QLatin1Char(' '));
const QStringList kJournal = QStringLiteral("VID VTYPE VSTATE VDATE VTIME VPERSONID VPERSON VUSER VSUMM VRECEIVED VCOMMENT "
                                            "VSETTLEMENT").split(QLatin1Char(' '));
// Also the fallback for files that have no entry in kSnapshot.
const QStringList kPriceList = QStringLiteral("VGROUPID VGROUPNAME VID VTYPE VGOODSNAME VARTICLE VBARCODE VCOMMENT VUNIT "
                                              "VWARRANTY VAMOUNT VPRICE").split(QLatin1Char(' '));

// The columns of the procedure behind each report's snapshot data set.
const std::map<QString, QStringList> kSnapshot = {
    {QStringLiteral("Отчет_прайс-лист.fr3"), kPriceList},
    {QStringLiteral("Отчет_остатки_товара.fr3"),
     QStringLiteral("VGROUPID VGROUPNAME VGOODSID VGOODSNAME VARTICLE VUNIT VSTOREID VDATE VSUPPLIER VAMOUNT VPURCH "
                    "VRETAIL VSUMMPURCH VSUMMRETAIL").split(QLatin1Char(' '))},
    {QStringLiteral("Отчет_продаж.fr3"), QStringLiteral("VDOCID VDATE VUSER VPERSON VGOODSID VGOODSNAME VUNIT VAMOUNT VPURCH "
                                                         "VRETAIL VDIFF VSUMM VSUMMPURCH VPROFIT").split(QLatin1Char(' '))},
    {QStringLiteral("Отчет_движения_товара.fr3"),
     QStringLiteral("VGOODSID VGOODSNAME VDATE VTIME VDOCID VDOCTYPE VOPERATION VPERSON VUSER VAMOUNTIN VAMOUNTOUT VPRICE "
                    "VREMAINS").split(QLatin1Char(' '))},
    {QStringLiteral("Отчет_необходимость_закупки.fr3"),
     QStringLiteral("VID VGOODSNAME VARTICLE VUNIT VSOLD VPERDAY VAMOUNT VDAYSLEFT VNEED").split(QLatin1Char(' '))},
    {QStringLiteral("Отчет_по_кассе.fr3"), QStringLiteral("VDATE VTIME VOPERATION VDOCID VPAYTYPE VSUMM VCASH VCALC VUSER "
                                                           "VCOMMENT").split(QLatin1Char(' '))},
    {QStringLiteral("Журнал_продаж_кассы.fr3"),
     QStringLiteral("VDOCID VGOODSID VGOODSNAME VAMOUNT VRETAIL VSUMM VUSER VTIME").split(QLatin1Char(' '))},
};

// Rows shaped like the database's: dates, times, money as numbers, long names now and then.
std::unique_ptr<TableDataset> sample(const QStringList &fields, int rows)
{
    auto ds = std::make_unique<TableDataset>(fields);
    for (int r = 0; r < rows; ++r) {
        std::vector<QVariant> row;
        for (const QString &f : fields) {
            // The first matching rule wins, so narrow names come before the patterns that would
            // catch them too: VGROUPID before the ID ending, the long VGOODSNAME before the NAME
            // ending. A column without a rule, such as VOPERATION, gets a short text, so a new
            // numeric column needs a rule of its own. VGROUPID is r / 7: 80 rows make twelve
            // groups, the last with three rows (77 to 79).
            if (f.endsWith(QLatin1String("DATE")))
                row.emplace_back(QDate(2024, 3, 1).addDays(r));
            else if (f == QLatin1String("VTIME"))
                row.emplace_back(QTime(9, 30).addSecs(r * 60));
            else if (f == QLatin1String("VBARCODE"))
                row.emplace_back(QStringLiteral("4601234567893"));
            else if (f == QLatin1String("VTYPE") || f == QLatin1String("VSTATE") || f == QLatin1String("VSETTLEMENT"))
                row.emplace_back(qlonglong(r % 6));
            else if (f == QLatin1String("VGROUPID"))
                row.emplace_back(qlonglong(r / 7));
            else if (f.endsWith(QLatin1String("ID")) || f == QLatin1String("VDOCID"))
                row.emplace_back(qlonglong(100000 + r));
            else if (f.contains(QLatin1String("SUMM")) || f.contains(QLatin1String("PRICE")) || f == QLatin1String("VRETAIL") ||
                     f == QLatin1String("VPURCH") || f == QLatin1String("VDIFF") || f == QLatin1String("VCASH") ||
                     f == QLatin1String("VCALC") || f == QLatin1String("VPROFIT") || f == QLatin1String("VRECEIVED"))
                row.emplace_back(1234567.89 + r);
            else if (f.startsWith(QLatin1String("VAMOUNT")) || f == QLatin1String("VSOLD") || f == QLatin1String("VNEED") ||
                     f == QLatin1String("VREMAINS") || f == QLatin1String("VPERDAY") || f == QLatin1String("VDAYSLEFT"))
                row.emplace_back(12.5 + r);
            else if (f == QLatin1String("VGOODSNAME") && r % 5 == 0)
                row.emplace_back(QStringLiteral("Очень длинное наименование товара с подробным описанием, которое не "
                                                "помещается в одну строку ни на одном бланке, номер %1").arg(r));
            else if (f.endsWith(QLatin1String("NAME")) || f.endsWith(QLatin1String("ADDR")))
                row.emplace_back(QStringLiteral("Общество с ограниченной ответственностью «Ромашка-%1»").arg(r));
            else
                row.emplace_back(QStringLiteral("Т%1").arg(r));
        }
        ds->addRow(std::move(row));
    }
    return ds;
}

QStringList catalogueFiles()
{
    QFile f(reportsDir().filePath(QStringLiteral("blanks.xml")));
    // A missing catalogue gives an empty list and no failure here; the tests have to notice it
    // with their own checks.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QXmlStreamReader x(&f);
    QStringList files;
    while (!x.atEnd()) {
        if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("File"))
            files << x.readElementText();
    }
    return files;
}

TEST(OurTemplates, TheCatalogueListsEveryFormKindWithAFile)
{
    QFile f(reportsDir().filePath(QStringLiteral("blanks.xml")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QXmlStreamReader x(&f);
    QStringList types;
    while (!x.atEnd()) {
        if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("Type"))
            types << x.readElementText();
    }
    // The loop also ends on a syntax error, because atEnd() is true then as well. Without this
    // check a broken catalogue would only look shorter.
    ASSERT_FALSE(x.hasError()) << x.errorString().toStdString();
    for (const char *kind : {"Supply", "Sale", "Check", "Label", "Sticker", "NonCash", "YearContract", "DocumContract",
                             "Journal", "JournalSale"})
        EXPECT_TRUE(types.contains(QLatin1String(kind))) << kind;
    for (const QString &file : catalogueFiles())
        EXPECT_TRUE(reportsDir().exists(file)) << file.toStdString();
}

TEST(OurTemplates, EachFillsItsPaperWithNothingLeftOut)
{
    QStringList files = catalogueFiles();
    for (const auto &[file, fields] : kSnapshot) {
        if (!files.contains(file))
            files << file;
    }
    files << QStringLiteral("Прайс-лист.fr3");
    // Without the catalogue there would be 8 names: 7 from kSnapshot and the one added above. The
    // limit makes the test fail in that case, where the loop below could pass on those few.
    ASSERT_GE(files.size(), 19);
    for (const QString &file : files) {
        SCOPED_TRACE(file.toStdString());
        Report r;
        // An ASSERT leaves the whole test, so the files after a broken one are not tried, while a
        // failed EXPECT further down lets the loop go on.
        ASSERT_NO_THROW(r.loadFromFile(reportsDir().filePath(file)));
        const auto snapshot = kSnapshot.count(file) ? kSnapshot.at(file) : kPriceList;
        auto docum = sample(kContent, 45);
        auto org = sample(kPerson, 1);
        auto partner = sample(kPerson, 1);
        auto journal = sample(kJournal, 60);
        auto snap = sample(snapshot, 80);
        // The report gets plain pointers and the unique_ptrs above stay the owners, so the data
        // sets must live until prepare() has run.
        r.setDataset(QStringLiteral("frxDBDocum"), docum.get());
        r.setDataset(QStringLiteral("frxDBMyOrg"), org.get());
        r.setDataset(QStringLiteral("frxDBPartner"), partner.get());
        r.setDataset(QStringLiteral("frxDBJournal"), journal.get());
        r.setDataset(QStringLiteral("frxDBSnapShot"), snap.get());
        r.setDataset(QStringLiteral("frxDataset"), snap.get());
        // The variables are known only once the template is loaded. Each gets a text holding its
        // own name, so a value in the output can be traced to its variable.
        for (const auto &v : r.layout().variables)
            r.setVariable(v.name, quoteText(QStringLiteral("значение ") + v.name));
        // Comes after the loop, so that 123 is the last value set even where the template declares
        // DocumID itself.
        r.setVariable(QStringLiteral("DocumID"), QStringLiteral("123"));
        QImage logo(120, 40, QImage::Format_RGB32);
        logo.fill(Qt::darkBlue);
        r.setPicture(QStringLiteral("MyLogo"), logo);
        PreparedReport pages;
        ASSERT_NO_THROW(pages = r.prepare());
        EXPECT_TRUE(r.unsupported().isEmpty()) << r.unsupported().join(QLatin1Char('\n')).toStdString();
        ASSERT_FALSE(pages.pages.empty());
        for (size_t p = 0; p < pages.pages.size(); ++p) {
            const auto &page = pages.pages[p];
            for (const auto &it : page.items) {
                // A QRectF may have a negative width or height, and its left() then lies to the
                // right of its right(). With left 100 and width -40 the normalized form runs from
                // 60 to 100.
                const QRectF r2 = it.rect.normalized();
                // Half a unit of slack is allowed on each side: an item ending 0.4 past the page
                // width passes, one ending 0.6 past it fails. Only the position is tested, not
                // overlap or clipped text.
                const bool inside = r2.left() > -0.5 && r2.top() > -0.5 && r2.right() < page.size.width() + 0.5 &&
                                    r2.bottom() < page.size.height() + 0.5;
                EXPECT_TRUE(inside)
                    << "page " << p + 1 << ": '" << it.text.toStdString() << "' at " << r2.left() << "," << r2.top() << " "
                    << r2.width() << "x" << r2.height() << " on " << page.size.width() << "x" << page.size.height();
            }
        }
    }
}

} // namespace
} // namespace velmar::reporting
