#pragma once

#include "database/Errors.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace velmar::db {

class Transaction;
struct DatabasePrivate;

// One connection. The name is "host[/port]:path", or a plain path for
// embedded use. Parameter lines are "name=value" as the client library's
// connection parameters: "user_name=", "password=", "lc_ctype=", "sql_role_name=",
// also "connect_timeout=" (seconds); an unknown line is a UsageError naming it.
// Text is converted between the program and the "lc_ctype=" character set
// (NONE when absent). Not thread-safe: use it from one thread.
//
// A failure that means the server is gone (network error, shutdown) throws
// ConnectionLostError, gives the connection up (connected() turns false, every
// transaction and query is ended without calling the server) and emits
// connectionLost() from the event loop. A refused connect() is a plain DbError.
class Database : public QObject {
    Q_OBJECT
public:
    explicit Database(QObject *parent = nullptr);
    ~Database() override;

    void setDatabaseName(const QString &name);
    QString databaseName() const;
    void setParams(const QStringList &lines);
    QStringList params() const;
    // The value of one parameter line ("user_name" -> "SELLER"), empty when absent.
    QString param(const QString &name) const;

    // Creates the database file named by databaseName() with these parameter
    // lines and leaves it connected. The default character set is a line
    // "set_db_charset=WIN1251"; the page size "page_size=8192" (both are
    // ignored by connect()).
    void create();
    void connect();    // throws DbError; does nothing when connected
    // Connects when needed and drops the database file through the server, which
    // refuses while another connection is attached (DbError; still connected then).
    void dropDatabase();
    void disconnect(); // rolls back open transactions, frees statements; never throws
    bool connected() const;
    // Asks the server; false (and the connection is given up) when it is gone.
    bool ping();

    // Prepares done on this connection so far (the statement cache's test hook).
    int prepareCount() const;

    DatabasePrivate *d() const { return d_.get(); }

Q_SIGNALS:
    void connectionLost();

private:
    std::unique_ptr<DatabasePrivate> d_;
};

// For a program that handles SIGINT and SIGTERM itself. The client library
// takes both signals at its first call into the server (its answer closes every
// connection of the process and leaves the program running); from now on that
// answer is refused, and `reinstall` runs after every attempt to connect, so
// the program can put its own handlers back on top. An empty function returns
// the signals to the client library's care (for the connections to come).
void programHandlesTerminationSignals(std::function<void()> reinstall);

// host, then "/" and the port when the port is not empty, then ":" and the path
// ("server/3050:D:\Base\STORE.FDB", "server:/db.fdb", ":" for all empty).
QString buildDatabaseName(const QString &host, const QString &port, const QString &path);

} // namespace velmar::db
