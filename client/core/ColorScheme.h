#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

namespace velmar::client {

// The six looks of the main window's frame (tool bar pager, tab strip, status
// bar, MDI background), as the settings dialog names them. Index 2 is the
// design look and stands for any index outside 0..5.
inline constexpr int kDefaultColorScheme = 2;
QStringList colorSchemeNames();

struct ColorScheme {
    QString name;
    QColor tabRow;                // the pager's row of page tabs
    QColor pagerTop, pagerBottom; // the page of tool bars, a vertical gradient
    QColor pagerBorder;
    QColor tabSelected; // the selected page tab
    QColor tabText;
    QColor groupCaption; // tool bar captions under the buttons
    QColor buttonHover, buttonPressed;
    QColor mdiBackground;
    QColor statusTop, statusBottom;
    QColor statusText;
    bool flat = false; // the newer looks have no gradients
};
ColorScheme colorScheme(int index);
// The style sheet of the main window's frame for a look.
QString colorSchemeStyleSheet(const ColorScheme &scheme);

} // namespace velmar::client
