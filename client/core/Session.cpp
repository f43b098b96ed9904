/*
 * Holds the process-wide settings objects and moves them to and from the settings store. The
 * program settings go through one table that ties each value name to a member of TAppParam, so
 * loading and saving walk the same list in the same order. The connection settings are four
 * strings handled one by one. Loading resets its target first and swallows a SettingsError raised
 * while values are read; saving lets the error reach the caller.
 */
#include "client/core/Session.h"

#include "client/core/Scanner.h"
#include "platform/Settings.h"
#include "platform/Version.h"

namespace velmar::client {

TConnectParam ConnectParam;
TAppParam AppParam;
TAppVersoinInfo AppVersion;

void ReadVersionInfo()
{
    platform::ProgramVersion v;
    // An empty full text counts as an unknown version even when the read succeeds, and the whole
    // structure is then reset so that no old numbers remain.
    if (platform::readProgramVersion(v) && !v.full.isEmpty()) {
        AppVersion.aviMajor = v.major;
        AppVersion.aviMinor = v.minor;
        AppVersion.aviRelease = v.release;
        AppVersion.aviFull = v.full;
    } else {
        AppVersion = TAppVersoinInfo{};
    }
}

void LoadConnectParam()
{
    platform::RegistryKey key;
    ConnectParam = TConnectParam{};
    if (!key.openKey(platform::kConnectKey, true))
        return;
    // The order of the reads decides what survives an error: a Port of another type keeps Host and
    // leaves Port, Path and Login empty.
    try {
        ConnectParam.cpHost = key.readString(QStringLiteral("Host"));
        ConnectParam.cpPort = key.readString(QStringLiteral("Port"));
        ConnectParam.cpPath = key.readString(QStringLiteral("Path"));
        ConnectParam.cpLogin = key.readString(QStringLiteral("Login"));
    } catch (const platform::SettingsError &) {
        // A value of another type (written by hand) counts as missing from there on.
    }
}

void SaveConnectParam()
{
    platform::RegistryKey key;
    // Failure to open is thrown here, unlike in LoadConnectParam, so the caller learns that
    // nothing was written.
    if (!key.openKey(platform::kConnectKey, true))
        throw platform::SettingsError(QStringLiteral("cannot open ") + platform::kConnectKey);
    key.writeString(QStringLiteral("Host"), ConnectParam.cpHost);
    key.writeString(QStringLiteral("Port"), ConnectParam.cpPort);
    key.writeString(QStringLiteral("Path"), ConnectParam.cpPath);
    key.writeString(QStringLiteral("Login"), ConnectParam.cpLogin);
}

namespace {

// One setting: its value name, how it is kept, and where it lives in TAppParam.
// The table is in declaration order, which is also the reading and writing order.
struct Field {
    const char *name;
    // Tells which one of the four member pointers below is set. The others are null and must not
    // be applied to a TAppParam.
    enum Kind { Int8, Int32, Bool, String } kind;
    std::int8_t TAppParam::*i8 = nullptr;
    std::int32_t TAppParam::*i32 = nullptr;
    bool TAppParam::*b = nullptr;
    QString TAppParam::*s = nullptr;
};

// This helper and the three after it set the kind and the matching pointer together, so the
// compiler rejects a table row whose member has another type.
Field i8(const char *n, std::int8_t TAppParam::*m)
{
    return {n, Field::Int8, m, nullptr, nullptr, nullptr};
}
Field i32(const char *n, std::int32_t TAppParam::*m)
{
    return {n, Field::Int32, nullptr, m, nullptr, nullptr};
}
Field b(const char *n, bool TAppParam::*m)
{
    return {n, Field::Bool, nullptr, nullptr, m, nullptr};
}
Field s(const char *n, QString TAppParam::*m)
{
    return {n, Field::String, nullptr, nullptr, nullptr, m};
}

// A new setting needs a member in TAppParam and a row here, plus a line in defaultAppParam when
// its default differs from the member's initializer.
const std::vector<Field> &fields()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<Field> f = {
        i8("ShowDelGoods", &TAppParam::ShowDelGoods),
        i8("ShowDelPerson", &TAppParam::ShowDelPerson),
        i8("ShowDelDocum", &TAppParam::ShowDelDocum),
        i8("UseRounding", &TAppParam::UseRounding),
        i32("DefSupplier", &TAppParam::DefSupplier),
        i32("DefBuyer", &TAppParam::DefBuyer),
        i32("DefMyOrg", &TAppParam::DefMyOrg),
        i32("DefUnits", &TAppParam::DefUnits),
        i32("DefWarranty", &TAppParam::DefWarranty),
        i8("DefBlankSupply", &TAppParam::DefBlankSupply),
        i8("DefBlankSale", &TAppParam::DefBlankSale),
        i8("DefBlankNonCash", &TAppParam::DefBlankNonCash),
        b("BCScannerUse", &TAppParam::BCScannerUse),
        i8("BCScannerType", &TAppParam::BCScannerType),
        s("BCScannerName", &TAppParam::BCScannerName),
        i8("JrnlFilterMethod", &TAppParam::JrnlFilterMethod),
        i32("JrnlFilterValue", &TAppParam::JrnlFilterValue),
        i8("CurrencyIndex", &TAppParam::CurrencyIndex),
        b("MainBarExpanded", &TAppParam::MainBarExpanded),
        b("MDIChildMaximized", &TAppParam::MDIChildMaximized),
        i32("DocumTreeWidth", &TAppParam::DocumTreeWidth),
        i32("DocumTableHeight", &TAppParam::DocumTableHeight),
        i8("ColorScheme", &TAppParam::ColorScheme),
        i8("FindMethod", &TAppParam::FindMethod),
    };
    return f;
}

} // namespace

TAppParam defaultAppParam()
{
    // Members not assigned below keep their initializers, so MainBarExpanded is true and
    // CurrencyIndex is 0 by default.
    TAppParam p;
    p.DefBlankSupply = -1;
    p.DefBlankSale = -1;
    p.DefBlankNonCash = -1;
    p.BCScannerName = defaultScannerPortName();
    p.MDIChildMaximized = true;
    p.DocumTreeWidth = 200;
    p.DocumTableHeight = 200;
    p.ColorScheme = 2;
    p.FindMethod = 9;
    return p;
}

void LoadAppParam()
{
    AppParam = TAppParam{};
    platform::RegistryKey key;
    // Opening read-only does not create the key. Without it the defaults are not applied either:
    // DocumTreeWidth stays 0, while an existing key that lacks the value gives 200.
    if (!key.openKeyReadOnly(platform::kRootKey))
        return;
    const TAppParam defaults = defaultAppParam();
    // The try surrounds the whole loop, so a bad DefUnits keeps the settings listed before it and
    // leaves DefUnits and the later ones at their initializers.
    try {
        for (const Field &f : fields()) {
            const QString name = QString::fromLatin1(f.name);
            const bool present = key.valueExists(name);
            switch (f.kind) {
            // A stored 255 is read as -1, and 300 as 44 (300 - 256).
            case Field::Int8:
                // An 8-bit setting keeps the low byte of what was stored, as a signed value.
                AppParam.*f.i8 = present ? std::int8_t(key.readInteger(name)) : defaults.*f.i8;
                break;
            case Field::Int32:
                AppParam.*f.i32 = present ? key.readInteger(name) : defaults.*f.i32;
                break;
            case Field::Bool:
                AppParam.*f.b = present ? key.readBool(name) : defaults.*f.b;
                break;
            case Field::String:
                AppParam.*f.s = present ? key.readString(name) : defaults.*f.s;
                break;
            }
        }
    } catch (const platform::SettingsError &) {
        // A value of the wrong type stops reading: the rest keep their zero values.
    }
}

void SaveAppParam()
{
    platform::RegistryKey key;
    if (!key.openKey(platform::kRootKey, true))
        throw platform::SettingsError(QStringLiteral("cannot open ") + platform::kRootKey);
    for (const Field &f : fields()) {
        const QString name = QString::fromLatin1(f.name);
        switch (f.kind) {
        // The value widens with its sign, so -1 is passed on as the integer -1, whose low byte
        // LoadAppParam turns back into -1.
        case Field::Int8:
            key.writeInteger(name, AppParam.*f.i8);
            break;
        case Field::Int32:
            key.writeInteger(name, AppParam.*f.i32);
            break;
        case Field::Bool:
            key.writeBool(name, AppParam.*f.b);
            break;
        case Field::String:
            key.writeString(name, AppParam.*f.s);
            break;
        }
    }
}

} // namespace velmar::client
