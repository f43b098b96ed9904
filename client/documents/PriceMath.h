#pragma once

#include "client/core/ChildRegistry.h"
#include "database/Money.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace velmar::client {

using db::Money;

// One stock lot, or for an incoming document the item's last known prices.
struct TStoreParam {
    std::int64_t StoreID = 0;
    double Amount = 0; // quantity available
    Money Purch;
    Money Retail;
};
using TArrRetails = std::vector<TStoreParam>;

// What the price editor is opened with and hands back. A weighed item opens
// it with its weight as Amount.
struct TPriceParam {
    QString ItemName;
    double Amount = 0;
    Money Purch;
    TArrRetails Retails;
    std::int32_t CurrRetail = 0; // index into Retails of the chosen lot
    Money Diff;                  // markup, discount or price change, by document type
    Money NewPrice;
    std::int8_t UseRounding = 0; // 0..7
};

enum TActionType : std::uint8_t { atAdd, atEdit };
enum TGoodsType : std::uint8_t { gtGoods, gtService };

struct TDocumEditParam {
    TActionType depActionType = atAdd;
    TGoodsType depGoodsType = gtGoods;
    TDocumType depDocumType = dtNone;

    // As one 32-bit value: action + kind * 256 + type * 65536.
    std::uint32_t packed() const
    {
        return std::uint32_t(depActionType) + std::uint32_t(depGoodsType) * 256U +
               std::uint32_t(depDocumType) * 65536U;
    }
    static TDocumEditParam unpacked(std::uint32_t value)
    {
        return {TActionType(value & 0xFFU), TGoodsType((value >> 8) & 0xFFU),
                TDocumType((value >> 16) & 0xFFU)};
    }
};

// ---- Rounding of the new price ----------------------------------------------
constexpr int kRoundingModes = 8;
// The pattern the rounding label shows ("#,50") and its hint.
QString roundingLabel(int mode);
QString roundingHint(int mode);
// 0 -> 1 -> ... -> 7 -> 0; anything outside 0..7 starts again at 0.
int nextRoundingMode(int mode);
// The price rounded by the mode; modes 2..7 round up to their step. A price
// the mode has nothing to do with comes back as it is.
Money roundPrice(Money price, int mode);

// ---- Recalculation between the fields ---------------------------------------
// Supply: base * (1 + p/100), a markup on the purchase price; otherwise
// base * (1 - p/100), a discount off the lot's price. Four decimals, ties to even.
Money priceFromPercent(Money base, Money percent, bool supplyMode);
// The inverse, two decimals, ties to even; 0 when base is 0.
Money percentFromPrice(Money base, Money newPrice, bool supplyMode);
// amount * price at four decimals, ties to even.
Money lineSum(double amount, Money price);

// ---- Discount of a sale -------------------------------------------------------
// The lowest price a user with a maximum discount (percent) may sell at.
Money lowestDiscountedPrice(Money lotRetail, int userLimit);

// A percentage off a base price: discount = base / 100 * percent and the price
// left, each at four decimals, ties to even.
struct Discounted {
    Money discount;
    Money price;
};
Discounted discountOff(Money base, int percent);

// Whether a document-wide discount may be applied, in the order it is checked.
enum class DiscountCheck { Allowed, OutOfRange, AboveLimit };
DiscountCheck checkDocumentDiscount(int percent, int userLimit);

// ---- Closing the price editor -------------------------------------------------
// What the editor's fields hold when it closes.
struct PriceEditorFields {
    QString amount;
    QString purch;
    QString newPrice;
    int lot = -1; // the selected lot, -1 for none
    bool discountMode = false;
    int rounding = 0;
};
// Writes the fields back into the parameters as the document type takes them.
void closePriceParam(TDocumType type, const PriceEditorFields &fields, TPriceParam &param);

// A field's text as money; text that is no number reads as 0.
Money fieldMoney(const QString &text);
// A field's text as a quantity; text that is no number reads as 0.
double fieldAmount(const QString &text);

} // namespace velmar::client
