#pragma once

#include "client/core/Session.h"
#include "database/Database.h"
#include "database/Query.h"
#include "database/Transaction.h"

#include <QObject>
#include <QString>
#include <QStringList>

class QWidget;

namespace velmar::client {

// What the session needs of the window that frames it: the status bar, the
// database panel and the lock. The main window implements it; tests record it.
class SessionFrame {
public:
    virtual ~SessionFrame() = default;

    // Panel 0 holds the mini-HTML of ShowStatus (parseStatusHtml renders it).
    virtual QString statusText() const = 0;
    virtual void setStatusText(const QString &html) = 0;
    // Panel 3: the database picture (0 idle, 1 reading, 2 writing, 3 snapshot)
    // and its hint (a title and three lines).
    virtual void setDatabasePicture(int index) = 0;
    virtual void setDatabaseHint(const QString &title, const QStringList &lines) = 0;
    // acLockUser: disconnect, show the sign-in window, reconnect. May return
    // with the database still disconnected (the program is then ending).
    virtual void lockSession() = 0;
    // The window balloons and message boxes belong to (may be null).
    virtual QWidget *mainWindow() = 0;
};

// The client's one connection to the Store database and what hangs on it: the
// three transactions with their idle timers, the shared queries and the
// signed-in user. Made in main() before any window and handed to every window;
// it outlives them all, so nothing on it needs a hand-ordered delete.
class ClientSession : public QObject {
    Q_OBJECT
public:
    ClientSession();
    ~ClientSession() override;
    ClientSession(const ClientSession &) = delete;
    ClientSession &operator=(const ClientSession &) = delete;

    db::Database &database() { return database_; }
    db::Transaction &trReading() { return trReading_; }   // idle commit after 45 s
    db::Transaction &trWriting() { return trWriting_; }   // ended by its caller
    db::Transaction &trSnapShot() { return trSnapShot_; } // idle commit after 59 s
    db::Query &qryReading() { return qryReading_; }
    db::Query &qrySnapShot() { return qrySnapShot_; }
    db::Query &qryMyOrg() { return qryMyOrg_; }   // report dataset "frxDBMyOrg"
    db::Query &qryParner() { return qryParner_; } // report dataset "frxDBPartner"
    db::Statement &sqlWriting() { return sqlWriting_; }
    // A writing transaction in autocommit mode, kept open between the writes
    // of gateWriteAutoCommit (each statement commits as it ends); committed
    // after 10 s without use so it never holds back the server's clean-up.
    db::Transaction &trAutoCommit() { return trAutoCommit_; }
    db::Statement &sqlAutoCommit() { return sqlAutoCommit_; }

    // The signed-in user, cash desk and rights.
    TDBParam DBParam;

    SessionFrame *frame() const { return frame_; }
    void setFrame(SessionFrame *frame) { frame_ = frame; }

private:
    // Declared in the order they depend on each other, so they end in reverse.
    db::Database database_;
    db::Transaction trReading_{database_};
    db::Transaction trWriting_{database_};
    db::Transaction trSnapShot_{database_};
    db::Transaction trAutoCommit_{database_};
    db::Query qryReading_{database_, trReading_};
    db::Query qrySnapShot_{database_, trSnapShot_};
    db::Query qryMyOrg_{database_, trReading_};
    db::Query qryParner_{database_, trReading_};
    db::Statement sqlWriting_{database_, trWriting_};
    db::Statement sqlAutoCommit_{database_, trAutoCommit_};
    SessionFrame *frame_ = nullptr;
};

// The session the shared helpers work on: the one made in main(), registered
// for its lifetime (the last one made wins; null when none lives).
ClientSession *currentSession();

// Puts every process-wide value of the client back to its start: settings,
// connection parameters, the gate's counters, the currency format, the units
// lists and the window registry. For tests, between cases.
void resetClientStateForTest();

} // namespace velmar::client
