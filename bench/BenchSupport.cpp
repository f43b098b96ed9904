/*
 * Gives benchmark programs a database to work on and a common run around it. Small cases fill an
 * empty ScratchDatabase with statements, and LayerAndRaw adds a reading transaction and a
 * RawClient on the same data; cases that need a full shop take seededWorkingCopy, which copies the
 * cache kept by ensureSeededStore, and open it with connectSysdba. Files are removed and copied by
 * local path while the server opens the same paths, so both must see one file system.
 */
#include "bench/BenchSupport.h"

#include "database/Errors.h"
#include "database/Query.h"
#include "store/tool/Seeds.h"
#include "store/tool/StoreDb.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <stdexcept>

namespace velmar::bench {

ScratchDatabase::ScratchDatabase(const QString &stem)
{
    const auto found = fbserver::testServer();
    if (!found)
        throw std::runtime_error("no private server: set VELMAR_TEST_SERVER_ROOT to a running one");
    server_ = *found;
    QDir(server_.root).mkpath("scratch");
    path_ =
        QDir(server_.root)
            .filePath(QStringLiteral("scratch/%1_%2.fdb").arg(stem).arg(QCoreApplication::applicationPid()));
    // A file left by an earlier process with the same id would be in the way of create().
    QFile::remove(path_);
    db_ = std::make_unique<db::Database>();
    db_->setDatabaseName(server_.databaseName(path_));
    db_->setParams({"user_name=SYSDBA", "password=" + server_.password, "lc_ctype=WIN1251",
                    "set_db_charset=WIN1251", "page_size=8192"});
    db_->create();
}

ScratchDatabase::~ScratchDatabase()
{
    // The connection closes before its file is removed; left to the member's own destruction, it
    // would close only after this body. Transactions from startReading are built on this
    // connection and have to be gone by then.
    db_.reset();
    QFile::remove(path_);
}

void ScratchDatabase::run(const QStringList &statements)
{
    db::Transaction tr(*db_);
    tr.setParams(db::writingParams());
    for (const QString &sql : statements) {
        // The commit in each round lets a later statement use a table made by an earlier one, as
        // Firebird needs for a create table followed by an insert. If a statement throws, those
        // before it stay committed.
        tr.start();
        db::Query q(*db_, tr);
        q.setSql(sql);
        q.execute();
        tr.commit();
    }
}

std::unique_ptr<db::Transaction> ScratchDatabase::startReading()
{
    auto tr = std::make_unique<db::Transaction>(*db_);
    tr->setParams(db::readingParams());
    tr->start();
    return tr;
}

std::unique_ptr<RawClient> ScratchDatabase::rawClient() const
{
    return std::make_unique<RawClient>(server_.databaseName(path_), "SYSDBA", server_.password);
}

void LayerAndRaw::setUp(const QString &stem, const QStringList &statements)
{
    scratch = std::make_unique<ScratchDatabase>(stem);
    scratch->run(statements);
    // Started after run has committed, so the transaction can see the filled rows.
    reading = scratch->startReading();
    raw = scratch->rawClient();
}

// Users of the database go before the database itself. reset() on an empty pointer does nothing,
// so this also works after a setUp that stopped halfway.
void LayerAndRaw::tearDown()
{
    raw.reset();
    reading.reset();
    scratch.reset();
}

WorkingStore seededWorkingCopy(const QString &stem, const std::function<void(const QString &)> &say)
{
    const auto found = fbserver::testServer();
    if (!found)
        throw std::runtime_error("no private server: set VELMAR_TEST_SERVER_ROOT to a running one");
    WorkingStore store{*found, QString()};
    const int goods = envCount("VELMAR_BENCH_GOODS", 200000);
    const int documents = envCount("VELMAR_BENCH_DOCUMENTS", 2000);
    const QDir root(store.server.root);
    root.mkpath(QStringLiteral("benchdata"));
    root.mkpath(QStringLiteral("scratch"));
    const QString cachePath = root.filePath(QStringLiteral("benchdata/store_g%1_d%2.fdb").arg(goods).arg(documents));
    ensureSeededStore(store.server, cachePath, goods, documents, say);
    store.path = root.filePath(QStringLiteral("scratch/%1_%2.fdb").arg(stem).arg(QCoreApplication::applicationPid()));
    // QFile::copy does not overwrite, so a leftover of the same name goes first. Removing the new
    // copy is up to the caller.
    QFile::remove(store.path);
    if (!QFile::copy(cachePath, store.path))
        throw std::runtime_error("cannot copy the cached database to " + store.path.toStdString());
    return store;
}

void connectSysdba(db::Database &db, const WorkingStore &store)
{
    db.setDatabaseName(store.server.databaseName(store.path));
    db.setParams({QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=") + store.server.password,
                  QStringLiteral("lc_ctype=WIN1251")});
    db.connect();
}

// ContentBench calls this while its globals are initialised, before main, so it must not depend on
// an application object or on a fixture.
int envCount(const char *name, int fallback)
{
    const QString text = qEnvironmentVariable(name);
    if (text.isEmpty())
        return fallback;
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value <= 0)
        throw std::runtime_error(std::string(name) + " must be a whole number above 0");
    return value;
}

void ensureSeededStore(const fbserver::ServerInfo &server, const QString &cachePath, int goods, int documents,
                       const std::function<void(const QString &)> &say)
{
    const auto target = [&server](const QString &path) {
        storedb::Target t;
        t.path = path;
        t.host = server.host();
        t.port = QString::number(server.port);
        t.password = server.password;
        return t;
    };
    const auto errorText = [](const std::exception &e) {
        if (const auto *dbe = dynamic_cast<const db::DbError *>(&e))
            return dbe->message();
        if (const auto *se = dynamic_cast<const storedb::StoreDbError *>(&e))
            return se->message();
        return QString::fromLocal8Bit(e.what());
    };
    if (QFileInfo::exists(cachePath)) {
        try {
            auto cached = storedb::connectDatabase(target(cachePath));
            const int version = storedb::readSchemaVersion(*cached);
            // Were kSchemaVersion 7, a cache at 6 would be upgraded in place, one at 7 used as it
            // is, and one at 8 removed and seeded anew.
            if (version < storedb::kSchemaVersion) {
                // An older shop is upgraded as a shop would be: seeding again takes far longer.
                say(QStringLiteral("upgrading %1 from schema version %2 to %3")
                        .arg(cachePath)
                        .arg(version)
                        .arg(storedb::kSchemaVersion));
                // If the upgrade throws, the catch below reports it and the cache is seeded again,
                // so a half-upgraded file is not used.
                storedb::upgradeStoreDatabase(*cached);
                cached->disconnect();
                return;
            }
            cached->disconnect();
            if (version == storedb::kSchemaVersion) {
                say(QStringLiteral("using the seeded database %1").arg(cachePath));
                return;
            }
            say(QStringLiteral("%1 has schema version %2, not %3: seeding again")
                    .arg(cachePath)
                    .arg(version)
                    .arg(storedb::kSchemaVersion));
        } catch (const std::exception &e) {
            say(QStringLiteral("%1 is unusable (%2): seeding again").arg(cachePath, errorText(e)));
        }
        QFile::remove(cachePath);
    }
    // Seeded under another name and renamed at the end, so an interrupted
    // seeding never passes for a finished one.
    const QString partial =
        cachePath + QStringLiteral(".%1.partial").arg(QCoreApplication::applicationPid());
    QFile::remove(partial);
    say(QStringLiteral("seeding %1 goods and %2 documents into %3 (once for this size)")
            .arg(goods)
            .arg(documents)
            .arg(cachePath));
    QElapsedTimer timer;
    timer.start();
    try {
        storedb::createStoreDatabase(target(partial));
        auto seeded = storedb::connectDatabase(target(partial));
        storedb::BenchOptions options;
        options.goods = goods;
        options.documents = documents;
        const storedb::SeedSummary s = storedb::seedBench(*seeded, options, say);
        seeded->disconnect();
        say(QStringLiteral("seeded %1 goods, %2 documents, %3 positions in %4 s")
                .arg(s.goods)
                .arg(s.documents)
                .arg(s.positions)
                .arg(timer.elapsed() / 1000.0, 0, 'f', 1));
    } catch (...) {
        QFile::remove(partial);
        throw;
    }
    // Fails when cachePath exists by now, for instance because another process finished the same
    // size first; the process id in the partial name keeps two such seedings apart until here.
    if (!QFile::rename(partial, cachePath))
        throw std::runtime_error("cannot rename the seeded database to " + cachePath.toStdString());
}

int runBenchmarks(int argc, char **argv, const char *program, const std::function<void()> &setUp,
                  const std::function<void()> &tearDown, benchmark::BenchmarkReporter *display)
{
    benchmark::Initialize(&argc, argv);
    // Initialize has taken the flags it knows out of argv, so what is left after the program name
    // is unknown. Leaving here needs no tearDown, since setUp has not run.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    try {
        setUp();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s: %s\n", program, e.what());
        // setUp may have stopped anywhere, so the callback has to cope with a fixture built only
        // in part, with null pointers or an empty path.
        tearDown();
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks(display);
    benchmark::Shutdown();
    tearDown();
    return 0;
}

} // namespace velmar::bench
