/*
 * Runs the goods window in all its roles: catalogue, price labels and documents of each type. The
 * constructor builds tree, goods list, header and document grid; SetDocumParam then gives the
 * window its type and state, creates a new document if asked, and loads what is to be shown.
 * Choosing a group or running a find goes through LoadGoods, and a single match is handed straight
 * on to the document or label list. Changes are written through the gate functions first and shown
 * on screen after the commit. FDocumParam is the shared state the handlers consult, so it has to
 * follow what the database holds.
 */
#include "client/documents/Goods.h"

#include "client/core/ChildTopBar.h"
#include "client/core/ClientSession.h"
#include "client/core/FunctionSet.h"
#include "client/core/ListSteps.h"
#include "client/core/Notify.h"
#include "client/core/Pictures.h"
#include "client/documents/DocumTypes.h"
#include "client/reports/Reports.h"
#include "store/shared/StoreCodes.h"
#include "store/shared/StoreTexts.h"
#include "widgets/DataGrid.h"
#include "widgets/Dialogs.h"
#include "widgets/ListModel.h"
#include "widgets/DateEdit.h"
#include "database/Query.h"

#include <algorithm>

#include <QAction>
#include <QStyle>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace velmar::client {

namespace {

// A screen and more at once; then steps short enough to keep the window
// answering while a list of 200 000 rows comes in.
constexpr int kGoodsFirstRows = 200;
constexpr int kGoodsStepRows = 1000;

// Taken from the public static method, so the tree, goodsDragData and draggedItem agree on one
// format name.
const QString kGoodsItemMime = TfrmGoods::goodsItemMime();
const QString kGroupMime = QStringLiteral("application/x-velmar-group");
// Data kept on each tree node: the group's database number, its GroupImage and whether its
// children have been read. The last one drives the reading on demand in LoadGroups.
constexpr int kIdRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;
constexpr int kLoadedRole = Qt::UserRole + 2;
enum GroupImage { giRoot = 0, giActive = 1, giDeleted = 2 };

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

QIcon groupIcon(int image)
{
    return icon(image == giRoot ? s("goods") : image == giDeleted ? s("deleted") : s("folder"));
}

// Sets the stored image and the icon together. groupDeleted decides from the stored number, so
// changing the icon alone would make the delete command take a deleted group for an active one.
void setNodeImage(QTreeWidgetItem *node, int image)
{
    node->setData(0, kImageRole, image);
    node->setIcon(0, groupIcon(image));
}

const char *typePicture(TDocumType type)
{
    switch (type) {
    case dtSupply:
        return "supply";
    case dtSale:
        return "sale";
    case dtReturn:
        return "return";
    case dtReValuation:
        return "revaluation";
    case dtWriteOff:
        return "writeoff";
    case dtPack:
        return "pack";
    case dtSample:
        return "sample";
    case dtPrintLabel:
        return "pricelabel";
    default:
        return "goods";
    }
}

// The group tree: it takes goods rows and groups dropped on its nodes and
// asks the window whether and where.
class GroupTree : public QTreeWidget {
public:
    explicit GroupTree(TfrmGoods *owner) : QTreeWidget(owner), owner_(owner)
    {
        setDragEnabled(true);
        setAcceptDrops(true);
        setDropIndicatorShown(true);
        setDragDropMode(QAbstractItemView::DragDrop);
    }

    // What the shown nodes' names take, with the frame and room for a scroll bar.
    int namesWidth() const
    {
        return sizeHintForColumn(0) + 2 * frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    }

protected:
    void startDrag(Qt::DropActions) override
    {
        QTreeWidgetItem *node = currentItem();
        if (!node || node == owner_->rootNode())
            return;
        // Held just while exec runs, which blocks until the drop is over. A drop on the tree of
        // another window finds no dragged node there, and canDropGroupOn refuses a null one, so
        // groups move within one window.
        dragged_ = node;
        auto *drag = new QDrag(this);
        auto *mime = new QMimeData;
        mime->setData(kGroupMime, QByteArray::number(TfrmGoods::groupId(node)));
        drag->setMimeData(mime);
        drag->exec(Qt::MoveAction);
        dragged_ = nullptr;
    }
    // Either format may enter the tree; whether a particular node takes it is decided as the
    // pointer moves.
    void dragEnterEvent(QDragEnterEvent *e) override
    {
        if (e->mimeData()->hasFormat(kGoodsItemMime) || e->mimeData()->hasFormat(kGroupMime))
            e->acceptProposedAction();
        else
            e->ignore();
    }
    void dragMoveEvent(QDragMoveEvent *e) override
    {
        QTreeWidgetItem *target = itemAt(e->position().toPoint());
        // Opening the node under the pointer fires itemExpanded, which reads its children if that
        // has not been done, so a drag can reach groups that were never opened.
        if (target && target->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator)
            target->setExpanded(true);
        // Goods may land on any node. A group must also pass canDropGroupOn, which keeps it off
        // itself and its descendants.
        const bool ok = target && (e->mimeData()->hasFormat(kGoodsItemMime) ||
                                   (e->mimeData()->hasFormat(kGroupMime) && owner_->canDropGroupOn(dragged_, target)));
        ok ? e->acceptProposedAction() : e->ignore();
    }
    void dropEvent(QDropEvent *e) override
    {
        QTreeWidgetItem *target = itemAt(e->position().toPoint());
        e->setDropAction(Qt::IgnoreAction); // the window moves what moves
        e->accept();
        if (!target)
            return;
        // Goods are recognised by their data, since they may come from another window. A group is
        // taken from the remembered node, not from the number in the data.
        if (const auto item = TfrmGoods::draggedItem(e->mimeData()))
            owner_->dropGoods(*item, target);
        else if (dragged_)
            owner_->dropGroup(dragged_, target);
    }

private:
    TfrmGoods *owner_;
    QTreeWidgetItem *dragged_ = nullptr;
};

widgets::GridColumn column(const char *field, const char *title, int width,
                           Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    widgets::GridColumn c;
    c.field = QLatin1String(field);
    c.title = s(title);
    c.width = width;
    c.alignment = align;
    return c;
}

widgets::GridColumn viewColumn()
{
    widgets::GridColumn c;
    c.field = QStringLiteral("VVIEW");
    c.kind = widgets::GridColumn::Kind::Picture;
    c.width = 24;
    // The index is goodsView, type × 2 + state, so each type has a pair: its own picture, then the
    // deleted one. Type 2 in state 1 gives 5, which is "deleted". A new type needs its pair at the
    // matching place, and the loop bound must grow with it.
    const char *pictures[] = {"goods", "deleted", "pack", "deleted", "service", "deleted", "sample", "deleted"};
    for (int i = 0; i < 8; ++i)
        c.pictures[i] = icon(QLatin1String(pictures[i]));
    return c;
}

// Computes the picture index of a row from its type and state; a row lacking either gives a null
// value instead of a wrong picture.
db::Value viewOf(const widgets::TListModel &m, int row)
{
    const db::Value type = m.value(row, QStringLiteral("VTYPE"));
    const db::Value state = m.value(row, QStringLiteral("VSTATE"));
    if (type.isNull() || state.isNull())
        return {};
    return goodsView(type.toInt(), state.toInt());
}

} // namespace

// ---- creation ------------------------------------------------------------------

TfrmGoods::TfrmGoods(ClientSession &session, QWidget *parent) : QWidget(parent), session_(session)
{
    setObjectName(QStringLiteral("frmGoods"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(DocumTypeName(dtNone));
    resize(900, 640);

    // The order matters: buildDocument fills the pmGoods menu and places the import action, both
    // made by buildCatalogue, and the splitters below need the panels and grids of all the
    // builders.
    buildCatalogue();
    buildHeader();
    buildDocument();
    buildContent();

    splDocum = new QSplitter(Qt::Vertical);
    splDocum->setObjectName(QStringLiteral("splDocum"));
    splDocum->addWidget(grdGoods);
    splDocum->addWidget(pnDocum);
    splDocum->setChildrenCollapsible(false);
    splTree = new QSplitter(Qt::Horizontal);
    splTree->setObjectName(QStringLiteral("splTree"));
    splTree->addWidget(TreeView);
    splTree->addWidget(splDocum);
    splTree->setStretchFactor(1, 1);
    // A stored height of 0 means none has been kept yet, so 260 is used.
    splDocum->setSizes({320, AppParam.DocumTableHeight != 0 ? AppParam.DocumTableHeight : 260});

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tbManage);
    layout->addWidget(pnHeader);
    layout->addWidget(splTree, 1);

    setFindImage(AppParam.FindMethod);
    applyRights();

    // The tree: the root, its children, and the root open.
    TreeView->clear();
    auto *root = new QTreeWidgetItem(TreeView, QStringList{s("Номенклатура")});
    root->setData(0, kIdRole, 0);
    setNodeImage(root, giRoot);
    root->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    // Read here before the node is opened: the loaded mark is then set, and the expansion below
    // does not read the same children a second time.
    LoadGroups(root);
    root->setExpanded(true);
    // The top-level groups' names whole from the start; a width the user chose wider stays.
    const int chosen = AppParam.DocumTreeWidth != 0 ? AppParam.DocumTreeWidth : 220;
    splTree->setSizes({std::max(chosen, static_cast<GroupTree *>(TreeView)->namesWidth()), 680});
    // Off until a group below the root is chosen. TreeViewChange sets them, but returns early
    // while the window has no type yet.
    acEditGroup->setEnabled(false);
    acDelGroup->setEnabled(false);
    openWindows().append(this);
}

// Raw pointers to the windows that exist now: the constructor appends itself as its last step and
// the destructor removes itself. dropGoods walks this list to tell the others about a moved item.
QList<TfrmGoods *> &TfrmGoods::openWindows()
{
    static QList<TfrmGoods *> windows;
    return windows;
}

// The query is a member and is destroyed as this destructor ends, while the list is a child object
// that lives until the base class cleans up. Loading therefore has to be stopped here, while both
// still exist.
TfrmGoods::~TfrmGoods()
{
    openWindows().removeOne(this);
    cdsGoods->stopLoading(); // its query goes before the list does
}

void TfrmGoods::buildCatalogue()
{
    tbManage = new TChildTopBar(this);
    // Esc closes the window (Ctrl+F4 too, from the main window): nothing is lost, every change is
    // saved as it is made. A cell being edited or a list dropped open takes its Esc first.
    tbManage->addCloseKey(QKeySequence(Qt::Key_Escape));
    const auto add = [this](const char *name, const char *text, const char *hint, const char *picture,
                            const QKeySequence &key = {}) {
        return tbManage->addCommand(name, s(text), s(hint), picture, key);
    };
    acImptExpt = add("acImptExpt", "Импорт/Экспорт", "", "impexp");
    acImptExpt->setEnabled(false); // nothing to import or export yet
    tbManage->toolBar()->addSeparator()->setObjectName(QStringLiteral("sep1"));
    acNewGroup = add("acNewGroup", "Создать группу", "Создать новый каталог", "group_new");
    acEditGroup = add("acEditGroup", "Переименовать группу", "Переименовать каталог", "group_edit");
    acDelGroup = add("acDelGroup", "Удалить каталог", "Удалить каталог", "group_delete");
    tbManage->toolBar()->addSeparator()->setObjectName(QStringLiteral("sep2"));
    acNewItem = add("acNewItem", "Но&вый товар", "Создать новый товар", "item_new", QKeySequence(Qt::Key_Insert));
    acNewService = add("acNewService", "Новая услуга", "Создать новую услугу", "service");
    acCopyItem = add("acCopyItem", "&Копировать", "Скопировать выбранную позицию", "item_copy");
    acEditItem = add("acEditItem", "&Изменить", "Редактировать выбранную позицию", "item_edit",
                     QKeySequence(Qt::Key_F2));
    acDelItem = add("acDelItem", "&Удалить /Восст.", "Удалить  выбранную позицию", "item_delete",
                    QKeySequence(Qt::Key_Delete));
    acCopyText = add("acCopyText", "&Запомнить", "Скопировать наименование в буфер обмена", "copy_name");
    tbManage->toolBar()->addSeparator()->setObjectName(QStringLiteral("sep3"));

    edFindItem = new QLineEdit;
    edFindItem->setObjectName(QStringLiteral("edFindItem"));
    edFindItem->setMaxLength(40);
    edFindItem->setPlaceholderText(s("Поиск...                                  Ctrl+F"));
    edFindItem->setFixedWidth(260);
    btnFindMode = new QToolButton;
    btnFindMode->setObjectName(QStringLiteral("btnFindMode"));
    btnFindMode->setPopupMode(QToolButton::MenuButtonPopup);
    pmFind = new QMenu(this);
    const struct {
        const char *text;
        int image;
    } modes[] = {{"автоматически", fiAuto},
                 {"по штрих-коду", fiBarCode},
                 {"по коду товара", fiCode},
                 {"по наименованию", fiName},
                 {"по артикулу", fiArticle}};
    // Each menu item carries its picture index as data; setFindImage compares against it to show
    // the mode's name as the button's tooltip.
    for (const auto &m : modes) {
        QAction *a = pmFind->addAction(s(m.text));
        a->setData(m.image);
        connect(a, &QAction::triggered, this, [this, image = m.image] { setFindImage(image); });
    }
    btnFindMode->setMenu(pmFind);
    tbManage->addFixed(edFindItem);
    tbManage->addFixed(btnFindMode);
    acFindItem = new QAction(icon(s("find")), s("Найти позицию товара"), this);
    acFindItem->setObjectName(QStringLiteral("acFindItem"));
    acFindItem->setToolTip(s("Поиск позиции в справочнике"));
    btnFindMode->setDefaultAction(acFindItem);
    connect(edFindItem, &QLineEdit::returnPressed, this, &TfrmGoods::runFind);
    connect(acFindItem, &QAction::triggered, this, &TfrmGoods::runFind);
    auto *focusFind = new QAction(this);
    focusFind->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    // The shortcut is bound to this window and its children, because several goods windows can be
    // open in one main window and each has its own find box.
    focusFind->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(focusFind);
    connect(focusFind, &QAction::triggered, this, [this] {
        // Visibility is asked relative to this window, so the shortcut does nothing when the
        // rights hide the box or when view mode hides the whole bar.
        if (edFindItem->isVisibleTo(this) && edFindItem->isEnabled())
            edFindItem->setFocus();
    });

    acGoodsRefresh = new QAction(s("Обновить"), this);
    acGoodsRefresh->setObjectName(QStringLiteral("acGoodsRefresh"));
    acGoodsRefresh->setShortcut(QKeySequence(Qt::Key_F5));
    acGoodsRefresh->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(acGoodsRefresh);
    connect(acGoodsRefresh, &QAction::triggered, this, [this] { acGoodsRefreshExecute(); });
    acReportSale = new QAction(icon(s("reportsale")), s("Отчёт продаж"), this);
    acReportSale->setObjectName(QStringLiteral("acReportSale"));
    acReportMove = new QAction(icon(s("reportmove")), s("Отчёт движения товара"), this);
    acReportMove->setObjectName(QStringLiteral("acReportMove"));
    connect(acReportSale, &QAction::triggered, this, [this] {
        if (const int row = currentGoodsRow(); row >= 0) {
            const int id = cdsGoods->value(row, QStringLiteral("VID")).toInt();
            const bool service = cdsGoods->value(row, QStringLiteral("VTYPE")).toInt() == store::kService;
            // The report tells a service from goods by the sign of the number: service 15 is
            // passed as -15, goods 15 as 15.
            ReportSale(session_, session_.frame() ? session_.frame()->mainWindow() : nullptr, service ? -id : id);
        }
    });
    connect(acReportMove, &QAction::triggered, this, [this] {
        if (const int row = currentGoodsRow(); row >= 0)
            ReportMove(session_, session_.frame() ? session_.frame()->mainWindow() : nullptr,
                       cdsGoods->value(row, QStringLiteral("VID")).toInt());
    });

    connect(acNewGroup, &QAction::triggered, this, &TfrmGoods::acNewGroupExecute);
    connect(acEditGroup, &QAction::triggered, this, &TfrmGoods::acEditGroupExecute);
    connect(acDelGroup, &QAction::triggered, this, &TfrmGoods::acDelGroupExecute);
    connect(acNewItem, &QAction::triggered, this, [this] { newItem(store::kGoods); });
    connect(acNewService, &QAction::triggered, this, [this] { newItem(store::kService); });
    connect(acCopyItem, &QAction::triggered, this, &TfrmGoods::acCopyItemExecute);
    connect(acEditItem, &QAction::triggered, this, &TfrmGoods::acEditItemExecute);
    connect(acDelItem, &QAction::triggered, this, &TfrmGoods::acDelItemExecute);
    connect(acCopyText, &QAction::triggered, this, &TfrmGoods::acCopyTextExecute);

    TreeView = new GroupTree(this);
    TreeView->setObjectName(QStringLiteral("TreeView"));
    TreeView->setHeaderHidden(true);
    // A group's name is never cut: a tree narrower than its names scrolls sideways.
    TreeView->header()->setStretchLastSection(false);
    TreeView->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    TreeView->installEventFilter(this);
    // Children are read the first time a node opens. The mark is set by LoadGroups after a
    // successful read, so a failed one is tried again at the next opening.
    connect(TreeView, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *node) {
        if (!node->data(0, kLoadedRole).toBool())
            LoadGroups(node);
    });
    // The root opens again at once if it is closed while selected.
    connect(TreeView, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem *node) {
        if (node == rootNode() && TreeView->currentItem() == node)
            node->setExpanded(true);
    });
    // The node is opened first, which may read its subgroups, and then its goods are listed.
    connect(TreeView, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *node) {
        if (node)
            node->setExpanded(true);
        TreeViewChange(node);
    });

    // The goods list has a query of its own because its rows come in steps. The shared reading
    // query is closed and reused by LoadGroups, LoadPersons and LoadContent, which would cut off a
    // list still being read.
    qryGoods_ = std::make_unique<db::Query>(session_.database(), session_.trReading());
    cdsGoods = new widgets::TListModel(this);
    // The helper gets a callback that repeats the last read and puts the cursor back on the same
    // item.
    goodsSteps_ = new TListSteps(*cdsGoods, kGoodsStepRows, [this] { rereadGoodsOnRow(); }, this);
    cdsGoods->setFields({{QStringLiteral("VID"), widgets::FieldType::Integer, {}},
                         {QStringLiteral("VTYPE"), widgets::FieldType::Integer, {}},
                         {QStringLiteral("VSTATE"), widgets::FieldType::Integer, {}},
                         {QStringLiteral("VVIEW"), widgets::FieldType::Integer, viewOf},
                         {QStringLiteral("VGOODSNAME"), widgets::FieldType::Text, {}},
                         {QStringLiteral("VBARCODE"), widgets::FieldType::Text, {}},
                         {QStringLiteral("VCOMMENT"), widgets::FieldType::Text, {}},
                         {QStringLiteral("VUNIT"), widgets::FieldType::Text, {}},
                         {QStringLiteral("VWARRANTY"), widgets::FieldType::Text, {}},
                         {QStringLiteral("VAMOUNT"), widgets::FieldType::Text, {}},
                         {QStringLiteral("VPRICE"), widgets::FieldType::Text, {}},
                         {QStringLiteral("VPRINT"), widgets::FieldType::Integer, {}},
                         {QStringLiteral("VARTICLE"), widgets::FieldType::Text, {}},
                         {QStringLiteral("VPACKID"), widgets::FieldType::Int64, {}}});
    grdGoods = new widgets::TDataGrid;
    grdGoods->setObjectName(QStringLiteral("grdGoods"));
    grdGoods->setModel(cdsGoods);
    widgets::GridColumn print = column("VPRINT", "ПЕЧ.", 40, Qt::AlignCenter);
    print.kind = widgets::GridColumn::Kind::Check;
    widgets::GridColumn comment = column("VCOMMENT", "КОММЕНТАРИЙ", 160);
    comment.visible = false;
    // The price comes as text; shown grouped like the money of the document grid.
    widgets::GridColumn priceColumn = column("VPRICE", "ЦЕНА", 90, Qt::AlignRight | Qt::AlignVCenter);
    priceColumn.format = QStringLiteral("#,##0.00");
    grdGoods->setColumns({viewColumn(), column("VID", "КОД", 60, Qt::AlignCenter),
                          column("VGOODSNAME", "НАИМЕНОВАНИЕ", 320), column("VUNIT", "ЕД.", 50, Qt::AlignCenter),
                          column("VAMOUNT", "ОСТАТОК", 80, Qt::AlignRight | Qt::AlignVCenter),
                          priceColumn,
                          column("VWARRANTY", "ГАРАНТИЯ", 80), print, comment});
    grdGoods->setReadOnly(true);
    // Ctrl+F stays the find box's; the list's own find comes from its menu.
    grdGoods->setFindDialog(true, QKeySequence());
    // The grid's own find looks through rows already in the list, so the remaining ones are
    // brought in before it starts.
    grdGoods->beforeFind = [this] { LoadRestOfGoods(); };
    // The view is watched for keys and its viewport for the mouse, since Qt delivers the mouse
    // events of a scrolling view to the viewport; eventFilter tells the two apart.
    grdGoods->view()->installEventFilter(this);
    grdGoods->view()->viewport()->installEventFilter(this);
    // Enter and a double click hand the item on (the catalogue has nowhere to hand it).
    connect(grdGoods, &widgets::TDataGrid::activated, this, [this](int) { addFoundItem(); });

    pmGoods = new QMenu(this);
    pmGoods->setObjectName(QStringLiteral("pmGoods"));
    grdGoods->setContextMenu(pmGoods);
    // The state is worked out each time the menu opens: item commands are off for an empty list,
    // and the report submenu is hidden when it would hold nothing visible.
    connect(pmGoods, &QMenu::aboutToShow, this, [this] {
        SetItemActionsDisabled(cdsGoods->rowCount() == 0);
        for (QAction *a : pmGoods->actions())
            if (a->menu() && a->objectName() == QLatin1String("miReport"))
                a->setVisible(cdsGoods->rowCount() > 0 && (acReportSale->isVisible() || acReportMove->isVisible()));
    });
}

void TfrmGoods::buildHeader()
{
    pnHeader = new QWidget(this);
    pnHeader->setObjectName(QStringLiteral("pnHeader"));
    btnHideGoods = new QToolButton;
    btnHideGoods->setObjectName(QStringLiteral("btnHideGoods"));
    btnHideGoods->setCheckable(true);
    btnHideGoods->setToolTip(s("Режим просмотра"));
    btnHideGoods->setIcon(icon(s("view_mode")));
    connect(btnHideGoods, &QToolButton::toggled, this, [this](bool on) { HideGoods(on); });

    cboPerson = new QComboBox;
    cboPerson->setObjectName(QStringLiteral("cboPerson"));
    cboPerson->setPlaceholderText(s("       < выбор контрагента >"));
    cboPerson->setMinimumWidth(240);
    cboPerson->setContextMenuPolicy(Qt::CustomContextMenu);
    pmPerson = new QMenu(this);
    pmPerson->setObjectName(QStringLiteral("pmPerson"));
    miSetDefault = pmPerson->addAction(s("Установить по умолчанию"));
    miClearDefault = pmPerson->addAction(s("Снять умолчание"));
    acPerson = new QAction(s("Открыть справочник"), this);
    acPerson->setObjectName(QStringLiteral("acPerson"));
    pmPerson->addAction(acPerson);
    miRefreshPersons = pmPerson->addAction(s("Обновить список"));
    connect(miSetDefault, &QAction::triggered, this, [this] { setDefaultPerson(true); });
    connect(miClearDefault, &QAction::triggered, this, [this] { setDefaultPerson(false); });
    connect(miRefreshPersons, &QAction::triggered, this, [this] {
        // Loading clears the choice, so the number is remembered and looked up again. If the
        // person is no longer listed, the box ends up with nothing chosen.
        const int id = selectedPersonId();
        LoadPersons(FDocumParam.DocumType, true);
        const QSignalBlocker block(cboPerson);
        cboPerson->setCurrentIndex(cboPerson->findData(id));
    });
    connect(acPerson, &QAction::triggered, this, [this] {
        // The reference book follows the type the same way the person list does: suppliers for a
        // supply, buyers for a sale or return, own organisation for the rest. updatePersonMenu
        // repeats this choice and has to stay in step.
        const char *book = FDocumParam.DocumType == dtSupply ? "acSuppliers"
                           : (FDocumParam.DocumType == dtSale || FDocumParam.DocumType == dtReturn) ? "acBuyers"
                                                                                                    : "acMyOrg";
        if (QAction *a = mainAction(book); a && !ActionBlocked(acPerson))
            a->trigger();
    });
    connect(cboPerson, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        updatePersonMenu();
        pmPerson->popup(cboPerson->mapToGlobal(pos));
    });
    // This signal comes from the user's choice and not from setCurrentIndex, so filling the box
    // from stored parameters does not write the title back to the database.
    connect(cboPerson, &QComboBox::activated, this, [this](int) { cboPersonChange(); });

    cboSettlement = new QComboBox;
    cboSettlement->setObjectName(QStringLiteral("cboSettlement"));
    cboSettlement->setToolTip(s("Тип расчета"));
    connect(cboSettlement, &QComboBox::activated, this, [this](int) { cboSettlementChange(); });

    edComment = new QLineEdit;
    edComment->setObjectName(QStringLiteral("edComment"));
    edComment->setMaxLength(80);
    edComment->setPlaceholderText(s("Комментарий..."));
    // textEdited is not sent for setText, so the flag marks typing by the user and not a comment
    // loaded from the document.
    connect(edComment, &QLineEdit::textEdited, this, [this] { commentChanged_ = true; });
    connect(edComment, &QLineEdit::editingFinished, this, &TfrmGoods::edCommentExit);

    DateTimePicker = new widgets::TDateEdit;
    DateTimePicker->setObjectName(QStringLiteral("DateTimePicker"));
    DateTimePicker->setEnabled(false); // shown, never edited

    auto *layout = new QHBoxLayout(pnHeader);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(btnHideGoods);
    layout->addWidget(cboPerson, 2);
    layout->addWidget(cboSettlement);
    layout->addWidget(edComment, 3);
    layout->addWidget(DateTimePicker);
}

void TfrmGoods::buildDocument()
{
    const auto action = [this](const char *name, const char *text, const QKeySequence &key = {}) {
        auto *a = new QAction(s(text), this);
        a->setObjectName(QLatin1String(name));
        a->setShortcut(key);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
        return a;
    };
    // What these do with positions and the price-label list comes with the content.
    acAddToDocum = action("acAddToDocum", "Добавить в документ");
    acAddToDocum->setVisible(false);
    acEditRecord = action("acEditRecord", "Изменить запись");
    acDelRecord = action("acDelRecord", "Удалить запись");
    acAddToList = action("acAddToList", "Внести в список");
    acAddToList->setVisible(false);
    acDelFromList = action("acDelFromList", "Убрать из списка");
    acDelFromList->setVisible(false);
    acPrint = action("acPrint", "Печать", QKeySequence(Qt::CTRL | Qt::Key_P));
    acPrint->setToolTip(s("Печать документа"));
    acPrint->setIcon(icon(s("print")));
    acExecDocum = action("acExecDocum", "О&формить", QKeySequence(Qt::CTRL | Qt::Key_Return));
    // Return and the numeric keypad's Enter are different keys in Qt, so both are listed.
    acExecDocum->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    acExecDocum->setToolTip(s("Выполнить  документ"));
    connect(acExecDocum, &QAction::triggered, this, &TfrmGoods::acExecDocumExecute);

    // The menu is filled here and not in buildCatalogue because the two add actions did not exist
    // before this method.
    pmGoods->addActions({acAddToDocum, acAddToList});
    pmGoods->addSeparator();
    pmGoods->addActions({acNewItem, acNewService, acCopyItem, acEditItem, acDelItem, acCopyText});
    auto *reports = new QMenu(s("Отчёт"), this);
    reports->addActions({acReportSale, acReportMove});
    pmGoods->addMenu(reports)->setObjectName(QStringLiteral("miReport"));
    pmGoods->addSeparator();
    pmGoods->addAction(grdGoods->findAction());

    cdsDocum = new widgets::TListModel(this);
    const auto money = widgets::FieldType::Money;
    cdsDocum->setFields(
        {{QStringLiteral("VID"), widgets::FieldType::Int64, {}},
         {QStringLiteral("VGOODSID"), widgets::FieldType::Integer, {}},
         {QStringLiteral("VTYPE"), widgets::FieldType::Integer, {}},
         {QStringLiteral("VSTATE"), widgets::FieldType::Integer, {}},
         {QStringLiteral("VVIEW"), widgets::FieldType::Integer,
          [this](const widgets::TListModel &m, int row) {
              // A supply shows no picture in its rows; the other types derive it from type and
              // state like the goods list.
              return FDocumParam.DocumType == dtSupply ? db::Value() : viewOf(m, row);
          }},
         {QStringLiteral("VGOODSNAME"), widgets::FieldType::Text, {}},
         {QStringLiteral("VBARCODE"), widgets::FieldType::Text, {}},
         {QStringLiteral("VARTICLE"), widgets::FieldType::Text, {}},
         {QStringLiteral("VCOMMENT"), widgets::FieldType::Text, {}},
         {QStringLiteral("VUNIT"), widgets::FieldType::Text, {}},
         {QStringLiteral("VWARRANTY"), widgets::FieldType::Text, {}},
         {QStringLiteral("VAMOUNT"), widgets::FieldType::Double, {}},
         {QStringLiteral("VPURCH"), money, {}},
         {QStringLiteral("VDIFF"), money, {}},
         {QStringLiteral("VRETAIL"), money, {}},
         {QStringLiteral("VSUMM"), money,
          [this](const widgets::TListModel &m, int row) -> db::Value {
              // The sum is worked out per row: a supply is valued at the purchase price, any other
              // type at retail. Two pieces bought at 10.00 and sold at 15.00 show 20.00 in a
              // supply and 30.00 in a sale. A missing amount or price leaves the cell without a
              // value.
              const db::Value amount = m.value(row, QStringLiteral("VAMOUNT"));
              const db::Value price =
                  m.value(row, FDocumParam.DocumType == dtSupply ? QStringLiteral("VPURCH") : QStringLiteral("VRETAIL"));
              if (amount.isNull() || price.isNull())
                  return {};
              return positionSum(price.toMoney(), amount.toDouble());
          }},
         {QStringLiteral("VSTOREID"), widgets::FieldType::Int64, {}}});
    grdDocum = new widgets::TDataGrid;
    grdDocum->setObjectName(QStringLiteral("grdDocum"));
    grdDocum->setModel(cdsDocum);
    const auto moneyColumn = [](const char *field, const char *title) {
        widgets::GridColumn c = column(field, title, 90, Qt::AlignRight | Qt::AlignVCenter);
        c.format = QStringLiteral("#,##0.00");
        return c;
    };
    widgets::GridColumn vid = column("VID", "КОД  В ДОКУМЕНТЕ", 80);
    vid.visible = false;
    widgets::GridColumn storeId = column("VSTOREID", "КОД СКЛАД", 80);
    storeId.visible = false;
    widgets::GridColumn sum = moneyColumn("VSUMM", "СУММА");
    sum.footerFormat = QStringLiteral("#,##0.00");
    grdDocum->setColumns({vid, viewColumn(), column("VGOODSID", "КОД", 60, Qt::AlignCenter),
                          column("VGOODSNAME", "НАИМЕНОВАНИЕ", 300),
                          column("VAMOUNT", "КОЛ-ВО", 70, Qt::AlignRight | Qt::AlignVCenter),
                          column("VUNIT", "ЕД.", 50, Qt::AlignCenter), moneyColumn("VPURCH", "ЗАКУП."),
                          moneyColumn("VDIFF", "РАЗНИЦА"), moneyColumn("VRETAIL", "РОЗН. ЦЕНА"), sum, storeId});
    grdDocum->setReadOnly(true);
    // Execution names a failing position by its number.
    grdDocum->setRowNumbers(true);

    pnPrint = new QWidget;
    pnPrint->setObjectName(QStringLiteral("pnPrint"));
    btnDiscount = new QToolButton;
    btnDiscount->setObjectName(QStringLiteral("btnDiscount"));
    btnDiscount->setToolTip(s("Скидка для документа"));
    btnDiscount->setIcon(icon(s("discount")));
    btnDiscount->setVisible(false);
    gboDiscount = new QGroupBox;
    gboDiscount->setObjectName(QStringLiteral("gboDiscount"));
    gboDiscount->setVisible(false);
    gboPrint = new QGroupBox;
    gboPrint->setObjectName(QStringLiteral("gboPrint"));
    cboPrint = new QComboBox;
    cboPrint->setObjectName(QStringLiteral("cboPrint"));
    cboPrint->setToolTip(s("Выбор бланка печати"));
    cboPrint->setMinimumWidth(200);
    auto *btnPrint = new QToolButton;
    btnPrint->setDefaultAction(acPrint);
    auto *printLayout = new QHBoxLayout(gboPrint);
    printLayout->setContentsMargins(4, 2, 4, 2);
    printLayout->addWidget(cboPrint);
    printLayout->addWidget(btnPrint);
    buildPrint();
    bvlExecDocum = new QFrame;
    bvlExecDocum->setObjectName(QStringLiteral("bvlExecDocum"));
    bvlExecDocum->setFrameShape(QFrame::VLine);
    btnExecDocum = new QPushButton(s("О&формить"));
    btnExecDocum->setObjectName(QStringLiteral("btnExecDocum"));
    btnExecDocum->setToolTip(s("Выполнить  документ"));
    connect(btnExecDocum, &QPushButton::clicked, acExecDocum, &QAction::trigger);
    btnImptExpt = new QToolButton;
    btnImptExpt->setObjectName(QStringLiteral("btnImptExpt"));
    btnImptExpt->setDefaultAction(acImptExpt);

    auto *bottom = new QHBoxLayout(pnPrint);
    bottom->setContentsMargins(4, 2, 4, 2);
    bottom->addWidget(btnDiscount);
    bottom->addWidget(gboDiscount);
    bottom->addStretch(1);
    bottom->addWidget(btnImptExpt);
    bottom->addWidget(gboPrint);
    bottom->addWidget(bvlExecDocum);
    bottom->addWidget(btnExecDocum);

    pnDocum = new QWidget;
    pnDocum->setObjectName(QStringLiteral("pnDocum"));
    auto *layout = new QVBoxLayout(pnDocum);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(grdDocum, 1);
    layout->addWidget(pnPrint);
}

void TfrmGoods::applyRights()
{
    // For these commands a right works through visibility. Enabled or disabled is left to
    // SetItemActionsDisabled and TreeViewChange, so switching a command on there does not reveal
    // one the user has no right to.
    const TDocumBar &r = session_.DBParam.DocumBar;
    acImptExpt->setVisible(r.dbImptExpt);
    acNewGroup->setVisible(r.dbNewGroup);
    acEditGroup->setVisible(r.dbEditGroup);
    acDelGroup->setVisible(r.dbDelGroup);
    acNewItem->setVisible(r.dbNewItem);
    acNewService->setVisible(r.dbNewService);
    acCopyItem->setVisible(r.dbCopyItem);
    acEditItem->setVisible(r.dbEditItem);
    acDelItem->setVisible(r.dbDelItem);
    acCopyText->setVisible(r.dbCopyText);
    // A separator stays as long as one command of the group before it is visible, which avoids
    // stray lines in the bar.
    for (QAction *a : tbManage->toolBar()->actions()) {
        if (a->objectName() == QLatin1String("sep1"))
            a->setVisible(r.dbImptExpt);
        else if (a->objectName() == QLatin1String("sep2"))
            a->setVisible(r.dbNewGroup || r.dbEditGroup || r.dbDelGroup);
        else if (a->objectName() == QLatin1String("sep3"))
            a->setVisible(r.dbNewItem || r.dbNewService || r.dbCopyItem || r.dbEditItem || r.dbDelItem ||
                          r.dbCopyText);
    }
    edFindItem->setVisible(r.dbFindItem);
    btnFindMode->setVisible(r.dbFindItem);
    acFindItem->setEnabled(r.dbFindItem);
    // The report commands follow the main window's actions of the same name, so rights applied
    // there count here too; without a main window they are hidden.
    const QAction *sale = mainAction("acReportSale");
    const QAction *move = mainAction("acReportMove");
    acReportSale->setVisible(sale && sale->isVisible());
    acReportMove->setVisible(move && move->isVisible());
}

// Searches direct children only: each goods window owns actions with the same object names, such
// as acReportSale, and a deep search could return one of those. The result is null without a
// frame, a main window or a matching action, so callers have to test it.
QAction *TfrmGoods::mainAction(const char *name) const
{
    SessionFrame *frame = session_.frame();
    QWidget *main = frame ? frame->mainWindow() : nullptr;
    return main ? main->findChild<QAction *>(QLatin1String(name), Qt::FindDirectChildrenOnly) : nullptr;
}

ChildIdentity TfrmGoods::childIdentity() const
{
    ChildIdentity id;
    id.kind = ChildKind::Document;
    id.documType = FDocumParam.DocumType;
    id.documState = FDocumParam.DocumState;
    id.documID = FDocumParam.DocumID;
    // A new document counts as dsSaved here, because CreateDocument stores it at once and changes
    // its state; createdHere_ is what tells it from an opened one.
    id.unusedNew = createdHere_ && FDocumParam.DocumState == dsSaved && cdsDocum->rowCount() == 0;
    return id;
}

// ---- the tree --------------------------------------------------------------------

QTreeWidgetItem *TfrmGoods::rootNode() const
{
    return TreeView->topLevelItemCount() ? TreeView->topLevelItem(0) : nullptr;
}

// Gives 0 for the root and also for no node, so a caller without a selection works on the root.
int TfrmGoods::groupId(const QTreeWidgetItem *node)
{
    return node ? node->data(0, kIdRole).toInt() : 0;
}

bool TfrmGoods::groupDeleted(const QTreeWidgetItem *node)
{
    return node && node->data(0, kImageRole).toInt() == giDeleted;
}

// Reads one level of groups and appends them without clearing what is there, so it should run on a
// node whose loaded mark is not set. The rows are fetched whole, which frees the shared query
// before nodes are opened and further reads begin.
void TfrmGoods::LoadGroups(QTreeWidgetItem *node)
{
    if (!node)
        return;
    gateRead([&] {
        db::Query &q = session_.qryReading();
        q.close();
        q.setSql(store::callText(store::Call::Groups));
        q.setParam(QStringLiteral("CURRID"), groupId(node));
        q.setParam(QStringLiteral("SHOWDELETED"), int(AppParam.ShowDelGoods));
        const db::ResultSet rows = q.fetchAll();
        const int id = rows.column(QStringLiteral("VID"));
        const int name = rows.column(QStringLiteral("VGROUPNAME"));
        const int children = rows.column(QStringLiteral("VHAVECHILD"));
        const int state = rows.column(QStringLiteral("VSTATE"));
        for (const auto &row : rows.rows) {
            auto *child = new QTreeWidgetItem(node, QStringList{row.at(name).toString()});
            child->setData(0, kIdRole, row.at(id).toInt());
            setNodeImage(child, row.at(state).toInt() != 0 ? giDeleted : giActive);
            // A group that has subgroups shows the opening sign though its children are not read
            // yet; without it the user could not open the node and start that read.
            child->setChildIndicatorPolicy(row.at(children).toInt() == 1
                                               ? QTreeWidgetItem::ShowIndicator
                                               : QTreeWidgetItem::DontShowIndicatorWhenChildless);
        }
        node->setData(0, kLoadedRole, true);
    });
}

void TfrmGoods::TreeViewChange(QTreeWidgetItem *node)
{
    // Until SetDocumParam has stored a type, a selection lists nothing, because readGoods depends
    // on the type for the availability filter.
    if (FDocumParam.DocumType == dtNone || !node)
        return;
    const bool below = node != rootNode();
    acEditGroup->setEnabled(below);
    acDelGroup->setEnabled(below);
    LoadGoods(groupId(node), QString());
}

bool TfrmGoods::canDropGroupOn(const QTreeWidgetItem *moved, const QTreeWidgetItem *target) const
{
    if (moved == rootNode())
        return false;
    // Walks from the target up to the root looking for the moved node: dropping a group on its own
    // grandchild meets it after two steps and is refused, which keeps the tree free of loops.
    return canDropGroup(moved, target, [](const QTreeWidgetItem *n) { return n->parent(); });
}

// Writes one change of a group: act 0 creates, 1 renames, 2 deletes or restores, 3 moves. Returns
// the new number for act 0, 0 for another success and -1 when nothing was committed, so callers
// test for a negative result, or for one not above 0 when creating.
int TfrmGoods::EditGroup(int act, int id, int parent, const QString &name)
{
    int newId = 0;
    const bool committed = gateWrite([&] {
        db::Statement &st = session_.sqlWriting();
        st.setSql(store::callText(store::Call::EditGroup));
        st.setParam(QStringLiteral("VIN_ACT"), act);
        st.setParam(QStringLiteral("VIN_ID"), id);
        st.setParam(QStringLiteral("VIN_IDPARENT"), parent);
        st.setParam(QStringLiteral("VIN_GROUPNAME"), name);
        st.execute();
        if (act == 0)
            newId = st.value(QStringLiteral("VID")).toInt();
        st.close();
    });
    // Success is what was committed, not what the statement returned before the commit.
    if (!committed)
        return -1;
    return act == 0 ? newId : 0;
}

void TfrmGoods::acNewGroupExecute()
{
    QTreeWidgetItem *node = TreeView->currentItem() ? TreeView->currentItem() : rootNode();
    if (catalogueBlocked(acNewGroup) || !node)
        return;
    const std::optional<QString> name =
        widgets::dialogs().inputBox(s("Создать новый каталог"), s("Наименование:"), QString());
    if (!name)
        return;
    const int id = EditGroup(0, -1, groupId(node), *name);
    if (id <= 0)
        return;
    // If the children were read before, the new node is added by hand, since a second read would
    // append the others again.
    if (node->data(0, kLoadedRole).toBool()) {
        auto *child = new QTreeWidgetItem(node, QStringList{*name});
        child->setData(0, kIdRole, id);
        setNodeImage(child, giActive);
    } else {
        LoadGroups(node); // never read yet: the first read brings the new group with the others
    }
    node->setExpanded(true);
    ShowStatus(s("Каталог ") + quoted(*name) + s(" успешно создан!"), 0);
}

void TfrmGoods::acEditGroupExecute()
{
    QTreeWidgetItem *node = TreeView->currentItem();
    if (catalogueBlocked(acEditGroup) || !node || node == rootNode())
        return;
    const std::optional<QString> name =
        widgets::dialogs().inputBox(s("Переименовать каталог"), s("Наименование:"), node->text(0));
    // A cancelled box and a failed write both leave the node's text as it was.
    if (!name || EditGroup(1, groupId(node), 0, *name) < 0)
        return;
    node->setText(0, *name);
    ShowStatus(s("Каталог ") + quoted(*name) + s(" успешно переименован!"), 0);
}

void TfrmGoods::acDelGroupExecute()
{
    QTreeWidgetItem *node = TreeView->currentItem();
    if (catalogueBlocked(acDelGroup) || !node || node == rootNode())
        return;
    const QString name = node->text(0);
    const bool deleted = groupDeleted(node);
    // Restoring needs no confirmation, deleting does. Both send act 2, and the node's image is
    // swapped after the commit.
    if (!deleted && !widgets::dialogs().question(s("Удалить каталог"),
                                                 s("Вы действительно хотите удалить каталог ") + quoted(name) +
                                                     s(" ?")))
        return;
    if (EditGroup(2, groupId(node), 0, name) < 0)
        return;
    setNodeImage(node, deleted ? giActive : giDeleted);
    ShowStatus(s("Каталог ") + quoted(name) + (deleted ? s(" успешно восстановлен!") : s(" успешно удалён!")), 0);
}

bool TfrmGoods::dropGroup(QTreeWidgetItem *moved, QTreeWidgetItem *target)
{
    if (!canDropGroupOn(moved, target))
        return false;
    // The names are copied first because the moved node may be deleted below, before the status
    // text is made.
    const QString movedName = moved->text(0), targetName = target->text(0);
    if (!widgets::dialogs().question(s("Переместить каталог"), s("Переместить каталог ") + quoted(movedName) +
                                                                   s(" в ") + quoted(targetName) + s(" ?")))
        return false;
    if (EditGroup(3, groupId(moved), groupId(target), QStringLiteral("DirName")) < 0)
        return false;
    QTreeWidgetItem *from = moved->parent();
    // Taken before the node leaves its parent, as removing the current node makes the tree choose
    // another one.
    const bool wasCurrent = TreeView->currentItem() == moved;
    // Taking the node out passes its ownership here. It then goes either to the target, or is
    // deleted when the target's children have not been read, since adding it there would show it
    // twice after that read.
    from->takeChild(from->indexOfChild(moved));
    if (target->data(0, kLoadedRole).toBool())
        target->addChild(moved);
    else
        delete moved; // the target's first read brings it
    // The target has a child now, so it must show the opening sign even if it had none before.
    target->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    if (wasCurrent)
        TreeView->setCurrentItem(target);
    ShowStatus(s("Каталог ") + quoted(movedName) + s(" перемещён в ") + quoted(targetName), 0);
    return true;
}

// ---- the goods list ------------------------------------------------------------------

int TfrmGoods::currentGoodsRow() const
{
    // The grid's row is checked against the list, so callers get a usable row or -1 and nothing
    // else.
    const int row = grdGoods->currentRow();
    return row >= 0 && row < cdsGoods->rowCount() ? row : -1;
}

void TfrmGoods::setFindImage(int image)
{
    // The number may come from the settings, so anything that is not one of the known modes falls
    // back to automatic.
    findImage_ = image == fiBarCode || image == fiCode || image == fiName || image == fiArticle ? image : fiAuto;
    for (QAction *a : pmFind->actions())
        if (a->data().toInt() == findImage_)
            btnFindMode->setToolTip(a->text());
}

void TfrmGoods::runFind()
{
    if (catalogueBlocked(acFindItem))
        return;
    const QString text = edFindItem->text();
    if (text.isEmpty())
        return;
    LoadGoods(findCode(findImage_, text), text);
}

bool TfrmGoods::readGoods(int code, const QString &text)
{
    // Code and text are kept so that rereadGoodsOnRow can repeat the same list, and so that
    // goodsMoved can tell a group's list (0 or more) from a find (negative).
    goodsCode_ = code;
    goodsText_ = text;
    return goodsSteps_->read([&] {
        db::Query &q = *qryGoods_;
        // A scan uses a different call and its own loader; the ordinary way takes the first rows
        // at once and leaves the rest to the steps.
        q.setSql(store::callText(scanning_ ? store::Call::GoodsWithLots : store::Call::Goods));
        q.setParam(QStringLiteral("VIN_SHOWDEL"), int(AppParam.ShowDelGoods));
        q.setParam(QStringLiteral("VIN_CURRID"), code);
        // The filter is 0 for the catalogue, a supply and a return, and 1 for the others, price
        // labels included.
        q.setParam(QStringLiteral("VIN_AVAILABLE"),
                   FDocumParam.DocumType != dtCatalog && !IsIncoming(FDocumParam.DocumType) ? 1 : 0);
        q.setParam(QStringLiteral("VIN_FINDTEXT"), text);
        if (scanning_)
            loadScannedGoods(q);
        else
            cdsGoods->loadFirst(q, kGoodsFirstRows);
    });
}

void TfrmGoods::rereadGoodsOnRow()
{
    // The item's number is noted before loading stops, since the row may hold another item after
    // the new read. If the item is gone, or none was current, the cursor goes to the first row.
    const int row = currentGoodsRow();
    const int id = row >= 0 ? cdsGoods->value(row, QStringLiteral("VID")).toInt() : -1;
    cdsGoods->stopLoading();
    if (readGoods(goodsCode_, goodsText_) && (id < 0 || !selectGoods(id)) && cdsGoods->rowCount() > 0)
        grdGoods->setCurrentRow(0);
}

bool TfrmGoods::LoadRestOfGoods()
{
    return goodsSteps_->loadRest();
}

bool TfrmGoods::goodsLoading() const
{
    return goodsSteps_->incomplete();
}

bool TfrmGoods::selectGoods(int id)
{
    const int row = goodsSteps_->find(QStringLiteral("VID"), id);
    if (row >= 0)
        grdGoods->setCurrentRow(row);
    return row >= 0;
}

bool TfrmGoods::catalogueBlocked(const QAction *action) const
{
    // Their shortcuts belong to the window: with the catalogue hidden (an
    // executed document, view mode) they must not act on what is not shown.
    return hidden_ || ActionBlocked(action);
}

void TfrmGoods::acGoodsRefreshExecute()
{
    if (catalogueBlocked(acGoodsRefresh))
        return;
    const int row = currentGoodsRow();
    const int id = row >= 0 ? cdsGoods->value(row, QStringLiteral("VID")).toInt() : -1;
    // Lists the tree's current group, so a refresh after a find leaves the results and returns to
    // the group. The item chosen before is selected again if it is listed there.
    TreeViewChange(TreeView->currentItem());
    if (id >= 0)
        selectGoods(id);
}

// Fills the list for a group or a find and acts on the outcome. A code of 0 or more is a group
// number, a negative one a find mode. Returns -1 when the read failed, otherwise the number of
// rows read so far, which may be less than the whole list.
int TfrmGoods::LoadGoods(int code, const QString &text)
{
    if (!readGoods(code, text))
        return -1;
    const int rows = cdsGoods->rowCount();
    if (rows > 0)
        grdGoods->setCurrentRow(0);
    if (code >= 0) {
        // A find without rows disabled them: a group's items are taken again.
        SetItemActionsDisabled(false);
        return rows;
    }
    if (rows == 0) {
        SetItemActionsDisabled(true);
        ShowStatus(s("Товар не найден: \"") + text + s("\""), 0);
        QApplication::beep();
    } else if (rows == 1) {
        SetItemActionsDisabled(false);
        if (code == fcCode || code == fcName)
            edFindItem->clear();
        addFoundItem();
    } else {
        SetItemActionsDisabled(false);
        edFindItem->clear();
        // With several matches the focus moves to the list, where the user picks one and Enter
        // hands it on.
        grdGoods->view()->setFocus();
    }
    return rows;
}

// An empty text means goods may be added. The same range test as in typeSetup lets the catalogue
// and price labels through, as they hold no document that could refuse.
QString TfrmGoods::goodsRefusal() const
{
    if (FDocumParam.DocumType < dtSupply || FDocumParam.DocumType > dtSample)
        return {};
    switch (FDocumParam.DocumState) {
    case dsDeleted:
        return s("Документ удалён: добавить в него товар нельзя!");
    case dsNone:
    case dsNew:
        return s("Документ не создан: добавить в него товар нельзя!");
    case dsSaved:
    case dsApproved: // executed: a scan only finds the item
        break;
    }
    return {};
}

// Hands the current row on by triggering the add action that fits the window. True says that the
// action was triggered, not that a position was written.
bool TfrmGoods::addFoundItem()
{
    if (const QString why = goodsRefusal(); !why.isEmpty()) {
        ShowStatus(why, 255);
        return false;
    }
    QAction *a = FDocumParam.DocumType == dtPrintLabel ? acAddToList : acAddToDocum;
    if (ActionBlocked(a))
        return false;
    a->trigger();
    return true;
}

void TfrmGoods::GetBarCode(const QString &barCode)
{
    // Refused before the find: the database would refuse the position anyway.
    if (const QString why = goodsRefusal(); !why.isEmpty()) {
        ShowStatus(why, 255);
        QApplication::beep();
        return;
    }
    // A scale label is looked up by the item code inside it: 2100005015004 with five code digits
    // becomes a find for code 5, while the parsed weight or price waits in scannedLabel_. Any
    // other barcode is searched as it is.
    scannedLabel_ = parseScaleLabel(scaleLabels(), barCode);
    // Stays set for the whole of LoadGoods, because a single match triggers the add action from
    // inside that call. It also makes readGoods use the call for scans, and is dropped right after
    // so that ordinary lists do not.
    scanning_ = true;
    if (scannedLabel_)
        LoadGoods(fcCode, QString::number(scannedLabel_->goodsId));
    else
        LoadGoods(fcBarCode, barCode);
    scanning_ = false;
}

void TfrmGoods::SetItemActionsDisabled(bool flag)
{
    for (QAction *a : {acCopyItem, acEditItem, acDelItem, acCopyText, acAddToList})
        a->setEnabled(!flag);
    // Adding to the document needs both an item in the list and a document that can take it, so
    // this action is set apart from the others.
    acAddToDocum->setEnabled(!flag && goodsRefusal().isEmpty());
}

namespace {

// What the card wrote, as the list shows it read back: positions and labels
// made from the row copy its texts.
widgets::TListModel::Row cardValues(const TGoodsParam &p)
{
    // The procedure keeps a blank barcode or article as none.
    const auto code = [](const QString &text) {
        const QString trimmed = text.trimmed();
        return trimmed.isEmpty() ? db::Value() : db::Value(trimmed);
    };
    // Unit and warranty go in as names, not numbers, as the list holds them; acCopyItemExecute
    // turns the names back into numbers.
    return {{QStringLiteral("VGOODSNAME"), p.Name},
            {QStringLiteral("VBARCODE"), code(p.BarCode)},
            {QStringLiteral("VARTICLE"), code(p.Article)},
            {QStringLiteral("VCOMMENT"), p.Comment},
            {QStringLiteral("VUNIT"), GetListName(UnitsList(), p.UnitsNo)},
            {QStringLiteral("VWARRANTY"), GetListName(WarrantyList(), p.WarrantyNo)},
            {QStringLiteral("VPRINT"), p.Printing ? 1 : 0}};
}

} // namespace

void TfrmGoods::appendItem(int row, int id, int type, const TGoodsParam &p, bool insert)
{
    // The new row is made from the card without reading the list again. It carries no stock or
    // price until the next read.
    widgets::TListModel::Row values{
        {QStringLiteral("VID"), id}, {QStringLiteral("VTYPE"), type}, {QStringLiteral("VSTATE"), 0}};
    for (auto &value : cardValues(p))
        values.push_back(std::move(value));
    if (!insert || row < 0)
        LoadRestOfGoods(); // a new row goes after the last
    const int at = insert && row >= 0 ? cdsGoods->insert(row, values) : cdsGoods->append(values);
    grdGoods->setCurrentRow(at);
    SetItemActionsDisabled(false);
    ShowStatus(s("Позиция ") + quoted(p.Name) + s(" успешно создана!"), 0);
}

// Writes one change of an item: act 0 creates, 1 changes the card, 2 sets the deleted state, 3
// moves it to the group in parent. A negative id asks for the new number to be returned; otherwise
// success is 0. A change that was not committed gives -1.
int TfrmGoods::EditGoods(int act, int id, int parent, int type, int state, const TGoodsParam &param)
{
    int newId = 0;
    const bool committed = gateWrite([&] {
        db::Statement &st = session_.sqlWriting();
        st.setSql(store::callText(store::Call::EditGoods));
        // The card's fields are sent for creating and changing only; the other acts send blanks,
        // and a move adds just the name. That is why deleting and moving can pass a TGoodsParam
        // with little in it.
        const bool card = act == 0 || act == 1;
        st.setParam(QStringLiteral("VIN_ACT"), act);
        st.setParam(QStringLiteral("VIN_ID"), id);
        st.setParam(QStringLiteral("VIN_IDPARENT"), parent);
        st.setParam(QStringLiteral("VIN_TYPE"), type);
        st.setParam(QStringLiteral("VIN_STATE"), state);
        st.setParam(QStringLiteral("VIN_GOODSNAME"), card || act == 3 ? param.Name : QString());
        st.setParam(QStringLiteral("VIN_UNIT"), card ? param.UnitsNo : 0);
        st.setParam(QStringLiteral("VIN_BARCODE"), card ? param.BarCode : QString());
        st.setParam(QStringLiteral("VIN_WARRANTY"), card ? param.WarrantyNo : 0);
        st.setParam(QStringLiteral("VIN_PRINT"), card && param.Printing ? 1 : 0);
        st.setParam(QStringLiteral("VIN_ARTICLE"), card ? param.Article : QString());
        st.setParam(QStringLiteral("VIN_COMMENT"), card ? param.Comment : QString());
        st.execute();
        if (id < 0)
            newId = st.value(QStringLiteral("VID")).toInt();
        st.close();
    });
    if (!committed)
        return -1;
    return id < 0 ? newId : 0;
}

void TfrmGoods::newItem(int type)
{
    if (catalogueBlocked(type == store::kService ? acNewService : acNewItem))
        return;
    TGoodsParam p;
    p.UnitsNo = AppParam.DefUnits;
    p.WarrantyNo = AppParam.DefWarranty;
    p.State = 0;
    p.Printing = true;
    const QString caption = type == store::kService ? s("Создать новую услугу ") : s("Создать новую позицию ");
    if (TfrmGoodsEditor::Modal(caption, p, this) != QDialog::Accepted)
        return;
    // The item goes into the tree's selected group, also when the list is showing the results of a
    // find.
    const int id = EditGoods(0, -1, groupId(TreeView->currentItem()), type, 0, p);
    if (id > 0)
        appendItem(-1, id, type, p, false);
}

void TfrmGoods::acCopyItemExecute()
{
    const int row = currentGoodsRow();
    if (catalogueBlocked(acCopyItem) || row < 0)
        return;
    const int type = cdsGoods->value(row, QStringLiteral("VTYPE")).toInt();
    // Packs and templates come into being by executing their own documents, so copying the list
    // row is refused for both.
    if (type == store::kPackItem) {
        widgets::dialogs().information(s("Скопировать позицию"),
                                       s("Нельзя скопировать комплект.\r Для создания комплектов используйте "
                                         "документ \"Комплектация\""));
        return;
    }
    if (type == store::kTemplate) {
        widgets::dialogs().information(s("Скопировать позицию"),
                                       s("Копирование шаблона запрещено.\r Для создания шаблона используйте "
                                         "документ \"Шаблон товаров\""));
        return;
    }
    // The unit and warranty names are looked up in these lists, so the loading call has to come
    // before the lookups.
    LoadUnitsLists(false);
    TGoodsParam p;
    // Name, unit, warranty and the print mark are copied. Barcode, article and comment are left
    // for the user to enter in the editor.
    p.Name = cdsGoods->value(row, QStringLiteral("VGOODSNAME")).toString();
    p.UnitsNo = GetListID(UnitsList(), cdsGoods->value(row, QStringLiteral("VUNIT")).toString());
    p.WarrantyNo = GetListID(WarrantyList(), cdsGoods->value(row, QStringLiteral("VWARRANTY")).toString());
    p.Printing = cdsGoods->value(row, QStringLiteral("VPRINT")).toInt() == 1;
    if (TfrmGoodsEditor::Modal(s("Создать новую позицию "), p, this) != QDialog::Accepted)
        return;
    const int id = EditGoods(0, -1, groupId(TreeView->currentItem()), type, 0, p);
    // A copy is inserted at the row it was made from, unlike a new item, which goes to the end.
    if (id > 0)
        appendItem(row, id, type, p, true);
}

void TfrmGoods::acEditItemExecute()
{
    const int row = currentGoodsRow();
    if (catalogueBlocked(acEditItem) || row < 0)
        return;
    const int id = cdsGoods->value(row, QStringLiteral("VID")).toInt();
    TGoodsParam p;
    p.State = std::int8_t(cdsGoods->value(row, QStringLiteral("VSTATE")).toInt());
    // The card is read from the database, not taken from the row: the editor needs the unit and
    // warranty numbers, while the row has their names. Missing numbers become 0.
    const bool read = gateWrite([&] {
        db::Statement &st = session_.sqlWriting();
        st.setSql(store::callText(store::Call::GoodsParam));
        st.setParam(QStringLiteral("VIN_CURRID"), id);
        st.execute();
        p.Name = st.value(QStringLiteral("VGOODSNAME")).toString();
        p.BarCode = st.value(QStringLiteral("VBARCODE")).toString();
        p.UnitsNo = st.value(QStringLiteral("VUNIT")).isNull() ? 0 : st.value(QStringLiteral("VUNIT")).toInt();
        p.WarrantyNo =
            st.value(QStringLiteral("VWARRANTY")).isNull() ? 0 : st.value(QStringLiteral("VWARRANTY")).toInt();
        p.Printing = !st.value(QStringLiteral("VPRINT")).isNull() && st.value(QStringLiteral("VPRINT")).toInt() == 1;
        p.Article = st.value(QStringLiteral("VARTICLE")).toString();
        p.Comment = st.value(QStringLiteral("VCOMMENT")).toString();
        st.close();
    });
    if (!read)
        return;
    if (TfrmGoodsEditor::Modal(s("Редактировать текущую позицию "), p, this) != QDialog::Accepted)
        return;
    if (EditGoods(1, id, 0, -1, p.State, p) < 0)
        return;
    // The row is brought up to date from the card, which saves a new read and keeps the user's
    // place in the list.
    for (const auto &[field, value] : cardValues(p))
        cdsGoods->setValue(row, field, value);
    ShowStatus(s("Позиция ") + quoted(p.Name) + s(" успешно изменена!"), 0);
}

// Takes a pack apart. The catalogue passes document 0, as it has none. With act 1 the positions
// are read again, and the result is then that of the reading, so false may also mean that the pack
// is gone but the grid was not refreshed.
bool TfrmGoods::DelPack(int act, qint64 packId)
{
    const bool ok = gateWrite([&] {
        db::Statement &st = session_.sqlWriting();
        st.setSql(store::callText(store::Call::DelPack));
        st.setParam(QStringLiteral("VIN_PACKID"), packId);
        st.setParam(QStringLiteral("VIN_ACT"), act);
        st.setParam(QStringLiteral("VIN_DOCID"), FDocumParam.DocumType == dtCatalog ? 0 : FDocumParam.DocumID);
        st.setParam(QStringLiteral("VIN_DOCTYPE"), DocumTypeCode(FDocumParam.DocumType));
        st.execute();
        st.close();
    });
    if (ok && act == 1)
        return LoadContent();
    return ok;
}

void TfrmGoods::acDelItemExecute()
{
    const int row = currentGoodsRow();
    if (catalogueBlocked(acDelItem) || row < 0)
        return;
    const int id = cdsGoods->value(row, QStringLiteral("VID")).toInt();
    const int type = cdsGoods->value(row, QStringLiteral("VTYPE")).toInt();
    const bool deleted = cdsGoods->value(row, QStringLiteral("VSTATE")).toInt() != store::kGoodsActive;
    TGoodsParam p;
    p.Name = cdsGoods->value(row, QStringLiteral("VGOODSNAME")).toString();
    auto &d = widgets::dialogs();
    if (type == store::kPackItem) {
        if (deleted) {
            d.information(s("Удалить комплект"), s("Удалённый комлект восстановлению не подлежит!"));
            return;
        }
        // Two questions, because a pack cannot be restored: the goods in it return to stock.
        if (!d.question(s("Удалить комплект"), s("Вы действительно хотите удалить комплект товаров?")) ||
            !d.question(s("Удалить комплект"),
                        s("Комплект будет расформирован, а товар возвращен на склад.\rВы желаете продолжить?")))
            return;
        if (!DelPack(0, cdsGoods->value(row, QStringLiteral("VPACKID")).toInt64())) {
            ShowStatus(s("Ошибка при расформировании комплекта!"), 255);
            return;
        }
        // Shown at once without a new read: the row gets the deleted state, and its amount is set
        // as text because that field is a text field.
        cdsGoods->setValue(row, QStringLiteral("VSTATE"), 1);
        cdsGoods->setValue(row, QStringLiteral("VAMOUNT"), QStringLiteral("0"));
        ShowStatus(s("Комплект успешно расформирован!"), 0);
        return;
    }
    if (!deleted && !d.question(s("Удалить(скрыть) позицию"), s("Вы действительно хотите удалить(скрыть) позицию ") +
                                                                 quoted(p.Name) + s(" ?")))
        return;
    // The new state is the opposite of the old one, so the same command deletes and restores; only
    // deleting asks first.
    if (EditGoods(2, id, 0, type, deleted ? 0 : 1, p) < 0)
        return;
    cdsGoods->setValue(row, QStringLiteral("VSTATE"), deleted ? 0 : 1);
    ShowStatus(s("Позиция ") + quoted(p.Name) + (deleted ? s(" успешно восстановлена!") : s(" успешно удалена(скрыта)!")),
               0);
}

void TfrmGoods::acCopyTextExecute()
{
    const int row = currentGoodsRow();
    if (catalogueBlocked(acCopyText) || row < 0)
        return;
    QApplication::clipboard()->setText(cdsGoods->value(row, QStringLiteral("VGOODSNAME")).toString());
}

// Moves an item to the group it was dropped on. Number and name come from the drag data and not
// from this window's list, since the drag may have begun in another goods window.
bool TfrmGoods::dropGoods(const DraggedItem &item, QTreeWidgetItem *target)
{
    if (!target || item.id <= 0)
        return false;
    TGoodsParam p;
    p.Name = item.name;
    if (EditGoods(3, item.id, groupId(target), -2, 0, p) < 0)
        return false;
    // The window it was dragged from, and any other listing its old group, lists it no more.
    for (TfrmGoods *w : openWindows())
        w->goodsMoved(item.id, groupId(target));
    ShowStatus(s("Позиция ") + quoted(p.Name) + s(" перенесена в ") + quoted(target->text(0)), 0);
    return true;
}

void TfrmGoods::goodsMoved(int id, int group)
{
    // A find's results still hold it; so does the group it came to.
    if (goodsCode_ < 0 || goodsCode_ == group)
        return;
    const int row = cdsGoods->find(QStringLiteral("VID"), id);
    if (row >= 0)
        cdsGoods->remove(row);
}

QString TfrmGoods::goodsItemMime()
{
    return QStringLiteral("application/x-velmar-goods-item");
}

// The caller must take the returned object over; QDrag does so in setMimeData. For a row outside
// the list it is empty, and the tree then refuses the drag for lack of a known format.
QMimeData *TfrmGoods::goodsDragData(int row) const
{
    auto *mime = new QMimeData;
    if (row < 0 || row >= cdsGoods->rowCount())
        return mime;
    const QJsonObject item{{QStringLiteral("id"), cdsGoods->value(row, QStringLiteral("VID")).toInt()},
                           {QStringLiteral("name"), cdsGoods->value(row, QStringLiteral("VGOODSNAME")).toString()}};
    mime->setData(kGoodsItemMime, QJsonDocument(item).toJson(QJsonDocument::Compact));
    return mime;
}

std::optional<TfrmGoods::DraggedItem> TfrmGoods::draggedItem(const QMimeData *mime)
{
    if (!mime || !mime->hasFormat(kGoodsItemMime))
        return std::nullopt;
    // Data that does not parse gives an empty object and so number 0, which the test below turns
    // into no item.
    const QJsonObject o = QJsonDocument::fromJson(mime->data(kGoodsItemMime)).object();
    DraggedItem item{o.value(QStringLiteral("id")).toInt(), o.value(QStringLiteral("name")).toString()};
    if (item.id <= 0)
        return std::nullopt;
    return item;
}

bool TfrmGoods::eventFilter(QObject *watched, QEvent *event)
{
    // The content handlers see the event first, and what they take does not reach the drag and key
    // handling below.
    if (contentEvent(watched, event))
        return true;
    if (watched == grdGoods->view()->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto *e = static_cast<QMouseEvent *>(event);
            // Remembers where a left press began; the point (-1, -1) stands for no drag under way,
            // which is also what another button sets.
            dragStart_ = e->button() == Qt::LeftButton ? e->position().toPoint() : QPoint(-1, -1);
        } else if (event->type() == QEvent::MouseMove) {
            auto *e = static_cast<QMouseEvent *>(event);
            // The row is taken at the point of the press, not under the moving pointer, so a quick
            // movement still drags the item first clicked.
            const int row = grdGoods->view()->rowAt(int(dragStart_.y()));
            if ((e->buttons() & Qt::LeftButton) && dragStart_.x() >= 0 && row >= 0 &&
                (e->position().toPoint() - dragStart_).manhattanLength() >= 10) {
                // Cleared before exec, which runs its own event loop: moves arriving in it or
                // after it must not start a second drag.
                dragStart_ = QPoint(-1, -1);
                auto *drag = new QDrag(this);
                drag->setMimeData(goodsDragData(row));
                drag->exec(Qt::MoveAction);
                return true;
            }
        }
    } else if (watched == grdGoods->view() && event->type() == QEvent::KeyPress) {
        auto *e = static_cast<QKeyEvent *>(event);
        if (e->modifiers() == Qt::ControlModifier && e->key() == Qt::Key_Left) {
            TreeView->setFocus();
            return true;
        }
        if (e->modifiers() == Qt::ControlModifier && e->key() == Qt::Key_Down) {
            grdDocum->view()->setFocus();
            return true;
        }
        if (e->matches(QKeySequence::Paste) && !QApplication::clipboard()->text().isEmpty()) {
            acNewItem->trigger();
            return true;
        }
    } else if (watched == TreeView && event->type() == QEvent::KeyPress) {
        auto *e = static_cast<QKeyEvent *>(event);
        if (e->modifiers() == Qt::ControlModifier && e->key() == Qt::Key_Right) {
            grdGoods->view()->setFocus();
            return true;
        }
        if (e->modifiers() == Qt::ControlModifier && e->key() == Qt::Key_Down) {
            grdDocum->view()->setFocus();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- parameters ------------------------------------------------------------------

void TfrmGoods::applyTypeSetup(const TDocumParam &value)
{
    const TDocumType type = value.DocumType;
    const TypeSetup setup = typeSetup(type, value.SettlementType);
    setWindowIcon(icon(QLatin1String(typePicture(type))));
    // FDocumParam still holds the old parameters here. The test on both keeps the action hidden
    // once approvedLayout has hidden it for an executed document.
    if (FDocumParam.DocumState != dsApproved && value.DocumState != dsApproved)
        acAddToDocum->setVisible(setup.documentWindow);
    cboSettlement->setVisible(setup.settlementShown);
    // Columns are matched by field name, so their order may change. The position and lot numbers
    // stay hidden for all types, the others as typeSetup says.
    for (int i = 0; i < grdDocum->columnCount(); ++i) {
        const QString field = grdDocum->column(i).field;
        grdDocum->setColumnVisible(i, field != QLatin1String("VID") && field != QLatin1String("VSTOREID") &&
                                          !setup.hiddenColumns.contains(field));
    }
    btnDiscount->setVisible(type == dtSale && session_.DBParam.Discount > 0);
    const bool catalogue = type == dtCatalog;
    const bool labels = type == dtPrintLabel;
    btnImptExpt->setVisible(!catalogue && !labels);
    pnDocum->setVisible(!catalogue);
    pnHeader->setVisible(!catalogue && !labels);
    if (labels) {
        acEditRecord->setVisible(false);
        acDelRecord->setVisible(false);
        acAddToList->setVisible(true);
        acDelFromList->setVisible(true);
        btnExecDocum->setVisible(false);
        bvlExecDocum->setVisible(false);
        setupLabelGrid();
    }
    if (catalogue || labels || value.DocumState == dsNone)
        acExecDocum->setEnabled(false);
}

void TfrmGoods::fillPrintForms(const TDocumParam &value)
{
    const TypeSetup setup = typeSetup(value.DocumType, value.SettlementType);
    const int def = defaultBlankIndex(setup.defaultBlank, AppParam);
    acPrint->setEnabled(value.DocumType != dtCatalog);
    const QSignalBlocker block(cboPrint);
    cboPrint->clear();
    // Each entry carries its position in the catalogue of forms, and that is what the default is
    // searched by, not its place in this box.
    for (const PrintFormItem &item : printFormItems(Blanks(), setup.forms, def))
        cboPrint->addItem(item.text, item.blankIndex);
    // Without a default nothing is chosen (the combo would take its first item).
    cboPrint->setCurrentIndex(cboPrint->findData(def));
}

// Asks the database for a new document. Number and state are changed in the caller's value only
// after the commit, so a failure leaves it as it was and the caller can tell the two cases apart.
bool TfrmGoods::CreateDocument(TDocumParam &value)
{
    qint64 id = 0;
    const bool committed = gateWrite([&] {
        db::Statement &st = session_.sqlWriting();
        st.setSql(store::callText(store::Call::NewDoc));
        st.setParam(QStringLiteral("VIN_TYPE"), DocumTypeCode(value.DocumType));
        st.setParam(QStringLiteral("VIN_USER"), session_.DBParam.UserID);
        st.execute();
        id = st.value(QStringLiteral("VNEWID")).toInt64();
        st.close();
    });
    if (!committed || id <= 0)
        return false;
    value.DocumID = id;
    value.DocumState = dsSaved;
    return true;
}

// Turns the window into a plain view of an executed document. SetDocumParam runs this once and
// afterwards just hides the goods again.
void TfrmGoods::approvedLayout()
{
    HideGoods(true);
    btnExecDocum->setVisible(false);
    bvlExecDocum->setVisible(false);
    btnHideGoods->setVisible(false);
    pnHeader->setEnabled(false);
    cboSettlement->setEnabled(false);
    btnDiscount->setEnabled(false);
    gboDiscount->setEnabled(false);
    for (QAction *a : {acPerson, acAddToDocum, acEditRecord, acDelRecord})
        a->setVisible(false);
    acExecDocum->setEnabled(false);
    approvedLaidOut_ = true;
}

// Applies a document to the window: type layout, state, positions, header and goods list, in that
// order. It is called when the window opens, after a settlement change and after execution, so it
// has to work on a window already filled. The parameter is a copy, which CreateDocument may change
// before it is stored.
void TfrmGoods::SetDocumParam(TDocumParam Value)
{
    const TDocumParam stored = FDocumParam;
    const bool wasApplied = paramsApplied_;
    // Set ahead of everything else, because LoadContent runs below while FDocumParam still
    // describes the previous document.
    contentDocumId_ = Value.DocumID;
    applyTypeSetup(Value);
    fillPrintForms(Value);

    QString caption = DocumTypeName(Value.DocumType);
    const QString number = s(" №") + QString::number(Value.DocumID);
    switch (Value.DocumState) {
    case dsNone:
        break;
    case dsNew:
        if (CreateDocument(Value)) {
            createdHere_ = true;
            // The copy now has a number and the state dsSaved, so this second pass takes the
            // dsSaved branch and does not come back here.
            SetDocumParam(Value);
            return;
        }
        // No document: the window stays empty; a new one is made only when asked for again.
        Value.DocumState = dsNone;
        Value.DocumID = 0;
        pnHeader->setEnabled(false);
        pnDocum->setEnabled(false);
        acExecDocum->setEnabled(false);
        acPrint->setEnabled(false);
        break;
    case dsSaved:
        caption += number;
        LoadContent();
        break;
    case dsDeleted:
        caption += number + s(" - Удалён");
        LoadContent();
        break;
    case dsApproved:
        caption += number + s(" - Оформлен");
        // When a saved document has just been executed, its positions are already in the grid and
        // are not read again.
        if (stored.DocumState != dsSaved)
            LoadContent();
        if (!approvedLaidOut_)
            approvedLayout();
        else
            HideGoods(true);
        break;
    }
    // The settlement suffix goes after the number and state, as in "Реализация товара №15 -
    // Оформлен - Наличный расчет" for an executed cash sale. The call also refills the box.
    caption += FillSettlement(Value.DocumState, Value.SettlementType);
    setWindowTitle(caption);

    // Execution changes neither person, date, comment nor the goods list, so for that step they
    // are left as the user sees them.
    const bool justExecuted = wasApplied && stored.DocumState == dsSaved && Value.DocumState == dsApproved;
    if (!justExecuted) {
        if (Value.DocumState == dsSaved)
            LoadPersons(Value.DocumType, true);
        else if (Value.DocumState == dsApproved)
            LoadPersons(Value.DocumType, false);
        {
            const QSignalBlocker block(cboPerson);
            // A counterparty not in the list gives -1, which leaves the box with no choice;
            // execution then asks for one.
            cboPerson->setCurrentIndex(cboPerson->findData(Value.PersonID));
        }
        DateTimePicker->setDate(Value.DocumDate.isValid() ? Value.DocumDate : QDate::currentDate());
        const QSignalBlocker block(edComment);
        edComment->setText(Value.DocumComment);
    }
    dateChanged_ = false;
    commentChanged_ = false;
    acExecDocum->setEnabled(Value.DocumState == dsSaved);

    // Stored before the goods are listed: TreeViewChange does nothing for dtNone, and readGoods
    // takes its filter from the type.
    FDocumParam = Value;
    paramsApplied_ = true;

    if (!justExecuted) {
        // Selecting the root fires the change signal, which lists the goods. With a node already
        // current no signal would come, so the list is asked for directly.
        if (!TreeView->currentItem())
            TreeView->setCurrentItem(rootNode()); // lists the root's goods
        else
            TreeViewChange(TreeView->currentItem());
    }
}

void TfrmGoods::HideGoods(bool HideGds)
{
    if (HideGds == hidden_)
        return;
    // Measured before anything is hidden, since the document panel then grows to fill the
    // splitter. On return, a splitter 700 high with 260 remembered is divided into 440 and 260.
    if (HideGds)
        rememberedDocumHeight_ = pnDocum->height();
    // catalogueBlocked reads this flag, so the catalogue's shortcuts stop working together with
    // its display.
    hidden_ = HideGds;
    TreeView->setVisible(!HideGds);
    tbManage->setVisible(!HideGds);
    grdGoods->setVisible(!HideGds);
    if (!HideGds && rememberedDocumHeight_ > 0)
        splDocum->setSizes({qMax(1, splDocum->height() - rememberedDocumHeight_), rememberedDocumHeight_});
    // The button's toggled signal calls this method, so it is silenced while the button is brought
    // in line with the state.
    const QSignalBlocker block(btnHideGoods);
    btnHideGoods->setChecked(HideGds);
}

bool TfrmGoods::LoadContent()
{
    return gateRead([&] {
        db::Query &q = session_.qryReading();
        q.close();
        q.setSql(store::callText(store::Call::Content));
        q.setParam(QStringLiteral("VIN_DOCID"), contentDocumId_);
        cdsDocum->load(q);
    });
}

// ---- header ----------------------------------------------------------------------

int TfrmGoods::selectedPersonId() const
{
    return cboPerson->currentIndex() < 0 ? 0 : cboPerson->currentData().toInt();
}

// Fills the box with the type's counterparties and leaves nothing chosen; the caller makes the
// choice. Types without a group or a default setting get an empty box.
void TfrmGoods::LoadPersons(TDocumType type, bool editable)
{
    const QSignalBlocker block(cboPerson);
    cboPerson->clear();
    const int group = DocumPersonGroup(type);
    std::int32_t *def = defaultPerson(type, AppParam);
    if (group < 0 || !def)
        return;
    gateRead([&] {
        db::Query &q = session_.qryReading();
        q.close();
        q.setSql(store::callText(store::Call::Persons));
        // For a document that can no longer be edited, deleted persons are listed regardless of
        // the setting, so that the stored one can still be shown.
        q.setParam(QStringLiteral("VIN_SHOWDELETED"), editable ? int(AppParam.ShowDelPerson) : 1);
        q.setParam(QStringLiteral("VIN_GROUP"), group);
        const db::ResultSet rows = q.fetchAll();
        const int id = rows.column(QStringLiteral("VID"));
        const int name = rows.column(QStringLiteral("VSHORTNAME"));
        for (const auto &row : rows.rows) {
            const int personId = row.at(id).toInt();
            cboPerson->addItem(personItemText(row.at(name).toString(), personId == *def), personId);
        }
    });
    cboPerson->setCurrentIndex(-1);
}

QString TfrmGoods::FillSettlement(TDocumState state, int settlementType)
{
    // Signals are held back while the box is refilled. A settlement type that is not listed leaves
    // the box without a choice and gives an empty suffix.
    const QSignalBlocker block(cboSettlement);
    cboSettlement->clear();
    const QList<SettlementItem> items = settlementItems(state, session_.DBParam);
    for (const SettlementItem &item : items)
        cboSettlement->addItem(item.caption, item.code);
    cboSettlement->setCurrentIndex(cboSettlement->findData(settlementType));
    return settlementSuffix(items, settlementType);
}

bool TfrmGoods::EditTitle(int act)
{
    return EditTitle(act, FDocumParam.SettlementType);
}

bool TfrmGoods::EditTitle(int act, std::int8_t settlement)
{
    if (!gateWrite([&] { writeTitle(act, settlement); }))
        return false;
    // Any saved title marks the document as used, and discardUnusedDocument then leaves it alone.
    headerSaved_ = true;
    return true;
}

// Sends the whole title whatever the act, taking person, date and comment from the controls. It
// opens no transaction itself, so it must run inside one of the write gates. The settlement type
// is a parameter because a new one is written before FDocumParam takes it over.
void TfrmGoods::writeTitle(int act, std::int8_t settlement)
{
    db::Statement &st = session_.sqlWriting();
    st.setSql(store::callText(store::Call::EditTitle));
    st.setParam(QStringLiteral("VIN_ACT"), act);
    st.setParam(QStringLiteral("VIN_ID"), FDocumParam.DocumID);
    st.setParam(QStringLiteral("VIN_DATE"), DateTimePicker->date());
    st.setParam(QStringLiteral("VIN_PERSON"), selectedPersonId());
    st.setParam(QStringLiteral("VIN_COMMENT"), edComment->text());
    st.setParam(QStringLiteral("VIN_STATE"), 0);
    st.setParam(QStringLiteral("VIN_SETTLEMENT"), int(settlement));
    st.execute();
    st.close();
}

void TfrmGoods::discardUnusedDocument()
{
    // A document made for a new-document command that nobody used would stay
    // in the journal as an empty one. The database erases it only while it is
    // untouched (no positions, payments, counterparty or comment).
    if (!createdHere_ || headerSaved_ || FDocumParam.DocumState != dsSaved || cdsDocum->rowCount() > 0)
        return;
    // Cleared before the attempt, so a failed one is not repeated if the window is closed again.
    createdHere_ = false;
    // The quiet gate is used here, and after a successful erase the state dsNone keeps later
    // handlers from writing to a document that is gone.
    if (gateWriteQuiet([&] { writeTitle(store::kTitleEraseUnused, FDocumParam.SettlementType); }))
        FDocumParam.DocumState = dsNone;
}

void TfrmGoods::cboPersonChange()
{
    if (FDocumParam.DocumState != dsSaved)
        return;
    // The stored parameters follow a saved choice, so that applying them again
    // (a settlement change) keeps the counterparty the user chose.
    if (EditTitle(0))
        FDocumParam.PersonID = selectedPersonId();
}

void TfrmGoods::edCommentExit()
{
    // The signal comes with Enter and with each loss of focus, so the flag prevents a write when
    // nothing was typed. It stays set after a failed write, and leaving the field again makes
    // another attempt.
    if (!commentChanged_ || FDocumParam.DocumState != dsSaved)
        return;
    if (!EditTitle(1))
        return;
    commentChanged_ = false;
    FDocumParam.DocumComment = edComment->text();
    ShowStatus(s("Комментарий сохранен..."), 0);
}

void TfrmGoods::cboSettlementChange()
{
    if (FDocumParam.DocumState != dsSaved)
        return;
    // A comment typed and not yet saved is saved first, or the new application would drop it.
    edCommentExit();
    TDocumParam value = FDocumParam;
    value.SettlementType =
        std::int8_t(cboSettlement->currentIndex() < 0 ? -1 : cboSettlement->currentData().toInt());
    // Saved first: the window shows (and executes by) what the database holds.
    if (!EditTitle(4, value.SettlementType)) {
        // The write failed, so the box goes back to the stored settlement type.
        const QSignalBlocker block(cboSettlement);
        cboSettlement->setCurrentIndex(cboSettlement->findData(int(FDocumParam.SettlementType)));
        return;
    }
    // The whole set of parameters is applied again because the settlement type also decides a
    // sale's print forms and the caption.
    SetDocumParam(value);
}

void TfrmGoods::updatePersonMenu()
{
    const bool any = cboPerson->currentIndex() >= 0;
    // The default is recognised by the star personItemText puts in front of the name, not by
    // comparing numbers with the setting.
    const bool isDefault = any && cboPerson->currentText().startsWith(QLatin1Char('*'));
    miSetDefault->setVisible(any && !isDefault);
    miClearDefault->setVisible(any && isDefault);
    const char *book = FDocumParam.DocumType == dtSupply ? "acSuppliers"
                       : (FDocumParam.DocumType == dtSale || FDocumParam.DocumType == dtReturn) ? "acBuyers"
                                                                                                : "acMyOrg";
    const QAction *main = mainAction(book);
    acPerson->setEnabled(main && main->isVisible());
}

void TfrmGoods::setDefaultPerson(bool set)
{
    std::int32_t *def = defaultPerson(FDocumParam.DocumType, AppParam);
    if (!def)
        return;
    // The list is read again just to move the star, so the choice is put back by its place. A
    // place beyond the end of the new list leaves nothing chosen.
    const int at = cboPerson->currentIndex();
    *def = set ? selectedPersonId() : 0;
    LoadPersons(FDocumParam.DocumType, true);
    const QSignalBlocker block(cboPerson);
    cboPerson->setCurrentIndex(at < cboPerson->count() ? at : -1);
}

// ---- execution -------------------------------------------------------------------

void TfrmGoods::SetBusy(bool busy)
{
    // Calls must come in pairs: Qt stacks override cursors, and the main window stays disabled
    // until the matching call. Each way out of acExecDocumExecute after the first call therefore
    // ends with SetBusy(false).
    QWidget *main = session_.frame() ? session_.frame()->mainWindow() : nullptr;
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (main)
            main->setEnabled(false);
        grdDocum->view()->setUpdatesEnabled(false);
    } else {
        grdDocum->view()->setUpdatesEnabled(true);
        if (main)
            main->setEnabled(true);
        QApplication::restoreOverrideCursor();
    }
}

// Checks the document from the cheapest test to the dearest and stops at the first refusal: state,
// positions, the user's consent, counterparty, number, comment, the new item's name, then each
// position. The database is asked to execute it after all of them have passed.
void TfrmGoods::acExecDocumExecute()
{
    if (FDocumParam.DocumState != dsSaved)
        return;
    auto &d = widgets::dialogs();
    if (cdsDocum->rowCount() == 0) {
        d.messageBox(s("Документ пуст"), s("Для оформления документа необходимо наличие хотя бы одной записи!"),
                     widgets::Icon::Information, {widgets::Button::Ok});
        return;
    }
    if (!d.question(s("Подтверждение"), s("Оформить документ?")))
        return;
    if (cboPerson->currentIndex() < 0) {
        d.messageBox(s("Подтверждение"), s("Необходимо указать котрагента!"), widgets::Icon::Warning,
                     {widgets::Button::Ok});
        cboPerson->setFocus();
        if (cboPerson->isVisible())
            cboPerson->showPopup();
        return;
    }
    if (FDocumParam.DocumID <= 0) {
        d.error(s("Операция прервана"), s("Документу не был присвоен номер!"));
        return;
    }
    if (commentRequired(FDocumParam.DocumType) && edComment->text().trimmed().isEmpty()) {
        ShowBalloon(s("Обязательное поле"), s("Необходимо указать комментарий!"), edComment);
        return;
    }
    if (!askNewItemName())
        return;
    SetBusy(true);
    for (int row = 0; row < cdsDocum->rowCount(); ++row) {
        PositionValues p;
        const auto v = [&](const char *field) { return cdsDocum->value(row, QLatin1String(field)); };
        // Missing values become 0, so positionChecks reports them like values that were entered as
        // 0.
        p.goodsId = v("VGOODSID").isNull() ? 0 : v("VGOODSID").toInt();
        p.type = v("VTYPE").isNull() ? 0 : v("VTYPE").toInt();
        p.amount = v("VAMOUNT").isNull() ? 0 : v("VAMOUNT").toDouble();
        p.purch = v("VPURCH").isNull() ? db::Money() : v("VPURCH").toMoney();
        p.diff = v("VDIFF").isNull() ? db::Money() : v("VDIFF").toMoney();
        p.retail = v("VRETAIL").isNull() ? db::Money() : v("VRETAIL").toMoney();
        p.storeId = v("VSTOREID").isNull() ? 0 : v("VSTOREID").toInt64();
        const QString title = s("Позиция №") + QString::number(row + 1);
        for (const PositionCheck &check : positionChecks(FDocumParam.DocumType, p)) {
            // True means stop. For a question that is a No; for an error the comma expression
            // shows the message and then gives true, whatever the dialog returns.
            if (check.question ? !d.question(title, check.text) : (d.error(title, check.text), true)) {
                SetBusy(false);
                return;
            }
        }
    }
    if (ExecDocument()) {
        // The stored parameters are applied again with the new state, which locks the window, and
        // SetDocumParam sees the step from saved to executed and leaves the header alone.
        TDocumParam value = FDocumParam;
        value.DocumState = dsApproved;
        SetDocumParam(value);
        ShowStatus(FDocumParam.DocumType == dtPack || FDocumParam.DocumType == dtSample
                       ? s("Новый элемент успешно создан в корневом каталоге!")
                       : s("Документ успешно оформлен!"),
                   0);
    } else {
        ShowStatus(s("Ошибка при оформлении документа!"), 255);
    }
    SetBusy(false);
}

// Asks what the pack or template made by this document is to be called. The answer is kept as the
// document's comment, so it must be saved before execution. False means that the user cancelled or
// the saving failed, and execution stops.
bool TfrmGoods::askNewItemName()
{
    const TDocumType type = FDocumParam.DocumType;
    if (type != dtPack && type != dtSample)
        return true;
    // The database names the new item after the document's comment, or by its number.
    const bool pack = type == dtPack;
    const QString untouched = (pack ? s("Комплект №") : s("Шаблон товаров №")) + QString::number(FDocumParam.DocumID);
    const QString comment = edComment->text().trimmed();
    const std::optional<QString> given = widgets::dialogs().inputBox(
        pack ? s("Новый комплект") : s("Новый шаблон товаров"),
        (pack ? s("Наименование комплекта") : s("Наименование шаблона")) +
            s(" (он появится в корневом каталоге \"Номенклатура\"; перенести его в группу можно потом "
              "перетаскиванием):"),
        comment.isEmpty() ? untouched : comment);
    if (!given)
        return false;
    const QString name = given->trimmed().left(edComment->maxLength());
    // A name left empty or as proposed is stored as no comment, and the database then names the
    // item by the number. For pack 7 without a comment the box offers "Комплект №7"; accepting it
    // gives an empty text equal to the present one, so nothing is written.
    const QString wanted = name.isEmpty() || name == untouched ? QString() : name;
    if (wanted == edComment->text() && !commentChanged_)
        return true;
    edComment->setText(wanted);
    if (!EditTitle(1))
        return false;
    commentChanged_ = false;
    FDocumParam.DocumComment = wanted;
    return true;
}

bool TfrmGoods::ExecDocument()
{
    return gateWriteRetrying(
        [&] {
            // This block can run more than once while another till holds a lot, so it should do
            // nothing beyond its database call. isLotBusy decides which refusals are tried again,
            // and kLotBusyPatienceMs limits the time to two seconds.
            db::Statement &st = session_.sqlWriting();
            st.setSql(store::callText(store::Call::ExecDoc));
            st.setParam(QStringLiteral("VIN_DOCID"), FDocumParam.DocumID);
            st.setParam(QStringLiteral("VIN_PERSON"), selectedPersonId());
            st.setParam(QStringLiteral("VIN_USER"), session_.DBParam.UserID);
            st.execute();
            st.close();
        },
        nkExecute, isLotBusy, kLotBusyPatienceMs);
}

void TfrmGoods::showEvent(QShowEvent *event)
{
    shown_ = true;
    QWidget::showEvent(event);
}

void TfrmGoods::closeEvent(QCloseEvent *event)
{
    discardUnusedDocument();
    // Sizes of a window never laid out on screen are not the user's.
    if (shown_) {
        // With the goods hidden the tree's share is not what the user set, and a stored 0 would be
        // read as none kept, so it is skipped. The document height is also skipped in the
        // catalogue, where that panel is hidden.
        if (!hidden_)
            AppParam.DocumTreeWidth = splTree->sizes().value(0);
        if (!hidden_ && !pnDocum->isHidden())
            AppParam.DocumTableHeight = splDocum->sizes().value(1);
    }
    AppParam.FindMethod = std::int8_t(findImage_);
    QWidget::closeEvent(event);
}

// ---- registration ------------------------------------------------------------------

void registerDocumentWindow()
{
    // The label setting is loaded before any window can be made, so the first scan already knows
    // which barcodes come from the scales.
    LoadScaleLabels();
    ChildRegistry::instance().registerWindow(
        ChildKind::Document, [](const ChildRequest &request, ClientSession &session, QWidget *) -> QWidget * {
            // The window gets its parameters before it is handed over, so a new document already
            // has its number when the caller receives it, unless creating it failed.
            auto *w = new TfrmGoods(session);
            w->SetDocumParam(request.documParam);
            return w;
        });
}

} // namespace velmar::client
