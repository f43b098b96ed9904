/*
 * Pins down how amounts, decimals and loosely typed database values convert between text, double
 * and scaled integers. Money counts ten-thousandths in a 64-bit integer, so 12.5 is 125000 units,
 * while Decimal pairs an integer with a power of ten, so {1235, -3} is 1.235. The parsers answer
 * unreadable or oversized text with an empty optional; arithmetic, rounding and Value conversions
 * throw ConversionError instead. The tests share no state and put the limits of int64 next to
 * everyday values.
 */
#include "database/DecimalText.h"
#include "database/Errors.h"
#include "database/Money.h"
#include "database/Value.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <limits>

using velmar::db::ConversionError;
using velmar::db::Decimal;
using velmar::db::Money;
using velmar::db::Value;

namespace {

// Dot and comma both separate decimals, plain and no-break spaces may group digits, and one side
// of the separator may be empty. Exponents are refused. The range is checked after rounding:
// -922337203685477.58075 rounds to ...5808, which is exactly the lowest int64, so it is accepted,
// while ...5809 is one unit too far.
TEST(Money, ParsesExactDecimalText)
{
    struct Case {
        const char *text;
        std::optional<std::int64_t> units;
    };
    const Case cases[] = {
        {"0", 0},
        {"12", 120000},
        {"12.5", 125000},
        {"12,5", 125000},
        {"-0,01", -100},
        {"+3.0001", 30001},
        {"1 234 567,89", 12345678900},
        {"1\u00a0234,5", 12345000},
        {".5", 5000},
        {"7.", 70000},
        {"0.12345", 1235}, // fifth decimal rounds half away from zero
        {"-0.12345", -1235},
        {"0.12344999", 1234},
        {"0.99995", 10000},
        {"922337203685477.5807", std::numeric_limits<std::int64_t>::max()},
        {"922337203685477.5808", std::nullopt},
        {"-922337203685477.5808", std::numeric_limits<std::int64_t>::min()},
        {"-922337203685477.58075", std::numeric_limits<std::int64_t>::min()},
        {"-922337203685477.5809", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"1.2.3", std::nullopt},
        {"12a", std::nullopt},
        {"1e3", std::nullopt},
        {"--1", std::nullopt},
    };
    for (const Case &c : cases) {
        // The table holds UTF-8 bytes; a Latin-1 reading would split the no-break space into two
        // characters.
        const auto m = Money::parse(QString::fromUtf8(c.text));
        // ASSERT leaves the test on a mismatch, so c.units is known to be filled when it is
        // dereferenced below.
        ASSERT_EQ(m.has_value(), c.units.has_value()) << c.text;
        if (m) {
            EXPECT_EQ(m->units(), *c.units) << c.text;
        }
    }
}

// Rounding to d decimals works in steps of 10^(4-d) units, and the result is still in
// ten-thousandths. For 12250 at 2 decimals the step is 100 and the remainder 50 is a tie: away
// from zero gives 12300, bankers gives 12200 because 122 is even. With 12350 both give 12400, as
// 123 is odd.
TEST(Money, RoundsHalfAwayFromZeroAndBankers)
{
    struct Case {
        std::int64_t units;
        int decimals;
        std::int64_t away;
        std::int64_t bankers;
    };
    const Case cases[] = {
        {12500, 0, 10000, 10000},                                             // 1.25 -> 1 / 1
        {15000, 0, 20000, 20000},                                             // 1.5 -> 2 / 2
        {25000, 0, 30000, 20000},                                             // 2.5 -> 3 / 2
        {-25000, 0, -30000, -20000},                                          // -2.5 -> -3 / -2
        {12250, 2, 12300, 12200},                                             // 1.225 -> 1.23 / 1.22
        {12350, 2, 12400, 12400},                                             // 1.235 -> 1.24 / 1.24
        {12251, 2, 12300, 12300},                                             // above the tie both go up
        {-12249, 2, -12200, -12200}, {12345, 4, 12345, 12345}, {5, 3, 10, 0}, // 0.0005 -> 0.001 / 0.000
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Money::fromUnits(c.units).rounded(c.decimals).units(), c.away)
            << c.units << " @" << c.decimals;
        EXPECT_EQ(Money::fromUnits(c.units).roundedBankers(c.decimals).units(), c.bankers)
            << c.units << " @" << c.decimals;
    }
}

// toString writes a dot and no grouping, toDisplay a comma and grouped thousands, both with two
// decimals unless told otherwise. Text is rounded half away from zero, so 995000 (99.5) shows as
// 100 without decimals. An amount that rounds to zero loses its minus sign, as -49 does.
TEST(Money, FormatsForMachinesAndPeople)
{
    EXPECT_EQ(Money::fromUnits(12345000).toString(), "1234.50");
    EXPECT_EQ(Money::fromUnits(12345000).toDisplay(), "1 234,50");
    EXPECT_EQ(Money::fromUnits(-12345678900).toDisplay(), "-1 234 567,89");
    EXPECT_EQ(Money::fromUnits(-50).toString(), "-0.01"); // -0.005 rounds away from zero
    EXPECT_EQ(Money::fromUnits(-49).toString(), "0.00");
    EXPECT_EQ(Money::fromUnits(1234).toString(4), "0.1234");
    EXPECT_EQ(Money::fromUnits(995000).toDisplay(0), "100");
    EXPECT_EQ(Money::fromUnits(1000000000).toDisplay(), "100 000,00");
    // The lowest int64 has no positive counterpart, so its digits cannot be had by negating it
    // within that type.
    EXPECT_EQ(Money::fromUnits(std::numeric_limits<std::int64_t>::min()).toString(4),
              "-922337203685477.5808");
}

// Within half a step of the limits the rounded value does not fit: rounding
// refuses it, while the text is still exact.
TEST(Money, NearItsLimitsRoundingRefusesAndTextStaysExact)
{
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    constexpr auto min = std::numeric_limits<std::int64_t>::min();
    // This is 9223372036854775000 units. Rounded to whole numbers it would need
    // 9223372036854780000, above the int64 maximum of 9223372036854775807; the text has no such
    // bound.
    const auto half = Money::parse(QStringLiteral("922337203685477.5"));
    ASSERT_TRUE(half);
    EXPECT_EQ(half->toString(0), "922337203685478");
    EXPECT_EQ(half->toDisplay(0), "922 337 203 685 478");
    EXPECT_THROW(half->rounded(0), ConversionError);
    EXPECT_THROW(half->roundedBankers(0), ConversionError);
    // At one decimal there is nothing to round off, so being near the limit does not matter.
    EXPECT_EQ(half->rounded(1).units(), half->units());

    struct Case {
        std::int64_t units;
        int decimals;
        const char *text;
    };
    // Two decimals are left out on purpose: there .5807 and .5808 both round towards zero to .58,
    // which fits, so the throw expected below would not come.
    const Case cases[] = {
        {max, 0, "922337203685478"},    {max, 1, "922337203685477.6"},     {max, 3, "922337203685477.581"},
        {min, 0, "-922337203685478"},   {min, 1, "-922337203685477.6"},    {min, 3, "-922337203685477.581"},
        {min, 4, "-922337203685477.5808"},
    };
    for (const Case &c : cases) {
        const Money m = Money::fromUnits(c.units);
        EXPECT_EQ(m.toString(c.decimals), c.text) << c.units << " @" << c.decimals;
        // Four decimals is the full precision of Money; nothing is rounded and nothing can
        // overflow.
        if (c.decimals < 4) {
            EXPECT_THROW(m.rounded(c.decimals), ConversionError) << c.units << " @" << c.decimals;
            EXPECT_THROW(m.roundedBankers(c.decimals), ConversionError) << c.units << " @" << c.decimals;
        }
    }
    // One whole step inside the limits still rounds.
    EXPECT_EQ(Money::fromUnits(max - 10000).rounded(0).units(), 9223372036854770000);
    // The start value is -922337203685476.5808, which rounds to -922337203685477 and still fits.
    EXPECT_EQ(Money::fromUnits(min + 10000).rounded(0).units(), -9223372036854770000);
}

// Sums and differences past the limits are refused, never wrapped to the other sign.
TEST(Money, ArithmeticPastItsLimitsIsRefused)
{
    const Money max = Money::fromUnits(std::numeric_limits<std::int64_t>::max());
    const Money min = Money::fromUnits(std::numeric_limits<std::int64_t>::min());
    const Money one = Money::fromUnits(1);
    EXPECT_THROW(max + one, ConversionError);
    EXPECT_THROW(min - one, ConversionError);
    // The result would be one more than the int64 maximum.
    EXPECT_THROW(-min, ConversionError);
    Money sum = max;
    // The range has to be checked before the new total is stored, or a caller catching the error
    // would go on with a damaged sum.
    EXPECT_THROW(sum += one, ConversionError);
    EXPECT_EQ(sum, max) << "a refused sum leaves the total as it was";
    // Evaluation runs from left to right, so the step away from the limit comes first; max + one -
    // one would throw halfway.
    EXPECT_EQ((max - one + one), max);
    EXPECT_EQ((min + one - one), min);
    EXPECT_EQ(-max, min + one);
}

// Formatted text has just as many decimals as it is read back with, so no digit is dropped and
// both rounding modes must return the same integer.
TEST(DecimalText, WhatItFormatsItReads)
{
    namespace decimal = velmar::db::decimal;
    using R = decimal::Rounding;
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    constexpr auto min = std::numeric_limits<std::int64_t>::min();
    for (const std::int64_t v : {min, min + 1, std::int64_t(-1), std::int64_t(0), std::int64_t(1), max}) {
        // With 18 decimals the scale is 10^18, the largest power of ten in int64: max gets a
        // single digit before the point, and 1 needs 17 zeros after it.
        for (const int decimals : {0, 2, 4, 18}) {
            const QString text = decimal::format(v, decimals);
            EXPECT_EQ(decimal::parse(text, decimals, R::Exact), v) << text.toStdString();
            EXPECT_EQ(decimal::parse(text, decimals, R::HalfAwayFromZero), v) << text.toStdString();
        }
    }
    EXPECT_EQ(decimal::format(min, 0), "-9223372036854775808");
    EXPECT_EQ(decimal::parse(u"9223372036854775808", 0, R::Exact), std::nullopt);
    EXPECT_EQ(decimal::parse(u"-9223372036854775809", 0, R::Exact), std::nullopt);
    // Rounding comes before the range check: ...807.5 goes away from zero to ...808, the lowest
    // int64, while ...808.5 would become ...809 and is refused.
    EXPECT_EQ(decimal::parse(u"-9223372036854775807.5", 0, R::HalfAwayFromZero), min);
    EXPECT_EQ(decimal::parse(u"-9223372036854775808.5", 0, R::HalfAwayFromZero), std::nullopt);
}

// A double is rounded from its short decimal form, not from its binary value. 2.00005 is thus a
// true tie at 20000.5 units and becomes 20001. times() rounds the same way: 1005 units by 0.5 is
// 502.5, giving 503. NaN and numbers beyond the range throw.
TEST(Money, DoublesGoThroughTheirDecimalForm)
{
    EXPECT_EQ(Money::fromDouble(0.1).units(), 1000);
    EXPECT_EQ(Money::fromDouble(2.00005).units(), 20001); // binary 2.0000499999... is still 2.00005 to people
    EXPECT_EQ(Money::fromDouble(-1.23445).units(), -12345);
    EXPECT_EQ(Money::fromUnits(19990).times(3).units(), 59970);
    EXPECT_EQ(Money::fromUnits(10000).times(0.3333).units(), 3333);
    EXPECT_EQ(Money::fromUnits(1005).times(0.5).units(), 503); // 0.05025 -> 0.0503
    EXPECT_EQ(Money::fromUnits(123456).times(1.005).units(), 124073);
    EXPECT_THROW(Money::fromDouble(1e300), ConversionError);
    EXPECT_THROW(Money::fromDouble(std::numeric_limits<double>::quiet_NaN()), ConversionError);
}

// The source type decides how strict a conversion is. A double may be rounded to the requested
// scale, but text and Money must fit it exactly: 12300 units (1.23) pass at two decimals, 12345
// units (1.2345) throw.
TEST(Value, ConvertsExactlyOrRefuses)
{
    // toDecimal at a scale: exact, or rounded half away from zero from a double.
    EXPECT_EQ(Value(1.2345).toDecimal(-3), (Decimal{1235, -3}));
    EXPECT_EQ(Value(-1.2345).toDecimal(-3), (Decimal{-1235, -3}));
    EXPECT_EQ(Value(0.0005).toDecimal(-3), (Decimal{1, -3}));
    // The nearest double lies just below 2.675, so rounding the binary value would give 267.
    EXPECT_EQ(Value(2.675).toDecimal(-2), (Decimal{268, -2}));
    EXPECT_EQ(Value(1e-7).toDecimal(-3), (Decimal{0, -3}));
    EXPECT_EQ(Value(12).toDecimal(-4), (Decimal{120000, -4}));
    EXPECT_EQ(Value("12.30").toDecimal(-2), (Decimal{1230, -2}));
    EXPECT_EQ(Value(Money::fromUnits(12300)).toDecimal(-2), (Decimal{123, -2}));
    EXPECT_EQ(Value(Decimal{15, -1}).toDecimal(-3), (Decimal{1500, -3}));
    EXPECT_THROW(Value(Money::fromUnits(12345)).toDecimal(-2), ConversionError);
    EXPECT_THROW(Value("12.345").toDecimal(-2), ConversionError);
    EXPECT_THROW(Value("abc").toDecimal(0), ConversionError);
    // One decimal means multiplying by ten, which int64 cannot hold here.
    EXPECT_THROW(Value(std::numeric_limits<std::int64_t>::max()).toDecimal(-1), ConversionError);
    EXPECT_THROW(Value(QDate(2024, 1, 1)).toDecimal(0), ConversionError);

    EXPECT_EQ(Value(Decimal{-12345, -3}).toString(), "-12.345");
    EXPECT_EQ(Value(Decimal{5, -3}).toString(), "0.005");
    EXPECT_EQ(Value(Decimal{-5, -3}).toString(), "-0.005");
    EXPECT_EQ(Value(0.1).toString(), "0.1");
    EXPECT_EQ(Value(Decimal{1999, -2}).toMoney().units(), 199900);
    // Unlike toDecimal, toMoney rounds surplus digits: 0.123456 is 1234.56 units and becomes 1235.
    EXPECT_EQ(Value(Decimal{123456, -6}).toMoney().units(), 1235);
    EXPECT_EQ(Value("1 234,5").toMoney().units(), 12345000);
    EXPECT_THROW(Value("x").toMoney(), ConversionError);

    // Zeros after the point do not prevent a whole number; 12.01 further down is refused rather
    // than cut.
    EXPECT_EQ(Value(Decimal{1200, -2}).toInt64(), 12);
    EXPECT_EQ(Value(3.0).toInt(), 3);
    EXPECT_EQ(Value(" 42 ").toInt(), 42);
    EXPECT_THROW(Value(Decimal{1201, -2}).toInt64(), ConversionError);
    EXPECT_THROW(Value(2.5).toInt(), ConversionError);
    // 2^40 fits toInt64 but not the 32-bit range of toInt.
    EXPECT_THROW(Value(std::int64_t(1) << 40).toInt(), ConversionError);
    EXPECT_THROW(Value(9.3e18).toInt64(), ConversionError);
    EXPECT_DOUBLE_EQ(Value("1,5").toDouble(), 1.5);
    // Exactly the double the decimal text reads as, also past 2^53 and 10^22.
    const std::pair<Decimal, double> decimals[] = {
        {{12345, -3}, 12.345},
        {{1, -1}, 0.1},
        {{-7, -3}, -0.007},
        {{999999999999999, -3}, 999999999999.999},
        {{9007199254740993, -4}, 900719925474.0993},
        {{std::numeric_limits<std::int64_t>::max(), -4}, 922337203685477.5807},
        {{5, 2}, 500.0},
        {{3, -22}, 3e-22},
        {{3, -25}, 3e-25},
        {{0, -4}, 0.0},
    };
    // EXPECT_EQ demands the identical double; EXPECT_DOUBLE_EQ would let an error in the last bits
    // pass.
    for (const auto &[d, expected] : decimals)
        EXPECT_EQ(Value(d).toDouble(), expected) << d.toString().toStdString();

    EXPECT_EQ(Value("2024-02-29").toDate(), QDate(2024, 2, 29));
    EXPECT_EQ(Value("29.02.2024").toDate(), QDate(2024, 2, 29));
    EXPECT_THROW(Value("2023-02-29").toDate(), ConversionError);
    EXPECT_EQ(Value("2024-02-29 13:14:15").toDateTime(), QDateTime(QDate(2024, 2, 29), QTime(13, 14, 15)));
    EXPECT_EQ(Value(QDate(2024, 2, 29)).toDateTime(), QDateTime(QDate(2024, 2, 29), QTime(0, 0)));
    EXPECT_EQ(Value(QDateTime(QDate(2024, 2, 29), QTime(1, 2, 3, 400))).toString(),
              "2024-02-29 01:02:03.400");

    EXPECT_TRUE(Value("true").toBool());
    EXPECT_FALSE(Value("0").toBool());
    EXPECT_THROW(Value("maybe").toBool(), ConversionError);

    // Null reads as the zero of each type.
    EXPECT_TRUE(Value().isNull());
    // No exception is raised, so a caller who must tell NULL from a stored zero has to ask
    // isNull() first.
    EXPECT_EQ(Value().toInt(), 0);
    EXPECT_EQ(Value().toString(), QString());
    EXPECT_TRUE(Value().toMoney().isZero());
    EXPECT_FALSE(Value().toDate().isValid());
}

} // namespace
