// velmar-storedb: creates, upgrades and fills a Store database.
#include "database/Database.h"
#include "store/server/PrivateServer.h"
#include "store/tool/Seeds.h"
#include "store/tool/StoreDb.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>

#include <cstdio>
#include <map>

using namespace velmar;
using namespace velmar::storedb;

namespace {

// Goes to stdout with status 0 for --help and to stderr with status 2 through usage(). The exit
// statuses in its last line are the values main() returns, so change both together, and give an
// option added to `known` its entry here.
const char kUsage[] = "usage: velmar-storedb create DB [connection]\n"
                      "       velmar-storedb upgrade DB [connection]\n"
                      "       velmar-storedb version DB [connection]\n"
                      "       velmar-storedb seed demo DB [connection]\n"
                      "       velmar-storedb seed bench DB --goods N --documents M [--seed S] [connection]\n"
                      "\n"
                      "  create   makes a new Store database (character set WIN1251, page size 8192)\n"
                      "           with the whole schema and its version.\n"
                      "  upgrade  brings a database made by an earlier version of this tool to the\n"
                      "           current schema, one transaction per version, then applies the\n"
                      "           procedures and rights again; a newer database is refused.\n"
                      "  version  prints the database's schema version and this tool's.\n"
                      "  seed demo   fills a small shop: goods, counterparties, cash desks, users\n"
                      "              ADMIN/admin and SELLER/seller, a few months of documents; prints\n"
                      "              the client's default counterparties for it as Name=id lines.\n"
                      "  seed bench  N goods and M documents (about five positions each) for benchmarks;\n"
                      "              progress goes to stderr.\n"
                      "\n"
                      "connection:\n"
                      "  --host H         the Firebird server; without it DB is a local file opened by\n"
                      "                   the embedded engine\n"
                      "  --port P         the server's port (default 3050)\n"
                      "  --user U         the account to connect as (default SYSDBA)\n"
                      "  --password W     its password; better set ISC_PASSWORD in the environment,\n"
                      "                   which keeps it out of the process list\n"
                      "  --server-root D  a private server started by velmar-fbserver with root D:\n"
                      "                   host 127.0.0.1, its port and its SYSDBA password\n"
                      "\n"
                      "Exit status: 0 done, 1 failed, 2 wrong usage.\n";

// Returns the status for wrong usage, so a caller can write `return usage(...)`. Without a problem
// it prints the text alone. A string made with qPrintable in the call lives until the call
// returns, so passing its pointer is enough.
int usage(const char *problem = nullptr)
{
    if (problem)
        std::fprintf(stderr, "velmar-storedb: %s\n\n", problem);
    std::fputs(kUsage, stderr);
    return 2;
}

// Messages go to stderr so that stdout carries just the lines a script may read: the two versions,
// or the Name=id pairs of a seed. It is also handed to the seed functions as their progress
// callback; the flush shows each line at once.
void say(const QString &line)
{
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

// toInt gives 0 and clears *ok for empty text, for text that is no number and for overflow; the
// check below adds zero and negatives. "12" gives 12 with ok true, "0", "-5" and "3000000000" give
// ok false. `ok` must not be null.
int parsePositive(const QString &text, bool *ok)
{
    const int value = text.toInt(ok);
    if (value <= 0)
        *ok = false;
    return value;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // Looked for before any parsing, so help is shown even when the rest of the line is wrong.
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        std::fputs(kUsage, stdout);
        return 0;
    }

    QStringList positional;
    // A repeated option keeps its last value. operator[] inserts an empty string for a missing
    // name, which is why the code below asks count() first wherever absence has a meaning of its
    // own.
    std::map<QString, QString> options;
    // Each of these takes a value; the loop below has no notion of a bare flag and would swallow
    // the next argument as the value of one.
    static const QStringList known{QStringLiteral("--host"),        QStringLiteral("--port"),
                                   QStringLiteral("--user"),        QStringLiteral("--password"),
                                   QStringLiteral("--server-root"), QStringLiteral("--goods"),
                                   QStringLiteral("--documents"),   QStringLiteral("--seed")};
    // Options and plain words may be mixed in any order: `create --host srv shop.fdb` leaves
    // create and shop.fdb in `positional` and --host=srv in `options`.
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (!a.startsWith(QLatin1String("--"))) {
            positional << a;
            continue;
        }
        if (!known.contains(a))
            return usage(qPrintable(QStringLiteral("unknown option %1").arg(a)));
        if (i + 1 >= args.size())
            return usage(qPrintable(QStringLiteral("%1 needs a value").arg(a)));
        // The next argument is taken whatever it looks like, so a password may begin with "--".
        // `a` still refers to the option's name after ++i, and the check above ensures there is a
        // next argument.
        options[a] = args[++i];
    }
    if (positional.isEmpty())
        return usage();

    // Taking words off the front leaves just the database in `positional`, which the size check
    // further down relies on.
    const QString command = positional.takeFirst();
    QString seedKind;
    if (command == QLatin1String("seed")) {
        if (positional.isEmpty())
            return usage("seed needs demo or bench");
        seedKind = positional.takeFirst();
        if (seedKind != QLatin1String("demo") && seedKind != QLatin1String("bench"))
            return usage("seed needs demo or bench");
    } else if (command != QLatin1String("create") && command != QLatin1String("upgrade") &&
               command != QLatin1String("version")) {
        return usage(qPrintable(QStringLiteral("unknown command %1").arg(command)));
    }
    // `seed demo a.fdb` has one word left here. None means the database was forgotten, two or more
    // that a word is surplus.
    if (positional.size() != 1)
        return usage("give exactly one database");
    const bool bench = seedKind == QLatin1String("bench");
    // Refused instead of ignored, so `seed demo --goods 500` does not quietly fill the fixed demo
    // shop.
    for (const char *benchOnly : {"--goods", "--documents", "--seed"}) {
        if (!bench && options.count(QLatin1String(benchOnly)))
            return usage(
                qPrintable(QStringLiteral("%1 is for seed bench only").arg(QLatin1String(benchOnly))));
    }

    Target target;
    target.path = positional.first();
    // Read before the single connection options, so that an explicit --host, --port, --user or
    // --password replaces what the private server reports.
    if (options.count(QStringLiteral("--server-root"))) {
        const auto server = fbserver::running(options[QStringLiteral("--server-root")]);
        if (!server) {
            say(QStringLiteral("velmar-storedb: no private server runs in %1")
                    .arg(options[QStringLiteral("--server-root")]));
            // Status 1 and not 2: the command line was well formed, the server is what is absent.
            return 1;
        }
        target.host = server->host();
        target.port = QString::number(server->port);
        target.password = server->password;
    }
    if (options.count(QStringLiteral("--host")))
        target.host = options[QStringLiteral("--host")];
    if (options.count(QStringLiteral("--port")))
        target.port = options[QStringLiteral("--port")];
    if (options.count(QStringLiteral("--user")))
        target.user = options[QStringLiteral("--user")];
    // The order is --password, then the private server's password, then ISC_PASSWORD. An empty
    // value given with --password also counts as given, and the environment is not asked.
    if (options.count(QStringLiteral("--password")))
        target.password = options[QStringLiteral("--password")];
    else if (target.password.isEmpty())
        target.password = qEnvironmentVariable("ISC_PASSWORD");

    BenchOptions benchOptions;
    if (bench) {
        // okSeed starts true because --seed may be left out; the other two start false because
        // they are required. The numbers are checked before connecting, so a bad one is reported
        // without touching the database.
        bool okGoods = false, okDocs = false, okSeed = true;
        // Without --goods the lookup yields an empty string, which parsePositive refuses, so a
        // missing option and a bad one end in the same message.
        benchOptions.goods = parsePositive(options[QStringLiteral("--goods")], &okGoods);
        benchOptions.documents = parsePositive(options[QStringLiteral("--documents")], &okDocs);
        if (options.count(QStringLiteral("--seed")))
            benchOptions.seed = options[QStringLiteral("--seed")].toUInt(&okSeed);
        if (!okGoods || !okDocs || !okSeed)
            return usage("seed bench needs --goods N and --documents M, whole numbers above 0");
    }

    QElapsedTimer timer;
    timer.start();
    try {
        if (command == QLatin1String("create")) {
            createStoreDatabase(target);
            say(QStringLiteral("created %1 with schema version %2")
                    .arg(target.databaseName())
                    .arg(kSchemaVersion));
        } else if (command == QLatin1String("upgrade")) {
            auto db = connectDatabase(target);
            // Must be read before the upgrade, which raises the stored version; the closing
            // message needs the old one.
            const int before = readSchemaVersion(*db);
            const auto steps = upgradeStoreDatabase(*db);
            for (const UpgradeStep &s : steps)
                say(QStringLiteral("applied %1: version %2").arg(s.file).arg(s.version));
            // No steps means the database already stood at the target; the code files were still
            // applied again. kSchemaVersion is the right end version here because the call above
            // leaves targetVersion at its default.
            say(steps.empty()
                    ? QStringLiteral(
                          "the database is current (version %1); procedures and rights applied again")
                          .arg(before)
                    : QStringLiteral("upgraded from version %1 to %2").arg(before).arg(kSchemaVersion));
        } else if (command == QLatin1String("version")) {
            auto db = connectDatabase(target);
            std::printf("database %d\ntool %d\n", readSchemaVersion(*db), kSchemaVersion);
        } else {
            auto db = connectDatabase(target);
            const int version = readSchemaVersion(*db);
            // Seeding asks for exactly this version, since the seed code is built against the
            // schema this tool creates.
            if (version != kSchemaVersion) {
                say(QStringLiteral("velmar-storedb: the database has schema version %1, this tool %2; "
                                   "run upgrade first")
                        .arg(version)
                        .arg(kSchemaVersion));
                return 1;
            }
            const SeedSummary summary =
                bench ? seedBench(*db, benchOptions, say) : seedDemo(*db, QDate::currentDate(), say);
            // The time includes connecting, as the timer starts before the try block. Milliseconds
            // are shown as seconds with one decimal: 12345 becomes 12.3.
            say(QStringLiteral("%1 goods, %2 documents (%3 executed), %4 positions, %5 payments in %6 s")
                    .arg(summary.goods)
                    .arg(summary.documents)
                    .arg(summary.executed)
                    .arg(summary.positions)
                    .arg(summary.payments)
                    .arg(timer.elapsed() / 1000.0, 0, 'f', 1));
            // Written to stdout while everything else in this branch goes to stderr, so
            // redirecting stdout captures just these pairs.
            for (const auto &[name, id] : summary.clientDefaults)
                std::printf("%s=%d\n", qPrintable(name), id);
        }
    } catch (const StoreDbError &e) {
        // StoreDbError derives from std::runtime_error, so it must be caught before
        // std::exception; its message() gives the original QString without a trip through what().
        say(QStringLiteral("velmar-storedb: ") + e.message());
        return 1;
    } catch (const db::DbError &e) {
        say(QStringLiteral("velmar-storedb: ") + e.message());
        return 1;
    } catch (const std::exception &e) {
        say(QStringLiteral("velmar-storedb: ") + QString::fromLocal8Bit(e.what()));
        return 1;
    }
    return 0;
}
