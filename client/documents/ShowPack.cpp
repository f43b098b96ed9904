/*
 * Builds a dialog with one read-only grid for the contents of a pack. The constructor sets up an
 * empty list and its columns; the rows come from whoever opens the window, through the public
 * cdsPack. The sum of a row is calculated from its amount and price, so it is not among the values
 * to supply.
 */
#include "client/documents/ShowPack.h"

#include "client/documents/DocumRules.h"
#include "widgets/DataGrid.h"
#include "widgets/ListModel.h"

#include <QVBoxLayout>

namespace velmar::client {

namespace {

widgets::GridColumn packColumn(const char *field, const char *title, int width, bool right = false)
{
    widgets::GridColumn c;
    c.field = QLatin1String(field);
    c.title = QString::fromUtf8(title);
    c.width = width;
    if (right)
        c.alignment = Qt::AlignRight | Qt::AlignVCenter;
    return c;
}

} // namespace

TfrmShowPack::TfrmShowPack(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmShowPack"));
    // The window must be created with new and not touched after it closes, since closing deletes
    // it.
    setAttribute(Qt::WA_DeleteOnClose, true);
    resize(640, 360);
    cdsPack = new widgets::TListModel(this);
    cdsPack->setFields({{QStringLiteral("VGOODSID"), widgets::FieldType::Integer, {}},
                        {QStringLiteral("VGOODSNAME"), widgets::FieldType::Text, {}},
                        {QStringLiteral("VAMOUNT"), widgets::FieldType::Double, {}},
                        {QStringLiteral("VRETAIL"), widgets::FieldType::Money, {}},
                        {QStringLiteral("VSUMM"), widgets::FieldType::Money,
                         [](const widgets::TListModel &m, int row) -> db::Value {
                             const db::Value amount = m.value(row, QStringLiteral("VAMOUNT"));
                             const db::Value price = m.value(row, QStringLiteral("VRETAIL"));
                             // A row missing its amount or price gets an empty sum instead of a
                             // zero, which would look like a real result.
                             if (amount.isNull() || price.isNull())
                                 return {};
                             return positionSum(price.toMoney(), amount.toDouble());
                         }},
                        {QStringLiteral("VPERSON"), widgets::FieldType::Integer, {}}});
    grdPack = new widgets::TDataGrid(this);
    grdPack->setObjectName(QStringLiteral("grdPack"));
    grdPack->setModel(cdsPack);
    widgets::GridColumn price = packColumn("VRETAIL", "ЦЕНА", 90, true);
    price.format = QStringLiteral("#,##0.00");
    widgets::GridColumn sum = packColumn("VSUMM", "СУММА", 90, true);
    sum.format = QStringLiteral("#,##0.00");
    // This is the one column with a footer format, which puts the total under the sums alone.
    sum.footerFormat = QStringLiteral("#,##0.00");
    grdPack->setColumns({packColumn("VGOODSID", "КОД", 60), packColumn("VGOODSNAME", "НАИМЕНОВАНИЕ", 260),
                         packColumn("VAMOUNT", "КОЛ-ВО", 70, true), price, sum,
                         packColumn("VPERSON", "ПОСТАВЩИК", 80, true)});
    grdPack->setReadOnly(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(grdPack);
}

} // namespace velmar::client
