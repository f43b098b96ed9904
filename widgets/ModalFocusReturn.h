#pragma once

#include <QObject>

namespace velmar::widgets {

// Gives the keyboard back to the window under a modal dialog once the dialog is gone,
// when nothing else took it. A window manager normally does this; without one (a bare X
// server, a kiosk session) the window keeps the caret but not the activation, and its
// shortcuts (Ctrl+Enter to execute a sale) would stop working after the first dialog.
class ModalFocusReturn : public QObject {
public:
    explicit ModalFocusReturn(QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// Installs one on the application for its lifetime.
void installModalFocusReturn();

} // namespace velmar::widgets
