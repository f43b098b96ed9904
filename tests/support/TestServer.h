#pragma once

#include "database/Database.h"
#include "database/Query.h"
#include "store/server/PrivateServer.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace velmar::test {

// The private server of this test run (started by the fbserver fixture).
// Throws when it is not running, so a test fails with a clear message.
const fbserver::ServerInfo &server();

// A new, unique database file path on the server (under its root).
QString scratchPath(const QString &stem);

// Parameter lines for SYSDBA of the private server.
QStringList sysdbaParams(const QString &charset = QStringLiteral("WIN1251"));

// Creates an empty database (default character set WIN1251) and returns it
// connected as SYSDBA; its file path goes to *path when given.
std::unique_ptr<db::Database> createEmptyDatabase(QString *path = nullptr);

// Runs one statement in a transaction of its own and commits it.
void execute(db::Database &db, const QString &sql);
// Runs one statement with named parameters in its own committed transaction:
// the rows of a select, or the outputs of an execute as one row.
db::ResultSet run(db::Database &db, const QString &sql,
                  const std::vector<std::pair<QString, db::Value>> &params = {});

// A connection to `path` on the private server with the given lines.
std::unique_ptr<db::Database> connectTo(const QString &path, const QStringList &params);
// Connects a database object the caller owns.
void connect(db::Database &db, const QString &path, const QStringList &params);

} // namespace velmar::test
