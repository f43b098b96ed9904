#include "client/core/ColorScheme.h"

namespace velmar::client {

QStringList colorSchemeNames()
{
    return {QStringLiteral("Классическая"), QStringLiteral("Классическая серая"),
            QStringLiteral("Стандартная"),  QStringLiteral("Стандартная серая"),
            QStringLiteral("Новая"),        QStringLiteral("Новая серая")};
}

ColorScheme colorScheme(int index)
{
    if (index < 0 || index > 5)
        index = kDefaultColorScheme;
    ColorScheme s;
    s.name = colorSchemeNames().at(index);
    switch (index) {
    case 0: // blue, rounded and glossy
        s.pagerTop = QColor(0xe3, 0xef, 0xff);
        s.pagerBottom = QColor(0xc4, 0xdd, 0xff);
        s.tabRow = QColor(0xbf, 0xdb, 0xff);
        s.pagerBorder = QColor(0x6f, 0x9d, 0xd9);
        s.tabSelected = QColor(0xf5, 0xf9, 0xff);
        s.tabText = QColor(0x15, 0x42, 0x8b);
        s.groupCaption = QColor(0x15, 0x42, 0x8b);
        s.buttonHover = QColor(0xff, 0xe7, 0xa2);
        s.buttonPressed = QColor(0xfb, 0xc1, 0x5a);
        s.mdiBackground = QColor(0x9e, 0xbe, 0xe6);
        s.statusTop = QColor(0xd6, 0xe6, 0xfb);
        s.statusBottom = QColor(0x9d, 0xc1, 0xf0);
        s.statusText = QColor(0x15, 0x42, 0x8b);
        break;
    case 1: // silver, glossy
        s.pagerTop = QColor(0xf8, 0xf9, 0xfa);
        s.pagerBottom = QColor(0xdd, 0xe1, 0xe7);
        s.tabRow = QColor(0xd5, 0xd9, 0xe0);
        s.pagerBorder = QColor(0xa5, 0xac, 0xb5);
        s.tabSelected = QColor(0xff, 0xff, 0xff);
        s.tabText = QColor(0x35, 0x3d, 0x48);
        s.groupCaption = QColor(0x4c, 0x53, 0x5c);
        s.buttonHover = QColor(0xff, 0xe7, 0xa2);
        s.buttonPressed = QColor(0xfb, 0xc1, 0x5a);
        s.mdiBackground = QColor(0xb6, 0xbc, 0xc6);
        s.statusTop = QColor(0xee, 0xf0, 0xf3);
        s.statusBottom = QColor(0xc4, 0xc9, 0xd1);
        s.statusText = QColor(0x35, 0x3d, 0x48);
        break;
    case 2: // soft blue, lighter gradients
        s.pagerTop = QColor(0xff, 0xff, 0xff);
        s.pagerBottom = QColor(0xe3, 0xec, 0xf7);
        s.tabRow = QColor(0xdf, 0xe9, 0xf5);
        s.pagerBorder = QColor(0x9b, 0xb3, 0xd1);
        s.tabSelected = QColor(0xff, 0xff, 0xff);
        s.tabText = QColor(0x1e, 0x39, 0x5b);
        s.groupCaption = QColor(0x3b, 0x5a, 0x82);
        s.buttonHover = QColor(0xfc, 0xe9, 0xa6);
        s.buttonPressed = QColor(0xf8, 0xcd, 0x6b);
        s.mdiBackground = QColor(0xc2, 0xd4, 0xea);
        s.statusTop = QColor(0xe2, 0xeb, 0xf6);
        s.statusBottom = QColor(0xc9, 0xd9, 0xee);
        s.statusText = QColor(0x1e, 0x39, 0x5b);
        break;
    case 3: // soft silver
        s.pagerTop = QColor(0xff, 0xff, 0xff);
        s.pagerBottom = QColor(0xec, 0xee, 0xf1);
        s.tabRow = QColor(0xe6, 0xe8, 0xeb);
        s.pagerBorder = QColor(0xb6, 0xba, 0xbf);
        s.tabSelected = QColor(0xff, 0xff, 0xff);
        s.tabText = QColor(0x3b, 0x3b, 0x3b);
        s.groupCaption = QColor(0x5c, 0x5c, 0x5c);
        s.buttonHover = QColor(0xfc, 0xe9, 0xa6);
        s.buttonPressed = QColor(0xf8, 0xcd, 0x6b);
        s.mdiBackground = QColor(0xd4, 0xd7, 0xdc);
        s.statusTop = QColor(0xf0, 0xf1, 0xf3);
        s.statusBottom = QColor(0xdc, 0xdf, 0xe3);
        s.statusText = QColor(0x3b, 0x3b, 0x3b);
        break;
    case 4: // flat, white and light grey
        s.flat = true;
        s.pagerTop = s.pagerBottom = QColor(0xff, 0xff, 0xff);
        s.tabRow = QColor(0xff, 0xff, 0xff);
        s.pagerBorder = QColor(0xd4, 0xd4, 0xd4);
        s.tabSelected = QColor(0xff, 0xff, 0xff);
        s.tabText = QColor(0x44, 0x44, 0x44);
        s.groupCaption = QColor(0x66, 0x66, 0x66);
        s.buttonHover = QColor(0xe5, 0xf1, 0xfb);
        s.buttonPressed = QColor(0xcd, 0xe6, 0xf7);
        s.mdiBackground = QColor(0xf3, 0xf3, 0xf3);
        s.statusTop = s.statusBottom = QColor(0xf3, 0xf3, 0xf3);
        s.statusText = QColor(0x44, 0x44, 0x44);
        break;
    default: // 5: flat, grey
        s.flat = true;
        s.pagerTop = s.pagerBottom = QColor(0xe3, 0xe3, 0xe3);
        s.tabRow = QColor(0xc8, 0xc8, 0xc8);
        s.pagerBorder = QColor(0xab, 0xab, 0xab);
        s.tabSelected = QColor(0xf3, 0xf3, 0xf3);
        s.tabText = QColor(0x26, 0x26, 0x26);
        s.groupCaption = QColor(0x44, 0x44, 0x44);
        s.buttonHover = QColor(0xd5, 0xe1, 0xf2);
        s.buttonPressed = QColor(0xa3, 0xbd, 0xe3);
        s.mdiBackground = QColor(0xc6, 0xc6, 0xc6);
        s.statusTop = s.statusBottom = QColor(0xd4, 0xd4, 0xd4);
        s.statusText = QColor(0x26, 0x26, 0x26);
        break;
    }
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
