// The document journal: period, deletion mark, filters, sums.
#include "tests/db/store_support/StoreFixture.h"

#include <QDate>

using namespace velmar::test::store;

namespace {

// Builds one set of documents per test and reads it back through titles(), which returns the
// journal rows of a period. SetUp makes two supplies, two backdated sales, a saved sale of another
// user and a deleted document. Their ids become the expected lists, so a document added there
// changes the expectations of the tests that read the same days. The sales draw on the lot that
// the first supply brings in, which is why supplies come first. Other tests add their own
// documents, to check row order at equal moments and what a header edit may change.
class Journal : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        addReferences();
        // The lists below are read as this seller and are expected to hold the other user's
        // document too, hence the right to view other users.
        seller = addUser({{"chkViewOtherUser", "1"}}, desk);
        other = addUser({}, desk, QStringLiteral("Сидоров"));
        item = addGoods(*admin, QStringLiteral("Товар"));
        secondSupplier = addPerson(*admin, 1, QStringLiteral("ИП Второй"));

        // a supply from each supplier, a sale paid by card, a credit sale, a saved and a deleted sale
        supplyA = supply(supplier, 10);
        supplyB = supply(secondSupplier, 5);
        // The lot has to be read after a supply is executed and before sale() is called, since
        // sale() passes it to every position.
        lot = lots(s(), 1, item).at(0).id;
        cardSale = sale(1, 2, 4);
        creditSale = sale(3, 1, 4);
        // The only document of the second user, never given a position or executed: the "by user"
        // filter must find exactly this one, and its sum stays null.
        saved = newDoc(*other.session, 1, other.id);
        deleted = newDoc(s(), 4, seller.id);
        editTitle(s(), 3, deleted, QDate::currentDate(), 0, QString(), 1, -1);
    }

    Session &s() { return *seller.session; }

    // The document's sum is its purchase value: 10 pieces at 10 give the 100 expected of supplyA,
    // whatever the retail price of 15.
    qint64 supply(int from, double amount)
    {
        const qint64 d = newDoc(s(), 0, seller.id);
        addPosition(s(), d, 0, item, amount, M("10"), M("5"), M("15"), 0);
        execDoc(s(), d, from, seller.id);
        return d;
    }

    // Header edits come before execDoc because an executed document refuses them. The sum is
    // amount times 15, so two pieces give 30.
    qint64 sale(int settlement, double amount, int daysAgo)
    {
        const qint64 d = newDoc(s(), 1, seller.id);
        editTitle(s(), 4, d, QDate::currentDate(), 0, QString(), 0, settlement);
        // The date goes through the administrator's session, as a seller may not change it; the
        // settlement is repeated but the action code 2 is for the date.
        editTitle(*admin, 2, d, QDate::currentDate().addDays(-daysAgo), 0, QString(), 0, settlement);
        addPosition(s(), d, 1, item, amount, M("10"), M("0"), M("15"), lot);
        execDoc(s(), d, buyer, seller.id);
        return d;
    }

    // from and to are day offsets from today, so -4, -4 means the single day four days ago. Ids
    // keep the order of the rows, which lets a comparison check order as well as membership.
    std::vector<qint64> journal(int method, int value, int showDel = 0, int from = -30, int to = 0)
    {
        std::vector<qint64> ids;
        for (const Row &r : titles(s(), QDate::currentDate().addDays(from), QDate::currentDate().addDays(to),
                                   method, value, seller.id, showDel))
            ids.push_back(r.value("VID").toInt64());
        return ids;
    }

    User seller;
    User other;
    int item = 0;
    int secondSupplier = 0;
    qint64 lot = 0;
    qint64 supplyA = 0, supplyB = 0, cardSale = 0, creditSale = 0, saved = 0, deleted = 0;
};

TEST_F(Journal, PeriodDeletionMarkAndFilters)
{
    using V = std::vector<qint64>;
    // ordered by date and time: the two backdated sales first
    const struct {
        const char *name;
        int method;
        int value;
        int showDel;
        V expected;
    } cases[] = {
        {"everything", 0, 0, 0, {cardSale, creditSale, supplyA, supplyB, saved}},
        {"with deleted", 0, 0, 1, {cardSale, creditSale, supplyA, supplyB, saved, deleted}},
        {"by supplier", 1, secondSupplier, 0, {supplyB}},
        {"by buyer", 2, buyer, 0, {cardSale, creditSale}},
        {"by type: sales", 3, 1, 0, {cardSale, creditSale, saved}},
        {"by type: write-offs", 3, 4, 1, {deleted}},
        {"paid", 4, 1, 0, {cardSale}},
        {"not paid", 4, 2, 0, {creditSale}},
        {"all payment states", 4, 0, 0, {cardSale, creditSale, supplyA, supplyB, saved}},
        {"by user", 5, other.id, 0, {saved}},
        {"all users", 5, 0, 0, {cardSale, creditSale, supplyA, supplyB, saved}},
    };
    // The "paid" and "not paid" cases leave out the supplies and the unexecuted sale: each of
    // those two filters returns just one of the executed sales.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(journal(c.method, c.value, c.showDel), c.expected);
    }

    // both days of the period count
    EXPECT_EQ(journal(0, 0, 0, -4, -4), (V{cardSale, creditSale}));
    // The sales dated four days ago fall just outside a period starting three days ago.
    EXPECT_EQ(journal(0, 0, 0, -3, 0), (V{supplyA, supplyB, saved}));
    EXPECT_TRUE(journal(0, 0, 0, -3, -1).empty());
    EXPECT_TRUE(journal(0, 0, 0, 0, -4).empty()); // start after end
}

TEST_F(Journal, RowsComeInDateAndTimeOrderAndMomentsSharedKeepTheirOrder)
{
    // Made out of order over three days, two pairs at the very same moment;
    // the call itself sorts nothing, so the order is the procedure's.
    const QDate first = QDate::currentDate().addDays(-12);
    const struct {
        int day;
        QTime time;
        int type;
    } made[] = {{2, QTime(10, 0), 1}, {0, QTime(9, 30), 1}, {1, QTime(12, 0), 4},
                {0, QTime(9, 30), 4}, {1, QTime(8, 0), 1},  {1, QTime(12, 0), 1}};
    QMap<qint64, QDateTime> moment;
    QMap<qint64, int> type;
    for (const auto &m : made) {
        const qint64 d = newDoc(s(), m.type, seller.id);
        type[d] = m.type;
        moment[d] = QDateTime(first.addDays(m.day), m.time);
        // Written straight to the table because editTitle takes a date without a time, and the
        // test needs exact and equal moments.
        admin->exec({"UPDATE TDOCUMTITLES SET FDATE = :T WHERE FID = :D"}, {{"T", moment[d]}, {"D", d}});
    }
    // Each row's date and time are joined again and compared with what was stored; an id not made
    // here finds an invalid moment in the map and fails.
    const auto read = [&](int method, int value) {
        std::vector<qint64> ids;
        for (const Row &r : titles(s(), first, first.addDays(2), method, value, seller.id)) {
            const qint64 id = r.value("VID").toInt64();
            EXPECT_EQ(QDateTime(r.value("VDATE").toDate(), r.value("VTIME").toTime()), moment.value(id)) << id;
            ids.push_back(id);
        }
        return ids;
    };

    const std::vector<qint64> all = read(0, 0);
    ASSERT_EQ(all.size(), std::size(made));
    // Equal neighbours are allowed, since two pairs share a moment: 9:30 on the first day and
    // 12:00 on the second.
    for (std::size_t i = 1; i < all.size(); ++i)
        EXPECT_LE(moment[all[i - 1]], moment[all[i]]) << "row " << i;
    EXPECT_EQ(read(0, 0), all) << "the same moment, another order";
    // a filter keeps the order of the rows it leaves
    std::vector<qint64> sales;
    // Picks the sales out of the full list in its own order, so the filtered call must also agree
    // on rows that share a moment.
    for (const qint64 id : all)
        if (type[id] == 1)
            sales.push_back(id);
    EXPECT_EQ(read(3, 1), sales);
}

TEST_F(Journal, RowsCarryTheirSumsAndParties)
{
    const Rows rows = titles(s(), QDate::currentDate().addDays(-30), QDate::currentDate(), 0, 0, seller.id);
    QMap<qint64, Row> byId;
    for (const Row &r : rows)
        byId.insert(r.value("VID").toInt64(), r);

    const Row card = byId.value(cardSale);
    EXPECT_EQ(card.value("VTYPE").toInt(), 1);
    EXPECT_EQ(card.value("VSTATE").toInt(), 2);
    EXPECT_EQ(card.value("VDATE").toDate(), QDate::currentDate().addDays(-4));
    EXPECT_EQ(card.value("VPERSONID").toInt(), buyer);
    EXPECT_EQ(card.value("VPERSON").toString(), "Частное лицо");
    EXPECT_EQ(card.value("VUSER").toString(), seller.login);
    EXPECT_EQ(card.value("VSUMM").toMoney(), M("30"));
    EXPECT_EQ(card.value("VRECEIVED").toMoney(), M("30")); // a card sale is paid when executed
    EXPECT_EQ(card.value("VSETTLEMENT").toInt(), 1);

    const Row credit = byId.value(creditSale);
    EXPECT_EQ(credit.value("VSUMM").toMoney(), M("15"));
    // Nothing paid yet reads as null, not as zero.
    EXPECT_TRUE(credit.value("VRECEIVED").isNull());

    const Row supply = byId.value(supplyA);
    EXPECT_EQ(supply.value("VSUMM").toMoney(), M("100")); // purchase value
    EXPECT_TRUE(supply.value("VSETTLEMENT").isNull());

    const Row empty = byId.value(saved);
    // Without positions there is nothing to add up, so the sum is null too.
    EXPECT_TRUE(empty.value("VSUMM").isNull());
    EXPECT_EQ(empty.value("VSTATE").toInt(), 0);
    EXPECT_EQ(empty.value("VSETTLEMENT").toInt(), 0); // a new sale starts in cash
}

TEST_F(Journal, HeaderChanges)
{
    const qint64 doc = newDoc(s(), 2, seller.id);
    // The action code selects the one field that changes: 0 the person, 1 the comment, 3 the
    // state, 4 the settlement. The later calls pass person 0 and an empty comment, yet the buyer
    // and the comment must survive them.
    editTitle(s(), 0, doc, QDate::currentDate(), buyer, QString(), 0, 0);
    editTitle(s(), 1, doc, QDate::currentDate(), 0, QStringLiteral("Брак, замена"), 0, 0);
    // A settlement of -1 clears it, which the journal shows as null.
    editTitle(s(), 4, doc, QDate::currentDate(), 0, QString(), 0, -1);
    // the journal's own form without the settlement input changes the state only
    s().exec({"execute procedure PDOCUMTITLES_EDITTITLE",
              "(:VIN_ACT,:VIN_ID,:VIN_DATE,:VIN_PERSON,:VIN_COMMENT,", ":VIN_STATE)"},
             {{"VIN_ACT", 3},
              {"VIN_ID", doc},
              {"VIN_DATE", QDate::currentDate()},
              {"VIN_PERSON", 0},
              {"VIN_COMMENT", QString()},
              {"VIN_STATE", 1}});
    Row row;
    // The last argument asks for deleted documents as well; the document is in state 1 by now and
    // would otherwise not be listed.
    for (const Row &r : titles(s(), QDate::currentDate(), QDate::currentDate(), 0, 0, seller.id, 1))
        if (r.value("VID").toInt64() == doc)
            row = r;
    ASSERT_FALSE(row.isEmpty());
    EXPECT_EQ(row.value("VSTATE").toInt(), 1);
    EXPECT_EQ(row.value("VPERSONID").toInt(), buyer);
    EXPECT_EQ(row.value("VCOMMENT").toString(), "Брак, замена");
    EXPECT_TRUE(row.value("VSETTLEMENT").isNull());

    // a deleted document is restored before it changes; an executed one is neither deleted nor changed
    EXPECT_FALSE(reasonOf([&] {
                     editTitle(s(), 1, doc, QDate::currentDate(), 0, QStringLiteral("x"), 0, 0);
                 }).isEmpty());
    editTitle(s(), 3, doc, QDate::currentDate(), 0, QString(), 0, 0);
    EXPECT_EQ(docState(doc), 0);
    // reasonOf gives the text of the refusal, empty when the call went through.
    EXPECT_TRUE(reasonOf([&] {
                    editTitle(s(), 3, cardSale, QDate::currentDate(), 0, QString(), 1, 0);
                }).contains("Оформленный"));
    EXPECT_FALSE(
        reasonOf([&] { editTitle(s(), 4, cardSale, QDate::currentDate(), 0, QString(), 0, 2); }).isEmpty());
    // The refused deletion and settlement change must leave the sale executed.
    EXPECT_EQ(docState(cardSale), 2);
}

} // namespace
