// Reports at a shop's scale: a sale of 1 000 positions laid out on our invoice template and written
// to PDF (pages per second), and the price list of 200 000 goods laid out and written to PDF page by
// page (time and the process's peak memory; the aim is under 15 s and 150 MB): once from rows built
// here, once read from the bench shop's Store database.
#include "bench/BenchSupport.h"
#include "client/reports/ReportData.h"
#include "database/Database.h"
#include "database/Query.h"
#include "database/Transaction.h"
#include "reporting/Export.h"
#include "reporting/Expression.h"
#include "reporting/Report.h"
#include "store/server/PrivateServer.h"
#include "store/shared/StoreTexts.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <memory>

using namespace velmar;

namespace {

QString templatePath(const char *name) { return QStringLiteral(VELMAR_SOURCE_DIR "/Reports/") + QString::fromUtf8(name); }

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

reporting::TableDataset person(const QString &name)
{
    reporting::TableDataset ds({QStringLiteral("VFULLNAME"), QStringLiteral("VINN"), QStringLiteral("VLEGALADDR"),
                                QStringLiteral("VPHONE")});
    ds.addRow({name, QStringLiteral("7701234567"), QStringLiteral("г. Москва, ул. Ленина, д. 1"), QStringLiteral("+7 495 123-45-67")});
    return ds;
}

void BM_InvoiceToPdf(benchmark::State &state)
{
    const int positions = static_cast<int>(state.range(0));
    reporting::TableDataset docum({QStringLiteral("VGOODSID"), QStringLiteral("VGOODSNAME"), QStringLiteral("VUNIT"),
                                   QStringLiteral("VAMOUNT"), QStringLiteral("VRETAIL"), QStringLiteral("VSUMM")});
    for (int i = 0; i < positions; ++i) {
        // Every seventh name is long enough to wrap onto a second line.
        const QString name = i % 7 == 0 ? QStringLiteral("Молоко пастеризованное 3,2% «Домик в деревне», бутылка 930 мл, позиция %1").arg(i)
                                        : QStringLiteral("Товар %1").arg(i);
        docum.addRow({qlonglong(100000 + i), name, QStringLiteral("шт"), 1.0 + i % 5, 99.9 + i % 100, (1.0 + i % 5) * (99.9 + i % 100)});
    }
    const auto org = person(QStringLiteral("ООО «Велмар»"));
    const auto partner = person(QStringLiteral("ИП Петров П. П."));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("invoice.pdf"));
    qint64 pages = 0, perReport = 0;
    for (auto _ : state) {
        reporting::Report r;
        r.loadFromFile(templatePath("Накладная_расходная.fr3"));
        r.setDataset(QStringLiteral("frxDBDocum"), &docum);
        r.setDataset(QStringLiteral("frxDBMyOrg"), &org);
        r.setDataset(QStringLiteral("frxDBPartner"), &partner);
        r.setVariable(QStringLiteral("DocumID"), QStringLiteral("1001"));
        r.setVariable(QStringLiteral("DocumDate"), reporting::quoteText(QStringLiteral("16.12.2026")));
        r.setVariable(QStringLiteral("SummStr"), reporting::quoteText(QStringLiteral("Сто тысяч рублей 00 копеек")));
        const reporting::PreparedReport prepared = r.prepare();
        reporting::exportPdf(prepared, pdf);
        perReport = static_cast<qint64>(prepared.pages.size());
        pages += perReport;
    }
    state.counters["pages"] = static_cast<double>(perReport);
    state.counters["pages_per_s"] = benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate);
}
// Pages per second of this thread's processor time: the machine is shared, and wall time there
// says more about the neighbours than about us. Wall time is shown beside it.
BENCHMARK(BM_InvoiceToPdf)->Arg(1000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The PDF export counting the pages it is handed.
struct PagesToPdf : reporting::PdfExport {
    using PdfExport::PdfExport;
    void addPage(reporting::PreparedPage page, const QString &outline) override
    {
        ++pages;
        PdfExport::addPage(std::move(page), outline);
    }
    qint64 pages = 0;
};

// The price list template over the rows, written to the PDF page by page; the pages written.
qint64 priceListToPdf(const reporting::Dataset &data, const QString &pdf)
{
    reporting::Report r;
    r.loadFromFile(templatePath("Отчет_прайс-лист.fr3"));
    r.setDataset(QStringLiteral("frxDBSnapShot"), &data);
    PagesToPdf out(pdf);
    r.prepare(out);
    out.finish();
    return out.pages;
}

// Rows shaped like the price list procedure's: goods in groups of 500, in name order. The peak is the
// process's: run one price list alone (--benchmark_filter) to see its own.
void BM_PriceListRows(benchmark::State &state)
{
    const int goods = static_cast<int>(state.range(0));
    reporting::TableDataset data({QStringLiteral("VGROUPID"), QStringLiteral("VGROUPNAME"), QStringLiteral("VID"),
                                  QStringLiteral("VARTICLE"), QStringLiteral("VGOODSNAME"), QStringLiteral("VUNIT"),
                                  QStringLiteral("VWARRANTY"), QStringLiteral("VPRICE")});
    for (int i = 0; i < goods; ++i) {
        const int group = i / 500;
        data.addRow({qlonglong(group + 1), QStringLiteral("Группа товаров %1").arg(group + 1), qlonglong(100000 + i),
                     QStringLiteral("A-%1").arg(i, 6, 10, QLatin1Char('0')),
                     QStringLiteral("Товар для прайс-листа номер %1, упаковка").arg(i), QStringLiteral("шт"),
                     i % 3 == 0 ? QStringLiteral("12 мес.") : QString(), 10.0 + (i % 997) * 1.25});
    }
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("price.pdf"));
    qint64 pages = 0;
    for (auto _ : state)
        pages = priceListToPdf(data, pdf);
    state.counters["rows"] = goods;
    state.counters["pages"] = static_cast<double>(pages);
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_PriceListRows)->Arg(200000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

struct Store {
    fbserver::ServerInfo server;
    QString path;
    int goods = 0;
    std::unique_ptr<db::Database> db;
};
Store *shop = nullptr;

void BM_PriceListFromStore(benchmark::State &state)
{
    if (!shop) {
        state.SkipWithError("no Store database: the bench server is not running");
        return;
    }
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("price.pdf"));
    qint64 rows = 0, pages = 0;
    for (auto _ : state) {
        try {
            db::Transaction tr(*shop->db);
            tr.setParams(db::readingParams());
            tr.start();
            db::Query q(*shop->db, tr);
            q.setSql(store::callText(store::Call::ReportPriceList));
            q.setParam(QStringLiteral("VIN_DIRID"), 0);
            q.setParam(QStringLiteral("VIN_SHOWDEL"), 0);
            const db::ResultSet result = q.fetchAll();
            tr.commit();
            const client::ResultSetDataset data(result);
            rows = static_cast<qint64>(result.rows.size());
            pages = priceListToPdf(data, pdf);
        } catch (const std::exception &e) {
            state.SkipWithError(e.what());
            return;
        }
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["pages"] = static_cast<double>(pages);
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_PriceListFromStore)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void say(const QString &line)
{
    std::fprintf(stderr, "velmar_bench_report: %s\n", line.toLocal8Bit().constData());
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The same seeded database as the store benchmark, read only here.
    Store s;
    if (const auto found = fbserver::testServer()) {
        try {
            s.server = *found;
            s.goods = bench::envCount("VELMAR_BENCH_GOODS", 200000);
            const int documents = bench::envCount("VELMAR_BENCH_DOCUMENTS", 2000);
            QDir(s.server.root).mkpath(QStringLiteral("benchdata"));
            s.path = QDir(s.server.root).filePath(QStringLiteral("benchdata/store_g%1_d%2.fdb").arg(s.goods).arg(documents));
            bench::ensureSeededStore(s.server, s.path, s.goods, documents, say);
            s.db = std::make_unique<db::Database>();
            s.db->setDatabaseName(s.server.databaseName(s.path));
            s.db->setParams({QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=") + s.server.password,
                             QStringLiteral("lc_ctype=WIN1251")});
            s.db->connect();
            shop = &s;
            benchmark::AddCustomContext("report_store", QStringLiteral("%1 goods in %2").arg(s.goods).arg(s.path).toStdString());
        } catch (const std::exception &e) {
            say(QStringLiteral("no Store database for the price list: %1").arg(QString::fromLocal8Bit(e.what())));
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    shop = nullptr;
    return 0;
}
