/*
 * Holds the program's database connection and passes reads and writes through one gate. gateRead
 * and gateWrite ask RunConnect for a transaction, run the caller's function on the shared query or
 * statement, and hand database errors to readError or writeError, which end the transaction before
 * showing a message. Reads share a transaction that stays open until it idles out, while each
 * write gets its own. The status tag follows these changes and is signalled to listeners.
 */
#include "warden/DataModule.h"

#include "platform/Settings.h"
#include "platform/Version.h"
#include "widgets/ConnectFailureMessage.h"
#include "widgets/Dialogs.h"

namespace velmar::warden {

TConnectParam ConnectParam;
TAppVersoinInfo AppVersion;

void ReadVersionInfo()
{
    platform::ProgramVersion v;
    if (platform::readProgramVersion(v) && !v.full.isEmpty())
        AppVersion = {v.major, v.minor, v.release, v.full};
    else
        AppVersion = TAppVersoinInfo{};
}

TConnectParam ReadConnectSettings()
{
    TConnectParam p;
    platform::RegistryKey key;
    if (!key.openKeyReadOnly(platform::kConnectKey))
        return p;
    try {
        // The order matters when a value has the wrong type: if Port throws, Host is kept while
        // Port and Path stay empty.
        p.cpHost = key.readString(QStringLiteral("Host"));
        p.cpPort = key.readString(QStringLiteral("Port"));
        p.cpPath = key.readString(QStringLiteral("Path"));
    } catch (const platform::SettingsError &) {
        // A value of another type (written by hand) counts as missing from there on.
    }
    return p;
}

void LoadConnectParam()
{
    ConnectParam = ReadConnectSettings();
}

void SaveConnectParam()
{
    platform::RegistryKey key;
    // A failure to open throws here, whereas reading returns empty fields.
    if (!key.openKey(platform::kConnectKey, true))
        throw platform::SettingsError(QStringLiteral("cannot open ") + platform::kConnectKey);
    key.writeString(QStringLiteral("Host"), ConnectParam.cpHost);
    key.writeString(QStringLiteral("Port"), ConnectParam.cpPort);
    key.writeString(QStringLiteral("Path"), ConnectParam.cpPath);
}

TDM::TDM()
{
    DataBase.setObjectName(QStringLiteral("DataBase"));
    trReading.setParams(db::readingParams());
    // One minute without use ends the reading transaction with a commit, so a finished read
    // doesn't hold it open for long.
    trReading.setIdleTimer(60000);
    trReading.setIdleCommits(true);
    trWriting.setParams(db::writingParams());
    trWriting.setIdleTimer(60000);
    // A write left open is never committed half-done behind the administrator's back.
    trWriting.setIdleCommits(false);
    // An idle end bypasses RunConnect, so the tag is worked out here from whether the other
    // transaction is still active.
    connect(&trReading, &db::Transaction::idleEnded, this, [this] { setTag(trWriting.active() ? 2 : 0); });
    connect(&trWriting, &db::Transaction::idleEnded, this, [this] { setTag(trReading.active() ? 1 : 0); });

    using widgets::FieldType;
    cdsUsers.setFields({{QStringLiteral("FID"), FieldType::Integer, {}},
                        {QStringLiteral("FVIEW"), FieldType::Integer,
                         [](const widgets::TListModel &m, int row) -> db::Value {
                             // Packs type and state into one number: type 1 with state 1 gives 3.
                             // The results stay distinct as long as FSTATE is 0 or 1.
                             return m.value(row, QStringLiteral("FTYPE")).toInt() * 2 +
                                    m.value(row, QStringLiteral("FSTATE")).toInt();
                         }},
                        {QStringLiteral("FTYPE"), FieldType::Integer, {}},
                        {QStringLiteral("FSTATE"), FieldType::Integer, {}},
                        {QStringLiteral("FLOGIN"), FieldType::Text, {}}});
    cdsCashdesk.setFields({{QStringLiteral("FID"), FieldType::Integer, {}},
                           {QStringLiteral("FCASHDESKNAME"), FieldType::Text, {}},
                           {QStringLiteral("FCOMMENT"), FieldType::Text, {}}});

    StatusTimer.setInterval(20000);
    StatusTimer.setSingleShot(true);
    connect(&StatusTimer, &QTimer::timeout, this, [this] {
        statusText_.clear();
        Q_EMIT statusTextChanged(statusText_);
    });
}

TDM::~TDM()
{
    // Runs while the transactions and the database, which are members, still exist.
    closeConnection();
}

void TDM::setTag(int tag)
{
    statusTag_ = tag;
    Q_EMIT statusTagChanged(tag);
}

void TDM::ShowStatus(const QString &text, int)
{
    statusText_ = text;
    // Restarts a running countdown, so a newer message gets its full 20 seconds.
    StatusTimer.start();
    Q_EMIT statusTextChanged(text);
}

bool TDM::offerReconnect()
{
    if (DataBase.connected())
        return true;
    if (!reconnectOffered_ || reconnectDeclined_ || DataBase.databaseName().isEmpty())
        return false;
    // One answer serves the rest of the action that met the loss.
    auto decline = [this] {
        reconnectDeclined_ = true;
        // The zero timer fires once control is back in the event loop. Until then, further gated
        // calls of the same action are refused without asking again.
        QTimer::singleShot(0, this, [this] { reconnectDeclined_ = false; });
        return false;
    };
    if (!widgets::dialogs().question(QStringLiteral("Подключение"),
                                     QStringLiteral("Соединение с базой данных потеряно.\rПодключиться снова?")))
        return decline();
    try {
        DataBase.connect();
    } catch (const db::DbError &e) {
        // Resets the connection before the failure message is shown, so the next attempt starts
        // from a disconnected state.
        DataBase.disconnect();
        widgets::showConnectFailure(QStringLiteral("Подключение"), e);
        return decline();
    }
    setTag(0);
    ShowStatus(QStringLiteral("Подключение восстановлено"));
    return true;
}

bool TDM::RunConnect(TTransactionType type, TTransactionAction action)
{
    if (!DataBase.connected()) {
        ShowStatus(QStringLiteral("База данных не подключена!"));
        // Only a start may reconnect. A commit or rollback belongs to a transaction that went with
        // the lost connection, so a new connection could not complete it.
        if (action != taStart || !offerReconnect())
            return false;
    }
    int tag = statusTag_;
    bool result = true;
    if (type == ttReading) {
        switch (action) {
        case taStart:
            // A reading transaction already open is joined, not restarted, and the tag stays as it
            // was.
            if (!trReading.active()) {
                trReading.start();
                tag = 1;
            }
            break;
        case taCommit:
            if (trReading.active())
                trReading.commit();
            tag = 0;
            break;
        case taRollBack:
            if (trReading.active())
                trReading.rollback();
            tag = 0;
            break;
        }
    } else {
        switch (action) {
        case taStart:
            // A second write is refused, not joined: a shared transaction would let one caller's
            // commit or rollback decide the other's changes.
            if (trWriting.active()) {
                ShowStatus(QStringLiteral("Выполняется другой процесс записи!"));
                result = false;
            } else {
                trWriting.start();
                tag = 2;
            }
            break;
        case taCommit:
        case taRollBack:
            if (trWriting.active()) {
                if (action == taCommit)
                    trWriting.commit();
                else
                    trWriting.rollback();
            }
            // With the write over, the tag falls back to reading if that transaction is still
            // open.
            tag = trReading.active() ? 1 : 0;
            break;
        }
    }
    setTag(tag);
    return result;
}

bool TDM::gateRead(const std::function<void(db::Query &)> &fn)
{
    try {
        if (!RunConnect(ttReading, taStart))
            return false;
        // Drops any result left open by earlier use of the shared query. On success the
        // transaction is left open for the next read.
        qryReading.close();
        fn(qryReading);
        qryReading.close();
        return true;
    } catch (const db::DbError &e) {
        qryReading.close();
        readError(e.message());
        return false;
    }
}

bool TDM::gateWrite(const std::function<void(db::Statement &)> &fn, const QString &what)
{
    try {
        if (!RunConnect(ttWriting, taStart))
            return false;
        sqlWriting.close();
        fn(sqlWriting);
        sqlWriting.close();
        // Inside the try block, so a commit that fails is also reported and rolled back by
        // writeError.
        RunConnect(ttWriting, taCommit);
        return true;
    } catch (const db::DbError &e) {
        sqlWriting.close();
        writeError(e.message(), what);
        return false;
    }
}

void TDM::readError(const QString &text)
{
    try {
        // Ended before the dialog, so the transaction isn't held open while the message waits for
        // an answer.
        RunConnect(ttReading, taCommit);
    } catch (const db::DbError &) {
        // The commit failed: closing the connection gives the transaction up anyway.
    }
    widgets::dialogs().error(QStringLiteral("Ошибка чтения"), text);
    offerReconnect();
}

void TDM::writeError(const QString &text, const QString &what)
{
    try {
        RunConnect(ttWriting, taRollBack);
    } catch (const db::DbError &) {
    }
    widgets::dialogs().error(QStringLiteral("Ошибка записи"),
                             what.isEmpty() ? text : text + QStringLiteral("\r") + what);
    // This restores only the connection; the failed write is not repeated, and gateWrite still
    // returns false.
    offerReconnect();
}

void TDM::closeConnection()
{
    // Separate try blocks let the rollback and the disconnect go ahead even if the commit fails.
    try {
        if (trReading.active())
            trReading.commit();
    } catch (const db::DbError &) {
    }
    try {
        if (trWriting.active())
            trWriting.rollback();
    } catch (const db::DbError &) {
    }
    DataBase.disconnect();
    // Set directly and not through setTag, so no signal goes out, including during destruction.
    statusTag_ = 0;
}

} // namespace velmar::warden
