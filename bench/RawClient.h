#pragma once

// The same work as the database layer's, written straight on the client API:
// the baseline the layer's overhead is measured against.

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace velmar::bench {

struct RawRow {
    int id = 0;
    QString name;
    std::int64_t price = 0; // NUMERIC(15,4) units
    std::int64_t qty = 0;   // NUMERIC(15,3) units
    int date = 0;           // days since 1858-11-17
};

struct RawProcResult {
    int id = 0;
    QString name;
    std::int64_t price = 0;
};

class RawClient {
public:
    RawClient(const QString &databaseName, const QString &user, const QString &password);
    ~RawClient();
    // Fetches every row of the statement (columns as RawRow) into memory.
    std::vector<RawRow> fetchAll(const char *sql);
    // Runs "execute procedure" with one integer input `calls` times, outputs as RawProcResult.
    std::int64_t callProcedure(const char *sql, int calls);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace velmar::bench
