/*
 * Runs the operations without a window, either one from the command line or those due in a service
 * loop. modeOf() sorts the command line into a mode; runCommand() runs a single operation and
 * turns its outcome into an exit code, while runService() takes the instance lock and leaves the
 * work to TService and its timer. Both mark the context as unattended and replace the balloon
 * callback. A termination signal reaches the context's cancel object, and the operation then ends
 * through its normal return.
 */
#include "ziduvodev/Headless.h"

#include "platform/SingleInstance.h"
#include "platform/TerminationSignals.h"
#include "ziduvodev/Operations.h"
#include "ziduvodev/Schedule.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>
#include <csignal>
#include <cstdio>

namespace velmar::ziduvodev {

namespace {

// Milliseconds between two scheduler ticks: 59 seconds, just short of a minute.
constexpr int kTimerMs = 59000;

// Writes UTF-8 whatever the locale is. The flush makes the line appear at once even when the
// stream is a pipe or a file, where it would otherwise wait in the buffer.
void printLine(FILE *to, const QString &text)
{
    std::fputs((text + u'\n').toUtf8().constData(), to);
    std::fflush(to);
}

// Maps a command line word to its operation, or to -1 when it is unknown. The comparison is
// case-sensitive.
int operationOf(const QString &name)
{
    if (name == QLatin1String("backup"))
        return opBackup;
    if (name == QLatin1String("restore"))
        return opRestore;
    if (name == QLatin1String("pricelist"))
        return opPriceList;
    if (name == QLatin1String("update"))
        return opCheckUpdate;
    return -1;
}

QString eventOf(const TOutcome &outcome)
{
    return outcome.kind == TOutcome::Done ? kEventDone : outcome.kind == TOutcome::Failed ? kEventFailed : kEventCancelled;
}

} // namespace

// Any number other than SIGINT is reported as SIGTERM.
QString terminationReason(int signalNumber)
{
    return QStringLiteral("получен сигнал завершения (%1)")
        .arg(signalNumber == SIGINT ? QStringLiteral("SIGINT") : QStringLiteral("SIGTERM"));
}

TMode modeOf(const QStringList &arguments)
{
    // The first argument is the program's own name and does not count.
    const QStringList args = arguments.mid(1);
    if (args.isEmpty())
        return TMode::Tray;
    if (args.size() == 1 && args[0] == QLatin1String("--service"))
        return TMode::Service;
    if (args[0] == QLatin1String("--run") && args.size() >= 2) {
        const int op = operationOf(args[1]);
        // The restore needs its file, the others take nothing more. "--run restore a.fbk" has
        // three arguments and passes; "--run backup a.fbk" has one too many, and an unknown word
        // gives -1, so both end as Usage.
        if (op == opRestore ? args.size() == 3 : (op >= 0 && args.size() == 2))
            return TMode::Run;
    }
    return TMode::Usage;
}

int runCommand(const QStringList &arguments, const QString &programFolder, platform::TerminationSignals &termination)
{
    // Checking the mode again guarantees that arguments[2] exists, and arguments[3] too for a
    // restore, before they are read below.
    if (modeOf(arguments) != TMode::Run) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const int op = operationOf(arguments[2]);
    TZidContext ctx = loadContext(programFolder);
    ctx.unattended = true;
    ctx.balloon = [](const QString &, const QString &, widgets::Icon) {};
    // A relative file name is resolved against the current directory right away.
    if (op == opRestore)
        ctx.params.BackupParam.RestoreBackupPath = QFileInfo(arguments[3]).absoluteFilePath();
    // The cancel object is the connection's context, so the connection goes away with it and the
    // lambda is not called for it afterwards.
    QObject::connect(&termination, &platform::TerminationSignals::terminationRequested, ctx.cancel.get(),
                     [&ctx](int signalNumber) { ctx.cancel->request(terminationReason(signalNumber)); });
    const TOutcome outcome = runOperation(ctx, op);
    printLine(stdout, actionCaption(op) + QStringLiteral(": ") + eventOf(outcome) +
                          (outcome.text.isEmpty() ? QString() : QStringLiteral(" — ") + outcome.text));
    // Stopped by a termination signal it has still ended in order.
    return outcome.ok() || outcome.kind == TOutcome::Cancelled ? 0 : 1;
}

namespace {

// The scheduler of the service: the tray's rule, without anyone to ask.
class TService : public QObject {
public:
    explicit TService(const QString &programFolder) : programFolder_(programFolder), ctx_(loadContext(programFolder))
    {
        ctx_.unattended = true;
        // A carriage return in the text would break up the output, so it becomes " / " and a
        // message stays on one line.
        ctx_.balloon = [](const QString &title, const QString &text, widgets::Icon) {
            printLine(stderr, title + QStringLiteral(": ") + QString(text).replace(u'\r', QLatin1String(" / ")));
        };
        timer_.setInterval(kTimerMs);
        connect(&timer_, &QTimer::timeout, this, [this] { tick(QDateTime::currentDateTime()); });
        timer_.start();
    }

    // An operation may process events while it runs, so a tick can arrive inside another one;
    // running_ counts these levels. The scheduler is told of the start before the operation and of
    // the end after it, so that it knows what is under way.
    void tick(const QDateTime &now)
    {
        // The settings may have been changed in the tray program meanwhile;
        // never under an operation that is still running.
        if (running_ == 0)
            ctx_.params = loadContext(programFolder_).params;
        for (int op : scheduler_.takeDue(ctx_.params.OperationParams, now)) {
            // Termination may have come during the previous operation of this loop; the remaining
            // due ones are then not started.
            if (stopping_)
                break;
            scheduler_.started(op);
            ++running_;
            printLine(stderr, actionCaption(op) + QStringLiteral(": ") + kEventStarted);
            const TOutcome outcome = runOperation(ctx_, op);
            printLine(stderr, actionCaption(op) + QStringLiteral(": ") + eventOf(outcome) +
                                  (outcome.text.isEmpty() ? QString() : QStringLiteral(" — ") + outcome.text));
            --running_;
            scheduler_.finished(op);
        }
        // terminate() leaves the exit to this point when an operation was running. Only the
        // outermost tick sees running_ at 0 and ends the event loop.
        if (stopping_ && running_ == 0)
            QCoreApplication::exit(0);
    }

    // Without a running operation the event loop ends at once. Otherwise the cancel request lets
    // the operation return and tick() exits after it; the nine-second timer is the limit for one
    // that does not return. std::_Exit skips destructors and exit handlers, and still gives code
    // 0.
    void terminate(const QString &reason)
    {
        printLine(stderr, QStringLiteral("Ziduvodev: ") + reason);
        stopping_ = true;
        timer_.stop();
        ctx_.cancel->request(reason);
        if (running_ == 0)
            QCoreApplication::exit(0);
        else
            QTimer::singleShot(9000, [] { std::_Exit(0); });
    }

private:
    QString programFolder_;
    TZidContext ctx_;
    TScheduler scheduler_;
    QTimer timer_;
    int running_ = 0;
    bool stopping_ = false;
};

} // namespace

int runService(const QString &programFolder, platform::TerminationSignals &termination)
{
    platform::SingleInstance instance(QStringLiteral("{VELMAR-Ziduvodev-service}"));
    if (!instance.tryAcquire()) {
        printLine(stderr, QStringLiteral("Ziduvodev: служба уже запущена"));
        return 1;
    }
    // Declared after the instance lock, the service is destroyed before it, so the lock is held
    // for as long as the service exists.
    TService service(programFolder);
    QObject::connect(&termination, &platform::TerminationSignals::terminationRequested, &service,
                     [&service](int signalNumber) { service.terminate(terminationReason(signalNumber)); });
    printLine(stderr, QStringLiteral("Ziduvodev: служба запущена, журнал операций: ") + operationLogPath());
    return QCoreApplication::exec();
}

} // namespace velmar::ziduvodev
