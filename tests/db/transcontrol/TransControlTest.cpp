/*
 * Exercises TransControl and the helpers built on it against a real database, with only the window
 * and the dialogs replaced. FakeMain owns the session, registers as its frame and records what the
 * session tells it. Gate gives each test a new FakeMain, zeroed counters and scripted dialogs,
 * whose answers must be queued before the call that asks; Requisites adds two persons. A test
 * usually calls the gate and then compares the picture, the hint and the counters. The database
 * outlives the single test, so rows that a test commits have to be deleted again.
 */
#include "client/core/FunctionSet.h"
#include "client/core/ClientSession.h"
#include "client/core/Notify.h"
#include "client/core/Session.h"
#include "database/Database.h"
#include "database/Query.h"
#include "database/Transaction.h"
#include "tests/support/TestServer.h"
#include "widgets/Dialogs.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>

using namespace velmar;
using namespace velmar::client;
using widgets::Button;
using widgets::ScriptedDialogs;

namespace {

// The main window as the helpers see it: the real session on the test
// database, a recorded status bar and session lock.
class FakeMain : public SessionFrame {
public:
    explicit FakeMain(const QString &path)
    {
        test::connect(session_.database(), path, test::sysdbaParams());
        session_.setFrame(this);
    }
    // Takes the frame away first, so the session holds no pointer to a half-destroyed object while
    // it is destroyed itself.
    ~FakeMain() override { session_.setFrame(nullptr); }

    ClientSession &session() { return session_; }
    db::Database &database() { return session_.database(); }
    db::Transaction &trReading() { return session_.trReading(); }
    db::Transaction &trWriting() { return session_.trWriting(); }
    db::Transaction &trSnapShot() { return session_.trSnapShot(); }
    db::Query &qryReading() { return session_.qryReading(); }
    db::Query &qryMyOrg() { return session_.qryMyOrg(); }
    db::Query &qryParner() { return session_.qryParner(); }

    QString statusText() const override { return status; }
    void setStatusText(const QString &html) override { status = html; }
    void setDatabasePicture(int index) override { picture = index; }
    void setDatabaseHint(const QString &title, const QStringList &lines) override
    {
        hintTitle = title;
        hintLines = lines;
    }
    // Counts the lock, then lets the test play the lock screen through onLock, for example by
    // connecting again. Both happen before the gate's call returns.
    void lockSession() override
    {
        ++locks;
        if (onLock)
            onLock();
    }
    QWidget *mainWindow() override { return nullptr; }

    QString status;
    // Starts at -1, so a 0 that was set differs from nothing set. The tests expect 0 with nothing
    // open, 1 for reading, 2 for writing and 3 for a snapshot.
    int picture = -1;
    QString hintTitle;
    QStringList hintLines;
    int locks = 0;
    std::function<void()> onLock;

private:
    // Declared after the recorded fields and so destroyed before them.
    ClientSession session_;
};

// One database for the suite: the tables and procedures the helpers read.
class Gate : public ::testing::Test {
protected:
    // GoogleTest calls this once for Gate and once more for Requisites, which inherits it, so each
    // suite gets its own database and path_ is then replaced.
    static void SetUpTestSuite()
    {
        auto admin = test::createEmptyDatabase(&path_);
        // The order counts, as a procedure can be created only after the tables and the exception
        // it names. Two of the procedures fail on purpose: PPERSON_GETPERSON when VIN_SHOWDELETED
        // is 9, and PLOG_REFUSE after its insert, so a test can see the insert undone. The reason
        // stands in double square brackets, and ExtractReason returns just that part.
        const char *ddl[] = {
            "create table TUNITS (FID integer not null primary key, FUNITNAME varchar(20))",
            "create table TWARRANTY (FID integer not null primary key, FWARRANTYNAME varchar(40))",
            "create table TPERSON (FID integer not null primary key, FGROUP integer, FNAME varchar(60))",
            "create table TLOG (FTEXT varchar(20))",
            "create exception EFAIL 'failed'",
            "create procedure PPERSON_GETPERSON (VIN_SHOWDELETED integer, VIN_GROUP integer)\n"
            "returns (VID integer, VNAME varchar(60))\nas\nbegin\n"
            "  if (VIN_SHOWDELETED = 9) then exception EFAIL 'prefix [[Справочник недоступен]]';\n"
            "  for select FID, FNAME from TPERSON where FGROUP = :VIN_GROUP order by FID into :VID, :VNAME "
            "do\n"
            "    suspend;\nend",
            "create procedure PLOG_ADD (VIN_TEXT varchar(20))\nas\nbegin\n"
            "  insert into TLOG (FTEXT) values (:VIN_TEXT);\nend",
            "create procedure PLOG_REFUSE (VIN_TEXT varchar(20))\nas\nbegin\n"
            "  insert into TLOG (FTEXT) values (:VIN_TEXT);\n"
            "  exception EFAIL 'prefix [[Запись отклонена]]';\nend",
            "create procedure PPERSON_GETPERSONPARAM (VIN_ID integer)\n"
            "returns (VID integer, VNAME varchar(60))\nas\nbegin\n"
            "  for select FID, FNAME from TPERSON where FID = :VIN_ID into :VID, :VNAME do\n    "
            "suspend;\nend",
        };
        for (const char *sql : ddl)
            velmar::test::execute(*admin, QString::fromUtf8(sql));
    }

    void SetUp() override
    {
        // The counters and the units lists live outside the fixture and would carry over from the
        // test before.
        resetTransControlForTest();
        clearUnitsLists();
        main_ = std::make_unique<FakeMain>(path_);
        // scope_ takes ownership below, and dialogs_ remains as a plain pointer for queueing
        // answers and reading calls. What the script complains of becomes a test failure through
        // the callback.
        dialogs_ = new ScriptedDialogs([](const QString &m) { ADD_FAILURE() << m.toStdString(); });
        scope_ = std::make_unique<widgets::ScopedDialogs>(std::unique_ptr<widgets::Dialogs>(dialogs_));
    }
    void TearDown() override
    {
        // Has to come before scope_ is reset, since dialogs_ points into it. A leftover answer
        // means that a dialog the test expected did not open.
        EXPECT_EQ(dialogs_->pending(), 0) << "scripted answers left over";
        scope_.reset();
        main_.reset();
    }

    // Goes past TransControl, so test data can be added without moving the counters.
    void sql(const QString &text) { velmar::test::execute(main_->database(), text); }
    // Reads in a transaction of its own, so it sees only what others have committed. The argument
    // is appended after "from" as it stands and may carry a condition, as in "TLOG where FTEXT =
    // 'kept'".
    int count(const QString &table)
    {
        db::Transaction tr(main_->database());
        // With rec_version and nowait the last committed version of a row is read at once, even
        // while another transaction is changing it.
        tr.setParams({"read_committed", "rec_version", "nowait", "read"});
        tr.start();
        db::Query q(main_->database(), tr);
        q.setSql(QStringLiteral("select count(*) from ") + table);
        q.open();
        const int n = q.value(0).toInt();
        q.close();
        tr.commit();
        return n;
    }
    // A snapshot start counts as reading, and an abandon counts as an error. The window's hint
    // must hold the same four numbers, so a counter that moves without the window being told is
    // caught as well.
    void expectCounters(int started, int reading, int writing, int errors)
    {
        const TransCounters &c = transCounters();
        EXPECT_EQ(c.started, started);
        EXPECT_EQ(c.reading, reading);
        EXPECT_EQ(c.writing, writing);
        EXPECT_EQ(c.errors, errors);
        EXPECT_EQ(main_->hintTitle, QStringLiteral("Всего: %1").arg(started));
        EXPECT_EQ(main_->hintLines, (QStringList{QStringLiteral("Чтение: %1").arg(reading),
                                                 QStringLiteral("Запись: %1").arg(writing),
                                                 QStringLiteral("Ошибки: %1").arg(errors)}));
    }

    static QString path_;
    std::unique_ptr<FakeMain> main_;
    ScriptedDialogs *dialogs_ = nullptr;
    std::unique_ptr<widgets::ScopedDialogs> scope_;
};

QString Gate::path_;

TEST_F(Gate, ReadingStartsOnceAndFinishCommits)
{
    // A second start of an active reading succeeds without opening anything: both calls return
    // true, but only one start is counted.
    ASSERT_TRUE(TransControl(tkReading, toStart));
    ASSERT_TRUE(TransControl(tkReading, toStart));
    EXPECT_TRUE(main_->trReading().active());
    EXPECT_EQ(main_->picture, 1);
    expectCounters(1, 1, 0, 0);

    ASSERT_TRUE(TransControl(tkReading, toFinish));
    EXPECT_FALSE(main_->trReading().active());
    EXPECT_EQ(main_->picture, 0);
    ASSERT_TRUE(TransControl(tkReading, toFinish)); // finishing an ended one is harmless
    // The counters count starts, so finishing does not lower them.
    expectCounters(1, 1, 0, 0);
}

TEST_F(Gate, SnapshotAndAbandonPictures)
{
    ASSERT_TRUE(TransControl(tkReading, toStart));
    ASSERT_TRUE(TransControl(tkSnapShot, toStart));
    // While both are open the snapshot's picture wins over the reading's. When one ends, the
    // picture falls back to what is still open, and to 0 after the last.
    EXPECT_EQ(main_->picture, 3);
    ASSERT_TRUE(TransControl(tkSnapShot, toFinish));
    EXPECT_FALSE(main_->trSnapShot().active());
    EXPECT_EQ(main_->picture, 1); // reading still open
    ASSERT_TRUE(TransControl(tkSnapShot, toStart));
    ASSERT_TRUE(TransControl(tkSnapShot, toAbandon));
    EXPECT_EQ(main_->picture, 1);
    ASSERT_TRUE(TransControl(tkReading, toAbandon));
    EXPECT_FALSE(main_->trReading().active());
    EXPECT_EQ(main_->picture, 0);
    // One reading and two snapshot starts make 3, all counted as reading; the two abandons are the
    // 2 errors.
    expectCounters(3, 3, 0, 2);
    EXPECT_EQ(databasePicture(), 0);
}

TEST_F(Gate, WritingCommitsOrRollsBack)
{
    ASSERT_TRUE(TransControl(tkWriting, toStart));
    EXPECT_EQ(main_->picture, 2);
    // Bound to the session's writing transaction. The same query serves again after the gate has
    // committed and restarted that transaction, with only the parameter changed.
    db::Query q(main_->database(), main_->trWriting());
    q.setSql(QStringLiteral("insert into TLOG (FTEXT) values (:T)"));
    q.setParam(QStringLiteral("T"), QStringLiteral("kept"));
    q.execute();
    ASSERT_TRUE(TransControl(tkWriting, toFinish));
    EXPECT_EQ(main_->picture, 0);

    ASSERT_TRUE(TransControl(tkReading, toStart));
    ASSERT_TRUE(TransControl(tkWriting, toStart));
    q.setParam(QStringLiteral("T"), QStringLiteral("dropped"));
    q.execute();
    ASSERT_TRUE(TransControl(tkWriting, toAbandon));
    EXPECT_FALSE(main_->trWriting().active());
    EXPECT_EQ(main_->picture, 1); // back to the open reading
    EXPECT_EQ(count(QStringLiteral("TLOG where FTEXT = 'kept'")), 1);
    EXPECT_EQ(count(QStringLiteral("TLOG where FTEXT = 'dropped'")), 0);
    // The starts are writing, reading, writing: 3 in all, 1 reading and 2 writing. The one error
    // is the abandon.
    expectCounters(3, 1, 2, 1);
    sql(QStringLiteral("delete from TLOG"));
}

TEST_F(Gate, SecondWriterIsAskedToRetryOrCancel)
{
    // Unlike reading, an active writing transaction is not shared: a second start does not simply
    // succeed but asks the user.
    ASSERT_TRUE(TransControl(tkWriting, toStart));
    // Retry while the other writer still runs asks again; cancel gives up.
    dialogs_->answerNotify(Button::Retry).answerNotify(Button::Cancel);
    // Retry finds the first writer still at work and the question comes back; Cancel then ends it
    // with false. The first transaction stays active and no start is added.
    EXPECT_FALSE(TransControl(tkWriting, toStart));
    ASSERT_EQ(dialogs_->calls().size(), 2u);
    for (const auto &call : dialogs_->calls()) {
        EXPECT_EQ(call.notifyKind, 4);
        EXPECT_EQ(call.notifyMode, 2);
        EXPECT_EQ(call.text, QStringLiteral("Writing transaction is run"));
    }
    expectCounters(1, 0, 1, 0);
    EXPECT_TRUE(main_->trWriting().active());

    // The other writer finishes while the question is open: retry starts a new one.
    dialogs_->answerNotify(Button::Retry).then([this] { ASSERT_TRUE(TransControl(tkWriting, toFinish)); });
    EXPECT_TRUE(TransControl(tkWriting, toStart));
    EXPECT_TRUE(main_->trWriting().active());
    EXPECT_EQ(main_->picture, 2);
    // The retried start is counted, which makes 2.
    expectCounters(2, 0, 2, 0);
    ASSERT_TRUE(TransControl(tkWriting, toFinish));
}

TEST_F(Gate, AutoCommitWritesCommitAsTheyEndOnOneKeptTransaction)
{
    db::Statement &st = main_->session().sqlAutoCommit();
    // The work is handed over as a function, so the gate can prepare the transaction before it and
    // deal with a fault after it. The result is false when the work was refused or cancelled or
    // the connection is gone. The procedure's name is put into the text, since SQL takes no
    // parameter for a name.
    const auto write = [&](const char *procedure, const QString &text) {
        return gateWriteAutoCommit([&] {
            st.setSql(QStringLiteral("execute procedure %1 (:T)").arg(QLatin1String(procedure)));
            st.setParam(QStringLiteral("T"), text);
            st.execute();
        });
    };
    ASSERT_TRUE(write("PLOG_ADD", QStringLiteral("auto 1")));
    EXPECT_EQ(count(QStringLiteral("TLOG where FTEXT = 'auto 1'")), 1)
        << "committed: another transaction sees it";
    ASSERT_TRUE(write("PLOG_ADD", QStringLiteral("auto 2")));
    // The transaction stays active between writes, yet the picture is 0 and trWriting is
    // untouched, so this idle transaction is not shown as a writer at work.
    EXPECT_TRUE(main_->session().trAutoCommit().active());
    EXPECT_FALSE(main_->trWriting().active());
    EXPECT_EQ(main_->picture, 0);
    expectCounters(1, 0, 1, 0); // one start for both

    // Refused after its insert: nothing of it stays, the fault is shown, the next write starts anew.
    dialogs_->answerNotify(Button::Ok);
    EXPECT_FALSE(write("PLOG_REFUSE", QStringLiteral("refused")));
    ASSERT_EQ(dialogs_->calls().size(), 1u);
    EXPECT_EQ(dialogs_->calls()[0].notifyKind, 3);
    EXPECT_EQ(count(QStringLiteral("TLOG where FTEXT = 'refused'")), 0);
    EXPECT_FALSE(main_->session().trAutoCommit().active());
    // The refused write ran on the kept transaction, so it adds an error but no start. The next
    // write needs a new transaction and brings the starts to 2.
    expectCounters(1, 0, 1, 1);
    ASSERT_TRUE(write("PLOG_ADD", QStringLiteral("auto 3")));
    expectCounters(2, 0, 2, 1);
    EXPECT_EQ(count(QStringLiteral("TLOG where FTEXT starting with 'auto'")), 3);

    // Beside a writer at work it asks as a second writer does.
    ASSERT_TRUE(TransControl(tkWriting, toStart));
    dialogs_->answerNotify(Button::Cancel);
    EXPECT_FALSE(write("PLOG_ADD", QStringLiteral("auto 4")));
    EXPECT_EQ(dialogs_->calls().back().text, QStringLiteral("Writing transaction is run"));
    ASSERT_TRUE(TransControl(tkWriting, toAbandon));
    EXPECT_EQ(count(QStringLiteral("TLOG where FTEXT = 'auto 4'")), 0);

    // The rows must go before the disconnect, as sql() needs the connection.
    sql(QStringLiteral("delete from TLOG"));
    main_->database().disconnect();
    dialogs_->answerNotify(Button::Ok);
    // A lost connection gives the message of kind 1 and locks the session once, as it does for
    // TransControl.
    EXPECT_FALSE(write("PLOG_ADD", QStringLiteral("lost")));
    EXPECT_EQ(dialogs_->calls().back().notifyKind, 1);
    EXPECT_EQ(main_->locks, 1);
}

TEST_F(Gate, LostConnectionShowsKindOneAndLocksTheSession)
{
    ASSERT_TRUE(TransControl(tkReading, toStart));
    main_->database().disconnect();
    // The pairs cover start, finish and abandon, for a transaction that was open and for ones that
    // were not. In each case the connection is checked first, and the result is one message, one
    // lock and false.
    for (const auto &[kind, op] : {std::pair{tkReading, toStart}, {tkWriting, toStart}, {tkSnapShot, toFinish}, {tkReading, toAbandon}}) {
        dialogs_->answerNotify(Button::Ok);
        EXPECT_FALSE(TransControl(kind, op)) << kind << "," << op;
    }
    EXPECT_EQ(main_->locks, 4);
    ASSERT_EQ(dialogs_->calls().size(), 4u);
    EXPECT_EQ(dialogs_->calls().front().notifyKind, 1);
    EXPECT_EQ(dialogs_->calls().front().notifyMode, 0);
    EXPECT_EQ(dialogs_->calls().front().text, QStringLiteral("Database state is not connect"));
    expectCounters(1, 1, 0, 0); // the lock resets nothing

    // The lock screen signs in again: the next call works.
    main_->onLock = [this] { main_->database().connect(); };
    dialogs_->answerNotify(Button::Ok);
    // The call that meets the lost connection returns false even though onLock has connected again
    // meanwhile. The caller has to call once more, and that call asks nothing.
    EXPECT_FALSE(TransControl(tkReading, toStart));
    EXPECT_TRUE(TransControl(tkReading, toStart));
    EXPECT_TRUE(main_->trReading().active());
}

// A transaction the server refuses to start is a fault shown to the user,
// not an exception escaping into the event loop.
TEST_F(Gate, RefusedStartIsShownAsAReadOrWriteFault)
{
    // A parameter the server does not know makes the start itself fail while the connection stays
    // good. That is why no lock is expected, and why the kinds are 2 for the snapshot and 3 for
    // writing, not 1.
    main_->trSnapShot().setParams({QStringLiteral("no_such_parameter")});
    main_->trWriting().setParams({QStringLiteral("no_such_parameter")});
    dialogs_->answerNotify(Button::Ok).answerNotify(Button::Ok);
    EXPECT_FALSE(TransControl(tkSnapShot, toStart));
    EXPECT_FALSE(TransControl(tkWriting, toStart));
    ASSERT_EQ(dialogs_->calls().size(), 2u);
    EXPECT_EQ(dialogs_->calls()[0].notifyKind, 2);
    EXPECT_EQ(dialogs_->calls()[1].notifyKind, 3);
    EXPECT_TRUE(dialogs_->calls()[1].text.contains(QStringLiteral("no_such_parameter")));
    EXPECT_EQ(main_->locks, 0);
    // A start that failed is not counted.
    EXPECT_EQ(transCounters().started, 0);
}

TEST_F(Gate, ShowStatusWritesTheColouredPanelText)
{
    ShowStatus(QStringLiteral("Документ оформлен"), 32768);
    // 32768 is 8000 in hexadecimal and is padded to the six digits 008000. Only the middle byte is
    // set, so this value does not tell in which order red and blue are taken. The blanks inside
    // the tags belong to the expected text.
    EXPECT_EQ(main_->status, QStringLiteral("<font color=\"#008000\" > Документ оформлен < / font >"));
}

TEST_F(Gate, UnitsListsLoadOnceUnlessForced)
{
    sql(QStringLiteral("insert into TUNITS values (3, 'шт.')"));
    sql(QStringLiteral("insert into TUNITS values (1, 'кг')"));
    sql(QStringLiteral("insert into TWARRANTY values (7, '12 месяцев')"));

    LoadUnitsLists(false);
    EXPECT_TRUE(unitsListsLoaded());
    const IdNameList units = UnitsList();
    ASSERT_EQ(units.size(), 2);
    // The tests look for the entries without regard to their order.
    EXPECT_TRUE(units.contains(IdName{3, QStringLiteral("шт.")}));
    EXPECT_TRUE(units.contains(IdName{1, QStringLiteral("кг")}));
    EXPECT_EQ(WarrantyList(), (IdNameList{{7, QStringLiteral("12 месяцев")}}));
    // Two lists but one start: both are read in the same reading transaction.
    expectCounters(1, 1, 0, 0);

    sql(QStringLiteral("insert into TUNITS values (4, 'м')"));
    // The lists are already loaded, so this call leaves them alone and the new row stays unseen.
    LoadUnitsLists(false);
    EXPECT_EQ(UnitsList().size(), 2);
    ASSERT_TRUE(TransControl(tkReading, toFinish)); // the idle commit; a forced reload sees the new row
    LoadUnitsLists(true);
    EXPECT_EQ(UnitsList().size(), 3);
    EXPECT_EQ(WarrantyList().size(), 1);

    sql(QStringLiteral("delete from TUNITS"));
    sql(QStringLiteral("delete from TWARRANTY"));
}

TEST_F(Gate, UnitsListsFailureShowsKindTwoAndLeavesThemUnloaded)
{
    sql(QStringLiteral("insert into TUNITS values (1, 'шт.')"));
    sql(QStringLiteral("insert into TWARRANTY values (1, '1 год')"));
    // With the column renamed, the units are read and the warranties then fail, which leaves the
    // load half done.
    sql(QStringLiteral("alter table TWARRANTY alter FWARRANTYNAME to FNAME_OLD"));
    dialogs_->answerNotify(Button::Ok);
    LoadUnitsLists(false);
    EXPECT_FALSE(unitsListsLoaded());
    EXPECT_EQ(UnitsList().size(), 1); // as far as they were filled
    ASSERT_EQ(dialogs_->calls().size(), 1u);
    EXPECT_EQ(dialogs_->calls().front().notifyKind, 2);
    EXPECT_TRUE(dialogs_->calls().front().text.contains(QStringLiteral("FWARRANTYNAME")))
        << dialogs_->calls().front().text.toStdString();
    // The failure abandons the reading, and that is the one error counted below.
    EXPECT_FALSE(main_->trReading().active());
    expectCounters(1, 1, 0, 1);

    // Other tests of the suite use this table, so it gets its column name back.
    sql(QStringLiteral("alter table TWARRANTY alter FNAME_OLD to FWARRANTYNAME"));
    sql(QStringLiteral("delete from TUNITS"));
    sql(QStringLiteral("delete from TWARRANTY"));
}

// Adds one own organisation in group 0 and one partner in group 2. DefMyOrg is set to 0, so
// LoadRequisites has to find the own organisation itself. AppParam is shared by the whole program,
// so its old value is put back afterwards.
class Requisites : public Gate {
protected:
    void SetUp() override
    {
        // Comes first, since sql() needs the connection that Gate opens.
        Gate::SetUp();
        savedDefMyOrg_ = AppParam.DefMyOrg;
        AppParam.DefMyOrg = 0;
        sql(QStringLiteral("insert into TPERSON values (10, 0, 'ООО Велмар')"));
        sql(QStringLiteral("insert into TPERSON values (20, 2, 'Покупатель')"));
    }
    void TearDown() override
    {
        AppParam.DefMyOrg = savedDefMyOrg_;
        // The queries belong to main_, so they are closed before Gate::TearDown destroys it, and
        // the rows are deleted while the connection is still there.
        main_->qryMyOrg().close();
        main_->qryParner().close();
        sql(QStringLiteral("delete from TPERSON"));
        Gate::TearDown();
    }
    // Gives an empty name both for a closed query and for one without a row. A test that must tell
    // these apart asks isOpen() and eof() itself.
    QString name(db::Query &q)
    {
        return q.isOpen() && !q.eof() ? q.value(QStringLiteral("VNAME")).toString() : QString();
    }

    std::int32_t savedDefMyOrg_ = 0;
};

TEST_F(Requisites, OwnOrganisationIsFoundWhenThereIsExactlyOne)
{
    EXPECT_TRUE(LoadRequisites(20));
    // Group 0 holds only id 10, so it is taken and also stored as the default.
    EXPECT_EQ(AppParam.DefMyOrg, 10);
    EXPECT_EQ(name(main_->qryMyOrg()), QStringLiteral("ООО Велмар"));
    EXPECT_EQ(name(main_->qryParner()), QStringLiteral("Покупатель"));
}

TEST_F(Requisites, TwoOwnOrganisationsAskForTheDefault)
{
    sql(QStringLiteral("insert into TPERSON values (11, 0, 'ИП Второй')"));
    dialogs_->answerMessage(Button::Ok);
    // With ids 10 and 11 in group 0 there is no single choice. The user is told, but the call
    // still succeeds and the partner is loaded.
    EXPECT_TRUE(LoadRequisites(20));
    ASSERT_EQ(dialogs_->calls().size(), 1u);
    EXPECT_EQ(dialogs_->calls().front().caption, QStringLiteral("Чтение реквизитов"));
    EXPECT_EQ(dialogs_->calls().front().text,
              QStringLiteral("Не установлена \"Моя организация по умолчанию\""));
    EXPECT_EQ(dialogs_->calls().front().icon, widgets::Icon::Error);
    EXPECT_EQ(AppParam.DefMyOrg, 0);
    EXPECT_TRUE(main_->qryMyOrg().isOpen());
    EXPECT_TRUE(main_->qryMyOrg().eof()); // id 0 has no requisites
    EXPECT_EQ(name(main_->qryParner()), QStringLiteral("Покупатель"));
}

TEST_F(Requisites, NoPartnerLooksNothingUp)
{
    // Without a partner the search is skipped, so DefMyOrg stays 0 although group 0 holds exactly
    // one person. The query for the own organisation is opened all the same, with id 0.
    EXPECT_TRUE(LoadRequisites(0));
    EXPECT_EQ(AppParam.DefMyOrg, 0);
    EXPECT_TRUE(main_->qryMyOrg().isOpen());
    EXPECT_EQ(main_->qryMyOrg().param(QStringLiteral("VIN_ID")).toInt(), 0);
    EXPECT_FALSE(main_->qryParner().isOpen());
}

TEST_F(Requisites, AFailingLookUpIsReportedAndTheRequisitesStillOpen)
{
    const auto saved = AppParam.ShowDelPerson;
    AppParam.ShowDelPerson = 9; // PPERSON_GETPERSON refuses
    dialogs_->answerNotify(Button::Ok);
    const bool ok = LoadRequisites(20);
    // Restored before the first ASSERT, which would leave the test at once on failure and carry
    // the 9 into later tests.
    AppParam.ShowDelPerson = saved;
    ASSERT_EQ(dialogs_->calls().size(), 1u);
    EXPECT_EQ(dialogs_->calls().front().notifyKind, 2);
    EXPECT_EQ(ExtractReason(dialogs_->calls().front().text), QStringLiteral("Справочник недоступен"));
    EXPECT_TRUE(ok);
    EXPECT_EQ(name(main_->qryParner()), QStringLiteral("Покупатель"));
    // The failed search took one start and ended as the one error; the requisites then needed a
    // second start.
    expectCounters(2, 2, 0, 1);
}

} // namespace
