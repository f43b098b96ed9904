#pragma once

#include <QDialog>

#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;

namespace velmar::client {

// One item a find in the report settings turned up.
struct FoundGoods {
    int id = 0;
    QString name, barcode, unit, stock;
};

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
    // The item by a scanned or typed barcode, its code, article or a part of its name (Enter finds).
    QLineEdit *edMoveFind;
    QPushButton *btnMoveFind;
    QLabel *lblMoveGoods; // the name of the item whose code is in the code field

    // Finds goods by a text (barcode, code, article, part of the name); the caller gives the database.
    // Without it the code can only be typed.
    std::function<std::vector<FoundGoods>(const QString &text)> findGoods;
    // One of several found items, or -1; by default a list to choose from.
    std::function<int(const std::vector<FoundGoods> &found)> chooseGoods;

    QSpinBox *sedNeedInterval;
    QSpinBox *sedNeedNextPurch;

    QDateEdit *dtpCashdeskStartDate;
    QDateEdit *dtpCashdeskEndDate;

    QPushButton *btnOK;

    void showPage(QWidget *page);

    // Finds the text of the find box and takes the item found (several: the one chosen).
    void btnMoveFindClick();
    // Shows whose code the code field holds.
    void showMoveGoods();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void btnOKClick();
    void takeGoods(const FoundGoods &goods);
};

// The list of found goods to choose one from; -1 when cancelled.
int chooseFoundGoods(const std::vector<FoundGoods> &found, QWidget *parent);

// A goods code as typed: 0 when empty, nothing when it is no code (beyond 2147483647).
std::optional<int> goodsCodeOf(const QString &text);

} // namespace velmar::client
