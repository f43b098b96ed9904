// What a refused connection means, by the client library's codes (Firebird's
// isc_* numbers) and the system's error number where there is one (Linux or
// Windows numbers).
#include "database/ConnectFailure.h"

#include <cerrno>
#include <gtest/gtest.h>

using namespace velmar::db;

namespace {

// Written out as numbers, so the test builds without the header of the client library.
constexpr long kLogin = 335544472, kNetworkError = 335544721, kNetConnectErr = 335544722,
               kNetLookupErr = 335544704, kIoError = 335544344, kIoOpenErr = 335544734, kShutdown = 335544528,
               kBadDbFormat = 335544323, kLockConflict = 335544345, kConnectReject = 335544421;

TEST(ConnectFailure, CodesAndSystemErrorsTellTheKind)
{
    // Five rows share the same two network codes, so there the system's number decides:
    // ECONNREFUSED or 10061 means no server, ENETUNREACH or 10060 a network fault, and 0 no
    // answer. For the file codes, ENOENT, 3 and also 0 mean a missing file, while EACCES means a
    // file that could not be opened. The other kinds are told by the codes alone.
    const struct {
        const char *label;
        std::vector<long> codes;
        long os;
        ConnectFailure expected;
    } cases[] = {
        {"wrong login", {kLogin}, 0, ConnectFailure::WrongLogin},
        {"refused, Linux", {kNetworkError, kNetConnectErr}, ECONNREFUSED, ConnectFailure::NoServer},
        {"refused, Windows", {kNetworkError, kNetConnectErr}, 10061, ConnectFailure::NoServer},
        {"unreachable", {kNetworkError, kNetConnectErr}, ENETUNREACH, ConnectFailure::Network},
        {"timed out, Windows", {kNetworkError, kNetConnectErr}, 10060, ConnectFailure::Network},
        {"no reason given", {kNetworkError, kNetConnectErr}, 0, ConnectFailure::NoAnswer},
        {"not a Firebird server", {kConnectReject}, 0, ConnectFailure::NoAnswer},
        {"no such host", {kNetworkError, kNetLookupErr}, 0, ConnectFailure::UnknownHost},
        {"missing file, Linux", {kIoError, kIoOpenErr}, ENOENT, ConnectFailure::NoDatabaseFile},
        {"missing file, remote server", {kIoError, kIoOpenErr}, 0, ConnectFailure::NoDatabaseFile},
        {"missing path, Windows", {kIoError, kIoOpenErr}, 3, ConnectFailure::NoDatabaseFile},
        {"no rights on the file", {kIoError, kIoOpenErr}, EACCES, ConnectFailure::FileNotOpened},
        {"not a database", {kBadDbFormat}, 0, ConnectFailure::NotADatabase},
        {"shut down", {kShutdown}, 0, ConnectFailure::ShutDown},
        {"anything else", {kLockConflict}, 0, ConnectFailure::Other},
        {"no codes", {}, 0, ConnectFailure::Other},
    };
    for (const auto &c : cases) {
        // The first code doubles as the main one. An empty list has no front(), so 0 is passed for
        // it.
        const DbError e(QStringLiteral("server text"), c.codes.empty() ? 0 : c.codes.front(), QString(), c.codes,
                        c.os);
        EXPECT_EQ(connectFailureOf(e), c.expected) << c.label;
        // Works in both directions: each named kind must have a text for the user, and Other must
        // have none.
        EXPECT_EQ(connectFailureText(c.expected).isEmpty(), c.expected == ConnectFailure::Other) << c.label;
    }
}

} // namespace
