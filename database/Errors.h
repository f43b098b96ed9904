#pragma once

#include <QString>
#include <stdexcept>

namespace velmar::db {

// A failure reported by the database client, with its full message text
// (a PSQL exception's own text, "[[reason]]" included, arrives intact).
class DbError : public std::runtime_error {
public:
    DbError(const QString &message, long code = 0, const QString &sqlState = QString())
        : std::runtime_error(message.toStdString()), message_(message), code_(code), sqlState_(sqlState)
    {
    }
    const QString &message() const { return message_; }
    long code() const { return code_; } // the Firebird error code (isc_…), 0 when none
    const QString &sqlState() const { return sqlState_; }

private:
    QString message_;
    long code_;
    QString sqlState_;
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
