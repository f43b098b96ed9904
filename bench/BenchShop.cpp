/*
 * Keeps one seeded shop database per size under the server's root, so that later runs of the same
 * size skip the seeding. seededBenchShop first tries the kept file, connecting through benchTarget
 * and reading its schema version, and builds a new one when that fails or the version differs.
 * Trouble with the kept file is only reported through say, worded by errorText, while trouble
 * during seeding reaches the caller as an exception.
 */
#include "bench/BenchShop.h"

#include "database/Database.h"
#include "database/Errors.h"
#include "store/tool/Seeds.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace velmar::bench {

QString errorText(const std::exception &e)
{
    if (const auto *dbe = dynamic_cast<const db::DbError *>(&e))
        return dbe->message();
    if (const auto *se = dynamic_cast<const storedb::StoreDbError *>(&e))
        return se->message();
    // Exceptions of neither type end here; what() gives bytes, read in the local 8-bit encoding.
    return QString::fromLocal8Bit(e.what());
}

int envCount(const char *name, int fallback)
{
    const QString text = qEnvironmentVariable(name);
    if (text.isEmpty())
        return fallback;
    bool ok = false;
    const int value = text.toInt(&ok);
    // toInt clears ok for text such as 20k and for a number beyond int, such as 3000000000; 0 and
    // -5 parse but are refused by the second test.
    if (!ok || value <= 0)
        throw std::runtime_error(std::string(name) + " must be a whole number above 0");
    return value;
}

storedb::Target benchTarget(const fbserver::ServerInfo &server, const QString &path)
{
    storedb::Target t;
    t.path = path;
    t.host = server.host();
    t.port = QString::number(server.port);
    t.password = server.password;
    return t;
}

QString seededBenchShop(const fbserver::ServerInfo &server, const QString &stem, int goods, int documents,
                        const std::function<void(const QString &)> &say)
{
    const QDir root(server.root);
    root.mkpath(QStringLiteral("benchdata"));
    const QString path = root.filePath(QStringLiteral("benchdata/%1_g%2_d%3.fdb").arg(stem).arg(goods).arg(documents));
    if (QFileInfo::exists(path)) {
        try {
            auto cached = storedb::connectDatabase(benchTarget(server, path));
            const int version = storedb::readSchemaVersion(*cached);
            cached->disconnect();
            if (version == storedb::kSchemaVersion) {
                say(QStringLiteral("using the seeded database %1").arg(path));
                return path;
            }
            say(QStringLiteral("%1 has schema version %2, not %3: seeding again")
                    .arg(path)
                    .arg(version)
                    .arg(storedb::kSchemaVersion));
        } catch (const std::exception &e) {
            say(QStringLiteral("%1 is unusable (%2): seeding again").arg(path, errorText(e)));
        }
        // Reached after a version mismatch and after a failed look alike. The old file has to go,
        // because QFile::rename at the end does not replace an existing one.
        QFile::remove(path);
    }
    // Seeded under another name and renamed at the end, so an interrupted
    // seeding never passes for a finished one.
    const QString partial = path + QStringLiteral(".%1.partial").arg(QCoreApplication::applicationPid());
    QFile::remove(partial);
    say(QStringLiteral("seeding %1 goods and %2 documents into %3 (once for this size)")
            .arg(goods)
            .arg(documents)
            .arg(path));
    QElapsedTimer timer;
    timer.start();
    try {
        storedb::createStoreDatabase(benchTarget(server, partial));
        auto seeded = storedb::connectDatabase(benchTarget(server, partial));
        storedb::BenchOptions options;
        options.goods = goods;
        options.documents = documents;
        const storedb::SeedSummary s = storedb::seedBench(*seeded, options, say);
        // Closed before the rename, so the file is not moved under this open connection.
        seeded->disconnect();
        say(QStringLiteral("seeded %1 goods, %2 documents, %3 positions in %4 s")
                .arg(s.goods)
                .arg(s.documents)
                .arg(s.positions)
                .arg(timer.elapsed() / 1000.0, 0, 'f', 1));
    } catch (...) {
        // Whatever was thrown, the half-filled file goes and the same exception travels on.
        QFile::remove(partial);
        throw;
    }
    if (!QFile::rename(partial, path))
        throw std::runtime_error("cannot rename the seeded database to " + path.toStdString());
    return path;
}

} // namespace velmar::bench
