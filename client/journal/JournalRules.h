#pragma once

#include "database/Money.h"
#include "widgets/NumericEdit.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>

// The journal's and the payments' rules, without a widget: what the windows
// show and offer is decided here.
namespace velmar::client::journal {

// ---- Filter methods ---------------------------------------------------------------
enum FilterMethod : int {
    fmNone = 0,
    fmSupplier = 1,
    fmBuyer = 2,
    fmDocumType = 3,
    fmPayState = 4,
    fmUser = 5
};

// The texts of cboMethod in order; the user method only with the right.
QStringList methodTexts(bool viewOtherUser);
// The last method number the list holds.
int lastMethod(bool viewOtherUser);
// A stored method the list does not hold (a user method without the right, a
// number from another version, a negative one) opens the journal unfiltered.
int correctedMethod(int method, bool viewOtherUser);
// The fixed value lists of methods 3 and 4.
QStringList documTypeValues();
QStringList payStateValues();
// "по поставщику -> " …; empty for method 0.
QString methodPhrase(int method);
// "Журнал документов", followed for methods 1-5 by two blanks and the quoted
// phrase with the chosen value's text.
QString journalCaption(int method, const QString &valueText);
// The caption of a journal not filled yet.
inline constexpr char kUnfilledCaption[] = "ЖД";

// The text of a user in the value list of method 5.
QString userItemText(const QString &login, const QString &lastName, const QString &name,
                     const QString &patronimic);

// ---- Money of a document ------------------------------------------------------------
// The money of a sale comes in; that of every other document goes out (a supply
// is paid to the supplier, a return back to the buyer), so its payments are
// negative. 1 in, -1 out.
int moneyDirection(int type);
// What has been paid of a document, counted in its own direction: the sum of
// its payments for a sale, that sum negated for the others.
db::Money paidAmount(int type, std::optional<db::Money> received);
// The document's sum less what has been paid of it; negative when overpaid.
db::Money restToPay(int type, db::Money summ, std::optional<db::Money> received);
// The amount the payment panel proposes: the rest to pay as it is typed into a
// panel of that direction (OK negates the amount of a negative panel).
db::Money proposedAmount(int type, bool positivePanel, db::Money summ, db::Money received);

// ---- Calculated fields of a row ----------------------------------------------------
int documView(int type, int state);
// 0 not ready, 1 not paid, 2 paid (what has been paid covers the sum).
int paymentStatus(int type, std::optional<db::Money> summ, std::optional<db::Money> received);
// The settlement picture: only sales and returns with a settlement have one.
std::optional<int> settlementView(std::optional<int> settlement, int type, std::optional<db::Money> summ,
                                  std::optional<db::Money> received);

// The journal's names of the document types; empty for an unknown code.
QString documTypeName(int type);
// Hint over the type column; nothing (the grid's own hint) for an unknown type.
std::optional<QString> documHint(int type, int state);
// Hint over the settlement column.
QString settlementHint(int settlementView);

// ---- Commands on a row ------------------------------------------------------------
// "Оплатить": executed documents settled on credit, by instalments, or
// non-cash for a user who may take non-cash payments.
bool canPay(int state, std::optional<int> settlement, bool payNoncash);
// Which payment types (cash, card, transfer) a document's settlement offers.
std::array<std::int8_t, 3> offeredPaymentTypes(std::optional<int> settlement, bool giveNonCash);

// ---- Payments -------------------------------------------------------------------------
// The money entry field of the payments and of the cash count: two decimals,
// at most nine characters.
widgets::NumericFormat moneyFieldFormat();
QStringList paymentTypeTexts();
// Picture of a payment row: its type, then in, out or removed.
int paymentView(int type, std::optional<db::Money> summ);
// "1234,50": fixed two decimals, no grouping, the process's separator.
QString fixedMoney(db::Money value);
// "150,5": the amount as plain text, no trailing zeros.
QString plainMoney(db::Money value);
// The comment of a removed payment: its old amount in brackets in front.
QString removedComment(db::Money summ, const QString &comment);
// The dialog's caption for a document (id > 0) of the type or for the cash desk.
QString paymentsCaption(std::int64_t documId, int type, db::Money summ, db::Money received,
                        std::int32_t cashdeskId, const QString &cashdeskName);

} // namespace velmar::client::journal
