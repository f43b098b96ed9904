/*
 * Connects tests to the private Firebird server and runs their statements there. The cached result
 * of server() supplies the root folder, password and database names that the other functions build
 * on. New files get their paths from scratchPath, and connections are opened by
 * createEmptyDatabase or connect, after which run executes each statement in its own transaction.
 */
#include "tests/support/TestServer.h"

#include "database/Query.h"
#include "database/Transaction.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>

namespace velmar::test {

const fbserver::ServerInfo &server()
{
    // The lookup runs once and its result is kept for the process; if it throws, the static stays
    // uninitialized and the next call tries again.
    static const fbserver::ServerInfo info = [] {
        auto found = fbserver::testServer();
        if (!found)
            throw std::runtime_error("the private Firebird server is not running (VELMAR_TEST_SERVER_ROOT)");
        return *found;
    }();
    return info;
}

QString scratchPath(const QString &stem)
{
    // The process id separates parallel test programs and the counter separates calls, whatever
    // the stem: in process 4242, a first call with store gives store_4242_0.fdb and a following
    // one with empty gives empty_4242_1.fdb.
    static QAtomicInt counter;
    QDir dir(server().root);
    dir.mkpath(QStringLiteral("scratch"));
    return dir.filePath(QStringLiteral("scratch/%1_%2_%3.fdb")
                            .arg(stem)
                            .arg(QCoreApplication::applicationPid())
                            .arg(counter.fetchAndAddRelaxed(1)));
}

QStringList sysdbaParams(const QString &charset)
{
    return {QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=") + server().password,
            QStringLiteral("lc_ctype=") + charset};
}

std::unique_ptr<db::Database> createEmptyDatabase(QString *path)
{
    const QString file = scratchPath(QStringLiteral("empty"));
    QFile::remove(file);
    auto db = std::make_unique<db::Database>();
    db->setDatabaseName(server().databaseName(file));
    db->setParams(sysdbaParams() << QStringLiteral("set_db_charset=WIN1251"));
    db->create();
    // Reached only after create has returned, so a failed creation leaves the caller's string
    // unchanged.
    if (path)
        *path = file;
    return db;
}

void execute(db::Database &db, const QString &sql)
{
    run(db, sql);
}

db::ResultSet run(db::Database &db, const QString &sql, const std::vector<std::pair<QString, db::Value>> &params)
{
    db::Transaction tr(db);
    tr.start();
    db::Query q(db, tr);
    q.setSql(sql);
    for (const auto &[name, value] : params)
        q.setParam(name, value);
    db::ResultSet result;
    // The first word decides, ignoring case and leading blanks. Anything not starting with select
    // takes the other branch, which returns exactly one row.
    if (sql.trimmed().startsWith(QLatin1String("select"), Qt::CaseInsensitive)) {
        result = q.fetchAll();
    } else {
        q.execute();
        // The row is added before the outputs are known, so a statement without output columns
        // returns one empty row, not none.
        result.rows.emplace_back();
        for (int i = 0; i < q.columnCount(); ++i) {
            result.columns << q.columnName(i);
            result.rows.back().push_back(q.value(i));
        }
    }
    tr.commit();
    return result;
}

void connect(db::Database &db, const QString &path, const QStringList &params)
{
    db.setDatabaseName(server().databaseName(path));
    db.setParams(params);
    db.connect();
}

std::unique_ptr<db::Database> connectTo(const QString &path, const QStringList &params)
{
    auto db = std::make_unique<db::Database>();
    connect(*db, path, params);
    return db;
}

} // namespace velmar::test
