/*
 * Runs the client's main window: it builds the command actions, the paged tool bar, the MDI area
 * with its tab strip and the status bar, and carries the user's session from sign-in to closing.
 * The actions come first, since pager, window menu and rights find them by name. A session starts
 * by connecting with the splash form's parameters; GetDBParam then loads the user and the rights,
 * and a failed load closes the window. A command passes through runAction to a child window, a
 * registered command or a local method. The flags locking_, ending_, noQuestions_ and closed_
 * decide what a lock, a scan or a close event may still do.
 */
#include "client/core/Main.h"

#include "client/core/BarCodeTarget.h"
#include "client/core/ColorScheme.h"
#include "client/core/Commands.h"
#include "client/core/FunctionSet.h"
#include "client/core/Notify.h"
#include "client/core/Pictures.h"
#include "client/core/Scanner.h"
#include "client/core/Session.h"
#include "client/core/Splash.h"
#include "client/core/ToolBarPager.h"
#include "platform/Keyboard.h"
#include "platform/Settings.h"
#include "platform/Shell.h"
#include "store/shared/StoreTexts.h"
#include "widgets/Dialogs.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QShortcut>
#include <QStatusBar>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace velmar::client {

namespace {

const QString kReadCaption = QStringLiteral("Чтение параметров");
const QString kCloseCaption = QStringLiteral("Завершение работы");

const char *databasePictureName(int index)
{
    switch (index) {
    case 1:
        return "db_reading";
    case 2:
        return "db_writing";
    case 3:
        return "db_snapshot";
    default:
        return "db_idle";
    }
}

} // namespace

// The order of the steps counts: createPager takes the actions from actionByName_,
// createWindowMenu hangs its menu on the pager's button, and FormCreate uses the menu, the pager,
// the tab strip and the status bar, so it runs last.
TfrmMain::TfrmMain(ClientSession &session, QWidget *parent) : QMainWindow(parent), session_(session)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("ВЕЛМАР"));
    setWindowIcon(icon(QStringLiteral("velmar")));
    resize(1007, 521);

    createActions();
    createPager();

    auto *central = new QWidget(this);
    central->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tbAllItem);
    mdi_ = new QMdiArea(central);
    mdi_->setObjectName(QStringLiteral("MDIClient"));
    layout->addWidget(mdi_, 1);
    auto *tabStrip = new QWidget(central);
    tabStrip->setObjectName(QStringLiteral("MDITabSet"));
    tabStrip->setAttribute(Qt::WA_StyledBackground);
    auto *tabLayout = new QHBoxLayout(tabStrip);
    tabLayout->setContentsMargins(2, 0, 2, 1);
    MDITabSet = new QTabBar(tabStrip);
    MDITabSet->setShape(QTabBar::RoundedSouth);
    MDITabSet->setDrawBase(false);
    MDITabSet->setExpanding(false);
    // Titles stay whole however many windows are open; the arrows reach the tabs out of sight.
    MDITabSet->setElideMode(Qt::ElideNone);
    MDITabSet->setUsesScrollButtons(true);
    MDITabSet->setFocusPolicy(Qt::NoFocus);
    MDITabSet->setContextMenuPolicy(Qt::CustomContextMenu);
    tabLayout->addWidget(MDITabSet);
    tabLayout->addStretch();
    tabStrip->setMinimumHeight(MDITabSet->sizeHint().height() + 1);
    layout->addWidget(tabStrip);
    setCentralWidget(central);

    connect(MDITabSet, &QTabBar::tabBarClicked, this, [this](int index) {
        // tabWindows_ runs parallel to the tabs: entry i is the window of tab i. A click beside
        // the tabs comes with index -1.
        if (index < 0 || index >= tabWindows_.size())
            return;
        QMdiSubWindow *sub = tabWindows_.at(index);
        if (sub->isMinimized())
            sub->showNormal();
        mdi_->setActiveSubWindow(sub);
    });
    connect(MDITabSet, &QTabBar::customContextMenuRequested, this, &TfrmMain::MDITabSetTabRightClick);
    connect(mdi_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *sub) {
        // When no child is active, sub is null and the search gives -1, so the current tab stays.
        // Setting the current tab from here raises no tabBarClicked, so the two handlers do not
        // call each other in a circle.
        const int index = tabWindows_.indexOf(sub);
        if (index >= 0)
            MDITabSet->setCurrentIndex(index);
    });

    createStatusBar();
    createWindowMenu();

    // Ctrl+F4 closes the child window in front, as in every MDI program. The MDI frame binds the
    // platform's own closing key (Ctrl+F4 on Windows, Ctrl+W on X11); a second binding of the same
    // key would make it do nothing, so Ctrl+F4 is added only where the platform lacks it.
    const QKeySequence ctrlF4(Qt::CTRL | Qt::Key_F4);
    if (!QKeySequence::keyBindings(QKeySequence::Close).contains(ctrlF4)) {
        auto *closeChild = new QShortcut(ctrlF4, this);
        closeChild->setObjectName(QStringLiteral("scCloseChild"));
        connect(closeChild, &QShortcut::activated, this, [this] {
            if (QMdiSubWindow *sub = mdi_->activeSubWindow())
                sub->close();
        });
    }
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        // Focus that goes to a dialog, to another program or nowhere leaves lastFocus_ as it was;
        // this is what lets keepKeyboard go back to it.
        if (now && now->window() == this)
            lastFocus_ = now;
    });

    session_.setFrame(this);
    connect(&ChildRegistry::instance(), &ChildRegistry::changed, this, &TfrmMain::updateCommandAvailability);
    qApp->installEventFilter(this);

    FormCreate();
}

TfrmMain::~TfrmMain()
{
    // FormDestroy
    statusTimer_.stop();
    clearUnitsLists();
    qApp->removeEventFilter(this);
    // Another window may have become the session's frame in the meantime; its entry is left alone.
    if (session_.frame() == this)
        session_.setFrame(nullptr);
    // The child windows report to the tab list while they go: they go first.
    delete mdi_;
    // The methods that test mdi_ then find null and not a dangling pointer.
    mdi_ = nullptr;
}

// Makes one action for each row of the command table. The hint is split at its first bar:
// "Open|Opens the journal" gives the text and tool tip "Open" and the status tip "Opens the
// journal"; without a bar the whole hint is the text. The object name is the key by which
// action(), findCommand and the rights find the action later.
void TfrmMain::createActions()
{
    for (const MainCommand &def : mainCommands()) {
        auto *a = new QAction(this);
        a->setObjectName(QString::fromLatin1(def.action));
        const QString hint = QString::fromUtf8(def.hint);
        const int bar = hint.indexOf(QLatin1Char('|'));
        const QString shortHint = (bar < 0 ? hint : hint.left(bar)).trimmed();
        a->setText(shortHint);
        a->setToolTip(shortHint);
        a->setProperty("hint", hint);
        if (bar >= 0)
            a->setStatusTip(hint.mid(bar + 1).trimmed());
        if (*def.shortcut)
            a->setShortcut(QKeySequence(QString::fromLatin1(def.shortcut)));
        a->setIcon(icon(QString::fromLatin1(def.picture)));
        // Attached to the window itself, the action answers its shortcut even when no button on
        // show carries it.
        addAction(a);
        actions_.append(a);
        actionByName_.insert(a->objectName(), a);
        connect(a, &QAction::triggered, this, [this, a] { triggerCommand(a); });
    }
    updateCommandAvailability();
}

void TfrmMain::triggerCommand(QAction *a)
{
    const MainCommand *def = findCommand(a->objectName());
    if (!def)
        return;
    // A command chosen by its key from a dropped-down page closes the page first.
    tbAllItem->hidePopup();
    // The lambda has run by the time runAction returns, so a database error thrown by a command is
    // caught there.
    runAction(a, [this, def] {
        switch (def->does) {
        case CommandAction::OpenChild:
            showChild(def->request());
            break;
        case CommandAction::RunCommand:
            ChildRegistry::instance().runCommand(def->command, session_, this);
            break;
        case CommandAction::LockUser:
            acLockUserExecute();
            break;
        case CommandAction::RunCalc:
            acRunCalcExecute();
            break;
        }
    });
}

void TfrmMain::createPager()
{
    tbAllItem = new TToolBarPager(this);
    QMap<QString, int> pages;
    QMap<QString, TToolBarGroup *> bars;
    for (const MainCommand &def : mainCommands()) {
        // Pages and bars are made at their first mention, so the order of the command table is the
        // order of pages, bars and buttons. A bar belongs to the page of the first command that
        // names it. A command without a page gets no button here.
        if (!def.page)
            continue;
        const QString page = QString::fromUtf8(def.page);
        if (!pages.contains(page))
            pages.insert(page, tbAllItem->addPage(page));
        const QString barName = QString::fromLatin1(def.toolBar);
        if (!bars.contains(barName))
            bars.insert(barName,
                        tbAllItem->addToolBar(pages.value(page), barName, QString::fromUtf8(def.toolBarCaption)));
        bars.value(barName)->addAction(action(QString::fromLatin1(def.action)));
    }
    tbAllItem->addFrameActions(actions_);
    connect(tbAllItem, &TToolBarPager::helpClicked, this,
            [this] { action(QStringLiteral("acRunHelp"))->trigger(); });
}

// Panel 0 stretches and carries the messages, 1 and 2 show the CAPS and NUM marks, and 3 shows the
// database picture with the transaction counters as its tool tip.
void TfrmMain::createStatusBar()
{
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    setStatusBar(StatusBar);
    for (int i = 0; i < 4; ++i) {
        panels_[i] = new QLabel(StatusBar);
        panels_[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    }
    panels_[0]->setTextFormat(Qt::RichText);
    panels_[0]->setMinimumWidth(100);
    panels_[1]->setFixedWidth(48);
    panels_[1]->setAlignment(Qt::AlignCenter);
    panels_[2]->setFixedWidth(48);
    panels_[2]->setAlignment(Qt::AlignCenter);
    panels_[3]->setFixedWidth(40);
    panels_[3]->setAlignment(Qt::AlignCenter);
    StatusBar->addWidget(panels_[0], 1);
    StatusBar->addWidget(panels_[1]);
    StatusBar->addWidget(panels_[2]);
    StatusBar->addWidget(panels_[3]);
    setDatabasePicture(0);
    setDatabaseHint(databaseHintTitle(transCounters()), databaseHintLines(transCounters()));
    updateLockKeys();
}

void TfrmMain::createWindowMenu()
{
    windowMenu_ = new QMenu(this);
    windowMenu_->setObjectName(QStringLiteral("WindowMenu"));
    windowMenu_->addAction(QStringLiteral("Восстановить"), this, [this] { showNormal(); });
    windowMenu_->addAction(QStringLiteral("Свернуть"), this, [this] { showMinimized(); });
    windowMenu_->addAction(QStringLiteral("Развернуть"), this, [this] { showMaximized(); });
    windowMenu_->addSeparator();
    windowMenu_->addAction(QStringLiteral("Закрыть\tAlt+F4"), this, [this] { close(); });
    tbAllItem->windowMenuButton()->setMenu(windowMenu_);
    tbAllItem->windowMenuButton()->setToolTip(QStringLiteral("Меню окна"));
    // Alt+Space opens the window menu, as the system's window menu does.
    auto *menuKey = new QShortcut(QKeySequence(QStringLiteral("Alt+Space")), this);
    connect(menuKey, &QShortcut::activated, this,
            [this] { windowMenu_->popup(tbAllItem->windowMenuButton()->mapToGlobal(QPoint(0, 0))); });
}

// Last part of the construction: completes the window menu, starts the five-second status timer,
// and reads and applies the stored settings.
void TfrmMain::FormCreate()
{
    ReadVersionInfo();

    // The window menu's additions: the calculator and the lock, with their shortcuts.
    windowMenu_->addSeparator();
    const QString calcKeys =
        action(QStringLiteral("acRunCalc"))->shortcut().toString(QKeySequence::NativeText);
    const QString lockKeys =
        action(QStringLiteral("acLockUser"))->shortcut().toString(QKeySequence::NativeText);
    // The keys are only displayed: a menu shows the text after the tab in its shortcut column,
    // while the binding itself belongs to the action.
    QAction *calc = windowMenu_->addAction(QStringLiteral("Калькулятор \t") + calcKeys);
    calc->setData(kCmdRunCalc);
    QAction *lock = windowMenu_->addAction(QStringLiteral("Заблокировать \t") + lockKeys);
    lock->setData(kCmdLockUser);
    connect(windowMenu_, &QMenu::triggered, this, [this](QAction *a) {
        // Only the two entries added here carry a command id as data. Restore, minimise, maximise
        // and close have handlers of their own, and without data they are passed over.
        if (a->data().isValid())
            WinMsg(a->data().toInt());
    });

    statusTimer_.setInterval(5000);
    connect(&statusTimer_, &QTimer::timeout, this, &TfrmMain::statusTick);
    ticker_ = StatusClearTicker(statusHtml_);
    statusTimer_.start();

    clearUnitsLists();
    ChildRegistry::instance().runHook(StartupHook::LoadPrintForms, this);

    // The settings must be read before the currency, the state of the tool bar and the colour
    // scheme are set from them; the barcode reader's hook also runs only after this.
    LoadAppParam();
    SetCurrency(AppParam.CurrencyIndex);
    if (!AppParam.MainBarExpanded)
        tbAllItem->setExpanded(false);

    ChildRegistry::instance().runHook(StartupHook::StartBarcodeReader, this);

    applyColorScheme(AppParam.ColorScheme);
}

// Null for an unknown name. Callers that pass a fixed name, such as acLockUser, acRunCalc or
// acRunHelp, use the result without a test, so these names must stay in the command table.
QAction *TfrmMain::action(const QString &name) const
{
    return actionByName_.value(name);
}

TToolBarGroup *TfrmMain::toolBar(const QString &name) const
{
    for (TToolBarGroup *g : tbAllItem->toolBars()) {
        if (g->objectName() == name)
            return g;
    }
    return nullptr;
}

QLabel *TfrmMain::statusPanel(int index) const
{
    return index >= 0 && index < 4 ? panels_[index] : nullptr;
}

// Runs when the actions are made and again whenever the registry changes. It touches only the
// enabled state, while applyRights touches only visibility: neither undoes the other, and
// ActionBlocked stops a command for either reason. Lock and calculator need no registry entry and
// stay available.
void TfrmMain::updateCommandAvailability()
{
    // A command whose window no part of the client provides yet stays disabled, not hidden.
    const ChildRegistry &reg = ChildRegistry::instance();
    for (const MainCommand &def : mainCommands()) {
        bool available = true;
        if (def.does == CommandAction::OpenChild)
            available = reg.hasWindow(def.child);
        else if (def.does == CommandAction::RunCommand)
            available = reg.hasCommand(def.command);
        action(QString::fromLatin1(def.action))->setEnabled(available);
    }
    // At the first call, from createActions, the pager does not exist yet.
    if (tbAllItem)
        tbAllItem->helpButton()->setEnabled(reg.hasCommand(CommandKind::About));
}

// The common way of running a command. A database error that the command lets through ends here as
// a notification of the reading kind, whatever the command was doing; exceptions of other types
// pass on to the caller.
void TfrmMain::runAction(QAction *a, const std::function<void()> &run)
{
    // The shortcut of a hidden or disabled command does nothing.
    if (ActionBlocked(a))
        return;
    try {
        run();
    } catch (const db::DbError &e) {
        ShowNotify(nkRead, e.message(), nbOk);
    }
}

QList<QWidget *> TfrmMain::childWindows() const
{
    QList<QWidget *> result;
    if (!mdi_)
        return result;
    // Stacking order runs from the bottom to the top, so the backward walk puts the window in
    // front first in the result.
    const QList<QMdiSubWindow *> subs = mdi_->subWindowList(QMdiArea::StackingOrder);
    for (auto it = subs.crbegin(); it != subs.crend(); ++it) {
        if ((*it)->widget())
            result.append((*it)->widget());
    }
    return result;
}

// Brings an open window forward when childReusable accepts it for the request, and creates one
// otherwise. The search goes from the front, so of several matches the topmost is taken. Null when
// the registry creates no window.
QWidget *TfrmMain::showChild(const ChildRequest &request)
{
    const QList<QMdiSubWindow *> subs = mdi_->subWindowList(QMdiArea::StackingOrder);
    for (auto it = subs.crbegin(); it != subs.crend(); ++it) {
        // A widget that is not a TChildWindow has no identity to compare and is passed over.
        const auto *child = dynamic_cast<const TChildWindow *>((*it)->widget());
        if (child && childReusable(request, child->childIdentity())) {
            if ((*it)->isMinimized())
                (*it)->showNormal();
            mdi_->setActiveSubWindow(*it);
            (*it)->raise();
            return (*it)->widget();
        }
    }
    QWidget *w = ChildRegistry::instance().createWindow(request, session_, this);
    if (!w)
        return nullptr;
    addChild(w, AppParam.MDIChildMaximized);
    return w;
}

QMdiSubWindow *TfrmMain::addChild(QWidget *child, bool maximized)
{
    QMdiSubWindow *sub = mdi_->addSubWindow(child);
    // Closing deletes the sub-window, and its destroyed signal is what takes the tab away.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowIcon(child->windowIcon());
    connect(child, &QWidget::windowIconChanged, sub, &QWidget::setWindowIcon);
    // The tab must exist before the window is shown and activated: the activation handler looks
    // the window up in tabWindows_ to mark its tab.
    addTab(sub);
    if (maximized)
        sub->showMaximized();
    else
        sub->show();
    mdi_->setActiveSubWindow(sub);
    return sub;
}

// Appends to tabWindows_ and to the tab bar together, which keeps the two indices equal. The
// handlers look the index up each time, since closing an earlier window shifts it: after tab 0
// goes, tab 2 is tab 1.
void TfrmMain::addTab(QMdiSubWindow *sub)
{
    tabWindows_.append(sub);
    MDITabSet->addTab(sub->windowIcon(), sub->windowTitle());
    connect(sub, &QWidget::windowTitleChanged, this, [this, sub](const QString &title) {
        const int index = tabWindows_.indexOf(sub);
        if (index >= 0)
            MDITabSet->setTabText(index, title);
    });
    connect(sub, &QWidget::windowIconChanged, this, [this, sub](const QIcon &ic) {
        const int index = tabWindows_.indexOf(sub);
        if (index >= 0)
            MDITabSet->setTabIcon(index, ic);
    });
    // By the time destroyed arrives the sub-window is no longer whole; the pointer serves
    // removeTab only as a key to compare and must not be followed.
    connect(sub, &QObject::destroyed, this, [this, sub] { removeTab(sub); });
}

void TfrmMain::removeTab(QMdiSubWindow *sub)
{
    const int index = tabWindows_.indexOf(sub);
    if (index < 0)
        return;
    tabWindows_.removeAt(index);
    MDITabSet->removeTab(index);
}

void TfrmMain::MDITabSetTabRightClick(const QPoint &pos)
{
    const int index = MDITabSet->tabAt(pos);
    if (index < 0 || index >= tabWindows_.size())
        return;
    // The child's own window menu (restore, move, size, minimise, maximise, close) at the cursor.
    QMdiSubWindow *sub = tabWindows_.at(index);
    if (QMenu *menu = sub->systemMenu())
        menu->popup(MDITabSet->mapToGlobal(pos));
}

bool TfrmMain::NetConnect()
{
    return platform::netConnect();
}

// Works through the actions and not their methods, so a hidden or disabled command is refused here
// as it is by key or button. False when the id is neither of the two.
bool TfrmMain::WinMsg(int commandId)
{
    switch (commandId) {
    case kCmdLockUser:
        action(QStringLiteral("acLockUser"))->trigger();
        return true;
    case kCmdRunCalc:
        action(QStringLiteral("acRunCalc"))->trigger();
        return true;
    default:
        return false;
    }
}

// Must follow a change in the visibility of actions, as it judges each bar by the buttons still
// visible. The pages are updated last, when the state of their bars is settled.
void TfrmMain::HideEmptyToolBar()
{
    for (TToolBarGroup *g : tbAllItem->toolBars())
        g->setVisible(g->visibleButtonCount() > 0);
    tbAllItem->updatePages();
}

void TfrmMain::applyRights(const UserRights &rights)
{
    // A command the rights do not name is hidden: an empty set hides them all.
    for (const MainRight &right : mainRights()) {
        // Commands outside mainRights() keep the visibility they have.
        if (QAction *a = action(QString::fromLatin1(right.action)))
            a->setVisible(rights.actionVisible(QString::fromLatin1(right.action)));
    }
    HideEmptyToolBar();
}

void TfrmMain::applyColorScheme(int index)
{
    const ColorScheme scheme = colorScheme(index);
    // The number kept is one from 0 to 5 or the default: index 3 stays 3, while 9 or -1 becomes
    // kDefaultColorScheme.
    colorScheme_ = (index >= 0 && index <= 5) ? index : kDefaultColorScheme;
    const QString css = colorSchemeStyleSheet(scheme);
    // A Qt style sheet is inherited by child widgets. Set on the three parts and not on the whole
    // window, it does not reach the child windows in the MDI area.
    tbAllItem->setStyleSheet(css);
    MDITabSet->parentWidget()->setStyleSheet(css);
    StatusBar->setStyleSheet(css);
    mdi_->setBackground(scheme.mdiBackground);
}

// ---- status bar -------------------------------------------------------------

void TfrmMain::setStatusText(const QString &html)
{
    // The message is kept as it was given, since the ticker and GetDBParam look at this text and
    // not at the label.
    statusHtml_ = html;
    if (html.isEmpty()) {
        panels_[0]->clear();
        return;
    }
    // The label shows rich text, so the message is taken apart and built anew with its text
    // escaped: a less-than sign in a name then appears as a character and does not begin a tag.
    const StatusMessage m = parseStatusHtml(html);
    panels_[0]->setText(
        QStringLiteral("<span style=\"color:%1\">%2</span>").arg(m.color.name(), m.text.toHtmlEscaped()));
}

void TfrmMain::setDatabasePicture(int index)
{
    databasePicture_ = index;
    panels_[3]->setPixmap(picture(QString::fromLatin1(databasePictureName(index)), QSize(16, 16)));
}

void TfrmMain::setDatabaseHint(const QString &title, const QStringList &lines)
{
    // Title and lines are kept unescaped next to the tool tip's rich text, so databaseHintText can
    // return them plain, one to a line.
    hintTitle_ = title;
    hintLines_ = lines;
    QString tip = QStringLiteral("<b>") + title.toHtmlEscaped() + QStringLiteral("</b>");
    for (const QString &l : lines)
        tip += QStringLiteral("<br>") + l.toHtmlEscaped();
    panels_[3]->setToolTip(tip);
}

QString TfrmMain::databaseHintText() const
{
    return (QStringList{hintTitle_} + hintLines_).join(QLatin1Char('\n'));
}

void TfrmMain::statusTick()
{
    // The ticker decides from the text on show whether to clear it. Clearing through setStatusText
    // empties statusHtml_ as well as the label.
    if (ticker_.tick(statusHtml_))
        setStatusText(QString());
    updateLockKeys();
}

void TfrmMain::updateLockKeys()
{
    panels_[1]->setText(platform::capsLockOn() ? QStringLiteral("CAPS") : QString());
    panels_[2]->setText(platform::numLockOn() ? QStringLiteral("NUM") : QString());
}

bool TfrmMain::eventFilter(QObject *watched, QEvent *event)
{
    // Installed on the application, the filter sees key releases in dialogs and child windows too.
    // It only watches: the event goes on to its receiver.
    if (event->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // The states are read one turn of the event loop later, once this release has been dealt
        // with.
        if (key == Qt::Key_CapsLock || key == Qt::Key_NumLock)
            QTimer::singleShot(0, this, &TfrmMain::updateLockKeys);
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TfrmMain::event(QEvent *event)
{
    // The left panel belongs to the program's messages, not to status tips.
    if (event->type() == QEvent::StatusTip)
        return true;
    // Caps Lock or Num Lock may have changed while another program had the keyboard, and no key
    // release arrived here for that.
    if (event->type() == QEvent::WindowActivate) {
        updateLockKeys();
        keepKeyboard();
    }
    return QMainWindow::event(event);
}

void TfrmMain::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange && isEnabled())
        keepKeyboard();
    QMainWindow::changeEvent(event);
}

void TfrmMain::keepKeyboard()
{
    // Disabling the window while work runs (executing a document) takes the keyboard from the
    // widget that had it; when the window comes back, Qt would give it to the first widget of
    // the first child window (the journal, say). It goes back where it was instead, or into
    // the child window in front when that widget is gone.
    if (!isEnabled() || focusWidget())
        return;
    if (lastFocus_ && lastFocus_->window() == this && lastFocus_->isVisible() && lastFocus_->isEnabled()) {
        lastFocus_->setFocus(Qt::OtherFocusReason);
        return;
    }
    QMdiSubWindow *sub = mdi_ ? mdi_->activeSubWindow() : nullptr;
    if (!sub || !sub->widget())
        return;
    QWidget *child = sub->widget();
    // The focus chain is a ring through the whole window, so the walk ends when it is back at
    // child. isAncestorOf leaves out widgets of other windows. If no visible, enabled widget takes
    // Tab focus, the child window itself gets the keyboard.
    for (QWidget *w = child->nextInFocusChain(); w && w != child; w = w->nextInFocusChain()) {
        if (child->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled()) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    child->setFocus(Qt::OtherFocusReason);
}

// ---- session ------------------------------------------------------------------

bool TfrmMain::connectSession()
{
    if (!SplashForm)
        return false;
    session_.database().setDatabaseName(SplashForm->database().databaseName());
    QStringList lines = SplashForm->database().params();
    // The role is added only when no line names one; upper or lower case makes no difference, so a
    // line beginning "SQL_ROLE_NAME=" also keeps its own role.
    const bool hasRole = std::any_of(lines.cbegin(), lines.cend(), [](const QString &l) {
        return l.startsWith(QLatin1String("sql_role_name="), Qt::CaseInsensitive);
    });
    if (!hasRole)
        lines.append(QStringLiteral("sql_role_name=RUSER"));
    session_.database().setParams(lines);
    try {
        session_.database().connect();
        return true;
    } catch (const db::DbError &e) {
        // The sign-in proved the account a moment ago: the server went away in between.
        ShowNotify(nkConnection, e.message(), nbOk);
        return false;
    }
}

bool TfrmMain::startSession()
{
    if (connectSession())
        GetDBParam();
    else
        lockSession();
    // Read from the closing flags and not from GetDBParam's result: false there can also mean a
    // lost connection, after which the unlock loads the session again and the program goes on.
    return !closed_ && !ending_ && !noQuestions_;
}

void TfrmMain::acLockUserExecute()
{
    lockSession();
}

// Drops the connection and shows the sign-in form until a user is connected or the form is
// refused. A successful unlock loads the session from the start, as another user may have signed
// in; a refusal ends the program.
void TfrmMain::lockSession()
{
    if (locking_)
        return;
    // While this is set a further call returns at once, so no second sign-in loop can start inside
    // the first. Scans and closeOnTermination are ignored as well.
    locking_ = true;
    // Connection and parameters go before the form is shown, so nothing can work in the previous
    // user's name during the lock.
    session_.database().disconnect();
    session_.database().setParams({});
    if (!SplashForm) {
        locking_ = false;
        return;
    }
    for (;;) {
        if (SplashForm->exec() != QDialog::Accepted) {
            locking_ = false;
            endWithoutClosingQuestions();
            return;
        }
        // Sign-in accepted but connection failed: connectSession has shown the error and the form
        // comes up again.
        if (connectSession())
            break;
    }
    // Cleared before the load, because a connection lost during GetDBParam must be able to lock
    // the session once more.
    locking_ = false;
    GetDBParam();
}

void TfrmMain::endWithoutClosingQuestions()
{
    ending_ = true;
    // Queued: the lock may have been started deep inside another window's work.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

// Ends the program after a load that cannot be used. It returns false in every case, so GetDBParam
// can hand the result straight on.
bool TfrmMain::failLoad()
{
    // Nothing of a half-loaded session may stay: no rights, no user.
    session_.DBParam = TDBParam{};
    applyRights(UserRights{});
    try {
        TransControl(tkReading, toAbandon);
    } catch (const db::DbError &) {
        // The rollback failed: closing disconnects, which gives the transaction up anyway.
    }
    widgets::dialogs().error(
        kReadCaption,
        QStringLiteral("Не удалось загрузить параметры пользователя.\rРабота программы будет завершена."));
    noQuestions_ = true;
    // With noQuestions_ set, the close event skips FormCloseQuery but still runs FormClose, which
    // rolls back open transactions and disconnects.
    close();
    return false;
}

// Loads the session in three reads within one reading transaction: the user by login, the system
// version, and the configuration rows from which the rights are worked out. True only when all of
// it succeeded. After false the program is either closing through failLoad or waiting for a new
// connection.
bool TfrmMain::GetDBParam()
{
    // Until the load succeeds no command of the previous user stays usable.
    TDBParam &user = session_.DBParam;
    // user refers to the session's own record, so the fields filled below are in place at once;
    // failLoad empties them again if a later read fails.
    user = TDBParam{};
    applyRights(UserRights{});
    user.UserLogin = session_.database().param(QStringLiteral("user_name"));
    if (!TransControl(tkReading, toStart)) {
        // Without a connection the gate has locked the session, and the unlock loads it again.
        if (!session_.database().connected() || closed_ || ending_)
            return false;
        return failLoad();
    }

    db::Query &q = session_.qryReading();
    bool unknownUser = false;
    try {
        q.close();
        q.setSql(store::callText(store::Call::GetUser));
        q.setParam(QStringLiteral("VIN_LOGIN"), user.UserLogin);
        q.open();
        if (q.eof()) {
            // Only noted here: the query is closed and the try block left before the message is
            // shown.
            unknownUser = true;
        } else {
            user.UserID = q.value(QStringLiteral("VID")).toInt();
            user.UserName = q.value(QStringLiteral("VNAME")).toString();
            user.UserLastName = q.value(QStringLiteral("VLASTNAME")).toString();
            user.UserPatronimic = q.value(QStringLiteral("VPATRONIMIC")).toString();
            user.CashdeskID = parseCashdesk(q.value(QStringLiteral("VCASHDESK")).toString());
            user.CashdeskName = q.value(QStringLiteral("VCASHDESKNAME")).toString();
        }
        q.close();

        if (!unknownUser) {
            q.setSql(store::callText(store::Call::SystemVersion));
            q.open();
            // Read and kept to no purpose of its own: a failing read still ends the load.
            if (!q.eof())
                systemVersion_ = q.value(QStringLiteral("FVALUE")).toString();
            q.close();

            q.setSql(store::callText(store::Call::GetConfig));
            q.setParam(QStringLiteral("USERID"), user.UserID);
            const db::ResultSet rs = q.fetchAll();
            const int nameColumn = rs.column(QStringLiteral("VNAME"));
            const int valueColumn = rs.column(QStringLiteral("VVALUE"));
            // A missing column is thrown as a database error so that it takes the same way as a
            // failed read: the catch below closes the query and, with the connection still up,
            // calls failLoad.
            if (nameColumn < 0 || valueColumn < 0)
                throw db::DbError(QStringLiteral("PUSERSCONFIG_GETCONFIG: VNAME, VVALUE expected"));
            ConfigRows rows;
            rows.reserve(rs.rows.size());
            for (const auto &row : rs.rows)
                rows.emplace_back(row.at(nameColumn).toString(), row.at(valueColumn).toString());

            // The rights depend on the cash desk as well as on the configuration rows, so
            // CashdeskID must have been read by now.
            const UserRights rights = evaluateRights(rows, user.CashdeskID);
            applyRights(rights);
            storeRights(rights, user);
        }
    } catch (const db::DbError &) {
        q.close();
        // The two outcomes differ: with the connection lost the window stays open for a new
        // sign-in, with the connection intact the program is ended.
        if (!session_.database().connected()) {
            // The gate reports the lost connection and locks; the unlock loads the session again.
            try {
                TransControl(tkReading, toAbandon);
            } catch (const db::DbError &) {
            }
            return false;
        }
        return failLoad();
    } catch (const RightsError &) {
        q.close();
        return failLoad();
    }

    if (unknownUser) {
        widgets::dialogs().error(
            kReadCaption,
            QStringLiteral("Данные пользователя не обнаружены!\rРабота программы будет завершена."));
        return failLoad();
    }

    displayName_ = displayName(user.UserLogin, user.UserLastName, user.UserName, user.UserPatronimic);
    // A message already in the panel, such as one shown during the load, is not overwritten by the
    // greeting.
    if (statusHtml_.isEmpty())
        ShowStatus(displayName_ + QStringLiteral(" - вход выполнен"), 0);
    setWindowTitle(mainCaption(AppVersion.aviFull, displayName_));
    // Sent last, when user, rights and caption are in place, so receivers can rely on all three.
    Q_EMIT sessionLoaded();
    return true;
}

// ---- commands -----------------------------------------------------------------

void TfrmMain::acRunCalcExecute()
{
    if (!platform::runCalculator())
        ShowStatus(QStringLiteral("Не удалось запустить калькулятор: ") + platform::calculatorCommand(), 255);
}

// Gives a scan to one receiver at most: the open goods card, else the current child window if it
// takes bar codes. Without a receiver, or while other work is under way, the code only appears in
// the status bar.
void TfrmMain::GetBarCode(const QString &barCode)
{
    const QString code = cleanBarCode(barCode);
    if (code.isEmpty())
        return; // the tail of a CR LF ending, or noise: nothing was scanned
    // Behind the lock screen no window may act on a scan.
    if (locking_ || closed_)
        return;
    // Asked before the test for modal windows, so an open goods card gets the scan even while a
    // modal window is up.
    if (TBarCodeTarget *card = openGoodsCard()) {
        card->GetBarCode(code);
        return;
    }
    // A scan must not start a second piece of work under one in progress: a dialog waiting
    // for the seller (the price editor, a question) or a document being executed, whose
    // busy wait still runs queued calls such as this one.
    if (QApplication::activeModalWidget() || !isEnabled()) {
        ShowStatus(QStringLiteral("ШК: ") + code, 0);
        return;
    }
    // The current sub-window and not the active one: it remains set while another program is in
    // front, so a scan still reaches the document.
    if (QMdiSubWindow *sub = mdi_ ? mdi_->currentSubWindow() : nullptr) {
        if (auto *target = dynamic_cast<TBarCodeTarget *>(sub->widget())) {
            target->GetBarCode(code);
            return;
        }
    }
    ShowStatus(QStringLiteral("ШК: ") + code, 0);
}

// ---- closing ------------------------------------------------------------------

bool TfrmMain::FormCloseQuery()
{
    const QList<QMdiSubWindow *> subs = mdi_->subWindowList(QMdiArea::StackingOrder);
    for (auto it = subs.crbegin(); it != subs.crend(); ++it) {
        const auto *child = dynamic_cast<const TChildWindow *>((*it)->widget());
        if (!child || !isUnexecutedDocument(child->childIdentity()))
            continue;
        if (!widgets::dialogs().question(
                kCloseCaption,
                QStringLiteral("В данный момент открыт неоформленный документ.\rВы действительно "
                               "желаете завершить работу с программой?"))) {
            if ((*it)->isMinimized())
                (*it)->showNormal();
            mdi_->setActiveSubWindow(*it);
            return false;
        }
        // One yes covers all such documents: with three of them open the user is asked once, about
        // the one nearest the front.
        break;
    }
    if (session_.trWriting().active() &&
        !widgets::dialogs().question(
            kCloseCaption,
            QStringLiteral(
                "В данный момент идет процесс записи.\rВы действительно желаете отменить изменения ?"),
            widgets::Icon::Warning))
        return false;
    return true;
}

void TfrmMain::FormClose()
{
    // The child windows end as when the user closes them: their own closing
    // steps run (settings they keep, a new document nobody used) before the
    // settings are saved and the connection goes.
    mdi_->closeAllSubWindows();
    // The bar's state goes into AppParam before the saving, which would otherwise store the old
    // one. A failed saving is reported but does not stop the closing.
    AppParam.MainBarExpanded = tbAllItem->expanded();
    try {
        SaveAppParam();
    } catch (const platform::SettingsError &e) {
        // On termination nobody may be there to answer, and a dialog would hold up the rest of the
        // closing.
        if (!terminating_)
            widgets::dialogs().error(kCloseCaption, e.message());
    }
    if (session_.database().connected()) {
        const std::pair<TransKind, db::Transaction *> trs[] = {
            {tkReading, &session_.trReading()}, {tkWriting, &session_.trWriting()}, {tkSnapShot, &session_.trSnapShot()}};
        // Whatever is still uncommitted is rolled back, not committed. Each rollback has its own
        // try block, so a failure in one does not keep the next from its turn.
        for (const auto &[kind, tr] : trs) {
            if (tr->active()) {
                try {
                    TransControl(kind, toAbandon);
                } catch (const db::DbError &) {
                    // Disconnecting below gives the transaction up anyway.
                }
            }
        }
    }
    session_.database().disconnect();
}

// Closes without questions when the program is told to end. terminating_ also silences a failed
// saving of the settings. Nothing is done during a lock, when the session is already disconnected,
// or after the window has closed.
void TfrmMain::closeOnTermination()
{
    if (locking_ || closed_)
        return;
    terminating_ = true;
    noQuestions_ = true;
    close();
    // An open message or dialog of a child window gets no answer: its loop ends too.
    QCoreApplication::exit(0);
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    // A further close event after the closing work is only accepted, so FormClose does not run
    // twice.
    if (closed_) {
        event->accept();
        return;
    }
    // Reached after a refused sign-in: the lock has already disconnected the session, so neither
    // the questions nor FormClose run, and the settings are not saved on this way.
    if (ending_) {
        closed_ = true;
        statusTimer_.stop();
        event->accept();
        return;
    }
    if (!noQuestions_ && !FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    // Set only after FormClose has finished; from here on scans are dropped and closeOnTermination
    // has nothing left to do.
    closed_ = true;
    statusTimer_.stop();
    event->accept();
}

} // namespace velmar::client
