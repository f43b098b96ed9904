// Loaded into the real Warden program with LD_PRELOAD, this plays the
// administrator: it signs in with the password in VELMAR_DRIVER_PASSWORD, puts
// the text of the file VELMAR_DRIVER_SCRIPT on the script page, runs it and
// answers the confirmation with "Да". Each stage reached is appended as a line
// to the file VELMAR_DRIVER_LOG ("signin", "main", "running"); a message box it
// does not expect is logged with its text and left open. Without a password it
// only logs "signin" once the sign-in window shows.
#include "tests/support/PreloadDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

namespace {

enum class Stage { SignIn, Main, Confirm, Done };
Stage stage = Stage::SignIn;

using velmar::test::driver::log;
using velmar::test::driver::shownWindow;


void step()
{
    const QString password = qEnvironmentVariable("VELMAR_DRIVER_PASSWORD");
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    switch (stage) {
    case Stage::SignIn: {
        QWidget *splash = shownWindow(QStringLiteral("Авторизация"));
        if (!splash)
            return;
        log(QStringLiteral("signin"));
        stage = Stage::Main;
        if (password.isEmpty()) {
            stage = Stage::Done;
            return;
        }
        splash->findChild<QLineEdit *>(QStringLiteral("edPass"))->setText(password);
        QMetaObject::invokeMethod(splash, "imgStartButtonClick", Qt::QueuedConnection);
        return;
    }
    case Stage::Main: {
        if (box) {
            log(QStringLiteral("unexpected: ") + box->text());
            stage = Stage::Done;
            return;
        }
        QWidget *main = shownWindow(QStringLiteral("frmMain"));
        if (!main)
            return;
        log(QStringLiteral("main"));
        QFile script(qEnvironmentVariable("VELMAR_DRIVER_SCRIPT"));
        if (!script.open(QIODevice::ReadOnly)) {
            stage = Stage::Done;
            return;
        }
        main->findChild<QPlainTextEdit *>(QStringLiteral("mmScript"))->setPlainText(QString::fromUtf8(script.readAll()));
        QMetaObject::invokeMethod(main->findChild<QPushButton *>(QStringLiteral("btnRunScript")), "click",
                                  Qt::QueuedConnection);
        stage = Stage::Confirm;
        return;
    }
    case Stage::Confirm: {
        if (!box)
            return;
        stage = Stage::Done;
        if (!box->text().contains(QStringLiteral("Выполнить запрос?"))) {
            log(QStringLiteral("unexpected: ") + box->text());
            return;
        }
        for (QAbstractButton *b : box->buttons())
            if (b->text() == QStringLiteral("Да")) {
                log(QStringLiteral("running"));
                QMetaObject::invokeMethod(b, "click", Qt::QueuedConnection);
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
