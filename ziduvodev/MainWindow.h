#pragma once

#include "ziduvodev/Context.h"
#include "ziduvodev/PriceList.h"
#include "ziduvodev/Schedule.h"

#include <QTimer>
#include <QWidget>

class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QProgressBar;
class QPushButton;
class QSystemTrayIcon;

namespace velmar::ziduvodev {

// The main window, the tray icon and the scheduler. The window starts hidden
// behind the tray icon (shown at once where there is no tray); the title
// bar cannot close it: "Выход" of the tray menu ends the program.
class TfrmMain : public QWidget {
    Q_OBJECT
public:
    // The folder of the credential file, the price list and the installer.
    explicit TfrmMain(const QString &programFolder, QWidget *parent = nullptr);
    ~TfrmMain() override;

    TZidContext &context() { return ctx_; }
    // The price list's preparation (the report engine); none yet.
    void setPriceListPreparer(PreparePriceList prepare) { prepare_ = std::move(prepare); }

    // Announces the operation in a balloon and runs it to its end; an
    // operation already running is not started again. A scheduled run asks
    // nothing: its questions take the safe answer, noted in the log.
    void RunOperation(int operation, bool scheduled = false);
    void UpdateButtons();
    // The timer's work: every due operation, in list order.
    void tmrScheduleTimer(const QDateTime &now);
    void btnOKClick();
    void btnScheduleClick();
    void btnSettingsClick();
    void btnConnectClick();
    void miExitClick();
    void showFromTray();
    // A later start of the program (refused the lock `lockName`) brings this window forward.
    bool acceptLaterStarts(const QString &lockName);
    // A termination signal: the scheduler stops, a running operation is
    // stopped cleanly, the settings are saved and the program ends with 0.
    void terminate(const QString &reason);
    // Reads the operation log again and shows it.
    void reloadLog();
    void btnSeenClick();

    QListWidget *lstOperations;
    QPushButton *btnRun;
    QPushButton *btnSchedule;
    QPushButton *btnSettings;
    QPushButton *btnConnect;
    QPushButton *btnOK;
    QLabel *lblVerified;
    QListWidget *lstLog;
    QLabel *lblProgress; // what the running operation is doing; hidden when nothing runs
    QProgressBar *pbProgress;
    QLabel *lblResult; // how the last operation ended
    QLabel *lblFailure;
    QPushButton *btnSeen;
    QSystemTrayIcon *trayIcon = nullptr;
    QMenu *pmTray;
    QTimer tmrSchedule;
    QTimer tmrLog;

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void showBalloon(const QString &title, const QString &text, widgets::Icon icon);
    void showProgress(int operation, const QString &stage);
    void showResult(int operation, const TOutcome &outcome);
    void showVerified();
    int selected() const;
    bool itemEnabled(int row) const;
    void saveSettings();
    void quitNow();

    TZidContext ctx_;
    TScheduler scheduler_;
    PreparePriceList prepare_ = PreparePriceListPage;
    bool quitting_ = false;
    bool stopping_ = false;
    bool saveOnQuit_ = false; // a termination signal keeps the settings; "Выход" does not
    int running_ = 0; // operations under way (one may start while another waits)
    std::vector<int> runningOps_; // the same, the one that works now last
    QDateTime logStamp_;
};

} // namespace velmar::ziduvodev
