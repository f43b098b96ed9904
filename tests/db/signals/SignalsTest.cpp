// SIGTERM and SIGINT in a program that handles them itself, with the Firebird
// client in the same process: the client puts its own handlers in at its first
// connection, and its answer to the signal would close every connection.
#include "database/Database.h"
#include "platform/TerminationSignals.h"
#include "tests/support/TestServer.h"

#include <QSignalSpy>
#include <QTest>
#include <csignal>

#include <gtest/gtest.h>

using velmar::platform::TerminationSignals;
namespace db = velmar::db;
namespace test = velmar::test;

namespace {

// A shutdown started by the client library runs on a thread of its own.
constexpr int kShutdownGraceMs = 1500;

TEST(TerminationSignals, StayOursAcrossConnectionsAndTheConnectionsOutliveThem)
{
    // In before any connection, as the program does it.
    TerminationSignals signals;
    QSignalSpy spy(&signals, &TerminationSignals::terminationRequested);
    ASSERT_TRUE(TerminationSignals::installed());

    QString path;
    auto first = test::createEmptyDatabase(&path);
    // What the program is up against: the first call into a server took both signals.
    EXPECT_FALSE(TerminationSignals::installed());

    // Until the next connection the client's handler still runs (and calls ours):
    // its shutdown of every connection is refused.
    db::programHandlesTerminationSignals(&TerminationSignals::reinstall);
    std::raise(SIGTERM);
    ASSERT_TRUE(spy.wait(5000));
    EXPECT_EQ(spy.takeFirst().at(0).toInt(), SIGTERM);
    QTest::qWait(kShutdownGraceMs);
    EXPECT_TRUE(first->ping());

    // Every connection puts ours back on top.
    auto second = test::connectTo(path, test::sysdbaParams());
    EXPECT_TRUE(TerminationSignals::installed());
    std::raise(SIGINT);
    ASSERT_TRUE(spy.wait(5000));
    EXPECT_EQ(spy.takeFirst().at(0).toInt(), SIGINT);
    QTest::qWait(kShutdownGraceMs);
    EXPECT_TRUE(first->ping());
    EXPECT_TRUE(second->ping());

    db::programHandlesTerminationSignals({});
}

} // namespace
