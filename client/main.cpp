#include "client/core/Main.h"
#include "client/ClientWindows.h"
#include "client/core/ClientSession.h"
#include "client/core/Notify.h"
#include "client/core/Pictures.h"
#include "client/core/Splash.h"
#include "database/Database.h"
#include "platform/Language.h"
#include "platform/SingleInstance.h"
#include "platform/TerminationSignals.h"
#include "widgets/Dialogs.h"
#include "widgets/ModalFocusReturn.h"

#include <QApplication>

using namespace velmar;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    platform::useRussianLanguage();
    QApplication::setApplicationName(QStringLiteral("velmar"));
    // The program's title is carried by its windows ("ВЕЛМАР"): a display name
    // would be appended to every window title by some desktops.
    client::initClientResources();
    QApplication::setWindowIcon(client::icon(QStringLiteral("velmar")));
    widgets::setDialogs(std::make_unique<client::ClientDialogs>());
    widgets::installModalFocusReturn();

    // A log-out or kill closes the program in order, with status 0; our handlers
    // go in before the Firebird client's and are put back after each connection.
    platform::TerminationSignals termination;
    db::programHandlesTerminationSignals(&platform::TerminationSignals::reinstall);

    // One client per user session; the lock is released on every way out.
    platform::SingleInstance instance(platform::kClientMutexName);
    if (!instance.tryAcquire()) {
        widgets::dialogs().error(QStringLiteral("Ошибка запуска"), QStringLiteral("Программа уже запущена"));
        return 1;
    }

    client::TfrmSplash splash;
    QObject::connect(&termination, &platform::TerminationSignals::terminationRequested, &splash,
                     &client::TfrmSplash::closeOnTermination);
    if (splash.exec() != QDialog::Accepted)
        return 0;

    // The session outlives every window.
    client::ClientSession session;
    client::registerClientWindows();
    client::TfrmMain main(session);
    main.SplashForm = &splash;
    QObject::connect(&termination, &platform::TerminationSignals::terminationRequested, &main,
                     &client::TfrmMain::closeOnTermination);
    if (!main.startSession())
        return 0;
    main.showMaximized();
    // The keyboard goes to the main window as soon as it shows: without a window manager (a till
    // in a bare X session) nothing hands it over, and the first key (Ctrl+N) would be lost.
    main.raise();
    main.activateWindow();
    return app.exec();
}
