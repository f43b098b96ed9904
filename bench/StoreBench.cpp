// The Store database at a shop's scale, called the way the client calls it:
// finds in the catalogue, an item's lots, a whole sale, a month of the journal,
// the cash panel and the cash desk report of a desk with a long history.
// The filled database is made once per size and kept in the server root;
// every run works on a copy of it, so runs start from the same data.
#include "bench/BenchSupport.h"
#include "database/Database.h"
#include "database/Errors.h"
#include "database/Query.h"
#include "database/Transaction.h"
#include "store/server/PrivateServer.h"
#include "store/shared/StoreTexts.h"
#include "store/tool/Seeds.h"
#include "store/tool/StoreCalls.h"
#include "store/tool/StoreDb.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <unistd.h>
#include <vector>

using namespace velmar;
using db::Money;

namespace {

constexpr int kDefaultGoods = 200000;
constexpr int kDefaultDocuments = 2000;
constexpr int kSaleItems = 3;  // positions of one benchmark sale
constexpr int kSaleGoods = 24; // items the sales rotate over
constexpr int kRestock = 500;  // units a restocking supply brings

const QStringList kGoodsSql = {QStringLiteral("SELECT * FROM PGOODS_GETGOODS (:VIN_SHOWDEL,:VIN_CURRID,"),
                               QStringLiteral(":VIN_AVAILABLE,:VIN_FINDTEXT) "),
                               QStringLiteral("ORDER BY VGOODSNAME")};

// A cash desk's past: N cash payments five minutes apart up to last midnight,
// one in fifty removed a minute later, a count after every five hundred; then
// this morning a count and the day's first twenty payments.
const char kCashHistorySql[] = R"(
EXECUTE BLOCK (DESK INTEGER = :DESK, N INTEGER = :N, USERID INTEGER = :USERID) AS
DECLARE I INTEGER = 0;
DECLARE STAMP TIMESTAMP;
DECLARE FIRST_STAMP TIMESTAMP;
DECLARE ID BIGINT;
BEGIN
    FIRST_STAMP = DATEADD(-5 * N MINUTE TO CAST(CURRENT_DATE AS TIMESTAMP));
    WHILE (I < N) DO
    BEGIN
        STAMP = DATEADD(5 * I MINUTE TO FIRST_STAMP);
        INSERT INTO TPAYMENTS (FCASHDESK, FTYPE, FDATE, FSUMM, FCOMMENT, FUSERID, FCREATED)
            VALUES (:DESK, 0, CAST(:STAMP AS DATE), 100 + MOD(:I, 900), 'history', :USERID, :STAMP)
            RETURNING FID INTO :ID;
        IF (MOD(I, 50) = 49) THEN
            UPDATE TPAYMENTS SET FREMOVED = 1, FREMOVEDDATE = DATEADD(1 MINUTE TO :STAMP), FREMOVEDBY = :USERID,
                                 FREMOVEDSEQ = GEN_ID(GEN_CASHEVENT, 1)
                WHERE FID = :ID;
        IF (MOD(I, 500) = 499) THEN
            INSERT INTO TCASHDESKCONTENT (FCASHDESK, FDATE, FCALC, FACTUAL, FCOMMENT, FUSERID)
                VALUES (:DESK, DATEADD(2 MINUTE TO :STAMP), 0, 0, 'count', :USERID);
        I = I + 1;
    END
    INSERT INTO TCASHDESKCONTENT (FCASHDESK, FDATE, FCALC, FACTUAL, FCOMMENT, FUSERID)
        VALUES (:DESK, CURRENT_TIMESTAMP, 0, 5000, 'morning', :USERID);
    I = 0;
    WHILE (I < 20) DO
    BEGIN
        INSERT INTO TPAYMENTS (FCASHDESK, FTYPE, FDATE, FSUMM, FCOMMENT, FUSERID, FCREATED)
            VALUES (:DESK, 0, CURRENT_DATE, 150, 'today', :USERID, CURRENT_TIMESTAMP);
        I = I + 1;
    END
END)";

// Find modes of PGOODS_GETGOODS.
enum FindMode { kByBarcode = -2, kByName = -4, kByArticle = -5 };

void say(const QString &line)
{
    std::fprintf(stderr, "velmar_bench_store: %s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

QString errorText(const std::exception &e)
{
    if (const auto *dbe = dynamic_cast<const db::DbError *>(&e))
        return dbe->message();
    if (const auto *se = dynamic_cast<const storedb::StoreDbError *>(&e))
        return se->message();
    return QString::fromLocal8Bit(e.what());
}

struct Fixture {
    fbserver::ServerInfo server;
    int goodsCount = 0;
    int documentCount = 0;
    QString cachePath;
    QString workPath;
    std::unique_ptr<db::Database> db;
    std::unique_ptr<db::Transaction> reading;
    std::unique_ptr<db::Transaction> writing;
    std::unique_ptr<storedb::StoreCalls> readCalls;
    std::unique_ptr<storedb::StoreCalls> writeCalls;

    // What the benchmarks ask for, read from the data at set-up.
    int userId = 0;
    int buyer = 0;
    int supplier = 0;
    int probeGoods = 0;
    QString probeBarcode;
    QString probeArticle;
    QString nameFragment;
    int bigGroup = 0;
    std::vector<int> saleGoods;
    std::map<int, int> historyDesks; // past payments -> the desk that has them
    long long positions = 0;
    long long items = 0;
    long long documents = 0;

    void setUp()
    {
        const auto found = fbserver::testServer();
        if (!found)
            throw std::runtime_error("no private server: set VELMAR_TEST_SERVER_ROOT to a running one");
        server = *found;
        goodsCount = bench::envCount("VELMAR_BENCH_GOODS", kDefaultGoods);
        documentCount = bench::envCount("VELMAR_BENCH_DOCUMENTS", kDefaultDocuments);

        const QDir root(server.root);
        root.mkpath(QStringLiteral("benchdata"));
        root.mkpath(QStringLiteral("scratch"));
        cachePath =
            root.filePath(QStringLiteral("benchdata/store_g%1_d%2.fdb").arg(goodsCount).arg(documentCount));
        ensureCache();

        // The cache stays as seeded: the sales below write to a copy.
        workPath = root.filePath(
            QStringLiteral("scratch/store_bench_%1.fdb").arg(QCoreApplication::applicationPid()));
        QFile::remove(workPath);
        if (!QFile::copy(cachePath, workPath))
            throw std::runtime_error("cannot copy the cached database to " + workPath.toStdString());

        db = std::make_unique<db::Database>();
        db->setDatabaseName(server.databaseName(workPath));
        db->setParams({QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=") + server.password,
                       QStringLiteral("lc_ctype=WIN1251")});
        db->connect();
        // As the client: one long reading transaction, and a writing one per call.
        reading = std::make_unique<db::Transaction>(*db);
        reading->setParams(db::readingParams());
        reading->start();
        writing = std::make_unique<db::Transaction>(*db);
        writing->setParams(
            db::writingParams());
        readCalls = std::make_unique<storedb::StoreCalls>(*db, *reading);
        writeCalls = std::make_unique<storedb::StoreCalls>(*db, *writing);
        probe();
    }

    // Seeds the cached database unless one of this size and schema is there.
    void ensureCache() { bench::ensureSeededStore(server, cachePath, goodsCount, documentCount, say); }

    db::ResultSet select(const QString &sql)
    {
        db::Query q(*db, *reading);
        q.setSql(sql);
        return q.fetchAll();
    }

    db::Value single(const QString &sql)
    {
        const db::ResultSet rs = select(sql);
        if (rs.rows.empty() || rs.rows.front().empty())
            throw std::runtime_error("no row for: " + sql.toStdString());
        return rs.rows.front().front();
    }

    void probe()
    {
        userId = single(QStringLiteral("select FID from TUSERS where FLOGIN = 'ADMIN'")).toInt();
        buyer = single(QStringLiteral("select min(FID) from TPERSON where FGROUP = %1").arg(storedb::kBuyers))
                    .toInt();
        supplier =
            single(QStringLiteral("select min(FID) from TPERSON where FGROUP = %1").arg(storedb::kSuppliers))
                .toInt();
        items = single(QStringLiteral("select count(*) from TGOODS")).toInt64();
        documents = single(QStringLiteral("select count(*) from TDOCUMTITLES")).toInt64();
        positions = single(QStringLiteral("select count(*) from TDOCUMCONTENT")).toInt64();

        const db::ResultSet ordinary = select(QStringLiteral("select FID, FGOODSNAME, FBARCODE, FARTICLE "
                                                             "from TGOODS where FTYPE = 0 order by FID"));
        if (ordinary.rows.size() < size_t(kSaleGoods))
            throw std::runtime_error("too few goods in the database");
        // An item from the middle of the catalogue for the lookups.
        const auto &middle = ordinary.rows[ordinary.rows.size() / 2];
        probeGoods = middle[0].toInt();
        const QString name = middle[1].toString();
        probeBarcode = middle[2].toString();
        probeArticle = middle[3].toString();
        // The seed's names end in "-NNNNNN": all but the last digit of the
        // number match about ten items.
        const qsizetype dash = name.lastIndexOf(QLatin1Char('-'));
        nameFragment = dash >= 0 && name.size() - dash > 3 ? name.mid(dash, name.size() - dash - 1)
                                                           : name.section(QLatin1Char(' '), -1);
        for (int i = 0; i < kSaleGoods; ++i)
            saleGoods.push_back(ordinary.rows[size_t(i) * ordinary.rows.size() / kSaleGoods][0].toInt());
        bigGroup = single(QStringLiteral("select first 1 FGROUPID from TGOODS where FGROUPID is not null "
                                         "group by FGROUPID order by count(*) desc"))
                       .toInt();
    }

    void tearDown()
    {
        readCalls.reset();
        writeCalls.reset();
        writing.reset();
        reading.reset();
        if (db)
            db->disconnect();
        db.reset();
        if (!workPath.isEmpty())
            QFile::remove(workPath);
    }
};

Fixture *fixture = nullptr;

// Runs one write in its own transaction, as the client's writing transaction does.
template <class F> auto write(F &&call)
{
    fixture->writing->start();
    try {
        if constexpr (std::is_void_v<decltype(call())>) {
            call();
            fixture->writing->commit();
        } else {
            auto result = call();
            fixture->writing->commit();
            return result;
        }
    } catch (...) {
        if (fixture->writing->active())
            fixture->writing->rollback();
        throw;
    }
}

int goodsRows(db::Query &q, int mode, int available, const QString &text)
{
    q.setParam(QStringLiteral("VIN_SHOWDEL"), 0);
    q.setParam(QStringLiteral("VIN_CURRID"), mode);
    q.setParam(QStringLiteral("VIN_AVAILABLE"), available);
    q.setParam(QStringLiteral("VIN_FINDTEXT"), text);
    const db::ResultSet rs = q.fetchAll();
    benchmark::DoNotOptimize(rs.rows.data());
    return int(rs.rows.size());
}

void runGoods(benchmark::State &state, int mode, const QString &text)
{
    const int available = int(state.range(0));
    try {
        db::Query q(*fixture->db, *fixture->reading);
        q.setSql(kGoodsSql);
        int rows = goodsRows(q, mode, available, text); // warm-up
        for (auto _ : state)
            rows = goodsRows(q, mode, available, text);
        state.counters["rows"] = rows;
        state.SetLabel(text.toStdString());
    } catch (const std::exception &e) {
        state.SkipWithError(errorText(e).toUtf8().constData());
    }
}

void FindByName(benchmark::State &state)
{
    runGoods(state, kByName, fixture->nameFragment);
}

void FindByBarcode(benchmark::State &state)
{
    runGoods(state, kByBarcode, fixture->probeBarcode);
}

void FindByArticle(benchmark::State &state)
{
    runGoods(state, kByArticle, fixture->probeArticle);
}

// The catalogue's biggest group, as selecting its node lists it.
void ListGroup(benchmark::State &state)
{
    runGoods(state, fixture->bigGroup, QString());
}

// The yardsticks of the finds: one plain pass over every item, and one that
// also reads every name.
void runPass(benchmark::State &state, const QString &sql)
{
    try {
        db::Query q(*fixture->db, *fixture->reading);
        q.setSql(sql);
        q.fetchAll(); // warm-up
        for (auto _ : state)
            benchmark::DoNotOptimize(q.fetchAll().rows.data());
        state.counters["items"] = double(fixture->items);
        state.SetItemsProcessed(state.iterations() * fixture->items);
    } catch (const std::exception &e) {
        state.SkipWithError(errorText(e).toUtf8().constData());
    }
}

void PassOverGoods(benchmark::State &state)
{
    runPass(state, QStringLiteral("select count(*) from TGOODS"));
}

void PassOverNames(benchmark::State &state)
{
    runPass(state, QStringLiteral("select sum(char_length(FGOODSNAME)) from TGOODS"));
}

// An item's lots with stock, as adding it to a sale asks for them.
void RetailLots(benchmark::State &state)
{
    try {
        size_t rows = fixture->readCalls->lots(1, fixture->probeGoods).size(); // warm-up
        for (auto _ : state)
            rows = fixture->readCalls->lots(1, fixture->probeGoods).size();
        state.counters["rows"] = double(rows);
    } catch (const std::exception &e) {
        state.SkipWithError(errorText(e).toUtf8().constData());
    }
}

// A supply of kRestock units of one item, so the sales never run dry.
void restock(int goodsId)
{
    auto &calls = *fixture->writeCalls;
    const auto last = fixture->readCalls->lots(0, goodsId);
    const Money retail = last.empty() ? Money::fromWhole(100) : last.front().retail;
    const Money purch = last.empty() ? Money::fromWhole(70) : last.front().purch;
    const qint64 doc = write([&] { return calls.newDocument(storedb::kSupply, fixture->userId); });
    const QDate today = QDate::currentDate();
    write([&] { calls.editTitle(0, doc, today, fixture->supplier, QString(), 0, storedb::kNonCash); });
    write([&] { calls.editTitle(4, doc, today, fixture->supplier, QString(), 0, storedb::kNonCash); });
    write([&] {
        calls.addPosition(doc, storedb::kSupply, goodsId, kRestock, purch, retail - purch, retail, 0);
    });
    write([&] { calls.execDocument(doc, fixture->supplier, fixture->userId); });
}

// The oldest lot holding at least one unit; restocks when there is none, with
// the clock stopped when a timed loop runs (timing is null outside one).
storedb::Lot lotToSell(benchmark::State *timing, int goodsId, int &restocks)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        for (const storedb::Lot &lot : fixture->readCalls->lots(1, goodsId))
            if (lot.amount >= 1)
                return lot;
        if (timing)
            timing->PauseTiming();
        restock(goodsId);
        ++restocks;
        if (timing)
            timing->ResumeTiming();
    }
    throw std::runtime_error("no stock after a restocking supply");
}

// A whole sale: new document, counterparty and settlement, each item's lots
// and its position, execution. Each sale is a document of its own.
void sellOnce(benchmark::State *timing, size_t &next, int &restocks)
{
    auto &calls = *fixture->writeCalls;
    const auto &goods = fixture->saleGoods;
    const QDate today = QDate::currentDate();
    const qint64 doc = write([&] { return calls.newDocument(storedb::kSale, fixture->userId); });
    write([&] { calls.editTitle(0, doc, today, fixture->buyer, QString(), 0, storedb::kCash); });
    write([&] { calls.editTitle(4, doc, today, fixture->buyer, QString(), 0, storedb::kCash); });
    for (int i = 0; i < kSaleItems; ++i) {
        const int item = goods[next++ % goods.size()];
        const storedb::Lot lot = lotToSell(timing, item, restocks);
        write([&] {
            return calls.addPosition(doc, storedb::kSale, item, 1, lot.purch, Money(), lot.retail, lot.id);
        });
    }
    write([&] { calls.execDocument(doc, fixture->buyer, fixture->userId); });
}

void Sale(benchmark::State &state)
{
    static size_t next = 0; // the rotation goes on across the runner's calls
    int restocks = 0;
    try {
        sellOnce(nullptr, next, restocks); // warm-up
        for (auto _ : state)
            sellOnce(&state, next, restocks);
    } catch (const std::exception &e) {
        state.SkipWithError(errorText(e).toUtf8().constData());
        return;
    }
    state.counters["positions"] = kSaleItems;
    state.counters["restocks"] = restocks;
    state.SetItemsProcessed(state.iterations() * kSaleItems);
}

// The journal of last calendar month, every user's documents.
void JournalMonth(benchmark::State &state)
{
    const QDate first = QDate::currentDate().addMonths(-1);
    const QDate start(first.year(), first.month(), 1);
    const QDate end = start.addMonths(1).addDays(-1);
    try {
        db::Query q(*fixture->db, *fixture->reading);
        q.setSql(store::callText(store::Call::Titles));
        const auto journal = [&] {
            q.setParam(QStringLiteral("VIN_SHOWDEL"), 0);
            q.setParam(QStringLiteral("VIN_STARTDATE"), start);
            q.setParam(QStringLiteral("VIN_ENDDATE"), end);
            q.setParam(QStringLiteral("VIN_METHOD"), 0);
            q.setParam(QStringLiteral("VIN_VALUE"), 0);
            q.setParam(QStringLiteral("VIN_USERID"), fixture->userId);
            const db::ResultSet rs = q.fetchAll();
            benchmark::DoNotOptimize(rs.rows.data());
            return rs.rows.size();
        };
        size_t rows = journal(); // warm-up
        for (auto _ : state)
            rows = journal();
        state.counters["rows"] = double(rows);
        state.SetItemsProcessed(state.iterations() * qint64(rows));
        state.SetLabel(start.toString(Qt::ISODate).toStdString() + ".." +
                       end.toString(Qt::ISODate).toStdString());
    } catch (const std::exception &e) {
        state.SkipWithError(errorText(e).toUtf8().constData());
    }
}

// A cash desk of its own with `past` payments of history (kCashHistorySql),
// made once per size in the working copy.
int deskWithHistory(int past)
{
    const auto found = fixture->historyDesks.find(past);
    if (found != fixture->historyDesks.end())
        return found->second;
    QElapsedTimer timer;
    timer.start();
    const int desk = write([&] {
        return fixture->writeCalls->addCashdesk(QStringLiteral("Касса истории %1").arg(past), QString());
    });
    write([&] {
        db::Query q(*fixture->db, *fixture->writing);
        q.setSql(QString::fromLatin1(kCashHistorySql));
        q.setParam(QStringLiteral("DESK"), desk);
        q.setParam(QStringLiteral("N"), past);
        q.setParam(QStringLiteral("USERID"), fixture->userId);
        q.execute();
    });
    say(QStringLiteral("a cash desk with %1 past payments made in %2 s")
            .arg(past)
            .arg(timer.elapsed() / 1000.0, 0, 'f', 1));
    fixture->historyDesks[past] = desk;
    return desk;
}

// Opening the cash panel: the desk's computed cash, which reads only what
// came after the last count, however long the desk's history.
void CashPanel(benchmark::State &state)
{
    try {
        const int desk = deskWithHistory(int(state.range(0)));
        Money cash = fixture->readCalls->cashCalculated(desk); // warm-up
        for (auto _ : state)
            cash = fixture->readCalls->cashCalculated(desk);
        state.counters["cash"] = double(cash.units()) / 10000.0;
    } catch (const std::exception &e) {
        state.SkipWithError(errorText(e).toUtf8().constData());
    }
}

// The cash desk report of today, on the same desks.
void CashDeskReportToday(benchmark::State &state)
{
    try {
        const int desk = deskWithHistory(int(state.range(0)));
        const QDate today = QDate::currentDate();
        db::Query q(*fixture->db, *fixture->reading);
        q.setSql(store::callText(store::Call::ReportCashdesk));
        const auto report = [&] {
            q.setParam(QStringLiteral("VIN_CASHDESK"), desk);
            q.setParam(QStringLiteral("VIN_STARTDATE"), today);
            q.setParam(QStringLiteral("VIN_ENDDATE"), today);
            const db::ResultSet rs = q.fetchAll();
            benchmark::DoNotOptimize(rs.rows.data());
            return rs.rows.size();
        };
        size_t rows = report(); // warm-up
        for (auto _ : state)
            rows = report();
        state.counters["rows"] = double(rows);
    } catch (const std::exception &e) {
        state.SkipWithError(errorText(e).toUtf8().constData());
    }
}

// The server does the work, so iterations and rates go by wall time.
// VIN_AVAILABLE: 0 in the catalogue, 1 in a sale window.
BENCHMARK(FindByName)->ArgName("available")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(PassOverGoods)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(PassOverNames)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ListGroup)->ArgName("available")->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(FindByBarcode)->ArgName("available")->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(FindByArticle)->ArgName("available")->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(RetailLots)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(JournalMonth)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Sale)->UseRealTime()->Unit(benchmark::kMillisecond);
// The same cost with 100 and with 100 000 past payments is the point.
BENCHMARK(CashPanel)->ArgName("past")->Arg(100)->Arg(100000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(CashDeskReportToday)
    ->ArgName("past")
    ->Arg(100)
    ->Arg(100000)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// Prints the usual table, then each find by name against each pass over the items.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {}
    void ReportRuns(const std::vector<Run> &runs) override
    {
        // With repetitions the mean stands for the benchmark; the other aggregates are no times.
        for (const Run &r : runs) {
            if (r.error_occurred || (r.run_type == Run::RT_Aggregate && r.aggregate_name != "mean"))
                continue;
            times_[r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args)] =
                r.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const char *pass : {"PassOverGoods", "PassOverNames"}) {
            const auto base = times_.find(pass);
            if (base == times_.end() || base->second <= 0)
                continue;
            for (const char *find : {"FindByName/available:0", "FindByName/available:1"}) {
                const auto it = times_.find(find);
                if (it != times_.end())
                    std::printf("%-24s / %-14s = %.2f\n", find, pass, it->second / base->second);
            }
        }
    }

private:
    std::map<std::string, double> times_;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    Fixture f;
    try {
        f.setUp();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "velmar_bench_store: %s\n", errorText(e).toLocal8Bit().constData());
        f.tearDown();
        return 1;
    }
    fixture = &f;
    benchmark::AddCustomContext("store_database", QStringLiteral("%1 items, %2 documents, %3 positions")
                                                      .arg(f.items)
                                                      .arg(f.documents)
                                                      .arg(f.positions)
                                                      .toStdString());
    benchmark::AddCustomContext(
        "store_scale", QStringLiteral("VELMAR_BENCH_GOODS=%1 VELMAR_BENCH_DOCUMENTS=%2; the default keeps "
                                      "documents small: a full shop of about 1 000 000 positions "
                                      "(VELMAR_BENCH_DOCUMENTS=200000) takes about half an hour to seed, "
                                      "once per size")
                           .arg(f.goodsCount)
                           .arg(f.documentCount)
                           .toStdString());
    benchmark::AddCustomContext("store_cache", f.cachePath.toStdString());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    f.tearDown();
    return 0;
}
