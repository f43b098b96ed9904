/*
 * Compares connection settings by reducing host, port and path to normalised keys, and words them
 * for display. The keys serve comparison only; the display functions show the trimmed text as
 * entered.
 */
#include "warden/ConnectParam.h"

#include <QDir>
#include <QRegularExpression>

namespace velmar::warden {

namespace {

QString hostKey(const QString &host)
{
    const QString h = host.trimmed().toLower();
    if (h.isEmpty() || h == QLatin1String("localhost") || h == QLatin1String("127.0.0.1") ||
        h == QLatin1String("::1"))
        return QStringLiteral("localhost");
    // Names are not resolved, so a host name and its IP address count as different servers.
    return h;
}

QString portKey(const QString &port)
{
    const QString p = port.trimmed();
    return p.isEmpty() ? QStringLiteral("3050") : p;
}

QString pathKey(const QString &path)
{
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    QString p = path.trimmed();
    // Decided before the backslashes are replaced, since they are part of the evidence. For
    // example, D:\Base\..\STORE.FDB becomes d:/store.fdb.
    const bool windows = p.contains(QLatin1Char('\\')) || drive.match(p).hasMatch();
    p = QDir::cleanPath(QString(p).replace(QLatin1Char('\\'), QLatin1Char('/')));
    return windows ? p.toLower() : p;
}

} // namespace

bool sameDatabase(const TConnectParam &a, const TConnectParam &b)
{
    // Without this, two empty paths on one server would compare equal.
    if (a.cpPath.trimmed().isEmpty() || b.cpPath.trimmed().isEmpty())
        return false;
    return hostKey(a.cpHost) == hostKey(b.cpHost) && portKey(a.cpPort) == portKey(b.cpPort) &&
           pathKey(a.cpPath) == pathKey(b.cpPath);
}

QString serverText(const TConnectParam &p)
{
    const QString host = p.cpHost.trimmed();
    const QString port = p.cpPort.trimmed();
    if (host.isEmpty())
        return QStringLiteral("этот компьютер");
    return port.isEmpty() ? host : host + QLatin1Char('/') + port;
}

QString databaseText(const TConnectParam &p)
{
    const QString path = p.cpPath.trimmed();
    if (path.isEmpty())
        return QStringLiteral("не указана");
    return path + QStringLiteral(", сервер ") + serverText(p);
}

} // namespace velmar::warden
