#pragma once

// Shared by the client core's window tests: a settings folder of their own,
// scripted dialogs that fail the test on an unexpected call, and child
// windows that stand in for the document, journal and reference windows.

#include "client/core/ChildRegistry.h"
#include "client/core/ClientSession.h"
#include "client/core/FunctionSet.h"
#include "client/core/Pictures.h"
#include "client/core/Session.h"
#include "platform/Keyboard.h"
#include "platform/Settings.h"
#include "platform/Shell.h"
#include "widgets/Dialogs.h"

#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

namespace velmar::test {

class TestChild : public QWidget, public client::TChildWindow {
public:
    explicit TestChild(const client::ChildRequest &r) : request(r)
    {
        identity.kind = r.kind;
        identity.documType = r.documParam.DocumType;
        identity.documState = r.documParam.DocumState;
        identity.unitsType = r.unitsType;
        identity.personType = r.personType;
        identity.documID = r.documParam.DocumID;
        setWindowTitle(QStringLiteral("child %1").arg(++created()));
        resize(300, 200);
    }
    client::ChildIdentity childIdentity() const override { return identity; }
    static int &created()
    {
        static int n = 0;
        return n;
    }

    client::ChildRequest request;
    client::ChildIdentity identity;
};

// Registers test windows for every child kind.
inline void registerTestChildren()
{
    auto &reg = client::ChildRegistry::instance();
    for (auto kind : {client::ChildKind::Document, client::ChildKind::Journal, client::ChildKind::Units,
                      client::ChildKind::Person})
        reg.registerWindow(kind, [](const client::ChildRequest &r, client::ClientSession &, QWidget *) {
            return new TestChild(r);
        });
}

class ClientWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        client::initClientResources();
        ASSERT_TRUE(settingsDir.isValid());
        qputenv("XDG_CONFIG_HOME", settingsDir.path().toUtf8());
        dialogs = new widgets::ScriptedDialogs([](const QString &m) { ADD_FAILURE() << m.toStdString(); });
        scope = std::make_unique<widgets::ScopedDialogs>(std::unique_ptr<widgets::Dialogs>(dialogs));
        client::resetClientStateForTest();
        session = std::make_unique<client::ClientSession>();
        platform::setLockKeysOverride(false, false);
        TestChild::created() = 0;
    }
    void TearDown() override
    {
        EXPECT_EQ(dialogs->pending(), 0) << "answers left unused";
        client::ChildRegistry::instance().unregisterAll();
        platform::setLockKeysOverride(std::nullopt, std::nullopt);
        platform::setLayoutGroupsOverride(std::nullopt);
        session.reset();
        scope.reset();
    }

    // Writes settings the way a previous run left them.
    void storeSetting(const QString &name, qint32 value)
    {
        platform::RegistryKey key;
        ASSERT_TRUE(key.openKey(platform::kRootKey, true));
        key.writeInteger(name, value);
    }

    QTemporaryDir settingsDir;
    // Made before the windows of a test and ended after them, as in the program.
    std::unique_ptr<client::ClientSession> session;
    widgets::ScriptedDialogs *dialogs = nullptr;
    std::unique_ptr<widgets::ScopedDialogs> scope;
};

} // namespace velmar::test
