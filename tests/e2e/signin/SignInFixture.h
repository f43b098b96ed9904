#pragma once

// Sign-in and session tests against a fresh Store database on the private
// server: shop users as the administration tool makes them, and the client's
// settings pointed at the database.

#include "client/core/Splash.h"
#include "tests/gui/clientcore/ClientTestSupport.h"
#include "tests/support/StoreDatabase.h"
#include "tests/support/TestServer.h"

#include <QLineEdit>
#include <QTimer>

namespace velmar::test {

// Server accounts are shared by every database of the server: each login here
// always has the same password.
inline ShopUser shopUser(const QString &login, Rights rights = {})
{
    ShopUser u;
    u.login = login;
    u.password = login.toLower() + QStringLiteral("_pw");
    u.rights = std::move(rights);
    return u;
}

class SignInTest : public ClientWindowTest {
protected:
    void SetUp() override
    {
        ClientWindowTest::SetUp();
        path = freshStoreDatabase();
    }

    // The Connect key as a successful sign-in leaves it.
    void storeConnection(const QString &login = QString())
    {
        platform::RegistryKey key;
        ASSERT_TRUE(key.openKey(platform::kConnectKey, true));
        key.writeString(QStringLiteral("Host"), server().host());
        key.writeString(QStringLiteral("Port"), QString::number(server().port));
        key.writeString(QStringLiteral("Path"), path);
        key.writeString(QStringLiteral("Login"), login);
    }
    static QString stored(const QString &name)
    {
        platform::RegistryKey key;
        return key.openKeyReadOnly(platform::kConnectKey) ? key.readString(name) : QString();
    }

    static void attempt(client::TfrmSplash &s, const QString &login, const QString &password)
    {
        s.edLogin->setText(login);
        s.edPass->setText(password);
        s.imgStartButtonClick();
    }

    // Answers the next modal showing of the sign-in window (the lock screen).
    static void signInWhenShown(client::TfrmSplash &s, const QString &login, const QString &password)
    {
        QTimer::singleShot(0, &s, [&s, login, password] {
            EXPECT_TRUE(s.isVisible());
            attempt(s, login, password);
        });
    }
    static void closeWhenShown(client::TfrmSplash &s)
    {
        QTimer::singleShot(0, &s, [&s] { s.lblCloseClick(); });
    }

    QString path;
};

} // namespace velmar::test
