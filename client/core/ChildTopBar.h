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
    // A widget after the commands that never goes into the bar's overflow, so a
    // narrow window keeps it in sight and reachable by its key (the find box).
    void addFixed(QWidget *widget);
    // Closes the window as its close button does; `key` does it too while the window has the focus.
    void closeWindow();
    QAction *addCloseKey(const QKeySequence &key);

private:
    QWidget *window_;
    QToolBar *toolBar_;
    int fixed_ = 0;
};

} // namespace velmar::client
