/*
 * Reads bar codes from a serial port on a background thread and hands them to the main window on
 * the user-interface thread. TBarCodeThread sets up the port, waits in poll() for data or a stop,
 * cuts the bytes into codes with BarCodeFramer and posts one code at a time, waiting until it has
 * been handled. Both threads meet in a Shared block guarded by its mutex, which posted calls keep
 * alive after the reader is gone. StartBarCodeReader() and StopBarCodeReader() manage the single
 * reader of the run, and registerBarcodeScanner() ties it to program start.
 */
#include "client/core/Scanner.h"

#include "client/core/ChildRegistry.h"
#include "client/core/FunctionSet.h"
#include "client/core/Main.h"
#include "client/core/ScannerSetting.h"
#include "client/core/Session.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QSerialPortInfo>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace velmar::client {

// ---- ports ----------------------------------------------------------------------

namespace {

// While the function held here is empty, serialPortNames() asks the system.
std::function<QStringList()> &portListOverride()
{
    static std::function<QStringList()> list;
    return list;
}

QString devicePath(const QString &name)
{
    return name.startsWith(u'/') ? name : QStringLiteral("/dev/") + name;
}

} // namespace

QStringList serialPortNames()
{
    if (portListOverride())
        return portListOverride()();
    QStringList names;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        names.append(info.portName());
    return names;
}

bool ComPortExists(const QString &name)
{
    if (name.isEmpty())
        return false;
    if (serialPortNames().contains(name))
        return true;
    struct stat st {};
    // An absolute path is accepted without being listed, provided it is a character device; a
    // plain name has to be in the list.
    return name.startsWith(u'/') && ::stat(QFile::encodeName(name).constData(), &st) == 0 &&
           S_ISCHR(st.st_mode);
}

QString defaultScannerPortName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("COM1");
#else
    return QStringLiteral("ttyS0");
#endif
}

void setSerialPortListForTest(std::function<QStringList()> list)
{
    portListOverride() = std::move(list);
}

// ---- codes ----------------------------------------------------------------------

QString cleanBarCode(QString code)
{
    if (code.startsWith(u'\n'))
        code.remove(0, 1);
    // With a scanner that ends codes by CR LF, the LF arrives in front of the next code: "\n123\r"
    // becomes "123".
    const qsizetype cr = code.indexOf(u'\r');
    if (cr >= 0)
        code.truncate(cr);
    return code;
}

QList<QByteArray> BarCodeFramer::feed(const QByteArray &bytes)
{
    QList<QByteArray> codes;
    pending_.append(bytes);
    qsizetype cr;
    // Bytes after the last CR wait for the next call: "12\r34" yields "12", and a following "5\r"
    // yields "345".
    while ((cr = pending_.indexOf('\r')) >= 0) {
        codes.append(pending_.left(cr));
        pending_.remove(0, cr + 1);
    }
    // Input that goes on without a CR is dropped, which keeps the buffer bounded.
    if (pending_.size() > kMaxPending)
        pending_.clear();
    return codes;
}

// ---- the reader -----------------------------------------------------------------

struct TBarCodeThread::Shared {
    std::mutex mutex;
    // Signals more than a finished delivery: listening, failure and stop requests wake their
    // waiters through it too.
    std::condition_variable handedOver;
    bool taken = false;
    bool stopping = false;
    bool listening = false;
    bool ended = false;
    QString error;
};

TBarCodeThread::TBarCodeThread(const QString &portName, QObject *context, Delivery deliver)
    : portName_(portName), context_(context), deliver_(std::move(deliver)),
      shared_(std::make_shared<Shared>())
{
    // Not blocking, so that stop() cannot hang on a full pipe. On failure both ends stay -1 and
    // run() falls back to a timed wait.
    if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0)
        wake_[0] = wake_[1] = -1;
}

TBarCodeThread::~TBarCodeThread()
{
    // The thread must have ended before the pipe it polls is closed.
    stop();
    for (int fd : wake_) {
        if (fd >= 0)
            ::close(fd);
    }
}

// Can be called repeatedly, and also from inside a delivery. The flag is set first, then both
// places where the reader may sleep are woken: the wait for a delivery through the condition,
// poll() through the pipe. It returns once the thread has finished.
void TBarCodeThread::stop()
{
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stopping = true;
    }
    shared_->handedOver.notify_all();
    if (wake_[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const auto written = ::write(wake_[1], &byte, 1);
    }
    wait();
}

bool TBarCodeThread::waitListening(int ms)
{
    std::unique_lock lock(shared_->mutex);
    // Also wakes when opening failed, so the caller need not sit out the whole time; the result is
    // then false.
    shared_->handedOver.wait_for(lock, std::chrono::milliseconds(ms),
                                 [this] { return shared_->listening || shared_->ended; });
    return shared_->listening;
}

QString TBarCodeThread::lastError() const
{
    std::lock_guard lock(shared_->mutex);
    return shared_->error;
}

void TBarCodeThread::run()
{
#ifdef Q_OS_LINUX
    // The thread's own nice value: the scheduler ignores Qt's priorities here.
    ::setpriority(PRIO_PROCESS, 0, 19);
#endif
    // The posted calls capture this pointer instead of the thread object, which may be deleted
    // while they are still queued.
    const std::shared_ptr<Shared> shared = shared_;
    auto fail = [&](const QString &what) {
        std::lock_guard lock(shared->mutex);
        shared->error = what + QStringLiteral(": ") + QString::fromLocal8Bit(strerror(errno));
        shared->ended = true;
        shared->handedOver.notify_all();
    };

    // Not blocking: opening must not wait for a carrier the scanner never raises.
    const int fd = ::open(QFile::encodeName(devicePath(portName_)).constData(),
                          O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fail(QStringLiteral("open ") + portName_);
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) {
        ::close(fd);
        return fail(QStringLiteral("tcgetattr ") + portName_);
    }
    // 9600 baud, 8 data bits, no parity, one stop bit. Lines end with CR, so the
    // line discipline wakes the reader once per code; nothing in a code is
    // translated, echoed or taken as a control character.
    ::cfsetispeed(&tio, B9600);
    ::cfsetospeed(&tio, B9600);
    tio.c_cflag &= ~tcflag_t(CSIZE | PARENB | CSTOPB);
    tio.c_cflag |= CS8 | CREAD | CLOCAL;
    tio.c_iflag &= ~tcflag_t(ICRNL | INLCR | IGNCR | ISTRIP | IXON | IXOFF | INPCK | PARMRK | BRKINT);
    tio.c_iflag |= IGNBRK;
    tio.c_lflag &= ~tcflag_t(ECHO | ECHOE | ECHOK | ECHONL | ISIG | IEXTEN);
    tio.c_lflag |= ICANON;
    // Line mode would otherwise act on these bytes, for example treat one as end of file or erase
    // the character before it.
    for (int cc : {VEOF, VERASE, VKILL, VWERASE, VREPRINT, VLNEXT, VEOL2, VINTR, VQUIT, VSUSP, VSTART, VSTOP})
        tio.c_cc[cc] = _POSIX_VDISABLE;
    // CR is not translated to LF, so it has to be named as a line end itself. LF still ends a line
    // as well, hence a read may bring only part of a code, which the framer completes.
    tio.c_cc[VEOL] = '\r';
    if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
        ::close(fd);
        return fail(QStringLiteral("tcsetattr ") + portName_);
    }
    {
        std::lock_guard lock(shared->mutex);
        shared->listening = true;
    }
    shared->handedOver.notify_all();

    BarCodeFramer framer;
    char buffer[512];
    // poll() skips a negative descriptor, so a missing pipe needs no separate case.
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    // Without its wake-up pipe (no descriptors left) the wait looks at the stop now and then.
    const int timeout = wake_[0] < 0 ? 250 : -1;
    for (;;) {
        fds[0].revents = fds[1].revents = 0;
        const int ready = ::poll(fds, 2, timeout);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            fail(QStringLiteral("poll ") + portName_);
            break;
        }
        // Checked before reading, so a stop takes precedence over data that is already waiting.
        if (fds[1].revents != 0)
            break;
        if (ready == 0) {
            std::lock_guard lock(shared->mutex);
            if (shared->stopping)
                break;
            continue;
        }
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0) {
            // The device went away (a scanner unplugged): waiting on it again would spin.
            fail(QStringLiteral("read ") + portName_);
            break;
        }
        for (QByteArray code : framer.feed(QByteArray(buffer, n))) {
            const qsizetype zero = code.indexOf('\0');
            if (zero >= 0)
                code.truncate(zero);
            const QString text = QString::fromLocal8Bit(code);
            // Held from the stop check until wait() releases it, so a stop cannot slip in between
            // the check and the posting.
            std::unique_lock lock(shared->mutex);
            if (shared->stopping)
                break;
            shared->taken = false;
            QMetaObject::invokeMethod(
                context_,
                [shared, deliver = deliver_, text] {
                    {
                        // A stop may come while the call is still queued; the code is then
                        // dropped.
                        std::lock_guard g(shared->mutex);
                        if (shared->stopping)
                            return;
                    }
                    // Runs without the mutex, because the delivery may itself call stop(), which
                    // locks it.
                    deliver(text);
                    std::lock_guard g(shared->mutex);
                    shared->taken = true;
                    shared->handedOver.notify_all();
                },
                Qt::QueuedConnection);
            // Keeps the codes in order with at most one under way; a stop ends the wait even if
            // the delivery has not returned.
            shared->handedOver.wait(lock, [&] { return shared->taken || shared->stopping; });
        }
        // The break in the loop over the codes leaves only that loop, so the stop is looked at
        // again here to leave the outer one.
        std::lock_guard lock(shared->mutex);
        if (shared->stopping)
            break;
    }
    ::close(fd);
    std::lock_guard lock(shared->mutex);
    shared->ended = true;
}

// ---- the reader of the run ------------------------------------------------------

namespace {

QPointer<TBarCodeThread> g_reader;
// A count and not a flag, so that deliveries may nest when one of them runs an event loop.
int g_delivering = 0; // deliveries running now, on the user-interface thread

} // namespace

TBarCodeThread *BarCodeReader()
{
    return g_reader.data();
}

void StartBarCodeReader(QWidget *mainWindow)
{
    // Ends the previous reader first, so two threads do not compete for the same port.
    StopBarCodeReader();
    // Becomes null when the window is destroyed, or is null from the start if it is of another
    // class; codes are then discarded.
    QPointer<TfrmMain> main = qobject_cast<TfrmMain *>(mainWindow);
    auto *reader = new TBarCodeThread(AppParam.BCScannerName, qApp, [main](const QString &code) {
        ++g_delivering;
        if (main)
            main->GetBarCode(code);
        --g_delivering;
    });
    g_reader = reader;
    if (mainWindow)
        QObject::connect(mainWindow, &QObject::destroyed, [] { StopBarCodeReader(); });
    static bool postRoutine = false;
    // Registered once however often the reader is restarted; it ends the thread while the
    // application object is being torn down.
    if (!postRoutine) {
        qAddPostRoutine([] { StopBarCodeReader(); });
        postRoutine = true;
    }
    reader->start(QThread::LowestPriority);
}

void StopBarCodeReader()
{
    TBarCodeThread *reader = g_reader.data();
    // Cleared before the blocking stop, so BarCodeReader() no longer returns a reader that is
    // ending and a repeated call does nothing.
    g_reader = nullptr;
    if (!reader)
        return;
    reader->stop();
    // A code being delivered now may have ended the program: the reader goes
    // once that delivery has returned.
    if (g_delivering > 0)
        reader->deleteLater();
    else
        delete reader;
}

void registerBarcodeScanner()
{
    ChildRegistry &registry = ChildRegistry::instance();
    registry.registerHook(StartupHook::StartBarcodeReader, [](QWidget *mainWindow) {
        // Only scanner type 0 is read through this thread.
        if (!AppParam.BCScannerUse || AppParam.BCScannerType != 0)
            return;
        if (ComPortExists(AppParam.BCScannerName)) {
            StartBarCodeReader(mainWindow);
        } else {
            // Switches the scanner off in the running program's parameters when its port is
            // absent; the user sees a status message instead of an error.
            AppParam.BCScannerUse = false;
            ShowStatus(QStringLiteral("Сканер ШК не доступен!"), 255);
        }
    });
    registry.registerCommand(CommandKind::BarCode,
                             [](ClientSession &, QWidget *mainWindow) { acBarCodeExecute(mainWindow); });
}

} // namespace velmar::client
