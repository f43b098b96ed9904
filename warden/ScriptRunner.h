#pragma once

#include <QString>
#include <functional>
#include <vector>

namespace velmar::db {
class Database;
class Transaction;
} // namespace velmar::db

namespace velmar::warden {

// One statement of an administrator's script and what became of it.
struct ScriptStep {
    enum class Outcome { Done, Skipped, Failed };
    int line = 0;         // 1-based line of its first character
    qsizetype offset = 0; // where it starts in the script
    qsizetype length = 0; // its length there, terminator excluded
    QString text;
    Outcome outcome = Outcome::Done;
    QString result; // rows, outputs or rows affected; the error text when failed
};

struct ScriptRun {
    std::vector<ScriptStep> steps; // in script order, up to the failing one
    int failed = -1;               // index of the failing step, -1 when all ran
    bool stopped = false;          // the caller stopped it between statements
    bool ok() const { return failed < 0 && !stopped; }
};

// Asked before each statement and once after the last, with the statements
// done and their number: false stops the run there, nothing more is sent.
using ScriptGoOn = std::function<bool(int done, int total)>;

// Splits the script at its terminators (";" until "SET TERM" changes it;
// terminators in strings, quoted names and comments do not count; a last
// statement may lack its terminator) and runs its statements in order on
// `tr`, which the caller has started and commits or rolls back. Stops at the
// first failing statement. A script that cannot be split fails at the line
// named by the splitter before anything runs. "COMMIT" is skipped: the whole
// script is one transaction; "ROLLBACK", "SET TRANSACTION" and "COMMIT
// RETAINING" fail the script where they stand.
ScriptRun runScript(db::Database &database, db::Transaction &tr, const QString &script,
                    const ScriptGoOn &goOn = {});

// "Строка 3: <statement>\r<result>" for each step, for the results pane.
QString scriptReport(const ScriptRun &run);

} // namespace velmar::warden
