/*
 * Checks how doubles and money amounts become text through spreadsheet-like masks. Two table tests
 * feed a mask and a value to formatNumber or formatMoney and print both when a row fails, so the
 * row names itself. Their expected texts rely on the separators in force when the process starts.
 * The last test swaps those shared separators, sees both functions follow, and puts the old ones
 * back.
 */
#include "widgets/NumberFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using velmar::db::Money;
using namespace velmar::widgets;

namespace {

TEST(NumberFormat, DoublesThroughMasks)
{
    struct Case {
        const char *mask;
        double value;
        const char *expected;
    };
    // Sections split by semicolons serve positive, negative and zero values, and the choice
    // follows rounding: 0.001 at two decimals becomes zero, so the third section prints "-". With
    // an empty second section, -1 falls back to the first and keeps its minus, "-1,0".
    const Case cases[] = {
        {"#,##0.00", 1234567.891, "1 234 567,89"},
        {"#,##0.00", 0, "0,00"},
        {"#,##0.00", -1234.5, "-1 234,50"},
        {"#,##0.00", 2.675, "2,68"}, // rounded as written, not as the binary 2.67499…
        {"#,##0.00", 0.005, "0,01"},
        {"#,##0.00", -0.004, "0,00"}, // no minus sign on a zero
        {"#,##0.00", 999.999, "1 000,00"},
        {"0.000", 1.5, "1,500"},
        {"0.000", -0.0005, "-0,001"},
        {"#,##0.###", 1234.5, "1 234,5"},
        {"#,##0.###", 1234, "1 234"},
        {"#,##0.###", 1.23456, "1,235"},
        {"#,##0.###", 0.0004, "0"},
        {"0", 2.5, "3"},
        {"0", -2.5, "-3"},
        {"0", 0.4, "0"},
        {"#,##0", 100, "100"},
        {"#,##0", 100000, "100 000"},
        {"#,##0", 1e20, "100 000 000 000 000 000 000"},
        {"#.##", 0, ""},
        {"#.##", 0.5, ",5"},
        {"00000", 42, "00042"},
        {"0.0#", 3, "3,0"},
        {"0.00 руб.", 5, "5,00 руб."},
        {"'№ '0", 7, "№ 7"},
        {"\"0.0\"0", 7, "0.07"},
        {"#,##0.00;(#,##0.00);-", -5, "(5,00)"},
        {"#,##0.00;(#,##0.00);-", 0.001, "-"},
        {"#,##0.00;(#,##0.00);-", 5, "5,00"},
        {"0.0;;'ноль'", -1, "-1,0"},
        {"0.0;;'ноль'", 0, "ноль"},
        {"", 0.1 + 0.2, "0,3"},
        {"", -1234.5, "-1234,5"},
        {"0.00", std::numeric_limits<double>::quiet_NaN(), "NAN"},
        {"0.00", -std::numeric_limits<double>::infinity(), "-INF"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(formatNumber(c.value, QString::fromUtf8(c.mask)).toStdString(), c.expected)
            << c.mask << " " << c.value;
}

TEST(NumberFormat, MoneyIsExact)
{
    struct Case {
        const char *mask;
        // Counts ten-thousandths: 12345678 is 1234.5678 and prints as "1 234,57", while 49 is
        // 0.0049 and rounds down to zero without a minus.
        std::int64_t units;
        const char *expected;
    };
    const Case cases[] = {
        {"#,##0.00", 12345678, "1 234,57"},
        {"#,##0.00", 50, "0,01"}, // half away from zero at the mask's decimals
        {"#,##0.00", -50, "-0,01"},
        {"#,##0.00", -49, "0,00"},
        {"#,##0.00", 0, "0,00"},
        {"0.0000", 1, "0,0001"},
        {"#,##0.######", 12345, "1,2345"},
        {"0.000000", 12345, "1,234500"},
        {"#,##0", 12345678, "1 235"},
        // More digits than a double holds.
        {"0.0000", 922337203685477581, "92233720368547,7581"},
        {"#,##0.00", 922337203685477581, "92 233 720 368 547,76"},
        {"", 12345000, "1234,5"},
        {"", -1, "-0,0001"},
        {"", 0, "0"},
        {"#,##0.00;-;'—'", 0, "—"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(formatMoney(Money::fromUnits(c.units), QString::fromUtf8(c.mask)).toStdString(), c.expected)
            << c.mask << " " << c.units;
}

TEST(NumberFormat, SeparatorsAreProcessWide)
{
    // The separators outlive this test, so they are saved first. The checks in between are EXPECT,
    // not ASSERT: a failed one still lets the restore below run.
    const NumberFormat saved = numberFormat();
    setNumberFormat({u'.', u','});
    EXPECT_EQ(formatNumber(1234.5, "#,##0.00"), "1,234.50");
    EXPECT_EQ(formatMoney(Money::fromUnits(-12345678), "#,##0.00"), "-1,234.57");
    EXPECT_EQ(formatNumber(0.25, ""), "0.25");
    setNumberFormat(saved);
    EXPECT_EQ(formatNumber(1234.5, "#,##0.00"), "1 234,50");
}

} // namespace
