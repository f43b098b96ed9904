/*
 * Runs SQL with named parameters through the Firebird client and turns message buffers into Value
 * rows. run() borrows a prepared statement from the connection, binds the values, executes it and
 * reads the first row; next() then refills the same buffer and row. A statement with a cursor
 * stays leased to the query until closeCursor() hands it back, while others are returned right
 * after execution. The query's row state (open, hasRow) is separate from the cursor, because
 * results without a cursor also have a current row. Client exceptions go through
 * DatabasePrivate::raise() after the lease has been cleaned up, since raise() does not return.
 */
#include "database/Query.h"

#include "database/Database.h"
#include "database/DecimalText.h"
#include "database/Private.h"
#include "database/Transaction.h"

#include <ibase.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

namespace velmar::db {

namespace {

// Firebird dates count days from this day, so 1858-11-18 is stored as 2400002 - 2400001 = 1.
constexpr qint64 kJulianDayOfIscZero = 2400001; // QDate(1858, 11, 17).toJulianDay()

// Copies bytes because a field offset need not suit T's alignment. The size written is that of T,
// so callers name the type for literals: a plain -1 would write an int over a two-byte null
// indicator.
template <typename T> void put(unsigned char *p, T v)
{
    std::memcpy(p, &v, sizeof v);
}
template <typename T> T get(const unsigned char *p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Brings the value to the field's scale first and checks the resulting integer against T, so 40000
// for an unscaled SQL_SHORT throws instead of wrapping.
template <typename T> T exactInteger(const Value &v, int scale)
{
    const Decimal d = v.toDecimal(scale);
    if (d.value < std::numeric_limits<T>::min() || d.value > std::numeric_limits<T>::max())
        throw ConversionError(QStringLiteral("значение %1 вне допустимого диапазона").arg(v.toString()));
    return T(d.value);
}

// Scaled columns stay exact: raw 1250 with scale -2 becomes a Decimal meaning 12.50, never a
// double.
Value integerValue(std::int64_t v, int scale)
{
    if (scale == 0)
        return Value(v);
    return Value(Decimal{v, scale});
}

} // namespace

// Ignores case and returns the first match when names repeat, or -1 when there is none.
int ResultSet::column(const QString &name) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// ---- QueryPrivate ----------------------------------------------------------

void QueryPrivate::requireReady() const
{
    // The database pointer is tested first because the connection check goes through it.
    if (!db)
        throw UsageError(QStringLiteral("the query's database is gone"));
    db->requireConnected();
    if (!tr || !tr->tra)
        throw UsageError(QStringLiteral("the query's transaction is not active"));
    if (sql.trimmed().isEmpty())
        throw UsageError(QStringLiteral("the query has no SQL text"));
    // Values are bound by name, so a "?" marker would have nothing to look up.
    if (parsed.positional)
        throw UsageError(QStringLiteral("\"?\" parameters are not supported, use :NAME: %1").arg(sql));
}

// May be called repeatedly, also when nothing is open. With graceful set it closes the cursor on
// the server; otherwise, or if that fails, it only releases the local handle. Client failures are
// swallowed here, so cleanup does not replace the error being handled.
void QueryPrivate::closeCursor(bool graceful)
{
    if (cursor) {
        if (graceful && db && db->att) {
            try {
                cursor->close(&db->status);
                // A successful close() already frees the interface; clearing the pointer keeps
                // release() below from freeing it twice.
                cursor = nullptr;
            } catch (const fb::FbException &) {
            }
        }
        if (cursor)
            cursor->release();
        cursor = nullptr;
    }
    // The statement goes back last, once no cursor of it is left for the next user to collide
    // with.
    if (lease && db)
        db->giveBack(lease);
    lease = nullptr;
}

void QueryPrivate::describeColumns(PreparedStatement *ps)
{
    columns.clear();
    columnIndex.clear();
    for (int i = 0; i < int(ps->outputs.size()); ++i) {
        const QString &name = ps->outputs[std::size_t(i)].name;
        columns << name;
        const QString key = name.toUpper();
        // With two columns named ID, lookup by name finds the first; the second can be reached
        // only by index.
        if (!columnIndex.contains(key))
            columnIndex.insert(key, i);
    }
}

void QueryPrivate::bindInputs(PreparedStatement *ps)
{
    // Guards the indexing of parsed.names below. That list has one entry per occurrence, so :ID
    // used twice fills two inputs from one value. With parameter checking off it is empty, and a
    // statement that takes parameters stops here.
    if (ps->inputs.size() != std::size_t(parsed.names.size()))
        throw UsageError(QStringLiteral("the statement takes %1 parameters, the text names %2: %3")
                             .arg(ps->inputs.size())
                             .arg(parsed.names.size())
                             .arg(sql));
    // At least one byte, so data() points at real storage even for a statement without parameters.
    inBuffer.assign(std::max(ps->inLength, 1u), 0);
    for (std::size_t i = 0; i < ps->inputs.size(); ++i) {
        const FieldInfo &f = ps->inputs[i];
        const QString &name = parsed.names[qsizetype(i)];
        // A parameter that was never set yields a default Value, the same one readRow() uses for
        // NULL, and is sent as NULL.
        const Value v = values.value(name);
        unsigned char *p = inBuffer.data() + f.offset;
        if (v.isNull()) {
            put<ISC_SHORT>(inBuffer.data() + f.nullOffset, -1);
            continue;
        }
        put<ISC_SHORT>(inBuffer.data() + f.nullOffset, 0);
        // Passed to encode() for its message; the handler below looks for it to tell whether an
        // error already names the parameter.
        const QString where = QStringLiteral("параметре %1").arg(name);
        try {
            switch (f.type) {
            case SQL_SHORT:
                put(p, exactInteger<ISC_SHORT>(v, f.scale));
                break;
            case SQL_LONG:
                put(p, exactInteger<ISC_LONG>(v, f.scale));
                break;
            case SQL_INT64:
                put(p, exactInteger<ISC_INT64>(v, f.scale));
                break;
            case SQL_FLOAT: {
                const double d = v.toDouble();
                // Tested before narrowing: 1e39 is a valid double but lies beyond FLT_MAX.
                if (!std::isfinite(d) || std::fabs(d) > double(FLT_MAX))
                    throw ConversionError(
                        QStringLiteral("значение %1 вне допустимого диапазона").arg(v.toString()));
                put(p, float(d));
                break;
            }
            case SQL_DOUBLE:
            case SQL_D_FLOAT:
                put(p, v.toDouble());
                break;
            case SQL_TYPE_DATE: {
                const QDate date = v.toDate();
                if (!date.isValid())
                    throw ConversionError(QStringLiteral("недопустимая дата"));
                put<ISC_DATE>(p, ISC_DATE(date.toJulianDay() - kJulianDayOfIscZero));
                break;
            }
            case SQL_TYPE_TIME: {
                const QTime time = v.toTime();
                if (!time.isValid())
                    throw ConversionError(QStringLiteral("недопустимое время"));
                // Firebird counts time in ten-thousandths of a second: 00:00:01.500 is 1500 ms,
                // stored as 15000.
                put<ISC_TIME>(p, ISC_TIME(time.msecsSinceStartOfDay()) * 10);
                break;
            }
            case SQL_TIMESTAMP: {
                const QDateTime dt = v.toDateTime();
                if (!dt.isValid())
                    throw ConversionError(QStringLiteral("недопустимые дата и время"));
                ISC_TIMESTAMP ts;
                // Date and clock time are stored just as the QDateTime shows them, with no time
                // zone conversion.
                ts.timestamp_date = ISC_DATE(dt.date().toJulianDay() - kJulianDayOfIscZero);
                ts.timestamp_time = ISC_TIME(dt.time().msecsSinceStartOfDay()) * 10;
                put(p, ts);
                break;
            }
            case SQL_TEXT:
            case SQL_VARYING: {
                const QByteArray bytes = db->charsetFor(f.charSet).encode(v.toString(), where);
                // The limit is in bytes, not characters: a Cyrillic letter takes two in UTF-8. The
                // check must come before the copies below, which rely on it to stay inside the
                // field.
                if (unsigned(bytes.size()) > f.length)
                    throw ConversionError(QStringLiteral("текст длиннее допустимого (%1 байт из %2)")
                                              .arg(bytes.size())
                                              .arg(f.length));
                if (f.type == SQL_TEXT) {
                    // Fixed-length fields are filled to their full length: "AB" in a five-byte
                    // field is followed by three blanks, or by zero bytes for character set 1.
                    std::memset(p, f.charSet == 1 ? 0 : ' ', f.length);
                    std::memcpy(p, bytes.constData(), std::size_t(bytes.size()));
                } else {
                    // A varying field is a two-byte length followed by the text; the bytes after
                    // it are not significant.
                    put<ISC_USHORT>(p, ISC_USHORT(bytes.size()));
                    std::memcpy(p + sizeof(ISC_USHORT), bytes.constData(), std::size_t(bytes.size()));
                }
                break;
            }
            case SQL_BLOB: {
                const QString text = v.toString();
                // Text blobs use the field's character set; other subtypes map one character to
                // one byte, matching the fromLatin1() in readRow().
                const QByteArray bytes =
                    f.subType == 1 ? db->charsetFor(f.charSet).encode(text, where) : text.toLatin1();
                ISC_QUAD id{};
                // The message carries only the blob's id, so the content is written and closed
                // first, in the same transaction that will run the statement. An empty string
                // makes an empty blob, not NULL.
                fb::IBlob *blob = db->att->createBlob(&db->status, tr->tra, &id, 0, nullptr);
                try {
                    // Sent in pieces because a segment's size is limited: 70000 bytes go as 32768,
                    // 32768 and 4464.
                    for (qsizetype at = 0; at < bytes.size(); at += 32768) {
                        const qsizetype n = std::min<qsizetype>(32768, bytes.size() - at);
                        blob->putSegment(&db->status, unsigned(n), bytes.constData() + at);
                    }
                    blob->close(&db->status);
                } catch (...) {
                    // close() frees the blob only when it succeeds, so a failure in writing or
                    // closing has to release it here.
                    blob->release();
                    throw;
                }
                put(p, id);
                break;
            }
            case SQL_BOOLEAN:
                put<FB_BOOLEAN>(p, v.toBool() ? FB_TRUE : FB_FALSE);
                break;
            case SQL_NULL:
                // Such a parameter has no data; the null indicator written above is all the server
                // needs.
                break;
            default:
                throw UsageError(QStringLiteral("parameter %1 has a type this layer does not handle (%2)")
                                     .arg(name)
                                     .arg(f.type));
            }
        } catch (const ConversionError &e) {
            if (e.message().contains(where))
                throw;
            throw ConversionError(QStringLiteral("Параметр %1: %2").arg(name, e.message()));
        }
    }
}

void QueryPrivate::readRow(PreparedStatement *ps)
{
    // Resized for each row, since a fetchEach() callback may have moved the vector's contents
    // away.
    row.resize(ps->outputs.size());
    const unsigned char *buf = outBuffer.data();
    for (std::size_t i = 0; i < ps->outputs.size(); ++i) {
        const FieldInfo &f = ps->outputs[i];
        Value &out = row[i];
        if (get<ISC_SHORT>(buf + f.nullOffset) != 0) {
            out = Value();
            continue;
        }
        const unsigned char *p = buf + f.offset;
        switch (f.type) {
        case SQL_SHORT:
            out = integerValue(get<ISC_SHORT>(p), f.scale);
            break;
        case SQL_LONG:
            out = integerValue(get<ISC_LONG>(p), f.scale);
            break;
        case SQL_INT64:
            out = integerValue(get<ISC_INT64>(p), f.scale);
            break;
        case SQL_FLOAT: // through the float's shortest text, so 0.1f reads as 0.1
            out = Value(decimal::shortest(get<float>(p)).toDouble());
            break;
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            out = Value(get<double>(p));
            break;
        case SQL_TYPE_DATE:
            out = Value(QDate::fromJulianDay(get<ISC_DATE>(p) + kJulianDayOfIscZero));
            break;
        case SQL_TYPE_TIME:
            // Integer division drops what QTime cannot hold: 15005 becomes 1500 ms.
            out = Value(QTime::fromMSecsSinceStartOfDay(int(get<ISC_TIME>(p) / 10)));
            break;
        case SQL_TIMESTAMP: {
            const auto ts = get<ISC_TIMESTAMP>(p);
            out = Value(QDateTime(QDate::fromJulianDay(ts.timestamp_date + kJulianDayOfIscZero),
                                  QTime::fromMSecsSinceStartOfDay(int(ts.timestamp_time / 10))));
            break;
        }
        case SQL_TEXT: {
            const char *text = reinterpret_cast<const char *>(p);
            // For character set 1 the whole field is kept, because trailing bytes count as content
            // there.
            if (f.charSet == 1) {
                out = Value(QString::fromLatin1(text, f.length));
            } else {
                qsizetype n = f.length;
                // Removes the blanks that pad a fixed-length field, so "AB   " reads as "AB".
                // Trailing blanks stored on purpose cannot be told apart and go too; varying text
                // keeps its own.
                while (n > 0 && text[n - 1] == ' ')
                    --n;
                out = Value(db->charsetFor(f.charSet).decode(text, n));
            }
            break;
        }
        case SQL_VARYING: {
            const auto n = get<ISC_USHORT>(p);
            const char *text = reinterpret_cast<const char *>(p + sizeof(ISC_USHORT));
            out = Value(f.charSet == 1 ? QString::fromLatin1(text, n)
                                       : db->charsetFor(f.charSet).decode(text, n));
            break;
        }
        case SQL_BLOB: {
            auto id = get<ISC_QUAD>(p);
            // The buffer holds only the id, so the content is fetched now, within the query's
            // transaction. Each non-null blob therefore adds server calls to reading a row.
            fb::IBlob *blob = db->att->openBlob(&db->status, tr->tra, &id, 0, nullptr);
            QByteArray bytes;
            try {
                char chunk[32768];
                for (;;) {
                    unsigned got = 0;
                    const int r = blob->getSegment(&db->status, sizeof chunk, chunk, &got);
                    // RESULT_SEGMENT means the segment is longer than the chunk and its rest comes
                    // with the next call, so it is data just like RESULT_OK. Other results end the
                    // loop.
                    if (r != fb::IStatus::RESULT_OK && r != fb::IStatus::RESULT_SEGMENT)
                        break;
                    bytes.append(chunk, got);
                }
                blob->close(&db->status);
            } catch (...) {
                blob->release();
                throw;
            }
            out = Value(f.subType == 1 ? db->charsetFor(f.charSet).decode(bytes.constData(), bytes.size())
                                       : QString::fromLatin1(bytes));
            break;
        }
        case SQL_BOOLEAN:
            out = Value(get<FB_BOOLEAN>(p) != 0);
            break;
        case SQL_NULL:
            out = Value();
            break;
        default:
            throw UsageError(QStringLiteral("column %1 has a type this layer does not handle (%2)")
                                 .arg(f.name)
                                 .arg(f.type));
        }
    }
}

// ---- Query -----------------------------------------------------------------

Query::Query(Database &db, Transaction &tr) : d_(std::make_unique<QueryPrivate>())
{
    // Both must share one connection, because run() executes a statement prepared on the database
    // with this transaction's handle.
    if (tr.d()->db != db.d())
        throw UsageError(QStringLiteral("the transaction belongs to another database"));
    d_->db = db.d();
    d_->tr = tr.d();
    // The database keeps a bare pointer, which the destructor must take off the list before d_ is
    // freed.
    d_->db->queries.push_back(d_.get());
}

Query::~Query()
{
    // Without a database there is no list left to leave and no statement to give back.
    if (!d_->db)
        return;
    d_->closeCursor(true);
    auto &list = d_->db->queries;
    list.erase(std::remove(list.begin(), list.end(), d_.get()), list.end());
}

void Query::setSql(const QString &sql)
{
    // The old cursor is closed before the text changes. Everything tied to the old text is then
    // dropped, parameter values included, so setParam() has to come after setSql().
    close();
    d_->sql = sql;
    if (d_->paramCheck) {
        d_->parsed = parseNamedParams(sql);
    } else {
        // With checking off the text goes out untouched and no names are known, which lets a PSQL
        // body keep its own :NAME variables.
        d_->parsed = ParsedSql();
        d_->parsed.sql = sql;
    }
    d_->names.clear();
    for (const QString &n : std::as_const(d_->parsed.names))
        if (!d_->names.contains(n))
            d_->names << n;
    d_->values.clear();
    d_->columns.clear();
    d_->columnIndex.clear();
    d_->row.clear();
    d_->last = nullptr;
}

void Query::setSql(const QStringList &lines)
{
    setSql(lines.join(u'\n'));
}

QString Query::sql() const
{
    return d_->sql;
}

void Query::setParamCheck(bool check)
{
    d_->paramCheck = check;
    // Parses the text again under the new setting, which also clears the parameter values. The
    // copy keeps the argument from referring to the member that setSql() assigns.
    setSql(QString(d_->sql));
}

bool Query::paramCheck() const
{
    return d_->paramCheck;
}

void Query::setTransaction(Transaction &tr)
{
    if (tr.d()->db != d_->db)
        throw UsageError(QStringLiteral("the transaction belongs to another database"));
    // An open cursor belongs to the old transaction, so it is closed before the switch; the SQL
    // and the parameter values stay.
    close();
    d_->tr = tr.d();
}

Transaction &Query::transaction() const
{
    if (!d_->tr)
        throw UsageError(QStringLiteral("the query's transaction is gone"));
    return *d_->tr->q;
}

QStringList Query::paramNames() const
{
    return d_->names;
}

// Turns " :id " into "ID". The lookup itself is case-sensitive, so it relies on the parsed names
// being in upper case.
static QString paramKey(const QString &name, const QStringList &names, const QString &sql)
{
    QString key = name.trimmed().toUpper();
    if (key.startsWith(u':'))
        key.remove(0, 1);
    if (!names.contains(key))
        throw UsageError(QStringLiteral("unknown parameter %1 in: %2").arg(name, sql));
    return key;
}

void Query::setParam(const QString &name, const Value &value)
{
    d_->values.insert(paramKey(name, d_->names, d_->sql), value);
}

Value Query::param(const QString &name) const
{
    return d_->values.value(paramKey(name, d_->names, d_->sql));
}

void Query::clearParams()
{
    // The names stay known; until set again, the parameters are sent as NULL.
    d_->values.clear();
}

namespace {

// Runs the statement; a statement with a cursor stays open on its first row.
void run(QueryPrivate *d)
{
    d->requireReady();
    d->closeCursor(true);
    d->open = false;
    d->hasRow = false;
    d->last = nullptr;
    DatabasePrivate *db = d->db;
    // Taken outside the try block: if this throws, there is no statement to give back yet.
    PreparedStatement *ps = db->acquire(d->parsed, d->tr->tra);
    d->tr->q->touch();
    bool leased = false;
    // Returns the statement exactly once: through closeCursor() when the query holds it as its
    // lease, directly when it does not, and not at all if it was already given back.
    auto cleanup = [&] {
        if (d->lease == ps)
            d->closeCursor(true);
        else if (!leased)
            db->giveBack(ps);
        leased = true;
    };
    try {
        d->describeColumns(ps);
        d->bindInputs(ps);
        d->outBuffer.assign(std::max(ps->outLength, 1u), 0);
        if (ps->hasCursor()) {
            ps->busy = true;
            // The lease is recorded before openCursor(), so a failure there is cleaned up through
            // closeCursor() even though no cursor exists.
            d->lease = ps;
            d->cursor = ps->stmt->openCursor(&db->status, d->tr->tra, ps->in, d->inBuffer.data(), ps->out, 0);
            d->open = true;
            // The first row is fetched at once so that eof() is right immediately. An empty result
            // closes the cursor here and frees the statement, while the query still counts as
            // open.
            if (d->cursor->fetchNext(&db->status, d->outBuffer.data()) == fb::IStatus::RESULT_OK) {
                d->readRow(ps);
                d->hasRow = true;
            } else {
                d->closeCursor(true);
            }
            leased = true;
        } else {
            if (ps->type == isc_info_sql_stmt_ddl)
                db->freeIdleStatements(ps);
            ps->busy = true;
            ps->stmt->execute(&db->status, d->tr->tra, ps->in, d->inBuffer.data(), ps->out,
                              d->outBuffer.data());
            // Output without a cursor, as from EXECUTE PROCEDURE with return values, is a single
            // row already in outBuffer.
            if (!ps->outputs.empty()) {
                d->readRow(ps);
                d->hasRow = true;
            }
            d->last = ps;
            // Stamps this run, so rowsAffected() can notice when the shared statement has been
            // executed again.
            d->lastRun = ++ps->runs;
            leased = true;
            db->giveBack(ps);
        }
    } catch (const fb::FbException &e) {
        cleanup();
        db->raise(e);
    } catch (...) {
        cleanup();
        throw;
    }
}

} // namespace

void Query::open()
{
    run(d_.get());
    // Also marks statements without a cursor as open, so fetchEach() does not run them a second
    // time.
    d_->open = true;
}

bool Query::isOpen() const
{
    return d_->open;
}
bool Query::eof() const
{
    return !d_->hasRow;
}

void Query::next()
{
    // Calling next() past the end does nothing.
    if (!d_->hasRow)
        return;
    // Without a cursor there was only the one row, and this step ends it.
    if (!d_->cursor) {
        d_->hasRow = false;
        return;
    }
    DatabasePrivate *db = d_->db;
    if (d_->tr)
        d_->tr->q->touch();
    try {
        if (d_->cursor->fetchNext(&db->status, d_->outBuffer.data()) == fb::IStatus::RESULT_OK) {
            d_->readRow(d_->lease);
        } else {
            d_->hasRow = false;
            // The statement is handed back as soon as the rows run out, but the query stays open
            // until close(), so fetchEach() will not restart it.
            d_->closeCursor(true);
        }
    } catch (const fb::FbException &e) {
        d_->hasRow = false;
        d_->closeCursor(true);
        db->raise(e);
    } catch (...) {
        d_->hasRow = false;
        d_->closeCursor(true);
        throw;
    }
}

void Query::close()
{
    // Column names and parameter values survive, so the query can be run again without setting it
    // up anew.
    d_->closeCursor(true);
    d_->open = false;
    d_->hasRow = false;
}

int Query::columnCount() const
{
    return int(d_->columns.size());
}

QString Query::columnName(int i) const
{
    if (i < 0 || i >= d_->columns.size())
        throw UsageError(QStringLiteral("no column %1 in: %2").arg(i).arg(d_->sql));
    return d_->columns[i];
}

bool Query::hasColumn(const QString &name) const
{
    return d_->columnIndex.contains(name.toUpper());
}

Value Query::value(int i) const
{
    // row still holds old values after the end or a close, so hasRow decides, not the vector's
    // size.
    if (!d_->hasRow)
        throw UsageError(QStringLiteral("no current row in: %1").arg(d_->sql));
    if (i < 0 || i >= int(d_->row.size()))
        throw UsageError(QStringLiteral("no column %1 in: %2").arg(i).arg(d_->sql));
    return d_->row[std::size_t(i)];
}

Value Query::value(const QString &name) const
{
    const int i = d_->columnIndex.value(name.toUpper(), -1);
    if (i < 0)
        throw UsageError(QStringLiteral("unknown column %1 in: %2").arg(name, d_->sql));
    return value(i);
}

ResultSet Query::fetchAll()
{
    ResultSet rs;
    // Moving the row out is allowed because readRow() sizes and fills the vector again.
    fetchEach([&rs](std::vector<Value> &row) { rs.rows.push_back(std::move(row)); });
    // Copied afterwards, since the columns may become known only when fetchEach() opens the query;
    // closing does not clear them.
    rs.columns = d_->columns;
    return rs;
}

void Query::fetchEach(const std::function<void(std::vector<Value> &row)> &onRow)
{
    // A query that is already open continues from its current row, which is included; rows passed
    // earlier are not repeated.
    if (!d_->open)
        open();
    try {
        while (d_->hasRow) {
            onRow(d_->row); // readRow() refills it
            next();
        }
    } catch (...) {
        // An exception from the callback must not leave the cursor open and the statement leased.
        close();
        throw;
    }
    close();
}

void Query::execute()
{
    run(d_.get());
}

qint64 Query::rowsAffected() const
{
    // Asked only on demand: it costs a round trip to the server.
    PreparedStatement *ps = d_->last;
    // The count belongs to the statement's latest execution. If this query made run 3 and the
    // statement now stands at 4, the number would be another run's, so the answer is -1.
    // Statements with a cursor never set last and also give -1.
    if (!ps || ps->runs != d_->lastRun || ps->busy || !d_->db || !d_->db->att)
        return -1;
    try {
        return qint64(ps->stmt->getAffectedRecords(&d_->db->status));
    } catch (const fb::FbException &e) {
        d_->db->raise(e);
    }
}

} // namespace velmar::db
