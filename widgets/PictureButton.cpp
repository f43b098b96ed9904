/*
 * Swaps a label between two pixmaps as the mouse enters and leaves, and emits clicked for a left
 * release on an enabled label.
 */
#include "widgets/PictureButton.h"

#include <QEnterEvent>
#include <QMouseEvent>

namespace velmar::widgets {

TPictureButton::TPictureButton(QWidget *parent) : QLabel(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void TPictureButton::setPictures(const QPixmap &normal, const QPixmap &hot)
{
    normal_ = normal;
    hot_ = hot;
    setPixmap(normal_);
}

void TPictureButton::enterEvent(QEnterEvent *event)
{
    if (!hot_.isNull() && isEnabled())
        setPixmap(hot_);
    QLabel::enterEvent(event);
}

void TPictureButton::leaveEvent(QEvent *event)
{
    if (!normal_.isNull())
        setPixmap(normal_);
    QLabel::leaveEvent(event);
}

void TPictureButton::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    // The release position is tested, so dragging off the picture before letting go gives no
    // click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && isEnabled())
        Q_EMIT clicked();
}

} // namespace velmar::widgets
