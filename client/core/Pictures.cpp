/*
 * Finds pictures and icons by name, first in the desktop's icon theme and then among the SVG files
 * compiled into the program. picture() draws a pixmap at once, while icon() returns a QIcon whose
 * engine draws on demand through the same render(). initClientResources() has to run first so that
 * the compiled-in files are registered.
 */
#include "client/core/Pictures.h"

#include "platform/Icons.h"

#include <QFile>
#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QSvgRenderer>
#include <QtDebug>

// Stands outside the namespace because Q_INIT_RESOURCE declares a function that has to resolve in
// the global one.
static void initClientQrc()
{
    Q_INIT_RESOURCE(client);
}

namespace velmar::client {

namespace {

QString path(const QString &name)
{
    return QStringLiteral(":/icons/") + name + QStringLiteral(".svg");
}

QPixmap render(const QString &name, const QSize &size, qreal ratio, bool disabled)
{
    QPixmap pm(size * ratio);
    pm.fill(Qt::transparent);
    QSvgRenderer renderer(path(name));
    if (renderer.isValid()) {
        QPainter p(&pm);
        if (disabled)
            p.setOpacity(0.35);
        renderer.render(&p, QRectF(QPointF(0, 0), QSizeF(size * ratio)));
    }
    // Set after painting, so the drawing above works in device pixels: 16x16 at ratio 2 is drawn
    // as 32x32 and shown as 16x16.
    pm.setDevicePixelRatio(ratio);
    return pm;
}

// Draws the SVG for whatever size a button asks; disabled pictures are faded.
class SvgEngine : public QIconEngine {
public:
    explicit SvgEngine(QString name) : name_(std::move(name)) {}
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        painter->drawPixmap(rect, render(name_, rect.size(), 1.0, mode == QIcon::Disabled));
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override
    {
        return render(name_, size, 1.0, mode == QIcon::Disabled);
    }
    QIconEngine *clone() const override { return new SvgEngine(name_); }

private:
    QString name_;
};

} // namespace

void initClientResources()
{
    initClientQrc();
}

QPixmap picture(const QString &name, const QSize &size)
{
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    if (platform::hasThemedIcon(name))
        return platform::themedIcon(name).pixmap(size, ratio);
    // An unknown name is only reported: render() then leaves the pixmap fully transparent at the
    // asked size.
    if (!hasPicture(name))
        qWarning().noquote() << "No picture named" << name;
    return render(name, size, ratio, false);
}

QIcon icon(const QString &name)
{
    if (platform::hasThemedIcon(name))
        return platform::themedIcon(name);
    if (!hasPicture(name)) {
        qWarning().noquote() << "No picture named" << name;
        return QIcon();
    }
    return QIcon(new SvgEngine(name));
}

bool hasPicture(const QString &name)
{
    return platform::hasThemedIcon(name) || QFile::exists(path(name));
}

} // namespace velmar::client
