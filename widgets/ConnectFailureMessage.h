#pragma once

#include "database/Errors.h"

#include <QString>

namespace velmar::widgets {

// The text of a failed sign-in: "Не удалось подключиться к серверу", then what
// the failure means in a short sentence where it is a common one, else the
// client library's own message.
QString connectFailureMessage(const db::DbError &error);
// The error message box of a failed sign-in (error icon, the caption given),
// with the client library's own message under "Подробнее" when the text above
// says it in other words.
void showConnectFailure(const QString &caption, const db::DbError &error);

} // namespace velmar::widgets
