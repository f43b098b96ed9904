// The sum and the amount received a document keeps for the journal: after
// every kind of change they equal what its positions and payments add up to.
#include "tests/db/store_support/StoreFixture.h"

#include <QDate>
#include <functional>
#include <optional>

using namespace velmar::test::store;
using velmar::db::Money;

namespace {

using Sum = std::optional<Money>;

class KeptSums : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        addReferences();
        seller = addUser({{"chkViewOtherUser", "1"}}, desk);
        cashier = addUser({{"chkViewOtherUser", "1"}}, desk, QStringLiteral("Сидоров"));
        item = addGoods(*admin, QStringLiteral("Товар"));
        lot = supplyHundred(s(), seller.id, item);
    }

    Session &s() { return *seller.session; }

    // Documents whose kept sums differ from their positions and payments.
    std::vector<qint64> adrift()
    {
        std::vector<qint64> ids;
        for (const Row &r : admin->select(
                 {"SELECT D.FID FROM TDOCUMTITLES D WHERE D.FSUMM IS DISTINCT FROM",
                  " (SELECT SUM(C.FSUMM) FROM TDOCUMCONTENT C WHERE C.FDOCID = D.FID)",
                  "OR D.FRECEIVED IS DISTINCT FROM",
                  " (SELECT SUM(P.FSUMM) FROM TPAYMENTS P WHERE P.FDOCID = D.FID AND P.FREMOVED = 0)"}))
            ids.push_back(r.value("FID").toInt64());
        return ids;
    }

    // The journal's sums of a document (deleted ones included), and none adrift.
    void expectSums(qint64 doc, Sum summ, Sum received)
    {
        Row row;
        for (const Row &r : titles(s(), QDate::currentDate(), QDate::currentDate(), 0, 0, seller.id, 1))
            if (r.value("VID").toInt64() == doc)
                row = r;
        ASSERT_FALSE(row.isEmpty()) << "document " << doc << " is not in the journal";
        const auto text = [](Sum m) { return m ? m->toString(4) : QStringLiteral("null"); };
        const auto read = [](const velmar::db::Value &v) { return v.isNull() ? Sum() : Sum(v.toMoney()); };
        EXPECT_EQ(text(read(row.value("VSUMM"))), text(summ));
        EXPECT_EQ(text(read(row.value("VRECEIVED"))), text(received));
        EXPECT_EQ(adrift(), std::vector<qint64>());
    }

    qint64 creditSale()
    {
        const qint64 d = newDoc(s(), 1, seller.id);
        editTitle(s(), 4, d, QDate::currentDate(), 0, QString(), 0, 3);
        return d;
    }

    User seller;
    User cashier;
    int item = 0;
    qint64 lot = 0;
};

// One credit sale through its whole life, the sums checked after each step.
TEST_F(KeptSums, FollowEveryChangeOfPositionsAndPayments)
{
    const qint64 doc = creditSale();
    qint64 first = 0, second = 0, cardPayment = 0;
    const struct {
        const char *step;
        std::function<void()> change;
        Sum summ;
        Sum received;
    } steps[] = {
        {"new and empty", [] {}, {}, {}},
        {"a position",
         [&] { first = addPosition(s(), doc, 1, item, 2, M("10"), M("0"), M("15"), lot); },
         M("30"),
         {}},
        {"another",
         [&] { second = addPosition(s(), doc, 1, item, 1, M("10"), M("0"), M("15.555"), lot); },
         M("45.555"),
         {}},
        {"more of the first",
         [&] { changePosition(s(), first, doc, item, 3, M("10"), M("0"), M("15"), lot); },
         M("60.555"),
         {}},
        {"a discount on it",
         [&] { changePosition(s(), first, doc, item, 3, M("10"), M("3"), M("12"), lot); },
         M("51.555"),
         {}},
        {"the other removed", [&] { removePosition(s(), second, doc); }, M("36"), {}},
        {"deleted", [&] { editTitle(s(), 3, doc, QDate::currentDate(), 0, QString(), 1, -1); }, M("36"), {}},
        {"restored", [&] { editTitle(s(), 3, doc, QDate::currentDate(), 0, QString(), 0, -1); }, M("36"), {}},
        {"executed on credit", [&] { execDoc(s(), doc, buyer, seller.id); }, M("36"), {}},
        {"paid by card",
         [&] { cardPayment = addPayment(s(), 1, doc, QDate::currentDate(), M("20"), QString(), seller.id); },
         M("36"), M("20")},
        {"paid in cash",
         [&] { addPayment(s(), 0, doc, QDate::currentDate(), M("16"), QString(), seller.id); }, M("36"),
         M("36")},
        {"card payment removed", [&] { removePayment(s(), cardPayment, doc, M("20"), seller.id); }, M("36"),
         M("16")},
        {"money given back",
         [&] { addPayment(s(), 0, doc, QDate::currentDate(), M("-16"), QString(), seller.id); }, M("36"),
         M("0")},
    };
    for (const auto &st : steps) {
        SCOPED_TRACE(st.step);
        st.change();
        expectSums(doc, st.summ, st.received);
    }
}

// Execution pays at the counter, a supply counts its purchase value, a
// revaluation keeps its sum while execution rewrites its positions, and packs
// and templates fill a sale.
TEST_F(KeptSums, FollowExecutionAndTheDocumentsFilledForTheUser)
{
    const auto executed = [&](int type, int settlement, double amount, Money purch, Money retail,
                              qint64 from) {
        const qint64 d = newDoc(s(), type, seller.id);
        if (settlement >= 0)
            editTitle(s(), 4, d, QDate::currentDate(), 0, QString(), 0, settlement);
        addPosition(s(), d, type, item, amount, purch, M("0"), retail, from);
        execDoc(s(), d, type == 0 ? supplier : buyer, seller.id);
        return d;
    };
    expectSums(executed(1, 0, 2, M("10"), M("15"), lot), M("30"), M("30"));
    expectSums(executed(2, 1, 1, M("14"), M("15"), 0), M("15"), M("-15")); // given back at the counter
    expectSums(executed(0, -1, 4, M("9.5"), M("15"), 0), M("38"), {});
    expectSums(executed(3, -1, 5, M("15"), M("20"), lot), M("100"), {});

    const qint64 pack = newDoc(s(), 5, seller.id);
    addPosition(s(), pack, 5, item, 2, M("10"), M("0"), M("14"), lots(s(), 1, item).at(0).id);
    execDoc(s(), pack, myOrg, seller.id);
    expectSums(pack, M("28"), {});
    const qint64 withPack = newDoc(s(), 1, seller.id);
    s().exec({"execute procedure PPACK_DELPACK", "(:VIN_PACKID,:VIN_ACT,:VIN_DOCID,:VIN_DOCTYPE)"},
             {{"VIN_PACKID", pack}, {"VIN_ACT", 1}, {"VIN_DOCID", withPack}, {"VIN_DOCTYPE", 1}});
    expectSums(withPack, M("28"), {});

    const qint64 sample = newDoc(s(), 6, seller.id);
    addPosition(s(), sample, 6, item, 3, M("10"), M("0"), M("15"), lot);
    execDoc(s(), sample, myOrg, seller.id);
    const qint64 fromSample = newDoc(s(), 1, seller.id);
    s().exec({"execute procedure PSAMPLE_GETSAMPLE", "(:VIN_SAMPLEID,:VIN_ACT,:VIN_DOCID,:VIN_DOCTYPE)"},
             {{"VIN_SAMPLEID", sample}, {"VIN_ACT", 1}, {"VIN_DOCID", fromSample}, {"VIN_DOCTYPE", 1}});
    ASSERT_EQ(content(s(), fromSample).size(), 1u); // the oldest lot holds them all
    expectSums(fromSample, M("45"), {});
}

// The sums change with the change or not at all: a change rolled back or
// refused leaves them as they were.
TEST_F(KeptSums, GoBackWithAChangeThatDoesNotHappen)
{
    const qint64 doc = creditSale();
    addPosition(s(), doc, 1, item, 1, M("10"), M("0"), M("15"), lot);
    s().begin();
    addPosition(s(), doc, 1, item, 4, M("10"), M("0"), M("15"), lot);
    s().rollback();
    expectSums(doc, M("15"), {});

    // more than the lot holds: execution is refused after the header was locked
    addPosition(s(), doc, 1, item, 500, M("10"), M("0"), M("15"), lot);
    EXPECT_FALSE(reasonOf([&] { execDoc(s(), doc, buyer, seller.id); }).isEmpty());
    expectSums(doc, M("7515"), {});
}

// Two users paying one document at the same time take turns: the second is
// told to try again, and both payments count once it has.
TEST_F(KeptSums, TwoPaymentsOfOneDocumentTakeTurns)
{
    const qint64 doc = creditSale();
    addPosition(s(), doc, 1, item, 2, M("10"), M("0"), M("15"), lot);
    execDoc(s(), doc, buyer, seller.id);

    s().begin();
    addPayment(s(), 1, doc, QDate::currentDate(), M("10"), QString(), seller.id);
    Session &other = *cashier.session;
    const QString reason =
        reasonOf([&] { addPayment(other, 1, doc, QDate::currentDate(), M("5"), QString(), cashier.id); });
    EXPECT_TRUE(reason.contains(QStringLiteral("Повторите позже"))) << reason.toStdString();
    s().commit();
    addPayment(other, 1, doc, QDate::currentDate(), M("5"), QString(), cashier.id);
    expectSums(doc, M("30"), M("15"));
}

} // namespace
