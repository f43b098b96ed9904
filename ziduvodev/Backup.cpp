/*
 * Makes Firebird backups that are proved by restoring them, and restores chosen backups into new
 * databases. MakeBackup counts rows, runs gbak into a partial file, counts again and has
 * verifyBackup rebuild and check a scratch database; only then does the file take its dated name
 * and old copies go. RestoreAction runs the same tool towards a name picked by restoreTarget.
 * Settings, clock, callbacks and the cancel object all travel in TZidContext, and ask and tell use
 * it to choose between dialogs and notes. runTool is where a cancel request stops a running tool.
 */
#include "ziduvodev/Backup.h"

#include "database/Database.h"
#include "database/Query.h"
#include "database/Transaction.h"
#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <filesystem>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#endif

namespace velmar::ziduvodev {

namespace {

const QString kBackupTitle = QStringLiteral("Резервное копирование");
const QString kRestoreTitle = QStringLiteral("Восстановление рез. копии");
const QString kScratchPrefix = QStringLiteral("Verify_");

QString joinPath(const QString &folder, const QString &name)
{
    if (folder.endsWith(u'/') || folder.endsWith(u'\\'))
        return folder + name;
    return folder + QDir::separator() + name;
}

// Reports the problem itself, so callers only have to return a failed outcome.
bool toolExists(TZidContext &ctx)
{
    const QFileInfo gbak(ctx.params.BackupParam.GBakPath);
    if (gbak.isFile())
        return true;
    tell(ctx, QStringLiteral("Файл не найден"), QStringLiteral("Утилита резервирования указана неверно!"), widgets::Icon::Error);
    return false;
}

// The working database read in one snapshot: the counts of every user table.
const QString kRowCountsSql = QStringLiteral(
    "EXECUTE BLOCK RETURNS (TNAME VARCHAR(63), TCOUNT BIGINT) AS\n"
    "BEGIN\n"
    "  FOR SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS\n"
    "      WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NULL\n"
    "        AND COALESCE(RDB$RELATION_TYPE, 0) = 0\n"
    "      ORDER BY RDB$RELATION_NAME INTO :TNAME DO\n"
    "  BEGIN\n"
    "    EXECUTE STATEMENT 'SELECT COUNT(*) FROM \"' || REPLACE(TNAME, '\"', '\"\"') || '\"' INTO :TCOUNT;\n"
    "    SUSPEND;\n"
    "  END\n"
    "END");

bool processRuns(qint64 pid)
{
#ifdef Q_OS_UNIX
    // Signal 0 sends nothing and only tests that the process exists. EPERM means it exists but
    // belongs to another user; errno is read only after kill has failed.
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
#else
    Q_UNUSED(pid);
    return true; // never guess another process dead
#endif
}

// The pid in "Verify_<pid>.FDB" or "Verify_<pid>_<unique>.FDB".
qint64 scratchOwner(const QString &fileName)
{
    // Must accept the names newScratchName makes. A name that does not match gives owner 0, and
    // removeScratchLeftovers then leaves the file alone.
    static const QRegularExpression re(QStringLiteral("^Verify_(\\d+)(_[A-Za-z0-9]+)?\\.FDB$"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(fileName);
    return m.hasMatch() ? m.captured(1).toLongLong() : 0;
}

QString newScratchName(const TZidParams &params)
{
    // The pid tells removeScratchLeftovers whose file it is, the serial separates runs of one
    // process, and the random part separates them from leftovers of an earlier process with the
    // same pid. Pid 812, serial 2 and 00beef give Verify_812_200beef.FDB.
    static int serial = 0;
    return QDir(scratchFolder(params))
        .filePath(QStringLiteral("%1%2_%3%4.FDB")
                      .arg(kScratchPrefix)
                      .arg(QCoreApplication::applicationPid())
                      .arg(++serial)
                      .arg(QRandomGenerator::global()->generate() & 0xFFFFFF, 6, 16, QLatin1Char('0')));
}

// Renames over an existing file in one step.
std::optional<QString> replaceFile(const QString &from, const QString &to)
{
    // The error_code form reports failure without throwing. Callers rename within one folder, so
    // the move does not cross file systems.
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(from).toStdString(), QFile::encodeName(to).toStdString(), ec);
    if (ec)
        return QString::fromStdString(ec.message());
    return std::nullopt;
}

// The name a restore may use today without touching the working database or
// a file it did not make; empty when the user declined replacing its own.
QString restoreTarget(TZidContext &ctx, bool &replace)
{
    replace = false;
    const QString working = resolvedPath(ctx.params.ConnectParam.cpPath);
    const QString dated = restoreFileName(ctx.params.ConnectParam.cpPath, ctx.now().date());
    const QString resolved = resolvedPath(dated);
    // Replacing is offered only for a file that this run restored itself; any other existing file
    // leads to a numbered name below.
    if (resolved != working && ctx.restoredThisRun.contains(resolved) && QFileInfo::exists(dated)) {
        if (!ask(ctx, QStringLiteral("Файл существует"),
                 QStringLiteral("Файл ") + dated + QStringLiteral(" уже существует.") + u'\r' +
                     QStringLiteral("Вы желаете его перезаписать?"),
                 false))
            return QString();
        replace = true;
        return dated;
    }
    // exists() follows links and is false for one whose target is missing, so links are tested
    // separately; creating the database through such a link would write somewhere else.
    if (resolved != working && !QFileInfo::exists(dated) && !QFileInfo(dated).isSymLink())
        return dated;
    const QString stem = dated.left(dated.size() - 4); // without ".FDB"
    // Takes the first free number, so an occupied Restore_2024_3_5.FDB leads to
    // Restore_2024_3_5_2.FDB.
    for (int n = 2;; ++n) {
        const QString candidate = QStringLiteral("%1_%2.FDB").arg(stem).arg(n);
        if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink() && resolvedPath(candidate) != working)
            return candidate;
    }
}

// Holds an operation's lock against other copies of the program (the tray,
// the service, a command line run) for as long as it lives.
struct OperationLock {
    explicit OperationLock(const QString &operation) : lock(QStringLiteral("{VELMAR-Ziduvodev-%1}").arg(operation)) {}
    bool acquire() { return lock.tryAcquire(); }
    platform::SingleInstance lock;
};

} // namespace

void TCancel::request(const QString &reason)
{
    // The first request wins: later ones change neither the reason nor emit again.
    if (requested_)
        return;
    // Set before the signal, so that its receivers already find requested() true.
    requested_ = true;
    reason_ = reason;
    Q_EMIT cancelRequested();
}

bool ask(TZidContext &ctx, const QString &caption, const QString &text, bool safeAnswer)
{
    if (ctx.unattended || ctx.cancel->requested()) {
        // Carriage returns separate lines in a dialog; a note is kept on one line.
        ctx.notes << QStringLiteral("%1 — ответ без вопроса: %2").arg(QString(text).replace(u'\r', u' '),
                                                                      safeAnswer ? QStringLiteral("да") : QStringLiteral("нет"));
        return safeAnswer;
    }
    const bool yes = widgets::dialogs().question(caption, text);
    // A cancel may arrive while the question is open; the safe answer then replaces whatever was
    // clicked.
    return ctx.cancel->requested() ? safeAnswer : yes;
}

void progress(TZidContext &ctx, const QString &stage)
{
    if (ctx.progress)
        ctx.progress(stage);
}

void tell(TZidContext &ctx, const QString &caption, const QString &text, widgets::Icon icon)
{
    if (ctx.unattended || ctx.cancel->requested()) {
        ctx.notes << QString(text).replace(u'\r', u' ');
        // Without dialogs only errors reach the balloon; other messages are just noted.
        if (ctx.balloon && icon == widgets::Icon::Error)
            ctx.balloon(caption, text, icon);
        return;
    }
    widgets::dialogs().messageBox(caption, text, icon, {widgets::Button::Ok});
}

// Zero padding makes the order of names the order of dates, which expiredBackups relies on:
// Backup_2024_03_05.fbk sorts before Backup_2024_10_01.fbk.
QString backupFileName(const QString &folder, const QDate &date)
{
    return joinPath(folder, QStringLiteral("Backup_%1_%2_%3.fbk")
                                .arg(date.year(), 4, 10, QLatin1Char('0'))
                                .arg(date.month(), 2, 10, QLatin1Char('0'))
                                .arg(date.day(), 2, 10, QLatin1Char('0')));
}

// Placed beside the database and not padded: 5 March 2024 gives Restore_2024_3_5.FDB.
QString restoreFileName(const QString &databasePath, const QDate &date)
{
    const QFileInfo db(databasePath);
    return joinPath(db.path(), QStringLiteral("Restore_%1_%2_%3.FDB").arg(date.year()).arg(date.month()).arg(date.day()));
}

// Works on bare file names and deletes nothing itself. The patterns cover the whole name, so other
// files in the folder are never listed. Partial files expire whatever keep says, while a keep of 0
// or less spares all dated and unverified copies.
QStringList expiredBackups(const QStringList &fileNames, int keep, const QString &justMade)
{
    static const QRegularExpression daily(QStringLiteral("^Backup_\\d{4}_\\d{2}_\\d{2}\\.fbk$"));
    static const QRegularExpression unverified(QStringLiteral("^Backup_\\d{4}_\\d{2}_\\d{2}\\.fbk\\.unverified$"));
    static const QRegularExpression part(QStringLiteral("^Backup_\\d{4}_\\d{2}_\\d{2}\\.fbk\\.part$"));
    QStringList copies, failed, expired;
    for (const QString &name : fileNames) {
        // Skipped before any ranking, so the new copy cannot be listed as expired.
        if (name == justMade)
            continue;
        if (daily.match(name).hasMatch())
            copies << name;
        else if (unverified.match(name).hasMatch())
            failed << name;
        else if (part.match(name).hasMatch())
            expired << name;
    }
    if (keep > 0) {
        // The date in the name ranks them; the copy just made is one of the kept
        // whatever the clock said when it was named.
        const int others = justMade.isEmpty() ? keep : keep - 1;
        // Newest first, so whatever lies past the limit is the oldest.
        std::sort(copies.begin(), copies.end(), std::greater<>());
        std::sort(failed.begin(), failed.end(), std::greater<>());
        // With keep 3 and a copy just made, the two newest others stay and the rest expire.
        // Unverified copies have a separate allowance of keep; mid() past the end gives an empty
        // list.
        expired << copies.mid(std::max(0, others)) << failed.mid(keep);
    }
    return expired;
}

QStringList backupArguments(const QString &password, const QString &database, const QString &file)
{
    return {QStringLiteral("-backup_database"), QStringLiteral("-verbose"), QStringLiteral("-user"),
            QStringLiteral("SYSDBA"), QStringLiteral("-password"), password, database, file};
}

// The operands are the other way round from a backup: first the backup file, then the database.
// The mode decides whether gbak must create a new database or may replace an existing one.
QStringList restoreArguments(const QString &mode, const QString &password, const QString &file,
                             const QString &database)
{
    return {mode, QStringLiteral("-verbose"), QStringLiteral("-user"), QStringLiteral("SYSDBA"),
            QStringLiteral("-password"), password, file, database};
}

// Prefers what the tool marked as errors. Without such lines it gives the last three non-empty
// lines, counting the closing remark about how the tool ended.
QString ToolRun::message() const
{
    if (!started)
        return startError;
    QStringList errors;
    QStringList lines;
    for (const QString &raw : output.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        lines << line;
        const int at = line.indexOf(QLatin1String("ERROR:"));
        // Skips the six characters of the marker: "gbak: ERROR:no permission" gives "no
        // permission".
        if (at >= 0)
            errors << line.mid(at + 6).trimmed();
    }
    if (!errors.isEmpty())
        return errors.join(u'\r');
    if (cancelled)
        lines << QStringLiteral("Утилита остановлена");
    else if (crashed)
        lines << QStringLiteral("Утилита завершилась аварийно");
    else if (exitCode != 0)
        lines << QStringLiteral("Код завершения утилиты: %1").arg(exitCode);
    // An output of ten lines with exit code 1 gives the tool's last two lines and the exit code
    // line.
    return lines.mid(std::max<qsizetype>(0, lines.size() - 3)).join(u'\r');
}

// Blocks the caller until the tool ends, but through a local event loop, so that the window,
// timers and a cancel request are still served. Output lines can reach onLine while it waits.
ToolRun runTool(const QString &program, const QStringList &arguments, const TCancel *cancel,
                const std::function<void(const QString &line)> &onLine)
{
    ToolRun run;
    // Such a run has started false and cancelled true together, so callers must look at cancelled
    // before treating it as a failed start.
    if (cancel && cancel->requested()) {
        run.startError = cancel->reason();
        run.cancelled = true;
        return run;
    }
    QProcess process;
    // Errors and ordinary output arrive in one stream, which is the text message() searches.
    process.setProcessChannelMode(QProcess::MergedChannels);
    // gbak asks on its input for the next volume of a cut-short backup: with
    // nothing to read it fails instead of waiting for ever.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForStarted(-1)) {
        run.startError = process.errorString();
        return run;
    }
    run.started = true;
    // Must outlive the loop object, which is the context of the lambda that appends to it.
    QByteArray output;
    QEventLoop loop;
    QObject::connect(&process, &QProcess::readyRead, &loop, [&] {
        const qsizetype from = output.size();
        output += process.readAll();
        if (!onLine)
            return;
        // Each whole line that came is heard in turn.
        qsizetype start = output.lastIndexOf('\n', from - 1) + 1;
        for (qsizetype end = output.indexOf('\n', start); end >= 0; end = output.indexOf('\n', start)) {
            // Decoded only up to a line break, so a multi-byte character split between two reads
            // is not damaged.
            const QString line = QString::fromLocal8Bit(output.mid(start, end - start)).trimmed();
            if (!line.isEmpty())
                onLine(line);
            start = end + 1;
        }
    });
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    if (cancel)
        QObject::connect(cancel, &TCancel::cancelRequested, &loop, &QEventLoop::quit);
    // A tool that has already finished, or a cancel already made, would send no further signal,
    // and the loop would then wait without end.
    if (process.state() != QProcess::NotRunning && !(cancel && cancel->requested()))
        loop.exec();
    // Still running after the loop means that a cancel ended the wait. A tool that managed to
    // finish keeps its real result and is not marked cancelled.
    if (process.state() != QProcess::NotRunning) {
        run.cancelled = true;
        // A polite stop gets two seconds before the process is killed.
        process.terminate();
        if (!process.waitForFinished(2000)) {
            process.kill();
            process.waitForFinished(2000);
        }
    }
    // Takes only what is still unread, so nothing the handler already collected is added twice.
    output += process.readAll();
    run.output = QString::fromLocal8Bit(output);
    run.crashed = process.exitStatus() == QProcess::CrashExit;
    run.exitCode = process.exitCode();
    return run;
}

// Expects gfix in the same folder as gbak and with the same suffix: gbak.exe leads to gfix.exe,
// and a name without a suffix to plain gfix.
QString validationToolPath(const QString &gbakPath)
{
    const QFileInfo gbak(gbakPath);
    const QString suffix = gbak.suffix().isEmpty() ? QString() : u'.' + gbak.suffix();
    return gbak.absoluteDir().filePath(QStringLiteral("gfix") + suffix);
}

// Database errors leave as db::DbError, which the callers catch.
TableCounts tableRowCounts(const TConnectParam &cp, const QString &path)
{
    db::Database database;
    database.setDatabaseName(databaseName(cp, path));
    database.setParams(connectLines(cp));
    database.connect();
    db::Transaction tr(database);
    // A concurrency transaction sees one unchanging state, so the counts of different tables
    // belong together even while others write.
    tr.setParams({QStringLiteral("concurrency"), QStringLiteral("nowait"), QStringLiteral("read")});
    tr.start();
    TableCounts counts;
    {
        db::Query q(database, tr);
        // The colon names in the block are its own variables; with checking on they would be taken
        // for query parameters.
        q.setParamCheck(false);
        q.setSql(kRowCountsSql);
        for (q.open(); !q.eof(); q.next())
            counts[q.value(0).toString()] = q.value(1).toInt64();
        // The query is closed and gone before its transaction commits.
        q.close();
    }
    tr.commit();
    database.disconnect();
    return counts;
}

QString resolvedPath(const QString &path)
{
    if (path.isEmpty())
        return QString();
    const QFileInfo info(path);
    // Empty for a file that does not exist, which is why the steps below resolve the folder alone
    // and add the name. A name not yet in use can thus be compared with the working database even
    // through linked folders.
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? info.absoluteFilePath() : QDir(folder).filePath(info.fileName());
}

// Gives nothing once the database is gone and the server's message when it could not be dropped;
// some callers then remove the file directly.
std::optional<QString> dropDatabaseFile(const TConnectParam &cp, const QString &path)
{
    // The server may hold the file a moment after a tool was stopped.
    QElapsedTimer waited;
    waited.start();
    // Tries at least once, then about every 200 ms until more than three seconds have passed.
    for (;;) {
        db::Database database;
        database.setDatabaseName(databaseName(cp, path));
        database.setParams(connectLines(cp));
        try {
            database.dropDatabase();
            return std::nullopt;
        } catch (const db::DbError &e) {
            const QFileInfo file(path);
            // A missing file counts as dropped only when its folder can be read, because exists()
            // is also false for a folder that is out of reach.
            if (!file.exists() && QFileInfo(file.absolutePath()).isReadable())
                return std::nullopt;
            if (waited.elapsed() > 3000)
                return e.message();
        }
        QThread::msleep(200);
    }
}

// Without a setting the scratch database goes beside the working one.
QString scratchFolder(const TZidParams &params)
{
    const QString setting = params.BackupParam.VerifyPath.trimmed();
    return setting.isEmpty() ? QFileInfo(params.ConnectParam.cpPath).absolutePath() : setting;
}

void removeScratchLeftovers(const TZidParams &params)
{
    const QDir folder(scratchFolder(params));
    for (const QString &name : folder.entryList({kScratchPrefix + QStringLiteral("*")}, QDir::Files)) {
        const qint64 owner = scratchOwner(name);
        // The server gets the first try, and the file is removed directly only when that returns
        // an error. Where processRuns cannot tell and answers true, nothing is removed.
        if (owner > 0 && !processRuns(owner) && dropDatabaseFile(params.ConnectParam, folder.filePath(name)))
            QFile::remove(folder.filePath(name));
    }
}

// Gives nothing when the copy passes, otherwise the problem as text. The copy is restored into a
// scratch database, that database is validated, and its row counts are compared with those of the
// working one.
std::optional<QString> verifyBackup(TZidContext &ctx, const QString &backupFile, const TableCounts &before,
                                    const TableCounts &after)
{
    const TConnectParam &cp = ctx.params.ConnectParam;
    const QString gbak = ctx.params.BackupParam.GBakPath;
    const QString scratch = newScratchName(ctx.params);
    // Created and dropped by the server, which owns the file.
    struct DropScratch {
        const TConnectParam &cp;
        QString path;
        bool made = false;
        // Runs on every way out of verifyBackup, including a cancel in the middle of the restore.
        ~DropScratch()
        {
            // A file the server cannot open as a database goes the plain way.
            if (made && dropDatabaseFile(cp, path))
                QFile::remove(path);
        }
    } dropScratch{cp, scratch};

    // Set before the tool starts, because a failed or stopped restore can leave a file behind too.
    dropScratch.made = true;
    progress(ctx, QStringLiteral("проверка копии восстановлением"));
    const ToolRun restore = runTool(gbak, restoreArguments(QStringLiteral("-create_database"), cp.cpPass,
                                                          backupFile, databaseName(cp, scratch)),
                                    ctx.cancel.get(), ctx.progress);
    // The reason is returned as if it were a problem; MakeBackup checks for a cancel first and so
    // does not report it as a bad copy.
    if (restore.cancelled)
        return ctx.cancel->reason();
    if (!restore.succeeded())
        return QStringLiteral("Копия не восстанавливается: ") + restore.message();

    progress(ctx, QStringLiteral("проверка базы из копии"));
    // With -no_update the check only reports damage and repairs nothing.
    const ToolRun validate = runTool(validationToolPath(gbak),
                                     {QStringLiteral("-validate"), QStringLiteral("-full"), QStringLiteral("-no_update"),
                                      QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-password"),
                                      cp.cpPass, databaseName(cp, scratch)},
                                     ctx.cancel.get());
    if (validate.cancelled)
        return ctx.cancel->reason();
    // A clean database gives no output at all.
    if (!validate.succeeded() || !validate.output.trimmed().isEmpty())
        return QStringLiteral("Проверка базы из копии нашла ошибки: ") + validate.message();

    TableCounts copy;
    try {
        copy = tableRowCounts(cp, scratch);
    } catch (const db::DbError &e) {
        return QStringLiteral("Не удалось сравнить таблицы: ") + e.message();
    }
    QStringList differ;
    // Only tables known before the backup are compared, so one created meanwhile is not reported.
    for (const auto &[table, rowsBefore] : before) {
        const auto later = after.find(table);
        // A table gone from the second count is held to its first count alone.
        const qint64 rowsAfter = later == after.end() ? rowsBefore : later->second;
        // The order of the two counts is open, as rows may be added or deleted meanwhile. With 100
        // before and 104 after, a copy with 102 rows passes, while 99 or 105 is reported.
        const qint64 low = std::min(rowsBefore, rowsAfter), high = std::max(rowsBefore, rowsAfter);
        const auto it = copy.find(table);
        if (it == copy.end())
            differ << table + QStringLiteral(" (нет в копии)");
        else if (it->second < low || it->second > high)
            differ << table + (low == high ? QStringLiteral(" (%1 в базе, %2 в копии)").arg(low).arg(it->second)
                                           : QStringLiteral(" (%1–%2 в базе, %3 в копии)").arg(low).arg(high).arg(it->second));
    }
    if (!differ.isEmpty())
        return QStringLiteral("Число строк не совпадает: ") + differ.join(QStringLiteral(", "));
    return std::nullopt;
}

TOutcome MakeBackup(TZidContext &ctx)
{
    TBackupParam &bp = ctx.params.BackupParam;
    if (!QFileInfo(bp.BackupPath).isDir()) {
        // Unattended, a missing folder is not made: it may be a disk that is not mounted.
        if (!ask(ctx, QStringLiteral("Каталог не найден"), QStringLiteral("Каталог резервных копий не найден!\rСоздать его?"),
                 false))
            return TOutcome::failed(QStringLiteral("Каталог резервных копий не найден: ") + bp.BackupPath);
        if (QDir().mkdir(bp.BackupPath))
            tell(ctx, QStringLiteral("Операция выполнена"), QStringLiteral("Каталог успешно создан!"), widgets::Icon::Information);
        else
            tell(ctx, QStringLiteral("Операция не выполнена"), QStringLiteral("Не удалось создать каталог"), widgets::Icon::Error);
    }
    if (!toolExists(ctx))
        return TOutcome::failed(QStringLiteral("Утилита резервирования указана неверно!"));

    // Two copies backing up one database would race for its files; copies of
    // other databases (another shop on the machine) go on side by side.
    const QByteArray database = (ctx.params.ConnectParam.cpPort + u':' + resolvedPath(ctx.params.ConnectParam.cpPath)).toUtf8();
    OperationLock lock(QStringLiteral("backup-") +
                       QString::fromLatin1(QCryptographicHash::hash(database, QCryptographicHash::Sha1).toHex().left(16)));
    // Held until this function returns, so it also covers verification and the removal of old
    // copies.
    if (!lock.acquire())
        return TOutcome::failed(QStringLiteral("Резервное копирование уже выполняется другой копией программы"));
    removeScratchLeftovers(ctx.params);

    const TConnectParam &cp = ctx.params.ConnectParam;
    // For failures that are announced in a balloon as well as returned.
    const auto failed = [&](const QString &text) {
        ctx.balloon(kBackupTitle, QStringLiteral("Не удалось создать резервную копию!\r") + text, widgets::Icon::Error);
        return TOutcome::failed(text);
    };
    // The shop may go on working during the backup: the counts read just before
    // and just after it bracket what the copy must hold.
    TableCounts before;
    try {
        before = tableRowCounts(cp, cp.cpPath);
    } catch (const db::DbError &e) {
        return failed(e.message());
    }

    // The tool writes beside the dated name; only a finished, verified copy
    // takes the name, so the day's earlier verified copy stays until then.
    const QString target = backupFileName(bp.BackupPath, ctx.now().date());
    const QString partial = target + QStringLiteral(".part");
    QFile::remove(partial);
    // Removes the partial file on every return. After a successful rename the name no longer
    // exists and the removal does nothing.
    struct RemovePartial {
        QString path;
        ~RemovePartial() { QFile::remove(path); }
    } removePartial{partial};
    progress(ctx, QStringLiteral("создание копии"));
    const ToolRun run = runTool(bp.GBakPath, backupArguments(cp.cpPass, databaseName(cp, cp.cpPath), partial),
                                ctx.cancel.get(), ctx.progress);
    // Tested before started, since a run refused by an earlier cancel never started either.
    if (run.cancelled)
        return TOutcome::cancelled(ctx.cancel->reason());
    if (!run.started) {
        tell(ctx, QStringLiteral("Ошибка"), run.startError, widgets::Icon::Error);
        return TOutcome::failed(run.startError);
    }
    // An empty file counts as a failure even when the tool reports success.
    if (!run.succeeded() || QFileInfo(partial).size() == 0)
        return failed(run.message());

    std::optional<QString> problem;
    try {
        // The second count is taken as the argument, after the tool has finished and before the
        // scratch restore begins. An error in that read is caught here, while verifyBackup handles
        // its own.
        problem = verifyBackup(ctx, partial, before, tableRowCounts(cp, cp.cpPath));
    } catch (const db::DbError &e) {
        problem = QStringLiteral("Не удалось сравнить таблицы: ") + e.message();
    }
    // Comes before the problem is looked at, so a stopped check leaves no unverified copy and is
    // reported as cancelled.
    if (ctx.cancel->requested())
        return TOutcome::cancelled(ctx.cancel->reason());
    if (problem) {
        // Kept for a look, under a name no one takes for a good copy.
        replaceFile(partial, target + QStringLiteral(".unverified"));
        ctx.balloon(kBackupTitle, QStringLiteral("Резервная копия не прошла проверку!\r") + *problem, widgets::Icon::Error);
        return TOutcome::failed(QStringLiteral("Резервная копия не прошла проверку: ") + *problem);
    }
    // This is the moment the new copy replaces one made earlier the same day.
    if (const auto error = replaceFile(partial, target))
        return failed(*error);
    // Recorded only once the verified file has its final name.
    ctx.params.LastVerified = ctx.now();
    writeLastVerified(ctx.params.LastVerified);
    if (ctx.verified)
        ctx.verified(ctx.params.LastVerified);

    const QDir folder(bp.BackupPath);
    // Reached only after a verified copy is in place, so a failed or cancelled backup never costs
    // an old dated one.
    for (const QString &old : expiredBackups(folder.entryList(QDir::Files), bp.KeepCopies, QFileInfo(target).fileName()))
        QFile::remove(folder.filePath(old));
    return TOutcome::done(QStringLiteral("Резервная копия создана и проверена: ") + target);
}

// Unlike BackupAction it shows no message on success.
bool BackupDB(TZidContext &ctx)
{
    return MakeBackup(ctx).ok();
}

TOutcome BackupAction(TZidContext &ctx)
{
    const TOutcome outcome = MakeBackup(ctx);
    // Only success is announced here; what is shown on failure is left to MakeBackup.
    if (outcome.ok())
        ctx.balloon(kBackupTitle, QStringLiteral("Резервная копия была успешно создана!\rКопия проверена восстановлением."),
                    widgets::Icon::Information);
    return outcome;
}

// Restores beside the working database and never over it, since restoreTarget refuses any name
// that resolves to it.
TOutcome RestoreAction(TZidContext &ctx)
{
    const TBackupParam &bp = ctx.params.BackupParam;
    const TConnectParam &cp = ctx.params.ConnectParam;
    if (bp.RestoreBackupPath.isEmpty() || !QFileInfo(bp.RestoreBackupPath).isFile()) {
        tell(ctx, QStringLiteral("Файл не указан"),
             QStringLiteral("Вы не указали файл резервной копии.\rВыберите файл в окне настройки операции."),
             widgets::Icon::Error);
        return TOutcome::failed(QStringLiteral("Файл резервной копии не указан или не найден: ") + bp.RestoreBackupPath);
    }
    if (!toolExists(ctx))
        return TOutcome::failed(QStringLiteral("Утилита резервирования указана неверно!"));
    bool replace = false;
    const QString name = restoreTarget(ctx, replace);
    // An empty name means that replacing was declined, which is also the answer given when no one
    // is there to ask.
    if (name.isEmpty())
        return TOutcome::failed(QStringLiteral("Восстановление отменено: файл уже существует"));
    const QString mode = replace ? QStringLiteral("-replace_database") : QStringLiteral("-create_database");
    const ToolRun run = runTool(bp.GBakPath, restoreArguments(mode, cp.cpPass, bp.RestoreBackupPath, databaseName(cp, name)),
                                ctx.cancel.get(), ctx.progress);
    // A run cancelled before its start skips this and is handled as a cancel below.
    if (!run.started && !run.cancelled) {
        tell(ctx, QStringLiteral("Ошибка"), run.startError, widgets::Icon::Error);
        return TOutcome::failed(run.startError);
    }
    if (!run.succeeded()) {
        // A half-restored database must not pass for a copy; only a file this
        // restore created is dropped, never one that was there before.
        if (!replace)
            dropDatabaseFile(cp, name);
        if (run.cancelled)
            return TOutcome::cancelled(ctx.cancel->reason());
        ctx.balloon(kRestoreTitle, QStringLiteral("Не удалось восстановить резервную копию!\r") + run.message(),
                    widgets::Icon::Error);
        return TOutcome::failed(run.message());
    }
    // Entered after success only, when the file exists and its path resolves fully. A later
    // restore on the same day finds it here and may offer to replace it.
    ctx.restoredThisRun.insert(resolvedPath(name));
    ctx.balloon(kRestoreTitle, QStringLiteral("Резервная копия была успешно восстановлена!"), widgets::Icon::Information);
    if (ctx.reveal && !ctx.unattended)
        ctx.reveal(name);
    return TOutcome::done(QStringLiteral("Резервная копия восстановлена в ") + name);
}

} // namespace velmar::ziduvodev
