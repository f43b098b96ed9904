// The document window's catalogue on the bench shop (velmar-storedb seed bench):
// opening the catalogue, listing the biggest group, a find by name and a find by
// barcode, each through the window as a user meets them, in time and in round
// trips to the server; the long lists to their first screen and to every row.
// The biggest group is the whole catalogue moved into one group of a working
// copy, so the list holds every item.
#include "bench/BenchSupport.h"
#include "client/core/ClientSession.h"
#include "client/core/Pictures.h"
#include "client/documents/DocumRules.h"
#include "client/documents/Goods.h"
#include "database/Query.h"
#include "store/tool/StoreDb.h"
#include "widgets/ListModel.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

using namespace velmar;

namespace {

void say(const QString &line)
{
    std::fprintf(stderr, "velmar_bench_catalogue: %s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

struct Fixture {
    QString workPath;
    std::unique_ptr<client::ClientSession> session;
    std::unique_ptr<client::TfrmGoods> window;
    int bigGroup = 0;
    QString barcode;
    QString nameFragment = QStringLiteral("-00"); // about one item in twenty of the seed's names

    void setUp()
    {
        const bench::WorkingStore store = bench::seededWorkingCopy(QStringLiteral("catalogue_bench"), say);
        workPath = store.path;
        useCurrentProcedures(store);
        client::initClientResources();
        session = std::make_unique<client::ClientSession>();
        bench::connectSysdba(session->database(), store);
        prepareData();
        session->DBParam.UserID = 1;
        session->DBParam.DocumBar = {true, true, true, true, true, true, true, true, true, true, true};
        window = std::make_unique<client::TfrmGoods>(*session);
        window->SetDocumParam(catalogue());
    }

    // The cached shop keeps the procedures it was seeded with, which a change of
    // the procedures alone does not renew: the working copy takes this build's.
    static void useCurrentProcedures(const bench::WorkingStore &store)
    {
        storedb::Target t;
        t.path = store.path;
        t.host = store.server.host();
        t.port = QString::number(store.server.port);
        t.password = store.server.password;
        storedb::upgradeStoreDatabase(*storedb::connectDatabase(t));
    }

    // One group takes every item; a barcode from the middle of the catalogue.
    void prepareData()
    {
        db::Transaction tr(session->database());
        tr.setParams(db::writingParams());
        tr.start();
        db::Query q(session->database(), tr);
        q.setSql(QStringLiteral("select min(FGROUPID), count(*) from TGOODS"));
        q.open();
        bigGroup = q.value(0).toInt();
        const qint64 count = q.value(1).toInt64();
        q.close();
        q.setSql(QStringLiteral("update TGOODS set FGROUPID = :G"));
        q.setParam(QStringLiteral("G"), bigGroup);
        q.execute();
        q.setSql(QStringLiteral("select FBARCODE from TGOODS where FID = (select min(FID) + cast(:HALF as integer) from TGOODS)"));
        q.setParam(QStringLiteral("HALF"), count / 2);
        q.open();
        barcode = q.value(0).toString();
        q.close();
        tr.commit();
        // Moving every item leaves an old version of each: read them all once so
        // the server collects those now, not inside the timed lists, as in a shop
        // whose items were not all moved a moment ago.
        tr.start();
        q.setSql(QStringLiteral("select count(*) from TGOODS"));
        q.open();
        q.close();
        tr.commit();
        say(QStringLiteral("%1 items in group %2; barcode %3").arg(count).arg(bigGroup).arg(barcode));
    }

    static client::TDocumParam catalogue()
    {
        client::TDocumParam p;
        p.DocumType = client::dtCatalog;
        p.DocumState = client::dsNone;
        return p;
    }

    void tearDown()
    {
        window.reset();
        session.reset();
        if (!workPath.isEmpty())
            QFile::remove(workPath);
    }
};

Fixture *fixture = nullptr;

// Runs op in the timed loop and reports rows and round trips per call.
template <class Op> void measure(benchmark::State &state, Op op)
{
    int rows = op(); // warm-up: statements prepared, pages cached
    long long trips = 0;
    for (auto _ : state) {
        const long long before = bench::sentRequests();
        rows = op();
        trips += bench::sentRequests() - before;
    }
    if (rows < 0) {
        state.SkipWithError("the window could not read the list");
        return;
    }
    state.counters["rows"] = rows;
    state.counters["round_trips"] = benchmark::Counter(double(trips), benchmark::Counter::kAvgIterations);
}

// A new catalogue window: the top of the group tree and the root's list.
void OpenCatalogue(benchmark::State &state)
{
    measure(state, [] {
        client::TfrmGoods w(*fixture->session);
        w.SetDocumParam(Fixture::catalogue());
        return w.cdsGoods->rowCount();
    });
}

// A long list shows its first rows at once and reads the rest in the
// background: the first screen, and every row read.
int firstScreen(int code, const QString &text)
{
    return fixture->window->LoadGoods(code, text);
}

int allRows(int code, const QString &text)
{
    if (fixture->window->LoadGoods(code, text) < 0 || !fixture->window->LoadRestOfGoods())
        return -1;
    return fixture->window->cdsGoods->rowCount();
}

void LoadBiggestGroup_FirstScreen(benchmark::State &state)
{
    measure(state, [] { return firstScreen(fixture->bigGroup, QString()); });
}

void LoadBiggestGroup_AllRows(benchmark::State &state)
{
    measure(state, [] { return allRows(fixture->bigGroup, QString()); });
}

void FindByName_FirstScreen(benchmark::State &state)
{
    measure(state, [] { return firstScreen(client::fcName, fixture->nameFragment); });
}

void FindByName_AllRows(benchmark::State &state)
{
    measure(state, [] { return allRows(client::fcName, fixture->nameFragment); });
}

void FindByBarcode(benchmark::State &state)
{
    measure(state, [] { return fixture->window->LoadGoods(client::fcBarCode, fixture->barcode); });
}

BENCHMARK(OpenCatalogue)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(LoadBiggestGroup_FirstScreen)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(LoadBiggestGroup_AllRows)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(FindByName_FirstScreen)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(FindByName_AllRows)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(FindByBarcode)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Fixture f;
    fixture = &f;
    return bench::runBenchmarks(
        argc, argv, "velmar_bench_catalogue", [&f] { f.setUp(); }, [&f] { f.tearDown(); });
}
