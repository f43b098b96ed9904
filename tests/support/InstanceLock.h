#pragma once
// A program under test takes its single-instance lock once its signal handlers
// are in: seeing the lock held is seeing it ready for a signal.

#include "platform/SingleInstance.h"

#include <QByteArray>
#include <QString>
#include <QTest>

namespace velmar::test {

inline bool waitForInstanceLock(const QString &lockName, const QString &runtimeDir, int timeoutMs = 20000)
{
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtimeDir.toLocal8Bit());
    platform::SingleInstance probe(lockName);
    const bool held = QTest::qWaitFor(
        [&] {
            if (!probe.tryAcquire())
                return true;
            probe.release();
            return false;
        },
        timeoutMs);
    qputenv("XDG_RUNTIME_DIR", savedRuntime);
    return held;
}

} // namespace velmar::test
