#pragma once

#include <QDate>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

namespace velmar::db {
class Database;
}

namespace velmar::storedb {

using SeedLog = std::function<void(const QString &)>;

struct SeedSummary {
    int goods = 0; // services included
    int documents = 0;
    int executed = 0;
    long long positions = 0;
    int payments = 0;
    // The demo shop's counterparties a fresh client takes as its defaults (setting name, id).
    std::vector<std::pair<QString, int>> clientDefaults;
};

// The demo shop's accounts.
inline constexpr const char *kDemoAdminLogin = "ADMIN";
inline constexpr const char *kDemoAdminPassword = "admin";
inline constexpr const char *kDemoSellerLogin = "SELLER";
inline constexpr const char *kDemoSellerPassword = "seller";

// Fills a new Store database with a small shop through the procedures the
// programs call: the catalogue, counterparties, cash desks, the users ADMIN
// and SELLER, and about three months of documents ending on `today`. The
// same database comes out every time apart from the dates.
SeedSummary seedDemo(db::Database &db, const QDate &today, const SeedLog &log = {});

struct BenchOptions {
    int goods = 0;
    int documents = 0; // supplies that stock the goods included
    unsigned seed = 20240611;
    int commitEvery = 4000; // procedure calls per transaction
};

// Benchmark data: `goods` items in a two-level group tree, supplies that stock
// every one of them, then sales (with some returns, write-offs, revaluations
// and restocks) of one to nine positions each, spread over the year before today.
SeedSummary seedBench(db::Database &db, const BenchOptions &options, const SeedLog &log = {});

} // namespace velmar::storedb
