#include "widgets/ModalFocusReturn.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace velmar::widgets {

namespace {

// A window the user works in: not a pop-up, tool tip or splash that shows in passing.
bool takesKeyboard(const QWidget *w)
{
    const Qt::WindowType type = w->windowType();
    return w->isWindow() && (type == Qt::Window || type == Qt::Dialog) &&
           !w->testAttribute(Qt::WA_ShowWithoutActivating);
}

} // namespace

ModalFocusReturn::ModalFocusReturn(QObject *parent) : QObject(parent) {}

bool ModalFocusReturn::eventFilter(QObject *watched, QEvent *event)
{
    if (!watched->isWidgetType())
        return false;
    auto *window = static_cast<QWidget *>(watched);
    if (event->type() == QEvent::Show && takesKeyboard(window)) {
        ++shown_;
        lastShown_ = window;
        return false;
    }
    // A dialog, or a window of its own such as a report's preview, that goes.
    if (event->type() != QEvent::Hide || !takesKeyboard(window))
        return false;
    QPointer<QWidget> under = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    const quint64 shownBefore = shown_;
    // After the hide has run its course: a following dialog or the window manager may have
    // chosen a window already, and then it stays theirs.
    QTimer::singleShot(0, this, [this, under, shownBefore] {
        // A window shown since is the one the user is to see, whether or not its activation
        // has arrived yet.
        if (shown_ != shownBefore && lastShown_ && lastShown_->isVisible()) {
            if (QApplication::activeWindow() != lastShown_)
                lastShown_->activateWindow();
            return;
        }
        if (QApplication::activeWindow())
            return;
        QWidget *target = QApplication::activeModalWidget();
        if (!target)
            target = under;
        if (!target) {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (w->isVisible() && w->windowType() == Qt::Window) {
                    target = w;
                    break;
                }
            }
        }
        if (target && target->isVisible())
            target->activateWindow();
    });
    return false;
}

void installModalFocusReturn()
{
    qApp->installEventFilter(new ModalFocusReturn(qApp));
}

} // namespace velmar::widgets
