#include "database/Database.h"
#include "platform/SingleInstance.h"
#include "platform/TerminationSignals.h"
#include "widgets/Dialogs.h"
#include "widgets/ModalFocusReturn.h"
#include "ziduvodev/MainWindow.h"

#include <QApplication>
#include <QSystemTrayIcon>

using namespace velmar;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ziduvodev"));
    QApplication::setApplicationDisplayName(ziduvodev::kProgramTitle);
    // Closing the hidden window's dialogs must not end a tray program.
    QApplication::setQuitOnLastWindowClosed(false);
    widgets::installModalFocusReturn();

    platform::TerminationSignals termination;
    db::programHandlesTerminationSignals(&platform::TerminationSignals::reinstall);
    QObject::connect(&termination, &platform::TerminationSignals::terminationRequested, &app, &QApplication::quit);

    platform::SingleInstance instance(QStringLiteral("{VELMAR-Ziduvodev-maintenance}"));
    if (!instance.tryAcquire())
        return 0; // one copy already looks after the database

    ziduvodev::TfrmMain main(QApplication::applicationDirPath());
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        main.show();
    return app.exec();
}
