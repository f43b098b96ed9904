/*
 * Builds the modal dialogs for an operation's schedule, the database login, the backup or restore
 * paths and the FTP access of the price list. Each static Modal() creates its dialog on the stack,
 * copies the caller's values into the widgets and runs exec(). Only an Accepted result copies the
 * widgets back into the same reference parameters, so a cancelled dialog leaves the caller's
 * values as they were. The schedule, backup and FTP dialogs check the input on OK and stay open
 * when it fails; the login dialog accepts at once. Saving the values is left to the caller.
 */
#include "ziduvodev/Dialogs.h"

#include "widgets/Dialogs.h"
#include "ziduvodev/Schedule.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace velmar::ziduvodev {

namespace {

// Hands both buttons back through the reference parameters, so this must run before a constructor
// connects btnOK. Only Cancel is wired here; OK is left to the dialog, because some dialogs check
// their input before they accept. The row has no parent until the caller adds it to a layout.
QHBoxLayout *okCancel(QDialog *dialog, QPushButton *&ok, QPushButton *&cancel)
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    ok = new QPushButton(QStringLiteral("ОК"), dialog);
    ok->setDefault(true);
    cancel = new QPushButton(QStringLiteral("Отмена"), dialog);
    row->addWidget(ok);
    row->addWidget(cancel);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return row;
}

QLabel *greyNote(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color: grey"));
    return label;
}

// Puts the edit and a narrow "..." button on one row. The button is created here and returned
// through the reference, so its clicked signal can be connected only after this call.
QHBoxLayout *withButton(QLineEdit *edit, QPushButton *&button, QWidget *parent)
{
    auto *row = new QHBoxLayout;
    button = new QPushButton(QStringLiteral("..."), parent);
    button->setFixedWidth(28);
    row->addWidget(edit);
    row->addWidget(button);
    return row;
}

} // namespace

TfrmSchedule::TfrmSchedule(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Расписание"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto *box = new QGroupBox(QStringLiteral("интервал:"), this);
    rbMonth = new QRadioButton(QStringLiteral("месяц"), box);
    rbWeek = new QRadioButton(QStringLiteral("неделя"), box);
    rbDay = new QRadioButton(QStringLiteral("день"), box);
    rgInterval = new QButtonGroup(this);
    // The interval constants serve as button ids, which lets interval() read checkedId() directly
    // and load() find the button from a stored value.
    rgInterval->addButton(rbMonth, inMonthly);
    rgInterval->addButton(rbWeek, inWeekly);
    rgInterval->addButton(rbDay, inDaily);
    auto *radios = new QVBoxLayout(box);
    radios->addWidget(rbMonth);
    radios->addWidget(rbWeek);
    radios->addWidget(rbDay);
    cboDay = new QComboBox(this);
    edTime = new QTimeEdit(this);
    edTime->setDisplayFormat(QStringLiteral("HH:mm"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("День:"), cboDay);
    form->addRow(QStringLiteral("Время:"), edTime);
    auto *top = new QHBoxLayout;
    top->addWidget(box);
    top->addLayout(form);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(okCancel(this, btnOK, btnCancel));
    // idClicked comes only from the user's clicks, not from setChecked(). Code that checks a
    // button itself has to call refillDays() afterwards, as the end of this constructor and load()
    // do.
    connect(rgInterval, &QButtonGroup::idClicked, this, [this] { refillDays(); });
    connect(btnOK, &QPushButton::clicked, this, &TfrmSchedule::btnOKClick);
    rbDay->setChecked(true);
    refillDays();
}

// Rebuilds the day list for the checked interval and leaves no day selected, so a day picked for
// one interval is not carried over to another. The index is what gets stored: monthly index 0 is
// day 1 and index 14 is day 15, weekly index 0 is Monday. Daily leaves the list empty and
// disabled.
void TfrmSchedule::refillDays()
{
    cboDay->clear();
    if (rbMonth->isChecked()) {
        for (int d = 1; d <= 30; ++d)
            cboDay->addItem(QString::number(d));
    } else if (rbWeek->isChecked()) {
        cboDay->addItems({QStringLiteral("Понедельник"), QStringLiteral("Вторник"), QStringLiteral("Среда"),
                          QStringLiteral("Четверг"), QStringLiteral("Пятница"), QStringLiteral("Суббота"),
                          QStringLiteral("Воскресенье")});
    }
    cboDay->setEnabled(!rbDay->isChecked());
    cboDay->setCurrentIndex(-1);
}

void TfrmSchedule::load(qint8 interval, qint8 key, double time)
{
    // An interval without a button gives null here and falls back to daily.
    QAbstractButton *button = rgInterval->button(interval);
    (button ? button : rbDay)->setChecked(true);
    // The list must match the interval before the key is tested against its length. A weekly key
    // of 2 selects "Среда"; a weekly key of 7 is past the seven entries and leaves the day
    // unselected. For daily the count is 0, so no key passes.
    refillDays();
    if (key >= 0 && key < cboDay->count())
        cboDay->setCurrentIndex(key);
    edTime->setTime(toQTime(time));
}

qint8 TfrmSchedule::interval() const
{
    return qint8(rgInterval->checkedId());
}

// The narrowing to qint8 loses nothing: the longest list has 30 entries, so the index runs from -1
// to 29.
qint8 TfrmSchedule::key() const
{
    return qint8(cboDay->currentIndex());
}

double TfrmSchedule::time() const
{
    // Only hours and minutes are passed on, matching the HH:mm display; seconds in a loaded time
    // are dropped.
    return fractionOfDay(edTime->time().hour(), edTime->time().minute());
}

void TfrmSchedule::btnOKClick()
{
    // Monthly and weekly need a day. Without one the dialog stays open and drops the list down for
    // the user, so an accepted key is -1 only for daily.
    if (!rbDay->isChecked() && cboDay->currentIndex() < 0) {
        cboDay->setFocus();
        cboDay->showPopup();
        return;
    }
    accept();
}

int TfrmSchedule::Modal(qint8 &MyInterval, qint8 &MyKey, double &MyTime, QWidget *parent)
{
    TfrmSchedule dialog(parent);
    dialog.load(MyInterval, MyKey, MyTime);
    const int result = dialog.exec();
    if (result == QDialog::Accepted) {
        MyInterval = dialog.interval();
        MyKey = dialog.key();
        MyTime = dialog.time();
    }
    return result;
}

TfrmLogin::TfrmLogin(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Авторизация"));
    edPath = new QLineEdit(this);
    cboLogin = new QComboBox(this);
    cboLogin->addItem(QStringLiteral("Администратор"));
    // The login is fixed: the box has a single entry, is disabled and is not read back by Modal().
    cboLogin->setEnabled(false);
    edPass = new QLineEdit(this);
    edPass->setEchoMode(QLineEdit::Password);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Путь к БД:"), withButton(edPath, btnBrowse, this));
    form->addRow(QStringLiteral("логин:"), cboLogin);
    form->addRow(QStringLiteral("пароль:"), edPass);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(okCancel(this, btnOK, btnCancel));
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnBrowse, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, QString(), edPath->text(),
                                                          QStringLiteral("База данных (*.FDB *.fdb)"));
        // The file dialog returns an empty string when it is cancelled; the path typed before is
        // then kept.
        if (!file.isEmpty())
            edPath->setText(file);
    });
    resize(420, sizeHint().height());
}

int TfrmLogin::Modal(QString &Path, QString &Pass, QWidget *parent)
{
    TfrmLogin dialog(parent);
    dialog.edPath->setText(Path);
    dialog.edPass->setText(Pass);
    const int result = dialog.exec();
    if (result == QDialog::Accepted) {
        Path = dialog.edPath->text();
        Pass = dialog.edPass->text();
    }
    return result;
}

// The act is fixed for the dialog's life. It selects the caption here, the kind of chooser in
// btnPathClick() and the kind of check in checkAll(): 0 means a folder, any other value an
// existing file.
TfrmBackup::TfrmBackup(qint8 act, QWidget *parent) : QDialog(parent), act_(act)
{
    setWindowTitle(QStringLiteral("Параметры резервирования"));
    lblPath = new QLabel(act == 0 ? QStringLiteral("Место хранения копий:") : QStringLiteral("Файл резервной копии:"), this);
    edPath = new QLineEdit(this);
    edGBak = new QLineEdit(this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblPath);
    layout->addWidget(greyNote(QStringLiteral("(Не используйте кириллицу)"), this));
    layout->addLayout(withButton(edPath, btnPath, this));
    layout->addWidget(new QLabel(QStringLiteral("Утилита резервирования:"), this));
    layout->addWidget(greyNote(QStringLiteral("Пример: /usr/bin/gbak"), this));
    layout->addLayout(withButton(edGBak, btnGBak, this));
    layout->addLayout(okCancel(this, btnOK, btnCancel));
    connect(btnPath, &QPushButton::clicked, this, &TfrmBackup::btnPathClick);
    connect(btnGBak, &QPushButton::clicked, this, &TfrmBackup::btnGBakClick);
    connect(btnOK, &QPushButton::clicked, this, [this] {
        if (checkAll())
            accept();
    });
    // The width is fixed at 379; the height is at least 181 and grows when the fonts in use need
    // more room.
    setFixedSize(379, std::max(181, sizeHint().height()));
}

void TfrmBackup::btnPathClick()
{
    if (act_ == 0) {
        // The chooser opens in the entered folder if it exists, otherwise in the current
        // directory.
        const QString start = QFileInfo(edPath->text()).isDir() ? edPath->text() : QDir::currentPath();
        const QString folder = QFileDialog::getExistingDirectory(this, QString(), start);
        // Qt's file dialogs return paths with forward slashes; the conversion shows them in the
        // platform's own form.
        if (!folder.isEmpty())
            edPath->setText(QDir::toNativeSeparators(folder));
    } else {
        const QString file = QFileDialog::getOpenFileName(this, QString(), edPath->text(),
                                                          QStringLiteral("Резервные копии БД (*.fbk)"));
        if (!file.isEmpty())
            edPath->setText(QDir::toNativeSeparators(file));
    }
}

void TfrmBackup::btnGBakClick()
{
    // Only the folder part of the current tool path is passed, so the chooser opens beside the
    // tool chosen before.
    const QString file = QFileDialog::getOpenFileName(this, QString(), QFileInfo(edGBak->text()).path(),
                                                      QStringLiteral("Утилита резервирования (gbak gbak.exe)"));
    if (!file.isEmpty())
        edGBak->setText(QDir::toNativeSeparators(file));
}

bool TfrmBackup::checkAll()
{
    // A failed check does not end the method: with a wrong path and a wrong tool the user sees two
    // messages in one go. The two path checks exclude each other through act_, so there are at
    // most two.
    bool ok = true;
    const QString path = edPath->text();
    if (act_ == 0 && !QFileInfo(path).isDir()) {
        widgets::dialogs().warning(QStringLiteral("Каталог не найден"), QStringLiteral("Каталог ") + path + QStringLiteral(" не найден!"));
        ok = false;
    }
    if (act_ != 0 && !QFileInfo(path).isFile()) {
        widgets::dialogs().warning(QStringLiteral("Файл не найден"), QStringLiteral("Файл ") + path + QStringLiteral(" не найден!"));
        ok = false;
    }
    if (!QFileInfo(edGBak->text()).isFile()) {
        widgets::dialogs().warning(QStringLiteral("Файл не найден"),
                                   QStringLiteral("Файл ") + edGBak->text() + QStringLiteral(" не найден!"));
        ok = false;
    }
    return ok;
}

int TfrmBackup::Modal(QString &BackupPath, QString &GBakPath, qint8 Act, QWidget *parent)
{
    TfrmBackup dialog(Act, parent);
    dialog.edPath->setText(BackupPath);
    dialog.edGBak->setText(GBakPath);
    const int result = dialog.exec();
    if (result == QDialog::Accepted) {
        BackupPath = dialog.edPath->text();
        GBakPath = dialog.edGBak->text();
    }
    return result;
}

TfrmPriceList::TfrmPriceList(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Параметры: Подключение FTP"));
    edHost = new QLineEdit(this);
    edDir = new QLineEdit(this);
    edLogin = new QLineEdit(this);
    edPass = new QLineEdit(this);
    edPass->setEchoMode(QLineEdit::Password);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Адрес FTP сервера (ftp.shop.ru):"), edHost);
    form->addRow(QStringLiteral("Каталог: (пример: http/)"), edDir);
    form->addRow(QStringLiteral("Логин:"), edLogin);
    form->addRow(QStringLiteral("Пароль:"), edPass);
    chkTls = new QCheckBox(QStringLiteral("Защищённое соединение (FTPS, явный TLS)"), this);
    form->addRow(chkTls);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(okCancel(this, btnOK, btnCancel));
    connect(btnOK, &QPushButton::clicked, this, &TfrmPriceList::btnOKClick);
}

// Login and password must both hold more than blanks, otherwise the click leaves the dialog open.
// Host and folder are not checked and may be empty.
void TfrmPriceList::btnOKClick()
{
    if (edLogin->text().trimmed().isEmpty() || edPass->text().trimmed().isEmpty())
        return;
    accept();
}

// For callers that do not deal with FTPS: the box starts unticked and its final state is not
// passed back to them.
int TfrmPriceList::Modal(QString &MyHost, QString &MyDir, QString &MyLogin, QString &MyPass, QWidget *parent)
{
    bool tls = false;
    return Modal(MyHost, MyDir, MyLogin, MyPass, tls, parent);
}

int TfrmPriceList::Modal(QString &MyHost, QString &MyDir, QString &MyLogin, QString &MyPass, bool &MyTls, QWidget *parent)
{
    TfrmPriceList dialog(parent);
    dialog.chkTls->setChecked(MyTls);
    dialog.edHost->setText(MyHost);
    dialog.edDir->setText(MyDir);
    dialog.edLogin->setText(MyLogin);
    dialog.edPass->setText(MyPass);
    const int result = dialog.exec();
    if (result == QDialog::Accepted) {
        // The text fields are trimmed on the way out, so blanks pasted around a host name or a
        // password do not reach the settings. For the password this also means it cannot begin or
        // end with a blank.
        MyHost = dialog.edHost->text().trimmed();
        MyDir = dialog.edDir->text().trimmed();
        MyLogin = dialog.edLogin->text().trimmed();
        MyPass = dialog.edPass->text().trimmed();
        MyTls = dialog.chkTls->isChecked();
    }
    return result;
}

} // namespace velmar::ziduvodev
