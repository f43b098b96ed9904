/*
 * Draws the icon sets for the journal's and the payments' grids and keeps them in maps keyed by
 * code * 3 + variant, the numbers that documView, settlementView and paymentView compute. Each set
 * is built on the first call of its function, every picture drawn through paint() on a transparent
 * canvas, and later calls return the same map. The first call needs an existing QGuiApplication,
 * because QPixmap cannot be used without one. A key outside the filled range simply has no entry.
 */
#include "client/journal/JournalPictures.h"

#include "client/core/Pictures.h"

#include <QPainter>
#include <functional>
#include <QPainterPath>
#include <QPixmap>

namespace velmar::client::journal {

namespace {

constexpr int kSize = 16;

void drawCross(QPainter &p, const QRectF &r)
{
    p.setPen(QPen(QColor(200, 30, 30), 2));
    p.drawLine(r.topLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomLeft());
}

// Starts at the middle of the left edge, dips to the bottom at 40% of the width and rises to the
// top right corner: in (7, 7, 8, 8) the points are (7, 11), (10.2, 15) and (15, 7). drawPath also
// fills with the painter's current brush.
void drawTick(QPainter &p, const QRectF &r)
{
    p.setPen(QPen(QColor(20, 140, 40), 2));
    QPainterPath path;
    path.moveTo(r.left(), r.center().y());
    path.lineTo(r.left() + r.width() * 0.4, r.bottom());
    path.lineTo(r.right(), r.top());
    p.drawPath(path);
}

QIcon paint(const std::function<void(QPainter &)> &draw)
{
    // A new pixmap holds undefined pixels, so it is cleared before anything is drawn.
    QPixmap pm(kSize, kSize);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    // The painter must let go of the pixmap before the icon takes its copy.
    p.end();
    return QIcon(pm);
}

// One colour per settlement (cash, card, transfer, credit, debt) and per payment type.
const QColor kKindColors[] = {QColor(46, 139, 87), QColor(30, 100, 200), QColor(128, 60, 170),
                              QColor(230, 130, 20), QColor(140, 90, 50)};

} // namespace

const std::map<qint64, QIcon> &documViewPictures()
{
    static const std::map<qint64, QIcon> pictures = [] {
        // The position is the type code, in the same order as kTypeNames in JournalRules.cpp; type
        // 1 crossed out is key 1 * 3 + 1 = 4.
        static const char *const names[] = {"supply", "sale", "return", "revaluation", "writeoff", "pack", "sample"};
        std::map<qint64, QIcon> m;
        for (int type = 0; type < 7; ++type) {
            const QPixmap base = picture(QString::fromLatin1(names[type]), QSize(kSize, kSize));
            m[type * 3 + 0] = QIcon(base);
            m[type * 3 + 1] = paint([&](QPainter &p) {
                p.setOpacity(0.4);
                p.drawPixmap(0, 0, base);
                // Full opacity again, or the cross would be as faint as the picture under it.
                p.setOpacity(1);
                drawCross(p, QRectF(7, 7, 8, 8));
            });
            m[type * 3 + 2] = paint([&](QPainter &p) {
                p.drawPixmap(0, 0, base);
                drawTick(p, QRectF(7, 7, 8, 8));
            });
        }
        return m;
    }();
    return pictures;
}

const std::map<qint64, QIcon> &settlementViewPictures()
{
    static const std::map<qint64, QIcon> pictures = [] {
        std::map<qint64, QIcon> m;
        for (int s = 0; s < 5; ++s) {
            for (int status = 0; status < 3; ++status) {
                // Capturing the loop variables by reference works because paint() calls the lambda
                // before it returns.
                m[s * 3 + status] = paint([&](QPainter &p) {
                    const QColor c = kKindColors[s];
                    p.setPen(QPen(c, 1.5));
                    p.setBrush(status == 0 ? QBrush(Qt::NoBrush) : QBrush(c.lighter(170)));
                    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
                    if (status == 1) {
                        // Without this the red dot would get an outline in the settlement's
                        // colour.
                        p.setPen(Qt::NoPen);
                        p.setBrush(QColor(200, 30, 30));
                        p.drawEllipse(QRectF(5, 5, 6, 6));
                    } else if (status == 2) {
                        drawTick(p, QRectF(4, 4, 8, 8));
                    }
                });
            }
        }
        return m;
    }();
    return pictures;
}

const std::map<qint64, QIcon> &paymentViewPictures()
{
    static const std::map<qint64, QIcon> pictures = [] {
        std::map<qint64, QIcon> m;
        for (int type = 0; type < 3; ++type) {
            for (int kind = 0; kind < 3; ++kind) {
                m[type * 3 + kind] = paint([&](QPainter &p) {
                    const QColor c = kKindColors[type];
                    p.setPen(Qt::NoPen);
                    p.setBrush(kind == 2 ? QColor(190, 190, 190) : c);
                    p.drawRoundedRect(QRectF(1, 3, 14, 10), 2, 2);
                    p.setPen(QPen(Qt::white, 2));
                    // In and out share the horizontal bar; the vertical one below turns it into a
                    // plus for in, leaving a minus for out.
                    if (kind != 2)
                        p.drawLine(QPointF(5, 8), QPointF(11, 8));
                    if (kind == 0)
                        p.drawLine(QPointF(8, 5), QPointF(8, 11));
                    if (kind == 2)
                        drawCross(p, QRectF(4, 4, 8, 8));
                });
            }
        }
        return m;
    }();
    return pictures;
}

} // namespace velmar::client::journal
