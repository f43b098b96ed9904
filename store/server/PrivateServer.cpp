/*
 * Builds a self-contained Firebird root folder and controls the server process that runs from it.
 * The state shared between calls, and between programs, is the server.env file in that root:
 * start() writes it, while running() and stop() read it back to find the process. start() clears
 * the previous server, picks port and password, prepares the folder, launches the server detached
 * and polls its port. SQL goes through the isql tool as a child process, directly on the security
 * database file before the server exists and over the loopback port afterwards. Failures surface
 * as ServerError.
 */
#include "PrivateServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace velmar::fbserver {

namespace {

const QString kFirebirdLib = QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0");
const QString kFirebirdEtc = QStringLiteral("/etc/firebird/3.0");
const QString kServerBinary = QStringLiteral("/usr/sbin/firebird");
const QString kIsql = QStringLiteral("/usr/bin/isql-fb");

QString envFile(const QString &root) { return QDir(root).filePath(QStringLiteral("server.env")); }

void copyFile(const QString &from, const QString &to)
{
    // QFile::copy refuses to overwrite, so a copy from an earlier run has to go first. The result
    // is ignored because on a first run there is nothing to remove.
    QFile::remove(to);
    if (!QFile::copy(from, to))
        throw ServerError(QStringLiteral("cannot copy %1 to %2").arg(from, to));
}

void link(const QString &target, const QString &name)
{
    // This removes the old link itself, not what it points to; QFile::link would fail on an
    // existing name.
    QFile::remove(name);
    if (!QFile::link(target, name))
        throw ServerError(QStringLiteral("cannot link %1 to %2").arg(name, target));
}

void writeText(const QString &path, const QByteArray &text, bool secret = false)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw ServerError(QStringLiteral("cannot write %1").arg(path));
    // Opening has already created the file, but nothing is in it yet. Narrowing the permissions
    // before the write keeps the password from landing in a file that still has the default ones.
    if (secret)
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    f.write(text);
}

int freePort()
{
    // Port 0 lets the system choose. The probe closes when the function returns, which frees the
    // port for the server to bind.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        throw ServerError(QStringLiteral("no free loopback port"));
    return probe.serverPort();
}

QString randomPassword()
{
    // Characters that are easily confused (I, O, l, o, 0, 1) are left out. 56 remain; sizeof gives
    // 57 with the terminating zero, so the - 1 keeps the index within 0 to 55.
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz23456789";
    QString pw;
    // 15 characters: what the administration tool's password box holds.
    for (int i = 0; i < 15; ++i)
        pw += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof alphabet) - 1)]);
    return pw;
}

// Signal 0 delivers nothing and only tests whether the process can be signalled. The pid > 0 guard
// matters because kill() takes zero and negative values as process groups; it also makes a record
// without a pid count as dead.
bool processAlive(qint64 pid) { return pid > 0 && ::kill(pid_t(pid), 0) == 0; }

// start() uses this in both directions: before the launch a connection means the port is taken,
// after it that the server is ready. Each try waits at most 200 ms.
bool listening(int port)
{
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, quint16(port));
    return s.waitForConnected(200);
}

// FIREBIRD makes both isql and the server take their configuration from the private root.
// Inherited ISC_ credentials are dropped so that the caller's environment can't decide who logs
// in.
QProcessEnvironment serverEnvironment(const QString &root)
{
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FIREBIRD"), root);
    env.insert(QStringLiteral("FIREBIRD_LOCK"), QDir(root).filePath(QStringLiteral("lock")));
    env.insert(QStringLiteral("FIREBIRD_TMP"), QDir(root).filePath(QStringLiteral("tmp")));
    env.remove(QStringLiteral("ISC_USER"));
    env.remove(QStringLiteral("ISC_PASSWORD"));
    return env;
}

// Runs a program to its end with `input` on its standard input and returns its output. Error text
// is merged into that output, so it also reaches the ServerError thrown on a crash or a non-zero
// exit code.
QByteArray runProcess(const QString &program, const QStringList &args, const QProcessEnvironment &env,
                      const QByteArray &input, int timeoutMs = 120000)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted())
        throw ServerError(QStringLiteral("cannot start %1").arg(program));
    p.write(input);
    // Closing the channel gives the child an end of file; without it, a program that reads until
    // its input ends would wait until the timeout.
    p.closeWriteChannel();
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        throw ServerError(QStringLiteral("%1 did not finish").arg(program));
    }
    const QByteArray out = p.readAll();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw ServerError(QStringLiteral("%1 failed: %2").arg(program, QString::fromUtf8(out)));
    return out;
}

// Fills the root so that Firebird can run from it, and is repeatable over an existing one. Folders
// come before the files copied into them, and the configuration before isql, which reads it. The
// server must not be running, since isql opens the security database file itself.
void prepareRoot(const QString &root, int port, const QString &password)
{
    QDir dir(root);
    for (const char *sub : {"intl", "lock", "tmp"})
        dir.mkpath(QLatin1String(sub));
    for (const char *name : {"UDF", "firebird.msg", "lib", "plugins", "include"})
        link(QDir(kFirebirdLib).filePath(QLatin1String(name)), dir.filePath(QLatin1String(name)));
    copyFile(kFirebirdEtc + QStringLiteral("/plugins.conf"), dir.filePath(QStringLiteral("plugins.conf")));
    copyFile(kFirebirdEtc + QStringLiteral("/fbtrace.conf"), dir.filePath(QStringLiteral("fbtrace.conf")));
    // A symlinked intl folder leaves WIN1251 undefined; the module must be a real copy.
    copyFile(kFirebirdLib + QStringLiteral("/intl/libfbintl.so"), dir.filePath(QStringLiteral("intl/libfbintl.so")));
    copyFile(kFirebirdEtc + QStringLiteral("/fbintl.conf"), dir.filePath(QStringLiteral("intl/fbintl.conf")));

    const QString security = dir.filePath(QStringLiteral("security3.fdb"));
    // %1 occurs twice, so the port also makes the IPC name distinct: port 3051 gives velmar_3051.
    writeText(dir.filePath(QStringLiteral("firebird.conf")),
              QStringLiteral("RemoteServicePort = %1\n"
                             "RemoteBindAddress = 127.0.0.1\n"
                             "SecurityDatabase = %2\n"
                             "IpcName = velmar_%1\n"
                             "GuardianOption = 0\n")
                  .arg(port)
                  .arg(security)
                  .toUtf8());
    writeText(dir.filePath(QStringLiteral("databases.conf")),
              QStringLiteral("security.db = %1\n{\n  RemoteAccess = false\n}\n").arg(security).toUtf8());

    // The accounts made on an earlier run (the demo's shop users) live in the
    // security database, so it is kept; only SYSDBA gets this run's password.
    QString script;
    // Both scripts name the database by plain path without a host, so isql needs neither a
    // listening server nor a password here. The two-argument arg() fills both places at once, so a
    // % in the path or password isn't taken for a placeholder.
    if (QFile::exists(security))
        script = QStringLiteral("connect '%1';\ncreate or alter user SYSDBA password '%2';\ncommit;\nquit;\n")
                     .arg(quoteLiteral(security), quoteLiteral(password));
    else
        script = QStringLiteral("create database '%1';\ncreate user SYSDBA password '%2';\ncommit;\nquit;\n")
                     .arg(quoteLiteral(security), quoteLiteral(password));
    runProcess(kIsql, {QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-q")},
               serverEnvironment(root), script.toUtf8());
}

void writeInfo(const ServerInfo &info)
{
    writeText(envFile(info.root),
              QStringLiteral("root=%1\nport=%2\npassword=%3\npid=%4\n")
                  .arg(info.root)
                  .arg(info.port)
                  .arg(info.password)
                  .arg(info.pid)
                  .toUtf8(),
              true);
}

// Returns nothing when the file can't be opened. Keys that are missing keep their defaults, so an
// incomplete record has pid 0 and is treated as not running.
std::optional<ServerInfo> readInfo(const QString &root)
{
    QFile f(envFile(root));
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    ServerInfo info;
    for (const QByteArray &raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw);
        // Only the first = separates, so password=a=b yields the value a=b. Lines without one,
        // such as the empty piece after the last newline, are skipped.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = line.left(eq), value = line.mid(eq + 1);
        if (key == QLatin1String("root"))
            info.root = value;
        else if (key == QLatin1String("port"))
            info.port = value.toInt();
        else if (key == QLatin1String("password"))
            info.password = value;
        else if (key == QLatin1String("pid"))
            info.pid = value.toLongLong();
    }
    return info;
}

} // namespace

QString ServerInfo::databaseName(const QString &path) const
{
    // The path is filled in last, so percent signs in it stay as they are.
    return QStringLiteral("%1/%2:%3").arg(host()).arg(port).arg(path);
}

bool isValidLogin(const QString &login)
{
    // The pattern is compiled once. It rejects an empty text as well as one of 32 characters.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_]{1,31}$"));
    return re.match(login).hasMatch();
}

QString quoteLiteral(const QString &text)
{
    // O'Neil becomes O''Neil. The surrounding quotes are left to the caller.
    QString t = text;
    return t.replace(QLatin1Char('\''), QStringLiteral("''"));
}

ServerInfo start(const StartOptions &options)
{
    if (options.root.isEmpty())
        throw ServerError(QStringLiteral("no root folder given"));
    ServerInfo info;
    // Made absolute because the path ends up in the configuration and the server runs with another
    // working directory.
    info.root = QFileInfo(options.root).absoluteFilePath();
    // Has to come before prepareRoot(), which rewrites the configuration and opens the security
    // database the old server would be using.
    stop(info.root);
    // Databases of an earlier run's tests are of no use to this one.
    QDir(QDir(info.root).filePath(QStringLiteral("scratch"))).removeRecursively();
    QDir().mkpath(info.root);
    info.port = options.port ? options.port : freePort();
    // Without this check, the wait loop below could take a foreign server on the port for ours. It
    // runs before prepareRoot(), so a busy port leaves the configuration untouched.
    if (listening(info.port))
        throw ServerError(QStringLiteral("port %1 is already in use").arg(info.port));
    info.password = options.sysdbaPassword.isEmpty() ? randomPassword() : options.sysdbaPassword;
    prepareRoot(info.root, info.port, info.password);

    QProcess server;
    server.setProgram(kServerBinary);
    server.setProcessEnvironment(serverEnvironment(info.root));
    server.setWorkingDirectory(info.root);
    server.setStandardInputFile(QProcess::nullDevice());
    server.setStandardOutputFile(QDir(info.root).filePath(QStringLiteral("server.log")));
    // Standard output truncates the log at each start; errors append to the same file instead of
    // cutting it again.
    server.setStandardErrorFile(QDir(info.root).filePath(QStringLiteral("server.log")), QIODevice::Append);
    // Detached, so the server outlives both this object and the calling program; from here on the
    // pid is the only handle on it.
    if (!server.startDetached(&info.pid))
        throw ServerError(QStringLiteral("cannot start %1").arg(kServerBinary));
    // Written before the wait, because stop() in the failure branch finds the process through this
    // file.
    writeInfo(info);

    QElapsedTimer timer;
    timer.start();
    while (!listening(info.port)) {
        // Gives up at once when the process has died, otherwise after 20 seconds.
        if (!processAlive(info.pid) || timer.elapsed() > 20000) {
            stop(info.root);
            throw ServerError(QStringLiteral("the Firebird server did not start; see %1/server.log").arg(info.root));
        }
        QThread::msleep(50);
    }
    return info;
}

// Looks only at the recorded process, not at its port, and leaves a stale record in place.
std::optional<ServerInfo> running(const QString &root)
{
    auto info = readInfo(QFileInfo(root).absoluteFilePath());
    if (!info || !processAlive(info->pid))
        return std::nullopt;
    return info;
}

void stop(const QString &root)
{
    auto info = readInfo(QFileInfo(root).absoluteFilePath());
    if (!info)
        return;
    // Asks for an orderly shutdown first and forces it only after 10 seconds. The record is
    // removed afterwards even if the process was already gone.
    if (processAlive(info->pid)) {
        ::kill(pid_t(info->pid), SIGTERM);
        QElapsedTimer timer;
        timer.start();
        while (processAlive(info->pid) && timer.elapsed() < 10000)
            QThread::msleep(50);
        if (processAlive(info->pid))
            ::kill(pid_t(info->pid), SIGKILL);
    }
    QFile::remove(envFile(info->root));
}

std::optional<ServerInfo> testServer()
{
    const QString root = qEnvironmentVariable("VELMAR_TEST_SERVER_ROOT");
    // An unset variable and an empty one both mean that there is no test server.
    if (root.isEmpty())
        return std::nullopt;
    return running(root);
}

QString runIsql(const ServerInfo &server, const QString &database, const QByteArray &script)
{
    auto env = QProcessEnvironment::systemEnvironment();
    // The password travels in the environment rather than in the arguments, where process listings
    // would show it.
    env.insert(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"));
    env.insert(QStringLiteral("ISC_PASSWORD"), server.password);
    // -bail stops at the first failing statement with an error exit, which runProcess() turns into
    // a ServerError. The character set matches the UTF-8 scripts.
    QStringList args{QStringLiteral("-q"), QStringLiteral("-bail"), QStringLiteral("-ch"), QStringLiteral("UTF8")};
    // With an empty name isql starts unconnected, and the script has to connect by itself.
    if (!database.isEmpty())
        args << server.databaseName(database);
    return QString::fromUtf8(runProcess(kIsql, args, env, script));
}

void createUser(const ServerInfo &server, const QString &database, const QString &login,
                const QString &password, const QString &role)
{
    // Login and role enter the SQL as bare names, where quoting a literal can't help, so they are
    // checked instead. The password is a literal: it's becomes 'it''s'.
    if (!isValidLogin(login) || (!role.isEmpty() && !isValidLogin(role)))
        throw ServerError(QStringLiteral("a login may hold only Latin letters, digits and _"));
    QString script = QStringLiteral("create or alter user %1 password '%2';\n").arg(login, quoteLiteral(password));
    if (!role.isEmpty())
        script += QStringLiteral("grant %1 to %2;\n").arg(role, login);
    script += QStringLiteral("commit;\n");
    runIsql(server, database, script.toUtf8());
}

} // namespace velmar::fbserver
