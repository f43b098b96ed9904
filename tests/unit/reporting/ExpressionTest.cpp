/*
 * Checks the expression language of the templates by comparing printed results, without laying out
 * a report. A small context answers data fields and variables from hash tables, and a helper
 * parses a text, evaluates it against that context and prints the value with the context's format
 * settings. Parsing and evaluation report their errors as the same exception type, so one table
 * covers both. The last test takes whole memo texts, in which expressions and their formats stand
 * between brackets.
 */
#include "reporting/Expression.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QHash>

namespace velmar::reporting {
namespace {

class Context : public EvalContext {
public:
    // An unknown data set is an error, while an unknown field gives an empty value.
    QVariant field(const QString &dataset, const QString &f) override
    {
        if (dataset != QLatin1String("frxDBDocum"))
            throw ExpressionError("no such data set");
        return fields.value(f);
    }
    QVariant name(const QString &n) override
    {
        // The check is needed because QHash::value would quietly return an empty value; the case
        // "Unknown + 1" relies on the exception.
        if (!names.contains(n))
            throw ExpressionError("unknown name");
        return names.value(n);
    }
    QVariant aggregate(const Node &) override { return {}; }
    bool divisionByZeroGivesZero() const override { return zeroOnDivision; }
    const FormatSettings &formatSettings() const override { return fs; }

    QHash<QString, QVariant> fields{{QStringLiteral("VGOODSNAME"), QStringLiteral("Молоко")},
                                    {QStringLiteral("VAMOUNT"), 3.0},
                                    {QStringLiteral("VRETAIL"), 12.5}};
    QHash<QString, QVariant> names{{QStringLiteral("Qty"), qlonglong(4)}};
    bool zeroOnDivision = false;
    FormatSettings fs;
};

QString eval(const QString &text, Context &ctx) { return valueToText(evaluate(*parseExpression(text), ctx), ctx.fs); }

TEST(Expression, EvaluatesTheTemplatesLanguage)
{
    const QString nbsp(QChar(0x00A0));
    // Some cases worth tracing: 7 div 2 + 7 mod 2 is 3 + 1. In <Qty><5 the first pair of brackets
    // encloses the name and the next "<" compares 4 with 5. Qty > 5 is false, so IIF must leave 1
    // / 0 unevaluated. Pos gives 3 and Round(2.6) gives 3, together 6. In %0.3d the precision pads
    // 7 to 007.
    const struct {
        const char *expr;
        QString expected;
    } cases[] = {
        {"1 + 2 * 3", "7"},
        {"(1 + 2) * 3", "9"},
        {"-<Qty> + 10", "6"},
        {"7 / 2", "3,5"},
        {"7 div 2 + 7 mod 2", "4"},
        {"'a''b' + 'c'", "a'bc"},
        {"'x'#13#10'y'", "x\r\ny"},
        {"<frxDBDocum.\"VGOODSNAME\">", "Молоко"},
        {"frxDBDocum.\"VGOODSNAME\"", "Молоко"},
        {"< frxDBDocum . \"VRETAIL\" > * <frxDBDocum.\"VAMOUNT\">", "37,5"},
        {"IIF(<Qty> > 3, 'много', 'мало')", "много"},
        {"IIF(Qty > 5, 1 / 0, 'ленивый')", "ленивый"},
        {"<Qty><5", "True"},
        {"not (1 = 2) and (2 >= 2)", "True"},
        {"'abc' < 'abd'", "True"},
        {"Copy('абвгд', 2, 3)", "бвг"},
        {"Trim('  x ') + IntToStr(Length('abc'))", "x3"},
        {"Pos('в', 'абвг') + Round(2.6)", "6"},
        {"FormatFloat('#,##0.00', 1234567.5)", "1" + nbsp + "234" + nbsp + "567,50"},
        {"FormatFloat('0.##', 2.5)", "2,5"},
        {"FormatFloat('000000', 42)", "000042"},
        {"FormatFloat('#,##0.00;(#,##0.00);-', -5)", "(5,00)"},
        {"FormatFloat('#,##0.00;(#,##0.00);-', 0)", "-"},
        {"Format('%2.2n', [1234.5])", "1" + nbsp + "234,50"},
        {"Format('%d шт. по %0.3d', [5, 7])", "5 шт. по 007"},
        {"Format('%2,2m', [10])", "10,00 р."},
        {"FormatDateTime('dd.mm.yyyy hh:nn', EncodeDate(2024, 3, 5))", "05.03.2024 00:00"},
        {"FormatDateTime('d mmmm yyyy', EncodeDate(2024, 3, 5))", "5 марта 2024"},
        {"DateToStr(EncodeDate(2024, 12, 31) + 1)", "01.01.2025"},
    };
    for (const auto &c : cases) {
        // A fresh context for each case keeps one expression from influencing the next.
        Context ctx;
        EXPECT_EQ(eval(QString::fromUtf8(c.expr), ctx), c.expected) << c.expr;
    }
}

TEST(Expression, ErrorsSayWhatIsWrong)
{
    // Covers input that ends too early, an unknown function or name, division by zero, a missing
    // argument, and text left over after a complete expression.
    const char *bad[] = {"1 +", "(1 + 2", "'abc", "Foo(1)", "1 / 0", "5 mod 0", "Unknown + 1", "Copy('a')", "1 2"};
    for (const char *text : bad) {
        Context ctx;
        EXPECT_THROW(eval(QString::fromUtf8(text), ctx), ExpressionError) << text;
    }
}

TEST(Expression, DivisionByZeroGivesZeroWhenAskedTo)
{
    Context ctx;
    ctx.zeroOnDivision = true;
    // Qty is 4, so the divisor is 0; the quotient counts as 0 and adding 1 gives 1.
    EXPECT_EQ(eval(QStringLiteral("10 / (<Qty> - 4) + 1"), ctx), QStringLiteral("1"));
    EXPECT_EQ(eval(QStringLiteral("10 div 0"), ctx), QStringLiteral("0"));
}

TEST(Expression, QuotedTextReadsBackIntact)
{
    Context ctx;
    // What quoteText returns has to be an expression whose value is the original text, whatever
    // quotes or brackets are in it.
    for (const QString &s : {QStringLiteral("ООО \"Ромашка\""), QStringLiteral("O'Brien's"), QStringLiteral("''"),
                            QStringLiteral("[x] <y>")}) {
        EXPECT_EQ(eval(quoteText(s), ctx), s);
    }
}

TEST(Expression, MemoTextSplitsIntoLiteralsExpressionsAndFormats)
{
    Context ctx;
    // Joins the parts as a memo would: a part without an expression is literal text, the others
    // are evaluated and printed with their own format.
    auto render = [&](const QString &text, const QString &open = QStringLiteral("["), const QString &close = QStringLiteral("]")) {
        QString out;
        for (const auto &p : parseMemoText(text, open, close))
            out += p.expr ? applyFormat(evaluate(*p.expr, ctx), p.formatKind, p.format, ctx.fs) : p.literal;
        return out;
    };
    EXPECT_EQ(render(QStringLiteral("Сумма: [<Qty> * 2 #n%2.2f] руб.")), QStringLiteral("Сумма: 8,00 руб."));
    EXPECT_EQ(render(QStringLiteral("[<Qty> #n#,##0.0]")), QStringLiteral("4,0"));
    // The first d after # names the kind, the rest, dd/mm/yy, is the format; "/" prints as the
    // date separator, here a dot.
    EXPECT_EQ(render(QStringLiteral("[EncodeDate(2024,1,2) #ddd/mm/yy]")), QStringLiteral("02.01.24"));
    // A bracket inside a quoted text or an argument list must not end the expression.
    EXPECT_EQ(render(QStringLiteral("[Copy('[x]', 2, 1)] [Format('%d', [Qty])]")), QStringLiteral("x 4"));
    // With other markers a single bracket is plain text.
    EXPECT_EQ(render(QStringLiteral("[%Qty + 1%] [a]"), QStringLiteral("[%"), QStringLiteral("%]")), QStringLiteral("5 [a]"));
    EXPECT_EQ(render(QStringLiteral("скобка [ без конца")), QStringLiteral("скобка [ без конца"));
    // Broken syntax is reported by the parser itself, before anything is evaluated.
    EXPECT_THROW(parseMemoText(QStringLiteral("[1 +]")), ExpressionError);
}

} // namespace
} // namespace velmar::reporting
