#pragma once

#include "database/Money.h"
#include "database/Query.h"
#include "database/Value.h"

#include <QAbstractTableModel>
#include <QString>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace velmar::widgets {

class TListModel;

// The type a field holds; every value stored is converted to it.
// Time is for TIME columns (the journal's time of day).
enum class FieldType { Integer, Int64, Double, Money, Text, Date, DateTime, Bool, Time };

struct FieldDef {
    QString name; // upper case, like a database column; looked up case-insensitively
    FieldType type = FieldType::Text;
    // Set: a calculated field, computed each time it is read and never stored.
    std::function<db::Value(const TListModel &, int row)> calc;
};

// An in-memory list: what a query returned, then changed in place after each
// successful write (append, insert, edit, remove) instead of being read again.
// Columns are the fields in their order. Values are held by field type in one
// array per field, so 200 000 rows load and sum quickly.
//
// Values read back have the field's type: Integer and Int64 as db::Value
// integers, Double as double, Money as db::Money, Text as QString, Date as
// QDate, DateTime as QDateTime, Time as QTime, Bool as the integer 0/1; a null
// stays null. Row and field numbers out of range, unknown field names and
// writes to a calculated field throw db::UsageError; a value that cannot be
// converted to its field's type throws db::ConversionError and changes nothing.
//
// Qt roles: DisplayRole and EditRole give the raw value as a QVariant (int,
// qlonglong, double, db::Money, QString, QDate, QDateTime, QTime, bool; an
// invalid QVariant for null). Formatting belongs to the grid's columns.
class TListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using Row = std::vector<std::pair<QString, db::Value>>; // fields not named are null

    explicit TListModel(QObject *parent = nullptr);
    ~TListModel() override;

    // Replaces the fields; the rows are cleared (one model reset).
    void setFields(std::vector<FieldDef> fields);
    int fieldIndex(const QString &name) const; // -1 when absent
    int fieldCount() const;
    const FieldDef &field(int index) const;

    int rowCount() const;

    db::Value value(int row, int field) const;
    db::Value value(int row, const QString &field) const;
    // Converted to the field's type; dataChanged for that row only.
    void setValue(int row, const QString &field, const db::Value &v);
    void setValue(int row, int field, const db::Value &v);
    // `v` as the field would hold it (ConversionError when it cannot).
    db::Value convert(int field, const db::Value &v) const;

    int append(const Row &row);             // the new row's number
    int insert(int row, const Row &values); // before `row` (rowCount() appends)
    void remove(int row);
    void clear();

    // Opens the query when it is not open, reads every row into the fields by
    // column name (a field without a column stays null, other columns are
    // ignored) and closes it. Replaces the rows with one model reset; on an
    // error the previous rows stay.
    void load(db::Query &query);
    void load(const db::ResultSet &rows);

    // Loading in steps, for lists too long to wait for: loadFirst() opens the
    // query (when it is not open), reads up to `first` rows into the fields as
    // load() does, replacing the rows with one model reset, and leaves the
    // query open on the rest; loadMore() appends up to `count` further rows in
    // the query's order. The query is closed after its last row; until then
    // the model uses it, so it must outlive the loading (or stopLoading() be
    // called). Should the query's transaction end first, the rest is gone with
    // its cursor: loadInterrupted() turns true and nothing more is read.
    // load(), clear() and setFields() stop a loading; changes in place do not.
    void loadFirst(db::Query &query, int first);
    // Rows appended; an error of the query stops the loading and is thrown.
    int loadMore(int count);
    void loadRest();
    bool loadingMore() const;
    bool loadInterrupted() const;
    void stopLoading(); // the rows read stay; the query is closed

    // The first row from `from` on whose field equals `v` (converted to the
    // field's type; text compares exactly, null finds null); -1 when none.
    int find(const QString &field, const db::Value &v, int from = 0) const;

    // Sums of a number field (Integer, Int64, Double, Money) for footers;
    // nulls count as nothing; other fields throw UsageError.
    db::Money sum(const QString &field) const;
    double sumDouble(const QString &field) const;

    // QAbstractItemModel
    int rowCount(const QModelIndex &parent) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    struct Store; // one field's values
    int requireField(const QString &name) const;
    void requireRow(int row) const;
    void requireStored(int field) const;
    void requireSummable(int field) const;
    std::vector<FieldDef> fields_;
    // Appends row `at` of `to`: the stored fields from column(source[f]).
    template <typename Column>
    void appendCells(std::vector<Store> &to, std::size_t at, const std::vector<int> &source, Column &&column);
    // Up to `count` rows of the open query in new stores; `n` gets how many.
    std::vector<Store> readRows(db::Query &query, int count, std::size_t &n);
    void endLoading();
    std::vector<Store> stores_; // one per field; calculated fields keep theirs empty
    int rows_ = 0;
    db::Query *loading_ = nullptr; // the query a loading in steps reads from
    std::vector<int> loadingSource_;
    bool interrupted_ = false;
    QMetaObject::Connection loadingEnded_;
};

} // namespace velmar::widgets
