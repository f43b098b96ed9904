/*
 * Pins the price arithmetic to worked tables: rounding modes, percentage and price derived from
 * each other, line sums, discounts, and what closing the price editor leaves in a TPriceParam.
 * Expected values go through m and are compared as Money, not as text, so 12.5 and 12.50 both
 * serve for the same price. Recalculated prices and sums are expected at four decimals and
 * percentages at two, with ties going to the even digit.
 */
#include "client/documents/PriceMath.h"

#include <gtest/gtest.h>

using namespace velmar::client;

namespace {

Money m(const char *text)
{
    // The parse result is dereferenced unchecked, so pass only literals that parse, with a point
    // before the decimals.
    return *Money::parse(QString::fromLatin1(text));
}

} // namespace

TEST(PriceRounding, EveryModeWithItsStepsAndBoundaries)
{
    // Mode 1 goes to the nearest tenth, a tie to the even one: 12.25 gives 12.2 and 12.35 gives
    // 12.4. Modes 2 to 7 go up, to a half, one, five, ten, fifty or a hundred, and leave exact
    // multiples alone. Modes 2, 4 and 6 also keep a price just below the next full step: 12.999,
    // 129.99 and 1299.90 stay, while 12.9989 still becomes 13. Mode 9 is unknown and changes
    // nothing.
    const struct {
        int mode;
        const char *price, *expected;
    } cases[] = {
        {0, "12.37", "12.37"},   {1, "12.25", "12.2"},          {1, "12.35", "12.4"},
        {1, "12.2501", "12.3"},  {1, "12.30", "12.30"},         {2, "12.30", "12.50"},
        {2, "12.70", "13.00"},   {2, "12.50", "12.50"},         {2, "12.00", "12.00"},
        {2, "12.0001", "12.5"},  {2, "12.5001", "13"},          {2, "12.9989", "13"},
        {2, "12.999", "12.999"}, {2, "1234.9995", "1234.9995"}, {3, "130.01", "131"},
        {3, "130.00", "130.00"}, {3, "130.0001", "131"},        {3, "12.999", "13"},
        {4, "123.00", "125"},    {4, "127.00", "130"},          {4, "125.00", "125"},
        {4, "120.00", "120"},    {4, "120.01", "125"},          {4, "129.99", "129.99"},
        {4, "125.01", "130"},    {5, "121.00", "130"},          {5, "120.00", "120"},
        {5, "120.01", "130"},    {6, "1234.00", "1250"},        {6, "1270.00", "1300"},
        {6, "1250.00", "1250"},  {6, "1200.00", "1200"},        {6, "1299.90", "1299.90"},
        {7, "1201.00", "1300"},  {7, "1200.00", "1200"},        {7, "1200.01", "1300"},
        {9, "12.37", "12.37"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + c.price);
        EXPECT_EQ(roundPrice(m(c.price), c.mode), m(c.expected));
    }
}

TEST(PriceRounding, LabelsHintsAndTheCycle)
{
    EXPECT_EQ(roundingLabel(0), QStringLiteral("#,##"));
    EXPECT_EQ(roundingLabel(4), QStringLiteral("#5,00"));
    EXPECT_EQ(roundingLabel(7), QStringLiteral("#00,00"));
    EXPECT_EQ(roundingHint(2), QStringLiteral("Округление до половины единицы"));
    EXPECT_EQ(roundingHint(6), QStringLiteral("Округление до полсотни"));
    int mode = 0;
    for (int i = 0; i < kRoundingModes; ++i)
        mode = nextRoundingMode(mode);
    // As many steps as there are modes must lead back to the start; a value outside the range,
    // such as -3, starts again at 0.
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(nextRoundingMode(6), 7);
    EXPECT_EQ(nextRoundingMode(-3), 0);
}

TEST(PriceRecalculation, PercentToPriceAndBackPerMode)
{
    const struct {
        bool supply;
        const char *base, *percent, *price;
    } cases[] = {
        {true, "100", "30", "130"},  {true, "80", "12.5", "90"}, {true, "100", "0", "100"},
        {false, "200", "10", "180"}, {false, "200", "0", "200"}, {false, "99.99", "100", "0"},
    };
    // Each row is read in both directions. On supply the percentage is added, so 80 and 12.5 give
    // 90; on a sale it is taken off, so 200 and 10 give 180.
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.supply ? "supply " : "sale ") + c.base + " " + c.percent);
        EXPECT_EQ(priceFromPercent(m(c.base), m(c.percent), c.supply), m(c.price));
        EXPECT_EQ(percentFromPrice(m(c.base), m(c.price), c.supply), m(c.percent));
    }
}

TEST(PriceRecalculation, RoundingTiesGoToEven)
{
    // The new price at four decimals: 0.01 * 1.005 = 0.01005, 0.03 * 1.005 = 0.03015.
    EXPECT_EQ(priceFromPercent(m("0.01"), m("0.5"), true), m("0.01"));
    EXPECT_EQ(priceFromPercent(m("0.03"), m("0.5"), true), m("0.0302"));
    // The percentage at two decimals: 0.005 % and 0.015 %.
    EXPECT_EQ(percentFromPrice(m("200"), m("199.99"), false), m("0"));
    EXPECT_EQ(percentFromPrice(m("200"), m("199.97"), false), m("0.02"));
    EXPECT_EQ(percentFromPrice(m("3"), m("3.01"), true), m("0.33"));
    // A zero base has no percentage to speak of, and 0 is expected in place of a division by zero.
    EXPECT_EQ(percentFromPrice(m("0"), m("5"), true), m("0"));
    // The sum at four decimals: 0.15 * 0.333 = 0.04995, 0.05 * 0.001 = 0.00005.
    EXPECT_EQ(lineSum(0.333, m("0.15")), m("0.05"));
    // Rounding half up would give 0.0001 here.
    EXPECT_EQ(lineSum(0.001, m("0.05")), m("0"));
    EXPECT_EQ(lineSum(3, m("12.34")), m("37.02"));
    EXPECT_EQ(lineSum(1.25, m("0.10")), m("0.125"));
}

TEST(SaleDiscount, ArithmeticWithTiesToEven)
{
    const struct {
        const char *base;
        int percent;
        const char *discount, *price;
    } cases[] = {
        {"200", 10, "20", "180"},           {"12.34", 15, "1.851", "10.489"},
        {"10.0050", 1, "0.1000", "9.9050"}, // 0.10005
        {"10.0150", 1, "0.1002", "9.9148"}, // 0.10015
        {"99.99", 100, "99.99", "0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.base) + " " + std::to_string(c.percent));
        // Discount and price must add up to the base: 1 % of 10.0150 is 0.10015, rounded to
        // 0.1002, which leaves 9.9148.
        const Discounted d = discountOff(m(c.base), c.percent);
        EXPECT_EQ(d.discount, m(c.discount));
        EXPECT_EQ(d.price, m(c.price));
    }
    EXPECT_EQ(lowestDiscountedPrice(m("200"), 10), m("180"));
    EXPECT_EQ(lowestDiscountedPrice(m("200"), 0), m("200"));
}

TEST(SaleDiscount, RangeThenTheUsersLimit)
{
    // 101 against a limit of 100 breaks both rules and counts as out of range, so the range comes
    // first. A limit of 0 allows no discount at all.
    const struct {
        int percent, limit;
        DiscountCheck expected;
    } cases[] = {
        {0, 50, DiscountCheck::OutOfRange},  {101, 100, DiscountCheck::OutOfRange},
        {11, 10, DiscountCheck::AboveLimit}, {1, 0, DiscountCheck::AboveLimit},
        {10, 10, DiscountCheck::Allowed},    {100, 100, DiscountCheck::Allowed},
    };
    for (const auto &c : cases)
        EXPECT_EQ(checkDocumentDiscount(c.percent, c.limit), c.expected) << c.percent << " " << c.limit;
}

TEST(PriceEditorClosing, ValuesPerDocumentType)
{
    // The fields select lot 1, the one with 90 and 120. A sale takes its 90 as Purch, a
    // revaluation its 120, so the difference is 110 - 120 = -10; a discounted sale counts the
    // other way, 120 - 110 = 10. Supply takes 50 from the fields and gets 110 - 50 = 60, and a
    // return uses 110 for both.
    const TArrRetails lots = {{7, 5, m("80"), m("100")}, {8, 2, m("90"), m("120")}};
    PriceEditorFields fields{
        QStringLiteral("2,500"), QStringLiteral("50,00"), QStringLiteral("110,00"), 1, false, 3};
    const struct {
        TDocumType type;
        bool discount;
        int currRetail;
        const char *purch, *newPrice, *diff;
    } cases[] = {
        {dtSupply, false, 0, "50", "110", "60"},
        {dtSale, false, 1, "90", "0", "0"},
        {dtSale, true, 1, "90", "110", "10"},
        {dtReturn, false, 0, "110", "110", "0"},
        {dtReValuation, false, 1, "120", "110", "-10"},
        {dtWriteOff, false, 1, "90", "0", "0"},
        {dtPack, false, 1, "90", "0", "0"},
        {dtSample, false, 1, "90", "0", "0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.type) * 10 + int(c.discount));
        TPriceParam p;
        p.Retails = lots;
        p.Diff = m("5"); // never carried over
        fields.discountMode = c.discount;
        closePriceParam(c.type, fields, p);
        EXPECT_EQ(p.CurrRetail, c.currRetail);
        EXPECT_EQ(p.Purch, m(c.purch));
        EXPECT_EQ(p.NewPrice, m(c.newPrice));
        EXPECT_EQ(p.Diff, m(c.diff));
        EXPECT_DOUBLE_EQ(p.Amount, 2.5);
        EXPECT_EQ(p.UseRounding, 3);
    }
}

TEST(PriceEditorClosing, AmountNotAboveZeroIsOneAndBadPricesAreZero)
{
    for (const char *amount : {"0,000", "-2,000", "abc", ""}) {
        TPriceParam p;
        closePriceParam(dtReturn, {QString::fromUtf8(amount), {}, QStringLiteral("1x"), -1, false, 0}, p);
        EXPECT_DOUBLE_EQ(p.Amount, 1) << amount;
        EXPECT_EQ(p.NewPrice, Money()) << amount;
    }
}

TEST(PriceEditorParams, PackedAsOneValue)
{
    const TDocumEditParam p{atEdit, gtService, dtReValuation};
    // The action fills the low byte, the goods type the next, and the document type starts at bit
    // 16: 1 + 256 + 393216 = 393473.
    EXPECT_EQ(p.packed(), 1U + 256U + 6U * 65536U);
    const TDocumEditParam back = TDocumEditParam::unpacked(p.packed());
    EXPECT_EQ(back.depActionType, atEdit);
    EXPECT_EQ(back.depGoodsType, gtService);
    EXPECT_EQ(back.depDocumType, dtReValuation);
}
