#pragma once

#include <QString>
#include <stdexcept>
#include <vector>

namespace velmar::storedb {

// One statement of an SQL script, as isql would send it.
struct ScriptStatement {
    enum class Kind { Sql, Commit };
    Kind kind = Kind::Sql;
    QString text; // without its terminator; leading comments and blanks removed
    int line = 0;          // 1-based line of the statement's first character
    qsizetype offset = 0;  // index of that character in the script
};

class ScriptError : public std::runtime_error {
public:
    ScriptError(const QString &message, int line)
        : std::runtime_error(message.toStdString()), message_(message), line_(line)
    {
    }
    const QString &message() const { return message_; }
    int line() const { return line_; }

private:
    QString message_;
    int line_;
};

// Splits a script the way isql reads it: statements end with the current
// terminator (";" at first, changed by "SET TERM new old"); a terminator inside
// a comment ("--", "/* */"), a string literal ('', q'{}'), or a quoted
// identifier does not count. "COMMIT [WORK]" becomes a Commit statement.
// The isql settings "SET SQL DIALECT" and "SET NAMES" are dropped: the tool
// always works in dialect 3 and chooses the connection's character set itself.
// Throws ScriptError for an unterminated comment, literal or last statement
// (a last statement without its terminator is taken as it stands when
// acceptUnterminatedLast is set: what an administrator types by hand).
std::vector<ScriptStatement> splitScript(const QString &script, bool acceptUnterminatedLast = false);

// True for statements isql would commit at once in its default AUTODDL mode
// (CREATE, ALTER, RECREATE, DROP, DECLARE, GRANT, REVOKE, COMMENT ON ...).
bool isDdl(const QString &statement);

} // namespace velmar::storedb
