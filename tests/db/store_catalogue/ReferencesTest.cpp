// Counterparties, units of measure and warranty terms.
#include "tests/db/store_support/StoreFixture.h"

using namespace velmar::test::store;

namespace {

// Both tests send their calls through the session of one added user, reached by s(), and not
// through an administrative connection.
class References : public StoreTest {
protected:
    // The base set-up runs first and the user is added last; a test body must not call s() before
    // this has finished, since the session lives in the seller member.
    void SetUp() override
    {
        StoreTest::SetUp();
        addReferences();
        seller = addUser();
    }
    Session &s() { return *seller.session; }

    // Lists one group's counterparties. Sorting by short name fixes the row order, which the
    // checks by index rely on.
    Rows persons(int group, int showDeleted)
    {
        return s().select(
            {"SELECT * FROM PPERSON_GETPERSON (:VIN_SHOWDELETED,:VIN_GROUP) ", "ORDER BY VSHORTNAME"},
            {{"VIN_SHOWDELETED", showDeleted}, {"VIN_GROUP", group}});
    }

    // The newType argument picks the action: -1 saves the fields, 1 sets the deleted mark and 0
    // clears it. The text names all these inputs in each case, so the mark-only calls send the
    // fields as well.
    void editPerson(int id, int newType, int group, const QString &shortName, const QString &inn = {})
    {
        Params p{{"VIN_ID", id},
                 {"VIN_NEWTYPE", newType},
                 {"VIN_GROUP", group},
                 {"VIN_SHORTNAME", shortName},
                 {"VIN_INN", inn}};
        // Gives each remaining field a value of its own, so a swapped pair of columns would show.
        // The first four characters, VIN_, are cut off: VIN_OGRN gets "знач. OGRN", which the test
        // reads back from VOGRN.
        for (const char *name :
             {"VIN_FULLNAME", "VIN_ACTUALADDR", "VIN_PHONE", "VIN_EMAIL", "VIN_LEGALADDR", "VIN_BOSSNAME",
              "VIN_BOSSPOS", "VIN_BOSSFACE", "VIN_BOSSBASIS", "VIN_BANKNAME", "VIN_BANKBIK", "VIN_BANKRAS",
              "VIN_BANKCOR", "VIN_KPP", "VIN_OKPO", "VIN_OGRN"})
            p.emplace_back(QString::fromLatin1(name),
                           QStringLiteral("знач. ") + QString::fromLatin1(name).mid(4));
        s().exec({"execute procedure PPERSON_EDITPERSON",
                  "(:VIN_ID, :VIN_NEWTYPE, :VIN_GROUP, :VIN_SHORTNAME, ",
                  ":VIN_FULLNAME, :VIN_ACTUALADDR, :VIN_PHONE, :VIN_EMAIL, ",
                  ":VIN_LEGALADDR, :VIN_BOSSNAME, :VIN_BOSSPOS, :VIN_BOSSFACE, ",
                  ":VIN_BOSSBASIS, :VIN_BANKNAME, :VIN_BANKBIK, :VIN_BANKRAS, ",
                  ":VIN_BANKCOR, :VIN_INN,  :VIN_KPP,  :VIN_OKPO, :VIN_OGRN)"},
                 p);
    }

    User seller;
};

TEST_F(References, CounterpartiesAreMarkedNotErased)
{
    // The fixture must already hold one supplier in group 1, because the list is expected to have
    // two rows after this one is added.
    const int second = addPerson(s(), 1, QStringLiteral("АО «Альфа»"));
    Rows suppliers = persons(1, 0);
    ASSERT_EQ(suppliers.size(), 2u);
    EXPECT_EQ(suppliers[0].value("VSHORTNAME").toString(), "АО «Альфа»");
    EXPECT_EQ(suppliers[0].value("VTYPE").toInt(), 0);

    // Type -1 saves the new name and the INN; the other fields get their generated values, two of
    // which are checked below.
    editPerson(second, -1, 1, QStringLiteral("АО «Альфа-М»"), QStringLiteral("7701234567"));
    const Rows params = s().select({"SELECT * FROM PPERSON_GETPERSONPARAM (:VIN_ID) "}, {{"VIN_ID", second}});
    ASSERT_EQ(params.size(), 1u);
    EXPECT_EQ(params[0].value("VSHORTNAME").toString(), "АО «Альфа-М»");
    EXPECT_EQ(params[0].value("VINN").toString(), "7701234567");
    EXPECT_EQ(params[0].value("VBOSSFACE").toString(), "знач. BOSSFACE");
    EXPECT_EQ(params[0].value("VOGRN").toString(), "знач. OGRN");

    // delete and restore touch only the mark
    editPerson(second, 1, 1, QString());
    // With the mark set, the row drops out of the normal list (1 row) but still shows when deleted
    // rows are asked for (2 rows).
    EXPECT_EQ(persons(1, 0).size(), 1u);
    ASSERT_EQ(persons(1, 1).size(), 2u);
    editPerson(second, 0, 1, QString());
    EXPECT_EQ(persons(1, 0).size(), 2u);
    // Both mark calls above sent an empty INN, so finding 7701234567 here proves that they left
    // the stored fields alone.
    EXPECT_EQ(s().select({"SELECT * FROM PPERSON_GETPERSONPARAM (:VIN_ID) "}, {{"VIN_ID", second}})
                  .at(0)
                  .value("VINN")
                  .toString(),
              "7701234567");

    // A name of blanks only and the group number 5 must both be refused with a reason, while
    // reading id 0 gives no rows and no error.
    EXPECT_FALSE(reasonOf([&] { editPerson(second, -1, 1, QStringLiteral("  ")); }).isEmpty());
    EXPECT_FALSE(reasonOf([&] { addPerson(s(), 5, QStringLiteral("Кто-то")); }).isEmpty());
    EXPECT_TRUE(s().select({"SELECT * FROM PPERSON_GETPERSONPARAM (:VIN_ID)"}, {{"VIN_ID", 0}}).empty());
    // the first fill's own organisation is one active row of group 0
    EXPECT_EQ(persons(0, 0).size(), 1u);
}

TEST_F(References, UnitsAndWarrantyTerms)
{
    // Both lists share one calling form, so a row needs just the names that differ, a valid entry,
    // and a name that must be refused: 11 characters for units, 21 for warranty terms.
    const struct {
        const char *procedure;
        const char *table;
        const char *column;
        const char *name;
        const char *tooLong;
    } kinds[] = {
        {"PUNITS_EDITUNITS", "TUNITS", "FUNITNAME", "кг", "килограммов"},
        {"PWARRANTY_EDITWARRANTY", "TWARRANTY", "FWARRANTYNAME", "1 год", "гарантия двадцать лет"},
    };
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.procedure);
        // VIN_ACTION decides what the shared text does: 1 creates, 0 renames, -1 deletes.
        const QStringList call{QStringLiteral("execute procedure ") + QString::fromLatin1(k.procedure),
                               QStringLiteral("(:VIN_ID,:VIN_NAME,:VIN_ACTION)")};
        // A table name cannot be a bound parameter, so it is joined into the text; the id stays a
        // parameter.
        const QString select = QStringLiteral("SELECT * FROM ") + QString::fromLatin1(k.table) +
                               QStringLiteral(" WHERE FID = :I");
        const int id =
            s().exec(call, {{"VIN_ID", -1}, {"VIN_NAME", QString::fromUtf8(k.name)}, {"VIN_ACTION", 1}})
                .value("VOUT_ID")
                .toInt();
        ASSERT_GT(id, 0);
        s().exec(call, {{"VIN_ID", id}, {"VIN_NAME", "шт"}, {"VIN_ACTION", 0}});
        EXPECT_EQ(s().select({select}, {{"I", id}}).at(0).value(QString::fromLatin1(k.column)).toString(),
                  "шт");
        EXPECT_FALSE(reasonOf([&] {
                         s().exec(
                             call,
                             {{"VIN_ID", id}, {"VIN_NAME", QString::fromUtf8(k.tooLong)}, {"VIN_ACTION", 0}});
                     }).isEmpty());

        // an entry in use is not removed
        const int item = addGoods(s(), QStringLiteral("Товар"));
        // Puts the entry into use by editing the goods card: in the TUNITS round the unit is id
        // and the warranty 0, in the TWARRANTY round the fixture's unit stays and the warranty is
        // id.
        s().exec(
            {"execute procedure PGOODS_EDITGOODS", "(:VIN_ACT, :VIN_ID,:VIN_IDPARENT,:VIN_TYPE,:VIN_STATE,",
             ":VIN_GOODSNAME,:VIN_UNIT,:VIN_BARCODE,:VIN_WARRANTY,", ":VIN_PRINT,:VIN_ARTICLE,:VIN_COMMENT)"},
            {{"VIN_ACT", 1},
             {"VIN_ID", item},
             {"VIN_IDPARENT", 0},
             {"VIN_TYPE", -1},
             {"VIN_STATE", 0},
             {"VIN_GOODSNAME", "Товар"},
             {"VIN_UNIT", QByteArray(k.table) == "TUNITS" ? id : unit},
             {"VIN_BARCODE", ""},
             {"VIN_WARRANTY", QByteArray(k.table) == "TWARRANTY" ? id : 0},
             {"VIN_PRINT", 1},
             {"VIN_ARTICLE", ""},
             {"VIN_COMMENT", ""}});
        // The refusal must name the entry by its current name, "шт" since the rename above, and
        // the row must still be there afterwards.
        const QString reason = reasonOf([&] {
            s().exec(call, {{"VIN_ID", id}, {"VIN_NAME", "New"}, {"VIN_ACTION", -1}});
        });
        EXPECT_TRUE(reason.contains("шт")) << reason.toStdString();
        EXPECT_EQ(s().select({select}, {{"I", id}}).size(), 1u);

        // The counterpart: an entry no goods refer to is deleted by the same call, so the refusal
        // above comes from the use and not from the action.
        const int spare = s().exec(call, {{"VIN_ID", -1}, {"VIN_NAME", "запас"}, {"VIN_ACTION", 1}})
                              .value("VOUT_ID")
                              .toInt();
        s().exec(call, {{"VIN_ID", spare}, {"VIN_NAME", "New"}, {"VIN_ACTION", -1}});
        EXPECT_TRUE(s().select({select}, {{"I", spare}}).empty());
    }
}

} // namespace
