/*
 * Shows the sign-in window, connects the data module's database as the server's administrator and
 * offers to remember where that database is. The stored connection parameters fill the boxes when
 * the window is built. An attempt copies the boxes back into the shared parameters, connects, and
 * on success may save them before the dialog is accepted. Failed attempts are counted, and the
 * count decides when a sum has to be answered before the next try. Enter and Escape lead to the
 * same handlers as the start and close pictures, whichever box has the focus.
 */
#include "warden/Splash.h"

#include "platform/Settings.h"
#include "warden/DataModule.h"
#include "warden/Pictures.h"
#include "widgets/ConnectFailureMessage.h"
#include "widgets/Dialogs.h"
#include "widgets/SecurityQuestion.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpressionValidator>
#include <QScreen>

namespace velmar::warden {

namespace {

const QString kCaption = QStringLiteral("Подключение");

QLabel *caption(QWidget *parent, const QString &text, const QRect &geometry)
{
    auto *l = new QLabel(text, parent);
    l->setGeometry(geometry);
    l->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
    return l;
}

QLineEdit *box(QWidget *parent, const char *name, const QRect &geometry, const QString &hint)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setGeometry(geometry);
    e->setToolTip(hint);
    return e;
}

} // namespace

TfrmSplash::TfrmSplash(TDM &dm, QWidget *parent) : QDialog(parent), dm_(dm)
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("Авторизация"));
    setWindowIcon(programIcon());
    setFixedSize(kWidth, kHeight);
    // Closing just hides the dialog; the object stays with its owner, who can still read the count
    // of failures or the database name.
    setAttribute(Qt::WA_DeleteOnClose, false);

    imgBackGrnd = new QLabel(this);
    imgBackGrnd->setGeometry(0, 0, kWidth, kHeight);
    imgBackGrnd->setPixmap(splashBackground(QSize(kWidth, kHeight)));

    lblClose = new widgets::TPictureButton(this);
    lblClose->setObjectName(QStringLiteral("lblClose"));
    lblClose->setText(QStringLiteral("X"));
    lblClose->setAlignment(Qt::AlignCenter);
    lblClose->setGeometry(kWidth - 26, 4, 22, 22);
    lblClose->setToolTip(QStringLiteral("Закрыть"));
    lblClose->setStyleSheet(QStringLiteral("QLabel { color: white; font-weight: bold; font-size: 14px; }"));

    caption(this, QStringLiteral("Пароль:"), QRect(16, 90, 134, 24));
    edPass = box(this, "edPass", QRect(150, 90, 190, 24), QString());
    edPass->setMaxLength(15);
    edPass->setEchoMode(QLineEdit::Password);
    // 42 is the character code of the asterisk, shown in place of each typed character.
    edPass->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));

    caption(this, QStringLiteral("Путь к файлу БД:"), QRect(16, 130, 134, 24));
    edPath =
        box(this, "edPath", QRect(150, 130, 160, 24), QStringLiteral("Укажите путь к файлу базы данных"));
    btnPath = new QPushButton(QStringLiteral("..."), this);
    btnPath->setObjectName(QStringLiteral("btnPath"));
    btnPath->setGeometry(314, 130, 26, 24);

    const QString hostHint = QStringLiteral("Сетевой адрес (IP или домен)");
    caption(this, QStringLiteral("Сетевой адрес:"), QRect(16, 170, 134, 24));
    edHost = box(this, "edHost", QRect(150, 170, 100, 24), hostHint);
    caption(this, QStringLiteral("Порт:"), QRect(256, 170, 40, 24));
    edPort = box(this, "edPort", QRect(296, 170, 44, 24), hostHint);
    // The placeholder is a hint on screen, not a value: an untouched box still gives an empty port
    // to the database name.
    edPort->setPlaceholderText(QStringLiteral("3050"));
    // The pattern lets digits through and also an empty box, which stands for no port given.
    edPort->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), edPort));

    imgStartButton = new widgets::TPictureButton(this);
    imgStartButton->setObjectName(QStringLiteral("imgStartButton"));
    imgStartButton->setGeometry(370, 100, 80, 80);
    imgStartButton->setPictures(startPicture(false, 80), startPicture(true, 80));

    // The filter sees a key before the box itself does, so Enter and Escape work while the user is
    // typing.
    for (QLineEdit *e : {edPass, edPath, edHost, edPort})
        e->installEventFilter(this);
    connect(imgStartButton, &widgets::TPictureButton::clicked, this, &TfrmSplash::imgStartButtonClick);
    connect(lblClose, &widgets::TPictureButton::clicked, this, &TfrmSplash::lblCloseClick);
    connect(btnPath, &QPushButton::clicked, this, &TfrmSplash::btnPathClick);

    random_ = [](int bound) { return int(QRandomGenerator::global()->bounded(bound)); };
    chooseFile_ = [this](const QString &folder) {
        return QFileDialog::getOpenFileName(this, QStringLiteral("Укажите файл базы данных ВЕЛМАР"), folder,
                                            QStringLiteral("Файл базы данных (*.FDB)"));
    };

    // The parameters have to be loaded before the boxes are filled from them.
    LoadConnectParam();
    edHost->setText(ConnectParam.cpHost);
    edPort->setText(ConnectParam.cpPort);
    edPath->setText(ConnectParam.cpPath);
    LoginFailCount = 0;

    // Centring relies on the fixed size set above, because rect() has to have its final size by
    // now. Without a primary screen the window stays where the system puts it.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TfrmSplash::~TfrmSplash() = default;

void TfrmSplash::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The password is typed in Latin letters.
    layoutSwitch_.activate();
    edPass->setFocus();
}

// accept() and reject() both hide the dialog, so the keyboard layout switched in showEvent is put
// back whichever way the sign-in ends.
void TfrmSplash::hideEvent(QHideEvent *event)
{
    layoutSwitch_.restore();
    QDialog::hideEvent(event);
}

// Returns true when the key was used, which tells both callers not to pass it on.
bool TfrmSplash::handleKey(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        imgStartButtonClick();
        return true;
    case Qt::Key_Escape:
        lblCloseClick();
        return true;
    default:
        return false;
    }
}

// Returning true ends the key's journey here. Were it passed on, the same Enter could reach
// keyPressEvent of the dialog and start a second attempt.
bool TfrmSplash::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && handleKey(static_cast<QKeyEvent *>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

void TfrmSplash::keyPressEvent(QKeyEvent *event)
{
    if (!handleKey(event))
        QDialog::keyPressEvent(event);
}

// The file dialog opens in the folder of the path now in the box. A cancelled dialog gives an
// empty name and leaves the box as it was.
void TfrmSplash::btnPathClick()
{
    const QString chosen = chooseFile_(QFileInfo(edPath->text()).absolutePath());
    if (!chosen.isEmpty())
        edPath->setText(chosen);
}

void TfrmSplash::lblCloseClick()
{
    reject();
}

QString TfrmSplash::databaseName() const
{
    return db::buildDatabaseName(edHost->text(), edPort->text(), edPath->text());
}

// One attempt: an empty password is turned back before the security question, so it neither costs
// a question nor counts as a failure. Every later way out either leaves the window open after a
// failed connection or ends the dialog.
void TfrmSplash::imgStartButtonClick()
{
    if (edPass->text().isEmpty()) {
        widgets::dialogs().information(kCaption, QStringLiteral("Поле \"пароль\" не заполнено!"));
        return;
    }
    if (widgets::needsSecurityQuestion(LoginFailCount) && !widgets::askSecuritySum(random_)) {
        // The program ends without trying.
        reject();
        return;
    }

    // Written before connecting, because settingsFollow and SaveConnectParam read these shared
    // parameters and not the boxes. After a failed attempt they keep what was typed.
    ConnectParam.cpHost = edHost->text();
    ConnectParam.cpPort = edPort->text();
    ConnectParam.cpPath = edPath->text();
    ConnectParam.cpLogin = QStringLiteral("SYSDBA");
    db::Database &database = dm_.DataBase;
    database.setDatabaseName(databaseName());
    database.setParams({QStringLiteral("user_name=SYSDBA"), QStringLiteral("lc_ctype=WIN1251"),
                        QStringLiteral("password=") + edPass->text()});
    try {
        database.connect();
    } catch (const db::DbError &e) {
        // The database is closed again before the next attempt sets a new name and parameters on
        // it.
        database.disconnect();
        // The counter is a signed 8-bit number whose largest value is 127. Stopping there keeps it
        // from turning negative, which would upset the test for the security question.
        if (LoginFailCount < 127)
            ++LoginFailCount;
        widgets::showConnectFailure(kCaption, e);
        return;
    }
    LoginFailCount = 0;
    // Neither a "no" to the question nor a failed save holds back the sign-in: accept() follows in
    // both cases.
    if (settingsFollow()) {
        try {
            SaveConnectParam();
        } catch (const platform::SettingsError &) {
            // The connection works; only the next start has to be told again.
        }
    }
    accept();
}

// Compares the settings as stored now with the database just opened. "No" is the default button,
// so a hasty Enter leaves the stored settings alone.
bool TfrmSplash::settingsFollow()
{
    // The settings are the client's too: a look at another database (a
    // restored copy) must not move the shop's tills to it unasked.
    const TConnectParam stored = ReadConnectSettings();
    // A blank stored path means that nothing is configured yet, so there is nothing to protect and
    // no question is asked.
    if (stored.cpPath.trimmed().isEmpty() || sameDatabase(stored, ConnectParam))
        return true;
    return widgets::dialogs().messageBox(
               kCaption,
               QStringLiteral("Открыта база данных:\r") + databaseText(ConnectParam) +
                   QStringLiteral("\rВ настройках подключения указана:\r") + databaseText(stored) +
                   QStringLiteral("\r\rЗаписать открытую базу в настройки подключения?\rЕё будет открывать "
                                  "и программа ВЕЛМАР на этом компьютере."),
               widgets::Icon::Question, {widgets::Button::Yes, widgets::Button::No},
               widgets::Button::No) == widgets::Button::Yes;
}

} // namespace velmar::warden
