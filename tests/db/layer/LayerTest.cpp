// The database layer against the private server: one scratch database for the suite.
#include "database/Database.h"
#include "database/Query.h"
#include "database/Transaction.h"
#include "tests/support/TestServer.h"
#include "tests/support/QtPrinters.h"

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

using namespace velmar::db;

namespace {

// Each statement sees what is committed at that moment; rec_version reads the last committed
// version of a row instead of stumbling over another transaction's pending change. "read" makes
// the transaction read-only.
const QStringList kReading{"read_committed", "rec_version", "nowait", "read"};
// As kReading but allowed to write. With nowait a row held by someone else fails at once instead
// of blocking the test.
const QStringList kWriting{"read_committed", "rec_version", "nowait"};
// Firebird's snapshot isolation: the transaction keeps seeing the data as it was when it started.
const QStringList kSnapshot{"concurrency", "nowait", "read"};

// The code DbError must carry when a procedure raises an exception of its own; compared in
// PsqlExceptionTextReachesTheCallerIntact.
constexpr long kIscExcept = 335544517L;

// All tests share one connection and one database, and committed rows stay for the tests after
// them. Each test therefore keeps to its own FID values: 1, 2 and 10 in TTYPES, 1, 50, 51, 100 and
// 101 in TITEMS. RoundTripsEveryType also expects exactly two rows in TTYPES, so no other test may
// commit one there.
class Layer : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The raw pointer takes over ownership and TearDownTestSuite deletes it. path_ is kept for
        // tests that open a second connection to the same file.
        db_ = velmar::test::createEmptyDatabase(&path_).release();
        Transaction tr(*db_);
        tr.setParams(kWriting);
        // PADD has no suspend and is run with EXECUTE PROCEDURE; PROWS suspends once per row and
        // is selected from. PREFUSE puts the reason between two markers, so a text cut at either
        // end shows up.
        const char *ddl[] = {
            "create table TTYPES (FID integer not null primary key, FSMALL smallint, FINT integer, FBIG "
            "bigint,"
            " FNUM numeric(15,4), FQTY numeric(15,3), FDEC decimal(18,2), FFLOAT float, FDOUBLE double "
            "precision,"
            " FDATE date, FTIME time, FSTAMP timestamp, FCHAR char(10), FVARCHAR varchar(40),"
            " FBLOB blob sub_type text, FBOOL boolean)",
            "create table TITEMS (FID integer not null primary key, FNAME varchar(40))",
            "create exception EREFUSE 'refused'",
            "create procedure PADD (VIN_A integer, VIN_B numeric(15,4))\n"
            "returns (VOUT_SUM numeric(15,4), VOUT_TEXT varchar(40))\nas\nbegin\n"
            "  VOUT_SUM = :VIN_A + :VIN_B;\n  VOUT_TEXT = 'Сумма ' || VOUT_SUM;\nend",
            "create procedure PROWS (VIN_COUNT integer) returns (VID integer, VNAME varchar(20))\nas\n"
            "declare i integer = 0;\nbegin\n  while (i < VIN_COUNT) do\n  begin\n    i = i + 1;\n    VID = "
            "i;\n"
            "    VNAME = 'Строка ' || i;\n    suspend;\n  end\nend",
            "create procedure PREFUSE (VIN_REASON varchar(100))\nas\nbegin\n"
            "  exception EREFUSE 'prefix [[' || VIN_REASON || ']] suffix';\nend",
        };
        // One transaction object is started again for each statement. Committing in between makes
        // EREFUSE available before PREFUSE, which raises it, is created.
        for (const char *sql : ddl) {
            tr.start();
            Query q(*db_, tr);
            // The procedure texts contain Cyrillic, so the bytes must be read as UTF-8.
            q.setSql(QString::fromUtf8(sql));
            q.execute();
            tr.commit();
        }
    }
    static void TearDownTestSuite()
    {
        delete db_;
        db_ = nullptr;
    }

    // Runs one statement in a transaction of its own and commits.
    static void exec(Database &db, const QString &sql, const QList<std::pair<QString, Value>> &params = {})
    {
        // If execute() throws, commit() is not reached and the destructor rolls back, so a failed
        // exec leaves no row behind.
        Transaction tr(db);
        tr.setParams(kWriting);
        tr.start();
        Query q(db, tr);
        q.setSql(sql);
        for (const auto &[name, value] : params)
            q.setParam(name, value);
        q.execute();
        tr.commit();
    }
    // Gives the first column of the first row, or a null Value when there is no row. Its own
    // transaction sees just what is committed, so it shows whether another transaction's work
    // really reached the database. Nothing is written, so ending by destruction is enough.
    static Value scalar(Database &db, const QString &sql)
    {
        Transaction tr(db);
        tr.setParams(kReading);
        tr.start();
        Query q(db, tr);
        q.setSql(sql);
        q.open();
        return q.eof() ? Value() : q.value(0);
    }

    static Database *db_;
    static QString path_;
};

Database *Layer::db_ = nullptr;
QString Layer::path_;

TEST_F(Layer, RoundTripsEveryType)
{
    // A leap day with milliseconds, so that both the calendar and the fraction of a second are
    // tried.
    const QDateTime stamp(QDate(2024, 2, 29), QTime(23, 59, 58, 765));
    const QString cyrillic = QStringLiteral("Щётка зубная «Ёж» №5");
    const QString blob = QStringLiteral("Длинный текст\nв две строки: ") + QString(5000, QChar(u'Ж'));
    // There is no column list, so the values must follow the column order of TTYPES. Many sit at
    // an edge: the smallest SMALLINT, the largest INTEGER, a BIGINT one above its minimum, and the
    // day before 17 November 1858, from which Firebird counts days, so that the stored number is
    // negative.
    exec(*db_,
         "insert into TTYPES values (:ID, :SMALL, :INT, :BIG, :NUM, :QTY, :DEC, :FLT, :DBL, :DAT, :TIM, "
         ":STAMP,"
         " :CHR, :VCHR, :BLB, :BOOL)",
         {{"ID", 1},
          {"SMALL", -32768},
          {"INT", 2147483647},
          {"BIG", std::int64_t(-9223372036854775807LL)},
          {"NUM", Money::fromUnits(-1234567891)}, // -123456.7891
          {"QTY", 1.2345},                        // a double rounds half away from zero to the scale
          {"DEC", Decimal{99999999999999999LL, -2}},
          {"FLT", 0.1},
          {"DBL", 1.0 / 3.0},
          {"DAT", QDate(1858, 11, 16)},
          {"TIM", QTime(12, 34, 56, 789)},
          {"STAMP", stamp},
          {"CHR", QStringLiteral("Ёлка")},
          {"VCHR", cyrillic},
          {"BLB", blob},
          {"BOOL", true}});
    // Sets FID alone, so the other columns of this row come back null.
    exec(*db_, "insert into TTYPES (FID) values (:ID)", {{"ID", 2}});

    Transaction tr(*db_);
    tr.setParams(kReading);
    tr.start();
    Query q(*db_, tr);
    q.setSql("select * from TTYPES order by FID");
    const ResultSet rs = q.fetchAll();
    ASSERT_EQ(rs.rows.size(), 2u);
    const auto &row = rs.rows[0];
    // Finds a column by name. The lookup of "fdec" below shows that case does not matter.
    auto col = [&](const char *name) { return row[std::size_t(rs.column(name))]; };
    EXPECT_EQ(col("FSMALL"), Value(-32768));
    EXPECT_EQ(col("FINT"), Value(2147483647));
    EXPECT_EQ(col("FBIG"), Value(std::int64_t(-9223372036854775807LL)));
    // A NUMERIC arrives as an integer and a power of ten: -1234567891 with -4 is -123456.7891.
    // Money counts in the same ten-thousandths, so the next line expects the same integer.
    EXPECT_EQ(col("FNUM"), Value(Decimal{-1234567891, -4}));
    EXPECT_EQ(col("FNUM").toMoney(), Money::fromUnits(-1234567891));
    // 1.2345 in a column with three decimals lies halfway between 1.234 and 1.235 and is stored as
    // 1235 thousandths.
    EXPECT_EQ(col("FQTY"), Value(Decimal{1235, -3}));
    EXPECT_EQ(col("fdec").toString(), "999999999999999.99");
    // Widening the stored single-precision number directly would give about 0.10000000149, so this
    // asks the layer to return a value that equals 0.1.
    EXPECT_EQ(col("FFLOAT"), Value(0.1));
    EXPECT_EQ(col("FDOUBLE"), Value(1.0 / 3.0));
    EXPECT_EQ(col("FDATE"), Value(QDate(1858, 11, 16)));
    EXPECT_EQ(col("FTIME"), Value(QTime(12, 34, 56, 789)));
    EXPECT_EQ(col("FSTAMP"), Value(stamp));
    EXPECT_EQ(col("FCHAR"), Value(QStringLiteral("Ёлка"))); // CHAR padding trimmed
    EXPECT_EQ(col("FVARCHAR"), Value(cyrillic));
    EXPECT_EQ(col("FBLOB"), Value(blob));
    EXPECT_EQ(col("FBOOL"), Value(true));
    // Starts at 1 because column 0 is FID, the one value the second row has.
    for (std::size_t i = 1; i < rs.rows[1].size(); ++i)
        EXPECT_TRUE(rs.rows[1][i].isNull()) << rs.columns[qsizetype(i)].toStdString();

    // The server stored the Cyrillic as WIN1251 characters, not as UTF-8 bytes.
    EXPECT_EQ(scalar(*db_, "select char_length(FVARCHAR) from TTYPES where FID = 1").toInt(),
              cyrillic.size());
    // Here the server does the comparing, so the literal in the statement and the stored text must
    // agree in its own character set.
    EXPECT_EQ(scalar(*db_, "select FID from TTYPES where FVARCHAR starting with 'Щётка'").toInt(), 1);
}

// Each value must be refused with ConversionError before a row is stored, never rounded, cut or
// replaced to make it fit.
TEST_F(Layer, RefusesValuesThatDoNotFitExactly)
{
    Transaction tr(*db_);
    tr.setParams(kWriting);
    tr.start();
    Query q(*db_, tr);
    q.setSql(
        "insert into TTYPES (FID, FSMALL, FDEC, FINT, FVARCHAR, FCHAR) values (:ID, :S, :D, :I, :V, :C)");
    q.setParam("ID", 10);
    struct Case {
        // `param` is the parameter to set, `mentions` the text the error must contain: the
        // parameter's name, or the character that cannot be stored.
        const char *param;
        Value value;
        const char *mentions;
    };
    // 40000 is above the SMALLINT limit of 32767, and 12.3456 and "1.005" have more than two
    // decimals. Unlike the double in RoundTripsEveryType, exact values are not rounded. 41
    // characters do not fit VARCHAR(40). WIN1251 has the euro sign, so in the last case the error
    // must name the emoji.
    const Case cases[] = {
        {"S", 40000, "S"},
        {"D", Money::fromUnits(123456), "D"}, // 12.3456 into two decimals
        {"D", QStringLiteral("1.005"), "D"},
        {"I", QStringLiteral("12abc"), "I"},
        {"I", QDate(2024, 1, 1), "I"},
        {"V", QStringLiteral("Цена 100 ₸"), "₸"}, // tenge is not in WIN1251
        {"V", QString(41, u'ж'), "V"},
        {"C", QStringLiteral("€ ok, but 🙂 not"), "🙂"},
    };
    for (const Case &c : cases) {
        // Without this the bad value of the previous case would stay set and could cause the
        // refusal in place of the one under test.
        q.clearParams();
        q.setParam("ID", 10);
        q.setParam(c.param, c.value);
        try {
            q.execute();
            ADD_FAILURE() << "accepted " << c.value.toString().toStdString();
        } catch (const ConversionError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.mentions))) << e.message().toStdString();
        }
    }
    // Commits on purpose: a row that slipped through would then be visible to the count below,
    // which runs in another transaction.
    tr.commit();
    EXPECT_EQ(scalar(*db_, "select count(*) from TTYPES where FID = 10").toInt(), 0);
}

TEST_F(Layer, Utf8ConnectionToAWin1251Database)
{
    // On this connection the text travels as UTF-8 and the server converts it to the database's
    // WIN1251, whereas db_ exchanges WIN1251 itself.
    auto utf8 = velmar::test::connectTo(path_, velmar::test::sysdbaParams("UTF8"));
    const QString name = QStringLiteral("Ёжик «в тумане» №7");
    exec(*utf8, "insert into TITEMS values (:ID, :NAME)", {{"ID", 50}, {"NAME", name}});
    EXPECT_EQ(scalar(*db_, "select FNAME from TITEMS where FID = 50"),
              Value(name)); // read back through WIN1251
    // A CHAR(30) in UTF-8 takes up to four bytes per character and is padded, so the layer must
    // trim it to the right characters.
    EXPECT_EQ(scalar(*utf8, "select cast(FNAME as char(30)) from TITEMS where FID = 50"), Value(name));
    try {
        exec(*utf8, "insert into TITEMS values (51, :NAME)", {{"NAME", QStringLiteral("Цена 100 ₸")}});
        ADD_FAILURE() << "the server took a character WIN1251 cannot hold";
    } catch (const ConversionError &e) {
        // The word comes from the server's own message, so its refusal also has to reach the
        // caller as ConversionError, like the ones found on the client's side.
        EXPECT_TRUE(e.message().contains("transliterate")) << e.what();
    }
}

TEST_F(Layer, NamedParametersAgainstTheServer)
{
    Transaction tr(*db_);
    tr.setParams(kReading);
    tr.start();
    Query q(*db_, tr);
    // :A occurs four times in two spellings and counts as one parameter. The names in the quoted
    // literal and in both comments are not parameters. The -- comment ends with its list entry, so
    // the entries have to be joined by line breaks or the cast of :B would be lost.
    q.setSql(QStringList{"select cast(:A as integer) as X, ':NOT_A_PARAM' as LIT, \"RDB$RELATION_ID\" * 0 + "
                         "cast(:a as integer) as Y, -- :C",
                         "  cast(:B as varchar(10)) || '::' as Z /* :D, ':E' */",
                         "from RDB$DATABASE where RDB$RELATION_ID + :A > 0 and (RDB$RELATION_ID<>:A", ")"});
    // Names come in the order of first appearance and in the spelling used there.
    EXPECT_EQ(q.paramNames(), (QStringList{"A", "B"}));
    // setParam ignores case and accepts a leading colon, as the next line shows.
    q.setParam("a", 7);
    q.setParam(":B", "Да");
    q.open();
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.value("X").toInt(), 7);
    EXPECT_EQ(q.value("LIT").toString(), ":NOT_A_PARAM");
    EXPECT_EQ(q.value("y").toInt(), 7);
    EXPECT_EQ(q.value("Z").toString(), "Да::");
    q.next();
    EXPECT_TRUE(q.eof());
    // C stands just in a comment of the statement, so setting it is a usage error.
    EXPECT_THROW(q.setParam("C", 1), UsageError);
    EXPECT_THROW(q.value("X"), UsageError); // no current row

    // Without the parameter check the text reaches the server as written.
    q.setParamCheck(false);
    q.setSql("select 1 from RDB$DATABASE where 1 = :X");
    EXPECT_TRUE(q.paramNames().isEmpty());
    // Firebird itself knows only ? as a placeholder, so the colon is a syntax error there and the
    // refusal is a DbError from the server.
    EXPECT_THROW(q.open(), DbError);
}

TEST_F(Layer, ExecuteProcedureReturnsOutputsByName)
{
    Transaction tr(*db_);
    tr.setParams(kWriting);
    tr.start();
    Statement st(*db_, tr);
    st.setSql("execute procedure PADD(:VIN_A, :VIN_B)");
    st.setParam("VIN_A", 2);
    st.setParam("VIN_B", Money::fromUnits(5)); // 0.0005
    st.execute();
    // 2 + 0.0005 = 2.0005, which is 20005 units. The outputs are read straight after execute(),
    // with no cursor to open.
    EXPECT_EQ(st.value("VOUT_SUM").toMoney(), Money::fromUnits(20005));
    EXPECT_EQ(st.value("VOUT_TEXT").toString(), "Сумма 2.0005");
    tr.commit();
}

TEST_F(Layer, SelectableProcedureWithManyRows)
{
    Transaction tr(*db_);
    tr.setParams(kReading);
    tr.start();
    Query q(*db_, tr);
    q.setSql("select * from PROWS(:VIN_COUNT) order by VID desc");
    q.setParam("VIN_COUNT", 20000);
    // fetchAll opens the query, reads to the end and closes it again, as the isOpen check below
    // confirms.
    const ResultSet rs = q.fetchAll();
    ASSERT_EQ(rs.rows.size(), 20000u);
    EXPECT_EQ(rs.columns, (QStringList{"VID", "VNAME"}));
    // Sorted downwards, so the first row is number 20000 and the last is number 1.
    EXPECT_EQ(rs.rows.front()[0].toInt(), 20000);
    EXPECT_EQ(rs.rows.back()[1].toString(), "Строка 1");
    EXPECT_FALSE(q.isOpen());

    // The same through the cursor, row by row.
    q.setSql("select VID from PROWS(:N)");
    q.setParam("N", 1000);
    int count = 0;
    std::int64_t sum = 0;
    for (q.open(); !q.eof(); q.next()) {
        ++count;
        sum += q.value(0).toInt64();
    }
    EXPECT_EQ(count, 1000);
    // 1 + 2 + ... + 1000 = 1000 * 1001 / 2 = 500500; a skipped or repeated row would change the
    // sum.
    EXPECT_EQ(sum, 500500);

    // Row by row into the caller's own storage: the values can be moved out.
    q.setSql("select VID, VNAME from PROWS(:N)");
    q.setParam("N", 300);
    std::vector<QString> names;
    q.fetchEach([&](std::vector<Value> &row) {
        ASSERT_EQ(row.size(), 2u);
        // `names` holds the rows before this one, so the first row is checked against 0 + 1.
        EXPECT_EQ(row[0].toInt(), int(names.size()) + 1);
        names.push_back(row[1].toString());
        // Overwrites a value in the row handed over; the rows after it must still arrive whole.
        row[1] = Value();
    });
    ASSERT_EQ(names.size(), 300u);
    EXPECT_EQ(names.back(), "Строка 300");
    EXPECT_FALSE(q.isOpen());

    // A callback that throws leaves the query closed, and it runs again.
    int seen = 0;
    // Throws on the fifth of 300 rows, with the cursor still open. The exception must reach the
    // caller unchanged.
    EXPECT_THROW(q.fetchEach([&](std::vector<Value> &) {
        if (++seen == 5)
            throw std::runtime_error("stop");
    }),
                 std::runtime_error);
    EXPECT_EQ(seen, 5);
    EXPECT_FALSE(q.isOpen());
    // N is still 300 from above: neither the exception nor closing the query clears its
    // parameters.
    EXPECT_EQ(q.fetchAll().rows.size(), 300u);
}

TEST_F(Layer, PsqlExceptionTextReachesTheCallerIntact)
{
    Transaction tr(*db_);
    tr.setParams(kWriting);
    tr.start();
    Statement st(*db_, tr);
    st.setSql("execute procedure PREFUSE(:VIN_REASON)");
    st.setParam("VIN_REASON", QStringLiteral("Недостаточно товара «Мыло»"));
    try {
        st.execute();
        FAIL() << "no exception";
    } catch (const LockConflictError &) {
        // A refusal by a procedure must not look like a lock conflict, which a caller may answer
        // by trying again. It is caught first so that it cannot pass as a plain DbError.
        FAIL() << "wrong type";
    } catch (const DbError &e) {
        // Both markers must be there, so the text was neither cut nor garbled on its way through
        // the server's message.
        EXPECT_TRUE(e.message().contains(QStringLiteral("prefix [[Недостаточно товара «Мыло»]] suffix")))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("EREFUSE")) << e.message().toStdString();
        EXPECT_EQ(e.code(), kIscExcept);
    }
    EXPECT_TRUE(tr.active()); // a refusal leaves the transaction to its owner
    tr.rollback();
}

TEST_F(Layer, StatementCacheReusesPreparedStatements)
{
    Transaction tr(*db_);
    tr.setParams(kReading);
    tr.start();
    const QString sql = "select VID from PROWS(:N)";
    Query a(*db_, tr);
    a.setSql(sql);
    a.setParam("N", 3);
    a.fetchAll();
    // Taken after the first run and compared as a difference, because an earlier test on this
    // shared connection may already have prepared the same text.
    const int afterFirst = db_->prepareCount();
    // Each Query is new but has the same text, so it reuses the prepared statement and changes
    // just the parameter. The first round asks for 0 rows and must give an empty result.
    for (int i = 0; i < 5; ++i) {
        Query again(*db_, tr);
        again.setSql(sql);
        again.setParam("N", i);
        EXPECT_EQ(again.fetchAll().rows.size(), std::size_t(i));
    }
    EXPECT_EQ(db_->prepareCount(), afterFirst);

    // Two cursors of the same text at once: the second gets a statement of its own.
    Query b(*db_, tr);
    a.setSql(sql);
    a.setParam("N", 3);
    b.setSql(sql);
    b.setParam("N", 5);
    a.open();
    b.open();
    // While the cursor of `a` is open its statement is in use, so `b` needs one more. That is the
    // only new preparation.
    EXPECT_EQ(db_->prepareCount(), afterFirst + 1);
    int rowsA = 0, rowsB = 0;
    // Reads the two cursors in turn: three rows from each, then the remaining two of `b`. Values
    // would get mixed if both shared one statement.
    while (!a.eof() || !b.eof()) {
        if (!a.eof()) {
            EXPECT_EQ(a.value(0).toInt(), ++rowsA);
            a.next();
        }
        if (!b.eof()) {
            EXPECT_EQ(b.value(0).toInt(), ++rowsB);
            b.next();
        }
    }
    EXPECT_EQ(rowsA, 3);
    EXPECT_EQ(rowsB, 5);
    a.setParam("N", 1);
    a.fetchAll();
    // Running `a` again needs no third statement.
    EXPECT_EQ(db_->prepareCount(), afterFirst + 1);
}

TEST_F(Layer, ThreeTransactionsOnOneConnection)
{
    exec(*db_, "insert into TITEMS values (1, 'old')");
    // A second connection, so that the changes and the lock come from outside db_.
    auto other = velmar::test::connectTo(path_, velmar::test::sysdbaParams());

    Transaction reading(*db_), writing(*db_), snapshot(*db_);
    reading.setParams(kReading);
    writing.setParams(kWriting);
    snapshot.setParams(kSnapshot);
    reading.start();
    writing.start();
    // Must start before the update below, because the snapshot fixes its view at the start.
    snapshot.start();
    Query qr(*db_, reading), qs(*db_, snapshot);
    qr.setSql("select FNAME from TITEMS where FID = 1");
    qs.setSql("select FNAME from TITEMS where FID = 1");
    qs.open();
    EXPECT_EQ(qs.value(0).toString(), "old");

    exec(*other, "update TITEMS set FNAME = 'new' where FID = 1");
    // Opening again runs the statement anew inside the same transaction; the outcome depends on
    // the isolation alone.
    qr.open();
    EXPECT_EQ(qr.value(0).toString(), "new"); // read_committed sees the committed change
    qs.open();
    EXPECT_EQ(qs.value(0).toString(), "old"); // the snapshot keeps its view

    // Another connection holds the row: "nowait" fails at once with a lock conflict.
    Transaction holder(*other);
    holder.setParams(kWriting);
    holder.start();
    Query hold(*other, holder);
    hold.setSql("update TITEMS set FNAME = 'held' where FID = 1");
    hold.execute();
    Query w(*db_, writing);
    w.setSql("update TITEMS set FNAME = :N where FID = 1");
    w.setParam("N", "mine");
    EXPECT_THROW(w.execute(), LockConflictError);
    // A lock conflict does not end the transaction. Once the holder has rolled back, the same
    // query runs again in it with its parameter still set.
    EXPECT_TRUE(writing.active());
    holder.rollback();
    w.execute();
    EXPECT_EQ(w.rowsAffected(), 1);
    writing.commit();
    EXPECT_FALSE(writing.active());
    // Committing one transaction leaves the other two on the connection running.
    EXPECT_TRUE(reading.active());
    EXPECT_TRUE(snapshot.active());
    qr.open();
    EXPECT_EQ(qr.value(0).toString(), "mine");
}

TEST_F(Layer, IdleTimerCommitsAndDestructionRollsBack)
{
    {
        // Leaves its scope without commit or rollback; the destructor must undo the insert.
        Transaction abandoned(*db_);
        abandoned.setParams(kWriting);
        abandoned.start();
        Query q(*db_, abandoned);
        q.setSql("insert into TITEMS values (100, 'abandoned')");
        q.execute();
    }
    EXPECT_EQ(scalar(*db_, "select count(*) from TITEMS where FID = 100").toInt(), 0);

    Transaction tr(*db_);
    tr.setParams(kWriting);
    // 150 milliseconds without use end the transaction, and what it wrote is committed, unlike on
    // destruction.
    tr.setIdleTimer(150);
    tr.start();
    Query q(*db_, tr);
    q.setSql("insert into TITEMS values (:ID, 'idle')");
    q.setParam("ID", 101);
    q.execute();
    q.setSql("select count(*) from TITEMS");
    q.open(); // an open query does not keep the transaction alive past its timer

    QEventLoop loop;
    bool ended = false;
    // With the loop as context the connection ends together with the loop, and the lambda refers
    // to locals of this test.
    QObject::connect(&tr, &Transaction::idleEnded, &loop, [&] {
        ended = true;
        loop.quit();
    });
    // A limit of ten seconds: if idleEnded does not come, the loop still quits, `ended` stays
    // false and the test fails instead of hanging.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_TRUE(ended);
    EXPECT_FALSE(tr.active());
    EXPECT_FALSE(q.isOpen());
    // Read in another transaction, so the row is there just because the timer committed it.
    EXPECT_EQ(scalar(*db_, "select FNAME from TITEMS where FID = 101").toString(), "idle");
}

TEST_F(Layer, UsageErrorsNameWhatIsWrong)
{
    Transaction tr(*db_);
    tr.setParams({"read_committed", "no_such_thing"});
    try {
        // The parameter list is checked when the transaction starts, not in setParams. After the
        // refusal the same object takes a new list and starts normally.
        tr.start();
        FAIL() << "accepted";
    } catch (const UsageError &e) {
        EXPECT_TRUE(e.message().contains("no_such_thing"));
    }
    tr.setParams({"concurrency", "wait", "lock_timeout=2", "write"});
    tr.start();
    Query q(*db_, tr);
    q.setSql("select 1 as ONE from RDB$DATABASE");
    q.open();
    EXPECT_THROW(q.value("TWO"), UsageError);
    // Starting an active transaction is an error, not a silent restart that would drop or commit
    // its work.
    EXPECT_THROW(tr.start(), UsageError);
    tr.commit();
    EXPECT_THROW(q.open(), UsageError); // no active transaction
}

} // namespace
