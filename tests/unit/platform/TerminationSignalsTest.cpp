/*
 * Raises real SIGTERM and SIGINT in the test process and expects TerminationSignals to pass each
 * on as a Qt signal instead of letting the process end. setHandler and currentHandler wrap
 * sigaction, so a test can put a rival handler in and read back which one is in force. The former
 * handlers are set before the object is built, since its destruction must bring them back.
 */
#include "platform/TerminationSignals.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <csignal>

using velmar::platform::TerminationSignals;

namespace {

volatile sig_atomic_t otherHandlerCalls = 0;
extern "C" void otherHandler(int)
{
    otherHandlerCalls = otherHandlerCalls + 1;
}

void setHandler(int signalNumber, void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signalNumber, &action, nullptr);
}

void (*currentHandler(int signalNumber))(int)
{
    struct sigaction action = {};
    // A null new action makes sigaction report the handler without changing it.
    sigaction(signalNumber, nullptr, &action);
    return action.sa_handler;
}

TEST(TerminationSignals, EachSignalArrivesOnTheEventLoopAndTheProcessLivesOn)
{
    TerminationSignals signals;
    QSignalSpy spy(&signals, &TerminationSignals::terminationRequested);
    for (int signalNumber : {SIGTERM, SIGINT}) {
        std::raise(signalNumber);
        ASSERT_TRUE(spy.wait(5000)) << signalNumber;
        // takeFirst empties the spy, so the next round reads its own signal.
        EXPECT_EQ(spy.takeFirst().at(0).toInt(), signalNumber);
    }
}

TEST(TerminationSignals, ReinstallWinsBackFromAnotherHandlerAndDestructionRestoresTheFormerOnes)
{
    setHandler(SIGTERM, otherHandler);
    setHandler(SIGINT, SIG_DFL);
    {
        TerminationSignals signals;
        QSignalSpy spy(&signals, &TerminationSignals::terminationRequested);
        EXPECT_TRUE(TerminationSignals::installed());

        // A library puts its own handler in.
        setHandler(SIGTERM, otherHandler);
        EXPECT_FALSE(TerminationSignals::installed());
        TerminationSignals::reinstall();
        EXPECT_TRUE(TerminationSignals::installed());

        otherHandlerCalls = 0;
        std::raise(SIGTERM);
        ASSERT_TRUE(spy.wait(5000));
        EXPECT_EQ(otherHandlerCalls, 0);
    }
    EXPECT_FALSE(TerminationSignals::installed());
    EXPECT_EQ(currentHandler(SIGTERM), otherHandler);
    EXPECT_EQ(currentHandler(SIGINT), SIG_DFL);
    // Without an object there is nothing to put back.
    TerminationSignals::reinstall();
    EXPECT_EQ(currentHandler(SIGTERM), otherHandler);
    // Handlers belong to the whole process, so otherHandler must not stay for later tests.
    setHandler(SIGTERM, SIG_DFL);
}

} // namespace
