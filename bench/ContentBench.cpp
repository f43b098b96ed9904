// A sale window on the bench shop (velmar-storedb seed bench), the way a till
// meets it: one scan to a position (the code read, the item found, its lots,
// the price editor opened and confirmed, the position written and shown), in
// time, in round trips to the server and in the database pages the server
// wrote synchronously for it (SyncPageWrite: what one such page costs on this
// disk at the moment); then the execution of a 100-position sale and of a
// 1 000-position supply. Each is repeated so that the median and the 95th
// percentile come out of one run.
#include "bench/BenchSupport.h"
#include "client/core/ClientSession.h"
#include "client/core/Pictures.h"
#include "client/documents/DocumTypes.h"
#include "client/documents/Goods.h"
#include "client/documents/PriceEditor.h"
#include "database/Query.h"
#include "store/tool/StoreCalls.h"
#include "widgets/ListModel.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

using namespace velmar;
using db::Money;

namespace {

constexpr int kSalePositions = 100;
constexpr int kSupplyPositions = 1000;

void say(const QString &line)
{
    std::fprintf(stderr, "velmar_bench_content: %s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

struct Fixture {
    QString workPath;
    std::unique_ptr<client::ClientSession> session;
    std::unique_ptr<client::TfrmGoods> sale; // the till's open sale
    std::unique_ptr<db::Database> monitor;
    qint64 attachment = 0;
    int userId = 0;
    int buyer = 0;
    int supplier = 0;
    QString barcode;
    std::vector<int> saleGoods;   // items whose lots never run dry here
    std::vector<int> supplyGoods;

    void setUp()
    {
        const bench::WorkingStore store = bench::seededWorkingCopy(QStringLiteral("content_bench"), say);
        workPath = store.path;
        client::initClientResources();
        session = std::make_unique<client::ClientSession>();
        bench::connectSysdba(session->database(), store);
        prepareData();
        session->DBParam.UserID = userId;
        session->DBParam.DocumBar = {true, true, true, true, true, true, true, true, true, true, true};
        sale = std::make_unique<client::TfrmGoods>(*session);
        sale->SetDocumParam(newDocument(client::dtSale, buyer));
        watchSession(store);
    }

    // A second connection reads the session's page writes from the monitoring
    // tables, so that reading them adds nothing to the session's own.
    void watchSession(const bench::WorkingStore &store)
    {
        db::Transaction tr(session->database());
        tr.setParams(db::readingParams());
        tr.start();
        db::Query q(session->database(), tr);
        q.setSql(QStringLiteral("select CURRENT_CONNECTION from RDB$DATABASE"));
        attachment = q.fetchAll().rows.at(0).at(0).toInt64();
        tr.commit();
        monitor = std::make_unique<db::Database>();
        bench::connectSysdba(*monitor, store);
    }

    long long pageWrites()
    {
        db::Transaction tr(*monitor);
        tr.setParams(db::readingParams());
        tr.start(); // a new transaction: a new snapshot of the monitoring tables
        db::Query q(*monitor, tr);
        q.setSql(QStringLiteral("select i.MON$PAGE_WRITES from MON$ATTACHMENTS a join MON$IO_STATS i "
                                "on i.MON$STAT_ID = a.MON$STAT_ID where a.MON$ATTACHMENT_ID = :A"));
        q.setParam(QStringLiteral("A"), attachment);
        const long long writes = q.fetchAll().rows.at(0).at(0).toInt64();
        tr.commit();
        return writes;
    }

    // The scanned item and the sold ones get stock enough for every run.
    void prepareData()
    {
        db::Transaction tr(session->database());
        tr.setParams(db::writingParams());
        tr.start();
        db::Query q(session->database(), tr);
        const auto single = [&](const QString &sql) {
            q.setSql(sql);
            const db::ResultSet rs = q.fetchAll();
            if (rs.rows.empty() || rs.rows.front().front().isNull())
                throw std::runtime_error("no row for: " + sql.toStdString());
            return rs.rows.front().front();
        };
        userId = single(QStringLiteral("select FID from TUSERS where FLOGIN = 'ADMIN'")).toInt();
        buyer = single(QStringLiteral("select min(FID) from TPERSON where FGROUP = 2")).toInt();
        supplier = single(QStringLiteral("select min(FID) from TPERSON where FGROUP = 1")).toInt();
        q.setSql(QStringLiteral("select first %1 distinct s.FGOODSID from TSTORE s join TGOODS g on g.FID = s.FGOODSID "
                                "where g.FTYPE = 0 and g.FSTATE = 0 and g.FBARCODE is not null and s.FAMOUNT > 0")
                     .arg(kSalePositions + 1));
        for (const auto &row : q.fetchAll().rows)
            saleGoods.push_back(row.at(0).toInt());
        if (saleGoods.size() < std::size_t(kSalePositions + 1))
            throw std::runtime_error("the bench shop has too few items in stock");
        q.setSql(QStringLiteral("update TSTORE set FAMOUNT = 1000000 where FGOODSID = :G"));
        for (int id : saleGoods) {
            q.setParam(QStringLiteral("G"), id);
            q.execute();
        }
        const int scanned = saleGoods.back();
        saleGoods.pop_back();
        q.setSql(QStringLiteral("select FBARCODE from TGOODS where FID = :G"));
        q.setParam(QStringLiteral("G"), scanned);
        barcode = q.fetchAll().rows.at(0).at(0).toString();
        q.setSql(QStringLiteral("select first %1 FID from TGOODS where FTYPE = 0 and FSTATE = 0 order by FID desc")
                     .arg(kSupplyPositions));
        for (const auto &row : q.fetchAll().rows)
            supplyGoods.push_back(row.at(0).toInt());
        tr.commit();
        say(QStringLiteral("scanning %1; %2 items sold, %3 supplied")
                .arg(barcode)
                .arg(saleGoods.size())
                .arg(supplyGoods.size()));
    }

    static client::TDocumParam newDocument(client::TDocumType type, int person)
    {
        client::TDocumParam p;
        p.DocumType = type;
        p.DocumState = client::dsNew;
        p.PersonID = person;
        p.DocumDate = QDate::currentDate();
        p.SettlementType = type == client::dtSale ? 0 : -1;
        return p;
    }

    void tearDown()
    {
        monitor.reset();
        sale.reset();
        session.reset();
        if (!workPath.isEmpty())
            QFile::remove(workPath);
    }
};

Fixture *fixture = nullptr;

double p95(const std::vector<double> &values)
{
    std::vector<double> v = values;
    std::sort(v.begin(), v.end());
    if (v.empty())
        return 0;
    const std::size_t at = std::size_t(std::ceil(0.95 * double(v.size()))) - 1;
    return v[std::min(at, v.size() - 1)];
}

// The price editor confirmed as soon as it shows, as the seller's Enter does.
void confirmEditor()
{
    QTimer::singleShot(0, [] {
        if (auto *editor = qobject_cast<client::TfrmPriceEditor *>(QApplication::activeModalWidget()))
            editor->btnOK->click();
        else
            confirmEditor();
    });
}

// One scanned code to a position shown in the sale's grid.
void ScanToPosition(benchmark::State &state)
{
    client::TfrmGoods &w = *fixture->sale;
    const auto scan = [&] {
        confirmEditor();
        w.GetBarCode(fixture->barcode);
    };
    scan(); // warm-up: statements prepared, pages cached
    const long long pagesBefore = fixture->pageWrites();
    long long trips = 0;
    const int before = w.cdsDocum->rowCount();
    for (auto _ : state) {
        const long long at = bench::sentRequests();
        scan();
        trips += bench::sentRequests() - at;
    }
    if (w.cdsDocum->rowCount() - before != int(state.iterations())) {
        state.SkipWithError("a scan did not reach the document");
        return;
    }
    state.counters["round_trips"] = benchmark::Counter(double(trips), benchmark::Counter::kAvgIterations);
    state.counters["page_writes"] =
        benchmark::Counter(double(fixture->pageWrites() - pagesBefore), benchmark::Counter::kAvgIterations);
}

// The position's write alone (its statement and the commit), to set the scan's time against,
// with the database pages the server wrote for it (each a synchronous write: forced writes).
void WritePosition(benchmark::State &state)
{
    client::TfrmGoods &w = *fixture->sale;
    const long long pagesBefore = fixture->pageWrites();
    client::TContentParam c;
    c.GoodsID = w.cdsDocum->value(0, QStringLiteral("VGOODSID")).toInt();
    c.Amount = 1;
    c.Purch = w.cdsDocum->value(0, QStringLiteral("VPURCH")).toMoney();
    c.Retail = w.cdsDocum->value(0, QStringLiteral("VRETAIL")).toMoney();
    c.StoreID = w.cdsDocum->value(0, QStringLiteral("VSTOREID")).toInt64();
    long long trips = 0;
    for (auto _ : state) {
        const long long at = bench::sentRequests();
        if (w.EditContent(c, client::ContentAction::Add, -1) <= 0) {
            state.SkipWithError("the position was not written");
            return;
        }
        trips += bench::sentRequests() - at;
    }
    state.counters["round_trips"] = benchmark::Counter(double(trips), benchmark::Counter::kAvgIterations);
    state.counters["page_writes"] =
        benchmark::Counter(double(fixture->pageWrites() - pagesBefore), benchmark::Counter::kAvgIterations);
}

// One database page written as the server writes with forced writes on (8 KiB, O_DSYNC),
// beside the bench's databases: what each page of a commit costs on this disk now.
void SyncPageWrite(benchmark::State &state)
{
    const QByteArray path = QFile::encodeName(fixture->workPath + QStringLiteral(".pagewrite"));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_DSYNC, 0600);
    if (fd < 0) {
        state.SkipWithError("cannot open the page file");
        return;
    }
    const std::vector<char> page(8192, 'v');
    static int slot = 0;
    for (auto _ : state) {
        if (::pwrite(fd, page.data(), page.size(), off_t(slot++ % 16) * off_t(page.size())) !=
            ssize_t(page.size())) {
            state.SkipWithError("the page was not written");
            break;
        }
    }
    ::close(fd);
    ::unlink(path.constData());
}

// A saved document with its positions, written outside the timed part.
std::unique_ptr<client::TfrmGoods> documentWith(client::TDocumType type)
{
    auto w = std::make_unique<client::TfrmGoods>(*fixture->session);
    const bool supply = type == client::dtSupply;
    w->SetDocumParam(Fixture::newDocument(type, supply ? fixture->supplier : fixture->buyer));
    const client::TDocumParam &p = w->DocumParam();
    db::Transaction tr(fixture->session->database());
    tr.setParams(db::writingParams());
    tr.start();
    storedb::StoreCalls calls(fixture->session->database(), tr);
    const std::vector<int> &goods = supply ? fixture->supplyGoods : fixture->saleGoods;
    for (int id : goods) {
        if (supply) {
            calls.addPosition(p.DocumID, client::DocumTypeCode(type), id, 3, Money::fromWhole(10), Money::fromWhole(5),
                              Money::fromWhole(15), 0);
        } else {
            const storedb::Lot lot = calls.lots(1, id).at(0);
            calls.addPosition(p.DocumID, client::DocumTypeCode(type), id, 1, lot.purch, Money(), lot.retail, lot.id);
        }
    }
    tr.commit();
    w->LoadContent();
    return w;
}

void Execute(benchmark::State &state, client::TDocumType type)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto w = documentWith(type);
        state.ResumeTiming();
        const bool ok = w->ExecDocument();
        state.PauseTiming();
        if (!ok) {
            state.SkipWithError("the document was not executed");
            return;
        }
        w.reset();
        state.ResumeTiming();
    }
    state.counters["positions"] = double(type == client::dtSupply ? kSupplyPositions : kSalePositions);
}

void ExecuteSale(benchmark::State &state)
{
    Execute(state, client::dtSale);
}

void ExecuteSupply(benchmark::State &state)
{
    Execute(state, client::dtSupply);
}

const int scanRuns = bench::envCount("VELMAR_BENCH_SCANS", 30);
const int execRuns = bench::envCount("VELMAR_BENCH_EXECUTIONS", 10);

// Each repetition is one operation, so median and p95 are over operations.
void perOperation(benchmark::internal::Benchmark *b, int runs)
{
    b->Iterations(1)
        ->Repetitions(runs)
        ->ComputeStatistics("p95", p95)
        ->ReportAggregatesOnly(true)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
}

BENCHMARK(ScanToPosition)->Apply([](benchmark::internal::Benchmark *b) { perOperation(b, scanRuns); });
BENCHMARK(WritePosition)->Apply([](benchmark::internal::Benchmark *b) { perOperation(b, scanRuns); });
BENCHMARK(SyncPageWrite)->Apply([](benchmark::internal::Benchmark *b) { perOperation(b, scanRuns); });
BENCHMARK(ExecuteSale)->Apply([](benchmark::internal::Benchmark *b) { perOperation(b, execRuns); });
BENCHMARK(ExecuteSupply)->Apply([](benchmark::internal::Benchmark *b) { perOperation(b, execRuns); });

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Fixture f;
    fixture = &f;
    return bench::runBenchmarks(
        argc, argv, "velmar_bench_content", [&f] { f.setUp(); }, [&f] { f.tearDown(); });
}
