// The stock arithmetic through a shop's whole round of documents, with the
// stock and the sums checked after each step.
#include "tests/db/store_support/StoreFixture.h"

#include <QDate>

using namespace velmar::test::store;
using velmar::db::Money;

namespace {

// Drives stock documents through one seller's session and re-reads lots, item totals and journal
// sums after the executions. A document is made by newDoc, filled by addPosition and takes effect
// in execDoc; the second argument of newDoc is its type: 0 supply, 1 sale, 2 return, 3
// revaluation, 4 write-off, 5 pack, 6 template. The fixture gives both tests two ordinary items
// and a service, none of them supplied yet. Within a test each step starts from the quantities the
// step before left, so a changed number shifts the expectations after it.
class StockFlow : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        addReferences();
        seller = addUser({{"chkViewOtherUser", "1"}}, desk);
        // The third argument is the item type: 0 for goods counted in lots, 2 for a service.
        milk = addGoods(*admin, QStringLiteral("Молоко 1л"), 0, QStringLiteral("4600000000017"));
        kettle = addGoods(*admin, QStringLiteral("Чайник"), 0);
        delivery = addGoods(*admin, QStringLiteral("Доставка"), 2);
    }

    Session &s() { return *seller.session; }

    Row titleOf(qint64 docId) { return journalRow(s(), seller.id, docId); }

    Row goodsRow(int goodsId)
    {
        const Rows rows = goodsList(s(), -3, QString::number(goodsId), 0, 1);
        if (rows.size() != 1) {
            // ASSERT macros need a function returning void, so a wrong count is recorded with
            // ADD_FAILURE and an empty row goes back; the test itself carries on.
            ADD_FAILURE() << "item " << goodsId << " found " << rows.size() << " times";
            return {};
        }
        return rows[0];
    }

    User seller;
    int milk = 0;
    int kettle = 0;
    int delivery = 0;
};

TEST_F(StockFlow, SupplySaleReturnRevaluationWriteOffPackTemplate)
{
    // Supply: one lot per position at its purchase and retail price; a service gets its price.
    const qint64 supply = newDoc(s(), 0, seller.id);
    // The last arguments are quantity, purchase price, difference, retail price and lot. In a
    // supply the difference is the markup, 50 + 25 = 75, and the lot is 0 because execution
    // creates it.
    addPosition(s(), supply, 0, milk, 10, M("50"), M("25"), M("75"), 0);
    addPosition(s(), supply, 0, kettle, 4, M("1000.50"), M("499.50"), M("1500"), 0);
    addPosition(s(), supply, 0, delivery, 1, M("0"), M("300"), M("300"), 0);
    execDoc(s(), supply, supplier, seller.id);
    EXPECT_EQ(docState(supply), 2);
    EXPECT_EQ(stockOf(milk), "10.000");
    EXPECT_EQ(stockOf(kettle), "4.000");
    // a supply's sum is its purchase value: 10*50 + 4*1000.50
    EXPECT_EQ(titleOf(supply).value("VSUMM").toMoney(), M("4502"));
    EXPECT_TRUE(titleOf(supply).value("VRECEIVED").isNull());

    const auto milkLots = lots(s(), 1, milk);
    ASSERT_EQ(milkLots.size(), 1u);
    const qint64 milkLot1 = milkLots[0].id;
    EXPECT_EQ(milkLots[0].purch, M("50"));
    EXPECT_EQ(milkLots[0].retail, M("75"));
    const qint64 kettleLot = lots(s(), 1, kettle).at(0).id;
    const auto deliveryLots = lots(s(), 1, delivery);
    ASSERT_EQ(deliveryLots.size(), 1u);
    EXPECT_EQ(deliveryLots[0].retail, M("300"));
    // The catalogue formats for display: 10 without the three decimals of stockOf, the price with
    // a decimal comma, and a word in place of a quantity for the service.
    EXPECT_EQ(goodsRow(milk).value("VAMOUNT").toString(), "10");
    EXPECT_EQ(goodsRow(milk).value("VPRICE").toString(), "75,00");
    EXPECT_EQ(goodsRow(delivery).value("VAMOUNT").toString(), "есть");

    // Sale (cash): quantity leaves the lot, a discount lowers the price, the service is never short.
    const qint64 sale = newDoc(s(), 1, seller.id);
    // In a sale the difference is the discount: the lot's 75 less 5 gives the 70 charged. The
    // purchase price stays the lot's own 50.
    addPosition(s(), sale, 1, milk, 3, M("50"), M("5"), M("70"), milkLot1);
    addPosition(s(), sale, 1, delivery, 2, M("0"), M("0"), M("300"), deliveryLots[0].id);
    execDoc(s(), sale, buyer, seller.id);
    EXPECT_EQ(lotAmount(milkLot1), "7.000");
    EXPECT_EQ(stockOf(milk), "7.000");
    // Two services were sold against an amount of 1, and it stays at 1: execution takes nothing
    // from a service's lot.
    EXPECT_EQ(lotAmount(deliveryLots[0].id), "1.000");
    EXPECT_EQ(titleOf(sale).value("VSUMM").toMoney(), M("810"));     // 3*70 + 2*300
    EXPECT_EQ(titleOf(sale).value("VRECEIVED").toMoney(), M("810")); // paid at the counter
    EXPECT_EQ(titleOf(sale).value("VSETTLEMENT").toInt(), 0);

    // Return: a new lot at the return price.
    const qint64 ret = newDoc(s(), 2, seller.id);
    editTitle(s(), 4, ret, QDate::currentDate(), 0, QString(), 0, 3); // credit: nothing paid yet
    // The returned unit does not go back into lot 1: it gets its own lot with the purchase price
    // 70 and the retail price 75, and the title's sum counts the retail one, 1*75.
    addPosition(s(), ret, 2, milk, 1, M("70"), M("0"), M("75"), 0);
    execDoc(s(), ret, buyer, seller.id);
    EXPECT_EQ(stockOf(milk), "8.000");
    const auto afterReturn = lots(s(), 1, milk);
    ASSERT_EQ(afterReturn.size(), 2u);
    EXPECT_EQ(afterReturn[0].id, milkLot1);
    EXPECT_EQ(afterReturn[1].purch, M("70"));
    EXPECT_EQ(afterReturn[1].retail, M("75"));
    EXPECT_EQ(titleOf(ret).value("VSUMM").toMoney(), M("75"));
    EXPECT_TRUE(titleOf(ret).value("VRECEIVED").isNull());

    // Revaluation: 2 of the 7 units of lot 1 get 80 (the lot is split), the whole kettle lot gets 1400.
    const qint64 reval = newDoc(s(), 3, seller.id);
    // Here the purchase argument carries the old retail price, so 75 + 5 = 80 and 1500 - 100 =
    // 1400. Repricing part of a lot splits it, 7 into 5 and 2; a position that covers the lot's
    // full quantity reprices it in place.
    addPosition(s(), reval, 3, milk, 2, M("75"), M("5"), M("80"), milkLot1);
    addPosition(s(), reval, 3, kettle, 4, M("1500"), M("-100"), M("1400"), kettleLot);
    execDoc(s(), reval, myOrg, seller.id);
    EXPECT_EQ(stockOf(milk), "8.000");
    EXPECT_EQ(lotAmount(milkLot1), "5.000");
    const auto milkAfterReval = lots(s(), 1, milk);
    // Three lots now hold the 8 units: 5 in lot 1, 1 returned and 2 split off. The new lot comes
    // last in the list, which is why index 2 is the split.
    ASSERT_EQ(milkAfterReval.size(), 3u);
    const qint64 milkSplit = milkAfterReval[2].id;
    EXPECT_EQ(milkAfterReval[2].amount, "2.000");
    EXPECT_EQ(milkAfterReval[2].retail, M("80"));
    EXPECT_EQ(milkAfterReval[2].purch, M("50")); // the split keeps its purchase price
    EXPECT_EQ(milkAfterReval[0].retail, M("75"));
    EXPECT_EQ(lots(s(), 1, kettle).at(0).retail, M("1400"));
    EXPECT_EQ(lots(s(), 1, kettle).size(), 1u);
    // the position keeps the old price and the change
    const Rows revalContent = content(s(), reval);
    ASSERT_EQ(revalContent.size(), 2u);
    EXPECT_EQ(revalContent[0].value("VPURCH").toMoney(), M("75"));
    EXPECT_EQ(revalContent[0].value("VDIFF").toMoney(), M("5"));
    EXPECT_EQ(titleOf(reval).value("VSUMM").toMoney(), M("5760")); // 2*80 + 4*1400

    // Write-off: one unit of lot 1.
    const qint64 writeOff = newDoc(s(), 4, seller.id);
    editTitle(s(), 1, writeOff, QDate::currentDate(), 0, QStringLiteral("Бой"), 0, -1);
    addPosition(s(), writeOff, 4, milk, 1, M("50"), M("0"), M("75"), milkLot1);
    execDoc(s(), writeOff, myOrg, seller.id);
    EXPECT_EQ(lotAmount(milkLot1), "4.000");
    EXPECT_EQ(stockOf(milk), "7.000");

    // Pack: two revalued milk and one kettle become a catalogue item of type 1 in the top group.
    const qint64 pack = newDoc(s(), 5, seller.id);
    editTitle(s(), 1, pack, QDate::currentDate(), 0, QStringLiteral("Подарочный набор"), 0, -1);
    addPosition(s(), pack, 5, milk, 2, M("50"), M("0"), M("80"), milkSplit);
    addPosition(s(), pack, 5, kettle, 1, M("1000.50"), M("0"), M("1400"), kettleLot);
    execDoc(s(), pack, myOrg, seller.id);
    EXPECT_EQ(lotAmount(milkSplit), "0.000");
    EXPECT_EQ(stockOf(milk), "5.000");
    EXPECT_EQ(stockOf(kettle), "3.000");
    const Rows top = goodsList(s(), 0);
    ASSERT_EQ(top.size(), 4u); // milk, kettle, delivery and the pack live in the top group
    Row packRow;
    for (const Row &r : top)
        if (r.value("VTYPE").toInt() == 1)
            packRow = r;
    ASSERT_FALSE(packRow.isEmpty());
    EXPECT_EQ(packRow.value("VPACKID").toInt64(), pack);
    EXPECT_EQ(packRow.value("VGOODSNAME").toString(), "Подарочный набор");
    EXPECT_EQ(packRow.value("VAMOUNT").toString(), "1");
    EXPECT_EQ(packRow.value("VPRICE").toString(), "1560,00"); // 2*80 + 1400
    const int packItem = packRow.value("VID").toInt();
    const Rows packGoods = s().select({"SELECT * FROM PPACK_GETPACK (:VIN_PACKID)"}, {{"VIN_PACKID", pack}});
    ASSERT_EQ(packGoods.size(), 2u);
    EXPECT_EQ(packGoods[0].value("VGOODSID").toInt(), milk);
    EXPECT_EQ(packGoods[0].value("VAMOUNT").toString(), "2.000");
    EXPECT_EQ(packGoods[0].value("VRETAIL").toMoney(), M("80"));
    // The pack was executed with myOrg, yet its milk still names the supplier, though it came from
    // a lot made by the revaluation split.
    EXPECT_EQ(packGoods[0].value("VPERSON").toInt(), supplier);

    // Dissolving the pack from the catalogue returns its goods to their lots.
    s().exec({"execute procedure PPACK_DELPACK", "(:VIN_PACKID,:VIN_ACT,:VIN_DOCID,:VIN_DOCTYPE)"},
             {{"VIN_PACKID", pack}, {"VIN_ACT", 0}, {"VIN_DOCID", qint64(0)}, {"VIN_DOCTYPE", -1}});
    // The 2 milk come back to the very split lot that had fallen to 0, so an emptied lot has to
    // keep its row.
    EXPECT_EQ(lotAmount(milkSplit), "2.000");
    EXPECT_EQ(stockOf(milk), "7.000");
    EXPECT_EQ(stockOf(kettle), "4.000");
    EXPECT_EQ(stockOf(packItem), "0.000");
    // The item stays in the catalogue with no stock and state 1, and a second dissolving is
    // refused; without that the same 2 milk and 1 kettle would be returned twice.
    EXPECT_EQ(goodsRow(packItem).value("VSTATE").toInt(), 1);
    const QString again = reasonOf([&] {
        s().exec({"execute procedure PPACK_DELPACK", "(:VIN_PACKID,:VIN_ACT,:VIN_DOCID,:VIN_DOCTYPE)"},
                 {{"VIN_PACKID", pack}, {"VIN_ACT", 0}, {"VIN_DOCID", qint64(0)}, {"VIN_DOCTYPE", -1}});
    });
    EXPECT_TRUE(again.contains("расформирован")) << again.toStdString();

    // Template: a list of goods, no stock moves; applied to a sale it fills the sale from the lots.
    const qint64 sample = newDoc(s(), 6, seller.id);
    // 6 are listed against a lot that holds 4. That is accepted, as a template does not draw on
    // the lot it names.
    addPosition(s(), sample, 6, milk, 6, M("50"), M("0"), M("75"), milkLot1);
    addPosition(s(), sample, 6, delivery, 1, M("0"), M("0"), M("300"), deliveryLots[0].id);
    execDoc(s(), sample, myOrg, seller.id);
    EXPECT_EQ(stockOf(milk), "7.000");
    const Rows templ = goodsList(s(), -4, QStringLiteral("Шаблон товаров №"));
    ASSERT_EQ(templ.size(), 1u);
    EXPECT_EQ(templ[0].value("VTYPE").toInt(), 3);
    EXPECT_EQ(templ[0].value("VPACKID").toInt64(), sample);
    const Rows listed =
        s().select({"SELECT * FROM PSAMPLE_GETSAMPLE", "(:VIN_SAMPLEID,:VIN_ACT,:VIN_DOCID,:VIN_DOCTYPE)"},
                   {{"VIN_SAMPLEID", sample}, {"VIN_ACT", 0}, {"VIN_DOCID", qint64(0)}, {"VIN_DOCTYPE", -1}});
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].value("VAMOUNT").toString(), "6.000");

    const qint64 sale2 = newDoc(s(), 1, seller.id);
    // Act 0 above returned the template's rows to a select; act 1 is executed and writes positions
    // into the document given.
    s().exec({"execute procedure PSAMPLE_GETSAMPLE", "(:VIN_SAMPLEID,:VIN_ACT,:VIN_DOCID,:VIN_DOCTYPE)"},
             {{"VIN_SAMPLEID", sample}, {"VIN_ACT", 1}, {"VIN_DOCID", sale2}, {"VIN_DOCTYPE", 1}});
    const Rows filled = content(s(), sale2);
    // 6 milk: 4 from lot 1 (oldest), 1 from the returned lot, 1 from the revalued split; then the service
    ASSERT_EQ(filled.size(), 4u);
    // The template named lot 1 alone; filling goes on through the later lots until 6 units are
    // found, each at its own lot's price.
    EXPECT_EQ(filled[0].value("VSTOREID").toInt64(), milkLot1);
    EXPECT_EQ(filled[0].value("VAMOUNT").toString(), "4.000");
    EXPECT_EQ(filled[1].value("VAMOUNT").toString(), "1.000");
    EXPECT_EQ(filled[2].value("VSTOREID").toInt64(), milkSplit);
    EXPECT_EQ(filled[2].value("VAMOUNT").toString(), "1.000");
    EXPECT_EQ(filled[2].value("VRETAIL").toMoney(), M("80"));
    EXPECT_EQ(filled[3].value("VGOODSID").toInt(), delivery);
    execDoc(s(), sale2, buyer, seller.id);
    // 7 - 6 = 1, and the unit left is the second one of the split lot.
    EXPECT_EQ(stockOf(milk), "1.000");
    EXPECT_EQ(lotAmount(milkSplit), "1.000");
    EXPECT_EQ(titleOf(sale2).value("VSUMM").toMoney(), M("755")); // 4*75 + 75 + 80 + 300

    // The movement report ends at the stock the lots hold.
    const Rows move =
        s().select({"SELECT * FROM PREPORT_GOODSMOVE", "(:VIN_GOODSID,:VIN_STARTDATE,:VIN_ENDDATE)"},
                   {{"VIN_GOODSID", milk},
                    {"VIN_STARTDATE", QDate::currentDate()},
                    {"VIN_ENDDATE", QDate::currentDate()}});
    ASSERT_FALSE(move.empty());
    // The day opens at nothing, before the supply, and the last row must equal stockOf(milk): 10 -
    // 3 + 1 - 1 - 2 + 2 - 6 = 1. The revaluation moves units between lots and leaves the total
    // alone.
    EXPECT_EQ(move.front().value("VREMAINS").toString(), "0.000");
    EXPECT_EQ(move.back().value("VREMAINS").toString(), "1.000");
}

// Act 1 does two things at once: it dissolves the pack, so the lot is back at 5, and it writes the
// pack's content into the sale as a position on that lot. The stock itself leaves later, when the
// sale is executed: 5 - 3 = 2.
TEST_F(StockFlow, PackPutIntoASaleIsSoldFromTheLotsItCameFrom)
{
    const qint64 supply = newDoc(s(), 0, seller.id);
    addPosition(s(), supply, 0, milk, 5, M("50"), M("25"), M("75"), 0);
    execDoc(s(), supply, supplier, seller.id);
    const qint64 lot = lots(s(), 1, milk).at(0).id;

    const qint64 pack = newDoc(s(), 5, seller.id);
    addPosition(s(), pack, 5, milk, 3, M("50"), M("0"), M("70"), lot);
    execDoc(s(), pack, myOrg, seller.id);
    EXPECT_EQ(lotAmount(lot), "2.000");

    const qint64 sale = newDoc(s(), 1, seller.id);
    s().exec({"execute procedure PPACK_DELPACK", "(:VIN_PACKID,:VIN_ACT,:VIN_DOCID,:VIN_DOCTYPE)"},
             {{"VIN_PACKID", pack}, {"VIN_ACT", 1}, {"VIN_DOCID", sale}, {"VIN_DOCTYPE", 1}});
    EXPECT_EQ(lotAmount(lot), "5.000");
    const Rows filled = content(s(), sale);
    ASSERT_EQ(filled.size(), 1u);
    EXPECT_EQ(filled[0].value("VSTOREID").toInt64(), lot);
    EXPECT_EQ(filled[0].value("VAMOUNT").toString(), "3.000");
    EXPECT_EQ(filled[0].value("VRETAIL").toMoney(), M("70"));
    EXPECT_EQ(filled[0].value("VDIFF").toMoney(), M("5")); // the pack's price is a discount on the lot's
    execDoc(s(), sale, buyer, seller.id);
    EXPECT_EQ(stockOf(milk), "2.000");
}

} // namespace
