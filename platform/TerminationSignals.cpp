/*
 * Carries SIGTERM and SIGINT out of signal-handler context into the Qt event loop. The handler
 * puts one byte into a pipe; a socket notifier watches the read end and runs readPipe(), which
 * empties the pipe and emits terminationRequested(). The pipe ends, the saved handlers and the
 * active flag are file-wide because a C handler gets no object pointer, so one object can own them
 * at a time. Off Unix the functions are empty and installed() returns false.
 */
#include "platform/TerminationSignals.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>
#endif

namespace velmar::platform {

#ifdef Q_OS_UNIX

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT};

// Read by the handler: set before the handlers go in, cleared after they are out.
volatile sig_atomic_t writeFd = -1;
int readFd = -1;
bool active = false;
struct sigaction previous[std::size(kSignals)];

extern "C" void onTerminationSignal(int signalNumber)
{
    // Only async-signal-safe calls here: one write, errno kept for the interrupted code.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    if (::write(writeFd, &byte, 1) < 0) {
        // A full pipe already holds a request; nothing more to do.
    }
    errno = savedErrno;
}

struct sigaction ourAction()
{
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return action;
}

bool isOurs(int signalNumber)
{
    struct sigaction current = {};
    if (sigaction(signalNumber, nullptr, &current) != 0)
        return false;
    // The handler field may share storage with sa_sigaction, so it is compared only when
    // SA_SIGINFO is clear.
    return !(current.sa_flags & SA_SIGINFO) && current.sa_handler == onTerminationSignal;
}

} // namespace

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent)
{
    Q_ASSERT(!active);
    int fds[2];
    // O_NONBLOCK keeps the handler from waiting on a full pipe and lets the loop in readPipe()
    // end. Returning here leaves notifier_ null, which tells the destructor there is nothing to
    // undo.
    if (active || ::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    readFd = fds[0];
    writeFd = fds[1];
    notifier_ = new QSocketNotifier(readFd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::readPipe);
    const struct sigaction action = ourAction();
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        sigaction(kSignals[i], &action, &previous[i]);
    active = true;
}

TerminationSignals::~TerminationSignals()
{
    if (!notifier_)
        return;
    // The old handlers return before the pipe is closed, since ours writes to it.
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        sigaction(kSignals[i], &previous[i], nullptr);
    active = false;
    delete notifier_;
    ::close(readFd);
    ::close(writeFd);
    readFd = -1;
    writeFd = -1;
}

void TerminationSignals::reinstall()
{
    if (!active)
        return;
    const struct sigaction action = ourAction();
    for (int signalNumber : kSignals) {
        if (!isOurs(signalNumber))
            sigaction(signalNumber, &action, nullptr);
    }
}

bool TerminationSignals::installed()
{
    for (int signalNumber : kSignals) {
        if (!isOurs(signalNumber))
            return false;
    }
    return true;
}

void TerminationSignals::readPipe()
{
    // Signals that came close together make one request.
    unsigned char bytes[16];
    int first = 0;
    for (;;) {
        const ssize_t n = ::read(readFd, bytes, sizeof bytes);
        if (n <= 0)
            break;
        // Signal numbers start at 1, so 0 means nothing read yet. Bytes 15 and 2 waiting together
        // give one request with 15.
        if (!first)
            first = bytes[0];
    }
    if (first)
        Q_EMIT terminationRequested(first);
}

#else

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent) {}
TerminationSignals::~TerminationSignals() = default;
void TerminationSignals::reinstall() {}
bool TerminationSignals::installed()
{
    return false;
}
void TerminationSignals::readPipe() {}

#endif

} // namespace velmar::platform
