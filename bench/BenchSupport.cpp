#include "bench/BenchSupport.h"

#include "database/Query.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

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
    QFile::remove(path_);
    db_ = std::make_unique<db::Database>();
    db_->setDatabaseName(server_.databaseName(path_));
    db_->setParams({"user_name=SYSDBA", "password=" + server_.password, "lc_ctype=WIN1251",
                    "set_db_charset=WIN1251", "page_size=8192"});
    db_->create();
}

ScratchDatabase::~ScratchDatabase()
{
    db_.reset();
    QFile::remove(path_);
}

void ScratchDatabase::run(const QStringList &statements)
{
    db::Transaction tr(*db_);
    tr.setParams(db::writingParams());
    for (const QString &sql : statements) {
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
    reading = scratch->startReading();
    raw = scratch->rawClient();
}

void LayerAndRaw::tearDown()
{
    raw.reset();
    reading.reset();
    scratch.reset();
}

int runBenchmarks(int argc, char **argv, const char *program, const std::function<void()> &setUp,
                  const std::function<void()> &tearDown, benchmark::BenchmarkReporter *display)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    try {
        setUp();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s: %s\n", program, e.what());
        tearDown();
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks(display);
    benchmark::Shutdown();
    tearDown();
    return 0;
}

} // namespace velmar::bench
