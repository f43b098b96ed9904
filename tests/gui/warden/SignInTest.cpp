/*
 * Puts Warden's sign-in form and the transaction gate of its data module through their paces
 * against a database server, with scripted answers standing in for message boxes. The fixture
 * writes a connection to the registry before each test, so a splash form built afterwards already
 * shows host and path and needs just a password. Answers have to be queued before the click that
 * opens a dialog, because the click runs the whole sign-in before it returns. Outcomes are then
 * read from the form's result, its failure count, the recorded dialogs and the connection itself.
 */
#include "tests/gui/warden/WardenFixture.h"
#include "warden/Splash.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace velmar;
using namespace velmar::test;
using warden::TfrmSplash;
using widgets::Button;
using Kind = widgets::ScriptedDialogs::Kind;

namespace {

class WardenSignIn : public WardenTest {
protected:
    void SetUp() override
    {
        WardenTest::SetUp();
        platform::RegistryKey key;
        // A fatal failure during set-up makes the test framework skip the test body, so no test
        // runs on half-written settings.
        ASSERT_TRUE(key.openKey(platform::kConnectKey, true));
        key.writeString(QStringLiteral("Host"), server().host());
        key.writeString(QStringLiteral("Port"), QString::number(server().port));
        key.writeString(QStringLiteral("Path"), path);
        // This login differs from the account Warden connects with, so a sign-in that overwrote it
        // would show up in the success test.
        key.writeString(QStringLiteral("Login"), QStringLiteral("SELLER"));
    }
    // Opens the key anew for each read, so the answer comes from the registry and not from the
    // form. A key that can't be opened gives an empty string, which fails the comparison.
    static QString stored(const QString &name)
    {
        platform::RegistryKey key;
        return key.openKeyReadOnly(platform::kConnectKey) ? key.readString(name) : QString();
    }
    // Static, so the timer callback in the last test can call it without capturing the fixture.
    static void attempt(TfrmSplash &s, const QString &password)
    {
        s.edPass->setText(password);
        s.imgStartButtonClick();
    }
    // A wrong password: refused by the server, counted, reported.
    void fail(TfrmSplash &s)
    {
        dialogs->answerMessage(Button::Ok);
        attempt(s, QStringLiteral("wrong_pw"));
        // Calls pile up over repeated failures, so only the newest one is checked.
        const auto &last = dialogs->calls().back();
        EXPECT_EQ(last.caption, QStringLiteral("Подключение"));
        EXPECT_EQ(last.text, QStringLiteral("Не удалось подключиться к серверу\rНеверный логин или пароль."));
        EXPECT_TRUE(last.details.contains(QStringLiteral("password"), Qt::CaseInsensitive))
            << last.details.toStdString();
        EXPECT_EQ(last.icon, widgets::Icon::Error);
    }
};

} // namespace

// An empty field must not bring the user closer to the sum question: the count stays 0, and the
// notice is informational, not an error.
TEST_F(WardenSignIn, AnEmptyPasswordNeverTriesAndIsNotCounted)
{
    TfrmSplash s(*dm);
    EXPECT_EQ(s.edHost->text(), server().host());
    EXPECT_EQ(s.edPath->text(), path);
    dialogs->answerMessage(Button::Ok);
    attempt(s, QString());
    ASSERT_EQ(dialogs->calls().size(), 1u);
    EXPECT_EQ(dialogs->calls()[0].text, QStringLiteral("Поле \"пароль\" не заполнено!"));
    EXPECT_EQ(dialogs->calls()[0].icon, widgets::Icon::Information);
    EXPECT_EQ(s.loginFailCount(), 0);
    EXPECT_FALSE(dm->DataBase.connected());
}

TEST_F(WardenSignIn, SixFailuresGoWithoutTheSumThenEveryAttemptAsksItAndAWrongSumEnds)
{
    TfrmSplash s(*dm);
    // The counter lives inside the lambda, so successive draws alternate 3, 11, 3, 11. A question
    // that starts on an even draw therefore asks for 3 and 11, which makes 14; the remainder
    // leaves both numbers alone as long as the bound is above 11.
    s.setRandomSource([n = 0](int bound) mutable { return (n++ % 2 == 0 ? 3 : 11) % bound; });
    for (int i = 0; i < 6; ++i)
        fail(s);
    EXPECT_EQ(dialogs->callsOf(Kind::Input).size(), 0u);
    EXPECT_EQ(s.loginFailCount(), 6);

    // the seventh asks first; a right sum lets the attempt go on
    dialogs->answerInput(QStringLiteral("14"));
    // The right sum only opens the way: the wrong password still goes to the server and is
    // reported as before.
    fail(s);
    ASSERT_EQ(dialogs->callsOf(Kind::Input).size(), 1u);
    EXPECT_EQ(dialogs->callsOf(Kind::Input)[0].caption, QStringLiteral("Проверка безопасности"));
    EXPECT_EQ(dialogs->callsOf(Kind::Input)[0].text, QStringLiteral("Введите сумму чисел 3 и 11"));

    // a wrong sum ends the program without an attempt
    dialogs->clear();
    dialogs->answerInput(QStringLiteral("abc"));
    // The password is the right one here, so staying unconnected can only come from the sum.
    attempt(s, server().password);
    EXPECT_EQ(s.result(), QDialog::Rejected);
    EXPECT_EQ(dialogs->callsOf(Kind::Message).size(), 0u);
    EXPECT_FALSE(dm->DataBase.connected());
}

TEST_F(WardenSignIn, ASuccessResetsTheCountAndStoresTheServerButNotTheLogin)
{
    TfrmSplash s(*dm);
    // Both numbers are 2, so the expected sum is 4 whatever the order or number of earlier draws.
    s.setRandomSource([](int) { return 2; });
    for (int i = 0; i < 6; ++i)
        fail(s);
    dialogs->answerInput(QStringLiteral("4"));
    s.edHost->setText(QStringLiteral("localhost"));
    attempt(s, server().password);
    EXPECT_EQ(s.result(), QDialog::Accepted);
    EXPECT_EQ(s.loginFailCount(), 0);
    ASSERT_TRUE(dm->DataBase.connected());
    EXPECT_EQ(dm->DataBase.param(QStringLiteral("user_name")), QStringLiteral("SYSDBA"));
    // No role is asked for: the connection parameters have no entry naming one.
    EXPECT_TRUE(dm->DataBase.params().filter(QStringLiteral("sql_role_name")).isEmpty());
    EXPECT_EQ(stored(QStringLiteral("Host")), QStringLiteral("localhost"));
    EXPECT_EQ(stored(QStringLiteral("Path")), path);
    EXPECT_EQ(stored(QStringLiteral("Login")), QStringLiteral("SELLER"));

    // With the port left empty, the name is just host, colon and path, with no trace of a port.
    s.edPort->clear();
    EXPECT_EQ(s.databaseName(), QStringLiteral("localhost:") + path);
}

TEST_F(WardenSignIn, TheGateRefusesASecondWriterAndWorkWithoutAConnection)
{
    // Without a connection the gate returns false and explains itself in the status line; it does
    // not throw.
    EXPECT_FALSE(dm->RunConnect(warden::ttReading, warden::taStart));
    EXPECT_EQ(dm->statusText(), QStringLiteral("База данных не подключена!"));

    connectAdmin();
    ASSERT_TRUE(dm->RunConnect(warden::ttReading, warden::taStart));
    // The tag follows the open transactions: 0 for none, 1 for reading, 2 once writing is open as
    // well.
    EXPECT_EQ(dm->statusTag(), 1);
    ASSERT_TRUE(dm->RunConnect(warden::ttWriting, warden::taStart));
    EXPECT_EQ(dm->statusTag(), 2);
    // Leaves a change pending before the refused start, so the count after the commit proves that
    // the refusal did not roll it back.
    dm->sqlWriting.setSql(QStringLiteral("execute procedure PCASHDESK_EDIT(0, 0, 'Outer', '')"));
    dm->sqlWriting.execute();

    // the inner write is refused and the outer one goes on to its commit
    EXPECT_FALSE(dm->RunConnect(warden::ttWriting, warden::taStart));
    EXPECT_EQ(dm->statusText(), QStringLiteral("Выполняется другой процесс записи!"));
    EXPECT_TRUE(dm->trWriting.active());
    ASSERT_TRUE(dm->RunConnect(warden::ttWriting, warden::taCommit));
    EXPECT_EQ(dm->statusTag(), 1); // reading still open
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TCASHDESK WHERE FCASHDESKNAME = 'Outer'")), 1);
    ASSERT_TRUE(dm->RunConnect(warden::ttReading, warden::taCommit));
    EXPECT_EQ(dm->statusTag(), 0);

    // a reading transaction left open is committed when idle, and the icon follows
    EXPECT_EQ(dm->trReading.idleTimer(), 60000);
    // Shortened from a minute to 20 ms so the test need not wait; the default is checked first.
    dm->trReading.setIdleTimer(20);
    ASSERT_TRUE(dm->RunConnect(warden::ttReading, warden::taStart));
    EXPECT_EQ(dm->statusTag(), 1);
    // Polls while running the event loop, which the idle timer needs in order to fire.
    QTRY_VERIFY(!dm->trReading.active());
    EXPECT_EQ(dm->statusTag(), 0);

    // a status message goes when its timer of 20 seconds fires
    EXPECT_EQ(dm->StatusTimer.interval(), 20000);
    dm->StatusTimer.setInterval(1);
    // Even at 1 ms the timer can't fire until events are processed, so the text can still be read
    // on the next line.
    dm->ShowStatus(QStringLiteral("first"));
    EXPECT_EQ(dm->statusText(), QStringLiteral("first"));
    QTRY_COMPARE(dm->statusText(), QString());
}

TEST_F(WardenSignIn, TheMainWindowOpensOnlyAfterTheSignInConnects)
{
    seedUser(QStringLiteral("WS_SEED"));
    auto answer = [](const QString &password) {
        // FormCreate blocks in the modal sign-in form, so the answer is queued first and runs
        // inside that form's event loop. The password is captured by value because the outer
        // lambda has returned by then.
        QTimer::singleShot(0, [password] {
            auto *s = qobject_cast<TfrmSplash *>(QApplication::activeModalWidget());
            ASSERT_NE(s, nullptr);
            if (password.isEmpty())
                s->lblCloseClick();
            else
                attempt(*s, password);
        });
    };
    {
        // The inner scope destroys the refused window before the second one is built on the same
        // data module.
        warden::TfrmMain closed(*dm);
        answer(QString());
        EXPECT_FALSE(closed.FormCreate());
        EXPECT_FALSE(dm->DataBase.connected());
    }
    main = std::make_unique<warden::TfrmMain>(*dm);
    answer(server().password);
    ASSERT_TRUE(main->FormCreate());
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Warden [ВЕЛМАР 2.0.7]"));
    EXPECT_EQ(dm->cdsUsers.rowCount(), 1);
    EXPECT_EQ(main->connectStatusIcon(), 1); // the user list was read
    EXPECT_EQ(main->rightsButton(QStringLiteral("btnBarCode"))->toolTip(),
              QStringLiteral("Оборудование: Сканер ШК"));

    // closing ends both transactions and the connection
    main->close();
    EXPECT_FALSE(dm->DataBase.connected());
}
