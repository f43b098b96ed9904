#pragma once

#include <QString>

namespace velmar::warden {

// Position of the first character of a new administrator password that is not
// a digit, a Latin letter or "_"; -1 when there is none.
int adminPasswordBadCharIndex(const QString &password);

// "ALTER USER SYSDBA PASSWORD '...'" for a password that passes the check
// above and is not empty; std::invalid_argument for any other, so the typed
// value can never end the quoted string or add to the statement.
QString adminPasswordStatement(const QString &password);

} // namespace velmar::warden
