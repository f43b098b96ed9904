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
        admin.reset();
        session->setFrame(nullptr);
        ClientWindowTest::TearDown();
    }

    // A statement as SYSDBA in its own committed transaction, to set up or to look.
    db::ResultSet sysdba(const QString &sql, const std::vector<std::pair<QString, db::Value>> &params = {})
    {
        if (!admin)
            admin = connectTo(path, sysdbaParams(QStringLiteral("UTF8")));
        return run(*admin, sql, params);
    }

    // Fills the shop as SYSDBA through the calls the programs make, committed.
    template <typename Fill> void fill(Fill fn)
    {
        if (!admin)
            admin = connectTo(path, sysdbaParams(QStringLiteral("UTF8")));
        db::Transaction tr(*admin);
        tr.setParams(db::writingParams());
        tr.start();
        storedb::StoreCalls calls(*admin, tr);
        fn(calls);
        tr.commit();
    }

    // The server account of the test's user; test programs that run at the same
    // time use different ones, as two changes of one account at once conflict.
    QString login = QStringLiteral("W_MANAGER");
    QString path;
    int userId = 0;
    RecordingFrame frame;
    std::unique_ptr<db::Database> admin;
};

} // namespace velmar::test
