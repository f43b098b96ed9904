#include "widgets/ModalFocusReturn.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace velmar::widgets {

ModalFocusReturn::ModalFocusReturn(QObject *parent) : QObject(parent) {}

bool ModalFocusReturn::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Hide || !watched->isWidgetType())
        return false;
    auto *dialog = static_cast<QWidget *>(watched);
    if (!dialog->isWindow() || !dialog->isModal())
        return false;
    QPointer<QWidget> under = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    // After the hide has run its course: a following dialog or the window manager may have
    // chosen a window already, and then it stays theirs.
    QTimer::singleShot(0, this, [under] {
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
