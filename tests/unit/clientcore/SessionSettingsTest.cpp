/*
 * Tests how the client's settings travel between the global records AppParam and ConnectParam and
 * the stored keys. The tests fill a global, save or load it, and then compare the global or look
 * into the key directly through RegistryKey. The fixture points the settings file at an empty
 * temporary folder before each test, so the tests do not depend on their order or on the user's
 * own settings.
 */
#include "client/core/Session.h"
#include "platform/Settings.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmar;
using namespace velmar::client;

namespace {

// Each test gets its own settings folder.
class Settings : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        // Has to come before the first use of the settings, which are looked for under this
        // folder. The check below confirms that no file is there yet.
        qputenv("XDG_CONFIG_HOME", dir_.path().toUtf8());
        ASSERT_FALSE(QFile::exists(platform::settingsFilePath()));
    }
    QTemporaryDir dir_;
};

// Many values differ both from zero and from the defaults, such as the tree width of 321 against 0
// and 200, so a field that is not stored or not read shows up in the comparison.
TAppParam sample()
{
    TAppParam p;
    p.ShowDelGoods = 1;
    p.ShowDelPerson = 0;
    p.ShowDelDocum = 1;
    p.UseRounding = 3;
    p.DefSupplier = 11;
    p.DefBuyer = 12;
    p.DefMyOrg = 13;
    p.DefUnits = 14;
    p.DefWarranty = 15;
    p.DefBlankSupply = 2;
    p.DefBlankSale = -1;
    p.DefBlankNonCash = -1;
    p.BCScannerUse = true;
    p.BCScannerType = 0;
    p.BCScannerName = QStringLiteral("/dev/ttyUSB0");
    p.JrnlFilterMethod = 5;
    p.JrnlFilterValue = -2;
    p.CurrencyIndex = 3;
    p.MainBarExpanded = true;
    p.MDIChildMaximized = false;
    p.DocumTreeWidth = 321;
    p.DocumTableHeight = 0;
    p.ColorScheme = 5;
    p.FindMethod = 1;
    return p;
}

} // namespace

TEST_F(Settings, MissingKeyLeavesEveryFieldZero)
{
    // Starts from filled fields, so the zeros can only come from LoadAppParam. They are zeros and
    // not defaults: with no key the tree width is 0, not 200.
    AppParam = sample();
    LoadAppParam();
    EXPECT_EQ(AppParam, TAppParam{});
    // Reading does not create the key.
    platform::RegistryKey key;
    EXPECT_FALSE(key.openKeyReadOnly(platform::kRootKey));
}

TEST_F(Settings, MissingValuesTakeTheirDefaults)
{
    platform::RegistryKey key;
    // Creates the key but no values in it, which is the whole difference from the test before: now
    // the defaults apply.
    ASSERT_TRUE(key.openKey(platform::kRootKey, true));
    LoadAppParam();
    const TAppParam d = defaultAppParam();
    EXPECT_EQ(AppParam, d);
    EXPECT_EQ(d.DefBlankSupply, -1);
    EXPECT_EQ(d.DefBlankSale, -1);
    EXPECT_EQ(d.DefBlankNonCash, -1);
    EXPECT_EQ(d.BCScannerName, QStringLiteral("ttyS0")); // the first serial port, COM1 elsewhere
    EXPECT_TRUE(d.MDIChildMaximized);
    EXPECT_TRUE(d.MainBarExpanded);
    EXPECT_EQ(d.DocumTreeWidth, 200);
    EXPECT_EQ(d.DocumTableHeight, 200);
    EXPECT_EQ(d.ColorScheme, 2);
    EXPECT_EQ(d.FindMethod, 9);
    EXPECT_EQ(d.CurrencyIndex, 0);
    EXPECT_EQ(d.DefMyOrg, 0);
}

TEST_F(Settings, SaveWritesAll24ValuesTypedAndLoadReadsThemBack)
{
    AppParam = sample();
    SaveAppParam();

    platform::RegistryKey key;
    ASSERT_TRUE(key.openKeyReadOnly(platform::kRootKey));
    // One value for each field set in sample(); a new setting changes this number.
    EXPECT_EQ(key.valueNames().size(), 24);
    EXPECT_EQ(key.readInteger(QStringLiteral("DefBlankSale")), -1); // an 8-bit -1 is stored as -1
    EXPECT_EQ(key.readInteger(QStringLiteral("BCScannerUse")), 1);
    EXPECT_EQ(key.readInteger(QStringLiteral("MDIChildMaximized")), 0);
    EXPECT_EQ(key.readString(QStringLiteral("BCScannerName")), QStringLiteral("/dev/ttyUSB0"));

    // Wiped first, or the comparison would pass on what was still in memory.
    AppParam = TAppParam{};
    LoadAppParam();
    EXPECT_EQ(AppParam, sample());
}

TEST_F(Settings, AValueOfTheWrongTypeStopsReadingSilently)
{
    AppParam = sample();
    SaveAppParam();
    {
        // The inner block ends the life of this key before LoadAppParam opens its own.
        platform::RegistryKey key;
        ASSERT_TRUE(key.openKey(platform::kRootKey, true));
        key.writeString(QStringLiteral("DefUnits"), QStringLiteral("fourteen"));
    }
    LoadAppParam();
    const TAppParam s = sample();
    // Read before the bad value...
    EXPECT_EQ(AppParam.DefMyOrg, s.DefMyOrg);
    EXPECT_EQ(AppParam.ShowDelGoods, s.ShowDelGoods);
    // ...and from it on the zero values, not the defaults.
    EXPECT_EQ(AppParam.DefUnits, 0);
    // The stored -1 is still there and readable, and the default is -1 too, so 0 shows that
    // reading stopped at DefUnits. The order of reading therefore decides which settings survive.
    EXPECT_EQ(AppParam.DefBlankSale, 0);
    EXPECT_EQ(AppParam.BCScannerName, QString());
    EXPECT_EQ(AppParam.ColorScheme, 0);
}

TEST_F(Settings, ConnectKeyIsCreatedOnReadingAndWrittenWhole)
{
    ConnectParam =
        TConnectParam{QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z"), QStringLiteral("w")};
    LoadConnectParam();
    EXPECT_TRUE(ConnectParam.cpHost.isEmpty() && ConnectParam.cpPort.isEmpty() &&
                ConnectParam.cpPath.isEmpty() && ConnectParam.cpLogin.isEmpty());
    platform::RegistryKey key;
    // Unlike the root key, which reading leaves missing, this key now exists, though still without
    // values.
    EXPECT_TRUE(key.openKeyReadOnly(platform::kConnectKey));
    EXPECT_TRUE(key.valueNames().isEmpty());

    ConnectParam = TConnectParam{QStringLiteral("server"), QStringLiteral("3050"),
                                 QStringLiteral("D:\\Base\\STORE.FDB"), QStringLiteral("SELLER")};
    SaveConnectParam();
    ConnectParam = TConnectParam{};
    LoadConnectParam();
    EXPECT_EQ(ConnectParam.cpHost, QStringLiteral("server"));
    EXPECT_EQ(ConnectParam.cpPort, QStringLiteral("3050"));
    EXPECT_EQ(ConnectParam.cpPath, QStringLiteral("D:\\Base\\STORE.FDB"));
    EXPECT_EQ(ConnectParam.cpLogin, QStringLiteral("SELLER"));
}
