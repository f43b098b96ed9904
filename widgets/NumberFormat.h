#pragma once

#include "database/Money.h"

#include <QChar>
#include <QString>

namespace velmar::widgets {

// The separators numbers are shown with, for the whole process.
struct NumberFormat {
    QChar decimalSeparator = u',';
    QChar thousandSeparator = u' ';
};

const NumberFormat &numberFormat();
void setNumberFormat(const NumberFormat &format);

// Numbers through Delphi-style masks ("#,##0.00", "0.000", "#,##0.###", "0"):
//   0  a digit always shown        #  a digit shown when significant
//   .  the decimal point (shown as numberFormat().decimalSeparator)
//   ,  anywhere before the point: group thousands (numberFormat().thousandSeparator)
//   "…" or '…' and any other character: text kept before or after the number
//   ;  separates sections: positive;negative;zero. The negative section shows no
//      sign of its own; an empty or missing section falls back to the first.
// Values round half away from zero at the mask's last decimal; a value that
// rounds to zero shows no minus sign (and takes the zero section when there is one).
// An empty mask gives the plain number (15 significant digits for a double, every
// digit for money) with the decimal separator and no grouping.
QString formatNumber(double value, const QString &mask);
// Exact: the money's digits never pass through a double.
QString formatMoney(db::Money value, const QString &mask);

} // namespace velmar::widgets
