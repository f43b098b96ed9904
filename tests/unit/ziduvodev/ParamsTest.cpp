/*
 * Checks that writeParams and readParams carry the settings through the registry-like store
 * unchanged, and that badly typed or blank values fall back to the defaults. One test writes a
 * full set and inspects the raw stored values; the other plants odd values and reads them over a
 * set of defaults. The fixture removes the settings file around each test, so neither sees the
 * other's keys.
 */
#include "platform/Settings.h"
#include "ziduvodev/Params.h"

#include <QFile>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace velmar;
using namespace velmar::ziduvodev;

namespace {

class ZidParams : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must precede settingsFilePath(), so that a path built from QStandardPaths lies in Qt's
        // test location and not among the user's real settings.
        QStandardPaths::setTestModeEnabled(true);
        QFile::remove(platform::settingsFilePath());
    }
    void TearDown() override { QFile::remove(platform::settingsFilePath()); }
};

} // namespace

TEST_F(ZidParams, TimesAreLittleEndianDoublesAsTheRegistryHoldsThem)
{
    TZidParams p = defaultParams([] { return 29; });
    p.ConnectParam.cpPath = "/srv/db/store.fdb";
    writeParams(p);

    platform::RegistryKey reg;
    ASSERT_TRUE(reg.openKeyReadOnly(platform::kZiduvodevKey));
    // 0.375 of a day is 9 hours; the double is 3FD8000000000000, and its low byte is stored first.
    EXPECT_EQ(reg.readBinary("BackupTime").toHex(), "000000000000d83f"); // 0.375
    EXPECT_EQ(reg.readInteger("BackupKey"), 4);
    EXPECT_EQ(reg.readInteger("CheckUpdInterval"), 0);
    EXPECT_EQ(reg.readString("BackupGBak"), defaultGBakPath());
    reg.closeKey();

    // A draw of 0 would give 09:36, so reading 16:33 below proves that the stored value replaced
    // the default.
    TZidParams back = defaultParams([] { return 0; });
    readParams(back);
    EXPECT_EQ(toQTime(back.OperationParams[opCheckUpdate].Time), QTime(16, 33)); // saved, no longer drawn
    EXPECT_EQ(back.ConnectParam.cpPath, "/srv/db/store.fdb");
}

TEST_F(ZidParams, ValuesOfAnotherKindKeepTheirDefaults)
{
    platform::RegistryKey reg;
    ASSERT_TRUE(reg.openKey(platform::kZiduvodevKey, true));
    reg.writeString("BackupTime", "09:00");   // text where 8 bytes belong
    reg.writeBinary("PriceListTime", "\x01"); // too short
    reg.writeInteger("PriceListOn", 1);
    reg.writeString("BackupGBak", "  ");      // empty: the server's own tool
    reg.writeInteger("BackupKeep", 7);
    reg.writeInteger("FTPHost", 5);           // a number where text belongs
    reg.writeString("FTPDir", "www");
    reg.closeKey();
    ASSERT_TRUE(reg.openKey(platform::kConnectKey, true));
    reg.writeString("Port", " 3051 ");
    reg.closeKey();

    TZidParams p = defaultParams([] { return 0; });
    readParams(p);
    EXPECT_EQ(toQTime(p.OperationParams[opBackup].Time), QTime(9, 0));
    EXPECT_EQ(toQTime(p.OperationParams[opPriceList].Time), QTime(9, 0));
    EXPECT_TRUE(p.OperationParams[opPriceList].On);
    EXPECT_EQ(p.BackupParam.GBakPath, defaultGBakPath());
    EXPECT_EQ(p.BackupParam.KeepCopies, 7);
    EXPECT_EQ(p.FTPParam.fpHost, "");
    EXPECT_EQ(p.FTPParam.fpDir, "www");
    EXPECT_EQ(p.ConnectParam.cpPath, "");
    EXPECT_EQ(databaseName(p.ConnectParam, "/db/s.fdb"), "127.0.0.1/3051:/db/s.fdb");
}
