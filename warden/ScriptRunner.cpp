/*
 * Runs an administrator's script statement by statement on a transaction the caller already holds
 * and reports what each one did. The script is split whole before anything is sent, so a splitting
 * error leaves the database untouched. Each statement then passes the caller's go-on question, the
 * transaction-control checks and the query, and ends as a step of the run. The first failure ends
 * the loop with its index recorded. Committing or rolling back is left to the caller, who judges
 * by the run's state.
 */
#include "warden/ScriptRunner.h"

#include "database/Query.h"
#include "database/Transaction.h"
#include "store/tool/ScriptSplitter.h"

#include <QRegularExpression>

namespace velmar::warden {

namespace {

// Rows of a select shown in the results pane; the rest are counted only.
constexpr int kRowsShown = 100;

// Tells the result's shape from the query after execution, in this order: an open cursor gives
// rows, columns without a cursor give one set of "name = value" outputs, and otherwise the count
// of affected rows is used. A negative count means there is none to show, so just the plain "done"
// text is returned.
QString describe(db::Query &q)
{
    if (q.isOpen()) {
        QStringList lines;
        QStringList names;
        for (int i = 0; i < q.columnCount(); ++i)
            names << q.columnName(i);
        lines << names.join(QStringLiteral(" | "));
        int count = 0;
        for (; !q.eof(); q.next(), ++count) {
            // Rows past the limit are still fetched, so the total is true: 250 rows give the names
            // line, 100 rows and then a count of 250.
            if (count >= kRowsShown)
                continue;
            QStringList values;
            for (int i = 0; i < q.columnCount(); ++i) {
                const db::Value v = q.value(i);
                values << (v.isNull() ? QStringLiteral("<null>") : v.toString());
            }
            lines << values.join(QStringLiteral(" | "));
        }
        q.close();
        lines << QStringLiteral("Строк: %1").arg(count);
        return lines.join(QLatin1Char('\r'));
    }
    if (q.columnCount() > 0) {
        QStringList outputs;
        for (int i = 0; i < q.columnCount(); ++i) {
            const db::Value v = q.value(i);
            outputs << q.columnName(i) + QStringLiteral(" = ") +
                           (v.isNull() ? QStringLiteral("<null>") : v.toString());
        }
        return outputs.join(QLatin1Char('\r'));
    }
    const qint64 affected = q.rowsAffected();
    return affected >= 0 ? QStringLiteral("Выполнено, строк затронуто: %1").arg(affected)
                         : QStringLiteral("Выполнено");
}

} // namespace

ScriptRun runScript(db::Database &database, db::Transaction &tr, const QString &script, const ScriptGoOn &goOn)
{
    ScriptRun run;
    std::vector<storedb::ScriptStatement> statements;
    try {
        statements = storedb::splitScript(script, true);
    } catch (const storedb::ScriptError &e) {
        ScriptStep step;
        step.line = e.line();
        step.outcome = ScriptStep::Outcome::Failed;
        step.result = e.message();
        run.steps.push_back(step);
        run.failed = 0;
        return run;
    }

    const int total = int(statements.size());
    // An empty callback means go on. A false answer marks the run as stopped, which makes ok()
    // false even though no step failed.
    auto goingOn = [&](int done) {
        if (!goOn || goOn(done, total))
            return true;
        run.stopped = true;
        return false;
    };
    for (int i = 0; i < total; ++i) {
        if (!goingOn(i))
            return run;
        const storedb::ScriptStatement &st = statements[size_t(i)];
        ScriptStep step;
        step.line = st.line;
        step.offset = st.offset;
        step.length = st.text.size();
        step.text = st.text;
        if (st.kind == storedb::ScriptStatement::Kind::Commit) {
            step.outcome = ScriptStep::Outcome::Skipped;
            step.result = QStringLiteral("Пропущено: сценарий выполняется в одной транзакции");
            run.steps.push_back(step);
            continue;
        }
        // The script's own transaction control would end the one transaction the whole script runs in.
        static const QRegularExpression control(
            QStringLiteral("^(ROLLBACK|SET\\s+TRANSACTION|COMMIT\\s+RETAINING)\\b"),
            QRegularExpression::CaseInsensitiveOption);
        // The word boundary keeps longer names out: "rollback work" matches, while a word such as
        // ROLLBACK_LOG does not, since the underscore counts as part of the word.
        if (control.match(st.text).hasMatch()) {
            step.outcome = ScriptStep::Outcome::Failed;
            step.result =
                QStringLiteral("\rСценарий выполняется в одной транзакции: управлять ею из сценария нельзя");
            // Taken before the push, so the index is that of the step about to be added.
            run.failed = int(run.steps.size());
            run.steps.push_back(step);
            return run;
        }
        try {
            db::Query q(database, tr);
            q.setParamCheck(false);
            q.setSql(st.text);
            q.execute();
            step.result = describe(q);
            // A long statement is work, not idleness: the idle timer must not end the transaction.
            tr.touch();
        } catch (const db::DbError &e) {
            step.outcome = ScriptStep::Outcome::Failed;
            step.result = e.message();
            run.failed = int(run.steps.size());
            run.steps.push_back(step);
            return run;
        }
        run.steps.push_back(step);
    }
    // Asked once more with done equal to total. A refusal here marks the run stopped although all
    // statements have run, so the caller can still roll back.
    goingOn(total);
    return run;
}

QString scriptReport(const ScriptRun &run)
{
    QStringList parts;
    for (const ScriptStep &s : run.steps) {
        const QString head = s.outcome == ScriptStep::Outcome::Failed ? QStringLiteral("Ошибка, строка %1")
                                                                      : QStringLiteral("Строка %1");
        // The line number goes into the head before the statement is appended, so a "%1" in the
        // script's own text is left as it was written.
        parts << head.arg(s.line) + QStringLiteral(": ") + s.text + QLatin1Char('\r') + s.result;
    }
    return parts.join(QStringLiteral("\r\r"));
}

} // namespace velmar::warden
