#pragma once

// Warden's windows against a fresh Store database on the private server,
// signed in as its administrator, with dialogs answered by script and a
// settings folder of their own.

#include "platform/Settings.h"
#include "tests/support/ShopAdmin.h"
#include "tests/support/StoreDatabase.h"
#include "tests/support/TestServer.h"
#include "warden/DataModule.h"
#include "warden/Main.h"
#include "widgets/Dialogs.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace velmar::test {

class WardenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settingsDir.isValid());
        qputenv("XDG_CONFIG_HOME", settingsDir.path().toUtf8());
        dialogs = new widgets::ScriptedDialogs([](const QString &m) { ADD_FAILURE() << m.toStdString(); });
        scope = std::make_unique<widgets::ScopedDialogs>(std::unique_ptr<widgets::Dialogs>(dialogs));
        path = freshStoreDatabase();
        dm = std::make_unique<warden::TDM>();
        writeSettings(path);
    }
    void TearDown() override
    {
        EXPECT_EQ(dialogs->pending(), 0) << "answers left unused";
        main.reset();
        dm.reset();
        shop.close();
        scope.reset();
    }

    // The connection settings the client and Warden share, naming `database` on the private server.
    static void writeSettings(const QString &database)
    {
        platform::RegistryKey key;
        ASSERT_TRUE(key.openKey(platform::kConnectKey, true));
        key.writeString(QStringLiteral("Host"), server().host());
        key.writeString(QStringLiteral("Port"), QString::number(server().port));
        key.writeString(QStringLiteral("Path"), database);
    }
    // The data module connected as Warden's sign-in connects it.
    void connectAdmin()
    {
        warden::ConnectParam = {server().host(), QString::number(server().port), path};
        dm->DataBase.setDatabaseName(server().databaseName(path));
        dm->DataBase.setParams({QStringLiteral("user_name=SYSDBA"), QStringLiteral("lc_ctype=WIN1251"),
                                QStringLiteral("password=") + server().password});
        dm->DataBase.connect();
    }
    // The main window after a successful sign-in; the first-run questions of
    // an empty shop must have been queued.
    warden::TfrmMain &open()
    {
        connectAdmin();
        main = std::make_unique<warden::TfrmMain>(*dm);
        main->resize(1000, 700);
        main->startSession();
        return *main;
    }

    db::ResultSet sysdba(const QString &sql, const std::vector<std::pair<QString, db::Value>> &params = {})
    {
        return shop.sysdba(sql, params);
    }
    int count(const QString &sql, const std::vector<std::pair<QString, db::Value>> &params = {})
    {
        return sysdba(sql, params).rows.at(0).at(0).toInt();
    }
    template <typename Fill> void fill(Fill fn) { shop.fill(fn); }
    // A shop that has a user already: no first-run questions.
    int seedUser(const QString &login)
    {
        int id = 0;
        fill([&](storedb::StoreCalls &c) {
            storedb::UserCard u;
            u.login = login;
            u.password = login.toLower() + QStringLiteral("_pw");
            u.lastName = QStringLiteral("Сидоров");
            id = c.addUser(u);
        });
        return id;
    }

    QTemporaryDir settingsDir;
    widgets::ScriptedDialogs *dialogs = nullptr;
    std::unique_ptr<widgets::ScopedDialogs> scope;
    QString path;
    std::unique_ptr<warden::TDM> dm;
    std::unique_ptr<warden::TfrmMain> main;
    ShopAdmin shop{path};
};

} // namespace velmar::test
