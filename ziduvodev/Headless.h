#pragma once

#include <QString>
#include <QStringList>

namespace velmar::platform {
class TerminationSignals;
}

namespace velmar::ziduvodev {

// The modes without a window, for servers without a desktop session.
enum class TMode { Tray, Run, Service, Usage };
TMode modeOf(const QStringList &arguments);

// `--run backup|restore FILE|pricelist|update`: one operation, unattended,
// with the tray's settings and credential file. Prints one result line and
// gives 0 on success (and when a termination signal stopped it in order), 1 on
// failure, 2 for a wrong command line.
int runCommand(const QStringList &arguments, const QString &programFolder, platform::TerminationSignals &termination);

// `--service`: the scheduler without tray or window; messages go to the
// standard error (the system journal under systemd). A termination signal
// stops it in order; it gives 0 then.
int runService(const QString &programFolder, platform::TerminationSignals &termination);

// The reason logged for a termination signal.
QString terminationReason(int signalNumber);

inline const char *const kUsage = "usage: ziduvodev [--run backup|restore FILE|pricelist|update | --service]\n";

} // namespace velmar::ziduvodev
