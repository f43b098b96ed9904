/*
 * Cuts an SQL script into statements for a caller to run one by one, and tells schema-changing
 * statements from others by their leading keywords. A single forward pass skips blanks and
 * comments between statements, then scans each statement up to the current terminator, stepping
 * over comments and literals so that a terminator inside them does not count. Each finished piece
 * is either consumed here, as with a terminator change, or stored with its kind, line and offset.
 * Unclosed comments or quotes, and a missing last terminator unless the caller accepts it, raise
 * ScriptError with the line where the trouble began.
 */
#include "store/tool/ScriptSplitter.h"

#include "database/SqlParams.h"

#include <QRegularExpression>

namespace velmar::storedb {

namespace {

// Walks a script, keeping the line count and the lexical state.
class Scanner {
public:
    Scanner(const QString &s, bool acceptUnterminatedLast) : s_(s), acceptUnterminatedLast_(acceptUnterminatedLast)
    {
    }

    // Meant for one call per object, since the position is not rewound and the result is moved out
    // at the end.
    std::vector<ScriptStatement> run()
    {
        while (pos_ < s_.size()) {
            // Blanks and comments ahead of a statement are consumed before it starts, so trailing
            // ones after the last terminator never count as an unterminated statement.
            if (!inStatement_) {
                if (skipBlankOrComment())
                    continue;
                inStatement_ = true;
                start_ = pos_;
                startLine_ = line_;
            }
            // Near the end of the script mid() yields a shorter view, which simply compares
            // unequal.
            if (QStringView(s_).mid(pos_, terminator_.size()) == terminator_) {
                const qsizetype end = pos_;
                pos_ += terminator_.size(); // before finish() may change the terminator
                finish(s_.mid(start_, end - start_));
                continue;
            }
            const QChar c = s_[pos_];
            if (c == QLatin1Char('-') && peek(1) == QLatin1Char('-')) {
                skipLineComment();
            } else if (c == QLatin1Char('/') && peek(1) == QLatin1Char('*')) {
                // Comments inside a statement are stepped over but stay in its text, because the
                // text is cut from the script as one slice.
                skipBlockComment();
            } else if (const qsizetype end = isWordChar(peek(-1)) ? -1 : db::alternativeLiteralEnd(s_, pos_);
                       end >= 0) {
                while (pos_ < end) // its delimiter may be a line break
                    advance();
            } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                skipQuoted(c);
            } else {
                advance();
            }
        }
        // finish() clears inStatement_, so an accepted last statement does not reach the throw
        // below.
        if (inStatement_ && acceptUnterminatedLast_)
            finish(s_.mid(start_));
        if (inStatement_)
            throw ScriptError(QStringLiteral("the statement at line %1 has no terminator \"%2\"")
                                  .arg(startLine_)
                                  .arg(terminator_),
                              startLine_);
        return std::move(out_);
    }

private:
    // Outside the script this gives a null QChar, which matches no delimiter and is no word
    // character, so callers need no bounds checks.
    QChar peek(qsizetype offset) const
    {
        const qsizetype i = pos_ + offset;
        return i >= 0 && i < s_.size() ? s_[i] : QChar();
    }
    static bool isWordChar(QChar c)
    {
        return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
    }

    // Anything that may be a line break has to pass through here; code that moves pos_ directly
    // does so over characters known not to be one.
    void advance()
    {
        if (s_[pos_] == QLatin1Char('\n'))
            ++line_;
        ++pos_;
    }

    bool skipBlankOrComment()
    {
        const QChar c = s_[pos_];
        if (c.isSpace()) {
            advance();
            return true;
        }
        if (c == QLatin1Char('-') && peek(1) == QLatin1Char('-')) {
            skipLineComment();
            return true;
        }
        if (c == QLatin1Char('/') && peek(1) == QLatin1Char('*')) {
            skipBlockComment();
            return true;
        }
        return false;
    }

    void skipLineComment()
    {
        // Stops on the line break without consuming it, leaving it for advance() to count.
        while (pos_ < s_.size() && s_[pos_] != QLatin1Char('\n'))
            ++pos_;
    }

    void skipBlockComment()
    {
        const int startLine = line_;
        pos_ += 2;
        while (pos_ < s_.size()) {
            if (s_[pos_] == QLatin1Char('*') && peek(1) == QLatin1Char('/')) {
                pos_ += 2;
                return;
            }
            advance();
        }
        throw ScriptError(QStringLiteral("the comment opened at line %1 is not closed").arg(startLine),
                          startLine);
    }

    // '...' and "..." with the quote doubled inside.
    void skipQuoted(QChar quote)
    {
        const int startLine = line_;
        advance();
        while (pos_ < s_.size()) {
            if (s_[pos_] == quote) {
                // In 'it''s;' the pair after "it" is passed as content, so the literal runs on to
                // the last quote and the semicolon stays inside.
                if (peek(1) == quote) {
                    pos_ += 2;
                    continue;
                }
                ++pos_;
                return;
            }
            advance();
        }
        throw ScriptError(QStringLiteral("the quoted text opened at line %1 is not closed").arg(startLine),
                          startLine);
    }

    void finish(const QString &raw)
    {
        inStatement_ = false;
        const QString text = raw.trimmed();
        if (text.isEmpty())
            return;
        // With ";" in force, "SET TERM ^ ;" arrives as "SET TERM ^" and makes "^" the terminator;
        // "SET TERM ; ^" later restores ";". The \S+ guarantees a non-empty terminator, so each
        // match in run() moves forward.
        static const QRegularExpression setTerm(QStringLiteral("^SET\\s+TERM\\s+(\\S+)$"),
                                                QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression commit(QStringLiteral("^COMMIT(\\s+WORK)?$"),
                                               QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression clientSetting(QStringLiteral("^SET\\s+(SQL\\s+DIALECT|NAMES)\\s"),
                                                      QRegularExpression::CaseInsensitiveOption);
        if (const auto m = setTerm.match(text); m.hasMatch()) {
            terminator_ = m.captured(1);
            return;
        }
        // These settings are dropped without a trace in the result.
        if (clientSetting.match(text).hasMatch())
            return;
        ScriptStatement st;
        st.kind = commit.match(text).hasMatch() ? ScriptStatement::Kind::Commit : ScriptStatement::Kind::Sql;
        st.text = text;
        st.line = startLine_;
        // A statement starts on a non-blank character, so trimming cuts only its end and the
        // offset points at the first character of text.
        st.offset = start_;
        out_.push_back(std::move(st));
    }

    // Held by reference, so the script must outlive the scanner; splitScript() uses a temporary
    // within one expression.
    const QString &s_;
    const bool acceptUnterminatedLast_;
    qsizetype pos_ = 0;
    int line_ = 1;
    QString terminator_ = QStringLiteral(";");
    bool inStatement_ = false;
    qsizetype start_ = 0;
    int startLine_ = 0;
    std::vector<ScriptStatement> out_;
};

} // namespace

std::vector<ScriptStatement> splitScript(const QString &script, bool acceptUnterminatedLast)
{
    return Scanner(script, acceptUnterminatedLast).run();
}

bool isDdl(const QString &statement)
{
    // Anchored at the first character, so leading blanks or comments make the test fail; text from
    // splitScript() has neither. The \b keeps a longer word such as CREATED from matching.
    static const QRegularExpression ddl(
        QStringLiteral("^(CREATE|ALTER|RECREATE|DROP|DECLARE|GRANT|REVOKE|COMMENT\\s+ON|SET\\s+GENERATOR|"
                       "SET\\s+STATISTICS)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return ddl.match(statement).hasMatch();
}

} // namespace velmar::storedb
