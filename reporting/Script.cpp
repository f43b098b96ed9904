/*
 * Turns script text into a Script tree that can be run without looking at the text again.
 * tokenize() first cuts the text into tokens that remember their offsets, then Parser walks them
 * by recursive descent, with pos_ as the one shared cursor. Statement forms are matched by looking
 * a few tokens ahead, while their values are cut from the source by offset and handed to
 * parseExpression(). A statement that does not fit raises ExpressionError, which statement()
 * itself catches: it rewinds, skips the statement and notes it in the caller's list, so the
 * statements after it are still read.
 */
#include "reporting/Script.h"

#include "reporting/Limits.h"

#include <QScopeGuard>

#include <optional>

namespace velmar::reporting {

namespace {

// One piece of the source. The offsets form a half-open range [start, end), so a run of tokens can
// be cut from the original text from the first one's start to the last one's end.
struct Tok {
    enum Type { Word, Text, Symbol, End } type = End;
    QString text; // Word in its letters as written; Symbol: ":=", ";", "(", …
    qsizetype start = 0, end = 0;
};

// Pascal tokens with comments skipped: { … }, (* … *), // to the line's end.
std::vector<Tok> tokenize(const QString &s)
{
    // An unclosed comment, text or quoted name runs to the end of the input instead of failing.
    // Comments are tested before symbols, otherwise "(*" would come out as a bracket and a star.
    std::vector<Tok> out;
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('{')) {
            const auto e = s.indexOf(QLatin1Char('}'), i + 1);
            i = e < 0 ? n : e + 1;
        } else if (c == QLatin1Char('(') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
            const auto e = s.indexOf(QLatin1String("*)"), i + 2);
            i = e < 0 ? n : e + 2;
        } else if (c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('/')) {
            const auto e = s.indexOf(QLatin1Char('\n'), i);
            i = e < 0 ? n : e + 1;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('#')) {
            // Adjacent quoted parts and #codes join into one token, kept raw with its quotes:
            // 'a'#13'b' is a single Text. Decoding is left to the expression parser.
            Tok t{Tok::Text, {}, i, i};
            while (i < n && (s[i] == QLatin1Char('\'') || s[i] == QLatin1Char('#'))) {
                if (s[i] == QLatin1Char('#')) {
                    ++i;
                    while (i < n && s[i].isDigit())
                        ++i;
                    continue;
                }
                ++i;
                // A doubled quote is part of the text and is stepped over as a pair; a quote
                // followed by anything else closes it. So 'It''s' stays one token.
                while (i < n && !(s[i] == QLatin1Char('\'') && (i + 1 >= n || s[i + 1] != QLatin1Char('\''))))
                    i += s[i] == QLatin1Char('\'') ? 2 : 1;
                ++i;
            }
            // The step over the closing quote also happens when that quote is absent, which can
            // leave i one or more past the input, hence the clamp.
            t.end = std::min(i, n);
            t.text = s.mid(t.start, t.end - t.start);
            out.push_back(t);
        } else if (c == QLatin1Char('<')) {
            // <Data."Field"> and <Variable> stay one piece; otherwise an operator.
            qsizetype j = i + 1;
            // A '>' inside double quotes does not close the piece, so a field name may contain
            // one.
            bool quoted = false;
            while (j < n && s[j] != QLatin1Char('\n') && (quoted || s[j] != QLatin1Char('>'))) {
                if (s[j] == QLatin1Char('"'))
                    quoted = !quoted;
                ++j;
            }
            // A closing '>' on the same line is not enough: the first character inside must be a
            // letter or underscore. "a < b" has a blank there and "<=" an equals sign, so both
            // give operators.
            if (j < n && s[j] == QLatin1Char('>') && j > i + 1 && (s[i + 1].isLetter() || s[i + 1] == QLatin1Char('_'))) {
                out.push_back(Tok{Tok::Word, s.mid(i, j + 1 - i), i, j + 1});
                i = j + 1;
            } else {
                const qsizetype len = i + 1 < n && (s[i + 1] == QLatin1Char('=') || s[i + 1] == QLatin1Char('>')) ? 2 : 1;
                out.push_back(Tok{Tok::Symbol, s.mid(i, len), i, i + len});
                i += len;
            }
        } else if (c.isLetterOrNumber() || c == QLatin1Char('_')) {
            // A dot joins the word only when the word began with a digit and a digit follows: 12.5
            // is one token, while Memo1.Text gives three (Memo1, the dot, Text), which is what
            // statement() matches on.
            qsizetype j = i;
            while (j < n && (s[j].isLetterOrNumber() || s[j] == QLatin1Char('_') || s[j] == QLatin1Char('#') ||
                             (s[j] == QLatin1Char('.') && j + 1 < n && s[j + 1].isDigit() && s[i].isDigit())))
                ++j;
            out.push_back(Tok{Tok::Word, s.mid(i, j - i), i, j});
            i = j;
        } else if (c == QLatin1Char('"')) {
            const auto e = s.indexOf(QLatin1Char('"'), i + 1);
            const qsizetype j = e < 0 ? n : e + 1;
            out.push_back(Tok{Tok::Word, s.mid(i, j - i), i, j});
            i = j;
        } else {
            // ":=" must be one symbol: statement() looks for it whole, and run() tells a
            // declaration's lone ":" from an assignment by it.
            const qsizetype len = i + 1 < n && ((c == QLatin1Char(':') || c == QLatin1Char('>')) && s[i + 1] == QLatin1Char('=')) ? 2 : 1;
            out.push_back(Tok{Tok::Symbol, s.mid(i, len), i, i + len});
            i += len;
        }
    }
    // The closing End token has no text and sits at the input's length. It stops the parser's
    // loops and guarantees that the token list is not empty.
    out.push_back(Tok{Tok::End, {}, n, n});
    return out;
}

// Recursive-descent reader over the token list. It keeps references to the script text and to the
// caller's list, so both must outlive it.
class Parser {
public:
    Parser(const QString &text, QStringList &unsupported) : s_(text), toks_(tokenize(text)), unsupported_(unsupported) {}

    std::shared_ptr<const Script> run()
    {
        auto script = std::make_shared<Script>();
        while (!at(Tok::End)) {
            if (word("procedure") || word("function")) {
                procedure(*script);
            } else if (word("begin")) {
                script->main = block();
                break;
            } else if (word("var") || word("const") || word("uses") || word("type")) {
                // Declarations: names the statements use; nothing to run.
                skipPast(QStringLiteral(";"));
                // One "var" may head several lines. In "var a: Integer; b: String; begin" the skip
                // above takes a's line, b is taken here because a ":" follows it, and "begin" ends
                // the loop.
                while (at(Tok::Word) && !isKeyword(cur()) && peekSymbol(1, QStringLiteral(":")))
                    skipPast(QStringLiteral(";"));
            } else {
                ++pos_;
            }
        }
        return script;
    }

private:
    const Tok &cur() const { return toks_[pos_]; }
    // Takes an absolute index, whereas word() and symbol() take a distance from pos_. Each clamps
    // to the End token, so fixed look-ahead near the end of the text needs no length checks.
    const Tok &tok(size_t k) const { return toks_[std::min(k, toks_.size() - 1)]; }
    bool at(Tok::Type t) const { return cur().type == t; }
    bool word(const char *w, size_t ahead = 0) const
    {
        const size_t k = std::min(pos_ + ahead, toks_.size() - 1);
        return toks_[k].type == Tok::Word && toks_[k].text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }
    bool symbol(const QString &sym, size_t ahead = 0) const
    {
        const size_t k = std::min(pos_ + ahead, toks_.size() - 1);
        return toks_[k].type == Tok::Symbol && toks_[k].text == sym;
    }
    bool peekSymbol(size_t ahead, const QString &sym) const { return symbol(sym, ahead); }
    static bool isKeyword(const Tok &t)
    {
        static const QStringList words = {QStringLiteral("begin"), QStringLiteral("end"), QStringLiteral("procedure"),
                                          QStringLiteral("function"), QStringLiteral("var"), QStringLiteral("if"),
                                          QStringLiteral("then"), QStringLiteral("else")};
        return t.type == Tok::Word && words.contains(t.text, Qt::CaseInsensitive);
    }
    // Leaves the cursor after the symbol, or on End when the symbol does not occur.
    void skipPast(const QString &sym)
    {
        while (!at(Tok::End) && !symbol(sym))
            ++pos_;
        if (!at(Tok::End))
            ++pos_;
    }

    void procedure(Script &script)
    {
        ++pos_;
        // Stored in lower case because Pascal names ignore case and the handlers are looked up by
        // exact key.
        const QString name = at(Tok::Word) ? cur().text.toLower() : QString();
        // Header up to its ';', after the parameter list.
        int parens = 0;
        // Semicolons also separate parameters, so in "(Sender: TObject; n: Integer);" only the one
        // outside the brackets ends the header.
        while (!at(Tok::End)) {
            if (symbol(QStringLiteral("(")))
                ++parens;
            else if (symbol(QStringLiteral(")")))
                --parens;
            else if (parens <= 0 && symbol(QStringLiteral(";")))
                break;
            ++pos_;
        }
        ++pos_;
        while (!at(Tok::End) && !word("begin")) {
            if (word("procedure") || word("function")) {
                unsupported(name, QStringLiteral("a procedure inside a procedure"));
                return;
            }
            ++pos_; // local variables
        }
        if (at(Tok::End))
            return;
        ++pos_;
        Statement body = blockBody(name);
        if (symbol(QStringLiteral(";")))
            ++pos_;
        // A later procedure of the same name replaces the earlier one.
        script.handlers.insert(name, std::move(body));
    }

    Statement block() { return (++pos_, blockBody(QStringLiteral("main"))); }

    // Statements up to the block's "end" (which is taken).
    Statement blockBody(const QString &where)
    {
        // Expects the cursor just after "begin". Running out of text closes the block too, so what
        // was read before that is kept.
        Statement b;
        b.kind = Statement::Block;
        if (++depth_ > 64) {
            unsupported(where, QStringLiteral("blocks nested too deep"));
            skipTo(0);
            --depth_;
            return b;
        }
        while (!at(Tok::End) && !word("end")) {
            if (symbol(QStringLiteral(";"))) {
                ++pos_;
                continue;
            }
            // A rejected statement yields no value and is simply left out; statement() has already
            // listed it and moved on.
            if (auto st = statement(where))
                b.body.push_back(std::move(*st));
        }
        if (word("end"))
            ++pos_;
        --depth_;
        return b;
    }

    // Skips to the end of the current statement: a ';' or an 'end'/'else' at this level.
    void skipTo(int level)
    {
        // Counts the constructs that have their own "end" or "until", so inner semicolons do not
        // stop the skip. For "while x do begin a; b; end;" it stops at the last ';'. The stopping
        // token itself is not taken.
        int nest = level;
        while (!at(Tok::End)) {
            if (word("begin") || word("case") || word("try") || word("repeat"))
                ++nest;
            else if (word("end") || word("until")) {
                if (nest == 0)
                    return;
                --nest;
            } else if (nest == 0 && (symbol(QStringLiteral(";")) || word("else")))
                return;
            ++pos_;
        }
    }

    // The tokens up to (not including) one of the stops at bracket level 0, as an expression.
    NodePtr expression(std::initializer_list<const char *> stops)
    {
        const size_t from = pos_;
        int level = 0;
        while (!at(Tok::End)) {
            if (symbol(QStringLiteral("(")) || symbol(QStringLiteral("[")))
                ++level;
            else if (symbol(QStringLiteral(")")) || symbol(QStringLiteral("]")))
                --level;
            if (level <= 0) {
                // A semicolon or "end" stops the expression whatever the caller asked for, so an
                // unfinished one does not swallow the next statement. A level below 0 means a
                // closing bracket whose partner came before the expression.
                bool stop = symbol(QStringLiteral(";")) || word("end") || level < 0;
                for (const char *w : stops)
                    stop = stop || word(w) || symbol(QString::fromLatin1(w));
                if (stop)
                    break;
            }
            ++pos_;
        }
        // Catches a value that is not there, as in "Memo1.Text := ;", before the slice below would
        // reach back to the token before it.
        if (pos_ == from)
            throw ExpressionError("an expression expected");
        return parseExpression(s_.mid(toks_[from].start, toks_[pos_ - 1].end - toks_[from].start));
    }

    void unsupported(const QString &where, const QString &what)
    {
        // The text is cut to 60 characters before the duplicate check, so two long statements in
        // the same procedure that begin alike are listed once.
        const QString line = QStringLiteral("script: %1: %2").arg(where, what.left(60));
        if (!unsupported_.contains(line))
            unsupported_ << line;
    }

    // Reads one statement with the cursor on its first token. On success the cursor is left after
    // the statement, usually on its ';'. On failure the result is empty and the cursor has still
    // moved, unless the text has ended.
    std::optional<Statement> statement(const QString &where)
    {
        const size_t start = pos_;
        ++depth_;
        // Lowers the depth on each way out, the early returns and the exception path included.
        const auto leave = qScopeGuard([this] { --depth_; });
        try {
            if (depth_ > 64)
                throw ExpressionError("statements nested too deep");
            if (word("begin")) {
                ++pos_;
                return blockBody(where);
            }
            if (word("if")) {
                ++pos_;
                Statement st;
                st.kind = Statement::If;
                st.value = expression({"then"});
                if (!word("then"))
                    throw ExpressionError("then expected");
                ++pos_;
                // The then part is body[0] and the else part, present only with hasElse, is
                // body[1]. No done() is needed here, as each branch has already checked its own
                // ending.
                st.body.push_back(branch(where));
                if (word("else")) {
                    ++pos_;
                    st.hasElse = true;
                    st.body.push_back(branch(where));
                }
                return st;
            }
            // Set('Name', value)
            if (word("set") && symbol(QStringLiteral("("), 1) && tok(pos_ + 2).type == Tok::Text &&
                symbol(QStringLiteral(","), 3)) {
                Statement st;
                st.kind = Statement::SetVariable;
                st.target = unquote(tok(pos_ + 2));
                // Steps over four tokens, Set ( 'Name' and the comma, to the first token of the
                // value.
                pos_ += 4;
                st.value = expression({")"});
                if (symbol(QStringLiteral(")")))
                    ++pos_;
                return done(std::move(st));
            }
            // Report.Variables['Name'] := value
            if (word("report") && symbol(QStringLiteral("."), 1) && word("variables", 2) && symbol(QStringLiteral("["), 3) &&
                tok(pos_ + 4).type == Tok::Text && symbol(QStringLiteral("]"), 5) && symbol(QStringLiteral(":="), 6)) {
                Statement st;
                st.kind = Statement::SetVariable;
                st.target = unquote(tok(pos_ + 4));
                pos_ += 7;
                // "else" is a stop so that the assignment can be a then branch, where no ';' comes
                // before "else".
                st.value = expression({"else"});
                return done(std::move(st));
            }
            if (at(Tok::Word) && symbol(QStringLiteral("."), 1)) {
                const QString object = cur().text;
                // Object.Visible / .Text / .Memo.Text := value; Object.Picture.LoadFromFile(name)
                QStringList path;
                size_t k = pos_ + 1;
                // Collects the member chain without moving pos_, so a form that is not recognised
                // costs nothing. For Memo1.Memo.Text := x the path becomes "memo.text" and k ends
                // on ":=".
                while (tok(k).type == Tok::Symbol && tok(k).text == QLatin1String(".") && tok(k + 1).type == Tok::Word) {
                    path << tok(k + 1).text.toLower();
                    k += 2;
                }
                const QString member = path.join(QLatin1Char('.'));
                if (tok(k).type == Tok::Symbol && tok(k).text == QLatin1String(":=") &&
                    (member == QLatin1String("visible") || member == QLatin1String("text") ||
                     member == QLatin1String("memo.text") || member == QLatin1String("lines.text"))) {
                    Statement st;
                    st.kind = member == QLatin1String("visible") ? Statement::SetVisible : Statement::SetText;
                    st.target = object;
                    // The object's name keeps its letters as written; only the member path was put
                    // in lower case for the comparison.
                    pos_ = k + 1;
                    st.value = expression({"else"});
                    return done(std::move(st));
                }
                if (member == QLatin1String("picture.loadfromfile") && tok(k).type == Tok::Symbol &&
                    tok(k).text == QLatin1String("(")) {
                    Statement st;
                    st.kind = Statement::LoadPicture;
                    st.target = object;
                    pos_ = k + 1;
                    st.value = expression({")"});
                    if (symbol(QStringLiteral(")")))
                        ++pos_;
                    return done(std::move(st));
                }
            }
            throw ExpressionError("outside the subset");
        } catch (const ExpressionError &) {
            // Part of the statement may already have been consumed, so skipping restarts from its
            // first token and the listed text covers it from the beginning.
            pos_ = start;
            skipTo(0);
            // When the skip did not move, start + 1 makes the slice cover the first token instead
            // of ending before it.
            const QString text = s_.mid(toks_[start].start, toks_[std::max(pos_, start + 1) - 1].end - toks_[start].start);
            unsupported(where, text.simplified());
            // On a lone "until", for example, skipTo() returns at once. Without this step the loop
            // in blockBody() would meet the same token forever.
            if (pos_ == start && !at(Tok::End))
                ++pos_;
            return std::nullopt;
        }
    }

    Statement branch(const QString &where)
    {
        auto st = statement(where);
        if (st)
            return std::move(*st);
        // A default Statement is a Block with no body. It holds the place of a rejected branch, so
        // the else part stays at body[1] and the If does nothing on that side.
        Statement empty;
        return empty;
    }

    // A statement ends at ';', 'end' or 'else'.
    Statement done(Statement st)
    {
        // Rejects a statement with something left over, such as Set('A', 1) + 2. The exception
        // reaches the handler in statement(), which then lists it whole instead of running the
        // part that matched.
        if (!(symbol(QStringLiteral(";")) || word("end") || word("else") || at(Tok::End)))
            throw ExpressionError("the statement goes on");
        return st;
    }

    static QString unquote(const Tok &t)
    {
        // Going through parseExpression() gives names the same quoting rules as texts in
        // expressions. A constant it rejects gives an empty name here, not an exception.
        try {
            // A text constant reads as itself.
            return parseExpression(QStringView(t.text).isEmpty() ? QString() : t.text)->value.toString();
        } catch (const ExpressionError &) {
            return {};
        }
    }

    const QString &s_;
    std::vector<Tok> toks_;
    size_t pos_ = 0;
    // Counts open statements and blocks together, which bounds the recursion on hostile or broken
    // input. A nested begin … end uses two levels, one in statement() and one in blockBody(); a
    // nested if uses one.
    int depth_ = 0;
    QStringList &unsupported_;
};

} // namespace

std::shared_ptr<const Script> parseScript(const QString &text, QStringList &unsupported)
{
    Parser p(text, unsupported);
    return p.run();
}

bool scriptIsEmpty(const QString &text)
{
    // Comments and blanks are gone after tokenizing, so "begin { nothing } end." joins to
    // "beginend.". A single ';' or a declaration in the text already makes the result false.
    const auto toks = tokenize(text);
    QString words;
    for (const auto &t : toks)
        words += t.text.toLower();
    return words.isEmpty() || words == QLatin1String("beginend.");
}

} // namespace velmar::reporting
