#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>

namespace velmar::platform {

// A failed settings operation: a value of another type than asked for, a
// missing integer or binary value, no open key, a file that cannot be written.
class SettingsError : public std::runtime_error {
public:
    explicit SettingsError(const QString &message)
        : std::runtime_error(message.toStdString()), message_(message)
    {
    }
    const QString &message() const { return message_; }

private:
    QString message_;
};

// The per-user settings store, shaped like the registry's current-user hive.
// Key paths use backslashes ("Software\\VELMAR\\VELMARv2\\Connect"); key and
// value names compare case-insensitively, as in the registry. Creating a key
// makes its parents exist too.
//
// On Windows this is HKEY_CURRENT_USER. Elsewhere it is one text file,
// settingsFilePath(), with a section per key and a line per value:
//   [Software\VELMAR\VELMARv2\Connect]
//   Host=sz:server          text; "\\", "\n", "\r" escaped
//   Discount=dword:-1       signed 32-bit decimal
//   Blob=hex:0a1bff         bytes
// Every write rewrites the file atomically at once; every read sees the file
// as it is now, so two programs sharing the file see each other's writes.
class RegistryKey {
public:
    RegistryKey();
    ~RegistryKey();
    RegistryKey(const RegistryKey &) = delete;
    RegistryKey &operator=(const RegistryKey &) = delete;

    // Opens a key for reading and writing. With canCreate the key (and its
    // parents) is created when missing; without it a missing key gives false.
    bool openKey(const QString &path, bool canCreate);
    // Opens an existing key for reading only; false when it does not exist.
    bool openKeyReadOnly(const QString &path);
    void closeKey();
    bool isOpen() const;
    QString currentPath() const;
    bool keyExists(const QString &path) const;

    bool valueExists(const QString &name) const;
    QStringList valueNames() const;

    // Reads of the wrong type throw SettingsError. A missing string reads as
    // empty; a missing integer or binary value throws.
    qint32 readInteger(const QString &name) const;
    bool readBool(const QString &name) const; // an integer, non-zero is true
    QString readString(const QString &name) const;
    QByteArray readBinary(const QString &name) const;

    // Writes replace a value of any type; SettingsError when the key is not
    // open for writing or the store cannot be written.
    void writeInteger(const QString &name, qint32 value);
    void writeBool(const QString &name, bool value); // as integer 0/1
    void writeString(const QString &name, const QString &value);
    void writeBinary(const QString &name, const QByteArray &value);
    bool deleteValue(const QString &name);

private:
    struct Private;
    std::unique_ptr<Private> d_;
};

// The file that holds the settings off Windows:
// <GenericConfigLocation>/VELMAR/registry.ini (~/.config by default; tests
// redirect it with QStandardPaths::setTestModeEnabled or XDG_CONFIG_HOME).
QString settingsFilePath();

// The keys the programs share.
inline const QString kRootKey = QStringLiteral("Software\\VELMAR\\VELMARv2");
inline const QString kConnectKey = QStringLiteral("Software\\VELMAR\\VELMARv2\\Connect");
inline const QString kZiduvodevKey = QStringLiteral("Software\\VELMAR\\VELMARv2\\Ziduvodev");
// Settings of this platform layer itself (see Shell.h).
inline const QString kPlatformKey = QStringLiteral("Software\\VELMAR\\VELMARv2\\Platform");

} // namespace velmar::platform
