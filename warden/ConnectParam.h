#pragma once

#include <QString>

namespace velmar::warden {

// The connection settings Warden shares with the client's sign-in; its
// login is always the server's administrator.
struct TConnectParam {
    QString cpHost;
    QString cpPort;
    QString cpPath;
    QString cpLogin = QStringLiteral("SYSDBA");
};

// Whether two settings lead to the same database file. This computer answers
// to "", "localhost", "127.0.0.1" and "::1", other hosts compare without case;
// an empty port is 3050; paths compare cleaned, a Windows path (drive letter
// or backslash) without case. An empty path is no database.
bool sameDatabase(const TConnectParam &a, const TConnectParam &b);
// "server/3050", "server", or "этот компьютер" without a host.
QString serverText(const TConnectParam &p);
// "D:\Base\STORE.FDB, сервер server/3050"; "не указана" without a path.
QString databaseText(const TConnectParam &p);

} // namespace velmar::warden
