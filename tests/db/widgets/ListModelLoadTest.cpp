// The list model filled straight from a query on the private server.
#include "database/Database.h"
#include "database/Errors.h"
#include "database/Query.h"
#include "database/Transaction.h"
#include "tests/support/TestServer.h"
#include "widgets/ListModel.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace velmar;
using db::Money;
using db::Value;
using widgets::FieldType;
using widgets::TListModel;

namespace {

TEST(ListModelLoad, ReadsEveryRowByColumnNameAndClosesTheQuery)
{
    auto database = test::createEmptyDatabase();
    test::execute(*database, "create table TGOODS (FID integer not null primary key, FNAME varchar(40),"
                             " FPRICE numeric(18,4), FQTY numeric(15,3), FDATE date, FSTAMP timestamp,"
                             " FPRINT smallint, FEXTRA integer)");
    test::execute(*database, "insert into TGOODS values (1, 'Молоко 1л', 45.5, 1234.567, '2024-02-29',"
                             " '2024-02-29 13:14:15.678', 1, 7)");
    test::execute(*database, "insert into TGOODS (FID, FNAME) values (2, '')");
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
             return Value(m.value(row, "FPRICE").toMoney().times(m.value(row, "FQTY").toDouble()));
         }},
    });
    model.append({{"FID", 99}});

    db::Transaction tr(*database);
    tr.setParams({"read_committed", "rec_version", "nowait", "read"});
    tr.start();
    db::Query q(*database, tr);
    q.setSql("select fextra, fprint, fstamp, fdate, fqty, fprice, fname, fid from TGOODS order by FID");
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
    EXPECT_EQ(model.value(0, "FSUM"), Value(Money::fromUnits(561727985)));

    EXPECT_EQ(model.value(1, "FNAME"), Value("")); // empty, not null
    EXPECT_TRUE(model.value(1, "FPRICE").isNull());
    EXPECT_TRUE(model.value(2, "FNAME").isNull());
    EXPECT_EQ(model.sum("FPRICE"), Money::fromUnits(454999));
    EXPECT_DOUBLE_EQ(model.sumDouble("FQTY"), 1232.567);

    // Already open: read from where it stands.
    q.setSql("select FID from TGOODS where FID > :F order by FID");
    q.setParam("F", 1);
    q.open();
    model.load(q);
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.value(1, "FID"), Value(3));
    EXPECT_TRUE(model.value(1, "FNAME").isNull());

    // A column that does not fit its field: the rows read before stay, the query is closed.
    q.setSql("select FNAME as FID from TGOODS");
    EXPECT_THROW(model.load(q), db::ConversionError);
    EXPECT_FALSE(q.isOpen());
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.value(0, "FID"), Value(2));
}

} // namespace
