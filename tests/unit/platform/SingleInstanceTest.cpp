#include "platform/SingleInstance.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

#include <csignal>
#include <future>
#include <sys/wait.h>
#include <unistd.h>

using velmar::platform::InstanceCall;
using velmar::platform::SingleInstance;

namespace {

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        saved_ = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", dir_.path().toLocal8Bit());
    }
    void TearDown() override { qputenv("XDG_RUNTIME_DIR", saved_); }

    // Never the client's own name: a client running on this machine must not matter.
    const QString name_ = QUuid::createUuid().toString();
    QTemporaryDir dir_;
    QByteArray saved_;
};

TEST_F(SingleInstanceTest, SecondHolderIsRefusedUntilTheFirstReleases)
{
    SingleInstance first(name_);
    ASSERT_TRUE(first.tryAcquire()) << first.errorString().toStdString();
    EXPECT_TRUE(first.lockFilePath().startsWith(dir_.path()));

    SingleInstance second(name_);
    EXPECT_FALSE(second.tryAcquire());
    EXPECT_FALSE(second.held());

    SingleInstance other(QUuid::createUuid().toString());
    EXPECT_TRUE(other.tryAcquire()); // another name is another lock

    first.release();
    EXPECT_TRUE(second.tryAcquire());
}

TEST_F(SingleInstanceTest, LockOfAKilledHolderIsFree)
{
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SingleInstance held(name_);
        const char ok = held.tryAcquire() ? '1' : '0';
        (void)!::write(ready[1], &ok, 1);
        for (;;)
            ::pause(); // killed below
    }
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    ASSERT_EQ(ok, '1');

    SingleInstance mine(name_);
    EXPECT_FALSE(mine.tryAcquire());

    ::kill(child, SIGKILL); // a crash: no release
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(mine.tryAcquire());
}

// The calculator started by the client must not keep the client's lock.
TEST_F(SingleInstanceTest, ProgramsStartedByTheHolderDoNotInheritTheLock)
{
    auto first = std::make_unique<SingleInstance>(name_);
    ASSERT_TRUE(first->tryAcquire());
    QProcess child;
    child.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(child.waitForStarted());
    first.reset();

    SingleInstance next(name_);
    EXPECT_TRUE(next.tryAcquire());
    child.kill();
    child.waitForFinished();
}

// A later start finds the running copy and hands it the call; with no copy listening the call is not taken.
TEST_F(SingleInstanceTest, ALaterStartCallsTheRunningCopy)
{
    const auto callFromAnotherThread = [this] {
        // The caller waits for the answer; the running copy answers from its event loop.
        auto call = std::async(std::launch::async, [this] { return InstanceCall::callRunning(name_, 3000); });
        EXPECT_TRUE(QTest::qWaitFor([&] { return call.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                                    5000));
        return call.get();
    };
    EXPECT_FALSE(InstanceCall::callRunning(name_, 500)) << "nobody listens";
    {
        InstanceCall running(name_);
        ASSERT_TRUE(running.listen());
        QSignalSpy called(&running, &InstanceCall::called);
        EXPECT_TRUE(callFromAnotherThread());
        EXPECT_EQ(called.count(), 1);
        EXPECT_TRUE(callFromAnotherThread());
        EXPECT_EQ(called.count(), 2);
    }
    EXPECT_FALSE(InstanceCall::callRunning(name_, 500)) << "the copy has ended";
    // The next copy listens again under the same name, whatever the last one left behind.
    InstanceCall next(name_);
    ASSERT_TRUE(next.listen());
    QSignalSpy called(&next, &InstanceCall::called);
    EXPECT_TRUE(callFromAnotherThread());
    EXPECT_EQ(called.count(), 1);
}

} // namespace
