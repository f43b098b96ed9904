/*
 * Maintains one of two id-and-name lists, units of measure or warranty terms, in one window. The
 * constructor builds the actions, model and grid for units, and SetUnitsType then fixes the kind
 * and fills the model from the session's read query. Each command asks the user, sends the change
 * through EditItem and touches the model only once the commit is confirmed, so the grid follows
 * the database without a second read. unitsType_ picks both the stored procedure and the name
 * field, so it has to be set before anything is edited.
 */
#include "client/references/Units.h"

#include "client/core/ChildTopBar.h"
#include "client/core/ClientSession.h"
#include "client/core/FunctionSet.h"
#include "client/core/Pictures.h"
#include "store/shared/StoreTexts.h"
#include "widgets/DataGrid.h"
#include "widgets/Dialogs.h"
#include "widgets/ListModel.h"

#include <QAction>
#include <QMenu>
#include <QVBoxLayout>

namespace velmar::client {

namespace {

// Each kind keeps its text in a field of its own. The model declares both, and nameField() tells
// which one is in use.
const QString kNameUnits = QStringLiteral("FUNITNAME");
const QString kNameWarranty = QStringLiteral("FWARRANTYNAME");

} // namespace

TfrmUnits::TfrmUnits(ClientSession &session, QWidget *parent) : QWidget(parent), session_(session)
{
    setObjectName(QStringLiteral("frmUnits"));
    setWindowTitle(QStringLiteral("Справочник:"));
    setWindowIcon(icon(QStringLiteral("units")));
    resize(560, 420);

    auto *top = new TChildTopBar(this);
    acNewItem = top->addCommand("acNewItem", QStringLiteral("Новый"), QStringLiteral("Создать новую единицу"),
                                "item_new", QKeySequence(Qt::Key_Insert));
    acEditItem =
        top->addCommand("acEditItem", QStringLiteral("Изменить"), QStringLiteral("Редактировать единицу"),
                        "item_edit", QKeySequence(Qt::Key_F2));
    acDelItem = top->addCommand("acDelItem", QStringLiteral("Удалить"), QStringLiteral("Удалить единицу"),
                                "item_delete", QKeySequence(Qt::CTRL | Qt::Key_Delete));
    connect(acNewItem, &QAction::triggered, this, &TfrmUnits::acNewItemExecute);
    connect(acEditItem, &QAction::triggered, this, &TfrmUnits::acEditItemExecute);
    connect(acDelItem, &QAction::triggered, this, &TfrmUnits::acDelItemExecute);

    cdsUnits = new widgets::TListModel(this);
    cdsUnits->setFields({{QStringLiteral("FID"), widgets::FieldType::Integer, {}},
                         {kNameUnits, widgets::FieldType::Text, {}},
                         {kNameWarranty, widgets::FieldType::Text, {}}});

    grdUnits = new widgets::TDataGrid(this);
    grdUnits->setObjectName(QStringLiteral("grdUnits"));
    grdUnits->setModel(cdsUnits);
    // This column has no field, only a fixed picture, and takes index 0 in the grid.
    widgets::GridColumn picture;
    picture.kind = widgets::GridColumn::Kind::Picture;
    picture.fixedPicture = icon(QStringLiteral("record"));
    picture.titlePicture = picture.fixedPicture;
    picture.width = 24;
    widgets::GridColumn id;
    id.field = QStringLiteral("FID");
    id.title = QStringLiteral("КОД");
    id.alignment = Qt::AlignCenter;
    id.width = 70;
    // The name has to stay third, because SetUnitsType switches its field by index 2.
    widgets::GridColumn name;
    name.field = kNameUnits;
    name.title = QStringLiteral("НАИМЕНОВАНИЕ");
    name.width = 380;
    grdUnits->setColumns({picture, id, name});
    grdUnits->setReadOnly(true);
    // Going through the action rather than the handler means a disabled acEditItem also blocks
    // activation from the grid.
    connect(grdUnits, &widgets::TDataGrid::activated, this, [this] { acEditItem->trigger(); });

    pmGrid = new QMenu(this);
    pmGrid->setObjectName(QStringLiteral("pmGrid"));
    // The menu shares the action objects with the top bar, so enabling or disabling one in
    // UpdateActions shows in both places.
    pmGrid->addActions({acNewItem, acEditItem, acDelItem});
    grdUnits->setContextMenu(pmGrid);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(top);
    layout->addWidget(grdUnits, 1);
    // The model is still empty here, so change and delete start disabled.
    UpdateActions();
}

// The kind of list is part of the identity, which keeps a units window distinct from a warranty
// window.
ChildIdentity TfrmUnits::childIdentity() const
{
    ChildIdentity id;
    id.kind = ChildKind::Units;
    id.unitsType = unitsType_;
    return id;
}

QString TfrmUnits::nameField() const
{
    return unitsType_ == utWarranty ? kNameWarranty : kNameUnits;
}

void TfrmUnits::SetUnitsType(TUnitsType value)
{
    // The kind is the window's identity even when the list cannot be read.
    unitsType_ = value;
    // Index 2 is the name column, after the picture (0) and the id (1). In a freshly built window
    // the constructor has already set the field and icon for units, so the other branch changes
    // only the caption.
    if (value == utWarranty) {
        grdUnits->setColumnField(2, kNameWarranty);
        setWindowTitle(QStringLiteral("Справочник: Гарантийные сроки"));
        setWindowIcon(icon(QStringLiteral("warranty")));
    } else {
        setWindowTitle(QStringLiteral("Справочник: ЕД. ИЗМ."));
    }
    gateRead([this, value] {
        db::Query &q = session_.qryReading();
        // The query belongs to the session, not to this window, so whatever it last had open is
        // closed before the new text is set.
        q.close();
        q.setSql(store::callText(value == utWarranty ? store::Call::Warranty : store::Call::Units));
        cdsUnits->load(q);
        UpdateActions();
        // Names changed here reach the goods card through the shared lists.
        LoadUnitsLists(true);
    });
}

// Looks at the row count, not at the selection, so the handlers still check for a current row
// themselves. Must be called after every step that adds or removes rows; a rename does not need
// it.
void TfrmUnits::UpdateActions()
{
    const bool any = cdsUnits->rowCount() > 0;
    acEditItem->setEnabled(any);
    acDelItem->setEnabled(any);
}

// One procedure per kind serves all three operations, told apart by VIN_ACTION. The parameters are
// set inside the gateWrite callback, and newId carries the created id out of it.
int TfrmUnits::EditItem(int id, Operation operation, const QString &name)
{
    int newId = 0;
    const bool committed = gateWrite(
        [&] {
            db::Statement &st = session_.sqlWriting();
            st.setSql(store::callText(unitsType_ == utWarranty ? store::Call::EditWarranty
                                                               : store::Call::EditUnits));
            // The procedure's codes differ from the enum's numbers: opCreate (0) is sent as 1,
            // opChange (1) as 0 and opDelete (2) as -1.
            const int action = operation == opCreate ? 1 : operation == opChange ? 0 : -1;
            // A new entry has no id yet, so -1 is sent whatever the caller passed.
            st.setParam(QStringLiteral("VIN_ID"), operation == opCreate ? -1 : id);
            // Deleting sends a fixed text here, so the name argument has no effect on that
            // operation.
            st.setParam(QStringLiteral("VIN_NAME"), operation == opDelete ? QStringLiteral("New") : name);
            st.setParam(QStringLiteral("VIN_ACTION"), action);
            st.execute();
            if (operation == opCreate)
                newId = st.value(QStringLiteral("VOUT_ID")).toInt();
            st.close();
        },
        operation == opDelete ? nkDelete : nkWrite);
    // Success is what was committed, not what the statement returned before the commit.
    if (!committed)
        return -1;
    // Zero is a success for change and delete, so callers must test for a negative result, not for
    // zero.
    return operation == opCreate ? newId : 0;
}

void TfrmUnits::acNewItemExecute()
{
    const std::optional<QString> name = widgets::dialogs().inputBox(
        QStringLiteral("Создать новый элемент"), QStringLiteral("Наименование:"), QString());
    // Only a missing value ends the command; an empty text still counts as a value and goes on to
    // EditItem.
    if (!name)
        return;
    const int id = EditItem(-1, opCreate, *name);
    if (id < 0)
        return;
    // The row is built from the id the database returned: if VOUT_ID is 57, the new row gets FID
    // 57 and can be changed or deleted at once.
    const int row = cdsUnits->append({{QStringLiteral("FID"), id}, {nameField(), *name}});
    grdUnits->setCurrentRow(row);
    UpdateActions();
    ShowStatus(QStringLiteral("Элемент ") + quoted(*name) + QStringLiteral(" успешно создан!"), 0);
}

void TfrmUnits::acEditItemExecute()
{
    const int row = grdUnits->currentRow();
    // The list can have rows and still no current one, which the enabled state of the action does
    // not cover.
    if (row < 0)
        return;
    const int id = cdsUnits->value(row, QStringLiteral("FID")).toInt();
    // The change asks with the same title as a new entry.
    const std::optional<QString> name =
        widgets::dialogs().inputBox(QStringLiteral("Создать новый элемент"), QStringLiteral("Наименование:"),
                                    cdsUnits->value(row, nameField()).toString());
    if (!name)
        return;
    if (EditItem(id, opChange, *name) < 0)
        return;
    // The id stays the same on a rename, so only the name field of the row is rewritten.
    cdsUnits->setValue(row, nameField(), *name);
    ShowStatus(QStringLiteral("Элемент ") + quoted(*name) + QStringLiteral(" успешно изменён!"), 0);
}

void TfrmUnits::acDelItemExecute()
{
    const int row = grdUnits->currentRow();
    if (row < 0)
        return;
    // The id and name are copied out first, because the closing message still needs the name after
    // the row is gone.
    const int id = cdsUnits->value(row, QStringLiteral("FID")).toInt();
    const QString name = cdsUnits->value(row, nameField()).toString();
    if (!widgets::dialogs().question(QStringLiteral("Удалить элемент"),
                                     QStringLiteral("Вы действительно хотите удалить элемент ") +
                                         quoted(name) + QStringLiteral(" ?")))
        return;
    if (EditItem(id, opDelete, name) < 0)
        return;
    // Reached only after a commit: when the database refuses to delete an entry still in use, the
    // row stays in the list.
    cdsUnits->remove(row);
    UpdateActions();
    ShowStatus(QStringLiteral("Элемент ") + quoted(name) + QStringLiteral(" успешно удалён!"), 0);
}

void registerUnitsWindow()
{
    // The kind is set before the window is returned, so the list has already been requested by
    // then. The window is created without a parent, and the QWidget argument is not used.
    ChildRegistry::instance().registerWindow(
        ChildKind::Units, [](const ChildRequest &request, ClientSession &session, QWidget *) -> QWidget * {
            auto *w = new TfrmUnits(session);
            w->SetUnitsType(request.unitsType);
            return w;
        });
}

} // namespace velmar::client
