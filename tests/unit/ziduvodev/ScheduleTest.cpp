/*
 * Pins down when an operation is due and how often it is started. scheduledAt answers for one
 * operation at one moment, while TScheduler adds memory: takeDue skips a minute it has just served
 * and any operation between started and finished. Every clock value is passed in, so the tests
 * don't depend on the current time. The last test fixes the defaults, with a lambda in place of
 * the random draw.
 */
#include "ziduvodev/Params.h"
#include "ziduvodev/Schedule.h"

#include <gtest/gtest.h>

using namespace velmar::ziduvodev;

namespace {

QDateTime at(int y, int mo, int d, int h, int mi, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

// One row of the rule table; op is filled in the order On, Interval, Key, Time.
struct DueCase {
    const char *name;
    TOperationParam op;
    QDateTime when;
    bool due;
};

} // namespace

TEST(Schedule, DueRule)
{
    const double nine = 0.375;
    // Keys count from zero: monthly 29 is day 30, weekly 0 is Monday and 6 is Sunday, and daily
    // rows carry -1. Monthly key 30 is not due even on 31 March, a date that exists. Times match
    // by whole minute, rounded down: 0.69 * 1440 = 993.6, so minute 993, which is 16:33.
    const DueCase cases[] = {
        {"monthly day 30 on the 30th", {true, inMonthly, 29, nine}, at(2026, 4, 30, 9, 0), true},
        {"monthly day 30 not on the 29th", {true, inMonthly, 29, nine}, at(2026, 4, 29, 9, 0), false},
        {"monthly day 30 never in February", {true, inMonthly, 29, nine}, at(2026, 2, 28, 9, 0), false},
        {"monthly day 31 does not exist", {true, inMonthly, 30, nine}, at(2026, 3, 31, 9, 0), false},
        {"monthly day 1", {true, inMonthly, 0, nine}, at(2026, 2, 1, 9, 0), true},
        {"weekly Friday on a Friday", {true, inWeekly, 4, nine}, at(2026, 12, 18, 9, 0, 58), true},
        {"weekly Friday on a Thursday", {true, inWeekly, 4, nine}, at(2026, 12, 17, 9, 0), false},
        {"weekly key 6 on a Sunday", {true, inWeekly, 6, nine}, at(2026, 12, 20, 9, 0), true},
        {"weekly key 0 on a Monday", {true, inWeekly, 0, nine}, at(2026, 12, 21, 9, 0), true},
        {"daily any day", {true, inDaily, -1, nine}, at(2026, 12, 20, 9, 0), true},
        {"daily a minute later", {true, inDaily, -1, nine}, at(2026, 12, 20, 9, 1), false},
        {"daily an hour later", {true, inDaily, -1, nine}, at(2026, 12, 20, 10, 0), false},
        {"16:33 from 0.69", {true, inDaily, -1, 0.69}, at(2026, 12, 20, 16, 33), true},
        {"09:36 from 0.40", {true, inDaily, -1, 0.40}, at(2026, 12, 20, 9, 36), true},
        {"23:59", {true, inDaily, -1, fractionOfDay(23, 59)}, at(2026, 12, 20, 23, 59), true},
    };
    // EXPECT lets the remaining rows run after a failure, and the name tells which row failed.
    for (const DueCase &c : cases)
        EXPECT_EQ(scheduledAt(c.op, c.when), c.due) << c.name;
}

TEST(Schedule, OncePerDueMinuteWhateverTheTicks)
{
    TOperationParams params = defaultParams([] { return 0; }).OperationParams;
    params[opBackup] = {true, inDaily, -1, 0.375};
    params[opPriceList] = {true, inDaily, -1, 0.375};
    params[opCheckUpdate] = {false, inDaily, -1, 0.375};
    params[opRestore] = {true, inDaily, -1, 0.375}; // never scheduled, whatever it says
    TScheduler scheduler;

    EXPECT_EQ(scheduler.takeDue(params, at(2026, 12, 16, 8, 59, 59)), std::vector<int>{});
    // The vector comparison also fixes the order of the result. The outer parentheses keep the
    // comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(scheduler.takeDue(params, at(2026, 12, 16, 9, 0, 0)), (std::vector<int>{opBackup, opPriceList}));
    // A second tick in the same minute (59 s period) starts nothing.
    EXPECT_EQ(scheduler.takeDue(params, at(2026, 12, 16, 9, 0, 59)), std::vector<int>{});
    // The clock set back into the same minute: still nothing.
    EXPECT_EQ(scheduler.takeDue(params, at(2026, 12, 16, 9, 0, 10)), std::vector<int>{});
    // The next day is a new due minute.
    EXPECT_EQ(scheduler.takeDue(params, at(2026, 12, 17, 9, 0, 30)), (std::vector<int>{opBackup, opPriceList}));

    // An operation still running (waiting on a question) is not started again,
    // even when the clock jumps back a day into its minute.
    scheduler.started(opBackup);
    // The price list already ran in this minute of the 16th, yet it is due again because the 17th
    // was served in between: only the latest minute counts, not a history. The backup is held back
    // by started() alone.
    EXPECT_EQ(scheduler.takeDue(params, at(2026, 12, 16, 9, 0, 30)), std::vector<int>{opPriceList});
    scheduler.finished(opBackup);
    EXPECT_EQ(scheduler.takeDue(params, at(2026, 12, 18, 9, 0, 30)), (std::vector<int>{opBackup, opPriceList}));
}

TEST(Schedule, FreshMachineDefaults)
{
    // These draws give 09:36 and 16:33, the clock times of 0.40 and 0.69 of a day.
    for (int r : {0, 29}) {
        const TZidParams p = defaultParams([r] { return r; });
        const TOperationParam &backup = p.OperationParams[opBackup];
        EXPECT_TRUE(backup.On);
        EXPECT_EQ(backup.Interval, inWeekly);
        // Friday, counting from Monday as 0.
        EXPECT_EQ(backup.Key, 4);
        EXPECT_EQ(toQTime(backup.Time), QTime(9, 0));
        EXPECT_FALSE(p.OperationParams[opPriceList].On);
        const TOperationParam &update = p.OperationParams[opCheckUpdate];
        EXPECT_TRUE(update.On);
        EXPECT_EQ(update.Interval, inMonthly);
        // The first day of the month.
        EXPECT_EQ(update.Key, 0);
        EXPECT_EQ(toQTime(update.Time), r == 0 ? QTime(9, 36) : QTime(16, 33));
        EXPECT_FALSE(p.OperationParams[opRestore].On);
        EXPECT_EQ(p.BackupParam.KeepCopies, 30);
    }
}
