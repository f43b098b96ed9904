#include "client/core/ClientSession.h"

#include "client/core/ChildRegistry.h"
#include "client/core/FunctionSet.h"

namespace velmar::client {

namespace {
ClientSession *g_session = nullptr;
}

ClientSession::ClientSession()
{
    trReading_.setParams(db::readingParams());
    trWriting_.setParams(db::writingParams());
    trSnapShot_.setParams(db::snapshotParams());

    trReading_.setIdleTimer(45000);
    trReading_.setIdleCommits(true);
    trSnapShot_.setIdleTimer(59000);
    trSnapShot_.setIdleCommits(true);
    trAutoCommit_.setParams(db::writingParams() << QStringLiteral("autocommit"));
    trAutoCommit_.setIdleTimer(10000);
    trAutoCommit_.setIdleCommits(true);
    // After an idle commit the gate brings the status panel up to date.
    connect(&trReading_, &db::Transaction::idleEnded, this, [] {
        try {
            TransControl(tkReading, toFinish);
        } catch (const db::DbError &) {
            // A lost connection shows itself at the next database operation.
        }
    });
    connect(&trSnapShot_, &db::Transaction::idleEnded, this, [] {
        try {
            TransControl(tkSnapShot, toFinish);
        } catch (const db::DbError &) {
        }
    });
    g_session = this;
}

ClientSession::~ClientSession()
{
    if (g_session == this)
        g_session = nullptr;
    database_.disconnect();
}

ClientSession *currentSession()
{
    return g_session;
}

void resetClientStateForTest()
{
    AppParam = TAppParam{};
    ConnectParam = TConnectParam{};
    resetTransControlForTest();
    resetCurrencyFormatForTest(QString());
    clearUnitsLists();
    ChildRegistry::instance().unregisterAll();
}

} // namespace velmar::client
