/*
 * Wraps the Store database's procedures in typed calls, so that seeds write data through them and
 * not with their own SQL. A method gets its prepared Query from statement(), binds the parameters
 * by name, runs it and reads back an id or rows where the procedure returns them. The Query
 * objects are cached per procedure and shared between calls, so a method takes its results out
 * before it returns. statement() also keeps the counts and times that profile() reports. Two
 * arithmetic helpers at the end, for percentages and barcodes, use no database.
 */
#include "store/tool/StoreCalls.h"

#include "database/Database.h"
#include "database/Query.h"
#include "database/Transaction.h"

#include <algorithm>

namespace velmar::storedb {

using db::Money;
using db::Value;

StoreCalls::StoreCalls(db::Database &db, db::Transaction &tr) : db_(db), tr_(tr) {}

StoreCalls::~StoreCalls() = default;

// Hands out the one Query kept for this procedure, so the reference is good for filling and
// reading only until the same procedure is called again. Timing works by handover: a call is
// charged when the next one begins. If ExecDoc starts at 0 ms and NewDoc at 5 ms, ExecDoc gets all
// 5 ms, including whatever the caller did in between.
db::Query &StoreCalls::statement(store::Call call)
{
    if (current_)
        stats_[*current_].nsecs += timer_.nsecsElapsed();
    current_ = call;
    // Counted before the procedure runs, so a call that fails is included.
    ++stats_[call].calls;
    timer_.start();
    // The first use inserts an empty pointer, which the test below fills; later uses find the
    // Query with its SQL already set.
    auto &slot = cache_[call];
    if (!slot) {
        slot = std::make_unique<db::Query>(db_, tr_);
        slot->setSql(store::callText(call));
    }
    // Clears the values of the previous call, so that a parameter a method forgets to bind cannot
    // silently keep an old one.
    slot->clearParams();
    ++calls_;
    return *slot;
}

// May be called in the middle of a run, not just at its end, because the counters go on
// afterwards.
QString StoreCalls::profile()
{
    if (current_) {
        stats_[*current_].nsecs += timer_.nsecsElapsed();
        // The time so far has just been added; without a restart the next statement() would add it
        // again. current_ stays set, so time from here on still goes to the same procedure.
        timer_.start();
    }
    std::vector<std::pair<store::Call, Stat>> rows(stats_.begin(), stats_.end());
    std::sort(rows.begin(), rows.end(),
              [](const auto &a, const auto &b) { return a.second.nsecs > b.second.nsecs; });
    QStringList parts;
    for (const auto &[key, stat] : rows) {
        // Takes the last word before the first bracket: "EXECUTE PROCEDURE PEXECDOCUM(:A)" gives
        // PEXECDOCUM. A blank right before the bracket would leave the name empty. The lookup
        // finds its key because statement() enters each call in both maps.
        const QString procedure =
            cache_.at(key)->sql().section(QLatin1Char('('), 0, 0).section(QLatin1Char(' '), -1).trimmed();
        parts << QStringLiteral("%1 %2 calls %3 s")
                     .arg(procedure)
                     .arg(stat.calls)
                     .arg(stat.nsecs / 1e9, 0, 'f', 1);
    }
    return parts.join(QStringLiteral(", "));
}

// Act 0 with id -1 asks for a new row, whose id comes back in VID; addGoods follows the same
// pattern.
int StoreCalls::addGroup(int parent, const QString &name)
{
    auto &q = statement(store::Call::EditGroup);
    q.setParam(QStringLiteral("VIN_ACT"), 0);
    q.setParam(QStringLiteral("VIN_ID"), -1);
    q.setParam(QStringLiteral("VIN_IDPARENT"), parent);
    q.setParam(QStringLiteral("VIN_GROUPNAME"), name);
    q.execute();
    return q.value(QStringLiteral("VID")).toInt();
}

int StoreCalls::addGoods(const GoodsCard &card)
{
    auto &q = statement(store::Call::EditGoods);
    q.setParam(QStringLiteral("VIN_ACT"), 0);
    q.setParam(QStringLiteral("VIN_ID"), -1);
    q.setParam(QStringLiteral("VIN_IDPARENT"), card.group);
    q.setParam(QStringLiteral("VIN_TYPE"), card.type);
    q.setParam(QStringLiteral("VIN_STATE"), 0);
    q.setParam(QStringLiteral("VIN_GOODSNAME"), card.name);
    q.setParam(QStringLiteral("VIN_UNIT"), card.unit);
    q.setParam(QStringLiteral("VIN_BARCODE"), card.barcode);
    q.setParam(QStringLiteral("VIN_WARRANTY"), card.warranty);
    q.setParam(QStringLiteral("VIN_PRINT"), card.print ? 1 : 0);
    q.setParam(QStringLiteral("VIN_ARTICLE"), card.article);
    q.setParam(QStringLiteral("VIN_COMMENT"), card.comment);
    q.execute();
    return q.value(QStringLiteral("VID")).toInt();
}

// Unlike goods and groups, this procedure is given no act; the id of -1 marks the new row.
int StoreCalls::addPerson(int group, const PersonCard &c)
{
    auto &q =
        statement(store::Call::EditPerson);
    q.setParam(QStringLiteral("VIN_ID"), -1);
    q.setParam(QStringLiteral("VIN_NEWTYPE"), -1);
    q.setParam(QStringLiteral("VIN_GROUP"), group);
    // Holds pointers to the card's fields to avoid copying eighteen strings; they are valid
    // because c outlives the loop. Binding is by name, so the order of the rows does not matter,
    // but a new text field of PersonCard reaches the database only if it gets a row here.
    const std::pair<const char *, const QString *> texts[] = {{"VIN_SHORTNAME", &c.shortName},
                                                              {"VIN_FULLNAME", &c.fullName},
                                                              {"VIN_ACTUALADDR", &c.actualAddr},
                                                              {"VIN_PHONE", &c.phone},
                                                              {"VIN_EMAIL", &c.email},
                                                              {"VIN_LEGALADDR", &c.legalAddr},
                                                              {"VIN_BOSSNAME", &c.bossName},
                                                              {"VIN_BOSSPOS", &c.bossPos},
                                                              {"VIN_BOSSFACE", &c.bossFace},
                                                              {"VIN_BOSSBASIS", &c.bossBasis},
                                                              {"VIN_BANKNAME", &c.bankName},
                                                              {"VIN_BANKBIK", &c.bankBik},
                                                              {"VIN_BANKRAS", &c.bankRas},
                                                              {"VIN_BANKCOR", &c.bankCor},
                                                              {"VIN_INN", &c.inn},
                                                              {"VIN_KPP", &c.kpp},
                                                              {"VIN_OKPO", &c.okpo},
                                                              {"VIN_OGRN", &c.ogrn}};
    for (const auto &[name, value] : texts)
        q.setParam(QLatin1String(name), *value);
    q.execute();
    return q.value(QStringLiteral("VID")).toInt();
}

// Units and warranty terms are edited by procedures of one contract.
int StoreCalls::addNamedReference(store::Call call, const QString &name)
{
    // This contract differs from the one behind addGroup: the act is called VIN_ACTION, adding is
    // 1 and not 0, and the new id comes back as VOUT_ID.
    auto &q = statement(call);
    q.setParam(QStringLiteral("VIN_ID"), -1);
    q.setParam(QStringLiteral("VIN_NAME"), name);
    q.setParam(QStringLiteral("VIN_ACTION"), 1);
    q.execute();
    return q.value(QStringLiteral("VOUT_ID")).toInt();
}

int StoreCalls::addUnit(const QString &name)
{
    return addNamedReference(store::Call::EditUnits, name);
}

int StoreCalls::addWarranty(const QString &name)
{
    return addNamedReference(store::Call::EditWarranty, name);
}

int StoreCalls::addCashdesk(const QString &name, const QString &comment)
{
    auto &q = statement(store::Call::EditCashdesk);
    q.setParam(QStringLiteral("VIN_ACT"), 0);
    // New cash desks and users are sent with id 0, where goods and groups use -1.
    q.setParam(QStringLiteral("VIN_ID"), 0);
    q.setParam(QStringLiteral("VIN_NAME"), name);
    q.setParam(QStringLiteral("VIN_COMMENT"), comment);
    q.execute();
    return q.value(QStringLiteral("VID")).toInt();
}

int StoreCalls::addUser(const UserCard &u)
{
    auto &q = statement(store::Call::EditUser);
    q.setParam(QStringLiteral("VIN_ACT"), 0);
    q.setParam(QStringLiteral("VIN_USERID"), 0);
    // The card's picture number travels in the parameter named VIN_TYPE.
    q.setParam(QStringLiteral("VIN_TYPE"), u.picture);
    q.setParam(QStringLiteral("VIN_STATE"), u.state);
    q.setParam(QStringLiteral("VIN_LOGIN"), u.login);
    q.setParam(QStringLiteral("VIN_PASSWORD"), u.password);
    q.setParam(QStringLiteral("VIN_NAME"), u.name);
    q.setParam(QStringLiteral("VIN_LASTNAME"), u.lastName);
    q.setParam(QStringLiteral("VIN_PATRONIMIC"), u.patronimic);
    q.setParam(QStringLiteral("VIN_RANK"), u.rank);
    q.setParam(QStringLiteral("VIN_PHONE"), u.phone);
    q.setParam(QStringLiteral("VIN_EMAIL"), u.email);
    q.setParam(QStringLiteral("VIN_COMMENT"), u.comment);
    q.setParam(QStringLiteral("VIN_CASHDESK"), u.cashdesk);
    q.execute();
    return q.value(QStringLiteral("VUSERID")).toInt();
}

void StoreCalls::setUserConfig(int userId, const QString &key, const QString &value)
{
    auto &q = statement(store::Call::EditConfig);
    q.setParam(QStringLiteral("VIN_USERID"), userId);
    q.setParam(QStringLiteral("VIN_NAME"), key);
    q.setParam(QStringLiteral("VIN_VALUE"), value);
    q.execute();
}

// Document ids are 64-bit here and in the methods below, so callers should not narrow the result
// to int.
qint64 StoreCalls::newDocument(int type, int userId)
{
    auto &q = statement(store::Call::NewDoc);
    q.setParam(QStringLiteral("VIN_TYPE"), type);
    q.setParam(QStringLiteral("VIN_USER"), userId);
    q.execute();
    return q.value(QStringLiteral("VNEWID")).toInt64();
}

// Binds all seven values whatever the act, so the caller must pass something for the fields that
// this act does not change.
void StoreCalls::editTitle(int act, qint64 docId, const QDate &date, int person, const QString &comment,
                           int state, int settlement)
{
    auto &q = statement(store::Call::EditTitle);
    q.setParam(QStringLiteral("VIN_ACT"), act);
    q.setParam(QStringLiteral("VIN_ID"), docId);
    q.setParam(QStringLiteral("VIN_DATE"), date);
    q.setParam(QStringLiteral("VIN_PERSON"), person);
    q.setParam(QStringLiteral("VIN_COMMENT"), comment);
    q.setParam(QStringLiteral("VIN_STATE"), state);
    q.setParam(QStringLiteral("VIN_SETTLEMENT"), settlement);
    q.execute();
}

qint64 StoreCalls::addPosition(qint64 docId, int docType, int goodsId, double amount, Money purch, Money diff,
                               Money retail, qint64 storeId)
{
    auto &q =
        statement(store::Call::EditContent);
    q.setParam(QStringLiteral("VIN_ID"), qint64(-1));
    q.setParam(QStringLiteral("VIN_DOCID"), docId);
    q.setParam(QStringLiteral("VIN_DOCTYPE"), docType);
    q.setParam(QStringLiteral("VIN_GOODSID"), goodsId);
    q.setParam(QStringLiteral("VIN_AMOUNT"), amount);
    q.setParam(QStringLiteral("VIN_PURCH"), purch);
    q.setParam(QStringLiteral("VIN_DIFF"), diff);
    q.setParam(QStringLiteral("VIN_RETAIL"), retail);
    q.setParam(QStringLiteral("VIN_STOREID"), storeId);
    q.execute();
    return q.value(QStringLiteral("VID")).toInt64();
}

// Copies all rows out and closes the cursor before returning. The caller can therefore walk the
// lots while making other calls, even lots() again, which reuses the same Query. No rows give an
// empty vector.
std::vector<Lot> StoreCalls::lots(int act, int goodsId)
{
    auto &q = statement(store::Call::Retail);
    q.setParam(QStringLiteral("VIN_ACT"), act);
    q.setParam(QStringLiteral("VIN_GOODSID"), goodsId);
    std::vector<Lot> out;
    for (q.open(); !q.eof(); q.next()) {
        Lot lot;
        lot.id = q.value(QStringLiteral("VID")).toInt64();
        lot.amount = q.value(QStringLiteral("VAMOUNT")).toDouble();
        lot.purch = q.value(QStringLiteral("VPURCH")).toMoney();
        lot.retail = q.value(QStringLiteral("VRETAIL")).toMoney();
        out.push_back(lot);
    }
    q.close();
    return out;
}

// The procedure dates the execution at the present moment; a seed that builds past documents
// follows this call with PastExecution::backdate().
void StoreCalls::execDocument(qint64 docId, int person, int userId)
{
    auto &q = statement(store::Call::ExecDoc);
    q.setParam(QStringLiteral("VIN_DOCID"), docId);
    q.setParam(QStringLiteral("VIN_PERSON"), person);
    q.setParam(QStringLiteral("VIN_USER"), userId);
    q.execute();
}

void StoreCalls::addPayment(int type, qint64 docId, const QDate &date, Money summ, const QString &comment,
                            int userId)
{
    auto &q = statement(store::Call::EditPayment);
    // For payments act 1 with id 0 adds a row, unlike the act 0 of goods and groups.
    q.setParam(QStringLiteral("VIN_ACT"), 1);
    q.setParam(QStringLiteral("VIN_ID"), qint64(0));
    q.setParam(QStringLiteral("VIN_TYPE"), type);
    q.setParam(QStringLiteral("VIN_DOCID"), docId);
    q.setParam(QStringLiteral("VIN_DATE"), date);
    q.setParam(QStringLiteral("VIN_SUMM"), summ);
    q.setParam(QStringLiteral("VIN_COMMENT"), comment);
    q.setParam(QStringLiteral("VIN_USER"), userId);
    q.execute();
}

void StoreCalls::recordCashActual(int cashdesk, Money actual, const QString &comment, int userId)
{
    auto &q = statement(store::Call::CashEdit);
    q.setParam(QStringLiteral("VIN_CASHDESK"), cashdesk);
    q.setParam(QStringLiteral("VIN_ACTUAL"), actual);
    q.setParam(QStringLiteral("VIN_COMMENT"), comment);
    q.setParam(QStringLiteral("VIN_USER"), userId);
    q.execute();
}

Money StoreCalls::cashCalculated(int cashdesk)
{
    auto &q = statement(store::Call::CashGet);
    q.setParam(QStringLiteral("VIN_CASHDESK"), cashdesk);
    q.open();
    Money calc;
    // Both a missing row and a NULL sum leave calc as a default-constructed Money, so the caller
    // cannot tell them apart from the result.
    if (!q.eof() && !q.value(QStringLiteral("VCALC")).isNull())
        calc = q.value(QStringLiteral("VCALC")).toMoney();
    q.close();
    return calc;
}

// Works in integers throughout, so no binary fraction can shift a tie. 250 units at 5 percent give
// 1250: quotient 12, rest 50, a tie, and 12 is even, so it stays. 350 units give 1750: 17 is odd
// and becomes 18. The product base * percent must fit in 64 bits.
Money percentOf(Money base, int percent)
{
    const std::int64_t product = base.units() * percent;
    std::int64_t quotient = product / 100;
    const std::int64_t rest = product % 100;
    // Division truncates toward zero, so a negative product has a negative rest; its size is
    // compared here and the sign is used when stepping away from zero. -350 units at 5 percent
    // give -18.
    const std::int64_t twice = 2 * (rest < 0 ? -rest : rest);
    if (twice > 100 || (twice == 100 && quotient % 2 != 0))
        quotient += product < 0 ? -1 : 1;
    return Money::fromUnits(quotient);
}

int ean13CheckDigit(const QString &first12)
{
    int sum = 0;
    for (int i = 0; i < 12 && i < first12.size(); ++i)
        sum += first12[i].digitValue() * (i % 2 == 0 ? 1 : 3);
    // For 123456789012 the sum is 26 + 3 * 22 = 92, and the digit is 8. The outer % 10 turns 10
    // into 0 when the sum already ends in 0.
    return (10 - sum % 10) % 10;
}

} // namespace velmar::storedb
