#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace velmar::client {

// Makes the client's pictures (icons/*.svg, compiled in) available; the
// program and the tests call it once before any window is created.
void initClientResources();

// A picture of the set by name ("sale", "lock", "holiday0"), drawn at this size.
QPixmap picture(const QString &name, const QSize &size);
// An icon of the set, sharp at any size.
QIcon icon(const QString &name);

} // namespace velmar::client
