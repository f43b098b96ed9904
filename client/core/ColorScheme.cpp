#include "client/core/ColorScheme.h"

#include <iterator>

namespace velmar::client {

QStringList colorSchemeNames()
{
    return {QStringLiteral("Классическая"), QStringLiteral("Классическая серая"),
            QStringLiteral("Стандартная"),  QStringLiteral("Стандартная серая"),
            QStringLiteral("Новая"),        QStringLiteral("Новая серая")};
}

namespace {

struct SchemeColors {
    QRgb tabRow, pagerTop, pagerBottom, pagerBorder, tabSelected, tabText, groupCaption, buttonHover,
        buttonPressed, mdiBackground, statusTop, statusBottom, statusText;
    bool flat;
};

// clang-format off
// tab row, pager top and bottom, pager border, selected tab, tab text, group caption, button hover and
// pressed, MDI background, status top and bottom, status text, flat
const SchemeColors kSchemes[] = {
    // blue, rounded and glossy
    {0xbfdbff, 0xe3efff, 0xc4ddff, 0x6f9dd9, 0xf5f9ff, 0x15428b, 0x15428b, 0xffe7a2, 0xfbc15a, 0x9ebee6,
     0xd6e6fb, 0x9dc1f0, 0x15428b, false},
    // silver, glossy
    {0xd5d9e0, 0xf8f9fa, 0xdde1e7, 0xa5acb5, 0xffffff, 0x353d48, 0x4c535c, 0xffe7a2, 0xfbc15a, 0xb6bcc6,
     0xeef0f3, 0xc4c9d1, 0x353d48, false},
    // soft blue, lighter gradients
    {0xdfe9f5, 0xffffff, 0xe3ecf7, 0x9bb3d1, 0xffffff, 0x1e395b, 0x3b5a82, 0xfce9a6, 0xf8cd6b, 0xc2d4ea,
     0xe2ebf6, 0xc9d9ee, 0x1e395b, false},
    // soft silver
    {0xe6e8eb, 0xffffff, 0xeceef1, 0xb6babf, 0xffffff, 0x3b3b3b, 0x5c5c5c, 0xfce9a6, 0xf8cd6b, 0xd4d7dc,
     0xf0f1f3, 0xdcdfe3, 0x3b3b3b, false},
    // flat, white and light grey
    {0xffffff, 0xffffff, 0xffffff, 0xd4d4d4, 0xffffff, 0x444444, 0x666666, 0xe5f1fb, 0xcde6f7, 0xf3f3f3,
     0xf3f3f3, 0xf3f3f3, 0x444444, true},
    // flat, grey
    {0xc8c8c8, 0xe3e3e3, 0xe3e3e3, 0xababab, 0xf3f3f3, 0x262626, 0x444444, 0xd5e1f2, 0xa3bde3, 0xc6c6c6,
     0xd4d4d4, 0xd4d4d4, 0x262626, true},
};
// clang-format on

} // namespace

ColorScheme colorScheme(int index)
{
    if (index < 0 || index >= int(std::size(kSchemes)))
        index = kDefaultColorScheme;
    const SchemeColors &c = kSchemes[index];
    ColorScheme s;
    s.name = colorSchemeNames().at(index);
    s.tabRow = QColor(c.tabRow);
    s.pagerTop = QColor(c.pagerTop);
    s.pagerBottom = QColor(c.pagerBottom);
    s.pagerBorder = QColor(c.pagerBorder);
    s.tabSelected = QColor(c.tabSelected);
    s.tabText = QColor(c.tabText);
    s.groupCaption = QColor(c.groupCaption);
    s.buttonHover = QColor(c.buttonHover);
    s.buttonPressed = QColor(c.buttonPressed);
    s.mdiBackground = QColor(c.mdiBackground);
    s.statusTop = QColor(c.statusTop);
    s.statusBottom = QColor(c.statusBottom);
    s.statusText = QColor(c.statusText);
    s.flat = c.flat;
    return s;
}

QString colorSchemeStyleSheet(const ColorScheme &s)
{
    auto gradient = [&s](const QColor &top, const QColor &bottom) {
        if (s.flat)
            return top.name();
        return QStringLiteral("qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2)")
            .arg(top.name(), bottom.name());
    };
    const QString radius = s.flat ? QStringLiteral("0px") : QStringLiteral("3px");
    QString css;
    css += QStringLiteral("#tbAllItem { background: %1; border-bottom: 1px solid %2; }\n")
               .arg(s.tabRow.name(), s.pagerBorder.name());
    css += QStringLiteral(
               "#tbAllItem QTabBar::tab { color: %1; padding: 3px 12px; border: 1px solid transparent;"
               " border-top-left-radius: %2; border-top-right-radius: %2; background: transparent; }\n")
               .arg(s.tabText.name(), radius);
    css += QStringLiteral("#tbAllItem QTabBar::tab:selected { background: %1; border-color: %2;"
                          " border-bottom-color: %1; }\n")
               .arg(s.pagerTop.name(), s.pagerBorder.name());
    css += QStringLiteral("#tbAllItem QTabBar::tab:hover:!selected { background: %1; }\n")
               .arg(s.buttonHover.name());
    css += QStringLiteral("#tbAllItemPages, #tbAllItemPopup { background: %1; border: 1px solid %2; }\n")
               .arg(gradient(s.pagerTop, s.pagerBottom), s.pagerBorder.name());
    css += QStringLiteral("#tbAllItemPage { background: %1; border: none; }\n").arg(gradient(s.pagerTop, s.pagerBottom));
    css += QStringLiteral("#tbAllItem QToolButton, #tbAllItemPopup QToolButton { background: transparent;"
                          " border: 1px solid transparent; border-radius: %1; }\n")
               .arg(radius);
    css += QStringLiteral("#tbAllItem QToolButton:hover, #tbAllItemPopup QToolButton:hover { background: %1;"
                          " border-color: %2; }\n")
               .arg(s.buttonHover.name(), s.buttonPressed.darker(115).name());
    css += QStringLiteral(
               "#tbAllItem QToolButton:pressed, #tbAllItemPopup QToolButton:pressed { background: %1; }\n")
               .arg(s.buttonPressed.name());
    css += QStringLiteral("QLabel[toolBarCaption=\"true\"] { color: %1; }\n").arg(s.groupCaption.name());
    css += QStringLiteral("QFrame[toolBarSeparator=\"true\"] { color: %1; }\n").arg(s.pagerBorder.name());
    css += QStringLiteral("#MDITabSet { background: %1; }\n").arg(gradient(s.statusTop, s.statusBottom));
    css += QStringLiteral("#MDITabSet QTabBar::tab { color: %1; padding: 2px 10px; margin: 0 1px;"
                          " border: 1px solid %2; border-top: none; border-bottom-left-radius: %3;"
                          " border-bottom-right-radius: %3; background: %4; }\n")
               .arg(s.tabText.name(), s.pagerBorder.name(), radius, gradient(s.pagerTop, s.pagerBottom));
    css += QStringLiteral("#MDITabSet QTabBar::tab:selected { background: %1; font-weight: bold; }\n")
               .arg(s.tabSelected.name());
    css += QStringLiteral("#StatusBar { background: %1; color: %2; border-top: 1px solid %3; }\n")
               .arg(gradient(s.statusTop, s.statusBottom), s.statusText.name(), s.pagerBorder.name());
    css += QStringLiteral("#StatusBar QLabel { color: %1; }\n").arg(s.statusText.name());
    css += QStringLiteral("#StatusBar::item { border: none; border-left: 1px solid %1; }\n")
               .arg(s.pagerBorder.name());
    return css;
}

} // namespace velmar::client
