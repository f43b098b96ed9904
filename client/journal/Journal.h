#pragma once

#include "client/core/ChildRegistry.h"
#include "database/Money.h"
#include "database/Query.h"

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <optional>

class QAction;
class QComboBox;
class QDateEdit;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMdiSubWindow;
class QMenu;
class QPushButton;
class QToolButton;

namespace velmar::widgets {
class TNumericEdit;
class TDataGrid;
class TListModel;
} // namespace velmar::widgets

namespace velmar::client {

class ClientSession;
class TListSteps;
class TfrmPayments;

// The journal of documents of a period, filtered by the database; from it a
// document is reopened, deleted or restored, paid, and the cash desk counted.
class TfrmJournal : public QWidget, public TChildWindow {
    Q_OBJECT
public:
    // mainWindow: where reopened documents go (the main window; may be null).
    explicit TfrmJournal(ClientSession &session, QWidget *mainWindow = nullptr, QWidget *parent = nullptr);
    ~TfrmJournal() override;

    const TJournalParam &JournalParam() const { return FJournalParam; }
    // The only way parameters enter: sets the period and filter and reads the journal.
    void SetJournalParam(TJournalParam Value);
    ChildIdentity childIdentity() const override;

    // Reads the journal: the first rows at once, the rest in short steps in
    // the background (journalLoading()); the grid keeps its rows on an error.
    bool LoadJournal();
    // Reads what the list still lacks at once; false when that failed.
    bool LoadRestOfJournal();
    // Rows of the last read still to come.
    bool journalLoading() const;
    void FillPersonValues(int group);
    void FillUserValues();
    bool ChangeDocumState(int state, std::int64_t documId);
    void SetDefaultButtons(QPushButton *okButton, QPushButton *cancelButton);
    // The activate event: re-reads a filled, non-empty journal and closes the cash panel.
    void FormActivate();
    // Closing: the filter goes into the settings.
    void FormClose();

    // The cash desk's computed cash, last counted amount and its comment.
    bool ReadCashdesk(db::Money &calc, db::Money &actual, QString &comment);
    void btnCashdeskClick();

    // The payments dialog while it is shown (null otherwise).
    TfrmPayments *paymentsDialog() const;

    // Top bar.
    QGroupBox *gboInterval = nullptr;
    QDateEdit *dtpStart = nullptr;
    QDateEdit *dtpEnd = nullptr;
    QToolButton *btnIntervalEdit = nullptr;
    QPushButton *btnIntervalOK = nullptr;
    QPushButton *btnIntervalCancel = nullptr;
    QToolButton *btnFilter = nullptr;
    QToolButton *btnCashdesk = nullptr;
    QGroupBox *gboPrint = nullptr;
    QComboBox *cboPrint = nullptr;
    // Filter panel.
    QFrame *pnFilter = nullptr;
    QComboBox *cboMethod = nullptr;
    QLabel *lblArrow = nullptr;
    QComboBox *cboValue = nullptr;
    // The list.
    widgets::TListModel *cdsJournal = nullptr;
    widgets::TDataGrid *grdJournal = nullptr;
    QMenu *pmJournal = nullptr;
    // Cash desk panel.
    QFrame *pnCashDesk = nullptr;
    QLineEdit *edCashCalc = nullptr;
    widgets::TNumericEdit *edCashActual = nullptr;
    QLineEdit *edCashComment = nullptr;
    QPushButton *btnCashValueOK = nullptr;
    QPushButton *btnCashValueCancel = nullptr;
    QToolButton *btnCashMove = nullptr;

    QAction *acIntervalEnable;
    QAction *acIntervalDisable;
    QAction *acIntervalOK;
    QAction *acIntervalCancel;
    QAction *acFilterShow;
    QAction *acFilterHide;
    QAction *acDocumOpen;
    QAction *acDocumDel;
    QAction *acDocumPayments;
    QAction *acPrintJournal;
    QAction *acCashMove;
    QAction *acCashValueOK;
    QAction *acCashValueCancel;

    // The hint over a cell of the grid; nothing where the grid's own hint stays.
    std::optional<QString> rowHint(int row, int column) const;

    // The context menu as it would open now (prepared on each opening).
    void pmJournalPopup();
    QAction *miPay;
    QAction *miOpen;
    QAction *miDel;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createTopBar();
    void createFilterPanel();
    void createGrid();
    void createCashPanel();
    void bindPanelKeys(QWidget *panel);
    void cboMethodChange();
    void cboValueChange();
    void fitInterval(int least);
    void acIntervalEnableExecute();
    void acIntervalDisableExecute();
    void acIntervalOKExecute();
    void acIntervalCancelExecute();
    void acFilterShowExecute();
    void acFilterHideExecute();
    void acDocumOpenExecute();
    void acDocumDelExecute();
    void acDocumPaymentsExecute();
    void acCashValueOKExecute();
    void acCashValueCancelExecute();
    void acCashMoveExecute();
    void fillPrintForms();
    void acPrintJournalExecute();
    void closeCashPanel();
    int currentRow() const;
    // The chosen filter into the settings (JrnlFilterMethod, JrnlFilterValue).
    void keepFilter();
    // A loading cut off by the end of its transaction reads again on its row.
    void rereadOnRow();
    // The footer's total, shown only once every row is in.
    void showJournalTotal();

    ClientSession &session_;
    QPointer<QWidget> mainWindow_;
    db::Query qryJournal; // the list's rows; it stays open while they come in
    db::Query qryRead;    // value lists and the cash desk, read at once
    db::Statement sqlJournal;
    TListSteps *steps_ = nullptr;
    TJournalParam FJournalParam;
    QPointer<TfrmPayments> payments_;
    QPushButton *defaultButton_ = nullptr;
    QPushButton *cancelButton_ = nullptr;
    bool filling_ = false;     // a value list is being filled: its changes are not choices
    bool connectedMdi_ = false;
    QPointer<QMdiSubWindow> lastActive_;
};

// Registers the window for the main window's acJournal.
void registerJournalWindow();

} // namespace velmar::client
