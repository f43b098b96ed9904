#pragma once

// Shared pieces of the demo and benchmark generators.

#include "database/Money.h"

#include <QString>
#include <memory>
#include <random>
#include <vector>

namespace velmar::db {
class Database;
class Transaction;
class Query;
} // namespace velmar::db

namespace velmar::storedb {

// The seeds fill a database fresh from create: one that has users already is
// refused (StoreDbError) before anything is written.
void requireNewDatabase(db::Database &db, db::Transaction &tr);

// A program executes a document now; a seed makes a shop's past. Right after a
// seed has executed a document, backdate() moves the execution, the lots it
// made and the payment it took to the moment of the document itself.
class PastExecution {
public:
    PastExecution(db::Database &db, db::Transaction &tr);
    ~PastExecution();
    void backdate(qint64 docId);

private:
    std::vector<std::unique_ptr<db::Query>> statements_;
};

// A generator whose sequence is the same on every platform (mt19937 is fixed
// by the standard; the distributions of <random> are not).
class Rng {
public:
    explicit Rng(unsigned seed) : g_(seed) {}
    int below(int n) { return n <= 1 ? 0 : int(g_() % unsigned(n)); }
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    bool chance(int percent) { return below(100) < percent; }
    double unit() { return double(g_()) / 4294967296.0; }
    QString digits(int n)
    {
        QString s;
        for (int i = 0; i < n; ++i)
            s += QChar(u'0' + below(10));
        return s;
    }
    template <class T> const T &pick(const std::vector<T> &v) { return v[size_t(below(int(v.size())))]; }

private:
    std::mt19937 g_;
};

// 12 digits followed by their EAN-13 check digit.
QString ean13(const QString &first12);

// Check digits of Russian registration numbers and bank accounts:
// a taxpayer number of 9 or 10 digits gets its one or two check digits
// (10 or 12 digits), a state registration number of 12 or 14 digits its
// check digit (13 or 15), and a 20-digit account its key digit (the 9th) for the bank's BIK.
QString completeInn(const QString &base);
QString completeOgrn(const QString &base);
QString withAccountKey(const QString &bik, const QString &account, bool correspondent);

// Random numbers of that kind with valid check digits.
QString innOrganisation(Rng &rng, const QString &region); // 10 digits; region = 4 digits
QString innPerson(Rng &rng, const QString &region);       // 12 digits; region = 2 digits
QString ogrn(Rng &rng, const QString &region);            // 13 digits
QString ogrnip(Rng &rng, const QString &region);          // 15 digits
QString bankAccount(Rng &rng, const QString &bik, const QString &prefix5);
QString correspondentAccount(const QString &bik);

// Shop prices: 1 290, 129, 79.90.
db::Money retailPrice(db::Money purchase, double markup);
// A purchase price between lo and hi roubles, in whole tens, roubles or kopecks by size.
db::Money purchasePrice(Rng &rng, int lo, int hi);

} // namespace velmar::storedb
