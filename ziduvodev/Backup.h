#pragma once

#include <functional>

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
// The files of the backup folder to delete: daily copies beyond the newest
// `keep` (the copy just made always counts among them and is never named),
// ".unverified" copies beyond the newest `keep`, and every ".part" left by a
// run that did not end. keep <= 0 keeps every copy.
QStringList expiredBackups(const QStringList &fileNames, int keep, const QString &justMade = QString());

QStringList backupArguments(const QString &password, const QString &database, const QString &file);
QStringList restoreArguments(const QString &mode, const QString &password, const QString &file,
                             const QString &database);

// One run of a tool, waited for to its end (the event loop keeps running).
struct ToolRun {
    bool started = false;
    QString startError; // the system's message when it could not start
    int exitCode = -1;
    bool crashed = false;
    bool cancelled = false; // ended by us on a cancel request
    QString output;         // standard output and error, merged
    bool succeeded() const { return started && !crashed && !cancelled && exitCode == 0; }
    // What the tool said about its failure: its error lines, else its last lines.
    QString message() const;
};
// A cancel request ends the tool (terminate, then kill) and the wait. `onLine`
// hears each line the tool writes as it comes (its progress).
ToolRun runTool(const QString &program, const QStringList &arguments, const TCancel *cancel = nullptr,
                const std::function<void(const QString &line)> &onLine = {});

// The server's validation tool beside the backup tool ("gfix").
QString validationToolPath(const QString &gbakPath);

using TableCounts = std::map<QString, qint64>;

// Rows of every user table of the database (system tables and views aside).
TableCounts tableRowCounts(const TConnectParam &cp, const QString &path);

// The path with links and "." resolved; for a file that does not exist, its
// folder's resolved path and its name.
QString resolvedPath(const QString &path);

// Drops a database file through the server (so that it goes whichever account
// owns it); a file that is already gone counts as dropped. The error text, or
// nothing.
std::optional<QString> dropDatabaseFile(const TConnectParam &cp, const QString &path);

// The folder of the verification's scratch databases: the setting, else the
// working database's folder.
QString scratchFolder(const TZidParams &params);
// Drops the scratch databases of processes that no longer run.
void removeScratchLeftovers(const TZidParams &params);

// Restores the backup into a scratch database of its own, validates it with
// the server's tool, checks every table's row count against the counts read
// just before and just after the backup (a table may hold any count between
// the two, as the shop went on working) and drops the scratch database.
// Nothing when the copy is good, else why not.
std::optional<QString> verifyBackup(TZidContext &ctx, const QString &backupFile, const TableCounts &before,
                                    const TableCounts &after);

// Makes and verifies today's backup. A failure is reported with the tool's
// message and leaves no file under the dated name; an earlier verified copy of
// the day stays until the new one is verified.
TOutcome MakeBackup(TZidContext &ctx);
// True only for a backup that was made and verified.
bool BackupDB(TZidContext &ctx);
// The backup action: MakeBackup and its success balloon.
TOutcome BackupAction(TZidContext &ctx);
// The restore action: the chosen backup into today's Restore_ file, or a free
// name beside it; the working database and files of earlier runs are never
// written to or deleted.
TOutcome RestoreAction(TZidContext &ctx);

} // namespace velmar::ziduvodev
