// Every call the three programs send to the Store database, as they send it,
// against the demo shop (velmar-storedb create + seed demo): each one runs for
// the account that sends it and gives the columns its caller reads.
#include "database/Database.h"
#include "database/Errors.h"
#include "database/Money.h"
#include "database/Query.h"
#include "database/Transaction.h"
#include "database/Value.h"
#include "store/shared/StoreTexts.h"
#include "store/tool/Seeds.h"
#include "tests/support/StoreDatabase.h"
#include "tests/support/TestServer.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace velmar;
using db::Money;
using db::Value;
using Params = std::vector<std::pair<QString, Value>>;

// The account a case runs under. It is also the key into the fixture's connections, so a new value
// needs a connection opened in prepare(), or the lookup in the test throws.
enum class Caller { Admin, Seller, Sysdba };
enum class Tx { Read, Write, Snapshot };

// Turns the kind into transaction parameters. Read and Write differ only by the final "read";
// Snapshot uses "concurrency", which keeps one stable view of the data for the whole transaction.
// All three use "nowait", so a lock conflict is raised at once instead of blocking the run.
QStringList txParams(Tx tx)
{
    switch (tx) {
    case Tx::Read:
        return {QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait"),
                QStringLiteral("read")};
    case Tx::Write:
        return {QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")};
    case Tx::Snapshot:
        return {QStringLiteral("concurrency"), QStringLiteral("nowait"), QStringLiteral("read")};
    }
    // Reached only by a value outside the three enumerators. The switch has no default, which lets
    // the compiler warn when an enumerator is added without a case.
    return {};
}

// What the demo shop holds, looked up once.
struct Demo {
    // The first day is 89 days before today, so the period is 90 days with both ends counted. The
    // journal and report cases use these as their bounds.
    QDate today, first; // the demo's three months
    int admin = 0, seller = 0, adminDesk = 0, sellerDesk = 0;
    int myOrg = 0, supplier = 0, buyer = 0;
    int group = 0; // a group of goods without subgroups
    // Sent back unchanged by the delete-or-restore case, which has to fill the name input too.
    QString groupName;
    int parentGroup = 0; // a group with subgroups
    int otherGroup = 0;  // a top group the first one may move into
    // The lot and its two prices below belong to these goods, so a sale position can be built from
    // them without a mismatch.
    int goods = 0;       // goods with a lot of 5 or more
    qint64 lot = 0;
    Money lotPurch, lotRetail;
    // The barcode and article are whole values, while the name is cut to its first 12 characters
    // for the search by part of a name.
    QString barcode, article, name;
    int goods2 = 0, goods3 = 0; // two more, for the pack and the template
    int service = 0;
    // The spare unit and warranty term are ones that no goods refer to, so they can be deleted;
    // the other two are those of the main goods card.
    int unit = 0, spareUnit = 0, warranty = 0, spareWarranty = 0;
    qint64 savedSale = 0; // SELLER's sale put aside today
    // The position fields down to the retail price come from one row of the saved sale, so the
    // change case sends back a consistent position.
    qint64 salePos = 0;
    int salePosGoods = 0;
    qint64 salePosLot = 0;
    Money salePosPurch, salePosDiff, salePosRetail;
    qint64 savedSupply = 0;  // ADMIN's supply being entered
    qint64 deletedSale = 0;  // SELLER's, deleted from the journal
    qint64 executedSale = 0; // SELLER's executed sale
    // Always set when the executed sale is found, because the lookup skips sales without a person;
    // the contract cases need it.
    int executedSaleBuyer = 0;
    qint64 creditSale = 0; // ADMIN's sale on credit with payments
    qint64 creditPayment = 0;
    int creditPaymentType = 0;
    Money creditPaymentSumm;
    qint64 pack = 0, sample = 0; // documents of the pack and the template made here
    // An account made just for the administration cases that change or delete a user, so they do
    // not touch ADMIN or SELLER.
    int spareUser = 0;
};

// The case's transaction: preparatory calls run in it before the call.
struct Ctx {
    // These are references only. The test body builds the context on its stack, so an input
    // function may use it while it runs but must not keep it.
    const Demo &d;
    db::Database &db;
    db::Transaction &tr;

    // Runs a procedure in the case's own transaction and returns one named output. What it creates
    // is visible to the call under test and disappears with the same rollback. A database error
    // here is caught by the test and reported like a failure of the call itself.
    Value prepare(const QStringList &sql, const Params &params, const QString &output)
    {
        db::Query q(db, tr);
        q.setSql(sql);
        for (const auto &[name, value] : params)
            q.setParam(name, value);
        q.execute();
        return q.value(output);
    }
};

// One row of the table in cases(): which account sends which text in which transaction, how its
// inputs are built, and what must come back. The same rows drive the parameterised test and the
// coverage test.
struct ContractCase {
    // The arguments follow the order of a table row. The rows flag comes before the new ids, so a
    // procedure that returns an id must write out false first. Passing {} for the inputs leaves an
    // empty function, which the test treats as no parameters.
    ContractCase(const char *caseName, Caller who, Tx kind, QStringList text, std::function<Params(Ctx &)> inputs,
                 QStringList read, bool hasRows = false, QStringList ids = {})
        : name(caseName), caller(who), tx(kind), sql(std::move(text)), params(std::move(inputs)),
          columns(std::move(read)), rows(hasRows), newIds(std::move(ids))
    {
    }

    // Only the pointer is kept, so the string must outlive the case; the rows use literals. It
    // also becomes the last part of the test's name, so two rows must not share one.
    const char *name;
    Caller caller;
    Tx tx;
    QStringList sql;
    // A function and not a ready list, because the table is built when the tests are registered,
    // before the demo shop exists. The ids in Demo are read only when the case runs.
    std::function<Params(Ctx &)> params;
    QStringList columns; // what the caller reads: result columns or output parameters
    // Left false for selects that may rightly come back empty, such as Report_Need and the two
    // JournalSale cases. The test does not look at it for procedures.
    bool rows;           // a select the demo data must answer with rows
    QStringList newIds;  // outputs the caller takes as success when above 0
};

// GoogleTest finds this function by its name and argument type and uses it to print the parameter;
// without it a failure would show the raw bytes of the case.
void PrintTo(const ContractCase &c, std::ostream *os)
{
    *os << c.name;
}

// ---- the calls, in the programs' own words ----------------------------------------------------

QStringList text(store::Call call)
{
    return store::callText(call);
}


// The texts come from the shared store code, so a changed call is tested in its new form without
// an edit here. These constants are initialised in file order before main and cases() copies them
// during registration, so they must stay above the INSTANTIATE line at the end.
const QStringList kGetUser = store::callText(store::Call::GetUser);
const QStringList kGetConfig = store::callText(store::Call::GetConfig);
const QStringList kPersons = store::callText(store::Call::Persons);
const QStringList kPersonParam = store::callText(store::Call::PersonParam);
const QStringList kEditPerson = store::callText(store::Call::EditPerson);
const QStringList kNewDoc = store::callText(store::Call::NewDoc);
const QStringList kEditTitle = store::callText(store::Call::EditTitle);
const QStringList kChangeState = store::callText(store::Call::ChangeState);
const QStringList kExecDoc = store::callText(store::Call::ExecDoc);
const QStringList kGroups = store::callText(store::Call::Groups);
const QStringList kGoods = store::callText(store::Call::Goods);
const QStringList kEditGroup = store::callText(store::Call::EditGroup);
const QStringList kGoodsParam = store::callText(store::Call::GoodsParam);
const QStringList kEditGoods = store::callText(store::Call::EditGoods);
const QStringList kContent = store::callText(store::Call::Content);
const QStringList kRetail = store::callText(store::Call::Retail);
const QStringList kEditContent = store::callText(store::Call::EditContent);
const QStringList kGetPack = store::callText(store::Call::GetPack);
const QStringList kDelPack = store::callText(store::Call::DelPack);
const QStringList kListSample = store::callText(store::Call::ListSample);
const QStringList kApplySample = store::callText(store::Call::ApplySample);
const QStringList kContract = store::callText(store::Call::Contract);
const QStringList kTitles = store::callText(store::Call::Titles);
const QStringList kJournalSale = store::callText(store::Call::JournalSale);
const QStringList kPayments = store::callText(store::Call::Payments);
const QStringList kEditPayment = store::callText(store::Call::EditPayment);
const QStringList kCashGet = store::callText(store::Call::CashGet);
const QStringList kCashEdit = store::callText(store::Call::CashEdit);
const QStringList kEditUnits = store::callText(store::Call::EditUnits);
const QStringList kEditWarranty = store::callText(store::Call::EditWarranty);
const QStringList kEditUser = store::callText(store::Call::EditUser);
const QStringList kDeleteUser = store::callText(store::Call::DeleteUser);
const QStringList kEditConfig = store::callText(store::Call::EditConfig);
const QStringList kEditCashdesk = store::callText(store::Call::EditCashdesk);

// The lists from here to kWardenUserRow hold the result names that the callers read. The test asks
// whether each name is among the returned ones, with case respected, so extra columns do no harm
// and order does not matter, but a renamed column fails.
const QStringList kUserRow{QStringLiteral("VID"),       QStringLiteral("VNAME"),
                           QStringLiteral("VLASTNAME"), QStringLiteral("VPATRONIMIC"),
                           QStringLiteral("VCASHDESK"), QStringLiteral("VCASHDESKNAME")};
const QStringList kConfigRow{QStringLiteral("VNAME"), QStringLiteral("VVALUE")};
const QStringList kPersonRow{QStringLiteral("VID"), QStringLiteral("VTYPE"), QStringLiteral("VSHORTNAME"),
                             QStringLiteral("VACTUALADDR"), QStringLiteral("VPHONE")};
const QStringList kPersonParamRow{
    QStringLiteral("VSHORTNAME"), QStringLiteral("VFULLNAME"), QStringLiteral("VACTUALADDR"),
    QStringLiteral("VPHONE"),     QStringLiteral("VEMAIL"),    QStringLiteral("VLEGALADDR"),
    QStringLiteral("VBOSSNAME"),  QStringLiteral("VBOSSPOS"),  QStringLiteral("VBOSSFACE"),
    QStringLiteral("VBOSSBASIS"), QStringLiteral("VBANKNAME"), QStringLiteral("VBANKBIK"),
    QStringLiteral("VBANKRAS"),   QStringLiteral("VBANKCOR"),  QStringLiteral("VINN"),
    QStringLiteral("VKPP"),       QStringLiteral("VOKPO"),     QStringLiteral("VOGRN")};
const QStringList kGroupRow{QStringLiteral("VID"), QStringLiteral("VGROUPNAME"), QStringLiteral("VHAVECHILD"),
                            QStringLiteral("VSTATE")};
// Also the base for the two GoodsWithLots cases, which append four lot columns to it.
const QStringList kGoodsRow{
    QStringLiteral("VID"),        QStringLiteral("VTYPE"),     QStringLiteral("VSTATE"),
    QStringLiteral("VGOODSNAME"), QStringLiteral("VBARCODE"),  QStringLiteral("VCOMMENT"),
    QStringLiteral("VUNIT"),      QStringLiteral("VWARRANTY"), QStringLiteral("VAMOUNT"),
    QStringLiteral("VPRICE"),     QStringLiteral("VPRINT"),    QStringLiteral("VARTICLE"),
    QStringLiteral("VPACKID")};
const QStringList kGoodsParamRow{QStringLiteral("VGOODSNAME"), QStringLiteral("VBARCODE"),
                                 QStringLiteral("VUNIT"),      QStringLiteral("VWARRANTY"),
                                 QStringLiteral("VPRINT"),     QStringLiteral("VARTICLE"),
                                 QStringLiteral("VCOMMENT")};
const QStringList kContentRow{
    QStringLiteral("VID"),       QStringLiteral("VGOODSID"),   QStringLiteral("VTYPE"),
    QStringLiteral("VSTATE"),    QStringLiteral("VGOODSNAME"), QStringLiteral("VBARCODE"),
    QStringLiteral("VARTICLE"),  QStringLiteral("VCOMMENT"),   QStringLiteral("VUNIT"),
    QStringLiteral("VWARRANTY"), QStringLiteral("VAMOUNT"),    QStringLiteral("VPURCH"),
    QStringLiteral("VDIFF"),     QStringLiteral("VRETAIL"),    QStringLiteral("VSTOREID")};
const QStringList kLotRow{QStringLiteral("VID"), QStringLiteral("VAMOUNT"), QStringLiteral("VPURCH"),
                          QStringLiteral("VRETAIL")};
// Shared by the pack and the template list, which must both answer with these columns.
const QStringList kViewerRow{QStringLiteral("VGOODSID"), QStringLiteral("VGOODSNAME"),
                             QStringLiteral("VAMOUNT"), QStringLiteral("VRETAIL"), QStringLiteral("VPERSON")};
const QStringList kJournalRow{
    QStringLiteral("VID"),       QStringLiteral("VTYPE"),    QStringLiteral("VSTATE"),
    QStringLiteral("VDATE"),     QStringLiteral("VTIME"),    QStringLiteral("VPERSONID"),
    QStringLiteral("VPERSON"),   QStringLiteral("VUSER"),    QStringLiteral("VSUMM"),
    QStringLiteral("VRECEIVED"), QStringLiteral("VCOMMENT"), QStringLiteral("VSETTLEMENT")};
const QStringList kJournalSaleRow{QStringLiteral("VGOODSID"),   QStringLiteral("VDOCID"),
                                  QStringLiteral("VGOODSNAME"), QStringLiteral("VAMOUNT"),
                                  QStringLiteral("VUSER"),      QStringLiteral("VRETAIL")};
const QStringList kPaymentRow{QStringLiteral("VID"),   QStringLiteral("VTYPE"),    QStringLiteral("VDATE"),
                              QStringLiteral("VSUMM"), QStringLiteral("VCOMMENT"), QStringLiteral("VUSER")};
const QStringList kCashRow{QStringLiteral("VCALC"), QStringLiteral("VACTUAL"), QStringLiteral("VCOMMENT")};
// These names begin with F and not V: they are the ones the UserRow text returns, while the rows
// above are named after procedure outputs.
const QStringList kWardenUserRow{
    QStringLiteral("FLASTNAME"), QStringLiteral("FNAME"),    QStringLiteral("FPATRONIMIC"),
    QStringLiteral("FRANK"),     QStringLiteral("FPHONE"),   QStringLiteral("FEMAIL"),
    QStringLiteral("FCOMMENT"),  QStringLiteral("FTYPE"),    QStringLiteral("FLOGIN"),
    QStringLiteral("FSTATE"),    QStringLiteral("FCASHDESK")};

// The eighteen requisites of a counterparty after the id, new type and group.
Params person(Value id, int newType, int group, const QString &shortName, const QString &fullName,
              bool full = true)
{
    // Names and values are parallel arrays of sixteen entries joined by index, so a change in one
    // needs the same change in the other. Entry 12, for example, pairs VIN_INN with "6950123456".
    const char *names[] = {"VIN_ACTUALADDR", "VIN_PHONE",   "VIN_EMAIL",    "VIN_LEGALADDR",
                           "VIN_BOSSNAME",   "VIN_BOSSPOS", "VIN_BOSSFACE", "VIN_BOSSBASIS",
                           "VIN_BANKNAME",   "VIN_BANKBIK", "VIN_BANKRAS",  "VIN_BANKCOR",
                           "VIN_INN",        "VIN_KPP",     "VIN_OKPO",     "VIN_OGRN"};
    const char *values[] = {"г. Тверь, ул. Вагжанова, д. 7",
                            "+7 (4822) 34-12-90",
                            "zakaz@ptica-tver.ru",
                            "170100, г. Тверь, ул. Вагжанова, д. 7",
                            "Голубев Пётр Ильич",
                            "Директор",
                            "Директора Голубева Петра Ильича",
                            "Устава",
                            "ПАО Сбербанк",
                            "042809679",
                            "40702810763000001234",
                            "30101810700000000679",
                            "6950123456",
                            "695001001",
                            "12345678",
                            "1176952001234"};
    // An id of -1 asks for a new counterparty. The new type is -1 or 0 in the creating cases, -1
    // for a change, 1 for a deletion and 0 for a restore. The group is 0 for own organisations, 1
    // for suppliers and 2 for buyers.
    Params p{{QStringLiteral("VIN_ID"), id},
             {QStringLiteral("VIN_NEWTYPE"), newType},
             {QStringLiteral("VIN_GROUP"), group},
             {QStringLiteral("VIN_SHORTNAME"), shortName},
             {QStringLiteral("VIN_FULLNAME"), fullName}};
    // With full switched off the inputs are still added, with null strings as values. Leaving them
    // out would fail the test's comparison between the names given and the names in the text. The
    // values hold Cyrillic and go through fromUtf8, while the names are plain ASCII.
    for (size_t i = 0; i < std::size(names); ++i)
        p.emplace_back(QString::fromLatin1(names[i]), full ? QString::fromUtf8(values[i]) : QString());
    return p;
}

Params goodsCard(int act, Value id, int parent, int type, int state, const QString &name, int unit,
                 const QString &barcode, int warranty, int print, const QString &article,
                 const QString &comment)
{
    // All twelve inputs go with each action, since the text names them all. The cases use act 0 to
    // create, 1 to edit, 2 to hide and 3 to move; fields an action has no value for get 0, a
    // negative number or an empty string.
    return {{QStringLiteral("VIN_ACT"), act},           {QStringLiteral("VIN_ID"), id},
            {QStringLiteral("VIN_IDPARENT"), parent},   {QStringLiteral("VIN_TYPE"), type},
            {QStringLiteral("VIN_STATE"), state},       {QStringLiteral("VIN_GOODSNAME"), name},
            {QStringLiteral("VIN_UNIT"), unit},         {QStringLiteral("VIN_BARCODE"), barcode},
            {QStringLiteral("VIN_WARRANTY"), warranty}, {QStringLiteral("VIN_PRINT"), print},
            {QStringLiteral("VIN_ARTICLE"), article},   {QStringLiteral("VIN_COMMENT"), comment}};
}

Params position(qint64 id, qint64 doc, int docType, int goods, double amount, Money purch, Money diff,
                Money retail, qint64 store)
{
    // VIN_DOCTYPE has two jobs. From 0 up it is the type of the document a new position goes into,
    // with id -1; the cases send -1 to change an existing position and -2 to remove it.
    return {{QStringLiteral("VIN_ID"), id},           {QStringLiteral("VIN_DOCID"), doc},
            {QStringLiteral("VIN_DOCTYPE"), docType}, {QStringLiteral("VIN_GOODSID"), goods},
            {QStringLiteral("VIN_AMOUNT"), amount},   {QStringLiteral("VIN_PURCH"), purch},
            {QStringLiteral("VIN_DIFF"), diff},       {QStringLiteral("VIN_RETAIL"), retail},
            {QStringLiteral("VIN_STOREID"), store}};
}

Params title(int act, qint64 doc, const QDate &date, int person, const QString &comment, int state,
             int settlement)
{
    // The act tells which part of the title is meant: the cases use 0 for the person, 1 for the
    // comment, 3 for the state and 4 for the settlement. VIN_SETTLEMENT must stay the last entry,
    // because the ChangeState cases drop it with pop_back().
    return {{QStringLiteral("VIN_ACT"), act},
            {QStringLiteral("VIN_ID"), doc},
            {QStringLiteral("VIN_DATE"), date},
            {QStringLiteral("VIN_PERSON"), person},
            {QStringLiteral("VIN_COMMENT"), comment},
            {QStringLiteral("VIN_STATE"), state},
            {QStringLiteral("VIN_SETTLEMENT"), settlement}};
}

Params journal(const Demo &d, int method, int value, int user, int showDel = 0)
{
    // The period is the demo's 90 days in all journal cases. The method picks the filter and the
    // value is its argument: method 1 takes a supplier's id, 2 a buyer's, 3 a document type, 4
    // paid (1) or unpaid (2), 5 a user's id, and 0 takes none.
    return {{QStringLiteral("VIN_SHOWDEL"), showDel}, {QStringLiteral("VIN_STARTDATE"), d.first},
            {QStringLiteral("VIN_ENDDATE"), d.today}, {QStringLiteral("VIN_METHOD"), method},
            {QStringLiteral("VIN_VALUE"), value},     {QStringLiteral("VIN_USERID"), user}};
}

Params user(int act, int id, const QString &login, const QString &password, int cashdesk,
            bool withDesk = true)
{
    // Act 0 creates, 1 changes and 2 deletes. The type and the personal details are fixed, so the
    // cases vary just the account, the password and the cash desk. The change and delete cases
    // send an empty password.
    Params p{{QStringLiteral("VIN_ACT"), act},
             {QStringLiteral("VIN_USERID"), id},
             {QStringLiteral("VIN_TYPE"), 2},
             {QStringLiteral("VIN_STATE"), 0},
             {QStringLiteral("VIN_LOGIN"), login},
             {QStringLiteral("VIN_PASSWORD"), password},
             {QStringLiteral("VIN_NAME"), QStringLiteral("Ольга")},
             {QStringLiteral("VIN_LASTNAME"), QStringLiteral("Белова")},
             {QStringLiteral("VIN_PATRONIMIC"), QStringLiteral("Игоревна")},
             {QStringLiteral("VIN_RANK"), QStringLiteral("Кладовщик")},
             {QStringLiteral("VIN_PHONE"), QStringLiteral("+7 (920) 111-22-33")},
             {QStringLiteral("VIN_EMAIL"), QStringLiteral("belova@uyutdom-tver.ru")},
             {QStringLiteral("VIN_COMMENT"), QStringLiteral("Склад")}};
    // The delete text does not name a cash desk. Giving one anyway would fail the name comparison
    // in the test, so that case switches it off.
    if (withDesk)
        p.emplace_back(QStringLiteral("VIN_CASHDESK"), cashdesk);
    return p;
}

Params payment(int act, qint64 id, int type, qint64 doc, const QDate &date, Money summ,
               const QString &comment, int userId)
{
    // Act 1 adds a payment and -1 removes one. A document number of 0 means a cash movement that
    // belongs to no document, and a negative sum takes money out of the desk.
    return {{QStringLiteral("VIN_ACT"), act},         {QStringLiteral("VIN_ID"), id},
            {QStringLiteral("VIN_TYPE"), type},       {QStringLiteral("VIN_DOCID"), doc},
            {QStringLiteral("VIN_DATE"), date},       {QStringLiteral("VIN_SUMM"), summ},
            {QStringLiteral("VIN_COMMENT"), comment}, {QStringLiteral("VIN_USER"), userId}};
}

// Used twice: prepare() creates the account under this login, and the administration cases send
// the same login along with its id.
const QString kSpareLogin = QStringLiteral("CONTRACT_SPARE");
const QString kSparePassword = QStringLiteral("spare1");

// Builds the table anew on each call and touches no database, so it can run while tests are being
// registered and again in the coverage test. The input functions are stored here and called later.
std::vector<ContractCase> cases()
{
    using P = Params;
    // Short names keep a row readable: after the case name comes the account (A, S or W), then the
    // transaction kind (R, X or N).
    const auto A = Caller::Admin, S = Caller::Seller, W = Caller::Sysdba;
    const auto R = Tx::Read, X = Tx::Write, N = Tx::Snapshot;
    return {
        // Sign-in and the session (the client).
        {"UserState_Seller", S, R, text(store::Call::UserState),
         [](Ctx &) {
             return P{{"FLOGIN", "SELLER"}};
         },
         {"FSTATE"}, true},
        {"GetUser_Admin", A, R, kGetUser,
         [](Ctx &) {
             return P{{"VIN_LOGIN", "ADMIN"}};
         },
         kUserRow, true},
        {"GetUser_Seller", S, R, kGetUser,
         [](Ctx &) {
             return P{{"VIN_LOGIN", "SELLER"}};
         },
         kUserRow, true},
        {"SystemVersion",
         S,
         R,
         text(store::Call::SystemVersion),
         {},
         {"FVALUE"},
         true},
        {"ServerVersion", S, R, text(store::Call::ServerVersion), {}, {"VVERSION"}, true},
        {"GetConfig_Seller", S, R, kGetConfig,
         [](Ctx &c) {
             // This text spells its input in mixed case. The test turns the given names to upper
             // case before comparing them.
             return P{{"UserID", c.d.seller}};
         },
         kConfigRow, true},
        {"GetConfig_Admin", A, R, kGetConfig,
         [](Ctx &c) {
             return P{{"UserID", c.d.admin}};
         },
         kConfigRow, true},

        // Shared lists and print requisites.
        {"Units", A, R, text(store::Call::Units), {}, {"FID", "FUNITNAME"}, true},
        {"Warranty", S, R, text(store::Call::Warranty), {}, {"FID", "FWARRANTYNAME"}, true},
        {"Requisites_OwnOrganisations",
         A,
         R,
         text(store::Call::PersonsForRequisites),
         [](Ctx &) {
             // Group 0 holds the shop's own organisations; the call reads only their ids, and the
             // next case then reads the full requisites by id.
             return P{{"VIN_SHOWDELETED", 0}, {"VIN_GROUP", 0}};
         },
         {"VID"},
         true},
        {"Requisites_OwnOrganisation", S, R, kPersonParam,
         [](Ctx &c) {
             return P{{"VIN_ID", c.d.myOrg}};
         },
         kPersonParamRow, true},

        // Counterparties.
        {"Persons_Suppliers", A, R, kPersons,
         [](Ctx &) {
             return P{{"VIN_SHOWDELETED", 0}, {"VIN_GROUP", 1}};
         },
         kPersonRow, true},
        {"Persons_BuyersWithDeleted", S, R, kPersons,
         [](Ctx &) {
             // With deleted rows asked for, the answer may include marked buyers; the case expects
             // at least one row of group 2 in either state.
             return P{{"VIN_SHOWDELETED", 1}, {"VIN_GROUP", 2}};
         },
         kPersonRow, true},
        {"Persons_OwnOrganisation", A, R, kPersons,
         [](Ctx &) {
             return P{{"VIN_SHOWDELETED", 0}, {"VIN_GROUP", 0}};
         },
         kPersonRow, true},
        {"PersonParam_Supplier", A, R, kPersonParam,
         [](Ctx &c) {
             return P{{"VIN_ID", c.d.supplier}};
         },
         kPersonParamRow, true},
        {"EditPerson_Create",
         A,
         X,
         kEditPerson,
         [](Ctx &) {
             // Creates a supplier with all requisites filled in. The returned VID must be above 0,
             // since that is how the caller knows that the row was saved.
             return person(-1, -1, 1, "ООО «Птица»", "Общество с ограниченной ответственностью «Птица»");
         },
         {"VID"},
         false,
         {"VID"}},
        {"EditPerson_Change",
         A,
         X,
         kEditPerson,
         [](Ctx &c) { return person(c.d.buyer, -1, 2, "Частное лицо", "Покупатель в розницу"); },
         {}},
        {"EditPerson_Delete",
         A,
         X,
         kEditPerson,
         [](Ctx &c) { return person(c.d.buyer, 1, 2, QString(), QString(), false); },
         {}},
        {"EditPerson_Restore",
         A,
         X,
         kEditPerson,
         [](Ctx &c) { return person(c.d.buyer, 0, 2, QString(), QString(), false); },
         {}},

        // Units and warranty terms.
        {"EditUnits_Create",
         A,
         X,
         kEditUnits,
         [](Ctx &) {
             return P{{"VIN_ID", -1}, {"VIN_NAME", "пог. м"}, {"VIN_ACTION", 1}};
         },
         {"VOUT_ID"},
         false,
         {"VOUT_ID"}},
        {"EditUnits_Change",
         A,
         X,
         kEditUnits,
         [](Ctx &c) {
             // Renames the unit of the main goods card, so this also shows that an entry in use
             // may be renamed, unlike deleted.
             return P{{"VIN_ID", c.d.unit}, {"VIN_NAME", "штука"}, {"VIN_ACTION", 0}};
         },
         {}},
        {"EditUnits_Delete",
         A,
         X,
         kEditUnits,
         [](Ctx &c) {
             // Needs the unit that no goods use, because a unit in use is refused. The name input
             // is still sent although the action is a deletion.
             return P{{"VIN_ID", c.d.spareUnit}, {"VIN_NAME", "New"}, {"VIN_ACTION", -1}};
         },
         {}},
        {"EditWarranty_Create",
         S,
         X,
         kEditWarranty,
         [](Ctx &) {
             // Sent from SELLER's account while the other warranty edits run as ADMIN, so it also
             // proves that the seller may run this procedure.
             return P{{"VIN_ID", -1}, {"VIN_NAME", "5 лет"}, {"VIN_ACTION", 1}};
         },
         {"VOUT_ID"},
         false,
         {"VOUT_ID"}},
        {"EditWarranty_Change",
         A,
         X,
         kEditWarranty,
         [](Ctx &c) {
             return P{{"VIN_ID", c.d.warranty}, {"VIN_NAME", "12 месяцев"}, {"VIN_ACTION", 0}};
         },
         {}},
        {"EditWarranty_Delete",
         A,
         X,
         kEditWarranty,
         [](Ctx &c) {
             return P{{"VIN_ID", c.d.spareWarranty}, {"VIN_NAME", "New"}, {"VIN_ACTION", -1}};
         },
         {}},

        // The catalogue.
        {"Groups_Root", S, R, kGroups,
         [](Ctx &) {
             return P{{"CURRID", 0}, {"SHOWDELETED", 0}};
         },
         kGroupRow, true},
        {"Groups_Children", A, R, kGroups,
         [](Ctx &c) {
             // The parent group is chosen as one that some other group points to, so at least one
             // child row is certain to exist.
             return P{{"CURRID", c.d.parentGroup}, {"SHOWDELETED", 1}};
         },
         kGroupRow, true},
        {"Goods_Group", A, R, kGoods,
         [](Ctx &c) {
             // A VIN_CURRID above 0 is a group id and then the search text stays empty. Rows are
             // certain here, because the group is that of the main goods card.
             return P{
                 {"VIN_SHOWDEL", 0}, {"VIN_CURRID", c.d.group}, {"VIN_AVAILABLE", 0}, {"VIN_FINDTEXT", ""}};
         },
         kGoodsRow, true},
        {"Goods_RootWithPackAndTemplate", A, R, kGoods,
         [](Ctx &) {
             return P{{"VIN_SHOWDEL", 1}, {"VIN_CURRID", 0}, {"VIN_AVAILABLE", 0}, {"VIN_FINDTEXT", ""}};
         },
         kGoodsRow, true},
        {"Goods_GroupAvailable", S, R, kGoods,
         [](Ctx &c) {
             return P{
                 {"VIN_SHOWDEL", 0}, {"VIN_CURRID", c.d.group}, {"VIN_AVAILABLE", 1}, {"VIN_FINDTEXT", ""}};
         },
         kGoodsRow, true},
        {"Goods_FindAutomatic", S, R, kGoods,
         [](Ctx &c) {
             // A negative VIN_CURRID switches from listing a group to searching by VIN_FINDTEXT:
             // -1 lets the call choose the field, -2 is the barcode, -3 the code, -4 the name and
             // -5 the article.
             return P{
                 {"VIN_SHOWDEL", 0}, {"VIN_CURRID", -1}, {"VIN_AVAILABLE", 1}, {"VIN_FINDTEXT", c.d.barcode}};
         },
         kGoodsRow, true},
        {"Goods_FindBarcode", S, R, kGoods,
         [](Ctx &c) {
             return P{
                 {"VIN_SHOWDEL", 0}, {"VIN_CURRID", -2}, {"VIN_AVAILABLE", 1}, {"VIN_FINDTEXT", c.d.barcode}};
         },
         kGoodsRow, true},
        {"Goods_FindCode", A, R, kGoods,
         [](Ctx &c) {
             // The code being searched for is the goods id; it goes as text because the search
             // input is a string in all five modes.
             return P{{"VIN_SHOWDEL", 0},
                      {"VIN_CURRID", -3},
                      {"VIN_AVAILABLE", 0},
                      {"VIN_FINDTEXT", QString::number(c.d.goods)}};
         },
         kGoodsRow, true},
        {"Goods_FindName", A, R, kGoods,
         [](Ctx &c) {
             // The text is only the beginning of the stored name, at most 12 characters, so the
             // search must match part of a name.
             return P{
                 {"VIN_SHOWDEL", 0}, {"VIN_CURRID", -4}, {"VIN_AVAILABLE", 0}, {"VIN_FINDTEXT", c.d.name}};
         },
         kGoodsRow, true},
        {"Goods_FindArticle", A, R, kGoods,
         [](Ctx &c) {
             return P{
                 {"VIN_SHOWDEL", 1}, {"VIN_CURRID", -5}, {"VIN_AVAILABLE", 0}, {"VIN_FINDTEXT", c.d.article}};
         },
         kGoodsRow, true},
        {"EditGroup_Create",
         A,
         X,
         kEditGroup,
         [](Ctx &c) {
             // Act 0 creates, with -1 in place of an id, under a group that already has children.
             // The cases below use act 1 to rename, 2 to delete or restore and 3 to move.
             return P{{"VIN_ACT", 0},
                      {"VIN_ID", -1},
                      {"VIN_IDPARENT", c.d.parentGroup},
                      {"VIN_GROUPNAME", "Новинки"}};
         },
         {"VID"},
         false,
         {"VID"}},
        {"EditGroup_Rename",
         A,
         X,
         kEditGroup,
         [](Ctx &c) {
             return P{{"VIN_ACT", 1}, {"VIN_ID", c.d.group}, {"VIN_IDPARENT", 0}, {"VIN_GROUPNAME", "Крупы"}};
         },
         {}},
        {"EditGroup_DeleteOrRestore",
         A,
         X,
         kEditGroup,
         [](Ctx &c) {
             // One action serves both directions. The group in the demo is not deleted for certain
             // by any check here; the case only requires that the call runs and accepts the
             // unchanged name.
             return P{{"VIN_ACT", 2},
                      {"VIN_ID", c.d.group},
                      {"VIN_IDPARENT", 0},
                      {"VIN_GROUPNAME", c.d.groupName}};
         },
         {}},
        {"EditGroup_Move",
         A,
         X,
         kEditGroup,
         [](Ctx &c) {
             // The target is a top group that is neither the group itself nor its present parent,
             // so this is a real move and cannot put a group inside itself.
             return P{{"VIN_ACT", 3},
                      {"VIN_ID", c.d.group},
                      {"VIN_IDPARENT", c.d.otherGroup},
                      {"VIN_GROUPNAME", "DirName"}};
         },
         {}},
        {"GoodsParam", S, X, kGoodsParam,
         [](Ctx &c) {
             return P{{"VIN_CURRID", c.d.goods}};
         },
         kGoodsParamRow},
        {"EditGoods_CreateGoods",
         A,
         X,
         kEditGoods,
         [](Ctx &c) {
             // Type 0 makes goods. The unit and warranty are those of an existing card, so the
             // references are valid, and the new id must come back above 0.
             return goodsCard(0, -1, c.d.group, 0, 0, "Крупа пшённая «Мистраль» 900 г", c.d.unit,
                              "4601234567893", c.d.warranty, 1, "GR-099", "Новинка");
         },
         {"VID"},
         false,
         {"VID"}},
        {"EditGoods_CreateService",
         A,
         X,
         kEditGoods,
         [](Ctx &c) {
             // Type 2 makes a service. It is sent with an empty barcode, so the procedure has to
             // accept a card without one.
             return goodsCard(0, -1, c.d.group, 2, 0, "Сборка мебели", c.d.unit, "", c.d.warranty, 0,
                              "SRV-09", "");
         },
         {"VID"},
         false,
         {"VID"}},
        {"EditGoods_Edit",
         A,
         X,
         kEditGoods,
         [](Ctx &c) {
             // Because the stored name was cut when it was read, the edit saves its first 12
             // characters plus " (уценка)". The rollback at the end of the case brings the full
             // name back.
             return goodsCard(1, c.d.goods, 0, -1, 0, c.d.name + " (уценка)", c.d.unit, c.d.barcode,
                              c.d.warranty, 1, c.d.article, "Хит продаж");
         },
         {}},
        {"EditGoods_Hide",
         A,
         X,
         kEditGoods,
         [](Ctx &c) {
             // Act 2 hides the goods by sending state 1, which is the opposite of the state 0 that
             // the lookup asked for.
             return goodsCard(2, c.d.goods, 0, 0, 1, c.d.name, c.d.unit, c.d.barcode, c.d.warranty, 1,
                              c.d.article, "");
         },
         {}},
        {"EditGoods_Move",
         A,
         X,
         kEditGoods,
         [](Ctx &c) { return goodsCard(3, c.d.goods, c.d.otherGroup, -2, 0, c.d.name, 0, "", 0, 0, "", ""); },
         {}},

        // Documents and their content.
        {"NewDoc",
         S,
         X,
         kNewDoc,
         [](Ctx &c) {
             // Type 1 is a sale. The caller continues with the number in VNEWID, so a result of 0
             // counts as a failure.
             return P{{"VIN_TYPE", 1}, {"VIN_USER", c.d.seller}};
         },
         {"VNEWID"},
         false,
         {"VNEWID"}},
        {"EditTitle_Person",
         S,
         X,
         kEditTitle,
         [](Ctx &c) { return title(0, c.d.savedSale, c.d.today, c.d.buyer, "", 0, 0); },
         {}},
        {"EditTitle_Comment",
         S,
         X,
         kEditTitle,
         [](Ctx &c) { return title(1, c.d.savedSale, c.d.today, c.d.buyer, "Заберёт завтра", 0, 0); },
         {}},
        {"EditTitle_Settlement",
         S,
         X,
         kEditTitle,
         [](Ctx &c) { return title(4, c.d.savedSale, c.d.today, c.d.buyer, "", 0, 1); },
         {}},
        {"ChangeState_Delete",
         S,
         X,
         kChangeState,
         [](Ctx &c) {
             // The journal's text has no settlement input, so the last entry that title() adds is
             // taken off again. State 1 marks the document as deleted.
             P p = title(3, c.d.savedSale, QDate::currentDate(), 0, "", 1, 0);
             p.pop_back(); // no settlement in the journal's form
             return p;
         },
         {}},
        {"ChangeState_Restore",
         S,
         X,
         kChangeState,
         [](Ctx &c) {
             // The same form in the other direction: a sale in state 1 is sent with state 0, which
             // puts it back among the saved ones.
             P p = title(3, c.d.deletedSale, QDate::currentDate(), 0, "", 0, 0);
             p.pop_back();
             return p;
         },
         {}},
        {"Content_ExecutedSale", S, R, kContent,
         [](Ctx &c) {
             return P{{"VIN_DOCID", c.d.executedSale}};
         },
         kContentRow, true},
        {"Content_SavedSupply", A, R, kContent,
         [](Ctx &c) {
             return P{{"VIN_DOCID", c.d.savedSupply}};
         },
         kContentRow, true},
        {"Retail_Incoming", A, R, kRetail,
         [](Ctx &c) {
             // Lists the lots of the goods for one direction: act 0 for incoming documents, 1 for
             // outgoing and 2 for returns. The goods have a lot of 5 or more, so rows are expected
             // for all three.
             return P{{"VIN_ACT", 0}, {"VIN_GOODSID", c.d.goods}};
         },
         kLotRow, true},
        {"Retail_Outgoing", S, R, kRetail,
         [](Ctx &c) {
             return P{{"VIN_ACT", 1}, {"VIN_GOODSID", c.d.goods}};
         },
         kLotRow, true},
        {"Retail_Service", S, R, kRetail,
         [](Ctx &c) {
             // A service is listed through the same call, which only gives rows if it has an entry
             // in TSTORE; prepare() picks a service that has one.
             return P{{"VIN_ACT", 1}, {"VIN_GOODSID", c.d.service}};
         },
         kLotRow, true},
        {"Retail_Return", S, R, kRetail,
         [](Ctx &c) {
             return P{{"VIN_ACT", 2}, {"VIN_GOODSID", c.d.goods}};
         },
         kLotRow, true},
        {"GoodsWithLots_ScanInSale", S, R, text(store::Call::GoodsWithLots),
         [](Ctx &c) {
             // One call does the work of two when a code is scanned: the first four inputs are
             // those of the goods search and VIN_ACT is that of the lot list. In a sale it looks
             // for available goods by barcode (-2) with outgoing lots (1).
             return P{{"VIN_SHOWDEL", 0},
                      {"VIN_CURRID", -2},
                      {"VIN_AVAILABLE", 1},
                      {"VIN_FINDTEXT", c.d.barcode},
                      {"VIN_ACT", 1}};
         },
         kGoodsRow + QStringList{"VLOTID", "VLOTAMOUNT", "VLOTPURCH", "VLOTRETAIL"}, true},
        {"GoodsWithLots_ScanInSupply", A, R, text(store::Call::GoodsWithLots),
         [](Ctx &c) {
             // In a supply the same text searches by code (-3), does not limit itself to available
             // goods and asks for incoming lots (0).
             return P{{"VIN_SHOWDEL", 0},
                      {"VIN_CURRID", -3},
                      {"VIN_AVAILABLE", 0},
                      {"VIN_FINDTEXT", QString::number(c.d.goods)},
                      {"VIN_ACT", 0}};
         },
         kGoodsRow + QStringList{"VLOTID", "VLOTAMOUNT", "VLOTPURCH", "VLOTRETAIL"}, true},
        {"EditContent_AddToSale",
         S,
         X,
         kEditContent,
         [](Ctx &c) {
             // Sells one unit from a lot that holds at least 5, at the lot's own prices and with a
             // zero difference, so stock cannot be the reason for a refusal.
             return position(-1, c.d.savedSale, 1, c.d.goods, 1, c.d.lotPurch, Money(), c.d.lotRetail,
                             c.d.lot);
         },
         {"VID"},
         false,
         {"VID"}},
        {"EditContent_AddToSupply",
         A,
         X,
         kEditContent,
         [](Ctx &c) {
             // An incoming position has no lot yet, so the lot id is 0. The difference is retail
             // minus purchase, which keeps the three prices consistent, and 1234.567 checks an
             // amount with three decimals.
             return position(-1, c.d.savedSupply, 0, c.d.goods, 1234.567, c.d.lotPurch,
                             c.d.lotRetail - c.d.lotPurch, c.d.lotRetail, 0);
         },
         {"VID"},
         false,
         {"VID"}},
        {"EditContent_Change",
         S,
         X,
         kEditContent,
         [](Ctx &c) {
             // Type -1 changes the position named by its id. Goods, prices and lot are those read
             // from that same position; only the amount is set, to 1.
             return position(c.d.salePos, c.d.savedSale, -1, c.d.salePosGoods, 1, c.d.salePosPurch,
                             c.d.salePosDiff, c.d.salePosRetail, c.d.salePosLot);
         },
         {}},
        {"EditContent_Remove",
         S,
         X,
         kEditContent,
         [](Ctx &c) { return position(c.d.salePos, c.d.savedSale, -2, 0, 0, Money(), Money(), Money(), 0); },
         {}},
        {"ExecDoc_Sale",
         S,
         X,
         kExecDoc,
         [](Ctx &c) {
             // Executes the sale that several other cases need in its saved state. That works in
             // any order of tests because the test rolls its transaction back.
             return P{{"VIN_DOCID", c.d.savedSale}, {"VIN_PERSON", c.d.buyer}, {"VIN_USER", c.d.seller}};
         },
         {}},
        {"ExecDoc_Supply",
         A,
         X,
         kExecDoc,
         [](Ctx &c) {
             // The supplier and user given here accompany ADMIN's own saved supply, just as the
             // seller and a buyer accompany the sale above.
             return P{{"VIN_DOCID", c.d.savedSupply}, {"VIN_PERSON", c.d.supplier}, {"VIN_USER", c.d.admin}};
         },
         {}},

        // Packs and templates.
        {"GetPack", S, R, kGetPack,
         [](Ctx &c) {
             return P{{"VIN_PACKID", c.d.pack}};
         },
         kViewerRow, true},
        {"DelPack_Catalogue",
         A,
         X,
         kDelPack,
         [](Ctx &c) {
             // Act 0 deletes the pack itself, so there is no document: the number is 0 and the
             // type -1. The cast gives the zero the same 64-bit type that real document numbers
             // have.
             return P{
                 {"VIN_PACKID", c.d.pack}, {"VIN_ACT", 0}, {"VIN_DOCID", qint64(0)}, {"VIN_DOCTYPE", -1}};
         },
         {}},
        {"DelPack_IntoSale",
         S,
         X,
         kDelPack,
         [](Ctx &c) {
             // With act 1 the same procedure works on a document: the pack goes into the seller's
             // saved sale, and the type 1 must match that document.
             return P{
                 {"VIN_PACKID", c.d.pack}, {"VIN_ACT", 1}, {"VIN_DOCID", c.d.savedSale}, {"VIN_DOCTYPE", 1}};
         },
         {}},
        {"Sample_List", S, R, kListSample,
         [](Ctx &c) {
             // Listing and applying a template take the same four inputs. Act 0 is sent with the
             // select that lists its goods, act 1 with the text that puts them into the sale.
             return P{{"VIN_SAMPLEID", c.d.sample},
                      {"VIN_ACT", 0},
                      {"VIN_DOCID", c.d.savedSale},
                      {"VIN_DOCTYPE", 1}};
         },
         kViewerRow, true},
        {"Sample_Apply",
         S,
         X,
         kApplySample,
         [](Ctx &c) {
             return P{{"VIN_SAMPLEID", c.d.sample},
                      {"VIN_ACT", 1},
                      {"VIN_DOCID", c.d.savedSale},
                      {"VIN_DOCTYPE", 1}};
         },
         {}},

        // Printing.
        {"Contract_Yearly",
         A,
         X,
         kContract,
         [](Ctx &c) {
             // The buyer is the one stored in the executed sale, so person and document agree.
             // Type 0 asks for a yearly contract and type 1, in the next case, for one tied to the
             // document.
             return P{
                 {"VIN_TYPE", 0}, {"VIN_PERSON", c.d.executedSaleBuyer}, {"VIN_DOCUMID", c.d.executedSale}};
         },
         {"VID", "VDATE"},
         false,
         {"VID"}},
        {"Contract_Document",
         S,
         X,
         kContract,
         [](Ctx &c) {
             return P{
                 {"VIN_TYPE", 1}, {"VIN_PERSON", c.d.executedSaleBuyer}, {"VIN_DOCUMID", c.d.executedSale}};
         },
         {"VID", "VDATE"},
         false,
         {"VID"}},

        // The journal, every filter method.
        {"Titles_NoFilter", S, R, kTitles, [](Ctx &c) { return journal(c.d, 0, 0, c.d.seller); }, kJournalRow,
         true},
        {"Titles_WithDeleted", S, R, kTitles, [](Ctx &c) { return journal(c.d, 0, 0, c.d.seller, 1); },
         kJournalRow, true},
        {"Titles_Supplier", A, R, kTitles, [](Ctx &c) { return journal(c.d, 1, c.d.supplier, c.d.admin); },
         kJournalRow, true},
        {"Titles_Buyer", A, R, kTitles, [](Ctx &c) { return journal(c.d, 2, c.d.buyer, c.d.admin); },
         kJournalRow, true},
        {"Titles_Type", S, R, kTitles, [](Ctx &c) { return journal(c.d, 3, 1, c.d.seller); }, kJournalRow,
         true},
        {"Titles_Paid", A, R, kTitles, [](Ctx &c) { return journal(c.d, 4, 1, c.d.admin); }, kJournalRow,
         true},
        {"Titles_Unpaid", A, R, kTitles, [](Ctx &c) { return journal(c.d, 4, 2, c.d.admin); }, kJournalRow,
         true},
        {"Titles_User", A, R, kTitles, [](Ctx &c) { return journal(c.d, 5, c.d.seller, c.d.admin); },
         kJournalRow, true},
        {"Titles_UserList",
         A,
         R,
         text(store::Call::JournalUsers),
         {},
         {"FID", "FLOGIN", "FLASTNAME", "FNAME", "FPATRONIMIC"},
         true},
        {"JournalSale_AllUsers", A, N, kJournalSale,
         [](Ctx &c) {
             // A user of 0 stands for all users; the next case gives the seller's own id. Neither
             // demands rows, and both run on a snapshot so that the list does not shift while it
             // is read.
             return P{{"VIN_USER", 0}, {"VIN_CASHDESK", c.d.adminDesk}};
         },
         kJournalSaleRow},
        {"JournalSale_OwnSales", S, N, kJournalSale,
         [](Ctx &c) {
             return P{{"VIN_USER", c.d.seller}, {"VIN_CASHDESK", c.d.sellerDesk}};
         },
         kJournalSaleRow},

        // Payments and the cash desk.
        {"Payments_Document", A, R, kPayments,
         [](Ctx &c) {
             return P{{"VIN_DOCID", c.d.creditSale}};
         },
         kPaymentRow, true},
        {"Payments_Cashdesk", S, R, kPayments,
         [](Ctx &) {
             // Document 0 selects the payments that belong to the cash desk and not to a sale.
             return P{{"VIN_DOCID", qint64(0)}};
         },
         kPaymentRow, true},
        {"EditPayment_Add",
         A,
         X,
         kEditPayment,
         [](Ctx &c) {
             // A new payment is sent with id 0. It goes to the sale on credit, which already has
             // at least one payment that has not been removed.
             return payment(1, 0, 0, c.d.creditSale, c.d.today, Money::fromWhole(1500), "Платёж за 3-й месяц",
                            c.d.admin);
         },
         {"VID"},
         false,
         {"VID"}},
        {"EditPayment_CashMovement",
         S,
         X,
         kEditPayment,
         [](Ctx &c) {
             // Taking cash out is an ordinary added payment with document 0 and a sum of minus
             // 2000, sent by the seller.
             return payment(1, 0, 0, 0, c.d.today, -Money::fromWhole(2000), "Инкассация", c.d.seller);
         },
         {"VID"},
         false,
         {"VID"}},
        {"EditPayment_Remove",
         A,
         X,
         kEditPayment,
         [](Ctx &c) {
             // The type and the sum are those read from the payment's own row and the document is
             // the sale it belongs to, so the removal describes the payment exactly as it is
             // stored.
             return payment(-1, c.d.creditPayment, c.d.creditPaymentType, c.d.creditSale, QDate(1899, 12, 30),
                            c.d.creditPaymentSumm, "", c.d.admin);
         },
         {}},
        {"Cashdesk_Get", S, R, kCashGet,
         [](Ctx &c) {
             return P{{"VIN_CASHDESK", c.d.sellerDesk}};
         },
         kCashRow, true},
        {"Cashdesk_Edit",
         S,
         X,
         kCashEdit,
         [](Ctx &c) {
             return P{{"VIN_CASHDESK", c.d.sellerDesk},
                      {"VIN_ACTUAL", Money::fromUnits(52'345'000)},
                      {"VIN_COMMENT", "Пересчёт в конце смены"},
                      {"VIN_USER", c.d.seller}};
         },
         {}},

        // Reports (the client on its snapshot; Ziduvodev's price list).
        {"Report_PriceList",
         A,
         N,
         text(store::Call::ReportPriceList),
         [](Ctx &) {
             // The report cases mostly list no columns, so they check that the text runs under
             // this account, takes these inputs and, where the flag is set, gives rows.
             return P{{"VIN_DIRID", 0}, {"VIN_SHOWDEL", 0}};
         },
         {},
         true},
        {"Report_PriceList_Ziduvodev",
         W,
         N,
         text(store::Call::ReportPriceList),
         [](Ctx &) {
             // The same text and inputs as above, but sent by SYSDBA: a right granted to the
             // shop's accounts says nothing about this one.
             return P{{"VIN_DIRID", 0}, {"VIN_SHOWDEL", 0}};
         },
         {},
         true},
        {"Report_Remains",
         A,
         N,
         text(store::Call::ReportRemains),
         [](Ctx &) {
             return P{{"VIN_DIRID", 0}};
         },
         {},
         true},
        {"Report_SaleGoods",
         A,
         N,
         text(store::Call::ReportSale),
         [](Ctx &c) {
             // Goods type 0 counts goods, here for the seller's sales alone; the next case asks
             // for services, type 2, with user 0 for everyone.
             return P{{"VIN_STARTDATE", c.d.first},
                      {"VIN_ENDDATE", c.d.today},
                      {"VIN_GOODSID", 0},
                      {"VIN_GOODSTYPE", 0},
                      {"VIN_USER", c.d.seller}};
         },
         {},
         true},
        {"Report_SaleServices",
         A,
         N,
         text(store::Call::ReportSale),
         [](Ctx &c) {
             return P{{"VIN_STARTDATE", c.d.first},
                      {"VIN_ENDDATE", c.d.today},
                      {"VIN_GOODSID", 0},
                      {"VIN_GOODSTYPE", 2},
                      {"VIN_USER", 0}};
         },
         {},
         true},
        {"Report_Need",
         A,
         N,
         text(store::Call::ReportNeed),
         [](Ctx &) {
             // No rows are demanded, because whether anything needs to be ordered depends on the
             // stock and sales in the demo.
             return P{{"VIN_SHOWDEL", 0}, {"VIN_INTERVAL", 100}, {"VIN_NEXTPURCH", 1}};
         },
         {}},
        {"Report_Move",
         A,
         N,
         text(store::Call::ReportMove),
         [](Ctx &c) {
             return P{{"VIN_GOODSID", c.d.goods}, {"VIN_STARTDATE", c.d.first}, {"VIN_ENDDATE", c.d.today}};
         },
         {},
         true},
        {"Report_Cashdesk",
         S,
         N,
         text(store::Call::ReportCashdesk),
         [](Ctx &c) {
             return P{
                 {"VIN_CASHDESK", c.d.sellerDesk}, {"VIN_STARTDATE", c.d.first}, {"VIN_ENDDATE", c.d.today}};
         },
         {},
         true},
        {"Report_Users", A, R, text(store::Call::ReportUsers), {}, {"FID", "FLOGIN"}, true},

        // The administration tool, as SYSDBA without a role.
        {"Warden_UserList",
         W,
         R,
         text(store::Call::UserList),
         {},
         {"FID", "FTYPE", "FSTATE", "FLOGIN"},
         true},
        {"Warden_User",
         W,
         R,
         text(store::Call::UserRow),
         [](Ctx &c) {
             return P{{"UserID", c.d.seller}};
         },
         kWardenUserRow,
         true},
        {"Warden_Rights", W, R, kGetConfig,
         [](Ctx &c) {
             // The tool reads the rights with the same text that the client uses at sign-in, so
             // this row differs from GetConfig_Seller only in the account.
             return P{{"UserID", c.d.seller}};
         },
         kConfigRow, true},
        {"Warden_EditUser_Create",
         W,
         X,
         kEditUser,
         [](Ctx &c) { return user(0, 0, "CONTRACT_NEW", "new_pass", c.d.sellerDesk); },
         {"VUSERID"},
         false,
         {"VUSERID"}},
        {"Warden_EditUser_Change",
         W,
         X,
         kEditUser,
         [](Ctx &c) { return user(1, c.d.spareUser, kSpareLogin, "", c.d.adminDesk); },
         {}},
        {"Warden_EditUser_Delete",
         W,
         X,
         kDeleteUser,
         [](Ctx &c) { return user(2, c.d.spareUser, kSpareLogin, "", 0, false); },
         {}},
        {"Warden_EditConfig",
         W,
         X,
         kEditConfig,
         [](Ctx &c) {
             // Writes one named setting for the spare account, so the settings of ADMIN and SELLER
             // stay as they were.
             return P{{"VIN_USERID", c.d.spareUser}, {"VIN_NAME", "btnSale"}, {"VIN_VALUE", "1"}};
         },
         {}},
        {"Warden_Cashdesks",
         W,
         R,
         text(store::Call::Cashdesks),
         {},
         {"FID", "FCASHDESKNAME", "FCOMMENT"},
         true},
        {"Warden_EditCashdesk_Create",
         W,
         X,
         kEditCashdesk,
         [](Ctx &) {
             return P{{"VIN_ACT", 0}, {"VIN_ID", 0}, {"VIN_NAME", "Касса №3"}, {"VIN_COMMENT", "Склад"}};
         },
         {"VID"},
         false,
         {"VID"}},
        {"Warden_EditCashdesk_Change",
         W,
         X,
         kEditCashdesk,
         [](Ctx &c) {
             return P{{"VIN_ACT", 1},
                      {"VIN_ID", c.d.sellerDesk},
                      {"VIN_NAME", "Касса №1"},
                      {"VIN_COMMENT", "Вход"}};
         },
         {}},
        {"Warden_EditCashdesk_Delete",
         W,
         X,
         kEditCashdesk,
         [](Ctx &c) {
             // Makes a cash desk first, in the same transaction, and deletes that one. The demo's
             // desks are assigned to accounts, while a fresh desk has nothing attached to it, and
             // the rollback leaves no trace of either call.
             const Value id = c.prepare(
                 kEditCashdesk,
                 {{"VIN_ACT", 0}, {"VIN_ID", 0}, {"VIN_NAME", "Касса №3"}, {"VIN_COMMENT", ""}}, "VID");
             return P{{"VIN_ACT", 2}, {"VIN_ID", id}, {"VIN_NAME", ""}, {"VIN_COMMENT", ""}};
         },
         {}},
        {"Warden_FirstFill_OwnOrganisation", W, R, text(store::Call::FirstFillOwnOrganisation), {}, {}, true},
        {"Warden_FirstFill_Buyers", W, R, text(store::Call::FirstFillBuyers), {}, {}, true},
        {"Warden_FirstFill_Units", W, R, text(store::Call::Units), {}, {}, true},
        {"Warden_FirstFill_CreateOwnOrganisation",
         W,
         X,
         kEditPerson,
         [](Ctx &) {
             // Group 0 makes an own organisation. With full off the sixteen further requisites go
             // as null strings, so the procedure must accept a counterparty that has just its
             // names.
             P p = person(-1, 0, 0, "Моя организация", "Полное наименование моей организации", false);
             return p;
         },
         {"VID"},
         false,
         {"VID"}},
        {"Warden_FirstFill_CreateBuyer",
         W,
         X,
         kEditPerson,
         [](Ctx &) { return person(-1, 0, 2, "Частное лицо", QString(), false); },
         {"VID"},
         false,
         {"VID"}},
        {"Warden_FirstFill_CreateUnit",
         W,
         X,
         kEditUnits,
         [](Ctx &) {
             return P{{"VIN_ID", -1}, {"VIN_NAME", "шт."}, {"VIN_ACTION", 1}};
         },
         {"VOUT_ID"},
         false,
         {"VOUT_ID"}},
    };
}

// ---- the demo shop, made once ------------------------------------------------------------------

std::vector<Value> firstRow(db::Database &db, const QString &what, const QString &sql,
                            const Params &params = {})
{
    // Each lookup has its own short read transaction, committed before the row is examined, so
    // nothing stays open while prepare() goes on to write.
    db::Transaction tr(db);
    tr.setParams(txParams(Tx::Read));
    tr.start();
    db::Query q(db, tr);
    q.setSql(sql);
    for (const auto &[name, value] : params)
        q.setParam(name, value);
    const db::ResultSet rs = q.fetchAll();
    tr.commit();
    // An empty answer becomes an exception that names what is missing. SetUpTestSuite stores it,
    // and each case then fails with that text instead of running with an id of 0.
    if (rs.rows.empty())
        throw std::runtime_error(("the demo shop has no " + what).toStdString());
    // Returns a copy, since the result set ends with this function. Callers read the values by
    // position, so the order of columns in their SELECT must match the indexes they use.
    return rs.rows.front();
}

Value call(db::Database &db, db::Transaction &tr, const QStringList &sql, const Params &params,
           const QString &output = {})
{
    // Sets the parameters, executes, and hands back one named output, or an empty Value when the
    // caller asks for none. The transaction belongs to the caller and is neither started nor
    // committed here.
    db::Query q(db, tr);
    q.setSql(sql);
    for (const auto &[name, value] : params)
        q.setParam(name, value);
    q.execute();
    return output.isEmpty() ? Value() : q.value(output);
}

// A pack or template document of ADMIN's from one unit of each of two lots,
// executed the way the document window does it. Returns the document number.
qint64 makeDocument(db::Database &db, const Demo &d, int type, const QString &name)
{
    // One write transaction covers all the steps, from the new number to the execution. The commit
    // comes last, so other connections never see a half-filled document.
    db::Transaction tr(db);
    tr.setParams(txParams(Tx::Write));
    tr.start();
    const qint64 doc = call(db, tr, kNewDoc, {{"VIN_TYPE", type}, {"VIN_USER", d.admin}}, "VNEWID").toInt64();
    // Act 1 sets the comment, so the pack's or template's name is stored in the document's comment
    // field.
    call(db, tr, kEditTitle, title(1, doc, d.today, 0, name, 0, -1));
    // The second and third stocked goods are used, so the document does not contain the main goods
    // that most catalogue cases work on.
    for (int goods : {d.goods2, d.goods3}) {
        // The lambda limits the query's life: it is gone before the next procedure runs in this
        // transaction, and only the fetched rows remain.
        const auto lots = [&] {
            db::Query q(db, tr);
            q.setSql(kRetail);
            q.setParam("VIN_ACT", 1);
            q.setParam("VIN_GOODSID", goods);
            return q.fetchAll();
        }();
        if (lots.rows.empty())
            throw std::runtime_error("no lot for the pack's goods");
        const auto &lot = lots.rows.front();
        // Adds one unit of the first lot at that lot's prices. The columns are found by name, so
        // the order in which the lot list returns them does not matter. A position needs the lot's
        // id, which is why the lots are read first.
        call(db, tr, kEditContent,
             position(-1, doc, type, goods, 1, lot[size_t(lots.column("VPURCH"))].toMoney(), Money(),
                      lot[size_t(lots.column("VRETAIL"))].toMoney(),
                      lot[size_t(lots.column("VID"))].toInt64()));
    }
    // Execution requires a person, and the shop's own organisation is given because there is no
    // buyer or supplier in a pack or a template.
    call(db, tr, kExecDoc, {{"VIN_DOCID", doc}, {"VIN_PERSON", d.myOrg}, {"VIN_USER", d.admin}});
    tr.commit();
    return doc;
}

// Runs the cases against one demo shop. Making it is slow work, so the shop, its looked-up values
// and the three connections are shared by the suite, and isolation comes from rolling back each
// case's transaction.
class StoreContract : public ::testing::TestWithParam<ContractCase> {
public:
    // Failures are stored as text and not thrown on. Each case checks that text first and stops
    // there, so the log gives the real cause instead of a series of follow-up errors.
    static void SetUpTestSuite()
    {
        try {
            prepare();
        } catch (const db::DbError &e) {
            // DbError has its own handler because its message() is already a QString; other
            // exceptions give bytes, which are read as UTF-8.
            error() = e.message();
        } catch (const std::exception &e) {
            error() = QString::fromUtf8(e.what());
        }
    }
    // Closes the connections while the program is still fully running. Left in the static map,
    // they would be closed only during static destruction, after main has ended.
    static void TearDownTestSuite() { connections().clear(); }

protected:
    // The shared state sits in function-local statics: each is created on first use, which avoids
    // separate definitions and any dependence on initialisation order.
    static QString &error()
    {
        static QString e;
        return e;
    }
    static Demo &demo()
    {
        static Demo d;
        return d;
    }
    static std::map<Caller, std::unique_ptr<db::Database>> &connections()
    {
        static std::map<Caller, std::unique_ptr<db::Database>> c;
        return c;
    }

private:
    // The order matters: seed the shop, create the spare account, look up the ids as SYSDBA, open
    // the two user connections, then make the pack and the template, which need both the ids and
    // ADMIN's connection.
    static void prepare()
    {
        Demo &d = demo();
        d.today = QDate::currentDate();
        // Going back 89 days gives 90 days when both ends are counted, the period that the journal
        // and report cases ask for.
        d.first = d.today.addDays(-89);
        QString path;
        // The demo's accounts live on the server, shared with other tests seeding
        // at the same moment: a clash there is retried on a new copy.
        for (int attempt = 1;; ++attempt) {
            // Each attempt takes a new database, so nothing half-seeded is carried over. Only a
            // lock conflict is tried again, and the third one is passed on; any other error leaves
            // the loop at once.
            path = test::freshStoreDatabase();
            try {
                // This connection exists only for the seeding and closes at the end of the try
                // block. It asks for UTF8 explicitly, unlike the one opened for the lookups below.
                auto db = test::connectTo(path, test::sysdbaParams(QStringLiteral("UTF8")));
                // Seeding gets the same date that the lookups and cases use, so a run that passes
                // midnight still agrees with itself about the period.
                storedb::seedDemo(*db, d.today);
                break;
            } catch (const db::LockConflictError &) {
                if (attempt == 3)
                    throw;
            }
        }
        test::ShopUser spare;
        spare.login = kSpareLogin;
        spare.password = kSparePassword;
        spare.lastName = QStringLiteral("Запасной");
        d.spareUser = test::createShopUser(path, spare);

        // SYSDBA does the lookups because the shop's own accounts may not be allowed to read the
        // tables directly. The same connection is moved into the map afterwards and serves the
        // Warden cases.
        auto sysdba = test::connectTo(path, test::sysdbaParams());
        db::Database &w = *sysdba;
        // Shortens the lookups below. The first argument is only the wording used in the error
        // when the query finds no row.
        auto v = [&](const char *what, const char *sql, const Params &params = {}) {
            return firstRow(w, QString::fromUtf8(what), QString::fromUtf8(sql), params);
        };
        auto r = v("ADMIN", "SELECT FID, FCASHDESK FROM TUSERS WHERE FLOGIN = 'ADMIN'");
        d.admin = r[0].toInt();
        d.adminDesk = r[1].toInt();
        r = v("SELLER", "SELECT FID, FCASHDESK FROM TUSERS WHERE FLOGIN = 'SELLER'");
        d.seller = r[0].toInt();
        d.sellerDesk = r[1].toInt();
        // Taking the lowest id makes the choice the same on each run; the supplier and the buyer
        // are picked in the same way.
        d.myOrg =
            v("own organisation", "SELECT FIRST 1 FID FROM TPERSON WHERE FGROUP = 0 ORDER BY FID")[0].toInt();
        d.supplier =
            v("supplier", "SELECT FIRST 1 FID FROM TPERSON WHERE FGROUP = 1 ORDER BY FID")[0].toInt();
        d.buyer = v("buyer", "SELECT FIRST 1 FID FROM TPERSON WHERE FGROUP = 2 ORDER BY FID")[0].toInt();

        // Each condition serves a case: a barcode and an article for the searches, a lot of 5 or
        // more for the sale position, and a group without subgroups for the group cases. Type 0
        // with state 0 means ordinary goods that are not hidden.
        const char *stocked =
            "SELECT FIRST 3 G.FID FROM TGOODS G WHERE G.FTYPE = 0 AND G.FSTATE = 0 "
            "AND G.FBARCODE IS NOT NULL AND G.FARTICLE IS NOT NULL "
            "AND G.FGROUPID IS NOT NULL "
            "AND EXISTS (SELECT 1 FROM TSTORE S WHERE S.FGOODSID = G.FID AND S.FAMOUNT >= 5) "
            "AND NOT EXISTS (SELECT 1 FROM TGOODSGROUP C WHERE C.FPARENTID = G.FGROUPID) "
            "ORDER BY G.FID";
        {
            // Written out in full because three rows are needed and firstRow() returns one.
            db::Transaction tr(w);
            tr.setParams(txParams(Tx::Read));
            tr.start();
            db::Query q(w, tr);
            q.setSql(QString::fromLatin1(stocked));
            const auto rs = q.fetchAll();
            // Checked before the rows are read by index. With two goods in stock, for example,
            // reading the third row would go past the end of the list.
            if (rs.rows.size() < 3)
                throw std::runtime_error("the demo shop has fewer than three goods in stock");
            d.goods = rs.rows[0][0].toInt();
            d.goods2 = rs.rows[1][0].toInt();
            d.goods3 = rs.rows[2][0].toInt();
        }
        // The inner join is enough, since the goods were chosen with a group that is not NULL.
        r = v("goods card",
              "SELECT G.FBARCODE, G.FARTICLE, G.FGOODSNAME, G.FGROUPID, GR.FGROUPNAME, G.FUNITID, "
              "G.FWARRANTYID "
              "FROM TGOODS G JOIN TGOODSGROUP GR ON GR.FID = G.FGROUPID WHERE G.FID = :ID",
              {{"ID", d.goods}});
        d.barcode = r[0].toString();
        d.article = r[1].toString();
        // Twelve characters are enough to find the goods by name and make that case a search by a
        // part of the name. A shorter name is kept whole.
        d.name = r[2].toString().left(12);
        d.group = r[3].toInt();
        d.groupName = r[4].toString();
        d.unit = r[5].toInt();
        d.warranty = r[6].toInt();
        // Uses the same limit of 5 as the choice of goods, so a lot is sure to be found. It takes
        // the one with the lowest id.
        r = v("lot",
              "SELECT FIRST 1 FID, FPURCH, FRETAIL FROM TSTORE WHERE FGOODSID = :ID AND FAMOUNT >= 5 ORDER "
              "BY FID",
              {{"ID", d.goods}});
        d.lot = r[0].toInt64();
        d.lotPurch = r[1].toMoney();
        d.lotRetail = r[2].toMoney();
        d.parentGroup =
            v("group with subgroups",
              "SELECT FIRST 1 FPARENTID FROM TGOODSGROUP WHERE FPARENTID IS NOT NULL ORDER BY FID")[0]
                .toInt();
        // For a top-level group FPARENTID is NULL, and comparing with NULL is never true, so
        // without COALESCE the query would find nothing. With 0 in its place the comparison holds
        // for real ids, and a nested group still has its present parent left out.
        d.otherGroup =
            v("another top group",
              "SELECT FIRST 1 FID FROM TGOODSGROUP WHERE FPARENTID IS NULL AND FID <> :ID "
              "AND FID <> (SELECT COALESCE(FPARENTID, 0) FROM TGOODSGROUP WHERE FID = :ID) ORDER BY FID",
              {{"ID", d.group}})[0]
                .toInt();
        // A service without an entry in TSTORE would give the Retail_Service case no rows, so only
        // those with an entry are considered.
        d.service =
            v("service", "SELECT FIRST 1 G.FID FROM TGOODS G WHERE G.FTYPE = 2 "
                         "AND EXISTS (SELECT 1 FROM TSTORE S WHERE S.FGOODSID = G.FID) ORDER BY G.FID")[0]
                .toInt();
        // NOT EXISTS picks a unit to which no goods card refers, the kind that may be deleted. The
        // warranty term below is found by the same rule.
        d.spareUnit = v("unit no goods use",
                        "SELECT FIRST 1 U.FID FROM TUNITS U "
                        "WHERE NOT EXISTS (SELECT 1 FROM TGOODS G WHERE G.FUNITID = U.FID) ORDER BY U.FID")[0]
                          .toInt();
        d.spareWarranty =
            v("warranty term no goods use",
              "SELECT FIRST 1 W.FID FROM TWARRANTY W "
              "WHERE NOT EXISTS (SELECT 1 FROM TGOODS G WHERE G.FWARRANTYID = W.FID) ORDER BY W.FID")[0]
                .toInt();
        // Document states as used in these lookups: 0 is saved, 1 deleted and 2 executed. The
        // newest saved sale is the one with the highest id.
        d.savedSale =
            v("saved sale of SELLER",
              "SELECT FIRST 1 FID FROM TDOCUMTITLES WHERE FTYPE = 1 AND FSTATE = 0 AND FUSERID = :U "
              "ORDER BY FID DESC",
              {{"U", d.seller}})[0]
                .toInt64();
        // Reads a whole position at once, so that the goods, lot and prices sent back by the
        // change case belong together. The saved sale must therefore have at least one position.
        r = v("position of the saved sale",
              "SELECT FIRST 1 FID, FGOODSID, FSTOREID, FPURCH, FDIFF, FRETAIL FROM TDOCUMCONTENT WHERE "
              "FDOCID = :D "
              "ORDER BY FID",
              {{"D", d.savedSale}});
        d.salePos = r[0].toInt64();
        d.salePosGoods = r[1].toInt();
        d.salePosLot = r[2].toInt64();
        d.salePosPurch = r[3].toMoney();
        d.salePosDiff = r[4].toMoney();
        d.salePosRetail = r[5].toMoney();
        d.savedSupply =
            v("saved supply of ADMIN",
              "SELECT FIRST 1 FID FROM TDOCUMTITLES WHERE FTYPE = 0 AND FSTATE = 0 AND FUSERID = :U "
              "ORDER BY FID DESC",
              {{"U", d.admin}})[0]
                .toInt64();
        d.deletedSale =
            v("deleted sale of SELLER",
              "SELECT FIRST 1 FID FROM TDOCUMTITLES WHERE FTYPE = 1 AND FSTATE = 1 AND FUSERID = :U",
              {{"U", d.seller}})[0]
                .toInt64();
        // A sale without a person is passed over, because the contract cases send this buyer
        // together with the document.
        r = v(
            "executed sale of SELLER",
            "SELECT FIRST 1 FID, FPERSONID FROM TDOCUMTITLES WHERE FTYPE = 1 AND FSTATE = 2 AND FUSERID = :U "
            "AND FPERSONID IS NOT NULL ORDER BY FID DESC",
            {{"U", d.seller}});
        d.executedSale = r[0].toInt64();
        d.executedSaleBuyer = r[1].toInt();
        // Settlement 3 marks a sale on credit. It is looked up among ADMIN's sales, since the
        // payment cases for it run under that account.
        d.creditSale =
            v("sale on credit",
              "SELECT FIRST 1 FID FROM TDOCUMTITLES WHERE FTYPE = 1 AND FSTATE = 2 AND FSETTLEMENT = 3 "
              "AND FUSERID = :U",
              {{"U", d.admin}})[0]
                .toInt64();
        // Payments already removed are skipped, because the removal case needs one that is still
        // in force.
        r = v("payment of the sale on credit",
              "SELECT FIRST 1 FID, FTYPE, FSUMM FROM TPAYMENTS WHERE FDOCID = :D AND FREMOVED = 0 ORDER BY "
              "FID DESC",
              {{"D", d.creditSale}});
        d.creditPayment = r[0].toInt64();
        d.creditPaymentType = r[1].toInt();
        d.creditPaymentSumm = r[2].toMoney();

        // Opens real connections under the two shop accounts, so the cases run with the rights
        // that those users have and not with SYSDBA's.
        for (Caller c : {Caller::Admin, Caller::Seller}) {
            const bool admin = c == Caller::Admin;
            connections()[c] = test::connectAsUser(
                path, QString::fromLatin1(admin ? storedb::kDemoAdminLogin : storedb::kDemoSellerLogin),
                QString::fromLatin1(admin ? storedb::kDemoAdminPassword : storedb::kDemoSellerPassword));
        }
        // The pointer is empty from here on, so lookups have to come before this line. The
        // database object itself stays where it is and is now owned by the map.
        connections()[Caller::Sysdba] = std::move(sysdba);

        // The demo has neither a pack nor a template: ADMIN makes one of each.
        d.pack = makeDocument(*connections()[Caller::Admin], d, 5, QStringLiteral("Набор «Первоклассник»"));
        d.sample = makeDocument(*connections()[Caller::Admin], d, 6, QStringLiteral("Шаблон «К чаю»"));
    }
};

// Decides how the test runs a text. Only its first line is examined, without regard to case or
// leading blanks, and value(0) gives an empty string for an empty list, which counts as a select.
bool isExecute(const QStringList &sql)
{
    return sql.value(0).trimmed().startsWith(QLatin1String("execute procedure"), Qt::CaseInsensitive);
}

// Runs one table row: builds the inputs, compares their names with those in the text, runs the
// call and checks what it gives back. It uses the connection and transaction kind that the row
// names.
TEST_P(StoreContract, RunsAsTheProgramSendsIt)
{
    const ContractCase &c = GetParam();
    ASSERT_TRUE(error().isEmpty()) << "preparing the demo shop failed: " << error().toStdString();
    db::Database &db = *connections().at(c.caller);
    db::Transaction tr(db);
    tr.setParams(txParams(c.tx));
    tr.start();
    try {
        // The inputs are built inside the try block and after the transaction has started, since
        // an input function may itself send a preparatory call.
        Ctx ctx{demo(), db, tr};
        const Params params = c.params ? c.params(ctx) : Params{};
        db::Query q(db, tr);
        q.setSql(c.sql);
        // Both lists of names are sorted before they are compared, so the order of inputs is free,
        // but a missing, extra or misspelt one fails. With VIN_ID and VIN_NAME given to a text
        // that names only VIN_ID, the lists differ.
        QStringList given;
        for (const auto &[name, value] : params) {
            q.setParam(name, value);
            given << name.toUpper();
        }
        QStringList named = q.paramNames();
        named.sort();
        given.sort();
        EXPECT_EQ(named, given) << "the case gives other inputs than the text names";

        QStringList columns;
        // A procedure returns output parameters and is executed once, while a select is fetched to
        // the end. Either way the names land in the same list for the check below.
        if (isExecute(c.sql)) {
            q.execute();
            for (int i = 0; i < q.columnCount(); ++i)
                columns << q.columnName(i);
            // An id of 0 or less is a failure even though the call raised no error, because the
            // callers take only a positive value as success.
            for (const QString &id : c.newIds)
                EXPECT_GT(q.value(id).toInt64(), 0) << id.toStdString() << " is not a new id";
        } else {
            const db::ResultSet rs = q.fetchAll();
            columns = rs.columns;
            if (c.rows) {
                EXPECT_FALSE(rs.rows.empty()) << "no rows on the demo data";
            }
        }
        // Checks one direction only: what the caller reads must be there. A column that the
        // database adds does not break the callers and passes.
        for (const QString &column : c.columns)
            EXPECT_TRUE(columns.contains(column))
                << column.toStdString() << " is missing; the call gives " << columns.join(", ").toStdString();
    } catch (const db::DbError &e) {
        // Recorded without leaving the test, so control still reaches the rollback below.
        ADD_FAILURE() << "the call failed: " << e.message().toStdString();
    }
    // Writes are undone so that every case sees the demo shop as it was made.
    if (tr.active())
        tr.rollback();
}

// Every text the programs send is run by some case above.
TEST(StoreContractCoverage, EveryCallTextHasACase)
{
    // Works on the table alone. The input functions are not called, so this test needs no database
    // and does not depend on the suite's set-up.
    const std::vector<ContractCase> all = cases();
    for (store::Call call : store::allCalls()) {
        const QStringList &sent = store::callText(call);
        // The texts are compared line by line as whole lists. Two calls with the same text are
        // covered by one case, and a case with an altered text covers nothing.
        const bool covered =
            std::any_of(all.begin(), all.end(), [&](const ContractCase &c) { return c.sql == sent; });
        EXPECT_TRUE(covered) << store::callName(call) << " is sent by the programs but run by no case";
    }
}

// The table is built during registration, before SetUpTestSuite has filled Demo, which is why the
// cases carry functions and not ready values.
INSTANTIATE_TEST_SUITE_P(DemoShop, StoreContract, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<ContractCase> &param) {
                             // Names each test after its case, such as
                             // DemoShop/StoreContract.RunsAsTheProgramSendsIt/NewDoc. GoogleTest
                             // requires these names to be unique and accepts letters, digits and
                             // underscores.
                             return std::string(param.param.name);
                         });

} // namespace
