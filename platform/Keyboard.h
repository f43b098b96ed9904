#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace velmar::platform {

// Keyboard layouts by the system's eight-digit identifier ("00000409" is
// English, United States). Windows switches the thread's input layout.
// Elsewhere there is no per-program layout, so both calls do nothing:
// activeLayoutName() gives "00000409" and activateLayout() gives back the name
// it was asked for (X11 switches groups: LatinLayoutSwitch below).
QString activeLayoutName();
QString activateLayout(const QString &name); // the name of the layout now active

inline const QString kLayoutEnglishUS = QStringLiteral("00000409");

// The keyboard's layout groups as X11 keeps them (XKB): one keymap holds up to
// four groups ("English (US)", "Russian"), one of them in use. The group in use
// belongs to the whole X session, not to one program.
struct LayoutGroups {
    QStringList names; // in group order; a group without a name is ""
    int current = -1;
};
// Nullopt where the program cannot see groups: Windows (it has layouts),
// offscreen, Wayland (the compositor owns the layout), no XKB.
std::optional<LayoutGroups> layoutGroups();
// Makes a group the one in use (an XKB group lock); false where impossible.
bool lockLayoutGroup(int index);
// The group that types Latin letters the way the US layout does: "English (US)"
// (or the short name "us"), else the first other English layout; -1 when none.
int latinGroupIndex(const QStringList &names);
// The name of the layout in use, to show it to the user: the group's name under
// X11, the layout identifier on Windows; empty when the platform cannot tell.
QString layoutInUse();

// Test hook: the functions above work on these groups instead of the system's
// (locking one changes `current`); groups with no names stand for a platform
// without groups. std::nullopt returns to the system.
void setLayoutGroupsOverride(std::optional<LayoutGroups> groups);

// A sign-in window types Latin letters whatever layout the desktop uses:
// activate() switches to a Latin layout (Windows: the US layout for the
// thread; X11: the Latin group) and restore() gives back the one it replaced.
class LatinLayoutSwitch {
public:
    // True when a Latin layout is in use afterwards, switched now or already.
    bool activate();
    // Gives back the layout that activate() replaced; nothing when it replaced none.
    void restore();

private:
    std::optional<int> previousGroup_;
    QString previousLayout_;
};

// Toggle state of Caps Lock and Num Lock. Windows asks the key state; under
// X11 the server's modifier state (Lock, Mod2); other platforms (offscreen,
// Wayland) report false. Needs a QGuiApplication for X11.
bool capsLockOn();
bool numLockOn();
// Test hook: fixed answers; std::nullopt returns that key to the system's state.
void setLockKeysOverride(std::optional<bool> caps, std::optional<bool> num);

} // namespace velmar::platform
