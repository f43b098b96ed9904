#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>
#include <array>
#include <vector>

namespace velmar::ziduvodev {

enum TOperation { opBackup = 0, opPriceList = 1, opCheckUpdate = 2, opRestore = 3 };
inline constexpr int kOperationCount = 4;

enum TInterval : qint8 { inMonthly = 0, inWeekly = 1, inDaily = 2 };

// One schedulable operation. Key: monthly the day of the month minus 1 (0-29),
// weekly the day of the week minus 1 (0 = Monday), unused for daily. Time is a
// fraction of a day; only its hour and minute count.
struct TOperationParam {
    bool On = false;
    qint8 Interval = inDaily;
    qint8 Key = 0;
    double Time = 0.0;
};

using TOperationParams = std::array<TOperationParam, kOperationCount>;

// Hour and minute of a fraction of a day, rounded to the millisecond first so
// that 0.375 is 09:00 and not 08:59.
struct HourMinute {
    int hour = 0;
    int minute = 0;
};
HourMinute timeOfDay(double fraction);
double fractionOfDay(int hour, int minute);
QTime toQTime(double fraction);

// Whether the operation's schedule names this minute (its On flag aside).
// A monthly operation never falls on the 31st; weekly counts Monday = 1.
bool scheduledAt(const TOperationParam &op, const QDateTime &at);

// Decides which operations the timer starts. Each operation starts at most
// once per scheduled minute however often the timer ticks in it, and never
// while its previous run is still going; a minute missed is not made up.
class TScheduler {
public:
    TScheduler();
    // The operations to start now, in list order; each is recorded as started
    // for this minute. The caller reports the end with finished().
    std::vector<int> takeDue(const TOperationParams &params, const QDateTime &now);
    void started(int operation);
    void finished(int operation);
    bool running(int operation) const { return running_[operation]; }

private:
    std::array<qint64, kOperationCount> lastMinute_;
    std::array<bool, kOperationCount> running_{};
};

} // namespace velmar::ziduvodev
