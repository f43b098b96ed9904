#pragma once

#include <QObject>

class QSocketNotifier;

namespace velmar::platform {

// Turns SIGTERM and SIGINT (a desktop log-out, kill, Ctrl+C) into the Qt signal
// terminationRequested(), delivered on the thread that made the object (the
// user-interface thread), so that the program can close in order. The system's
// handler only writes the signal's number into a pipe. One object at a time;
// the handlers that were there before come back when it is destroyed. Where
// there are no such signals (Windows) the object does nothing.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals &) = delete;
    TerminationSignals &operator=(const TerminationSignals &) = delete;

    // Puts our handlers back where a library has put its own in their place
    // (the Firebird client does so at its first connection). Does nothing
    // while no object exists.
    static void reinstall();
    // Whether the system calls our handler for both signals now.
    static bool installed();

Q_SIGNALS:
    void terminationRequested(int signalNumber);

private:
    void readPipe();

    QSocketNotifier *notifier_ = nullptr;
};

} // namespace velmar::platform
