#include "ziduvodev/Backup.h"

#include "database/Database.h"
#include "database/Query.h"
#include "database/Transaction.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <algorithm>
#include <filesystem>

namespace velmar::ziduvodev {

namespace {

const QString kBackupTitle = QStringLiteral("Резервное копирование");
const QString kRestoreTitle = QStringLiteral("Восстановление рез. копии");

QString joinPath(const QString &folder, const QString &name)
{
    if (folder.endsWith(u'/') || folder.endsWith(u'\\'))
        return folder + name;
    return folder + QDir::separator() + name;
}

bool toolExists(const TZidContext &ctx)
{
    const QFileInfo gbak(ctx.params.BackupParam.GBakPath);
    if (gbak.isFile())
        return true;
    widgets::dialogs().error(QStringLiteral("Файл не найден"), QStringLiteral("Утилита резервирования указана неверно!"));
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

} // namespace

QString backupFileName(const QString &folder, const QDate &date)
{
    return joinPath(folder, QStringLiteral("Backup_%1_%2_%3.fbk")
                                .arg(date.year(), 4, 10, QLatin1Char('0'))
                                .arg(date.month(), 2, 10, QLatin1Char('0'))
                                .arg(date.day(), 2, 10, QLatin1Char('0')));
}

QString restoreFileName(const QString &databasePath, const QDate &date)
{
    const QFileInfo db(databasePath);
    return joinPath(db.path(), QStringLiteral("Restore_%1_%2_%3.FDB").arg(date.year()).arg(date.month()).arg(date.day()));
}

QStringList expiredBackups(const QStringList &fileNames, int keep)
{
    static const QRegularExpression daily(QStringLiteral("^Backup_\\d{4}_\\d{2}_\\d{2}\\.fbk$"));
    QStringList copies;
    for (const QString &name : fileNames) {
        if (daily.match(name).hasMatch())
            copies << name;
    }
    if (keep <= 0 || copies.size() <= keep)
        return {};
    std::sort(copies.begin(), copies.end(), std::greater<>());
    return copies.mid(keep);
}

QStringList backupArguments(const QString &password, const QString &database, const QString &file)
{
    return {QStringLiteral("-backup_database"), QStringLiteral("-verbose"), QStringLiteral("-user"),
            QStringLiteral("SYSDBA"), QStringLiteral("-password"), password, database, file};
}

QStringList restoreArguments(const QString &mode, const QString &password, const QString &file,
                             const QString &database)
{
    return {mode, QStringLiteral("-verbose"), QStringLiteral("-user"), QStringLiteral("SYSDBA"),
            QStringLiteral("-password"), password, file, database};
}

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
        if (at >= 0)
            errors << line.mid(at + 6).trimmed();
    }
    if (!errors.isEmpty())
        return errors.join(u'\r');
    if (crashed)
        lines << QStringLiteral("Утилита завершилась аварийно");
    else if (exitCode != 0)
        lines << QStringLiteral("Код завершения утилиты: %1").arg(exitCode);
    return lines.mid(std::max<qsizetype>(0, lines.size() - 3)).join(u'\r');
}

ToolRun runTool(const QString &program, const QStringList &arguments)
{
    ToolRun run;
    QProcess process;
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
    process.waitForFinished(-1);
    run.output = QString::fromLocal8Bit(process.readAll());
    run.crashed = process.exitStatus() == QProcess::CrashExit;
    run.exitCode = process.exitCode();
    return run;
}

QString validationToolPath(const QString &gbakPath)
{
    const QFileInfo gbak(gbakPath);
    const QString suffix = gbak.suffix().isEmpty() ? QString() : u'.' + gbak.suffix();
    return gbak.absoluteDir().filePath(QStringLiteral("gfix") + suffix);
}

TableCounts tableRowCounts(const TConnectParam &cp, const QString &path)
{
    db::Database database;
    database.setDatabaseName(databaseName(cp, path));
    database.setParams(connectLines(cp));
    database.connect();
    db::Transaction tr(database);
    tr.setParams({QStringLiteral("concurrency"), QStringLiteral("nowait"), QStringLiteral("read")});
    tr.start();
    TableCounts counts;
    {
        db::Query q(database, tr);
        q.setParamCheck(false);
        q.setSql(kRowCountsSql);
        for (q.open(); !q.eof(); q.next())
            counts[q.value(0).toString()] = q.value(1).toInt64();
        q.close();
    }
    tr.commit();
    database.disconnect();
    return counts;
}

std::optional<QString> verifyBackup(const TZidContext &ctx, const QString &backupFile, const TableCounts &working)
{
    const TConnectParam &cp = ctx.params.ConnectParam;
    const QString gbak = ctx.params.BackupParam.GBakPath;
    const QString scratch = QFileInfo(cp.cpPath).dir().filePath(
        QStringLiteral("Verify_%1.FDB").arg(QCoreApplication::applicationPid()));
    QFile::remove(scratch);
    struct RemoveScratch {
        QString path;
        ~RemoveScratch() { QFile::remove(path); }
    } removeScratch{scratch};

    const ToolRun restore = runTool(gbak, restoreArguments(QStringLiteral("-create_database"), cp.cpPass,
                                                          backupFile, databaseName(cp, scratch)));
    if (!restore.succeeded())
        return QStringLiteral("Копия не восстанавливается: ") + restore.message();

    const ToolRun validate = runTool(validationToolPath(gbak),
                                     {QStringLiteral("-validate"), QStringLiteral("-full"), QStringLiteral("-no_update"),
                                      QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-password"),
                                      cp.cpPass, databaseName(cp, scratch)});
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
    for (const auto &[table, rows] : working) {
        const auto it = copy.find(table);
        if (it == copy.end())
            differ << table + QStringLiteral(" (нет в копии)");
        else if (it->second != rows)
            differ << QStringLiteral("%1 (%2 в базе, %3 в копии)").arg(table).arg(rows).arg(it->second);
    }
    if (!differ.isEmpty())
        return QStringLiteral("Число строк не совпадает: ") + differ.join(QStringLiteral(", "));
    return std::nullopt;
}

bool BackupDB(TZidContext &ctx)
{
    TBackupParam &bp = ctx.params.BackupParam;
    if (!QFileInfo(bp.BackupPath).isDir()) {
        if (!widgets::dialogs().question(QStringLiteral("Каталог не найден"),
                                         QStringLiteral("Каталог резервных копий не найден!\rСоздать его?")))
            return false;
        if (QDir().mkdir(bp.BackupPath))
            widgets::dialogs().information(QStringLiteral("Операция выполнена"), QStringLiteral("Каталог успешно создан!"));
        else
            widgets::dialogs().error(QStringLiteral("Операция не выполнена"), QStringLiteral("Не удалось создать каталог"));
    }
    if (!toolExists(ctx))
        return false;

    // The tool writes beside the dated name; only a finished, successful run
    // takes the name, so a failed run never leaves a file that looks good.
    // Counted in a snapshot taken just before the tool's own, so the shop's
    // work during a long backup does not count as a difference.
    TableCounts working;
    QString countsError;
    try {
        working = tableRowCounts(ctx.params.ConnectParam, ctx.params.ConnectParam.cpPath);
    } catch (const db::DbError &e) {
        countsError = QStringLiteral("Не удалось сравнить таблицы: ") + e.message();
    }

    const QString target = backupFileName(bp.BackupPath, ctx.now().date());
    const QString partial = target + QStringLiteral(".part");
    QFile::remove(partial);
    const ToolRun run = runTool(bp.GBakPath, backupArguments(ctx.params.ConnectParam.cpPass,
                                                             databaseName(ctx.params.ConnectParam, ctx.params.ConnectParam.cpPath),
                                                             partial));
    if (!run.started) {
        widgets::dialogs().error(QStringLiteral("Ошибка"), run.startError);
        return false;
    }
    if (!run.succeeded() || QFileInfo(partial).size() == 0) {
        QFile::remove(partial);
        ctx.balloon(kBackupTitle, QStringLiteral("Не удалось создать резервную копию!\r") + run.message(),
                    widgets::Icon::Error);
        return false;
    }
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(partial).toStdString(), QFile::encodeName(target).toStdString(), ec);
    if (ec) {
        QFile::remove(partial);
        ctx.balloon(kBackupTitle, QStringLiteral("Не удалось создать резервную копию!\r") + QString::fromStdString(ec.message()),
                    widgets::Icon::Error);
        return false;
    }

    const std::optional<QString> problem =
        countsError.isEmpty() ? verifyBackup(ctx, target, working) : std::optional<QString>(countsError);
    if (problem) {
        // Kept for a look, under a name no one takes for a good copy.
        const QString unverified = target + QStringLiteral(".unverified");
        QFile::remove(unverified);
        QFile::rename(target, unverified);
        ctx.balloon(kBackupTitle, QStringLiteral("Резервная копия не прошла проверку!\r") + *problem, widgets::Icon::Error);
        return false;
    }
    ctx.params.LastVerified = ctx.now();
    writeLastVerified(ctx.params.LastVerified);
    if (ctx.verified)
        ctx.verified(ctx.params.LastVerified);

    const QDir folder(bp.BackupPath);
    for (const QString &old : expiredBackups(folder.entryList(QDir::Files), bp.KeepCopies))
        QFile::remove(folder.filePath(old));
    return true;
}

void BackupAction(TZidContext &ctx)
{
    if (BackupDB(ctx))
        ctx.balloon(kBackupTitle, QStringLiteral("Резервная копия была успешно создана!\rКопия проверена восстановлением."),
                    widgets::Icon::Information);
}

void RestoreAction(TZidContext &ctx)
{
    QString mode = QStringLiteral("-create_database");
    const TBackupParam &bp = ctx.params.BackupParam;
    if (bp.RestoreBackupPath.isEmpty() || !QFileInfo(bp.RestoreBackupPath).isFile()) {
        widgets::dialogs().error(QStringLiteral("Файл не указан"),
                                 QStringLiteral("Вы не указали файл резервной копии.\rВыберите файл в окне настройки операции."));
        return;
    }
    if (!toolExists(ctx))
        return;
    const QString name = restoreFileName(ctx.params.ConnectParam.cpPath, ctx.now().date());
    if (QFileInfo::exists(name)) {
        if (!widgets::dialogs().question(QStringLiteral("Файл существует"),
                                         QStringLiteral("Файл ") + name + QStringLiteral(" уже существует.") + u'\r' +
                                             QStringLiteral("Вы желаете его перезаписать?")))
            return;
        mode = QStringLiteral("-replace_database");
    }
    const ToolRun run = runTool(bp.GBakPath, restoreArguments(mode, ctx.params.ConnectParam.cpPass, bp.RestoreBackupPath,
                                                              databaseName(ctx.params.ConnectParam, name)));
    if (!run.started) {
        widgets::dialogs().error(QStringLiteral("Ошибка"), run.startError);
        return;
    }
    if (!run.succeeded()) {
        // A half-restored database must not pass for a copy.
        QFile::remove(name);
        ctx.balloon(kRestoreTitle, QStringLiteral("Не удалось восстановить резервную копию!\r") + run.message(),
                    widgets::Icon::Error);
        return;
    }
    ctx.balloon(kRestoreTitle, QStringLiteral("Резервная копия была успешно восстановлена!"), widgets::Icon::Information);
    if (ctx.reveal)
        ctx.reveal(name);
}

} // namespace velmar::ziduvodev
