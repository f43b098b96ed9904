/*
 * Lets one process per name hold a lock and lets a later start signal the process that is already
 * running. The lock is a named mutex on Windows and an flock()ed file elsewhere, and handle_ keeps
 * it for as long as it is held. The holder then runs InstanceCall::listen(), and another process
 * uses callRunning() to send a line and wait for the answer. Both sides derive the same server
 * name from the instance name. The lock has to be taken before listening, since listen() removes
 * any existing socket of that name.
 */
#include "platform/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velmar::platform {

SingleInstance::SingleInstance(const QString &name) : name_(name) {}

SingleInstance::~SingleInstance()
{
    release();
}

#ifdef Q_OS_WIN

// Empty because a mutex has no file; callServerName() then builds its name from the instance name
// instead.
QString SingleInstance::lockFilePath() const
{
    return QString();
}

bool SingleInstance::tryAcquire()
{
    if (held())
        return true;
    // The mutex is created without being owned: its existence alone marks a running instance, and
    // it lasts until the last handle is closed.
    HANDLE h = CreateMutexW(nullptr, FALSE, reinterpret_cast<LPCWSTR>(name_.utf16()));
    if (!h) {
        error_ = QStringLiteral("CreateMutex failed (%1)").arg(GetLastError());
        return false;
    }
    // CreateMutexW also succeeds for an existing mutex, and only the last error tells the cases
    // apart, so it is read before any other call. The extra handle is closed, or it would keep the
    // name taken after the first instance ends.
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(h);
        error_ = QStringLiteral("Already running");
        return false;
    }
    handle_ = static_cast<long long>(reinterpret_cast<quintptr>(h));
    return true;
}

void SingleInstance::release()
{
    if (handle_ >= 0)
        CloseHandle(reinterpret_cast<HANDLE>(quintptr(handle_)));
    handle_ = -1;
}

#else

namespace {

// Per user: $XDG_RUNTIME_DIR, else a private folder in /tmp.
QString lockFolder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(QString::fromLocal8Bit(runtime)).exists())
        return QString::fromLocal8Bit(runtime);
    return QStringLiteral("/tmp/velmar-%1").arg(::getuid());
}

} // namespace

// Other characters become "_", so a name cannot add folders to the path: "a b/c" gives
// "velmar-a_b_c.lock".
QString SingleInstance::lockFilePath() const
{
    QString safe = name_;
    for (QChar &c : safe)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_') ||
              c == QLatin1Char('{') || c == QLatin1Char('}')))
            c = QLatin1Char('_');
    return lockFolder() + QLatin1String("/velmar-") + safe + QLatin1String(".lock");
}

bool SingleInstance::tryAcquire()
{
    if (held())
        return true;
    const QString folder = lockFolder();
    const QByteArray folderName = QFile::encodeName(folder);
    // An existing folder is the normal case, both for the runtime folder and after an earlier
    // start.
    if (::mkdir(folderName.constData(), 0700) != 0 && errno != EEXIST) {
        error_ =
            QStringLiteral("Cannot create %1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // A /tmp folder of our own must be ours and private, or another user
    // could hold our lock.
    struct stat st {};
    // lstat() does not follow a symbolic link, so a link in place of the folder fails the
    // directory test.
    if (::lstat(folderName.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
        error_ = QStringLiteral("%1 is not a folder of this user").arg(folder);
        return false;
    }
    const QByteArray path = QFile::encodeName(lockFilePath());
    // O_CLOEXEC keeps programs started from here from inheriting the descriptor, which would hold
    // the lock after this process ends. O_NOFOLLOW refuses a symbolic link as the lock file.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error_ = QStringLiteral("Cannot open %1: %2")
                     .arg(QString::fromLocal8Bit(path), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // Returns at once when another process has the lock. The system drops the lock when the
    // descriptor closes, even after a crash, so a left-over file does not block the next start.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first because close() may change errno.
        const int err = errno;
        ::close(fd);
        error_ = err == EWOULDBLOCK ? QStringLiteral("Already running")
                                    : QString::fromLocal8Bit(std::strerror(err));
        return false;
    }
    handle_ = fd;
    error_.clear();
    return true;
}

void SingleInstance::release()
{
    if (handle_ >= 0)
        ::close(int(handle_)); // drops the lock; the file stays for the next start
    handle_ = -1;
}

#endif

namespace {

// The newline marks the end of a message, which lets both sides wait with canReadLine() until it
// has arrived whole.
constexpr char kCall[] = "show\n";
constexpr char kTaken[] = "ok\n";

QString callServerName(const QString &name)
{
    // This object only serves to build the path; no lock is taken.
    const QString lock = SingleInstance(name).lockFilePath();
    if (!lock.isEmpty())
        return lock + QLatin1String(".call");
    QString safe = name;
    for (QChar &c : safe)
        if (!c.isLetterOrNumber())
            c = QLatin1Char('_');
    return QLatin1String("velmar-") + safe;
}

} // namespace

InstanceCall::InstanceCall(const QString &name, QObject *parent) : QObject(parent), name_(name) {}

InstanceCall::~InstanceCall() = default;

// A repeated call reports the state of the first attempt and does not try again.
bool InstanceCall::listen()
{
    if (server_)
        return server_->isListening();
    // Off Windows the socket lies in the lock's private folder, which taking the lock has made.
    const QString serverName = callServerName(name_);
    server_ = new QLocalServer(this);
    // Only the same user may call: the folder is the user's own, and so is the socket.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // A crashed process can leave its socket file behind, and listen() would then fail because the
    // name is in use.
    QLocalServer::removeServer(serverName);
    if (!server_->listen(serverName))
        return false;
    connect(server_, &QLocalServer::newConnection, this, [this] {
        // One signal can stand for several waiting connections, so all of them are taken.
        while (QLocalSocket *socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                // An incomplete line stays buffered until more data arrives.
                if (!socket->canReadLine())
                    return;
                const QByteArray line = socket->readLine(64);
                if (line != kCall)
                    return;
                // The answer goes out before the signal, so the caller does not wait for whatever
                // the connected slots do.
                socket->write(kTaken);
                socket->flush();
                Q_EMIT called();
            });
        }
    });
    return true;
}

// Returns true only when the running instance has answered with kTaken. The time-out applies to
// each wait separately, so with 500 ms the connection and the answer can each take that long.
bool InstanceCall::callRunning(const QString &name, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(callServerName(name));
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(kCall);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    // The answer may arrive in pieces, so reading waits for the full line.
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    }
    return socket.readLine(64) == kTaken;
}

} // namespace velmar::platform
