#include "client/documents/ContentRules.h"

#include "client/documents/DocumTypes.h"

#include "widgets/ListModel.h"

#include <cmath>

namespace velmar::client {

int contentDocType(ContentAction action, TDocumType type)
{
    switch (action) {
    case ContentAction::Add:
        return DocumTypeCode(type);
    case ContentAction::Edit:
        return -1;
    case ContentAction::Remove:
        break;
    }
    return -2;
}

bool LotHasRoom(const widgets::TListModel &content, const TStoreParam &lot)
{
    const QString storeField = QStringLiteral("VSTOREID");
    const QString amountField = QStringLiteral("VAMOUNT");
    double used = 0;
    for (int row = 0; row < content.rowCount(); ++row) {
        const db::Value store = content.value(row, storeField);
        if (store.isNull() || store.toInt64() != lot.StoreID)
            continue;
        const db::Value amount = content.value(row, amountField);
        if (!amount.isNull())
            used += amount.toDouble();
    }
    return used < lot.Amount;
}

LotChoice chooseLot(const TArrRetails &lots, const widgets::TListModel &content)
{
    for (std::size_t i = 0; i < lots.size(); ++i)
        if (LotHasRoom(content, lots[i]))
            return {int(i), false};
    return {0, true};
}

TContentParam contentParam(TDocumType type, std::int32_t goodsId, const TPriceParam &edited)
{
    TContentParam c;
    c.GoodsID = goodsId;
    c.Amount = edited.Amount;
    c.Purch = edited.Purch;
    c.Diff = edited.Diff;
    if (IsIncoming(type)) {
        c.StoreID = 0;
        c.Retail = edited.NewPrice;
        return c;
    }
    const bool haveLot = edited.CurrRetail >= 0 && std::size_t(edited.CurrRetail) < edited.Retails.size();
    const TStoreParam lot = haveLot ? edited.Retails[std::size_t(edited.CurrRetail)] : TStoreParam{};
    c.StoreID = lot.StoreID;
    c.Retail = edited.NewPrice != Money() ? edited.NewPrice : lot.Retail;
    return c;
}

int lotIndex(const TArrRetails &lots, std::int64_t storeId)
{
    for (std::size_t i = 0; i < lots.size(); ++i)
        if (lots[i].StoreID == storeId)
            return int(i);
    return 0;
}

std::optional<double> labelAmount(const ScaleLabel &label, Money unitPrice)
{
    if (!label.isPrice)
        return label.weight;
    if (unitPrice <= Money())
        return std::nullopt;
    const double amount = double(label.price.units()) / double(unitPrice.units());
    return std::round(amount * 1000.0) / 1000.0;
}

} // namespace velmar::client
