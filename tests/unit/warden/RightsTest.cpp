#include "warden/Rights.h"
#include "store/shared/RightsKeys.h"

#include <gtest/gtest.h>

#include <functional>

using namespace velmar::warden;

namespace {

RightRows every(const QString &buttonsAndChecks, const QString &discount)
{
    RightRows rows;
    for (const RightControl &c : rightControls())
        rows.emplace_back(c.key, c.kind == RightKind::Discount ? discount : buttonsAndChecks);
    return rows;
}

const QStringList kChecks = {"chkGiveNonCash", "chkGiveCredit",    "chkGiveDebt",
                             "chkViewPurch",   "chkViewOtherUser", "chkPayNonCash"};

} // namespace

TEST(WardenRights, OneControlPerRightsKeyInTheOrderTheClientReadsThem)
{
    QStringList keys;
    for (const RightControl &c : rightControls()) {
        keys << c.key;
        const RightKind expected = c.key.startsWith("btn")   ? RightKind::Button
                                   : c.key.startsWith("chk") ? RightKind::Check
                                                             : RightKind::Discount;
        EXPECT_EQ(c.kind, expected) << c.key.toStdString();
        EXPECT_FALSE(c.caption.isEmpty()) << c.key.toStdString();
    }
    EXPECT_EQ(keys, velmar::store::rightKeys());
    EXPECT_EQ(keys.size(), 41);
    EXPECT_EQ(findRightControl("btnReportCashdesk")->caption, QStringLiteral("Отчёт по кассе"));
    EXPECT_EQ(findRightControl("chkGiveNonCash")->group, QStringLiteral("Типы расчета:"));
}

// What the page writes at a save after the steps a case takes: the buttons,
// check boxes and discount box derived from the reset, the stored keys and
// the administrator's clicks.
struct SaveCase {
    const char *name;
    std::function<void(TRightsState &)> steps;
    RightRows written;
};

class WardenRightsSave : public ::testing::TestWithParam<SaveCase> {};

TEST_P(WardenRightsSave, WritesExactlyTheMarkedKeysWithTheValuesShown)
{
    TRightsState state;
    GetParam().steps(state);
    state.prepareSave();
    const RightRows got = state.keysToWrite();
    ASSERT_EQ(got.size(), GetParam().written.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].first, GetParam().written[i].first) << i;
        EXPECT_EQ(got[i].second, GetParam().written[i].second) << got[i].first.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WardenRightsSave,
    ::testing::Values(
        // a new user saved untouched is granted nothing, every key written; the discount is 0
        SaveCase{"NewUserUntouched", [](TRightsState &s) { s.reset(1); }, every("0", "0")},
        // a saved user without stored rights writes only the discount
        SaveCase{"SavedUserWithoutRows", [](TRightsState &s) { s.reset(0); }, {{"edDiscount", "0"}}},
        // one click on a saved user's bar button: that key and the discount, no other button
        SaveCase{"OneClick",
                 [](TRightsState &s) {
                     s.reset(0);
                     s.load({{"btnSale", "1"}, {"btnMenu", "1"}, {"edDiscount", "7"}});
                     s.clickButton("btnSale");
                 },
                 {{"btnSale", "0"}, {"edDiscount", "7"}}},
        // a saved user shown after a new one: the new user's marks are gone, only what the
        // stored rows changed is written
        SaveCase{"SavedUserAfterANewUser",
                 [](TRightsState &s) {
                     s.reset(1);
                     s.reset(0);
                     s.load({{"chkGiveDebt", "1"}, {"chkViewPurch", "0"}});
                 },
                 {{"chkGiveDebt", "1"}, {"edDiscount", "0"}}},
        // a stored check box that changes what the reset showed is written again; one that does not is not
        SaveCase{"LoadedCheckBoxes",
                 [](TRightsState &s) {
                     s.reset(0);
                     s.load({{"chkGiveDebt", "1"}, {"chkGiveCredit", "0"}, {"btnJournal", "1"}});
                 },
                 {{"chkGiveDebt", "1"}, {"edDiscount", "0"}}},
        // the discount: typed above 100 becomes 100; unreadable and negative stored values show 0
        SaveCase{"DiscountTypedTooHigh",
                 [](TRightsState &s) {
                     s.reset(0);
                     s.setDiscountText("250");
                 },
                 {{"edDiscount", "100"}}},
        SaveCase{"DiscountStoredUnreadable",
                 [](TRightsState &s) {
                     s.reset(0);
                     s.load({{"edDiscount", "abc"}});
                 },
                 {{"edDiscount", "0"}}},
        SaveCase{"DiscountStoredNegative",
                 [](TRightsState &s) {
                     s.reset(0);
                     s.load({{"edDiscount", "-5"}});
                 },
                 {{"edDiscount", "0"}}},
        // a user's own click on a granted check box, and keys no control shows
        SaveCase{"UncheckedByTheUserUnknownKeysIgnored",
                 [](TRightsState &s) {
                     s.reset(0);
                     s.load({{"chkPayNonCash", "1"}, {"SYSTEM_VERSION", "1"}, {"btnUnknown", "1"}});
                     s.setChecked("chkPayNonCash", false);
                 },
                 {{"edDiscount", "0"}, {"chkPayNonCash", "0"}}}),
    [](const auto &param) { return std::string(param.param.name); });

TEST(WardenRights, LoadShowsStoredValuesOverTheReset)
{
    TRightsState s;
    s.reset(1);
    s.reset(0);
    s.load({{"btnSale", "1"},
            {"btnJournal", "0"},
            {"btnMenu", "2"},
            {"chkGiveDebt", "x"},
            {"edDiscount", " 15"}});
    EXPECT_TRUE(s.isOn("btnSale"));
    EXPECT_TRUE(s.isOn("btnMenu")); // any integer but 0 grants
    EXPECT_FALSE(s.isOn("btnJournal"));
    EXPECT_FALSE(s.isOn("btnSupply"));   // no row: as the reset left it
    EXPECT_FALSE(s.isOn("chkGiveDebt")); // not a number reads 0
    EXPECT_EQ(s.discountText(), "15");
    // a button set by the program is not marked, a stored row clears the reset's mark
    EXPECT_EQ(s.mark("btnSale"), 0);
    EXPECT_EQ(s.mark("btnSupply"), 0);
    for (const QString &c : kChecks)
        // the new user's reset checked nothing, so the saved user's changed nothing to mark
        EXPECT_EQ(s.mark(c), 0) << c.toStdString();
}

// Least privilege: a new user is given each right by hand; every key is still written at the first save.
TEST(WardenRights, ANewUserStartsWithNoRightAndEveryKeyMarked)
{
    TRightsState s;
    s.reset(1);
    for (const RightControl &c : rightControls()) {
        EXPECT_EQ(s.mark(c.key), 1) << c.key.toStdString();
        if (c.kind != RightKind::Discount) {
            EXPECT_FALSE(s.isOn(c.key)) << c.key.toStdString();
        }
    }
    EXPECT_EQ(s.discountText(), "");
    EXPECT_THROW(s.clickButton("btnNoSuch"), std::invalid_argument);
}
