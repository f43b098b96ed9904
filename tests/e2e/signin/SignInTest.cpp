/*
 * Exercises the sign-in window alone, without a main window: what it stores, shows, counts and
 * leaves behind after accepted and refused attempts. A test fills in the connection by hand or
 * through storeConnection(), queues the dialog answers, and calls attempt(), which returns when
 * the attempt is over. The results are read from the window's fields, its failure counter, its
 * database object and the stored settings. Failed connections raise the counter; refusals of an
 * account that could connect do not.
 */
#include "tests/e2e/signin/SignInFixture.h"

#include <QPushButton>
#include <QTcpServer>

using namespace velmar;
using namespace velmar::client;
using namespace velmar::test;
using widgets::Button;
using Kind = widgets::ScriptedDialogs::Kind;

TEST_F(SignInTest, WrongPasswordIsCountedAndSettingsAreStoredOnlyAfterSuccess)
{
    const ShopUser seller = shopUser(QStringLiteral("H5_SELLER"));
    createShopUser(path, seller);

    TfrmSplash s; // first start: nothing stored yet
    s.show();
    // With nothing stored, the host, port and path have to be entered in the window's own
    // connection settings before an attempt makes sense.
    s.imgConnectSet->click();
    s.edHost->setText(server().host());
    s.edPort->setText(QString::number(server().port));
    s.edPath->setText(path);
    s.btnOK->click();

    dialogs->answerMessage(Button::Ok);
    attempt(s, seller.login, QStringLiteral("wrong"));
    EXPECT_EQ(s.loginFailCount(), 1);
    ASSERT_EQ(dialogs->calls().size(), 1u);
    EXPECT_EQ(dialogs->calls()[0].caption, QStringLiteral("Подключение"));
    // In Russian, with the server's own words under "Подробнее".
    EXPECT_EQ(dialogs->calls()[0].text, QStringLiteral("Не удалось подключиться к серверу\rНеверный логин или пароль."));
    EXPECT_TRUE(dialogs->calls()[0].details.contains(QStringLiteral("password"), Qt::CaseInsensitive))
        << dialogs->calls()[0].details.toStdString();
    EXPECT_FALSE(s.database().connected());
    // Confirming the settings with OK is not enough to store them; the path stays empty until a
    // sign-in has proved it.
    EXPECT_TRUE(stored(QStringLiteral("Path")).isEmpty());
    EXPECT_TRUE(stored(QStringLiteral("Login")).isEmpty());

    attempt(s, seller.login, seller.password);
    EXPECT_EQ(s.result(), QDialog::Accepted);
    EXPECT_FALSE(s.isVisible());
    // Success sets the counter back from 1 to 0, so earlier mistakes do not count towards the
    // security question.
    EXPECT_EQ(s.loginFailCount(), 0);
    EXPECT_TRUE(s.edPass->text().isEmpty());
    EXPECT_TRUE(s.imgConnectSet->isHidden());
    // The proven connection is handed over closed, with its parameter lines.
    EXPECT_FALSE(s.database().connected());
    EXPECT_EQ(s.database().databaseName(), server().databaseName(path));
    EXPECT_EQ(s.database().param(QStringLiteral("user_name")), seller.login);
    // The role is part of what is handed over, so whoever opens this database object next connects
    // as RUSER.
    EXPECT_EQ(s.database().param(QStringLiteral("sql_role_name")), QStringLiteral("RUSER"));

    EXPECT_EQ(stored(QStringLiteral("Host")), server().host());
    EXPECT_EQ(stored(QStringLiteral("Port")), QString::number(server().port));
    EXPECT_EQ(stored(QStringLiteral("Path")), path);
    EXPECT_EQ(stored(QStringLiteral("Login")), seller.login);
}

// A missing database file or a server that is not running is said in Russian;
// the client library's own message stays under "Подробнее".
TEST_F(SignInTest, AMissingFileOrAStoppedServerIsSaidInRussian)
{
    const ShopUser seller = shopUser(QStringLiteral("H5_PLACES"));
    createShopUser(path, seller);
    QTcpServer probe;
    // Port 0 lets the system choose a free port. Closing the listener again gives a port number on
    // which nothing is expected to answer.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const QString closedPort = QString::number(probe.serverPort());
    probe.close();
    const struct {
        const char *label;
        QString port, path;
        QString text;
        const char *details;
    } cases[] = {
        {"missing file", QString::number(server().port), path + QStringLiteral(".gone"),
         QStringLiteral("Файл базы данных не найден на сервере: проверьте путь."), "I/O error"},
        {"closed port", closedPort, path,
         QStringLiteral("Сервер базы данных не отвечает: он не запущен, неверно указаны адрес или порт, "
                        "или нет связи по сети."),
         "Unable to complete network request"},
    };
    TfrmSplash s;
    s.show();
    for (const auto &c : cases) {
        s.imgConnectSet->click();
        s.edHost->setText(server().host());
        s.edPort->setText(c.port);
        s.edPath->setText(c.path);
        s.btnOK->click();
        // Clearing the recorded calls on each pass makes calls()[0] the message of the current
        // case and not of the one before.
        dialogs->clear();
        dialogs->answerMessage(Button::Ok);
        // The login and password are right in both cases, so only the place of the database can
        // cause the failure.
        attempt(s, seller.login, seller.password);
        ASSERT_EQ(dialogs->calls().size(), 1u) << c.label;
        const auto &message = dialogs->calls()[0];
        EXPECT_EQ(message.caption, QStringLiteral("Подключение")) << c.label;
        EXPECT_EQ(message.text, QStringLiteral("Не удалось подключиться к серверу\r") + c.text) << c.label;
        EXPECT_TRUE(message.details.contains(QLatin1String(c.details))) << c.label << ": " << message.details.toStdString();
        EXPECT_FALSE(s.database().connected()) << c.label;
    }
    // The counter is not limited to wrong passwords: both unreachable places were counted.
    EXPECT_EQ(s.loginFailCount(), 2);
}

TEST_F(SignInTest, SeventhFailureAsksTheSumAndAWrongSumEndsTheProgram)
{
    const ShopUser seller = shopUser(QStringLiteral("H5_SELLER"));
    createShopUser(path, seller);
    storeConnection(seller.login);

    TfrmSplash s;
    // A fixed random source makes the question predictable: both numbers are 5, so 10 is right and
    // the 11 given later is wrong.
    s.setRandomSource([](int) { return 5; });
    s.show();
    EXPECT_EQ(s.edLogin->text(), seller.login);
    // Six failures bring only the ordinary message; the question first appears with the seventh
    // attempt.
    for (int i = 0; i < 6; ++i) {
        dialogs->answerMessage(Button::Ok);
        attempt(s, seller.login, QStringLiteral("wrong%1").arg(i));
    }
    EXPECT_EQ(s.loginFailCount(), 6);
    EXPECT_TRUE(dialogs->callsOf(Kind::Input).empty());

    // The right sum lets the attempt run; a wrong password still counts.
    dialogs->answerInput(QStringLiteral("10")).answerMessage(Button::Ok);
    // The input answer is used before the message answer: the sum is asked first, and the
    // connection is tried only after it is right.
    attempt(s, seller.login, QStringLiteral("wrong"));
    EXPECT_EQ(s.loginFailCount(), 7);
    const auto inputs = dialogs->callsOf(Kind::Input);
    ASSERT_EQ(inputs.size(), 1u);
    EXPECT_EQ(inputs[0].caption, QStringLiteral("Проверка безопасности"));
    EXPECT_EQ(inputs[0].text, QStringLiteral("Введите сумму чисел 5 и 5"));

    // A wrong sum ends the program, even with the right password: no connection is tried.
    dialogs->clear();
    dialogs->answerInput(QStringLiteral("11"));
    attempt(s, seller.login, seller.password);
    EXPECT_EQ(s.result(), QDialog::Rejected);
    EXPECT_FALSE(s.isVisible());
    // The one call is the question itself. A connection attempt that failed would have added a
    // message.
    EXPECT_EQ(dialogs->calls().size(), 1u);
}

TEST_F(SignInTest, BlockedAccountIsRefusedAndNotCounted)
{
    ShopUser blocked = shopUser(QStringLiteral("H5_BLOCKED"));
    // The account exists on the server with a valid password; only this state makes the sign-in
    // refuse it.
    blocked.state = 1;
    createShopUser(path, blocked);
    storeConnection();

    TfrmSplash s;
    s.show();
    dialogs->answerMessage(Button::Ok);
    attempt(s, blocked.login, blocked.password);
    ASSERT_EQ(dialogs->calls().size(), 1u);
    EXPECT_EQ(dialogs->calls()[0].caption, QStringLiteral("Подключение"));
    EXPECT_EQ(dialogs->calls()[0].text,
              QStringLiteral("Ваш аккаунт заблокирован!\rОбратитесь к администратору."));
    EXPECT_EQ(dialogs->calls()[0].icon, widgets::Icon::Error);
    EXPECT_TRUE(s.isVisible());
    // The password was right, so the refusal does not bring the user closer to the security
    // question.
    EXPECT_EQ(s.loginFailCount(), 0);
    // Both fields keep their text, unlike after a successful sign-in, which empties the password.
    EXPECT_EQ(s.edLogin->text(), blocked.login);
    EXPECT_EQ(s.edPass->text(), blocked.password);
    EXPECT_FALSE(s.database().connected());
    EXPECT_TRUE(stored(QStringLiteral("Login")).isEmpty());
}

// An account known to the server but not to the shop gets the same message as a blocked one, and
// the window stays open for another try.
TEST_F(SignInTest, AServerAccountWithoutAUserRowCannotSignIn)
{
    fbserver::createUser(server(), path, QStringLiteral("H5_STRANGER"), QStringLiteral("stranger_pw"),
                         QStringLiteral("RUSER"));
    storeConnection();
    TfrmSplash s;
    s.show();
    dialogs->answerMessage(Button::Ok);
    attempt(s, QStringLiteral("H5_STRANGER"), QStringLiteral("stranger_pw"));
    ASSERT_EQ(dialogs->calls().size(), 1u);
    EXPECT_EQ(dialogs->calls()[0].text,
              QStringLiteral("Ваш аккаунт заблокирован!\rОбратитесь к администратору."));
    EXPECT_TRUE(s.isVisible());
}

TEST_F(SignInTest, SysdbaIsClearedEvenWithTheRightPassword)
{
    storeConnection();
    TfrmSplash s;
    s.show();
    // The password is the server's real one, so the refusal can only come from the name. It is
    // silent: the login is emptied and no message is shown.
    attempt(s, QStringLiteral("SYSDBA"), server().password);
    EXPECT_TRUE(s.edLogin->text().isEmpty());
    EXPECT_TRUE(s.isVisible());
    EXPECT_TRUE(dialogs->calls().empty());
    EXPECT_FALSE(s.database().connected());
}
