#pragma once

#include "client/documents/DocumRules.h"
#include "client/documents/PriceMath.h"

#include "database/Query.h"

#include <optional>
#include <vector>

namespace velmar::widgets {
class TListModel;
}

namespace velmar::client {

// What one position write sends.
struct TContentParam {
    std::int32_t GoodsID = 0;
    double Amount = 0;
    Money Purch;
    Money Diff;
    Money Retail;
    std::int64_t StoreID = 0;
};

// Add (VIN_ID -1), change and remove a position.
enum class ContentAction { Add, Edit, Remove };
// The VIN_DOCTYPE a write sends: the type's code when adding, -1 changing, -2 removing.
int contentDocType(ContentAction action, TDocumType type);

// PSTORE_GETRETAIL's VIN_ACT for the document: 0 the last known prices
// (supply), 2 the price the item last sold at (return), 1 the lots to take from.
int retailAct(TDocumType type);

// A lot has room while the document's positions on it take less than it holds.
bool LotHasRoom(const widgets::TListModel &content, const TStoreParam &lot);

// The lot an added item is taken from: the first with room; when none has
// room, the first lot and `allUsed`.
struct LotChoice {
    int index = 0;
    bool allUsed = false;
};
LotChoice chooseLot(const TArrRetails &lots, const widgets::TListModel &content);

// The position written after the price editor closed with OK: incoming
// documents keep no lot and sell at the new price; the others take the chosen
// lot and its price unless the editor gave a price of its own.
TContentParam contentParam(TDocumType type, std::int32_t goodsId, const TPriceParam &edited);

// A value read from the database, null as 0.
Money moneyOf(const db::Value &v);
double amountOf(const db::Value &v);
qint64 idOf(const db::Value &v);

// A lot as the lot lists give it (id, quantity, purchase and retail price; null as 0).
TStoreParam lotOf(const db::Value &id, const db::Value &amount, const db::Value &purch,
                  const db::Value &retail);

// The find of a scanned code read with the found items' lots
// (store::Call::GoodsWithLots, a row per item and lot, an item without lots
// once with them null): the items once each, as the goods list takes them,
// and beside each its lots in the order listed.
struct FoundItems {
    db::ResultSet goods;
    std::vector<TArrRetails> lots;
};
FoundItems splitFoundLots(db::ResultSet rows);

// The index of the lot with the id, 0 when none has it.
int lotIndex(const TArrRetails &lots, std::int64_t storeId);

// The quantity a scale label puts into the price editor: its weight, or for a
// price label the price over the lot's unit price (three decimals); nothing
// when a price label meets a lot without a price.
std::optional<double> labelAmount(const ScaleLabel &label, Money unitPrice);

} // namespace velmar::client
