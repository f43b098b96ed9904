#pragma once

// The text of the settings file off Windows (see Settings.h), apart from the
// file itself: one rule reads it, and writing it back keeps what was read.

#include <QString>
#include <vector>

namespace velmar::platform::settingsfile {

enum class ValueType { String, Integer, Binary, Other };

struct Entry {
    QString name;                      // empty for a line that is not a value
    ValueType type = ValueType::Other; // Other: a line without a known type
    QString data; // the text after "sz:", "dword:", "hex:"; after "=" for Other, or the whole line
};

struct Section {
    QString path;                // normalised key path; empty before the first section line
    QString line;                // the section line as read; empty for a section added since
    std::vector<QString> header; // comment lines before the first value, kept as they are
    std::vector<Entry> entries;
};

struct Document {
    std::vector<Section> sections;
};

// "/a/b\\" -> "a\\b".
QString normalizedPath(const QString &path);
// A string value as the file holds it: "\\", "\n", "\r" escaped.
QString escapeText(const QString &text);
QString unescapeText(const QString &text);

Document parse(const QString &content);
QString serialize(const Document &doc);

Section *findSection(Document &doc, const QString &path);
bool sectionExists(const Document &doc, const QString &path); // the key or a child of it
Entry *findEntry(Section &section, const QString &name);
// The section of a key path, added at the end when missing.
Section &sectionOf(Document &doc, const QString &path);
// Adds the value or replaces the one of that name, whatever its type.
void setValue(Section &section, const QString &name, ValueType type, const QString &data);

// Whether a new value name or key path can be written so that it reads back.
bool nameFits(const QString &name);
bool pathFits(const QString &normalizedPath);
// Text that UTF-8 can hold: no unpaired surrogate.
bool textFits(const QString &text);

} // namespace velmar::platform::settingsfile
