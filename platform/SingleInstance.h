#pragma once

#include <QString>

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

// The client's mutex name.
inline const QString kClientMutexName = QStringLiteral("{FDCC66A6-FF20-4DEE-A180-455044AFDC83}");

} // namespace velmar::platform
