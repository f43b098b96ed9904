/*
 * Gives the database seeds their common tools: a check that the database has no users, backdating
 * of executed documents, and made-up but well-formed numbers and prices. The random generators
 * build a number of the right length from Rng digits and pass it to a complete function, which
 * works out the check digits. Since randomness comes only from the caller's Rng, the same seed and
 * the same order of calls give the same values. The database helpers work in the transaction they
 * are given and leave the commit to the caller.
 */
#include "store/tool/SeedSupport.h"

#include "database/Query.h"
#include "store/tool/StoreCalls.h"
#include "store/tool/StoreDb.h"

#include <cmath>

namespace velmar::storedb {

using db::Money;

namespace {

// Needs at least as many digits as weights, since the loop follows the weights and indexes digits
// unchecked.
int weighted(const QString &digits, std::initializer_list<int> weights)
{
    int sum = 0, i = 0;
    for (int w : weights)
        sum += digits[i++].digitValue() * w;
    return sum;
}

int accountKey(const QString &bikPart, const QString &account)
{
    static const int weights[] = {7, 1, 3};
    const QString s = bikPart + account;
    int sum = 0;
    for (int i = 0; i < s.size(); ++i)
        sum += (s[i].digitValue() * weights[i % 3]) % 10;
    // The key stands at index 11 of the joined string and so has weight 3. A sum ending in 7 gives
    // 7 * 3 % 10 = 1, and 7 + 3 * 1 = 10 makes the full sum end in 0.
    return (sum % 10) * 3 % 10;
}

} // namespace

PastExecution::PastExecution(db::Database &db, db::Transaction &tr)
{
    for (const char *sql :
         {"UPDATE TDOCUMTITLES SET FEXECDATE = FDATE WHERE FID = :ID",
          "UPDATE TSTORE S SET S.FDATE = (SELECT D.FDATE FROM TDOCUMTITLES D WHERE D.FID = S.FDOCID) "
          "WHERE S.FDOCID = :ID",
          // the document has no payment but the one execution made
          "UPDATE TPAYMENTS P SET P.FCREATED = (SELECT D.FDATE FROM TDOCUMTITLES D WHERE D.FID = P.FDOCID), "
          "P.FDATE = (SELECT CAST(D.FDATE AS DATE) FROM TDOCUMTITLES D WHERE D.FID = P.FDOCID) "
          "WHERE P.FDOCID = :ID"}) {
        auto q = std::make_unique<db::Query>(db, tr);
        q->setSql(QString::fromLatin1(sql));
        statements_.push_back(std::move(q));
    }
}

// Defined here because the header only forward-declares Query, and deleting the statements needs
// the whole type.
PastExecution::~PastExecution() = default;

void PastExecution::backdate(qint64 docId)
{
    for (const auto &q : statements_) {
        q->setParam(QStringLiteral("ID"), docId);
        q->execute();
    }
}

void requireNewDatabase(db::Database &db, db::Transaction &tr)
{
    db::Query q(db, tr);
    q.setSql(QStringLiteral("SELECT COUNT(*) FROM TUSERS"));
    q.open();
    const int users = q.value(0).toInt();
    q.close();
    if (users > 0)
        throw StoreDbError(
            QStringLiteral("the database already has %1 user(s); seed a new one made by create").arg(users));
}

QString ean13(const QString &first12)
{
    return first12 + QChar(u'0' + ean13CheckDigit(first12));
}

QString completeInn(const QString &base)
{
    // A remainder of 10 becomes 0. For 770000000 the sum is 42, 42 % 11 = 9, so the result is
    // 7700000009.
    if (base.size() == 9)
        return base + QChar(u'0' + weighted(base, {2, 4, 10, 3, 5, 9, 4, 6, 8}) % 11 % 10);
    QString s = base;
    s += QChar(u'0' + weighted(s, {7, 2, 4, 10, 3, 5, 9, 4, 6, 8}) % 11 % 10);
    // The second check digit also covers the first, so s must already hold it.
    s += QChar(u'0' + weighted(s, {3, 7, 2, 4, 10, 3, 5, 9, 4, 6, 8}) % 11 % 10);
    return s;
}

QString completeOgrn(const QString &base)
{
    const int modulus = base.size() == 12 ? 11 : 13;
    return base + QChar(u'0' + int(base.toLongLong() % modulus % 10));
}

QString withAccountKey(const QString &bik, const QString &account, bool correspondent)
{
    QString a = account;
    // The key position must count as zero while the key is computed, whatever the caller put
    // there. For BIK 044012345 the prefix is 012 for a correspondent account and 345 otherwise.
    a[8] = QLatin1Char('0');
    a[8] = QChar(u'0' + accountKey(correspondent ? QStringLiteral("0") + bik.mid(4, 2) : bik.right(3), a));
    return a;
}

QString innOrganisation(Rng &rng, const QString &region)
{
    return completeInn(region + rng.digits(5));
}

QString innPerson(Rng &rng, const QString &region)
{
    return completeInn(region + rng.digits(8));
}

QString ogrn(Rng &rng, const QString &region)
{
    return completeOgrn(QStringLiteral("1") + QString::number(rng.between(10, 21)) + region + rng.digits(7));
}

QString ogrnip(Rng &rng, const QString &region)
{
    return completeOgrn(QStringLiteral("3") + QString::number(rng.between(10, 21)) + region + rng.digits(9));
}

QString bankAccount(Rng &rng, const QString &bik, const QString &prefix5)
{
    // 5 + 4 + 11 digits make 20; the last zero of 8100 is the key's place.
    return withAccountKey(bik, prefix5 + QStringLiteral("8100") + rng.digits(11), false);
}

QString correspondentAccount(const QString &bik)
{
    return withAccountKey(bik, QStringLiteral("30101810000000000") + bik.right(3), true);
}

Money retailPrice(Money purchase, double markup)
{
    const double v = purchase.toDouble() * markup;
    // 1234 becomes 1290, 123 becomes 129 and 79.2 becomes 79.90.
    if (v >= 1000)
        return Money::fromWhole(std::int64_t(std::ceil(v / 100.0)) * 100 - 10);
    if (v >= 100)
        return Money::fromWhole(std::int64_t(std::ceil(v / 10.0)) * 10 - 1);
    return Money::fromUnits(std::int64_t(std::ceil(v)) * Money::kScale - Money::kScale / 10);
}

Money purchasePrice(Rng &rng, int lo, int hi)
{
    const int whole = rng.between(lo, hi);
    if (whole >= 1000)
        return Money::fromWhole(whole / 10 * 10);
    if (whole >= 100)
        return Money::fromWhole(whole);
    return Money::fromUnits(std::int64_t(whole) * Money::kScale + rng.below(100) * 100);
}

} // namespace velmar::storedb
