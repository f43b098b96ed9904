/*
 * Tests the login window: its first look, the checks on the login name, the connection panel, the
 * counting of failed attempts and its handling of Caps Lock and keyboard layouts. Each test builds
 * a TfrmSplash and works its fields and buttons directly. Message boxes and input questions are
 * answered from a script, which has to be filled before the action that raises them. Connection
 * values live in the registry and in the global ConnectParam, and several tests compare the two.
 * Version, lock keys and layout groups are replaced by platform overrides, so the results do not
 * depend on the machine.
 */
#include "client/core/Splash.h"
#include "client/core/Rules.h"
#include "platform/Version.h"
#include "tests/gui/clientcore/ClientTestSupport.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>

using namespace velmar;
using namespace velmar::client;
using widgets::Button;
using Kind = widgets::ScriptedDialogs::Kind;

namespace {

// Adds connection settings that are bound to fail and a reader for what is stored, so tests can
// tell values kept in memory from values written to the registry.
class Splash : public test::ClientWindowTest {
protected:
    // The version override is global to the process, so one left in place would reach later tests.
    // It is reset before the base fixture takes down its own state.
    void TearDown() override
    {
        platform::resetProgramVersionOverride();
        test::ClientWindowTest::TearDown();
    }

    // Connection settings that lead nowhere: a loopback port nobody listens on.
    void storeDeadEnd(const QString &path)
    {
        // Asking for no particular port lets the system choose a free one. Closing the probe
        // leaves nobody listening there, so a connection is refused quickly and no real server is
        // reached.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        const QString port = QString::number(probe.serverPort());
        probe.close();
        platform::RegistryKey key;
        ASSERT_TRUE(key.openKey(platform::kConnectKey, true));
        key.writeString(QStringLiteral("Host"), QStringLiteral("127.0.0.1"));
        key.writeString(QStringLiteral("Port"), port);
        key.writeString(QStringLiteral("Path"), path);
        key.writeString(QStringLiteral("Login"), QStringLiteral("SELLER"));
    }
    // A missing key gives the null string, so a caller sees nothing stored whether or not the key
    // exists.
    static QString storedConnect(const QString &name)
    {
        platform::RegistryKey key;
        return key.openKeyReadOnly(platform::kConnectKey) ? key.readString(name) : QString();
    }
};

} // namespace

TEST_F(Splash, FirstStartCreatesTheEmptyConnectKey)
{
    // Building the window is enough to create the key; it is never shown in this test.
    TfrmSplash s;
    platform::RegistryKey key;
    EXPECT_TRUE(key.openKeyReadOnly(platform::kConnectKey));
    EXPECT_TRUE(s.edLogin->text().isEmpty());
    EXPECT_EQ(s.size(), QSize(480, 275));
    EXPECT_TRUE(s.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(s.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(s.lblVersion->text(), QStringLiteral("v. 2.0.7"));
    // isVisibleTo() asks whether the label would show once the window does. Plain isVisible() is
    // false for everything in a window not yet shown and would prove nothing.
    EXPECT_FALSE(s.lblCAPS->isVisibleTo(&s));
    EXPECT_FALSE(s.pnBottom->isVisibleTo(&s));
    EXPECT_EQ(s.edPass->echoMode(), QLineEdit::Password);
    EXPECT_EQ(s.edPort->placeholderText(), QStringLiteral("3050"));
    // The expected picture is worked out from today's date so that the test holds on any day. A
    // negative index means no holiday, and then the image must be empty.
    const int expected = holidayPicture(QDate::currentDate());
    EXPECT_EQ(s.holidayIndex(), expected);
    EXPECT_EQ(s.imgHoliday->pixmap().isNull(), expected < 0);

    // No value stands for a version that cannot be read; the label then says so in words.
    platform::setProgramVersionOverride(std::nullopt);
    TfrmSplash unknown;
    EXPECT_EQ(unknown.lblVersion->text(), QStringLiteral("v. не определено"));
}

TEST_F(Splash, LoginFieldTakesCapitalsAndTurnsRedOnForeignCharacters)
{
    TfrmSplash s;
    const QColor normal = s.edLogin->palette().color(QPalette::Base);
    QTest::keyClicks(s.edLogin, QStringLiteral("seller_1"));
    EXPECT_EQ(s.edLogin->text(), QStringLiteral("SELLER_1"));
    EXPECT_EQ(s.edLogin->palette().color(QPalette::Base), normal);

    QTest::keyClick(s.edLogin, Qt::Key_Space);
    // The Cyrillic letter is passed as the text of a key event, because the simple key helpers map
    // only Latin characters to keys. It is accepted and capitalised like the rest; the red colour
    // is the only objection.
    QTest::sendKeyEvent(QTest::Click, s.edLogin, Qt::Key_unknown, QStringLiteral("и"), Qt::NoModifier);
    EXPECT_EQ(s.edLogin->text(), QStringLiteral("SELLER_1 И"));
    EXPECT_EQ(s.edLogin->palette().color(QPalette::Base), QColor(255, 204, 204));

    // The colour is judged anew from the whole text, so it clears as soon as no foreign character
    // is left.
    s.edLogin->setText(QStringLiteral("ADMIN"));
    EXPECT_EQ(s.edLogin->palette().color(QPalette::Base), normal);
}

TEST_F(Splash, SysdbaIsClearedWithoutAnAttempt)
{
    TfrmSplash s;
    s.show();
    // Lower case on purpose: the name has to be caught however it is written.
    s.edLogin->setText(QStringLiteral("sysdba"));
    s.edPass->setText(QStringLiteral("masterkey"));
    s.imgStartButtonClick();
    EXPECT_TRUE(s.edLogin->text().isEmpty());
    EXPECT_TRUE(s.isVisible());
    // The name is turned away before any connection is tried, so it counts as no failure and shows
    // no message.
    EXPECT_EQ(s.loginFailCount(), 0);
    EXPECT_TRUE(dialogs->calls().empty());
}

TEST_F(Splash, SettingsPanelKeepsItsValuesInMemoryOnly)
{
    TfrmSplash s;
    s.show();
    s.imgConnectSet->click();
    EXPECT_TRUE(s.pnBottom->isVisible());
    EXPECT_FALSE(s.edLogin->isEnabled());
    EXPECT_FALSE(s.edPass->isEnabled());
    EXPECT_FALSE(s.imgStartButton->isEnabled());

    s.edPath->setText(QStringLiteral("/srv/store.fdb"));
    s.edHost->setText(QStringLiteral("shop-server"));
    s.edPort->setText(QStringLiteral("3051"));
    // Enter belongs to the panel's button while the panel is open.
    QTest::keyClick(s.edHost, Qt::Key_Return);
    EXPECT_FALSE(s.pnBottom->isVisible());
    EXPECT_TRUE(s.edLogin->isEnabled() && s.edPass->isEnabled() && s.imgStartButton->isEnabled());
    EXPECT_EQ(ConnectParam.cpHost, QStringLiteral("shop-server"));
    EXPECT_EQ(ConnectParam.cpPort, QStringLiteral("3051"));
    EXPECT_EQ(ConnectParam.cpPath, QStringLiteral("/srv/store.fdb"));
    // Closing the panel changes ConnectParam and leaves the registry alone.
    EXPECT_TRUE(storedConnect(QStringLiteral("Host")).isEmpty());
    EXPECT_TRUE(dialogs->calls().empty());

    // Opening the panel again shows what is in memory.
    s.imgConnectSet->click();
    EXPECT_EQ(s.edHost->text(), QStringLiteral("shop-server"));
    s.btnOK->click();
}

TEST_F(Splash, FailuresAreCountedAndTheSeventhAttemptAsksTheSum)
{
    storeDeadEnd(QStringLiteral("/srv/store.fdb"));
    TfrmSplash s;
    int next = 0;
    // Used up in pairs, one pair per question: 3 and 4 make 7, 0 and 0 make 0, 9 and 9 make 18.
    // More than three questions would read past the end.
    const int numbers[] = {3, 4, 0, 0, 9, 9};
    s.setRandomSource([&](int bound) {
        EXPECT_EQ(bound, 15);
        return numbers[next++];
    });
    s.show();
    EXPECT_EQ(s.edLogin->text(), QStringLiteral("SELLER"));
    s.edPass->setText(QStringLiteral("wrong"));

    // A path typed into the panel is used but not stored by a failed attempt.
    s.imgConnectSet->click();
    s.edPath->setText(QStringLiteral("/srv/other.fdb"));
    s.btnOK->click();

    for (int i = 1; i <= 6; ++i) {
        // Each failed attempt shows one message box, so each needs its answer queued beforehand.
        dialogs->answerMessage(Button::Ok);
        QTest::keyClick(s.edPass, Qt::Key_Return);
        EXPECT_EQ(s.loginFailCount(), i);
    }
    ASSERT_EQ(dialogs->callsOf(Kind::Message).size(), 6u);
    const auto first = dialogs->callsOf(Kind::Message).front();
    EXPECT_EQ(first.caption, QStringLiteral("Подключение"));
    EXPECT_EQ(first.icon, widgets::Icon::Error);
    EXPECT_TRUE(first.text.startsWith(QStringLiteral("Не удалось подключиться к серверу\r")));
    // The text must go on after the fixed first line, so the reason for the failure reaches the
    // user.
    EXPECT_GT(first.text.size(), QStringLiteral("Не удалось подключиться к серверу\r").size());
    EXPECT_TRUE(dialogs->callsOf(Kind::Input).empty());
    // The path typed into the panel was used for six attempts, yet the registry keeps the old one
    // because none of them succeeded.
    EXPECT_EQ(storedConnect(QStringLiteral("Path")), QStringLiteral("/srv/store.fdb"));
    EXPECT_EQ(ConnectParam.cpPath, QStringLiteral("/srv/other.fdb"));

    // The seventh asks first; the right sum lets the attempt run (and fail again).
    dialogs->answerInput(QStringLiteral("7")).answerMessage(Button::Ok);
    // Six failures are on the count, so this attempt asks first. The sum 7 is right, the
    // connection is tried and fails, and the count goes to 7.
    s.imgStartButtonClick();
    auto inputs = dialogs->callsOf(Kind::Input);
    ASSERT_EQ(inputs.size(), 1u);
    EXPECT_EQ(inputs[0].caption, QStringLiteral("Проверка безопасности"));
    EXPECT_EQ(inputs[0].text, QStringLiteral("Введите сумму чисел 3 и 4"));
    EXPECT_EQ(s.loginFailCount(), 7);

    // Cancelling counts as 0, right for 0 and 0.
    dialogs->answerInput(std::nullopt).answerMessage(Button::Ok);
    s.imgStartButtonClick();
    EXPECT_EQ(s.loginFailCount(), 8);
    EXPECT_TRUE(s.isVisible());

    // A wrong sum ends the program without an attempt.
    dialogs->answerInput(QStringLiteral("17"));
    // The sum would be 18, so 17 is wrong and the window closes as rejected.
    s.imgStartButtonClick();
    EXPECT_FALSE(s.isVisible());
    EXPECT_EQ(s.result(), QDialog::Rejected);
    // Six free attempts and two after a right sum make 8 messages; a ninth would mean that the
    // wrong sum had still led to an attempt.
    EXPECT_EQ(dialogs->callsOf(Kind::Message).size(), 8u);
}

TEST_F(Splash, EscAndTheCloseLabelEndTheProgram)
{
    TfrmSplash s;
    s.show();
    QTest::keyClick(s.edLogin, Qt::Key_Escape);
    EXPECT_FALSE(s.isVisible());
    EXPECT_EQ(s.result(), QDialog::Rejected);

    // A fresh window, since the first one has already ended with its own result.
    TfrmSplash t;
    t.show();
    QTest::mouseClick(t.lblClose, Qt::LeftButton);
    EXPECT_FALSE(t.isVisible());
    EXPECT_EQ(t.result(), QDialog::Rejected);
}

TEST_F(Splash, CapsLabelFollowsCapsLock)
{
    TfrmSplash s;
    s.show();
    // Only the stored state changes here; the label takes it up at the next key press, which is
    // why a key follows each override.
    platform::setLockKeysOverride(true, false);
    QTest::keyClicks(s.edPass, QStringLiteral("a"));
    EXPECT_TRUE(s.lblCAPS->isVisible());
    platform::setLockKeysOverride(false, false);
    QTest::keyClick(s.edPass, Qt::Key_CapsLock);
    // Pressing Caps Lock changes the state with the same key, so the label is brought up to date
    // through the event queue and read only after that.
    QApplication::processEvents();
    EXPECT_FALSE(s.lblCAPS->isVisible());
}

TEST_F(Splash, ShownItSwitchesToTheLatinGroupAndGivesTheFormerOneBackOnEveryWayOut)
{
    platform::setLayoutGroupsOverride(platform::LayoutGroups{{"Russian", "English (US)"}, 0});
    // Reads the group from the platform layer each time, so it sees what the window itself has
    // switched.
    auto current = [] { return platform::layoutGroups()->current; };
    TfrmSplash s;
    EXPECT_EQ(current(), 0); // creating the window changes nothing
    s.show();
    EXPECT_EQ(current(), 1);
    EXPECT_FALSE(s.lblLayout->isVisibleTo(&s));
    QTest::keyClick(s.edLogin, Qt::Key_Escape);
    EXPECT_EQ(current(), 0);

    // The lock screen, later: the group in use then is the one given back.
    ASSERT_TRUE(platform::lockLayoutGroup(0));
    s.show();
    EXPECT_EQ(current(), 1);
    // Hiding is another way out beside Esc and must give the group back just the same.
    s.hide();
    EXPECT_EQ(current(), 0);
}

TEST_F(Splash, WithoutALatinGroupTheLabelShowsTheLayoutInUse)
{
    const struct {
        platform::LayoutGroups groups;
        const char *label;
    } cases[] = {
        {{{"Russian", "Ukrainian"}, 0}, "Раскладка: Russian"},
        {{{}, -1}, "Проверьте раскладку клавиатуры"}, // offscreen, Wayland
    };
    for (const auto &c : cases) {
        platform::setLayoutGroupsOverride(c.groups);
        TfrmSplash s;
        s.show();
        EXPECT_TRUE(s.lblLayout->isVisible()) << c.label;
        EXPECT_EQ(s.lblLayout->text(), QString::fromUtf8(c.label));
    }

    // The user switches the layout while typing: the label follows.
    platform::setLayoutGroupsOverride(platform::LayoutGroups{{"Russian", "Ukrainian"}, 0});
    TfrmSplash s;
    s.show();
    ASSERT_TRUE(platform::lockLayoutGroup(1));
    // The switch itself sends the window nothing; the next key makes it look at the layout again,
    // and the label is read after the queue has run.
    QTest::keyClick(s.edLogin, Qt::Key_A);
    QApplication::processEvents();
    EXPECT_EQ(s.lblLayout->text(), QStringLiteral("Раскладка: Ukrainian"));
}
