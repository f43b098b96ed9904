/*
 * Turns the text of report expressions into trees of nodes, computes their values against a
 * context that supplies fields, names and aggregates, and lays the results out as text. A lexer
 * cuts the text into tokens one at a time, and a recursive-descent parser with one token of
 * lookahead builds the tree. Evaluation then walks that tree without changing it, so one parse
 * serves repeated evaluations. Memo text takes the same path: it is split into literal and
 * expression parts, and an inline format found there is kept beside the parsed expression for use
 * on the value later. Errors in syntax or conversion are raised as exceptions.
 */
#include "reporting/Expression.h"

#include "reporting/Limits.h"

#include <QDate>
#include <QRegularExpression>

#include <climits>
#include <cmath>

namespace velmar::reporting {

namespace {

enum class Tok { Number, String, Ident, FieldRef, Ref, Op, LParen, RParen, LBracket, RBracket, Comma, End };

// One lexical unit. The default type End doubles as the "nothing here" answer, both at the end of
// the text and when angleRef() finds no reference.
struct Token {
    Tok type = Tok::End;
    QString text; // Ident, Op, Ref name, FieldRef dataset, String value
    // Name between the double quotes of a FieldRef, stored without them.
    QString field;
    // Set for Number: a qlonglong where the digits fit one, otherwise a double. The difference
    // matters later, since arithmetic() keeps integers exact.
    QVariant number;
};

bool isIdentStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool isIdentChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// Reads tokens from left to right on demand and keeps nothing but its position. It refers to the
// caller's string, which must therefore outlive it.
class Lexer {
public:
    explicit Lexer(const QString &s) : s_(s) {}

    // Returns the next token and moves past it. At the end of the text it gives End, and goes on
    // giving End however often it is called. The order of the tests matters: a reference in angle
    // brackets is tried before '<' is taken as an operator.
    Token next()
    {
        while (i_ < s_.size() && s_[i_].isSpace())
            ++i_;
        Token t;
        if (i_ >= s_.size())
            return t;
        const QChar c = s_[i_];
        if (c.isDigit()) {
            const auto start = i_;
            while (i_ < s_.size() && s_[i_].isDigit())
                ++i_;
            bool real = false;
            // The dot belongs to the number only if a digit follows, so "1.5" is one token while
            // in "1." the number stops at "1".
            if (i_ + 1 < s_.size() && s_[i_] == QLatin1Char('.') && s_[i_ + 1].isDigit()) {
                real = true;
                ++i_;
                while (i_ < s_.size() && s_[i_].isDigit())
                    ++i_;
            }
            // The exponent is looked at through j first, and i_ moves only once a digit is found.
            // "2e3" becomes 2000.0, while "2e" leaves the "e" to be read as an identifier.
            if (i_ < s_.size() && (s_[i_] == QLatin1Char('e') || s_[i_] == QLatin1Char('E'))) {
                auto j = i_ + 1;
                if (j < s_.size() && (s_[j] == QLatin1Char('+') || s_[j] == QLatin1Char('-')))
                    ++j;
                if (j < s_.size() && s_[j].isDigit()) {
                    real = true;
                    i_ = j;
                    while (i_ < s_.size() && s_[i_].isDigit())
                        ++i_;
                }
            }
            const QString text = s_.mid(start, i_ - start);
            t.type = Tok::Number;
            bool ok = false;
            // A whole number too large for 64 bits fails here and is read as a double instead:
            // 9223372036854775807 stays an integer, 9223372036854775808 does not. Real numbers
            // leave ok false and take the same way out.
            const qlonglong ll = real ? 0 : text.toLongLong(&ok);
            t.number = ok ? QVariant(ll) : QVariant(text.toDouble());
            return t;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('#')) {
            // 'text' with '' for a quote, and #13#10 character codes, joined as Pascal does.
            QString value;
            bool any = false;
            // Adjacent pieces form one value without an operator between them: 'a'#13#10'b' is a
            // single four-character string.
            while (i_ < s_.size() && (s_[i_] == QLatin1Char('\'') || s_[i_] == QLatin1Char('#'))) {
                if (s_[i_] == QLatin1Char('#')) {
                    auto j = i_ + 1;
                    while (j < s_.size() && s_[j].isDigit())
                        ++j;
                    if (j == i_ + 1)
                        break;
                    // #65536 and beyond are no character: the code is cut to 16 bits as Pascal's Char does.
                    value += QChar(static_cast<char16_t>(QStringView(s_).mid(i_ + 1, j - i_ - 1).right(6).toInt()));
                    i_ = j;
                    any = true;
                    continue;
                }
                ++i_;
                for (;;) {
                    if (i_ >= s_.size())
                        throw ExpressionError("unclosed text constant");
                    if (s_[i_] == QLatin1Char('\'')) {
                        // Two quotes in a row stand for one and do not end the constant: 'it''s'
                        // yields it's.
                        if (i_ + 1 < s_.size() && s_[i_ + 1] == QLatin1Char('\'')) {
                            value += QLatin1Char('\'');
                            i_ += 2;
                            continue;
                        }
                        ++i_;
                        break;
                    }
                    value += s_[i_++];
                }
                any = true;
            }
            // Reached with nothing read when a '#' has no digits after it. Throwing here matters,
            // as i_ has not moved and the same character would come up again.
            if (!any)
                throw ExpressionError("unexpected '#'");
            t.type = Tok::String;
            t.text = value;
            return t;
        }
        if (c == QLatin1Char('<')) {
            // On failure angleRef() leaves i_ where it was, so the same '<' goes on to the
            // operator switch below.
            if (auto ref = angleRef(); ref.type != Tok::End)
                return ref;
        }
        if (isIdentStart(c)) {
            const auto start = i_;
            while (i_ < s_.size() && isIdentChar(s_[i_]))
                ++i_;
            // One '#' directly after a name is part of it, which lets such a name be written with
            // or without angle brackets.
            if (i_ < s_.size() && s_[i_] == QLatin1Char('#'))
                ++i_;
            t.text = s_.mid(start, i_ - start);
            // Dataset."FIELD"
            auto j = i_;
            // A dot counts only when a double quote follows at once. The field name then runs to
            // the next double quote and may hold spaces or symbols, as in Orders."Unit price".
            if (j + 1 < s_.size() && s_[j] == QLatin1Char('.') && s_[j + 1] == QLatin1Char('"')) {
                const auto end = s_.indexOf(QLatin1Char('"'), j + 2);
                if (end < 0)
                    throw ExpressionError("unclosed field name");
                t.type = Tok::FieldRef;
                t.field = s_.mid(j + 2, end - j - 2);
                i_ = end + 1;
                return t;
            }
            t.type = Tok::Ident;
            return t;
        }
        // The character is consumed before the switch, so in the cases below s_[i_] is the one
        // after it. That is how "<=", "<>" and ">=" are recognised.
        ++i_;
        switch (c.unicode()) {
        case '(':
            t.type = Tok::LParen;
            return t;
        case ')':
            t.type = Tok::RParen;
            return t;
        case '[':
            t.type = Tok::LBracket;
            return t;
        case ']':
            t.type = Tok::RBracket;
            return t;
        case ',':
            t.type = Tok::Comma;
            return t;
        case '<':
            if (i_ < s_.size() && (s_[i_] == QLatin1Char('=') || s_[i_] == QLatin1Char('>'))) {
                t.type = Tok::Op;
                t.text = QLatin1Char('<') + s_[i_++];
                return t;
            }
            break;
        case '>':
            if (i_ < s_.size() && s_[i_] == QLatin1Char('=')) {
                ++i_;
                t.type = Tok::Op;
                t.text = QStringLiteral(">=");
                return t;
            }
            break;
        case '+':
        case '-':
        case '*':
        case '/':
        case '=':
            break;
        default:
            throw ExpressionError(QStringLiteral("unexpected character '%1'").arg(c).toStdString());
        }
        t.type = Tok::Op;
        t.text = c;
        return t;
    }

private:
    // <Name>, <Name#>, <Dataset."Field name"> — anything else makes '<' an operator.
    Token angleRef()
    {
        // Static, so the pattern is compiled once rather than for each '<' met. The leading ^ ties
        // the match to the current position, because only the rest of the text from i_ is handed
        // over.
        static const QRegularExpression re(
            QStringLiteral(R"re(^<\s*([\w ]*?[\w#])\s*(?:\.\s*"([^"]*)")?\s*>)re"),
            QRegularExpression::UseUnicodePropertiesOption);
        const auto m = re.match(QStringView(s_).mid(i_));
        Token t;
        // \w also accepts digits, so the first character is checked separately: "<5>" is no
        // reference, and i_ stays put.
        if (!m.hasMatch() || !isIdentStart(m.captured(1).at(0)))
            return t;
        i_ += m.capturedLength(0);
        // The start of the group tells whether a quoted part was present at all. Testing the
        // captured text would confuse an empty field name with a missing one.
        if (m.capturedStart(2) >= 0) {
            t.type = Tok::FieldRef;
            t.text = m.captured(1);
            t.field = m.captured(2);
        } else {
            t.type = Tok::Ref;
            t.text = m.captured(1);
        }
        return t;
    }

    const QString &s_;
    qsizetype i_ = 0;
};

// Word operators arrive as plain identifiers and are recognised here whatever their case, so "AND"
// and "and" are alike.
bool isWord(const Token &t, const char *w)
{
    return t.type == Tok::Ident && t.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
}

// Recursive descent, with cur_ holding the token not yet consumed. From loosest to tightest the
// levels are relation, additive, term, unary and primary, as in Pascal. So "a = 1 and b = 2"
// groups as (a = (1 and b)) = 2, and conditions joined by "and" need brackets. Each method leaves
// cur_ on the first token it did not use.
class Parser {
public:
    // Loads the first token, since the parsing methods expect cur_ to be filled already. A lexical
    // error can thus be thrown from the constructor.
    explicit Parser(const QString &s) : lex_(s) { advance(); }

    // The whole text must be one expression: anything left over, as in "1 2", is an error and not
    // silently dropped.
    NodePtr parseAll()
    {
        auto n = relation();
        if (cur_.type != Tok::End)
            throw ExpressionError("unexpected text after the expression");
        return n;
    }

private:
    void advance() { cur_ = lex_.next(); }

    // Bounds the parser's own recursion (brackets, calls, unary operators).
    struct Nesting {
        explicit Nesting(int &depth) : depth_(depth)
        {
            // When this throws, the destructor does not run and the count stays raised. That has
            // no effect, as the exception also ends the parse this Parser was made for.
            if (++depth_ > limits::expressionDepth)
                tooDeep();
        }
        ~Nesting() { --depth_; }
        Nesting(const Nesting &) = delete;
        Nesting &operator=(const Nesting &) = delete;
        int &depth_;
    };

    [[noreturn]] static void tooDeep()
    {
        throw ExpressionError(QStringLiteral("the expression is nested deeper than %1 levels")
                                  .arg(limits::expressionDepth)
                                  .toStdString());
    }

    // Bounds the tree the evaluator walks: a long chain of operators is as deep as its terms.
    static NodePtr withHeight(NodePtr n)
    {
        int h = 0;
        for (const auto &a : n->args)
            h = std::max(h, a->height);
        n->height = h + 1;
        if (n->height > limits::expressionDepth)
            tooDeep();
        return n;
    }

    static NodePtr binary(const QString &op, NodePtr l, NodePtr r)
    {
        auto n = std::make_shared<Node>();
        n->kind = Node::Binary;
        n->a = op;
        n->args = {std::move(l), std::move(r)};
        return withHeight(std::move(n));
    }

    // Comparisons, the loosest level and the entry point for brackets and arguments. They chain to
    // the left, so "a < b < c" compares the result of a < b with c.
    NodePtr relation()
    {
        Nesting nesting(depth_);
        auto l = additive();
        while (cur_.type == Tok::Op &&
               (cur_.text == QLatin1String("=") || cur_.text == QLatin1String("<>") || cur_.text == QLatin1String("<") ||
                cur_.text == QLatin1String(">") || cur_.text == QLatin1String("<=") || cur_.text == QLatin1String(">="))) {
            const QString op = cur_.text;
            advance();
            l = binary(op, l, additive());
        }
        return l;
    }

    // One level of left-associative operators: symbols and word operators, over the next level.
    NodePtr level(std::initializer_list<const char *> symbols, std::initializer_list<const char *> words,
                  NodePtr (Parser::*next)())
    {
        auto l = (this->*next)();
        for (;;) {
            bool match = false;
            for (const char *sym : symbols)
                match = match || (cur_.type == Tok::Op && cur_.text == QLatin1String(sym));
            for (const char *w : words)
                match = match || isWord(cur_, w);
            if (!match)
                return l;
            // Stored in lower case because evaluate() and arithmetic() compare operator names
            // exactly.
            const QString op = cur_.text.toLower();
            advance();
            l = binary(op, l, (this->*next)());
        }
    }

    NodePtr additive() { return level({"+", "-"}, {"or", "xor"}, &Parser::term); }
    NodePtr term() { return level({"*", "/"}, {"div", "mod", "and"}, &Parser::unary); }

    // Signs and "not" bind tighter than the binary operators, so "not a = b" means (not a) = b.
    // Calling itself allows "- -x", with Nesting bounding the recursion that makes.
    NodePtr unary()
    {
        if ((cur_.type == Tok::Op && (cur_.text == QLatin1String("-") || cur_.text == QLatin1String("+"))) ||
            isWord(cur_, "not")) {
            Nesting nesting(depth_);
            auto n = std::make_shared<Node>();
            n->kind = Node::Unary;
            n->a = cur_.text.toLower();
            advance();
            n->args = {unary()};
            return withHeight(std::move(n));
        }
        return primary();
    }

    // Reads a comma-separated list and consumes the closing token. The opening one must already be
    // consumed. An empty list, as in "Now()" or "[]", gives no arguments, but a comma must be
    // followed by an expression.
    std::vector<NodePtr> argumentsUntil(Tok close)
    {
        std::vector<NodePtr> args;
        if (cur_.type == close) {
            advance();
            return args;
        }
        for (;;) {
            args.push_back(relation());
            if (cur_.type == Tok::Comma) {
                advance();
                continue;
            }
            if (cur_.type != close)
                throw ExpressionError(close == Tok::RParen ? "')' expected" : "']' expected");
            advance();
            return args;
        }
    }

    // Handles operands: constants, references, brackets, lists and calls. Constants only fill in
    // value and leave the node's kind at its default.
    NodePtr primary()
    {
        auto n = std::make_shared<Node>();
        switch (cur_.type) {
        case Tok::Number:
            n->value = cur_.number;
            advance();
            return n;
        case Tok::String:
            n->value = cur_.text;
            advance();
            return n;
        case Tok::FieldRef:
            n->kind = Node::Field;
            n->a = cur_.text.trimmed();
            n->b = cur_.field;
            advance();
            return n;
        case Tok::Ref:
            n->kind = Node::Name;
            n->a = cur_.text.trimmed();
            advance();
            return n;
        case Tok::LParen: {
            advance();
            auto inner = relation();
            if (cur_.type != Tok::RParen)
                throw ExpressionError("')' expected");
            advance();
            // Brackets leave no node behind; they only steer the grouping, so they count for
            // depth_ but not for the height.
            return inner;
        }
        case Tok::LBracket:
            advance();
            n->kind = Node::List;
            n->args = argumentsUntil(Tok::RBracket);
            return withHeight(std::move(n));
        case Tok::Ident: {
            const QString name = cur_.text;
            advance();
            if (name.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
                name.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
                n->value = name.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
                return n;
            }
            // Returned with an empty value, the form in which evaluation sees null.
            if (name.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
                return n;
            // Without an opening bracket a word is a name for the context to look up. A function
            // that takes no arguments therefore still needs its brackets.
            if (cur_.type != Tok::LParen) {
                n->kind = Node::Name;
                n->a = name;
                return n;
            }
            advance();
            // Upper case makes function names case-insensitive; callFunction() and the aggregate
            // list below compare against upper-case names.
            n->a = name.toUpper();
            n->args = argumentsUntil(Tok::RParen);
            static const QStringList aggregates = {QStringLiteral("SUM"), QStringLiteral("COUNT"), QStringLiteral("MIN"),
                                                   QStringLiteral("MAX"), QStringLiteral("AVG")};
            if (!aggregates.contains(n->a)) {
                n->kind = Node::Call;
                return withHeight(std::move(n));
            }
            // The arguments are sorted into expression, band and flags. Sum(<Orders."Total">,
            // Band1, 1) leaves the field in args, "Band1" in b and 1 in flags. Count has no
            // expression, so in Count(Band1) the first argument is already the band.
            n->kind = Node::Aggregate;
            auto args = std::move(n->args);
            n->args.clear();
            size_t k = 0;
            if (n->a != QLatin1String("COUNT")) {
                if (args.empty())
                    throw ExpressionError(QStringLiteral("%1 needs an expression").arg(n->a).toStdString());
                n->args.push_back(args[k++]);
            }
            if (k < args.size()) {
                // The band was parsed as an ordinary expression, so it has to be a bare name. Its
                // node is dropped and only the name is kept, which stops evaluation from looking
                // the band up as a variable.
                if (args[k]->kind != Node::Name)
                    throw ExpressionError(QStringLiteral("%1: a band name expected").arg(n->a).toStdString());
                n->b = args[k++]->a;
            }
            if (k < args.size())
                n->flags = clampInt(args[k++]->value.toDouble(), 0, 3);
            return withHeight(std::move(n));
        }
        default:
            throw ExpressionError(cur_.type == Tok::End ? "expression ends too early" : "unexpected token");
        }
    }

    // Declared before cur_ and depth_, so the lexer exists by the time the constructor body asks
    // it for a token.
    Lexer lex_;
    Token cur_;
    int depth_ = 0;
};

bool isIntegral(const QVariant &v)
{
    const int t = v.typeId();
    return t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::UInt || t == QMetaType::ULongLong ||
           t == QMetaType::Short || t == QMetaType::Long;
}

bool isText(const QVariant &v) { return v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QChar; }

bool isDate(const QVariant &v)
{
    return v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QTime;
}

// Days since 1899-12-30 with the time as a fraction, as the language counts dates.
double dateNumber(const QVariant &v)
{
    static const QDate epoch(1899, 12, 30);
    if (v.typeId() == QMetaType::QDate)
        return static_cast<double>(epoch.daysTo(v.toDate()));
    if (v.typeId() == QMetaType::QTime)
        return v.toTime().msecsSinceStartOfDay() / 86400000.0;
    const QDateTime dt = v.toDateTime();
    return static_cast<double>(epoch.daysTo(dt.date())) + dt.time().msecsSinceStartOfDay() / 86400000.0;
}

// Accepts dates, times and numbers; text and null are refused. A date gets midnight, and a time is
// placed on day zero, 1899-12-30.
QDateTime toDateTime(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QTime)
        return QDateTime(QDate(1899, 12, 30), v.toTime());
    if (isNumber(v)) {
        const double d = v.toDouble();
        // Rounding down keeps the fraction positive for days before the epoch: -1.25 is day -2
        // plus 0.75, or 1899-12-28 18:00, matching dateNumber().
        const double days = std::floor(d);
        // Days beyond the years a date can hold are refused rather than wrapped.
        if (!(std::fabs(d) < 3e6))
            throw ExpressionError("a date out of range");
        // The upper bound stops the time from wrapping to midnight of the same day. With d =
        // -1e-20 the day is -1 and the fraction rounds to 1.0, or 86400000 ms, which addMSecs
        // would turn into 00:00.
        return QDateTime(QDate(1899, 12, 30).addDays(static_cast<qint64>(days)),
                         QTime(0, 0).addMSecs(clampInt((d - days) * 86400000.0, 0, 86399999)));
    }
    throw ExpressionError("a date expected");
}

// The common conversion for calculation and comparison. Null counts as 0 and dates as day numbers,
// while text that does not read as a number throws.
double toNumber(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return 0;
    if (isDate(v))
        return dateNumber(v);
    if (isText(v)) {
        bool ok = false;
        // A comma is taken as the decimal separator, so "1,5" is 1.5. Grouped digits do not pass:
        // "1,234.5" turns into "1.234.5" and throws.
        const double d = v.toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        if (!ok)
            throw ExpressionError(QStringLiteral("'%1' is not a number").arg(v.toString()).toStdString());
        return d;
    }
    return v.toDouble();
}

QString toText(const QVariant &v, const FormatSettings &fs) { return valueToText(v, fs); }

// Decides conditions. Null is false, and text is true only if it reads "true" in any case, so '1'
// is false although the number 1 is true. Text never reaches toNumber() here, so it cannot throw.
bool truth(const QVariant &v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (!v.isValid() || v.isNull())
        return false;
    if (isText(v)) {
        const QString s = v.toString();
        return s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    }
    return toNumber(v) != 0;
}

// Gives a negative, zero or positive result. As soon as one side is text both are compared as
// text, case-sensitively and character by character, which puts '10' before '9'. Otherwise both
// sides become numbers, so null equals 0.
int compareValues(const QVariant &l, const QVariant &r, const FormatSettings &fs)
{
    if (isText(l) || isText(r)) {
        if (isText(l) && isText(r))
            return QString::compare(l.toString(), r.toString());
        return QString::compare(toText(l, fs), toText(r, fs));
    }
    const double a = toNumber(l), b = toNumber(r);
    return a < b ? -1 : (a > b ? 1 : 0);
}

QVariant numberResult(double d)
{
    return d;
}

// Goes through a clamp because casting a double outside the 64-bit range is undefined in C++.
qlonglong toInt64(double d) { return clampToInt(d, LLONG_MIN, LLONG_MAX); }

// Handles the operators that are neither logical nor comparisons. The tests run from special to
// general: joining text, whole division, real division, exact integers, then doubles.
QVariant arithmetic(const QString &op, const QVariant &l, const QVariant &r, EvalContext &ctx)
{
    const auto &fs = ctx.formatSettings();
    // One text operand is enough to make '+' a join: '2' + 3 gives "23". The other operators
    // convert text to numbers, so '2' * 3 is 6.
    if (op == QLatin1String("+") && (isText(l) || isText(r)))
        return toText(l, fs) + toText(r, fs);
    // Null is let in as an integer, so null + 5 stays the integer 5 and does not become a double.
    const bool ints = (isIntegral(l) || !l.isValid()) && (isIntegral(r) || !r.isValid());
    if (op == QLatin1String("div") || op == QLatin1String("mod")) {
        const qlonglong a = toInt64(toNumber(l)), b = toInt64(toNumber(r));
        if (b == 0) {
            if (ctx.divisionByZeroGivesZero())
                return qlonglong(0);
            throw ExpressionError("division by zero");
        }
        if (b == -1) // the one quotient of two 64-bit integers that does not fit
            return op == QLatin1String("div") ? qlonglong(0) - (a == LLONG_MIN ? LLONG_MAX : a) : qlonglong(0);
        // C++ division cuts towards zero and the remainder takes the sign of the left side: -7 div
        // 2 is -3 and -7 mod 2 is -1.
        return op == QLatin1String("div") ? a / b : a % b;
    }
    // Gives a double even for two integers: 6 / 3 is 2.0. Only "div" yields a whole number.
    if (op == QLatin1String("/")) {
        const double b = toNumber(r);
        if (b == 0) {
            if (ctx.divisionByZeroGivesZero())
                return 0.0;
            throw ExpressionError("division by zero");
        }
        return toNumber(l) / b;
    }
    if (ints) {
        const qlonglong a = l.toLongLong(), b = r.toLongLong();
        qlonglong v = 0;
        // Integers that overflow go on as doubles, as the script language's variants do.
        const bool overflow = op == QLatin1String("+")   ? __builtin_add_overflow(a, b, &v)
                              : op == QLatin1String("-") ? __builtin_sub_overflow(a, b, &v)
                                                         : __builtin_mul_overflow(a, b, &v);
        if (!overflow)
            return v;
    }
    const double a = toNumber(l), b = toNumber(r);
    double d = 0;
    if (op == QLatin1String("+"))
        d = a + b;
    else if (op == QLatin1String("-"))
        d = a - b;
    else
        d = a * b;
    // A date moved by days stays a date.
    if (isDate(l) && !isDate(r) && op != QLatin1String("*")) {
        const QDateTime dt = toDateTime(d);
        return l.typeId() == QMetaType::QDate ? QVariant(dt.date()) : QVariant(dt);
    }
    return numberResult(d);
}

// Guards functions that cannot do without their arguments. Where it is not called, a missing
// argument is read as an empty value, which num() turns into 0.
void needArgs(const Node &n, size_t count)
{
    if (n.args.size() < count)
        throw ExpressionError(QStringLiteral("%1 needs %2 arguments").arg(n.a).arg(count).toStdString());
}

// Runs a built-in function by its upper-case name. Apart from IIF, the arguments are evaluated
// from left to right before the name is looked at, so an error in an argument is reported ahead of
// an unknown function.
QVariant callFunction(const Node &n, EvalContext &ctx)
{
    const QString &f = n.a;
    const auto &fs = ctx.formatSettings();
    if (f == QLatin1String("IIF")) {
        needArgs(n, 3);
        // Only the chosen branch is evaluated, which is why IIF stands before the loop below. In
        // IIF(n = 0, 0, 10 / n) no division takes place when n is 0.
        return truth(evaluate(*n.args[0], ctx)) ? evaluate(*n.args[1], ctx) : evaluate(*n.args[2], ctx);
    }
    QVariantList a;
    for (const auto &arg : n.args)
        a << evaluate(*arg, ctx);
    // value(i) gives an empty variant past the end of the list, so these helpers may be asked for
    // arguments that were not passed.
    auto text = [&](int i) { return toText(a.value(i), fs); };
    auto num = [&](int i) { return toNumber(a.value(i)); };
    if (f == QLatin1String("TRIM"))
        return text(0).trimmed();
    if (f == QLatin1String("TRIMLEFT")) {
        QString s = text(0);
        while (!s.isEmpty() && s.front().isSpace())
            s.remove(0, 1);
        return s;
    }
    if (f == QLatin1String("TRIMRIGHT")) {
        QString s = text(0);
        while (!s.isEmpty() && s.back().isSpace())
            s.chop(1);
        return s;
    }
    if (f == QLatin1String("LENGTH"))
        return qlonglong(text(0).size());
    if (f == QLatin1String("UPPERCASE") || f == QLatin1String("ANSIUPPERCASE"))
        return text(0).toUpper();
    if (f == QLatin1String("LOWERCASE") || f == QLatin1String("ANSILOWERCASE"))
        return text(0).toLower();
    if (f == QLatin1String("COPY")) {
        needArgs(n, 3);
        // Positions count from 1: Copy('abcdef', 2, 3) is "bcd". A start below 1 is taken as 1,
        // and a negative count gives no characters.
        const auto from = std::max<qlonglong>(1, toInt64(num(1)));
        const auto count = std::max<qlonglong>(0, toInt64(num(2)));
        return text(0).mid(from - 1, count);
    }
    if (f == QLatin1String("POS")) {
        needArgs(n, 2);
        // Adding 1 to the zero-based index makes the first character position 1 and turns "not
        // found", -1, into 0.
        return qlonglong(text(1).indexOf(text(0)) + 1);
    }
    if (f == QLatin1String("INTTOSTR"))
        return QString::number(toInt64(num(0)));
    if (f == QLatin1String("FLOATTOSTR"))
        return valueToText(num(0), fs);
    if (f == QLatin1String("STRTOINT"))
        return toInt64(num(0));
    if (f == QLatin1String("STRTOFLOAT"))
        return num(0);
    if (f == QLatin1String("ROUND"))
        return toInt64(std::round(num(0)));
    if (f == QLatin1String("TRUNC") || f == QLatin1String("INT")) {
        // Both drop the fraction towards zero; INT keeps the result a double, while TRUNC makes it
        // an integer.
        const double t = std::trunc(num(0));
        return f == QLatin1String("INT") ? QVariant(t) : QVariant(toInt64(t));
    }
    if (f == QLatin1String("FRAC")) {
        const double d = num(0);
        return d - std::trunc(d);
    }
    if (f == QLatin1String("ABS"))
        return isIntegral(a.value(0)) && a.value(0).toLongLong() != LLONG_MIN ? QVariant(std::llabs(a.value(0).toLongLong()))
                                                                                : QVariant(std::fabs(num(0)));
    if (f == QLatin1String("FORMATFLOAT")) {
        needArgs(n, 2);
        return formatFloat(text(0), num(1), fs);
    }
    if (f == QLatin1String("FORMATDATETIME")) {
        needArgs(n, 2);
        return formatDateTime(text(0), toDateTime(a[1]), fs);
    }
    if (f == QLatin1String("FORMAT")) {
        needArgs(n, 2);
        // A value that is not a list is wrapped as a list of one, so Format('%d', 5) and
        // Format('%d', [5]) are the same.
        const QVariantList values = a[1].typeId() == QMetaType::QVariantList ? a[1].toList() : QVariantList{a[1]};
        try {
            return formatPrintf(text(0), values, fs);
        } catch (const std::runtime_error &e) {
            // Rethrown as ExpressionError, so that a bad format string reaches callers as the same
            // type as other evaluation errors.
            throw ExpressionError(e.what());
        }
    }
    if (f == QLatin1String("DATETOSTR"))
        return formatDateTime(fs.shortDateFormat, toDateTime(a.value(0)), fs);
    if (f == QLatin1String("TIMETOSTR"))
        return formatDateTime(fs.longTimeFormat, toDateTime(a.value(0)), fs);
    if (f == QLatin1String("DATETIMETOSTR"))
        return valueToText(toDateTime(a.value(0)), fs);
    if (f == QLatin1String("ENCODEDATE")) {
        needArgs(n, 3);
        // The limits for month and day lie one step outside the valid range on purpose. Month 40
        // becomes 13, which isValid() still rejects, whereas a limit of 12 would quietly accept it
        // as December.
        const QDate d(clampInt(num(0), -9999, 9999), clampInt(num(1), 0, 13), clampInt(num(2), 0, 32));
        if (!d.isValid())
            throw ExpressionError("EncodeDate: no such date");
        return d;
    }
    if (f == QLatin1String("DATE"))
        return QDate::currentDate();
    if (f == QLatin1String("TIME"))
        return QTime::currentTime();
    if (f == QLatin1String("NOW"))
        return QDateTime::currentDateTime();
    if (f == QLatin1String("YEAROF"))
        return qlonglong(toDateTime(a.value(0)).date().year());
    if (f == QLatin1String("MONTHOF"))
        return qlonglong(toDateTime(a.value(0)).date().month());
    if (f == QLatin1String("DAYOF"))
        return qlonglong(toDateTime(a.value(0)).date().day());
    if (f == QLatin1String("CHR"))
        return QString(QChar(static_cast<char16_t>(clampInt(num(0), 0, 0xFFFF))));
    if (f == QLatin1String("VARTOSTR"))
        return text(0);
    if (f == QLatin1String("FORMATMASKTEXT")) {
        needArgs(n, 2);
        return formatMaskText(text(0), text(1));
    }
    throw UnknownNameError(QStringLiteral("unknown function %1").arg(f).toStdString());
}

} // namespace

bool isNumber(const QVariant &v)
{
    const int t = v.typeId();
    return isIntegral(v) || t == QMetaType::Double || t == QMetaType::Float;
}

bool truthOf(const QVariant &v) { return truth(v); }

// The returned tree holds its own copies of the text and does not depend on the argument, which is
// needed only during the call.
NodePtr parseExpression(const QString &text)
{
    Parser p(text);
    return p.parseAll();
}

// Walks the tree recursively, with the depth bounded by the height the parser enforced. Fields,
// names and aggregates are left to the context; the rest is computed here. The node is not
// modified.
QVariant evaluate(const Node &node, EvalContext &ctx)
{
    switch (node.kind) {
    case Node::Const:
        return node.value;
    case Node::Field:
        return ctx.field(node.a, node.b);
    case Node::Name:
        return ctx.name(node.a);
    case Node::Aggregate:
        return ctx.aggregate(node);
    case Node::List: {
        QVariantList list;
        for (const auto &a : node.args)
            list << evaluate(*a, ctx);
        return list;
    }
    case Node::Call:
        return callFunction(node, ctx);
    case Node::Unary: {
        const QVariant v = evaluate(*node.args[0], ctx);
        // On integers "not" flips the bits, so not 5 is -6. On other values it negates the truth
        // value.
        if (node.a == QLatin1String("not"))
            return isIntegral(v) ? QVariant(~v.toLongLong()) : QVariant(!truth(v));
        // The smallest 64-bit integer cannot be negated in 64 bits and becomes a double.
        if (node.a == QLatin1String("-"))
            return isIntegral(v) && v.toLongLong() != LLONG_MIN ? QVariant(-v.toLongLong()) : QVariant(-toNumber(v));
        return v;
    }
    case Node::Binary: {
        const QString &op = node.a;
        // Both sides are evaluated before the operator is looked at, so "and" and "or" do not skip
        // the right side. An error there is thrown even if the left side already settles the
        // result; IIF is the way to avoid that.
        const QVariant l = evaluate(*node.args[0], ctx);
        const QVariant r = evaluate(*node.args[1], ctx);
        if (op == QLatin1String("and") || op == QLatin1String("or") || op == QLatin1String("xor")) {
            // Two integers are combined bit by bit, so 6 and 3 is 2. If either side is something
            // else, both are reduced to truth values: 6 and true is true.
            if (isIntegral(l) && isIntegral(r)) {
                const qlonglong a = l.toLongLong(), b = r.toLongLong();
                return op == QLatin1String("and") ? (a & b) : op == QLatin1String("or") ? (a | b) : (a ^ b);
            }
            const bool a = truth(l), b = truth(r);
            return op == QLatin1String("and") ? (a && b) : op == QLatin1String("or") ? (a || b) : (a != b);
        }
        // Picks out the comparisons by their first character. The last return in this block stands
        // for ">=", the only one not tested by name.
        if (op.size() <= 2 && (op.front() == QLatin1Char('=') || op.front() == QLatin1Char('<') ||
                               op.front() == QLatin1Char('>'))) {
            const int c = compareValues(l, r, ctx.formatSettings());
            if (op == QLatin1String("="))
                return c == 0;
            if (op == QLatin1String("<>"))
                return c != 0;
            if (op == QLatin1String("<"))
                return c < 0;
            if (op == QLatin1String(">"))
                return c > 0;
            if (op == QLatin1String("<="))
                return c <= 0;
            return c >= 0;
        }
        return arithmetic(op, l, r, ctx);
    }
    }
    return {};
}

// Calls f for an aggregate before going into its arguments, so nested aggregates are visited too,
// the outer one first. f gets the shared node itself, and changes it makes are seen by other
// holders of the tree.
void forEachAggregate(const NodePtr &node, const std::function<void(Node &)> &f)
{
    if (!node)
        return;
    if (node->kind == Node::Aggregate)
        f(*node);
    for (const auto &a : node->args)
        forEachAggregate(a, f);
}

// Looks at Name nodes only. The dataset of a field and the band of an aggregate are stored
// differently and do not count as mentions.
bool mentionsName(const NodePtr &node, const QString &name)
{
    if (!node)
        return false;
    if (node->kind == Node::Name && node->a.compare(name, Qt::CaseInsensitive) == 0)
        return true;
    for (const auto &a : node->args) {
        if (mentionsName(a, name))
            return true;
    }
    return false;
}

// The reverse of the lexer's text constants: O'Neil becomes 'O''Neil', which parses back to the
// same text.
QString quoteText(const QString &text)
{
    QString s = text;
    s.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

// Splits a memo into literal parts, which have a null expr, and parsed expressions, in their
// original order. With square brackets, "Total: [Sum(x)] EUR" gives "Total: ", the expression
// Sum(x) and " EUR". Neighbouring literal characters are gathered into one part, and empty
// literals are not stored.
std::vector<TextPart> parseMemoText(const QString &text, const QString &open, const QString &close)
{
    std::vector<TextPart> parts;
    QString literal;
    // Nesting is counted only for square brackets, because the expression language uses them
    // itself for lists.
    const bool square = open == QLatin1String("[") && close == QLatin1String("]");
    // An empty opening mark would match at every position, so without both marks the whole text is
    // one literal.
    if (open.isEmpty() || close.isEmpty())
        return {TextPart{text, nullptr, QChar(), QString()}};
    // Views, not copies, of the rest: a memo of a megabyte is read in one pass.
    const QStringView view(text);
    qsizetype i = 0;
    const auto n = text.size();
    while (i < n) {
        if (!view.mid(i).startsWith(open)) {
            literal += text[i++];
            continue;
        }
        // Find the matching close outside 'quotes', counting nested [ ] for lists and arrays.
        qsizetype j = i + open.size();
        int depth = 0;
        bool inQuote = false;
        qsizetype end = -1;
        while (j < n) {
            const QChar c = text[j];
            if (inQuote) {
                if (c == QLatin1Char('\''))
                    inQuote = false;
                ++j;
                continue;
            }
            if (c == QLatin1Char('\'')) {
                inQuote = true;
                ++j;
                continue;
            }
            if (square && c == QLatin1Char('[')) {
                ++depth;
            } else if (view.mid(j).startsWith(close)) {
                // A closing bracket ends the expression only when no inner list is open. In
                // [Format('%d', [x])] the first ']' lowers depth from 1 to 0 and the second one
                // ends it.
                if (depth == 0) {
                    end = j;
                    break;
                }
                --depth;
            }
            ++j;
        }
        if (end < 0) {
            // An unclosed bracket is plain text, as the designer prints it.
            literal += text.mid(i);
            break;
        }
        if (!literal.isEmpty()) {
            parts.push_back(TextPart{literal, nullptr, QChar(), QString()});
            literal.clear();
        }
        QString body = text.mid(i + open.size(), end - i - open.size());
        TextPart part;
        // An inline format: " #n…", " #d…", " #b…" outside quotes.
        bool q = false;
        for (qsizetype k = 1; k + 1 < body.size(); ++k) {
            if (body[k] == QLatin1Char('\''))
                q = !q;
            if (!q && body[k] == QLatin1Char('#') && body[k - 1].isSpace() &&
                QStringLiteral("ndbNDB").contains(body[k + 1])) {
                // For a body of x #n%2.2f the kind is "n", the format is "%2.2f" and the
                // expression left over is "x". Lower case is stored because applyFormat() compares
                // the kind exactly.
                part.formatKind = body[k + 1].toLower();
                part.format = body.mid(k + 2);
                body = body.left(k).trimmed();
                break;
            }
        }
        try {
            part.expr = parseExpression(body);
        } catch (const ExpressionError &e) {
            // Long expressions are cut to 57 characters plus three dots, which keeps the quoted
            // part of the message within 60.
            const QString shown = body.size() > 60 ? body.left(57) + QStringLiteral("...") : body;
            throw ExpressionError(QStringLiteral("[%1]: %2").arg(shown, QString::fromUtf8(e.what())).toStdString());
        }
        parts.push_back(std::move(part));
        i = end + close.size();
    }
    if (!literal.isEmpty())
        parts.push_back(TextPart{literal, nullptr, QChar(), QString()});
    return parts;
}

// Turns a value into text by the inline format that parseMemoText() split off. A kind other than
// n, d or b, including the empty one of a part without a format, uses the default text form.
QString applyFormat(const QVariant &v, QChar kind, const QString &format, const FormatSettings &fs)
{
    if (kind == QLatin1Char('n')) {
        // Null prints as nothing; without this check toNumber() would make it 0 and a zero would
        // be printed.
        if (!v.isValid() || v.isNull())
            return {};
        const double d = toNumber(v);
        // A percent sign selects the printf style, as in "%2.2f". Other formats are treated as
        // digit patterns by formatFloat().
        if (format.contains(QLatin1Char('%'))) {
            try {
                return formatPrintf(format, {QVariant(d)}, fs);
            } catch (const std::runtime_error &e) {
                throw ExpressionError(e.what());
            }
        }
        return formatFloat(format, d, fs);
    }
    if (kind == QLatin1Char('d')) {
        if (!v.isValid() || v.isNull())
            return {};
        return formatDateTime(format, toDateTime(v), fs);
    }
    if (kind == QLatin1Char('b')) {
        const QStringList names = format.split(QLatin1Char(','));
        const bool b = truth(v);
        // The format names the false text first: "No,Yes" prints Yes for true. Without exactly two
        // names the result is True or False. Null counts as false here and is not left blank.
        return names.size() == 2 ? names[b ? 1 : 0] : (b ? QStringLiteral("True") : QStringLiteral("False"));
    }
    return valueToText(v, fs);
}

// Walks the mask and takes characters of the value for its placeholders. With "00-00;0;_" the
// value "1234" becomes "12-34", and "12" becomes "12-__". The kind of a placeholder is not checked
// against the character it takes, and characters of the value beyond the mask are dropped.
QString formatMaskText(const QString &editMask, const QString &value)
{
    // "mask;keep;blank": with keep "0" the value holds only what the placeholders take.
    QString mask = editMask;
    QChar blank = QLatin1Char('_');
    bool keepLiterals = true;
    const auto last = mask.lastIndexOf(QLatin1Char(';'));
    // The two tail sections are split off only when two semicolons are found and the mask before
    // them is not empty. Searching from the end leaves earlier semicolons in the mask.
    if (last > 0 && mask.lastIndexOf(QLatin1Char(';'), last - 1) > 0) {
        const auto first = mask.lastIndexOf(QLatin1Char(';'), last - 1);
        if (last + 1 < mask.size())
            blank = mask[last + 1];
        keepLiterals = mask.mid(first + 1, last - first - 1).trimmed() != QLatin1String("0");
        mask.truncate(first);
    }
    static const QString placeholders = QStringLiteral("09#LlAaCc");
    QString out;
    qsizetype v = 0;
    int caseMode = 0; // 1 upper, 2 lower
    for (qsizetype i = 0; i < mask.size(); ++i) {
        QChar c = mask[i];
        if (c == QLatin1Char('>')) {
            // "<>" in reverse order, that is '>' directly followed by '<', switches case
            // conversion off; a single '>' starts upper case. The extra step of i keeps the '<'
            // from being read again as lower case.
            caseMode = i + 1 < mask.size() && mask[i + 1] == QLatin1Char('<') ? (++i, 0) : 1;
            continue;
        }
        if (c == QLatin1Char('<')) {
            caseMode = 2;
            continue;
        }
        if (c == QLatin1Char('!'))
            continue;
        bool literal = !placeholders.contains(c);
        // A backslash makes the next mask character literal, so "\0" prints a 0 and does not take
        // a character. At the very end of the mask the backslash itself is printed.
        if (c == QLatin1Char('\\') && i + 1 < mask.size()) {
            c = mask[++i];
            literal = true;
        }
        if (literal) {
            out += c;
            // If the value contains the literals, its own copy is stepped over: with keep "1" the
            // value "12-34" in "00-00" loses its '-' here, and the mask supplies it. The character
            // is skipped without being compared.
            if (keepLiterals && v < value.size())
                ++v;
            continue;
        }
        // Once the value is used up, the remaining placeholders show the blank character.
        QChar ch = v < value.size() ? value[v++] : blank;
        if (caseMode == 1)
            ch = ch.toUpper();
        else if (caseMode == 2)
            ch = ch.toLower();
        out += ch;
    }
    return out;
}

} // namespace velmar::reporting
