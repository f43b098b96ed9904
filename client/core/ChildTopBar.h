#pragma once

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
    // Adds a command as a button with its picture and text.
    void addAction(QAction *action);

private:
    QWidget *window_;
    QToolBar *toolBar_;
};

} // namespace velmar::client
