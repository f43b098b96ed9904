#pragma once

#include "reporting/Format.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace velmar::reporting {

class ExpressionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// A function or a name the engine does not know: the object that uses it prints empty, the rest prints.
class UnknownNameError : public ExpressionError {
public:
    using ExpressionError::ExpressionError;
};

// A parsed expression of the templates' script language (Pascal syntax): numbers, 'texts' with
// doubled quotes, <Dataset."FIELD"> and Dataset."FIELD", <Variable>, names, + - * / div mod,
// and or not xor, = <> < > <= >=, function calls and [a, b] lists.
struct Node {
    enum Kind { Const, Field, Name, Unary, Binary, Call, List, Aggregate };
    Kind kind = Const;
    QVariant value;     // Const
    QString a;          // Field: dataset; Name: the name; Unary/Binary: operator; Call/Aggregate: upper-case function
    QString b;          // Field: field name; Aggregate: the band named (empty when left out)
    int flags = 0;      // Aggregate: 1 also invisible bands, 2 running total
    int aggregate = -1; // Aggregate: the engine's slot
    std::vector<std::shared_ptr<Node>> args; // Aggregate: args[0] the expression (none for COUNT)
    int height = 1; // levels of the tree below and including this node (bounded by limits::expressionDepth)
};
using NodePtr = std::shared_ptr<Node>;

class EvalContext {
public:
    virtual ~EvalContext() = default;
    virtual QVariant field(const QString &dataset, const QString &field) = 0;
    // Variables and system values; throws ExpressionError for an unknown name.
    virtual QVariant name(const QString &name) = 0;
    virtual QVariant aggregate(const Node &node) = 0;
    virtual bool divisionByZeroGivesZero() const { return false; }
    virtual const FormatSettings &formatSettings() const = 0;
};

// Throws ExpressionError, also for an expression nested deeper than limits::expressionDepth.
NodePtr parseExpression(const QString &text);
QVariant evaluate(const Node &node, EvalContext &ctx);
// Calls `f` for every aggregate node in the tree.
void forEachAggregate(const NodePtr &node, const std::function<void(Node &)> &f);
// True when the tree names `name` (a variable or system value), in any letter case.
bool mentionsName(const NodePtr &node, const QString &name);

// A text as a constant of the expression language: in single quotes, inner quotes doubled.
QString quoteText(const QString &text);

// Memo text: literal text and [expression #format] parts.
struct TextPart {
    QString literal;
    NodePtr expr;
    QChar formatKind; // 'n', 'd', 'b' or null
    QString format;
};
// Throws ExpressionError naming the bad part when an expression cannot be parsed.
std::vector<TextPart> parseMemoText(const QString &text, const QString &open = QStringLiteral("["),
                                    const QString &close = QStringLiteral("]"));
// One value as an inline format tag shows it ("#n%2.2f", "#n#,##0.00", "#ddd.mm.yyyy", "#bNo,Yes").
QString applyFormat(const QVariant &v, QChar kind, const QString &format, const FormatSettings &fs);

bool isNumber(const QVariant &v);
// A value as a condition: booleans, non-zero numbers, the text "true".
bool truthOf(const QVariant &v);
// Delphi's FormatMaskText: "mask;keep literals;blank" over a value ("00.000.000/0000-00;0;_").
QString formatMaskText(const QString &editMask, const QString &value);

} // namespace velmar::reporting
