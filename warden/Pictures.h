#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace velmar::warden {

// Warden's pictures, drawn rather than shipped.
QPixmap splashBackground(const QSize &size);
QPixmap startPicture(bool hot, int side);
// Image k of the user pictures: 2k picture k active, 2k+1 the same disabled
// (k = 0..7), 16 a new row not saved yet.
QIcon userPicture(int index);
// A rights button's glyph: its hint's initials on a tile.
QIcon rightsGlyph(const QString &hint, int side);
// The connection-state icons: 0 idle, 1 reading, 2 writing.
QPixmap connectionIcon(int index);
QIcon programIcon();

} // namespace velmar::warden
