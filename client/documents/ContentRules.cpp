/*
 * Decides what a position write contains and which lot an item is taken from, without touching the
 * window or running queries. Lots read from the database are turned into TStoreParam by lotOf;
 * chooseLot or lotIndex then picks one by index, and contentParam turns that index and the edited
 * prices into the values to send. The functions keep no state, and database nulls count as zero
 * throughout.
 */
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

int retailAct(TDocumType type)
{
    // The return is tested before IsIncoming, so it gets its own code whatever that function says
    // about it.
    if (type == dtReturn)
        return 2;
    return IsIncoming(type) ? 0 : 1;
}

bool LotHasRoom(const widgets::TListModel &content, const TStoreParam &lot)
{
    const QString storeField = QStringLiteral("VSTOREID");
    const QString amountField = QStringLiteral("VAMOUNT");
    double used = 0;
    for (int row = 0; row < content.rowCount(); ++row) {
        const db::Value store = content.value(row, storeField);
        // Positions without a lot do not count against any lot.
        if (store.isNull() || store.toInt64() != lot.StoreID)
            continue;
        const db::Value amount = content.value(row, amountField);
        if (!amount.isNull())
            used += amount.toDouble();
    }
    // The comparison is strict: a lot of 5 with 2 and 3 used is full, while with 4.5 used it still
    // has room, even if a whole piece no longer fits.
    return used < lot.Amount;
}

LotChoice chooseLot(const TArrRetails &lots, const widgets::TListModel &content)
{
    for (std::size_t i = 0; i < lots.size(); ++i)
        if (LotHasRoom(content, lots[i]))
            return {int(i), false};
    // An empty list also ends here, so index 0 may be used only after checking that there are
    // lots.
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
    // A zero new price means none was given: 90 against a lot price of 100 gives 90, and 0 gives
    // 100.
    c.Retail = edited.NewPrice != Money() ? edited.NewPrice : lot.Retail;
    return c;
}

Money moneyOf(const db::Value &v)
{
    return v.isNull() ? Money() : v.toMoney();
}

double amountOf(const db::Value &v)
{
    return v.isNull() ? 0 : v.toDouble();
}

qint64 idOf(const db::Value &v)
{
    return v.isNull() ? 0 : v.toInt64();
}

TStoreParam lotOf(const db::Value &id, const db::Value &amount, const db::Value &purch,
                  const db::Value &retail)
{
    return TStoreParam{idOf(id), amountOf(amount), moneyOf(purch), moneyOf(retail)};
}

FoundItems splitFoundLots(db::ResultSet rows)
{
    FoundItems found;
    const int vid = rows.column(QStringLiteral("VID"));
    const int lotId = rows.column(QStringLiteral("VLOTID"));
    const int amount = rows.column(QStringLiteral("VLOTAMOUNT"));
    const int purch = rows.column(QStringLiteral("VLOTPURCH"));
    const int retail = rows.column(QStringLiteral("VLOTRETAIL"));
    if (vid < 0 || lotId < 0 || amount < 0 || purch < 0 || retail < 0)
        throw db::UsageError(QStringLiteral("the find with lots lacks the item's or the lot's columns"));
    found.goods.columns = std::move(rows.columns);
    for (auto &row : rows.rows) {
        // The rows of one item follow each other (ordered by name, then id).
        if (found.goods.rows.empty() ||
            found.goods.rows.back().at(std::size_t(vid)) != row.at(std::size_t(vid))) {
            // For example, rows for item 7 with two lots and item 9 with a null lot give goods 7
            // and 9, with lot lists of two and zero entries at the same indexes.
            found.lots.emplace_back();
            found.goods.rows.push_back(row);
        }
        if (!row.at(std::size_t(lotId)).isNull())
            found.lots.back().push_back(lotOf(row.at(std::size_t(lotId)), row.at(std::size_t(amount)),
                                              row.at(std::size_t(purch)), row.at(std::size_t(retail))));
    }
    return found;
}

int lotIndex(const TArrRetails &lots, std::int64_t storeId)
{
    for (std::size_t i = 0; i < lots.size(); ++i)
        if (lots[i].StoreID == storeId)
            return int(i);
    // The caller cannot tell this from a match on the first lot.
    return 0;
}

std::optional<double> labelAmount(const ScaleLabel &label, Money unitPrice)
{
    if (!label.isPrice)
        return label.weight;
    // Also keeps the division below from meeting a zero price.
    if (unitPrice <= Money())
        return std::nullopt;
    // Both amounts are in the same units, so the ratio is the quantity: 100.00 at 300.00 per unit
    // gives 0.333.
    const double amount = double(label.price.units()) / double(unitPrice.units());
    return std::round(amount * 1000.0) / 1000.0;
}

} // namespace velmar::client
