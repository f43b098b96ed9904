// The client program itself, started as a desktop starts it.
#include "platform/SingleInstance.h"
#include "tests/support/InstanceLock.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>


namespace {

// Runs the built client as a separate process with its own settings and runtime directories, waits
// for its instance lock, then sends SIGTERM and checks how it ended.
TEST(Program, ASigtermAtTheSignInWindowEndsItWithStatus0)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString runtime = dir.filePath(QStringLiteral("run"));
    ASSERT_TRUE(QDir().mkpath(runtime));
    // A runtime directory is expected to be accessible to its owner only.
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QProcess client;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    client.setProcessEnvironment(env);
    client.setProcessChannelMode(QProcess::ForwardedChannels);
    client.start(qEnvironmentVariable("VELMAR_BINARY_DIR") + QStringLiteral("/client/velmar"), {});
    ASSERT_TRUE(client.waitForStarted()) << client.errorString().toStdString();

    // It takes the single-instance lock after its signal handlers are in, before the window.
    const bool running = velmar::test::waitForInstanceLock(velmar::platform::kClientMutexName, runtime);
    // Before the handlers are in, SIGTERM would simply kill the process, so the signal must wait
    // for the lock.
    ASSERT_TRUE(running);

    client.terminate(); // SIGTERM
    ASSERT_TRUE(client.waitForFinished(10000));
    // A process killed by the signal is reported as CrashExit, and the exit code means something
    // only after a normal exit.
    EXPECT_EQ(client.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(client.exitCode(), 0);
}

} // namespace
