#pragma once

#include "database/Money.h"
#include "store/shared/RightsKeys.h"
#include "store/shared/StoreCodes.h"
#include "store/shared/StoreTexts.h"

#include <QDate>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace velmar::db {
class Database;
class Transaction;
class Query;
} // namespace velmar::db

namespace velmar::storedb {

// The Store database's codes and rights keys, as every program knows them.
using namespace velmar::store;

struct PersonCard {
    QString shortName, fullName, actualAddr, phone, email, legalAddr, bossName, bossPos, bossFace, bossBasis,
        bankName, bankBik, bankRas, bankCor, inn, kpp, okpo, ogrn;
};

struct GoodsCard {
    int group = 0;
    int type = kGoods;
    QString name;
    int unit = 0;
    QString barcode;
    int warranty = 0;
    bool print = true;
    QString article;
    QString comment;
};

struct UserCard {
    QString login, password, name, lastName, patronimic, rank, phone, email, comment;
    int picture = 0;
    int state = 0;
    int cashdesk = 0;
};

struct Lot {
    qint64 id = 0;
    double amount = 0;
    db::Money purch;
    db::Money retail;
};

// The procedure calls the programs make, with their call texts, on one
// transaction. Each statement is prepared once and reused; the caller starts
// and commits the transaction.
class StoreCalls {
public:
    StoreCalls(db::Database &db, db::Transaction &tr);
    ~StoreCalls();

    int addGroup(int parent, const QString &name);
    int addGoods(const GoodsCard &card);
    int addPerson(int group, const PersonCard &card);
    int addUnit(const QString &name);
    int addWarranty(const QString &name);
    int addCashdesk(const QString &name, const QString &comment);
    // Creates the TUSERS row and the server account (granted RUSER).
    int addUser(const UserCard &user);
    void setUserConfig(int userId, const QString &key, const QString &value);

    qint64 newDocument(int type, int userId);
    // act 0 counterparty, 1 comment, 2 date, 3 state, 4 settlement.
    void editTitle(int act, qint64 docId, const QDate &date, int person, const QString &comment, int state,
                   int settlement);
    qint64 addPosition(qint64 docId, int docType, int goodsId, double amount, db::Money purch, db::Money diff,
                       db::Money retail, qint64 storeId);
    // act 1: the item's lots with stock, oldest first; act 0: its last prices.
    std::vector<Lot> lots(int act, int goodsId);
    void execDocument(qint64 docId, int person, int userId);
    // A document's payment, or a cash movement of the user's desk with docId 0.
    void addPayment(int type, qint64 docId, const QDate &date, db::Money summ, const QString &comment,
                    int userId);
    void recordCashActual(int cashdesk, db::Money actual, const QString &comment, int userId);
    db::Money cashCalculated(int cashdesk);

    // Procedure calls made so far.
    long long calls() const { return calls_; }
    // Calls and time per procedure, slowest first: "PEXECDOCUM 950 calls 12.3 s, ...".
    // A call's time runs until the next call starts.
    QString profile();

private:
    db::Query &statement(store::Call call);
    int addNamedReference(store::Call call, const QString &name);

    struct Stat {
        long long calls = 0;
        qint64 nsecs = 0;
    };

    db::Database &db_;
    db::Transaction &tr_;
    std::map<store::Call, std::unique_ptr<db::Query>> cache_;
    std::map<store::Call, Stat> stats_;
    std::optional<store::Call> current_;
    QElapsedTimer timer_;
    long long calls_ = 0;
};

// Rounds units * percent / 100 to a whole number of units, ties to even.
db::Money percentOf(db::Money base, int percent);

// The EAN-13 check digit of 12 digits.
int ean13CheckDigit(const QString &first12);

} // namespace velmar::storedb
