// Report templates laid out: any bytes that read as a template are prepared with a few rows in every
// data set they name, under the engine's limits. Preparing ends with pages or with a ReportError,
// never a crash, a hang or memory without bound, and every page stays on the paper's scale.
#include "reporting/Expression.h"
#include "reporting/Limits.h"
#include "reporting/Report.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QByteArray>
#include <QGuiApplication>

using namespace velmar::reporting;

namespace {

// Every field name exists: a text, a number or a date by the field and the row.
class AnyFields : public Dataset {
public:
    explicit AnyFields(int rows) : rows_(rows) {}
    int rowCount() const override { return rows_; }
    int fieldIndex(const QString &name) const override { return static_cast<int>(qHash(name) % 7); }
    QVariant value(int row, int field) const override
    {
        switch ((row + field) % 4) {
        case 0:
            return QStringLiteral("Товар %1").arg(row);
        case 1:
            return 10.5 * (row + 1);
        case 2:
            return qlonglong(row * 1000 - 1);
        default:
            return QDate(2024, 1 + row % 12, 1 + field);
        }
    }

private:
    int rows_;
};

void ensureApplication()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static QGuiApplication app(argc, argv);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    ensureApplication();
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    Report r;
    try {
        r.setTemplate(readTemplate(bytes));
    } catch (const TemplateError &) {
        return 0;
    }
    const AnyFields few(3), none(0);
    QStringList names = r.layout().datasets;
    for (const auto &page : r.layout().pages) {
        for (const auto &band : page.bands)
            names << band.dataSetName;
    }
    for (const QString &name : names)
        r.setDataset(name, name.size() % 3 == 0 ? &none : &few);
    r.setVariable(QStringLiteral("DocumID"), QStringLiteral("7"));
    r.setVariable(QStringLiteral("SummStr"), quoteText(QStringLiteral("Сто рублей")));
    try {
        const PreparedReport pages = r.prepare();
        FUZZ_CHECK(pages.pages.size() <= static_cast<size_t>(limits::pages));
        for (const auto &page : pages.pages) {
            FUZZ_CHECK(page.size.width() > 0 && page.size.width() <= limits::paperMm * kPxPerMm + 1);
            FUZZ_CHECK(page.size.height() > 0 && page.size.height() <= limits::paperMm * kPxPerMm * 2);
        }
    } catch (const ReportError &) {
    }
    return 0;
}
