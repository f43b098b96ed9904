/*
 * Feeds small SQL scripts to splitScript and checks the kind, text and starting line of each
 * statement that comes back, or the line reported when a script cannot be split. Both halves are
 * table-driven: a case struct holds the script and the expected outcome, a parameterized suite
 * runs one test body over the table, and the case name becomes the test's suffix. The last test
 * checks isDdl on single statements, with no splitting involved.
 */
#include "store/tool/ScriptSplitter.h"

#include <gtest/gtest.h>

using velmar::storedb::isDdl;
using velmar::storedb::ScriptError;
using velmar::storedb::ScriptStatement;
using velmar::storedb::splitScript;

namespace {

using Kind = ScriptStatement::Kind;

// What one statement must look like: text without its terminator and leading comments, and the
// line, counted from 1, on which that text starts.
struct Expected {
    Kind kind;
    const char *text;
    int line;
};

// The name ends up in the gtest test name, so it must be unique in its table and made of letters
// and digits.
struct SplitCase {
    const char *name;
    const char *script;
    std::vector<Expected> statements;
};

class SplitScript : public ::testing::TestWithParam<SplitCase> {};

// Compares the split statements with the expected ones in script order.
TEST_P(SplitScript, GivesTheStatementsIsqlWouldSend)
{
    const SplitCase &c = GetParam();
    const auto got = splitScript(QString::fromUtf8(c.script));
    // This has to be an ASSERT: the loop below indexes both vectors by the same i, and a shorter
    // one would be read past its end.
    ASSERT_EQ(got.size(), c.statements.size());
    for (size_t i = 0; i < got.size(); ++i) {
        // Adds the statement's index to a failure message, since the case name alone doesn't tell
        // which statement differed.
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].kind, c.statements[i].kind);
        EXPECT_EQ(got[i].text.toStdString(), c.statements[i].text);
        EXPECT_EQ(got[i].line, c.statements[i].line);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitScript,
    ::testing::Values(
        SplitCase{"plain",
                  "create table t (a int);\ninsert into t values (1);",
                  {{Kind::Sql, "create table t (a int)", 1}, {Kind::Sql, "insert into t values (1)", 2}}},
        SplitCase{"terminatorInString",
                  "insert into t values ('a;b');\n",
                  {{Kind::Sql, "insert into t values ('a;b')", 1}}},
        SplitCase{"doubledQuote",
                  "insert into t values ('it''s; fine');",
                  {{Kind::Sql, "insert into t values ('it''s; fine')", 1}}},
        SplitCase{"quotedIdentifier",
                  "create table \"A;B\" (x int);",
                  {{Kind::Sql, "create table \"A;B\" (x int)", 1}}},
        SplitCase{"alternativeLiteral",
                  "insert into t values (q'{a;b'}');",
                  {{Kind::Sql, "insert into t values (q'{a;b'}')", 1}}},
        SplitCase{"alternativeLiteralDelimitedByLineBreaks",
                  "select q'\nit's;\n' from rdb$database;\nselect 2 from rdb$database;",
                  {{Kind::Sql, "select q'\nit's;\n' from rdb$database", 1},
                   {Kind::Sql, "select 2 from rdb$database", 4}}},
        SplitCase{"lineComments",
                  "-- first; not a statement\nselect 1 from rdb$database; -- after; too\n",
                  {{Kind::Sql, "select 1 from rdb$database", 2}}},
        SplitCase{"blockComments",
                  "/* ; ^ */ select 1 /* ; */ from rdb$database;",
                  {{Kind::Sql, "select 1 /* ; */ from rdb$database", 1}}},
        SplitCase{"leadingCommentOverLines",
                  "\n/* a\n b */\n  select 1\n  from rdb$database;",
                  {{Kind::Sql, "select 1\n  from rdb$database", 4}}},
        SplitCase{"setTerm",
                  "SET TERM ^ ;\nCREATE PROCEDURE P AS\nBEGIN\n  x = 1; -- c ^\nEND^\nSET TERM ; ^\n"
                  "select 1 from rdb$database;",
                  {{Kind::Sql, "CREATE PROCEDURE P AS\nBEGIN\n  x = 1; -- c ^\nEND", 2},
                   {Kind::Sql, "select 1 from rdb$database", 7}}},
        SplitCase{"terminatorInStringInTermBlock",
                  "set term !! ;\ncreate procedure p as begin exception e 'a!!b'; end!!\nset term ; !!\n",
                  {{Kind::Sql, "create procedure p as begin exception e 'a!!b'; end", 2}}},
        SplitCase{"commit",
                  "insert into t values (1);\ncommit;\nCOMMIT WORK;\n",
                  {{Kind::Sql, "insert into t values (1)", 1},
                   {Kind::Commit, "commit", 2},
                   {Kind::Commit, "COMMIT WORK", 3}}},
        SplitCase{"isqlSettingsDropped",
                  "SET SQL DIALECT 3;\nset names UTF8;\nSET GENERATOR G TO 5;",
                  {{Kind::Sql, "SET GENERATOR G TO 5", 3}}},
        SplitCase{"cyrillicText",
                  "insert into t values ('Сыр; «Российский»');",
                  {{Kind::Sql, "insert into t values ('Сыр; «Российский»')", 1}}},
        SplitCase{"emptyStatements", ";;  ;\n-- only a comment\n", {}}),
    [](const auto &testInfo) { return std::string(testInfo.param.name); });

// The line is where the unfinished string, comment or statement begins, not where the script ends.
struct BrokenCase {
    const char *name;
    const char *script;
    int line;
};

class BrokenScript : public ::testing::TestWithParam<BrokenCase> {};

// FAIL records the failure and returns when nothing is thrown. An exception of another type is not
// caught here and fails the test through gtest.
TEST_P(BrokenScript, IsRefusedWithTheLine)
{
    try {
        splitScript(QString::fromUtf8(GetParam().script));
        FAIL() << "no error";
    } catch (const ScriptError &e) {
        EXPECT_EQ(e.line(), GetParam().line) << e.message().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenScript,
    ::testing::Values(
        BrokenCase{"openString", "select 1 from rdb$database;\ninsert into t values ('abc);\n", 2},
        BrokenCase{"openStringAfterAlternativeLiteral",
                   "select q'\n;\n' from rdb$database;\ninsert into t values ('abc);\n", 4},
        BrokenCase{"openComment", "select 1 from rdb$database;\n\n/* never closed ;", 3},
        BrokenCase{"openIdentifier", "create table \"T (a int);", 1},
        BrokenCase{"noTerminator", "select 1 from rdb$database;\nselect 2 from rdb$database\n", 2},
        BrokenCase{"termNotRestored", "SET TERM ^ ;\ncreate procedure p as begin end^\nselect 1;\n", 3}),
    [](const auto &testInfo) { return std::string(testInfo.param.name); });

// The leading keyword decides, in any letter case, and it must match as a whole word: CREATED_AT
// is not CREATE. SET GENERATOR counts as a definition, while EXECUTE BLOCK and EXECUTE PROCEDURE
// do not.
TEST(IsDdl, TellsDefinitionsFromData)
{
    const std::pair<const char *, bool> cases[] = {
        {"CREATE TABLE T (A INT)", true},
        {"create or alter procedure P as begin end", true},
        {"RECREATE VIEW V AS SELECT 1 FROM T", true},
        {"alter sequence G restart with 1", true},
        {"DROP INDEX I", true},
        {"grant execute on procedure P to RUSER", true},
        {"REVOKE ALL ON T FROM PUBLIC", true},
        {"comment on table T is 'x'", true},
        {"SET GENERATOR G TO 5", true},
        {"declare external function F", true},
        {"INSERT INTO T VALUES (1)", false},
        {"update T set A = 1", false},
        {"execute block as begin end", false},
        {"EXECUTE PROCEDURE P", false},
        {"select 1 from rdb$database", false},
        {"CREATED_AT = 1", false},
    };
    for (const auto &[sql, ddl] : cases)
        EXPECT_EQ(isDdl(QString::fromUtf8(sql)), ddl) << sql;
}

} // namespace
