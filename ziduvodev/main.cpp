/*
 * Starts the program in the mode given by its arguments: usage text, a single command, a service,
 * or a tray program with a main window. The first three return from main() early; only the tray
 * mode takes the single-instance lock and enters the event loop here. The lock and the termination
 * object are created before the window and so outlive it.
 */
#include "database/Database.h"
#include "platform/Language.h"
#include "platform/SingleInstance.h"
#include "platform/TerminationSignals.h"
#include "widgets/Dialogs.h"
#include "widgets/ModalFocusReturn.h"
#include "ziduvodev/Headless.h"
#include "ziduvodev/MainWindow.h"
#include "ziduvodev/Operations.h"

#include <QApplication>
#include <QSystemTrayIcon>
#include <cstdio>

using namespace velmar;

int main(int argc, char **argv)
{
    // Read from argv directly because the mode must be known before QApplication exists: its
    // constructor picks the platform plugin from the environment variable set below.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const ziduvodev::TMode mode = ziduvodev::modeOf(arguments);
    if (mode == ziduvodev::TMode::Usage) {
        std::fputs(ziduvodev::kUsage, stderr);
        return 2;
    }
    // The headless modes run where there is no desktop at all.
    if (mode != ziduvodev::TMode::Tray && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    platform::useRussianLanguage();
    QApplication::setApplicationName(QStringLiteral("ziduvodev"));
    QApplication::setApplicationDisplayName(ziduvodev::kProgramTitle);
    // Closing the hidden window's dialogs must not end a tray program.
    QApplication::setQuitOnLastWindowClosed(false);
    widgets::installModalFocusReturn();

    platform::TerminationSignals termination;
    db::programHandlesTerminationSignals(&platform::TerminationSignals::reinstall);

    const QString folder = ziduvodev::workFolder(QApplication::applicationDirPath());
    if (mode == ziduvodev::TMode::Run)
        return ziduvodev::runCommand(arguments, folder, termination);
    if (mode == ziduvodev::TMode::Service)
        return ziduvodev::runService(folder, termination);

    // The same name serves the lock, the call to a running copy and the window's listening for
    // later starts; all three must agree.
    const QString lockName = QStringLiteral("{VELMAR-Ziduvodev-maintenance}");
    platform::SingleInstance instance(lockName);
    if (!instance.tryAcquire()) {
        // One copy already looks after the database: it comes forward instead.
        if (!platform::InstanceCall::callRunning(lockName))
            widgets::dialogs().information(ziduvodev::kProgramTitle, QStringLiteral("Программа уже запущена"));
        return 0;
    }

    ziduvodev::TfrmMain main(folder);
    if (!main.acceptLaterStarts(lockName))
        qWarning("A later start cannot call this copy: it will only be told that the program runs");
    QObject::connect(&termination, &platform::TerminationSignals::terminationRequested, &main,
                     [&main](int signalNumber) { main.terminate(ziduvodev::terminationReason(signalNumber)); });
    // Without a tray there is no icon to open the window from, so it is shown at once.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        main.show();
    return app.exec();
}
