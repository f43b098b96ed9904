/*
 * Lists the counterparties of one group (suppliers, buyers or the own organisation) and edits
 * their requisites in a panel under the grid. The table in personFields drives the panel, the read
 * and the write alike, so a requisite's caption, length, column, parameter and member stand in one
 * entry. SetPersonType has to follow construction, since it picks the group and loads the list.
 * Opening the panel notes in editorNew_ and editorId_ whom it is for, and btnOKClick relies on
 * these, not on the grid's current row. EditPerson does the writing for saving, deleting and
 * restoring, and after success the affected grid row is updated without a new read.
 */
#include "client/references/Person.h"

#include "client/core/ChildTopBar.h"
#include "client/core/ClientSession.h"
#include "client/core/FunctionSet.h"
#include "client/core/Pictures.h"
#include "client/core/Session.h"
#include "store/shared/StoreCodes.h"
#include "store/shared/StoreTexts.h"
#include "widgets/DataGrid.h"
#include "widgets/Dialogs.h"
#include "widgets/ListModel.h"
#include "widgets/RowLengthDelegate.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace velmar::client {

namespace {

constexpr int kCaptionWidth = 182; // the editor's caption column as designed; wider where a caption needs it

} // namespace

// Each entry holds the caption, the greatest length, the input parameter, the result column and
// the member of TPersonParam. The order here is the order of the editor's rows. Captions must be
// unique, because editorValues finds the member by its caption. A new requisite also needs the
// array size raised, here and in the declaration.
const std::array<PersonField, 18> &personFields()
{
    static const std::array<PersonField, 18> fields{{
        {"Сокращённое наименование:", 30, "VIN_SHORTNAME", "VSHORTNAME", &TPersonParam::ShortName},
        {"Полное наименование:", 250, "VIN_FULLNAME", "VFULLNAME", &TPersonParam::FullName},
        {"Фактический адрес:", 250, "VIN_ACTUALADDR", "VACTUALADDR", &TPersonParam::ActualAddr},
        {"Номер телефона:", 30, "VIN_PHONE", "VPHONE", &TPersonParam::Phone},
        {"E-mail:", 50, "VIN_EMAIL", "VEMAIL", &TPersonParam::Email},
        {"Юридический адрес:", 250, "VIN_LEGALADDR", "VLEGALADDR", &TPersonParam::LegalAddr},
        {"Руководитель:", 50, "VIN_BOSSNAME", "VBOSSNAME", &TPersonParam::BossName},
        {"Должность руководителя:", 30, "VIN_BOSSPOS", "VBOSSPOS", &TPersonParam::BossPos},
        {"в лице (должность, ФИО):", 80, "VIN_BOSSFACE", "VBOSSFACE", &TPersonParam::BossFace},
        {"действует на основании:", 100, "VIN_BOSSBASIS", "VBOSSBASIS", &TPersonParam::BossBasis},
        {"Наименование Банка:", 250, "VIN_BANKNAME", "VBANKNAME", &TPersonParam::BankName},
        {"БИК:", 15, "VIN_BANKBIK", "VBANKBIK", &TPersonParam::BankBIK},
        {"Расчетный счет:", 50, "VIN_BANKRAS", "VBANKRAS", &TPersonParam::BankRas},
        {"Кор. счет:", 50, "VIN_BANKCOR", "VBANKCOR", &TPersonParam::BankCor},
        {"ИНН:", 12, "VIN_INN", "VINN", &TPersonParam::INN},
        {"КПП:", 15, "VIN_KPP", "VKPP", &TPersonParam::KPP},
        {"ОКПО:", 250, "VIN_OKPO", "VOKPO", &TPersonParam::OKPO},
        {"ОГРН:", 20, "VIN_OGRN", "VOGRN", &TPersonParam::OGRN},
    }};
    return fields;
}

// Turns the window's type into the group number that the database calls expect. There is no
// default label, so a compiler can warn about a type added later; a value not handled ends up with
// the suppliers.
int personGroup(TPersonType type)
{
    switch (type) {
    case ptBuyers:
        return store::kBuyers;
    case ptMyOrg:
        return store::kMyOrg;
    case ptSuppliers:
        break;
    }
    return store::kSuppliers;
}

// Falls back to the suppliers for an unhandled value just as personGroup does, so title and list
// agree.
QString personCaption(TPersonType type)
{
    switch (type) {
    case ptBuyers:
        return QStringLiteral("Справочник: ПОКУПАТЕЛИ");
    case ptMyOrg:
        return QStringLiteral("Справочник: МОЯ ОРГАНИЗАЦИЯ");
    case ptSuppliers:
        break;
    }
    return QStringLiteral("Справочник: ПОСТАВЩИКИ");
}

// Builds an empty window: no group is chosen and nothing is read until SetPersonType is called.
TfrmPerson::TfrmPerson(ClientSession &session, QWidget *parent) : QWidget(parent), session_(session)
{
    setObjectName(QStringLiteral("frmPerson"));
    setWindowIcon(icon(QStringLiteral("suppliers")));
    resize(760, 520);

    auto *top = new TChildTopBar(this);
    acNewPerson =
        top->addCommand("acNewPerson", QStringLiteral("Новый"), QStringLiteral("Создать нового контрагента"),
                        "item_new", QKeySequence(Qt::Key_Insert));
    acEditPerson = top->addCommand("acEditPerson", QStringLiteral("Изменить"),
                                   QStringLiteral("Редактировать реквизиты контрагента"), "item_edit",
                                   QKeySequence(Qt::Key_F2));
    acDelPerson =
        top->addCommand("acDelPerson", QStringLiteral("Удалить"), QStringLiteral("Удалить контрагента"),
                        "item_delete", QKeySequence(Qt::CTRL | Qt::Key_Delete));
    connect(acNewPerson, &QAction::triggered, this, &TfrmPerson::acNewPersonExecute);
    connect(acEditPerson, &QAction::triggered, this, &TfrmPerson::acEditPersonExecute);
    connect(acDelPerson, &QAction::triggered, this, &TfrmPerson::acDelPersonExecute);

    using widgets::FieldType;
    cdsPerson = new widgets::TListModel(this);
    // The list carries just what the grid shows; the other requisites are read when the editor
    // opens. VTYPE here is the person's state, active or deleted, and not the group.
    cdsPerson->setFields({{QStringLiteral("VTYPE"), FieldType::Integer, {}},
                          {QStringLiteral("VID"), FieldType::Integer, {}},
                          {QStringLiteral("VSHORTNAME"), FieldType::Text, {}},
                          {QStringLiteral("VACTUALADDR"), FieldType::Text, {}},
                          {QStringLiteral("VPHONE"), FieldType::Text, {}}});

    grdUnits = new widgets::TDataGrid(this);
    grdUnits->setObjectName(QStringLiteral("grdUnits"));
    grdUnits->setModel(cdsPerson);
    widgets::GridColumn mark;
    mark.field = QStringLiteral("VTYPE");
    mark.title = QStringLiteral(" ");
    mark.kind = widgets::GridColumn::Kind::Picture;
    // The picture follows VTYPE, so setting that one cell after a deletion or restoring also
    // changes the mark in the grid.
    mark.pictures = {{store::kPersonActive, icon(QStringLiteral("record"))},
                     {store::kPersonDeleted, icon(QStringLiteral("deleted"))}};
    mark.titlePicture = icon(QStringLiteral("record"));
    mark.width = 24;
    widgets::GridColumn id;
    id.field = QStringLiteral("VID");
    id.title = QStringLiteral("КОД");
    id.alignment = Qt::AlignCenter;
    id.width = 60;
    widgets::GridColumn shortName;
    shortName.field = QStringLiteral("VSHORTNAME");
    shortName.title = QStringLiteral("СОКР. ИМЯ");
    shortName.tooltips = true;
    shortName.width = 200;
    widgets::GridColumn address;
    address.field = QStringLiteral("VACTUALADDR");
    address.title = QStringLiteral("АДРЕС");
    address.tooltips = true;
    address.width = 280;
    widgets::GridColumn phone;
    phone.field = QStringLiteral("VPHONE");
    phone.title = QStringLiteral("ТЕЛЕФОН");
    phone.tooltips = true;
    phone.width = 146;
    grdUnits->setColumns({mark, id, shortName, address, phone});
    // Values are edited in the panel alone, so that what the grid shows has gone through
    // EditPerson.
    grdUnits->setReadOnly(true);
    // Goes through the action instead of calling the handler, because a disabled action ignores
    // trigger() and an empty list then does nothing.
    connect(grdUnits, &widgets::TDataGrid::activated, this, [this] { acEditPerson->trigger(); });

    pmGrid = new QMenu(this);
    pmGrid->setObjectName(QStringLiteral("pmGrid"));
    pmGrid->addActions({acNewPerson, acEditPerson, acDelPerson});
    grdUnits->setContextMenu(pmGrid);

    pnEditor = new QWidget(this);
    pnEditor->setObjectName(QStringLiteral("pnEditor"));
    vleEditor = new QTableWidget(0, 2, pnEditor);
    vleEditor->setObjectName(QStringLiteral("vleEditor"));
    vleEditor->setHorizontalHeaderLabels({QStringLiteral("Поле"), QStringLiteral("Значение")});
    vleEditor->verticalHeader()->hide();
    vleEditor->verticalHeader()->setDefaultSectionSize(22);
    vleEditor->horizontalHeader()->resizeSection(0, kCaptionWidth);
    vleEditor->horizontalHeader()->setStretchLastSection(true);
    // Each value row of the editor takes at most its requisite's length.
    vleEditor->setItemDelegateForColumn(1, new widgets::TRowLengthDelegate(
                                               [](int row) {
                                                   // The row number is an index into personFields: row
                                                   // 14 is "ИНН:" and takes 12 characters. The bounds
                                                   // test keeps a row beyond the table from reading
                                                   // past the array.
                                                   return row < int(personFields().size())
                                                              ? personFields()[size_t(row)].maxLength
                                                              : 0;
                                               },
                                               vleEditor));
    // A value cell opens for typing as soon as it is entered. The captions escape this through the
    // flags that ShowPersonEditor gives them.
    vleEditor->setEditTriggers(QAbstractItemView::AllEditTriggers);
    btnOK = new QPushButton(QStringLiteral("ОК"), pnEditor);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Отмена"), pnEditor);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(btnOK, &QPushButton::clicked, this, &TfrmPerson::btnOKClick);
    // Cancelling just hides the panel. What was typed is dropped at the next opening, when
    // ShowPersonEditor fills the table anew.
    connect(btnCancel, &QPushButton::clicked, pnEditor, &QWidget::hide);
    auto *editorButtons = new QHBoxLayout;
    editorButtons->addStretch();
    editorButtons->addWidget(btnOK);
    editorButtons->addWidget(btnCancel);
    auto *editorLayout = new QVBoxLayout(pnEditor);
    editorLayout->setContentsMargins(4, 4, 4, 4);
    editorLayout->addWidget(vleEditor, 1);
    editorLayout->addLayout(editorButtons);
    // Once the panel is shown, this height counts in the window's minimum size, by which
    // ShowPersonEditor enlarges a small window.
    pnEditor->setMinimumHeight(260);
    pnEditor->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(top);
    layout->addWidget(grdUnits, 1);
    layout->addWidget(pnEditor);
    // The list is still empty, so this disables editing and deleting until rows arrive.
    UpdateActions();
}

// Windows of this class are told apart by the person type, so the identity is complete only after
// SetPersonType.
ChildIdentity TfrmPerson::childIdentity() const
{
    ChildIdentity id;
    id.kind = ChildKind::Person;
    id.personType = personType_;
    return id;
}

// isHidden() asks about the panel's own state; isVisible() would also be false whenever the window
// around it is not shown.
bool TfrmPerson::editorVisible() const
{
    return !pnEditor->isHidden();
}

// Title and icon change before the read and keep their new values even if it fails.
void TfrmPerson::SetPersonType(TPersonType value)
{
    personType_ = value;
    setWindowTitle(personCaption(value));
    setWindowIcon(icon(value == ptBuyers  ? QStringLiteral("buyers")
                       : value == ptMyOrg ? QStringLiteral("myorg")
                                          : QStringLiteral("suppliers")));
    gateRead([this, value] {
        db::Query &q = session_.qryReading();
        // The session's reading query is shared, so an earlier result is closed before the text is
        // replaced.
        q.close();
        q.setSql(store::callText(store::Call::Persons));
        // The program's setting decides whether deleted persons are asked for as well; it is read
        // anew at each load.
        q.setParam(QStringLiteral("VIN_SHOWDELETED"), int(AppParam.ShowDelPerson));
        q.setParam(QStringLiteral("VIN_GROUP"), personGroup(value));
        cdsPerson->load(q);
        UpdateActions();
    });
}

// Looks at the number of rows and not at the selection, so the handlers still have to check for a
// current row themselves.
void TfrmPerson::UpdateActions()
{
    const bool any = cdsPerson->rowCount() > 0;
    acEditPerson->setEnabled(any);
    acDelPerson->setEnabled(any);
}

// A positive id loads that person's requisites; the -1 of a new person skips the database and
// leaves every value empty. The table is rebuilt each time, so nothing remains from the previous
// person.
void TfrmPerson::ShowPersonEditor(int id)
{
    TPersonParam param;
    if (id > 0) {
        // A failed read still shows the panel with what was read; a refused start does not.
        if (!TransControl(tkReading, toStart))
            return;
        gateRead([&] {
            db::Query &q = session_.qryReading();
            q.close();
            q.setSql(store::callText(store::Call::PersonParam));
            q.setParam(QStringLiteral("VIN_ID"), id);
            q.open();
            // If the person is not found, the requisites stay empty and the panel opens all the
            // same.
            if (!q.eof()) {
                for (const PersonField &f : personFields())
                    param.*f.member = q.value(QString::fromLatin1(f.column)).toString();
            }
            // Closed inside the gated read, so the shared query is not left open while the user is
            // typing.
            q.close();
        });
    }
    vleEditor->clearContents();
    vleEditor->setRowCount(int(personFields().size()));
    int row = 0;
    for (const PersonField &f : personFields()) {
        auto *label = new QTableWidgetItem(QString::fromUtf8(f.label));
        // Enabled without the editable or selectable flag: a caption changed by the user would no
        // longer match its requisite in editorValues.
        label->setFlags(Qt::ItemIsEnabled);
        vleEditor->setItem(row, 0, label);
        vleEditor->setItem(row, 1, new QTableWidgetItem(param.*f.member));
        ++row;
    }
    // Every caption whole, however the desktop's font draws it.
    vleEditor->resizeColumnToContents(0);
    // The designed width is a lower limit: captions needing 150 get 182, captions needing 210 keep
    // 210.
    vleEditor->setColumnWidth(0, std::max(vleEditor->columnWidth(0), kCaptionWidth));
    // The panel must be shown before the layout is activated, because a hidden widget does not
    // count in the minimum size used below.
    pnEditor->show();
    // A window opened small grows until the editor and its buttons are in sight.
    layout()->activate();
    // The cast succeeds when the window sits in an MDI frame; elsewhere the size is left alone.
    // expandedTo takes the larger of each dimension, so a frame of 500 by 300 with a hint of 400
    // by 450 becomes 500 by 450 and is not made narrower.
    if (auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget()); frame && !frame->isMaximized())
        frame->resize(frame->size().expandedTo(frame->minimumSizeHint()));
    // For a new person the keyboard goes straight to the first value, the short name. When an
    // existing one is opened the focus is not moved.
    if (id < 0 && vleEditor->isEnabled()) {
        vleEditor->setCurrentCell(0, 1);
        vleEditor->setFocus(Qt::OtherFocusReason);
    }
}

// Collects the panel's values by comparing each row's caption with the table. A row lacking either
// item is passed over and its member stays empty.
TPersonParam TfrmPerson::editorValues() const
{
    TPersonParam param;
    for (int row = 0; row < vleEditor->rowCount(); ++row) {
        const QTableWidgetItem *label = vleEditor->item(row, 0);
        const QTableWidgetItem *value = vleEditor->item(row, 1);
        if (!label || !value)
            continue;
        for (const PersonField &f : personFields()) {
            if (label->text() == QString::fromUtf8(f.label))
                param.*f.member = value->text();
        }
    }
    return param;
}

// A negative id creates a person, any other changes the one with that id. btnOKClick passes the
// requisites with newType -1; acDelPersonExecute passes the new state with empty requisites.
// Returns the new id after creating, 0 after a change and -1 on failure, so callers must test for
// a negative result and not for zero.
int TfrmPerson::EditPerson(int id, const TPersonParam &param, int newType)
{
    int newId = 0;
    const bool committed = gateWrite([&] {
        db::Statement &st = session_.sqlWriting();
        st.setSql(store::callText(store::Call::EditPerson));
        st.setParam(QStringLiteral("VIN_ID"), id);
        st.setParam(QStringLiteral("VIN_NEWTYPE"), newType);
        // The group comes from this window, so a new person belongs to the list it was created in.
        st.setParam(QStringLiteral("VIN_GROUP"), personGroup(personType_));
        for (const PersonField &f : personFields())
            st.setParam(QString::fromLatin1(f.input), param.*f.member);
        st.execute();
        // The statement's id is wanted for a new person alone, and it must be fetched before the
        // statement is closed.
        if (id < 0)
            newId = st.value(QStringLiteral("VID")).toInt();
        st.close();
    });
    // Success is what was committed, not what the statement returned before the commit.
    if (!committed)
        return -1;
    return id < 0 ? newId : 0;
}

// Does nothing while the panel is open, since opening it again would wipe the values being typed.
void TfrmPerson::acNewPersonExecute()
{
    if (editorVisible())
        return;
    editorNew_ = true;
    ShowPersonEditor(-1);
}

void TfrmPerson::acEditPersonExecute()
{
    const int row = grdUnits->currentRow();
    if (row < 0)
        return;
    editorNew_ = false;
    // The id is remembered instead of the row number, because the selection can move while the
    // panel is open.
    editorId_ = cdsPerson->value(row, QStringLiteral("VID")).toInt();
    ShowPersonEditor(editorId_);
}

void TfrmPerson::btnOKClick()
{
    const TPersonParam param = editorValues();
    // The requisites belong to the counterparty the editor was opened on,
    // whichever row has been selected since.
    const int row = editorNew_ ? -1 : cdsPerson->find(QStringLiteral("VID"), editorId_);
    // The person is no longer in the list, for instance after another group was loaded; the panel
    // then closes without writing anything.
    if (!editorNew_ && row < 0) {
        pnEditor->hide();
        return;
    }
    const int id = editorNew_ ? -1 : editorId_;
    // A result of 0 means a changed person and a positive one is the id of a new person, so both
    // pass the test below.
    const int result = EditPerson(id, param, -1);
    if (result >= 0) {
        int target = row;
        // A new person has no row yet, so one is appended with the id from the database; the three
        // lines after it then fill the visible requisites for both cases.
        if (editorNew_)
            target = cdsPerson->append({{QStringLiteral("VID"), result}, {QStringLiteral("VTYPE"), 0}});
        cdsPerson->setValue(target, QStringLiteral("VSHORTNAME"), param.ShortName);
        cdsPerson->setValue(target, QStringLiteral("VACTUALADDR"), param.ActualAddr);
        cdsPerson->setValue(target, QStringLiteral("VPHONE"), param.Phone);
        grdUnits->setCurrentRow(target);
        // The first person added to an empty list makes editing and deleting available.
        UpdateActions();
        ShowStatus(
            QStringLiteral("Контрагент ") + quoted(param.ShortName) +
                (editorNew_ ? QStringLiteral(" успешно создан!") : QStringLiteral(" успешно изменён!")),
            0);
    }
    pnEditor->hide();
}

// One command works both ways: an active person is deleted after a question, and one in any other
// state is restored without asking.
void TfrmPerson::acDelPersonExecute()
{
    const int row = grdUnits->currentRow();
    if (row < 0)
        return;
    const int id = cdsPerson->value(row, QStringLiteral("VID")).toInt();
    // The name is taken before the write, for the question as well as for the status messages.
    const QString name = cdsPerson->value(row, QStringLiteral("VSHORTNAME")).toString();
    if (cdsPerson->value(row, QStringLiteral("VTYPE")).toInt() == store::kPersonActive) {
        if (!widgets::dialogs().question(QStringLiteral("Удалить контарагента"),
                                         QStringLiteral("Вы действительно хотите удалить контрагента ") +
                                             quoted(name) + QStringLiteral(" ?")))
            return;
        if (EditPerson(id, TPersonParam{}, store::kPersonDeleted) < 0)
            return;
        // The row stays in the grid with its new state, so the same command can restore the person
        // right away.
        cdsPerson->setValue(row, QStringLiteral("VTYPE"), int(store::kPersonDeleted));
        UpdateActions();
        ShowStatus(QStringLiteral("Контрагент ") + quoted(name) + QStringLiteral(" успешно удалён!"), 0);
    } else {
        if (EditPerson(id, TPersonParam{}, store::kPersonActive) < 0)
            return;
        cdsPerson->setValue(row, QStringLiteral("VTYPE"), int(store::kPersonActive));
        ShowStatus(QStringLiteral("Контрагент ") + quoted(name) + QStringLiteral(" успешно восстановлен!"),
                   0);
    }
}

// Tells the registry how to make this window. The type is set before the window is handed back, so
// its title, icon and list are in place when it is first shown. It is created without a parent,
// which leaves its ownership to the caller.
void registerPersonWindow()
{
    ChildRegistry::instance().registerWindow(
        ChildKind::Person, [](const ChildRequest &request, ClientSession &session, QWidget *) -> QWidget * {
            auto *w = new TfrmPerson(session);
            w->SetPersonType(request.personType);
            return w;
        });
}

} // namespace velmar::client
