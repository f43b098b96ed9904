#pragma once

#include "client/core/Session.h"
#include "widgets/SecurityQuestion.h"

#include <QDate>
#include <QString>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace velmar::client {

// ---- sign-in -------------------------------------------------------------

// The picture of the holiday list for a date; -1 when the day has none.
int holidayPicture(const QDate &date);

// Position of the first character outside capital Latin letters, digits and
// "_"; -1 when the whole login is made of them (an empty one too).
int loginBadCharIndex(const QString &login);

// The account that can never sign in to the client.
bool isAdministratorLogin(const QString &login);

// The security sum, shared with the administration tool.
using widgets::kFailuresBeforeQuestion;
using widgets::needsSecurityQuestion;
using widgets::securityAnswerCorrect;
using widgets::securityPrompt;

// "v. 2.0.7", or "v. не определено" when the version is unknown.
QString versionLabel(const TAppVersoinInfo &version);

// Shown by the login field when the window could not switch to a Latin layout:
// the layout in use ("Раскладка: Russian"), or a plain warning when the system
// does not tell which one it is.
QString layoutLabel(const QString &layoutName);

// The parameter lines of a sign-in attempt, in the order the server gets them.
QStringList signInParams(const QString &login, const QString &password);

// ---- session -------------------------------------------------------------

// One row of the user's configuration (VNAME, VVALUE).
using ConfigRows = std::vector<std::pair<QString, QString>>;

// VVALUE of the first row whose VNAME equals name exactly, else def.
QString GetConfigValue(const ConfigRows &rows, const QString &name, const QString &def);

// A rights value as a Boolean: a number (0 false, any other true) or the words
// True/False in any letter case; nothing for anything else. A number beyond
// the range of a double reads as outOfRange (a right's default is false).
std::optional<bool> parseRightValue(const QString &text, bool outOfRange = false);
// The discount in percent: a whole number, 0 when it is not one; kept within
// 0..100, a whole number beyond 64 bits too.
std::int8_t parseDiscount(const QString &text);
// The cash desk column read as text: 0 when empty or not a whole number.
std::int32_t parseCashdesk(const QString &text);

// A rights value that is neither a number nor a Boolean word.
class RightsError : public std::runtime_error {
public:
    explicit RightsError(const QString &key);
    const QString &key() const { return key_; }

private:
    QString key_;
};

// The main tool bar rights in the order they are applied: rights key and action name.
struct MainRight {
    const char *key;
    const char *action;
};
const std::vector<MainRight> &mainRights();

// The rights of a user as the session applies them.
struct UserRights {
    std::vector<std::pair<QString, bool>> actions; // action name -> visible, in mainRights() order
    TDocumBar documBar;
    bool giveNonCash = false;
    bool giveCredit = false;
    bool giveDebt = false;
    bool payNoncash = false;
    bool viewPurch = false;
    bool viewOtherUser = false;
    std::int8_t discount = 0;
    bool actionVisible(const QString &action) const;
};
// Throws RightsError for an unreadable Boolean value. The cash desk report is
// visible only with a cash desk.
UserRights evaluateRights(const ConfigRows &rows, std::int32_t cashdeskId);
// Copies the document tool bar and other rights into DBParam-like storage.
void storeRights(const UserRights &rights, TDBParam &param);

// "Иванов И.П." with both initials, the last name alone otherwise, the login
// when there is no last name.
QString displayName(const QString &login, const QString &lastName, const QString &firstName,
                    const QString &patronimic);
// "ВЕЛМАР 2.0.7 - [Иванов И.П.]".
QString mainCaption(const QString &versionFull, const QString &display);

// ---- main window ---------------------------------------------------------

// Clears an unchanged status message: ticked every 5 s; every sixth tick a
// text that equals the one seen at the tick before is cleared.
class StatusClearTicker {
public:
    explicit StatusClearTicker(const QString &initial = QString()) : last_(initial) {}
    // Returns true when the panel should be cleared now.
    bool tick(const QString &current);
    std::int8_t counter() const { return counter_; }

private:
    std::int8_t counter_ = 0;
    QString last_;
};

// The window menu commands added to the main window's window menu.
inline constexpr int kCmdLockUser = 1000;
inline constexpr int kCmdRunCalc = 1001;

} // namespace velmar::client
