/*
 * Checks the arithmetic behind seed data against fixed expected values: check digits of barcodes,
 * tax and registration numbers and bank accounts, percentages of money, and retail prices. Each
 * test is a table of pairs, compared in one loop.
 */
#include "store/tool/SeedSupport.h"
#include "store/tool/StoreCalls.h"

#include <gtest/gtest.h>

using namespace velmar::storedb;
using velmar::db::Money;

namespace {

// Published numbers with their real check digits.
TEST(CheckDigits, MatchPublishedNumbers)
{
    // For 460000000000 the EAN-13 weights 1 and 3 give 4 + 18 = 22, so the digit that fills up to
    // 30 is 8. A ten-digit INN stem gets two digits, a nine-digit one gets one. withAccountKey
    // appends nothing: it replaces the ninth digit of the account, here 0 by 4 and 0 by 9.
    const std::pair<QString, QString> cases[] = {
        {ean13(QStringLiteral("400638133393")), QStringLiteral("4006381333931")},
        {ean13(QStringLiteral("590123412345")), QStringLiteral("5901234123457")},
        {ean13(QStringLiteral("460000000000")), QStringLiteral("4600000000008")},
        {completeInn(QStringLiteral("770708389")), QStringLiteral("7707083893")},
        {completeInn(QStringLiteral("5001007322")), QStringLiteral("500100732259")},
        {completeOgrn(QStringLiteral("102770013219")), QStringLiteral("1027700132195")},
        {completeOgrn(QStringLiteral("30450011600015")), QStringLiteral("304500116000157")},
        {withAccountKey(QStringLiteral("044525225"), QStringLiteral("30101810000000000225"), true),
         QStringLiteral("30101810400000000225")},
        {withAccountKey(QStringLiteral("044525225"), QStringLiteral("40702810038000000001"), false),
         QStringLiteral("40702810938000000001")},
    };
    for (const auto &[got, expected] : cases)
        EXPECT_EQ(got, expected);
}

// A tie goes to the even neighbour: 10 % of 15 units is 1.5 and gives 2, and 10 % of 25 is 2.5 and
// gives 2 as well. Negative amounts mirror this, and 14 and 16 round to the nearest.
TEST(PercentOf, RoundsHalfToEven)
{
    const std::pair<std::int64_t, std::int64_t> cases[] = {
        // units of the base -> units of 10 %
        {1000000, 100000}, {5, 0}, {15, 2}, {25, 2}, {35, 4}, {-15, -2}, {-25, -2}, {14, 1}, {16, 2}};
    for (const auto &[base, expected] : cases)
        EXPECT_EQ(percentOf(Money::fromUnits(base), 10).units(), expected) << base;
}

// The marked-up price moves to a nearby one ending in nine, which may lie below or above it: 1000
// × 1.3 = 1300 becomes 1290, while 100 × 1.25 = 125 becomes 129. Small prices end in nine tenths:
// 50 × 1.3 = 65 becomes 64.9, which is 649000 units at 10000 to the whole.
TEST(ShopPrices, EndInNines)
{
    const std::pair<Money, Money> cases[] = {
        {retailPrice(Money::fromWhole(1000), 1.3), Money::fromWhole(1290)},
        {retailPrice(Money::fromWhole(100), 1.25), Money::fromWhole(129)},
        {retailPrice(Money::fromWhole(50), 1.3), Money::fromUnits(649000)},
        {retailPrice(Money::fromUnits(700000), 1.0), Money::fromUnits(699000)},
    };
    for (const auto &[got, expected] : cases)
        EXPECT_EQ(got, expected) << got.toString().toStdString();
}

} // namespace
