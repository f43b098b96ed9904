/*
 * Drives the main window's session from sign-in to closing: which commands a user's rights show,
 * how a failed load ends, and what locking, lost connections, idle transactions and termination
 * signals do. Tests usually create shop users in the fresh database, sign in through startAs() and
 * then act on the main window. Dialog answers and lock-screen actions are queued before the call
 * that needs them, because that call blocks until the dialog is gone. Closing is judged by its
 * traces: the connection, the transactions, the error counter and the saved settings.
 */
#include "client/core/Main.h"
#include "client/core/ToolBarPager.h"
#include "database/Query.h"
#include "database/Transaction.h"
#include "platform/TerminationSignals.h"
#include "tests/e2e/signin/SignInFixture.h"

#include <QAction>
#include <QApplication>
#include <QTabBar>
#include <QTest>
#include <csignal>

using namespace velmar;
using namespace velmar::client;
using namespace velmar::test;
using widgets::Button;
using Kind = widgets::ScriptedDialogs::Kind;

namespace {

// The bars that must be hidden, one and all, for a user without rights.
const QStringList kToolBars = {"tbJournal",         "tbSale",           "tbManage",   "tbAssembly",
                               "tbGoods",           "tbPerson",         "tbPrint",    "tbReportStore",
                               "tbReportAnalytics", "tbReportCashdesk", "tbSettings", "tbHardWare"};

// Holds the sign-in window, the main window and, for the signal tests, the signal catcher. The
// main window is created by startAs(), or by the test itself, and stays in place when the session
// fails to start, so a test can still inspect it.
class Session : public SignInTest {
protected:
    void SetUp() override
    {
        SignInTest::SetUp();
        // Child windows are test doubles here. They keep the request they were opened with, which
        // lets a test check the document type without the real document window.
        registerTestChildren();
        storeConnection();
        splash = std::make_unique<TfrmSplash>();
    }
    void TearDown() override
    {
        // The callback is withdrawn before the object behind the signal handlers is destroyed.
        db::programHandlesTerminationSignals({});
        termination.reset();
        // The main window keeps a plain pointer to the sign-in window, so it has to go first.
        main.reset();
        splash.reset();
        SignInTest::TearDown();
    }

    // Signs in through the sign-in window and starts the main window's session.
    bool startAs(const ShopUser &user)
    {
        splash->show();
        attempt(*splash, user.login, user.password);
        // A refused sign-in returns before the main window is created, while a failed
        // startSession() below leaves it created but never shown by this method.
        if (splash->result() != QDialog::Accepted)
            return false;
        main = std::make_unique<TfrmMain>(*session);
        main->SplashForm = splash.get();
        if (!main->startSession())
            return false;
        main->show();
        QApplication::setActiveWindow(main.get());
        // The shortcuts that tests send by keyboard need the main window to be active, so the
        // start counts as successful only then.
        return QTest::qWaitForWindowActive(main.get());
    }
    QAction *action(const char *name) const { return main->action(QString::fromLatin1(name)); }
    // Creates a cashdesk over an administrator connection and returns the VID that the procedure
    // gives back. The commit is needed for the client's own connection to see the new row.
    int cashdesk(const QString &name)
    {
        auto db = connectTo(path, sysdbaParams(QStringLiteral("UTF8")));
        db::Transaction tr(*db);
        tr.start();
        db::Statement st(*db, tr);
        st.setSql(QStringLiteral("execute procedure PCASHDESK_EDIT(0, -1, :NAME, '')"));
        st.setParam(QStringLiteral("NAME"), name);
        st.execute();
        const int id = st.value(QStringLiteral("VID")).toInt();
        tr.commit();
        return id;
    }
    // Takes the presence of ColorScheme as the sign that a closing wrote the settings. An absent
    // key gives false just as an absent value does.
    static bool savedSettings()
    {
        platform::RegistryKey key;
        return key.openKeyReadOnly(platform::kRootKey) && key.valueExists(QStringLiteral("ColorScheme"));
    }

    // SIGTERM and SIGINT reach the windows as the program wires them.
    void catchTermination()
    {
        termination = std::make_unique<platform::TerminationSignals>();
        // The database layer gets the function that puts the handlers back; TearDown passes an
        // empty one to undo this.
        db::programHandlesTerminationSignals(&platform::TerminationSignals::reinstall);
        QObject::connect(termination.get(), &platform::TerminationSignals::terminationRequested,
                         splash.get(), &TfrmSplash::closeOnTermination);
    }
    // The wiring is done in two steps because the main window exists only after startAs(). During
    // the sign-in the signal reaches just the sign-in window; afterwards it reaches both.
    bool startCatchingTermination(const ShopUser &user)
    {
        catchTermination();
        if (!startAs(user))
            return false;
        QObject::connect(termination.get(), &platform::TerminationSignals::terminationRequested,
                         main.get(), &TfrmMain::closeOnTermination);
        return true;
    }
    // Runs the program's event loop: `first` runs in it, then SIGTERM arrives.
    // The loop's exit status; 99 when nothing ended it.
    static int runAndTerminate(const std::function<void()> &first = {})
    {
        // A loop that nothing ends is left after 20 seconds with 99, so a hang shows up as a
        // failed comparison with 0 instead of a stuck run.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        guard.start(20000);
        QTimer::singleShot(0, [first] {
            // The signal is queued before first() is called, since first() may block in an event
            // loop of its own, as the lock screen does. The timer then fires inside that inner
            // loop; queued after first(), it would never get its turn.
            QTimer::singleShot(0, [] { std::raise(SIGTERM); });
            if (first)
                first();
        });
        return QApplication::exec();
    }

    std::unique_ptr<TfrmSplash> splash;
    std::unique_ptr<TfrmMain> main;
    std::unique_ptr<platform::TerminationSignals> termination;
};

} // namespace

// A user with an empty rights list still gets a working session, but can open nothing from it.
TEST_F(Session, AUserWithoutRightsSeesEmptyToolBarsAndDeadShortcuts)
{
    ShopUser user = shopUser(QStringLiteral("H5_NORIGHTS"));
    user.lastName = QStringLiteral("Петров");
    user.name = QStringLiteral("Иван");
    const int id = createShopUser(path, user);
    ASSERT_TRUE(startAs(user));

    for (const QString &bar : kToolBars)
        EXPECT_TRUE(main->toolBar(bar)->isHidden()) << bar.toStdString();
    // Each entry of mainRights() names the action it governs, so the loop follows that table
    // without a list of its own. Locking is checked apart, as it stays available to a user with no
    // rights.
    for (const MainRight &r : mainRights())
        EXPECT_FALSE(main->action(QString::fromLatin1(r.action))->isVisible()) << r.action;
    EXPECT_TRUE(action("acLockUser")->isVisible());

    QTest::keyClick(main.get(), Qt::Key_I, Qt::ControlModifier);
    QTest::keyClick(main.get(), Qt::Key_N, Qt::ControlModifier);
    QTest::keyClick(main.get(), Qt::Key_G, Qt::ControlModifier);
    // Triggering the action directly must be as dead as the shortcuts: hiding the button alone
    // would not pass.
    action("acSupply")->trigger();
    EXPECT_TRUE(main->childWindows().isEmpty());

    // The first name is set but the patronymic is not, and the caption then shows the surname
    // alone, without initials.
    EXPECT_EQ(main->windowTitle(), QStringLiteral("ВЕЛМАР 2.0.7 - [Петров]"));
    EXPECT_TRUE(main->statusText().contains(QStringLiteral("Петров - вход выполнен")));
    EXPECT_EQ(session->DBParam.UserID, id);
    EXPECT_EQ(session->DBParam.UserLogin, user.login);
    EXPECT_EQ(session->DBParam.UserName, QStringLiteral("Иван"));
    EXPECT_EQ(session->DBParam.CashdeskID, 0);
    EXPECT_FALSE(session->DBParam.DocumBar.dbEditItem || session->DBParam.DocumBar.dbFindItem || session->DBParam.ViewPurch);
    EXPECT_EQ(session->DBParam.Discount, 0);
    EXPECT_TRUE(session->database().connected());
    // Exactly one role line may be among the connection parameters; a second one would mean that
    // lines are added without replacing the old.
    EXPECT_EQ(session->database().params().filter(QStringLiteral("sql_role_name")).size(), 1);
}

// Rights are given as name and value pairs, and the values matter: edDiscount carries the number
// 10, while the buttons are switched on with 1.
TEST_F(Session, GrantedRightsShowTheirCommandsAndTheCashdeskReportNeedsACashdesk)
{
    ShopUser user = shopUser(QStringLiteral("H5_SUPPLY"), {{"btnSupply", "1"},
                                                           {"btnReportCashdesk", "1"},
                                                           {"btnMenu", "1"},
                                                           {"chkViewPurch", "1"},
                                                           {"edDiscount", "10"}});
    user.lastName = QStringLiteral("Иванов");
    user.name = QStringLiteral("Иван");
    user.patronimic = QStringLiteral("Петрович");
    createShopUser(path, user);
    ASSERT_TRUE(startAs(user));

    EXPECT_TRUE(action("acSupply")->isVisible());
    EXPECT_FALSE(action("acReValuation")->isVisible());
    EXPECT_FALSE(main->toolBar(QStringLiteral("tbManage"))->isHidden());
    // Only the supply command was granted on this bar, so one visible button is enough to keep the
    // bar shown.
    EXPECT_EQ(main->toolBar(QStringLiteral("tbManage"))->visibleButtonCount(), 1);
    // The right to this report was granted, but the user has no cashdesk, so the command stays
    // hidden and its bar with it.
    EXPECT_FALSE(action("acReportCashdesk")->isVisible());
    EXPECT_TRUE(main->toolBar(QStringLiteral("tbReportCashdesk"))->isHidden());
    EXPECT_TRUE(main->toolBar(QStringLiteral("tbSale"))->isHidden());
    EXPECT_TRUE(session->DBParam.DocumBar.dbImptExpt);
    EXPECT_FALSE(session->DBParam.DocumBar.dbNewGroup);
    EXPECT_TRUE(session->DBParam.ViewPurch);
    EXPECT_EQ(session->DBParam.Discount, 10);
    // With all three names present the caption has the surname and two initials: Иванов, Иван,
    // Петрович gives "Иванов И.П.".
    EXPECT_EQ(main->windowTitle(), QStringLiteral("ВЕЛМАР 2.0.7 - [Иванов И.П.]"));

    QTest::keyClick(main.get(), Qt::Key_I, Qt::ControlModifier);
    ASSERT_EQ(main->childWindows().size(), 1);
    // The cast relies on SetUp having registered the test children.
    EXPECT_EQ(static_cast<TestChild *>(main->childWindows().first())->request.documParam.DocumType, dtSupply);
}

// A page none of whose commands the user may use is not offered: a seller sees no empty
// "Отчёты" and "Настройки", and the pager stands on a page the user has.
TEST_F(Session, PagesWithoutACommandOfTheUserAreHidden)
{
    // The expected current page is the leftmost visible one. In the last case btnGoods brings up
    // page 1 and btnBarCode page 3, so the pager has to stand on 1.
    const struct {
        const char *login;
        Rights rights;
        std::vector<bool> pages; // Документы, Справочники, Отчёты, Настройки
        int current;
    } cases[] = {
        {"H5_PAGESELLER", {{"btnSale", "1"}, {"btnReturn", "1"}, {"btnJournal", "1"}}, {true, false, false, false}, 0},
        {"H5_PAGEREPORTS", {{"btnReportSale", "1"}}, {false, false, true, false}, 2},
        {"H5_PAGEBOTH", {{"btnGoods", "1"}, {"btnBarCode", "1"}}, {false, true, false, true}, 1},
    };
    for (const auto &c : cases) {
        const ShopUser user = shopUser(QString::fromLatin1(c.login), c.rights);
        createShopUser(path, user);
        ASSERT_TRUE(startAs(user)) << c.login;
        TToolBarPager *pager = main->pager();
        for (int page = 0; page < 4; ++page)
            EXPECT_EQ(pager->tabBar()->isTabVisible(page), c.pages[static_cast<size_t>(page)]) << c.login << " page " << page;
        EXPECT_EQ(pager->currentPage(), c.current) << c.login;
        // Every case signs in through the same sign-in window and session, so the main window is
        // closed and destroyed before the next user starts.
        EXPECT_TRUE(main->close());
        main.reset();
    }
}

TEST_F(Session, CashdeskReportShowsForAUserWithACashdesk)
{
    ShopUser user = shopUser(QStringLiteral("H5_CASHIER"), {{"btnReportCashdesk", "1"}});
    // The cashdesk has to exist first, because the user is created with its id.
    user.cashdesk = cashdesk(QStringLiteral("Касса 1"));
    createShopUser(path, user);
    ASSERT_TRUE(startAs(user));
    EXPECT_EQ(session->DBParam.CashdeskID, user.cashdesk);
    EXPECT_EQ(session->DBParam.CashdeskName, QStringLiteral("Касса 1"));
    EXPECT_TRUE(action("acReportCashdesk")->isVisible());
    EXPECT_FALSE(main->toolBar(QStringLiteral("tbReportCashdesk"))->isHidden());
    // No surname was given, so the caption falls back to the login.
    EXPECT_EQ(main->windowTitle(), QStringLiteral("ВЕЛМАР 2.0.7 - [H5_CASHIER]"));
}

// One value that cannot be read as a number spoils the whole load, even though btnSale beside it
// is valid.
TEST_F(Session, AnUnreadableRightsValueEndsTheSession)
{
    const ShopUser user =
        shopUser(QStringLiteral("H5_BADRIGHTS"), {{"btnSale", "1"}, {"chkGiveDebt", "abc"}});
    createShopUser(path, user);
    dialogs->answerMessage(Button::Ok);
    EXPECT_FALSE(startAs(user));
    // A single message is expected here; a user whose data is not found gets two, as the next test
    // shows.
    ASSERT_EQ(dialogs->callsOf(Kind::Message).size(), 1u);
    const auto call = dialogs->callsOf(Kind::Message).front();
    EXPECT_EQ(call.caption, QStringLiteral("Чтение параметров"));
    EXPECT_EQ(
        call.text,
        QStringLiteral("Не удалось загрузить параметры пользователя.\rРабота программы будет завершена."));
    // startAs() failed after creating the main window, so main can be dereferenced here.
    EXPECT_FALSE(main->isVisible());
    EXPECT_FALSE(session->database().connected());
    EXPECT_FALSE(session->trReading().active());
    // An ordinary closing: the settings were saved.
    EXPECT_TRUE(savedSettings());
}

// The account exists on the server but createShopUser() was not called for it, so the connection
// succeeds and the load finds no user data.
TEST_F(Session, AnUnknownUserGetsTwoMessagesAndTheProgramEnds)
{
    fbserver::createUser(server(), path, QStringLiteral("H5_STRANGER"), QStringLiteral("stranger_pw"),
                         QStringLiteral("RUSER"));
    // Straight to the session, as if the sign-in window had let the account through.
    splash->database().setDatabaseName(server().databaseName(path));
    // The parameters are set by hand because the sign-in window itself turns such an account away.
    splash->database().setParams(signInParams(QStringLiteral("H5_STRANGER"), QStringLiteral("stranger_pw")));
    main = std::make_unique<TfrmMain>(*session);
    main->SplashForm = splash.get();
    // Two answers are queued because the messages follow one another within a single
    // startSession() call.
    dialogs->answerMessage(Button::Ok).answerMessage(Button::Ok);
    EXPECT_FALSE(main->startSession());
    const auto calls = dialogs->callsOf(Kind::Message);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].text,
              QStringLiteral("Данные пользователя не обнаружены!\rРабота программы будет завершена."));
    EXPECT_EQ(calls[0].caption, QStringLiteral("Чтение параметров"));
    EXPECT_EQ(
        calls[1].text,
        QStringLiteral("Не удалось загрузить параметры пользователя.\rРабота программы будет завершена."));
    // Two messages are shown, yet the failure is counted as one error.
    EXPECT_EQ(transCounters().errors, 1);
}

// The second user has none of the first one's rights, so a command left over from the seller would
// be noticed, as would one of the manager's that failed to appear.
TEST_F(Session, LockAndUnlockAsAnotherUserChangesCaptionAndCommands)
{
    ShopUser seller = shopUser(QStringLiteral("H5_SELLER"), {{"btnSale", "1"}});
    seller.lastName = QStringLiteral("Петров");
    ShopUser manager = shopUser(QStringLiteral("H5_MANAGER"), {{"btnSupply", "1"}, {"btnGoods", "1"}});
    manager.lastName = QStringLiteral("Иванов");
    manager.name = QStringLiteral("Иван");
    manager.patronimic = QStringLiteral("Петрович");
    createShopUser(path, seller);
    createShopUser(path, manager);
    ASSERT_TRUE(startAs(seller));
    action("acSale")->trigger();
    ASSERT_EQ(main->childWindows().size(), 1);
    // Once someone has signed in, the button for the connection settings is gone, so the lock
    // screen does not offer it.
    EXPECT_TRUE(splash->imgConnectSet->isHidden());

    // The sign-in is scheduled before the shortcut is sent, since the key click returns only after
    // the lock screen has closed. The timer fires in the lock screen's event loop.
    signInWhenShown(*splash, manager.login, manager.password);
    QTest::keyClick(main.get(), Qt::Key_L, Qt::ControlModifier | Qt::AltModifier);

    EXPECT_EQ(main->windowTitle(), QStringLiteral("ВЕЛМАР 2.0.7 - [Иванов И.П.]"));
    EXPECT_FALSE(action("acSale")->isVisible());
    EXPECT_TRUE(action("acSupply")->isVisible());
    EXPECT_TRUE(action("acGoods")->isVisible());
    EXPECT_TRUE(main->toolBar(QStringLiteral("tbSale"))->isHidden());
    EXPECT_FALSE(main->toolBar(QStringLiteral("tbGoods"))->isHidden());
    EXPECT_EQ(session->DBParam.UserLogin, manager.login);
    EXPECT_EQ(session->database().param(QStringLiteral("user_name")), manager.login);
    // Signing in again must replace the role line and not add a second one.
    EXPECT_EQ(session->database().params().filter(QStringLiteral("sql_role_name")).size(), 1);
    EXPECT_TRUE(session->database().connected());
    // Open windows stay open through the lock.
    EXPECT_EQ(main->childWindows().size(), 1);
    // The global connection parameters have to follow the new user along with the session's own.
    EXPECT_EQ(ConnectParam.cpLogin, manager.login);
    EXPECT_TRUE(dialogs->calls().empty());
}

// A load that cannot even start its reading, with the server still there, ends
// in the failure path: no rights of the user before survive, and the closing
// does not ask about open documents.
TEST_F(Session, ARefusedLoadAtUnlockLeavesNoRightsAndClosesWithoutQuestions)
{
    const ShopUser seller = shopUser(QStringLiteral("H5_SELLER"), {{"btnSale", "1"}});
    const ShopUser manager = shopUser(QStringLiteral("H5_MANAGER"), {{"btnSupply", "1"}});
    createShopUser(path, seller);
    createShopUser(path, manager);
    ASSERT_TRUE(startAs(seller));
    action("acSale")->trigger(); // an unexecuted document would be asked about on closing
    ASSERT_TRUE(action("acSale")->isVisible());

    // A transaction parameter that does not exist makes the start of the reading fail while the
    // connection itself is sound, which sets this case apart from a lost connection.
    session->trReading().setParams({QStringLiteral("no_such_parameter")});
    signInWhenShown(*splash, manager.login, manager.password);
    // The order matters: the notification about the failed transaction comes first, the message
    // about the user's parameters second.
    dialogs->answerNotify(Button::Ok).answerMessage(Button::Ok);
    action("acLockUser")->trigger();
    // Lets events still waiting in the queue run before the outcome is checked.
    QCoreApplication::processEvents();

    ASSERT_EQ(dialogs->calls().size(), 2u);
    // Kind 2 marks the refused transaction; a lost connection gives kind 1 in the tests below.
    EXPECT_EQ(dialogs->calls()[0].notifyKind, 2);
    EXPECT_EQ(dialogs->calls()[1].caption, QStringLiteral("Чтение параметров"));
    // The list holds a command of each user, so neither the old rights nor the new ones may have
    // taken effect.
    for (const char *name : {"acSale", "acSupply", "acJournal", "acSettings"})
        EXPECT_FALSE(action(name)->isVisible()) << name;
    EXPECT_EQ(session->DBParam.UserID, 0);
    EXPECT_FALSE(main->isVisible());
    EXPECT_TRUE(savedSettings());
}

TEST_F(Session, LeavingFromTheLockScreenSkipsTheClosingQuestionsAndSaving)
{
    const ShopUser seller = shopUser(QStringLiteral("H5_SELLER"), {{"btnSale", "1"}});
    createShopUser(path, seller);
    ASSERT_TRUE(startAs(seller));
    action("acSale")->trigger(); // an unexecuted document would be asked about on closing

    closeWhenShown(*splash);
    action("acLockUser")->trigger();
    QCoreApplication::processEvents();
    EXPECT_FALSE(main->isVisible());
    EXPECT_FALSE(session->database().connected());
    EXPECT_TRUE(dialogs->calls().empty());
    // Nothing is saved on this path, whereas a failed load closes in the ordinary way and does
    // save.
    EXPECT_FALSE(savedSettings());
}

// The connection is closed from the client's side here, and the next attempt to start a reading
// has to discover it.
TEST_F(Session, ALostConnectionShowsKind1AndLocksTheSession)
{
    const ShopUser seller = shopUser(QStringLiteral("H5_SELLER"), {{"btnSale", "1"}});
    createShopUser(path, seller);
    ASSERT_TRUE(startAs(seller));
    // The session load leaves its reading open, so it is finished first; the later start then has
    // to begin a new transaction.
    ASSERT_TRUE(TransControl(tkReading, toFinish));

    session->database().disconnect();
    dialogs->answerNotify(Button::Ok);
    signInWhenShown(*splash, seller.login, seller.password);
    // The call returns false although the sign-in made during it has restored the connection. The
    // caller's operation is given up and has to be started again, as the last line of the test
    // does with success.
    EXPECT_FALSE(TransControl(tkReading, toStart));

    const auto notes = dialogs->callsOf(Kind::Notify);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].notifyKind, 1);
    EXPECT_EQ(notes[0].text, QStringLiteral("Database state is not connect"));
    // The sign-in restored the connection and the session.
    EXPECT_TRUE(session->database().connected());
    EXPECT_EQ(session->DBParam.UserLogin, seller.login);
    EXPECT_TRUE(action("acSale")->isVisible());
    EXPECT_TRUE(TransControl(tkReading, toStart));
}

TEST_F(Session, IdleReadingIsCommittedAndThePanelGoesIdle)
{
    const ShopUser seller = shopUser(QStringLiteral("H5_SELLER"), {{"btnSale", "1"}});
    createShopUser(path, seller);
    ASSERT_TRUE(startAs(seller));
    // The session load leaves the reading transaction open for its idle timer.
    ASSERT_TRUE(session->trReading().active());
    // The panel shows picture 1 while the reading is open and 0 once it has ended.
    EXPECT_EQ(main->databasePictureShown(), 1);
    // The idle time is cut to 100 ms so that the commit comes well within the five seconds waited
    // for below.
    session->trReading().setIdleTimer(100);
    session->trReading().touch();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !session->trReading().active(); }, 5000));
    EXPECT_EQ(main->databasePictureShown(), 0);
}

TEST_F(Session, ClosingDuringAWriteAsksAndRollsBack)
{
    const ShopUser seller = shopUser(QStringLiteral("H5_SELLER"), {{"btnSale", "1"}});
    createShopUser(path, seller);
    ASSERT_TRUE(startAs(seller));
    ASSERT_TRUE(TransControl(tkWriting, toStart));

    // No keeps everything as it was: the window stays open and the write stays active, which makes
    // the second attempt below possible.
    dialogs->answerMessage(Button::No);
    EXPECT_FALSE(main->close());
    ASSERT_EQ(dialogs->calls().size(), 1u);
    EXPECT_EQ(dialogs->calls()[0].caption, QStringLiteral("Завершение работы"));
    EXPECT_EQ(dialogs->calls()[0].text,
              QStringLiteral(
                  "В данный момент идет процесс записи.\rВы действительно желаете отменить изменения ?"));
    EXPECT_EQ(dialogs->calls()[0].icon, widgets::Icon::Warning);
    EXPECT_TRUE(session->trWriting().active());

    // The counter is read after the refused closing, so the difference of 2 belongs to the
    // confirmed one alone: one for the reading left open by the session load, one for the write.
    const int errors = transCounters().errors;
    dialogs->answerMessage(Button::Yes);
    EXPECT_TRUE(main->close());
    EXPECT_FALSE(session->trWriting().active());
    EXPECT_FALSE(session->trReading().active());
    EXPECT_EQ(transCounters().errors, errors + 2); // reading and writing given up
    EXPECT_FALSE(session->database().connected());
    EXPECT_TRUE(savedSettings());
}

// Here the server drops the connection and the client is not told; the loss shows only when the
// next reading is started.
TEST_F(Session, AConnectionCutByTheServerShowsKind1AndLocksTheSession)
{
    const ShopUser seller = shopUser(QStringLiteral("H5_SELLER"), {{"btnSale", "1"}});
    createShopUser(path, seller);
    ASSERT_TRUE(startAs(seller));
    ASSERT_TRUE(TransControl(tkReading, toFinish));
    {
        auto db = connectTo(path, sysdbaParams(QStringLiteral("UTF8")));
        db::Transaction tr(*db);
        tr.start();
        db::Statement st(*db, tr);
        // In Firebird, deleting a row of MON$ATTACHMENTS ends that connection. The filter by user
        // leaves the administrator's own connection alone.
        st.setSql(QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$USER = 'H5_SELLER'"));
        st.execute();
        tr.commit();
    }

    dialogs->answerNotify(Button::Ok);
    signInWhenShown(*splash, seller.login, seller.password);
    // As with a connection closed by the client, the start fails once even though the user has
    // signed in again meanwhile.
    EXPECT_FALSE(TransControl(tkReading, toStart));
    const auto notes = dialogs->callsOf(Kind::Notify);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].notifyKind, 1);
    EXPECT_TRUE(session->database().connected());
    EXPECT_EQ(main->windowTitle(), QStringLiteral("ВЕЛМАР 2.0.7 - [H5_SELLER]"));
    EXPECT_TRUE(TransControl(tkReading, toStart));
}

TEST_F(Session, ATerminationSignalClosesWithoutQuestionsSavesAndRollsBack)
{
    const ShopUser seller = shopUser(QStringLiteral("H5_SELLER"), {{"btnSale", "1"}});
    createShopUser(path, seller);
    ASSERT_TRUE(startCatchingTermination(seller));
    // Both would be asked about on an ordinary closing.
    action("acSale")->trigger();
    // An open write and an open sale document together cover both closing questions, so the empty
    // dialog list below proves that neither was asked.
    ASSERT_TRUE(TransControl(tkWriting, toStart));
    ASSERT_TRUE(session->trReading().active());
    const int errors = transCounters().errors;

    // Status 0 shows that the signal ended the loop; the guard would have given 99.
    EXPECT_EQ(runAndTerminate(), 0);
    EXPECT_TRUE(dialogs->calls().empty());
    EXPECT_FALSE(main->isVisible());
    EXPECT_FALSE(session->trWriting().active());
    EXPECT_EQ(transCounters().errors, errors + 2); // reading and writing given up, as a closing does
    EXPECT_FALSE(session->database().connected());
    EXPECT_TRUE(savedSettings());
}

TEST_F(Session, ATerminationSignalAtTheLockScreenEndsTheProgramAsItsCloseLabelDoes)
{
    const ShopUser seller = shopUser(QStringLiteral("H5_SELLER"), {{"btnSale", "1"}});
    createShopUser(path, seller);
    ASSERT_TRUE(startCatchingTermination(seller));

    // The lock screen opens inside the callback and blocks there, so the signal arrives while it
    // is showing.
    EXPECT_EQ(runAndTerminate([this] { action("acLockUser")->trigger(); }), 0);
    EXPECT_FALSE(splash->isVisible());
    EXPECT_EQ(splash->result(), QDialog::Rejected);
    EXPECT_TRUE(dialogs->calls().empty());
    EXPECT_FALSE(session->database().connected());
    // Leaving from the lock screen does not save, whether by its label or by a signal.
    EXPECT_FALSE(savedSettings());
}

// No user is signed in and main is still null, so only the sign-in window is wired to the signal.
TEST_F(Session, ATerminationSignalAtTheFirstSignInEndsTheProgram)
{
    catchTermination();
    // -1 is neither Accepted nor Rejected, so the check below also proves that exec() returned.
    int result = -1;
    EXPECT_EQ(runAndTerminate([this, &result] { result = splash->exec(); }), 0);
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_TRUE(dialogs->calls().empty());
}
