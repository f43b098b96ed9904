// The rights of a session load: every number is read (out of range ones take
// their clamp or default), only words other than True/False are refused, and
// the discount stays within 0..100 in the direction of its sign.
//
// Input: "NAME=VALUE" lines, the configuration rows of a user.
#include "client/core/Rules.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QRegularExpression>

using namespace velmar::client;

namespace {

bool isNumber(const QString &text)
{
    static const QRegularExpression number(
        QStringLiteral("^[+-]?([0-9]+([.,][0-9]*)?|[.,][0-9]+)([eE][+-]?[0-9]+)?$"));
    return number.match(text.trimmed()).hasMatch();
}

// The discount a whole number gives, worked out on its digits.
std::optional<int> wholeDiscount(const QString &text)
{
    static const QRegularExpression whole(QStringLiteral("^([+-]?)0*([0-9]*)$"));
    const auto m = whole.match(text.trimmed());
    if (!m.hasMatch() || text.trimmed().isEmpty() || text.trimmed() == u"+" || text.trimmed() == u"-")
        return std::nullopt;
    const QString digits = m.captured(2);
    if (digits.isEmpty() || m.captured(1) == u"-")
        return 0;
    return digits.size() > 3 ? 100 : std::min(digits.toInt(), 100);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    velmar::fuzz::Input input(data, size);
    ConfigRows rows;
    for (const QString &line : input.utf8().split(u'\n')) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq >= 0)
            rows.emplace_back(line.left(eq), line.mid(eq + 1));
    }

    for (const auto &[name, value] : rows) {
        const auto right = parseRightValue(value);
        const QString word = value.trimmed();
        const bool boolean = word.compare(u"true", Qt::CaseInsensitive) == 0 ||
                             word.compare(u"false", Qt::CaseInsensitive) == 0;
        FUZZ_CHECK(right.has_value() == (isNumber(value) || boolean));
        const int discount = parseDiscount(value);
        FUZZ_CHECK(discount >= 0 && discount <= 100);
        if (const auto expected = wholeDiscount(value))
            FUZZ_CHECK(discount == *expected);
        (void)GetConfigValue(rows, name, QString());
    }
    try {
        const UserRights r = evaluateRights(rows, 1);
        FUZZ_CHECK(r.discount >= 0 && r.discount <= 100);
    } catch (const RightsError &e) {
        FUZZ_CHECK(!parseRightValue(GetConfigValue(rows, e.key(), QStringLiteral("0"))));
    }
    return 0;
}
