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

OperationNames namesOf(int op)
{
    static const char *const stems[] = {"Backup", "PriceList", "CheckUpd"};
    const QString stem = QString::fromLatin1(stems[op]);
    return {stem + QStringLiteral("On"), stem + QStringLiteral("Interval"), stem + QStringLiteral("Key"),
            stem + QStringLiteral("Time")};
}

QByteArray timeToBinary(double value)
{
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    QByteArray bytes(8, '\0');
    qToLittleEndian(bits, bytes.data());
    return bytes;
}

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
    if (reg.openKeyReadOnly(platform::kZiduvodevKey)) {
        for (int op = opBackup; op <= opCheckUpdate; ++op) {
            const OperationNames n = namesOf(op);
            TOperationParam &o = p.OperationParams[size_t(op)];
            try {
                if (reg.valueExists(n.on))
                    o.On = reg.readBool(n.on);
                if (reg.valueExists(n.interval))
                    o.Interval = qint8(reg.readInteger(n.interval));
                if (reg.valueExists(n.key))
                    o.Key = qint8(reg.readInteger(n.key));
                double t = 0;
                if (reg.valueExists(n.time) && binaryToTime(reg.readBinary(n.time), t))
                    o.Time = t;
            } catch (const platform::SettingsError &) {
                // a value of another type keeps its default
            }
        }
        try {
            if (reg.valueExists(QStringLiteral("BackupPath")))
                p.BackupParam.BackupPath = reg.readString(QStringLiteral("BackupPath"));
            if (reg.valueExists(QStringLiteral("BackupGBak")))
                p.BackupParam.GBakPath = reg.readString(QStringLiteral("BackupGBak"));
            if (reg.valueExists(QStringLiteral("FTPHost")))
                p.FTPParam.fpHost = reg.readString(QStringLiteral("FTPHost"));
            if (reg.valueExists(QStringLiteral("FTPDir")))
                p.FTPParam.fpDir = reg.readString(QStringLiteral("FTPDir"));
            if (reg.valueExists(kBackupKeepValue))
                p.BackupParam.KeepCopies = reg.readInteger(kBackupKeepValue);
            if (reg.valueExists(kUpdateServerValue))
                p.UpdateServer = reg.readString(kUpdateServerValue);
            if (reg.valueExists(kLastVerifiedValue))
                p.LastVerified = QDateTime::fromString(reg.readString(kLastVerifiedValue), Qt::ISODate);
        } catch (const platform::SettingsError &) {
        }
        reg.closeKey();
    }
    // An empty tool setting means the server's own tool.
    if (p.BackupParam.GBakPath.trimmed().isEmpty())
        p.BackupParam.GBakPath = defaultGBakPath();
    p.BackupParam.RestoreBackupPath.clear();
    p.ConnectParam.cpPath.clear();
    p.ConnectParam.cpPort.clear();
    if (reg.openKeyReadOnly(platform::kConnectKey)) {
        try {
            p.ConnectParam.cpPath = reg.readString(QStringLiteral("Path"));
            p.ConnectParam.cpPort = reg.readString(QStringLiteral("Port")).trimmed();
        } catch (const platform::SettingsError &) {
        }
    }
}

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
    reg.closeKey();
    if (!reg.openKey(platform::kConnectKey, true))
        throw platform::SettingsError(QStringLiteral("Cannot open ") + platform::kConnectKey);
    reg.writeString(QStringLiteral("Path"), p.ConnectParam.cpPath);
}

void writeLastVerified(const QDateTime &when)
{
    platform::RegistryKey reg;
    if (reg.openKey(platform::kZiduvodevKey, true))
        reg.writeString(kLastVerifiedValue, when.toString(Qt::ISODate));
}

QString databaseName(const TConnectParam &cp, const QString &path)
{
    return db::buildDatabaseName(QStringLiteral("127.0.0.1"), cp.cpPort, path);
}

QStringList connectLines(const TConnectParam &cp)
{
    return {QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=") + cp.cpPass,
            QStringLiteral("lc_ctype=WIN1251")};
}

} // namespace velmar::ziduvodev
