/*
 * Shows a small tool-tip-like window with a title and a text at a point of the screen and hides it
 * after a time-out or a click. showAt fills the labels, sizes the window, moves it inside the
 * screen and starts the timer, in that order, because the position depends on the final size.
 */
#include "widgets/BalloonHint.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>

namespace velmar::widgets {

QPoint balloonPoint(const QSize &widgetSize, int x, int y)
{
    return QPoint(x == 0 ? widgetSize.width() / 4 : x, y == 0 ? widgetSize.height() / 2 : y);
}

BalloonHint::BalloonHint(QWidget *parent)
    : QFrame(parent, Qt::ToolTip | Qt::FramelessWindowHint), title_(new QLabel(this)), text_(new QLabel(this))
{
    // The balloon must not take the focus from the box the user is typing in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFrameShape(QFrame::Box);
    setBackgroundRole(QPalette::ToolTipBase);
    setForegroundRole(QPalette::ToolTipText);
    setAutoFillBackground(true);
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    text_->setWordWrap(true);
    // Plain text keeps characters such as "<" in a message from being read as markup.
    text_->setTextFormat(Qt::PlainText);
    title_->setTextFormat(Qt::PlainText);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(4);
    layout->addWidget(title_);
    layout->addWidget(text_);
    hideTimer_.setSingleShot(true);
    connect(&hideTimer_, &QTimer::timeout, this, &QWidget::hide);
}

void BalloonHint::showAt(const QString &title, const QString &text, const QPoint &globalPos, int hideAfterMs)
{
    title_->setText(title);
    title_->setVisible(!title.isEmpty());
    text_->setText(text);
    text_->setMaximumWidth(360);
    adjustSize();
    // The balloon's top-left corner points at the spot; kept on the screen.
    QPoint pos = globalPos;
    if (QScreen *screen = QGuiApplication::screenAt(globalPos)) {
        const QRect r = screen->availableGeometry();
        // With a screen from 0 to 1919 and a balloon 300 wide, a spot at 1800 moves to 1619. The
        // inner qMax keeps the bounds in order when the balloon is wider than the screen.
        pos.setX(qBound(r.left(), pos.x(), qMax(r.left(), r.right() - width())));
        pos.setY(qBound(r.top(), pos.y(), qMax(r.top(), r.bottom() - height())));
    }
    move(pos);
    show();
    raise();
    // Starting a running timer restarts it, so a new hint gets its full time.
    hideTimer_.start(hideAfterMs);
}

QString BalloonHint::title() const
{
    return title_->text();
}

QString BalloonHint::text() const
{
    return text_->text();
}

BalloonHint &BalloonHint::instance()
{
    static BalloonHint *hint = new BalloonHint; // lives as long as the application
    return *hint;
}

void BalloonHint::mousePressEvent(QMouseEvent *event)
{
    hide();
    event->accept();
}

} // namespace velmar::widgets
