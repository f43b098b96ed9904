#include "widgets/DateEdit.h"

#include <QLocale>

namespace velmar::widgets {

TDateEdit::TDateEdit(QWidget *parent) : TDateEdit(QDate::currentDate(), parent) {}

TDateEdit::TDateEdit(const QDate &date, QWidget *parent) : QDateEdit(date, parent)
{
    // The calendar's month and day names in Russian on any system.
    setLocale(QLocale(QLocale::Russian, QLocale::Russia));
    setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    setCalendarPopup(true);
    setCurrentSection(QDateTimeEdit::DaySection);
    // Its size hint holds the longest date; a layout never squeezes it below that.
    setSizePolicy(QSizePolicy::Fixed, sizePolicy().verticalPolicy());
}

} // namespace velmar::widgets
