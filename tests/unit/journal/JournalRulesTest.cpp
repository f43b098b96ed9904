/*
 * Tests the journal's rules as plain functions of codes, flags and money, with no window or
 * database. Filter tests cover the offered methods, the correction of a stored choice and the
 * caption text. Row tests follow one chain: a type gives the money direction, direction and sums
 * give a payment status of 0 to 2, and status and settlement give the view number that the hints
 * turn into words. The payment tests check captions, proposed amounts and money texts built on the
 * same sums. Most tests loop over a local table, so a new case is usually a new row.
 */
#include "client/journal/JournalRules.h"

#include <gtest/gtest.h>

using namespace velmar::client::journal;
using velmar::db::Money;

namespace {

// Only for literals that parse: the result is dereferenced without a check.
Money M(const char *text)
{
    return *Money::parse(QString::fromLatin1(text));
}

// Gives UTF-8, so Cyrillic results compare with the narrow literals and print readably on failure.
std::string str(const QString &s)
{
    return s.toStdString();
}

TEST(JournalFilter, MethodListCorrectionAndCaption)
{
    // The user method is the sixth, with a leading blank, and only with the right.
    EXPECT_EQ(methodTexts(true).size(), 6);
    EXPECT_EQ(methodTexts(true).last(), QStringLiteral(" < по пользователю >"));
    EXPECT_EQ(methodTexts(false).size(), 5);
    EXPECT_EQ(methodTexts(false).last(), QStringLiteral("< по статусу оплаты >"));

    // The stored method is an index from 0. Index 5, by user, falls back to 0 without the right,
    // while 4 needs no right. Values outside the list, here -1 and 6, also open as 0.
    struct Case {
        int stored;
        bool right;
        int opened;
    } cases[] = {
        {5, false, 0}, {5, true, 5}, {4, false, 4}, {6, true, 0}, {-1, true, 0}, {0, false, 0}, {3, true, 3},
    };
    for (const Case &c : cases)
        EXPECT_EQ(correctedMethod(c.stored, c.right), c.opened) << c.stored << " right " << c.right;

    // Method 0 gives the bare title and ignores the value. The others add two blanks and a quoted
    // phrase that ends with the value.
    struct Caption {
        int method;
        const char *value;
        const char *caption;
    } captions[] = {
        {0, "что угодно", "Журнал документов"},
        {1, "Альфа", "Журнал документов  \"по поставщику -> Альфа\""},
        {2, "Иванов", "Журнал документов  \"по покупателю -> Иванов\""},
        {3, "возврат товара", "Журнал документов  \"по типу документа -> возврат товара\""},
        {4, "только НЕоплаченные", "Журнал документов  \"по статусу оплаты -> только НЕоплаченные\""},
        {5, "все пользователи", "Журнал документов  \"по пользователю -> все пользователи\""},
        // a stored value matching no item: the phrase with an empty value
        {1, "", "Журнал документов  \"по поставщику -> \""},
    };
    for (const Caption &c : captions)
        EXPECT_EQ(str(journalCaption(c.method, QString::fromUtf8(c.value))), c.caption);

    // Value positions are the codes the procedure filters on.
    EXPECT_EQ(documTypeValues().at(2), QStringLiteral("возврат товара"));
    // Seven entries match the document types 0 to 6 that documHint names.
    EXPECT_EQ(documTypeValues().size(), 7);
    // The whole list is compared, so a change of order fails too: 1 must stay paid and 2 unpaid.
    EXPECT_EQ(payStateValues(), QStringList({QStringLiteral("все документы"), QStringLiteral("только Оплаченные"),
                                             QStringLiteral("только НЕоплаченные")}));
}

TEST(JournalFilter, UserItemText)
{
    // Given names shrink to initials. The blank after the surname stays even when no initials
    // follow, hence "Админов )".
    EXPECT_EQ(str(userItemText("ivanova", "Иванова", "Мария", "Петровна")), "ivanova (Иванова М. П.)");
    EXPECT_EQ(str(userItemText("ADMIN", "Админов", "", "")), "ADMIN (Админов )");
    EXPECT_EQ(str(userItemText("S", "Петров", "Олег", "")), "S (Петров О. )");
}

TEST(JournalRow, CalculatedFields)
{
    // Three views for each type: type * 3 + state, so type 1 in state 2 gives 1 * 3 + 2 = 5.
    EXPECT_EQ(documView(0, 0), 0);
    EXPECT_EQ(documView(1, 2), 5);
    EXPECT_EQ(documView(6, 1), 19);

    // The settlement view is settlement * 3 + payment status. With sum and payments both missing
    // the status is 0, so settlement 3 gives 9; one kopeck short is status 1 and gives 10.
    const std::optional<Money> none;
    EXPECT_EQ(settlementView(3, 1, none, none), 9);       // a credit sale with nothing in it: not ready
    EXPECT_EQ(settlementView(3, 2, none, none), 9);       // nor a return
    EXPECT_EQ(paymentStatus(1, none, M("5")), 2);         // a sum read as 0 is covered
    EXPECT_EQ(settlementView(3, 1, M("150"), M("149.99")), 10); // a kopeck short
}

// A sale's money comes in; every other document's goes out and its payments are
// negative. Each document is paid when what went its own way covers its sum.
TEST(JournalRow, EveryTypeAndSettlementIsPaidByItsDirection)
{
    // Indexed by the type code, so the order must follow the codes 0 to 6.
    const int direction[] = {-1, 1, -1, -1, -1, -1, -1}; // supply, sale, return, revaluation, …
    const std::optional<Money> none;
    // One row serves all types, because amounts are written as seen from the document. The rest is
    // the sum of 100 minus the received amount: 100 - 120.50 = -20.50 when overpaid, and 100 -
    // (-100) = 200 when the money went the wrong way.
    struct Paid {
        const char *name;
        std::optional<Money> received; // in the document's own direction
        int status;
        const char *suffix; // of the payments dialog's caption
        const char *rest;
    } paid[] = {
        {"nothing", none, 1, "", "100"},
        {"part", M("40"), 1, "", "60"},
        {"exactly", M("100"), 2, "  (Оплачен) ", "0"},
        {"over", M("120.50"), 2, "  (Оплачен/избыток) ", "-20.50"},
        {"the wrong way", M("-100"), 1, "", "200"},
    };
    // Every type meets every payment row and six settlement values, which makes 7 * 5 * 6 = 210
    // checks of the settlement view alone.
    for (int type = 0; type <= 6; ++type) {
        EXPECT_EQ(moneyDirection(type), direction[type]) << "type " << type;
        for (const Paid &p : paid) {
            // A copy, so the sign change below does not leak into the table. A supply paid 40 is
            // passed as -40 while its sum stays 100. No payments stay an empty value.
            std::optional<Money> received = p.received;
            if (received && direction[type] < 0)
                received = -*received;
            // The checks share their lines across all rows, so the message has to name the type
            // and the row that failed.
            const std::string what = "type " + std::to_string(type) + ", paid " + p.name;
            EXPECT_EQ(paymentStatus(type, M("100"), received), p.status) << what;
            EXPECT_EQ(restToPay(type, M("100"), received), M(p.rest)) << what;
            // The panel of the document's own direction proposes the rest; the other one its opposite.
            const bool own = direction[type] > 0;
            // proposedAmount takes a plain amount, so no payments become zero here. For a supply
            // with 40 paid the outgoing panel proposes 100 - 40 = 60 and the incoming one -60.
            const Money r = received.value_or(Money());
            EXPECT_EQ(proposedAmount(type, own, M("100"), r), M(p.rest)) << what;
            EXPECT_EQ(proposedAmount(type, !own, M("100"), r), -M(p.rest)) << what;
            // The caption suffix must follow the status of each type's own direction, so an
            // outgoing document paid with -100 also reads as paid.
            EXPECT_EQ(str(paymentsCaption(5, type, M("100"), r, 0, {})),
                      std::string("Документ №5  |  Сумма: 100,00") + p.suffix)
                << what;
            for (int settlement = -1; settlement <= 4; ++settlement) {
                // The loop value -1 stands for a document without a settlement.
                const std::optional<int> s = settlement < 0 ? std::nullopt : std::optional<int>(settlement);
                // Only a sale or a return with a settlement shows its state.
                const std::optional<int> view =
                    s && (type == 1 || type == 2) ? std::optional<int>(*s * 3 + p.status) : std::nullopt;
                // Settlement 3 with exact payment gives 3 * 3 + 2 = 11 for a sale or a return, and
                // no value for a supply.
                EXPECT_EQ(settlementView(s, type, M("100"), received), view) << what << ", settlement " << settlement;
            }
        }
    }
}

TEST(JournalRow, Hints)
{
    EXPECT_EQ(documHint(1, 0), QStringLiteral("Реализация товара - записан"));
    EXPECT_EQ(documHint(0, 1), QStringLiteral("Поступление ТМЦ - удалён"));
    EXPECT_EQ(documHint(6, 2), QStringLiteral("Шаблон товаров - оформлен"));
    // A type outside 0 to 6 gives no hint at all, not an empty text.
    EXPECT_FALSE(documHint(7, 0).has_value());
    EXPECT_FALSE(documHint(-1, 0).has_value());

    // The argument is the settlement view, taken apart again: 10 = 3 * 3 + 1 is credit, not paid,
    // and 14 = 4 * 3 + 2 is debt, paid.
    EXPECT_EQ(settlementHint(0), QStringLiteral("Не готов (наличные)"));
    EXPECT_EQ(settlementHint(4), QStringLiteral("Не оплачен (карта)"));
    EXPECT_EQ(settlementHint(8), QStringLiteral("Оплачен (безнал.)"));
    EXPECT_EQ(settlementHint(10), QStringLiteral("Не оплачен (кредит)"));
    EXPECT_EQ(settlementHint(14), QStringLiteral("Оплачен (долг)"));
}

TEST(JournalRow, PayCommandAndOfferedPaymentTypes)
{
    // Paying is offered only in state 2. There, settlements 3 and 4 need no right, settlement 2
    // needs the non-cash right, and 0, 1 or none stay hidden even with it.
    struct Pay {
        int state;
        std::optional<int> settlement;
        bool payNoncash;
        bool visible;
    } pays[] = {
        {2, 3, false, true},  {2, 4, false, true},  {2, 2, true, true},  {2, 2, false, false},
        {2, 0, true, false},  {2, 1, true, false},  {0, 3, true, false}, {1, 4, true, false},
        {2, std::nullopt, true, false},
    };
    for (const Pay &p : pays)
        EXPECT_EQ(canPay(p.state, p.settlement, p.payNoncash), p.visible)
            << "state " << p.state << " settlement " << p.settlement.value_or(-1) << " right " << p.payNoncash;

    using Offer = std::array<std::int8_t, 3>;
    // The offer holds one flag for each payment type. The third follows the right for settlements
    // 2 and 3 but stays 0 for 4 even with the right; 0, 1 and no settlement offer nothing.
    struct Case {
        std::optional<int> settlement;
        bool giveNonCash;
        Offer offer;
    } cases[] = {
        {2, true, {0, 0, 1}},  {2, false, {0, 0, 0}}, {3, true, {1, 1, 1}},  {3, false, {1, 1, 0}},
        {4, true, {1, 1, 0}},  {0, true, {0, 0, 0}},  {1, true, {0, 0, 0}},  {std::nullopt, true, {0, 0, 0}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(offeredPaymentTypes(c.settlement, c.giveNonCash), c.offer)
            << "settlement " << c.settlement.value_or(-1) << " right " << c.giveNonCash;
}

TEST(Payments, CaptionViewAndRemovedComment)
{
    // A document number of 0 selects the cash desk caption, which shows the desk's number when its
    // name is empty. The type is fixed to a sale below, so received amounts are positive.
    struct Case {
        std::int64_t doc;
        const char *summ, *received;
        int desk;
        const char *name;
        const char *caption;
    } cases[] = {
        {42, "150", "150", 0, "", "Документ №42  |  Сумма: 150,00  (Оплачен) "},
        {42, "150", "170", 0, "", "Документ №42  |  Сумма: 150,00  (Оплачен/избыток) "},
        {42, "150", "149.99", 0, "", "Документ №42  |  Сумма: 150,00"},
        {7, "1234.5", "0", 0, "", "Документ №7  |  Сумма: 1234,50"},
        {0, "0", "0", 3, "Главная", "Касса (Главная)"},
        {0, "0", "0", 3, "", "Касса (3)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(str(paymentsCaption(c.doc, 1, M(c.summ), M(c.received), c.desk, QString::fromUtf8(c.name))),
                  c.caption);

    // The results fit type * 3 plus 0 for money in, 1 for money out and 2 for a missing amount: 1
    // * 3 + 1 = 4 and 2 * 3 + 2 = 8. A zero amount counts as money in.
    EXPECT_EQ(paymentView(0, M("10")), 0);
    EXPECT_EQ(paymentView(1, M("-10")), 4);
    EXPECT_EQ(paymentView(2, std::nullopt), 8);
    EXPECT_EQ(paymentView(0, M("0")), 0);

    // The bracketed amount drops trailing zeros, and the blank after the bracket stays when the
    // comment is empty.
    EXPECT_EQ(str(removedComment(M("150.50"), "картой")), "[150,5] картой");
    EXPECT_EQ(str(removedComment(M("-20"), "")), "[-20] ");
    // Unlike the bracketed form this one has two decimals, with no thousands separator;
    // 1234567.895 rounds up to 1234567,90.
    EXPECT_EQ(str(fixedMoney(M("-20"))), "-20,00");
    EXPECT_EQ(str(fixedMoney(M("1234567.895"))), "1234567,90");
}

} // namespace
