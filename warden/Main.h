#pragma once

#include "warden/DataModule.h"
#include "warden/Rights.h"

#include <QMainWindow>
#include <QStringList>
#include <map>
#include <optional>
#include <utility>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTabWidget;
class QTableWidget;
class QToolBar;
class QToolButton;
class QTreeWidget;

namespace velmar::widgets {
class TDataGrid;
}

namespace velmar::warden {

class TfrmSplash;

// Warden's one window: the users with their rights and cash desk, and the
// configuration (administrator password, cash desks, SQL scripts).
class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(TDM &dm, QWidget *parent = nullptr);
    ~TfrmMain() override;

    // The start: version and caption, the sign-in window, then startSession().
    // False when the sign-in did not end with a connection.
    bool FormCreate();
    // What follows a successful sign-in: cash-desk list, user list, first-run notices.
    void startSession();
    // SIGTERM or SIGINT: an open write is rolled back, never committed, and
    // the program's event loop ends with status 0, from whatever it was doing.
    void closeOnTermination();

    // ---- users (the page "Пользователи") ----
    void LoadUserParams(int userId);
    void ResetRightsControls(int value);
    void acNewUserExecute();
    void acDelUserExecute();
    void btnSaveClick();
    // The user list's current row; -1 when none.
    int currentUserRow() const;
    void setCurrentUserRow(int row);
    // The rights the page shows, with their marks.
    const TRightsState &rights() const { return rights_; }
    QToolButton *rightsButton(const QString &key) const { return buttons_.at(key); }
    QCheckBox *rightsCheck(const QString &key) const { return checks_.at(key); }
    // The data grid's value cell of row r ("Фамилия" 0 … "Комментарий" 6).
    void setUserField(int row, const QString &text);
    QString userField(int row) const;

    // ---- cash desks ----
    void LoadCashdeskList();
    void showCashdeskPage();
    // PCASHDESK_EDIT in a writing transaction of its own: the new id for act
    // 0, 0 for acts 1 and 2, -1 when refused or failed.
    int EditCashdesk(int act, int id, const QString &name, const QString &comment);
    void acNewCashdeskExecute();
    void acEditCashdeskExecute();
    void acDelCashdeskExecute();
    int currentCashdeskRow() const;
    void setCurrentCashdeskRow(int row);

    // ---- administrator password ----
    void btnChangePasswordClick();

    // ---- SQL script ----
    void btnRunScriptClick();
    bool openScript(const QString &fileName);
    bool saveScript(const QString &fileName);

    // ---- first fill ----
    bool FillInitialData();

    // Which configuration page the tree shows: 0 "Общие", 1 "Кассы", 2 "SQL Query".
    void selectConfigPage(int index);

    QString statusText() const;
    int connectStatusIcon() const { return shownTag_; }

    QTabWidget *pcMain;
    // Above both pages: the server and database Warden works on.
    QLabel *lblDatabase;
    widgets::TDataGrid *grdUsers;
    QToolBar *tbUsers; // the list's commands in sight, above it
    QMenu *pmUsers;
    QAction *miNewUser;
    QAction *miDelUser;
    QTableWidget *grdUserData;
    QComboBox *cboPicture;
    QCheckBox *chkActive;
    QLineEdit *edLogin;
    QLineEdit *edPassword;
    QComboBox *cboCashdesk;
    QScrollArea *sbMainBar;
    QScrollArea *sbChildBar;
    QWidget *pnMainBar;
    QWidget *pnChildBar;
    QLineEdit *edDiscount;
    QPushButton *btnSave;

    QTreeWidget *tvConfig;
    QStackedWidget *pcConfig;
    QLineEdit *edNewPassword;
    QPushButton *btnChangePassword;
    widgets::TDataGrid *grdCashdesk;
    QMenu *pmCashdesk;
    QAction *acNewCashdesk;
    QAction *acEditCashdesk;
    QAction *acDelCashdesk;
    QPlainTextEdit *mmScript;
    QPlainTextEdit *mmResult;
    QPushButton *btnRunScript;
    QPushButton *btnOpenScript;
    QPushButton *btnSaveScript;

    QLabel *lblStatus;
    QLabel *lblConnectStatus;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildUserPage(QWidget *page);
    void buildConfigPage(QWidget *page);
    QToolButton *AddRightsButton(const QString &name, const QString &hint, QWidget *bar);
    void layoutBars();
    void showRights();
    void readUserList();
    void userRowChanged(int row);
    void updateCashdeskActions();
    void showConnectStatus(int tag);
    // A balloon at the box, the focus to it.
    void requireField(QWidget *field, const QString &text);
    enum class AccountChange { Create, Change, Delete };
    // Accounts are the server's, shared by all its databases: on a database
    // other than the one the connection settings name, asked first.
    bool confirmAccountChange(AccountChange change, const QString &login);
    void showDatabase(const TConnectParam &settings);
    // Ends the program's work after a termination request (see closeOnTermination).
    void finishTermination();
    // The inputs of PUSERS_EDITUSER the save and delete forms share, from the page.
    void bindUserCard(db::Statement &st, int act, int id, const QString &login, const QString &password);
    // The cash desk's name (trimmed, not empty) and comment, or nothing.
    std::optional<std::pair<QString, QString>> askCashdesk(const QString &caption,
                                                           const QString &errorCaption, const QString &name,
                                                           const QString &comment);

    TDM &dm_;
    TRightsState rights_;
    std::map<QString, QToolButton *> buttons_;
    std::map<QString, QCheckBox *> checks_;
    int shownTag_ = -1;
    bool loadingUser_ = false;
    TfrmSplash *splash_ = nullptr;
    bool terminating_ = false;
    // A script runs with the event loop turning between its statements.
    bool scriptRunning_ = false;
    bool stopScript_ = false;
    bool closeAfterScript_ = false;
};

} // namespace velmar::warden
