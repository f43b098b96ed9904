/*
 * Checks the step that turns :NAME parameters into the ? markers the server understands, together
 * with the joining of host, port and path into a database name. parseNamedParams returns the
 * rewritten text, the upper-cased names in marker order and a count of the plain ? marks found in
 * the input. Colons and question marks inside literals, quoted identifiers and comments have to
 * stay as they are. Where putting in a marker would change how the server splits the text into
 * literals, UsageError is expected instead of a result.
 */
#include "database/Errors.h"
#include "database/SqlParams.h"
#include "database/Database.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <cctype>

// gtest finds PrintTo through the namespace of the argument's type, so it has to stand outside the
// anonymous namespace below, where that lookup would miss it.
inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << l.join(", ").toStdString();
}

using velmar::db::parseNamedParams;

namespace {

struct ParamCase {
    // Also becomes the test's name, so labels must stay distinct after every character other than
    // a letter or digit has turned into an underscore.
    const char *label;
    const char *sql;
    const char *expectedSql; // null: refused
    // One entry for each marker, in order; a repeated parameter is listed again, so values can be
    // matched to markers by position.
    QStringList names;
};

// A name starts only where a colon is followed by a letter: x::int and a[1:2] pass unchanged. In
// procedure definitions colons mark the body's own variables, so nothing is replaced; an execute
// block has its input list rewritten but not what follows "as". Unclosed comments and ordinary
// literals run to the end of the text and hide any names in them. An alternative literal ends at
// its closing delimiter plus quote, so q'{it's :x}' is one literal despite the quote inside.
const ParamCase kCases[] = {
    {"plain", "select * from P(:A, :B)", "select * from P(?, ?)", {"A", "B"}},
    {"no space around comma and paren",
     "select * from P(:VIN_A,:VIN_B)",
     "select * from P(?,?)",
     {"VIN_A", "VIN_B"}},
    {"repeated name", "where a = :X or b = :x", "where a = ? or b = ?", {"X", "X"}},
    {"line breaks",
     "select * from P(:A\n,:B\r\n)\norder by 1",
     "select * from P(?\n,?\r\n)\norder by 1",
     {"A", "B"}},
    {"name at end of text", "where id=:ID", "where id=?", {"ID"}},
    {"lower case name upper-cased", "where id = :vin_id", "where id = ?", {"VIN_ID"}},
    {"digits and dollar in name", "values (:A1, :B$2)", "values (?, ?)", {"A1", "B$2"}},
    {"literal",
     "select ':NOT_A_PARAM' from t where x = :P",
     "select ':NOT_A_PARAM' from t where x = ?",
     {"P"}},
    {"doubled quote in literal", "select 'it''s :NOT' , :P from t", "select 'it''s :NOT' , ? from t", {"P"}},
    {"literal right after doubled quote", "where a = 'x'''||:P", "where a = 'x'''||?", {"P"}},
    {"quoted identifier",
     "select \"A:B\", \"x\"\":Y\" from t where c = :C",
     "select \"A:B\", \"x\"\":Y\" from t where c = ?",
     {"C"}},
    {"line comment",
     "select 1 -- :NOT_A_PARAM\nfrom t where x = :P",
     "select 1 -- :NOT_A_PARAM\nfrom t where x = ?",
     {"P"}},
    {"line comment at end", "select :P from t -- :C", "select ? from t -- :C", {"P"}},
    {"block comment", "select /* :NOT, 'x */ :P from t", "select /* :NOT, 'x */ ? from t", {"P"}},
    {"unclosed block comment", "select :P /* :C", "select ? /* :C", {"P"}},
    {"double colon", "select x::int, :P from t", "select x::int, ? from t", {"P"}},
    {"colon before digit", "select a[1:2] from t", "select a[1:2] from t", {}},
    {"minus is not a comment", "select :A-:B from t", "select ?-? from t", {"A", "B"}},
    {"unterminated literal", "select :P, 'abc :X", "select ?, 'abc :X", {"P"}},
    {"procedure body keeps its variables",
     "create procedure P (A int) returns (B int) as begin select x from t where y = :A into :B; suspend; end",
     "create procedure P (A int) returns (B int) as begin select x from t where y = :A into :B; suspend; end",
     {}},
    {"definition after a comment",
     "/* x */ alter procedure P as begin :x = 1; end",
     "/* x */ alter procedure P as begin :x = 1; end",
     {}},
    {"execute block inputs only",
     "execute block (A int = :A) returns (B int) as begin B = :A + 1; suspend; end",
     "execute block (A int = ?) returns (B int) as begin B = :A + 1; suspend; end",
     {"A"}},
    {"execute procedure",
     "execute procedure P(:VIN_ID, :VIN_NAME)",
     "execute procedure P(?, ?)",
     {"VIN_ID", "VIN_NAME"}},
    {"alternative literal",
     "SELECT q'{it's :x}' FROM RDB$DATABASE WHERE ID = :id",
     "SELECT q'{it's :x}' FROM RDB$DATABASE WHERE ID = ?",
     {"ID"}},
    {"alternative literal delimiters",
     "select Q'(:a)', q'[:b]', q'<:c>', q'!it's :d!', q'\n:e\n', q''':f'', :G from t",
     "select Q'(:a)', q'[:b]', q'<:c>', q'!it's :d!', q'\n:e\n', q''':f'', ? from t",
     {"G"}},
    // The server reads an unclosed one as the word q and an ordinary literal.
    {"unclosed alternative literal", "select q'{x', :P from t", "select q'{x', ? from t", {"P"}},
    // Too short for the server to start one there, before and after the rewrite alike.
    {"quote-delimited alternative literal cut by the end", "select q'':c", "select q''?", {"C"}},
    {"quote-delimited alternative literal cut short", "select q'':c' from t", "select q''?' from t", {"C"}},
    // The "?" for :P closes the q'?...' the text left open, and a "?" the original read inside a literal
    // comes out in its place: as many markers as before, but not the ones the original holds.
    {"marker for a name moves another one out of a literal", "select q?q'? a':P'?", nullptr, {}},
    {"q ending a word", "select aq'{x', :P from t", "select aq'{x', ? from t", {"P"}},
    {"Cyrillic literal",
     "select 'Цена :X' from t where n = :N",
     "select 'Цена :X' from t where n = ?",
     {"N"}},
};

// Adds no state of its own; it only ties the suite to its parameter type.
class ParseNamedParams : public ::testing::TestWithParam<ParamCase> {};

TEST_P(ParseNamedParams, RewritesOnlyRealParameters)
{
    const ParamCase &c = GetParam();
    // A refused row has no text or names to compare, so the test ends here.
    if (!c.expectedSql) {
        EXPECT_THROW(parseNamedParams(QString::fromUtf8(c.sql)), velmar::db::UsageError);
        return;
    }
    // Literals in the table may hold Cyrillic text, which must come through the rewrite unchanged.
    const auto parsed = parseNamedParams(QString::fromUtf8(c.sql));
    EXPECT_EQ(parsed.sql, QString::fromUtf8(c.expectedSql));
    EXPECT_EQ(parsed.names, c.names);
    // No row that gets this far has a ? of its own, and the markers put in for names are not
    // counted.
    EXPECT_EQ(parsed.positional, 0);
}

// gtest accepts only ASCII letters, digits and underscores in these names: "q ending a word"
// becomes q_ending_a_word.
INSTANTIATE_TEST_SUITE_P(Cases, ParseNamedParams, ::testing::ValuesIn(kCases), [](const auto &testInfo) {
    std::string n = testInfo.param.label;
    // The cast matters because isalnum is undefined for negative char values.
    for (char &ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return n;
});

// Each statement has exactly one mark the server would treat as a parameter; the others sit in a
// literal, a comment or a q'{...}' literal.
TEST(ParseNamedParamsMisc, CountsPositionalMarksOutsideLiterals)
{
    EXPECT_EQ(parseNamedParams(QStringLiteral("select ? from t where a = '?' -- ?")).positional, 1);
    EXPECT_EQ(parseNamedParams(QStringLiteral("select q'{?}', ? from t")).positional, 1);
}

// A "?" put in for :P would close the q'?...' left open before it: the server
// would read the markers as text, so the statement is refused.
TEST(ParseNamedParamsMisc, RefusesMarkersAnOpenAlternativeLiteralWouldTakeIn)
{
    // After the rewrite the text would end in = ?' and that ?' is just what closes a literal
    // opened by q'?, so everything between them would become text.
    EXPECT_THROW(parseNamedParams(QStringLiteral("SELECT q'?x' FROM T WHERE A = :P'")), velmar::db::UsageError);
    // Closed, or with another delimiter, the same names are fine.
    EXPECT_EQ(parseNamedParams(QStringLiteral("SELECT q'?x?' FROM T WHERE A = :P")).names, QStringList{"P"});
    // Only }' could close this one, and a ? marker cannot produce it, so q'{x' stays an ordinary
    // literal.
    EXPECT_EQ(parseNamedParams(QStringLiteral("SELECT q'{x' FROM T WHERE A = :P'")).names, QStringList{"P"});
}

// The port follows the host after a slash, and an empty port takes its slash with it. The colon
// before the path stays even when all three parts are empty, so the result is never an empty
// string here.
TEST(BuildDatabaseName, JoinsHostPortAndPath)
{
    using velmar::db::buildDatabaseName;
    EXPECT_EQ(buildDatabaseName("server", "3050", "D:\\Base\\STORE.FDB"), "server/3050:D:\\Base\\STORE.FDB");
    EXPECT_EQ(buildDatabaseName("server", "", "/db.fdb"), "server:/db.fdb");
    EXPECT_EQ(buildDatabaseName("", "", ""), ":");
}

} // namespace
