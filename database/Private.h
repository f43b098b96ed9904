#pragma once

// Inside of the database layer: the only place that sees the Firebird client API.

#include "database/Database.h"
#include "database/Query.h"
#include "database/SqlParams.h"
#include "database/Transaction.h"

#include <firebird/Interface.h>

#include <QElapsedTimer>
#include <QHash>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTimer>

#include <memory>
#include <unordered_map>
#include <vector>

namespace velmar::db {

namespace fb = Firebird;

struct TransactionPrivate;
struct QueryPrivate;

// One described field of a message (parameter or column).
struct FieldInfo {
    QString name;
    unsigned type = 0; // SQL_* without the nullable bit
    int subType = 0;
    unsigned length = 0;
    int scale = 0;
    unsigned charSet = 0;
    unsigned offset = 0;
    unsigned nullOffset = 0;
};

// A prepared statement kept in the connection's cache. While `busy` (a cursor
// of it is open) no other query may use it; another copy is prepared instead.
struct PreparedStatement {
    QString sql; // the cache key: the text as sent to the server
    ParsedSql parsed;
    fb::IStatement *stmt = nullptr;
    fb::IMessageMetadata *in = nullptr;
    fb::IMessageMetadata *out = nullptr;
    unsigned type = 0; // isc_info_sql_stmt_*
    unsigned inLength = 0;
    unsigned outLength = 0;
    std::vector<FieldInfo> inputs;
    std::vector<FieldInfo> outputs;
    bool busy = false;
    quint64 lastUse = 0;
    quint64 runs = 0; // executions, so a query knows whether its result is still the statement's latest

    bool hasCursor() const;
};

// Text conversion between the program (UTF-16/UTF-8) and a Firebird character set.
class Charset {
public:
    Charset() = default;
    explicit Charset(const QString &firebirdName); // UsageError when this client cannot convert it
    const QString &name() const { return name_; }
    // Throws ConversionError naming the first character the set cannot hold.
    QByteArray encode(const QString &text, const QString &what);
    QString decode(const char *data, qsizetype size);

private:
    QString name_;
    bool utf8_ = true;
    std::unique_ptr<QStringEncoder> encoder_;
    std::unique_ptr<QStringDecoder> decoder_;
};

struct DatabasePrivate {
    explicit DatabasePrivate(Database *q);
    ~DatabasePrivate();

    Database *q;
    QString name;
    QStringList params;

    fb::IMaster *master = nullptr;
    fb::IUtil *util = nullptr;
    fb::IProvider *provider = nullptr;
    fb::IStatus *statusObject = nullptr;
    fb::ThrowStatusWrapper status;
    fb::IAttachment *att = nullptr;

    Charset charset;
    Charset utf8{QStringLiteral("UTF8")};
    std::unique_ptr<Charset> other; // for a field in a set other than the connection's (lc_ctype NONE)
    int prepares = 0;
    quint64 uses = 0;
    std::unordered_map<QString, std::vector<std::unique_ptr<PreparedStatement>>> cache;
    int cachedCount = 0;
    std::vector<TransactionPrivate *> transactions;
    std::vector<QueryPrivate *> queries;

    bool connected() const { return att != nullptr; }
    void requireConnected() const;

    void attach(bool create);
    // Turns a client failure into our exception; a lost connection is
    // given up here first.
    [[noreturn]] void raise(const fb::FbException &e);
    QString formatStatus(fb::IStatus *st);
    void markLost();
    void release(bool graceful, bool keepAttachment = false); // everything attached to the connection

    PreparedStatement *acquire(const ParsedSql &parsed, fb::ITransaction *tra);
    void giveBack(PreparedStatement *ps);
    void freeIdleStatements(PreparedStatement *keep);
    void evictIdle(int count);
    void removeStatement(PreparedStatement *ps);
    void freeStatement(PreparedStatement *ps, bool callServer);
    static constexpr int kCacheLimit = 400;

    // The set to read or write a text field with.
    Charset &charsetFor(unsigned id);
};

struct TransactionPrivate {
    Transaction *q = nullptr;
    Database *database = nullptr;
    DatabasePrivate *db = nullptr;
    QStringList params;
    fb::ITransaction *tra = nullptr;
    QTimer timer;
    QElapsedTimer sinceUse;
    int idleMs = 0;
    bool idleCommits = true;

    void requireActive() const;
    void closeQueries(bool graceful);
    void end(bool commit);
    void rollbackQuietly(); // never throws
    void onIdle();
    void forget(); // the connection is gone: drop the handle without calling the server
};

struct QueryPrivate {
    DatabasePrivate *db = nullptr;
    TransactionPrivate *tr = nullptr;
    QString sql;
    bool paramCheck = true;
    ParsedSql parsed;
    QStringList names; // unique, in order of first appearance
    QHash<QString, Value> values;

    PreparedStatement *lease = nullptr; // held while a cursor is open
    fb::IResultSet *cursor = nullptr;
    bool open = false;
    bool hasRow = false;
    std::vector<unsigned char> inBuffer;
    std::vector<unsigned char> outBuffer;
    QStringList columns;
    QHash<QString, int> columnIndex;
    std::vector<Value> row;
    PreparedStatement *last = nullptr; // the statement of the last execute(), for rowsAffected()
    quint64 lastRun = 0;

    void requireReady() const;
    void bindInputs(PreparedStatement *ps);
    void describeColumns(PreparedStatement *ps);
    void readRow(PreparedStatement *ps);
    void closeCursor(bool graceful);
};

} // namespace velmar::db
