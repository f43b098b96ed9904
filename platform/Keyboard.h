#pragma once

#include <QString>
#include <optional>

namespace velmar::platform {

// Keyboard layouts by the system's eight-digit identifier ("00000409" is
// English, United States). Windows switches the thread's input layout.
// Linux has no portable per-application switch (the desktop owns the layout),
// so there both calls do nothing: activeLayoutName() gives "00000409" and
// activateLayout() gives back the name it was asked for.
QString activeLayoutName();
QString activateLayout(const QString &name); // the name of the layout now active

inline const QString kLayoutEnglishUS = QStringLiteral("00000409");

// Toggle state of Caps Lock and Num Lock. Windows asks the key state; under
// X11 the server's modifier state (Lock, Mod2); other platforms (offscreen,
// Wayland) report false. Needs a QGuiApplication for X11.
bool capsLockOn();
bool numLockOn();
// Test hook: fixed answers; std::nullopt returns that key to the system's state.
void setLockKeysOverride(std::optional<bool> caps, std::optional<bool> num);

} // namespace velmar::platform
