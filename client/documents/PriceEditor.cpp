/*
 * Edits the amount and prices of one document line in a modal dialog whose visible boxes depend on
 * the document type. The constructor builds and connects the controls, fills them from
 * TPriceParam, and lets configure hide what the type does not use; field changes then run through
 * the handlers, which keep amount, percentage, price and sum in step. The chosen lot, the
 * discount_ flag and the rounding mode are shared by those handlers. OK passes through the
 * discount and zero-price checks, and readBack hands the raw field texts to closePriceParam
 * however the dialog was closed.
 */
#include "client/documents/PriceEditor.h"

#include "client/core/ClientSession.h"
#include "client/core/FunctionSet.h"
#include "client/core/Pictures.h"
#include "client/documents/DocumTypes.h"
#include "widgets/Dialogs.h"
#include "widgets/NumberFormat.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmar::client {

namespace {

QGroupBox *box(const QString &title, const QString &name, QWidget *field, int width)
{
    auto *b = new QGroupBox(title);
    b->setObjectName(name);
    b->setFixedWidth(width);
    auto *layout = new QHBoxLayout(b);
    layout->setContentsMargins(4, 2, 4, 4);
    layout->setSpacing(2);
    layout->addWidget(field);
    return b;
}

QString fixed2(Money value)
{
    return widgets::formatMoney(value, QStringLiteral("0.00"));
}

} // namespace

int TfrmPriceEditor::Modal(const TDocumEditParam &edit, TPriceParam &param, QWidget *parent)
{
    // With no session the dialog works with a default TDBParam, so the discount and purchase-view
    // settings come from its defaults.
    const ClientSession *session = currentSession();
    TfrmPriceEditor dialog(edit, param, session ? session->DBParam : TDBParam{},
                           parent ? parent : QApplication::activeWindow());
    const int result = dialog.exec();
    // Runs after Cancel too, so the caller has to check the result before relying on param.
    dialog.readBack(param);
    return result;
}

TfrmPriceEditor::TfrmPriceEditor(const TDocumEditParam &edit, const TPriceParam &param, const TDBParam &user,
                                 QWidget *parent)
    : QDialog(parent), edit_(edit), user_(user), lots_(param.Retails)
{
    setObjectName(QStringLiteral("frmPriceEditor"));
    // The controls must exist before anything below touches them, and their signals are already
    // connected when the filling starts.
    createControls();
    const TDocumType type = edit_.depDocumType;
    // The base of the percentage and the sum is known before any field is filled.
    summTag_ = type == dtSupply ? 1 : 0;

    // 1. The fields, each through the field rules.
    edAmount->setNumberText(widgets::formatNumber(param.Amount, QString()));
    setMoney(edPurch, param.Purch);
    edNewPrice->setNumberText(edPurch->text());
    setMoney(edNewPrice, param.NewPrice);

    // 2, 3. The last price of an incoming document, or the lots to take from.
    if (IsIncoming(type)) {
        // No lot is chosen for an incoming document: the combo stays empty, selectedLot returns
        // null, and the first entry serves only to show a price.
        if (!lots_.empty()) {
            lblAvailable->setText(QStringLiteral("Последняя цена:"));
            lblAmount->setText(formatCurrency(lots_.front().Retail));
            lblAvailable->show();
            lblAmount->show();
        }
    } else {
        {
            // The lot-change rule runs once, below, with the discount flag known.
            const QSignalBlocker quiet(cboRetail);
            for (const TStoreParam &lot : lots_)
                cboRetail->addItem(fixed2(lot.Retail));
            // Adding the first item makes a combo select it, so the index is always set
            // explicitly. With three lots, CurrRetail 2 selects the last one, while 3 or -1 leaves
            // nothing selected.
            cboRetail->setCurrentIndex(
                param.CurrRetail >= 0 && param.CurrRetail < cboRetail->count() ? param.CurrRetail : -1);
        }
        // A position sold or revalued at its own price keeps it.
        if (!param.Diff.isZero())
            discount_ = true;
        // Called by hand because the signal was blocked above. Without a discount it replaces the
        // new price with the selected lot's price; with discount_ set, the price loaded from param
        // stays.
        cboRetailChange();
    }

    // 4. The rounding mode as it was last used: shown, not applied. A price
    // opens as the position or the lot holds it, so the sale's discount check
    // below compares the price itself.
    setRounding(param.UseRounding);

    configure();
    lblItemName->setText(param.ItemName);
    // From here on applyRounding may change the price; every call made during construction
    // returned early.
    opened_ = true;
}

void TfrmPriceEditor::createControls()
{
    auto label = [this](const QString &text, const QString &name) {
        auto *l = new QLabel(text, this);
        l->setObjectName(name);
        // Labels start explicitly hidden, so they stay hidden when the dialog opens unless some
        // branch shows them, and isHidden tells the two cases apart.
        l->hide();
        return l;
    };
    lblAvailable = label(QStringLiteral("На складе:"), QStringLiteral("lblAvailable"));
    lblAmount = label(QStringLiteral("#"), QStringLiteral("lblAmount"));
    lblUseRounding = label(QStringLiteral("-"), QStringLiteral("lblUseRounding"));
    // The pattern alone ("#,##") reads as a broken number: it is named beside it.
    lblRoundingCaption = label(QStringLiteral("Округление:"), QStringLiteral("lblRoundingCaption"));
    imgAttach = label(QString(), QStringLiteral("imgAttach"));
    imgAttach->setPixmap(picture(QStringLiteral("record"), QSize(16, 16)));
    imgDiscount = label(QString(), QStringLiteral("imgDiscount"));
    imgDiscount->setPixmap(picture(QStringLiteral("discount"), QSize(16, 16)));
    imgDiscount->setToolTip(QStringLiteral("Скидка для позиции"));
    imgDiscount->setCursor(Qt::PointingHandCursor);
    // The filter gives these plain labels their mouse actions, and also follows lblUseRounding
    // being shown and hidden.
    for (QLabel *l : {lblAvailable, lblAmount, lblUseRounding, imgDiscount})
        l->installEventFilter(this);

    auto *nameBox = new QGroupBox(QStringLiteral("Наименование:"), this);
    lblItemName = new QLabel(nameBox);
    lblItemName->setObjectName(QStringLiteral("lblItemName"));
    lblItemName->setWordWrap(true);
    QFont bold = lblItemName->font();
    bold.setBold(true);
    lblItemName->setFont(bold);
    auto *nameLayout = new QVBoxLayout(nameBox);
    nameLayout->addWidget(lblItemName);

    const bool supply = edit_.depDocumType == dtSupply;
    edAmount = new widgets::TNumericEdit({3, 9, true});
    edAmount->setObjectName(QStringLiteral("edAmount"));
    btnAmountInc = new QToolButton;
    btnAmountInc->setObjectName(QStringLiteral("btnAmountInc"));
    btnAmountInc->setText(QStringLiteral("+"));
    // Clicking the button leaves the focus where it is, which matters because the percentage,
    // price and rounding rules ask which field has it.
    btnAmountInc->setFocusPolicy(Qt::NoFocus);
    auto *amountField = new QWidget;
    auto *amountLayout = new QHBoxLayout(amountField);
    amountLayout->setContentsMargins(0, 0, 0, 0);
    amountLayout->setSpacing(2);
    amountLayout->addWidget(edAmount);
    amountLayout->addWidget(btnAmountInc);
    edPurch = new widgets::TNumericEdit({2, 9, true});
    edPurch->setObjectName(QStringLiteral("edPurch"));
    cboRetail = new QComboBox;
    cboRetail->setObjectName(QStringLiteral("cboRetail"));
    edPercent = new widgets::TNumericEdit({2, supply ? 6 : 5, true});
    edPercent->setObjectName(QStringLiteral("edPercent"));
    edNewPrice = new widgets::TNumericEdit({2, 9, true});
    edNewPrice->setObjectName(QStringLiteral("edNewPrice"));
    edSumm = new widgets::TNumericEdit({2, 9, true});
    edSumm->setObjectName(QStringLiteral("edSumm"));
    edSumm->setReadOnly(true);
    // Tab skips the computed sum, but a click can still enter it to select the text.
    edSumm->setFocusPolicy(Qt::ClickFocus);

    gbAmount = box(QStringLiteral("Кол-во"), QStringLiteral("gbAmount"), amountField, 100);
    gbPurch = box(QStringLiteral("Закуп"), QStringLiteral("gbPurch"), edPurch, 80);
    gbRetail = box(QStringLiteral("розн"), QStringLiteral("gbRetail"), cboRetail, 90);
    gbPercent = box(QStringLiteral("%"), QStringLiteral("gbPercent"), edPercent, 60);
    gbNewPrice = box(QStringLiteral("Нов.Цена"), QStringLiteral("gbNewPrice"), edNewPrice, 80);
    gbSumm = box(QStringLiteral("Сумма"), QStringLiteral("gbSumm"), edSumm, 90);

    btnOK = new QPushButton(QStringLiteral("ОК"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto *top = new QHBoxLayout;
    top->addWidget(lblAvailable);
    top->addWidget(lblAmount);
    top->addStretch();
    top->addWidget(lblRoundingCaption);
    top->addWidget(lblUseRounding);
    top->addWidget(imgAttach);
    top->addWidget(imgDiscount);
    auto *row = new QHBoxLayout;
    // No gaps between the boxes: adaptWidth adds up the box widths alone.
    row->setSpacing(0);
    for (QGroupBox *b : {gbAmount, gbPurch, gbRetail, gbPercent, gbNewPrice, gbSumm})
        row->addWidget(b);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(top);
    layout->addWidget(nameBox);
    layout->addLayout(row);
    layout->addLayout(buttons);

    setTabOrder(edAmount, edPurch);
    setTabOrder(edPurch, cboRetail);
    setTabOrder(cboRetail, edPercent);
    setTabOrder(edPercent, edNewPrice);
    setTabOrder(edNewPrice, btnOK);
    setTabOrder(btnOK, btnCancel);

    for (widgets::TNumericEdit *field : {edAmount, edPurch, edPercent, edNewPrice, edSumm})
        connect(field, &widgets::TNumericEdit::beeped, this, &TfrmPriceEditor::beeped);
    connect(edAmount, &widgets::TNumericEdit::fieldChanged, this, &TfrmPriceEditor::edAmountChange);
    connect(edPurch, &widgets::TNumericEdit::fieldChanged, this, &TfrmPriceEditor::edPurchChange);
    connect(edPercent, &widgets::TNumericEdit::fieldChanged, this, &TfrmPriceEditor::edPercentChange);
    connect(edNewPrice, &widgets::TNumericEdit::fieldChanged, this, &TfrmPriceEditor::edNewPriceChange);
    // The sum is read-only, yet a change in it is also a moment to round the new price.
    connect(edSumm, &widgets::TNumericEdit::fieldChanged, this, &TfrmPriceEditor::fieldRounding);
    connect(cboRetail, &QComboBox::currentIndexChanged, this, &TfrmPriceEditor::cboRetailChange);
    connect(btnAmountInc, &QToolButton::clicked, this, &TfrmPriceEditor::btnAmountIncClick);
    connect(btnOK, &QPushButton::clicked, this, &TfrmPriceEditor::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Runs once, at the end of construction and before the dialog is visible. Its hide and show calls
// decide more than the look: recalcSumm, confirmZeroPrice and roundingShown all read which
// controls are hidden.
void TfrmPriceEditor::configure()
{
    const TDocumType type = edit_.depDocumType;
    const bool service = edit_.depGoodsType == gtService;
    setWindowTitle(edit_.depActionType == atAdd ? QStringLiteral("Внести в документ")
                                                : QStringLiteral("Редактировать запись"));
    if (service) {
        gbPurch->hide();
        gbPercent->hide();
    }
    auto showStock = [this] {
        lblAvailable->show();
        lblAmount->show();
    };
    switch (type) {
    case dtSupply:
        lblUseRounding->show();
        gbRetail->hide();
        gbAmount->setEnabled(!service);
        // The percentage is not among the loaded values, so it is derived from the purchase and
        // new prices already in the fields.
        percentFromNewPrice();
        break;
    case dtSale:
        showStock();
        imgDiscount->setVisible(user_.Discount > 0);
        gbPurch->hide();
        gbPercent->hide();
        gbNewPrice->hide();
        // A sale line whose saved price differs from its lot reopens with the discount fields. For
        // a lot at 100.00 and a new price of 90.00 the boxes are shown and the percentage is
        // worked out from the two; a new price of zero or 100.00 leaves them closed.
        if (const TStoreParam *lot = selectedLot()) {
            const Money newPrice = fieldMoney(edNewPrice->text());
            if (!newPrice.isZero() && newPrice != lot->Retail) {
                imgDiscountClick();
                percentFromNewPrice();
            }
        }
        break;
    case dtReturn:
        gbPurch->hide();
        gbRetail->hide();
        gbPercent->hide();
        break;
    case dtReValuation:
        showStock();
        gbPurch->hide();
        gbPercent->hide();
        gbAmount->setEnabled(!service);
        break;
    case dtWriteOff:
        showStock();
        gbPurch->hide();
        gbPercent->hide();
        gbNewPrice->hide();
        gbAmount->setEnabled(!service);
        break;
    case dtPack:
    case dtSample:
        showStock();
        gbPurch->hide();
        gbPercent->hide();
        gbNewPrice->hide();
        break;
    default:
        break;
    }
    // The sum as the boxes now shown make it.
    recalcSumm();
    // Has to follow the switch, since it counts only the boxes left in view.
    adaptWidth();
    // The first field that takes input has the focus when the editor shows.
    for (QWidget *field : {static_cast<QWidget *>(edAmount), static_cast<QWidget *>(edNewPrice)}) {
        // The state is tested up to the dialog, because configure disables and hides the
        // surrounding box and not the field itself. For a service in a revaluation the amount box
        // is disabled, so the focus goes to the new price; in a write-off of a service neither
        // field qualifies and no focus is set here.
        if (field->isEnabledTo(this) && !field->isHidden() && !field->parentWidget()->isHidden()) {
            field->setFocus();
            break;
        }
    }
}

void TfrmPriceEditor::adaptWidth()
{
    // Starts with the left and right layout margins, 4 + 4. A sale without discount shows amount,
    // retail and sum: 8 + 100 + 90 + 90 = 288. Opening the discount adds percentage and new price,
    // 60 + 80, which makes 428.
    int width = 8;
    for (QGroupBox *b : {gbAmount, gbPurch, gbRetail, gbPercent, gbNewPrice, gbSumm}) {
        // isHidden is used and not isVisible, which would be false for every box while the dialog
        // has not been shown yet.
        if (!b->isHidden())
            width += b->width();
    }
    setFixedWidth(width);
}

// Texts are passed on as they stand in the fields, together with the lot index, which is -1 when
// none is selected.
void TfrmPriceEditor::readBack(TPriceParam &param) const
{
    closePriceParam(edit_.depDocumType,
                    {edAmount->text(), edPurch->text(), edNewPrice->text(), cboRetail->currentIndex(),
                     discount_, rounding_},
                    param);
}

// Sounds the alert and emits the same signal that the numeric fields' own beeps are forwarded to,
// so a listener needs only the dialog.
void TfrmPriceEditor::beep()
{
    QApplication::beep();
    Q_EMIT beeped();
}

// ---- the fields ----------------------------------------------------------------

void TfrmPriceEditor::setMoney(widgets::TNumericEdit *field, Money value)
{
    field->setNumberText(value.toString(field->format().decimals));
}

const TStoreParam *TfrmPriceEditor::selectedLot() const
{
    const int index = cboRetail->currentIndex();
    // Combo entries were added in the order of lots_, so the combo index is also the lot index.
    // Sorting or filtering one without the other would select the wrong lot.
    return index >= 0 && std::size_t(index) < lots_.size() ? &lots_[std::size_t(index)] : nullptr;
}

// The amount a percentage is taken from: the purchase price in supply mode, otherwise the retail
// price of the selected lot, or a default Money when there is no lot.
Money TfrmPriceEditor::base() const
{
    if (supplyMode())
        return fieldMoney(edPurch->text());
    const TStoreParam *lot = selectedLot();
    return lot ? lot->Retail : Money();
}

void TfrmPriceEditor::edAmountChange()
{
    // The limit comes first so that the sum is made from the corrected amount: with 3 in the lot
    // and 5 typed, it is computed for 3.
    limitAmount();
    recalcSumm();
    fieldRounding();
}

void TfrmPriceEditor::edPurchChange()
{
    // The new price follows the purchase price only while a percentage is set. At zero percent
    // newPriceFromPercent would copy the purchase price over the new price, so it is not called.
    if (!fieldMoney(edPercent->text()).isZero())
        newPriceFromPercent();
    recalcSumm();
    fieldRounding();
}

void TfrmPriceEditor::edPercentChange()
{
    // Percentage and new price are derived from each other. Only the field the user is in drives
    // the other one; a percentage written by percentFromNewPrice must not recompute the price it
    // came from.
    if (edPercent->hasFocus())
        newPriceFromPercent();
    fieldRounding();
}

void TfrmPriceEditor::edNewPriceChange()
{
    // The counterpart of the test in edPercentChange: a price set by code, such as a rounded one,
    // does not alter the percentage.
    if (edNewPrice->hasFocus())
        percentFromNewPrice();
    recalcSumm();
    fieldRounding();
}

void TfrmPriceEditor::cboRetailChange()
{
    const TStoreParam *lot = selectedLot();
    // With nothing selected the labels, price and sum stay as they are, and amountKnown_ is not
    // set.
    if (!lot)
        return;
    imgAttach->setToolTip(QStringLiteral("Закуп: ") + fixed2(lot->Purch));
    lblAmount->setText(widgets::formatNumber(lot->Amount, QString()));
    amountKnown_ = true;
    // A discounted price is kept when another lot is chosen. Otherwise the price follows the lot,
    // through the percentage if one is entered.
    if (!discount_)
        newPriceFromPercent();
    recalcSumm();
    limitAmount();
}

void TfrmPriceEditor::btnAmountIncClick()
{
    // Adds one whole unit and keeps the fraction, so 2.5 becomes 3.5.
    const double amount = fieldAmount(edAmount->text()) + 1;
    edAmount->setNumberText(widgets::formatNumber(amount, QStringLiteral("0.000")));
}

void TfrmPriceEditor::newPriceFromPercent()
{
    const Money percent = fieldMoney(edPercent->text());
    // Zero percent means the base price itself, taken as text without any calculation. If no lot
    // is selected the field gets its own text back and so keeps its price.
    if (percent.isZero()) {
        // The base as its field or list shows it.
        edNewPrice->setNumberText(
            supplyMode() ? edPurch->text() : (selectedLot() ? cboRetail->currentText() : edNewPrice->text()));
        return;
    }
    setMoney(edNewPrice, priceFromPercent(base(), percent, supplyMode()));
}

void TfrmPriceEditor::percentFromNewPrice()
{
    setMoney(edPercent, percentFromPrice(base(), fieldMoney(edNewPrice->text()), supplyMode()));
}

// The price behind the sum depends on what is in view: the purchase price in supply mode, else the
// new price if its box is shown, else the retail price of the lot. A sale therefore counts at the
// lot's price until the discount boxes open. A box hidden or shown later needs another call.
void TfrmPriceEditor::recalcSumm()
{
    const double amount = fieldAmount(edAmount->text());
    Money price;
    if (supplyMode())
        price = fieldMoney(edPurch->text());
    else if (!gbNewPrice->isHidden())
        price = fieldMoney(edNewPrice->text());
    else if (const TStoreParam *lot = selectedLot())
        price = lot->Retail;
    setMoney(edSumm, lineSum(amount, price));
}

void TfrmPriceEditor::limitAmount()
{
    // Incoming documents add stock and have no ceiling. For the others there is nothing to compare
    // with until cboRetailChange has taken in a lot.
    if (IsIncoming(edit_.depDocumType) || !amountKnown_)
        return;
    const TStoreParam *lot = selectedLot();
    // Taking exactly what the lot holds is allowed; only a larger amount is cut. With 3 in the
    // lot, 3 stays and 3.5 becomes 3 with a beep.
    if (!lot || !(lot->Amount < fieldAmount(edAmount->text())))
        return;
    edAmount->setNumberText(widgets::formatNumber(lot->Amount, QStringLiteral("0.000")));
    beep();
}

// ---- rounding --------------------------------------------------------------------

void TfrmPriceEditor::setRounding(int mode)
{
    // A mode outside 0 to kRoundingModes - 1 falls back to 0, so a bad stored value cannot reach
    // the label, the hints or roundPrice.
    rounding_ = mode >= 0 && mode < kRoundingModes ? mode : 0;
    lblUseRounding->setText(roundingLabel(rounding_));
    lblUseRounding->setToolTip(roundingHint(rounding_));
    lblRoundingCaption->setToolTip(roundingHint(rounding_));
    // A mode changed by a double-click takes effect on the current price at once; the call from
    // the constructor does nothing, as opened_ is still false.
    applyRounding();
}

bool TfrmPriceEditor::roundingShown() const
{
    // Asks whether the label was hidden on purpose, so the answer is right even before the dialog
    // is on screen.
    return !lblUseRounding->isHidden();
}

void TfrmPriceEditor::fieldRounding()
{
    // The price being typed is left alone until its field is left.
    if (!edNewPrice->hasFocus())
        applyRounding();
}

void TfrmPriceEditor::applyRounding()
{
    // Only a price changed here, and only where the seller sees the mode.
    if (!opened_ || !roundingShown())
        return;
    const Money price = fieldMoney(edNewPrice->text());
    const Money rounded = roundPrice(price, rounding_);
    // A price that is already round is not written again, so a change arriving back through
    // edNewPriceChange and fieldRounding finds nothing more to do.
    if (rounded != price)
        setMoney(edNewPrice, rounded);
}

// ---- discount and closing ----------------------------------------------------------

void TfrmPriceEditor::imgDiscountClick()
{
    discount_ = true;
    gbPercent->show();
    gbNewPrice->show();
    imgDiscount->hide();
    imgAttach->setVisible(user_.ViewPurch);
    lblUseRounding->show();
    // Comes after the boxes are shown, or the width would not include them.
    adaptWidth();
}

void TfrmPriceEditor::btnOKClick()
{
    if (discount_ && edit_.depDocumType == dtSale) {
        if (const TStoreParam *lot = selectedLot()) {
            // A price exactly at the floor passes. One below it is replaced by the lot's full
            // retail price, and the dialog stays open so the seller sees the change before
            // pressing OK again.
            if (fieldMoney(edNewPrice->text()) < lowestDiscountedPrice(lot->Retail, user_.Discount)) {
                setMoney(edNewPrice, lot->Retail);
                beep();
                return;
            }
        }
    }
    if (!confirmZeroPrice())
        return;
    accept();
}

bool TfrmPriceEditor::confirmZeroPrice()
{
    // Goods coming in at no price are a slip of the finger far more often than a gift.
    const TDocumType type = edit_.depDocumType;
    if (type != dtSupply && type != dtReturn)
        return true;
    // The purchase price counts only while its box is shown, so a service, whose box configure
    // hides, is not asked about it. Negative prices are treated like zero.
    const bool noPurch = type == dtSupply && !gbPurch->isHidden() && fieldMoney(edPurch->text()) <= Money();
    const bool noPrice = fieldMoney(edNewPrice->text()) <= Money();
    if (!noPurch && !noPrice)
        return true;
    QString text;
    if (type == dtReturn)
        text = QStringLiteral("Цена возврата равна 0,00.");
    else if (noPurch && noPrice)
        text = QStringLiteral("Закупочная и розничная цены равны 0,00.");
    else
        text = noPurch ? QStringLiteral("Закупочная цена равна 0,00.")
                       : QStringLiteral("Розничная цена равна 0,00.");
    text += noPurch && noPrice ? QStringLiteral("\rВнести позицию с нулевыми ценами?")
                               : QStringLiteral("\rВнести позицию с нулевой ценой?");
    using widgets::Button;
    // No is the preselected answer, so a hasty Enter returns to the fields and does not accept the
    // zero price.
    if (widgets::dialogs().messageBox(QStringLiteral("Нулевая цена"), text, widgets::Icon::Question,
                                      {Button::Yes, Button::No}, Button::No) == Button::Yes)
        return true;
    // The purchase price is dealt with first when both are missing. Its text is selected so that
    // typing replaces the zero.
    widgets::TNumericEdit *missing = noPurch ? edPurch : edNewPrice;
    missing->setFocus(Qt::TabFocusReason);
    missing->selectAll();
    return false;
}

bool TfrmPriceEditor::eventFilter(QObject *watched, QEvent *event)
{
    // The stock labels work as extra places to double-click for the next rounding mode. The event
    // is consumed even when the mode is hidden and nothing changes.
    if (event->type() == QEvent::MouseButtonDblClick &&
        (watched == lblUseRounding || watched == lblAvailable || watched == lblAmount)) {
        // A mode nobody sees is not changed behind the seller's back.
        if (roundingShown())
            setRounding(nextRoundingMode(rounding_));
        return true;
    }
    // Keeps the caption in step with its label from one place, whoever shows it. A label shown
    // during construction gets its Show event only when the dialog itself appears. The event is
    // not consumed and goes on to the label.
    if (watched == lblUseRounding && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        lblRoundingCaption->setVisible(event->type() == QEvent::Show);
    if (event->type() == QEvent::MouseButtonRelease && watched == imgDiscount) {
        imgDiscountClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace velmar::client
