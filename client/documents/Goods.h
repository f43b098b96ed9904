#pragma once

#include "client/core/BarCodeTarget.h"
#include "client/core/ChildRegistry.h"
#include "client/documents/ContentRules.h"
#include "client/documents/DocumRules.h"
#include "client/documents/GoodsEditor.h"

#include <QList>
#include <QWidget>
#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QDate;
class QDateEdit;
class QFrame;
class QGroupBox;
class QLineEdit;
class QMenu;
class QMimeData;
class QPushButton;
class QSplitter;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace velmar::db {
class Query;
} // namespace velmar::db

namespace velmar::widgets {
class TDataGrid;
class TListModel;
} // namespace velmar::widgets

namespace velmar::client {

class ClientSession;
class TChildTopBar;
class TListSteps;

// The document window: the goods catalogue, every stock document and the
// price-label list. What it is comes from the parameters written once by its
// opener (DocumParam); the catalogue browser stands above the document grid.
class TfrmGoods : public QWidget, public TChildWindow, public TBarCodeTarget {
    Q_OBJECT
public:
    explicit TfrmGoods(ClientSession &session, QWidget *parent = nullptr);
    ~TfrmGoods() override;

    const TDocumParam &DocumParam() const { return FDocumParam; }
    // Configures the window for the type and state, creating a new document.
    void SetDocumParam(TDocumParam Value);
    void HideGoods(bool HideGds);
    void GetBarCode(const QString &barCode) override;
    ChildIdentity childIdentity() const override;

    // ---- catalogue ----
    void LoadGroups(QTreeWidgetItem *node);
    // Replaces the list with a group (code >= 0) or a find (FindCode); the
    // number of rows read at once, or -1 when the list could not be read. A
    // long list shows its first rows at once and reads the rest in steps in
    // the background (goodsLoading()).
    int LoadGoods(int code, const QString &text);
    // Reads what the list still lacks at once; false when that failed.
    bool LoadRestOfGoods();
    bool goodsLoading() const;
    // Makes the item's row current when the list has it (reading on until it
    // comes); false when it has not.
    bool selectGoods(int id);
    void SetItemActionsDisabled(bool flag);
    // The goods list's current row, -1 when none: what the add actions take.
    int currentGoodsRow() const;
    // A goods row dragged from the goods grid carries its item, whatever
    // window it is dropped on (another window's rows are other items).
    struct DraggedItem {
        int id = 0;
        QString name;
    };
    static QString goodsItemMime();
    QMimeData *goodsDragData(int row) const;
    static std::optional<DraggedItem> draggedItem(const QMimeData *mime);
    // The group id of a tree node (0 for the root).
    static int groupId(const QTreeWidgetItem *node);
    static bool groupDeleted(const QTreeWidgetItem *node);
    QTreeWidgetItem *rootNode() const;
    // The new id for create, 0 for another successful call, -1 on failure.
    int EditGroup(int act, int id, int parent, const QString &name);
    int EditGoods(int act, int id, int parent, int type, int state, const TGoodsParam &param);
    // Drops; false when refused or failed.
    bool canDropGroupOn(const QTreeWidgetItem *moved, const QTreeWidgetItem *target) const;
    bool dropGoods(const DraggedItem &item, QTreeWidgetItem *target);
    // The item has moved to the group: a list of another group no longer shows it.
    void goodsMoved(int id, int group);
    bool dropGroup(QTreeWidgetItem *moved, QTreeWidgetItem *target);
    // The find box's mode: the picture index remembered in the settings.
    int findImage() const { return findImage_; }
    void setFindImage(int image);
    // What the last scanned scale label carried (its item is the one found).
    const std::optional<ScaleLabel> &scannedLabel() const { return scannedLabel_; }

    // ---- header and lifecycle ----
    void LoadPersons(TDocumType type, bool editable);
    QString FillSettlement(TDocumState state, int settlementType);
    // A pack or template document: the new item's name, asked and kept as the comment; false when cancelled.
    bool askNewItemName();
    // PDOCUMTITLES_EDITTITLE with the action code; false when it failed.
    bool EditTitle(int act);
    bool EditTitle(int act, std::int8_t settlement); // the settlement sent instead of the stored one
    void cboPersonChange();
    void cboSettlementChange();
    void edCommentExit();
    void updatePersonMenu(); // the default counterparty entries for the selection
    void setDefaultPerson(bool set);
    void acExecDocumExecute();
    bool ExecDocument();
    void SetBusy(bool busy);
    // The document's positions, read again from the database.
    bool LoadContent();
    // Dissolves a pack: act 0 back to stock, 1 into this document.
    bool DelPack(int act, qint64 packId);
    bool dateChanged() const { return dateChanged_; }

    // ---- content ----
    // The item's lots (or, incoming, its last prices); false when there are none.
    bool GetRetails(int goodsId, TArrRetails &retails);
    // The new position id when adding, 0 after a change or removal, -1 on failure.
    qint64 EditContent(const TContentParam &param, ContentAction action, qint64 id);
    // Writes the catalogue row as a new position with what the editor returned.
    bool AddPosition(int goodsRow, const TPriceParam &edited);
    // Writes the document row with what the editor returned.
    bool UpdatePosition(int row, const TPriceParam &edited);
    // Puts a template's goods into the document and reads the content again.
    bool ApplySample(qint64 sampleId);
    void acAddToDocumExecute();
    void acEditRecordExecute();
    void acDelRecordExecute();
    void acAddToListExecute();
    void acDelFromListExecute();
    void acShowPackExecute();
    void btnDiscountOKClick();
    // Drops a dragged item on the document grid.
    void dropOnDocument(int goodsId);
    bool commentChanged() const { return commentChanged_; }

    // ---- printing ----
    void acPrintExecute();
    void updatePrintMenu(); // the default print-form entries for the selection
    // Makes the selected form the default of the window's kind (or none) and applies the parameters again.
    void setDefaultBlank(bool set);
    // PCONTRACT_GETCONTRACT for the form; false when it failed (shown).
    bool GetContract(TBlankTypes type, int &contractId, QDate &contractDate);

    // The catalogue's commands.
    QAction *acImptExpt;
    QAction *acNewGroup;
    QAction *acEditGroup;
    QAction *acDelGroup;
    QAction *acNewItem;
    QAction *acNewService;
    QAction *acCopyItem;
    QAction *acEditItem;
    QAction *acDelItem;
    QAction *acCopyText;
    QAction *acFindItem;
    QAction *acGoodsRefresh;
    QAction *acReportSale;
    QAction *acReportMove;
    // The document's commands (positions and the price-label list are filled
    // by the content's part of the window).
    QAction *acAddToDocum;
    QAction *acEditRecord;
    QAction *acDelRecord;
    QAction *acAddToList;
    QAction *acDelFromList;
    QAction *acPerson;
    QAction *acPrint;
    QAction *acExecDocum;
    QAction *acShowPack;   // the goods of a pack row
    QAction *acShowSample; // the goods of a template row

    TChildTopBar *tbManage;
    QLineEdit *edFindItem;
    QToolButton *btnFindMode;
    QMenu *pmFind;
    QTreeWidget *TreeView;
    widgets::TListModel *cdsGoods;
    widgets::TDataGrid *grdGoods;
    QMenu *pmGoods;
    QSplitter *splTree;
    QSplitter *splDocum;

    QWidget *pnHeader;
    QToolButton *btnHideGoods;
    QComboBox *cboPerson;
    QMenu *pmPerson;
    QAction *miSetDefault;
    QAction *miClearDefault;
    QAction *miRefreshPersons;
    QComboBox *cboSettlement;
    QLineEdit *edComment;
    QDateEdit *DateTimePicker;

    QWidget *pnDocum;
    widgets::TListModel *cdsDocum;
    widgets::TDataGrid *grdDocum;
    QWidget *pnPrint;
    QToolButton *btnDiscount;
    QGroupBox *gboDiscount;
    QLineEdit *edDiscount;
    QPushButton *btnDiscountOK;
    widgets::TListModel *cdsPrint = nullptr; // the price-label list
    QGroupBox *gboPrint;
    QComboBox *cboPrint;
    QMenu *pmPrint;
    QAction *miSetDefaultBlank;
    QAction *miClearDefaultBlank;
    QFrame *bvlExecDocum;
    QPushButton *btnExecDocum;
    QToolButton *btnImptExpt;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildCatalogue();
    void buildHeader();
    void buildDocument();
    void applyRights();
    void TreeViewChange(QTreeWidgetItem *node);
    void acGoodsRefreshExecute();
    static QList<TfrmGoods *> &openWindows(); // every document window of the run
    void writeTitle(int act, std::int8_t settlement); // in the writing transaction
    // Erases the document this window made if it was never used (on closing).
    void discardUnusedDocument();
    // A catalogue command that must do nothing now.
    bool catalogueBlocked(const QAction *action) const;
    // The list's query, opened on the first rows (the rest follow in steps).
    bool readGoods(int code, const QString &text);
    // The reading transaction ended under the list (another read failed): the
    // list is read again, on the row it stood on.
    void rereadGoodsOnRow();
    void runFind();
    bool CreateDocument(TDocumParam &value);
    void applyTypeSetup(const TDocumParam &value);
    void fillPrintForms(const TDocumParam &value);
    void buildPrint();
    void approvedLayout();
    QAction *mainAction(const char *name) const;
    int selectedPersonId() const;
    void appendItem(int row, int id, int type, const TGoodsParam &p, bool insert);
    bool addFoundItem();
    // Why this window takes no goods (a deleted document, none at all); empty when it takes them.
    QString goodsRefusal() const;
    void buildContent();
    void setupLabelGrid();
    void addItem(int row, TGoodsType kind);
    // The document grid's current position when the action may act on it, else -1.
    int positionFor(const QAction *action) const;
    bool contentEvent(QObject *watched, QEvent *event);
    // Fills the goods list from the scan's find (store::Call::GoodsWithLots, set up on q).
    void loadScannedGoods(db::Query &q);

    void acNewGroupExecute();
    void acEditGroupExecute();
    void acDelGroupExecute();
    void newItem(int type);
    void acCopyItemExecute();
    void acEditItemExecute();
    void acDelItemExecute();
    void acCopyTextExecute();

    ClientSession &session_;
    TDocumParam FDocumParam;
    bool paramsApplied_ = false;
    bool dateChanged_ = false;
    bool commentChanged_ = false;
    bool approvedLaidOut_ = false;
    bool createdHere_ = false; // the document was made by this window (a new-document command)
    bool headerSaved_ = false; // counterparty, comment or settlement saved
    bool hidden_ = false;
    bool shown_ = false;
    int rememberedDocumHeight_ = 0;
    int findImage_ = fiAuto;
    qint64 contentDocumId_ = 0;
    std::optional<ScaleLabel> scannedLabel_;
    bool scanning_ = false; // a scanned code is being added
    // The one item a scan found, with its lots read by the same call.
    std::optional<std::pair<int, TArrRetails>> scannedLots_;
    QPoint dragStart_;
    std::unique_ptr<db::Query> qryGoods_; // the goods list's own, on the reading transaction
    TListSteps *goodsSteps_ = nullptr;
    int goodsCode_ = 0; // what the list shows: a group or a find
    QString goodsText_;
};

// Registers the window for the main window's documents, catalogue and price labels.
void registerDocumentWindow();

} // namespace velmar::client
