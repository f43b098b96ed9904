// The keyboard group switch against a real X server. The run's tests use the
// offscreen platform, where this skips; run it on an X display with a keymap of
// two groups, e.g. under Xvfb after `setxkbmap -layout ru,us`:
//   QT_QPA_PLATFORM=xcb DISPLAY=:99 velmar_test_gui_platform
#include "platform/Keyboard.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

using namespace velmar::platform;

namespace {

TEST(X11Keyboard, LatinGroupIsLockedAndTheFormerOneGivenBack)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "no X11 display (platform " << QGuiApplication::platformName().toStdString() << ")";
    const std::optional<LayoutGroups> groups = layoutGroups();
    ASSERT_TRUE(groups) << "XKB gives no groups";
    ASSERT_FALSE(groups->names.isEmpty());
    ASSERT_GE(groups->current, 0);
    const int latin = latinGroupIndex(groups->names);
    int other = -1;
    for (int i = 0; i < groups->names.size() && other < 0; ++i)
        other = i != latin ? i : -1;
    if (latin < 0 || other < 0)
        GTEST_SKIP() << "needs a Latin group and another one: " << groups->names.join(", ").toStdString();
    const int before = groups->current;

    ASSERT_TRUE(lockLayoutGroup(other));
    ASSERT_EQ(layoutGroups()->current, other);
    LatinLayoutSwitch s;
    EXPECT_TRUE(s.activate());
    EXPECT_EQ(layoutGroups()->current, latin);
    EXPECT_EQ(layoutInUse(), groups->names.at(latin));
    s.restore();
    EXPECT_EQ(layoutGroups()->current, other);
    EXPECT_EQ(layoutInUse(), groups->names.at(other));

    lockLayoutGroup(before);
}

} // namespace
