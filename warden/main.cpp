#include "database/Database.h"
#include "platform/Language.h"
#include "platform/TerminationSignals.h"
#include "warden/DataModule.h"
#include "warden/Main.h"
#include "widgets/ModalFocusReturn.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    velmar::platform::useRussianLanguage();
    QApplication::setApplicationName(QStringLiteral("Администрирование"));
    QApplication::setApplicationDisplayName(QStringLiteral("Администрирование"));
    velmar::widgets::installModalFocusReturn();

    // A log-out or kill ends the program in order, with status 0; our handlers
    // go in before the Firebird client's and are put back after each connection.
    velmar::platform::TerminationSignals termination;
    velmar::db::programHandlesTerminationSignals(&velmar::platform::TerminationSignals::reinstall);

    velmar::warden::TDM dm;
    velmar::warden::TfrmMain frmMain(dm);
    QObject::connect(&termination, &velmar::platform::TerminationSignals::terminationRequested, &frmMain,
                     &velmar::warden::TfrmMain::closeOnTermination);
    if (!frmMain.FormCreate())
        return 0;
    frmMain.show();
    return QApplication::exec();
}
