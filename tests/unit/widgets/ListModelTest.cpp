/*
 * Exercises TListModel, a Qt table model whose rows hold typed values reached by field name.
 * Fields are set first; values then come in through append, insert, setValue, setData or load, are
 * converted to the field's type, and are read back through value, data, find and the sums. The
 * tests also pin down which Qt signals each change emits and that a refused value leaves the rows
 * as they were. The fixture gives every test its own model with the same journal-like fields.
 */
#include "widgets/ListModel.h"
#include "database/Errors.h"
#include "tests/support/QtPrinters.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace velmar;
using db::Decimal;
using db::Money;
using db::Value;
using widgets::FieldType;
using widgets::TListModel;

namespace {

// The shape of a journal: stored fields of every kind and one calculated.
std::vector<widgets::FieldDef> journalFields()
{
    // The order matters: tests address columns by number, with VVIEW at 3 and VPERSON at 4. The
    // lower-case vview is deliberate input for the name test, which expects VVIEW back.
    return {
        {"VID", FieldType::Int64, {}},
        {"VTYPE", FieldType::Integer, {}},
        {"VSTATE", FieldType::Integer, {}},
        {"vview", FieldType::Integer,
         [](const TListModel &m, int row) {
             // Computed from the row's stored fields: VTYPE 1 and VSTATE 2 give 1 * 2 + 2 = 4.
             return Value(m.value(row, "VTYPE").toInt() * 2 + m.value(row, "VSTATE").toInt());
         }},
        {"VPERSON", FieldType::Text, {}},
        {"VSUMM", FieldType::Money, {}},
        {"VAMOUNT", FieldType::Double, {}},
        {"VDATE", FieldType::Date, {}},
        {"VTIME", FieldType::Time, {}},
        {"VSTAMP", FieldType::DateTime, {}},
        {"VPRINT", FieldType::Bool, {}},
    };
}

// gtest builds a new fixture object for each test, so no rows carry over from one test to the
// next.
class ListModel : public ::testing::Test {
protected:
    void SetUp() override { model.setFields(journalFields()); }
    TListModel model;
};

// An unknown name gives -1 from fieldIndex, whereas a column number past the end makes field
// throw.
TEST_F(ListModel, FieldsAreFoundByNameInAnyCase)
{
    EXPECT_EQ(model.fieldCount(), 11);
    EXPECT_EQ(model.field(3).name, "VVIEW");
    EXPECT_EQ(model.fieldIndex("vview"), 3);
    EXPECT_EQ(model.fieldIndex("VPerson"), 4);
    EXPECT_EQ(model.fieldIndex("VNONE"), -1);
    EXPECT_EQ(model.columnCount(), 11);
    EXPECT_EQ(model.headerData(4, Qt::Horizontal).toString(), "VPERSON");
    EXPECT_THROW(model.field(11), db::UsageError);

    TListModel twice;
    // Names that differ only in case would be the same field in a lookup, so setFields refuses
    // them.
    EXPECT_THROW(twice.setFields({{"VID", FieldType::Integer, {}}, {"vid", FieldType::Text, {}}}),
                 db::UsageError);
}

// Runs each input through both append and convert, which must agree on the stored value.
TEST_F(ListModel, ValuesAreConvertedToTheFieldType)
{
    struct Case {
        const char *field;
        Value in;
        Value stored;
    };
    const QDateTime stamp(QDate(2024, 2, 29), QTime(23, 59, 58, 765));
    // Money has 10000 units to the whole, so 12.345 is stored as 123450. Text may use a comma for
    // decimals and a space between thousands: "1 234,5" becomes 12345000 units. Decimal{1200, -2}
    // is 12.00 and fits an integer because nothing is lost. A timestamp put in a date field loses
    // its time, a date put in a timestamp field gets midnight, and an invalid QDate becomes null.
    // Booleans are kept as 1 or 0.
    const Case cases[] = {
        {"VID", Value("9000000000"), Value(std::int64_t(9000000000))},
        {"VTYPE", Value(Decimal{1200, -2}), Value(12)},
        {"VTYPE", Value(true), Value(1)},
        {"VPERSON", Value(12), Value("12")},
        {"VPERSON", Value(""), Value("")}, // empty text is not null
        {"VSUMM", Value(Decimal{12345, -3}), Value(Money::fromUnits(123450))},
        {"VSUMM", Value(2.675), Value(Money::fromUnits(26750))},
        {"VSUMM", Value("1 234,5"), Value(Money::fromUnits(12345000))},
        {"VAMOUNT", Value(Decimal{1234567, -3}), Value(1234.567)},
        {"VAMOUNT", Value("0,5"), Value(0.5)},
        {"VDATE", Value("29.02.2024"), Value(QDate(2024, 2, 29))},
        {"VDATE", Value(stamp), Value(QDate(2024, 2, 29))},
        {"VDATE", Value(QDate()), Value()},
        {"VTIME", Value(QTime(13, 14, 15, 16)), Value(QTime(13, 14, 15, 16))},
        {"VSTAMP", Value(stamp), Value(stamp)},
        {"VSTAMP", Value(QDate(1858, 11, 17)), Value(QDateTime(QDate(1858, 11, 17), QTime(0, 0)))},
        {"VPRINT", Value("true"), Value(1)},
        {"VPRINT", Value(0), Value(0)},
    };
    for (const Case &c : cases) {
        // Clearing removes the rows but keeps the fields, so the row appended next is row 0 each
        // time.
        model.clear();
        model.append({{c.field, c.in}});
        EXPECT_EQ(model.value(0, c.field), c.stored) << c.field << " " << c.in.toString().toStdString();
        EXPECT_EQ(model.convert(model.fieldIndex(c.field), c.in), c.stored) << c.field;
        // Every field not named is null, whatever its type.
        for (int f = 0; f < model.fieldCount(); ++f)
            if (model.field(f).name != c.field && !model.field(f).calc) {
                EXPECT_TRUE(model.value(0, f).isNull()) << model.field(f).name.toStdString();
            }
        // Back to null through setValue.
        model.setValue(0, c.field, Value());
        // Null is accepted for each of the field types in the table and is distinct from empty
        // text.
        EXPECT_TRUE(model.value(0, c.field).isNull()) << c.field;
    }
}

// Conversion has to succeed before anything is stored or signalled, so a failure leaves the one
// existing row untouched.
TEST_F(ListModel, AValueThatDoesNotFitChangesNothing)
{
    model.append({{"VID", 1}, {"VTYPE", 2}, {"VSUMM", Money::fromWhole(5)}});
    // 1 << 40 is beyond a 32-bit integer, 2.5 would lose its fraction, and 31 February does not
    // exist.
    const std::pair<const char *, Value> bad[] = {
        {"VTYPE", Value("abc")}, {"VTYPE", Value(std::int64_t(1) << 40)}, {"VTYPE", Value(2.5)},
        {"VSUMM", Value("12x")}, {"VDATE", Value("31.02.2024")},          {"VPRINT", Value("maybe")},
    };
    // The spy records from here on, so the count below covers just the failed calls.
    QSignalSpy changed(&model, &TListModel::dataChanged);
    for (const auto &[field, v] : bad) {
        // VID 2 is valid by itself, but one bad field must keep the whole row out.
        EXPECT_THROW(model.append({{"VID", 2}, {field, v}}), db::ConversionError) << field;
        EXPECT_THROW(model.setValue(0, field, v), db::ConversionError) << field;
        EXPECT_THROW(model.convert(model.fieldIndex(field), v), db::ConversionError) << field;
    }
    EXPECT_EQ(changed.count(), 0);
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.value(0, "VTYPE"), Value(2));
    EXPECT_EQ(model.value(0, "VSUMM"), Value(Money::fromWhole(5)));

    // EXPECT_THROW can't look inside the exception, so the message is checked by hand: it must
    // start with the name of the field concerned.
    try {
        model.setValue(0, "VTYPE", "abc");
        FAIL() << "no ConversionError";
    } catch (const db::ConversionError &e) {
        EXPECT_TRUE(e.message().startsWith("Поле VTYPE: ")) << e.message().toStdString();
    }

    // Unknown or calculated fields and rows out of range are mistakes in the calling code,
    // reported as UsageError and not as ConversionError.
    EXPECT_THROW(model.append({{"VNONE", 1}}), db::UsageError);
    EXPECT_THROW(model.append({{"VVIEW", 1}}), db::UsageError); // calculated
    EXPECT_THROW(model.setValue(0, "VVIEW", 1), db::UsageError);
    EXPECT_THROW(model.value(1, "VID"), db::UsageError);
    EXPECT_THROW(model.value(-1, 0), db::UsageError);
    // With one row present, position 2 lies beyond the end.
    EXPECT_THROW(model.insert(2, {}), db::UsageError);
    EXPECT_THROW(model.remove(1), db::UsageError);
    EXPECT_EQ(model.rowCount(), 1);
}

TEST_F(ListModel, ChangesInPlaceWithTheirSignals)
{
    // The spies must exist before the first change, since a spy misses signals sent before it was
    // created.
    QSignalSpy inserted(&model, &TListModel::rowsInserted);
    QSignalSpy removed(&model, &TListModel::rowsRemoved);
    QSignalSpy changed(&model, &TListModel::dataChanged);

    // append and insert return the row's final index. Rows 1 and 3 are appended, 2 goes between
    // them and 0 in front, which gives the order 0, 1, 2, 3.
    EXPECT_EQ(model.append({{"VID", 1}, {"VPERSON", "Альфа"}}), 0);
    EXPECT_EQ(model.append({{"VID", 3}, {"VPERSON", "Гамма"}}), 1);
    EXPECT_EQ(model.insert(1, {{"VID", 2}, {"VPERSON", "Бета"}}), 1);
    EXPECT_EQ(model.insert(0, {{"VID", 0}}), 0);
    ASSERT_EQ(inserted.count(), 4);
    // Arguments 1 and 2 of rowsInserted are the first and last new row, argument 0 being the
    // parent index. The third insertion added the single row 1.
    EXPECT_EQ(inserted[2][1].toInt(), 1);
    EXPECT_EQ(inserted[2][2].toInt(), 1);

    auto ids = [this] {
        std::vector<std::int64_t> out;
        for (int r = 0; r < model.rowCount(); ++r)
            out.push_back(model.value(r, "VID").toInt64());
        return out;
    };
    EXPECT_EQ(ids(), (std::vector<std::int64_t>{0, 1, 2, 3}));
    EXPECT_EQ(model.value(2, "VPERSON").toString(), "Бета");
    EXPECT_TRUE(model.value(0, "VPERSON").isNull());

    model.setValue(2, "vperson", "Бета-2");
    ASSERT_EQ(changed.count(), 1);
    const auto topLeft = changed[0][0].value<QModelIndex>();
    // A change to one field is announced for the whole row, from column 0 to the last, because a
    // view must also repaint the calculated cells that depend on it.
    const auto bottomRight = changed[0][1].value<QModelIndex>();
    EXPECT_EQ(topLeft.row(), 2);
    EXPECT_EQ(bottomRight.row(), 2);
    EXPECT_EQ(topLeft.column(), 0);
    EXPECT_EQ(bottomRight.column(), model.fieldCount() - 1); // calculated fields may follow

    // Takes out VID 1, so the renamed row moves up from index 2 to 1.
    model.remove(1);
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed[0][1].toInt(), 1);
    EXPECT_EQ(ids(), (std::vector<std::int64_t>{0, 2, 3}));
    EXPECT_EQ(model.value(1, "VPERSON").toString(), "Бета-2");
    EXPECT_EQ(model.value(2, "VPERSON").toString(), "Гамма");

    // clear is announced as a single model reset.
    QSignalSpy reset(&model, &TListModel::modelReset);
    model.clear();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(reset.count(), 1);
}

// VVIEW is worked out from the current row, so lowering VSTATE from 2 to 1 turns 4 into 3 with no
// write to VVIEW. It can be searched and summed like a stored field, but its cell is not editable.
TEST_F(ListModel, CalculatedFieldsFollowTheRow)
{
    model.append({{"VTYPE", 1}, {"VSTATE", 2}});
    EXPECT_EQ(model.value(0, "VVIEW"), Value(4));
    model.setValue(0, "VSTATE", 1);
    EXPECT_EQ(model.value(0, "VVIEW"), Value(3));
    EXPECT_EQ(model.data(model.index(0, 3)).toInt(), 3);
    EXPECT_FALSE(model.flags(model.index(0, 3)).testFlag(Qt::ItemIsEditable));
    EXPECT_TRUE(model.flags(model.index(0, 2)).testFlag(Qt::ItemIsEditable));
    EXPECT_EQ(model.find("VVIEW", 3), 0);
    EXPECT_EQ(model.sum("VVIEW"), Money::fromWhole(3));
}

// Columns are matched by name, not by position: VEXTRA has no field and is ignored, and fields
// without a column, such as VTYPE, are null.
TEST_F(ListModel, LoadsAResultSetByColumnName)
{
    // This row must be gone after the load, which replaces the contents and does not add to them.
    model.append({{"VID", 99}});
    db::ResultSet rs;
    rs.columns = {"VPERSON", "VEXTRA", "VSUMM", "VID", "VDATE"};
    rs.rows.push_back(
        {Value("Альфа"), Value(1), Value(Decimal{1050, -2}), Value(1), Value(QDate(2024, 1, 2))});
    rs.rows.push_back({Value(), Value(2), Value(Decimal{-25, -2}), Value(2), Value()});
    QSignalSpy reset(&model, &TListModel::modelReset);
    QSignalSpy inserted(&model, &TListModel::rowsInserted);
    model.load(rs);
    // One reset stands for the whole load, with no insertion signal per row.
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(inserted.count(), 0);
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.value(0, "VID"), Value(1));
    EXPECT_EQ(model.value(0, "VPERSON"), Value("Альфа"));
    // 1050 with exponent -2 is 10.50, or 105000 units. In the second row -25 with the same
    // exponent is -0.25, or -2500 units.
    EXPECT_EQ(model.value(0, "VSUMM"), Value(Money::fromUnits(105000)));
    EXPECT_EQ(model.value(0, "VDATE"), Value(QDate(2024, 1, 2)));
    EXPECT_TRUE(model.value(0, "VTYPE").isNull()); // no such column
    EXPECT_TRUE(model.value(1, "VPERSON").isNull());
    EXPECT_EQ(model.value(1, "VSUMM"), Value(Money::fromUnits(-2500)));

    // A row that does not fit: the previous rows stay, no reset.
    db::ResultSet bad = rs;
    // Column 3 is VID. The fault sits in the second row, so the first converts without trouble;
    // the old rows survive only if all the new ones are converted before any is replaced.
    bad.rows[1][3] = Value("второй");
    EXPECT_THROW(model.load(bad), db::ConversionError);
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.value(1, "VID"), Value(2));
}

TEST_F(ListModel, FindsAndSums)
{
    // The third row leaves its sums null, which serves both the search for null and the totals.
    model.append({{"VPERSON", "Альфа"}, {"VSUMM", Money::fromUnits(1000)}, {"VAMOUNT", 0.1}, {"VTYPE", 1}});
    model.append({{"VPERSON", "альфа"}, {"VSUMM", Money::fromUnits(2000)}, {"VAMOUNT", 0.2}, {"VTYPE", 2}});
    model.append({{"VPERSON", "Альфа"}});
    model.append({{"VPERSON", "Бета"}, {"VSUMM", Money::fromUnits(-5)}, {"VAMOUNT", 0.3}, {"VTYPE", 3}});

    EXPECT_EQ(model.find("VPERSON", "Альфа"), 0);
    // The third argument is the row where the search starts, so the match in row 0 is passed over.
    // Row 1 differs in case and does not match.
    EXPECT_EQ(model.find("VPERSON", "Альфа", 1), 2); // exact text, not case-folded
    EXPECT_EQ(model.find("VPERSON", "альфа"), 1);
    EXPECT_EQ(model.find("VPERSON", "Гамма"), -1);
    // The value sought is converted to the field's type first: "0,2" becomes 2000 units, the
    // amount in row 1. Searching for null finds the null in row 2.
    EXPECT_EQ(model.find("VSUMM", "0,2"), 1);
    EXPECT_EQ(model.find("VSUMM", Value()), 2);
    // Text that can't be converted simply matches nothing, and so does a start row past the end.
    // An unknown field name, by contrast, throws.
    EXPECT_EQ(model.find("VTYPE", "не число"), -1);
    EXPECT_EQ(model.find("VTYPE", 3, 10), -1);
    EXPECT_THROW(model.find("VNONE", 1), db::UsageError);

    // 1000 + 2000 - 5 = 2995 units, the null row adding nothing. sumDouble gives the same total in
    // wholes, 0.2995.
    EXPECT_EQ(model.sum("VSUMM"), Money::fromUnits(2995));
    EXPECT_DOUBLE_EQ(model.sumDouble("VSUMM"), 0.2995);
    EXPECT_DOUBLE_EQ(model.sumDouble("VAMOUNT"), 0.6);
    // sum returns Money for other numeric fields too: 0.1 + 0.2 + 0.3 = 0.6 is 6000 units. Text
    // and date fields can't be summed.
    EXPECT_EQ(model.sum("VAMOUNT"), Money::fromUnits(6000));
    EXPECT_EQ(model.sum("VTYPE"), Money::fromWhole(6));
    EXPECT_DOUBLE_EQ(model.sumDouble("VTYPE"), 6.0);
    EXPECT_THROW(model.sum("VPERSON"), db::UsageError);
    EXPECT_THROW(model.sumDouble("VDATE"), db::UsageError);

    // Removing the row with 1000 units must lower the total from 2995 to 1995.
    model.remove(0);
    EXPECT_EQ(model.sum("VSUMM"), Money::fromUnits(1995));
}

// data hands out typed values instead of formatted text, so the metatype is checked as well as the
// content. A Bool field comes back as a real bool although it is stored as 1, and null comes back
// as an invalid QVariant.
TEST_F(ListModel, QtRolesGiveRawValues)
{
    model.append(
        {{"VID", 7}, {"VSUMM", Money::fromUnits(12345)}, {"VDATE", QDate(2024, 3, 1)}, {"VPRINT", 1}});
    const QVariant id = model.data(model.index(0, 0));
    EXPECT_EQ(id.metaType(), QMetaType::fromType<qlonglong>());
    EXPECT_EQ(id.toLongLong(), 7);
    const QVariant sum = model.data(model.index(0, model.fieldIndex("VSUMM")), Qt::EditRole);
    // An ASSERT, because value<Money>() on a variant of another type could yield a default Money
    // and blur the failure.
    ASSERT_EQ(sum.metaType(), QMetaType::fromType<Money>());
    EXPECT_EQ(sum.value<Money>(), Money::fromUnits(12345));
    EXPECT_EQ(model.data(model.index(0, model.fieldIndex("VDATE"))).toDate(), QDate(2024, 3, 1));
    EXPECT_EQ(model.data(model.index(0, model.fieldIndex("VPRINT"))).metaType(), QMetaType::fromType<bool>());
    EXPECT_FALSE(model.data(model.index(0, model.fieldIndex("VPERSON"))).isValid()); // null

    // setData accepts typed text as well as a Money variant: "2,5" becomes 25000 units.
    EXPECT_TRUE(model.setData(model.index(0, model.fieldIndex("VSUMM")), QStringLiteral("2,5")));
    EXPECT_EQ(model.value(0, "VSUMM"), Value(Money::fromUnits(25000)));
    EXPECT_TRUE(
        model.setData(model.index(0, model.fieldIndex("VSUMM")), QVariant::fromValue(Money::fromWhole(3))));
    EXPECT_EQ(model.value(0, "VSUMM"), Value(Money::fromWhole(3)));
    // Unlike setValue, setData reports a bad value by returning false, as Qt's editing code
    // expects, and the old amount stays.
    EXPECT_FALSE(model.setData(model.index(0, model.fieldIndex("VSUMM")), QStringLiteral("x")));
    EXPECT_EQ(model.value(0, "VSUMM"), Value(Money::fromWhole(3)));
}

} // namespace
