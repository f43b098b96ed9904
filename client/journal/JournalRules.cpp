/*
 * Turns the codes and amounts of documents and payments into what the windows show: texts, picture
 * keys, proposed amounts and permitted commands. The filter functions share one table indexed by
 * FilterMethod. The money functions build on moneyDirection and paidAmount, so payment status,
 * rest to pay and captions agree on the sign of a payment. A missing database value arrives as an
 * empty optional, and each function decides whether that means zero or no answer. Nothing is
 * stored here between calls.
 */
#include "client/journal/JournalRules.h"

#include "store/shared/StoreCodes.h"
#include "widgets/NumberFormat.h"

namespace velmar::client::journal {

namespace {

struct MethodRow {
    const char *text;
    const char *phrase;
};

// The row number is the FilterMethod value, so the order must follow the enum. The user method has
// to stay last: without the right the list is just cut one row shorter.
constexpr MethodRow kMethods[] = {
    {"< без ограничений >", ""},
    {"< по поставщику >", "по поставщику -> "},
    {"< по покупателю >", "по покупателю -> "},
    {"< по типу документа >", "по типу документа -> "},
    {"< по статусу оплаты >", "по статусу оплаты -> "},
    {" < по пользователю >", "по пользователю -> "},
};

constexpr const char *kTypeNames[] = {"Поступление ТМЦ", "Реализация товара", "Возврат товара",
                                      "Переоценка ТМЦ",  "Списание ТМЦ",      "Комплектация ТМЦ",
                                      "Шаблон товаров"};

} // namespace

QStringList methodTexts(bool viewOtherUser)
{
    QStringList texts;
    for (int i = 0; i <= lastMethod(viewOtherUser); ++i)
        texts << QString::fromUtf8(kMethods[i].text);
    return texts;
}

int lastMethod(bool viewOtherUser)
{
    return viewOtherUser ? fmUser : fmPayState;
}

// Method 5 without the right exceeds the last method 4 and becomes fmNone; with the right it stays
// 5.
int correctedMethod(int method, bool viewOtherUser)
{
    return method < 0 || method > lastMethod(viewOtherUser) ? fmNone : method;
}

// Position n names the same type as kTypeNames[n]; a new type has to be added at the same place in
// both.
QStringList documTypeValues()
{
    return {QStringLiteral("поступление ТМЦ"),  QStringLiteral("реализация товара"),
            QStringLiteral("возврат товара"),   QStringLiteral("переоценка ТМЦ"),
            QStringLiteral("списание ТМЦ"),     QStringLiteral("комплектация ТМЦ"),
            QStringLiteral("шаблон товаров")};
}

QStringList payStateValues()
{
    return {QStringLiteral("все документы"), QStringLiteral("только Оплаченные"),
            QStringLiteral("только НЕоплаченные")};
}

QString methodPhrase(int method)
{
    // Guards the table index below as well as giving fmNone its empty phrase.
    if (method <= fmNone || method > fmUser)
        return {};
    return QString::fromUtf8(kMethods[method].phrase);
}

// The phrase ends in an arrow and a blank, so the value is appended directly. For a method outside
// 1-5 the value text is ignored.
QString journalCaption(int method, const QString &valueText)
{
    QString caption = QStringLiteral("Журнал документов");
    if (method > fmNone && method <= fmUser)
        caption += QStringLiteral("  \"") + methodPhrase(method) + valueText + QLatin1Char('"');
    return caption;
}

// A missing name or patronymic leaves out its full stop along with the initial. The four texts go
// in through one arg() call, so a "%1" inside a login is not replaced in turn.
QString userItemText(const QString &login, const QString &lastName, const QString &name,
                     const QString &patronimic)
{
    const QString nameInitial = name.isEmpty() ? QString() : name.left(1) + QStringLiteral(". ");
    const QString patrInitial = patronimic.isEmpty() ? QString() : patronimic.left(1) + QLatin1Char('.');
    // The name initial carries its own blank, so the initials read "М. П.".
    return QStringLiteral("%1 (%2 %3%4)").arg(login, lastName, nameInitial, patrInitial);
}

// The state must stay within 0-2: type 0 with state 3 would give 3, the key of type 1 in state 0.
int documView(int type, int state)
{
    return type * 3 + state;
}

int moneyDirection(int type)
{
    return type == store::kSale ? 1 : -1;
}

// No payments count as zero. A return with payments of -300 has 300 paid, and a sale with 300
// received also has 300.
db::Money paidAmount(int type, std::optional<db::Money> received)
{
    const db::Money sum = received.value_or(db::Money());
    return moneyDirection(type) > 0 ? sum : -sum;
}

db::Money restToPay(int type, db::Money summ, std::optional<db::Money> received)
{
    return summ - paidAmount(type, received);
}

// The sign flips when the panel's direction is not the document's. A supply of 1000 with -400 paid
// has a rest of 600: the negative panel proposes 600, the positive one -600. A sale of 1000
// overpaid with 1200 has a rest of -200, so the negative panel proposes 200 to give back.
db::Money proposedAmount(int type, bool positivePanel, db::Money summ, db::Money received)
{
    const db::Money rest = restToPay(type, summ, received);
    return (moneyDirection(type) > 0) == positivePanel ? rest : -rest;
}

int paymentStatus(int type, std::optional<db::Money> summ, std::optional<db::Money> received)
{
    // Only when both values are missing is the document not ready; a single missing one counts as
    // zero. A sum of 500 without payments gives 1, a sum of 0 without payments gives 2.
    if (!summ && !received)
        return 0;
    return paidAmount(type, received) >= summ.value_or(db::Money()) ? 2 : 1;
}

std::optional<int> settlementView(std::optional<int> settlement, int type, std::optional<db::Money> summ,
                                  std::optional<db::Money> received)
{
    if (!settlement || (type != store::kSale && type != store::kReturn))
        return std::nullopt;
    // A fully paid return with settlement 2 gives 2 * 3 + 2 = 8, which settlementHint and
    // settlementViewPictures split again by 3.
    return *settlement * 3 + paymentStatus(type, summ, received);
}

QString documTypeName(int type)
{
    if (type < 0 || type >= int(std::size(kTypeNames)))
        return {};
    return QString::fromUtf8(kTypeNames[type]);
}

std::optional<QString> documHint(int type, int state)
{
    const QString name = documTypeName(type);
    // An empty name is how documTypeName reports an unknown code.
    if (name.isEmpty())
        return std::nullopt;
    switch (state) {
    case store::kStateSaved:
        return name + QStringLiteral(" - записан");
    case store::kStateDeleted:
        return name + QStringLiteral(" - удалён");
    case store::kStateExecuted:
        return name + QStringLiteral(" - оформлен");
    default:
        return name;
    }
}

QString settlementHint(int view)
{
    static const char *const status[] = {"Не готов", "Не оплачен", "Оплачен"};
    static const char *const settlement[] = {" (наличные)", " (карта)", " (безнал.)", " (кредит)", " (долг)"};
    // C++ keeps the sign of the dividend in %, so -1 % 3 is -1; adding 3 and reducing again gives
    // 2, a valid index.
    QString hint = QString::fromUtf8(status[((view % 3) + 3) % 3]);
    const int s = view / 3;
    // The sign is tested on view itself because -1 / 3 is 0 and would pick the first settlement.
    if (view >= 0 && s < int(std::size(settlement)))
        hint += QString::fromUtf8(settlement[s]);
    return hint;
}

// The right matters for non-cash only; credit and debt are payable without it, and other
// settlements are refused even for an executed document.
bool canPay(int state, std::optional<int> settlement, bool payNoncash)
{
    if (state != store::kStateExecuted || !settlement)
        return false;
    return (*settlement == store::kNonCash && payNoncash) || *settlement == store::kCredit ||
           *settlement == store::kDebt;
}

// The positions match paymentTypeTexts, 1 for offered and 0 for not. Debt does not offer the
// transfer even with giveNonCash, while non-cash offers nothing else.
std::array<std::int8_t, 3> offeredPaymentTypes(std::optional<int> settlement, bool giveNonCash)
{
    const std::int8_t transfer = giveNonCash ? 1 : 0;
    switch (settlement.value_or(store::kNoSettlement)) {
    case store::kNonCash:
        return {0, 0, transfer};
    case store::kCredit:
        return {1, 1, transfer};
    case store::kDebt:
        return {1, 1, 0};
    default:
        return {0, 0, 0};
    }
}

widgets::NumericFormat moneyFieldFormat()
{
    widgets::NumericFormat f;
    f.decimals = 2;
    f.maxLength = 9;
    return f;
}

QStringList paymentTypeTexts()
{
    return {QStringLiteral("Наличные"), QStringLiteral("Карта"), QStringLiteral("Зачисление")};
}

// A missing sum marks a removed payment, and zero counts as in. Type 1 with -50 gives 1 * 3 + 1 =
// 4.
int paymentView(int type, std::optional<db::Money> summ)
{
    if (!summ)
        return type * 3 + 2;
    return type * 3 + (summ->units() < 0 ? 1 : 0);
}

QString fixedMoney(db::Money value)
{
    return value.toString(2).replace(QLatin1Char('.'), widgets::numberFormat().decimalSeparator);
}

QString plainMoney(db::Money value)
{
    return widgets::formatMoney(value, QString());
}

// An amount of 150.5 with the comment "x" becomes "[150,5] x" where the decimal separator is a
// comma.
QString removedComment(db::Money summ, const QString &comment)
{
    return QLatin1Char('[') + plainMoney(summ) + QStringLiteral("] ") + comment;
}

QString paymentsCaption(std::int64_t documId, int type, db::Money summ, db::Money received,
                        std::int32_t cashdeskId, const QString &cashdeskName)
{
    // Without a document the caption is the cash desk's, by its name or else its number; type and
    // sums are not used.
    if (documId <= 0)
        return QStringLiteral("Касса (") + (cashdeskName.isEmpty() ? QString::number(cashdeskId) : cashdeskName) +
               QLatin1Char(')');
    QString caption = QStringLiteral("Документ №") + QString::number(documId) + QStringLiteral("  |  Сумма: ") +
                      fixedMoney(summ);
    const db::Money paid = paidAmount(type, received);
    // Compared in the document's own direction: a return of 500 with -500 received is paid, with
    // -600 it is overpaid. A partly paid document gets no remark.
    if (paid == summ)
        caption += QStringLiteral("  (Оплачен) ");
    else if (paid > summ)
        caption += QStringLiteral("  (Оплачен/избыток) ");
    return caption;
}

} // namespace velmar::client::journal
