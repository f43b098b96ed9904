/*
 * Runs an operation by its number and keeps the tab-separated log in which runs are recorded.
 * runOperation writes a start entry, calls the action, turns its result, a thrown std::exception
 * or a stop request into one outcome, and writes the end entry. appendLog and readLog are the two
 * ends of the same line format, so a change to logLine needs the matching change in readLog.
 * unseenFailure works on what readLog returned, and loadContext builds the context that the
 * actions share.
 */
#include "ziduvodev/Operations.h"

#include "platform/DataFiles.h"
#include "platform/Settings.h"
#include "platform/Shell.h"
#include "ziduvodev/Backup.h"
#include "ziduvodev/Credentials.h"
#include "ziduvodev/Update.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

namespace velmar::ziduvodev {

namespace {

constexpr qint64 kLogTrimBytes = 1 << 20;
constexpr int kLogKeepLines = 5000;

// A log entry is one line with tabs between its fields, so breaks and tabs inside a text must go.
// The pair "\r\n" is replaced first: "a\r\nb" gives "a / b", while replacing the single characters
// first would give two slashes.
QString oneLine(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String(" / "));
    text.replace(u'\r', QLatin1String(" / "));
    text.replace(u'\n', QLatin1String(" / "));
    text.replace(u'\t', u' ');
    return text.trimmed();
}

// Keeps the file to its last lines once it grows past the limit.
void trimLog(const QString &path)
{
    QFile in(path);
    if (in.size() < kLogTrimBytes || !in.open(QIODevice::ReadOnly))
        return;
    QList<QByteArray> lines = in.readAll().split('\n');
    // Closed before the replacement below, because Windows does not replace a file that is still
    // open.
    in.close();
    // A log ending in a newline splits into its lines and one empty last piece. The 5000 pieces
    // kept are then 4999 entries and that empty piece, which restores the final newline when
    // joined, so the next entry starts on its own line.
    lines = lines.mid(std::max<qsizetype>(0, lines.size() - kLogKeepLines));
    // QSaveFile replaces the log only at commit(); a failed write leaves the old log whole.
    QSaveFile out(path);
    if (out.open(QIODevice::WriteOnly)) {
        out.write(lines.join('\n'));
        out.commit();
    }
}

} // namespace

// The captions stand in the order of the operation numbers. A number out of range gives an empty
// string, which runOperation relies on when it logs an unknown operation.
QString actionCaption(int operation)
{
    static const char *const captions[] = {"Резервное копирование БД", "Создание прайс-листа для сайта",
                                           "Проверка наличия обновлений", "Восстановить БД из рез. копии"};
    return operation >= 0 && operation < kOperationCount ? QString::fromUtf8(captions[operation]) : QString();
}

TZidContext loadContext(const QString &programFolder)
{
    TZidContext ctx;
    ctx.programFolder = programFolder;
    // The defaults come first, since readParams overwrites only what it finds stored. bounded(30)
    // draws 0 to 29.
    ctx.params = defaultParams([] { return int(QRandomGenerator::global()->bounded(30)); });
    readParams(ctx.params);
    const TCredentials secrets = LoadCredentials(programFolder);
    ctx.params.ConnectParam.cpPass = secrets.cpPass;
    if (secrets.cpPass.isEmpty())
        ctx.params.ConnectParam.cpPass = qEnvironmentVariable("ISC_PASSWORD");
    ctx.params.FTPParam.fpLogin = secrets.fpLogin;
    ctx.params.FTPParam.fpPass = secrets.fpPass;
    ctx.netConnect = [] { return platform::netConnect(); };
    ctx.reveal = [](const QString &file) { return platform::revealFile(file); };
    ctx.startInstaller = startInstallerProcess;
    ctx.updatePublicKey = builtInUpdateKey();
    return ctx;
}

QString workFolder(const QString &applicationFolder)
{
    if (platform::installedDataFolder(applicationFolder).isEmpty())
        return applicationFolder;
    const QString folder = QFileInfo(platform::settingsFilePath()).absolutePath();
    QDir().mkpath(folder);
    return folder;
}

// An interrupted run counts as a failure too, so unseenFailure reports it.
bool TLogEntry::failure() const
{
    return event == kEventFailed || event == kEventCancelled;
}

QString operationLogPath()
{
    return QFileInfo(platform::settingsFilePath()).dir().filePath(QStringLiteral("ziduvodev.log"));
}

// The event goes in unchanged, so it must hold no tab or line break; the kEvent constants meet
// this.
QString logLine(const TLogEntry &e)
{
    return e.time.toString(Qt::ISODateWithMs) + u'\t' + oneLine(e.operation) + u'\t' + e.event + u'\t' + oneLine(e.text);
}

void appendLog(const TLogEntry &entry)
{
    const QString path = operationLogPath();
    QDir().mkpath(QFileInfo(path).path());
    // Trimming comes before the file is opened for appending: it puts a new file in place of the
    // old one, and a handle opened earlier would not write to the new one.
    trimLog(path);
    // One write in append mode: lines of several copies of the program do not mix.
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write((logLine(entry) + u'\n').toUtf8());
}

std::vector<TLogEntry> readLog(int count)
{
    QFile file(operationLogPath());
    std::vector<TLogEntry> entries;
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    const QList<QByteArray> lines = file.readAll().split('\n');
    // The newline at the end leaves an empty last piece, hence the extra 1. With 1000 entries and
    // a count of 200 there are 1001 pieces; reading starts at 800 and meets 200 entries and the
    // empty piece.
    for (qsizetype i = std::max<qsizetype>(0, lines.size() - count - 1); i < lines.size(); ++i) {
        const QStringList parts = QString::fromUtf8(lines[i]).split(u'\t');
        // Skips the empty last piece and damaged lines. Skipped lines are not made up for from
        // further back, so fewer than count entries may come back.
        if (parts.size() < 4)
            continue;
        const QDateTime time = QDateTime::fromString(parts[0], Qt::ISODateWithMs);
        if (time.isValid())
            entries.push_back({time, parts[1], parts[2], parts.mid(3).join(u' ')});
    }
    // Without a final newline the range above holds count + 1 entries; the oldest is dropped.
    if (int(entries.size()) > count)
        entries.erase(entries.begin(), entries.end() - count);
    return entries;
}

std::optional<TLogEntry> unseenFailure(const std::vector<TLogEntry> &entries, const QDateTime &seen)
{
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        // Relies on entries being oldest first: the first one at or before the mark ends the
        // search. With failures at 10:00 and 12:00, a mark of 11:00 returns the later one and a
        // mark of 12:00 returns nothing. An invalid mark lets the whole list be searched.
        if (seen.isValid() && it->time <= seen)
            break;
        if (it->failure())
            return *it;
    }
    return std::nullopt;
}

TOutcome runOperation(TZidContext &ctx, int operation, const PreparePriceList &prepare)
{
    const QString caption = actionCaption(operation);
    // An operation may start while another waits: each keeps its own notes.
    const QStringList outerNotes = std::exchange(ctx.notes, {});
    appendLog({QDateTime::currentDateTime(), caption, kEventStarted, QString()});
    TOutcome outcome;
    try {
        switch (operation) {
        case opBackup:
            outcome = BackupAction(ctx);
            break;
        case opPriceList:
            outcome = PriceListAction(ctx, prepare);
            break;
        case opCheckUpdate:
            outcome = CheckUpdateAction(ctx);
            break;
        case opRestore:
            outcome = RestoreAction(ctx);
            break;
        default:
            outcome = TOutcome::failed(QStringLiteral("Нет такой операции"));
            break;
        }
    } catch (const std::exception &e) {
        outcome = TOutcome::failed(QString::fromUtf8(e.what()));
    }
    // A stop request outranks both success and failure, as an action that was stopped may report
    // either. An action that already returned Cancelled keeps its own text.
    if (outcome.kind != TOutcome::Cancelled && ctx.cancel->requested())
        outcome = TOutcome::cancelled(ctx.cancel->reason());
    QStringList parts{outcome.text};
    parts << ctx.notes;
    // Empty parts would leave stray separators: an empty text with the notes "a" and "b" becomes
    // "a; b".
    parts.removeAll(QString());
    outcome.text = parts.join(QStringLiteral("; "));
    ctx.notes = outerNotes;
    const QString event = outcome.kind == TOutcome::Done     ? kEventDone
                          : outcome.kind == TOutcome::Failed ? kEventFailed
                                                             : kEventCancelled;
    appendLog({QDateTime::currentDateTime(), caption, event, outcome.text});
    return outcome;
}

} // namespace velmar::ziduvodev
