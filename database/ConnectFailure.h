#pragma once

#include "database/Errors.h"

#include <QString>

namespace velmar::db {

// Why the server could not be reached or refused a connection, told by the
// client library's error codes (never by its English wording).
enum class ConnectFailure {
    Other,          // none of the below: only the client's own text says what happened
    WrongLogin,     // login or password not accepted
    NoServer,       // the machine refuses: no server listens on that port
    UnknownHost,    // the server's name cannot be resolved
    Network,        // the machine cannot be reached (network down, unreachable, timed out)
    NoAnswer,       // no server answered, and the client does not say why (it often does not)
    NoDatabaseFile, // the server has no file at that path
    FileNotOpened,  // the file is there but the server cannot open it (rights, locks)
    NotADatabase,   // the file is not a database of this server
    ShutDown,       // the database is shut down for maintenance
};

ConnectFailure connectFailureOf(const DbError &error);
// A short Russian sentence for the user; empty for ConnectFailure::Other.
QString connectFailureText(ConnectFailure failure);

} // namespace velmar::db
