#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace velmar::widgets {

// Gives the keyboard back to the window under a dialog or a window of its own (a report's
// preview) once it is gone, when nothing else took it. A window manager normally does this; without one (a bare X
// server, a kiosk session) the window keeps the caret but not the activation, and its
// shortcuts (Ctrl+Enter to execute a sale) would stop working after the first dialog.
// A window that opened after the dialog (a report's preview after its settings) keeps
// the keyboard: it is not pushed back under the window the dialog came from.
class ModalFocusReturn : public QObject {
public:
    explicit ModalFocusReturn(QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    quint64 shown_ = 0; // windows shown so far
    QPointer<QWidget> lastShown_;
};

// Installs one on the application for its lifetime.
void installModalFocusReturn();

} // namespace velmar::widgets
