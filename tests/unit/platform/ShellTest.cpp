/*
 * Checks the connection probe, the commands and hosts read from the settings, and the program
 * version. Each test builds its own surroundings: a local server, a temporary settings folder or a
 * version override. The last two change process-wide state and put it back at the end.
 */
#include "platform/Shell.h"
#include "platform/Settings.h"
#include "platform/Version.h"

#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmar::platform;

namespace {

TEST(NetConnect, TrueWhenThePortAnswersFalseWhenRefused)
{
    // No port is given, so the system picks a free one. The server never accepts: the kernel
    // completes the connection for a listening socket.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const quint16 port = server.serverPort();
    EXPECT_TRUE(netConnect(QStringLiteral("127.0.0.1"), port, 2000));
    server.close();
    EXPECT_FALSE(netConnect(QStringLiteral("127.0.0.1"), port, 2000));
    // The top-level name "invalid" is reserved and does not resolve, so this covers a failed
    // lookup.
    EXPECT_FALSE(netConnect(QStringLiteral("host.invalid"), 80, 2000));
}

TEST(ShellSettings, CalculatorAndProbeHostComeFromTheSettingsOrTheirDefaults)
{
    QTemporaryDir dir;
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit());

    // The folder is still empty, so both answers are the built-in defaults.
    EXPECT_EQ(calculatorCommand(), QStringLiteral("gnome-calculator"));
    EXPECT_EQ(netProbeHost(), QStringLiteral("example.com"));
    {
        RegistryKey k;
        ASSERT_TRUE(k.openKey(kPlatformKey, true));
        k.writeString(kCalculatorValue, QStringLiteral("galculator --mode basic"));
        k.writeInteger(kNetProbeHostValue, 5); // a wrong type counts as missing
    }
    EXPECT_EQ(calculatorCommand(), QStringLiteral("galculator --mode basic"));
    EXPECT_EQ(netProbeHost(), QStringLiteral("example.com"));

    qputenv("XDG_CONFIG_HOME", saved);
}

TEST(ProgramVersion, FromTheBuildOrUnknown)
{
    ProgramVersion v;
    ASSERT_TRUE(readProgramVersion(v));
    EXPECT_EQ(v.major, VELMAR_VERSION_MAJOR);
    EXPECT_EQ(v.minor, VELMAR_VERSION_MINOR);
    EXPECT_EQ(v.release, VELMAR_VERSION_RELEASE);
    EXPECT_EQ(v.full, QStringLiteral("%1.%2.%3").arg(v.major).arg(v.minor).arg(v.release));

    // An empty override means an unknown version. The same struct is reused on purpose: the failed
    // read must clear the numbers and text left by the first one.
    setProgramVersionOverride(std::nullopt);
    EXPECT_FALSE(readProgramVersion(v));
    EXPECT_EQ(v.major + v.minor + v.release, 0);
    EXPECT_TRUE(v.full.isEmpty());
    // Dropping the override is not the same as an empty one: the build's version comes back.
    resetProgramVersionOverride();
    EXPECT_TRUE(readProgramVersion(v));
}

} // namespace
