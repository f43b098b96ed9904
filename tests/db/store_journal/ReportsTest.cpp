// The analytic reports run with the inputs the client sends and add up.
#include "tests/db/store_support/StoreFixture.h"

#include <QDate>

using namespace velmar::test::store;
using velmar::db::Money;

namespace {

class Reports : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        addReferences();
        seller = addUser({}, desk);
        boss = addUser({{"chkViewOtherUser", "1"}}, desk);
        group = addGroup(*admin, 0, QStringLiteral("Чай"));
        sub = addGroup(*admin, group, QStringLiteral("Зелёный"));
        black = addGoods(*admin, QStringLiteral("Чай чёрный"), 0, {}, {}, group);
        green = addGoods(*admin, QStringLiteral("Чай зелёный"), 0, {}, {}, sub);
        other = addGoods(*admin, QStringLiteral("Сахар"), 0);
        service = addGoods(*admin, QStringLiteral("Упаковка"), 2);

        const qint64 d = newDoc(s(), 0, seller.id);
        addPosition(s(), d, 0, black, 10, M("100"), M("50"), M("150"), 0);
        addPosition(s(), d, 0, green, 3, M("200"), M("100"), M("300"), 0);
        addPosition(s(), d, 0, other, 1, M("60"), M("20"), M("80"), 0);
        addPosition(s(), d, 0, service, 1, M("0"), M("20"), M("20"), 0);
        execDoc(s(), d, supplier, seller.id);

        const qint64 sale = newDoc(s(), 1, seller.id);
        addPosition(s(), sale, 1, black, 4, M("100"), M("10"), M("140"), lots(s(), 1, black).at(0).id);
        addPosition(s(), sale, 1, service, 2, M("0"), M("0"), M("20"), lots(s(), 1, service).at(0).id);
        execDoc(s(), sale, buyer, seller.id);
        const qint64 bossSale = newDoc(*boss.session, 1, boss.id);
        addPosition(*boss.session, bossSale, 1, green, 1, M("200"), M("0"), M("300"),
                    lots(s(), 1, green).at(0).id);
        execDoc(*boss.session, bossSale, buyer, boss.id);
    }

    Session &s() { return *seller.session; }

    Rows sales(Session &as, int goodsId, int goodsType, int user, const QDate &from = QDate::currentDate(),
               const QDate &to = QDate::currentDate())
    {
        return as.select({"SELECT * FROM PREPORT_SALE", "(:VIN_STARTDATE,:VIN_ENDDATE,:VIN_GOODSID,",
                          ":VIN_GOODSTYPE,:VIN_USER)"},
                         {{"VIN_STARTDATE", from},
                          {"VIN_ENDDATE", to},
                          {"VIN_GOODSID", goodsId},
                          {"VIN_GOODSTYPE", goodsType},
                          {"VIN_USER", user}});
    }

    Rows movement(int goodsId, const QDate &from, const QDate &to)
    {
        return s().select({"SELECT * FROM PREPORT_GOODSMOVE", "(:VIN_GOODSID,:VIN_STARTDATE,:VIN_ENDDATE)"},
                          {{"VIN_GOODSID", goodsId}, {"VIN_STARTDATE", from}, {"VIN_ENDDATE", to}});
    }

    Rows need(int interval, int nextPurchase)
    {
        return s().select({"SELECT * FROM PREPORT_GOODSNEED", "(:VIN_SHOWDEL,:VIN_INTERVAL,:VIN_NEXTPURCH)"},
                          {{"VIN_SHOWDEL", 0}, {"VIN_INTERVAL", interval}, {"VIN_NEXTPURCH", nextPurchase}});
    }

    User seller;
    User boss;
    int group = 0, sub = 0, black = 0, green = 0, other = 0, service = 0;
};

TEST_F(Reports, SalesReport)
{
    Rows all = sales(*boss.session, 0, 0, 0);
    ASSERT_EQ(all.size(), 2u); // goods of both sellers, no service
    Money total;
    for (const Row &r : all)
        total += r.value("VSUMM").toMoney();
    EXPECT_EQ(total, M("860")); // 4*140 + 300
    const Rows own = sales(s(), 0, 0, seller.id);
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0].value("VGOODSID").toInt(), black);
    EXPECT_EQ(own[0].value("VPROFIT").toMoney(), M("160")); // 560 − 4*100
    EXPECT_EQ(own[0].value("VDIFF").toMoney(), M("10"));
    const Rows services = sales(s(), service, 2, 0);
    ASSERT_EQ(services.size(), 1u);
    EXPECT_EQ(services[0].value("VAMOUNT").toString(), "2.000");
    EXPECT_EQ(sales(*boss.session, 0, 0, seller.id).size(), 1u); // with the right, another user's sales
}

TEST_F(Reports, StockAndPriceList)
{
    const Rows remains =
        s().select({"SELECT * FROM PREPORT_GOODSREMAINS", "(:VIN_DIRID)"}, {{"VIN_DIRID", 0}});
    ASSERT_EQ(remains.size(), 3u); // goods lots only
    Money retail;
    for (const Row &r : remains)
        retail += r.value("VSUMMRETAIL").toMoney();
    EXPECT_EQ(retail, M("1580")); // 6*150 + 2*300 + 80

    // a group with its subgroups
    const Rows tea =
        s().select({"SELECT * FROM PREPORT_GOODSREMAINS", "(:VIN_DIRID)"}, {{"VIN_DIRID", group}});
    EXPECT_EQ(tea.size(), 2u);

    const Rows price = s().select({"SELECT * FROM PREPORT_PRICELIST", "(:VIN_DIRID, :VIN_SHOWDEL) "},
                                  {{"VIN_DIRID", 0}, {"VIN_SHOWDEL", 0}});
    ASSERT_EQ(price.size(), 4u); // three goods in stock and the priced service
    for (const Row &r : price)
        if (r.value("VID").toInt() == green) {
            EXPECT_EQ(r.value("VPRICE").toMoney(), M("300"));
            EXPECT_EQ(r.value("VAMOUNT").toString(), "2.000");
            EXPECT_EQ(r.value("VGROUPNAME").toString(), "Зелёный");
        }
}

TEST_F(Reports, PurchaseNeedAndMovement)
{
    // 4 black tea sold in 10 days: 0.4 a day; 6 left last 15 days
    Rows need = s().select({"SELECT * FROM PREPORT_GOODSNEED", "(:VIN_SHOWDEL,:VIN_INTERVAL,:VIN_NEXTPURCH)"},
                           {{"VIN_SHOWDEL", 0}, {"VIN_INTERVAL", 10}, {"VIN_NEXTPURCH", 20}});
    ASSERT_EQ(need.size(), 1u);
    EXPECT_EQ(need[0].value("VID").toInt(), black);
    EXPECT_EQ(need[0].value("VPERDAY").toString(), "0.400000");
    EXPECT_EQ(need[0].value("VNEED").toString(), "2.000");
    EXPECT_TRUE(s().select({"SELECT * FROM PREPORT_GOODSNEED", "(:VIN_SHOWDEL,:VIN_INTERVAL,:VIN_NEXTPURCH)"},
                           {{"VIN_SHOWDEL", 0}, {"VIN_INTERVAL", 10}, {"VIN_NEXTPURCH", 10}})
                    .empty());

    const QDate today = QDate::currentDate();
    const Rows move =
        s().select({"SELECT * FROM PREPORT_GOODSMOVE", "(:VIN_GOODSID,:VIN_STARTDATE,:VIN_ENDDATE)"},
                   {{"VIN_GOODSID", black}, {"VIN_STARTDATE", today}, {"VIN_ENDDATE", today}});
    ASSERT_EQ(move.size(), 3u);
    EXPECT_EQ(move[1].value("VAMOUNTIN").toString(), "10.000");
    EXPECT_EQ(move[2].value("VAMOUNTOUT").toString(), "4.000");
    EXPECT_EQ(move[2].value("VREMAINS").toString(), "6.000");
    // a later period starts from the stock at its first day
    const Rows later = s().select(
        {"SELECT * FROM PREPORT_GOODSMOVE", "(:VIN_GOODSID,:VIN_STARTDATE,:VIN_ENDDATE)"},
        {{"VIN_GOODSID", black}, {"VIN_STARTDATE", today.addDays(1)}, {"VIN_ENDDATE", today.addDays(2)}});
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0].value("VREMAINS").toString(), "6.000");
}

// Sales, movement and stock go by the day a document was executed, so a period
// once printed stays as it was printed.
TEST_F(Reports, ASaleCountsOnTheDayItIsExecuted)
{
    const QDate today = QDate::currentDate();
    const QDate yesterday = today.addDays(-1);
    const qint64 d = newDoc(s(), 1, seller.id);
    addPosition(s(), d, 1, other, 1, M("60"), M("0"), M("80"), lots(s(), 1, other).at(0).id);
    // the date of a saved document is the administrator's to change
    EXPECT_FALSE(reasonOf([&] { editTitle(s(), 2, d, yesterday, 0, QString(), 0, 0); }).isEmpty());
    editTitle(*admin, 2, d, yesterday, 0, QString(), 0, 0);
    const Rows printed = movement(other, yesterday, yesterday);
    execDoc(s(), d, buyer, seller.id);

    EXPECT_EQ(movement(other, yesterday, yesterday), printed);
    EXPECT_TRUE(sales(s(), other, 0, seller.id, yesterday, yesterday).empty());
    const Rows sold = sales(s(), other, 0, seller.id, today, today);
    ASSERT_EQ(sold.size(), 1u);
    EXPECT_EQ(sold[0].value("VDOCID").toInt64(), d);
    EXPECT_EQ(sold[0].value("VDATE").toDate(), today);
    const Rows moved = movement(other, today, today);
    ASSERT_EQ(moved.size(), 3u); // the opening stock, the supply, the sale
    EXPECT_EQ(moved[2].value("VDOCID").toInt64(), d);
    EXPECT_EQ(moved[2].value("VAMOUNTOUT").toString(), "1.000");
    EXPECT_EQ(moved[2].value("VREMAINS").toString(), "0.000");
}

// A slow seller's daily rate keeps its digits: 2 sold in a year is 0.005479 a
// day, and 30 days need 0.164 (0.150 at a rate cut to 0.005).
TEST_F(Reports, PurchaseNeedOfASlowSeller)
{
    // weighed: its need keeps its fraction
    const int kilogram = addUnit(*admin, QStringLiteral("кг"));
    const int salt = addGoods(*admin, QStringLiteral("Соль"));
    admin->exec({"UPDATE TGOODS SET FUNITID = :U WHERE FID = :G"}, {{"U", kilogram}, {"G", salt}});
    const qint64 supply = newDoc(s(), 0, seller.id);
    addPosition(s(), supply, 0, salt, 2, M("20"), M("10"), M("30"), 0);
    execDoc(s(), supply, supplier, seller.id);
    const qint64 sale = newDoc(s(), 1, seller.id);
    addPosition(s(), sale, 1, salt, 2, M("20"), M("0"), M("30"), lots(s(), 1, salt).at(0).id);
    execDoc(s(), sale, buyer, seller.id);

    Row row;
    for (const Row &r : need(365, 30))
        if (r.value("VID").toInt() == salt)
            row = r;
    ASSERT_FALSE(row.isEmpty());
    EXPECT_EQ(row.value("VPERDAY").toString(), "0.005479");
    EXPECT_EQ(row.value("VNEED").toString(), "0.164");
}

// Returns are rows of the sales report of their own, with a negative quantity and
// sums, so that its totals are net: a return takes back its refund and, at the
// purchase price the item last sold at, its cost.
TEST_F(Reports, SalesReportTotalsAreNetOfReturns)
{
    const qint64 back = newDoc(s(), 2, seller.id);
    addPosition(s(), back, 2, black, 1, M("140"), M("0"), M("140"), 0);
    execDoc(s(), back, buyer, seller.id);
    // an item returned that was never sold: its cost is the price paid back
    const qint64 never = newDoc(s(), 2, seller.id);
    addPosition(s(), never, 2, other, 2, M("50"), M("0"), M("50"), 0);
    execDoc(s(), never, buyer, seller.id);

    const Rows own = sales(s(), 0, 0, seller.id);
    ASSERT_EQ(own.size(), 3u); // the sale, then the two returns
    const Row &returned = own[1];
    EXPECT_EQ(returned.value("VDOCID").toInt64(), back);
    EXPECT_EQ(returned.value("VAMOUNT").toString(), "-1.000");
    EXPECT_EQ(returned.value("VRETAIL").toMoney(), M("140"));
    EXPECT_EQ(returned.value("VPURCH").toMoney(), M("100"));
    EXPECT_EQ(returned.value("VSUMM").toMoney(), M("-140"));
    EXPECT_EQ(returned.value("VSUMMPURCH").toMoney(), M("-100"));
    EXPECT_EQ(returned.value("VPROFIT").toMoney(), M("-40"));
    EXPECT_EQ(own[2].value("VSUMM").toMoney(), M("-100"));
    EXPECT_EQ(own[2].value("VPROFIT").toMoney(), M("0"));

    // the totals are what the shop kept: sales less refunds, as the documents hold them
    Money summ, profit;
    for (const Row &r : sales(*boss.session, 0, 0, 0)) {
        summ += r.value("VSUMM").toMoney();
        profit += r.value("VPROFIT").toMoney();
    }
    const Rows net =
        admin->select({"SELECT SUM(IIF(D.FTYPE = 1, C.FSUMM, -C.FSUMM)) FROM TDOCUMTITLES D",
                       "JOIN TDOCUMCONTENT C ON C.FDOCID = D.FID JOIN TGOODS G ON G.FID = C.FGOODSID",
                       "WHERE D.FSTATE = 2 AND D.FTYPE IN (1, 2) AND G.FTYPE IN (0, 1)"});
    EXPECT_EQ(summ, net.at(0).value("SUM").toMoney());
    EXPECT_EQ(summ, M("620"));   // 560 + 300 − 140 − 100
    EXPECT_EQ(profit, M("220")); // 160 + 100 − 40 − 0
    // services and another item's report are net too
    EXPECT_EQ(sales(s(), black, 0, 0).size(), 2u);
    EXPECT_EQ(sales(s(), service, 2, 0).size(), 1u);
}

// The need counts the sales of exactly the days asked for (today and the days
// before it), and proposes whole pieces of goods counted in pieces.
TEST_F(Reports, PurchaseNeedCountsItsDaysAndWholePieces)
{
    const int salt = addGoods(*admin, QStringLiteral("Соль")); // in pieces ("шт.")
    const qint64 supply = newDoc(s(), 0, seller.id);
    addPosition(s(), supply, 0, salt, 10, M("20"), M("10"), M("30"), 0);
    execDoc(s(), supply, supplier, seller.id);
    auto sell = [&](double amount, const char *moment) {
        const qint64 d = newDoc(s(), 1, seller.id);
        addPosition(s(), d, 1, salt, amount, M("20"), M("0"), M("30"), lots(s(), 1, salt).at(0).id);
        execDoc(s(), d, buyer, seller.id);
        admin->exec({QStringLiteral("UPDATE TDOCUMTITLES SET FEXECDATE = %1 WHERE FID = :D")
                         .arg(QLatin1String(moment))},
                    {{"D", d}});
    };
    sell(3, "DATEADD(-29 DAY TO CAST(CURRENT_DATE AS TIMESTAMP))"); // the first of 30 days, at midnight
    sell(5, "DATEADD(-30 DAY TO CAST(CURRENT_DATE AS TIMESTAMP)) + 0.75"); // the day before them
    // 3 in 30 days: 0.1 a day; 25 days need 2.5 and 2 are left: 0.5 more, proposed as a whole piece
    Row row;
    for (const Row &r : need(30, 25))
        if (r.value("VID").toInt() == salt)
            row = r;
    ASSERT_FALSE(row.isEmpty());
    EXPECT_EQ(row.value("VSOLD").toString(), "3.000");
    EXPECT_EQ(row.value("VPERDAY").toString(), "0.100000");
    EXPECT_EQ(row.value("VNEED").toString(), "1.000");
}

TEST_F(Reports, SalesJournalOfTheDesk)
{
    const Rows own = s().select({"SELECT * FROM PREPORT_JOURNALSALE", "(:VIN_USER,:VIN_CASHDESK)"},
                                {{"VIN_USER", seller.id}, {"VIN_CASHDESK", desk}});
    ASSERT_EQ(own.size(), 2u);
    EXPECT_EQ(own[0].value("VUSER").toString(), seller.login);
    const Rows all = boss.session->select({"SELECT * FROM PREPORT_JOURNALSALE", "(:VIN_USER,:VIN_CASHDESK)"},
                                          {{"VIN_USER", 0}, {"VIN_CASHDESK", desk}});
    EXPECT_EQ(all.size(), 3u);
}

} // namespace
