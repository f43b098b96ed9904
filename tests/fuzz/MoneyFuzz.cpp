// Money: text reads back exactly; rounding lands within half a step of the
// value or refuses, and never wraps.
#include "database/Errors.h"
#include "database/Money.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cmath>

using velmar::db::ConversionError;
using velmar::db::Money;

namespace {

// Holds the exact difference of two 64-bit unit counts and a step multiple past the 64-bit range,
// either of which would overflow std::int64_t.
__extension__ typedef __int128 Wide;

Wide distance(Money a, Money b)
{
    const Wide d = Wide(a.units()) - Wide(b.units());
    return d < 0 ? -d : d;
}

void checkRounding(Money m, int decimals, bool bankers)
{
    // Units are ten-thousandths, so the entry is the number of units in the last kept decimal
    // place; decimals must stay within 0..4 to index it.
    static constexpr std::int64_t steps[] = {10000, 1000, 100, 10, 1};
    const Wide step = steps[decimals];
    try {
        const Money r = bankers ? m.roundedBankers(decimals) : m.rounded(decimals);
        FUZZ_CHECK(r.units() % step == 0);
        // Doubling the distance avoids halving an odd step: 12345 units at two decimals give
        // 12300, and 45 * 2 <= 100. At four decimals the step is 1, so the value must not move at
        // all. A tie passes in either direction.
        FUZZ_CHECK(distance(r, m) * 2 <= step);
        if (!bankers)
            FUZZ_CHECK(r.toString(decimals) == m.toString(decimals));
    } catch (const ConversionError &) {
        // Refused only where the nearest whole step lies beyond the range.
        const Wide up = (Wide(m.units()) / step + (m.units() < 0 ? -1 : 1)) * step;
        // Division truncates toward zero, so up is the next step away from zero: INT64_MAX at zero
        // decimals gives 9223372036854780000, past the range. A refusal where that step still fits
        // fails here.
        FUZZ_CHECK(up > Wide(INT64_MAX) || up < Wide(INT64_MIN));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    velmar::fuzz::Input input(data, size);
    // Sixteen bytes go to the two numbers before the text takes the rest; a shorter input reads as
    // zero bytes.
    const Money m = Money::fromUnits(input.value<std::int64_t>());
    const auto factor = input.value<double>();
    const QString text = input.utf8();

    FUZZ_CHECK(Money::parse(m.toString(4)) == m);
    for (int decimals = 0; decimals <= 4; ++decimals) {
        checkRounding(m, decimals, false);
        checkRounding(m, decimals, true);
        QString shown = m.toDisplay(decimals);
        shown.remove(u' ').replace(u',', u'.');
        FUZZ_CHECK(shown == m.toString(decimals));
    }

    if (const auto read = Money::parse(text))
        FUZZ_CHECK(Money::parse(read->toString(4)) == *read);

    // A refusal is accepted for any factor, but a product returned for NaN or infinity is a
    // failure.
    try {
        const Money product = m.times(factor);
        FUZZ_CHECK(std::isfinite(factor));
        if (factor == 1.0)
            FUZZ_CHECK(product == m);
        if (factor == 0.0)
            FUZZ_CHECK(product.isZero());
    } catch (const ConversionError &) {
    }
    try {
        (void)Money::fromDouble(factor);
    } catch (const ConversionError &) {
    }
    return 0;
}
