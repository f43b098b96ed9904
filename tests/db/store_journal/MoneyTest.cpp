// Payments, the cash of a desk and contracts.
#include "tests/db/store_support/StoreFixture.h"

#include <QDate>

using namespace velmar::test::store;
using velmar::db::Money;

namespace {

class Money_ : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        addReferences();
        seller = addUser({}, desk);
        item = addGoods(*admin, QStringLiteral("Товар"));
        lot = supplyHundred(s(), seller.id, item);
    }

    Session &s() { return *seller.session; }

    qint64 sale(int settlement, double amount, int type = 1)
    {
        const qint64 d = newDoc(s(), type, seller.id);
        editTitle(s(), 4, d, QDate::currentDate(), 0, QString(), 0, settlement);
        if (type == 1)
            addPosition(s(), d, 1, item, amount, M("10"), M("0"), M("15"), lot);
        else
            addPosition(s(), d, type, item, amount, M("15"), M("0"), M("15"), 0);
        execDoc(s(), d, buyer, seller.id);
        return d;
    }

    Money received(qint64 doc)
    {
        const Row r = journalRow(s(), seller.id, doc);
        return r.isEmpty() ? Money() : r.value("VRECEIVED").toMoney();
    }

    Row cash()
    {
        const Rows rows =
            s().select({"SELECT * FROM PCASHDESKCONTENT_GET (:VIN_CASHDESK) "}, {{"VIN_CASHDESK", desk}});
        EXPECT_EQ(rows.size(), 1u);
        return rows.empty() ? Row() : rows[0];
    }

    void count(Money actual, const QString &comment)
    {
        s().exec(
            {"execute procedure PCASHDESKCONTENT_EDIT", "(:VIN_CASHDESK,:VIN_ACTUAL,:VIN_COMMENT,:VIN_USER)"},
            {{"VIN_CASHDESK", desk},
             {"VIN_ACTUAL", actual},
             {"VIN_COMMENT", comment},
             {"VIN_USER", seller.id}});
    }

    User seller;
    int item = 0;
    qint64 lot = 0;
};

TEST_F(Money_, PaymentsKeepTheReceivedAmount)
{
    const qint64 credit = sale(3, 10); // 150, nothing paid
    const QDate today = QDate::currentDate();
    const qint64 p1 = addPayment(s(), 0, credit, today, M("100"), QStringLiteral("первый взнос"), seller.id);
    const qint64 p2 =
        addPayment(s(), 1, credit, today.addDays(-1), M("150.50"), QStringLiteral("картой"), seller.id);
    ASSERT_GT(p1, 0);
    ASSERT_GT(p2, p1);
    EXPECT_EQ(received(credit), M("250.50"));

    removePayment(s(), p2, credit, M("150.50"), seller.id);
    EXPECT_EQ(received(credit), M("100"));
    const Rows list =
        s().select({"SELECT * FROM PPAYMENTS_GETPAYMENTS(:VIN_DOCID)"}, {{"VIN_DOCID", credit}});
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].value("VSUMM").toMoney(), M("100"));
    EXPECT_EQ(list[0].value("VTYPE").toInt(), 0);
    EXPECT_EQ(list[0].value("VUSER").toString(), seller.login);
    EXPECT_TRUE(list[1].value("VSUMM").isNull()); // removed, still listed
    EXPECT_EQ(list[1].value("VCOMMENT").toString(), "[150,5] картой");
    EXPECT_EQ(list[1].value("VDATE").toDate(), today.addDays(-1));

    // a removed payment is not removed twice; an empty received amount reads as null
    EXPECT_TRUE(
        reasonOf([&] { removePayment(s(), p2, credit, M("150.50"), seller.id); }).contains("уже удалён"));
    removePayment(s(), p1, credit, M("100"), seller.id);
    EXPECT_TRUE(received(credit).isZero());

    // no payment before execution, none of nothing
    const qint64 open = newDoc(s(), 1, seller.id);
    EXPECT_TRUE(reasonOf([&] {
                    addPayment(s(), 0, open, today, M("5"), QString(), seller.id);
                }).contains("не оформлен"));
    EXPECT_FALSE(
        reasonOf([&] { addPayment(s(), 0, credit, today, M("0"), QString(), seller.id); }).isEmpty());
    EXPECT_FALSE(
        reasonOf([&] { addPayment(s(), 7, credit, today, M("5"), QString(), seller.id); }).isEmpty());
}

// The cash of a desk = the last count + cash booked since − cash removed since.
TEST_F(Money_, CashOfTheDesk)
{
    EXPECT_EQ(cash().value("VCALC").toMoney(), M("0"));
    const QDate today = QDate::currentDate();

    addPayment(s(), 0, 0, today, M("5000"), QStringLiteral("размен"), seller.id); // cash put in
    sale(0, 2);                                                                   // cash sale +30
    sale(1, 4);                                                                   // card sale: not cash
    sale(0, 1, 2);                                                                // cash return −15
    const qint64 credit = sale(4, 10);
    const qint64 instalment = addPayment(s(), 0, credit, today, M("40"), QString(), seller.id); // +40
    addPayment(s(), 2, credit, today, M("60"), QString(), seller.id);                           // transfer
    const qint64 taken = addPayment(s(), 0, 0, today, M("-1000"), QStringLiteral("инкассация"), seller.id);
    EXPECT_EQ(cash().value("VCALC").toMoney(), M("4055"));

    // a count starts the sum over: later movements add to it
    count(M("4050"), QStringLiteral("недостача 5"));
    Row after = cash();
    EXPECT_EQ(after.value("VACTUAL").toMoney(), M("4050"));
    EXPECT_EQ(after.value("VCOMMENT").toString(), "недостача 5");
    EXPECT_EQ(after.value("VCALC").toMoney(), M("4050"));

    sale(0, 1);                                                 // +15
    removePayment(s(), instalment, credit, M("40"), seller.id); // entered before the count: −40
    removePayment(s(), taken, 0, M("-1000"), seller.id);        // the collection undone: +1000
    const qint64 late = addPayment(s(), 0, 0, today, M("7"), QStringLiteral("x"), seller.id);
    removePayment(s(), late, 0, M("7"), seller.id); // in and out after the count: 0
    EXPECT_EQ(cash().value("VCALC").toMoney(), M("5025"));

    // the movements list of the desk
    const Rows moves =
        s().select({"SELECT * FROM PPAYMENTS_GETPAYMENTS(:VIN_DOCID)"}, {{"VIN_DOCID", qint64(0)}});
    ASSERT_EQ(moves.size(), 3u);
    EXPECT_EQ(moves[0].value("VCOMMENT").toString(), "размен");
    EXPECT_TRUE(moves[1].value("VSUMM").isNull());
    EXPECT_EQ(moves[1].value("VCOMMENT").toString(), "[-1000] инкассация");

    // a user without a desk records no cash movement, and a desk takes only cash
    User nodesk = addUser();
    EXPECT_FALSE(reasonOf([&] {
                     addPayment(*nodesk.session, 0, 0, today, M("1"), QStringLiteral("x"), nodesk.id);
                 }).isEmpty());
    EXPECT_FALSE(
        reasonOf([&] { addPayment(s(), 1, 0, today, M("1"), QStringLiteral("x"), seller.id); }).isEmpty());

    // the cash desk report lists it all
    const Rows report =
        s().select({"SELECT * FROM PREPORT_CASHDESK", "(:VIN_CASHDESK,:VIN_STARTDATE,:VIN_ENDDATE)"},
                   {{"VIN_CASHDESK", desk}, {"VIN_STARTDATE", today}, {"VIN_ENDDATE", today}});
    Money cashTotal;
    int counts = 0;
    for (const Row &r : report) {
        cashTotal += r.value("VCASH").toMoney();
        if (r.value("VOPERATION").toString() == QStringLiteral("Фактическая сумма"))
            ++counts;
    }
    EXPECT_EQ(counts, 1);
    // every cash movement of the day, whatever the count: 4055 before it, then +15 +7 and the
    // removals -40 +1000 -7
    EXPECT_EQ(cashTotal, M("5030"));
}

// Two cashiers at one desk. A count taken while a colleague's cash write is
// still open would miss it for good (the write's place among the desk's events
// is fixed before it commits): the desk takes one event at a time, and the
// count's computed amount holds every write committed before it.
TEST_F(Money_, ACountNeverMissesAPaymentCommittedAfterIt)
{
    User other = addUser({}, desk, QStringLiteral("Сменщик"));
    Session &o = *other.session;
    const QDate today = QDate::currentDate();
    qint64 toRemove = 0;
    qint64 otherSale = 0;
    const struct {
        const char *name;
        std::function<void()> prepare;
        std::function<void()> write; // in the colleague's open transaction
        Money effect;
    } writers[] = {
        {"cash put in", [] {},
         [&] { addPayment(o, 0, 0, today, M("100"), QStringLiteral("размен"), other.id); }, M("100")},
        {"cash sale executed",
         [&] {
             otherSale = newDoc(o, 1, other.id);
             addPosition(o, otherSale, 1, item, 2, M("10"), M("0"), M("15"), lot);
         },
         [&] { execDoc(o, otherSale, buyer, other.id); }, M("30")},
        {"cash movement removed",
         [&] { toRemove = addPayment(o, 0, 0, today, M("50"), QStringLiteral("ошибка"), other.id); },
         [&] { removePayment(o, toRemove, 0, M("50"), other.id); }, M("-50")},
    };
    for (const auto &w : writers) {
        SCOPED_TRACE(w.name);
        w.prepare();
        const Money before = cash().value("VCALC").toMoney();
        o.begin();
        w.write();
        EXPECT_TRUE(reasonOf([&] { count(before, QStringLiteral("пересчёт")); }).contains("Касса №1"));
        o.commit();
        count(before + w.effect, QStringLiteral("пересчёт"));
        const Row last = admin
                             ->select({"SELECT FIRST 1 FCALC FROM TCASHDESKCONTENT WHERE FCASHDESK = :D",
                                       "ORDER BY FSEQ DESC"},
                                      {{"D", desk}})
                             .at(0);
        EXPECT_EQ(last.value("FCALC").toMoney(), before + w.effect);
        EXPECT_EQ(cash().value("VCALC").toMoney(), before + w.effect);
    }

    // the other way round: a payment waits for an open count
    const Money before = cash().value("VCALC").toMoney();
    s().begin();
    count(before, QStringLiteral("пересчёт"));
    EXPECT_FALSE(
        reasonOf([&] { addPayment(o, 0, 0, today, M("7"), QStringLiteral("x"), other.id); }).isEmpty());
    s().commit();
    addPayment(o, 0, 0, today, M("7"), QStringLiteral("x"), other.id);
    EXPECT_EQ(cash().value("VCALC").toMoney(), before + M("7"));
}

TEST_F(Money_, ContractsAreMadeOnceAndReturnedAgain)
{
    const QStringList call{"execute procedure PCONTRACT_GETCONTRACT", "(:VIN_TYPE,:VIN_PERSON,:VIN_DOCUMID)"};
    const qint64 d1 = sale(2, 1);
    const qint64 d2 = sale(2, 1);
    const Row yearly = s().exec(call, {{"VIN_TYPE", 0}, {"VIN_PERSON", buyer}, {"VIN_DOCUMID", d1}});
    EXPECT_GT(yearly.value("VID").toInt(), 0);
    EXPECT_EQ(yearly.value("VDATE").toDate(), QDate::currentDate());
    EXPECT_EQ(
        s().exec(call, {{"VIN_TYPE", 0}, {"VIN_PERSON", buyer}, {"VIN_DOCUMID", d2}}).value("VID").toInt(),
        yearly.value("VID").toInt());
    const int c1 =
        s().exec(call, {{"VIN_TYPE", 1}, {"VIN_PERSON", buyer}, {"VIN_DOCUMID", d1}}).value("VID").toInt();
    const int c2 =
        s().exec(call, {{"VIN_TYPE", 1}, {"VIN_PERSON", buyer}, {"VIN_DOCUMID", d2}}).value("VID").toInt();
    EXPECT_NE(c1, c2);
    EXPECT_NE(c1, yearly.value("VID").toInt());
    EXPECT_EQ(
        s().exec(call, {{"VIN_TYPE", 1}, {"VIN_PERSON", buyer}, {"VIN_DOCUMID", d1}}).value("VID").toInt(),
        c1);
    EXPECT_FALSE(reasonOf([&] {
                     s().exec(call, {{"VIN_TYPE", 0}, {"VIN_PERSON", 0}, {"VIN_DOCUMID", d1}});
                 }).isEmpty());
}

} // namespace
