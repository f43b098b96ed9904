/*
 * Converts a stored database value to the type a caller asks for and turns it into text. The
 * conversions choose by the stored type: null gives zero, false or an empty result, and a value
 * that does not fit ends in cannot(), which throws ConversionError with the value described. Exact
 * numbers go through rescale(), which moves them between powers of ten and reports overflow or
 * lost digits. A Decimal's scale is an exponent, so -2 means two digits after the point, while the
 * decimal helpers take the number of digits, hence the "-scale" in their calls.
 */
#include "database/Value.h"

#include "database/DecimalText.h"
#include "database/Errors.h"

#include <cmath>
#include <limits>

namespace velmar::db {

namespace {

// Being noreturn, it lets the conversions below end with this call and no return value.
[[noreturn]] void cannot(const QString &what, const QString &to)
{
    throw ConversionError(QStringLiteral("Значение %1 нельзя преобразовать в %2").arg(what, to));
}

// Quotes text and labels dates and times, so that the message shows which type was held. It relies
// on toString(), so that function must not report its own failures through cannot().
QString describe(const Value &v)
{
    switch (v.type()) {
    case Value::Type::Text:
        return u'"' + v.toString() + u'"';
    case Value::Type::Date:
        return QStringLiteral("(дата) ") + v.toString();
    case Value::Type::Time:
        return QStringLiteral("(время) ") + v.toString();
    case Value::Type::Timestamp:
        return QStringLiteral("(дата и время) ") + v.toString();
    default:
        return v.toString();
    }
}

// Rescales an exact decimal; Exact refuses to drop non-zero digits.
std::optional<std::int64_t> rescale(Decimal d, int scale, decimal::Rounding rounding)
{
    // The number meant is value * 10^scale: 12.34 is {1234, -2}. An empty result means it cannot
    // be held at the wanted scale.
    if (d.scale == scale)
        return d.value;
    if (d.scale > scale) { // more digits after the point: multiply
        const int k = d.scale - scale;
        // 10^19 does not fit in 64 bits, so a non-zero value cannot be scaled that far, while zero
        // is zero at any scale.
        if (k > 18)
            return d.value == 0 ? std::optional<std::int64_t>(0) : std::nullopt;
        const std::int64_t f = decimal::pow10(k);
        // Tested by division because the product itself could overflow. For f = 10000 the largest
        // value let through is 922337203685477.
        if (d.value > std::numeric_limits<std::int64_t>::max() / f ||
            d.value < std::numeric_limits<std::int64_t>::min() / f)
            return std::nullopt;
        return d.value * f;
    }
    const int k = scale - d.scale;
    if (k > 18)
        return d.value == 0 || rounding != decimal::Rounding::Exact ? std::optional<std::int64_t>(0)
                                                                    : std::nullopt;
    const std::int64_t f = decimal::pow10(k);
    // Division truncates toward zero and the remainder takes the sign of the value, so both signs
    // are handled below.
    std::int64_t q = d.value / f;
    const std::int64_t r = d.value % f;
    if (r != 0 && rounding == decimal::Rounding::Exact)
        return std::nullopt;
    // Rounds half away from zero. Taking {-12345, -2} to scale -1 gives q = -1234 and r = -5; 5 >=
    // 10 - 5 holds, so q becomes -1235. In Exact mode r is 0 here and q stays.
    if ((r < 0 ? -r : r) >= f - (r < 0 ? -r : r)) // |r| * 2 >= f without overflow
        q += d.value < 0 ? -1 : 1;
    return q;
}

QDate parseDate(const QString &t)
{
    // ISO form is tried first, then day.month.year. The result is an invalid date when neither
    // fits, and callers must check it.
    QDate d = QDate::fromString(t, Qt::ISODate);
    if (!d.isValid())
        d = QDate::fromString(t, QStringLiteral("dd.MM.yyyy"));
    return d;
}

QDateTime parseDateTime(const QString &text)
{
    QString t = text.trimmed();
    QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    // An ISO date takes ten characters, so index 10 is where the time is split off. Timestamps
    // written by toString() have a blank there and are read on this path.
    if (!dt.isValid() && t.size() > 10 && t[10] == u' ') {
        t[10] = u'T';
        dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    }
    if (!dt.isValid())
        dt = QDateTime::fromString(t, QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    // A date alone counts as midnight of that day.
    if (!dt.isValid()) {
        const QDate d = parseDate(t);
        if (d.isValid())
            dt = QDateTime(d, QTime(0, 0));
    }
    return dt;
}

} // namespace

QString Decimal::toString() const
{
    if (scale >= 0) {
        QString s = QString::number(value);
        // A positive scale appends zeros: {12, 3} gives "12000". Zero is left as "0" rather than a
        // row of zeros.
        return value == 0 ? s : s + QString(scale, u'0');
    }
    return decimal::format(value, -scale);
}

double Decimal::toDouble() const
{
    // Below 2^53 the integer is exact, and so is 10^k up to 10^22: one IEEE
    // division or product is then correctly rounded, the same double the text
    // reads as, without making the text (lists read many of these).
    constexpr std::int64_t kExact = std::int64_t(1) << 53;
    constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    // The scale limits also keep the index inside kPow10. {1234, -2} is computed as 1234.0 /
    // 100.0.
    if (value > -kExact && value < kExact && scale >= -22 && scale <= 22)
        return scale <= 0 ? double(value) / kPow10[-scale] : double(value) * kPow10[scale];
    // Larger values or scales go through the text, which is slower but rounds only once.
    return toString().toDouble();
}

// Accepts only whole numbers from every type and never rounds: the decimal {500, -2} gives 5,
// while {550, -2} throws.
std::int64_t Value::toInt64() const
{
    switch (type()) {
    case Type::Null:
        return 0;
    case Type::Integer:
        return std::get<std::int64_t>(v_);
    case Type::Double: {
        const double d = std::get<double>(v_);
        // 2^63 is exactly representable; anything at or beyond it does not fit.
        if (!std::isfinite(d) || d != std::trunc(d) || d >= 9223372036854775808.0 ||
            d < -9223372036854775808.0)
            cannot(describe(*this), QStringLiteral("целое число"));
        // The checks above keep this cast defined. -2^63 passes them, being the smallest value the
        // type holds.
        return std::int64_t(d);
    }
    case Type::Decimal:
        if (const auto v = rescale(std::get<Decimal>(v_), 0, decimal::Rounding::Exact))
            return *v;
        break;
    case Type::Money:
        // Money counts ten-thousandths, hence the scale -4: 30000 units give 3, while 25000 units
        // are 2.5 and are refused.
        if (const auto v = rescale(Decimal{std::get<Money>(v_).units(), -4}, 0, decimal::Rounding::Exact))
            return *v;
        break;
    case Type::Text:
        if (const auto v = decimal::parse(std::get<QString>(v_), 0, decimal::Rounding::Exact))
            return *v;
        break;
    default:
        break;
    }
    cannot(describe(*this), QStringLiteral("целое число"));
}

int Value::toInt() const
{
    const std::int64_t v = toInt64();
    // Checked before narrowing, so a value outside the range of int throws instead of wrapping.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        cannot(describe(*this), QStringLiteral("целое число"));
    return int(v);
}

double Value::toDouble() const
{
    switch (type()) {
    case Type::Null:
        return 0;
    case Type::Integer:
        return double(std::get<std::int64_t>(v_));
    case Type::Double:
        return std::get<double>(v_);
    case Type::Decimal:
        return std::get<Decimal>(v_).toDouble();
    case Type::Money:
        return Decimal{std::get<Money>(v_).units(), -4}.toDouble();
    case Type::Text: {
        QString t = std::get<QString>(v_).trimmed();
        // A comma is read as the decimal sign only when the text has no point: "3,5" gives 3.5,
        // while "1,234.5" keeps its comma and is refused.
        if (!t.contains(u'.'))
            t.replace(u',', u'.');
        bool ok = false;
        const double d = t.toDouble(&ok);
        if (ok)
            return d;
        break;
    }
    default:
        break;
    }
    cannot(describe(*this), QStringLiteral("число"));
}

Money Value::toMoney() const
{
    switch (type()) {
    case Type::Null:
        return Money();
    case Type::Money:
        return std::get<Money>(v_);
    case Type::Double:
        return Money::fromDouble(std::get<double>(v_));
    case Type::Integer:
        // Multiplies by 10000, so an integer beyond about 922 trillion in either direction does
        // not fit and throws.
        if (const auto v = rescale(Decimal{std::get<std::int64_t>(v_), 0}, -4, decimal::Rounding::Exact))
            return Money::fromUnits(*v);
        break;
    case Type::Decimal:
        // Unlike toInt64() and toDecimal(), this rounds extra digits: 1.23455, held as {123455,
        // -5}, becomes 12346 units, that is 1.2346.
        if (const auto v = rescale(std::get<Decimal>(v_), -4, decimal::Rounding::HalfAwayFromZero))
            return Money::fromUnits(*v);
        break;
    case Type::Text:
        if (const auto m = Money::parse(std::get<QString>(v_)))
            return *m;
        break;
    default:
        break;
    }
    cannot(describe(*this), QStringLiteral("денежную сумму"));
}

// Gives the value at exactly the given scale. Only a double may be rounded on the way; for the
// other sources a lost digit is an error: {1250, -3} at scale -2 gives 125, while {1255, -3}
// throws. Null becomes 0 at that scale.
Decimal Value::toDecimal(int scale) const
{
    std::optional<std::int64_t> v;
    switch (type()) {
    case Type::Null:
        v = 0;
        break;
    case Type::Integer:
        v = rescale(Decimal{std::get<std::int64_t>(v_), 0}, scale, decimal::Rounding::Exact);
        break;
    case Type::Double:
        v = decimal::fromDouble(std::get<double>(v_), -scale);
        break;
    case Type::Decimal:
        v = rescale(std::get<Decimal>(v_), scale, decimal::Rounding::Exact);
        break;
    case Type::Money:
        v = rescale(Decimal{std::get<Money>(v_).units(), -4}, scale, decimal::Rounding::Exact);
        break;
    case Type::Text:
        v = decimal::parse(std::get<QString>(v_), -scale, decimal::Rounding::Exact);
        break;
    // Dates and times leave v empty and so fail in the check below, together with values that did
    // not fit.
    default:
        break;
    }
    if (!v)
        cannot(describe(*this), scale == 0 ? QStringLiteral("целое число")
                                           : QStringLiteral("число с %1 знаками после запятой").arg(-scale));
    return Decimal{*v, scale};
}

QString Value::toString() const
{
    switch (type()) {
    case Type::Null:
        return QString();
    case Type::Integer:
        return QString::number(std::get<std::int64_t>(v_));
    case Type::Double:
        return decimal::shortest(std::get<double>(v_));
    case Type::Decimal:
        return std::get<Decimal>(v_).toString();
    case Type::Money:
        return std::get<Money>(v_).toString(4);
    case Type::Date:
        return std::get<QDate>(v_).toString(Qt::ISODate);
    case Type::Time: {
        const QTime &t = std::get<QTime>(v_);
        // Milliseconds are written only when there are some, here and for timestamps.
        return t.toString(t.msec() ? Qt::ISODateWithMs : Qt::ISODate);
    }
    case Type::Timestamp: {
        const QDateTime &t = std::get<QDateTime>(v_);
        return t.toString(t.time().msec() ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")
                                          : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case Type::Text:
        return std::get<QString>(v_);
    }
    return QString();
}

// A timestamp gives its date and drops the time of day, and a plain time is refused. Null gives an
// invalid QDate, so callers must test for it, whereas text that is no date throws.
QDate Value::toDate() const
{
    switch (type()) {
    case Type::Null:
        return QDate();
    case Type::Date:
        return std::get<QDate>(v_);
    case Type::Timestamp:
        return std::get<QDateTime>(v_).date();
    case Type::Text: {
        const QDate d = parseDate(std::get<QString>(v_).trimmed());
        if (d.isValid())
            return d;
        break;
    }
    default:
        break;
    }
    cannot(describe(*this), QStringLiteral("дату"));
}

// A timestamp gives its time of day. A plain date is refused here, although toDateTime() takes it
// as midnight. Text is read in ISO form only, with no second format as for dates.
QTime Value::toTime() const
{
    switch (type()) {
    case Type::Null:
        return QTime();
    case Type::Time:
        return std::get<QTime>(v_);
    case Type::Timestamp:
        return std::get<QDateTime>(v_).time();
    case Type::Text: {
        const QTime t = QTime::fromString(std::get<QString>(v_).trimmed(), Qt::ISODateWithMs);
        if (t.isValid())
            return t;
        break;
    }
    default:
        break;
    }
    cannot(describe(*this), QStringLiteral("время"));
}

// Text may be any form parseDateTime() knows, a date alone included. A plain time is refused
// because it has no day to belong to.
QDateTime Value::toDateTime() const
{
    switch (type()) {
    case Type::Null:
        return QDateTime();
    case Type::Timestamp:
        return std::get<QDateTime>(v_);
    case Type::Date:
        return QDateTime(std::get<QDate>(v_), QTime(0, 0));
    case Type::Text: {
        const QDateTime dt = parseDateTime(std::get<QString>(v_));
        if (dt.isValid())
            return dt;
        break;
    }
    default:
        break;
    }
    cannot(describe(*this), QStringLiteral("дату и время"));
}

bool Value::toBool() const
{
    // Text has its own rule: only 1, true, 0, false and blank are accepted, in any letter case.
    // The text "2" therefore throws, while the integer 2 is true.
    if (type() == Type::Text) {
        const QString t = std::get<QString>(v_).trimmed().toLower();
        if (t == QLatin1String("1") || t == QLatin1String("true"))
            return true;
        if (t.isEmpty() || t == QLatin1String("0") || t == QLatin1String("false"))
            return false;
        cannot(describe(*this), QStringLiteral("логическое значение"));
    }
    switch (type()) {
    case Type::Null:
        return false;
    case Type::Integer:
        return std::get<std::int64_t>(v_) != 0;
    case Type::Double:
        return std::get<double>(v_) != 0;
    case Type::Decimal:
        // The scale does not matter, since a decimal is zero exactly when its stored integer is.
        return std::get<Decimal>(v_).value != 0;
    case Type::Money:
        return !std::get<Money>(v_).isZero();
    // Dates, times and timestamps have no truth value.
    default:
        cannot(describe(*this), QStringLiteral("логическое значение"));
    }
}

} // namespace velmar::db
