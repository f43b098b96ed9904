#pragma once

#include "database/Database.h"

#include <QString>
#include <memory>
#include <utility>
#include <vector>

namespace velmar::test {

// The Store database made once per test run by the CTest fixture
// storedb.template (velmar-storedb create), under the private server's root.
QString storeTemplatePath();

// A new copy of the template: an empty Store database of the current schema
// (no users, no goods) that this test may change freely.
QString freshStoreDatabase();

// Connects to a Store database as a shop user would: lc_ctype WIN1251 and the
// role (RUSER unless another is given; empty for none).
std::unique_ptr<db::Database> connectAsUser(const QString &path, const QString &login,
                                            const QString &password,
                                            const QString &role = QStringLiteral("RUSER"));

using Rights = std::vector<std::pair<QString, QString>>;

// Every rights key granted ("1"; the discount "100").
Rights allRights();

struct ShopUser {
    QString login; // Latin letters, digits and _
    QString password;
    QString lastName;
    QString name;
    QString patronimic;
    int cashdesk = 0;
    int state = 0; // 0 active, 1 disabled
    Rights rights; // written in this order
};

// Creates the user as the administration tool does, connected as SYSDBA:
// PUSERS_EDITUSER (TUSERS row, server account, role RUSER) and one
// PUSERSCONFIG_EDITCONFIG per right. Returns the user's id.
// Server accounts are shared by every database of the server: tests that
// use the same login must use the same password.
int createShopUser(const QString &path, const ShopUser &user);

} // namespace velmar::test
