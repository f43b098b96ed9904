#pragma once

#include <QString>
#include <QStringList>

namespace velmar::db {

struct ParsedSql {
    QString sql;        // the text with every ":NAME" replaced by "?"
    QStringList names;  // one upper-case name per "?", in order (a repeated name repeats)
    int positional = 0; // "?" marks already in the text (outside literals and comments)
};

// Finds ":NAME" parameters outside string literals, double-quoted identifiers,
// "--" and "/* */" comments; "::" is never a parameter. Statements that define
// PSQL (CREATE/ALTER/RECREATE/DROP..., GRANT, REVOKE, COMMENT) take no
// parameters: their ":name" are local variables. In EXECUTE BLOCK only the
// input declaration before the first top-level AS may hold parameters.
ParsedSql parseNamedParams(const QString &sql);

} // namespace velmar::db
