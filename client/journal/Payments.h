#pragma once

#include "database/Money.h"

#include <QColor>
#include <QDate>
#include <QDialog>
#include <array>
#include <cstdint>
#include <optional>

class QAction;
class QButtonGroup;
class QDateEdit;
class QFrame;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolBar;

namespace velmar::widgets {
class TNumericEdit;
class TDataGrid;
class TListModel;
} // namespace velmar::widgets

namespace velmar::client {

class ClientSession;

// One payment as sent to the database; money in is positive, out negative.
struct TPaymentParam {
    std::int64_t ppID = 0;
    QDate ppDate;
    db::Money ppSumm;
    QString ppComment;
};

// The payments of one document, or (document 0) the cash movements of the
// user's cash desk: listed, added and removed, each change written at once.
class TfrmPayments : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPayments(ClientSession &session, QWidget *parent = nullptr);
    ~TfrmPayments() override;

    // Set in this order by the caller before showing.
    std::int64_t DocumID() const { return FDocumID; }
    void SetDocumID(std::int64_t value); // reads the list
    // The document's type decides which way its money goes (a sale's in, the others' out).
    int DocumType() const { return FDocumType; }
    void SetDocumType(int value);
    db::Money DocumSumm() const { return FDocumSumm; }
    void SetDocumSumm(db::Money value);
    db::Money DocumReceived() const { return FDocumReceived; }
    void SetDocumReceived(db::Money value);
    std::int32_t CashdeskID() const { return FCashdeskID; }
    void SetCashdeskID(std::int32_t value) { FCashdeskID = value; }
    QString CashdeskName() const { return FCashdeskName; }
    void SetCashdeskName(const QString &value);
    std::int8_t PaymentType(int index) const { return FPaymentType.at(std::size_t(index)); }
    void SetPaymentType(int index, std::int8_t value);

    bool cashdeskMode() const { return FDocumID <= 0; }
    // A payment was added or removed while the dialog was open.
    bool changed() const { return changed_; }
    // What the database now keeps as the document's received amount: the sum
    // of the payments not removed, nothing when there are none.
    std::optional<db::Money> receivedAmount() const;

    // The new id for act 1, 0 for a successful removal, -1 on failure.
    std::int64_t EditPayment(int act, const TPaymentParam &payment);
    void UpdateCaption();
    // The number of the chosen payment type; -1 when none is offered.
    int selectedPaymentType() const;
    void selectPaymentType(int number); // as a click on its radio button
    bool positivePanel() const;

    QToolBar *tbPayments;
    QAction *acIncPayment;
    QAction *acDecPayment;
    QAction *acRemovePayment;
    QFrame *pnPayment;
    QDateEdit *dtpDate;
    widgets::TNumericEdit *edSumm;
    QLineEdit *edComment;
    QGroupBox *rgPaymentType;
    QPushButton *btnOK;
    QPushButton *btnCancel;
    widgets::TListModel *cdsPayments;
    widgets::TDataGrid *grdPayments;
    QMenu *pmPayments;

    void btnOKClick();
    void btnCancelClick();
    void pmPaymentsPopup(); // prepares the menu as it opens

private:
    void openPanel(bool positive);
    void rgPaymentTypeClick(int number);
    void acRemovePaymentExecute();
    void receivedFromList();

    ClientSession &session_;
    std::int64_t FDocumID = 0;
    int FDocumType = 1; // a sale
    db::Money FDocumSumm;
    db::Money FDocumReceived;
    std::int32_t FCashdeskID = 0;
    QString FCashdeskName;
    std::array<std::int8_t, 3> FPaymentType{};
    QButtonGroup *paymentTypes_;
    QColor panelColor_;
    bool changed_ = false;
};

} // namespace velmar::client
