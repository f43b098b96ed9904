#include "database/ConnectFailure.h"

#include <ibase.h>

#include <algorithm>
#include <cerrno>
#include <initializer_list>

namespace velmar::db {

namespace {

// Windows error numbers the server or the client report on that system.
constexpr long kWinFileNotFound = 2, kWinPathNotFound = 3, kWsaTimedOut = 10060, kWsaConnRefused = 10061,
               kWsaNetUnreach = 10051, kWsaHostUnreach = 10065;

} // namespace

ConnectFailure connectFailureOf(const DbError &error)
{
    const std::vector<long> &codes = error.codes();
    const auto has = [&](std::initializer_list<ISC_STATUS> any) {
        return std::any_of(codes.begin(), codes.end(), [&](long c) {
            return std::find(any.begin(), any.end(), ISC_STATUS(c)) != any.end();
        });
    };
    const long os = error.systemError();
    if (has({isc_login}))
        return ConnectFailure::WrongLogin;
    if (has({isc_net_lookup_err, isc_host_unknown}))
        return ConnectFailure::UnknownHost;
    if (has({isc_network_error, isc_connect_reject})) {
        // A remote server passes its system errors on as text only, and the client's own
        // failure to connect often carries no number at all.
        if (os == ECONNREFUSED || os == kWsaConnRefused)
            return ConnectFailure::NoServer;
        if (os == ENETUNREACH || os == EHOSTUNREACH || os == ETIMEDOUT || os == kWsaNetUnreach ||
            os == kWsaHostUnreach || os == kWsaTimedOut)
            return ConnectFailure::Network;
        return ConnectFailure::NoAnswer;
    }
    if (has({isc_shutdown}))
        return ConnectFailure::ShutDown;
    if (has({isc_bad_db_format}))
        return ConnectFailure::NotADatabase;
    if (has({isc_io_error})) {
        // A failed open is most often a wrong path; a remote server's reason comes as text
        // only, so a number is there to tell otherwise only when the client opened the file.
        const bool missing = os == 0 || os == ENOENT || os == ENOTDIR || os == kWinFileNotFound ||
                             os == kWinPathNotFound;
        return has({isc_io_open_err}) && missing ? ConnectFailure::NoDatabaseFile
                                                 : ConnectFailure::FileNotOpened;
    }
    return ConnectFailure::Other;
}

QString connectFailureText(ConnectFailure failure)
{
    switch (failure) {
    case ConnectFailure::WrongLogin:
        return QStringLiteral("Неверный логин или пароль.");
    case ConnectFailure::NoServer:
        return QStringLiteral("Сервер базы данных не запущен или не принимает подключения на этом порту.");
    case ConnectFailure::UnknownHost:
        return QStringLiteral("Сервер с таким сетевым адресом не найден.");
    case ConnectFailure::Network:
        return QStringLiteral("Нет связи с сервером: проверьте сеть и сетевой адрес.");
    case ConnectFailure::NoAnswer:
        return QStringLiteral("Сервер базы данных не отвечает: он не запущен, неверно указаны адрес или порт, "
                              "или нет связи по сети.");
    case ConnectFailure::NoDatabaseFile:
        return QStringLiteral("Файл базы данных не найден на сервере: проверьте путь.");
    case ConnectFailure::FileNotOpened:
        return QStringLiteral("Сервер не может открыть файл базы данных.");
    case ConnectFailure::NotADatabase:
        return QStringLiteral("Указанный файл не является базой данных.");
    case ConnectFailure::ShutDown:
        return QStringLiteral("База данных закрыта для обслуживания.");
    case ConnectFailure::Other:
        break;
    }
    return QString();
}

} // namespace velmar::db
