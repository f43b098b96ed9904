// Goods groups and catalogue items as the catalogue browser calls them.
#include "tests/db/store_support/StoreFixture.h"
#include "store/tool/Seeds.h"
#include "tests/support/TestServer.h"

#include <QDate>

#include <map>
#include <set>

using namespace velmar::test::store;

namespace {

// Drives the goods tree and the catalogue items through their stored procedures, mostly as an
// ordinary shop user, and compares the lists they return with what was put in. Every change goes
// through one procedure for groups and one for items, and an act code picks creating, editing,
// hiding or moving. The same list call serves browsing and searching: its selector is a group id,
// or a negative number for a kind of search. Two tests go further: one sets two connections to
// move groups against each other, the other recomputes a whole demo shop item by item.
const QStringList kEditGroup{"execute procedure PGOODSGROOP_EDITGROUP",
                             "(:VIN_ACT,:VIN_ID,:VIN_IDPARENT,:VIN_GROUPNAME)"};
// One statement cut into pieces. The parameter names must match those that editGoods binds.
const QStringList kEditGoods{
    "execute procedure PGOODS_EDITGOODS", "(:VIN_ACT, :VIN_ID,:VIN_IDPARENT,:VIN_TYPE,:VIN_STATE,",
    ":VIN_GOODSNAME,:VIN_UNIT,:VIN_BARCODE,:VIN_WARRANTY,", ":VIN_PRINT,:VIN_ARTICLE,:VIN_COMMENT)"};

// The helpers call through the seller's connection and not the administrator's, so the tests also
// show that a shop user's own grants are enough.
class Catalogue : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        addReferences();
        seller = addUser();
    }

    Session &s() { return *seller.session; }

    // Returns the direct children of a group, with parent 0 for the top level. Rows come in name
    // order, which lets the tests pick them by index.
    Rows groups(int parent, int showDeleted = 0)
    {
        return s().select(
            {"SELECT * FROM PGOODSGROOP_GETGROUP(:CURRID,:SHOWDELETED) ", "ORDER BY VGROUPNAME"},
            {{"CURRID", parent}, {"SHOWDELETED", showDeleted}});
    }

    // Act 0 creates, 1 renames, 2 switches between deleted and restored, 3 moves under the given
    // parent. The parent counts for creating and moving only: the rename below sends 0 and the
    // group stays where it was.
    void editGroup(int act, int id, int parent, const QString &name)
    {
        s().exec(kEditGroup,
                 {{"VIN_ACT", act}, {"VIN_ID", id}, {"VIN_IDPARENT", parent}, {"VIN_GROUPNAME", name}});
    }

    // Act 0 creates, 1 edits the card, 2 sets the given state, 3 moves to the given parent. Unlike
    // act 2 for groups, the state is stated and not switched, so hiding takes 1 and showing again
    // takes 0. All parameters are bound each time, even those the act has no use for.
    void editGoods(int act, int id, int parent, int type, int state, const QString &name,
                   const QString &barcode = {}, const QString &article = {}, int print = 1)
    {
        s().exec(kEditGoods, {{"VIN_ACT", act},
                              {"VIN_ID", id},
                              {"VIN_IDPARENT", parent},
                              {"VIN_TYPE", type},
                              {"VIN_STATE", state},
                              {"VIN_GOODSNAME", name},
                              {"VIN_UNIT", unit},
                              {"VIN_BARCODE", barcode},
                              {"VIN_WARRANTY", 0},
                              {"VIN_PRINT", print},
                              {"VIN_ARTICLE", article},
                              {"VIN_COMMENT", "к"}});
    }

    // Keeps the order of the rows, so comparing the result with a list checks the sorting as well
    // as the contents.
    static std::vector<int> ids(const Rows &rows)
    {
        std::vector<int> v;
        for (const Row &r : rows)
            v.push_back(r.value("VID").toInt());
        return v;
    }

    User seller;
};

TEST_F(Catalogue, GroupsFormATree)
{
    const int food = addGroup(s(), 0, QStringLiteral("Продукты"));
    const int dairy = addGroup(s(), food, QStringLiteral("Молочное"));
    const int tools = addGroup(s(), 0, QStringLiteral("Инструменты"));

    Rows top = groups(0);
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0].value("VGROUPNAME").toString(), "Инструменты"); // ordered by name
    EXPECT_EQ(top[0].value("VHAVECHILD").toInt(), 0);
    // Only "Продукты" has a group under it, so only its row is marked as having children.
    EXPECT_EQ(top[1].value("VHAVECHILD").toInt(), 1);
    EXPECT_EQ(ids(groups(food)), std::vector<int>{dairy});

    editGroup(1, dairy, 0, QStringLiteral("Молочные продукты"));
    // Still found under its old parent, although the rename sent parent 0.
    EXPECT_EQ(groups(food).at(0).value("VGROUPNAME").toString(), "Молочные продукты");

    // delete and restore switch the state; deleted groups show only when asked
    editGroup(2, tools, 0, QStringLiteral("Инструменты"));
    EXPECT_EQ(ids(groups(0)), std::vector<int>{food});
    ASSERT_EQ(groups(0, 1).size(), 2u);
    EXPECT_EQ(groups(0, 1).at(0).value("VSTATE").toInt(), 1);
    // The same call as the one that deleted the group; made a second time, it restores it.
    editGroup(2, tools, 0, QStringLiteral("Инструменты"));
    EXPECT_EQ(groups(0).size(), 2u);

    // moving: under another group, back to the top; never under itself or its descendants
    editGroup(3, dairy, tools, QStringLiteral("DirName"));
    EXPECT_EQ(ids(groups(tools)), std::vector<int>{dairy});
    EXPECT_TRUE(groups(food).empty());
    // At this point "Молочное" lies under the tools group, so moving the tools group under it
    // would cut both off from the top in a loop. The next line tries the shortest loop, a group
    // under itself.
    EXPECT_FALSE(reasonOf([&] { editGroup(3, tools, dairy, QStringLiteral("DirName")); }).isEmpty());
    EXPECT_FALSE(reasonOf([&] { editGroup(3, tools, tools, QStringLiteral("DirName")); }).isEmpty());
    editGroup(3, dairy, 0, QStringLiteral("DirName"));
    // All three groups are at the top now, since the move to parent 0 took the last one out of its
    // parent.
    EXPECT_EQ(groups(0).size(), 3u);

    // A name of spaces alone counts as no name.
    EXPECT_FALSE(reasonOf([&] { editGroup(0, -1, 0, QStringLiteral("  ")); }).isEmpty());
}

TEST_F(Catalogue, ItemsAreCreatedEditedHiddenAndMoved)
{
    const int group = addGroup(s(), 0, QStringLiteral("Бытовая техника"));
    const int kettle = addGoods(s(), QStringLiteral("Чайник"), 0, QStringLiteral("4600000000024"),
                                QStringLiteral("KT-1"), group);
    const int repair = addGoods(s(), QStringLiteral("Ремонт"), 2, {}, {}, group);
    ASSERT_GT(kettle, 0);
    ASSERT_GT(repair, 0);

    Rows list = goodsList(s(), group);
    ASSERT_EQ(list.size(), 2u);
    // Name order puts the service before the kettle, though it was created after it.
    EXPECT_EQ(list[0].value("VGOODSNAME").toString(), "Ремонт");
    EXPECT_EQ(list[0].value("VTYPE").toInt(), 2);
    EXPECT_EQ(list[0].value("VAMOUNT").toString(), ""); // a service without a price
    EXPECT_EQ(list[1].value("VUNIT").toString(), "шт.");
    // Goods that were never supplied show a stock of 0 and an empty price, while a service without
    // a price shows an empty amount too.
    EXPECT_EQ(list[1].value("VAMOUNT").toString(), "0");
    EXPECT_EQ(list[1].value("VPRICE").toString(), "");
    EXPECT_EQ(list[1].value("VPRINT").toInt(), 1);

    const Row card =
        s().exec({"execute procedure PGOODS_GETGOODSPARAM", "(:VIN_CURRID)"}, {{"VIN_CURRID", kettle}});
    EXPECT_EQ(card.value("VGOODSNAME").toString(), "Чайник");
    EXPECT_EQ(card.value("VBARCODE").toString(), "4600000000024");
    // The card gives the unit as an id, for editing, where the list above gives its text.
    EXPECT_EQ(card.value("VUNIT").toInt(), unit);
    EXPECT_EQ(card.value("VWARRANTY").toInt(), 0);
    EXPECT_EQ(card.value("VARTICLE").toString(), "KT-1");

    // Parent 0 and type -1 are sent along with the edit, yet the item stays in its group: the
    // listing with hidden items further down still counts two there.
    editGoods(1, kettle, 0, -1, 0, QStringLiteral("Чайник электрический"), QStringLiteral("4600000000024"),
              QStringLiteral("KT-2"), 0);
    const Row edited =
        s().exec({"execute procedure PGOODS_GETGOODSPARAM", "(:VIN_CURRID)"}, {{"VIN_CURRID", kettle}});
    EXPECT_EQ(edited.value("VGOODSNAME").toString(), "Чайник электрический");
    EXPECT_EQ(edited.value("VARTICLE").toString(), "KT-2");
    EXPECT_EQ(edited.value("VPRINT").toInt(), 0);

    editGoods(2, kettle, 0, 0, 1, QString());
    EXPECT_EQ(ids(goodsList(s(), group)), std::vector<int>{repair});
    // The last argument asks for hidden items as well, so the kettle is back in the count.
    EXPECT_EQ(goodsList(s(), group, {}, 0, 1).size(), 2u);
    editGoods(2, kettle, 0, 0, 0, QString());
    // Parent 0 takes the item out of its group to the top level, where the next line finds it
    // alone.
    editGoods(3, kettle, 0, -2, 0, QStringLiteral("Чайник электрический"));
    EXPECT_EQ(ids(goodsList(s(), 0)), std::vector<int>{kettle});

    // packs and templates come only from their documents; names are required
    EXPECT_FALSE(reasonOf([&] { editGoods(0, -1, group, 1, 0, QStringLiteral("Набор")); }).isEmpty());
    EXPECT_FALSE(reasonOf([&] { editGoods(0, -1, group, 0, 0, QStringLiteral("   ")); }).isEmpty());
    EXPECT_FALSE(
        reasonOf([&] {
            // An unknown id must raise an error; an empty card could be mistaken for a real one.
            s().exec({"execute procedure PGOODS_GETGOODSPARAM", "(:VIN_CURRID)"}, {{"VIN_CURRID", 99999}});
        }).isEmpty());
}

TEST_F(Catalogue, FindModes)
{
    const int group = addGroup(s(), 0, QStringLiteral("Разное"));
    // The capital Ё and the differing letter case of the two articles are there for the search
    // cases below.
    const int milk = addGoods(s(), QStringLiteral("Молоко Ёлочка 1л"), 0, QStringLiteral("4607001234567"),
                              QStringLiteral("ML-10"), group);
    const int kefir = addGoods(s(), QStringLiteral("Кефир"), 0, QStringLiteral("4607001234574"),
                               QStringLiteral("ml-11"), group);
    // Shares the word "молоко" with the visible item, so the searches by that word also prove that
    // hidden items are left out.
    const int hidden = addGoods(s(), QStringLiteral("Молоко старое"), 0, {}, {}, group);
    editGoods(2, hidden, 0, 0, 1, QString());

    const struct {
        const char *name;
        // Passed where a group id would go. -1 chooses the kind of search by itself, -2 takes a
        // barcode, -3 an item code, -4 part of a name, -5 the start of an article.
        int mode;
        QString text;
        // In name order, as the list returns them: the article prefix "ML-1" matches both items
        // and gives kefir before milk.
        std::vector<int> found;
    } cases[] = {
        {"automatic by name", -1, QStringLiteral("молоко"), {milk}},
        {"automatic by barcode", -1, QStringLiteral("4607001234574"), {kefir}},
        {"automatic by article", -1, QStringLiteral("ml-10"), {milk}},
        {"barcode", -2, QStringLiteral("4607001234567"), {milk}},
        {"barcode is exact", -2, QStringLiteral("460700123456"), {}},
        {"item code", -3, QString::number(kefir), {kefir}},
        {"item code that is not a number", -3, QStringLiteral("12a"), {}},
        {"name in other letter case", -4, QStringLiteral("ЁЛОЧКА"), {milk}},
        {"name part", -4, QStringLiteral("ефи"), {kefir}},
        {"name in lower case, hidden item left out", -4, QStringLiteral("молоко"), {milk}},
        {"lower-case ё finds Ё", -4, QStringLiteral("ёлочка"), {milk}},
        {"article prefix in any case", -5, QStringLiteral("ML-1"), {kefir, milk}},
        {"empty text finds nothing", -4, QString(), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ids(goodsList(s(), c.mode, c.text)), c.found);
    }
    // deleted items are found only when they are shown
    EXPECT_EQ(ids(goodsList(s(), -4, QStringLiteral("старое"), 0, 1)), std::vector<int>{hidden});
}

// Two goods and two services, one of each available. Goods can be taken while there is stock, a
// service once it has a price.
TEST_F(Catalogue, AvailableListsOnlyWhatCanBeTaken)
{
    const int group = addGroup(s(), 0, QStringLiteral("Склад"));
    const int inStock = addGoods(s(), QStringLiteral("Есть на складе"), 0, {}, {}, group);
    const int noStock = addGoods(s(), QStringLiteral("Нет на складе"), 0, {}, {}, group);
    const int priced = addGoods(s(), QStringLiteral("Услуга с ценой"), 2, {}, {}, group);
    addGoods(s(), QStringLiteral("Услуга без цены"), 2, {}, {}, group);
    const qint64 supply = newDoc(s(), 0, seller.id);
    addPosition(s(), supply, 0, inStock, 2.5, M("10"), M("5"), M("15.5"), 0);
    // The supply is also what prices a service: 0 plus 100 gives the price of 100. The other
    // service is never supplied and so stays without one.
    addPosition(s(), supply, 0, priced, 1, M("0"), M("100"), M("100"), 0);
    execDoc(s(), supply, supplier, seller.id);

    EXPECT_EQ(goodsList(s(), group, {}, 0).size(), 4u);
    const Rows available = goodsList(s(), group, {}, 1);
    EXPECT_EQ(ids(available), (std::vector<int>{inStock, priced}));
    // Amounts and prices come as finished text with a decimal comma: 2.5 reads "2,5", and 15.5
    // reads "15,50" with two places.
    EXPECT_EQ(available[0].value("VAMOUNT").toString(), "2,5");
    EXPECT_EQ(available[0].value("VPRICE").toString(), "15,50");
    EXPECT_EQ(available[1].value("VAMOUNT").toString(), "есть");
    // Both goods have this word in their names, so the stock filter has to work for a search as it
    // does for a group.
    EXPECT_EQ(ids(goodsList(s(), -4, QStringLiteral("складе"), 1)), std::vector<int>{inStock});
    (void)noStock;
}

// Two moves that each pass the check alone would close a loop together: the
// second waits for the first, and the tree stays a tree.
TEST_F(Catalogue, ConcurrentMovesNeverMakeALoop)
{
    // A second connection is needed, because the moves must belong to two transactions that are
    // open at once.
    User other = addUser();
    Session &o = *other.session;
    auto move = [&](Session &as, int id, int parent) {
        as.exec(kEditGroup,
                {{"VIN_ACT", 3}, {"VIN_ID", id}, {"VIN_IDPARENT", parent}, {"VIN_GROUPNAME", QString()}});
    };
    // Climbs from a group to the top through the parent links. The deepest chain built here has
    // four groups, as in Б, Б1, А, А1, so 50 steps without reaching the top can only mean a loop.
    auto looped = [&](int id) {
        int walk = id;
        for (int steps = 0; steps < 50; ++steps) {
            const Rows r = admin->select({"SELECT FPARENTID FROM TGOODSGROUP WHERE FID = :G"}, {{"G", walk}});
            if (r.empty() || r[0].value("FPARENTID").isNull())
                return false;
            walk = r[0].value("FPARENTID").toInt();
        }
        return true;
    };
    const struct {
        const char *name;
        // With children, the first move puts А under Б1 and the second would put Б under А1. That
        // closes the longer loop А, Б1, Б, А1, which a check of the direct parent alone would
        // miss.
        bool throughChildren; // each moves under the other's child
    } cases[] = {{"under each other", false}, {"under each other's child", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int a = addGroup(*admin, 0, QStringLiteral("А"));
        const int b = addGroup(*admin, 0, QStringLiteral("Б"));
        const int underA = c.throughChildren ? addGroup(*admin, a, QStringLiteral("А1")) : a;
        const int underB = c.throughChildren ? addGroup(*admin, b, QStringLiteral("Б1")) : b;
        // An open transaction keeps the first move uncommitted while the second connection tries
        // its own.
        s().begin();
        move(s(), a, underB);
        // Both moves run on this one thread, so the commit cannot come while the second is
        // waiting. The wait has to end by itself, with an error.
        EXPECT_FALSE(reasonOf([&] { move(o, b, underA); }).isEmpty());
        s().commit();
        // Checked after the commit, since the administrator's connection cannot see the move
        // before it.
        EXPECT_FALSE(looped(a));
        EXPECT_FALSE(looped(b));
        // once the first move is in, the second is refused by the check itself
        EXPECT_FALSE(reasonOf([&] { move(o, b, underA); }).isEmpty());
    }
}

// The goods list takes stock and price for all its rows in one statement; on
// the demo shop (sold-out lots before lots in stock, revalued splits, services
// with several prices, hidden items) every row must read as the item-by-item
// rule gives it (PSYS_GOODSSTOCK, shown by PSYS_FMTAMOUNT and PSYS_FMTMONEY),
// for a shop user, in every group, with and without the stock filter.
TEST_F(StoreTest, GoodsListAgreesWithTheItemByItemRuleOnTheDemoShop)
{
    {
        auto db = velmar::test::connectTo(path, velmar::test::sysdbaParams(QStringLiteral("UTF8")));
        // Seeded over a connection of its own, which is let go at the end of this block, before
        // the test's users begin to work.
        velmar::storedb::seedDemo(*db, QDate::currentDate());
    }
    // the seed follows the calendar; the stock filter must have something to leave out on any day
    addReferences();
    User user = addUser();
    {
        const int soldOutId = addGoods(*admin, QStringLiteral("Распродано до конца"));
        const qint64 lot = supplyHundred(*admin, user.id, soldOutId);
        // Sells all 100 items just supplied, which leaves an item that has a lot but no stock.
        const qint64 sale = newDoc(*admin, 1, user.id);
        addPosition(*admin, sale, 1, soldOutId, 100, M("10"), M("0"), M("15"), lot);
        editTitle(*admin, 4, sale, QDate::currentDate(), 0, QString(), 0, 3); // on credit: no cash desk needed
        execDoc(*admin, sale, buyer, user.id);
        ASSERT_EQ(stockOf(soldOutId), QStringLiteral("0.000"));
    }
    // What the list should show for one item, worked out from the item-by-item procedures.
    struct Shown {
        QString amount, price;
        bool available = false;
        int group = 0;
    };
    std::map<int, Shown> expected;
    // Reads every item whatever its state, so the lists below must ask for hidden ones too. Items
    // without a group get group 0, the number under which the list returns the top level.
    for (const Row &g : admin->select({"SELECT FID, FTYPE, FPACKID, COALESCE(FGROUPID, 0) G FROM TGOODS"})) {
        const int type = g.value("FTYPE").toInt();
        const Row stock = admin->exec({"execute procedure PSYS_GOODSSTOCK (:ID, :T, :P)"},
                                      {{"ID", g.value("FID")}, {"T", type}, {"P", g.value("FPACKID")}});
        const bool hasLot = stock.value("VHASLOT").toInt() == 1;
        // The amount stays empty for a service without a lot and for type 3, and an empty text is
        // what the list must then show.
        Shown shown;
        shown.group = g.value("G").toInt();
        if (type == 2 && hasLot)
            shown.amount = QStringLiteral("есть");
        else if (type != 2 && type != 3)
            shown.amount = admin->exec({"execute procedure PSYS_FMTAMOUNT (:V)"}, {{"V", stock.value("VSTOCK")}})
                               .value("VTEXT")
                               .toString();
        shown.price = admin->exec({"execute procedure PSYS_FMTMONEY (:V)"}, {{"V", stock.value("VPRICE")}})
                          .value("VTEXT")
                          .toString();
        // Type 3 is always available, a service when it has a lot, the rest when their stock is
        // above zero.
        shown.available = type == 3 || (type == 2 && hasLot) ||
                          (type != 2 && stock.value("VSTOCK").toMoney() > velmar::db::Money());
        expected[g.value("FID").toInt()] = shown;
    }
    // Makes sure that the demo shop was really filled, so that the comparison has something to
    // work on.
    ASSERT_GT(expected.size(), 100u);

    // Starts with 0, so that the top level is read even if no item lies there.
    std::set<int> groupIds{0};
    for (const auto &e : expected)
        groupIds.insert(e.second.group);
    int soldOut = 0;
    for (const int available : {0, 1}) {
        std::size_t listed = 0;
        for (const int group : groupIds) {
            SCOPED_TRACE(QStringLiteral("group %1, available %2").arg(group).arg(available).toStdString());
            // The final 1 includes hidden items, to match the expected set, which was read without
            // regard to state.
            const Rows list = goodsList(*user.session, group, {}, available, 1);
            // the procedure's own order is the collation's, as a sort by name gives it
            QStringList names, sorted;
            for (const Row &r : list)
                names << r.value("VGOODSNAME").toString();
            // The reference order comes from the database, with an explicit ORDER BY, because
            // sorting here in the program could differ from the collation for Russian names.
            for (const Row &r : user.session->select(
                     {"SELECT VGOODSNAME FROM PGOODS_GETGOODS (:VIN_SHOWDEL,:VIN_CURRID,",
                      ":VIN_AVAILABLE,:VIN_FINDTEXT) ORDER BY VGOODSNAME"},
                     {{"VIN_SHOWDEL", 1}, {"VIN_CURRID", group}, {"VIN_AVAILABLE", available}, {"VIN_FINDTEXT", QString()}}))
                sorted << r.value("VGOODSNAME").toString();
            EXPECT_EQ(names, sorted);
            for (const Row &r : list) {
                const int id = r.value("VID").toInt();
                // Stops before the lookup below, which would throw for an item that is not in the
                // map.
                ASSERT_EQ(expected.count(id), 1u) << id;
                const Shown &e = expected.at(id);
                EXPECT_EQ(e.group, group) << id;
                EXPECT_EQ(r.value("VAMOUNT").toString(), e.amount) << id;
                EXPECT_EQ(r.value("VPRICE").toString(), e.price) << id;
                EXPECT_TRUE(available == 0 || e.available) << id;
                // Counts only in the pass without the filter; with it, the line above already
                // demands that each row be available.
                soldOut += e.available ? 0 : 1;
                ++listed;
            }
        }
        std::size_t wanted = 0;
        for (const auto &e : expected)
            wanted += available == 0 || e.second.available ? 1 : 0;
        // The loop over the rows cannot notice an item that is missing from every list, so the
        // totals are compared as well.
        EXPECT_EQ(listed, wanted);
    }
    EXPECT_GT(soldOut, 0); // the shop has items the stock filter leaves out

    // a find's rows come in name order too
    for (const QString &text : {QStringLiteral("а"), QStringLiteral("о")}) {
        QStringList names;
        for (const Row &r : goodsList(*user.session, -4, text, 0, 1))
            names << r.value("VGOODSNAME").toString();
        QStringList sorted;
        // The procedure takes its arguments in another order than goodsList: show hidden,
        // selector, stock filter, text. Here that is 1, -4, 0 and the letter.
        for (const Row &r : user.session->select(
                 {"SELECT VGOODSNAME FROM PGOODS_GETGOODS (1, -4, 0, :T) ORDER BY VGOODSNAME"}, {{"T", text}}))
            sorted << r.value("VGOODSNAME").toString();
        // With only a row or two, the right order could come about by chance.
        ASSERT_GT(names.size(), 10);
        EXPECT_EQ(names, sorted) << text.toStdString();
    }
}

} // namespace
