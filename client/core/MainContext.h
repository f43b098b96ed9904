#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace velmar::db {
class Database;
class Transaction;
class Query;
} // namespace velmar::db

namespace velmar::client {

// What the shared helpers (FunctionSet.h) need of the main window: its
// connection, transactions and shared queries, its status bar, the session
// lock. Settings come from AppParam (Session.h). TfrmMain implements it; tests use a
// fake. Register the instance with setMainContext().
class MainContext {
public:
    virtual ~MainContext() = default;

    virtual db::Database &database() = 0;
    virtual db::Transaction &trReading() = 0;  // read_committed, rec_version, nowait, read
    virtual db::Transaction &trWriting() = 0;  // read_committed, rec_version, nowait
    virtual db::Transaction &trSnapShot() = 0; // concurrency, nowait, read
    virtual db::Query &qryReading() = 0;       // on trReading
    virtual db::Query &qryMyOrg() = 0;         // on trReading, report dataset "frxDBMyOrg"
    virtual db::Query &qryParner() = 0;        // on trReading, report dataset "frxDBPartner"

    // Status bar: panel 0 holds the mini-HTML of ShowStatus (see
    // parseStatusHtml to render it); panel 3 the database picture (0 idle,
    // 1 reading, 2 writing, 3 snapshot) and its hint (a title and three lines).
    virtual QString statusText() const = 0;
    virtual void setStatusText(const QString &html) = 0;
    virtual void setDatabasePicture(int index) = 0;
    virtual void setDatabaseHint(const QString &title, const QStringList &lines) = 0;

    // acLockUser: disconnect, show the sign-in window, reconnect. May return
    // with the database still disconnected (the program is then ending).
    virtual void lockSession() = 0;

    // The window balloons and message boxes belong to (may be null).
    virtual QWidget *mainWindow() = 0;
};

// The process-wide main window; null until it registers itself.
MainContext *mainContext();
void setMainContext(MainContext *context);

} // namespace velmar::client
