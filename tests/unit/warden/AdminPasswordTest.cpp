/*
 * Checks which administrator passwords are accepted and turned into an ALTER USER statement, and
 * how splitScript treats typed scripts when its second argument lets the last statement go
 * unterminated.
 */
#include "warden/AdminPassword.h"
#include "store/tool/ScriptSplitter.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace velmar::warden;

// adminPasswordBadCharIndex gives the position of the first character not allowed, or -1. The
// statement puts the password between single quotes as it is, so a quote such as the one at index
// 1 of o'neil must not get through.
TEST(WardenAdminPassword, OnlyDigitsLatinLettersAndUnderscorePass)
{
    struct Case {
        const char *password;
        int badAt;
    };
    const Case cases[] = {
        {"Masterkey_01", -1}, {"abc", -1},   {"ab-cd", 2}, {"ab cd", 2}, {"o'neil", 1},
        {"pass;drop", 4},     {"пароль", 0}, {"abcé", 3},  {"x\\y", 1},  {"", -1},
    };
    for (const Case &c : cases) {
        const QString pw = QString::fromUtf8(c.password);
        EXPECT_EQ(adminPasswordBadCharIndex(pw), c.badAt) << c.password;
        // An empty password has no bad character, so its index is -1, yet adminPasswordStatement
        // still refuses it.
        if (c.badAt < 0 && !pw.isEmpty())
            EXPECT_EQ(adminPasswordStatement(pw), QStringLiteral("ALTER USER SYSDBA PASSWORD '") + pw + "'");
        else
            EXPECT_THROW(adminPasswordStatement(pw), std::invalid_argument) << c.password;
    }
}

// The script page takes what an administrator types: the last statement may
// lack its terminator, everything else as the splitter reads scripts.
TEST(WardenScriptSplit, ALastStatementWithoutItsTerminatorIsTaken)
{
    using velmar::storedb::splitScript;
    struct Case {
        const char *script;
        QStringList statements;
    };
    // A trailing comment stays in the text of an unterminated statement, but a comment after the
    // last terminator makes no statement of its own. Bare terminators give an empty list.
    const Case cases[] = {
        {"select 1 from rdb$database", {"select 1 from rdb$database"}},
        {"insert into t values (';');\nupdate t set a = 1 -- ; not here\n",
         {"insert into t values (';')", "update t set a = 1 -- ; not here"}},
        {";;\n  ;", {}},
        {"SET TERM ^ ;\ncreate procedure p as begin exit; end^\nSET TERM ; ^\nselect 2 from rdb$database",
         {"create procedure p as begin exit; end", "select 2 from rdb$database"}},
        {"select 1 from rdb$database; /* the end */", {"select 1 from rdb$database"}},
    };
    for (const Case &c : cases) {
        QStringList got;
        for (const auto &st : splitScript(QString::fromUtf8(c.script), true))
            got << st.text;
        EXPECT_EQ(got, c.statements) << c.script;
    }
    // Without the flag the same kind of script is an error.
    EXPECT_THROW(splitScript(QStringLiteral("select 1 from rdb$database"), false),
                 velmar::storedb::ScriptError);
    // The flag excuses only a missing terminator: a string left open is still refused.
    EXPECT_THROW(splitScript(QStringLiteral("select 'open from t"), true), velmar::storedb::ScriptError);
}
