// Decimal text: what format writes, parse reads back; parsing any text is safe,
// and what it gives formats and reads back the same.
#include "database/DecimalText.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cmath>

namespace decimal = velmar::db::decimal;
using decimal::Rounding;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    velmar::fuzz::Input input(data, size);
    const std::uint8_t flags = input.byte();
    const int decimals = flags % 19;
    const Rounding rounding = (flags / 19) % 2 ? Rounding::HalfAwayFromZero : Rounding::Exact;
    const bool groupSpaces = (flags / 38) % 2;
    const auto value = input.value<std::int64_t>();
    const auto real = input.value<double>();
    const QString text = input.utf8();

    const QString formatted = decimal::format(value, decimals);
    FUZZ_CHECK(decimal::parse(formatted, decimals, Rounding::Exact) == value);
    FUZZ_CHECK(decimal::parse(formatted, decimals, Rounding::HalfAwayFromZero, true) == value);

    if (const auto read = decimal::parse(text, decimals, rounding, groupSpaces)) {
        FUZZ_CHECK(decimal::parse(decimal::format(*read, decimals), decimals, Rounding::Exact) == *read);
        if (rounding == Rounding::Exact) // nothing was dropped, so rounding changes nothing
            FUZZ_CHECK(decimal::parse(text, decimals, Rounding::HalfAwayFromZero, groupSpaces) == *read);
    }

    if (std::isfinite(real)) {
        bool ok = false;
        FUZZ_CHECK(decimal::shortest(real).toDouble(&ok) == real && ok);
        (void)decimal::fromDouble(real, decimals);
    }
    return 0;
}
