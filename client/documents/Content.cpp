// The document's positions, the price-label list, packs and templates put into
// a document, and the document discount: the lower part of the document window.
#include "client/documents/Goods.h"

#include "client/core/ClientSession.h"
#include "client/core/FunctionSet.h"
#include "client/core/Notify.h"
#include "client/core/Session.h"
#include "client/documents/DocumTypes.h"
#include "client/documents/PriceEditor.h"
#include "client/documents/ShowPack.h"
#include "store/shared/StoreCodes.h"
#include "store/shared/StoreTexts.h"
#include "widgets/DataGrid.h"
#include "widgets/Dialogs.h"
#include "widgets/ListModel.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>

#include <map>

namespace velmar::client {

namespace {

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// The catalogue list and the document list share these field names, but not the meaning of VID: in
// cdsGoods it is the item's id, in cdsDocum the id of the position. A position points to its item
// through VGOODSID, so the two must not be swapped when a row is copied.
const QString fVID = QStringLiteral("VID");
const QString fGOODSID = QStringLiteral("VGOODSID");
const QString fTYPE = QStringLiteral("VTYPE");
const QString fSTATE = QStringLiteral("VSTATE");
const QString fNAME = QStringLiteral("VGOODSNAME");
const QString fAMOUNT = QStringLiteral("VAMOUNT");
const QString fPURCH = QStringLiteral("VPURCH");
const QString fDIFF = QStringLiteral("VDIFF");
const QString fRETAIL = QStringLiteral("VRETAIL");
const QString fSTOREID = QStringLiteral("VSTOREID");
const QString fPACKID = QStringLiteral("VPACKID");

// The item's texts a position or a label copies from its catalogue row.
const char *const kItemTexts[] = {"VGOODSNAME", "VARTICLE", "VBARCODE", "VCOMMENT", "VUNIT", "VWARRANTY"};

// A zero goes into the list as null. moneyOf turns null back into zero when the row is read, so
// nothing is lost on the way.
db::Value moneyOrNull(Money value)
{
    return value == Money() ? db::Value() : db::Value(value);
}

// Packs and templates go only into documents that take stock out as a whole.
bool takesPacks(TDocumType type)
{
    return type == dtSale || type == dtWriteOff || type == dtPack;
}

} // namespace

// Wires up the lower part of the window. The menu, the actions, the grid and the discount box must
// exist before the call, and it should run only once: a second run would connect each action again
// and carry out every command twice.
void TfrmGoods::buildContent()
{
    acShowPack = new QAction(s("Просмотр"), this);
    acShowPack->setObjectName(QStringLiteral("acShowPack"));
    acShowSample = new QAction(s("Просмотр"), this);
    acShowSample->setObjectName(QStringLiteral("acShowSample"));
    for (QAction *a : {acShowPack, acShowSample}) {
        a->setVisible(false);
        // Each action goes in front of whatever stands second in the menu at that moment, so the
        // second insertion lands above the first: acShowSample ends up before acShowPack. With
        // fewer than two entries value(1) is null, and insertAction then appends.
        pmGoods->insertAction(pmGoods->actions().value(1), a);
        connect(a, &QAction::triggered, this, &TfrmGoods::acShowPackExecute);
    }
    // The choice is made each time the menu opens because the current row may have changed since.
    // Both actions carry the same caption, so at most one is shown; -1 stands for no current row.
    connect(pmGoods, &QMenu::aboutToShow, this, [this] {
        const int row = currentGoodsRow();
        const int type = row < 0 ? -1 : cdsGoods->value(row, fTYPE).toInt();
        acShowPack->setVisible(type == store::kPackItem);
        acShowSample->setVisible(type == store::kTemplate);
    });

    connect(acAddToDocum, &QAction::triggered, this, &TfrmGoods::acAddToDocumExecute);
    connect(acEditRecord, &QAction::triggered, this, &TfrmGoods::acEditRecordExecute);
    connect(acDelRecord, &QAction::triggered, this, &TfrmGoods::acDelRecordExecute);
    connect(acAddToList, &QAction::triggered, this, &TfrmGoods::acAddToListExecute);
    connect(acDelFromList, &QAction::triggered, this, &TfrmGoods::acDelFromListExecute);
    auto *pmDocum = new QMenu(this);
    pmDocum->setObjectName(QStringLiteral("pmDocum"));
    pmDocum->addActions({acEditRecord, acDelRecord, acDelFromList});
    grdDocum->setContextMenu(pmDocum);
    // Key events arrive at the view and drag events at its viewport, so the filter has to sit on
    // both. contentEvent tells them apart by the watched object.
    grdDocum->view()->installEventFilter(this);
    grdDocum->view()->viewport()->installEventFilter(this);
    grdDocum->view()->viewport()->setAcceptDrops(true);

    // The document discount: the button shows and hides its box.
    edDiscount = new QLineEdit(s("1"));
    edDiscount->setObjectName(QStringLiteral("edDiscount"));
    edDiscount->setMaxLength(3);
    // The validator only keeps the text a short number; it still lets 0 or 250 through. The real
    // range and the user's limit are checked in btnDiscountOKClick.
    edDiscount->setValidator(new QIntValidator(0, 999, edDiscount));
    edDiscount->setToolTip(s("Размер скидки (%)"));
    edDiscount->setFixedWidth(40);
    btnDiscountOK = new QPushButton(s("OK"));
    btnDiscountOK->setObjectName(QStringLiteral("btnDiscountOK"));
    btnDiscountOK->setToolTip(s("Пересчитать"));
    auto *discountLayout = new QHBoxLayout(gboDiscount);
    discountLayout->setContentsMargins(4, 2, 4, 2);
    discountLayout->addWidget(edDiscount);
    discountLayout->addWidget(btnDiscountOK);
    btnDiscount->setCheckable(true);
    connect(btnDiscount, &QToolButton::toggled, gboDiscount, &QWidget::setVisible);
    connect(btnDiscountOK, &QPushButton::clicked, this, &TfrmGoods::btnDiscountOKClick);
}

// Switches the document grid to the price-label list. The list's fields are copied from cdsDocum,
// whose fields must therefore be set up by then. The model is created on the first call and kept,
// with its rows, on later ones; until then cdsPrint is null, which the list actions check for.
void TfrmGoods::setupLabelGrid()
{
    if (!cdsPrint) {
        cdsPrint = new widgets::TListModel(this);
        cdsPrint->setObjectName(QStringLiteral("cdsPrint"));
        std::vector<widgets::FieldDef> fields;
        for (int i = 0; i < cdsDocum->fieldCount(); ++i) {
            widgets::FieldDef f = cdsDocum->field(i);
            if (f.name == fVID)
                f.type = widgets::FieldType::Integer;
            f.calc = {}; // a label keeps what it was given
            fields.push_back(f);
        }
        cdsPrint->setFields(std::move(fields));
    }
    // Laid out again on every application: the type setup has just shown the document's columns.
    if (grdDocum->model() != cdsPrint)
        grdDocum->setModel(cdsPrint);
    const QStringList hidden{QStringLiteral("VID"),     QStringLiteral("VTYPE"),    QStringLiteral("VSTATE"),
                             QStringLiteral("VVIEW"),   QStringLiteral("VBARCODE"), QStringLiteral("VARTICLE"),
                             QStringLiteral("VCOMMENT"), QStringLiteral("VPURCH"),  QStringLiteral("VDIFF"),
                             QStringLiteral("VSUMM"),   QStringLiteral("VSTOREID")};
    // The other columns keep the titles the document and the goods list give their fields.
    std::map<QString, QString> titles;
    // insert does not replace an existing key, so where both grids show a field, the title from
    // the document grid wins over the one from the goods list.
    for (widgets::TDataGrid *grid : {grdDocum, grdGoods})
        for (int c = 0; c < grid->columnCount(); ++c)
            if (const widgets::GridColumn &column = grid->column(c); !column.field.isEmpty())
                titles.insert({column.field, column.title});
    std::vector<widgets::GridColumn> columns;
    for (int i = 0; i < cdsPrint->fieldCount(); ++i) {
        widgets::GridColumn c;
        c.field = cdsPrint->field(i).name;
        // Two fields get titles of their own, the rest take the collected ones, and a field that
        // neither grid titles shows its raw name.
        c.title = c.field == fGOODSID   ? s("Код")
                  : c.field == fRETAIL  ? s("Цена")
                  : titles.count(c.field) ? titles.at(c.field)
                                          : c.field;
        c.visible = !hidden.contains(c.field);
        // The grid as a whole is made editable below, so this flag is what keeps every column
        // except the quantity closed to typing.
        c.readOnly = c.field != fAMOUNT;
        if (c.field == fRETAIL)
            c.format = QStringLiteral("#,##0.00");
        columns.push_back(c);
    }
    grdDocum->setColumns(std::move(columns));
    grdDocum->setReadOnly(false);
}

// ---- reading and writing ----------------------------------------------------------

bool TfrmGoods::GetRetails(int goodsId, TArrRetails &retails)
{
    // Fills the list with the item's lots or prices and returns true only when there is at least
    // one. False covers both a failed read and an empty answer, so a caller that accepts an item
    // without prices, as addItem does for incoming documents, has to check the document type
    // itself.
    retails.clear();
    const bool incoming = IsIncoming(FDocumParam.DocumType);
    bool read = true;
    if (scanning_ && scannedLots_ && scannedLots_->first == goodsId) {
        // Read with the scanned code's find a moment ago.
        retails = std::move(scannedLots_->second);
        // The kept lots serve one call only. They are moved out and dropped, so the next request
        // for the same item reads the stock again instead of using an older picture of it.
        scannedLots_.reset();
    } else {
        read = gateRead([&] {
            db::Query &q = session_.qryReading();
            q.close();
            q.setSql(store::callText(store::Call::Retail));
            q.setParam(QStringLiteral("VIN_ACT"), retailAct(FDocumParam.DocumType));
            q.setParam(QStringLiteral("VIN_GOODSID"), goodsId);
            const db::ResultSet rows = q.fetchAll();
            // The column positions are looked up once before the loop; each row is then read by
            // index.
            const int id = rows.column(fVID);
            const int amount = rows.column(fAMOUNT);
            const int purch = rows.column(fPURCH);
            const int retail = rows.column(fRETAIL);
            for (const auto &row : rows.rows)
                retails.push_back(lotOf(row.at(id), row.at(amount), row.at(purch), row.at(retail)));
        });
    }
    if (!read)
        return false;
    // Only documents that take from stock report an empty answer. For incoming ones an item
    // without earlier prices is normal, and the method returns false without a message.
    if (retails.empty() && !incoming)
        ShowNotify(nkNoStock, s("Items not found"), nbOk);
    return !retails.empty();
}

// Finishes a scan's query, whose text and other parameters the caller has already set, and shows
// the found items. When exactly one item is found, its lots are kept for the GetRetails call that
// follows, which saves a second request. With several items nothing is kept, and the lots are read
// once one is chosen.
void TfrmGoods::loadScannedGoods(db::Query &q)
{
    scannedLots_.reset();
    q.setParam(QStringLiteral("VIN_ACT"), retailAct(FDocumParam.DocumType));
    FoundItems found = splitFoundLots(q.fetchAll());
    cdsGoods->load(found.goods);
    // splitFoundLots makes one lot list per item, so a single list also means a single goods row
    // and front() is valid. The list itself may be empty; GetRetails then reports the item as out
    // of stock without asking the server.
    if (found.lots.size() == 1)
        scannedLots_.emplace(found.goods.rows.front().at(std::size_t(found.goods.column(fVID))).toInt(),
                             std::move(found.lots.front()));
}

// Writes one position and returns the new id for Add, 0 for Edit and Remove, or -1 when the write
// did not go through. Callers test accordingly: above 0 after adding, not below 0 after the
// others. The lists on screen are not touched here; each caller updates them once the result is
// known.
qint64 TfrmGoods::EditContent(const TContentParam &param, ContentAction action, qint64 id)
{
    qint64 result = -1;
    const bool removing = action == ContentAction::Remove;
    // A position is one statement: the server commits it as it ends, which
    // saves a scan the requests that start and commit a transaction.
    gateWriteAutoCommit([&] {
        db::Statement &st = session_.sqlAutoCommit();
        st.setSql(store::callText(store::Call::EditContent));
        // The id argument counts only for Edit and Remove; for Add it is replaced by -1, whatever
        // was passed.
        st.setParam(QStringLiteral("VIN_ID"), action == ContentAction::Add ? qint64(-1) : id);
        st.setParam(QStringLiteral("VIN_DOCID"), FDocumParam.DocumID);
        st.setParam(QStringLiteral("VIN_DOCTYPE"), contentDocType(action, FDocumParam.DocumType));
        // A removal sends zeros in place of the item, the quantity, the prices and the lot, which
        // lets acDelRecordExecute pass an empty parameter.
        st.setParam(QStringLiteral("VIN_GOODSID"), removing ? 0 : param.GoodsID);
        st.setParam(QStringLiteral("VIN_AMOUNT"), removing ? 0.0 : param.Amount);
        st.setParam(QStringLiteral("VIN_PURCH"), removing ? Money() : param.Purch);
        st.setParam(QStringLiteral("VIN_DIFF"), removing ? Money() : param.Diff);
        st.setParam(QStringLiteral("VIN_RETAIL"), removing ? Money() : param.Retail);
        st.setParam(QStringLiteral("VIN_STOREID"), removing ? qint64(0) : qint64(param.StoreID));
        st.execute();
        // Assigned only after execute has returned, so a statement that fails leaves the initial
        // -1 in place.
        result = action == ContentAction::Add ? st.value(fVID).toInt64() : 0;
        st.close();
    });
    return result;
}

// Writes the position first and appends the row afterwards, because the row needs the id the
// server gives. If the write fails, the list stays as it was and false is returned.
bool TfrmGoods::AddPosition(int goodsRow, const TPriceParam &edited)
{
    // The rounding choice made in the editor is remembered for the next time it opens, even when
    // the write below fails.
    AppParam.UseRounding = edited.UseRounding;
    const int goodsId = cdsGoods->value(goodsRow, fVID).toInt();
    const TContentParam c = contentParam(FDocumParam.DocumType, goodsId, edited);
    const qint64 id = EditContent(c, ContentAction::Add, -1);
    if (id <= 0)
        return false;
    // The stored values come from the same TContentParam that was sent, not from the editor's raw
    // input, so the row matches what was written, including a lot price chosen by contentParam.
    widgets::TListModel::Row values{{fVID, id},
                                    {fGOODSID, goodsId},
                                    {fTYPE, cdsGoods->value(goodsRow, fTYPE)},
                                    {fSTATE, cdsGoods->value(goodsRow, fSTATE)},
                                    {fAMOUNT, c.Amount},
                                    {fPURCH, c.Purch},
                                    {fDIFF, moneyOrNull(c.Diff)},
                                    {fRETAIL, c.Retail},
                                    {fSTOREID, qint64(c.StoreID)}};
    for (const char *field : kItemTexts)
        values.emplace_back(QLatin1String(field), cdsGoods->value(goodsRow, QLatin1String(field)));
    grdDocum->setCurrentRow(cdsDocum->append(values));
    return true;
}

// Writes the change first and then copies the five values an edit can alter into the row. The
// item, its type and its texts stay, since an edit does not exchange the item.
bool TfrmGoods::UpdatePosition(int row, const TPriceParam &edited)
{
    AppParam.UseRounding = edited.UseRounding;
    const TContentParam c = contentParam(FDocumParam.DocumType, cdsDocum->value(row, fGOODSID).toInt(), edited);
    if (EditContent(c, ContentAction::Edit, cdsDocum->value(row, fVID).toInt64()) < 0)
        return false;
    cdsDocum->setValue(row, fAMOUNT, c.Amount);
    cdsDocum->setValue(row, fPURCH, c.Purch);
    cdsDocum->setValue(row, fDIFF, moneyOrNull(c.Diff));
    cdsDocum->setValue(row, fRETAIL, c.Retail);
    cdsDocum->setValue(row, fSTOREID, qint64(c.StoreID));
    return true;
}

// The server adds the template's items by itself and hands back no rows here, so the whole content
// is read again afterwards. The reload is skipped when the write fails; false therefore means that
// either step failed.
bool TfrmGoods::ApplySample(qint64 sampleId)
{
    const bool ok = gateWrite([&] {
        db::Statement &st = session_.sqlWriting();
        st.setSql(store::callText(store::Call::ApplySample));
        st.setParam(QStringLiteral("VIN_SAMPLEID"), sampleId);
        // With 1 the call puts the items into the document; acShowPackExecute sends 0 to a listing
        // call that only reads them.
        st.setParam(QStringLiteral("VIN_ACT"), 1);
        st.setParam(QStringLiteral("VIN_DOCID"), FDocumParam.DocumID);
        st.setParam(QStringLiteral("VIN_DOCTYPE"), DocumTypeCode(FDocumParam.DocumType));
        st.execute();
        st.close();
    });
    return ok && LoadContent();
}

// ---- adding ---------------------------------------------------------------------

void TfrmGoods::acAddToDocumExecute()
{
    // Adds the selected catalogue row to the document. Goods and services go through addItem and
    // the price editor, while packs and templates are handled by one server call after a question.
    // Blocked actions, a missing row and deleted items are turned away before the type is looked
    // at.
    const int row = currentGoodsRow();
    if (ActionBlocked(acAddToDocum) || row < 0)
        return;
    if (cdsGoods->value(row, fSTATE).toInt() != store::kGoodsActive) {
        ShowStatus(s("Удаленные элементы нельзя добавить в документ!"), 255);
        return;
    }
    const TDocumType type = FDocumParam.DocumType;
    auto &d = widgets::dialogs();
    switch (cdsGoods->value(row, fTYPE).toInt()) {
    case store::kGoods:
        addItem(row, gtGoods);
        break;
    case store::kService:
        if (type == dtPack) {
            ShowStatus(s("В этот документ нельзя добавить услугу!"), 255);
            return;
        }
        // On a supply, a service whose quantity field is already filled needs a confirmation. One
        // with an empty quantity goes straight to the editor.
        if (type == dtSupply && !cdsGoods->value(row, fAMOUNT).toString().isEmpty() &&
            !d.question(s("Добавить услугу"), s("Услуга уже доступна к использованию. Продолжить?")))
            return;
        addItem(row, gtService);
        break;
    case store::kPackItem:
        if (!takesPacks(type)) {
            ShowStatus(s("В этот документ невозможно внести комплект товаров!"), 255);
            return;
        }
        // The pack is dissolved by the call itself, not at execution: the question says so before it happens.
        if (!d.question(s("Добавить комплект"),
                        s("Комплект «") + cdsGoods->value(row, fNAME).toString() +
                            s("» будет расформирован сразу, до оформления документа: его товары войдут в документ "
                              "отдельными позициями, а сам комплект уйдёт из каталога и восстановить его будет "
                              "нельзя.\rЕсли документ не оформить, товары останутся на складе по отдельности.\r\r"
                              "Расформировать комплект и внести его товары в документ?")))
            return;
        if (!DelPack(1, cdsGoods->value(row, fPACKID).toInt64())) {
            ShowStatus(s("Ошибка при расформировании комплекта!"), 255);
            return;
        }
        // The dissolved pack is marked in the loaded goods row itself, so the list shows its new
        // state without being read again.
        cdsGoods->setValue(row, fSTATE, 1);
        cdsGoods->setValue(row, fAMOUNT, QStringLiteral("0"));
        ShowStatus(s("Комплект успешно расформирован!"), 0);
        break;
    case store::kTemplate:
        if (!takesPacks(type)) {
            ShowStatus(s("В этот документ невозможно внести товары из шаблона!"), 255);
            return;
        }
        if (!d.question(s("Добавить товары из шаблона"),
                        s("Вы действительно хотите внести товары из шаблона в документ?")))
            return;
        // Unlike a pack, a template is not used up: its catalogue row stays unchanged and it can
        // be applied again.
        if (!ApplySample(cdsGoods->value(row, fPACKID).toInt64()))
            ShowStatus(s("Ошибка добавления товаров по шаблону!"), 255);
        break;
    default:
        break;
    }
}

// Collects what the price editor needs, lets the user change it and writes the position on OK. For
// incoming documents a missing price is accepted and the editor opens with an empty lot list; for
// the others it ends the adding here.
void TfrmGoods::addItem(int row, TGoodsType kind)
{
    const TDocumType type = FDocumParam.DocumType;
    const bool incoming = IsIncoming(type);
    const int goodsId = cdsGoods->value(row, fVID).toInt();
    TPriceParam p;
    // GetRetails stands first in the condition because incoming documents need its prices as well.
    // In the other order it would not be called for them at all.
    if (!GetRetails(goodsId, p.Retails) && !incoming) {
        ShowStatus(s("Не удалось получить цену для указанной позиции!"), 0);
        return;
    }
    p.CurrRetail = 0;
    if (!incoming) {
        // For example, with lots of 5 and 3 pieces and 5 already in the document from the first,
        // the second lot (index 1) is proposed. When both are used up, index 0 comes back with
        // allUsed, and for goods the user is asked; services pass without the question.
        const LotChoice lot = chooseLot(p.Retails, *cdsDocum);
        if (lot.allUsed && kind == gtGoods &&
            !widgets::dialogs().question(
                s("Внести в документ"), s("В документе уже использовано всё количество этого товара.\rПродолжить?")))
            return;
        p.CurrRetail = lot.index;
    }
    p.ItemName = cdsGoods->value(row, fNAME).toString();
    p.Amount = 1;
    // A scale's label brings its weight, or its price as so much of the unit price.
    if (scanning_ && scannedLabel_ && scannedLabel_->goodsId == goodsId) {
        // An incoming document may have no prices, and the unit price is then zero. A weight label
        // still gives its weight, but a price label gives nothing and the quantity stays 1.
        const Money unitPrice =
            p.Retails.empty() ? Money() : p.Retails[std::size_t(p.CurrRetail)].Retail;
        // For example, a label priced 150.00 for an item at 600.00 per unit proposes a quantity of
        // 0.25.
        if (const auto amount = labelAmount(*scannedLabel_, unitPrice))
            p.Amount = *amount;
    }
    // Goods come back at what they were sold for.
    if (type == dtReturn && !p.Retails.empty())
        p.NewPrice = p.Retails.front().Retail;
    p.UseRounding = AppParam.UseRounding;
    // The editor works on p directly. After a cancel the method leaves before anything is written.
    if (TfrmPriceEditor::Modal({atAdd, kind, type}, p, this) != QDialog::Accepted)
        return;
    AddPosition(row, p);
}

// ---- changing and removing --------------------------------------------------------

int TfrmGoods::positionFor(const QAction *action) const
{
    // Returns the current position's row, or -1 when the action must not run. For price labels the
    // grid shows cdsPrint, so its row number would point to an unrelated row of cdsDocum; that
    // type is refused for this reason.
    const int row = grdDocum->currentRow();
    if (ActionBlocked(action) || FDocumParam.DocumType == dtPrintLabel || row < 0 || row >= cdsDocum->rowCount())
        return -1;
    return row;
}

// Opens the price editor on a position with its stored values and the lots now available. Only
// goods and services can be changed this way; other types are passed over silently.
void TfrmGoods::acEditRecordExecute()
{
    const int row = positionFor(acEditRecord);
    if (row < 0)
        return;
    const int itemType = cdsDocum->value(row, fTYPE).toInt();
    if (itemType != store::kGoods && itemType != store::kService)
        return;
    TPriceParam p;
    // Incoming positions hold no lot, so nothing is read for them. For the others the edit ends
    // when no lots come back; GetRetails has already told the user if the list was empty.
    if (!IsIncoming(FDocumParam.DocumType) && !GetRetails(cdsDocum->value(row, fGOODSID).toInt(), p.Retails))
        return;
    p.ItemName = cdsDocum->value(row, fNAME).toString();
    p.Amount = amountOf(cdsDocum->value(row, fAMOUNT));
    p.Purch = moneyOf(cdsDocum->value(row, fPURCH));
    // The stored lot id is turned into an index in the freshly read list. A lot that is no longer
    // listed gives index 0, so the editor then starts on the first lot.
    p.CurrRetail = lotIndex(p.Retails, idOf(cdsDocum->value(row, fSTOREID)));
    p.Diff = moneyOf(cdsDocum->value(row, fDIFF));
    // The stored price goes in as the new price. If it comes back unchanged and is not zero,
    // contentParam keeps it rather than taking the lot's current price.
    p.NewPrice = moneyOf(cdsDocum->value(row, fRETAIL));
    p.UseRounding = AppParam.UseRounding;
    const TGoodsType kind = itemType == store::kService ? gtService : gtGoods;
    if (TfrmPriceEditor::Modal({atEdit, kind, FDocumParam.DocumType}, p, this) != QDialog::Accepted)
        return;
    UpdatePosition(row, p);
}

void TfrmGoods::acDelRecordExecute()
{
    const int row = positionFor(acDelRecord);
    if (row < 0)
        return;
    if (!widgets::dialogs().question(s("Удалить запись"), s("Удалить запись из документа?")))
        return;
    // The row leaves the list only after the server has accepted the removal, so a failed write
    // keeps the position visible.
    if (EditContent({}, ContentAction::Remove, cdsDocum->value(row, fVID).toInt64()) >= 0)
        cdsDocum->remove(row);
}

// ---- the price-label list ---------------------------------------------------------

void TfrmGoods::acAddToListExecute()
{
    // Puts the selected item on the label list, one row per lot: an item with three lots gives
    // three labels, each with that lot's quantity and price. Rows are not merged, so adding the
    // item again appends them once more. The list lives in memory only.
    const int row = currentGoodsRow();
    if (ActionBlocked(acAddToList) || row < 0 || !cdsPrint)
        return;
    TArrRetails lots;
    if (!GetRetails(cdsGoods->value(row, fVID).toInt(), lots))
        return;
    for (const TStoreParam &lot : lots) {
        widgets::TListModel::Row values{{fGOODSID, cdsGoods->value(row, fVID)}, {fAMOUNT, lot.Amount},
                                        {fRETAIL, lot.Retail}};
        for (const char *field : kItemTexts)
            values.emplace_back(QLatin1String(field), cdsGoods->value(row, QLatin1String(field)));
        grdDocum->setCurrentRow(cdsPrint->append(values));
    }
}

// Takes a label off the list. Nothing was written for it, so there is neither a question nor a
// server call.
void TfrmGoods::acDelFromListExecute()
{
    const int row = grdDocum->currentRow();
    if (ActionBlocked(acDelFromList) || !cdsPrint || row < 0 || row >= cdsPrint->rowCount())
        return;
    cdsPrint->remove(row);
}

// ---- packs and templates ------------------------------------------------------------

void TfrmGoods::acShowPackExecute()
{
    // Serves both view actions. The kind is taken from the current row, not from the action that
    // was triggered, and it decides which call fills the viewer.
    const int row = currentGoodsRow();
    if (row < 0)
        return;
    const int type = cdsGoods->value(row, fTYPE).toInt();
    if (type != store::kPackItem && type != store::kTemplate)
        return;
    const qint64 id = cdsGoods->value(row, fPACKID).toInt64();
    auto *viewer = new TfrmShowPack(this);
    // The viewer is created before the read so that its list can be loaded straight from the open
    // query. If the read fails, it is deleted without having been shown.
    const bool read = gateRead([&] {
        db::Query &q = session_.qryReading();
        q.close();
        if (type == store::kPackItem) {
            q.setSql(store::callText(store::Call::GetPack));
            q.setParam(QStringLiteral("VIN_PACKID"), id);
        } else {
            q.setSql(store::callText(store::Call::ListSample));
            q.setParam(QStringLiteral("VIN_SAMPLEID"), id);
            q.setParam(QStringLiteral("VIN_ACT"), 0);
            q.setParam(QStringLiteral("VIN_DOCID"), FDocumParam.DocumID);
            q.setParam(QStringLiteral("VIN_DOCTYPE"), DocumTypeCode(FDocumParam.DocumType));
        }
        viewer->cdsPack->load(q);
    });
    if (!read) {
        delete viewer;
        return;
    }
    viewer->setWindowTitle((type == store::kPackItem ? s("Комплект №") : s("Шаблон товаров №")) +
                           QString::number(id));
    viewer->exec();
}

// ---- the document discount -----------------------------------------------------------

void TfrmGoods::btnDiscountOKClick()
{
    // Applies one percentage to all positions of a sale. The document type, the confirmation and
    // the user's limit are checked first; the first write happens only after all three have
    // passed.
    auto &d = widgets::dialogs();
    if (FDocumParam.DocumType != dtSale) {
        d.error(s("Ошибка типа документа"), s("Скидка может применяться только для документа \"РЕАЛИЗАЦИЯ\""));
        return;
    }
    if (!d.question(s("Подтверждение"), s("Скидка будет расчитана для всех позиций. Продолжить?")))
        return;
    // An empty field converts to 0 and goes through the same check as a typed number.
    const int percent = edDiscount->text().toInt();
    switch (checkDocumentDiscount(percent, session_.DBParam.Discount)) {
    case DiscountCheck::OutOfRange:
        d.error(s("Ошибка расчета"), s("Скидка может быть задана в размере от 1 до 100%"));
        return;
    case DiscountCheck::AboveLimit:
        d.error(s("Ошибка расчета"), s("Указанная скидка превищает максимальный лимит для пользователя"));
        return;
    case DiscountCheck::Allowed:
        break;
    }
    const int current = grdDocum->currentRow();
    // Repainting is held back while the rows change one by one. It has to be switched on again
    // after the loop, so an early return added in between would leave the grid frozen.
    grdDocum->view()->setUpdatesEnabled(false);
    for (int row = 0; row < cdsDocum->rowCount(); ++row) {
        const int goodsId = cdsDocum->value(row, fGOODSID).toInt();
        const qint64 storeId = idOf(cdsDocum->value(row, fSTOREID));
        // The position's own price is only the fallback for a lot that cannot be found; it may
        // already contain an earlier discount.
        Money base = moneyOf(cdsDocum->value(row, fRETAIL));
        TArrRetails lots;
        if (GetRetails(goodsId, lots))
            for (const TStoreParam &lot : lots)
                if (lot.StoreID == storeId) {
                    // Starting from the lot's price keeps repeated discounts from adding up: with
                    // a lot at 1000.00, 10% followed by 20% computes the second price from
                    // 1000.00, not from the already reduced one.
                    base = lot.Retail;
                    break;
                }
        const Discounted off = discountOff(base, percent);
        TContentParam c;
        c.GoodsID = goodsId;
        c.Amount = amountOf(cdsDocum->value(row, fAMOUNT));
        c.StoreID = storeId;
        c.Purch = moneyOf(cdsDocum->value(row, fPURCH));
        c.Diff = off.discount;
        c.Retail = off.price;
        // Each position is written on its own. A row whose write fails keeps its old price and
        // discount on screen, and the loop goes on with the next.
        if (EditContent(c, ContentAction::Edit, cdsDocum->value(row, fVID).toInt64()) >= 0) {
            cdsDocum->setValue(row, fRETAIL, off.price);
            cdsDocum->setValue(row, fDIFF, off.discount);
        }
    }
    grdDocum->view()->setUpdatesEnabled(true);
    if (current >= 0 && current < cdsDocum->rowCount())
        grdDocum->setCurrentRow(current);
}

// ---- keys and drops -------------------------------------------------------------------

void TfrmGoods::dropOnDocument(int goodsId)
{
    // The dragged item itself: its row in this list, or else found by its code
    // as this window lists goods (a sale finds only what is in stock).
    if (selectGoods(goodsId))
        addFoundItem();
    else
        LoadGoods(fcCode, QString::number(goodsId));
}

// Handles drops on the grid's viewport and keys on the grid itself. True means the event is used
// up here; false leaves it to the grid's normal handling.
bool TfrmGoods::contentEvent(QObject *watched, QEvent *event)
{
    if (watched == grdDocum->view()->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // The drag-enter and drag-move events both derive from QDropEvent, so one cast covers
            // the two cases.
            auto *e = static_cast<QDropEvent *>(event);
            if (!e->mimeData()->hasFormat(goodsItemMime()))
                return false;
            e->acceptProposedAction();
            return true;
        }
        case QEvent::Drop: {
            auto *e = static_cast<QDropEvent *>(event);
            const auto item = draggedItem(e->mimeData());
            if (!item)
                return false;
            // The action is fixed to copy, whatever the drag source proposed, because the item
            // stays in the goods list. acceptProposedAction would put the proposed action back.
            e->setDropAction(Qt::CopyAction);
            e->accept();
            dropOnDocument(item->id);
            return true;
        }
        default:
            return false;
        }
    }
    if (watched != grdDocum->view() ||
        (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride))
        return false;
    auto *e = static_cast<QKeyEvent *>(event);
    const bool plain = e->modifiers() == Qt::NoModifier;
    const bool ctrl = e->modifiers() == Qt::ControlModifier;
    // Qt sends this event before it looks for a shortcut. Accepting it makes the key arrive as an
    // ordinary KeyPress, which the code below handles, so a key added there that is also a
    // shortcut elsewhere must be added to this condition too.
    if (event->type() == QEvent::ShortcutOverride) {
        // The catalogue's Delete (and any Enter shortcut) must not act on the document grid.
        const bool ours = (plain && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter ||
                                     e->key() == Qt::Key_Delete)) ||
                          (ctrl && (e->key() == Qt::Key_Left || e->key() == Qt::Key_Up));
        if (ours)
            e->accept();
        return ours;
    }
    const bool labels = FDocumParam.DocumType == dtPrintLabel;
    // Enter is consumed even when there is nothing to edit, as in the label list or an empty
    // document, so it does not reach the grid.
    if (plain && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
        if (!labels && cdsDocum->rowCount() > 0)
            acEditRecord->trigger();
        return true;
    }
    if (ctrl && e->key() == Qt::Key_Left) {
        TreeView->setFocus();
        return true;
    }
    if (ctrl && e->key() == Qt::Key_Up) {
        grdGoods->view()->setFocus();
        return true;
    }
    // The same key serves both lists, and the document type picks the action. Going through
    // trigger() means a disabled action stays without effect.
    if (plain && e->key() == Qt::Key_Delete) {
        (labels ? acDelFromList : acDelRecord)->trigger();
        return true;
    }
    return false;
}

} // namespace velmar::client
