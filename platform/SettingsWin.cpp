// The settings store on Windows: HKEY_CURRENT_USER.
#include "platform/Settings.h"

#include <QtGlobal>

#ifdef Q_OS_WIN

#include <windows.h>

#include <string>

namespace velmar::platform {

QString settingsFilePath()
{
    return QString(); // the registry, not a file
}

// The open key and what is known about it. A null key means closed; closeKey() resets all three
// fields together, and the open methods fill them only on success.
struct RegistryKey::Private {
    HKEY key = nullptr;
    QString path;
    bool writable = false;

    void requireOpen() const
    {
        if (!key)
            throw SettingsError(QStringLiteral("No settings key is open"));
    }
    void requireWritable() const
    {
        requireOpen();
        if (!writable)
            throw SettingsError(QStringLiteral("The settings key %1 is open for reading only").arg(path));
    }
    // The value's type and size; false when missing.
    bool info(const QString &name, DWORD &type, DWORD &size) const
    {
        // Without a data buffer the call reports just the type and the size in bytes, which lets
        // the readers check the type and allocate before fetching the data.
        return RegQueryValueExW(key, reinterpret_cast<LPCWSTR>(name.utf16()), nullptr, &type, nullptr,
                                &size) == ERROR_SUCCESS;
    }
    // The common path of all writes. The size is in bytes, and for strings it includes the
    // terminating null.
    void write(const QString &name, DWORD type, const void *data, DWORD size)
    {
        requireWritable();
        const LONG rc = RegSetValueExW(key, reinterpret_cast<LPCWSTR>(name.utf16()), 0, type,
                                       static_cast<const BYTE *>(data), size);
        if (rc != ERROR_SUCCESS)
            throw SettingsError(
                QStringLiteral("Cannot write value %1 of %2 (error %3)").arg(name, path).arg(rc));
    }
};

namespace {

// Registry paths are relative to HKEY_CURRENT_USER and may not begin with a separator, so
// "/Software/X" becomes "Software\X".
QString normalizedPath(QString p)
{
    p.replace(QLatin1Char('/'), QLatin1Char('\\'));
    while (p.startsWith(QLatin1Char('\\')))
        p.remove(0, 1);
    return p;
}

} // namespace

RegistryKey::RegistryKey() : d_(std::make_unique<Private>()) {}
// Defined here, where Private is a complete type, as the unique_ptr needs that to delete it.
RegistryKey::~RegistryKey()
{
    closeKey();
}

bool RegistryKey::openKey(const QString &path, bool canCreate)
{
    // The previous key is closed before the new one is tried, so after a failure no key is open
    // and later reads throw instead of using the old key.
    closeKey();
    const QString p = normalizedPath(path);
    HKEY key = nullptr;
    LONG rc;
    // This call opens the key when it exists and otherwise creates it along with any missing
    // parents.
    if (canCreate)
        rc = RegCreateKeyExW(HKEY_CURRENT_USER, reinterpret_cast<LPCWSTR>(p.utf16()), 0, nullptr, 0,
                             KEY_READ | KEY_WRITE, nullptr, &key, nullptr);
    else
        rc = RegOpenKeyExW(HKEY_CURRENT_USER, reinterpret_cast<LPCWSTR>(p.utf16()), 0, KEY_READ | KEY_WRITE,
                           &key);
    // Every failure ends here, so false can also mean that access was denied, not just that the
    // key is missing.
    if (rc != ERROR_SUCCESS)
        return false;
    d_->key = key;
    d_->path = p;
    d_->writable = true;
    return true;
}

bool RegistryKey::openKeyReadOnly(const QString &path)
{
    closeKey();
    const QString p = normalizedPath(path);
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, reinterpret_cast<LPCWSTR>(p.utf16()), 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return false;
    d_->key = key;
    d_->path = p;
    // Makes write() and deleteValue() throw before the registry is asked.
    d_->writable = false;
    return true;
}

// May be called with nothing open; clearing the handle keeps a second call from closing it again.
void RegistryKey::closeKey()
{
    if (d_->key)
        RegCloseKey(d_->key);
    d_->key = nullptr;
    d_->path.clear();
    d_->writable = false;
}

bool RegistryKey::isOpen() const
{
    return d_->key != nullptr;
}

QString RegistryKey::currentPath() const
{
    return d_->path;
}

bool RegistryKey::keyExists(const QString &path) const
{
    // A separate handle, closed again below, so the key this object has open is not affected.
    HKEY key = nullptr;
    const QString p = normalizedPath(path);
    if (RegOpenKeyExW(HKEY_CURRENT_USER, reinterpret_cast<LPCWSTR>(p.utf16()), 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

bool RegistryKey::valueExists(const QString &name) const
{
    DWORD type = 0, size = 0;
    // With no key open the answer is false, whereas the read methods throw.
    return d_->key && d_->info(name, type, size);
}

QStringList RegistryKey::valueNames() const
{
    QStringList names;
    if (!d_->key)
        return names;
    // Windows numbers the values from 0 and reports an error past the last one, which ends the
    // loop.
    for (DWORD i = 0;; ++i) {
        wchar_t buf[16384];
        // Holds the buffer's capacity going in and the name's length without the terminator coming
        // out, so it has to be set anew for each value.
        DWORD len = 16384;
        if (RegEnumValueW(d_->key, i, buf, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names << QString::fromWCharArray(buf, int(len));
    }
    return names;
}

// Checks in order that a key is open, the value exists and its type is REG_DWORD, and only then
// fetches the data.
qint32 RegistryKey::readInteger(const QString &name) const
{
    d_->requireOpen();
    DWORD type = 0, size = 0;
    if (!d_->info(name, type, size))
        throw SettingsError(QStringLiteral("Value %1 of %2 does not exist").arg(name, d_->path));
    if (type != REG_DWORD)
        throw SettingsError(QStringLiteral("Value %1 of %2 is not an integer").arg(name, d_->path));
    DWORD value = 0;
    size = sizeof(value);
    RegQueryValueExW(d_->key, reinterpret_cast<LPCWSTR>(name.utf16()), nullptr, nullptr,
                     reinterpret_cast<BYTE *>(&value), &size);
    // The bits are reinterpreted as signed: a stored 0xFFFFFFFF reads as -1, the counterpart of
    // the cast in writeInteger().
    return qint32(value);
}

bool RegistryKey::readBool(const QString &name) const
{
    return readInteger(name) != 0;
}

QString RegistryKey::readString(const QString &name) const
{
    d_->requireOpen();
    DWORD type = 0, size = 0;
    if (!d_->info(name, type, size))
        return QString();
    // An expandable string is accepted too, but its %NAME% references are returned as stored.
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        throw SettingsError(QStringLiteral("Value %1 of %2 is not a string").arg(name, d_->path));
    // The registry does not guarantee a terminating null, so one zeroed character is added. "ab"
    // stored with its null is 6 bytes and gets 6 / 2 + 1 = 4 characters; the conversion below
    // stops at the first null.
    std::wstring buf(size / sizeof(wchar_t) + 1, L'\0');
    RegQueryValueExW(d_->key, reinterpret_cast<LPCWSTR>(name.utf16()), nullptr, nullptr,
                     reinterpret_cast<BYTE *>(buf.data()), &size);
    QString s = QString::fromWCharArray(buf.c_str());
    return s;
}

// Follows the same steps as readInteger(), with a buffer of the size that info() reported. A value
// without bytes gives an empty array.
QByteArray RegistryKey::readBinary(const QString &name) const
{
    d_->requireOpen();
    DWORD type = 0, size = 0;
    if (!d_->info(name, type, size))
        throw SettingsError(QStringLiteral("Value %1 of %2 does not exist").arg(name, d_->path));
    if (type != REG_BINARY)
        throw SettingsError(QStringLiteral("Value %1 of %2 is not binary").arg(name, d_->path));
    QByteArray data(int(size), '\0');
    RegQueryValueExW(d_->key, reinterpret_cast<LPCWSTR>(name.utf16()), nullptr, nullptr,
                     reinterpret_cast<BYTE *>(data.data()), &size);
    return data;
}

void RegistryKey::writeInteger(const QString &name, qint32 value)
{
    const DWORD v = DWORD(value);
    d_->write(name, REG_DWORD, &v, sizeof(v));
}

void RegistryKey::writeBool(const QString &name, bool value)
{
    writeInteger(name, value ? 1 : 0);
}

void RegistryKey::writeString(const QString &name, const QString &value)
{
    // The length counts bytes and includes the terminating null, so "abc" is written as (3 + 1) *
    // 2 = 8 bytes.
    d_->write(name, REG_SZ, value.utf16(), DWORD((value.size() + 1) * sizeof(wchar_t)));
}

void RegistryKey::writeBinary(const QString &name, const QByteArray &value)
{
    d_->write(name, REG_BINARY, value.constData(), DWORD(value.size()));
}

// Throws when the key is not open for writing; a value that does not exist gives false.
bool RegistryKey::deleteValue(const QString &name)
{
    d_->requireWritable();
    return RegDeleteValueW(d_->key, reinterpret_cast<LPCWSTR>(name.utf16())) == ERROR_SUCCESS;
}

} // namespace velmar::platform

#endif // Q_OS_WIN
