#pragma once

#include "client/core/Session.h"
#include "client/documents/PriceMath.h"
#include "widgets/NumericEdit.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace velmar::client {

// The quantity and prices of one document position, entered when it is added
// or changed: which fields show depends on the document type and on whether
// the item is goods or a service.
class TfrmPriceEditor : public QDialog {
    Q_OBJECT
public:
    // Opens the editor on the parameters and writes the fields back into them
    // whatever closed it; callers use them only after QDialog::Accepted. The
    // user's rights are those of the current session.
    static int Modal(const TDocumEditParam &edit, TPriceParam &param, QWidget *parent = nullptr);

    TfrmPriceEditor(const TDocumEditParam &edit, const TPriceParam &param, const TDBParam &user,
                    QWidget *parent = nullptr);

    // The fields as the document type takes them back.
    void readBack(TPriceParam &param) const;

    int roundingMode() const { return rounding_; }
    bool discountMode() const { return discount_; }

    QLabel *lblAvailable;
    QLabel *lblAmount;
    QLabel *lblUseRounding;
    QLabel *lblRoundingCaption;
    QLabel *imgAttach;
    QLabel *imgDiscount;
    QLabel *lblItemName;
    QGroupBox *gbAmount;
    QGroupBox *gbPurch;
    QGroupBox *gbRetail;
    QGroupBox *gbPercent;
    QGroupBox *gbNewPrice;
    QGroupBox *gbSumm;
    widgets::TNumericEdit *edAmount;
    QToolButton *btnAmountInc;
    widgets::TNumericEdit *edPurch;
    QComboBox *cboRetail;
    widgets::TNumericEdit *edPercent;
    widgets::TNumericEdit *edNewPrice;
    widgets::TNumericEdit *edSumm;
    QPushButton *btnOK;
    QPushButton *btnCancel;

Q_SIGNALS:
    void beeped();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    void configure();
    void adaptWidth();
    void beep();

    void edAmountChange();
    void edPurchChange();
    void edPercentChange();
    void edNewPriceChange();
    void cboRetailChange();
    void btnAmountIncClick();
    void imgDiscountClick();
    void btnOKClick();
    bool confirmZeroPrice();

    void setRounding(int mode);
    bool roundingShown() const;
    void applyRounding();
    void fieldRounding();
    void newPriceFromPercent();
    void percentFromNewPrice();
    void recalcSumm();
    void limitAmount();

    bool supplyMode() const { return summTag_ == 1; }
    const TStoreParam *selectedLot() const;
    Money base() const;
    static void setMoney(widgets::TNumericEdit *field, Money value);

    TDocumEditParam edit_;
    TDBParam user_;
    TArrRetails lots_;
    int summTag_ = 0;
    bool discount_ = false;
    int rounding_ = 0;
    bool amountKnown_ = false; // the value label holds the lot's quantity
    bool opened_ = false;      // filled and configured: changes from now on are the seller's
};

} // namespace velmar::client
