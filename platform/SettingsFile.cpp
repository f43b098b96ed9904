/*
 * Turns the text of the settings file into a Document of sections and entries and back into text,
 * with no file access of its own. parse() builds the Document, findSection(), sectionOf() and
 * findEntry() locate things in it, setValue() changes it and serialize() writes it out again.
 * Value data stays in its written form throughout, so string text has to pass through escapeText()
 * before it is stored and unescapeText() after it is taken out. The functions keep no state, and
 * the pointers and references they return point into the Document's vectors, so adding a section
 * or entry can invalidate them.
 */
#include "platform/SettingsFile.h"

#include <QStringList>

namespace velmar::platform::settingsfile {

// Gives parse() and callers one spelling to compare, so "/Software/X/" and "Software\X" meet as
// the same key. Case is left alone because the lookups ignore it.
QString normalizedPath(const QString &path)
{
    QString p = path;
    p.replace(QLatin1Char('/'), QLatin1Char('\\'));
    while (p.startsWith(QLatin1Char('\\')))
        p.remove(0, 1);
    while (p.endsWith(QLatin1Char('\\')))
        p.chop(1);
    return p;
}

// The backslash is doubled so that "C:\new" is stored as "C:\\new" and its "\n" does not read back
// as a line break. A carriage return is escaped because parse() strips raw ones from the end of a
// line.
QString escapeText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else
            out += c;
    }
    return out;
}

// Lenient: a backslash before anything but "\", "n" or "r" stays a backslash,
// so a path written by hand ("D:\Base\STORE.FDB") reads back as written.
QString unescapeText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A backslash that is the last character has no partner and is kept as it is.
        if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            const QChar n = text.at(i + 1);
            if (n == QLatin1Char('\\') || n == QLatin1Char('n') || n == QLatin1Char('r')) {
                out += n == QLatin1Char('n') ? QLatin1Char('\n') : n == QLatin1Char('r') ? QLatin1Char('\r') : n;
                // Both characters are consumed here, so in "\\n" the second backslash cannot start
                // another escape: the result is a backslash followed by "n".
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// A line ends at "\n"; every carriage return before it belongs to the line
// end, so no line as read ends with one and writing it back reads the same.
Document parse(const QString &content)
{
    Document doc;
    // Takes the lines that come before the first section line, and guarantees that sections.back()
    // below has something to return.
    doc.sections.push_back(Section{});
    const QStringList lines = content.split(QLatin1Char('\n'));
    for (QString line : lines) {
        while (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // A section even when its path is empty ("[]", "[\]"): no key reaches it,
            // and its values stay its own.
            Section s;
            s.path = normalizedPath(line.mid(1, line.size() - 2));
            s.line = line;
            doc.sections.push_back(std::move(s));
            continue;
        }
        Section &cur = doc.sections.back();
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // A line without "=" (-1) or with "=" in front (0) has no name, so it is kept whole as
        // text instead of becoming a value.
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char(';')) ||
            line.startsWith(QLatin1Char('#')) || eq <= 0) {
            // Empty lines are dropped, since serialize() puts its own between sections; keeping
            // them would add one more on every rewrite.
            if (!line.isEmpty()) {
                // Comments after the first value become nameless entries, which holds their place
                // among the values.
                if (cur.entries.empty())
                    cur.header.push_back(line);
                else
                    cur.entries.push_back(Entry{QString(), ValueType::Other, line});
            }
            continue;
        }
        Entry e;
        e.name = line.left(eq);
        // Only the first "=" separates, so "Host=sz:a=b" gives the name "Host" and the data "a=b".
        const QString rest = line.mid(eq + 1);
        if (rest.startsWith(QLatin1String("sz:"))) {
            e.type = ValueType::String;
            e.data = rest.mid(3);
        } else if (rest.startsWith(QLatin1String("dword:"))) {
            e.type = ValueType::Integer;
            e.data = rest.mid(6);
        } else if (rest.startsWith(QLatin1String("hex:"))) {
            e.type = ValueType::Binary;
            e.data = rest.mid(4);
        } else {
            e.type = ValueType::Other;
            e.data = rest;
        }
        cur.entries.push_back(std::move(e));
    }
    return doc;
}

QString serialize(const Document &doc)
{
    QString out;
    bool first = true;
    for (const Section &s : doc.sections) {
        // The line as read wins over the normalised path, so "[/Software/X/]" is written back
        // unchanged. Only a section added by sectionOf() has its line built from the path.
        const QString line =
            !s.line.isEmpty() || s.path.isEmpty() ? s.line : QLatin1Char('[') + s.path + QLatin1Char(']');
        if (line.isEmpty() && s.header.empty() && s.entries.empty())
            continue;
        if (!line.isEmpty()) {
            if (!first)
                out += QLatin1Char('\n');
            out += line + QLatin1Char('\n');
        }
        first = false;
        for (const QString &h : s.header)
            out += h + QLatin1Char('\n');
        for (const Entry &e : s.entries) {
            switch (e.type) {
            case ValueType::String:
                out += e.name + QLatin1String("=sz:") + e.data + QLatin1Char('\n');
                break;
            case ValueType::Integer:
                out += e.name + QLatin1String("=dword:") + e.data + QLatin1Char('\n');
                break;
            case ValueType::Binary:
                out += e.name + QLatin1String("=hex:") + e.data + QLatin1Char('\n');
                break;
            case ValueType::Other:
                out +=
                    (e.name.isEmpty() ? QString() : e.name + QLatin1Char('=')) + e.data + QLatin1Char('\n');
                break;
            }
        }
    }
    return out;
}

// When a file repeats a section, the first one is used and the later ones are merely carried
// along.
Section *findSection(Document &doc, const QString &path)
{
    for (Section &s : doc.sections)
        if (!s.path.isEmpty() && s.path.compare(path, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

bool sectionExists(const Document &doc, const QString &path)
{
    // The closing backslash limits the match to whole path parts: "Software\VEL" is not found
    // through "Software\VELMAR", while "Software" is.
    const QString prefix = path + QLatin1Char('\\');
    for (const Section &s : doc.sections) {
        if (s.path.isEmpty())
            continue;
        if (s.path.compare(path, Qt::CaseInsensitive) == 0 || s.path.startsWith(prefix, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// Nameless entries are skipped, so a comment line can never be taken for a value. Among duplicates
// the first wins.
Entry *findEntry(Section &section, const QString &name)
{
    for (Entry &e : section.entries)
        if (!e.name.isEmpty() && e.name.compare(name, Qt::CaseInsensitive) == 0)
            return &e;
    return nullptr;
}

Section &sectionOf(Document &doc, const QString &path)
{
    if (Section *s = findSection(doc, path))
        return *s;
    doc.sections.push_back(Section{path, QString(), {}, {}});
    return doc.sections.back();
}

// A replaced value keeps its position and the spelling of its name. The name is not checked here;
// nameFits() tells whether it would read back.
void setValue(Section &section, const QString &name, ValueType type, const QString &data)
{
    if (Entry *e = findEntry(section, name)) {
        e->type = type;
        e->data = data;
    } else {
        section.entries.push_back(Entry{name, type, data});
    }
}

bool textFits(const QString &text)
{
    return text.isValidUtf16();
}

// Rejects names that parse() would take for something else. For example, "[a" with the text "b]"
// would be written as "[a=sz:b]" and read as a section line.
bool nameFits(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('=')) && !name.contains(QLatin1Char('\n')) &&
           !name.contains(QLatin1Char('\r')) && !name.startsWith(QLatin1Char('[')) &&
           !name.startsWith(QLatin1Char(';')) && !name.startsWith(QLatin1Char('#')) && textFits(name);
}

// "=" is allowed because parse() tests for a section line before it looks for a value.
bool pathFits(const QString &normalizedPath)
{
    return !normalizedPath.isEmpty() && !normalizedPath.contains(QLatin1Char('\n')) && textFits(normalizedPath);
}

} // namespace velmar::platform::settingsfile
