/*
 * Rewrites SQL with ":NAME" parameters into SQL with "?" markers and finds the ends of q'...'
 * literals. parseNamedParams() runs parseOnce(), a left-to-right scan that copies literals, quoted
 * identifiers and comments verbatim. When names were replaced, it scans its own output again and
 * compares the marker positions of the two passes.
 */
#include "database/SqlParams.h"

#include "database/Errors.h"

namespace velmar::db {

namespace {

bool isIdentStart(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
}
bool isIdentChar(QChar c)
{
    return isIdentStart(c) || (c >= u'0' && c <= u'9') || c == u'$';
}

// Index just past whitespace and comments starting at i.
qsizetype skipBlank(const QString &s, qsizetype i)
{
    const qsizetype n = s.size();
    while (i < n) {
        if (s[i].isSpace()) {
            ++i;
        } else if (s[i] == u'-' && i + 1 < n && s[i + 1] == u'-') {
            // Stops on the line break itself, which the next round takes as whitespace.
            while (i < n && s[i] != u'\n')
                ++i;
        } else if (s[i] == u'/' && i + 1 < n && s[i + 1] == u'*') {
            const qsizetype end = s.indexOf(QLatin1String("*/"), i + 2);
            // A comment that never closes takes the rest of the text, so i cannot stay where it
            // was.
            i = end < 0 ? n : end + 2;
        } else {
            break;
        }
    }
    return i;
}

// Moves i past the word and returns it in upper case, so comparisons and parameter names ignore
// case. With no identifier character at i, the result is empty and i stays. A leading digit is
// accepted here, so callers that care test isIdentStart() first.
QString wordAt(const QString &s, qsizetype &i)
{
    const qsizetype start = i;
    while (i < s.size() && isIdentChar(s[i]))
        ++i;
    return s.mid(start, i - start).toUpper();
}

} // namespace

qsizetype alternativeLiteralEnd(QStringView sql, qsizetype i)
{
    const qsizetype n = sql.size();
    // The shortest literal, q'()', takes five characters, so i + 4 must still be inside the text.
    if (i < 0 || i + 4 >= n || (sql[i] != u'q' && sql[i] != u'Q') || sql[i + 1] != u'\'')
        return -1;
    QChar close = sql[i + 2];
    switch (close.unicode()) {
    case u'(':
        close = u')';
        break;
    case u'[':
        close = u']';
        break;
    case u'{':
        close = u'}';
        break;
    case u'<':
        close = u'>';
        break;
    default:
        break;
    }
    // The closing character counts only with a quote right after it: in q'(a)b)' the first ")" is
    // content and the result is 8.
    for (qsizetype j = i + 3; j + 1 < n; ++j)
        if (sql[j] == close && sql[j + 1] == u'\'')
            return j + 2;
    return -1;
}

namespace {

// `markers`: where the text's "?" markers stand in out.sql, those put in for names included.
ParsedSql parseOnce(const QString &sql, QList<qsizetype> &markers)
{
    ParsedSql out;
    qsizetype i = skipBlank(sql, 0);
    const QString first = wordAt(sql, i);
    i = skipBlank(sql, i);
    const QString second = wordAt(sql, i);
    static const QStringList definitions{QStringLiteral("CREATE"),   QStringLiteral("ALTER"),
                                         QStringLiteral("RECREATE"), QStringLiteral("DROP"),
                                         QStringLiteral("DECLARE"),  QStringLiteral("GRANT"),
                                         QStringLiteral("REVOKE"),   QStringLiteral("COMMENT")};
    // With no names reported, parseNamedParams() returns this text unchanged after one pass.
    if (definitions.contains(first)) {
        out.sql = sql;
        return out;
    }
    const bool executeBlock = first == QLatin1String("EXECUTE") && second == QLatin1String("BLOCK");

    const qsizetype n = sql.size();
    out.sql.reserve(n);
    bool paramsAllowed = true;
    int depth = 0;
    i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"') {
            // A literal or quoted identifier; a doubled quote stays inside it.
            qsizetype j = i + 1;
            // A literal left open runs to the end of the text.
            while (j < n) {
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                ++j;
            }
            out.sql += QStringView(sql).mid(i, j - i);
            i = j;
        } else if ((c == u'-' && i + 1 < n && sql[i + 1] == u'-') ||
                   (c == u'/' && i + 1 < n && sql[i + 1] == u'*')) {
            const qsizetype j = skipBlank(sql, i);
            // skipBlank also eats the whitespace after the comment; copy it all verbatim.
            out.sql += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (c == u':' && i + 1 < n && sql[i + 1] == u':') {
            // Both colons are taken at once, otherwise the second one could start a parameter.
            out.sql += QLatin1String("::");
            i += 2;
        } else if (c == u':' && paramsAllowed && i + 1 < n && isIdentStart(sql[i + 1])) {
            qsizetype j = i + 1;
            out.names << wordAt(sql, j);
            // The position is taken in the output, not the input: "A = :x" gives "A = ?", the name
            // X and marker 4.
            markers << out.sql.size();
            out.sql += u'?';
            i = j;
        } else if (const qsizetype end = alternativeLiteralEnd(sql, i); end >= 0) {
            out.sql += QStringView(sql).mid(i, end - i);
            i = end;
        } else if (isIdentStart(c)) {
            // The word is taken whole, so the q at the end of "seq" is not tested as the start of
            // a literal.
            qsizetype j = i;
            const QString word = wordAt(sql, j);
            // An AS inside parentheses, as in a cast, has depth above 0 and does not end the
            // declaration. After the top-level AS, ":name" and "?" are copied as plain characters.
            if (executeBlock && depth == 0 && word == QLatin1String("AS"))
                paramsAllowed = false;
            out.sql += QStringView(sql).mid(i, j - i);
            i = j;
        } else {
            if (c == u'(')
                ++depth;
            else if (c == u')')
                --depth;
            else if (c == u'?' && paramsAllowed) {
                ++out.positional;
                // Existing marks are recorded too, because the second pass cannot tell them from
                // those put in for names.
                markers << out.sql.size();
            }
            out.sql += c;
            ++i;
        }
    }
    return out;
}

} // namespace

ParsedSql parseNamedParams(const QString &sql)
{
    QList<qsizetype> markers;
    ParsedSql out = parseOnce(sql, markers);
    // A "?" put in for a name can close a q'?...' the text left open, so that the
    // server would read the rest otherwise: the rewritten text must hold its markers
    // exactly where the original's reading put them, or it is refused rather than bound wrongly.
    if (out.names.isEmpty())
        return out;
    // For "q'? ' :X'" the first pass puts a marker at 6. The rewritten "q'? ' ?'" is one closed
    // literal, so the second pass finds no marker and the lists differ.
    QList<qsizetype> again;
    if (!parseOnce(out.sql, again).names.isEmpty() || again != markers)
        throw UsageError(QStringLiteral("The parameters of this statement cannot be marked safely: "
                                        "a marker would close an unclosed q'?...' literal"));
    return out;
}

} // namespace velmar::db
