#pragma once
// A fresh Store database per test, sessions of shop users and the procedure
// calls as the programs send them.

#include "database/Database.h"
#include "database/Errors.h"
#include "database/Money.h"
#include "database/Transaction.h"
#include "database/Value.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/StoreDatabase.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace velmar::test::store {

using Params = std::vector<std::pair<QString, db::Value>>;
using Row = QMap<QString, db::Value>;
using Rows = std::vector<Row>;

// Money from its decimal text ("75.50").
db::Money M(const char *text);

// The reason between "[[" and "]]" of the refusal the call raises; the test
// fails when the call succeeds or fails without a reason.
QString reasonOf(const std::function<void()> &call);
// The message of any database error the call raises (empty, and a failure, when it succeeds).
QString errorOf(const std::function<void()> &call);

// One connection. A call runs in a transaction of its own (the client's
// writing parameters) committed when it succeeds, unless begin() opened one.
class Session {
public:
    explicit Session(std::unique_ptr<db::Database> db);
    ~Session();

    Row exec(const QStringList &sql, const Params &params = {});
    Rows select(const QStringList &sql, const Params &params = {});

    void begin(const QStringList &trParams = db::writingParams());
    void commit();
    void rollback();

    db::Database &db() { return *db_; }

private:
    template <typename F> auto inTransaction(F &&work) -> decltype(work(std::declval<db::Transaction &>()));

    std::unique_ptr<db::Database> db_;
    std::unique_ptr<db::Transaction> tr_;
    bool explicit_ = false;
};

struct Lot {
    qint64 id = 0;
    QString amount; // "10.500"
    db::Money purch;
    db::Money retail;
};

struct User {
    int id = 0;
    QString login;
    QString password;
    std::unique_ptr<Session> session;
};

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override;

    // A shop user with a login of its own (server accounts are shared by all databases).
    User addUser(const Rights &rights = {}, int cashdesk = 0,
                 const QString &lastName = QStringLiteral("Петров"));
    static QString uniqueLogin(const QString &stem);
    std::unique_ptr<Session> connect(const QString &login, const QString &password,
                                     const QString &role = QStringLiteral("RUSER"));

    // Units "шт.", own organisation, a supplier, a buyer and cash desk 1 (ids below).
    void addReferences();

    // The calls, in the programs' own words.
    int addUnit(Session &s, const QString &name);
    int addPerson(Session &s, int group, const QString &shortName, int newType = -1);
    int addGroup(Session &s, int parent, const QString &name);
    int addGoods(Session &s, const QString &name, int type = 0, const QString &barcode = {},
                 const QString &article = {}, int group = 0);
    int addCashdesk(Session &s, const QString &name);
    qint64 newDoc(Session &s, int type, int userId);
    void editTitle(Session &s, int act, qint64 docId, const QDate &date, int person, const QString &comment,
                   int state, int settlement);
    qint64 addPosition(Session &s, qint64 docId, int docType, int goodsId, double amount, db::Money purch,
                       db::Money diff, db::Money retail, qint64 storeId);
    void changePosition(Session &s, qint64 posId, qint64 docId, int goodsId, double amount, db::Money purch,
                        db::Money diff, db::Money retail, qint64 storeId);
    void removePosition(Session &s, qint64 posId, qint64 docId);
    void execDoc(Session &s, qint64 docId, int person, int userId);
    // 100 of the item supplied by `supplier` at 10 (retail 15), executed by the user: the new lot.
    qint64 supplyHundred(Session &s, int userId, int goodsId);
    std::vector<Lot> lots(Session &s, int act, int goodsId);
    Rows content(Session &s, qint64 docId);
    Rows goodsList(Session &s, int currId, const QString &findText = {}, int available = 0, int showDel = 0);
    Rows titles(Session &s, const QDate &from, const QDate &to, int method, int value, int userId,
                int showDel = 0);
    // Today's journal row of a document as the user sees it; a failure (and an empty row) when it is missing.
    Row journalRow(Session &s, int userId, qint64 docId);
    qint64 addPayment(Session &s, int type, qint64 docId, const QDate &date, db::Money summ,
                      const QString &comment, int userId);
    void removePayment(Session &s, qint64 paymentId, qint64 docId, db::Money summ, int userId);

    // Checks read directly as the administrator.
    QString stockOf(int goodsId);            // sum of the item's lots, "12.000"
    QString lotAmount(qint64 lotId);         // "3.000"
    std::vector<qint64> lotIds(int goodsId); // every lot of the item, oldest first
    int docState(qint64 docId);

    QString path;
    std::unique_ptr<Session> admin; // SYSDBA
    int unit = 0;
    int myOrg = 0;
    int supplier = 0;
    int buyer = 0;
    int desk = 0;
};

} // namespace velmar::test::store
