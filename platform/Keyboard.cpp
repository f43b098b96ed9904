#include "platform/Keyboard.h"

#include <QGuiApplication>

#ifdef Q_OS_WIN
#include <windows.h>
#elif defined(VELMAR_HAVE_XCB)
#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>
#include <xcb/xcb.h>
#endif

namespace velmar::platform {

namespace {

struct LockOverride {
    std::optional<bool> caps;
    std::optional<bool> num;
};

LockOverride &lockOverride()
{
    static LockOverride o;
    return o;
}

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
    xcb_query_pointer_reply_t *reply =
        xcb_query_pointer_reply(c, xcb_query_pointer(c, screen->root), nullptr);
    if (!reply)
        return 0;
    const unsigned mask = reply->mask;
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
    LoadKeyboardLayoutW(reinterpret_cast<LPCWSTR>(name.utf16()), KLF_ACTIVATE);
    return activeLayoutName();
}

bool capsLockOn()
{
    if (lockOverride().caps)
        return *lockOverride().caps;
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

} // namespace velmar::platform
