#pragma once

#include "ziduvodev/Schedule.h"

#include <QDateTime>
#include <QString>
#include <functional>

namespace velmar::ziduvodev {

// The database on this machine. cpPort is the server's port from the shared
// Connect key (empty for the default); it is read, never written here.
struct TConnectParam {
    QString cpPath;
    QString cpPass;
    QString cpPort;
};

struct TBackupParam {
    QString BackupPath;
    QString GBakPath;
    QString RestoreBackupPath; // chosen for a restore; never stored
    int KeepCopies = 30;       // daily copies kept in BackupPath
    QString VerifyPath;        // folder of the verification's scratch databases; empty: beside the database
};

struct TFTPParam {
    QString fpHost; // "host" or "host:port" (port 21 when none)
    QString fpDir;  // without the leading "/"
    QString fpLogin;
    QString fpPass;
    bool fpTls = false; // explicit TLS (FTPS): the login never goes in clear
};

// Everything Ziduvodev keeps between starts.
struct TZidParams {
    TOperationParams OperationParams;
    TConnectParam ConnectParam;
    TBackupParam BackupParam;
    TFTPParam FTPParam;
    QString UpdateServer;     // base address of the versions file
    QDateTime LastVerified;   // the last backup that was restored and checked
    QDateTime LogSeen;        // failures in the log up to here have been seen
};

// Registry values of the Ziduvodev key beyond the scheduler's own.
inline const QString kBackupKeepValue = QStringLiteral("BackupKeep");
inline const QString kUpdateServerValue = QStringLiteral("UpdateServer");
inline const QString kLastVerifiedValue = QStringLiteral("LastVerified");
inline const QString kVerifyPathValue = QStringLiteral("VerifyPath");
inline const QString kFtpTlsValue = QStringLiteral("FTPTLS");
inline const QString kLogSeenValue = QStringLiteral("LogSeen");
inline const QString kDefaultUpdateServer = QStringLiteral("https://update.velmar.local");

// The defaults of a fresh machine; random0to29 draws the update check's minute.
TZidParams defaultParams(const std::function<int()> &random0to29);
QString defaultGBakPath();
QString defaultBackupPath();

// Reads the Ziduvodev key and the Connect key's Path (and Port) over the
// defaults: a missing key or value keeps its default.
void readParams(TZidParams &params);
// Writes the scheduler's values, BackupPath, BackupGBak, FTPHost, FTPDir and
// then Connect\Path. Throws platform::SettingsError when it cannot write.
void writeParams(const TZidParams &params);
// Remembers when the last verified backup was made.
void writeLastVerified(const QDateTime &when);
// Remembers up to when the log's failures have been seen.
void writeLogSeen(const QDateTime &when);

// "127.0.0.1:" + path, or "127.0.0.1/port:" + path when a port is set.
QString databaseName(const TConnectParam &cp, const QString &path);
// Parameter lines for SYSDBA, in the program's order.
QStringList connectLines(const TConnectParam &cp);

} // namespace velmar::ziduvodev
