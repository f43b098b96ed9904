/*
 * Does the arithmetic behind document prices in whole money units of a ten-thousandth. Products
 * are formed in 128 bits and go through unitsRoundedEven, which rounds ties to even and throws
 * when the result does not fit 64 bits. roundPrice picks a rounding rule by mode; its larger steps
 * run the same two rules on the price divided by 10 or 100. closePriceParam turns the editor's
 * field texts into the stored prices, and the document type decides which prices are taken and
 * which way the difference is counted.
 */
#include "client/documents/PriceMath.h"

#include "database/DecimalText.h"
#include "database/Errors.h"

#include <limits>

namespace velmar::client {

namespace {

__extension__ typedef __int128 Wide;

constexpr std::int64_t kScale = Money::kScale;

// num / den rounded to the nearest whole number, ties to even (den > 0).
Money unitsRoundedEven(Wide num, Wide den)
{
    Wide q = num / den;
    const Wide r = num % den;
    // Division truncates toward zero, so r has the sign of num and the correction moves away from
    // zero. With den 10, -25 gives q -2 and a tie, and stays at the even -2; -35 gives -3 and
    // moves to -4.
    const Wide twice = (r < 0 ? -r : r) * 2;
    if (twice > den || (twice == den && q % 2 != 0))
        q += num < 0 ? -1 : 1;
    // Checked while still 128 bits wide, since the narrowing below would silently drop the high
    // bits.
    if (q > Wide(std::numeric_limits<std::int64_t>::max()) ||
        q < Wide(std::numeric_limits<std::int64_t>::min()))
        throw db::ConversionError(QStringLiteral("Денежная сумма слишком велика"));
    return Money::fromUnits(std::int64_t(q));
}

// A price's whole part and fraction, the fraction carrying the price's sign.
struct Parts {
    std::int64_t whole; // in units
    std::int64_t fraction;
};
Parts split(Money p)
{
    const std::int64_t f = p.units() % kScale;
    return {p.units() - f, f};
}

// Up to the next half, or up to the next whole above .5; .5 itself and a
// fraction of .999 or more stay.
Money upToHalf(Money p)
{
    // 12.30 becomes 12.50 and 12.70 becomes 13.00, while 12.999 stays. A negative price has a
    // negative fraction, fails both tests and comes back unchanged.
    const auto [whole, f] = split(p);
    if (f > 0 && f < kScale / 2)
        return Money::fromUnits(whole + kScale / 2);
    if (f > kScale / 2 && f < 9990)
        return Money::fromUnits(whole + kScale);
    return p;
}

// Every fraction up (a negative price up to its whole part).
Money upToWhole(Money p)
{
    const auto [whole, f] = split(p);
    if (f > 0)
        return Money::fromUnits(whole + kScale);
    return f < 0 ? Money::fromUnits(whole) : p;
}

// The rule applied to p / step (held at four decimals, as every money value),
// the result times step.
template <typename Rule> Money scaled(Money p, int step, Rule rule)
{
    // For 123.00 and step 10 the part is 12.30, upToHalf makes it 12.50 and the result is 125.00.
    // 129.99 gives 12.999, which upToHalf leaves, so it stays 129.99.
    const Money part = unitsRoundedEven(p.units(), step);
    return Money::fromUnits(rule(part).units() * step);
}

} // namespace

QString roundingLabel(int mode)
{
    static const char *const labels[kRoundingModes] = {"#,##",  "#,#0",  "#,50",   "#,00",
                                                       "#5,00", "#0,00", "#50,00", "#00,00"};
    return mode >= 0 && mode < kRoundingModes ? QString::fromLatin1(labels[mode]) : QString();
}

QString roundingHint(int mode)
{
    static const char *const hints[kRoundingModes] = {
        "Округление не используется", "Округление до десятых",    "Округление до половины единицы",
        "Округление до единиц",       "Округление до полдесятка", "Округление до десятков",
        "Округление до полсотни",     "Округление до сотен"};
    return mode >= 0 && mode < kRoundingModes ? QString::fromUtf8(hints[mode]) : QString();
}

int nextRoundingMode(int mode)
{
    return mode >= 0 && mode < kRoundingModes - 1 ? mode + 1 : 0;
}

Money roundPrice(Money p, int mode)
{
    switch (mode) {
    case 1:
        // Goes to the nearest tenth instead of up, so this mode can lower a price.
        return p.roundedBankers(1);
    case 2:
        return upToHalf(p);
    case 3:
        return upToWhole(p);
    case 4:
        return scaled(p, 10, upToHalf);
    case 5:
        return scaled(p, 10, upToWhole);
    case 6:
        return scaled(p, 100, upToHalf);
    case 7:
        return scaled(p, 100, upToWhole);
    default:
        return p;
    }
}

Money priceFromPercent(Money base, Money percent, bool supplyMode)
{
    // p / 100 as a fraction of 10^6 (the percentage is held in ten-thousandths).
    const Wide hundred = Wide(100) * kScale;
    // With base 200.00 and 15 percent, hundred is 1000000 and percent.units() is 150000: the
    // factor is 1150000 for a supply, giving 230.00, and 850000 otherwise, giving 170.00.
    const Wide factor = supplyMode ? hundred + percent.units() : hundred - percent.units();
    return unitsRoundedEven(Wide(base.units()) * factor, hundred);
}

Money percentFromPrice(Money base, Money newPrice, bool supplyMode)
{
    if (base.isZero())
        return Money();
    const Wide diff =
        supplyMode ? Wide(newPrice.units()) - base.units() : Wide(base.units()) - newPrice.units();
    // diff / (base / 100) in hundredths of a percent, then back to ten-thousandths.
    Wide num = diff * 100 * 100;
    // Base 200.00 and new price 170.00 as a discount: diff is 300000 units, num 3000000000, den
    // 2000000, so 1500 hundredths, which is 15.00 percent.
    Wide den = base.units();
    // unitsRoundedEven needs a positive divisor, so a negative base hands its sign to num.
    if (den < 0) {
        num = -num;
        den = -den;
    }
    return Money::fromUnits(unitsRoundedEven(num, den).units() * 100);
}

Money lineSum(double amount, Money price)
{
    // Quantities carry three decimals; the product is exact before its rounding.
    const auto thousandths = db::decimal::fromDouble(amount, 3);
    if (!thousandths)
        throw db::ConversionError(QStringLiteral("Недопустимое количество: %1").arg(amount));
    return unitsRoundedEven(Wide(price.units()) * *thousandths, 1000);
}

Money lowestDiscountedPrice(Money lotRetail, int userLimit)
{
    return priceFromPercent(lotRetail, Money::fromWhole(userLimit), false);
}

Discounted discountOff(Money base, int percent)
{
    const Money discount = unitsRoundedEven(Wide(base.units()) * percent, 100);
    // The price is what the rounded discount leaves, so the two add up to the base exactly. For a
    // base of 50 units and 15 percent, 7.5 rounds to 8 and 42 remain.
    return {discount, base - discount};
}

DiscountCheck checkDocumentDiscount(int percent, int userLimit)
{
    if (percent < 1 || percent > 100)
        return DiscountCheck::OutOfRange;
    if (percent > userLimit)
        return DiscountCheck::AboveLimit;
    return DiscountCheck::Allowed;
}

Money fieldMoney(const QString &text)
{
    // Exponent notation is turned away before parsing: 1e3 reads as 0, not as 1000.
    if (text.contains(u'e', Qt::CaseInsensitive))
        return Money();
    const auto units = db::decimal::parse(text, 4, db::decimal::Rounding::HalfAwayFromZero);
    return units ? Money::fromUnits(*units) : Money();
}

double fieldAmount(const QString &text)
{
    if (text.contains(u'e', Qt::CaseInsensitive))
        return 0;
    const auto thousandths = db::decimal::parse(text, 3, db::decimal::Rounding::HalfAwayFromZero);
    return thousandths ? double(*thousandths) / 1000.0 : 0;
}

void closePriceParam(TDocumType type, const PriceEditorFields &fields, TPriceParam &param)
{
    // No selection (-1) or an index past the list gives an empty lot, whose prices are zero,
    // instead of reading outside the vector.
    const bool hasLot = fields.lot >= 0 && std::size_t(fields.lot) < param.Retails.size();
    const TStoreParam lot = hasLot ? param.Retails[std::size_t(fields.lot)] : TStoreParam{};
    const Money newPrice = fieldMoney(fields.newPrice);
    switch (type) {
    case dtSupply:
        param.Purch = fieldMoney(fields.purch);
        param.NewPrice = newPrice;
        param.Diff = param.NewPrice - param.Purch;
        break;
    case dtSale:
        param.CurrRetail = fields.lot;
        param.Purch = lot.Purch;
        if (fields.discountMode) {
            param.NewPrice = newPrice;
            // A sale counts the difference down from the lot's price, so a discount is positive;
            // the revaluation below counts it up, so a raise is positive.
            param.Diff = lot.Retail - newPrice;
        } else {
            param.NewPrice = Money();
            param.Diff = Money();
        }
        break;
    case dtReturn:
        param.NewPrice = newPrice;
        param.Purch = newPrice;
        param.Diff = Money();
        break;
    case dtReValuation:
        param.CurrRetail = fields.lot;
        // Purch carries the lot's old retail price here, not its purchase price, and Diff is
        // measured from it.
        param.Purch = lot.Retail;
        param.NewPrice = newPrice;
        param.Diff = newPrice - lot.Retail;
        break;
    case dtWriteOff:
    case dtPack:
    case dtSample:
        param.CurrRetail = fields.lot;
        param.Purch = lot.Purch;
        param.NewPrice = Money();
        param.Diff = Money();
        break;
    default:
        break;
    }
    const double amount = fieldAmount(fields.amount);
    // A zero, negative or unreadable quantity becomes 1, so no position is handed back without an
    // amount.
    param.Amount = amount > 0 ? amount : 1;
    param.UseRounding = std::int8_t(fields.rounding);
}

} // namespace velmar::client
