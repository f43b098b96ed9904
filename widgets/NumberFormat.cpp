/*
 * Turns doubles and money into display text by way of a mask. formatNumber and formatMoney each
 * hand applyMask a callback that gives the magnitude at a requested number of decimals; applyMask
 * splits the mask, picks a section by sign and zero, and render builds the text from that section.
 * The separators come from one process-wide value read on each call, so setNumberFormat affects
 * later calls and not text already made.
 */
#include "widgets/NumberFormat.h"

#include "database/DecimalText.h"

#include <QList>

#include <cmath>

namespace velmar::widgets {

namespace {

NumberFormat &current()
{
    static NumberFormat format;
    return format;
}

// One section of a mask, read once per call (masks are short).
struct Section {
    bool empty = true; // no text at all: falls back to the first section
    bool hasDigits = false;
    QString prefix;
    QString suffix;
    int minInt = 0; // digits from the first "0" before the point
    int minFrac = 0;
    int maxFrac = 0;
    bool group = false;
};

// "#,##0.00" gives minInt 1, minFrac 2, maxFrac 2 and group true.
Section parseSection(QStringView text)
{
    Section s;
    s.empty = text.isEmpty();
    bool inFraction = false;
    bool zeroSeen = false;
    int fraction = 0;
    // Text goes to the prefix until the first digit placeholder and to the suffix from then on, so
    // text between two placeholders also ends up behind the number.
    auto literal = [&](QStringView t) { (s.hasDigits ? s.suffix : s.prefix) += t; };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'"' || c == u'\'') {
            const qsizetype end = text.indexOf(c, i + 1);
            // A quote that is never closed takes the rest of the section as text.
            const qsizetype stop = end < 0 ? text.size() : end;
            literal(text.mid(i + 1, stop - i - 1));
            i = stop;
        } else if (c == u'0' || c == u'#') {
            s.hasDigits = true;
            if (inFraction) {
                // minFrac ends as the position of the last "0", so "0.0#0" keeps three decimals.
                ++fraction;
                if (c == u'0')
                    s.minFrac = fraction;
            } else {
                // From the first "0" on, a "#" counts as a required digit too: "0##" gives minInt
                // 3, "##0" gives 1.
                zeroSeen = zeroSeen || c == u'0';
                if (zeroSeen)
                    ++s.minInt;
            }
        } else if (c == u'.' && !inFraction) {
            inFraction = true;
        } else if (c == u',') {
            s.group = s.group || !inFraction;
        } else {
            literal(QStringView(&c, 1));
        }
    }
    s.maxFrac = fraction;
    return s;
}

QList<Section> parseMask(const QString &mask)
{
    QList<Section> sections;
    qsizetype start = 0;
    QChar quote;
    // Runs one step past the end so that the last section is closed by the same branch as the
    // others. Even an empty mask therefore gives one section, which applyMask relies on when it
    // takes sections[0].
    for (qsizetype i = 0; i <= mask.size(); ++i) {
        if (i < mask.size() && !quote.isNull()) {
            if (mask[i] == quote)
                quote = QChar();
        } else if (i < mask.size() && (mask[i] == u'"' || mask[i] == u'\'')) {
            quote = mask[i];
        } else if (i == mask.size() || mask[i] == u';') {
            sections << parseSection(QStringView(mask).mid(start, i - start));
            start = i + 1;
        }
    }
    return sections;
}

// `digits` is the magnitude as plain text ("1234.50", "0") rounded to the section's decimals.
QString render(const Section &s, bool minus, const QString &digits)
{
    if (!s.hasDigits)
        return s.prefix + s.suffix;
    const NumberFormat &nf = current();
    const qsizetype point = digits.indexOf(u'.');
    QString whole = point < 0 ? digits : digits.left(point);
    QString fraction = point < 0 ? QString() : digits.mid(point + 1);
    // With "0.###", "1.500" becomes "1.5"; zeros within minFrac stay.
    while (fraction.size() > s.minFrac && fraction.endsWith(u'0'))
        fraction.chop(1);
    // A lone zero is dropped first and comes back only through minInt, so 0.5 shows no digit
    // before the separator under "#.00".
    if (whole == u"0")
        whole.clear();
    if (whole.size() < s.minInt)
        whole.prepend(QString(s.minInt - whole.size(), u'0'));
    // Works from the right so that earlier inserts do not shift later positions: 1234567 is cut at
    // 4, then at 1, giving 1 234 567.
    if (s.group)
        for (qsizetype at = whole.size() - 3; at > 0; at -= 3)
            whole.insert(at, nf.thousandSeparator);
    QString out = minus ? QStringLiteral("-") : QString();
    out += s.prefix + whole;
    if (!fraction.isEmpty())
        out += nf.decimalSeparator + fraction;
    return out + s.suffix;
}

bool isZero(const QString &digits)
{
    for (const QChar c : digits)
        if (c != u'0' && c != u'.')
            return false;
    return true;
}

// Picks the section by sign (and by zero after rounding) and renders the
// magnitude that `digitsAt(decimals)` gives.
template <typename DigitsAt> QString applyMask(const QString &mask, bool negative, DigitsAt digitsAt)
{
    const QList<Section> sections = parseMask(mask);
    const Section *use = &sections[0];
    bool minus = negative;
    if (negative && sections.size() > 1 && !sections[1].empty) {
        use = &sections[1];
        minus = false;
    }
    // Rounded before the zero test: -0.004 under "0.00" is already "0.00" here and loses its sign.
    const QString digits = digitsAt(use->maxFrac);
    if (isZero(digits)) {
        if (sections.size() > 2 && !sections[2].empty)
            return render(sections[2], false, QStringLiteral("0"));
        // The digits are asked for again because the first section may have a different number of
        // decimals.
        if (use != &sections[0])
            return render(sections[0], false, digitsAt(sections[0].maxFrac));
        minus = false;
    }
    return render(*use, minus, digits);
}

QChar decimalPoint()
{
    return current().decimalSeparator;
}

} // namespace

const NumberFormat &numberFormat()
{
    return current();
}

void setNumberFormat(const NumberFormat &format)
{
    current() = format;
}

QString formatNumber(double value, const QString &mask)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    // The 'g' form switches to an exponent for very large or very small values.
    if (mask.isEmpty())
        return QString::number(value, 'g', 15).replace(u'.', decimalPoint());
    const double magnitude = std::fabs(value);
    return applyMask(mask, value < 0, [magnitude](int decimals) {
        // Rounded on the double's shortest decimal form, as people read it (2.675 -> 2.68).
        if (decimals <= 15)
            if (const auto units = db::decimal::fromDouble(magnitude, decimals))
                return db::decimal::format(*units, decimals);
        return QString::number(magnitude, 'f', decimals);
    });
}

QString formatMoney(db::Money value, const QString &mask)
{
    if (mask.isEmpty()) {
        // Trimming zeros stops at the point, which then goes too: 12.5000 gives 12.5 and 100.0000
        // gives 100.
        QString text = value.toString(4);
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
        return text.replace(u'.', decimalPoint());
    }
    return applyMask(mask, value.units() < 0, [value](int decimals) {
        // At most four decimals are asked of the money; a longer mask is filled up with zeros
        // below.
        QString text = value.toString(std::min(decimals, 4));
        // applyMask decides about the sign, so the callback must give the bare magnitude.
        if (text.startsWith(u'-'))
            text.remove(0, 1);
        if (decimals > 4)
            text += QString(decimals - 4, u'0');
        return text;
    });
}

} // namespace velmar::widgets
