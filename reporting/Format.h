#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace velmar::reporting {

// The locale the templates' number and date masks are read with.
struct FormatSettings {
    QChar decimalSeparator = QLatin1Char(',');
    QChar thousandSeparator = QChar(0x00A0);
    QString shortDateFormat = QStringLiteral("dd.mm.yyyy"); // a FormatDateTime mask
    QString shortTimeFormat = QStringLiteral("hh:nn");
    QString longTimeFormat = QStringLiteral("hh:nn:ss");
    QString currencyString = QStringLiteral("р.");
};

// FormatFloat masks: "#,##0.00", "0.###", "000000", sections "pos;neg;zero", quoted literals.
QString formatFloat(const QString &mask, double value, const FormatSettings &fs);
// FormatDateTime masks: d dd ddd dddd m mm mmm mmmm yy yyyy h hh n nn s ss z zzz, c, "/" and ":".
QString formatDateTime(const QString &mask, const QDateTime &value, const FormatSettings &fs);
// Format with %d %f %n %m %g %e %s %x and [-][width][.precision]; one argument per directive.
// Throws std::runtime_error on a directive it cannot fill.
QString formatPrintf(const QString &pattern, const QVariantList &args, const FormatSettings &fs);

// Plain text of a value: numbers in shortest form with the decimal separator, dates by the short
// date format, date-times with the time added when it is not midnight.
QString valueToText(const QVariant &v, const FormatSettings &fs);

} // namespace velmar::reporting
