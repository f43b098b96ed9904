#pragma once

#include <QString>
#include <stdexcept>
#include <vector>

namespace velmar::db {

// A failure reported by the database client, with its full message text
// (a PSQL exception's own text, "[[reason]]" included, arrives intact).
class DbError : public std::runtime_error {
public:
    DbError(const QString &message, long code = 0, const QString &sqlState = QString(),
            std::vector<long> codes = {}, long systemError = 0)
        : std::runtime_error(message.toStdString()), message_(message), code_(code), sqlState_(sqlState),
          codes_(codes.empty() && code != 0 ? std::vector<long>{code} : std::move(codes)),
          systemError_(systemError)
    {
    }
    const QString &message() const { return message_; }
    long code() const { return code_; } // the Firebird error code (isc_…), 0 when none
    const QString &sqlState() const { return sqlState_; }
    // Every Firebird error code of the status, in order (the first is code()).
    const std::vector<long> &codes() const { return codes_; }
    // The operating system's error number the status carries (errno, or a
    // Windows error code), 0 when none.
    long systemError() const { return systemError_; }

private:
    QString message_;
    long code_;
    QString sqlState_;
    std::vector<long> codes_;
    long systemError_;
};

// Lock conflict or update conflict with a concurrent transaction.
class LockConflictError : public DbError {
public:
    using DbError::DbError;
};

// The connection to the server is gone (network error, server shut down).
class ConnectionLostError : public DbError {
public:
    using DbError::DbError;
};

// A value that cannot be converted exactly: a character the connection's
// character set cannot hold, a number out of range, a malformed text.
class ConversionError : public DbError {
public:
    using DbError::DbError;
};

// Misuse of the layer: unknown parameter or column name, no open transaction.
class UsageError : public DbError {
public:
    using DbError::DbError;
};

} // namespace velmar::db
