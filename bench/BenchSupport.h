#pragma once

#include "bench/RawClient.h"
#include "database/Database.h"
#include "database/Transaction.h"
#include "store/server/PrivateServer.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace benchmark {
class BenchmarkReporter;
}

namespace velmar::bench {

// An empty WIN1251 database of the benchmark's own on the bench server
// (VELMAR_TEST_SERVER_ROOT), connected as SYSDBA; removed when it goes.
class ScratchDatabase {
public:
    explicit ScratchDatabase(const QString &stem); // throws std::runtime_error without a server
    ~ScratchDatabase();
    ScratchDatabase(const ScratchDatabase &) = delete;
    ScratchDatabase &operator=(const ScratchDatabase &) = delete;

    db::Database &db() { return *db_; }
    // Each statement in a writing transaction of its own, committed.
    void run(const QStringList &statements);
    // A started reading transaction, as the client reads lists in.
    std::unique_ptr<db::Transaction> startReading();
    // The same database through the bare client API.
    std::unique_ptr<RawClient> rawClient() const;

private:
    fbserver::ServerInfo server_;
    QString path_;
    std::unique_ptr<db::Database> db_;
};

// The layer and the bare client API on the same scratch data, for the pairs
// that measure the layer's overhead.
struct LayerAndRaw {
    std::unique_ptr<ScratchDatabase> scratch;
    std::unique_ptr<db::Transaction> reading;
    std::unique_ptr<RawClient> raw;

    // A scratch database named after `stem`, filled by `statements`.
    void setUp(const QString &stem, const QStringList &statements);
    void tearDown();
};

// The main of a benchmark program after its application object: sets the
// fixture up once, runs the benchmarks the command line chooses (shown by
// `display` when given), tears it down. A set-up that fails ends the program
// with its message.
// A count from the environment, or the fallback; anything but a whole number
// above 0 is refused.
int envCount(const char *name, int fallback);

// The Store database at cachePath, filled by the bench seed with the numbers of
// goods and documents: made once per size and schema and kept (seeded under
// another name and renamed at the end, so an interrupted seeding never passes
// for a finished one). Callers that write work on a copy.
void ensureSeededStore(const fbserver::ServerInfo &server, const QString &cachePath, int goods, int documents,
                       const std::function<void(const QString &)> &say);

// The requests this process has sent to the server so far: the difference
// over an operation is its round trips.
long long sentRequests();

// The bench shop of the sizes in VELMAR_BENCH_GOODS and VELMAR_BENCH_DOCUMENTS
// (seeded once into the cache) copied to scratch/<stem>_<pid>.fdb for a benchmark
// that changes it; the copy's path. Throws without a server or on failure.
struct WorkingStore {
    fbserver::ServerInfo server;
    QString path;
};
WorkingStore seededWorkingCopy(const QString &stem, const std::function<void(const QString &)> &say);
// A connection of the client's kind to it as SYSDBA.
void connectSysdba(db::Database &db, const WorkingStore &store);

int runBenchmarks(int argc, char **argv, const char *program, const std::function<void()> &setUp,
                  const std::function<void()> &tearDown, benchmark::BenchmarkReporter *display = nullptr);

} // namespace velmar::bench
