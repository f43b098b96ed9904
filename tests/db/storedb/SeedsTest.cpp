/*
 * Runs the two seeders on new store databases and checks what they leave behind. The demo test
 * seeds as SYSDBA, drops that connection and signs in again as each demo account, so the sign-in
 * procedures are called with the user's own rights and not the owner's. The bench test compares
 * the counts it asked for with the summary, then uses the same filled database to see that the
 * demo seeder refuses it. Each test asks for a database of its own, so neither needs the other to
 * have run.
 */
#include "store/tool/Seeds.h"
#include "database/Query.h"
#include "database/Transaction.h"
#include "store/tool/StoreCalls.h"
#include "store/tool/StoreDb.h"
#include "tests/support/StoreDatabase.h"
#include "tests/support/TestServer.h"

#include <gtest/gtest.h>
#include <map>

using namespace velmar;
using namespace velmar::storedb;

namespace {

// The defaults double as the failure value: signIn returns a profile with id and cashdesk 0 when
// the login does not give exactly one row, and the checks for values above 0 then fail.
struct Profile {
    int id = 0;
    QString lastName;
    int cashdesk = 0;
    QString cashdeskName;
    QString systemVersion;
    // Keyed by the right's name. The values stay text, since edDiscount holds a number such as 10
    // or 100 where the other rights hold 0 or 1.
    std::map<QString, QString> rights;
};

// What the client reads when a user signs in, with the client's own statements.
Profile signIn(const QString &path, const QString &login, const QString &password)
{
    auto db = test::connectAsUser(path, login, password);
    db::Transaction tr(*db);
    tr.setParams(db::readingParams());
    tr.start();
    db::Query q(*db, tr);
    Profile p;
    q.setSql(QStringLiteral("SELECT * FROM PUSERS_GETUSER(:VIN_LOGIN)"));
    q.setParam(QStringLiteral("VIN_LOGIN"), login);
    const auto user = q.fetchAll();
    // ASSERT_EQ needs a void function, so the failure is only recorded here and the return below
    // keeps rows[0] from being read on an empty result.
    EXPECT_EQ(user.rows.size(), 1u) << login.toStdString();
    if (user.rows.size() != 1)
        return p;
    const auto &row = user.rows[0];
    p.id = row[size_t(user.column(QStringLiteral("VID")))].toInt();
    p.lastName = row[size_t(user.column(QStringLiteral("VLASTNAME")))].toString();
    // Goes through text, so a value that is no number becomes 0 and fails the caller's check.
    p.cashdesk = row[size_t(user.column(QStringLiteral("VCASHDESK")))].toString().toInt();
    p.cashdeskName = row[size_t(user.column(QStringLiteral("VCASHDESKNAME")))].toString();

    q.setSql(QStringLiteral("SELECT FVALUE FROM TCONFIG WHERE FKEY='SYSTEM_VERSION' ROWS 1"));
    p.systemVersion = q.fetchAll().rows.at(0).at(0).toString();

    q.setSql(QStringLiteral("SELECT * FROM PUSERSCONFIG_GETCONFIG(:UserID)"));
    q.setParam(QStringLiteral("UserID"), p.id);
    const auto config = q.fetchAll();
    // A name that came twice would keep its last value, so the size of the map counts distinct
    // names.
    for (const auto &r : config.rows)
        p.rights[r[size_t(config.column(QStringLiteral("VNAME")))].toString()] =
            r[size_t(config.column(QStringLiteral("VVALUE")))].toString();
    tr.commit();
    return p;
}

TEST(SeedDemo, MakesAShopWhereAdminAndSellerSignIn)
{
    const QString path = test::freshStoreDatabase();
    SeedSummary summary;
    {
        auto db = test::connectTo(path, test::sysdbaParams(QStringLiteral("UTF8")));
        summary = seedDemo(*db, QDate::currentDate());
    }
    // These are floors and not exact counts, so the demo data can grow without a change here.
    EXPECT_GE(summary.goods, 250);
    EXPECT_GE(summary.executed, 400);
    EXPECT_GT(summary.documents, summary.executed); // some are only saved
    EXPECT_GE(summary.payments, 10);

    const Profile admin =
        signIn(path, QString::fromLatin1(kDemoAdminLogin), QString::fromLatin1(kDemoAdminPassword));
    const Profile seller =
        signIn(path, QString::fromLatin1(kDemoSellerLogin), QString::fromLatin1(kDemoSellerPassword));
    for (const Profile *p : {&admin, &seller}) {
        EXPECT_GT(p->id, 0);
        EXPECT_GT(p->cashdesk, 0);
        EXPECT_FALSE(p->cashdeskName.isEmpty());
        EXPECT_EQ(p->systemVersion, QString::number(kSchemaVersion));
    }
    EXPECT_NE(admin.cashdesk, seller.cashdesk);
    EXPECT_EQ(admin.lastName, QStringLiteral("Кузнецов"));

    // at() throws on an absent key, so the equal size and the lookups below together mean that the
    // admin has exactly the keys of rightKeys().
    EXPECT_EQ(admin.rights.size(), size_t(rightKeys().size()));
    for (const QString &key : rightKeys())
        EXPECT_EQ(admin.rights.at(key),
                  key == QLatin1String("edDiscount") ? QStringLiteral("100") : QStringLiteral("1"))
            << key.toStdString();

    // These ten rights must be present with these values; a further right of the seller would not
    // be noticed.
    const std::map<QString, QString> sellerRights{{QStringLiteral("btnJournal"), QStringLiteral("1")},
                                                  {QStringLiteral("btnSale"), QStringLiteral("1")},
                                                  {QStringLiteral("btnReturn"), QStringLiteral("1")},
                                                  {QStringLiteral("btnGoods"), QStringLiteral("1")},
                                                  {QStringLiteral("btnPriceLabel"), QStringLiteral("1")},
                                                  {QStringLiteral("btnSupply"), QStringLiteral("0")},
                                                  {QStringLiteral("btnSettings"), QStringLiteral("0")},
                                                  {QStringLiteral("chkViewPurch"), QStringLiteral("0")},
                                                  {QStringLiteral("chkViewOtherUser"), QStringLiteral("0")},
                                                  {QStringLiteral("edDiscount"), QStringLiteral("10")}};
    for (const auto &[key, value] : sellerRights)
        EXPECT_EQ(seller.rights.at(key), value) << key.toStdString();

    // The passwords are really the accounts' own.
    EXPECT_THROW(test::connectAsUser(path, QString::fromLatin1(kDemoSellerLogin), QStringLiteral("admin")),
                 db::DbError);
}

TEST(SeedBench, FillsTheCountsAskedAndRefusesAUsedDatabase)
{
    const QString path = test::freshStoreDatabase();
    auto db = test::connectTo(path, test::sysdbaParams(QStringLiteral("UTF8")));
    BenchOptions options;
    options.goods = 450; // three supplies of 200, 200 and 50 positions
    options.documents = 40;
    options.commitEvery = 100;
    const SeedSummary summary = seedBench(*db, options);
    EXPECT_EQ(summary.goods, 450);
    EXPECT_EQ(summary.documents, 40);
    EXPECT_GE(summary.executed, 30);
    // The three supplies bring 450 positions and the other 40 - 3 = 37 documents at least one
    // each, so the floor is 487.
    EXPECT_GE(summary.positions, 450 + 37);

    try {
        // The database already holds the bench data. Only a StoreDbError is caught, and its
        // message must speak of users, so a failure for some other reason does not pass as the
        // refusal.
        seedDemo(*db, QDate::currentDate());
        FAIL() << "a seeded database was seeded again";
    } catch (const StoreDbError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("user"))) << e.message().toStdString();
    }
}

} // namespace
