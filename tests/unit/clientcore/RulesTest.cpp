/*
 * Tests the client's rules that need no window and no server: sign-in checks, user rights,
 * captions, status clearing, re-use of child windows, colour schemes and the database name. Most
 * tests run a table of inputs and expected results through one function. The rights tests follow a
 * longer path: rows of text go through evaluateRights into UserRights, and storeRights then copies
 * that into the parameter record. The status tests drive a StatusClearTicker tick by tick with a
 * small helper that plays the part of the panel.
 */
#include "client/core/Rules.h"
#include "client/core/ChildRegistry.h"
#include "client/core/ColorScheme.h"

#include <gtest/gtest.h>

using namespace velmar::client;

TEST(HolidayPicture, ByDate)
{
    // Picture -1 means none. The cases lie on both sides of each edge: 17 December gives -1 and 18
    // December 1, 13 January gives 1 and 14 January -1. Inside that span 30 and 31 December and 7
    // January take picture 0 instead, so these single days have to win over the span around them.
    const struct {
        int month, day, picture;
    } cases[] = {
        {12, 31, 0}, {12, 30, 0}, {1, 7, 0},  {12, 17, -1}, {12, 18, 1}, {12, 29, 1}, {1, 1, 1},
        {1, 6, 1},   {1, 8, 1},   {1, 13, 1}, {1, 14, -1},  {2, 23, 3},  {2, 22, -1}, {2, 24, -1},
        {3, 8, 2},   {5, 9, 3},   {4, 1, 4},  {4, 2, -1},   {2, 29, -1}, {6, 15, -1}, {11, 30, -1},
    };
    for (const auto &c : cases) {
        // 29 February needs a leap year. In 2023 the date would be invalid and give -1 for that
        // reason alone, which says nothing about a real 29 February.
        const int year = c.month == 2 && c.day == 29 ? 2024 : 2023;
        EXPECT_EQ(holidayPicture(QDate(year, c.month, c.day)), c.picture) << c.day << "." << c.month;
    }
    EXPECT_EQ(holidayPicture(QDate()), -1);
}

TEST(LoginField, FirstCharacterOutsideTheSet)
{
    // The result is the index of the first character that is not allowed, or -1 when there is
    // none, which includes the empty login. Upper-case Latin letters, digits and the underscore
    // pass; lower case does not, so "seller" fails at 0, and the space in "AB C" fails at 2.
    const struct {
        const char *login;
        int bad;
    } cases[] = {
        {"", -1},    {"SELLER", -1}, {"USER_01", -1}, {"ИВАН", 0},
        {"AB C", 2}, {"seller", 0},  {"A-B", 1},      {"ADMIN\t", 5},
    };
    for (const auto &c : cases)
        EXPECT_EQ(loginBadCharIndex(QString::fromUtf8(c.login)), c.bad) << c.login;
    EXPECT_TRUE(isAdministratorLogin(QStringLiteral("SYSDBA")));
    // The name is compared whole; a login that merely begins with it does not count.
    EXPECT_FALSE(isAdministratorLogin(QStringLiteral("SYSDBA2")));
}

TEST(SecurityQuestion, AskedFromTheSeventhAttemptAndAnswerReadAsWholeNumber)
{
    // The argument counts the attempts already made: 5 leads to the sixth, which goes without a
    // question, and 6 to the seventh, which gets one.
    EXPECT_FALSE(needsSecurityQuestion(0));
    EXPECT_FALSE(needsSecurityQuestion(5));
    EXPECT_TRUE(needsSecurityQuestion(6));
    EXPECT_TRUE(needsSecurityQuestion(127));
    EXPECT_EQ(securityPrompt(3, 14), QStringLiteral("Введите сумму чисел 3 и 14"));

    // An answer that is no whole number reads as 0. That is why "" and "abc" are correct for 0 +
    // 0, while "" is wrong for 1 + 0 and "7.0" is wrong for 3 + 4. Spaces around the number do not
    // matter.
    const struct {
        const char *answer;
        int a, b;
        bool ok;
    } cases[] = {
        {"7", 3, 4, true},    {" 7 ", 3, 4, true},  {"8", 3, 4, false},
        {"", 0, 0, true},     {"", 1, 0, false},    {"abc", 0, 0, true},
        {"7.0", 3, 4, false}, {"28", 14, 14, true}, {"-0", 0, 0, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(securityAnswerCorrect(QString::fromUtf8(c.answer), c.a, c.b), c.ok) << c.answer;
}

TEST(SignIn, VersionLabelAndParameterLines)
{
    TAppVersoinInfo v{2, 0, 7, QStringLiteral("2.0.7")};
    EXPECT_EQ(versionLabel(v), QStringLiteral("v. 2.0.7"));
    // A version record that was never filled gets a wording of its own, not a label made of zeros.
    EXPECT_EQ(versionLabel(TAppVersoinInfo{}), QStringLiteral("v. не определено"));
    // The password goes in as it is, even with an equals sign in it, so the line "password=p=w"
    // has to be split at its first "=" to give back "p=w".
    EXPECT_EQ(signInParams(QStringLiteral("SELLER"), QStringLiteral("p=w")),
              (QStringList{"user_name=SELLER", "lc_ctype=WIN1251", "password=p=w", "sql_role_name=RUSER"}));
}

TEST(SignIn, LayoutLabelNamesTheLayoutOrWarns)
{
    // White space is trimmed at the ends and reduced to one space inside, so "  English  (UK) " is
    // shown as "English (UK)". A name of nothing but white space counts as no name and gives the
    // warning.
    const struct {
        const char *layout;
        const char *label;
    } cases[] = {
        {"Russian", "Раскладка: Russian"},
        {"  English  (UK) ", "Раскладка: English (UK)"},
        {"", "Проверьте раскладку клавиатуры"},
        {" \t", "Проверьте раскладку клавиатуры"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(layoutLabel(QString::fromUtf8(c.layout)), QString::fromUtf8(c.label)) << c.layout;
}

TEST(Rights, ValueParsing)
{
    // An empty optional means unreadable, which is not the same as false: evaluateRights raises an
    // error for such a right. Numbers are true unless they are zero, so "2", "-1" and "1,5" with a
    // decimal comma are all true. The words true and false are read in any case, but "yes" is not
    // known.
    const struct {
        const char *text;
        std::optional<bool> value;
    } cases[] = {
        {"1", true},           {"0", false},         {"2", true},           {"-1", true},
        {"0.0", false},        {"1,5", true},        {"True", true},        {"FALSE", false},
        {"tRuE", true},        {" 1 ", true},        {"abc", std::nullopt}, {"", std::nullopt},
        {"yes", std::nullopt}, {"1a", std::nullopt},
        // Beyond the range of a double: the right's default.
        {"1e400", false},      {"-1e400", false},    {"1e-400", false},     {"0e400", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parseRightValue(QString::fromUtf8(c.text)), c.value) << '"' << c.text << '"';

    // The result stays within 0 to 100, so "150" gives 100 and "-5" gives 0. Text that is not a
    // whole number gives 0, and "7.5" is not cut down to 7. A number too long for an integer is
    // still a number and goes to the limit on its side: twenty nines give 100, the same with a
    // minus 0. A trailing "x" makes it plain text again, hence 0.
    const struct {
        const char *text;
        int value;
    } discounts[] = {{"10", 10},
                     {"0", 0},
                     {"abc", 0},
                     {"", 0},
                     {"7.5", 0},
                     {"100", 100},
                     {"150", 100},
                     {"-5", 0},
                     {"99999999999999999999", 100},
                     {" +99999999999999999999 ", 100},
                     {"-99999999999999999999", 0},
                     {"99999999999999999999x", 0}};
    for (const auto &c : discounts)
        EXPECT_EQ(parseDiscount(QString::fromUtf8(c.text)), c.value) << c.text;

    EXPECT_EQ(parseCashdesk(QStringLiteral("2")), 2);
    EXPECT_EQ(parseCashdesk(QString()), 0);
    EXPECT_EQ(parseCashdesk(QStringLiteral("касса")), 0);
}

TEST(Rights, ConfigLookupIsExactAndTakesTheFirstRow)
{
    // The third row repeats the first key with another value, so taking the last match would give
    // "0". No row is spelled "btnsale", so the second lookup must fall back to its default "x"; a
    // search that ignored case would find a row.
    const ConfigRows rows = {{"btnSale", "1"}, {"BTNSALE", "0"}, {"btnSale", "0"}};
    EXPECT_EQ(GetConfigValue(rows, QStringLiteral("btnSale"), QStringLiteral("0")), QStringLiteral("1"));
    EXPECT_EQ(GetConfigValue(rows, QStringLiteral("btnsale"), QStringLiteral("x")), QStringLiteral("x"));
}

TEST(Rights, NoRowsHideEverything)
{
    const UserRights r = evaluateRights({}, 5);
    // ASSERT stops the test here, because with an empty map the loop below would pass without
    // checking anything.
    ASSERT_EQ(r.actions.size(), 23u);
    for (const auto &[name, visible] : r.actions)
        EXPECT_FALSE(visible) << name.toStdString();
    EXPECT_FALSE(r.documBar.dbImptExpt);
    EXPECT_FALSE(r.documBar.dbFindItem);
    EXPECT_FALSE(r.giveNonCash || r.giveCredit || r.giveDebt || r.payNoncash || r.viewPurch ||
                 r.viewOtherUser);
    EXPECT_EQ(r.discount, 0);
}

TEST(Rights, EveryKeyReachesItsField)
{
    // Switches every right on, the tool bar keys with "1" and the others with "True", so that both
    // spellings pass through the same evaluation.
    ConfigRows rows;
    for (const MainRight &m : mainRights())
        rows.emplace_back(QString::fromLatin1(m.key), QStringLiteral("1"));
    for (const char *k :
         {"btnMenu", "btnNewGroup", "btnEditGroup", "btnDelGroup", "btnNewItem", "btnNewService",
          "btnCopyItem", "btnEditItem", "btnDelItem", "btnCopyText", "btnFindItem", "chkGiveNonCash",
          "chkGiveCredit", "chkGiveDebt", "chkPayNonCash", "chkViewPurch", "chkViewOtherUser"})
        rows.emplace_back(QString::fromLatin1(k), QStringLiteral("True"));
    rows.emplace_back(QStringLiteral("edDiscount"), QStringLiteral("10"));

    // Desk 2 rather than 0, or the cash desk report would stay hidden and the loop below would
    // fail.
    const UserRights r = evaluateRights(rows, 2);
    for (const auto &[name, visible] : r.actions)
        EXPECT_TRUE(visible) << name.toStdString();
    // The remaining checks read the parameter record and not UserRights, so they fail if a right
    // gets lost either in evaluateRights or in storeRights. A new right needs both steps.
    TDBParam p;
    storeRights(r, p);
    const TDocumBar &b = p.DocumBar;
    EXPECT_TRUE(b.dbImptExpt && b.dbNewGroup && b.dbEditGroup && b.dbDelGroup && b.dbNewItem &&
                b.dbNewService && b.dbCopyItem && b.dbEditItem && b.dbDelItem && b.dbCopyText &&
                b.dbFindItem);
    EXPECT_TRUE(p.GiveNonCash && p.GiveCredit && p.GiveDebt && p.PayNoncash && p.ViewPurch &&
                p.ViewOtherUser);
    EXPECT_EQ(p.Discount, 10);
}

TEST(Rights, CashdeskReportNeedsACashdesk)
{
    // The rows are the same in all three calls and only the desk number varies. Desk 0 hides the
    // report although its key is on, and leaves acSale alone.
    const ConfigRows rows = {{"btnReportCashdesk", "1"}, {"btnSale", "1"}};
    EXPECT_FALSE(evaluateRights(rows, 0).actionVisible(QStringLiteral("acReportCashdesk")));
    EXPECT_TRUE(evaluateRights(rows, 3).actionVisible(QStringLiteral("acReportCashdesk")));
    EXPECT_TRUE(evaluateRights(rows, 0).actionVisible(QStringLiteral("acSale")));
}

TEST(Rights, UnreadableValueFailsButADiscountCountsAsZero)
{
    try {
        evaluateRights({{"btnSale", "1"}, {"chkGiveDebt", "abc"}}, 1);
        // Reached only if nothing was thrown; without it a missing error would let the test pass.
        FAIL() << "no error for abc";
    } catch (const RightsError &e) {
        // The error carries the key of the bad row, not of the readable btnSale row before it.
        EXPECT_EQ(e.key(), QStringLiteral("chkGiveDebt"));
    }
    // The discount follows parseDiscount, where text that is no number is 0, so the same "abc"
    // raises no error here.
    EXPECT_EQ(evaluateRights({{"edDiscount", "abc"}}, 1).discount, 0);
    // Out of range values are read, not refused.
    const UserRights r =
        evaluateRights({{"btnSale", "1e400"}, {"btnJournal", "1"}, {"edDiscount", "99999999999999999999"}}, 1);
    EXPECT_FALSE(r.actionVisible(QStringLiteral("acSale")));
    // A right listed after the out-of-range value is still read, so evaluation went on past it.
    EXPECT_TRUE(r.actionVisible(QStringLiteral("acJournal")));
    EXPECT_EQ(r.discount, 100);
}

TEST(Session, DisplayNameAndCaption)
{
    // Initials are added only when both the first name and the patronymic are there; with either
    // missing the surname stands alone, and with no surname the login is shown. The last row has
    // placeholder marks as names: the initials of "%2" and "%3" are both "%", giving "%1 %.%.".
    // Filling a pattern with chained arg() calls would take the inserted marks for places to fill
    // and spoil the result.
    const struct {
        const char *login, *last, *first, *patr, *shown;
    } cases[] = {
        {"IVANOV", "Иванов", "Иван", "Петрович", "Иванов И.П."},
        {"PETROV", "Петров", "Иван", "", "Петров"},
        {"PETROV", "Петров", "", "Иванович", "Петров"},
        {"SELLER", "", "Иван", "Петрович", "SELLER"},
        {"X", "%1", "%2", "%3", "%1 %.%."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(displayName(QString::fromUtf8(c.login), QString::fromUtf8(c.last),
                              QString::fromUtf8(c.first), QString::fromUtf8(c.patr)),
                  QString::fromUtf8(c.shown))
            << c.login;
    EXPECT_EQ(mainCaption(QStringLiteral("2.0.7"), QStringLiteral("Иванов И.П.")),
              QStringLiteral("ВЕЛМАР 2.0.7 - [Иванов И.П.]"));
}

namespace {

// Ticks every 5 s through `texts` (the panel's text at each tick); returns the ticks that clear it.
std::vector<int> clearedAt(const std::vector<QString> &texts)
{
    StatusClearTicker t;
    std::vector<int> cleared;
    QString panel;
    for (size_t i = 0; i < texts.size(); ++i) {
        // A null string means that nothing new was shown and the panel keeps its text. An empty
        // string that is not null does replace the text, so the two must not be mixed up in the
        // test data.
        if (!texts[i].isNull())
            panel = texts[i];
        if (t.tick(panel)) {
            // Ticks are counted from 1, so index 5 is reported as tick 6.
            cleared.push_back(int(i) + 1);
            // The ticker only says that the message is due; emptying the panel is left to its
            // owner.
            panel.clear();
        }
    }
    return cleared;
}

} // namespace

TEST(StatusClearing, EverySixthTickAnUnchangedMessageGoes)
{
    const QString none;
    // Shown before the first tick: gone at the sixth (30 s).
    EXPECT_EQ(clearedAt({"A", none, none, none, none, none, none}), std::vector<int>({6}));
    // Shown just before the fifth tick: gone 5 s later.
    EXPECT_EQ(clearedAt({"", "", "", "", "A", none, none}), std::vector<int>({6}));
    // Shown between the fifth and the sixth tick: survives that check and goes at the twelfth (35 s).
    std::vector<QString> late(13, none);
    // The message first appears at index 5, which is the sixth tick. That check finds a text it
    // has not seen before and lets it stay; the next check, at tick 12, finds it unchanged. The
    // list has 13 entries so that it reaches past tick 12.
    late[0] = "";
    late[5] = "A";
    EXPECT_EQ(clearedAt(late), std::vector<int>({12}));
    // Replaced at every tick: never cleared.
    std::vector<QString> busy;
    // Thirty ticks take in five checks, at 6, 12, 18, 24 and 30, and each finds a text that
    // differs from the one a tick before.
    for (int i = 0; i < 30; ++i)
        busy.push_back(QString::number(i));
    EXPECT_TRUE(clearedAt(busy).empty());
}

TEST(ChildRules, ReuseAndClosing)
{
    // The request of a command that makes a new document. It asks for dsNew whatever the type,
    // also for the catalogue and the labels, whose open windows have other states below.
    auto doc = [](TDocumType t) {
        ChildRequest r;
        r.kind = ChildKind::Document;
        r.documParam.DocumType = t;
        r.documParam.DocumState = dsNew;
        return r;
    };
    // What an already open window says about itself; childReusable compares a request with it.
    auto open = [](ChildKind k, TDocumType t, TDocumState s) {
        ChildIdentity i;
        i.kind = k;
        i.documType = t;
        i.documState = s;
        return i;
    };
    // For a sale both the type and the state have to agree: a saved sale and a new return are each
    // refused.
    EXPECT_TRUE(childReusable(doc(dtSale), open(ChildKind::Document, dtSale, dsNew)));
    EXPECT_FALSE(childReusable(doc(dtSale), open(ChildKind::Document, dtSale, dsSaved)));
    EXPECT_FALSE(childReusable(doc(dtSale), open(ChildKind::Document, dtReturn, dsNew)));
    // The catalogue is matched without its state: a dsNew request accepts a window in dsNone as
    // well as in dsSaved. The price labels likewise accept dsNone.
    EXPECT_TRUE(childReusable(doc(dtCatalog), open(ChildKind::Document, dtCatalog, dsNone)));
    EXPECT_TRUE(childReusable(doc(dtCatalog), open(ChildKind::Document, dtCatalog, dsSaved)));
    EXPECT_TRUE(childReusable(doc(dtPrintLabel), open(ChildKind::Document, dtPrintLabel, dsNone)));
    EXPECT_FALSE(childReusable(doc(dtSale), open(ChildKind::Journal, dtSale, dsNew)));
    // A saved document is re-used while it is the command's own and has no positions.
    ChildIdentity unused = open(ChildKind::Document, dtSale, dsSaved);
    // The flag is what makes the difference: the same saved sale without it was refused above.
    unused.unusedNew = true;
    EXPECT_TRUE(childReusable(doc(dtSale), unused));
    EXPECT_FALSE(childReusable(doc(dtReturn), unused));
    ChildRequest fromJournal = doc(dtSale);
    // Now the request itself is for a saved document. Type and state equal those of the window,
    // and still it is refused, since the exception holds for new document requests.
    fromJournal.documParam.DocumState = dsSaved;
    EXPECT_FALSE(childReusable(fromJournal, unused));
    // The flag does not outweigh the state: with any of these three states the window is refused
    // although unusedNew is still set.
    for (TDocumState state : {dsNone, dsDeleted, dsApproved}) {
        unused.documState = state;
        EXPECT_FALSE(childReusable(doc(dtSale), unused)) << int(state);
    }

    ChildRequest journal;
    journal.kind = ChildKind::Journal;
    // The journal request sets nothing but its kind, and that is enough to find the open journal.
    EXPECT_TRUE(childReusable(journal, open(ChildKind::Journal, dtNone, dsNone)));

    ChildRequest units;
    units.kind = ChildKind::Units;
    // Several lists share ChildKind::Units, so unitsType is part of the match; otherwise asking
    // for warranties would bring up the units.
    units.unitsType = utWarranty;
    ChildIdentity openUnits;
    openUnits.kind = ChildKind::Units;
    openUnits.unitsType = utUnits;
    EXPECT_FALSE(childReusable(units, openUnits));
    openUnits.unitsType = utWarranty;
    EXPECT_TRUE(childReusable(units, openUnits));

    ChildRequest person;
    person.kind = ChildKind::Person;
    // The same rule for persons: personType tells one's own organisations from the buyers.
    person.personType = ptMyOrg;
    ChildIdentity openPerson;
    openPerson.kind = ChildKind::Person;
    openPerson.personType = ptBuyers;
    EXPECT_FALSE(childReusable(person, openPerson));
    openPerson.personType = ptMyOrg;
    EXPECT_TRUE(childReusable(person, openPerson));

    // New, saved and deleted documents count as unexecuted, an approved one does not. The kind is
    // checked too: a journal window is left out even when it carries dtSale and dsNew.
    EXPECT_TRUE(isUnexecutedDocument(open(ChildKind::Document, dtSupply, dsSaved)));
    EXPECT_TRUE(isUnexecutedDocument(open(ChildKind::Document, dtSample, dsNew)));
    EXPECT_TRUE(isUnexecutedDocument(open(ChildKind::Document, dtSale, dsDeleted)));
    EXPECT_FALSE(isUnexecutedDocument(open(ChildKind::Document, dtSale, dsApproved)));
    EXPECT_FALSE(isUnexecutedDocument(open(ChildKind::Document, dtSale, dsNone))) << "its document was never made";
    EXPECT_FALSE(isUnexecutedDocument(open(ChildKind::Document, dtCatalog, dsNone)));
    EXPECT_FALSE(isUnexecutedDocument(open(ChildKind::Document, dtPrintLabel, dsNone)));
    EXPECT_FALSE(isUnexecutedDocument(open(ChildKind::Journal, dtSale, dsNew)));
}

TEST(ColorSchemes, SixNamedLooksAndTheDesignLookForAnythingElse)
{
    EXPECT_EQ(colorSchemeNames(), (QStringList{"Классическая", "Классическая серая", "Стандартная",
                                               "Стандартная серая", "Новая", "Новая серая"}));
    // Collected so that duplicates can be dropped: six sheets remain only if no two schemes look
    // alike.
    QStringList sheets;
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(colorScheme(i).name, colorSchemeNames().at(i));
        sheets << colorSchemeStyleSheet(colorScheme(i));
    }
    sheets.removeDuplicates();
    EXPECT_EQ(sheets.size(), 6);
    // The indexes just outside 0 to 5 both fall back to the scheme at index 2.
    EXPECT_EQ(colorScheme(-1).name, QStringLiteral("Стандартная"));
    EXPECT_EQ(colorScheme(6).name, QStringLiteral("Стандартная"));
}

#include "database/Database.h"

TEST(SignIn, DatabaseNameFromTheConnectionSettings)
{
    using velmar::db::buildDatabaseName;
    // The slash comes with the port and is left out when the port is empty: "server" with "3050"
    // gives "server/3050:" before the path, without it "server:". The colon stays even when all
    // three parts are empty. A path with its own colon, as in "D:\\Base", is passed on unchanged.
    const struct {
        const char *host, *port, *path, *name;
    } cases[] = {
        {"server", "3050", "D:\\Base\\STORE.FDB", "server/3050:D:\\Base\\STORE.FDB"},
        {"server", "", "D:\\Base\\STORE.FDB", "server:D:\\Base\\STORE.FDB"},
        {"", "", "", ":"},
        {"127.0.0.1", "3051", "/srv/store.fdb", "127.0.0.1/3051:/srv/store.fdb"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(buildDatabaseName(QString::fromUtf8(c.host), QString::fromUtf8(c.port),
                                    QString::fromUtf8(c.path)),
                  QString::fromUtf8(c.name));
}
