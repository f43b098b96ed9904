#pragma once

#include "database/Database.h"
#include "database/Query.h"
#include "database/Transaction.h"
#include "warden/ConnectParam.h"
#include "widgets/ListModel.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>

namespace velmar::warden {

// The program's version (major.minor.release).
struct TAppVersoinInfo {
    std::int32_t aviMajor = 0;
    std::int32_t aviMinor = 0;
    std::int32_t aviRelease = 0;
    QString aviFull;
};

extern TConnectParam ConnectParam;
extern TAppVersoinInfo AppVersion;

// Fills AppVersion from the build's version; zeros and empty when unknown.
void ReadVersionInfo();
// Host, Port and Path of the Connect key (a missing value reads as empty);
// the client's Login there is neither read nor written.
void LoadConnectParam();
void SaveConnectParam();
// What the Connect key names now, ConnectParam left as it is.
TConnectParam ReadConnectSettings();

enum TTransactionType { ttReading, ttWriting };
enum TTransactionAction { taStart, taCommit, taRollBack };

// The data module: the one connection as the server's administrator, its
// reading and writing transactions with their gate, the shared query and
// statement, the in-memory lists and the status message.
class TDM : public QObject {
    Q_OBJECT
public:
    TDM();
    ~TDM() override;

    // The only way the windows start and end transactions. False, with a
    // status message, when the database is not connected or another write runs.
    bool RunConnect(TTransactionType type, TTransactionAction action);
    // Status panel 0 for 20 seconds; the colour is accepted and not used.
    void ShowStatus(const QString &text, int color = 0);

    QString statusText() const { return statusText_; }
    // The connection-state icon: 0 no transaction, 1 reading, 2 writing.
    int statusTag() const { return statusTag_; }

    // One reading unit of work on qryReading in the reading transaction. A
    // database error closes the query, commits through the gate and shows
    // "Ошибка чтения". True when fn ran to its end.
    bool gateRead(const std::function<void(db::Query &)> &fn);
    // One write on sqlWriting in a writing transaction of its own, committed.
    // A database error rolls back and shows "Ошибка записи" with the error
    // text (and `what` on a line of its own). True when committed.
    bool gateWrite(const std::function<void(db::Statement &)> &fn, const QString &what = QString());

    // The database's error shown as a reading or writing failure, after the
    // transaction has been ended through the gate (commit or rollback).
    void readError(const QString &text);
    void writeError(const QString &text, const QString &what = QString());

    // Commits reading, rolls back writing and disconnects.
    void closeConnection();

    // While on, a gated operation that finds the connection lost first asks
    // to connect again (once for everything one action does); a refused or
    // failed reconnection leaves it refused.
    void setReconnectOffered(bool on) { reconnectOffered_ = on; }
    // True when connected, also after a reconnection the administrator agreed to.
    bool offerReconnect();

    db::Database DataBase;
    db::Transaction trReading{DataBase};
    db::Transaction trWriting{DataBase};
    db::Query qryReading{DataBase, trReading};
    db::Statement sqlWriting{DataBase, trWriting};
    widgets::TListModel cdsUsers;
    widgets::TListModel cdsCashdesk;
    QTimer StatusTimer;

Q_SIGNALS:
    void statusTextChanged(const QString &text);
    void statusTagChanged(int tag);

private:
    void setTag(int tag);

    QString statusText_;
    int statusTag_ = 0;
    bool reconnectOffered_ = false;
    bool reconnectDeclined_ = false;
};

} // namespace velmar::warden
