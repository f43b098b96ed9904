#pragma once

#include "database/Errors.h"

#include <QObject>
#include <QStringList>
#include <memory>

namespace velmar::db {

class Database;
struct TransactionPrivate;

// Parameter lines: "read_committed", "rec_version", "no_rec_version",
// "nowait", "wait", "lock_timeout=N", "read", "write", "concurrency",
// "consistency" (also "no_auto_undo", "autocommit", "ignore_limbo"); an
// unknown line is a UsageError naming it. Several transactions may be open on
// one connection. Ending a transaction closes the cursors of its queries.
class Transaction : public QObject {
    Q_OBJECT
public:
    explicit Transaction(Database &db, QObject *parent = nullptr);
    ~Transaction() override; // rolls back when still active; never commits

    void setParams(const QStringList &lines);
    QStringList params() const;
    Database &database() const;

    void start();    // throws DbError; UsageError when already active or not connected
    void commit();   // a failed commit leaves the transaction active
    void rollback(); // a failed rollback still ends it
    void commitRetaining();
    bool active() const;

    // When > 0, an active transaction with no work for this many milliseconds
    // is committed (or rolled back, see setIdleCommits) and idleEnded() is emitted.
    void setIdleTimer(int ms);
    int idleTimer() const;
    void setIdleCommits(bool commit);
    // Called by queries and statements on every use; restarts the idle timer.
    void touch();

    TransactionPrivate *d() const { return d_.get(); }

Q_SIGNALS:
    void idleEnded();
    void started();
    void ended();

private:
    std::unique_ptr<TransactionPrivate> d_;
};

// The parameter lines of the three kinds of transaction every program runs.
QStringList readingParams();  // read_committed, rec_version, nowait, read
QStringList writingParams();  // read_committed, rec_version, nowait
QStringList snapshotParams(); // concurrency, nowait, read (reports see one moment)

} // namespace velmar::db
