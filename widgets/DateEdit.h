#pragma once

#include <QDate>
#include <QDateEdit>

namespace velmar::widgets {

// A date field as the shop reads dates: dd.MM.yyyy whatever the system's
// locale, as wide as its longest date, typed digit by digit (Left and Right
// move between day, month and year) or picked from its calendar.
class TDateEdit : public QDateEdit {
    Q_OBJECT
public:
    explicit TDateEdit(QWidget *parent = nullptr);
    explicit TDateEdit(const QDate &date, QWidget *parent = nullptr);
};

} // namespace velmar::widgets
