/*
 * Draws the program's small pictures with QPainter and makes the rights buttons' two-state icons
 * from the theme's command pictures. The shape pictures start from a fully transparent pixmap, so
 * only what is painted covers the background. For a rights button the key is turned into a picture
 * name, the themed icon is fetched, and a pale grey copy of it is computed for the off state. The
 * lookup tables are filled on first use and don't change afterwards; each call makes its pictures
 * anew. QPixmap needs a running QGuiApplication, so none of the drawing functions may be called
 * before one exists.
 */
#include "warden/Pictures.h"

#include "platform/Icons.h"

#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtDebug>
#include <algorithm>
#include <array>
#include <map>

namespace velmar::warden {

namespace {

// A new QPixmap has undefined content until it is filled; without the fill, the area around a
// circle or figure could show garbage.
QPixmap transparent(const QSize &size)
{
    QPixmap p(size);
    p.fill(Qt::transparent);
    return p;
}

} // namespace

// The gradient runs from the top left to the bottom right corner and covers the whole pixmap, so
// no transparent fill is needed first. The caption keeps 24 pixels free on both sides, hence width
// minus 48.
QPixmap splashBackground(const QSize &size)
{
    QPixmap p(size);
    QPainter g(&p);
    QLinearGradient grad(0, 0, size.width(), size.height());
    grad.setColorAt(0, QColor(0x1d, 0x3b, 0x2a));
    grad.setColorAt(1, QColor(0x0c, 0x1f, 0x16));
    g.fillRect(p.rect(), grad);
    g.setPen(QColor(0xd8, 0xf0, 0xe0));
    QFont f = g.font();
    f.setPointSize(18);
    f.setBold(true);
    g.setFont(f);
    g.drawText(QRect(24, 18, size.width() - 48, 40), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Администрирование"));
    return p;
}

QPixmap startPicture(bool hot, int side)
{
    QPixmap p = transparent(QSize(side, side));
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setBrush(hot ? QColor(0x4c, 0xaf, 0x50) : QColor(0x2e, 0x7d, 0x32));
    g.setPen(QPen(Qt::white, 3));
    // The inset of 4 leaves room for the outline, half of whose 3 pixels falls outside the
    // ellipse. It also means that side must be greater than 8.
    g.drawEllipse(QRectF(4, 4, side - 8, side - 8));
    QPainterPath arrow;
    // The arrow is given in fractions of side, so it scales with the circle: for side 32 it runs
    // from x 12.8 to its tip at 23.04, 16.
    arrow.moveTo(side * 0.4, side * 0.28);
    arrow.lineTo(side * 0.72, side * 0.5);
    arrow.lineTo(side * 0.4, side * 0.72);
    arrow.closeSubpath();
    g.setBrush(Qt::white);
    // The white pen of the circle is still set here and would thicken the arrow.
    g.setPen(Qt::NoPen);
    g.drawPath(arrow);
    return p;
}

QIcon userPicture(int index)
{
    static const std::array<QColor, 8> colours = {QColor(0x1e, 0x88, 0xe5), QColor(0x43, 0xa0, 0x47),
                                                  QColor(0xfb, 0x8c, 0x00), QColor(0x8e, 0x24, 0xaa),
                                                  QColor(0xe5, 0x39, 0x35), QColor(0x00, 0x89, 0x7b),
                                                  QColor(0x6d, 0x4c, 0x41), QColor(0x54, 0x6e, 0x7a)};
    QPixmap p = transparent(QSize(16, 16));
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    // Taken out before the general rule, under which 16 / 2 = 8 lies past the table and would give
    // a plain grey figure.
    if (index == 16) {
        g.setBrush(QColor(0xff, 0xc1, 0x07));
        g.setPen(QColor(0x80, 0x60, 0x00));
        g.drawEllipse(QRectF(2, 2, 12, 12));
        g.setPen(QPen(Qt::black, 2));
        g.drawLine(8, 4, 8, 12);
        g.drawLine(4, 8, 12, 8);
        return QIcon(p);
    }
    // Two neighbouring indexes share a colour: 4 and 5 both give entry 2, and 5, being odd, is
    // then drawn grey with a red stroke. An index such as 18 falls back to grey instead of reading
    // past the array.
    const QColor c = (index / 2 >= 0 && index / 2 < 8) ? colours[size_t(index / 2)] : QColor(Qt::gray);
    const bool disabled = index % 2 == 1;
    g.setBrush(disabled ? QColor(0xb0, 0xb0, 0xb0) : c);
    g.setPen(Qt::NoPen);
    g.drawEllipse(QRectF(5, 1, 6, 6));
    g.drawRoundedRect(QRectF(2, 8, 12, 7), 3, 3);
    if (disabled) {
        g.setPen(QPen(QColor(0xc6, 0x28, 0x28), 2));
        g.drawLine(2, 2, 14, 14);
    }
    return QIcon(p);
}

QString rightsPictureName(const QString &key)
{
    // The client's commands these buttons grant, with the client's pictures.
    static const std::map<QString, QString> names = [] {
        static const char *const pairs[][2] = {
            {"btnJournal", "journal"},         {"btnSale", "sale"},
            {"btnReturn", "return"},           {"btnSupply", "supply"},
            {"btnReValuation", "revaluation"}, {"btnWriteOff", "writeoff"},
            {"btnPack", "pack"},               {"btnSample", "sample"},
            {"btnGoods", "goods"},             {"btnUnits", "units"},
            {"btnWarranty", "warranty"},       {"btnSuppliers", "suppliers"},
            {"btnBuyers", "buyers"},           {"btnMyOrg", "myorg"},
            {"btnPriceLabel", "pricelabel"},   {"btnPriceList", "pricelist"},
            {"btnStoreAmount", "storeamount"}, {"btnReportSale", "reportsale"},
            {"btnReportNeed", "reportneed"},   {"btnReportMove", "reportmove"},
            {"btnReportCashdesk", "reportcashdesk"}, {"btnSettings", "settings"},
            {"btnBarCode", "barcode"},         {"btnMenu", "impexp"},
            {"btnNewGroup", "group_new"},      {"btnEditGroup", "group_edit"},
            {"btnDelGroup", "group_delete"},   {"btnNewItem", "item_new"},
            {"btnNewService", "service"},      {"btnCopyItem", "item_copy"},
            {"btnEditItem", "item_edit"},      {"btnDelItem", "item_delete"},
            {"btnCopyText", "copy_name"},      {"btnFindItem", "find"},
        };
        std::map<QString, QString> m;
        for (const auto &p : pairs)
            m.emplace(QLatin1String(p[0]), QLatin1String(p[1]));
        return m;
    }();
    // A button added to the rights needs its pair in the table above; an unknown key yields an
    // empty name, which rightsPicture passes on unchecked.
    const auto it = names.find(key);
    return it == names.end() ? QString() : it->second;
}

QIcon rightsPicture(const QString &key, int side)
{
    const QString name = rightsPictureName(key);
    const QIcon command = platform::themedIcon(name);
    if (command.isNull()) {
        qWarning().noquote() << "No picture for the rights button" << key;
        return QIcon();
    }
    // side is in logical pixels: 24 at ratio 2 asks for 48 device pixels. Without an application
    // object the ratio is taken as 1.
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    const QPixmap granted = command.pixmap(QSize(side, side), ratio);
    // Withheld: the same picture, grey and faint.
    QImage grey = granted.toImage().convertToFormat(QImage::Format_ARGB32);
    // Works on device pixels, and relies on the ARGB32 format: one QRgb per pixel, with colours
    // not premultiplied, so alpha can be lowered without touching them.
    for (int y = 0; y < grey.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(grey.scanLine(y));
        for (int x = 0; x < grey.width(); ++x) {
            const int g = qGray(line[x]);
            // Keeps two fifths of the opacity: 255 becomes 102, and 0 stays 0. The multiplication
            // comes first, as 2 / 5 alone is 0 in integers.
            line[x] = qRgba(g, g, g, qAlpha(line[x]) * 2 / 5);
        }
    }
    QPixmap withheld = QPixmap::fromImage(grey);
    // Both pictures must carry the same ratio, or the icon would change size when the button is
    // toggled.
    withheld.setDevicePixelRatio(granted.devicePixelRatio());
    QIcon icon;
    icon.addPixmap(granted, QIcon::Normal, QIcon::On);
    icon.addPixmap(withheld, QIcon::Normal, QIcon::Off);
    return icon;
}

QPixmap connectionIcon(int index)
{
    static const std::array<QColor, 3> colours = {QColor(0x9e, 0x9e, 0x9e), QColor(0x43, 0xa0, 0x47),
                                                  QColor(0xe5, 0x39, 0x35)};
    QPixmap p = transparent(QSize(16, 16));
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    // Clamped before the cast, since a negative index would turn into a huge size_t: -1 shows the
    // first colour, 7 the last.
    g.setBrush(colours[size_t(std::clamp(index, 0, 2))]);
    g.setPen(Qt::darkGray);
    g.drawEllipse(QRectF(2, 2, 12, 12));
    return p;
}

QIcon programIcon()
{
    return QIcon(startPicture(false, 32));
}

} // namespace velmar::warden
