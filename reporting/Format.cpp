/*
 * Turns numbers, dates and variants into report text by Delphi-style masks and printf-like
 * patterns, taking separators, currency text and default date and time masks from the caller's
 * FormatSettings. Both formatFloat and formatPrintf get unsigned digits from splitNumber and add
 * the sign themselves, after rounding, so that a value rounding to zero can lose its minus. An
 * empty float mask and the %s directive fall back on valueToText, which in turn uses
 * formatDateTime for dates and times. Apart from one constant locale object nothing is kept
 * between calls.
 */
#include "reporting/Format.h"

#include "reporting/Limits.h"

#include <QLocale>

#include <climits>
#include <cmath>
#include <stdexcept>

namespace velmar::reporting {

namespace {

// Digits of |value| rounded half away from zero to `decimals` places, split at the point.
void splitNumber(double value, int decimals, QString &intPart, QString &fracPart)
{
    // The sign is dropped here, so each caller must look at the original value to decide on a
    // minus. With no decimals there is no point in the text and fracPart comes back empty.
    const QString s = QString::number(std::fabs(value), 'f', decimals);
    const auto dot = s.indexOf(QLatin1Char('.'));
    intPart = dot < 0 ? s : s.left(dot);
    fracPart = dot < 0 ? QString() : s.mid(dot + 1);
}

QString groupThousands(const QString &digits, QChar sep)
{
    QString out;
    const auto n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        // Counts from the right: a separator goes in where the digits still to come are a multiple
        // of three. For "1234567" that is before index 1 (six left) and index 4 (three left). The
        // i > 0 test keeps "123" from starting with a separator.
        if (i > 0 && (n - i) % 3 == 0)
            out += sep;
        out += digits[i];
    }
    return out;
}

// Formats one section of a float mask: the mask's counts of 0 and # decide how many digits are
// kept, and the text before and after the digit area is copied around the result. For "#,##0.00"
// and 1234.5 the digits "1234" and "50" become 1 234,50 with the default settings.
QString formatSection(const QString &mask, double value, bool withSign, const FormatSettings &fs)
{
    // Locate the digit area: from the first to the last of 0 # , . outside quotes.
    int first = -1, last = -1;
    QChar quote;
    for (int i = 0; i < mask.size(); ++i) {
        const QChar c = mask[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            continue;
        }
        if (c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char(',') || c == QLatin1Char('.')) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    // Removes the quote marks but keeps what they enclose. Inside one kind of quote the other kind
    // is ordinary text.
    auto literal = [](const QString &part) {
        QString out;
        QChar q;
        for (const QChar c : part) {
            if (!q.isNull()) {
                if (c == q)
                    q = QChar();
                else
                    out += c;
            } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                q = c;
            } else {
                out += c;
            }
        }
        return out;
    };
    // A section without placeholders prints only its text, with neither digits nor sign, which
    // lets a zero section be a word.
    if (first < 0)
        return literal(mask);
    const QString area = mask.mid(first, last - first + 1);
    const auto dot = area.indexOf(QLatin1Char('.'));
    const QString intMask = dot < 0 ? area : area.left(dot);
    const QString fracMask = dot < 0 ? QString() : area.mid(dot + 1);
    const bool thousands = intMask.contains(QLatin1Char(','));
    const auto minInt = intMask.count(QLatin1Char('0'));
    const auto minFrac = fracMask.count(QLatin1Char('0'));
    const auto maxFrac = minFrac + fracMask.count(QLatin1Char('#'));
    QString ip, fp;
    // Rounding to the most places the mask allows comes first; the optional ones are trimmed
    // afterwards. The cap of 30 bounds the digits asked for, however long the mask is.
    splitNumber(value, static_cast<int>(std::min<qsizetype>(maxFrac, 30)), ip, fp);
    // Places marked # show only when needed: "0.###" with 2.5 gives "500" here, trimmed to "5".
    // Places marked 0 set minFrac and stay.
    while (fp.size() > minFrac && fp.endsWith(QLatin1Char('0')))
        fp.chop(1);
    // Without a 0 before the point a lone zero is not printed, so "#.##" shows 0.5 as ,5.
    if (ip == QLatin1String("0") && minInt == 0)
        ip.clear();
    // Padding has to come before grouping so that the added zeros are grouped too: "000,000" with
    // 12 gives 000 012.
    while (ip.size() < minInt)
        ip.prepend(QLatin1Char('0'));
    if (thousands)
        ip = groupThousands(ip, fs.thousandSeparator);
    QString number = ip;
    if (!fp.isEmpty())
        number += fs.decimalSeparator + fp;
    // Judged on the digits that will be printed, not on the value: -0.004 under "0.00" leaves only
    // zeros and prints 0,00 without a minus. Separators are counted as well because ip may already
    // be grouped.
    const bool zero = (ip.isEmpty() || ip.count(QLatin1Char('0')) + ip.count(fs.thousandSeparator) == ip.size()) &&
                      fp.count(QLatin1Char('0')) == fp.size();
    if (withSign && value < 0 && !zero)
        number.prepend(QLatin1Char('-'));
    // The minus is already part of number, so it stands after any leading text of the mask,
    // directly before the digits.
    return literal(mask.left(first)) + number + literal(mask.mid(last + 1));
}

} // namespace

QString formatFloat(const QString &mask, double value, const FormatSettings &fs)
{
    if (mask.isEmpty())
        return valueToText(value, fs);
    // Sections split at ';' outside quotes.
    QStringList sections;
    QString cur;
    QChar quote;
    for (const QChar c : mask) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            sections << cur;
            cur.clear();
            continue;
        }
        // Quote marks stay in the section, since formatSection needs them to tell literal text
        // from placeholders.
        cur += c;
    }
    sections << cur;
    // An empty or absent section falls through to the first one. The test uses the value before
    // rounding.
    if (value == 0 && sections.size() >= 3 && !sections[2].isEmpty())
        return formatSection(sections[2], value, false, fs);
    // The sign is left to the mask here: "0.00;(0.00)" prints -5 as (5,00). When the first section
    // has to serve a negative value, formatSection adds the minus.
    if (value < 0 && sections.size() >= 2 && !sections[1].isEmpty())
        return formatSection(sections[1], value, false, fs);
    return formatSection(sections[0], value, true, fs);
}

// Reads the mask in runs of the same letter, in any case, where the run's length picks the form.
// The masks in fs are formatted by calling this function again, so shortDateFormat must not
// contain c or ddddd, nor longTimeFormat c or tt, or the calls would never end.
QString formatDateTime(const QString &mask, const QDateTime &value, const FormatSettings &fs)
{
    // Day and month names are Russian whatever fs holds.
    static const QLocale ru(QLocale::Russian, QLocale::Russia);
    const QDate d = value.date();
    const QTime t = value.time();
    QString out;
    // Tells minutes from months for the letter m. Quoted text and separators leave it set, so in
    // "hh:mm" the mm is minutes, while in "dd.mm" it is the month.
    bool lastWasHour = false;
    const auto n = mask.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = mask[i];
        const QChar lc = c.toLower();
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // A quote that is never closed takes the rest of the mask as literal text.
            const auto end = mask.indexOf(c, i + 1);
            out += mask.mid(i + 1, (end < 0 ? n : end) - i - 1);
            i = end < 0 ? n : end + 1;
            continue;
        }
        qsizetype run = 1;
        while (i + run < n && mask[i + run].toLower() == lc)
            ++run;
        // Must be tested before the switch, where the a would be copied as text and each m read as
        // a month or minute.
        if (lc == QLatin1Char('a') && mask.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            out += t.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm");
            i += 5;
            continue;
        }
        switch (lc.unicode()) {
        case 'd':
            if (run == 1)
                out += QString::number(d.day());
            else if (run == 2)
                out += QStringLiteral("%1").arg(d.day(), 2, 10, QLatin1Char('0'));
            else if (run == 3)
                out += ru.dayName(d.dayOfWeek(), QLocale::ShortFormat);
            else if (run == 4)
                out += ru.dayName(d.dayOfWeek(), QLocale::LongFormat);
            else
                out += formatDateTime(fs.shortDateFormat, value, fs);
            lastWasHour = false;
            break;
        case 'm':
            if (lastWasHour && run <= 2) {
                out += run == 1 ? QString::number(t.minute()) : QStringLiteral("%1").arg(t.minute(), 2, 10, QLatin1Char('0'));
            } else if (run == 1) {
                out += QString::number(d.month());
            } else if (run == 2) {
                out += QStringLiteral("%1").arg(d.month(), 2, 10, QLatin1Char('0'));
            } else if (run == 3) {
                out += ru.monthName(d.month(), QLocale::ShortFormat);
            } else {
                out += ru.monthName(d.month(), QLocale::LongFormat);
            }
            lastWasHour = false;
            break;
        case 'y':
            out += run <= 2 ? QStringLiteral("%1").arg(d.year() % 100, 2, 10, QLatin1Char('0')) : QString::number(d.year());
            lastWasHour = false;
            break;
        case 'h':
            out += run == 1 ? QString::number(t.hour()) : QStringLiteral("%1").arg(t.hour(), 2, 10, QLatin1Char('0'));
            lastWasHour = true;
            break;
        case 'n':
            out += run == 1 ? QString::number(t.minute()) : QStringLiteral("%1").arg(t.minute(), 2, 10, QLatin1Char('0'));
            lastWasHour = false;
            break;
        case 's':
            out += run == 1 ? QString::number(t.second()) : QStringLiteral("%1").arg(t.second(), 2, 10, QLatin1Char('0'));
            lastWasHour = false;
            break;
        case 'z':
            out += run < 3 ? QString::number(t.msec()) : QStringLiteral("%1").arg(t.msec(), 3, 10, QLatin1Char('0'));
            break;
        case 'c':
            out += formatDateTime(fs.shortDateFormat, value, fs);
            if (t != QTime(0, 0))
                out += QLatin1Char(' ') + formatDateTime(fs.longTimeFormat, value, fs);
            break;
        case 't':
            out += formatDateTime(run == 1 ? fs.shortTimeFormat : fs.longTimeFormat, value, fs);
            break;
        case '/':
            out += QString(run, QLatin1Char('.'));
            break;
        default:
            // Copied from the mask itself rather than from lc, so the letter case of plain text
            // survives.
            out += mask.mid(i, run);
            break;
        }
        i += run;
    }
    return out;
}

// Copies the pattern through and replaces each directive with the next value in order. Values left
// over at the end are ignored, while a missing one throws.
QString formatPrintf(const QString &pattern, const QVariantList &args, const FormatSettings &fs)
{
    QString out;
    int argIndex = 0;
    const auto n = pattern.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (pattern[i] != QLatin1Char('%')) {
            out += pattern[i];
            continue;
        }
        if (i + 1 < n && pattern[i + 1] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        bool left = false;
        if (j < n && pattern[j] == QLatin1Char('-')) {
            left = true;
            ++j;
        }
        // A precision of -1 means none was written, which differs from an explicit 0. Both numbers
        // are capped after every digit, so a long run of digits can neither overflow the int nor
        // ask for a huge text.
        int width = 0, prec = -1;
        while (j < n && pattern[j].isDigit())
            width = std::min(width * 10 + pattern[j++].digitValue(), limits::formatWidth);
        // The precision separator is sometimes written as a comma.
        if (j < n && (pattern[j] == QLatin1Char('.') || pattern[j] == QLatin1Char(','))) {
            prec = 0;
            ++j;
            while (j < n && pattern[j].isDigit())
                prec = std::min(prec * 10 + pattern[j++].digitValue(), limits::formatWidth);
        }
        if (j >= n)
            throw std::runtime_error("format directive without a type");
        if (argIndex >= args.size())
            throw std::runtime_error("format has more directives than values");
        const QVariant arg = args[argIndex++];
        const QChar type = pattern[j].toLower();
        QString piece;
        bool ok = true;
        const double d = arg.toDouble(&ok);
        switch (type.unicode()) {
        case 'd': {
            // Doubles are rounded, so 2.5 prints as 3; other types are converted directly. The
            // lower bound is -LLONG_MAX because llabs has no result for LLONG_MIN.
            const qlonglong v = ok && arg.typeId() == QMetaType::Double ? clampToInt(std::round(d), -LLONG_MAX, LLONG_MAX)
                                                                        : std::max(arg.toLongLong(), -LLONG_MAX);
            piece = QString::number(std::llabs(v));
            // Zeros are added before the sign so that precision counts digits only: "%.3d" prints
            // -7 as -007.
            while (prec > 0 && piece.size() < prec)
                piece.prepend(QLatin1Char('0'));
            if (v < 0)
                piece.prepend(QLatin1Char('-'));
            break;
        }
        case 'f':
        case 'n':
        case 'm': {
            const int p = prec < 0 ? 2 : std::min(prec, 30);
            QString ip, fp;
            splitNumber(d, p, ip, fp);
            if (type != QLatin1Char('f'))
                ip = groupThousands(ip, fs.thousandSeparator);
            piece = ip + (fp.isEmpty() ? QString() : fs.decimalSeparator + fp);
            // Same rule as in formatSection: the minus appears only if some printed digit is not
            // zero, so "%.1f" shows -0.04 as 0,0.
            if (d < 0 && (ip.count(QLatin1Char('0')) + ip.count(fs.thousandSeparator) != ip.size() ||
                          fp.count(QLatin1Char('0')) != fp.size()))
                piece.prepend(QLatin1Char('-'));
            if (type == QLatin1Char('m'))
                piece += QLatin1Char(' ') + fs.currencyString;
            break;
        }
        case 'g':
            piece = QString::number(d, 'g', prec < 0 ? 15 : prec);
            piece.replace(QLatin1Char('.'), fs.decimalSeparator);
            break;
        case 'e':
            // A written precision counts all significant digits, whereas QString counts those
            // after the point, hence one less: "%.3e" prints 1234.5 as 1,23E+03.
            piece = QString::number(d, 'E', prec < 0 ? 15 : std::max(prec - 1, 0));
            piece.replace(QLatin1Char('.'), fs.decimalSeparator);
            break;
        case 's':
            piece = valueToText(arg, fs);
            // For text the precision is a maximum length, cut after the value has been converted.
            if (prec >= 0)
                piece = piece.left(prec);
            break;
        case 'x':
            // Unlike %d, a double loses its fraction here instead of being rounded: 15.9 gives F.
            piece = QString::number(arg.typeId() == QMetaType::Double ? clampToInt(d, LLONG_MIN, LLONG_MAX) : arg.toLongLong(), 16)
                        .toUpper();
            break;
        default:
            throw std::runtime_error("unknown format directive");
        }
        // Width is a minimum: shorter text is filled with spaces, longer text is never cut.
        if (piece.size() < width)
            piece = left ? piece.leftJustified(width) : piece.rightJustified(width);
        out += piece;
        // Leaves i on the type letter; the loop's own step then moves past it.
        i = j;
    }
    return out;
}

QString valueToText(const QVariant &v, const FormatSettings &fs)
{
    switch (v.typeId()) {
    case QMetaType::UnknownType:
        return {};
    case QMetaType::Double:
    case QMetaType::Float: {
        // Fifteen significant digits hide binary noise, so 0.1 + 0.2 prints as 0,3.
        QString s = QString::number(v.toDouble(), 'g', 15);
        // Very large or small values would come out with an exponent; they are printed with six
        // fixed places instead, 0.00001 as 0,000010.
        if (s.contains(QLatin1Char('e')))
            s = QString::number(v.toDouble(), 'f', 6);
        return s.replace(QLatin1Char('.'), fs.decimalSeparator);
    }
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDate:
        return formatDateTime(fs.shortDateFormat, QDateTime(v.toDate(), QTime(0, 0)), fs);
    case QMetaType::QTime:
        // formatDateTime needs a full date-time, so a fixed date is supplied; it does not show as
        // long as longTimeFormat holds only time parts.
        return formatDateTime(fs.longTimeFormat, QDateTime(QDate(1899, 12, 30), v.toTime()), fs);
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        QString s = formatDateTime(fs.shortDateFormat, dt, fs);
        if (dt.time() != QTime(0, 0))
            s += QLatin1Char(' ') + formatDateTime(fs.longTimeFormat, dt, fs);
        return s;
    }
    default:
        return v.toString();
    }
}

} // namespace velmar::reporting
