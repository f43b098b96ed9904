#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <utility>
#include <vector>

namespace velmar::client {

// The connection settings of the sign-in window (the Connect subkey).
struct TConnectParam {
    QString cpHost;
    QString cpPort;
    QString cpPath;
    QString cpLogin;
};

// The document window's tool bar rights, applied when a document window is created.
struct TDocumBar {
    bool dbImptExpt = false;
    bool dbNewGroup = false;
    bool dbEditGroup = false;
    bool dbDelGroup = false;
    bool dbNewItem = false;
    bool dbNewService = false;
    bool dbCopyItem = false;
    bool dbEditItem = false;
    bool dbDelItem = false;
    bool dbCopyText = false;
    bool dbFindItem = false;
};

// The signed-in user, cash desk and rights.
struct TDBParam {
    std::int32_t UserID = 0;
    QString UserLogin;
    QString UserName;
    QString UserLastName;
    QString UserPatronimic;
    std::int32_t CashdeskID = 0;
    QString CashdeskName;
    TDocumBar DocumBar;
    bool GiveNonCash = false;
    bool GiveCredit = false;
    bool GiveDebt = false;
    bool PayNoncash = false;
    bool ViewPurch = false;
    bool ViewOtherUser = false;
    std::int8_t Discount = 0;
};

// The client's program settings, kept in the settings key itself.
struct TAppParam {
    std::int8_t ShowDelGoods = 0;
    std::int8_t ShowDelPerson = 0;
    std::int8_t ShowDelDocum = 0;
    std::int8_t UseRounding = 0;
    std::int32_t DefSupplier = 0;
    std::int32_t DefBuyer = 0;
    std::int32_t DefMyOrg = 0;
    std::int32_t DefUnits = 0;
    std::int32_t DefWarranty = 0;
    std::int8_t DefBlankSupply = 0;
    std::int8_t DefBlankSale = 0;
    std::int8_t DefBlankNonCash = 0;
    bool BCScannerUse = false;
    std::int8_t BCScannerType = 0;
    QString BCScannerName;
    std::int8_t JrnlFilterMethod = 0;
    std::int32_t JrnlFilterValue = 0; // a counterparty or user id: kept whole
    std::int8_t CurrencyIndex = 0;
    // Unfolded until the user folds it: a first start shows the commands, not an empty frame.
    bool MainBarExpanded = true;
    bool MDIChildMaximized = false;
    std::int32_t DocumTreeWidth = 0;
    std::int32_t DocumTableHeight = 0;
    std::int8_t ColorScheme = 0;
    std::int8_t FindMethod = 0;

    bool operator==(const TAppParam &) const = default;
};

// The program's version (major.minor.release).
struct TAppVersoinInfo {
    std::int32_t aviMajor = 0;
    std::int32_t aviMinor = 0;
    std::int32_t aviRelease = 0;
    QString aviFull;
};

// Process-wide instances, touched only on the user-interface thread.
extern TConnectParam ConnectParam;
extern TAppParam AppParam;
extern TAppVersoinInfo AppVersion;

// Fills AppVersion from the build's version; all zero and empty when unknown.
void ReadVersionInfo();

// Reads the Connect subkey into ConnectParam (opening it creates it when missing).
void LoadConnectParam();
// Writes the four ConnectParam fields, all at once.
void SaveConnectParam();

// Reads the 24 settings into AppParam: a missing key leaves every field zero;
// a missing value takes its default; a read error stops reading silently.
void LoadAppParam();
// Writes all 24 values in declaration order.
void SaveAppParam();

// The settings as they are when every value is missing from an existing key.
TAppParam defaultAppParam();

} // namespace velmar::client
