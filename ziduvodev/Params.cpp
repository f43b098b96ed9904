/*
 * Moves the program's settings between the registry-style store and TZidParams, and builds the
 * database connection values from them. A caller fills the structure with defaultParams and then
 * lets readParams lay the stored values over it; writeParams stores a part of it back. Value names
 * for the scheduled operations come from namesOf for both directions, so reading and writing stay
 * in step. The two time marks have writers of their own, which touch a single value each.
 */
#include "ziduvodev/Params.h"

#include "database/Database.h"
#include "platform/Settings.h"

#include <QDir>
#include <QtEndian>
#include <cstring>

namespace velmar::ziduvodev {

namespace {

struct OperationNames {
    QString on, interval, key, time;
};

// Valid for opBackup to opCheckUpdate, the range both loops use; a restore has no stored schedule
// and no stem here. The stem "Backup" gives BackupOn, BackupInterval, BackupKey and BackupTime.
OperationNames namesOf(int op)
{
    static const char *const stems[] = {"Backup", "PriceList", "CheckUpd"};
    const QString stem = QString::fromLatin1(stems[op]);
    return {stem + QStringLiteral("On"), stem + QStringLiteral("Interval"), stem + QStringLiteral("Key"),
            stem + QStringLiteral("Time")};
}

// Stores the bits of the double as eight bytes, lowest first, whatever the machine's own byte
// order. 0.375 is 3FD8000000000000 in hex and is stored as 00 00 00 00 00 00 D8 3F.
QByteArray timeToBinary(double value)
{
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    QByteArray bytes(8, '\0');
    qToLittleEndian(bits, bytes.data());
    return bytes;
}

// Returns false for a wrong length or a NaN. The NaN has by then been copied into value, so the
// caller must read into a temporary and use it only on true.
bool binaryToTime(const QByteArray &bytes, double &value)
{
    if (bytes.size() != 8)
        return false;
    const quint64 bits = qFromLittleEndian<quint64>(bytes.constData());
    std::memcpy(&value, &bits, sizeof value);
    return value == value; // not NaN
}

} // namespace

QString defaultGBakPath()
{
#ifdef Q_OS_WIN
    QString base = qEnvironmentVariable("ProgramFiles(x86)");
    // A 32-bit Windows does not set the (x86) variable.
    if (base.isEmpty())
        base = qEnvironmentVariable("ProgramFiles");
    return base + QStringLiteral("\\Firebird\\Firebird_2_5\\bin\\gbak.exe");
#else
    return QStringLiteral("/usr/bin/gbak");
#endif
}

QString defaultBackupPath()
{
#ifdef Q_OS_WIN
    return QStringLiteral("C:\\BackUp");
#else
    return QDir::homePath() + QStringLiteral("/BackUp");
#endif
}

TZidParams defaultParams(const std::function<int()> &random0to29)
{
    TZidParams p;
    p.OperationParams[opBackup] = {true, inWeekly, 4, 0.375};
    p.OperationParams[opPriceList] = {false, inWeekly, 0, 0.375};
    // The draw gives 0.40 for 0 and 0.69 for 29; dividing by 100.0 keeps the fraction that integer
    // division would lose. The value is drawn anew at each call, so it stays fixed between starts
    // only once writeParams has stored it.
    p.OperationParams[opCheckUpdate] = {true, inMonthly, 0, double(random0to29() + 40) / 100.0};
    p.OperationParams[opRestore] = {false, inDaily, -1, 0.0};
    p.BackupParam.BackupPath = defaultBackupPath();
    p.BackupParam.GBakPath = defaultGBakPath();
    p.UpdateServer = kDefaultUpdateServer;
    return p;
}

void readParams(TZidParams &p)
{
    platform::RegistryKey reg;
    // Each value on its own: one of another kind keeps only its own default.
    const auto readValue = [&reg](const QString &name, const auto &apply) {
        // The value is read before it is assigned, so an exception leaves the field as it was and
        // the remaining values are still read.
        try {
            if (reg.valueExists(name))
                apply(name);
        } catch (const platform::SettingsError &) {
        }
    };
    if (reg.openKeyReadOnly(platform::kZiduvodevKey)) {
        for (int op = opBackup; op <= opCheckUpdate; ++op) {
            const OperationNames n = namesOf(op);
            TOperationParam &o = p.OperationParams[size_t(op)];
            readValue(n.on, [&](const QString &v) { o.On = reg.readBool(v); });
            readValue(n.interval, [&](const QString &v) { o.Interval = qint8(reg.readInteger(v)); });
            readValue(n.key, [&](const QString &v) { o.Key = qint8(reg.readInteger(v)); });
            readValue(n.time, [&](const QString &v) {
                double t = 0;
                if (binaryToTime(reg.readBinary(v), t))
                    o.Time = t;
            });
        }
        const auto readText = [&](const QString &name, QString &target) {
            readValue(name, [&](const QString &v) { target = reg.readString(v); });
        };
        readText(QStringLiteral("BackupPath"), p.BackupParam.BackupPath);
        readText(QStringLiteral("BackupGBak"), p.BackupParam.GBakPath);
        readText(QStringLiteral("FTPHost"), p.FTPParam.fpHost);
        readText(QStringLiteral("FTPDir"), p.FTPParam.fpDir);
        readText(kUpdateServerValue, p.UpdateServer);
        readText(kVerifyPathValue, p.BackupParam.VerifyPath);
        readValue(kFtpTlsValue, [&](const QString &v) { p.FTPParam.fpTls = reg.readBool(v); });
        // Qt::ISODate also accepts the milliseconds that writeLogSeen stores. Text that is no date
        // gives an invalid mark, which unseenFailure takes as nothing seen yet.
        readValue(kLogSeenValue, [&](const QString &v) {
            p.LogSeen = QDateTime::fromString(reg.readString(v), Qt::ISODate);
        });
        readValue(kBackupKeepValue, [&](const QString &v) { p.BackupParam.KeepCopies = reg.readInteger(v); });
        readValue(kLastVerifiedValue, [&](const QString &v) {
            p.LastVerified = QDateTime::fromString(reg.readString(v), Qt::ISODate);
        });
        // The same object opens the Connect key next.
        reg.closeKey();
    }
    // An empty tool setting means the server's own tool.
    if (p.BackupParam.GBakPath.trimmed().isEmpty())
        p.BackupParam.GBakPath = defaultGBakPath();
    // Unlike the fields above, these do not keep an earlier value: after a second call on the same
    // structure, the database path and port are those of the Connect key or empty.
    p.BackupParam.RestoreBackupPath.clear();
    p.ConnectParam.cpPath.clear();
    p.ConnectParam.cpPort.clear();
    if (reg.openKeyReadOnly(platform::kConnectKey)) {
        readValue(QStringLiteral("Path"), [&](const QString &v) { p.ConnectParam.cpPath = reg.readString(v); });
        readValue(QStringLiteral("Port"), [&](const QString &v) { p.ConnectParam.cpPort = reg.readString(v).trimmed(); });
    }
}

// UpdateServer, VerifyPath and BackupKeep are read by readParams but not written here, so a value
// set in the store by other means survives a save. The two keys are written one after the other:
// if the Connect key cannot be opened, the values of the first key are already stored when the
// exception leaves.
void writeParams(const TZidParams &p)
{
    platform::RegistryKey reg;
    if (!reg.openKey(platform::kZiduvodevKey, true))
        throw platform::SettingsError(QStringLiteral("Cannot open ") + platform::kZiduvodevKey);
    for (int op = opBackup; op <= opCheckUpdate; ++op) {
        const OperationNames n = namesOf(op);
        const TOperationParam &o = p.OperationParams[size_t(op)];
        reg.writeBool(n.on, o.On);
        reg.writeInteger(n.interval, o.Interval);
        reg.writeInteger(n.key, o.Key);
        reg.writeBinary(n.time, timeToBinary(o.Time));
    }
    reg.writeString(QStringLiteral("BackupPath"), p.BackupParam.BackupPath);
    reg.writeString(QStringLiteral("BackupGBak"), p.BackupParam.GBakPath);
    reg.writeString(QStringLiteral("FTPHost"), p.FTPParam.fpHost);
    reg.writeString(QStringLiteral("FTPDir"), p.FTPParam.fpDir);
    reg.writeBool(kFtpTlsValue, p.FTPParam.fpTls);
    reg.closeKey();
    if (!reg.openKey(platform::kConnectKey, true))
        throw platform::SettingsError(QStringLiteral("Cannot open ") + platform::kConnectKey);
    reg.writeString(QStringLiteral("Path"), p.ConnectParam.cpPath);
}

// When openKey returns false the mark is dropped and the caller is not told, whereas writeParams
// throws.
void writeLastVerified(const QDateTime &when)
{
    platform::RegistryKey reg;
    if (reg.openKey(platform::kZiduvodevKey, true))
        reg.writeString(kLastVerifiedValue, when.toString(Qt::ISODate));
}

void writeLogSeen(const QDateTime &when)
{
    platform::RegistryKey reg;
    // Milliseconds matter because log entries carry them: a failure at 12:00:05.250 marked as
    // 12:00:05 would lie after the mark and count as unseen again.
    if (reg.openKey(platform::kZiduvodevKey, true))
        reg.writeString(kLogSeenValue, when.toString(Qt::ISODateWithMs));
}

// The path is separate from cp.cpPath, so a caller can name another database on the same server.
// The loopback address makes the client go through the server over TCP instead of opening the file
// itself.
QString databaseName(const TConnectParam &cp, const QString &path)
{
    return db::buildDatabaseName(QStringLiteral("127.0.0.1"), cp.cpPort, path);
}

// lc_ctype tells Firebird which character set the client exchanges text in. The list holds the
// password as plain text, so keep it out of logs and messages.
QStringList connectLines(const TConnectParam &cp)
{
    return {QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=") + cp.cpPass,
            QStringLiteral("lc_ctype=WIN1251")};
}

} // namespace velmar::ziduvodev
