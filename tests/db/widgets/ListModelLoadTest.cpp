// The list model filled straight from a query on the private server.
#include "database/Database.h"
#include "database/Errors.h"
#include "database/Query.h"
#include "database/Transaction.h"
#include "tests/support/TestServer.h"
#include "widgets/ListModel.h"

#include <QSignalSpy>

#include <algorithm>

#include <gtest/gtest.h>

using namespace velmar;
using db::Money;
using db::Value;
using widgets::FieldType;
using widgets::TListModel;

namespace {

// One load is checked from end to end: matching by column name, conversion by field type, a
// calculated field, totals, a query that is already open, and a column that cannot be converted.
// The steps share one model and one query, so each part starts with the rows the previous one
// left.
TEST(ListModelLoad, ReadsEveryRowByColumnNameAndClosesTheQuery)
{
    auto database = test::createEmptyDatabase();
    // FEXTRA has no field in the model, and the model's FNOCOLUMN has no column here, so both
    // kinds of mismatch occur in one load.
    test::execute(*database, "create table TGOODS (FID integer not null primary key, FNAME varchar(40),"
                             " FPRICE numeric(18,4), FQTY numeric(15,3), FDATE date, FSTAMP timestamp,"
                             " FPRINT smallint, FEXTRA integer)");
    test::execute(*database, "insert into TGOODS values (1, 'Молоко 1л', 45.5, 1234.567, '2024-02-29',"
                             " '2024-02-29 13:14:15.678', 1, 7)");
    // The empty string here and the null in the next row must stay distinguishable after loading.
    test::execute(*database, "insert into TGOODS (FID, FNAME) values (2, '')");
    // With four decimals, -0.0001 is the smallest negative amount, -1 unit, so any rounding on the
    // way through a double would show in the sum.
    test::execute(*database, "insert into TGOODS (FID, FNAME, FPRICE, FQTY) values (3, null, -0.0001, -2)");

    TListModel model;
    model.setFields({
        {"FID", FieldType::Int64, {}},
        {"FNAME", FieldType::Text, {}},
        {"FPRICE", FieldType::Money, {}},
        {"FQTY", FieldType::Double, {}},
        {"FDATE", FieldType::Date, {}},
        {"FSTAMP", FieldType::DateTime, {}},
        {"FPRINT", FieldType::Bool, {}},
        {"FNOCOLUMN", FieldType::Integer, {}},
        {"FSUM", FieldType::Money,
         [](const TListModel &m, int row) {
             // The formula reads its inputs back through the model by field name, so it depends on
             // FPRICE and FQTY being fields of the same row.
             return Value(m.value(row, "FPRICE").toMoney().times(m.value(row, "FQTY").toDouble()));
         }},
    });
    // This row must vanish: load replaces the contents, and the count of 3 below would otherwise
    // be 4.
    model.append({{"FID", 99}});

    db::Transaction tr(*database);
    tr.setParams({"read_committed", "rec_version", "nowait", "read"});
    tr.start();
    db::Query q(*database, tr);
    // The columns come in reverse order and in lower case. The server folds unquoted names to
    // upper case, so only matching by name, not by position, puts each value in its field.
    q.setSql("select fextra, fprint, fstamp, fdate, fqty, fprice, fname, fid from TGOODS order by FID");
    // Attached after setFields and append, so that the one reset counted is the one from load.
    QSignalSpy reset(&model, &TListModel::modelReset);
    model.load(q);
    EXPECT_FALSE(q.isOpen());
    EXPECT_EQ(reset.count(), 1);
    ASSERT_EQ(model.rowCount(), 3);

    EXPECT_EQ(model.value(0, "FID"), Value(1));
    EXPECT_EQ(model.value(0, "FNAME"), Value("Молоко 1л"));
    EXPECT_EQ(model.value(0, "FPRICE"), Value(Money::fromUnits(455000)));
    EXPECT_EQ(model.value(0, "FQTY"), Value(1234.567));
    EXPECT_EQ(model.value(0, "FDATE"), Value(QDate(2024, 2, 29)));
    EXPECT_EQ(model.value(0, "FSTAMP"), Value(QDateTime(QDate(2024, 2, 29), QTime(13, 14, 15, 678))));
    EXPECT_EQ(model.value(0, "FPRINT"), Value(1));
    EXPECT_TRUE(model.value(0, "FNOCOLUMN").isNull());
    // 45.5 times 1234.567 is 56172.7985, which is 561727985 units of 0.0001.
    EXPECT_EQ(model.value(0, "FSUM"), Value(Money::fromUnits(561727985)));

    EXPECT_EQ(model.value(1, "FNAME"), Value("")); // empty, not null
    EXPECT_TRUE(model.value(1, "FPRICE").isNull());
    EXPECT_TRUE(model.value(2, "FNAME").isNull());
    // Nulls add nothing to a total: 455000 units, a null and -1 unit give 454999.
    EXPECT_EQ(model.sum("FPRICE"), Money::fromUnits(454999));
    EXPECT_DOUBLE_EQ(model.sumDouble("FQTY"), 1232.567);

    // Already open: read from where it stands.
    q.setSql("select FID from TGOODS where FID > :F order by FID");
    // The bound value leaves the rows with FID 2 and 3, so a load that added to the old rows would
    // give 5 instead of 2.
    q.setParam("F", 1);
    q.open();
    model.load(q);
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.value(1, "FID"), Value(3));
    // The query no longer selects FNAME, so the field is null as for any column that is absent.
    EXPECT_TRUE(model.value(1, "FNAME").isNull());

    // A column that does not fit its field: the rows read before stay, the query is closed.
    q.setSql("select FNAME as FID from TGOODS");
    // The text of a goods name cannot become an Int64. The two rows checked afterwards are those
    // of the previous load.
    EXPECT_THROW(model.load(q), db::ConversionError);
    EXPECT_FALSE(q.isOpen());
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.value(0, "FID"), Value(2));
}

// A list read in steps: every row once, in the query's order, whatever the
// steps and whatever changed in place meanwhile; the query stays open until
// its last row; a transaction that ends under it stops the loading and says so.
TEST(ListModelLoad, InStepsReadsEveryRowOnceInOrder)
{
    constexpr int kRows = 1000;
    auto database = test::createEmptyDatabase();
    test::execute(*database, "create table TSTEPS (FID integer not null primary key, FNAME varchar(20))");
    // The counter goes up before the insert, so the ids run from 1 to 1000 without a gap.
    test::execute(*database, QStringLiteral("execute block as declare i integer = 0; begin"
                                            " while (i < %1) do begin i = i + 1;"
                                            " insert into TSTEPS values (:i, 'row ' || :i); end end")
                                 .arg(kRows));
    db::Transaction tr(*database);
    tr.setParams(db::readingParams());
    tr.start();
    db::Query q(*database, tr);

    TListModel model;
    model.setFields({{"FID", FieldType::Integer, {}}, {"FNAME", FieldType::Text, {}}});
    // The pairs cover a short last step (7 rows, nine steps of 100, then 93), single rows, one row
    // left for a step of 3, a first portion that is exactly the whole table, and one larger than
    // the table.
    const struct {
        int first, step;
    } cases[] = {{7, 100}, {1, 1}, {kRows - 1, 3}, {kRows, 5}, {5000, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "first " << c.first << ", step " << c.step);
        q.setSql("select FID, FNAME from TSTEPS order by FID desc");
        QSignalSpy reset(&model, &TListModel::modelReset);
        QSignalSpy inserted(&model, &TListModel::rowsInserted);
        model.loadFirst(q, c.first);
        EXPECT_EQ(reset.count(), 1);
        EXPECT_EQ(model.rowCount(), std::min(c.first, kRows));
        // With a first portion of exactly 1000 the model must already know that nothing follows,
        // although it was never refused a row.
        EXPECT_EQ(model.loadingMore(), c.first < kRows);
        EXPECT_EQ(q.isOpen(), c.first < kRows);
        while (model.loadingMore())
            EXPECT_LE(model.loadMore(c.step), c.step);
        EXPECT_FALSE(q.isOpen());
        // Once everything is read, asking for more is harmless and adds nothing.
        EXPECT_EQ(model.loadMore(c.step), 0);
        ASSERT_EQ(model.rowCount(), kRows);
        // The order is descending, so row 0 holds 1000 and row 999 holds 1.
        for (int row = 0; row < kRows; ++row)
            ASSERT_EQ(model.value(row, "FID"), Value(kRows - row)) << row;
        int announced = 0; // the views were told of every appended row, in order
        for (const QList<QVariant> &args : inserted) {
            // The signal carries the parent, the first and the last row, the last one included.
            // After a first portion of 7, a signal for rows 7 to 106 announces 100 rows, and the
            // next must begin at 107.
            EXPECT_EQ(args.at(1).toInt(), std::min(c.first, kRows) + announced);
            announced += args.at(2).toInt() - args.at(1).toInt() + 1;
        }
        EXPECT_EQ(announced, kRows - std::min(c.first, kRows));
    }

    // Changes in place while loading: the rows still to come go after the last.
    q.setSql("select FID, FNAME from TSTEPS order by FID");
    model.loadFirst(q, 10);
    // Removing FID 1 and inserting -1 at the top keeps ten rows: -1, then 2 to 10. The 990 still
    // to come start at FID 11 in row 10, so row n holds n + 1 from row 1 on.
    model.remove(0);
    model.insert(0, {{"FID", -1}});
    model.setValue(1, "FNAME", Value("changed"));
    model.loadRest();
    ASSERT_EQ(model.rowCount(), kRows);
    EXPECT_EQ(model.value(0, "FID"), Value(-1));
    EXPECT_EQ(model.value(1, "FNAME"), Value("changed"));
    for (int row = 1; row < kRows; ++row)
        ASSERT_EQ(model.value(row, "FID"), Value(row + 1)) << row;

    // A new load, or clearing, drops the rest and closes the query.
    model.loadFirst(q, 10);
    model.clear();
    EXPECT_FALSE(model.loadingMore());
    EXPECT_FALSE(q.isOpen());

    // The transaction ends before the last row: its cursor went with it.
    model.loadFirst(q, 10);
    // The ten rows already read stay in the model; only the remainder is lost, and loadInterrupted
    // tells this apart from a normal end.
    tr.commit();
    EXPECT_FALSE(model.loadingMore());
    EXPECT_TRUE(model.loadInterrupted());
    EXPECT_EQ(model.loadMore(100), 0);
    EXPECT_EQ(model.rowCount(), 10);
    tr.start();
    // A new load clears the interrupted mark, and the query runs again in the restarted
    // transaction without its SQL being set anew.
    model.loadFirst(q, 10);
    EXPECT_FALSE(model.loadInterrupted());
    model.loadRest();
    EXPECT_EQ(model.rowCount(), kRows);
}

} // namespace
