#pragma once

#include <QString>
#include <QStringList>

namespace velmar::db {

struct ParsedSql {
    QString sql;        // the text with every ":NAME" replaced by "?"
    QStringList names;  // one upper-case name per "?", in order (a repeated name repeats)
    int positional = 0; // "?" marks already in the text (outside literals and comments)
};

// Finds ":NAME" parameters outside string literals (also q'{...}' ones), double-quoted identifiers,
// "--" and "/* */" comments; "::" is never a parameter. Statements that define
// PSQL (CREATE/ALTER/RECREATE/DROP..., GRANT, REVOKE, COMMENT) take no
// parameters: their ":name" are local variables. In EXECUTE BLOCK only the
// input declaration before the first top-level AS may hold parameters.
// Throws UsageError for a text whose markers the server would read otherwise
// (a "?" put in for a name closing an open q'?...' literal).
ParsedSql parseNamedParams(const QString &sql);

// Index just past a Firebird alternative string literal q'<d>...<d>' starting
// at i ("(", "[", "{", "<" close with their pair, any other character with
// itself); -1 when none starts there, an unclosed one included, as the server
// then reads "q" as a word. The caller makes sure i starts a word.
qsizetype alternativeLiteralEnd(QStringView sql, qsizetype i);

} // namespace velmar::db
