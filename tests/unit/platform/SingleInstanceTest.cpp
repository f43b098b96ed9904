#include "platform/SingleInstance.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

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

} // namespace
