#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>

namespace velmar::platform {

// The pictures of the programs' commands and of the things in their lists, by
// our own names ("sale", "lock", "folder"). Each stands for one picture of the
// freedesktop icon naming used by the Breeze theme: the desktop's icon theme
// draws it where it has that picture, our copy of Breeze's picture where not
// (platform/icons/README.md tells where they come from and their licence).
QIcon themedIcon(const QString &name); // a null icon when the name is not ours
bool hasThemedIcon(const QString &name);
QStringList themedIconNames();
// The desktop theme's name for one of ours ("sale" -> "amarok_cart_view").
QString themeNameOf(const QString &name);
// Our copy's resource path (":/platform/breeze/amarok_cart_view.svg").
QString themedIconCopy(const QString &name);

} // namespace velmar::platform
