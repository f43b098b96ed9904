#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace velmar::warden {

// Warden's own pictures are drawn; the rights buttons show the commands' pictures (platform/Icons.h).
QPixmap splashBackground(const QSize &size);
QPixmap startPicture(bool hot, int side);
// Image k of the user pictures: 2k picture k active, 2k+1 the same disabled
// (k = 0..7), 16 a new row not saved yet.
QIcon userPicture(int index);
// The picture of the command a rights button grants (platform/Icons.h), by the
// button's key: "btnSale" -> "sale"; empty for a key that is not a button.
QString rightsPictureName(const QString &key);
// A rights button's icon: the command's picture when pressed (granted), faded
// to grey when up (withheld).
QIcon rightsPicture(const QString &key, int side);
// The connection-state icons: 0 idle, 1 reading, 2 writing.
QPixmap connectionIcon(int index);
QIcon programIcon();

} // namespace velmar::warden
