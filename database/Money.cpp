/*
 * Does money arithmetic, rounding, parsing and formatting on a signed 64-bit count of
 * ten-thousandths. Rounding first reduces the units to a count of steps; rounded() and
 * roundedBankers() multiply that count back under an overflow check, while toString() formats the
 * count itself and so needs no check. Malformed text makes parse() return nothing, whereas results
 * outside the range throw ConversionError.
 */
#include "database/Money.h"

#include "database/DecimalText.h"
#include "database/Errors.h"

#include <cmath>
#include <limits>

namespace velmar::db {

namespace {

// Keeps the exponent 4 - decimals within 0..4, so a step lies between 1 and 10000 units.
int clampDecimals(int decimals)
{
    return decimals < 0 ? 0 : (decimals > 4 ? 4 : decimals);
}

// Units rounded to whole steps of 10^(4-decimals), as a count of steps: the
// count always fits, while multiplying it back may not near the limits.
std::int64_t roundedSteps(std::int64_t units, int decimals, bool bankers)
{
    const std::int64_t step = decimal::pow10(4 - clampDecimals(decimals));
    std::int64_t q = units / step;
    const std::int64_t r = units % step; // same sign as units
    const std::int64_t twice = (r < 0 ? -r : r) * 2;
    // With two decimals the step is 100. 12350 units give q = 123 and r = 50, a tie that goes to
    // 124 in both modes; 12450 gives 124 with bankers and 125 without. The remainder is compared
    // by magnitude, so -12350 becomes -124.
    const bool up = twice > step || (twice == step && (!bankers || q % 2 != 0));
    if (up)
        q += units < 0 ? -1 : 1;
    return q;
}

Money roundUnits(std::int64_t units, int decimals, bool bankers)
{
    const std::int64_t step = decimal::pow10(4 - clampDecimals(decimals));
    std::int64_t result = 0;
    // Rounding up can leave the range: the largest count, 9223372036854775807, at 0 decimals
    // becomes 922337203685478 steps of 10000, which no longer fits.
    if (__builtin_mul_overflow(roundedSteps(units, decimals, bankers), step, &result))
        throw ConversionError(QStringLiteral("Денежная сумма слишком велика"));
    return Money::fromUnits(result);
}

} // namespace

std::optional<Money> Money::parse(const QString &text)
{
    const auto units = decimal::parse(text, 4, decimal::Rounding::HalfAwayFromZero, true);
    // Exponent notation is refused here whatever the parser makes of it, so "1e3" gives nothing.
    if (!units || text.contains(u'e') || text.contains(u'E'))
        return std::nullopt;
    return fromUnits(*units);
}

Money Money::fromDouble(double value)
{
    const auto units = decimal::fromDouble(value, 4);
    if (!units)
        throw ConversionError(QStringLiteral("Число %1 не помещается в денежную сумму").arg(value));
    return fromUnits(*units);
}

std::int64_t Money::checked(std::int64_t a, std::int64_t b, bool subtract)
{
    std::int64_t result = 0;
    // The builtins report overflow instead of wrapping. Unary minus comes here as 0 - units, so
    // negating the lowest count throws.
    if (subtract ? __builtin_sub_overflow(a, b, &result) : __builtin_add_overflow(a, b, &result))
        throw ConversionError(QStringLiteral("Денежная сумма слишком велика"));
    return result;
}

Money Money::rounded(int decimals) const
{
    return roundUnits(units_, decimals, false);
}

Money Money::roundedBankers(int decimals) const
{
    return roundUnits(units_, decimals, true);
}

QString Money::toString(int decimals) const
{
    decimals = clampDecimals(decimals);
    return decimal::format(roundedSteps(units_, decimals, false), decimals);
}

QString Money::toDisplay(int decimals) const
{
    QString text = toString(decimals);
    const bool negative = text.startsWith(u'-');
    // The sign must go before grouping; with it, "-123" would be split into "- 123".
    if (negative)
        text.remove(0, 1);
    qsizetype point = text.indexOf(u'.');
    if (point >= 0)
        text[point] = u',';
    else
        point = text.size();
    // Working from right to left keeps the remaining positions valid: "1234567,50" gets spaces at
    // 4 and then 1, giving "1 234 567,50". Stopping at 0 avoids a leading space.
    for (qsizetype pos = point - 3; pos > 0; pos -= 3)
        text.insert(pos, u' ');
    return negative ? u'-' + text : text;
}

Money Money::times(double factor) const
{
    // Exact product of the units and the factor's shortest decimal form.
    const QString text = decimal::shortest(factor);
    if (!std::isfinite(factor))
        throw ConversionError(QStringLiteral("Недопустимый множитель денежной суммы: %1").arg(text));
    // factor = mantissa * 10^-scale with up to 17 significant digits.
    int scale = 0;
    std::optional<std::int64_t> mantissa;
    // Finds the smallest scale that holds the text exactly: 0.125 fails at 0, 1 and 2 and gives
    // mantissa 125 at scale 3.
    for (; scale <= 18 && !(mantissa = decimal::parse(text, scale, decimal::Rounding::Exact)); ++scale) {
    }
    if (!mantissa) // a factor too small to be written with 18 decimals: round it at 18
        mantissa = decimal::parse(text, scale = 18, decimal::Rounding::HalfAwayFromZero);
    if (!mantissa)
        throw ConversionError(QStringLiteral("Недопустимый множитель денежной суммы: %1").arg(text));
    __extension__ typedef __int128 Wide;
    // Two 64-bit factors cannot overflow 128 bits. 10001 units times 0.5 is 50005 with step 10, so
    // q = 5000, r = 5, and the tie rounds to 5001.
    const Wide product = Wide(units_) * Wide(*mantissa);
    Wide step = 1;
    for (int i = 0; i < scale; ++i)
        step *= 10;
    Wide q = product / step;
    const Wide r = product % step;
    if ((r < 0 ? -r : r) * 2 >= step)
        q += product < 0 ? -1 : 1;
    // The quotient may still exceed 64 bits, so the range is tested before the narrowing cast.
    if (q > Wide(std::numeric_limits<std::int64_t>::max()) ||
        q < Wide(std::numeric_limits<std::int64_t>::min()))
        throw ConversionError(QStringLiteral("Денежная сумма слишком велика"));
    return fromUnits(std::int64_t(q));
}

} // namespace velmar::db
