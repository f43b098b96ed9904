// The settings file: reading is one rule, so writing back what was read reads
// the same; a value written reads back, and every other value stays as it was.
//
// Input: the file's text, then optionally "\0path\0name\0value" for one write
// (a value starting with "\1" is taken as UTF-16, lone surrogates and all).
#include "platform/SettingsFile.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QByteArray>
#include <QList>

using namespace velmar::platform::settingsfile;

namespace {

// What a reader can see: every section's path, comments and values (the
// section line itself may be written anew, in the same meaning).
bool sameMeaning(const Document &a, const Document &b)
{
    if (a.sections.size() != b.sections.size())
        return false;
    for (std::size_t i = 0; i < a.sections.size(); ++i) {
        const Section &x = a.sections[i];
        const Section &y = b.sections[i];
        if (x.path != y.path || x.header != y.header || x.entries.size() != y.entries.size())
            return false;
        for (std::size_t k = 0; k < x.entries.size(); ++k)
            if (x.entries[k].name != y.entries[k].name || x.entries[k].type != y.entries[k].type ||
                x.entries[k].data != y.entries[k].data)
                return false;
    }
    return true;
}

QString utf16(const QByteArray &bytes)
{
    QString s(bytes.size() / 2, Qt::Uninitialized);
    std::memcpy(s.data(), bytes.constData(), std::size_t(bytes.size() / 2 * 2));
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QList<QByteArray> parts =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)).split('\0');
    const Document read = parse(QString::fromUtf8(parts[0]));

    const QString written = serialize(read);
    const Document reread = parse(written);
    FUZZ_CHECK(sameMeaning(read, reread));
    FUZZ_CHECK(serialize(reread) == written);

    if (parts.size() < 4)
        return 0;
    const QString path = normalizedPath(QString::fromUtf8(parts[1]));
    const QString name = QString::fromUtf8(parts[2]);
    const QString value = parts[3].startsWith('\1') ? utf16(parts[3].mid(1)) : QString::fromUtf8(parts[3]);
    if (!pathFits(path) || !nameFits(name) || !textFits(value))
        return 0; // the settings store refuses these

    Document changed = reread;
    setValue(sectionOf(changed, path), name, ValueType::String, escapeText(value));
    const Document after = parse(serialize(changed));
    FUZZ_CHECK(sameMeaning(changed, after));
    Document copy = after;
    Section *section = findSection(copy, path);
    FUZZ_CHECK(section != nullptr);
    const Entry *entry = findEntry(*section, name);
    FUZZ_CHECK(entry != nullptr && entry->type == ValueType::String);
    FUZZ_CHECK(unescapeText(entry->data) == value);
    return 0;
}
