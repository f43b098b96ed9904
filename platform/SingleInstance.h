#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace velmar::platform {

// One running copy per user session, standing for a named mutex.
// Off Windows: an exclusive flock on a file named after the mutex in
// $XDG_RUNTIME_DIR (or /tmp/velmar-<uid>/); the system drops the lock when the
// holder dies, so a crashed client never blocks the next start. The file
// descriptor is close-on-exec: programs we start (the calculator) do not keep it.
class SingleInstance {
public:
    explicit SingleInstance(const QString &name);
    ~SingleInstance(); // releases
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // True when this object now holds the lock; false when another process
    // holds it or the lock cannot be created (see errorString()).
    bool tryAcquire();
    void release();
    bool held() const { return handle_ >= 0; }
    QString errorString() const { return error_; }
    QString lockFilePath() const; // empty on Windows

private:
    QString name_;
    QString error_;
    long long handle_ = -1; // fd, or a HANDLE on Windows
};

// A later start's call to the running copy, so that starting the program again
// brings the running one forward instead of ending without a word. The holder
// of the lock listens on a local socket named after it (per user, beside the
// lock file off Windows); a later start that is refused the lock calls it.
// The lock alone still decides which copy runs.
class InstanceCall : public QObject {
    Q_OBJECT
public:
    explicit InstanceCall(const QString &name, QObject *parent = nullptr);
    ~InstanceCall() override;

    // In the holder of the lock: starts listening (a socket a crashed holder
    // left behind is replaced). False when the socket cannot be made.
    bool listen();
    // In a later start: true when a running copy took the call within the time.
    static bool callRunning(const QString &name, int timeoutMs = 3000);

Q_SIGNALS:
    void called();

private:
    QString name_;
    QLocalServer *server_ = nullptr;
};

// The client's mutex name.
inline const QString kClientMutexName = QStringLiteral("{FDCC66A6-FF20-4DEE-A180-455044AFDC83}");

} // namespace velmar::platform
