/*
 * Provides the main window and tray icon, which run the maintenance operations on demand or by
 * schedule and show their log. The settings live in ctx_.params: the dialogs change them in
 * memory, and saveSettings() writes them out. Button and timer both lead to RunOperation(), which
 * works on the GUI thread and can be entered again while an operation processes events; running_,
 * runningOps_ and scheduler_ keep track of that. An exit requested during an operation only sets
 * stopping_ and asks for a cancel, and the outermost RunOperation() then ends the program. The log
 * is read again when its file changes.
 */
#include "ziduvodev/MainWindow.h"

#include "platform/Settings.h"
#include "platform/Shell.h"
#include "platform/SingleInstance.h"
#include "platform/Version.h"
#include "widgets/Dialogs.h"
#include "ziduvodev/Backup.h"
#include "ziduvodev/Credentials.h"
#include "ziduvodev/Dialogs.h"
#include "ziduvodev/Operations.h"
#include "ziduvodev/Update.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QVBoxLayout>
#include <cstdlib>

namespace velmar::ziduvodev {

namespace {

constexpr int kBalloonMs = 15000;
constexpr int kTimerMs = 59000;

// The default also covers icon kinds without a counterpart in the tray, which are shown as
// information.
QSystemTrayIcon::MessageIcon trayIconOf(widgets::Icon icon)
{
    switch (icon) {
    case widgets::Icon::Error:
        return QSystemTrayIcon::Critical;
    case widgets::Icon::Warning:
        return QSystemTrayIcon::Warning;
    case widgets::Icon::None:
        return QSystemTrayIcon::NoIcon;
    default:
        return QSystemTrayIcon::Information;
    }
}

} // namespace

TfrmMain::TfrmMain(const QString &programFolder, QWidget *parent) : QWidget(parent)
{
    // No close button: the program lives in the tray until "Выход".
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint | Qt::CustomizeWindowHint);
    platform::ProgramVersion version;
    platform::readProgramVersion(version);
    setWindowTitle(QStringLiteral("Ziduvodev [ВЕЛМАР] ") + version.full);

    auto *label = new QLabel(QStringLiteral("Тип операции:"), this);
    lstOperations = new QListWidget(this);
    // The row number is used as the operation number throughout this class, so the order of these
    // texts must match the operation constants.
    const QStringList items{QStringLiteral("Резервное  копирование БД"), QStringLiteral("Создать прайс-лист для сайта"),
                            QStringLiteral("Проверка наличия обновлений"), QStringLiteral("Восстановление БД из рез. копии")};
    for (const QString &text : items) {
        auto *item = new QListWidgetItem(text, lstOperations);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    // The restore is never scheduled: its box stays empty and cannot be ticked.
    lstOperations->item(opRestore)->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    lstOperations->item(opRestore)->setForeground(palette().color(QPalette::Disabled, QPalette::Text));

    btnRun = new QPushButton(QStringLiteral("Выполнить принудительно"), this);
    btnSchedule = new QPushButton(QStringLiteral("Расписание операции"), this);
    btnSettings = new QPushButton(QStringLiteral("Настройки операции"), this);
    for (QPushButton *b : {btnRun, btnSchedule, btnSettings})
        b->setFlat(true);
    btnConnect = new QPushButton(style()->standardIcon(QStyle::SP_DriveNetIcon), QString(), this);
    btnConnect->setToolTip(QStringLiteral("Подключение к БД"));
    btnOK = new QPushButton(QStringLiteral("ОК"), this);
    lblVerified = new QLabel(this);
    lstLog = new QListWidget(this);
    lstLog->setObjectName(QStringLiteral("lstLog"));
    lstLog->setMinimumHeight(120);
    lblFailure = new QLabel(this);
    lblFailure->setStyleSheet(QStringLiteral("color: red"));
    lblFailure->setWordWrap(true);
    btnSeen = new QPushButton(QStringLiteral("Просмотрено"), this);
    lblProgress = new QLabel(this);
    lblProgress->setObjectName(QStringLiteral("lblProgress"));
    lblProgress->setWordWrap(true); // a tool's long line wraps instead of being cut
    pbProgress = new QProgressBar(this);
    pbProgress->setRange(0, 0); // how long the tool takes is not known: the bar only shows that it works
    pbProgress->setTextVisible(false);
    pbProgress->setMaximumHeight(lblProgress->sizeHint().height());
    lblResult = new QLabel(this);
    lblResult->setObjectName(QStringLiteral("lblResult"));
    lblResult->setWordWrap(true);
    lblResult->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // These three take no room until the first operation runs; showProgress() and showResult()
    // bring them up.
    lblProgress->hide();
    pbProgress->hide();
    lblResult->hide();

    auto *buttons = new QVBoxLayout;
    buttons->addWidget(btnRun);
    buttons->addWidget(btnSchedule);
    buttons->addWidget(btnSettings);
    buttons->addStretch();
    auto *middle = new QHBoxLayout;
    middle->addWidget(lstOperations, 1);
    middle->addLayout(buttons);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(btnConnect);
    bottom->addWidget(lblVerified, 1);
    bottom->addWidget(btnOK);
    auto *failure = new QHBoxLayout;
    failure->addWidget(lblFailure, 1);
    failure->addWidget(btnSeen);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addLayout(middle);
    layout->addLayout(bottom);
    auto *running = new QHBoxLayout;
    running->addWidget(lblProgress, 1);
    running->addWidget(pbProgress);
    layout->addLayout(running);
    layout->addWidget(lblResult);
    layout->addWidget(new QLabel(QStringLiteral("Журнал операций:"), this));
    layout->addWidget(lstLog, 1);
    layout->addLayout(failure);
    setMinimumSize(std::max(339, sizeHint().width()), std::max(210, sizeHint().height()));

    connect(lstOperations, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
    connect(btnRun, &QPushButton::clicked, this, [this] { RunOperation(selected()); });
    connect(btnSchedule, &QPushButton::clicked, this, &TfrmMain::btnScheduleClick);
    connect(btnSettings, &QPushButton::clicked, this, &TfrmMain::btnSettingsClick);
    connect(btnConnect, &QPushButton::clicked, this, &TfrmMain::btnConnectClick);
    connect(btnOK, &QPushButton::clicked, this, &TfrmMain::btnOKClick);
    connect(btnSeen, &QPushButton::clicked, this, &TfrmMain::btnSeenClick);

    pmTray = new QMenu(this);
    QAction *miExit = pmTray->addAction(QStringLiteral("Выход"));
    connect(miExit, &QAction::triggered, this, &TfrmMain::miExitClick);
    // trayIcon is created only if the desktop has a tray. The other methods test it before use and
    // choose between hiding the window and keeping it reachable.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        trayIcon = new QSystemTrayIcon(style()->standardIcon(QStyle::SP_DriveHDIcon), this);
        trayIcon->setContextMenu(pmTray);
        connect(trayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            // A right click is left out, since it opens the context menu.
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                showFromTray();
        });
        trayIcon->show();
    } else {
        // No tray: the window itself stands for it, with "Выход" on its context menu.
        setContextMenuPolicy(Qt::CustomContextMenu);
        connect(this, &QWidget::customContextMenuRequested, this,
                [this](const QPoint &at) { pmTray->popup(mapToGlobal(at)); });
    }

    // The callbacks are set after the load because assigning the whole context would overwrite
    // them.
    ctx_ = loadContext(programFolder);
    ctx_.balloon = [this](const QString &title, const QString &text, widgets::Icon icon) { showBalloon(title, text, icon); };
    ctx_.verified = [this](const QDateTime &) { showVerified(); };
    // Progress text belongs to the operation started last, which is the back of runningOps_. With
    // an empty list there is nothing to label.
    ctx_.progress = [this](const QString &stage) {
        if (!runningOps_.empty())
            showProgress(runningOps_.back(), stage);
    };

    // From here on the check boxes hold the user's choice, and saveSettings() copies it back into
    // On. The timer reads On and not the boxes, so a new tick mark counts for the schedule only
    // after saving.
    for (int op = opBackup; op <= opCheckUpdate; ++op)
        lstOperations->item(op)->setCheckState(ctx_.params.OperationParams[size_t(op)].On ? Qt::Checked : Qt::Unchecked);
    lstOperations->setCurrentRow(0);
    UpdateButtons();
    showVerified();

    tmrSchedule.setInterval(kTimerMs);
    connect(&tmrSchedule, &QTimer::timeout, this, [this] { tmrScheduleTimer(QDateTime::currentDateTime()); });
    tmrSchedule.start();

    // Other copies of the program (the service, a command line run) write to the log too.
    reloadLog();
    // Polls the file's time every five seconds and reads the log only when it differs from the one
    // noted by reloadLog().
    tmrLog.setInterval(5000);
    connect(&tmrLog, &QTimer::timeout, this, [this] {
        if (QFileInfo(operationLogPath()).lastModified() != logStamp_)
            reloadLog();
    });
    tmrLog.start();
}

TfrmMain::~TfrmMain() = default;

// currentRow() is -1 when no row is current; taking row 0 then keeps the result usable as an
// index.
int TfrmMain::selected() const
{
    return std::max(0, lstOperations->currentRow());
}

// The checkable flag marks a row that can be scheduled. The constructor removes it from the
// restore row alone, which stays selectable so that it can be run by hand.
bool TfrmMain::itemEnabled(int row) const
{
    return lstOperations->item(row)->flags().testFlag(Qt::ItemIsUserCheckable);
}

void TfrmMain::UpdateButtons()
{
    btnSchedule->setEnabled(itemEnabled(selected()));
    btnSettings->setEnabled(selected() != opCheckUpdate);
}

// Without a tray the message goes to the program's own balloon over this window.
void TfrmMain::showBalloon(const QString &title, const QString &text, widgets::Icon icon)
{
    if (trayIcon)
        trayIcon->showMessage(title, widgets::displayText(text), trayIconOf(icon), kBalloonMs);
    else
        widgets::dialogs().balloon(title, text, this, 0, 0);
}

void TfrmMain::showProgress(int operation, const QString &stage)
{
    lblProgress->setText(actionCaption(operation) + QStringLiteral(": ") + stage);
    lblProgress->show();
    pbProgress->show();
    // The operation runs on this thread: the label is painted now, not when it has ended.
    lblProgress->repaint();
}

// Builds a line such as "14:05  caption: ошибка — text". A finished operation gets no word before
// its text, and the line turns red whenever ok() is false. It stays until the next result replaces
// it.
void TfrmMain::showResult(int operation, const TOutcome &outcome)
{
    const QString how = outcome.kind == TOutcome::Failed      ? QStringLiteral("ошибка — ")
                        : outcome.kind == TOutcome::Cancelled ? QStringLiteral("прервано — ")
                                                              : QString();
    lblResult->setText(QTime::currentTime().toString(QStringLiteral("hh:mm")) + QStringLiteral("  ") +
                       actionCaption(operation) + QStringLiteral(": ") + how + outcome.text);
    lblResult->setStyleSheet(outcome.ok() ? QString() : QStringLiteral("color: red"));
    lblResult->show();
}

// Updates the label and the tray tooltip together. The tooltip also mentions an unseen failure,
// which it detects by the text in lblFailure, so that label has to be set before this call.
void TfrmMain::showVerified()
{
    const QDateTime &when = ctx_.params.LastVerified;
    const QString text = when.isValid() ? QStringLiteral("Проверенная копия: ") + when.toString(QStringLiteral("dd.MM.yyyy hh:mm"))
                                        : QStringLiteral("Проверенных копий нет");
    lblVerified->setText(text);
    if (trayIcon)
        trayIcon->setToolTip(kProgramTitle + u'\n' + text +
                             (lblFailure && !lblFailure->text().isEmpty() ? QStringLiteral("\nЕсть непросмотренная ошибка") : QString()));
}

// Runs one operation from start to end on this thread. Other events can be handled meanwhile, so a
// second operation may run nested inside the first, but the same one is refused while it is
// running, and nothing starts once stopping_ is set. The bookkeeping before the call is undone
// after it.
void TfrmMain::RunOperation(int operation, bool scheduled)
{
    if (stopping_ || scheduler_.running(operation))
        return;
    ctx_.balloon(QStringLiteral("Плановое обслуживание"), actionCaption(operation), widgets::Icon::Information);
    scheduler_.started(operation);
    ++running_;
    runningOps_.push_back(operation);
    showProgress(operation, QStringLiteral("выполняется…"));
    // The flag is swapped for this run only and put back afterwards. A scheduled run nested in a
    // manual one must not leave the manual one unable to ask questions.
    const bool wasUnattended = std::exchange(ctx_.unattended, scheduled);
    const TOutcome outcome = runOperation(ctx_, operation, prepare_);
    ctx_.unattended = wasUnattended;
    runningOps_.pop_back();
    if (runningOps_.empty()) {
        lblProgress->hide();
        pbProgress->hide();
    } else {
        // A nested operation has ended and the outer one goes on. With operations 0 and 1 on the
        // list, removing 1 leaves 0 at the back, and the label names 0 again.
        showProgress(runningOps_.back(), QStringLiteral("выполняется…"));
    }
    showResult(operation, outcome);
    // Nobody was asked: a failure is at least announced.
    if (scheduled && outcome.kind == TOutcome::Failed)
        ctx_.balloon(actionCaption(operation), outcome.text, widgets::Icon::Error);
    // Everything is marked as ended before the exit is considered, because miExitClick() would
    // only ask for a cancel while running_ is above 0.
    scheduler_.finished(operation);
    --running_;
    reloadLog();
    // Only the outermost call may end the program; an inner one would pull the window away from
    // under an operation still in progress.
    if (running_ > 0)
        return;
    // A requested exit has priority over the outcome's own wish to end the program.
    if (stopping_)
        quitNow();
    else if (outcome.endProgram)
        miExitClick(); // the installer replaces our files
}

// Due operations run one after the other, each waiting for the one before. If the exit is
// requested in between, RunOperation() returns at once for the rest.
void TfrmMain::tmrScheduleTimer(const QDateTime &now)
{
    for (int op : scheduler_.takeDue(ctx_.params.OperationParams, now))
        RunOperation(op, true);
}

// Rebuilds the list from the whole log, marks failures red and shows the unseen one, if there is
// one, below it with the button to dismiss it.
void TfrmMain::reloadLog()
{
    // The time is noted before the file is read. An entry written during the reading then gives
    // the file a different time, and the next poll loads it; noted afterwards, the change could be
    // missed.
    logStamp_ = QFileInfo(operationLogPath()).lastModified();
    const std::vector<TLogEntry> entries = readLog();
    lstLog->clear();
    for (const TLogEntry &e : entries) {
        auto *item = new QListWidgetItem(e.time.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")) + QStringLiteral("  ") +
                                             e.operation + QStringLiteral(": ") + e.event +
                                             (e.text.isEmpty() ? QString() : QStringLiteral(" — ") + e.text),
                                         lstLog);
        if (e.failure())
            item->setForeground(Qt::red);
    }
    lstLog->scrollToBottom();
    const std::optional<TLogEntry> failure = unseenFailure(entries, ctx_.params.LogSeen);
    // The four values go in with a single arg() call, so a "%1" inside a log text is not mistaken
    // for a placeholder.
    lblFailure->setText(failure ? QStringLiteral("%1 %2: %3 — %4")
                                      .arg(failure->time.toString(QStringLiteral("dd.MM.yyyy hh:mm")), failure->operation,
                                           failure->event, failure->text)
                                : QString());
    lblFailure->setVisible(failure.has_value());
    btnSeen->setVisible(failure.has_value());
    // Comes last because the tooltip depends on the failure text set above.
    showVerified();
}

// Moves the seen mark to the time of the last log entry and stores it at once, without waiting for
// "ОК". Taking the entry's time and not the clock leaves entries with a later time unseen. The
// clock serves only when the log is empty.
void TfrmMain::btnSeenClick()
{
    const std::vector<TLogEntry> entries = readLog(1);
    ctx_.params.LogSeen = entries.empty() ? QDateTime::currentDateTime() : entries.back().time;
    writeLogSeen(ctx_.params.LogSeen);
    reloadLog();
}

// The button is disabled on the restore row, so the selected row is one with a schedule. An
// accepted change takes effect at the next timer tick, but is written to the settings only by
// saveSettings().
void TfrmMain::btnScheduleClick()
{
    TOperationParam &op = ctx_.params.OperationParams[size_t(selected())];
    qint8 interval = op.Interval, key = op.Key;
    double time = op.Time;
    if (TfrmSchedule::Modal(interval, key, time, this) == QDialog::Accepted) {
        op.Interval = interval;
        op.Key = key;
        op.Time = time;
    }
}

void TfrmMain::btnSettingsClick()
{
    TZidParams &p = ctx_.params;
    // Backup (Act 0) and restore (Act 1) share the dialog and the tool's path.
    const auto backupDialog = [&](QString &first, qint8 act) {
        // The dialog works on copies, and both paths are taken over together on acceptance. A tool
        // path chosen for the backup therefore applies to the restore as well.
        QString path = first, gbak = p.BackupParam.GBakPath;
        if (TfrmBackup::Modal(path, gbak, act, this) == QDialog::Accepted) {
            first = path;
            p.BackupParam.GBakPath = gbak;
        }
    };
    switch (selected()) {
    case opBackup:
        backupDialog(p.BackupParam.BackupPath, 0);
        break;
    case opPriceList: {
        TFTPParam f = p.FTPParam;
        if (TfrmPriceList::Modal(f.fpHost, f.fpDir, f.fpLogin, f.fpPass, f.fpTls, this) == QDialog::Accepted)
            p.FTPParam = f;
        break;
    }
    case opCheckUpdate:
        widgets::dialogs().information(QStringLiteral("Настройки операции"),
                                       QStringLiteral("Данная операция не имеет настраиваемых параметров!"));
        break;
    case opRestore:
        backupDialog(p.BackupParam.RestoreBackupPath, 1);
        break;
    default:
        break;
    }
}

// The new path and password are used from memory by later operations; saveSettings() stores them.
void TfrmMain::btnConnectClick()
{
    QString path = ctx_.params.ConnectParam.cpPath, pass = ctx_.params.ConnectParam.cpPass;
    if (TfrmLogin::Modal(path, pass, this) == QDialog::Accepted) {
        ctx_.params.ConnectParam.cpPath = path;
        ctx_.params.ConnectParam.cpPass = pass;
    }
}

// Puts the window away and then saves. A message about a failed save can thus appear after the
// window has gone.
void TfrmMain::btnOKClick()
{
    // Hidden, the window comes back from the tray icon; without one it could not come back at all.
    if (trayIcon)
        hide();
    else if (isVisible())
        showMinimized();
    saveSettings();
}

// Listens for calls made under the given lock name and brings this window forward on each. The
// listener is a child of the window and lives as long as it does. The result tells whether
// listening began.
bool TfrmMain::acceptLaterStarts(const QString &lockName)
{
    auto *calls = new platform::InstanceCall(lockName, this);
    connect(calls, &platform::InstanceCall::called, this, &TfrmMain::showFromTray);
    return calls->listen();
}

// Collects the check boxes, then stores the passwords and the other settings separately: if the
// first step reports an error, the second is still carried out.
void TfrmMain::saveSettings()
{
    TZidParams &p = ctx_.params;
    for (int op = opBackup; op <= opCheckUpdate; ++op)
        p.OperationParams[size_t(op)].On = lstOperations->item(op)->checkState() == Qt::Checked;
    // A message box would wait for an answer and hold up the exit, so while stopping the problem
    // goes to the warning output.
    const auto problem = [this](const QString &caption, const QString &text) {
        if (stopping_)
            qWarning("%s: %s", qUtf8Printable(caption), qUtf8Printable(text));
        else
            widgets::dialogs().warning(caption, text);
    };
    if (const auto error = SaveCredentials(ctx_.programFolder, {p.ConnectParam.cpPass, p.FTPParam.fpLogin, p.FTPParam.fpPass}))
        problem(QStringLiteral("Пароли не сохранены"), *error);
    try {
        writeParams(p);
    } catch (const platform::SettingsError &e) {
        problem(QStringLiteral("Настройки не сохранены"), e.message());
    }
}

// With an operation running this only records the wish: the cancel request makes the operation
// return, and RunOperation() then calls quitNow(). Otherwise the program ends here.
void TfrmMain::miExitClick()
{
    if (running_ > 0) {
        // The running operation stops cleanly first; the program ends after it.
        stopping_ = true;
        tmrSchedule.stop();
        ctx_.cancel->request(QStringLiteral("выход из программы"));
        return;
    }
    // Must be set before close(), because closeEvent() refuses to close without it.
    quitting_ = true;
    close();
    if (trayIcon)
        trayIcon->hide();
    QApplication::quit();
}

// Ends the program without asking anyone. It can be called more than once: the stopping steps are
// taken only if no exit is under way yet, and a call after quitting has begun does nothing.
void TfrmMain::terminate(const QString &reason)
{
    if (quitting_)
        return;
    // Set even when "Выход" has already asked for the exit, so that the pending quitNow() saves
    // the settings too.
    saveOnQuit_ = true;
    if (!stopping_) {
        stopping_ = true;
        tmrSchedule.stop();
        ctx_.cancel->request(reason);
        // A question on the screen is answered by the cancel: nobody is there.
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<QDialog *>(w); dialog && dialog->isVisible())
                dialog->reject();
        }
        // Whatever still hangs, the program ends in time for the system's kill.
        QTimer::singleShot(9000, this, [this] {
            // std::_Exit runs no destructors and no further event handling, so the settings are
            // saved first. As stopping_ is set, saving cannot open a message box here.
            saveSettings();
            std::_Exit(0);
        });
    }
    // With an operation still running, the last RunOperation() makes this call instead.
    if (running_ == 0)
        quitNow();
}

// Saves only if terminate() asked for it, and only the first time, since quitting_ is set right
// after. As in miExitClick(), the flag has to precede close().
void TfrmMain::quitNow()
{
    if (!quitting_ && saveOnQuit_)
        saveSettings();
    quitting_ = true;
    close();
    if (trayIcon)
        trayIcon->hide();
    QApplication::exit(0);
}

void TfrmMain::showFromTray()
{
    // Stay-on-top for a moment brings it in front of whatever holds the focus.
    showNormal();
    // Changing a window flag hides the window in Qt, which is why show() follows each of the two
    // changes.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    show();
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
    show();
    raise();
    activateWindow();
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    if (quitting_) {
        event->accept();
        return;
    }
    // Only "Выход" ends the program; closing otherwise goes back to the tray.
    event->ignore();
    // Without a tray the close request is ignored and the window stays where it is, as nothing
    // could bring it back.
    if (trayIcon)
        hide();
}

// Minimizing sends the window to the tray. The hide is put off until the event loop runs again, so
// that the window is not hidden in the middle of its own state change.
void TfrmMain::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized() && trayIcon)
        QTimer::singleShot(0, this, &QWidget::hide);
}

} // namespace velmar::ziduvodev
