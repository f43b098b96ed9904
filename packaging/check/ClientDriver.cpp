// Loaded into an unpacked client (or Warden) with LD_PRELOAD, this plays a manager who
// signs in (VELMAR_DRIVER_LOGIN, VELMAR_DRIVER_PASSWORD) and opens the price
// list, whose template the client finds among its installed data. Each stage
// reached is appended as a line to VELMAR_DRIVER_LOG: "signin", "main" (the
// print-form catalogue was read on the way: a missing one shows a box),
// "report <window title>" once the report's window shows; a box it does not
// expect is logged as "unexpected <text>", a status line as "status <text>".
// Without a password it only logs "signin" once the sign-in window shows.
#include "tests/support/PreloadDriver.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QStatusBar>
#include <QTimer>
#include <QWidget>

namespace {

enum class Stage { SignIn, Main, Report, Done };
Stage stage = Stage::SignIn;
QString lastStatus;

using velmar::test::driver::log;
using velmar::test::driver::shownWindow;


QWidget *signInWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->findChild<QLineEdit *>(QStringLiteral("edPass")))
            return w;
    return nullptr;
}

void logStatus(QWidget *main)
{
    const auto *window = qobject_cast<QMainWindow *>(main);
    const QString text = window && window->statusBar() ? window->statusBar()->currentMessage() : QString();
    if (!text.isEmpty() && text != lastStatus)
        log(QStringLiteral("status ") + text);
    lastStatus = text;
}

void step()
{
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (box && stage != Stage::Done) {
        // Only the price list's "go on?" question is expected.
        if (stage == Stage::Report && box->text().contains(QStringLiteral("Продолжить?"))) {
            for (QAbstractButton *b : box->buttons())
                if (b->text() == QStringLiteral("Да"))
                    QMetaObject::invokeMethod(b, "click", Qt::QueuedConnection);
            return;
        }
        log(QStringLiteral("unexpected ") + box->text().simplified());
        stage = Stage::Done;
        return;
    }
    switch (stage) {
    case Stage::SignIn: {
        QWidget *splash = signInWindow();
        if (!splash)
            return;
        log(QStringLiteral("signin"));
        if (qEnvironmentVariableIsEmpty("VELMAR_DRIVER_PASSWORD")) {
            stage = Stage::Done; // a program without data of its own: started is enough
            return;
        }
        if (auto *login = splash->findChild<QLineEdit *>(QStringLiteral("edLogin")))
            login->setText(qEnvironmentVariable("VELMAR_DRIVER_LOGIN"));
        splash->findChild<QLineEdit *>(QStringLiteral("edPass"))->setText(qEnvironmentVariable("VELMAR_DRIVER_PASSWORD"));
        QMetaObject::invokeMethod(splash, "imgStartButtonClick", Qt::QueuedConnection);
        stage = Stage::Main;
        return;
    }
    case Stage::Main: {
        QWidget *main = shownWindow(QStringLiteral("frmMain"));
        if (!main)
            return;
        log(QStringLiteral("main"));
        auto *priceList = main->findChild<QAction *>(QStringLiteral("acPriceList"));
        if (!priceList) {
            log(QStringLiteral("unexpected no action acPriceList"));
            stage = Stage::Done;
            return;
        }
        QMetaObject::invokeMethod(priceList, "trigger", Qt::QueuedConnection);
        stage = Stage::Report;
        return;
    }
    case Stage::Report: {
        QWidget *main = shownWindow(QStringLiteral("frmMain"));
        if (main)
            logStatus(main);
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != main && w->windowTitle().contains(QStringLiteral("прайс-лист"))) {
                log(QStringLiteral("report ") + w->windowTitle());
                stage = Stage::Done;
                return;
            }
        // A report shown inside the main window's workspace.
        if (main)
            for (QWidget *w : main->findChildren<QWidget *>())
                if (w->isVisible() && !w->isWindow() && w->windowTitle().contains(QStringLiteral("прайс-лист"))) {
                    log(QStringLiteral("report ") + w->windowTitle());
                    stage = Stage::Done;
                    return;
                }
        return;
    }
    case Stage::Done:
        return;
    }
}

void startDriving()
{
    velmar::test::driver::driveEvery50ms(step);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startDriving)
