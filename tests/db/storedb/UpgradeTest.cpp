/*
 * Checks how a store database moves from one schema version to the next. Small migrations from the
 * fixture folders, run on a version 0 database with three notes, cover success, a failing step, a
 * gap and a database that is too new; the command line tool is then run as a process of its own.
 * Last, a whole shop on the first schema is seeded, upgraded and compared with a new database. For
 * that schemaOf, grantsOf and booksOf turn a database into a set of text lines, and differences
 * reports what only one side has.
 */
#include "database/Query.h"
#include "database/Transaction.h"
#include "store/tool/Seeds.h"
#include "store/tool/StoreDb.h"
#include "tests/support/StoreDatabase.h"
#include "tests/support/TestServer.h"

#include <QDate>
#include <QFile>
#include <QProcess>
#include <algorithm>
#include <gtest/gtest.h>
#include <iterator>
#include <set>

using namespace velmar;
using namespace velmar::storedb;

namespace {

// The name may be a script, such as version0.sql, or a folder of migrations, such as upgrade.
// VELMAR_SOURCE_DIR must be set: without it the path starts at /tests.
QString fixture(const QString &name)
{
    return qEnvironmentVariable("VELMAR_SOURCE_DIR") + QStringLiteral("/tests/db/storedb/") + name;
}

// Runs one query in a reading transaction of its own and fetches the rows before the commit, so
// the result outlives both. A new transaction for each call lets a check see what an upgrade has
// just committed.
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

// Asks the system table and does not select the column itself, so an absent column is an empty
// result and not an error. The names must be given in upper case, as Firebird stores names written
// without quotes.
bool hasColumn(db::Database &db, const char *table, const char *column)
{
    return !select(db, QStringLiteral("SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = '%1' "
                                      "AND RDB$FIELD_NAME = '%2'")
                           .arg(QLatin1String(table), QLatin1String(column)))
                .rows.empty();
}

// Texts in the order of FID, so index 0 is the first note and whole lists can be compared.
std::vector<QString> notes(db::Database &db)
{
    std::vector<QString> texts;
    // The loop binds to the rows member directly, which keeps the temporary result alive until the
    // loop ends.
    for (const auto &row : select(db, QStringLiteral("SELECT FTEXT FROM TNOTES ORDER BY FID")).rows)
        texts.push_back(row[0].toString());
    return texts;
}

// A database of version 0 made from the fixture script, with three notes.
std::unique_ptr<db::Database> versionZero()
{
    auto db = test::createEmptyDatabase();
    QFile f(fixture(QStringLiteral("version0.sql")));
    // ASSERT needs a void function, so the test goes on after a failed open, with an empty script.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    applySchemaScript(*db, {QStringLiteral("version0.sql"), 0, QString::fromUtf8(f.readAll())});
    // The tests that use this database count their steps from 0, so a wrong start is reported here
    // and not as a wrong step later.
    EXPECT_EQ(readSchemaVersion(*db), 0);
    return db;
}

// A database made new must already stand at kSchemaVersion: the upgrade then returns no steps and
// leaves the number as it was.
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
    // The folder and the target 2 are given here; the call with the database alone goes up to
    // kSchemaVersion.
    const auto steps = upgradeStoreDatabase(*db, fixture(QStringLiteral("upgrade")), 2, QString());
    // ASSERT, because the next lines index both steps.
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].version, 1);
    EXPECT_EQ(steps[0].file, QStringLiteral("001_trim_notes.sql"));
    EXPECT_EQ(steps[1].version, 2);
    EXPECT_EQ(readSchemaVersion(*db), 2);

    // The first note was stored with two blanks on each side, so the trimmed text tells that step
    // 1 worked on the data. The semicolon inside it also has to survive the reading of the script,
    // where it must not end the statement.
    const std::vector<QString> expected{QStringLiteral("Первая запись; с точкой с запятой"),
                                        QStringLiteral("Вторая ^ запись"), QStringLiteral("Третья")};
    EXPECT_EQ(notes(*db), expected);
    EXPECT_EQ(select(*db, QStringLiteral("SELECT VCOUNT FROM PNOTES_COUNT")).rows.at(0).at(0).toInt(), 3);
    EXPECT_TRUE(hasColumn(*db, "TNOTES", "FAUTHOR"));

    // Run again: nothing is left to do.
    EXPECT_TRUE(upgradeStoreDatabase(*db, fixture(QStringLiteral("upgrade")), 2, QString()).empty());
}

// Each step stands or falls as a whole. Step 1 stays committed with its version number, while the
// failed step 2 leaves neither the number 2 nor the column FEXTRA, and the note keeps the trimmed
// text that step 1 gave it.
TEST(Upgrade, AFailedStepLeavesThePreviousVersionIntact)
{
    auto db = versionZero();
    try {
        upgradeStoreDatabase(*db, fixture(QStringLiteral("upgrade_broken")), 2, QString());
        FAIL() << "the broken step was applied";
    } catch (const StoreDbError &e) {
        // The message has to name the script that failed, so that the user can find the step.
        EXPECT_TRUE(e.message().contains(QStringLiteral("002_broken.sql"))) << e.message().toStdString();
    }
    EXPECT_EQ(readSchemaVersion(*db), 1);
    EXPECT_FALSE(hasColumn(*db, "TNOTES", "FEXTRA"));
    EXPECT_EQ(notes(*db).at(0), QStringLiteral("Первая запись; с точкой с запятой"));
}

// Both refusals must come before the first step runs. With target 3 and scripts only up to 2,
// steps 1 and 2 could be applied, but the database would then be stuck halfway.
TEST(Upgrade, RefusesANewerDatabaseOrAGapBeforeChangingAnything)
{
    auto db = versionZero();
    // The test migrations stop at version 2.
    EXPECT_THROW(upgradeStoreDatabase(*db, fixture(QStringLiteral("upgrade")), 3, QString()), StoreDbError);
    EXPECT_EQ(readSchemaVersion(*db), 0);
    // The blanks around the text are still there, so not even step 1, which trims them, has run.
    EXPECT_EQ(notes(*db).at(0), QStringLiteral("  Первая запись; с точкой с запятой  "));

    // Writes a version above the target by hand, as no migration here leads to 3. The refusal must
    // leave the 3 in place and not lower it to 2.
    test::execute(*db, QStringLiteral("UPDATE TCONFIG SET FVALUE = '3' WHERE FKEY = 'SYSTEM_VERSION'"));
    try {
        upgradeStoreDatabase(*db, fixture(QStringLiteral("upgrade")), 2, QString());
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
    // Runs the tool to its end and returns the exit code; the error output goes out through the
    // pointer.
    auto runTool = [&](QString *errors) {
        QProcess p;
        p.start(tool,
                {QStringLiteral("upgrade"), path, QStringLiteral("--server-root"), test::server().root});
        // Gives false after 120000 ms, which is two minutes, and also when the program could not
        // be started, so a wrong VELMAR_BINARY_DIR already fails here.
        EXPECT_TRUE(p.waitForFinished(120000));
        *errors = QString::fromLocal8Bit(p.readAllStandardError());
        return p.exitCode();
    };
    QString errors;
    // The database is current at this point, and having nothing to do counts as success.
    EXPECT_EQ(runTool(&errors), 0) << errors.toStdString();

    {
        // This connection is held only within the block, so it is gone before the tool opens the
        // database again.
        auto db = test::connectTo(path, test::sysdbaParams());
        test::execute(*db, QStringLiteral("UPDATE TCONFIG SET FVALUE = '%1' WHERE FKEY = 'SYSTEM_VERSION'")
                               .arg(kSchemaVersion + 1));
    }
    // A refusal ends with exit code 1 and a reason on the error output, which is what a calling
    // script can test.
    EXPECT_EQ(runTool(&errors), 1);
    EXPECT_TRUE(errors.contains(QStringLiteral("newer"))) << errors.toStdString();
    auto db = test::connectTo(path, test::sysdbaParams());
    EXPECT_EQ(readSchemaVersion(*db), kSchemaVersion + 1);
}

// Every row of each query as one line, its values joined.
std::set<QString> lines(db::Database &db, const char *what, const std::vector<const char *> &queries)
{
    // A set drops the order of the rows, which the queries leave open, and merges equal rows into
    // one line.
    std::set<QString> result;
    for (const char *sql : queries)
        for (const auto &row : select(db, QString::fromLatin1(sql)).rows) {
            // The label comes first: under "books", a row of 'goods' and 300 becomes
            // "books|goods|300".
            QStringList values{QString::fromLatin1(what)};
            for (const auto &v : row)
                values << v.toString();
            result.insert(values.join(QLatin1Char('|')));
        }
    return result;
}

// What the engine holds of the schema: tables, domains, keys, indexes,
// procedures, triggers, generators, exceptions, roles.
std::set<QString> schemaOf(db::Database &db)
{
    // Each query starts with its kind, so lines from different system tables cannot be confused.
    // Names the engine makes up may differ between databases and are blanked: the RDB$ domain
    // behind a column and the name of a NOT NULL constraint, for which the guarded column is read
    // from RDB$CHECK_CONSTRAINTS. Triggers behind check constraints are left out of the 'trigger'
    // lines, since 'check' lists their source under the constraint's name. Column positions and
    // procedure sources are compared too, so a migration must put a new column where a new
    // database has it and repeat a procedure's text exactly.
    return lines(
        db, "schema",
        {"SELECT 'column', TRIM(RF.RDB$RELATION_NAME), TRIM(RF.RDB$FIELD_NAME), RF.RDB$FIELD_POSITION, "
         "F.RDB$FIELD_TYPE, F.RDB$FIELD_SUB_TYPE, F.RDB$FIELD_LENGTH, F.RDB$FIELD_SCALE, "
         "F.RDB$FIELD_PRECISION, "
         "RF.RDB$NULL_FLAG, F.RDB$NULL_FLAG, COALESCE(RF.RDB$DEFAULT_SOURCE, F.RDB$DEFAULT_SOURCE), "
         "IIF(RF.RDB$FIELD_SOURCE STARTING WITH 'RDB$', '', TRIM(RF.RDB$FIELD_SOURCE)), "
         "COALESCE(RF.RDB$COLLATION_ID, F.RDB$COLLATION_ID), F.RDB$CHARACTER_SET_ID "
         "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
         "JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME WHERE "
         "COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0",
         "SELECT 'domain', TRIM(RDB$FIELD_NAME), RDB$FIELD_TYPE, RDB$FIELD_SUB_TYPE, RDB$FIELD_LENGTH, "
         "RDB$FIELD_SCALE, RDB$FIELD_PRECISION, RDB$NULL_FLAG, RDB$DEFAULT_SOURCE, RDB$VALIDATION_SOURCE, "
         "RDB$COLLATION_ID FROM RDB$FIELDS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
         "AND RDB$FIELD_NAME NOT STARTING WITH 'RDB$'",
         "SELECT 'constraint', IIF(RDB$CONSTRAINT_TYPE = 'NOT NULL', '', TRIM(RDB$CONSTRAINT_NAME)), "
         "RDB$CONSTRAINT_TYPE, TRIM(RDB$RELATION_NAME), TRIM(RDB$INDEX_NAME), "
         "(SELECT TRIM(K.RDB$TRIGGER_NAME) FROM RDB$CHECK_CONSTRAINTS K "
         " WHERE K.RDB$CONSTRAINT_NAME = C.RDB$CONSTRAINT_NAME AND C.RDB$CONSTRAINT_TYPE = 'NOT NULL') "
         "FROM RDB$RELATION_CONSTRAINTS C WHERE RDB$RELATION_NAME NOT STARTING WITH 'RDB$' "
         "AND RDB$RELATION_NAME NOT STARTING WITH 'MON$' AND RDB$RELATION_NAME NOT STARTING WITH 'SEC$'",
         "SELECT 'check', TRIM(C.RDB$CONSTRAINT_NAME), T.RDB$TRIGGER_SOURCE FROM RDB$CHECK_CONSTRAINTS C "
         "JOIN RDB$TRIGGERS T ON T.RDB$TRIGGER_NAME = C.RDB$TRIGGER_NAME",
         "SELECT 'reference', TRIM(RDB$CONSTRAINT_NAME), TRIM(RDB$CONST_NAME_UQ), RDB$UPDATE_RULE, "
         "RDB$DELETE_RULE FROM RDB$REF_CONSTRAINTS",
         "SELECT 'index', TRIM(RDB$INDEX_NAME), TRIM(RDB$RELATION_NAME), RDB$UNIQUE_FLAG, RDB$INDEX_TYPE, "
         "RDB$INDEX_INACTIVE, RDB$EXPRESSION_SOURCE, TRIM(RDB$FOREIGN_KEY) FROM RDB$INDICES "
         "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0",
         "SELECT 'segment', TRIM(S.RDB$INDEX_NAME), S.RDB$FIELD_POSITION, TRIM(S.RDB$FIELD_NAME) "
         "FROM RDB$INDEX_SEGMENTS S JOIN RDB$INDICES I ON I.RDB$INDEX_NAME = S.RDB$INDEX_NAME "
         "WHERE COALESCE(I.RDB$SYSTEM_FLAG, 0) = 0",
         "SELECT 'procedure', TRIM(RDB$PROCEDURE_NAME), RDB$PROCEDURE_TYPE, RDB$PROCEDURE_SOURCE "
         "FROM RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0",
         "SELECT 'parameter', TRIM(P.RDB$PROCEDURE_NAME), TRIM(P.RDB$PARAMETER_NAME), P.RDB$PARAMETER_TYPE, "
         "P.RDB$PARAMETER_NUMBER, F.RDB$FIELD_TYPE, F.RDB$FIELD_SUB_TYPE, F.RDB$FIELD_LENGTH, "
         "F.RDB$FIELD_SCALE, "
         "F.RDB$FIELD_PRECISION, P.RDB$DEFAULT_SOURCE, P.RDB$NULL_FLAG, P.RDB$COLLATION_ID "
         "FROM RDB$PROCEDURE_PARAMETERS P JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = P.RDB$FIELD_SOURCE "
         "WHERE COALESCE(P.RDB$SYSTEM_FLAG, 0) = 0",
         "SELECT 'trigger', TRIM(RDB$TRIGGER_NAME), TRIM(RDB$RELATION_NAME), RDB$TRIGGER_TYPE, "
         "RDB$TRIGGER_SEQUENCE, RDB$TRIGGER_INACTIVE, RDB$TRIGGER_SOURCE FROM RDB$TRIGGERS T "
         "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
         "AND NOT EXISTS (SELECT 1 FROM RDB$CHECK_CONSTRAINTS C WHERE C.RDB$TRIGGER_NAME = "
         "T.RDB$TRIGGER_NAME)",
         "SELECT 'generator', TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, "
         "0) = 0",
         "SELECT 'exception', TRIM(RDB$EXCEPTION_NAME), RDB$MESSAGE FROM RDB$EXCEPTIONS "
         "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0",
         "SELECT 'role', TRIM(RDB$ROLE_NAME) FROM RDB$ROLES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"});
}

// Every grant, but those of the shop's own accounts (they follow its users)
// and the owner's on the domains the engine names itself.
std::set<QString> grantsOf(db::Database &db)
{
    // An upgraded shop has logins in TUSERS that a new database lacks, so their grants would
    // always differ. The grantor and the grant option are part of the line: the same privilege
    // given by another account counts as a difference.
    return lines(db, "grant",
                 {"SELECT TRIM(RDB$USER), RDB$USER_TYPE, TRIM(RDB$GRANTOR), RDB$PRIVILEGE, RDB$GRANT_OPTION, "
                  "TRIM(RDB$RELATION_NAME), RDB$OBJECT_TYPE, TRIM(RDB$FIELD_NAME) FROM RDB$USER_PRIVILEGES "
                  "WHERE NOT (RDB$USER_TYPE = 8 AND RDB$USER IN (SELECT FLOGIN FROM TUSERS)) "
                  "AND NOT (RDB$OBJECT_TYPE = 9 AND RDB$RELATION_NAME STARTING WITH 'RDB$')"});
}

// The shop's data, and what the procedures make of it.
std::set<QString> booksOf(db::Database &db)
{
    // Mostly one line of totals for a table, but one for each user and each cash desk. The queries
    // run both before and after the upgrade, so they may name only columns that the first and the
    // current schema share. VCALC comes from a procedure, so a version of it that a migration
    // brings in must still work out the same cash.
    return lines(db, "books",
                 {"SELECT 'documents', COUNT(*), SUM(FSTATE), SUM(FTYPE), MAX(FEXECDATE) FROM TDOCUMTITLES",
                  "SELECT 'positions', COUNT(*), SUM(FAMOUNT), SUM(FSUMM) FROM TDOCUMCONTENT",
                  "SELECT 'lots', COUNT(*), SUM(FAMOUNT), SUM(FRETAIL) FROM TSTORE",
                  "SELECT 'payments', COUNT(*), SUM(FSUMM), SUM(FREMOVED) FROM TPAYMENTS",
                  "SELECT 'counts', COUNT(*), SUM(FACTUAL) FROM TCASHDESKCONTENT",
                  "SELECT 'goods', COUNT(*) FROM TGOODS", "SELECT 'persons', COUNT(*) FROM TPERSON",
                  "SELECT 'rights', COUNT(*) FROM TUSERSCONFIG",
                  "SELECT 'user', FID, FLOGIN, FSTATE, FCASHDESK FROM TUSERS",
                  "SELECT 'cash', C.FID, (SELECT VCALC FROM PCASHDESKCONTENT_GET(C.FID)) FROM TCASHDESK C"});
}

// Lines only one of the two sets has, marked with the side, one a line.
std::string differences(const std::set<QString> &upgraded, const std::set<QString> &fresh)
{
    // set_difference needs both ranges sorted in the same order, which std::set provides. Equal
    // sets give an empty string, so a test that compares the result with "" prints the differing
    // lines when it fails.
    std::vector<QString> onlyUpgraded, onlyFresh;
    std::set_difference(upgraded.begin(), upgraded.end(), fresh.begin(), fresh.end(),
                        std::back_inserter(onlyUpgraded));
    std::set_difference(fresh.begin(), fresh.end(), upgraded.begin(), upgraded.end(),
                        std::back_inserter(onlyFresh));
    QStringList out;
    // A line can hold the whole source of a procedure, so only 300 characters are printed. Two
    // lines that differ further on look alike in the output but are still reported.
    for (const QString &l : onlyUpgraded)
        out << QStringLiteral("upgraded only: ") + l.left(300);
    for (const QString &l : onlyFresh)
        out << QStringLiteral("new only: ") + l.left(300);
    return out.join(QLatin1Char('\n')).toStdString();
}

// Signs in as the user and asks the engine for the role the session really has. Firebird answers
// NONE for a session without a role.
QString roleOf(const QString &path, const char *login, const char *password)
{
    auto db = test::connectAsUser(path, QString::fromLatin1(login), QString::fromLatin1(password));
    return select(*db, QStringLiteral("SELECT TRIM(CURRENT_ROLE) FROM RDB$DATABASE"))
        .rows.at(0)
        .at(0)
        .toString();
}

// A shop working on the first schema, with a blocked seller, is upgraded in
// place: its data stay as they were, and its schema and grants end as those of
// a database created new.
TEST(UpgradeStore, FromTheFirstVersionKeepsTheShopAndEndsLikeANewDatabase)
{
    Target target;
    target.path = test::scratchPath(QStringLiteral("store_v1"));
    target.host = test::server().host();
    target.port = QString::number(test::server().port);
    target.password = test::server().password;
    // A file left by an earlier run under this name would stand in the way of creating the
    // database; if there is none, remove only returns false.
    QFile::remove(target.path);
    auto db = createDatabase(target);
    {
        QFile f(fixture(QStringLiteral("store_v1.sql")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        applySchemaScript(*db, {QStringLiteral("store_v1.sql"), 1, QString::fromUtf8(f.readAll())});
        db::Transaction tr(*db);
        tr.start();
        // The upgrade counts from this number, so kSchemaVersion - 1 steps are expected below. It
        // must be committed before the upgrade starts.
        writeSchemaVersion(tr, 1);
        tr.commit();
    }
    // The seeder runs on the first schema here and on the current one in its own test, so it may
    // use only what both offer.
    seedDemo(*db, QDate::currentDate());
    // The seller is blocked on the old schema, so the upgrade meets an account that was blocked
    // before it ran. This has to come before the books are taken, as they hold each user's FSTATE.
    test::execute(*db,
                  QStringLiteral("EXECUTE BLOCK AS DECLARE ID INTEGER; BEGIN "
                                 "SELECT FID FROM TUSERS WHERE FLOGIN = 'SELLER' INTO :ID; "
                                 "EXECUTE PROCEDURE PUSERS_EDITUSER (1, :ID, 0, 1, 'SELLER', '', "
                                 "'Анна', 'Смирнова', '', '', '', '', '', NULL) RETURNING_VALUES :ID; END"));
    const std::set<QString> books = booksOf(*db);

    const auto steps = upgradeStoreDatabase(*db);
    EXPECT_EQ(steps.size(), size_t(kSchemaVersion - 1));
    EXPECT_EQ(readSchemaVersion(*db), kSchemaVersion);
    EXPECT_EQ(differences(booksOf(*db), books), "");

    auto fresh = test::connectTo(test::freshStoreDatabase(), test::sysdbaParams(QStringLiteral("UTF8")));
    // Whatever the migrations build up step by step must equal what a new database gets at once,
    // so a change to one needs the same change to the other.
    EXPECT_EQ(differences(schemaOf(*db), schemaOf(*fresh)), "");
    EXPECT_EQ(differences(grantsOf(*db), grantsOf(*fresh)), "");

    // the payments execution made are known as such
    const auto countOf = [&](const char *sql) {
        return select(*db, QString::fromLatin1(sql)).rows.at(0).at(0).toInt();
    };
    // The payments marked FAUTO must be as many as the documents whose execution makes one: state
    // 2, type 1 or 2, settlement 0 or 1, and positions that do not add up to 0. The floor of 10
    // keeps the comparison from passing on two zeros.
    const int marked = countOf("SELECT COUNT(*) FROM TPAYMENTS WHERE FAUTO = 1");
    EXPECT_GT(marked, 10);
    EXPECT_EQ(marked, countOf("SELECT COUNT(*) FROM TDOCUMTITLES D WHERE D.FSTATE = 2 AND D.FTYPE IN (1, 2) "
                              "AND D.FSETTLEMENT IN (0, 1) "
                              "AND (SELECT SUM(FSUMM) FROM TDOCUMCONTENT C WHERE C.FDOCID = D.FID) <> 0"));
    // the documents made before keep their sums, as their positions and payments add up
    EXPECT_GT(countOf("SELECT COUNT(*) FROM TDOCUMTITLES WHERE FSUMM IS NOT NULL AND FRECEIVED IS NOT NULL"),
              10);
    // IS DISTINCT FROM treats two nulls as equal. SUM over no rows is null, so a document without
    // positions or without payments must hold null here and not 0. Removed payments do not count.
    EXPECT_EQ(countOf("SELECT COUNT(*) FROM TDOCUMTITLES D WHERE D.FSUMM IS DISTINCT FROM "
                      "(SELECT SUM(C.FSUMM) FROM TDOCUMCONTENT C WHERE C.FDOCID = D.FID) "
                      "OR D.FRECEIVED IS DISTINCT FROM (SELECT SUM(P.FSUMM) FROM TPAYMENTS P "
                      "WHERE P.FDOCID = D.FID AND P.FREMOVED = 0)"),
              0);
    // the blocked seller has lost the role, the administrator's account keeps it
    db->disconnect();
    // The account can still connect with its password after the upgrade; only the role is gone.
    EXPECT_EQ(roleOf(target.path, kDemoSellerLogin, kDemoSellerPassword), QStringLiteral("NONE"));
    EXPECT_EQ(roleOf(target.path, kDemoAdminLogin, kDemoAdminPassword), QStringLiteral("RUSER"));
}

} // namespace
