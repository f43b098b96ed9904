#pragma once

#include "ziduvodev/Context.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>

namespace velmar::ziduvodev {

// "Backup_2026_03_05.fbk" in the folder (a trailing separator is not doubled).
QString backupFileName(const QString &folder, const QDate &date);
// "Restore_2026_3_5.FDB" in the database file's folder.
QString restoreFileName(const QString &databasePath, const QDate &date);
// The backup files of the folder beyond the newest `keep` daily copies.
QStringList expiredBackups(const QStringList &fileNames, int keep);

QStringList backupArguments(const QString &password, const QString &database, const QString &file);
QStringList restoreArguments(const QString &mode, const QString &password, const QString &file,
                             const QString &database);

// One run of a tool, waited for to its end.
struct ToolRun {
    bool started = false;
    QString startError; // the system's message when it could not start
    int exitCode = -1;
    bool crashed = false;
    QString output;     // standard output and error, merged
    bool succeeded() const { return started && !crashed && exitCode == 0; }
    // What the tool said about its failure: its error lines, else its last lines.
    QString message() const;
};
ToolRun runTool(const QString &program, const QStringList &arguments);

// The server's validation tool beside the backup tool ("gfix").
QString validationToolPath(const QString &gbakPath);

using TableCounts = std::map<QString, qint64>;

// Rows of every user table of the database (system tables and views aside).
TableCounts tableRowCounts(const TConnectParam &cp, const QString &path);

// Restores the backup into a scratch file beside the working database,
// validates it with the server's tool, compares every table's row count with
// `working` (the working database's, counted just before the backup) and
// removes the scratch file. Nothing when the copy is good, else why not.
std::optional<QString> verifyBackup(const TZidContext &ctx, const QString &backupFile, const TableCounts &working);

// Makes and verifies today's backup. A failure is reported with the tool's
// message and leaves no file under the dated name; true only for a backup
// that was made and verified.
bool BackupDB(TZidContext &ctx);
// The backup action: BackupDB and its success balloon.
void BackupAction(TZidContext &ctx);
// The restore action: the chosen backup into today's Restore_ file.
void RestoreAction(TZidContext &ctx);

} // namespace velmar::ziduvodev
