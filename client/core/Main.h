#pragma once

#include "client/core/ChildRegistry.h"
#include "client/core/ClientSession.h"
#include "client/core/Rules.h"

#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QTimer>
#include <memory>

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QStatusBar;
class QTabBar;

namespace velmar::client {

class TfrmSplash;
class TToolBarGroup;
class TToolBarPager;

// The frame of the client: the tool bar pager with the program's commands,
// the MDI frame with a tab strip at the bottom, the status bar, the session
// lock and the closing of the program. The session (connection, transactions,
// shared queries, user) is made before it and outlives it.
class TfrmMain : public QMainWindow, public SessionFrame {
    Q_OBJECT
public:
    explicit TfrmMain(ClientSession &session, QWidget *parent = nullptr);
    ~TfrmMain() override;

    // The sign-in window, kept for the lock.
    TfrmSplash *SplashForm = nullptr;

    // Takes the proven name and parameter lines of the sign-in window, adds the
    // role, connects and loads the session. False when the program is ending
    // (the main window is then closed or being closed).
    bool startSession();
    // Loads DBParam and applies the rights. False when the session could not be
    // loaded; the window then closes (unless the database was not connected).
    bool GetDBParam();

    // Shows a child window: re-uses an open one that matches, else creates it.
    // Null when its kind is not available.
    QWidget *showChild(const ChildRequest &request);
    // Puts a child window (created by this window or by another window, such
    // as a document opened from the journal) into the MDI frame and the tab strip.
    QMdiSubWindow *addChild(QWidget *child, bool maximized);
    // Open child windows, front-most first.
    QList<QWidget *> childWindows() const;

    // The look of the frame, 0..5 (anything else gives the design look).
    void applyColorScheme(int index);
    int colorSchemeApplied() const { return colorScheme_; }

    // Whether the internet is reachable (the probe host is a setting of the platform layer).
    static bool NetConnect();

    // A code from the barcode scanner: to the open goods card, else to the active
    // child window when it takes codes, else to the status bar.
    void GetBarCode(const QString &barCode);

    // Window menu commands (lock 1000, calculator 1001); false for other ids.
    bool WinMsg(int commandId);

    QAction *action(const QString &name) const;
    QList<QAction *> commandActions() const { return actions_; }
    TToolBarPager *pager() const { return tbAllItem; }
    TToolBarGroup *toolBar(const QString &name) const;
    QTabBar *tabSet() const { return MDITabSet; }
    QMdiArea *mdiArea() const { return mdi_; }
    QMenu *windowMenu() const { return windowMenu_; }
    QLabel *statusPanel(int index) const;
    QString databaseHintText() const;
    int databasePictureShown() const { return databasePicture_; }
    // Runs the 5-second tick at once (the timer calls it).
    void statusTick();

    ClientSession &session() const { return session_; }

    // SessionFrame
    QString statusText() const override { return statusHtml_; }
    void setStatusText(const QString &html) override;
    void setDatabasePicture(int index) override;
    void setDatabaseHint(const QString &title, const QStringList &lines) override;
    void lockSession() override;
    QWidget *mainWindow() override { return this; }

    // The display name of the signed-in user.
    QString userDisplayName() const { return displayName_; }

public Q_SLOTS:
    // A termination signal (log-out, kill): closes as on a closing request but
    // asks nothing, since nobody will answer, and leaves every event loop with
    // status 0. At the lock screen the sign-in window ends the program instead.
    void closeOnTermination();

Q_SIGNALS:
    void sessionLoaded();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void createActions();
    void createPager();
    void createStatusBar();
    void createWindowMenu();
    void updateCommandAvailability();
    void HideEmptyToolBar();
    void applyRights(const UserRights &rights);
    void updateLockKeys();
    bool connectSession();
    bool FormCloseQuery();
    void FormClose();
    void runAction(QAction *action, const std::function<void()> &run);
    void triggerCommand(QAction *action);
    void acLockUserExecute();
    void acRunCalcExecute();
    void addTab(QMdiSubWindow *window);
    void removeTab(QMdiSubWindow *window);
    void MDITabSetTabRightClick(const QPoint &pos);
    void endWithoutClosingQuestions();
    void keepKeyboard();
    bool failLoad();

    ClientSession &session_;

    TToolBarPager *tbAllItem = nullptr;
    QMdiArea *mdi_ = nullptr;
    QTabBar *MDITabSet = nullptr;
    QStatusBar *StatusBar = nullptr;
    QLabel *panels_[4] = {};
    QMenu *windowMenu_ = nullptr;
    QList<QAction *> actions_;
    QMap<QString, QAction *> actionByName_;
    QList<QMdiSubWindow *> tabWindows_;
    QPointer<QWidget> lastFocus_; // where the keyboard was last in this window

    QTimer statusTimer_;
    StatusClearTicker ticker_;
    QString statusHtml_;
    int databasePicture_ = 0;
    QString hintTitle_;
    QStringList hintLines_;
    int colorScheme_ = -1;
    QString displayName_;
    QString systemVersion_;
    bool locking_ = false;
    bool ending_ = false;      // leaving from the lock screen: no questions, no saving
    bool noQuestions_ = false; // no closing questions: the session failed to load, or a termination signal
    bool terminating_ = false; // a termination signal: nothing may wait for an answer
    bool closed_ = false;
};

} // namespace velmar::client
