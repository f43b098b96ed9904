#pragma once

#include "store/tool/ScriptSplitter.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>
#include <vector>

namespace velmar::db {
class Database;
class Transaction;
} // namespace velmar::db

namespace velmar::storedb {

// The schema version this tool creates and upgrades to. Raise it together
// with a new store/sql/upgrade/NNN_*.sql (NNN = the new version) whenever the
// schema files change in a way an existing database must follow.
inline constexpr int kSchemaVersion = 6;

// Schema files from this number on hold the procedures, triggers and grants,
// each statement one that can run again (CREATE OR ALTER, GRANT, REVOKE,
// EXECUTE BLOCK). create applies them after the tables; upgrade applies them
// again after the migrations, so an upgraded database ends with the procedures
// and rights of a new one. The files before it are reached by migrations.
inline constexpr int kFirstCodeScript = 60;

class StoreDbError : public std::runtime_error {
public:
    explicit StoreDbError(const QString &message)
        : std::runtime_error(message.toStdString()), message_(message)
    {
    }
    const QString &message() const { return message_; }

private:
    QString message_;
};

// Where the database lives and who connects. Without a host the path is
// opened by the embedded engine.
struct Target {
    QString path;
    QString host;
    QString port;
    QString user = QStringLiteral("SYSDBA");
    QString password;

    QString databaseName() const;
    QStringList params(const QString &charset = QStringLiteral("UTF8")) const;
};

// The schema and migration files compiled into the tool.
QString schemaDir();     // ":/storedb/sql"
QString migrationsDir(); // ":/storedb/sql/upgrade"

struct ScriptFile {
    QString name; // file name, "001_domains.sql"
    int number = 0;
    QString text;
};

// The NNN_name.sql files of a folder in name order (subfolders are not read).
// Throws StoreDbError for a file whose name has no number or that is not UTF-8.
std::vector<ScriptFile> listScripts(const QString &dir);

// Creates the database file (default character set WIN1251, page size 8192)
// and returns it connected with lc_ctype UTF8.
std::unique_ptr<db::Database> createDatabase(const Target &target);
std::unique_ptr<db::Database> connectDatabase(const Target &target);

// Runs one schema file as isql does by default: each DDL statement is
// committed at once, other statements run in a transaction that COMMIT or the
// end of the file commits.
void applySchemaScript(db::Database &db, const ScriptFile &file);

// Applies every file of `dir` in name order.
void installSchema(db::Database &db, const QString &dir = schemaDir());

// TCONFIG's SYSTEM_VERSION. Throws when it is missing or not a number.
int readSchemaVersion(db::Database &db);
void writeSchemaVersion(db::Transaction &tr, int version);

// create: a new database with the whole schema and SYSTEM_VERSION = kSchemaVersion.
void createStoreDatabase(const Target &target);

struct UpgradeStep {
    int version = 0; // the version the step brings the database to
    QString file;
};

// Brings the database from its SYSTEM_VERSION up to `targetVersion` with the
// files NNN_*.sql of `dir`, NNN being the version each file leads to. Each
// step runs in one transaction that also raises SYSTEM_VERSION, so a failed
// step leaves the database at the previous version; a file may not COMMIT.
// Then, also when the database was current, the code files of `codeDir`
// (numbered kFirstCodeScript and above) are applied again; an empty codeDir
// skips them.
// Refuses a database newer than `targetVersion`, and a chain with a missing
// step before changing anything.
// Returns the steps applied (none when the database is current).
std::vector<UpgradeStep> upgradeStoreDatabase(db::Database &db, const QString &dir = migrationsDir(),
                                              int targetVersion = kSchemaVersion,
                                              const QString &codeDir = schemaDir());

} // namespace velmar::storedb
