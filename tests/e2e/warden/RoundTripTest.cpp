/*
 * Takes one user's rights from the administrator's window to the client's session, with both
 * programs' forms living in this process on one database. Warden's form saves a cash desk and a
 * user with a chosen set of rights; the client then signs in as that user, and its session and
 * actions are compared with that set. Afterwards Warden blocks the user, and both the client's
 * sign-in and a direct connection are tried again. Dialogs are scripted, so their answers have to
 * be queued before the call that asks.
 */
#include "client/core/Main.h"
#include "client/core/Rules.h"
#include "store/shared/RightsKeys.h"
#include "tests/e2e/signin/SignInFixture.h"
#include "warden/Main.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>

using namespace velmar;
using namespace velmar::test;
using widgets::Button;
using Kind = widgets::ScriptedDialogs::Kind;

namespace {

// Adds a signed-in Warden to the sign-in fixture. The client half is built by signIn(), so one
// test can sign in several times while Warden stays open.
class RoundTrip : public SignInTest {
protected:
    void SetUp() override
    {
        SignInTest::SetUp();
        registerTestChildren();
        storeConnection();
        dm = std::make_unique<warden::TDM>();
        // Warden signed in to the database the shared settings name.
        warden::ConnectParam = {server().host(), QString::number(server().port), path};
        dm->DataBase.setDatabaseName(server().databaseName(path));
        dm->DataBase.setParams({QStringLiteral("user_name=SYSDBA"), QStringLiteral("lc_ctype=WIN1251"),
                                QStringLiteral("password=") + server().password});
        dm->DataBase.connect();
        // a new shop: the notice, and no first fill
        dialogs->answerMessage(Button::Ok).answerMessage(Button::No);
        admin = std::make_unique<warden::TfrmMain>(*dm);
        admin->startSession();
        dialogs->clear();
    }
    void TearDown() override
    {
        // Users go before what they use: the client holds a plain pointer to the splash form, and
        // the Warden form was built on a reference to the data module. The base fixture is taken
        // down last.
        client.reset();
        splash.reset();
        admin.reset();
        dm.reset();
        SignInTest::TearDown();
    }

    // The client's sign-in and session load, as the program runs them.
    bool signIn(const QString &login, const QString &password)
    {
        // The previous client goes first, since replacing the splash form would leave its
        // SplashForm pointer dangling.
        client.reset();
        splash = std::make_unique<client::TfrmSplash>();
        splash->show();
        attempt(*splash, login, password);
        // False can mean a refused sign-in, as here, or a session that failed to start below.
        // After a refusal no client exists.
        if (splash->result() != QDialog::Accepted)
            return false;
        client = std::make_unique<client::TfrmMain>(*session);
        client->SplashForm = splash.get();
        return client->startSession();
    }

    std::unique_ptr<warden::TDM> dm;
    std::unique_ptr<warden::TfrmMain> admin;
    std::unique_ptr<client::TfrmSplash> splash;
    std::unique_ptr<client::TfrmMain> client;
};

} // namespace

TEST_F(RoundTrip, TheClientShowsExactlyWhatWardenGrantedAndRefusesTheUserOnceBlocked)
{
    // Warden: a cash desk, then a user at it; a new user has no right until one is given
    dialogs->answerInput(QStringLiteral("Касса у окна")).answerInput(QString());
    // The two answers queued above are used up in order: the desk's name, then an empty text for
    // the second question.
    admin->selectConfigPage(1);
    admin->acNewCashdeskExecute();
    // A missing row or a null id converts to 0, which the check below rejects before the id is
    // used to pick the desk.
    const int desk = dm->cdsCashdesk.value(0, QStringLiteral("FID")).toInt();
    ASSERT_GT(desk, 0);

    admin->acNewUserExecute();
    admin->edLogin->setText(QStringLiteral("RTSELLER"));
    admin->edPassword->setText(QStringLiteral("rtseller_pw"));
    admin->setUserField(0, QStringLiteral("Орлова"));
    admin->setUserField(1, QStringLiteral("Вера"));
    admin->setUserField(2, QStringLiteral("Павловна"));
    admin->cboCashdesk->setCurrentIndex(admin->cboCashdesk->findData(desk));
    const QStringList given = {"btnSale", "btnReturn", "btnJournal", "btnGoods", "btnReportSale",
                               "btnNewItem", "btnFindItem"};
    // A click toggles, so one click grants a right only because the new user starts with none.
    for (const QString &key : given)
        admin->rightsButton(key)->click();
    admin->rightsCheck(QStringLiteral("chkGiveNonCash"))->click();
    admin->rightsCheck(QStringLiteral("chkViewPurch"))->click();
    admin->edDiscount->setText(QStringLiteral("15"));
    // QLineEdit emits textEdited for typing but not for setText(), so the signal is sent by hand
    // for whatever listens to it.
    Q_EMIT admin->edDiscount->textEdited(QStringLiteral("15"));
    admin->btnSaveClick();
    ASSERT_EQ(admin->statusText(), QStringLiteral("Данные пользователя упешно сохранены!"));

    // the client: the session of that user holds exactly those rights
    ASSERT_TRUE(signIn(QStringLiteral("RTSELLER"), QStringLiteral("rtseller_pw")));
    const client::TDBParam &p = session->DBParam;
    EXPECT_EQ(p.CashdeskID, desk);
    EXPECT_EQ(p.CashdeskName, QStringLiteral("Касса у окна"));
    EXPECT_EQ(p.UserLastName, QStringLiteral("Орлова"));
    // Walks the client's whole table of main rights, not just the granted ones, so a right that
    // shows up without having been given fails too. For example, `btnSale` is in the list and its
    // action must be visible; a key outside the list must be hidden.
    for (const client::MainRight &r : client::mainRights()) {
        const bool granted = given.contains(QString::fromLatin1(r.key));
        EXPECT_EQ(client->action(QString::fromLatin1(r.action))->isVisible(), granted) << r.key;
    }
    const client::TDocumBar &bar = p.DocumBar;
    EXPECT_TRUE(bar.dbNewItem && bar.dbFindItem);
    // The flags not granted are named one by one; a new flag in the bar has to be added here to be
    // covered.
    EXPECT_FALSE(bar.dbImptExpt || bar.dbNewGroup || bar.dbEditGroup || bar.dbDelGroup || bar.dbNewService ||
                 bar.dbCopyItem || bar.dbEditItem || bar.dbDelItem || bar.dbCopyText);
    EXPECT_TRUE(p.GiveNonCash);
    EXPECT_FALSE(p.GiveCredit);
    EXPECT_FALSE(p.GiveDebt);
    EXPECT_FALSE(p.PayNoncash);
    EXPECT_TRUE(p.ViewPurch);
    EXPECT_FALSE(p.ViewOtherUser);
    EXPECT_EQ(p.Discount, 15);
    client.reset();

    // Warden blocks the user: the next sign-in is refused, and so is the account by the server
    admin->setCurrentUserRow(dm->cdsUsers.find(QStringLiteral("FLOGIN"), QStringLiteral("RTSELLER")));
    admin->chkActive->click();
    admin->btnSaveClick();
    // Cleared so that the count below covers the messages of this sign-in and not those from
    // Warden's saving.
    dialogs->clear();
    dialogs->answerMessage(Button::Ok);
    EXPECT_FALSE(signIn(QStringLiteral("RTSELLER"), QStringLiteral("rtseller_pw")));
    ASSERT_EQ(dialogs->callsOf(Kind::Message).size(), 1u);
    EXPECT_EQ(dialogs->callsOf(Kind::Message)[0].text,
              QStringLiteral("Ваш аккаунт заблокирован!\rОбратитесь к администратору."));
    // The server still accepts the login and password. What the blocked account lacks is the role:
    // CURRENT_ROLE is NONE, and calling the procedure throws.
    auto blocked = connectAsUser(path, QStringLiteral("RTSELLER"), QStringLiteral("rtseller_pw"));
    EXPECT_EQ(run(*blocked, QStringLiteral("SELECT TRIM(CURRENT_ROLE) FROM RDB$DATABASE"))
                  .rows.at(0)
                  .at(0)
                  .toString(),
              QStringLiteral("NONE"));
    EXPECT_THROW(run(*blocked, QStringLiteral("SELECT * FROM PUSERS_GETUSER('RTSELLER')")), db::DbError);
}
