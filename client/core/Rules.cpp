/*
 * Turns plain values into the decisions and labels of the sign-in and the main window.
 * Configuration rows are looked up by GetConfigValue(), converted by the parse functions and
 * gathered by evaluateRights() into a UserRights, which storeRights() then copies into the
 * session's parameters. An unreadable Boolean ends the evaluation with RightsError, so no
 * half-filled rights come back. Apart from StatusClearTicker and tables built on first use,
 * nothing is remembered between calls.
 */
#include "client/core/Rules.h"

#include "client/core/Commands.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace velmar::client {

int holidayPicture(const QDate &date)
{
    if (!date.isValid())
        return -1;
    const int month = date.month();
    const int day = date.day();
    // Tested before the range below, which also covers these three days and would give them
    // picture 1.
    if ((month == 12 && (day == 30 || day == 31)) || (month == 1 && day == 7))
        return 0;
    // A factor above 31 keeps the keys in calendar order. 414 is 12 * 33 + 18 and 46 is 1 * 33 +
    // 13, so the range runs from 18 December over the new year to 13 January.
    const int key = month * 33 + day;
    if (key >= 414 || key <= 46)
        return 1;
    if (month == 2 && day == 23)
        return 3;
    if (month == 3 && day == 8)
        return 2;
    if (month == 5 && day == 9)
        return 3;
    if (month == 4 && day == 1)
        return 4;
    return -1;
}

int loginBadCharIndex(const QString &login)
{
    for (int i = 0; i < login.size(); ++i) {
        const QChar c = login.at(i);
        const bool ok = (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                        (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_');
        if (!ok)
            return i;
    }
    return -1;
}

bool isAdministratorLogin(const QString &login)
{
    // Compares letter case too; a lower-case spelling is already refused by loginBadCharIndex(),
    // at position 0.
    return login == QLatin1String("SYSDBA");
}

QString versionLabel(const TAppVersoinInfo &version)
{
    return QStringLiteral("v. ") +
           (version.aviFull.isEmpty() ? QStringLiteral("не определено") : version.aviFull);
}

QString layoutLabel(const QString &layoutName)
{
    // A name made only of white space becomes empty here and gets the warning text.
    const QString name = layoutName.simplified();
    return name.isEmpty() ? QStringLiteral("Проверьте раскладку клавиатуры")
                          : QStringLiteral("Раскладка: ") + name;
}

QStringList signInParams(const QString &login, const QString &password)
{
    return {QStringLiteral("user_name=") + login, QStringLiteral("lc_ctype=WIN1251"),
            QStringLiteral("password=") + password, QStringLiteral("sql_role_name=RUSER")};
}

QString GetConfigValue(const ConfigRows &rows, const QString &name, const QString &def)
{
    // A row that is present with an empty value wins over def; the default stands in for a missing
    // row only.
    for (const auto &[key, value] : rows) {
        if (key == name)
            return value;
    }
    return def;
}

std::optional<bool> parseRightValue(const QString &text, bool outOfRange)
{
    const QString t = text.trimmed();
    // Accepts a comma or a point as the decimal mark, so "1", "0,5" and ".5e1" all count as
    // numbers. Empty text matches neither this nor the words below and gives nullopt.
    static const QRegularExpression number(
        QStringLiteral("^[+-]?([0-9]+([.,][0-9]*)?|[.,][0-9]+)([eE][+-]?[0-9]+)?$"));
    if (number.match(t).hasMatch()) {
        QString normal = t;
        normal.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        const double v = normal.toDouble(&ok);
        // A number that does not convert over- or underflows.
        return ok ? v != 0.0 : outOfRange;
    }
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    return std::nullopt;
}

std::int8_t parseDiscount(const QString &text)
{
    const QString t = text.trimmed();
    bool ok = false;
    // "150" gives 100 and "-5" gives 0, while "12.5" is not a whole number and falls through to
    // the final 0.
    const qlonglong v = t.toLongLong(&ok);
    if (ok)
        return std::int8_t(std::clamp<qlonglong>(v, 0, 100));
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    if (whole.match(t).hasMatch()) // beyond 64 bits: clamped by its sign
        return t.startsWith(QLatin1Char('-')) ? 0 : 100;
    return 0;
}

std::int32_t parseCashdesk(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

RightsError::RightsError(const QString &key)
    : std::runtime_error(("unreadable rights value: " + key).toStdString()), key_(key)
{
}

const std::vector<MainRight> &mainRights()
{
    // Built once, from the commands that carry a rights key, in their order. The entries hold bare
    // pointers, so the strings behind them must live as long as the program.
    static const std::vector<MainRight> rights = [] {
        std::vector<MainRight> r;
        for (const MainCommand &c : mainCommands()) {
            if (c.right)
                r.push_back({c.right, c.action});
        }
        return r;
    }();
    return rights;
}

bool UserRights::actionVisible(const QString &action) const
{
    for (const auto &[name, visible] : actions) {
        if (name == action)
            return visible;
    }
    // An action without an entry counts as hidden.
    return false;
}

namespace {

bool boolRight(const ConfigRows &rows, const char *key)
{
    const QString name = QString::fromLatin1(key);
    // A missing row reads as "0" and so denies the right, but a row with an empty value is
    // unreadable and throws.
    const std::optional<bool> v = parseRightValue(GetConfigValue(rows, name, QStringLiteral("0")));
    if (!v)
        throw RightsError(name);
    return *v;
}

} // namespace

UserRights evaluateRights(const ConfigRows &rows, std::int32_t cashdeskId)
{
    UserRights r;
    for (const MainRight &right : mainRights()) {
        // Read before the cash desk is looked at, so an unreadable value throws even for a user
        // without one.
        bool visible = boolRight(rows, right.key);
        if (qstrcmp(right.action, "acReportCashdesk") == 0)
            visible = visible && cashdeskId != 0;
        r.actions.emplace_back(QString::fromLatin1(right.action), visible);
    }
    TDocumBar &b = r.documBar;
    b.dbImptExpt = boolRight(rows, "btnMenu");
    b.dbNewGroup = boolRight(rows, "btnNewGroup");
    b.dbEditGroup = boolRight(rows, "btnEditGroup");
    b.dbDelGroup = boolRight(rows, "btnDelGroup");
    b.dbNewItem = boolRight(rows, "btnNewItem");
    b.dbNewService = boolRight(rows, "btnNewService");
    b.dbCopyItem = boolRight(rows, "btnCopyItem");
    b.dbEditItem = boolRight(rows, "btnEditItem");
    b.dbDelItem = boolRight(rows, "btnDelItem");
    b.dbCopyText = boolRight(rows, "btnCopyText");
    b.dbFindItem = boolRight(rows, "btnFindItem");
    r.giveNonCash = boolRight(rows, "chkGiveNonCash");
    r.giveCredit = boolRight(rows, "chkGiveCredit");
    r.giveDebt = boolRight(rows, "chkGiveDebt");
    r.payNoncash = boolRight(rows, "chkPayNonCash");
    r.viewPurch = boolRight(rows, "chkViewPurch");
    r.viewOtherUser = boolRight(rows, "chkViewOtherUser");
    r.discount = parseDiscount(GetConfigValue(rows, QStringLiteral("edDiscount"), QStringLiteral("0")));
    return r;
}

// The action list is not copied; whoever applies the visibility of the actions takes it from the
// UserRights itself.
void storeRights(const UserRights &rights, TDBParam &param)
{
    param.DocumBar = rights.documBar;
    param.GiveNonCash = rights.giveNonCash;
    param.GiveCredit = rights.giveCredit;
    param.GiveDebt = rights.giveDebt;
    param.PayNoncash = rights.payNoncash;
    param.ViewPurch = rights.viewPurch;
    param.ViewOtherUser = rights.viewOtherUser;
    param.Discount = rights.discount;
}

QString displayName(const QString &login, const QString &lastName, const QString &firstName,
                    const QString &patronimic)
{
    if (lastName.isEmpty())
        return login;
    // One missing initial drops both. The three-argument arg() fills all places in one pass, so a
    // "%2" inside a name stays as it is.
    if (!firstName.isEmpty() && !patronimic.isEmpty())
        return QStringLiteral("%1 %2.%3.").arg(lastName, firstName.left(1), patronimic.left(1));
    return lastName;
}

QString mainCaption(const QString &versionFull, const QString &display)
{
    return QStringLiteral("ВЕЛМАР ") + versionFull + QStringLiteral(" - [") + display + QStringLiteral("]");
}

bool StatusClearTicker::tick(const QString &current)
{
    bool clear = false;
    // The counter runs from 0 to 5. Five ticks raise it to 5, the sixth compares and sets -1, and
    // the increment below brings it back to 0.
    if (counter_ > 4) {
        clear = current == last_;
        counter_ = -1;
    }
    ++counter_;
    // Updated at every tick, so the sixth compares with the text of the fifth; a message that
    // appeared just before the fifth tick can be cleared one interval later.
    last_ = current;
    return clear;
}

} // namespace velmar::client
