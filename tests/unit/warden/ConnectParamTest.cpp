/*
 * Checks when two sets of connection parameters mean the same database, and the texts that name a
 * server and a database to the user.
 */
#include "warden/ConnectParam.h"

#include <gtest/gtest.h>

using namespace velmar::warden;

TEST(WardenConnectParam, TheSameDatabaseUnderItsOtherNamesAndOnlyThat)
{
    struct Case {
        const char *hostA, *portA, *pathA, *hostB, *portB, *pathB;
        bool same;
    };
    const Case cases[] = {
        {"127.0.0.1", "3050", "/srv/db/STORE.FDB", "127.0.0.1", "3050", "/srv/db/STORE.FDB", true},
        {"localhost", "", "/srv/db/STORE.FDB", "127.0.0.1", "3050", "/srv/db/STORE.FDB", true},
        {"", "", "/srv/db/STORE.FDB", "::1", "3050", "/srv/db/STORE.FDB", true},
        {"Shop-Server", "3050", "/srv/db/STORE.FDB", "shop-server", " 3050 ", "/srv/db/./x/../STORE.FDB", true},
        {"shop", "", "D:\\Base\\STORE.FDB", "shop", "", "d:/base/store.fdb", true},
        // a restored copy beside the shop's database
        {"shop", "", "D:\\Base\\STORE.FDB", "shop", "", "D:\\Base\\Restore_2026_12_18.FDB", false},
        {"127.0.0.1", "3050", "/srv/db/Store.fdb", "127.0.0.1", "3050", "/srv/db/STORE.FDB", false},
        {"shop", "3050", "/srv/db/STORE.FDB", "other", "3050", "/srv/db/STORE.FDB", false},
        {"shop", "3050", "/srv/db/STORE.FDB", "shop", "3051", "/srv/db/STORE.FDB", false},
        {"shop", "3050", "/srv/db/STORE.FDB", "127.0.0.1", "3050", "/srv/db/STORE.FDB", false},
        {"shop", "3050", "", "shop", "3050", "", false},
    };
    for (const Case &c : cases) {
        const TConnectParam a{c.hostA, c.portA, c.pathA};
        const TConnectParam b{c.hostB, c.portB, c.pathB};
        EXPECT_EQ(sameDatabase(a, b), c.same) << c.hostA << " " << c.pathA << " / " << c.hostB << " " << c.pathB;
        // The answer must not depend on which side is given first.
        EXPECT_EQ(sameDatabase(b, a), c.same) << c.pathA << " / " << c.pathB;
    }
}

// An empty port is left out, and an empty host is shown as this computer. A path of blanks counts
// as not given, and then the server is not named either.
TEST(WardenConnectParam, ServerAndDatabaseAsTheQuestionsNameThem)
{
    EXPECT_EQ(serverText({"shop", "3050", "/db.fdb"}), QStringLiteral("shop/3050"));
    EXPECT_EQ(serverText({"shop", "", "/db.fdb"}), QStringLiteral("shop"));
    EXPECT_EQ(serverText({"", "", "/db.fdb"}), QStringLiteral("этот компьютер"));
    EXPECT_EQ(databaseText({"shop", "3050", "D:\\Base\\STORE.FDB"}),
              QStringLiteral("D:\\Base\\STORE.FDB, сервер shop/3050"));
    EXPECT_EQ(databaseText({"shop", "3050", " "}), QStringLiteral("не указана"));
}
