#pragma once

#include "database/Errors.h"
#include "database/Value.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace velmar::db {

class Database;
class Transaction;
struct QueryPrivate;

// Rows fetched into memory.
struct ResultSet {
    QStringList columns; // upper-case names as the server reports them (aliases included)
    std::vector<std::vector<Value>> rows;
    int column(const QString &name) const; // -1 when absent (case-insensitive)
};

// A statement with named parameters (":NAME"; one name may appear several
// times). Values are only ever bound, never put into the SQL text.
// Parameter types come from the statement's input metadata; a value is
// converted exactly to that type or a ConversionError is thrown (a double
// bound to NUMERIC is rounded half away from zero to its scale). A parameter
// never set is null. Definitions (CREATE/ALTER... PROCEDURE, TRIGGER) take no
// parameters: ":name" there is PSQL's own.
//
// Statements are prepared once per connection and text and kept; a query
// needs its transaction active (UsageError otherwise) and touches it on
// every use, restarting its idle timer.
//
// Column values: SMALLINT/INTEGER/BIGINT as Integer, NUMERIC/DECIMAL as
// Decimal (exact), FLOAT/DOUBLE as Double, DATE, TIME, TIMESTAMP, CHAR
// (trailing blanks trimmed) and VARCHAR as Text, BLOB SUB_TYPE TEXT as Text,
// other blobs as Text holding one character per byte (QString::toLatin1 gives
// the bytes back), BOOLEAN as Integer 0/1.
class Query {
public:
    Query(Database &db, Transaction &tr);
    ~Query();
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;

    void setSql(const QString &sql);       // closes the query and sets every parameter to null
    void setSql(const QStringList &lines); // joined with line breaks
    QString sql() const;

    // false: the text goes to the server exactly as written, ":name" and all
    // (an administrator's script); the query then takes no parameters. Default true.
    void setParamCheck(bool check);
    bool paramCheck() const;

    void setTransaction(Transaction &tr);
    Transaction &transaction() const;

    // Parameter names found in the SQL, upper case, in order of first appearance.
    QStringList paramNames() const;
    void setParam(const QString &name, const Value &value); // UsageError for an unknown name
    Value param(const QString &name) const;
    void clearParams(); // every parameter back to null

    // Selecting: open() runs the statement and positions on the first row
    // (an EXECUTE PROCEDURE gives its outputs as the one row).
    void open();
    bool isOpen() const;
    bool eof() const; // no current row
    void next();      // moves to the next row; eof() when there is none
    void close();

    int columnCount() const;
    QString columnName(int i) const;
    bool hasColumn(const QString &name) const;
    Value value(int i) const;
    Value value(const QString &name) const; // of the current row; UsageError for an unknown column

    // Opens (when not open), fetches every remaining row, closes.
    ResultSet fetchAll();
    // The same without collecting: hands each remaining row to `onRow`, which
    // may move values out of it (the row is refilled for the next one). The
    // query is closed at the end, also when `onRow` throws.
    void fetchEach(const std::function<void(std::vector<Value> &row)> &onRow);

    // Executing (EXECUTE PROCEDURE, INSERT, UPDATE, DDL...): output
    // parameters, when the statement has them, are read with value(name),
    // also after the transaction has ended. A SELECT given to execute() is
    // opened as by open().
    void execute();
    // Rows inserted, updated or deleted by the last execute(); -1 when unknown.
    qint64 rowsAffected() const;

    QueryPrivate *d() const { return d_.get(); }

private:
    std::unique_ptr<QueryPrivate> d_;
};

// An executable statement: "execute procedure NAME(:VIN_A, :VIN_B)";
// output parameters are read by name after execute().
using Statement = Query;

} // namespace velmar::db
