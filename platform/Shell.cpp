/*
 * Hands documents, folders and the calculator over to the desktop or to detached processes, and
 * tests the network with a short TCP connection. The calculator command and the probe host go
 * through platformSetting(), which opens the settings store anew on each call, so a changed
 * setting takes effect at the next use.
 */
#include "platform/Shell.h"

#include "platform/Settings.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTcpSocket>
#include <QUrl>

namespace velmar::platform {

namespace {

// The fallback covers a missing key, a missing value, a blank string and a value of the wrong type
// alike.
QString platformSetting(const QString &name, const QString &fallback)
{
    try {
        RegistryKey key;
        if (key.openKeyReadOnly(kPlatformKey) && key.valueExists(name)) {
            const QString value = key.readString(name).trimmed();
            if (!value.isEmpty())
                return value;
        }
    } catch (const SettingsError &) {
        // A value of the wrong type counts as missing.
    }
    return fallback;
}

QUrl toUrl(const QString &fileOrUrl)
{
    // An existing file is preferred, so a local file named "example.com" opens as a file and not
    // as a web address.
    if (QFileInfo::exists(fileOrUrl))
        return QUrl::fromLocalFile(QFileInfo(fileOrUrl).absoluteFilePath());
    return QUrl::fromUserInput(fileOrUrl);
}

} // namespace

bool openDocument(const QString &fileOrUrl)
{
    if (fileOrUrl.trimmed().isEmpty())
        return false;
    return QDesktopServices::openUrl(toUrl(fileOrUrl));
}

bool revealFile(const QString &filePath)
{
#ifdef Q_OS_WIN
    return QProcess::startDetached(QStringLiteral("explorer.exe"),
                                   {QStringLiteral("/select,") + QDir::toNativeSeparators(filePath)});
#else
    // There is no common "select this file" call on Linux desktops: open its folder.
    const QFileInfo info(filePath);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absolutePath()));
#endif
}

QString calculatorCommand()
{
#ifdef Q_OS_WIN
    return platformSetting(kCalculatorValue, QStringLiteral("calc.exe"));
#else
    return platformSetting(kCalculatorValue, QStringLiteral("gnome-calculator"));
#endif
}

bool runCalculator()
{
    // Program and arguments, started directly: no shell reads the setting.
    QStringList parts = QProcess::splitCommand(calculatorCommand());
    if (parts.isEmpty())
        return false;
    const QString program = parts.takeFirst();
    return QProcess::startDetached(program, parts);
}

QString netProbeHost()
{
    return platformSetting(kNetProbeHostValue, QStringLiteral("example.com"));
}

bool netConnect()
{
    return netConnect(netProbeHost(), 80, 2000);
}

// Blocks the calling thread for up to timeoutMs, because connectToHost() merely starts the
// attempt. No data is sent; the connection is dropped as soon as the result is known.
bool netConnect(const QString &host, quint16 port, int timeoutMs)
{
    QTcpSocket socket;
    socket.connectToHost(host, port);
    const bool connected = socket.waitForConnected(timeoutMs);
    socket.abort();
    return connected;
}

} // namespace velmar::platform
