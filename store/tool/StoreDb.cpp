/*
 * Creates Store databases from numbered SQL scripts and upgrades them, with the schema version
 * kept in TCONFIG. listScripts() reads a directory, splitScript() cuts each file into statements,
 * and these run through execute(), which adds the file and line to a database error. Schema
 * scripts commit as they go, in the manner of isql, while each migration runs in a single
 * transaction together with its new version number. That number is therefore what decides where an
 * upgrade starts.
 */
#include "store/tool/StoreDb.h"

#include "database/Database.h"
#include "database/Query.h"
#include "database/Transaction.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

namespace velmar::storedb {

namespace {


QString where(const ScriptFile &file, const ScriptStatement &st)
{
    // The first line of the statement is enough to find it in the file.
    const QString head = st.text.section(QLatin1Char('\n'), 0, 0).left(80);
    return QStringLiteral("%1, line %2 (%3)").arg(file.name).arg(st.line).arg(head);
}

// Turns the splitter's error into StoreDbError with the file name, the type that the callers here
// catch. The last statement must have its terminator, as hand-typed leniency is not asked for.
std::vector<ScriptStatement> statementsOf(const ScriptFile &file)
{
    try {
        return splitScript(file.text);
    } catch (const ScriptError &e) {
        throw StoreDbError(QStringLiteral("%1: %2").arg(file.name, e.message()));
    }
}

void execute(db::Database &db, db::Transaction &tr, const ScriptFile &file, const ScriptStatement &st)
{
    try {
        db::Query q(db, tr);
        q.setSql(st.text);
        q.execute();
    } catch (const db::DbError &e) {
        throw StoreDbError(QStringLiteral("%1: %2").arg(where(file, st), e.message()));
    }
}

} // namespace

QString Target::databaseName() const
{
    // Without a host the port is ignored and the path is used alone.
    if (host.isEmpty())
        return path;
    return db::buildDatabaseName(host, port, path);
}

QStringList Target::params(const QString &charset) const
{
    QStringList lines{QStringLiteral("user_name=") + user};
    if (!password.isEmpty())
        lines << QStringLiteral("password=") + password;
    lines << QStringLiteral("lc_ctype=") + charset;
    return lines;
}

QString schemaDir()
{
    return QStringLiteral(":/storedb/sql");
}
QString migrationsDir()
{
    return QStringLiteral(":/storedb/sql/upgrade");
}

// The result is in name order, not number order, so numbers need leading zeros: 10_b.sql sorts
// before 9_a.sql, but 009_a.sql before 010_b.sql. A missing directory gives an empty list, not an
// error.
std::vector<ScriptFile> listScripts(const QString &dir)
{
    static const QRegularExpression numbered(QStringLiteral("^(\\d+)_.*\\.sql$"));
    std::vector<ScriptFile> files;
    const QDir d(dir);
    for (const QString &name : d.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
        const auto m = numbered.match(name);
        if (!m.hasMatch())
            throw StoreDbError(
                QStringLiteral("%1: a script file name must start with its number (NNN_name.sql)")
                    .arg(d.filePath(name)));
        QFile f(d.filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            throw StoreDbError(QStringLiteral("cannot read %1").arg(f.fileName()));
        // Stateless makes a character cut off at the end of the file count as an error instead of
        // being held back for more input.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = utf8.decode(f.readAll());
        if (utf8.hasError())
            throw StoreDbError(QStringLiteral("%1 is not valid UTF-8").arg(f.fileName()));
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        files.push_back({name, m.captured(1).toInt(), std::move(text)});
    }
    return files;
}

std::unique_ptr<db::Database> createDatabase(const Target &target)
{
    auto db = std::make_unique<db::Database>();
    db->setDatabaseName(target.databaseName());
    db->setParams(target.params() << QStringLiteral("set_db_charset=WIN1251")
                                  << QStringLiteral("page_size=8192"));
    db->create();
    return db;
}

std::unique_ptr<db::Database> connectDatabase(const Target &target)
{
    auto db = std::make_unique<db::Database>();
    db->setDatabaseName(target.databaseName());
    db->setParams(target.params());
    db->connect();
    return db;
}

// The whole file is split before anything runs, so an unterminated literal stops it with the
// database untouched. After a failing statement, however, whatever was committed before it stays.
// CREATE TABLE, INSERT, INSERT, COMMIT uses two transactions: one for the table and one for both
// rows.
void applySchemaScript(db::Database &db, const ScriptFile &file)
{
    const auto statements = statementsOf(file);
    db::Transaction tr(db);
    tr.setParams(db::writingParams());
    for (const ScriptStatement &st : statements) {
        if (st.kind == ScriptStatement::Kind::Commit) {
            // A COMMIT right after DDL finds no transaction open, as the DDL has already closed
            // it.
            if (tr.active())
                tr.commit();
            continue;
        }
        if (!tr.active())
            tr.start();
        execute(db, tr, file, st);
        // Later statements may use the new object, which Firebird allows for data only after the
        // commit. Rows written earlier in the same transaction are committed with it.
        if (isDdl(st.text))
            tr.commit();
    }
    if (tr.active())
        tr.commit();
}

void installSchema(db::Database &db, const QString &dir)
{
    const auto files = listScripts(dir);
    // Without this check a wrong directory would quietly produce a database with no tables.
    if (files.empty())
        throw StoreDbError(QStringLiteral("no schema files in %1").arg(dir));
    for (const ScriptFile &file : files)
        applySchemaScript(db, file);
}

int readSchemaVersion(db::Database &db)
{
    db::Transaction tr(db);
    tr.setParams(db::readingParams());
    tr.start();
    db::Query q(db, tr);
    q.setSql(QStringLiteral("SELECT FVALUE FROM TCONFIG WHERE FKEY = 'SYSTEM_VERSION'"));
    QString text;
    // Tells a missing row from a value that is not a number, so that each gets its own message.
    bool found = false;
    try {
        q.open();
        if (!q.eof()) {
            found = true;
            text = q.value(0).toString().trimmed();
        }
        q.close();
        tr.commit();
    } catch (const db::DbError &e) {
        throw StoreDbError(QStringLiteral("cannot read the schema version (is this a Store database?): ") +
                           e.message());
    }
    bool ok = false;
    const int version = text.toInt(&ok);
    if (!found || !ok || version < 0)
        throw StoreDbError(found ? QStringLiteral("the schema version \"%1\" is not a number").arg(text)
                                 : QStringLiteral("the database has no schema version (SYSTEM_VERSION)"));
    return version;
}

// Leaves the commit to the caller, so that the number and the changes it stands for take effect
// together or not at all.
void writeSchemaVersion(db::Transaction &tr, int version)
{
    db::Query q(tr.database(), tr);
    q.setSql(
        QStringLiteral("UPDATE OR INSERT INTO TCONFIG (FKEY, FVALUE) VALUES ('SYSTEM_VERSION', :VERSION) "
                       "MATCHING (FKEY)"));
    q.setParam(QStringLiteral("VERSION"), QString::number(version));
    q.execute();
}

void createStoreDatabase(const Target &target)
{
    auto db = createDatabase(target);
    try {
        installSchema(*db);
        db::Transaction tr(*db);
        tr.setParams(db::writingParams());
        tr.start();
        // Written after all the schema scripts have succeeded, not before.
        writeSchemaVersion(tr, kSchemaVersion);
        tr.commit();
    } catch (const StoreDbError &e) {
        db->disconnect();
        throw StoreDbError(e.message() +
                           QStringLiteral("\nThe new database %1 is incomplete; remove it before "
                                          "creating it again.")
                               .arg(target.path));
    }
    db->disconnect();
}

// Brings the database from its own version to targetVersion one step at a time, then reapplies the
// code scripts. Returns the steps applied, which is an empty list when the version was already
// right.
std::vector<UpgradeStep> upgradeStoreDatabase(db::Database &db, const QString &dir, int targetVersion,
                                              const QString &codeDir)
{
    const int current = readSchemaVersion(db);
    if (current > targetVersion)
        throw StoreDbError(QStringLiteral("the database has schema version %1, newer than this tool's %2; "
                                          "use a newer velmar-storedb")
                               .arg(current)
                               .arg(targetVersion));
    std::vector<UpgradeStep> applied;
    // Runs the scripts numbered kFirstCodeScript and up, which hold procedures and rights. An
    // empty codeDir turns this off.
    const auto applyCode = [&] {
        if (codeDir.isEmpty())
            return;
        for (const ScriptFile &file : listScripts(codeDir)) {
            if (file.number < kFirstCodeScript)
                continue;
            try {
                applySchemaScript(db, file);
            } catch (const StoreDbError &e) {
                throw StoreDbError(e.message() +
                                   QStringLiteral("\nThe database has schema version %1, but its procedures "
                                                  "and rights are incomplete; run upgrade again.")
                                       .arg(targetVersion));
            }
        }
    };
    // The code scripts run even when the version is current; that is how a second upgrade
    // completes one that failed after its last migration.
    if (current == targetVersion) {
        applyCode();
        return applied;
    }

    // The whole chain is checked before the first step runs.
    const auto files = listScripts(dir);
    // Points into files, which must stay alive and unchanged until the last step has run.
    std::vector<const ScriptFile *> chain;
    // From version 3 to 5 this needs exactly one file numbered 4 and one numbered 5. The inner
    // loop goes on after a match in order to find duplicates.
    for (int version = current + 1; version <= targetVersion; ++version) {
        const ScriptFile *step = nullptr;
        for (const ScriptFile &f : files) {
            if (f.number != version)
                continue;
            if (step)
                throw StoreDbError(QStringLiteral("two migrations lead to version %1: %2 and %3")
                                       .arg(version)
                                       .arg(step->name, f.name));
            step = &f;
        }
        if (!step)
            throw StoreDbError(QStringLiteral("no migration leads from version %1 to %2 (in %3)")
                                   .arg(version - 1)
                                   .arg(version)
                                   .arg(dir));
        // A COMMIT in the middle would make half a migration permanent under the old version
        // number.
        for (const ScriptStatement &st : statementsOf(*step)) {
            if (st.kind == ScriptStatement::Kind::Commit)
                throw StoreDbError(
                    QStringLiteral("%1: a migration runs in one transaction and may not COMMIT")
                        .arg(where(*step, st)));
        }
        chain.push_back(step);
    }

    // One transaction per step: if step 5 fails, step 4 remains committed with its number, and the
    // next run starts at 5. DDL is not committed separately here, unlike in applySchemaScript().
    for (const ScriptFile *step : chain) {
        db::Transaction tr(db);
        tr.setParams(db::writingParams());
        tr.start();
        for (const ScriptStatement &st : statementsOf(*step))
            execute(db, tr, *step, st);
        try {
            writeSchemaVersion(tr, step->number);
            tr.commit();
        } catch (const db::DbError &e) {
            throw StoreDbError(QStringLiteral("%1: %2").arg(step->name, e.message()));
        }
        applied.push_back({step->number, step->name});
    }
    applyCode();
    return applied;
}

} // namespace velmar::storedb
