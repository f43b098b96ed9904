#pragma once

// Exact decimal text handling shared by Money and Value (no Firebird here).

#include <QString>
#include <cstdint>
#include <optional>

namespace velmar::db::decimal {

enum class Rounding { Exact, HalfAwayFromZero };

// Reads decimal text ("-1234.5", "1,5", "1e-3") as an integer count of
// 10^-decimals. Exact fails when digits beyond `decimals` are not zero.
// With groupSpaces, spaces between digits (thousands groups) are ignored.
std::optional<std::int64_t> parse(QStringView text, int decimals, Rounding rounding,
                                  bool groupSpaces = false);

// The shortest text that reads back as the same double ("0.1", "1e+20").
QString shortest(double value);
QString shortest(float value);

// A double as a count of 10^-decimals, rounded half away from zero on its
// shortest decimal form (so 2.675 gives 268 at two decimals, as people expect).
std::optional<std::int64_t> fromDouble(double value, int decimals);

// value * 10^-decimals as text with exactly `decimals` digits after ".".
QString format(std::int64_t value, int decimals);

std::int64_t pow10(int n); // n in 0..18

} // namespace velmar::db::decimal
