#pragma once

#include <QList>
#include <QStringList>

namespace velmar::store {

// The calls the programs send to the Store database.
enum class Call {
    // Sign-in and the session
    UserState,
    GetUser,
    SystemVersion,
    ServerVersion,
    GetConfig,
    // Units of measure and warranty terms
    Units,
    Warranty,
    EditUnits,
    EditWarranty,
    // Counterparties
    Persons,
    PersonsForRequisites,
    PersonParam,
    EditPerson,
    // Documents
    NewDoc,
    EditTitle,
    ChangeState,
    ExecDoc,
    Contract,
    // The catalogue
    Groups,
    EditGroup,
    Goods,
    GoodsParam,
    EditGoods,
    // Document content
    Content,
    Retail,
    EditContent,
    GoodsWithLots, // a scanned code's find with the found items' lots (Retail's rows)
    GetPack,
    DelPack,
    ListSample,
    ApplySample,
    // The journal, payments and the cash desk
    Titles,
    JournalUsers,
    JournalSale,
    Payments,
    EditPayment,
    CashGet,
    CashEdit,
    // Reports
    ReportPriceList,
    ReportRemains,
    ReportSale,
    ReportNeed,
    ReportMove,
    ReportCashdesk,
    ReportUsers,
    // The administration tool
    UserList,
    UserRow,
    EditUser,
    DeleteUser,
    EditConfig,
    Cashdesks,
    EditCashdesk,
    FirstFillOwnOrganisation,
    FirstFillBuyers,
};

// The call's text, line by line exactly as the programs send it (spacing
// included: the contract test runs these very texts against a shop).
const QStringList &callText(Call call);
// Its name in the list above ("GetUser").
const char *callName(Call call);
// Every call, in the order above.
const QList<Call> &allCalls();

} // namespace velmar::store
