#include "database/Query.h"
#include "database/Transaction.h"
#include "store/tool/StoreDb.h"
#include "tests/support/StoreDatabase.h"
#include "tests/support/TestServer.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

using namespace velmar;
using namespace velmar::storedb;

namespace {

QString fixture(const QString &name)
{
    return qEnvironmentVariable("VELMAR_SOURCE_DIR") + QStringLiteral("/tests/db/storedb/") + name;
}

db::ResultSet select(db::Database &db, const QString &sql)
{
    db::Transaction tr(db);
    tr.setParams(db::readingParams());
    tr.start();
    db::Query q(db, tr);
    q.setSql(sql);
    auto rows = q.fetchAll();
    tr.commit();
    return rows;
}

bool hasColumn(db::Database &db, const char *table, const char *column)
{
    return !select(db, QStringLiteral("SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = '%1' "
                                      "AND RDB$FIELD_NAME = '%2'")
                           .arg(QLatin1String(table), QLatin1String(column)))
                .rows.empty();
}

std::vector<QString> notes(db::Database &db)
{
    std::vector<QString> texts;
    for (const auto &row : select(db, QStringLiteral("SELECT FTEXT FROM TNOTES ORDER BY FID")).rows)
        texts.push_back(row[0].toString());
    return texts;
}

// A database of version 0 made from the fixture script, with three notes.
std::unique_ptr<db::Database> versionZero()
{
    auto db = test::createEmptyDatabase();
    QFile f(fixture(QStringLiteral("version0.sql")));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    applySchemaScript(*db, {QStringLiteral("version0.sql"), 0, QString::fromUtf8(f.readAll())});
    EXPECT_EQ(readSchemaVersion(*db), 0);
    return db;
}

TEST(StoreTemplate, HasTheCurrentSchemaVersionAndNeedsNoUpgrade)
{
    auto db = test::connectTo(test::freshStoreDatabase(), test::sysdbaParams());
    EXPECT_EQ(readSchemaVersion(*db), kSchemaVersion);
    EXPECT_TRUE(upgradeStoreDatabase(*db).empty());
    EXPECT_EQ(readSchemaVersion(*db), kSchemaVersion);
}

TEST(Upgrade, VersionZeroKeepsItsDataAndReachesTheTarget)
{
    auto db = versionZero();
    const auto steps = upgradeStoreDatabase(*db, fixture(QStringLiteral("upgrade")), 2);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].version, 1);
    EXPECT_EQ(steps[0].file, QStringLiteral("001_trim_notes.sql"));
    EXPECT_EQ(steps[1].version, 2);
    EXPECT_EQ(readSchemaVersion(*db), 2);

    const std::vector<QString> expected{QStringLiteral("Первая запись; с точкой с запятой"),
                                        QStringLiteral("Вторая ^ запись"), QStringLiteral("Третья")};
    EXPECT_EQ(notes(*db), expected);
    EXPECT_EQ(select(*db, QStringLiteral("SELECT VCOUNT FROM PNOTES_COUNT")).rows.at(0).at(0).toInt(), 3);
    EXPECT_TRUE(hasColumn(*db, "TNOTES", "FAUTHOR"));

    // Run again: nothing is left to do.
    EXPECT_TRUE(upgradeStoreDatabase(*db, fixture(QStringLiteral("upgrade")), 2).empty());
}

TEST(Upgrade, AFailedStepLeavesThePreviousVersionIntact)
{
    auto db = versionZero();
    try {
        upgradeStoreDatabase(*db, fixture(QStringLiteral("upgrade_broken")), 2);
        FAIL() << "the broken step was applied";
    } catch (const StoreDbError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("002_broken.sql"))) << e.message().toStdString();
    }
    EXPECT_EQ(readSchemaVersion(*db), 1);
    EXPECT_FALSE(hasColumn(*db, "TNOTES", "FEXTRA"));
    EXPECT_EQ(notes(*db).at(0), QStringLiteral("Первая запись; с точкой с запятой"));
}

TEST(Upgrade, RefusesANewerDatabaseOrAGapBeforeChangingAnything)
{
    auto db = versionZero();
    // The test migrations stop at version 2.
    EXPECT_THROW(upgradeStoreDatabase(*db, fixture(QStringLiteral("upgrade")), 3), StoreDbError);
    EXPECT_EQ(readSchemaVersion(*db), 0);
    EXPECT_EQ(notes(*db).at(0), QStringLiteral("  Первая запись; с точкой с запятой  "));

    test::execute(*db, QStringLiteral("UPDATE TCONFIG SET FVALUE = '3' WHERE FKEY = 'SYSTEM_VERSION'"));
    try {
        upgradeStoreDatabase(*db, fixture(QStringLiteral("upgrade")), 2);
        FAIL() << "a newer database was upgraded";
    } catch (const StoreDbError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("newer"))) << e.message().toStdString();
    }
    EXPECT_EQ(readSchemaVersion(*db), 3);
}

// The tool itself, as the run script calls it.
TEST(StoredbTool, UpgradeRefusesADatabaseNewerThanTheTool)
{
    const QString path = test::freshStoreDatabase();
    const QString tool =
        qEnvironmentVariable("VELMAR_BINARY_DIR") + QStringLiteral("/store/tool/velmar-storedb");
    auto runTool = [&](QString *errors) {
        QProcess p;
        p.start(tool,
                {QStringLiteral("upgrade"), path, QStringLiteral("--server-root"), test::server().root});
        EXPECT_TRUE(p.waitForFinished(120000));
        *errors = QString::fromLocal8Bit(p.readAllStandardError());
        return p.exitCode();
    };
    QString errors;
    EXPECT_EQ(runTool(&errors), 0) << errors.toStdString();

    {
        auto db = test::connectTo(path, test::sysdbaParams());
        test::execute(*db, QStringLiteral("UPDATE TCONFIG SET FVALUE = '%1' WHERE FKEY = 'SYSTEM_VERSION'")
                               .arg(kSchemaVersion + 1));
    }
    EXPECT_EQ(runTool(&errors), 1);
    EXPECT_TRUE(errors.contains(QStringLiteral("newer"))) << errors.toStdString();
    auto db = test::connectTo(path, test::sysdbaParams());
    EXPECT_EQ(readSchemaVersion(*db), kSchemaVersion + 1);
}

} // namespace
