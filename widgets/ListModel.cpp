/*
 * Holds a table in memory as one typed array per field and serves it to Qt views through the model
 * interface. A write converts its values first and changes the arrays only afterwards, so a value
 * that does not fit leaves the list as it was. Whole loads build new stores aside and swap them in
 * inside a model reset. Loading in steps shares `loading_` and `loadingSource_`: loadFirst() sets
 * them, loadMore() reads through them and endLoading() drops them. Calculated fields own an empty
 * store and get their values through value(), which runs their function on each read.
 */
#include "widgets/ListModel.h"

#include "database/Errors.h"
#include "database/Transaction.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <optional>

namespace velmar::widgets {

using db::Value;

namespace {

constexpr std::int64_t kMsecsPerDay = 86400000;

// How a type other than Text and Double is held: Money as units, Date as the
// Julian day, DateTime as Julian day * 86 400 000 + msecs, Time as msecs,
// Bool as 0/1. Nothing for a date or time that is not valid (held as null).
std::optional<std::int64_t> numberOf(FieldType type, const Value &v)
{
    switch (type) {
    case FieldType::Integer:
        return v.toInt();
    case FieldType::Int64:
        return v.toInt64();
    case FieldType::Bool:
        return v.toBool() ? 1 : 0;
    case FieldType::Money:
        return v.toMoney().units();
    case FieldType::Date: {
        const QDate d = v.toDate();
        return d.isValid() ? std::optional<std::int64_t>(d.toJulianDay()) : std::nullopt;
    }
    case FieldType::DateTime: {
        const QDateTime t = v.toDateTime();
        if (!t.isValid())
            return std::nullopt;
        // Day and time share one number that sorts by time. Julian day 2460000 at 00:00:01 gives
        // 2460000 * 86400000 + 1000 = 212544000001000; numberValue() divides to get 2460000 back
        // and takes the remainder, 1000. The time zone is not kept.
        return t.date().toJulianDay() * kMsecsPerDay + t.time().msecsSinceStartOfDay();
    }
    case FieldType::Time: {
        const QTime t = v.toTime();
        return t.isValid() ? std::optional<std::int64_t>(t.msecsSinceStartOfDay()) : std::nullopt;
    }
    // Store::set() and convert() handle these two before calling here. They are named rather than
    // put under a default so that a compiler can warn about a new type without a case.
    case FieldType::Double:
    case FieldType::Text:
        break;
    }
    return std::nullopt;
}

// The reverse of numberOf(). It knows no null, so callers test for null first.
Value numberValue(FieldType type, std::int64_t n)
{
    switch (type) {
    case FieldType::Money:
        return Value(db::Money::fromUnits(n));
    case FieldType::Date:
        return Value(QDate::fromJulianDay(n));
    case FieldType::DateTime:
        // Built without a time zone, so the result counts as local time.
        return Value(QDateTime(QDate::fromJulianDay(n / kMsecsPerDay),
                               QTime::fromMSecsSinceStartOfDay(int(n % kMsecsPerDay))));
    case FieldType::Time:
        return Value(QTime::fromMSecsSinceStartOfDay(int(n)));
    default:
        // Integer, Int64 and Bool share this, which is why a Bool reads back as 0 or 1.
        return Value(n);
    }
}

} // namespace

// One field's values: Text in `texts`, Double in `reals`, the other types in
// `nums` (see numberOf). Null cells hold 0 or empty text, so sums run over the
// array as it is.
struct TListModel::Store {
    // The field's type decides which one of the three value arrays is filled; the other two stay
    // empty. insert() and erase() rely on that to find the right array without being told the
    // type.
    std::vector<std::int64_t> nums;
    std::vector<double> reals;
    std::vector<QString> texts;
    // One flag per row whatever the type, 1 for null. Its length must stay equal to that of the
    // value array in use.
    std::vector<std::uint8_t> nulls;

    void reserve(std::size_t n, FieldType type)
    {
        nulls.reserve(n);
        if (type == FieldType::Text)
            texts.reserve(n);
        else if (type == FieldType::Double)
            reals.reserve(n);
        else
            nums.reserve(n);
    }
    // Grows the flags and the value array together. Code that has a value appends a null cell
    // first and then overwrites it with set().
    void appendNull(FieldType type)
    {
        nulls.push_back(1);
        if (type == FieldType::Text)
            texts.emplace_back();
        else if (type == FieldType::Double)
            reals.push_back(0.0);
        else
            nums.push_back(0);
    }
    // Moves cell 0 of `one` in before `at`.
    void insert(std::size_t at, Store &one)
    {
        const auto pos = std::ptrdiff_t(at);
        // `one` holds a single cell, so its only non-empty value array shows which array here must
        // grow.
        nulls.insert(nulls.begin() + pos, one.nulls[0]);
        if (!one.texts.empty())
            texts.insert(texts.begin() + pos, std::move(one.texts[0]));
        if (!one.reals.empty())
            reals.insert(reals.begin() + pos, one.reals[0]);
        if (!one.nums.empty())
            nums.insert(nums.begin() + pos, one.nums[0]);
    }
    // Moves every cell of `more` in after the last.
    void append(Store &more)
    {
        // Both stores must belong to the same field. The arrays that type does not use are empty
        // on both sides, so appending them adds nothing.
        nulls.insert(nulls.end(), more.nulls.begin(), more.nulls.end());
        texts.insert(texts.end(), std::make_move_iterator(more.texts.begin()),
                     std::make_move_iterator(more.texts.end()));
        reals.insert(reals.end(), more.reals.begin(), more.reals.end());
        nums.insert(nums.end(), more.nums.begin(), more.nums.end());
    }
    void erase(std::size_t at)
    {
        const auto pos = std::ptrdiff_t(at);
        nulls.erase(nulls.begin() + pos);
        // An array in use cannot be empty here, because the row being erased still has its cell in
        // it.
        if (!texts.empty())
            texts.erase(texts.begin() + pos);
        if (!reals.empty())
            reals.erase(reals.begin() + pos);
        if (!nums.empty())
            nums.erase(nums.begin() + pos);
    }

    // Writes `v` converted to `type` into the existing cell `at`; a value that
    // cannot be converted throws and leaves the cell as it was.
    void set(std::size_t at, FieldType type, const Value &v)
    {
        // The value is reset along with the flag; an old number left behind a null would still be
        // counted by the sums.
        if (v.isNull()) {
            nulls[at] = 1;
            if (type == FieldType::Text)
                texts[at] = QString();
            else if (type == FieldType::Double)
                reals[at] = 0.0;
            else
                nums[at] = 0;
            return;
        }
        if (type == FieldType::Text) {
            // The conversion comes before the flag is cleared, so a throw leaves both the value
            // and the flag untouched.
            texts[at] = v.toString();
            nulls[at] = 0;
        } else if (type == FieldType::Double) {
            reals[at] = v.toDouble();
            nulls[at] = 0;
        } else {
            // An invalid date or time gives no number, and the cell becomes null with 0 in it
            // instead of raising an error.
            const auto n = numberOf(type, v);
            nums[at] = n.value_or(0);
            nulls[at] = n ? 0 : 1;
        }
    }

    Value get(std::size_t at, FieldType type) const
    {
        if (nulls[at])
            return Value();
        if (type == FieldType::Text)
            return Value(texts[at]);
        if (type == FieldType::Double)
            return Value(reals[at]);
        return numberValue(type, nums[at]);
    }
};

namespace {

[[noreturn]] void misuse(const QString &message)
{
    throw db::UsageError(message);
}

// Names the field in a conversion failure, so a bad column is easy to find.
template <typename F> void inField(const FieldDef &f, F &&work)
{
    // Only conversion errors get the field's name added; other exceptions pass through unchanged.
    try {
        work();
    } catch (const db::ConversionError &e) {
        throw db::ConversionError(QStringLiteral("Поле %1: %2").arg(f.name, e.message()));
    }
}

// Goes by the field's type and not by what the value holds, so that a Bool, kept as 0 or 1,
// reaches the view as a real bool.
QVariant toVariant(const Value &v, FieldType type)
{
    if (v.isNull())
        return QVariant();
    switch (type) {
    case FieldType::Integer:
        return v.toInt();
    case FieldType::Int64:
        // std::int64_t is `long` on some platforms, and QVariant has no constructor for that.
        return qlonglong(v.toInt64());
    case FieldType::Bool:
        return v.toBool();
    case FieldType::Money:
        return QVariant::fromValue(v.toMoney());
    case FieldType::Double:
        return v.toDouble();
    case FieldType::Text:
        return v.toString();
    case FieldType::Date:
        return v.toDate();
    case FieldType::DateTime:
        return v.toDateTime();
    case FieldType::Time:
        return v.toTime();
    }
    return QVariant();
}

Value fromVariant(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return Value();
    // Compared before the switch because a custom type gets its id at run time and cannot be a
    // case label.
    if (v.metaType() == QMetaType::fromType<db::Money>())
        return Value(v.value<db::Money>());
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        return Value(v.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Long:
        return Value(std::int64_t(v.toLongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return Value(v.toDouble());
    case QMetaType::QDate:
        return Value(v.toDate());
    case QMetaType::QDateTime:
        return Value(v.toDateTime());
    case QMetaType::QTime:
        return Value(v.toTime());
    // Whatever is left travels as text, and the field's own conversion then accepts or refuses it.
    default:
        return Value(v.toString());
    }
}

} // namespace

TListModel::TListModel(QObject *parent) : QAbstractTableModel(parent) {}

// Defined here and not in the header, because destroying the vector of stores needs the full
// definition of Store.
TListModel::~TListModel() = default;

void TListModel::setFields(std::vector<FieldDef> fields)
{
    // The names are checked on the argument before the model is touched, so a bad list of fields
    // leaves the old fields and rows in place.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        fields[i].name = fields[i].name.trimmed().toUpper();
        if (fields[i].name.isEmpty())
            misuse(QStringLiteral("a list field needs a name"));
        // Earlier names are already trimmed and in upper case, so " sum" after "SUM" is caught as
        // a duplicate.
        for (std::size_t j = 0; j < i; ++j)
            if (fields[j].name == fields[i].name)
                misuse(QStringLiteral("list field %1 is given twice").arg(fields[i].name));
    }
    // Must come before the fields change: `loadingSource_` is indexed by the old field numbers.
    stopLoading();
    beginResetModel();
    fields_ = std::move(fields);
    stores_.assign(fields_.size(), Store());
    rows_ = 0;
    endResetModel();
}

int TListModel::fieldIndex(const QString &name) const
{
    // The given name is not trimmed as in setFields(), so " SUM" does not find SUM.
    for (std::size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

int TListModel::fieldCount() const
{
    return int(fields_.size());
}

const FieldDef &TListModel::field(int index) const
{
    if (index < 0 || index >= fieldCount())
        misuse(QStringLiteral("no list field %1").arg(index));
    return fields_[std::size_t(index)];
}

int TListModel::requireField(const QString &name) const
{
    const int f = fieldIndex(name);
    if (f < 0)
        misuse(QStringLiteral("no list field %1").arg(name));
    return f;
}

void TListModel::requireRow(int row) const
{
    if (row < 0 || row >= rows_)
        misuse(QStringLiteral("no list row %1 (the list has %2)").arg(row).arg(rows_));
}

void TListModel::requireStored(int f) const
{
    // field() also checks the range of `f`, so callers may index the arrays directly after this.
    if (field(f).calc)
        misuse(QStringLiteral("list field %1 is calculated and holds no values")
                   .arg(fields_[std::size_t(f)].name));
}

int TListModel::rowCount() const
{
    return rows_;
}

Value TListModel::value(int row, int f) const
{
    const FieldDef &def = field(f);
    requireRow(row);
    // The function runs before convert() is entered, so an error it raises itself does not get
    // this field's name added; a result that does not fit the type does.
    if (def.calc)
        return convert(f, def.calc(*this, row));
    return stores_[std::size_t(f)].get(std::size_t(row), def.type);
}

Value TListModel::value(int row, const QString &f) const
{
    return value(row, requireField(f));
}

void TListModel::setValue(int row, const QString &f, const Value &v)
{
    setValue(row, requireField(f), v);
}

void TListModel::setValue(int row, int f, const Value &v)
{
    requireStored(f);
    requireRow(row);
    const FieldDef &def = fields_[std::size_t(f)];
    // set() throws before changing the cell, and then no signal is sent either.
    inField(def, [&] { stores_[std::size_t(f)].set(std::size_t(row), def.type, v); });
    // The whole row is reported, since calculated fields in it may depend on the value just
    // written.
    Q_EMIT dataChanged(index(row, 0), index(row, fieldCount() - 1));
}

// Takes a value through the same steps as storing and reading it back, so the result can be
// compared with what value() returns. An invalid date leaves `out` null.
Value TListModel::convert(int f, const Value &v) const
{
    const FieldDef &def = field(f);
    Value out;
    inField(def, [&] {
        if (v.isNull())
            return;
        if (def.type == FieldType::Text)
            out = Value(v.toString());
        else if (def.type == FieldType::Double)
            out = Value(v.toDouble());
        else if (const auto n = numberOf(def.type, v))
            out = numberValue(def.type, *n);
    });
    return out;
}

int TListModel::append(const Row &row)
{
    return insert(rows_, row);
}

int TListModel::insert(int row, const Row &values)
{
    // `row` may equal the row count, which is how append() adds at the end.
    if (row < 0 || row > rows_)
        misuse(QStringLiteral("cannot insert at list row %1 (the list has %2)").arg(row).arg(rows_));
    // Converted first, so a value that does not fit changes nothing.
    std::vector<Store> cells(fields_.size());
    // Each stored field starts as a null cell, so fields that `values` does not name end up null.
    for (std::size_t f = 0; f < fields_.size(); ++f)
        if (!fields_[f].calc)
            cells[f].appendNull(fields_[f].type);
    for (const auto &named : values) {
        // A field named twice keeps the later value, since both are written to the same cell.
        const int f = requireField(named.first);
        requireStored(f);
        const FieldDef &def = fields_[std::size_t(f)];
        const db::Value &v = named.second;
        inField(def, [&] { cells[std::size_t(f)].set(0, def.type, v); });
    }
    // Qt needs the arrays and `rows_` to change between the begin and end calls, so that views see
    // the old size before and the new one after.
    beginInsertRows(QModelIndex(), row, row);
    for (std::size_t f = 0; f < fields_.size(); ++f)
        if (!fields_[f].calc)
            stores_[f].insert(std::size_t(row), cells[f]);
    ++rows_;
    endInsertRows();
    return row;
}

void TListModel::remove(int row)
{
    requireRow(row);
    beginRemoveRows(QModelIndex(), row, row);
    for (std::size_t f = 0; f < fields_.size(); ++f)
        if (!fields_[f].calc)
            stores_[f].erase(std::size_t(row));
    --rows_;
    endRemoveRows();
}

void TListModel::clear()
{
    // Without this a later loadMore() would add the rest of the old query to the emptied list.
    stopLoading();
    beginResetModel();
    stores_.assign(fields_.size(), Store());
    rows_ = 0;
    endResetModel();
}

// `at` must equal the number of rows already in `to`, because the new cell goes on the end and is
// then written by number. A failing conversion leaves `to` with uneven arrays, so callers must
// drop it.
template <typename Column>
void TListModel::appendCells(std::vector<Store> &to, std::size_t at, const std::vector<int> &source, Column &&column)
{
    for (std::size_t f = 0; f < fields_.size(); ++f) {
        if (fields_[f].calc)
            continue;
        Store &s = to[f];
        s.appendNull(fields_[f].type);
        if (source[f] >= 0)
            inField(fields_[f], [&] { s.set(at, fields_[f].type, column(source[f])); });
    }
}

namespace {

// Column of the query for each stored field, -1 when it has none.
std::vector<int> sourceColumns(const TListModel &model, const db::Query &query)
{
    std::vector<int> source(std::size_t(model.fieldCount()), -1);
    for (int c = 0; c < query.columnCount(); ++c) {
        const int f = model.fieldIndex(query.columnName(c));
        // The first column of a name wins: for columns NAME, CITY, NAME the field NAME reads
        // column 0. Calculated fields keep -1.
        if (f >= 0 && !model.field(f).calc && source[std::size_t(f)] < 0)
            source[std::size_t(f)] = c;
    }
    return source;
}

} // namespace

void TListModel::load(db::Query &query)
{
    // Comes before the isOpen() test because it closes a query still being loaded in steps, which
    // may be this very one.
    stopLoading();
    if (!query.isOpen())
        query.open();
    const std::vector<int> source = sourceColumns(*this, query);
    std::vector<Store> loaded(fields_.size());
    std::size_t n = 0;
    query.fetchEach([&](std::vector<Value> &row) {
        // Returns a reference, so the cell is not copied on its way to the store. `n` is both the
        // number of the row being filled and, at the end, the row count.
        appendCells(loaded, n, source, [&row](int c) -> const Value & { return row[std::size_t(c)]; });
        ++n;
    });
    // Reached only once the last row is read and converted, so an earlier error leaves the old
    // rows showing.
    beginResetModel();
    stores_ = std::move(loaded);
    rows_ = int(n);
    endResetModel();
}

void TListModel::load(const db::ResultSet &rows)
{
    stopLoading();
    std::vector<int> source(fields_.size(), -1);
    for (std::size_t f = 0; f < fields_.size(); ++f)
        if (!fields_[f].calc)
            source[f] = rows.column(fields_[f].name);
    std::vector<Store> loaded(fields_.size());
    for (std::size_t f = 0; f < fields_.size(); ++f) {
        if (fields_[f].calc)
            continue;
        Store &s = loaded[f];
        // The row count is known here, so each array is allocated once and filled field by field.
        s.reserve(rows.rows.size(), fields_[f].type);
        for (std::size_t r = 0; r < rows.rows.size(); ++r) {
            s.appendNull(fields_[f].type);
            if (source[f] >= 0)
                inField(fields_[f], [&] { s.set(r, fields_[f].type, rows.rows[r][std::size_t(source[f])]); });
        }
    }
    beginResetModel();
    stores_ = std::move(loaded);
    rows_ = int(rows.rows.size());
    endResetModel();
}

// Leaves the query on the first row not yet read, so the next call goes on from there.
// `loadingSource_` must be set before.
std::vector<TListModel::Store> TListModel::readRows(db::Query &query, int count, std::size_t &n)
{
    std::vector<Store> loaded(fields_.size());
    n = 0;
    while (!query.eof() && int(n) < count) {
        appendCells(loaded, n, loadingSource_, [&query](int c) { return query.value(c); });
        ++n;
        query.next();
    }
    return loaded;
}

void TListModel::loadFirst(db::Query &query, int first)
{
    stopLoading();
    if (!query.isOpen())
        query.open();
    // Set before reading, because readRows() needs the column numbers and endLoading() needs the
    // query to close it after an error.
    loading_ = &query;
    loadingSource_ = sourceColumns(*this, query);
    std::size_t n = 0;
    std::vector<Store> loaded;
    try {
        loaded = readRows(query, first, n);
    } catch (...) {
        endLoading();
        throw;
    }
    beginResetModel();
    stores_ = std::move(loaded);
    rows_ = int(n);
    endResetModel();
    // The list fitted into the first step: the query is closed at once and loadingMore() is false
    // on return.
    if (query.eof()) {
        endLoading();
        return;
    }
    // Watched only while rows remain to be read. The mark is set here and survives endLoading(),
    // which does not reset it.
    loadingEnded_ = connect(&query.transaction(), &db::Transaction::ended, this, [this] {
        interrupted_ = true;
        endLoading();
    });
}

int TListModel::loadMore(int count)
{
    if (!loading_ || count <= 0)
        return 0;
    std::size_t n = 0;
    std::vector<Store> more;
    try {
        // Rows are read aside, so an error in the middle of a step adds none of that step's rows.
        more = readRows(*loading_, count, n);
    } catch (...) {
        endLoading();
        throw;
    }
    // Asked before the insert signals go out, since a slot connected to them could stop the
    // loading and clear `loading_`.
    const bool last = loading_->eof();
    // Qt does not accept an empty range. With 100 rows held and 50 read, the new rows are 100 to
    // 149.
    if (n > 0) {
        beginInsertRows(QModelIndex(), rows_, rows_ + int(n) - 1);
        for (std::size_t f = 0; f < fields_.size(); ++f)
            stores_[f].append(more[f]);
        rows_ += int(n);
        endInsertRows();
    }
    if (last)
        endLoading();
    return int(n);
}

void TListModel::loadRest()
{
    // Ends when the last row is read or the transaction ends; an error leaves the loop as an
    // exception. Each step is announced to the views as one insertion.
    while (loadingMore())
        loadMore(4096);
}

bool TListModel::loadingMore() const
{
    return loading_ != nullptr;
}

bool TListModel::loadInterrupted() const
{
    return interrupted_;
}

void TListModel::stopLoading()
{
    // The difference from endLoading(): a stop that was asked for also clears the mark of an
    // earlier interruption.
    interrupted_ = false;
    endLoading();
}

void TListModel::endLoading()
{
    // Disconnected before the query is closed, so that a transaction ending during close() is not
    // taken for an interruption. Harmless when nothing is connected.
    QObject::disconnect(loadingEnded_);
    if (loading_)
        loading_->close();
    loading_ = nullptr;
    loadingSource_.clear();
}

int TListModel::find(const QString &name, const Value &v, int from) const
{
    const int f = requireField(name);
    Value wanted;
    try {
        wanted = convert(f, v);
    } catch (const db::ConversionError &) {
        return -1; // no row can hold it
    }
    // A negative `from` starts at row 0. Rows are read one by one through value(), so a calculated
    // field is computed for each row up to the match, and its errors reach the caller.
    for (int row = std::max(from, 0); row < rows_; ++row)
        if (value(row, f) == wanted)
            return row;
    return -1;
}

db::Money TListModel::sum(const QString &name) const
{
    const int f = requireField(name);
    const FieldDef &def = fields_[std::size_t(f)];
    const Store &s = stores_[std::size_t(f)];
    if (!def.calc &&
        (def.type == FieldType::Money || def.type == FieldType::Integer || def.type == FieldType::Int64)) {
        // Adds the raw numbers without looking at the null flags, as null cells hold 0. Integers
        // 2, null and 3 give 5, which becomes 5 whole units of money; a Money field is already in
        // its smallest units.
        std::int64_t total = 0;
        for (const std::int64_t n : s.nums)
            total += n;
        return def.type == FieldType::Money ? db::Money::fromUnits(total) : db::Money::fromWhole(total);
    }
    if (def.type == FieldType::Double)
        return db::Money::fromDouble(sumDouble(name));
    // What gets this far is a calculated number field, which is summed below, or a field that is
    // not a number, which throws here.
    requireSummable(f);
    db::Money total;
    for (int row = 0; row < rows_; ++row)
        total += value(row, f).toMoney();
    return total;
}

double TListModel::sumDouble(const QString &name) const
{
    const int f = requireField(name);
    const FieldDef &def = fields_[std::size_t(f)];
    requireSummable(f);
    // Money is added exactly and turned into a double once at the end. The two methods do not call
    // each other in a circle, as sum() comes here only for Double fields.
    if (def.type == FieldType::Money)
        return sum(name).toDouble();
    double total = 0;
    if (def.calc) {
        for (int row = 0; row < rows_; ++row)
            total += value(row, f).toDouble();
    } else if (def.type == FieldType::Double) {
        for (const double d : stores_[std::size_t(f)].reals)
            total += d;
    } else {
        // Only stored Integer and Int64 fields are left at this point.
        for (const std::int64_t n : stores_[std::size_t(f)].nums)
            total += double(n);
    }
    return total;
}

void TListModel::requireSummable(int f) const
{
    switch (fields_[std::size_t(f)].type) {
    case FieldType::Integer:
    case FieldType::Int64:
    case FieldType::Double:
    case FieldType::Money:
        return;
    default:
        misuse(
            QStringLiteral("list field %1 is not a number and has no sum").arg(fields_[std::size_t(f)].name));
    }
}

int TListModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells of a table have no children; returning the rows for it
    // would make the model look like an endless tree.
    return parent.isValid() ? 0 : rows_;
}

int TListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : fieldCount();
}

QVariant TListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rows_ || index.column() >= fieldCount() ||
        (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    // Views call this while painting, where an exception would have nobody to handle it.
    try {
        return toVariant(value(index.row(), index.column()), fields_[std::size_t(index.column())].type);
    } catch (const db::DbError &) {
        return QVariant(); // a calculation that fails shows nothing
    }
}

bool TListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || fields_[std::size_t(index.column())].calc)
        return false;
    try {
        // setValue() sends dataChanged itself, so it is not sent again here. On a failed
        // conversion the cell keeps its value and the view is told false.
        setValue(index.row(), index.column(), fromVariant(value));
        return true;
    } catch (const db::DbError &) {
        return false;
    }
}

QVariant TListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < fieldCount())
        return fields_[std::size_t(section)].name;
    // Row headers fall through to Qt's default, which numbers them from 1.
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Matches setData(), which refuses calculated fields, so views do not open an editor on them.
    if (!fields_[std::size_t(index.column())].calc)
        f |= Qt::ItemIsEditable;
    return f;
}

} // namespace velmar::widgets
