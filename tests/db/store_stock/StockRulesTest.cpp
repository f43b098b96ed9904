// Execution rules: checks before changes, refusals with reasons, exact
// quantities, lots taken by two sellers at once.
#include "tests/db/store_support/StoreFixture.h"
#include "tests/support/TestServer.h"

#include <QDate>
#include <atomic>
#include <thread>

using namespace velmar::test::store;
using velmar::db::Money;

namespace {

// Checks what execution and position writes refuse, and that a refusal leaves stock and documents
// as they were. Each test starts from one executed supply: 5 milk at 75, 2 bread at 30 and a
// service at 300, with the lot ids kept as fields. Documents go from newDoc through addPosition to
// execDoc; state 0 means not executed, 2 executed. reasonOf runs a call and hands back the text of
// its refusal, which is mostly compared by fragments. Some tests open a second session or several
// threads, so that two executions or writes meet on one lot or document.
class StockRules : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        addReferences();
        seller = addUser({}, desk);
        milk = addGoods(*admin, QStringLiteral("Молоко 1л"));
        bread = addGoods(*admin, QStringLiteral("Хлеб"));
        delivery = addGoods(*admin, QStringLiteral("Доставка"), 2);
        const qint64 supply = newDoc(s(), 0, seller.id);
        addPosition(s(), supply, 0, milk, 5, M("50"), M("25"), M("75"), 0);
        addPosition(s(), supply, 0, bread, 2, M("20"), M("10"), M("30"), 0);
        addPosition(s(), supply, 0, delivery, 1, M("0"), M("300"), M("300"), 0);
        execDoc(s(), supply, supplier, seller.id);
        milkLot = lots(s(), 1, milk).at(0).id;
        breadLot = lots(s(), 1, bread).at(0).id;
        deliveryLot = lots(s(), 1, delivery).at(0).id;
    }

    Session &s() { return *seller.session; }

    qint64 countRows(const char *sql)
    {
        return admin->select({QString::fromLatin1(sql)}).at(0).value("N").toInt64();
    }

    User seller;
    int milk = 0;
    int bread = 0;
    int delivery = 0;
    qint64 milkLot = 0;
    qint64 breadLot = 0;
    qint64 deliveryLot = 0;
};

// The position that fits, 4 of 5 milk, comes before the one that does not, 3 of 2 bread. If
// execution took stock position by position without undoing it, the milk lot would stand at 1
// after the refusal. The row counts catch payments or lots left behind as well.
TEST_F(StockRules, ADocumentFailingOnePositionChangesNothing)
{
    const qint64 sale = newDoc(s(), 1, seller.id);
    addPosition(s(), sale, 1, milk, 4, M("50"), M("0"), M("75"), milkLot);
    addPosition(s(), sale, 1, bread, 3, M("20"), M("0"), M("30"), breadLot); // only 2 loaves
    const qint64 payments = countRows("SELECT COUNT(*) AS N FROM TPAYMENTS");
    const qint64 lotsBefore = countRows("SELECT COUNT(*) AS N FROM TSTORE");

    const QString reason = reasonOf([&] { execDoc(s(), sale, buyer, seller.id); });
    // the reason names the goods, what was asked and what is left
    EXPECT_TRUE(reason.contains(QString::number(bread))) << reason.toStdString();
    EXPECT_TRUE(reason.contains("Хлеб")) << reason.toStdString();
    EXPECT_TRUE(reason.contains("требуется 3")) << reason.toStdString();
    EXPECT_TRUE(reason.contains("в наличии 2")) << reason.toStdString();

    EXPECT_EQ(lotAmount(milkLot), "5.000");
    EXPECT_EQ(lotAmount(breadLot), "2.000");
    EXPECT_EQ(docState(sale), 0);
    EXPECT_EQ(countRows("SELECT COUNT(*) AS N FROM TPAYMENTS"), payments);
    EXPECT_EQ(countRows("SELECT COUNT(*) AS N FROM TSTORE"), lotsBefore);

    // once the position fits, the same document executes
    const Rows rows = content(s(), sale);
    // The second row is the bread, as it was added second. The refused document stayed at state 0,
    // so it can be corrected and executed: bread 2 - 2 = 0, milk 5 - 4 = 1.
    changePosition(s(), rows.at(1).value("VID").toInt64(), sale, bread, 2, M("20"), M("0"), M("30"),
                   breadLot);
    execDoc(s(), sale, buyer, seller.id);
    EXPECT_EQ(lotAmount(breadLot), "0.000");
    EXPECT_EQ(lotAmount(milkLot), "1.000");
}

// Each position of 3 fits a lot of 5 on its own, but together they ask for 6. The check has to add
// up the positions per lot before comparing; a check by position would let the lot fall to -1.
TEST_F(StockRules, PositionsOfOneLotAreCheckedTogether)
{
    const qint64 writeOff = newDoc(s(), 4, seller.id);
    addPosition(s(), writeOff, 4, milk, 3, M("50"), M("0"), M("75"), milkLot);
    addPosition(s(), writeOff, 4, milk, 3, M("50"), M("0"), M("75"), milkLot);
    const QString reason = reasonOf([&] { execDoc(s(), writeOff, myOrg, seller.id); });
    EXPECT_TRUE(reason.contains("требуется 6")) << reason.toStdString();
    EXPECT_TRUE(reason.contains("в наличии 5")) << reason.toStdString();
    EXPECT_EQ(lotAmount(milkLot), "5.000");
}

TEST_F(StockRules, ExecutionRefusals)
{
    struct Case {
        const char *name;
        std::function<qint64()> prepare; // returns the document to execute
        int person;
        const char *reasonPart;
    };
    // The cases share one database and run in order. The already executed one really sells 1 milk,
    // so the cases after it meet a lot of 4, and revaluing 6 is still too much.
    const Case cases[] = {
        {"empty document", [&] { return newDoc(s(), 1, seller.id); }, buyer, "пуст"},
        {"zero quantity",
         [&] {
             const qint64 d = newDoc(s(), 1, seller.id);
             addPosition(s(), d, 1, milk, 0, M("50"), M("0"), M("75"), milkLot);
             return d;
         },
         buyer, "больше нуля"},
        {"negative price",
         [&] {
             const qint64 d = newDoc(s(), 0, seller.id);
             addPosition(s(), d, 0, milk, 1, M("-1"), M("0"), M("75"), 0);
             return d;
         },
         supplier, "отрицательн"},
        {"no counterparty",
         [&] {
             const qint64 d = newDoc(s(), 1, seller.id);
             addPosition(s(), d, 1, milk, 1, M("50"), M("0"), M("75"), milkLot);
             return d;
         },
         0, "контрагент"},
        {"already executed",
         [&] {
             const qint64 d = newDoc(s(), 1, seller.id);
             addPosition(s(), d, 1, milk, 1, M("50"), M("0"), M("75"), milkLot);
             execDoc(s(), d, buyer, seller.id);
             return d;
         },
         buyer, "уже оформлен"},
        {"deleted",
         [&] {
             const qint64 d = newDoc(s(), 1, seller.id);
             addPosition(s(), d, 1, milk, 1, M("50"), M("0"), M("75"), milkLot);
             editTitle(s(), 3, d, QDate::currentDate(), 0, QString(), 1, -1);
             return d;
         },
         buyer, "удалён"},
        {"revaluing more than the lot holds",
         [&] {
             const qint64 d = newDoc(s(), 3, seller.id);
             addPosition(s(), d, 3, milk, 6, M("75"), M("5"), M("80"), milkLot);
             return d;
         },
         myOrg, "требуется 6"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 doc = c.prepare();
        // Read after prepare, not before it, because preparing a case may itself sell stock or
        // execute the document. The state is compared with the one found, since an executed
        // document must stay executed just as an unexecuted one must stay unexecuted.
        const QString stockBefore = stockOf(milk);
        const int stateBefore = docState(doc);
        const QString reason = reasonOf([&] { execDoc(s(), doc, c.person, seller.id); });
        EXPECT_TRUE(reason.contains(QString::fromUtf8(c.reasonPart))) << reason.toStdString();
        EXPECT_EQ(stockOf(milk), stockBefore);
        EXPECT_EQ(docState(doc), stateBefore);
    }
}

// The cases share these documents and each write must be refused, so the sale and the pack are
// still empty after the loop. A case breaks one rule and keeps the rest valid: the service comes
// with its own lot, so the refusal concerns the pack, and the position of type 0 comes with lot 0,
// as in a supply.
TEST_F(StockRules, PositionWritesAreChecked)
{
    const qint64 sale = newDoc(s(), 1, seller.id);
    const qint64 supply = newDoc(s(), 0, seller.id);
    const qint64 pack = newDoc(s(), 5, seller.id);
    struct Case {
        const char *name;
        std::function<void()> call;
        const char *reasonPart;
    };
    const Case cases[] = {
        {"lot of another item",
         [&] { addPosition(s(), sale, 1, milk, 1, M("50"), M("0"), M("75"), breadLot); }, "не относится"},
        {"no lot in an outgoing document",
         [&] { addPosition(s(), sale, 1, milk, 1, M("50"), M("0"), M("75"), 0); }, "партия"},
        {"type other than the document's",
         [&] { addPosition(s(), sale, 0, milk, 1, M("50"), M("0"), M("75"), 0); }, "Тип документа"},
        {"service in a pack",
         [&] { addPosition(s(), pack, 5, delivery, 1, M("0"), M("0"), M("300"), deliveryLot); }, "комплект"},
        {"unknown document", [&] { addPosition(s(), 999999, 0, milk, 1, M("50"), M("0"), M("75"), 0); },
         "не найден"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString reason = reasonOf(c.call);
        EXPECT_TRUE(reason.contains(QString::fromUtf8(c.reasonPart))) << reason.toStdString();
    }
    EXPECT_TRUE(content(s(), sale).empty());
    EXPECT_TRUE(content(s(), pack).empty());

    // an executed document's positions no longer change
    addPosition(s(), supply, 0, milk, 1, M("50"), M("25"), M("75"), 0);
    execDoc(s(), supply, supplier, seller.id);
    const qint64 pos = content(s(), supply).at(0).value("VID").toInt64();
    EXPECT_TRUE(reasonOf([&] { removePosition(s(), pos, supply); }).contains("оформлен"));
    EXPECT_EQ(content(s(), supply).size(), 1u);
}

TEST_F(StockRules, QuantitiesArriveAsTypedAndSumsRoundToEven)
{
    const qint64 supply = newDoc(s(), 0, seller.id);
    // A fraction with no exact binary form goes in as a double and must come back with just its
    // three decimals, without a longer tail.
    const qint64 pos = addPosition(s(), supply, 0, milk, 1234.567, M("0.0001"), M("0"), M("0.0003"), 0);
    Rows rows = content(s(), supply);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].value("VAMOUNT").toString(), "1234.567");
    EXPECT_EQ(rows[0].value("VSTOREID").toInt64(), 0);

    // position sums are rounded to four decimals, ties to even:
    // 0.5 * 0.0001 = 0.00005 -> 0.0000; 1.5 * 0.0001 = 0.00015 -> 0.0002
    changePosition(s(), pos, supply, milk, 0.5, M("0.0001"), M("0"), M("1"), 0);
    const qint64 pos2 = addPosition(s(), supply, 0, bread, 1.5, M("0.0001"), M("0"), M("1"), 0);
    // The pair tells the roundings apart: half-up would store 0.0001 for the first position, and
    // cutting off would store 0.0001 for the second. The order by FID puts the changed position
    // first, as it was created before pos2.
    const Rows sums = admin->select({"SELECT FID, FSUMM FROM TDOCUMCONTENT WHERE FDOCID = :D ORDER BY FID"},
                                    {{"D", supply}});
    ASSERT_EQ(sums.size(), 2u);
    EXPECT_EQ(sums[0].value("FSUMM").toMoney(), M("0"));
    EXPECT_EQ(sums[1].value("FID").toInt64(), pos2);
    EXPECT_EQ(sums[1].value("FSUMM").toMoney(), M("0.0002"));

    removePosition(s(), pos, supply);
    EXPECT_EQ(content(s(), supply).size(), 1u);
}

// The document type decides what lots() answers. For a sale, 1, it lists the lots that still hold
// goods; for a supply, 0, it gives one row with the latest purchase and retail price.
TEST_F(StockRules, GetRetailListsLotsOrLastPrices)
{
    // a second, dearer milk lot
    const qint64 supply = newDoc(s(), 0, seller.id);
    addPosition(s(), supply, 0, milk, 2, M("55"), M("25"), M("80"), 0);
    addPosition(s(), supply, 0, delivery, 1, M("0"), M("350"), M("350"), 0);
    execDoc(s(), supply, supplier, seller.id);

    const auto outgoing = lots(s(), 1, milk);
    ASSERT_EQ(outgoing.size(), 2u);
    EXPECT_EQ(outgoing[0].id, milkLot); // oldest first
    EXPECT_EQ(outgoing[0].amount, "5.000");
    EXPECT_EQ(outgoing[1].retail, M("80"));

    const auto incoming = lots(s(), 0, milk);
    ASSERT_EQ(incoming.size(), 1u);
    EXPECT_EQ(incoming[0].purch, M("55")); // the last known prices
    EXPECT_EQ(incoming[0].retail, M("80"));

    // The service has been supplied twice, at 300 and at 350, yet one row comes back: a new supply
    // reprices a service where goods would get a second lot.
    const auto service = lots(s(), 1, delivery);
    ASSERT_EQ(service.size(), 1u);
    EXPECT_EQ(service[0].retail, M("350")); // a service's current price

    // a lot sold out is no longer offered; an item never supplied has no rows
    const qint64 sale = newDoc(s(), 1, seller.id);
    addPosition(s(), sale, 1, milk, 5, M("50"), M("0"), M("75"), milkLot);
    execDoc(s(), sale, buyer, seller.id);
    ASSERT_EQ(lots(s(), 1, milk).size(), 1u);
    const int fresh = addGoods(*admin, QStringLiteral("Новинка"));
    EXPECT_TRUE(lots(s(), 0, fresh).empty());
    EXPECT_TRUE(lots(s(), 1, fresh).empty());
}

// Three prices compete for the return: 75 from the first sale, 70 from the last executed one, and
// 90 from both the new supply and the unexecuted sale. The expected 70 shows that the latest
// executed sale wins, and the row also carries that sale's lot.
TEST_F(StockRules, AReturnIsOfferedThePriceTheItemLastSoldAt)
{
    // Never sold: the last known prices, as a supply sees them.
    ASSERT_EQ(lots(s(), 2, milk).size(), 1u);
    EXPECT_EQ(lots(s(), 2, milk)[0].retail, M("75"));

    auto sell = [&](const char *price, const char *discount) {
        const qint64 sale = newDoc(s(), 1, seller.id);
        addPosition(s(), sale, 1, milk, 1, M("50"), M(discount), M(price), milkLot);
        execDoc(s(), sale, buyer, seller.id);
    };
    sell("75", "0");
    sell("70", "5"); // sold with a discount: the price paid counts
    // A dearer lot comes in, and a sale still being written sells at its price.
    const qint64 supply = newDoc(s(), 0, seller.id);
    addPosition(s(), supply, 0, milk, 2, M("55"), M("35"), M("90"), 0);
    execDoc(s(), supply, supplier, seller.id);
    const qint64 saved = newDoc(s(), 1, seller.id);
    // The newest lot is the last in the list, so back() is the one at 90. This document is never
    // executed; if its position counted, the return would be offered 90.
    addPosition(s(), saved, 1, milk, 1, M("55"), M("0"), M("90"), lots(s(), 1, milk).back().id);

    const auto returned = lots(s(), 2, milk);
    ASSERT_EQ(returned.size(), 1u);
    EXPECT_EQ(returned[0].retail, M("70"));
    EXPECT_EQ(returned[0].id, milkLot);
    EXPECT_EQ(lots(s(), 0, milk).at(0).retail, M("90")) << "a supply still sees the newest lot";
}

// The first line, 1 bread, could be filled, but 9 milk against 5 are short by 4. The sale must
// come out empty and not with the bread in it, so nothing written before the shortage is met may
// remain.
TEST_F(StockRules, TemplateShortOfStockAddsNothing)
{
    const qint64 sample = newDoc(s(), 6, seller.id);
    addPosition(s(), sample, 6, bread, 1, M("20"), M("0"), M("30"), breadLot);
    addPosition(s(), sample, 6, milk, 9, M("50"), M("0"), M("75"), milkLot);
    execDoc(s(), sample, myOrg, seller.id);
    EXPECT_EQ(stockOf(milk), "5.000"); // a template moves no stock

    const qint64 sale = newDoc(s(), 1, seller.id);
    const QString reason = reasonOf([&] {
        s().exec({"execute procedure PSAMPLE_GETSAMPLE", "(:VIN_SAMPLEID,:VIN_ACT,:VIN_DOCID,:VIN_DOCTYPE)"},
                 {{"VIN_SAMPLEID", sample}, {"VIN_ACT", 1}, {"VIN_DOCID", sale}, {"VIN_DOCTYPE", 1}});
    });
    EXPECT_TRUE(reason.contains("Молоко")) << reason.toStdString();
    EXPECT_TRUE(reason.contains("не хватает 4")) << reason.toStdString();
    EXPECT_TRUE(content(s(), sale).empty());

    // not into a supply
    const qint64 supply = newDoc(s(), 0, seller.id);
    EXPECT_FALSE(
        reasonOf([&] {
            s().exec(
                {"execute procedure PSAMPLE_GETSAMPLE", "(:VIN_SAMPLEID,:VIN_ACT,:VIN_DOCID,:VIN_DOCTYPE)"},
                {{"VIN_SAMPLEID", sample}, {"VIN_ACT", 1}, {"VIN_DOCID", supply}, {"VIN_DOCTYPE", 0}});
        }).isEmpty());
}

// A pack is one thing: half of it sold would leave half a pack that can never
// be dissolved.
TEST_F(StockRules, PackQuantitiesAreWhole)
{
    const qint64 packDoc = newDoc(s(), 5, seller.id);
    addPosition(s(), packDoc, 5, milk, 2, M("50"), M("0"), M("75"), milkLot);
    execDoc(s(), packDoc, myOrg, seller.id);
    // The pack document created the catalogue item, so the item's id is looked up by FPACKID,
    // which holds the document's id. The item has a lot of its own with an amount of 1.
    const int pack = admin->select({"SELECT FID FROM TGOODS WHERE FPACKID = :D"}, {{"D", packDoc}})
                         .at(0)
                         .value("FID")
                         .toInt();
    const qint64 packLot = lots(s(), 1, pack).at(0).id;

    for (const int type : {1, 3, 4}) {
        SCOPED_TRACE(type);
        const qint64 d = newDoc(s(), type, seller.id);
        for (const double part : {0.5, 1.25})
            EXPECT_TRUE(reasonOf([&] {
                            addPosition(s(), d, type, pack, part, M("100"), M("0"), M("150"), packLot);
                        }).contains("цел"));
        // The same single pack can stand in all three documents, because saving a position takes
        // nothing from the lot; that happens in execDoc.
        EXPECT_GT(addPosition(s(), d, type, pack, 1, M("100"), M("0"), M("150"), packLot), 0);
    }

    // a half pack saved before the rule is not executed either
    const qint64 sale = newDoc(s(), 1, seller.id);
    addPosition(s(), sale, 1, pack, 1, M("100"), M("0"), M("150"), packLot);
    // The quantity is changed in the table directly, because addPosition would refuse 0.5.
    // Execution therefore has to check wholeness itself and cannot rely on the check made when the
    // position was saved.
    velmar::test::execute(
        admin->db(), QStringLiteral("UPDATE TDOCUMCONTENT SET FAMOUNT = 0.5 WHERE FDOCID = %1").arg(sale));
    EXPECT_TRUE(reasonOf([&] { execDoc(s(), sale, buyer, seller.id); }).contains("цел"));
    EXPECT_EQ(lotAmount(packLot), "1.000");
}

// Two sellers sell the last unit of one lot: the one whose execution takes the
// lot first succeeds, the other is refused with a reason, the lot never goes below zero.
TEST_F(StockRules, LastUnitSoldByTwoSellersAtOnce)
{
    User other = addUser({}, desk);
    const qint64 writeOff = newDoc(s(), 4, seller.id);
    addPosition(s(), writeOff, 4, bread, 1, M("20"), M("0"), M("30"), breadLot);
    execDoc(s(), writeOff, myOrg, seller.id);
    ASSERT_EQ(lotAmount(breadLot), "1.000");

    const qint64 saleA = newDoc(s(), 1, seller.id);
    addPosition(s(), saleA, 1, bread, 1, M("20"), M("0"), M("30"), breadLot);
    const qint64 saleB = newDoc(*other.session, 1, other.id);
    addPosition(*other.session, saleB, 1, bread, 1, M("20"), M("0"), M("30"), breadLot);

    // A has taken the lot and not committed yet: B is refused at once
    s().begin();
    execDoc(s(), saleA, buyer, seller.id);
    // The open transaction keeps A's execution uncommitted during this call. Both sessions run on
    // this one thread, so the refusal has to be immediate: if B waited for A to finish, the commit
    // below would never be reached.
    const QString busy = reasonOf([&] { execDoc(*other.session, saleB, buyer, other.id); });
    EXPECT_TRUE(busy.contains("Хлеб")) << busy.toStdString();
    s().commit();
    // after A's commit B learns that nothing is left
    const QString empty = reasonOf([&] { execDoc(*other.session, saleB, buyer, other.id); });
    EXPECT_TRUE(empty.contains("в наличии 0")) << empty.toStdString();
    EXPECT_EQ(lotAmount(breadLot), "0.000");
    EXPECT_EQ(docState(saleA), 2);
    EXPECT_EQ(docState(saleB), 0);
}

// A position added by another connection while a document is being executed
// would escape the execution: it is refused until the execution ends.
TEST_F(StockRules, DocumentBeingExecutedDoesNotChange)
{
    // This user holds chkViewOtherUser, and its write after the commit is refused as already
    // executed rather than as a change to another seller's document.
    User other = addUser({{"chkViewOtherUser", "1"}}, desk);
    const qint64 sale = newDoc(s(), 1, seller.id);
    addPosition(s(), sale, 1, milk, 1, M("50"), M("0"), M("75"), milkLot);

    // The transaction stays open over both attempts of the other session, adding a position and
    // marking the document deleted. Both must fail without waiting, since the commit follows on
    // this same thread.
    s().begin();
    execDoc(s(), sale, buyer, seller.id);
    const QString busy =
        reasonOf([&] { addPosition(*other.session, sale, 1, bread, 1, M("20"), M("0"), M("30"), breadLot); });
    EXPECT_TRUE(busy.contains(QString::number(sale))) << busy.toStdString();
    EXPECT_FALSE(reasonOf([&] {
                     editTitle(*other.session, 3, sale, QDate::currentDate(), 0, QString(), 1, 0);
                 }).isEmpty());
    s().commit();

    EXPECT_TRUE(reasonOf([&] {
                    addPosition(*other.session, sale, 1, bread, 1, M("20"), M("0"), M("30"), breadLot);
                }).contains("уже оформлен"));
    EXPECT_EQ(content(s(), sale).size(), 1u);
    EXPECT_EQ(lotAmount(breadLot), "2.000");
    EXPECT_EQ(docState(sale), 2);
}

// Each seller asks for the whole lot of 5, so a second success would take it to -5. A loser may
// find the lot busy or already empty, depending on timing, so the check does not fix the cause:
// the reason must contain the item's name and [[.
TEST_F(StockRules, RaceForTheLastUnitHasOneWinner)
{
    constexpr int kSellers = 4;
    std::vector<User> sellers;
    std::vector<qint64> sales;
    for (int i = 0; i < kSellers; ++i) {
        sellers.push_back(addUser({}, desk));
        const qint64 d = newDoc(*sellers.back().session, 1, sellers.back().id);
        addPosition(*sellers.back().session, d, 1, milk, 5, M("50"), M("0"), M("75"), milkLot);
        sales.push_back(d);
    }
    std::atomic<int> ready{0};
    // Sized before the threads start: each one writes to its own element, so no lock is needed,
    // and the results are read after the join.
    std::vector<QString> outcome(kSellers);
    std::vector<std::thread> threads;
    for (int i = 0; i < kSellers; ++i) {
        // The index is captured by value because the loop goes on changing i while the thread
        // runs. The rest is taken by reference and outlives the threads, which are joined before
        // the test ends.
        threads.emplace_back([&, i] {
            ready.fetch_add(1);
            // Spins until all 4 have arrived, so the executions start close together; otherwise
            // the first thread could finish before the last one begins.
            while (ready.load() < kSellers) {
            }
            try {
                execDoc(*sellers[size_t(i)].session, sales[size_t(i)], buyer, sellers[size_t(i)].id);
                outcome[size_t(i)] = QStringLiteral("ok");
            } catch (const velmar::db::DbError &e) {
                // A refusal is the expected result for three of the four and is kept as text. It
                // must not leave the thread, as an exception that escapes a std::thread ends the
                // whole program.
                outcome[size_t(i)] = e.message();
            }
        });
    }
    for (auto &t : threads)
        t.join();
    int winners = 0;
    for (const QString &o : outcome) {
        if (o == QLatin1String("ok"))
            ++winners;
        else
            EXPECT_TRUE(o.contains("[[") && o.contains("Молоко")) << o.toStdString();
    }
    EXPECT_EQ(winners, 1);
    EXPECT_EQ(lotAmount(milkLot), "0.000");
}

// A document window erases the document it made when it is closed unused (header action 5):
// only a saved document nobody has touched goes, anything used stays, with the reason.
TEST_F(StockRules, OnlyAnUntouchedSavedDocumentIsErased)
{
    const QDate today = QDate::currentDate();
    const auto fresh = [&] { return newDoc(s(), 1, seller.id); };
    const auto erase = [&](qint64 doc) { editTitle(s(), 5, doc, today, 0, QString(), 0, 0); };
    // Counts title rows in the table, so a document merely marked deleted still counts as
    // existing; that tells an erasure from header action 3.
    const auto exists = [&](qint64 doc) {
        return admin->select({QStringLiteral("SELECT COUNT(*) AS N FROM TDOCUMTITLES WHERE FID = ") +
                              QString::number(doc)})
                   .at(0)
                   .value("N")
                   .toInt() == 1;
    };
    struct Case {
        const char *name;
        std::function<qint64()> make;
    };
    // All but the last change one thing in a fresh sale, so each condition is tried by itself. The
    // last one adds a position and executes, which also sells 1 milk for real.
    const Case used[] = {
        {"a position",
         [&] {
             const qint64 d = fresh();
             addPosition(s(), d, 1, milk, 1, M("50"), M("0"), M("75"), milkLot);
             return d;
         }},
        {"a counterparty",
         [&] {
             const qint64 d = fresh();
             editTitle(s(), 0, d, today, buyer, QString(), 0, 0);
             return d;
         }},
        {"a comment",
         [&] {
             const qint64 d = fresh();
             editTitle(s(), 1, d, today, 0, QStringLiteral("позвонит"), 0, 0);
             return d;
         }},
        {"another settlement",
         [&] {
             const qint64 d = fresh();
             editTitle(s(), 4, d, today, 0, QString(), 0, 1);
             return d;
         }},
        {"deleted",
         [&] {
             const qint64 d = fresh();
             editTitle(s(), 3, d, today, 0, QString(), 1, 0);
             return d;
         }},
        {"executed and paid",
         [&] {
             const qint64 d = fresh();
             addPosition(s(), d, 1, milk, 1, M("50"), M("0"), M("75"), milkLot);
             execDoc(s(), d, buyer, seller.id); // settled in cash: paid as it is executed
             return d;
         }},
    };
    for (const Case &c : used) {
        SCOPED_TRACE(c.name);
        const qint64 doc = c.make();
        const int state = docState(doc);
        EXPECT_FALSE(reasonOf([&] { erase(doc); }).isEmpty());
        EXPECT_TRUE(exists(doc));
        EXPECT_EQ(docState(doc), state);
    }

    // Another seller's untouched document is not theirs to erase.
    User other = addUser({}, desk);
    // Nothing has touched this document since it was made, so the refusal has to come from whose
    // it is.
    const qint64 others = newDoc(*other.session, 1, other.id);
    EXPECT_FALSE(reasonOf([&] { erase(others); }).isEmpty());
    EXPECT_TRUE(exists(others));

    const qint64 untouched = fresh();
    // Called without reasonOf: a refusal here would surface as an exception and fail the test.
    erase(untouched);
    EXPECT_FALSE(exists(untouched));
}

} // namespace
