/*
 * Turns a stored fraction of a day into an hour and minute and picks the operations due at a given
 * moment. takeDue() filters by the On flag, the running flag and scheduledAt(), then by the minute
 * in which the operation was last handed out. It does not set the running flag itself, so the
 * caller has to bracket a run with started() and finished().
 */
#include "ziduvodev/Schedule.h"

#include <cmath>

namespace velmar::ziduvodev {

namespace {
constexpr qint64 kMsPerDay = 86400000;

qint64 minuteKey(const QDateTime &at)
{
    const QTime t = at.time();
    return at.date().toJulianDay() * 1440 + t.hour() * 60 + t.minute();
}
} // namespace

HourMinute timeOfDay(double fraction)
{
    const double dayPart = fraction - std::floor(fraction);
    // Rounding can reach a full day: 0.9999999999 gives 86400000 ms, which the remainder turns
    // into 00:00 instead of hour 24. For 0.375 the result is 32400000 ms, so 9 and 0.
    qint64 ms = qRound64(dayPart * double(kMsPerDay)) % kMsPerDay;
    return {int(ms / 3600000), int((ms / 60000) % 60)};
}

double fractionOfDay(int hour, int minute)
{
    return double(hour * 60 + minute) / 1440.0;
}

QTime toQTime(double fraction)
{
    const HourMinute hm = timeOfDay(fraction);
    return QTime(hm.hour, hm.minute);
}

bool scheduledAt(const TOperationParam &op, const QDateTime &at)
{
    const HourMinute hm = timeOfDay(op.Time);
    if (at.time().hour() != hm.hour || at.time().minute() != hm.minute)
        return false;
    switch (op.Interval) {
    case inMonthly: // days 1-30 only: a key read from elsewhere never names the 31st
        return op.Key >= 0 && op.Key <= 29 && at.date().day() == op.Key + 1;
    case inWeekly:
        return op.Key >= 0 && op.Key <= 6 && at.date().dayOfWeek() == op.Key + 1;
    case inDaily:
        return true;
    default:
        return false;
    }
}

TScheduler::TScheduler()
{
    // Minute keys of present-day dates are positive, so -1 lets the first due minute through.
    lastMinute_.fill(-1);
}

std::vector<int> TScheduler::takeDue(const TOperationParams &params, const QDateTime &now)
{
    std::vector<int> due;
    const qint64 key = minuteKey(now);
    for (int i = 0; i < kOperationCount; ++i) {
        const TOperationParam &op = params[size_t(i)];
        if (!op.On || i == opRestore || running_[size_t(i)] || !scheduledAt(op, now))
            continue;
        if (lastMinute_[size_t(i)] == key)
            continue;
        lastMinute_[size_t(i)] = key;
        due.push_back(i);
    }
    return due;
}

void TScheduler::started(int operation)
{
    running_[size_t(operation)] = true;
}

void TScheduler::finished(int operation)
{
    running_[size_t(operation)] = false;
}

} // namespace velmar::ziduvodev
