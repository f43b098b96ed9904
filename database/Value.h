#pragma once

#include "database/Money.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <cstdint>
#include <variant>

namespace velmar::db {

// An exact NUMERIC/DECIMAL: value * 10^scale (scale <= 0).
struct Decimal {
    std::int64_t value = 0;
    int scale = 0;
    bool operator==(const Decimal &) const = default;
    QString toString() const; // "-12.345", "." separator
    double toDouble() const;
};

// One parameter or column value. Conversions are exact where the target can
// hold the value; a conversion that cannot be made throws ConversionError.
class Value {
public:
    enum class Type { Null, Integer, Double, Decimal, Money, Date, Time, Timestamp, Text };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(int v) : v_(std::int64_t(v)) {}
    Value(std::int64_t v) : v_(v) {}
    Value(long long v) : v_(std::int64_t(v)) {}
    Value(unsigned v) : v_(std::int64_t(v)) {}
    Value(bool v) : v_(std::int64_t(v ? 1 : 0)) {}
    Value(double v) : v_(v) {}
    Value(Decimal v) : v_(v) {}
    Value(Money v) : v_(v) {}
    Value(const QDate &v) : v_(v) {}
    Value(const QTime &v) : v_(v) {}
    Value(const QDateTime &v) : v_(v) {}
    Value(const QString &v) : v_(v) {}
    Value(const char *v) : v_(QString::fromUtf8(v)) {}

    Type type() const { return Type(v_.index()); }
    bool isNull() const { return v_.index() == 0; }

    // A null value reads as 0, empty text, an invalid date and so on.
    std::int64_t toInt64() const; // decimals and doubles must be whole; text must be a whole number
    int toInt() const;
    double toDouble() const;
    Money toMoney() const;              // exact from integers, decimals of scale >= -4, decimal text;
                                        // finer decimals round half away from zero
    Decimal toDecimal(int scale) const; // exact at that scale, or rounded half away from zero from a double
    QString toString() const;           // empty for null; "." as decimal separator; ISO dates,
                                        // "yyyy-MM-dd HH:mm:ss" timestamps
    QDate toDate() const;               // also from "dd.MM.yyyy" text
    QTime toTime() const;
    QDateTime toDateTime() const;
    bool toBool() const; // non-zero number; text "1"/"true"

    bool operator==(const Value &) const = default;

private:
    std::variant<std::monostate, std::int64_t, double, Decimal, Money, QDate, QTime, QDateTime, QString> v_;
};

} // namespace velmar::db
