/*
 * Reads and switches the keyboard layout and reads the lock keys, through Win32 on Windows and
 * through Qt's X11 connection elsewhere, as far as Xlib and xcb are built in. The group and
 * lock-key functions consult two process-wide overrides first and ask the system when none is set.
 * LatinLayoutSwitch builds on them: activate() remembers what it replaced, and restore() puts that
 * back.
 */
#include "platform/Keyboard.h"

#include <QGuiApplication>

#include <algorithm>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>
#ifdef VELMAR_HAVE_XCB
#include <xcb/xcb.h>
#endif
// Last: Xlib's macros (None, Bool, KeyPress) would clash with Qt's names.
#ifdef VELMAR_HAVE_XLIB
#include <X11/XKBlib.h>
#endif
#endif

namespace velmar::platform {

namespace {

// Each key is overridden on its own; an empty optional leaves that key to the system.
struct LockOverride {
    std::optional<bool> caps;
    std::optional<bool> num;
};

LockOverride &lockOverride()
{
    static LockOverride o;
    return o;
}

// Two kinds of "nothing" matter here: an empty optional means ask the system, while a set one with
// no names means a platform without groups.
std::optional<LayoutGroups> &groupsOverride()
{
    static std::optional<LayoutGroups> o;
    return o;
}

#if !defined(Q_OS_WIN) && defined(VELMAR_HAVE_XLIB)
// Qt's own X11 connection; null off X11 (offscreen, Wayland).
Display *x11Display()
{
    auto *app = qGuiApp;
    if (!app)
        return nullptr;
    // nativeInterface() gives null when the running platform plugin is not X11, so callers must
    // expect a null display.
    auto *x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

std::optional<LayoutGroups> x11LayoutGroups()
{
    Display *display = x11Display();
    if (!display)
        return std::nullopt;
    // This allocates an empty description; the two calls below fill in its controls and names, and
    // both must succeed before either is read.
    XkbDescPtr keyboard = XkbAllocKeyboard();
    if (!keyboard)
        return std::nullopt;
    std::optional<LayoutGroups> result;
    if (XkbGetControls(display, XkbGroupsWrapMask, keyboard) == Success &&
        XkbGetNames(display, XkbGroupNamesMask, keyboard) == Success && keyboard->ctrls &&
        keyboard->names) {
        LayoutGroups groups;
        // The names array has XkbNumKbdGroups slots, so the count is capped to stay inside it.
        const int count = std::min<int>(keyboard->ctrls->num_groups, XkbNumKbdGroups);
        for (int i = 0; i < count; ++i) {
            QString name;
            if (keyboard->names->groups[i] != None) {
                if (char *text = XGetAtomName(display, keyboard->names->groups[i])) {
                    name = QString::fromUtf8(text);
                    XFree(text);
                }
            }
            // A group without a name is appended as an empty string, because positions in the list
            // must match the group numbers that XkbLockGroup takes.
            groups.names.append(name);
        }
        XkbStateRec state;
        if (!groups.names.isEmpty() && XkbGetState(display, XkbUseCoreKbd, &state) == Success) {
            groups.current = state.group;
            result = std::move(groups);
        }
    }
    // True frees the whole description with its controls and names, whatever the mask says.
    XkbFreeKeyboard(keyboard, 0, True);
    return result;
}

bool x11LockLayoutGroup(int index)
{
    Display *display = x11Display();
    if (!display || !XkbLockGroup(display, XkbUseCoreKbd, unsigned(index)))
        return false;
    // Before anything reads the state again, the server has the lock.
    XSync(display, False);
    return true;
}
#endif

#if !defined(Q_OS_WIN) && defined(VELMAR_HAVE_XCB)
// The X server's modifier state; 0 when there is no X11 connection.
unsigned x11ModifierMask()
{
    auto *app = qGuiApp;
    if (!app)
        return 0;
    auto *x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return 0;
    xcb_connection_t *c = x11->connection();
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen)
        return 0;
    // The pointer query is used for its modifier mask, which comes along with the position. It
    // waits for a round trip to the server.
    xcb_query_pointer_reply_t *reply =
        xcb_query_pointer_reply(c, xcb_query_pointer(c, screen->root), nullptr);
    if (!reply)
        return 0;
    const unsigned mask = reply->mask;
    // xcb allocates replies with malloc and leaves freeing them to the caller.
    std::free(reply);
    return mask;
}
#endif

} // namespace

#ifdef Q_OS_WIN

QString activeLayoutName()
{
    wchar_t name[KL_NAMELENGTH] = {};
    if (!GetKeyboardLayoutNameW(name))
        return QString();
    return QString::fromWCharArray(name);
}

QString activateLayout(const QString &name)
{
    // The load result is not looked at; reading the active name back tells the caller whether the
    // switch took effect.
    LoadKeyboardLayoutW(reinterpret_cast<LPCWSTR>(name.utf16()), KLF_ACTIVATE);
    return activeLayoutName();
}

bool capsLockOn()
{
    if (lockOverride().caps)
        return *lockOverride().caps;
    // The low bit of GetKeyState is the toggle state; the high bit would say whether the key is
    // held down.
    return (GetKeyState(VK_CAPITAL) & 1) != 0;
}

bool numLockOn()
{
    if (lockOverride().num)
        return *lockOverride().num;
    return (GetKeyState(VK_NUMLOCK) & 1) != 0;
}

#else

QString activeLayoutName()
{
    return kLayoutEnglishUS;
}

QString activateLayout(const QString &name)
{
    return name;
}

bool capsLockOn()
{
    if (lockOverride().caps)
        return *lockOverride().caps;
#ifdef VELMAR_HAVE_XCB
    return (x11ModifierMask() & XCB_MOD_MASK_LOCK) != 0;
#else
    return false;
#endif
}

bool numLockOn()
{
    if (lockOverride().num)
        return *lockOverride().num;
#ifdef VELMAR_HAVE_XCB
    // Num Lock sits on Mod2 in every usual X keyboard map.
    return (x11ModifierMask() & XCB_MOD_MASK_2) != 0;
#else
    return false;
#endif
}

#endif

void setLockKeysOverride(std::optional<bool> caps, std::optional<bool> num)
{
    lockOverride().caps = caps;
    lockOverride().num = num;
}

std::optional<LayoutGroups> layoutGroups()
{
    if (const auto &o = groupsOverride())
        return o->names.isEmpty() ? std::nullopt : o;
#if !defined(Q_OS_WIN) && defined(VELMAR_HAVE_XLIB)
    return x11LayoutGroups();
#else
    return std::nullopt;
#endif
}

bool lockLayoutGroup(int index)
{
    // With an override in place only its `current` changes, and an index outside its names is
    // refused.
    if (auto &o = groupsOverride()) {
        if (index < 0 || index >= o->names.size())
            return false;
        o->current = index;
        return true;
    }
#if !defined(Q_OS_WIN) && defined(VELMAR_HAVE_XLIB)
    return index >= 0 && index < XkbNumKbdGroups && x11LockLayoutGroup(index);
#else
    return false;
#endif
}

// For "Russian", "English (UK)", "English (US)" the ranks are 3, 2 and 0, so the result is 2. The
// strict comparison keeps the first of equally ranked groups, and starting from rank 3 keeps a
// non-English group from ever being chosen.
int latinGroupIndex(const QStringList &names)
{
    // Lower rank is better: the US layout itself, a variant of it, any English one.
    auto rank = [](const QString &name) {
        const QString n = name.trimmed().toLower();
        if (n == QLatin1String("english (us)") || n == QLatin1String("us"))
            return 0;
        if (n.startsWith(QLatin1String("english (us")) || n.startsWith(QLatin1String("us(")))
            return 1;
        if (n.startsWith(QLatin1String("english")))
            return 2;
        return 3;
    };
    int best = -1;
    int bestRank = 3;
    for (int i = 0; i < names.size(); ++i) {
        const int r = rank(names.at(i));
        if (r < bestRank) {
            best = i;
            bestRank = r;
        }
    }
    return best;
}

QString layoutInUse()
{
#ifdef Q_OS_WIN
    if (!groupsOverride())
        return activeLayoutName();
#endif
    const std::optional<LayoutGroups> groups = layoutGroups();
    // `current` may lie outside the names, as in a default LayoutGroups where it is -1, so it is
    // checked before indexing.
    if (!groups || groups->current < 0 || groups->current >= groups->names.size())
        return QString();
    return groups->names.at(groups->current);
}

void setLayoutGroupsOverride(std::optional<LayoutGroups> groups)
{
    groupsOverride() = std::move(groups);
}

bool LatinLayoutSwitch::activate()
{
#ifdef Q_OS_WIN
    if (!groupsOverride()) {
        // Stored only when empty, so that repeated activations do not overwrite the user's layout
        // with the US one.
        if (previousLayout_.isEmpty())
            previousLayout_ = activeLayoutName();
        return activateLayout(kLayoutEnglishUS) == kLayoutEnglishUS;
    }
#endif
    const std::optional<LayoutGroups> groups = layoutGroups();
    if (!groups)
        return false;
    const int latin = latinGroupIndex(groups->names);
    if (latin < 0)
        return false;
    // Nothing is remembered here, so restore() leaves alone a layout that was already Latin.
    if (groups->current == latin)
        return true;
    // The old group is recorded only after the lock succeeds. With "Russian", "English (US)" and
    // current 0, group 1 is locked and 0 remembered, which restore() then locks again.
    if (!lockLayoutGroup(latin))
        return false;
    // A second activation while switched keeps the layout from before the first.
    if (!previousGroup_)
        previousGroup_ = groups->current;
    return true;
}

// Both memories are cleared after use, so a second call changes nothing and a later activate()
// records afresh. A layout the user picked in between is replaced too.
void LatinLayoutSwitch::restore()
{
    if (!previousLayout_.isEmpty()) {
        activateLayout(previousLayout_);
        previousLayout_.clear();
    }
    if (previousGroup_) {
        lockLayoutGroup(*previousGroup_);
        previousGroup_.reset();
    }
}

} // namespace velmar::platform
