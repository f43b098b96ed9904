#pragma once

#include <QKeySequence>
#include <QWidget>

class QAction;
class QToolBar;

namespace velmar::client {

// The top bar of a child window: its commands on the left and, on the right,
// the window buttons that close it, switch it between maximised and normal and
// minimise it (a maximised MDI child has no caption of its own to carry them).
class TChildTopBar : public QWidget {
    Q_OBJECT
public:
    explicit TChildTopBar(QWidget *window);

    QToolBar *toolBar() const { return toolBar_; }
    // A command of the window: its picture, text and hint, a shortcut that works
    // while the window has the focus, and a button on the bar.
    QAction *addCommand(const char *name, const QString &text, const QString &hint, const char *picture,
                        const QKeySequence &shortcut = {});

private:
    QWidget *window_;
    QToolBar *toolBar_;
};

} // namespace velmar::client
