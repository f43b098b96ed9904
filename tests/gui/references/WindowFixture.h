#pragma once

// Window tests on the client's session: a fresh Store database, a shop user
// with every right signed in through the session's own connection, and a frame
// that records the status bar and the locks instead of a main window.

#include "client/core/ClientSession.h"
#include "client/core/FunctionSet.h"
#include "database/Query.h"
#include "database/Transaction.h"
#include "store/tool/StoreCalls.h"
#include "tests/gui/clientcore/ClientTestSupport.h"
#include "tests/support/ShopAdmin.h"
#include "tests/support/StoreDatabase.h"
#include "tests/support/TestServer.h"

namespace velmar::test {

class RecordingFrame : public client::SessionFrame {
public:
    QString statusText() const override { return status; }
    void setStatusText(const QString &html) override { status = html; }
    void setDatabasePicture(int) override {}
    void setDatabaseHint(const QString &, const QStringList &) override {}
    void lockSession() override { ++locks; }
    QWidget *mainWindow() override { return nullptr; }

    // The text ShowStatus put in the panel, without its markup.
    QString message() const { return client::parseStatusHtml(status).text; }

    QString status;
    int locks = 0;
};

class WindowTest : public ClientWindowTest {
protected:
    void SetUp() override
    {
        ClientWindowTest::SetUp();
        path = freshStoreDatabase();
        ShopUser manager;
        manager.login = login;
        manager.password = QStringLiteral("w_manager_pw");
        manager.rights = allRights();
        userId = createShopUser(path, manager);
        db::Database &db = session->database();
        db.setDatabaseName(server().databaseName(path));
        db.setParams({QStringLiteral("user_name=") + manager.login,
                      QStringLiteral("password=") + manager.password, QStringLiteral("lc_ctype=WIN1251"),
                      QStringLiteral("sql_role_name=RUSER")});
        db.connect();
        session->DBParam.UserID = userId;
        session->DBParam.UserLogin = manager.login;
        session->setFrame(&frame);
    }
    void TearDown() override
    {
        shop.close();
        session->setFrame(nullptr);
        ClientWindowTest::TearDown();
    }

    // A statement as SYSDBA in its own committed transaction, to set up or to look.
    db::ResultSet sysdba(const QString &sql, const std::vector<std::pair<QString, db::Value>> &params = {})
    {
        return shop.sysdba(sql, params);
    }

    // Fills the shop as SYSDBA through the calls the programs make, committed.
    template <typename Fill> void fill(Fill fn) { shop.fill(fn); }

    // From now on the server refuses to commit a transaction of the test's user
    // while `condition` (a search condition) holds in it: the statements have
    // run, only the commit fails, as a server's last-moment refusal does. The
    // session connects again, so call it before opening a window.
    void refuseCommitsWhile(const QString &condition)
    {
        sysdba(QStringLiteral("CREATE TRIGGER TEST_REFUSE_COMMIT ON TRANSACTION COMMIT AS BEGIN "
                              "IF (CURRENT_USER = '%1' AND %2) THEN "
                              "EXCEPTION E_REFUSE '[[Фиксация отклонена сервером]]'; END")
                   .arg(login, condition));
        // A connection takes the database's triggers as it attaches.
        session->database().disconnect();
        session->database().connect();
    }

    // The server account of the test's user; test programs that run at the same
    // time use different ones, as two changes of one account at once conflict.
    QString login = QStringLiteral("W_MANAGER");
    QString path;
    int userId = 0;
    RecordingFrame frame;
    ShopAdmin shop{path};
};

} // namespace velmar::test
