#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace velmar::client {

// Makes the client's pictures (icons/*.svg, compiled in) available; the
// program and the tests call it once before any window is created.
void initClientResources();

// A picture by name, drawn at this size: a command's or a list's picture of the
// desktop's icon theme ("sale", "lock", "folder": platform/Icons.h), or one of
// the client's own ("splash_background", "holiday0", "db_idle").
QPixmap picture(const QString &name, const QSize &size);
// An icon by name, sharp at any size; a null icon (and a warning) for a name
// that has no picture.
QIcon icon(const QString &name);
bool hasPicture(const QString &name);

} // namespace velmar::client
