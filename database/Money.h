#pragma once

#include <QString>
#include <compare>
#include <cstdint>
#include <optional>

namespace velmar::db {

// Exact money: a count of ten-thousandths (four decimals held, two shown).
class Money {
public:
    static constexpr std::int64_t kScale = 10000;

    constexpr Money() = default;
    static constexpr Money fromUnits(std::int64_t units)
    {
        Money m;
        m.units_ = units;
        return m;
    }
    static constexpr Money fromWhole(std::int64_t whole) { return fromUnits(whole * kScale); }
    // Exact decimal text with "." or "," as separator and optional sign; spaces
    // (thousands groups) are ignored. More than four decimals round half away
    // from zero. Empty or malformed text gives nothing.
    static std::optional<Money> parse(const QString &text);
    // For values that arrive as doubles (quantities times prices): rounds to
    // the nearest ten-thousandth, half away from zero, on the double's shortest
    // decimal form (2.00005 gives 2.0001). ConversionError when out of range.
    static Money fromDouble(double value);

    constexpr std::int64_t units() const { return units_; }
    double toDouble() const { return double(units_) / kScale; }

    // Rounded to `decimals` (0..4) half away from zero. ConversionError when
    // the rounded value lies beyond the range (within half a step of it).
    Money rounded(int decimals) const;
    // Rounded to `decimals` with ties to even; out of range as rounded().
    Money roundedBankers(int decimals) const;

    // "1234.50" style: fixed decimals, "." separator, no grouping. Exact for
    // every value, the limits too.
    QString toString(int decimals = 2) const;
    // "1 234,50" style for people: "," separator, groups of three split by a space.
    QString toDisplay(int decimals = 2) const;

    // Sums beyond the range are an error, never a wrapped amount.
    Money operator-() const { return fromUnits(checked(0, units_, true)); }
    Money operator+(Money o) const { return fromUnits(checked(units_, o.units_, false)); }
    Money operator-(Money o) const { return fromUnits(checked(units_, o.units_, true)); }
    Money &operator+=(Money o) { return *this = *this + o; }
    Money &operator-=(Money o) { return *this = *this - o; }
    // Multiplies by a quantity held as a double; the exact product with the
    // double's shortest decimal form is rounded to four decimals, half away from zero.
    Money times(double factor) const;

    constexpr auto operator<=>(const Money &) const = default;
    constexpr bool isZero() const { return units_ == 0; }

private:
    static std::int64_t checked(std::int64_t a, std::int64_t b, bool subtract);

    std::int64_t units_ = 0;
};

} // namespace velmar::db
