#pragma once

#include "ziduvodev/Context.h"
#include "ziduvodev/PriceList.h"

#include <QDateTime>
#include <QString>
#include <vector>

namespace velmar::ziduvodev {

// The caption of an operation ("Резервное копирование БД").
QString actionCaption(int operation);

// The settings, the credential file and the real ways to the world, as every
// mode of the program starts with them. SYSDBA's password falls back to
// ISC_PASSWORD (Firebird's own convention) until the credential file has one.
TZidContext loadContext(const QString &programFolder);

// The folder that loadContext() takes: the program's own in a build tree. An
// installed program's folder (/usr/bin) is not the user's to write, so there
// the credential file and the price list page live beside the settings file.
QString workFolder(const QString &applicationFolder);

// One line of the operation log.
struct TLogEntry {
    QDateTime time;
    QString operation;
    QString event; // "начато", "выполнено", "ошибка", "прервано"
    QString text;
    bool failure() const;
};
inline const QString kEventStarted = QStringLiteral("начато");
inline const QString kEventDone = QStringLiteral("выполнено");
inline const QString kEventFailed = QStringLiteral("ошибка");
inline const QString kEventCancelled = QStringLiteral("прервано");

// The log file beside the settings file ("ziduvodev.log"), shared by every
// copy of the program; one line per entry, kept to its last few thousand lines.
QString operationLogPath();
void appendLog(const TLogEntry &entry);
// The last `count` entries, oldest first.
std::vector<TLogEntry> readLog(int count = 200);
// The newest failure after `seen`, if any.
std::optional<TLogEntry> unseenFailure(const std::vector<TLogEntry> &entries, const QDateTime &seen);
QString logLine(const TLogEntry &entry);

// Runs one operation to its end and logs its start and outcome with what it
// noted. The tray, the service and a command line run all come through here.
TOutcome runOperation(TZidContext &ctx, int operation, const PreparePriceList &prepare = PreparePriceListPage);

} // namespace velmar::ziduvodev
