// velmar-fbserver: start and stop the private Firebird server used by the
// demo, the tests and the benchmarks.
#include "store/server/PrivateServer.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

using namespace velmar::fbserver;

// Exit code 2 marks a wrong call, apart from the 1 used for failures and for a status without a
// running server.
static int usage()
{
    std::fputs("usage: velmar-fbserver start --root DIR [--port P] [--password W]\n"
               "       velmar-fbserver stop --root DIR\n"
               "       velmar-fbserver status --root DIR\n",
               stderr);
    return 2;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString command = args.takeFirst();
    StartOptions options;
    // Options are read as key and value pairs. The bound i + 1 keeps args[i + 1] valid, so a
    // trailing key without a value is not looked at here; the odd count below catches it. With
    // only --root given, the loop doesn't run and the usage text appears.
    for (qsizetype i = 0; i + 1 < args.size(); i += 2) {
        const QString &key = args[i], &value = args[i + 1];
        if (key == QLatin1String("--root"))
            options.root = value;
        else if (key == QLatin1String("--port"))
            options.port = value.toInt();
        else if (key == QLatin1String("--password"))
            options.sysdbaPassword = value;
        else
            return usage();
    }
    if (options.root.isEmpty() || args.size() % 2)
        return usage();

    QTextStream out(stdout);
    try {
        if (command == QLatin1String("start")) {
            // Returns once the server accepts connections, so a script can use the printed port at
            // once. The password isn't printed; it can be read from server.env.
            const ServerInfo info = start(options);
            out << "port=" << info.port << "\npid=" << info.pid << "\n";
        } else if (command == QLatin1String("stop")) {
            stop(options.root);
        } else if (command == QLatin1String("status")) {
            const auto info = running(options.root);
            // Nothing is printed in this case; the exit code alone tells the caller.
            if (!info)
                return 1;
            out << "port=" << info->port << "\npid=" << info->pid << "\n";
        } else {
            return usage();
        }
    } catch (const ServerError &e) {
        std::fprintf(stderr, "velmar-fbserver: %s\n", e.what());
        return 1;
    }
    return 0;
}
