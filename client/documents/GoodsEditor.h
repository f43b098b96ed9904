#pragma once

#include "client/core/BarCodeTarget.h"
#include "client/core/FunctionSet.h"

#include <QDialog>
#include <QString>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace velmar::client {

// The values of one catalogue item as the goods card edits them.
struct TGoodsParam {
    std::int8_t State = 0;
    QString Name;
    QString BarCode;
    std::int32_t UnitsNo = 0;
    std::int32_t WarrantyNo = 0;
    bool Printing = false;
    QString Article;
    QString Comment;
};

// The text of the first entry with the id; empty when none.
QString GetListName(const IdNameList &list, int id);
// The id of the first entry named exactly so; -1 when none.
int GetListID(const IdNameList &list, const QString &name);

// The modal card of one goods item or service. Scanned codes go into its
// barcode field while it is open.
class TfrmGoodsEditor : public QDialog, public TBarCodeTarget {
    Q_OBJECT
public:
    explicit TfrmGoodsEditor(QWidget *parent = nullptr);

    // Shows a card with the values, reads them back whatever closed it (an
    // empty barcode as "0") and returns QDialog::Accepted for OK.
    static int Modal(const QString &dlgCaption, TGoodsParam &goodsParam, QWidget *parent = nullptr);

    void GetBarCode(const QString &barCode) override;

    QLineEdit *edName;
    QLineEdit *edBarCode;
    QComboBox *cboUnits;
    QComboBox *cboWarranty;
    QCheckBox *chkPrint;
    QLineEdit *edArticle;
    QLineEdit *edComment;
    QPushButton *btnOK;
    QPushButton *btnCancel;

private:
    void setValues(const TGoodsParam &p);
    void readValues(TGoodsParam &p) const;
    void btnOKClick();
};

} // namespace velmar::client
