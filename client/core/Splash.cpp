/*
 * Shows the sign-in window and proves a login by opening a database connection with the typed name
 * and password, then reading the state of that user's row. The constructor places the widgets by
 * hand, builds the database objects and fills the login from the stored settings. The start
 * picture, or Enter, leads to one slot that connects, disconnects again and accepts the dialog
 * when the state is 0. The settings panel edits ConnectParam in memory and blocks signing in while
 * it is open. A failed connection raises a counter that decides when the security question comes.
 */
#include "client/core/Splash.h"

#include "client/core/Pictures.h"
#include "client/core/Rules.h"
#include "client/core/Session.h"
#include "platform/Keyboard.h"
#include "platform/Settings.h"
#include "widgets/ConnectFailureMessage.h"
#include "widgets/Dialogs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDate>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QValidator>

namespace velmar::client {

namespace {

// The login field takes what is typed in capitals; nothing is refused.
class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Rewrites the text in place, and the line edit takes the changed string over; the cursor
    // position is left as it came in.
    State validate(QString &input, int &) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

const QString kCaption = QStringLiteral("Подключение");

QLabel *caption(QWidget *parent, const QString &text, const QRect &geometry)
{
    auto *l = new QLabel(text, parent);
    l->setGeometry(geometry);
    l->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
    return l;
}

} // namespace

TfrmSplash::TfrmSplash(QWidget *parent) : QDialog(parent)
{
    // No border and no system buttons; with no parent the window has its own task bar button.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setWindowTitle(QStringLiteral("ВЕЛМАР"));
    setWindowIcon(icon(QStringLiteral("velmar")));
    setFixedSize(kWidth, kHeight);

    // Created first, because sibling widgets stack in order of creation and the picture has to lie
    // under the rest.
    imgBackGrnd = new QLabel(this);
    imgBackGrnd->setGeometry(0, 0, kWidth, kHeight);
    imgBackGrnd->setPixmap(picture(QStringLiteral("splash_background"), QSize(kWidth, kHeight)));

    lblClose = new TPictureButton(this);
    lblClose->setObjectName(QStringLiteral("lblClose"));
    lblClose->setText(QStringLiteral("X"));
    lblClose->setAlignment(Qt::AlignCenter);
    lblClose->setGeometry(kWidth - 26, 4, 22, 22);
    lblClose->setStyleSheet(QStringLiteral("QLabel { color: white; font-weight: bold; font-size: 14px; }"
                                           "QLabel:hover { color: #ff8a80; }"));

    // Stays empty unless FormCreate() finds a holiday picture for the day.
    imgHoliday = new QLabel(this);
    imgHoliday->setGeometry(kWidth - 90, 26, 64, 64);

    lblLogin = caption(this, QStringLiteral("Логин:"), QRect(40, 110, 70, 24));
    edLogin = new QLineEdit(this);
    edLogin->setObjectName(QStringLiteral("edLogin"));
    edLogin->setGeometry(112, 110, 200, 24);
    edLogin->setValidator(new UpperCaseValidator(edLogin));
    lblLogin->setBuddy(edLogin);

    lblPass = caption(this, QStringLiteral("Пароль:"), QRect(40, 146, 70, 24));
    edPass = new QLineEdit(this);
    edPass->setObjectName(QStringLiteral("edPass"));
    edPass->setGeometry(112, 146, 200, 24);
    edPass->setEchoMode(QLineEdit::Password);
    // The property takes a character code: 42 is the asterisk.
    edPass->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    lblPass->setBuddy(edPass);

    lblCAPS = new QLabel(QStringLiteral("CAPS"), this);
    lblCAPS->setObjectName(QStringLiteral("lblCAPS"));
    lblCAPS->setGeometry(318, 146, 40, 24);
    lblCAPS->setStyleSheet(QStringLiteral("color: yellow; font-weight: bold;"));
    lblCAPS->hide();

    lblLayout = new QLabel(this);
    lblLayout->setObjectName(QStringLiteral("lblLayout"));
    lblLayout->setGeometry(112, 86, 240, 20);
    lblLayout->setStyleSheet(QStringLiteral("color: yellow;"));
    lblLayout->hide();

    imgStartButton = new TPictureButton(this);
    imgStartButton->setObjectName(QStringLiteral("imgStartButton"));
    imgStartButton->setGeometry(362, 100, 80, 80);
    imgStartButton->setPictures(picture(QStringLiteral("startbutton"), QSize(80, 80)),
                                picture(QStringLiteral("startbutton_hot"), QSize(80, 80)));
    imgStartButton->setToolTip(QStringLiteral("Вход"));

    imgConnectSet = new TPictureButton(this);
    imgConnectSet->setObjectName(QStringLiteral("imgConnectSet"));
    imgConnectSet->setGeometry(12, kHeight - 36, 24, 24);
    imgConnectSet->setPictures(picture(QStringLiteral("connect"), QSize(24, 24)),
                               picture(QStringLiteral("connect_hot"), QSize(24, 24)));
    imgConnectSet->setToolTip(QStringLiteral("Настройки подключения"));

    lblVersion = new QLabel(this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblVersion->setGeometry(kWidth - 170, kHeight - 30, 160, 20);
    lblVersion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblVersion->setStyleSheet(QStringLiteral("color: #cfe0f7;"));

    pnBottom = new QWidget(this);
    pnBottom->setObjectName(QStringLiteral("pnBottom"));
    // The panel covers y 207 to 275 (275 - 68), and so hides the settings picture at y 239 and the
    // version label at y 245 while it is open.
    pnBottom->setGeometry(0, kHeight - 68, kWidth, 68);
    pnBottom->setAutoFillBackground(true);
    pnBottom->setStyleSheet(
        QStringLiteral("#pnBottom { background: #dfe8f5; border-top: 1px solid #0a1e3a; }"));
    auto *lblPath = new QLabel(QStringLiteral("Путь:"), pnBottom);
    lblPath->setGeometry(10, 8, 100, 22);
    edPath = new QLineEdit(pnBottom);
    edPath->setObjectName(QStringLiteral("edPath"));
    edPath->setGeometry(110, 8, 270, 22);
    edPath->setToolTip(QStringLiteral("Путь к файлу БД"));
    lblPath->setBuddy(edPath);
    auto *lblHost = new QLabel(QStringLiteral("Сетевой адрес:"), pnBottom);
    lblHost->setGeometry(10, 38, 100, 22);
    edHost = new QLineEdit(pnBottom);
    edHost->setObjectName(QStringLiteral("edHost"));
    edHost->setGeometry(110, 38, 160, 22);
    lblHost->setBuddy(edHost);
    auto *lblPort = new QLabel(QStringLiteral("Порт:"), pnBottom);
    lblPort->setGeometry(278, 38, 40, 22);
    edPort = new QLineEdit(pnBottom);
    edPort->setObjectName(QStringLiteral("edPort"));
    edPort->setGeometry(318, 38, 62, 22);
    edPort->setPlaceholderText(QStringLiteral("3050"));
    lblPort->setBuddy(edPort);
    btnOK = new QPushButton(QStringLiteral("ОК"), pnBottom);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setGeometry(392, 20, 76, 28);
    btnOK->setDefault(true);
    pnBottom->hide();

    // The filter sees each key before the edit does. Letters are consumed by the edit and would
    // not reach keyPressEvent(), yet handleKey() needs them to refresh the layout label.
    for (QLineEdit *e : {edLogin, edPass, edPath, edHost, edPort})
        e->installEventFilter(this);

    connect(imgStartButton, &TPictureButton::clicked, this, &TfrmSplash::imgStartButtonClick);
    connect(imgConnectSet, &TPictureButton::clicked, this, &TfrmSplash::imgConnectSetClick);
    connect(lblClose, &TPictureButton::clicked, this, &TfrmSplash::lblCloseClick);
    connect(btnOK, &QPushButton::clicked, this, &TfrmSplash::btnOKClick);
    connect(edLogin, &QLineEdit::textChanged, this, &TfrmSplash::edLoginChange);
    connect(edPass, &QLineEdit::textChanged, this, &TfrmSplash::updateCapsLabel);

    // The transaction refers to the database and the query to both, which fixes the order of
    // creation; the destructor goes the other way round.
    IBDatabase = std::make_unique<db::Database>();
    trReading = std::make_unique<db::Transaction>(*IBDatabase);
    trReading->setParams(db::readingParams());
    sqlReading = std::make_unique<db::Query>(*IBDatabase, *trReading);

    random_ = [](int bound) { return int(QRandomGenerator::global()->bounded(bound)); };

    // Comes after the connections above, so that putting in the stored login already runs
    // edLoginChange().
    FormCreate();

    // Centres the window on the free area of the main screen. With 1920 x 1040 at the origin the
    // centres are (959, 519) and (239, 137), which puts the corner at (720, 382).
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TfrmSplash::~TfrmSplash()
{
    // Query and transaction go before the connection they work on is closed.
    sqlReading.reset();
    trReading.reset();
    if (IBDatabase)
        IBDatabase->disconnect();
}

void TfrmSplash::FormCreate()
{
    // Has to run before ConnectParam is read, here for the login and later for the settings panel.
    LoadConnectParam();
    edLogin->setText(ConnectParam.cpLogin);

    LoginFailCount = 0;

    ReadVersionInfo();
    lblVersion->setText(versionLabel(AppVersion));

    // Worked out once, at construction: a run that goes on past midnight keeps the picture of its
    // first day. An index of 3 loads "holiday3", a negative one loads nothing.
    holidayIndex_ = holidayPicture(QDate::currentDate());
    if (holidayIndex_ >= 0)
        imgHoliday->setPixmap(
            picture(QStringLiteral("holiday") + QString::number(holidayIndex_), QSize(64, 64)));
}

// Runs at each showing, as the keyboard may have changed while the window was hidden. The focus
// goes to the first field still to be filled, or stays put when the open settings panel has
// disabled the fields.
void TfrmSplash::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    applyLatinLayout();
    updateCapsLabel();
    if (edPass->isEnabled())
        (edLogin->text().isEmpty() ? edLogin : edPass)->setFocus();
}

void TfrmSplash::hideEvent(QHideEvent *event)
{
    // Under X11 the layout group belongs to the whole desktop: give it back on every way out.
    layoutSwitch_.restore();
    QDialog::hideEvent(event);
}

// The activation event comes both on gaining and on losing the focus; isActiveWindow() lets only
// the gain through.
void TfrmSplash::changeEvent(QEvent *event)
{
    // Back from a message box, or from another window: Latin letters again.
    if (event->type() == QEvent::ActivationChange && isVisible() && isActiveWindow())
        applyLatinLayout();
    QDialog::changeEvent(event);
}

void TfrmSplash::applyLatinLayout()
{
    // Login and password are typed in Latin letters; where the layout cannot be
    // switched the user at least sees which one types them.
    lblLayout->setVisible(!layoutSwitch_.activate());
    // Must follow setVisible(), since it does nothing while the label is hidden.
    updateLayoutLabel();
}

void TfrmSplash::updateLayoutLabel()
{
    if (lblLayout->isVisible())
        lblLayout->setText(layoutLabel(platform::layoutInUse()));
}

// Only warns, by a beep and a pale red field; the sign-in itself does not ask for this result. A
// negative index means that no character is bad.
void TfrmSplash::edLoginChange()
{
    const bool bad = loginBadCharIndex(edLogin->text()) >= 0;
    if (bad)
        QApplication::beep();
    // Starts from the style's own palette each time, so the red disappears as soon as the text is
    // in order again.
    QPalette pal = edLogin->style()->standardPalette();
    if (bad)
        pal.setColor(QPalette::Base, QColor(255, 204, 204));
    edLogin->setPalette(pal);
}

void TfrmSplash::updateCapsLabel()
{
    lblCAPS->setVisible(platform::capsLockOn());
}

// The one place for the window's keys, called from the event filter and from keyPressEvent(). True
// means the key is used up; false lets the usual handling go on, also where a label update was
// queued.
bool TfrmSplash::handleKey(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (pnBottom->isVisible())
            btnOKClick();
        else
            imgStartButtonClick();
        return true;
    case Qt::Key_Escape:
        // Escape closes the whole window even when the settings panel is open; it does not just
        // fold the panel away.
        lblCloseClick();
        return true;
    case Qt::Key_CapsLock:
        // The key state changes after the key press is delivered.
        QTimer::singleShot(0, this, &TfrmSplash::updateCapsLabel);
        return false;
    default:
        // The user may switch the layout with a key of the desktop's choice.
        if (lblLayout->isVisible())
            QTimer::singleShot(0, this, &TfrmSplash::updateLayoutLabel);
        return false;
    }
}

bool TfrmSplash::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && handleKey(static_cast<QKeyEvent *>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

// Gets the keys pressed outside the line edits and those an edit ignored. QDialog never sees Enter
// or Escape from here, so its own default button and reject handling stay out of play.
void TfrmSplash::keyPressEvent(QKeyEvent *event)
{
    if (!handleKey(event))
        QDialog::keyPressEvent(event);
}

// Fills the fields from memory, so settings confirmed earlier but not yet stored show up again.
// The login fields and the start picture are disabled to keep a sign-in from running on
// half-edited settings.
void TfrmSplash::imgConnectSetClick()
{
    edHost->setText(ConnectParam.cpHost);
    edPort->setText(ConnectParam.cpPort);
    edPath->setText(ConnectParam.cpPath);
    pnBottom->show();
    pnBottom->raise();
    edLogin->setEnabled(false);
    edPass->setEnabled(false);
    imgStartButton->setEnabled(false);
    edPath->setFocus();
}

// Takes the three values as typed, without a check; a wrong one shows up at the next connection
// attempt. Undoes exactly what imgConnectSetClick() disabled.
void TfrmSplash::btnOKClick()
{
    // Kept in memory only: the settings reach the store with a successful sign-in.
    ConnectParam.cpHost = edHost->text();
    ConnectParam.cpPort = edPort->text();
    ConnectParam.cpPath = edPath->text();
    pnBottom->hide();
    edLogin->setEnabled(true);
    edPass->setEnabled(true);
    imgStartButton->setEnabled(true);
    if (edPass->isVisible() && edPass->isEnabled())
        edPass->setFocus();
}

void TfrmSplash::lblCloseClick()
{
    reject();
}

void TfrmSplash::closeOnTermination()
{
    if (!isVisible())
        return;
    // Sets the dialog's result to rejected before the loops are ended, so the caller of exec()
    // does not take this for a sign-in.
    reject();
    // A security question or a message box may be open above the window: its loop ends too.
    QCoreApplication::exit(0);
}

void TfrmSplash::imgStartButtonClick()
{
    // Enter calls this slot directly, past the picture, so the disabled state has to be checked
    // here too.
    if (!imgStartButton->isEnabled())
        return;

    // The count is that of earlier failures. A wrong answer gives up the whole dialog, not just
    // this attempt.
    if (needsSecurityQuestion(LoginFailCount) && !widgets::askSecuritySum(random_)) {
        reject();
        return;
    }

    const QString login = edLogin->text();
    const QString password = edPass->text();
    // Turned away before any connection is made: the failure count stays as it is and the password
    // remains in its field.
    if (isAdministratorLogin(login)) {
        edLogin->clear();
        edLogin->setFocus();
        return;
    }

    IBDatabase->setDatabaseName(
        db::buildDatabaseName(ConnectParam.cpHost, ConnectParam.cpPort, ConnectParam.cpPath));
    IBDatabase->setParams(signInParams(login, password));

    // Stays empty when there is no row or FSTATE is null, which keeps both cases apart from a real
    // state of 0.
    std::optional<int> state;
    try {
        IBDatabase->connect();
        trReading->start();
        sqlReading->setSql(QStringLiteral("SELECT FSTATE FROM TUSERS WHERE FLOGIN = :FLOGIN"));
        // The login is bound as a parameter and does not become part of the SQL text.
        sqlReading->setParam(QStringLiteral("FLOGIN"), login);
        sqlReading->open();
        if (!sqlReading->eof() && !sqlReading->value(QStringLiteral("FSTATE")).isNull())
            state = sqlReading->value(QStringLiteral("FSTATE")).toInt();
        sqlReading->close();
        trReading->commit();
    } catch (const db::DbError &e) {
        // The error may come from any step above, from connecting to committing, so the
        // transaction is ended only if it is active.
        sqlReading->close();
        // A second error during the clean-up must not leave this handler, or the first one would
        // never be shown.
        try {
            if (trReading->active())
                trReading->commit();
        } catch (const db::DbError &) {
            // The connection is given up below anyway.
        }
        IBDatabase->disconnect();
        // Saturates: a counter that wrapped round would stop asking the security question.
        if (LoginFailCount < 127)
            ++LoginFailCount;
        widgets::showConnectFailure(kCaption, e);
        return;
    }

    layoutSwitch_.restore();
    // The connection served only this check, so it is closed before the state is judged, whichever
    // way that goes.
    IBDatabase->disconnect();

    // A login without a user row (or without a state) cannot work in the client either.
    if (!state || *state != 0) {
        // State 1, for example, ends up here, as does an empty one. The window stays open and the
        // failure count is neither raised nor reset, because the connection itself worked.
        widgets::dialogs().error(kCaption,
                                 QStringLiteral("Ваш аккаунт заблокирован!\rОбратитесь к администратору."));
        return;
    }

    // The window is used again as the lock screen and must not come back with the password filled
    // in.
    edPass->clear();
    // Nothing in this class shows the picture again, so the connection settings cannot be opened
    // by mouse after the first sign-in.
    imgConnectSet->hide();
    // Set before saving, so the login is stored together with the host, port and path that
    // btnOKClick() left in memory.
    ConnectParam.cpLogin = login;
    try {
        SaveConnectParam();
    } catch (const platform::SettingsError &) {
        // The sign-in stands; only the remembered settings are lost.
    }
    LoginFailCount = 0;
    // Comes last, as it ends the modal loop; the hide event then calls restore() on the layout
    // once more.
    accept();
}

} // namespace velmar::client
