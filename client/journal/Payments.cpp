/*
 * Shows the payments of one document, or the movements of a cash desk when the document id is not
 * positive, and adds or takes back single payments in the database. SetDocumID loads the list; the
 * document and cash desk setters fill the fields from which the title and the proposed sum are
 * worked out. A toolbar or menu action opens the entry panel, btnOKClick checks it and passes a
 * signed sum to EditPayment, and the list is touched once that write has succeeded. At least one
 * payment type must have been offered through SetPaymentType beforehand, or EditPayment refuses.
 * After a change the received amount is summed again from the list.
 */
#include "client/journal/Payments.h"

#include "client/core/ClientSession.h"
#include "client/core/FunctionSet.h"
#include "client/journal/JournalPictures.h"
#include "client/journal/JournalRules.h"
#include "store/shared/StoreCodes.h"
#include "store/shared/StoreTexts.h"
#include "widgets/DataGrid.h"
#include "widgets/Dialogs.h"
#include "widgets/ListModel.h"
#include "widgets/NumericEdit.h"
#include "widgets/DateEdit.h"

#include <QAction>
#include <QButtonGroup>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace velmar::client {

namespace {

using widgets::FieldType;

// clMoneyGreen, and the light red of money going out (Windows colours as RGB).
const QColor kMoneyGreen(0xC0, 0xDC, 0xC0);
const QColor kMoneyRed(0xFB, 0xA4, 0xA3);

// Keeps a null sum apart from a zero one. Removal empties VSUMM, so paymentView needs this
// difference to choose the picture of a removed payment.
std::optional<db::Money> moneyOrNull(const db::Value &v)
{
    if (v.isNull())
        return std::nullopt;
    return v.toMoney();
}

} // namespace

TfrmPayments::TfrmPayments(ClientSession &session, QWidget *parent) : QDialog(parent), session_(session)
{
    setObjectName(QStringLiteral("frmPayments"));
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    resize(640, 420);

    tbPayments = new QToolBar(this);
    tbPayments->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // One picture table serves the actions here and the VVIEW column of the grid, so entries 0, 1
    // and 2 must exist and a changed number affects both.
    const auto &pics = journal::paymentViewPictures();
    acIncPayment = new QAction(pics.at(0), QStringLiteral("Положительный платёж"), this);
    acIncPayment->setObjectName(QStringLiteral("acIncPayment"));
    acDecPayment = new QAction(pics.at(1), QStringLiteral("Отрицательный платеж"), this);
    acDecPayment->setObjectName(QStringLiteral("acDecPayment"));
    acRemovePayment = new QAction(pics.at(2), QStringLiteral("Удалить платёж"), this);
    acRemovePayment->setObjectName(QStringLiteral("acRemovePayment"));
    // The toolbar gets the two adding actions; removal is put into the context menu alone, because
    // it needs a current row that still has an amount.
    tbPayments->addAction(acIncPayment);
    tbPayments->addAction(acDecPayment);
    connect(acIncPayment, &QAction::triggered, this, [this] { openPanel(true); });
    connect(acDecPayment, &QAction::triggered, this, [this] { openPanel(false); });
    connect(acRemovePayment, &QAction::triggered, this, &TfrmPayments::acRemovePaymentExecute);

    pnPayment = new QFrame(this);
    pnPayment->setObjectName(QStringLiteral("pnPayment"));
    pnPayment->setAutoFillBackground(true);
    pnPayment->setFrameShape(QFrame::StyledPanel);
    dtpDate = new widgets::TDateEdit(pnPayment);
    edSumm = new widgets::TNumericEdit(journal::moneyFieldFormat(), pnPayment);
    edSumm->setObjectName(QStringLiteral("edSumm"));
    // Pasted text that is no number stays in the field; "ОК" then asks for a sum.
    connect(edSumm, &widgets::TNumericEdit::invalidText, this, [](const QString &text) {
        ShowStatus(QStringLiteral("Сумма не распознана: ") + text, 255);
    });
    edComment = new QLineEdit(pnPayment);
    edComment->setObjectName(QStringLiteral("edComment"));
    edComment->setMaxLength(40);
    edComment->setPlaceholderText(QStringLiteral("Комментарий..."));
    rgPaymentType = new QGroupBox(QStringLiteral("Тип оплаты"), pnPayment);
    rgPaymentType->setObjectName(QStringLiteral("rgPaymentType"));
    // This layout is fetched again through rgPaymentType->layout() when SetPaymentType adds a
    // radio button, so it has to exist before the first type is offered.
    new QHBoxLayout(rgPaymentType);
    paymentTypes_ = new QButtonGroup(this);
    // idClicked comes from a user's click and not from setChecked(), which is why
    // selectPaymentType calls the handler itself.
    connect(paymentTypes_, &QButtonGroup::idClicked, this, &TfrmPayments::rgPaymentTypeClick);
    btnOK = new QPushButton(QStringLiteral("ОК"), pnPayment);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Отмена"), pnPayment);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOK, &QPushButton::clicked, this, &TfrmPayments::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmPayments::btnCancelClick);
    auto *panel = new QGridLayout(pnPayment);
    panel->addWidget(new QLabel(QStringLiteral("Дата:"), pnPayment), 0, 0);
    panel->addWidget(dtpDate, 0, 1);
    panel->addWidget(new QLabel(QStringLiteral("Сумма:"), pnPayment), 1, 0);
    panel->addWidget(edSumm, 1, 1);
    panel->addWidget(edComment, 2, 0, 1, 2);
    panel->addWidget(rgPaymentType, 0, 2, 3, 1);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    buttons->addStretch();
    panel->addLayout(buttons, 0, 3, 3, 1);
    // The panel stays out of sight until openPanel has filled it and fixed the sign of the
    // payment.
    pnPayment->hide();

    cdsPayments = new widgets::TListModel(this);
    // The order of these fields matters: VVIEW is computed from its neighbours by position, VID
    // being 0, VTYPE 1, VVIEW 2, VDATE 3 and VSUMM 4. A field inserted before VSUMM shifts the
    // numbers used in the function.
    cdsPayments->setFields({
        {QStringLiteral("VID"), FieldType::Int64, {}},
        {QStringLiteral("VTYPE"), FieldType::Integer, {}},
        {QStringLiteral("VVIEW"), FieldType::Integer,
         [](const widgets::TListModel &m, int row) -> db::Value {
             return journal::paymentView(m.value(row, 1).toInt(), moneyOrNull(m.value(row, 4)));
         }},
        {QStringLiteral("VDATE"), FieldType::Date, {}},
        {QStringLiteral("VSUMM"), FieldType::Money, {}},
        {QStringLiteral("VCOMMENT"), FieldType::Text, {}},
        {QStringLiteral("VUSER"), FieldType::Text, {}},
    });

    grdPayments = new widgets::TDataGrid(this);
    grdPayments->setObjectName(QStringLiteral("grdPayments"));
    grdPayments->setModel(cdsPayments);
    widgets::GridColumn view;
    view.field = QStringLiteral("VVIEW");
    view.kind = widgets::GridColumn::Kind::Picture;
    view.pictures = pics;
    view.titlePicture = pics.at(1);
    view.width = 24;
    widgets::GridColumn date;
    date.field = QStringLiteral("VDATE");
    date.title = QStringLiteral("ДАТА");
    date.alignment = Qt::AlignCenter;
    widgets::GridColumn summ;
    summ.field = QStringLiteral("VSUMM");
    summ.title = QStringLiteral("СУММА");
    summ.format = QStringLiteral("#,##0.00");
    summ.footerFormat = QStringLiteral("#,##0.00");
    summ.alignment = Qt::AlignRight | Qt::AlignVCenter;
    summ.width = 80;
    widgets::GridColumn comment;
    comment.field = QStringLiteral("VCOMMENT");
    comment.title = QStringLiteral("КОММЕНТАРИЙ");
    comment.width = 260;
    widgets::GridColumn user;
    user.field = QStringLiteral("VUSER");
    user.title = QStringLiteral("ПОЛЬЗОВ-ЛЬ");
    grdPayments->setColumns({view, date, summ, comment, user});
    // Rows change through EditPayment first and in the model afterwards; typing into a cell would
    // alter the list without the database.
    grdPayments->setReadOnly(true);
    grdPayments->setRowNumbers(true);

    pmPayments = new QMenu(this);
    pmPayments->setObjectName(QStringLiteral("pmPayments"));
    pmPayments->addAction(acIncPayment);
    pmPayments->addAction(acDecPayment);
    pmPayments->addSeparator();
    pmPayments->addAction(acRemovePayment);
    connect(pmPayments, &QMenu::aboutToShow, this, &TfrmPayments::pmPaymentsPopup);
    grdPayments->setContextMenu(pmPayments);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tbPayments);
    layout->addWidget(pnPayment);
    // The stretch gives the grid the height that the entry panel leaves free when it is hidden.
    layout->addWidget(grdPayments, 1);
    UpdateCaption();
}

TfrmPayments::~TfrmPayments() = default;

// A refused start of the reading transaction leaves the old id, list and title as they were. Past
// that point the new id is taken over together with whatever the read delivered.
void TfrmPayments::SetDocumID(std::int64_t value)
{
    if (!TransControl(tkReading, toStart))
        return;
    // Emptied before the read, so that a failed read does not leave the former document's payments
    // under the new id.
    cdsPayments->clear();
    gateRead([&] {
        db::Query &q = session_.qryReading();
        // The reading query belongs to the session and is used by other windows too, so it is
        // closed before it gets a new text.
        q.close();
        q.setSql(store::callText(store::Call::Payments));
        q.setParam(QStringLiteral("VIN_DOCID"), qint64(value));
        cdsPayments->load(q);
    });
    FDocumID = value;
    UpdateCaption();
}

void TfrmPayments::SetDocumType(int value)
{
    FDocumType = value;
    UpdateCaption();
}

// Besides the title, this sum feeds openPanel, where zero means that no amount is proposed.
void TfrmPayments::SetDocumSumm(db::Money value)
{
    FDocumSumm = value;
    UpdateCaption();
}

void TfrmPayments::SetDocumReceived(db::Money value)
{
    FDocumReceived = value;
    UpdateCaption();
}

// SetCashdeskID merely stores its number; the title picks it up at the next UpdateCaption, such as
// the one made here.
void TfrmPayments::SetCashdeskName(const QString &value)
{
    FCashdeskName = value;
    UpdateCaption();
}

// Value 1 offers the type as a radio button, and any other value is just stored. An index outside
// 0 to 2 is ignored because FPaymentType has three entries, and repeating value 1 adds no second
// button.
void TfrmPayments::SetPaymentType(int index, std::int8_t value)
{
    if (index < 0 || index > 2)
        return;
    FPaymentType[std::size_t(index)] = value;
    if (value != 1 || paymentTypes_->button(index))
        return;
    auto *b = new QRadioButton(journal::paymentTypeTexts().at(index), rgPaymentType);
    b->setObjectName(QStringLiteral("rbPaymentType%1").arg(index));
    // The button's id is the type number itself: it is compared with kPayCash, sent as VIN_TYPE
    // and kept in the list as VTYPE.
    paymentTypes_->addButton(b, index);
    rgPaymentType->layout()->addWidget(b);
    // The first type offered is checked at once, so selectedPaymentType has a valid number as soon
    // as there is one button.
    if (paymentTypes_->buttons().size() == 1)
        b->setChecked(true);
    // Checking a button in code emits no idClicked, so the date is locked here and not left to
    // rgPaymentTypeClick.
    if (index == store::kPayCash)
        dtpDate->setEnabled(false);
}

int TfrmPayments::selectedPaymentType() const
{
    return paymentTypes_->checkedId();
}

// A number without a button is ignored and the present choice stays. The handler is called
// directly so that the date field follows the new type.
void TfrmPayments::selectPaymentType(int number)
{
    if (QAbstractButton *b = paymentTypes_->button(number)) {
        b->setChecked(true);
        rgPaymentTypeClick(number);
    }
}

// The panel's colour is the record of the payment's direction, so the two colours must stay
// different. Before the first openPanel the colour is invalid and the answer is false.
bool TfrmPayments::positivePanel() const
{
    return panelColor_ == kMoneyGreen;
}

// The search for one non-null sum separates "no payments" from "payments that cancel out": rows of
// 100 and -100 give 0, while a list holding just a removed payment gives nothing.
std::optional<db::Money> TfrmPayments::receivedAmount() const
{
    const int f = cdsPayments->fieldIndex(QStringLiteral("VSUMM"));
    for (int row = 0; row < cdsPayments->rowCount(); ++row)
        if (!cdsPayments->value(row, f).isNull())
            return cdsPayments->sum(QStringLiteral("VSUMM"));
    return std::nullopt;
}

void TfrmPayments::UpdateCaption()
{
    setWindowTitle(journal::paymentsCaption(FDocumID, FDocumType, FDocumSumm, FDocumReceived, FCashdeskID,
                                            FCashdeskName));
}

// Starts a fresh entry: date, sum and comment are overwritten even if the panel is already open,
// and the direction may switch. The chosen payment type is kept.
void TfrmPayments::openPanel(bool positive)
{
    dtpDate->setDate(QDate::currentDate());
    const db::Money rest = journal::proposedAmount(FDocumType, positive, FDocumSumm, FDocumReceived);
    // With a zero document sum the computed rest is not used. btnOKClick treats 0,00 as a missing
    // sum, so the user has to enter one.
    edSumm->setText(FDocumSumm.isZero() ? QStringLiteral("0,00") : journal::fixedMoney(rest));
    edComment->clear();
    // Must be set before the user can press "ОК", since positivePanel reads the sign of the
    // payment from it.
    panelColor_ = positive ? kMoneyGreen : kMoneyRed;
    QPalette p = pnPayment->palette();
    p.setColor(QPalette::Window, panelColor_);
    pnPayment->setPalette(p);
    pnPayment->show();
    // A cash payment has its date locked, so the keyboard goes to the first field that can be
    // filled in.
    if (dtpDate->isEnabled())
        dtpDate->setFocus();
    else
        edSumm->setFocus();
}

// Cash is dated today: choosing it after entering last week's date for another type puts the date
// back to today and locks it. Other types unlock the field and keep its date.
void TfrmPayments::rgPaymentTypeClick(int number)
{
    if (paymentTypes_->buttons().isEmpty())
        return;
    if (number != store::kPayCash) {
        dtpDate->setEnabled(true);
    } else {
        dtpDate->setEnabled(false);
        dtpDate->setDate(QDate::currentDate());
    }
}

void TfrmPayments::btnOKClick()
{
    // Text that cannot be parsed becomes zero, so the one check below covers an empty field,
    // unreadable text and a real zero.
    const db::Money amount = db::Money::parse(edSumm->text()).value_or(db::Money());
    if (amount.isZero()) {
        ShowBalloon(QStringLiteral("Обязательное поле"), QStringLiteral("Необходимо указать сумму!"), edSumm);
        return;
    }
    // A cash desk movement has no document behind it and must be explained; spaces alone do not
    // count. For a document's payment the comment may stay empty.
    if (cashdeskMode() && edComment->text().trimmed().isEmpty()) {
        ShowBalloon(QStringLiteral("Обязательное поле"), QStringLiteral("Необходимо указать комментарий!"),
                    edComment);
        return;
    }
    TPaymentParam payment;
    payment.ppDate = dtpDate->date();
    // The panel gives the sign: 250 entered on the green panel is sent as 250, on the red one as
    // -250.
    payment.ppSumm = positivePanel() ? amount : -amount;
    payment.ppComment = edComment->text().trimmed();
    // On failure the panel stays open with its entries, so the user can try again without typing
    // them anew.
    const std::int64_t id = EditPayment(1, payment);
    if (id <= 0)
        return;
    // The row is built from the values just sent instead of reading the list again. VVIEW is left
    // out because the model computes it.
    const int row = cdsPayments->append({{QStringLiteral("VID"), id},
                                         {QStringLiteral("VTYPE"), selectedPaymentType()},
                                         {QStringLiteral("VDATE"), payment.ppDate},
                                         {QStringLiteral("VSUMM"), payment.ppSumm},
                                         {QStringLiteral("VCOMMENT"), payment.ppComment},
                                         {QStringLiteral("VUSER"), session_.DBParam.UserLogin}});
    changed_ = true;
    receivedFromList();
    pnPayment->hide();
    grdPayments->setCurrentRow(row);
    grdPayments->setFocus();
}

void TfrmPayments::btnCancelClick()
{
    pnPayment->hide();
    grdPayments->setFocus();
}

// Hides removal when no row is current or the row's sum is null, which marks a payment already
// removed. The row test comes first, as there is no value to ask for otherwise.
void TfrmPayments::pmPaymentsPopup()
{
    const int row = grdPayments->currentRow();
    acRemovePayment->setVisible(row >= 0 && !cdsPayments->value(row, QStringLiteral("VSUMM")).isNull());
}

void TfrmPayments::acRemovePaymentExecute()
{
    const int row = grdPayments->currentRow();
    // A removed payment has no amount left to take back.
    if (row < 0 || cdsPayments->value(row, QStringLiteral("VSUMM")).isNull())
        return;
    if (!widgets::dialogs().question(QStringLiteral("Удалить платёж"),
                                     QStringLiteral("Вы действительно хотите удалить платёж?")))
        return;
    // The id and the sum are enough here: for a removal EditPayment sends fixed values in place of
    // the date and comment.
    TPaymentParam payment;
    payment.ppID = cdsPayments->value(row, QStringLiteral("VID")).toInt64();
    payment.ppSumm = cdsPayments->value(row, QStringLiteral("VSUMM")).toMoney();
    // Success is exactly 0 for a removal, unlike adding, where it is a positive id.
    if (EditPayment(-1, payment) != 0)
        return;
    // The row stays in the list: its sum moves into the comment and the sum cell is emptied. That
    // null then keeps the payment out of receivedAmount's search and blocks a second removal.
    cdsPayments->setValue(row, QStringLiteral("VCOMMENT"),
                          journal::removedComment(payment.ppSumm,
                                                  cdsPayments->value(row, QStringLiteral("VCOMMENT")).toString()));
    cdsPayments->setValue(row, QStringLiteral("VSUMM"), db::Value());
    changed_ = true;
    receivedFromList();
    ShowStatus(QStringLiteral("Платёж успешно удалён!"), 0);
}

// Puts the list's total in place of the received amount given by the caller. If the rows came to
// 300 and 200 was added, the title and the next proposal work with 500.
void TfrmPayments::receivedFromList()
{
    SetDocumReceived(cdsPayments->sum(QStringLiteral("VSUMM")));
}

// Act 1 adds a payment; any other value takes the removal path. It touches the database alone, so
// the callers update the list, the total and changed_ themselves.
std::int64_t TfrmPayments::EditPayment(int act, const TPaymentParam &payment)
{
    if (paymentTypes_->buttons().isEmpty()) {
        widgets::dialogs().error(QStringLiteral("Редактировать платеж"), QStringLiteral("Не установлен тип оплаты!"));
        return -1;
    }
    std::int64_t result = -1;
    const bool adding = act == 1;
    const bool ok = gateWrite([&] {
        db::Statement &st = session_.sqlWriting();
        st.setSql(store::callText(store::Call::EditPayment));
        st.setParam(QStringLiteral("VIN_ACT"), act);
        // The statement takes the same parameters for both acts, so those without meaning get
        // fillers: id 0 when adding, a fixed date and a null comment when removing.
        st.setParam(QStringLiteral("VIN_ID"), qint64(adding ? 0 : payment.ppID));
        st.setParam(QStringLiteral("VIN_TYPE"), selectedPaymentType());
        st.setParam(QStringLiteral("VIN_DOCID"), qint64(FDocumID));
        st.setParam(QStringLiteral("VIN_DATE"), adding ? payment.ppDate : QDate(1899, 12, 30));
        st.setParam(QStringLiteral("VIN_SUMM"), payment.ppSumm);
        st.setParam(QStringLiteral("VIN_COMMENT"), adding ? payment.ppComment : QString());
        st.setParam(QStringLiteral("VIN_USER"), session_.DBParam.UserID);
        st.execute();
        // The new id is an output of the statement and has to be read before it is closed.
        result = adding ? st.value(QStringLiteral("VID")).toInt64() : 0;
        st.close();
    });
    // An id obtained inside the write does not count if gateWrite reports failure; the caller then
    // gets -1 and leaves the list alone.
    return ok ? result : -1;
}

} // namespace velmar::client
