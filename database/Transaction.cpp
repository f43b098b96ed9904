/*
 * Starts and ends Firebird transactions, turning text lines into a parameter buffer and ending a
 * transaction left idle too long. The handle tra is set only while a transaction is active, and a
 * null db means the database is gone. Commit, rollback and idle expiry go through end(), which
 * closes the open cursors of this transaction's queries before the handle goes. touch() notes the
 * time of each use and arms the timer that leads to onIdle(). The object registers itself with the
 * database and must leave its lists before it dies.
 */
#include "database/Transaction.h"

#include "database/Private.h"

#include <ibase.h>

#include <algorithm>

namespace velmar::db {

void TransactionPrivate::requireActive() const
{
    if (!db)
        throw UsageError(QStringLiteral("the transaction's database is gone"));
    if (!tra)
        throw UsageError(QStringLiteral("the transaction is not active"));
}

void TransactionPrivate::closeQueries(bool graceful)
{
    if (!db)
        return;
    // Like the server, ending a transaction closes its cursors; outputs of
    // an executed statement stay readable.
    for (QueryPrivate *qp : db->queries) {
        // The database lists the queries of all its transactions, so those of others are passed
        // over.
        if (qp->tr == this && qp->open) {
            qp->closeCursor(graceful);
            qp->open = false;
            qp->hasRow = false;
        }
    }
}

// The cursors are closed before the server is asked, so after a failed commit the transaction is
// still active but its queries are closed and must be opened again.
void TransactionPrivate::end(bool commit)
{
    requireActive();
    closeQueries(true);
    try {
        if (commit)
            tra->commit(&db->status);
        else
            tra->rollback(&db->status);
        tra = nullptr; // commit and rollback release the handle on success
    } catch (const fb::FbException &e) {
        // A failed commit skips this block and keeps tra, so the caller can still roll back or try
        // again. After a failed rollback the handle is released, and ended() goes out before the
        // error is raised.
        if (!commit) { // a failed rollback still ends our part of it
            tra->release();
            tra = nullptr;
            timer.stop();
            Q_EMIT q->ended();
        }
        db->raise(e);
    }
    timer.stop();
    Q_EMIT q->ended();
}

// Used where no caller can handle an error: the destructor and the idle timer. A Firebird error
// from the rollback is swallowed, and ended() is emitted either way. Does nothing when no
// transaction is active.
void TransactionPrivate::rollbackQuietly()
{
    if (!tra || !db)
        return;
    closeQueries(true);
    try {
        tra->rollback(&db->status);
        tra = nullptr;
    } catch (const fb::FbException &) {
        tra->release();
        tra = nullptr;
    }
    timer.stop();
    Q_EMIT q->ended();
}

// Lets go of the handle without a commit or rollback call, without closing cursors and without
// emitting ended().
void TransactionPrivate::forget()
{
    if (tra)
        tra->release();
    tra = nullptr;
    timer.stop();
}

void TransactionPrivate::onIdle()
{
    if (!tra || !db)
        return;
    // touch() only notes the time; the timer runs out once and re-arms for what is left.
    const qint64 idle = sinceUse.elapsed();
    // With a limit of 60 s, a timer armed at 0 and a last use at 45 s, the timer fires at 60 s,
    // finds 15 s idle and is set for another 45 s.
    if (idle < idleMs) {
        timer.start(int(idleMs - idle));
        return;
    }
    try {
        end(idleCommits);
    } catch (const DbError &) {
        // Reached with tra still set after a failed commit, which is then rolled back. After a
        // failed rollback tra is already null and this returns at once.
        rollbackQuietly();
    }
    // Comes after ended(), which end() or rollbackQuietly() has emitted by now.
    Q_EMIT q->idleEnded();
}

Transaction::Transaction(Database &db, QObject *parent)
    : QObject(parent), d_(std::make_unique<TransactionPrivate>())
{
    d_->q = this;
    d_->database = &db;
    d_->db = db.d();
    // The list holds a plain pointer, which the destructor takes out again.
    d_->db->transactions.push_back(d_.get());
    d_->timer.setSingleShot(true);
    QObject::connect(&d_->timer, &QTimer::timeout, this, [this] { d_->onIdle(); });
}

Transaction::~Transaction()
{
    if (!d_->db)
        return;
    // Must run before the queries are detached below, since closeQueries() finds them by their tr
    // pointer.
    d_->rollbackQuietly();
    // Queries may outlive the transaction, so their pointer to it is cleared rather than left
    // dangling.
    for (QueryPrivate *qp : d_->db->queries)
        if (qp->tr == d_.get())
            qp->tr = nullptr;
    auto &list = d_->db->transactions;
    list.erase(std::remove(list.begin(), list.end(), d_.get()), list.end());
}

void Transaction::setParams(const QStringList &lines)
{
    // The lines are read and checked only in start(), so a change does not affect a transaction
    // already running.
    d_->params = lines;
}
QStringList Transaction::params() const
{
    return d_->params;
}

Database &Transaction::database() const
{
    if (!d_->db)
        throw UsageError(QStringLiteral("the transaction's database is gone"));
    return *d_->database;
}

void Transaction::start()
{
    if (!d_->db)
        throw UsageError(QStringLiteral("the transaction's database is gone"));
    DatabasePrivate *db = d_->db;
    db->requireConnected();
    if (d_->tra)
        throw UsageError(QStringLiteral("the transaction is already active"));

    struct Tag {
        const char *name;
        unsigned char tag;
    };
    static const Tag tags[] = {
        {"read_committed", isc_tpb_read_committed},
        {"rec_version", isc_tpb_rec_version},
        {"no_rec_version", isc_tpb_no_rec_version},
        {"nowait", isc_tpb_nowait},
        {"wait", isc_tpb_wait},
        {"read", isc_tpb_read},
        {"write", isc_tpb_write},
        {"concurrency", isc_tpb_concurrency},
        {"consistency", isc_tpb_consistency},
        {"no_auto_undo", isc_tpb_no_auto_undo},
        {"autocommit", isc_tpb_autocommit},
        {"ignore_limbo", isc_tpb_ignore_limbo},
    };
    // Disposes of the builder on every way out, also when a bad line throws UsageError halfway
    // through.
    struct XpbDeleter {
        void operator()(fb::IXpbBuilder *b) const { b->dispose(); }
    };
    try {
        std::unique_ptr<fb::IXpbBuilder, XpbDeleter> tpb(
            db->util->getXpbBuilder(&db->status, fb::IXpbBuilder::TPB, nullptr, 0));
        for (const QString &line : d_->params) {
            const qsizetype eq = line.indexOf(u'=');
            QString name = (eq < 0 ? line : line.left(eq)).trimmed().toLower();
            if (name.isEmpty())
                continue;
            // Both spellings are accepted: "isc_tpb_lock_timeout = 5" becomes the name
            // "lock_timeout" with the value 5.
            if (name.startsWith(QLatin1String("isc_tpb_")))
                name = name.mid(8);
            if (name == QLatin1String("lock_timeout")) {
                bool ok = false;
                const int seconds = line.mid(eq + 1).trimmed().toInt(&ok);
                if (eq < 0 || !ok || seconds < 0)
                    throw UsageError(
                        QStringLiteral("parameter line \"%1\" needs a number of seconds").arg(line));
                tpb->insertInt(&db->status, isc_tpb_lock_timeout, seconds);
                continue;
            }
            const auto *found = std::find_if(std::begin(tags), std::end(tags),
                                             [&](const Tag &t) { return name == QLatin1String(t.name); });
            // These parameters are bare flags, so "read=1" is refused just like an unknown name.
            if (found == std::end(tags) || eq >= 0)
                throw UsageError(QStringLiteral("unknown transaction parameter line \"%1\"").arg(line));
            tpb->insertTag(&db->status, found->tag);
        }
        // tra is assigned only when the call succeeds, so a failed start leaves the transaction
        // inactive.
        d_->tra = db->att->startTransaction(&db->status, tpb->getBufferLength(&db->status),
                                            tpb->getBuffer(&db->status));
    } catch (const fb::FbException &e) {
        db->raise(e);
    }
    touch();
    Q_EMIT started();
}

void Transaction::commit()
{
    d_->end(true);
}
void Transaction::rollback()
{
    d_->end(false);
}

// The handle stays in use, so unlike commit() this closes no cursors and emits no ended().
void Transaction::commitRetaining()
{
    d_->requireActive();
    try {
        d_->tra->commitRetaining(&d_->db->status);
    } catch (const fb::FbException &e) {
        d_->db->raise(e);
    }
    touch();
}

bool Transaction::active() const
{
    return d_->db && d_->tra;
}

void Transaction::setIdleTimer(int ms)
{
    d_->idleMs = ms;
    // touch() leaves a running timer alone, so it is stopped first for the new limit to count from
    // now. With 0 or less it is not armed again.
    d_->timer.stop();
    touch();
}

int Transaction::idleTimer() const
{
    return d_->idleMs;
}
void Transaction::setIdleCommits(bool commit)
{
    d_->idleCommits = commit;
}

void Transaction::touch()
{
    d_->sinceUse.start();
    // Usually just restarts the clock: a timer already running is kept, and onIdle() works out the
    // remaining time.
    if (d_->tra && d_->idleMs > 0 && !d_->timer.isActive())
        d_->timer.start(d_->idleMs);
}

QStringList readingParams()
{
    return {QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait"),
            QStringLiteral("read")};
}

QStringList writingParams()
{
    return {QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")};
}

QStringList snapshotParams()
{
    return {QStringLiteral("concurrency"), QStringLiteral("nowait"), QStringLiteral("read")};
}

} // namespace velmar::db
