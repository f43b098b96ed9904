#pragma once

#include <QDialog>

#include <optional>

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;

namespace velmar::client {

// The report settings dialog: one page of parameters per report, only the one the caller selects
// in sight (the pages have no tabs). "ОК" closes it with OK; the close box cancels.
class TfrmReportSettings : public QDialog {
    Q_OBJECT
public:
    explicit TfrmReportSettings(QWidget *parent = nullptr);

    QStackedWidget *pcPages;
    QWidget *tsSale;
    QWidget *tsMove;
    QWidget *tsNeed;
    QWidget *tsCashdesk;

    QDateEdit *dtpSaleStartDate;
    QDateEdit *dtpSaleEndDate;
    QGroupBox *gboSaleGoodsType;
    QRadioButton *rbGoods;
    QRadioButton *rbServices;
    QLineEdit *edSaleGoodsID;
    QComboBox *cboSaleUsers;

    QDateEdit *dtpMoveStartDate;
    QDateEdit *dtpMoveEndDate;
    QLineEdit *edMoveGoodsID;

    QSpinBox *sedNeedInterval;
    QSpinBox *sedNeedNextPurch;

    QDateEdit *dtpCashdeskStartDate;
    QDateEdit *dtpCashdeskEndDate;

    QPushButton *btnOK;

    void showPage(QWidget *page);

private:
    void btnOKClick();
};

// A goods code as typed: 0 when empty, nothing when it is no code (beyond 2147483647).
std::optional<int> goodsCodeOf(const QString &text);

} // namespace velmar::client
