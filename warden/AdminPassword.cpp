/*
 * Restricts administrator passwords to a small ASCII alphabet and builds the SQL statement from
 * them; the builder repeats the check itself, so callers cannot skip it.
 */
#include "warden/AdminPassword.h"

#include <stdexcept>

namespace velmar::warden {

int adminPasswordBadCharIndex(const QString &password)
{
    for (int i = 0; i < password.size(); ++i) {
        // Explicit ranges, unlike QChar::isLetter, refuse Cyrillic and accented letters.
        const char16_t c = password[i].unicode();
        const bool ok =
            (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
        if (!ok)
            return i;
    }
    return -1;
}

QString adminPasswordStatement(const QString &password)
{
    if (password.isEmpty() || adminPasswordBadCharIndex(password) >= 0)
        throw std::invalid_argument("the administrator password holds a character it may not");
    return QStringLiteral("ALTER USER SYSDBA PASSWORD '") + password + QStringLiteral("'");
}

} // namespace velmar::warden
