/*
 * Implements RegistryKey outside Windows on one text file shared by processes, with a section for
 * each key path. An open key holds just its path, file name and access flags, never file contents:
 * reads parse the file anew, so they see what other processes wrote. Changes to values go through
 * Private::modify, which locks, reads, changes and replaces the file. A key must be opened before
 * its values are read or written.
 */
#include "platform/Settings.h"
#include "platform/SettingsFile.h"

#include <QtGlobal>

#ifndef Q_OS_WIN

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <limits>
#include <vector>

namespace velmar::platform {

namespace {

using namespace settingsfile;

// A file that cannot be opened reads as a document with one default section, so a first start
// needs no special case.
Document readDocument(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return Document{{Section{}}};
    return parse(QString::fromUtf8(f.readAll()));
}

// QSaveFile writes a temporary file and renames it over the old one in commit(). Readers therefore
// see either the old or the new contents in full, which is why they take no lock. If an exception
// leaves before the commit, the old file stays.
void writeDocument(const QString &file, const Document &doc)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly))
        throw SettingsError(
            QStringLiteral("Cannot write the settings file %1: %2").arg(file, f.errorString()));
    const QByteArray data = serialize(doc).toUtf8();
    if (f.write(data) != data.size() || !f.commit())
        throw SettingsError(
            QStringLiteral("Cannot write the settings file %1: %2").arg(file, f.errorString()));
}

// Serialises read-modify-write cycles of processes sharing the file. A lock
// file beside it, since the file itself is replaced on every write.
class FileLock {
public:
    explicit FileLock(const QString &file)
    {
        QDir().mkpath(QFileInfo(file).absolutePath());
        fd_ = ::open(QFile::encodeName(file + QLatin1String(".lock")).constData(),
                     O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        // Waits until the other holder lets go. The lock belongs to this open descriptor, so a
        // second FileLock on the same file within one call chain would wait for itself forever.
        if (fd_ >= 0)
            ::flock(fd_, LOCK_EX);
    }
    ~FileLock()
    {
        // Closing the descriptor releases the lock; the lock file itself stays on disk for the
        // next user.
        if (fd_ >= 0)
            ::close(fd_);
    }
    // A copy would close the same descriptor twice.
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

private:
    int fd_ = -1;
};

void checkName(const QString &name)
{
    if (!nameFits(name))
        throw SettingsError(QStringLiteral("Invalid settings value name \"%1\"").arg(name));
}

QString typeName(ValueType t)
{
    switch (t) {
    case ValueType::String:
        return QStringLiteral("string");
    case ValueType::Integer:
        return QStringLiteral("integer");
    case ValueType::Binary:
        return QStringLiteral("binary");
    case ValueType::Other:
        break;
    }
    return QStringLiteral("unknown");
}

} // namespace

QString settingsFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QLatin1String("/VELMAR/registry.ini");
}

struct RegistryKey::Private {
    QString path;
    bool open = false;
    bool writable = false;
    QString file;

    // The returned pointer leads into `doc`, so the caller has to keep that document alive while
    // using the entry.
    const Entry *lookup(const QString &name, Document &doc) const
    {
        Section *s = findSection(doc, path);
        return s ? findEntry(*s, name) : nullptr;
    }
    void requireOpen() const
    {
        if (!open)
            throw SettingsError(QStringLiteral("No settings key is open"));
    }
    void requireWritable() const
    {
        requireOpen();
        if (!writable)
            throw SettingsError(QStringLiteral("The settings key %1 is open for reading only").arg(path));
    }
    // The lock is taken before reading and held until the write is done; otherwise two processes
    // could read the same state and one change would be lost. `change` returns whether anything is
    // to be written. sectionOf() adds the section if it has vanished since the key was opened.
    template <typename F> void modify(F &&change)
    {
        FileLock lock(file);
        Document doc = readDocument(file);
        if (change(sectionOf(doc, path)))
            writeDocument(file, doc);
    }
};

RegistryKey::RegistryKey() : d_(std::make_unique<Private>()) {}
RegistryKey::~RegistryKey() = default;

bool RegistryKey::openKey(const QString &path, bool canCreate)
{
    // The previous key is closed first, so after a false result no key is open.
    closeKey();
    const QString p = normalizedPath(path);
    if (p.isEmpty())
        return false;
    const QString file = settingsFilePath();
    if (canCreate) {
        if (!pathFits(p))
            return false;
        // The check and the creation share one lock, so another process cannot add the same
        // section in between.
        FileLock lock(file);
        Document doc = readDocument(file);
        if (!findSection(doc, p)) {
            sectionOf(doc, p);
            try {
                writeDocument(file, doc);
            } catch (const SettingsError &) {
                // A failed write is reported as false here, unlike in the write methods, which let
                // SettingsError through.
                return false;
            }
        }
    } else if (!sectionExists(readDocument(file), p)) {
        return false;
    }
    // The state is set only once all checks have passed. The key is writable whether or not
    // `canCreate` was given.
    d_->path = p;
    d_->file = file;
    d_->open = true;
    d_->writable = true;
    return true;
}

bool RegistryKey::openKeyReadOnly(const QString &path)
{
    closeKey();
    const QString p = normalizedPath(path);
    const QString file = settingsFilePath();
    if (p.isEmpty() || !sectionExists(readDocument(file), p))
        return false;
    d_->path = p;
    d_->file = file;
    d_->open = true;
    // This flag makes the write methods and deleteValue() throw for this key.
    d_->writable = false;
    return true;
}

void RegistryKey::closeKey()
{
    d_->open = false;
    d_->writable = false;
    d_->path.clear();
}

bool RegistryKey::isOpen() const
{
    return d_->open;
}

QString RegistryKey::currentPath() const
{
    return d_->path;
}

// Works without an open key; the path is not taken relative to the current one.
bool RegistryKey::keyExists(const QString &path) const
{
    return sectionExists(readDocument(settingsFilePath()), normalizedPath(path));
}

bool RegistryKey::valueExists(const QString &name) const
{
    // With no key open this answers false, and valueNames() gives an empty list, where the read
    // methods throw.
    if (!d_->open)
        return false;
    Document doc = readDocument(d_->file);
    return d_->lookup(name, doc) != nullptr;
}

QStringList RegistryKey::valueNames() const
{
    QStringList names;
    if (!d_->open)
        return names;
    Document doc = readDocument(d_->file);
    if (Section *s = findSection(doc, d_->path))
        for (const Entry &e : s->entries)
            if (!e.name.isEmpty())
                names << e.name;
    return names;
}

namespace {

// Types must match exactly, with no conversion: reading an integer value as a string throws. The
// result refers into the caller's document.
const Entry &typed(const Entry *e, ValueType type, const QString &key, const QString &name)
{
    if (!e)
        throw SettingsError(QStringLiteral("Value %1 of %2 does not exist").arg(name, key));
    if (e->type != type)
        throw SettingsError(QStringLiteral("Value %1 of %2 is of type %3, not %4")
                                .arg(name, key, typeName(e->type), typeName(type)));
    return *e;
}

} // namespace

qint32 RegistryKey::readInteger(const QString &name) const
{
    d_->requireOpen();
    Document doc = readDocument(d_->file);
    const Entry &e = typed(d_->lookup(name, doc), ValueType::Integer, d_->path, name);
    bool ok = false;
    // Parsed in 64 bits so that the range check can work: 2147483648 is read correctly and then
    // refused instead of wrapping to a negative number.
    const qlonglong v = e.data.trimmed().toLongLong(&ok);
    if (!ok || v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
        throw SettingsError(
            QStringLiteral("Value %1 of %2 is not a 32-bit integer: %3").arg(name, d_->path, e.data));
    return qint32(v);
}

bool RegistryKey::readBool(const QString &name) const
{
    return readInteger(name) != 0;
}

QString RegistryKey::readString(const QString &name) const
{
    d_->requireOpen();
    Document doc = readDocument(d_->file);
    const Entry *e = d_->lookup(name, doc);
    // A missing string reads as empty, while a missing integer or binary value throws. An existing
    // value of another type throws here too.
    if (!e)
        return QString();
    return unescapeText(typed(e, ValueType::String, d_->path, name).data);
}

QByteArray RegistryKey::readBinary(const QString &name) const
{
    d_->requireOpen();
    Document doc = readDocument(d_->file);
    const Entry &e = typed(d_->lookup(name, doc), ValueType::Binary, d_->path, name);
    const QByteArray hex = e.data.trimmed().toLatin1();
    // fromHex() skips characters that are not hex digits and accepts an odd count, so damaged data
    // would turn into wrong bytes unnoticed. The cast is needed because isxdigit is undefined for
    // negative values.
    for (char c : hex)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            throw SettingsError(QStringLiteral("Value %1 of %2 is not hexadecimal").arg(name, d_->path));
    if (hex.size() % 2 != 0)
        throw SettingsError(QStringLiteral("Value %1 of %2 is not hexadecimal").arg(name, d_->path));
    return QByteArray::fromHex(hex);
}

namespace {

// A template because RegistryKey::Private cannot be named outside the class, though it can be
// deduced. The name and the access are checked before the lock is taken.
template <typename Private> void put(Private &d, const QString &name, ValueType type, const QString &data)
{
    checkName(name);
    d.requireWritable();
    d.modify([&](Section &s) {
        setValue(s, name, type, data);
        return true;
    });
}

} // namespace

void RegistryKey::writeInteger(const QString &name, qint32 value)
{
    put(*d_, name, ValueType::Integer, QString::number(value));
}

void RegistryKey::writeBool(const QString &name, bool value)
{
    writeInteger(name, value ? 1 : 0);
}

void RegistryKey::writeString(const QString &name, const QString &value)
{
    if (!textFits(value))
        throw SettingsError(QStringLiteral("Value %1 of %2 holds text the settings file cannot keep")
                                .arg(name, d_->path));
    // Stored escaped; readString() undoes it with unescapeText().
    put(*d_, name, ValueType::String, escapeText(value));
}

void RegistryKey::writeBinary(const QString &name, const QByteArray &value)
{
    // Two hex digits per byte: the bytes 10 and 255 become "0aff".
    put(*d_, name, ValueType::Binary, QString::fromLatin1(value.toHex()));
}

bool RegistryKey::deleteValue(const QString &name)
{
    d_->requireWritable();
    bool removed = false;
    d_->modify([&](Section &s) {
        for (auto it = s.entries.begin(); it != s.entries.end(); ++it) {
            // Names match without regard to case. Nameless entries are passed over, as in
            // valueNames(), so an empty name deletes nothing.
            if (!it->name.isEmpty() && it->name.compare(name, Qt::CaseInsensitive) == 0) {
                s.entries.erase(it);
                removed = true;
                // erase() invalidates the iterator, so the loop must end here.
                break;
            }
        }
        // When nothing matched, false keeps modify() from rewriting the file.
        return removed;
    });
    return removed;
}

} // namespace velmar::platform

#endif // !Q_OS_WIN
