#pragma once

#include <QString>
#include <optional>

namespace velmar::fbserver {

// A Firebird server of our own: its root folder holds the configuration, the
// security database and the lock files, so it never meets a system instance.
struct ServerInfo {
    QString root;
    int port = 0;
    QString password; // SYSDBA of this private instance only
    qint64 pid = 0;

    QString host() const { return QStringLiteral("127.0.0.1"); }
    // "127.0.0.1/<port>:<path>"
    QString databaseName(const QString &path) const;
};

struct StartOptions {
    QString root;
    int port = 0;             // 0: pick a free loopback port
    QString sysdbaPassword;   // empty: generate one
};

class ServerError : public std::exception {
public:
    explicit ServerError(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}
    const char *what() const noexcept override { return utf8_.constData(); }
    const QString &message() const { return message_; }

private:
    QString message_;
    QByteArray utf8_;
};

// Starts a server (stopping one left over in the same root first) and waits
// until it listens. The info is also written to <root>/server.env (mode 0600).
ServerInfo start(const StartOptions &options);

// Stops the server recorded in <root>; does nothing when none runs.
void stop(const QString &root);

// The server recorded in <root>, if its process is alive.
std::optional<ServerInfo> running(const QString &root);

// Reads the server of the test run: $VELMAR_TEST_SERVER_ROOT.
std::optional<ServerInfo> testServer();

// Creates or changes a server account through a connection to the database,
// and grants it the role of that database when one is given.
// Login and role are limited to Latin letters, digits and "_".
void createUser(const ServerInfo &server, const QString &database, const QString &login,
                const QString &password, const QString &role = QString());

// Runs an SQL script through isql-fb connected to the private server as SYSDBA.
QString runIsql(const ServerInfo &server, const QString &database, const QByteArray &script);

bool isValidLogin(const QString &login);
// Doubles single quotes so the text can stand inside an SQL string literal.
QString quoteLiteral(const QString &text);

} // namespace velmar::fbserver
