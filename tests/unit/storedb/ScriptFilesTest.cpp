#include "store/tool/StoreDb.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <set>

using namespace velmar::storedb;

namespace {

void write(const QTemporaryDir &dir, const char *name, const QByteArray &bytes)
{
    QFile f(dir.filePath(QString::fromLatin1(name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(ListScripts, NumberedFilesInNameOrder)
{
    QTemporaryDir dir;
    write(dir, "010_tables.sql", "create table t (a int);");
    write(dir, "002_domains.sql", "\xEF\xBB\xBF-- with a byte order mark\n");
    write(dir, "notes.txt", "not a script");
    const auto files = listScripts(dir.path());
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].name, QStringLiteral("002_domains.sql"));
    EXPECT_EQ(files[0].number, 2);
    EXPECT_TRUE(files[0].text.startsWith(QStringLiteral("--")));
    EXPECT_EQ(files[1].number, 10);
}

TEST(ListScripts, RefusesUnnumberedAndNonUtf8Files)
{
    {
        QTemporaryDir dir;
        write(dir, "tables.sql", "create table t (a int);");
        EXPECT_THROW(listScripts(dir.path()), StoreDbError);
    }
    {
        QTemporaryDir dir;
        write(dir, "001_cp1251.sql", "insert into t values ('\xD1\xFB\xF0');"); // "Сыр" in CP1251
        EXPECT_THROW(listScripts(dir.path()), StoreDbError);
    }
}

// The files compiled into the tool: every schema file splits, and the
// migrations lead from version 1 to the current one without a gap.
TEST(CompiledScripts, SchemaFilesSplitAndMigrationsAreComplete)
{
    const auto schema = listScripts(schemaDir());
    ASSERT_FALSE(schema.empty()) << "no schema files compiled in";
    for (const ScriptFile &file : schema)
        EXPECT_NO_THROW(splitScript(file.text)) << file.name.toStdString();

    std::multiset<int> versions;
    for (const ScriptFile &file : listScripts(migrationsDir())) {
        versions.insert(file.number);
        EXPECT_NO_THROW(splitScript(file.text)) << file.name.toStdString();
    }
    for (int v = 2; v <= kSchemaVersion; ++v)
        EXPECT_EQ(versions.count(v), 1u) << "migration to version " << v;
    for (int v : versions)
        EXPECT_TRUE(v >= 2 && v <= kSchemaVersion)
            << "migration to version " << v << " beyond the schema version";
}

// upgrade applies the code files again on a database that has them: every
// statement there must be one that can run twice, and the files before them
// (reached by migrations) must hold no code that upgrade would leave behind.
TEST(CompiledScripts, CodeFilesCanRunAgain)
{
    static const QRegularExpression again(
        QStringLiteral("^(CREATE OR ALTER (PROCEDURE|TRIGGER)|EXECUTE BLOCK|GRANT |REVOKE |SET TERM)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression code(
        QStringLiteral("^(CREATE|ALTER|RECREATE)( OR ALTER)? (PROCEDURE|TRIGGER)|^GRANT "),
        QRegularExpression::CaseInsensitiveOption);
    bool anyCode = false;
    for (const ScriptFile &file : listScripts(schemaDir())) {
        for (const ScriptStatement &st : splitScript(file.text)) {
            if (st.kind == ScriptStatement::Kind::Commit)
                continue;
            const QString head = st.text.simplified().left(60);
            if (file.number >= kFirstCodeScript) {
                anyCode = true;
                EXPECT_TRUE(again.match(head).hasMatch())
                    << file.name.toStdString() << ": " << head.toStdString();
            } else {
                EXPECT_FALSE(code.match(head).hasMatch())
                    << file.name.toStdString() << ": " << head.toStdString();
            }
        }
    }
    EXPECT_TRUE(anyCode);
}

} // namespace
