/*
 * Converts between decimal text, doubles and 64-bit integers that count units of 10^-decimals. The
 * work is done on decimal digits rather than in floating point, so no binary rounding creeps in.
 * parse is the core: fromDouble writes the double as its shortest text and hands that to parse,
 * and format is the way back to text.
 */
#include "database/DecimalText.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace velmar::db::decimal {

std::int64_t pow10(int n)
{
    // 18 is the largest usable n, as 10^19 does not fit in 64 signed bits.
    std::int64_t r = 1;
    for (int i = 0; i < n; ++i)
        r *= 10;
    return r;
}

// Collects the digits without their separator, then moves the point by the exponent and by
// decimals. "-1234.5" at two decimals gives digits 12345, point after 4, keep 4 + 0 + 2 = 6, so
// one zero is added and the result is -123450.
std::optional<std::int64_t> parse(QStringView text, int decimals, Rounding rounding, bool groupSpaces)
{
    text = text.trimmed();
    qsizetype i = 0;
    const qsizetype n = text.size();
    bool negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
        if (groupSpaces)
            while (i < n && text[i].isSpace())
                ++i;
    }
    std::string digits;
    int pointPos = -1; // digits before the separator
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (c >= u'0' && c <= u'9') {
            digits += char(c.unicode());
        } else if ((c == u'.' || c == u',') && pointPos < 0) {
            pointPos = int(digits.size());
        } else if (groupSpaces && (c == u' ' || c == QChar(0x00A0) || c == QChar(0x202F))) {
            continue;
        } else {
            // A second separator or any other character ends the digits; unless it starts an
            // exponent, the end-of-text check below rejects it.
            break;
        }
    }
    if (digits.empty() || digits.size() > 400)
        return std::nullopt;
    if (pointPos < 0)
        pointPos = int(digits.size());
    int exponent = 0;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        bool expNegative = false;
        if (i < n && (text[i] == u'-' || text[i] == u'+')) {
            expNegative = text[i] == u'-';
            ++i;
        }
        const qsizetype start = i;
        // Stops growing at five significant digits to prevent overflow. In "1e123456" the 6 is
        // left over and the text is rejected.
        while (i < n && text[i] >= u'0' && text[i] <= u'9' && exponent < 10000)
            exponent = exponent * 10 + (text[i++].unicode() - u'0');
        if (i == start)
            return std::nullopt;
        if (expNegative)
            exponent = -exponent;
    }
    if (i != n)
        return std::nullopt;

    // Digits [0, keep) form the integer result; the rest are dropped.
    const long keep = long(pointPos) + exponent + decimals;
    // One more below zero than above: the smallest value reads back as format writes it.
    const std::uint64_t limit =
        std::uint64_t(std::numeric_limits<std::int64_t>::max()) + (negative ? 1U : 0U);
    std::uint64_t magnitude = 0;
    for (long k = 0; k < keep; ++k) {
        const int d = k < long(digits.size()) ? digits[std::size_t(k)] - '0' : 0;
        // Tests before multiplying, so the product cannot wrap. For a positive number
        // 922337203685477580 may be followed by 7 but not by 8.
        if (magnitude > (limit - std::uint64_t(d)) / 10)
            return std::nullopt;
        magnitude = magnitude * 10 + std::uint64_t(d);
    }
    bool anyDropped = false;
    int firstDropped = 0;
    for (long k = std::max(keep, 0L); k < long(digits.size()); ++k) {
        const int d = digits[std::size_t(k)] - '0';
        if (k == std::max(keep, 0L))
            firstDropped = d;
        anyDropped = anyDropped || d != 0;
    }
    // "9e-3" at one decimal has keep -1: it is 0.09 tenths and must give 0, though its first
    // stored digit is 9.
    if (keep < 0)
        firstDropped = 0; // the first dropped digit is a leading zero
    if (anyDropped && rounding == Rounding::Exact)
        return std::nullopt;
    if (rounding == Rounding::HalfAwayFromZero && firstDropped >= 5) {
        if (magnitude == limit)
            return std::nullopt;
        ++magnitude;
    }
    // Negating as unsigned also works for the smallest value, whose magnitude has no signed
    // counterpart.
    return std::int64_t(negative ? std::uint64_t(0) - magnitude : magnitude);
}

QString shortest(double value)
{
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    return QString::fromLatin1(buf, res.ptr - buf);
}

// Kept apart from the double version: widened to double, 0.1f would print as 0.10000000149011612.
QString shortest(float value)
{
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    return QString::fromLatin1(buf, res.ptr - buf);
}

std::optional<std::int64_t> fromDouble(double value, int decimals)
{
    if (!std::isfinite(value))
        return std::nullopt;
    // Values too large for the result come back empty from parse, as "1e+20" does at two decimals.
    return parse(shortest(value), decimals, Rounding::HalfAwayFromZero);
}

QString format(std::int64_t value, int decimals)
{
    const bool negative = value < 0;
    // Work on the unsigned magnitude so INT64_MIN formats too.
    std::uint64_t magnitude = negative ? std::uint64_t(0) - std::uint64_t(value) : std::uint64_t(value);
    QString digits = QString::number(magnitude);
    if (decimals > 0) {
        // Ensures a digit before the point: 5 at two decimals becomes "005", then "0.05".
        if (digits.size() <= decimals)
            digits = QString(decimals + 1 - digits.size(), u'0') + digits;
        digits.insert(digits.size() - decimals, u'.');
    }
    return negative ? u'-' + digits : digits;
}

} // namespace velmar::db::decimal
