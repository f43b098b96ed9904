/*
 * Checks how the Latin keyboard group is chosen and how LatinLayoutSwitch borrows it. The choice
 * is tested on lists of names alone. The switch tests replace the system's groups with an
 * override, then call activate and restore in turn and read the current group back, so the real
 * keyboard is not touched.
 */
#include "platform/Keyboard.h"

#include <gtest/gtest.h>

using namespace velmar::platform;

namespace {

TEST(Keyboard, LatinGroupIsUsEnglishThenAnyEnglish)
{
    // Plain US English wins even behind the UK layout, so index 2 is expected in the fourth row.
    // Short names count, while case and outer blanks do not. Without an English group the answer
    // is -1.
    const struct {
        QStringList names;
        int expected;
    } cases[] = {
        {{"English (US)"}, 0},
        {{"Russian", "English (US)"}, 1},
        {{"ru", "us"}, 1},
        {{"Russian", "English (UK)", "English (US)"}, 2},
        {{"Russian", "English (US, intl., with dead keys)", "English (UK)"}, 1},
        {{"Russian", "English (UK)"}, 1},
        {{" english (us) ", "Russian"}, 0},
        {{"Russian", "Ukrainian"}, -1},
        {{"Russian", ""}, -1},
        {{}, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(latinGroupIndex(c.names), c.expected) << c.names.join(QLatin1Char('|')).toStdString();
}

class LatinSwitch : public ::testing::Test {
protected:
    // The override outlives a test, so it is dropped here.
    void TearDown() override { setLayoutGroupsOverride(std::nullopt); }
    // -1 means that no group information is available.
    static int current() { return layoutGroups() ? layoutGroups()->current : -1; }
};

TEST_F(LatinSwitch, SwitchesToTheLatinGroupAndGivesTheFormerOneBackOnce)
{
    // The start is group 2, neither the Latin one nor the first, so a restore to a default of 0
    // would show.
    setLayoutGroupsOverride(LayoutGroups{{"Russian", "English (US)", "Ukrainian"}, 2});
    LatinLayoutSwitch s;
    EXPECT_TRUE(s.activate());
    EXPECT_EQ(current(), 1);
    EXPECT_EQ(layoutInUse(), QStringLiteral("English (US)"));
    // Shown again before the restore: the group to give back stays the first one.
    EXPECT_TRUE(s.activate());
    s.restore();
    EXPECT_EQ(current(), 2);
    // The user switches meanwhile; a second restore changes nothing.
    ASSERT_TRUE(lockLayoutGroup(0));
    s.restore();
    EXPECT_EQ(current(), 0);
}

TEST_F(LatinSwitch, AlreadyLatinOrNoLatinGroupOrNoGroupsLeavesTheKeyboardAlone)
{
    // With the Latin group already current, activate succeeds but has nothing to give back. The
    // later restore must therefore leave the user's own change to group 1.
    setLayoutGroupsOverride(LayoutGroups{{"English (US)", "Russian"}, 0});
    LatinLayoutSwitch latin;
    EXPECT_TRUE(latin.activate());
    ASSERT_TRUE(lockLayoutGroup(1));
    latin.restore();
    EXPECT_EQ(current(), 1);

    // Without a Latin group activate reports failure, and the following restore must not move the
    // keyboard either.
    setLayoutGroupsOverride(LayoutGroups{{"Russian", "Ukrainian"}, 1});
    LatinLayoutSwitch none;
    EXPECT_FALSE(none.activate());
    none.restore();
    EXPECT_EQ(current(), 1);
    EXPECT_EQ(layoutInUse(), QStringLiteral("Ukrainian"));

    // With an empty list even group 0 is out of range and cannot be locked.
    setLayoutGroupsOverride(LayoutGroups{});
    LatinLayoutSwitch noGroups;
    EXPECT_FALSE(noGroups.activate());
    EXPECT_FALSE(lockLayoutGroup(0));
    EXPECT_TRUE(layoutInUse().isEmpty());
}

} // namespace
