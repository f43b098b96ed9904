// Which database Warden works on, and what it does when that is not the shop's
// own or when the connection goes.
#include "tests/gui/warden/WardenFixture.h"
#include "warden/Splash.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>

using namespace velmar;
using namespace velmar::test;
using widgets::Button;
using Kind = widgets::ScriptedDialogs::Kind;

namespace {

class WardenConnection : public WardenTest {
protected:
    bool accountWorks(const QString &login, const QString &password)
    {
        try {
            connectAsUser(path, login, password);
            return true;
        } catch (const db::DbError &) {
            return false;
        }
    }
    // The server drops Warden's connection, as a restarted server or a cut cable would.
    void dropWardensConnection()
    {
        sysdba(QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
                              "AND MON$SYSTEM_FLAG = 0"));
    }
    int desks(const QString &name)
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM TCASHDESK WHERE FCASHDESKNAME = :N"), {{"N", name}});
    }
};

} // namespace

// The accounts are the server's, shared by every database on it: on a copy of
// the shop (a restored backup), a change reaches the shop's own logins.
TEST_F(WardenConnection, AccountChangesOnADatabaseOtherThanTheSettingsOneAskFirst)
{
    fill([](storedb::StoreCalls &c) {
        storedb::UserCard u;
        u.login = QStringLiteral("WN_LIVE");
        u.password = QStringLiteral("wn_live_pw");
        u.lastName = QStringLiteral("Смирнова");
        c.addUser(u);
    });
    const QString shopDatabase = QFileInfo(path).absolutePath() + QStringLiteral("/STORE.FDB");
    writeSettings(shopDatabase);
    warden::TfrmMain &w = open();
    const QString serverName = server().host() + QStringLiteral("/") + QString::number(server().port);
    EXPECT_TRUE(w.lblDatabase->text().contains(serverName)) << w.lblDatabase->text().toStdString();
    EXPECT_TRUE(w.lblDatabase->text().contains(path));
    EXPECT_TRUE(w.lblDatabase->text().contains(QStringLiteral("не та, что в настройках подключения")));

    auto checkScopeQuestion = [&](const QString &verb) {
        const auto &q = dialogs->calls().back();
        EXPECT_EQ(q.caption, QStringLiteral("Другая база данных"));
        EXPECT_EQ(q.icon, widgets::Icon::Warning);
        EXPECT_EQ(q.buttons, (QList<Button>{Button::Yes, Button::No}));
        EXPECT_TRUE(q.text.contains(verb)) << q.text.toStdString();
        EXPECT_TRUE(q.text.contains(serverName));
        EXPECT_TRUE(q.text.contains(path));
        EXPECT_TRUE(q.text.contains(shopDatabase));
    };

    // delete: the usual question, then the warning; No keeps the account and its row
    dialogs->answerMessage(Button::Yes).answerMessage(Button::No);
    w.acDelUserExecute();
    checkScopeQuestion(QStringLiteral("\"WN_LIVE\" будет удалена"));
    EXPECT_TRUE(accountWorks(QStringLiteral("WN_LIVE"), QStringLiteral("wn_live_pw")));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TUSERS WHERE FLOGIN = 'WN_LIVE'")), 1);
    EXPECT_EQ(dm->cdsUsers.rowCount(), 1);

    // a change (blocking takes the account's role): asked, and No writes nothing
    dialogs->clear();
    w.chkActive->click();
    w.edPassword->setText(QStringLiteral("other_pw"));
    dialogs->answerMessage(Button::No);
    w.btnSaveClick();
    checkScopeQuestion(QStringLiteral("\"WN_LIVE\" будет изменена"));
    EXPECT_EQ(count(QStringLiteral("SELECT FSTATE FROM TUSERS WHERE FLOGIN = 'WN_LIVE'")), 0);
    EXPECT_TRUE(accountWorks(QStringLiteral("WN_LIVE"), QStringLiteral("wn_live_pw")));
    EXPECT_FALSE(dm->trWriting.active());

    // the administrator's password is a server account too
    dialogs->clear();
    w.edNewPassword->setText(QStringLiteral("another_one"));
    dialogs->answerMessage(Button::Yes).answerMessage(Button::Yes).answerMessage(Button::No);
    w.btnChangePasswordClick();
    checkScopeQuestion(QStringLiteral("\"SYSDBA\" будет изменена"));
    EXPECT_NO_THROW(connectTo(path, sysdbaParams()));

    // a creation answered Yes goes ahead
    dialogs->clear();
    w.acNewUserExecute();
    w.edLogin->setText(QStringLiteral("WNNEW"));
    w.edPassword->setText(QStringLiteral("wnnew_pw"));
    dialogs->answerMessage(Button::Yes);
    w.btnSaveClick();
    checkScopeQuestion(QStringLiteral("\"WNNEW\" будет создана"));
    EXPECT_EQ(w.statusText(), QStringLiteral("Данные пользователя упешно сохранены!"));
    EXPECT_TRUE(accountWorks(QStringLiteral("WNNEW"), QStringLiteral("wnnew_pw")));

    // on the database the settings name, the usual questions only
    writeSettings(path);
    dialogs->clear();
    w.setCurrentUserRow(dm->cdsUsers.find(QStringLiteral("FLOGIN"), QStringLiteral("WNNEW")));
    dialogs->answerMessage(Button::Yes);
    w.acDelUserExecute();
    ASSERT_EQ(dialogs->calls().size(), 1u);
    EXPECT_EQ(dialogs->calls()[0].caption, QStringLiteral("Удалить пользователя"));
    EXPECT_FALSE(accountWorks(QStringLiteral("WNNEW"), QStringLiteral("wnnew_pw")));
}

// Signing in to another database does not move the shop's settings to it unasked.
TEST_F(WardenConnection, SigningInElsewhereAsksBeforeTheSettingsFollow)
{
    seedUser(QStringLiteral("WN_SEED"));
    const QString shopDatabase = QFileInfo(path).absolutePath() + QStringLiteral("/STORE.FDB");
    auto storedPath = [] {
        platform::RegistryKey key;
        return key.openKeyReadOnly(platform::kConnectKey) ? key.readString(QStringLiteral("Path")) : QString();
    };
    for (const Button answer : {Button::No, Button::Yes}) {
        writeSettings(shopDatabase);
        dm->closeConnection();
        warden::TfrmSplash s(*dm);
        ASSERT_EQ(s.edPath->text(), shopDatabase);
        s.edPath->setText(path);
        s.edPass->setText(server().password);
        dialogs->clear();
        dialogs->answerMessage(answer);
        s.imgStartButtonClick();
        ASSERT_EQ(s.result(), QDialog::Accepted);
        ASSERT_EQ(dialogs->calls().size(), 1u);
        const auto &q = dialogs->calls().back();
        EXPECT_EQ(q.caption, QStringLiteral("Подключение"));
        EXPECT_TRUE(q.text.contains(path) && q.text.contains(shopDatabase)) << q.text.toStdString();
        EXPECT_EQ(storedPath(), answer == Button::Yes ? path : shopDatabase);
        EXPECT_EQ(warden::ConnectParam.cpPath, path);
    }
}

TEST_F(WardenConnection, ALostConnectionIsOfferedBackAndTheNextOperationWorks)
{
    seedUser(QStringLiteral("WN_SEED2"));
    open();
    dropWardensConnection();

    // the write that meets the loss fails, and Warden offers to connect again, once for the action
    dialogs->answerInput(QStringLiteral("Касса 1")).answerInput(QString());
    dialogs->answerMessage(Button::Ok).answerMessage(Button::No);
    main->acNewCashdeskExecute();
    const auto failed = dialogs->callsOf(Kind::Message);
    ASSERT_EQ(failed.size(), 2u);
    EXPECT_EQ(failed[0].caption, QStringLiteral("Ошибка записи"));
    EXPECT_EQ(failed[1].caption, QStringLiteral("Подключение"));
    EXPECT_EQ(failed[1].text, QStringLiteral("Соединение с базой данных потеряно.\rПодключиться снова?"));
    EXPECT_FALSE(dm->DataBase.connected());

    // refused while the answer is No; the next attempt asks again, and Yes connects and goes on
    dialogs->clear();
    QCoreApplication::processEvents();
    dialogs->answerInput(QStringLiteral("Касса 2")).answerInput(QString()).answerMessage(Button::No);
    main->acNewCashdeskExecute();
    EXPECT_EQ(main->statusText(), QStringLiteral("База данных не подключена!"));
    QCoreApplication::processEvents();
    dialogs->answerInput(QStringLiteral("Касса 3")).answerInput(QString()).answerMessage(Button::Yes);
    main->acNewCashdeskExecute();
    EXPECT_TRUE(dm->DataBase.connected());
    EXPECT_EQ(desks(QStringLiteral("Касса 1")) + desks(QStringLiteral("Касса 2")), 0);
    EXPECT_EQ(desks(QStringLiteral("Касса 3")), 1);
    EXPECT_EQ(main->cboCashdesk->count(), 1);
}
