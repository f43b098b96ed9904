#pragma once

#include "database/Database.h"
#include "database/Query.h"
#include "database/Transaction.h"
#include "store/tool/StoreCalls.h"
#include "tests/support/TestServer.h"

#include <memory>

namespace velmar::test {

// SYSDBA's own connection to a test's shop, opened at first use: to set the
// shop up through the calls the programs make and to look at what it holds.
class ShopAdmin {
public:
    explicit ShopAdmin(const QString &path) : path_(path) {}

    // A statement in its own committed transaction.
    db::ResultSet sysdba(const QString &sql, const std::vector<std::pair<QString, db::Value>> &params = {})
    {
        return run(connection(), sql, params);
    }

    // Fills the shop through the calls the programs make, committed.
    template <typename Fill> void fill(Fill fn)
    {
        db::Transaction tr(connection());
        tr.setParams(db::writingParams());
        tr.start();
        storedb::StoreCalls calls(connection(), tr);
        fn(calls);
        tr.commit();
    }

    void close() { db_.reset(); }

private:
    db::Database &connection()
    {
        if (!db_)
            db_ = connectTo(path_, sysdbaParams(QStringLiteral("UTF8")));
        return *db_;
    }

    const QString &path_; // the fixture's, set before the first use
    std::unique_ptr<db::Database> db_;
};

} // namespace velmar::test
