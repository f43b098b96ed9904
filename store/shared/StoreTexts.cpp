/*
 * Keeps the SQL text of the database calls in one constant table and serves it by enum value. The
 * table rows are plain C strings; the first request for a text turns the whole table into string
 * lists, and later requests read those lists. Texts and names are found by using the enum value as
 * an array index, so the rows must stand in the same order as the enumerators of Call, with none
 * left out. Nothing here talks to the database: callers get the lines and bind the named
 * parameters themselves.
 */
#include "store/shared/StoreTexts.h"

#include <array>
#include <iterator>

namespace velmar::store {

namespace {

// One row of the table. Some procedures have two rows because the parameter list or the way of
// calling differs: ChangeState is EditTitle without VIN_SETTLEMENT, DeleteUser is EditUser without
// VIN_CASHDESK, and ListSample selects from the procedure that ApplySample executes. A change to
// such a procedure has to be made in both rows.
struct Entry {
    Call call;
    const char *name;
    // Six is the longest text at present: EditPerson fills all the slots. A seventh line in a row
    // does not compile until this bound is raised. The slots a row leaves out are set to null by
    // aggregate initialisation, which is what callText() tests for.
    const char *lines[6]; // unused lines stay null
};

// clang-format off
const Entry kCalls[] = {
    {Call::UserState, "UserState", {
        "SELECT FSTATE FROM TUSERS WHERE FLOGIN = :FLOGIN",
    }},
    {Call::GetUser, "GetUser", {
        "SELECT * FROM PUSERS_GETUSER(:VIN_LOGIN)",
    }},
    {Call::SystemVersion, "SystemVersion", {
        "SELECT FVALUE FROM TCONFIG WHERE FKEY='SYSTEM_VERSION' ROWS 1",
    }},
    {Call::ServerVersion, "ServerVersion", {
        "SELECT RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION') AS VVERSION FROM RDB$DATABASE",
    }},
    {Call::GetConfig, "GetConfig", {
        "SELECT * FROM PUSERSCONFIG_GETCONFIG(:UserID)",
    }},
    {Call::Units, "Units", {
        "SELECT * FROM TUNITS",
    }},
    {Call::Warranty, "Warranty", {
        "SELECT * FROM TWARRANTY",
    }},
    {Call::EditUnits, "EditUnits", {
        "execute procedure PUNITS_EDITUNITS",
        "(:VIN_ID,:VIN_NAME,:VIN_ACTION)",
    }},
    {Call::EditWarranty, "EditWarranty", {
        "execute procedure PWARRANTY_EDITWARRANTY",
        "(:VIN_ID,:VIN_NAME,:VIN_ACTION)",
    }},
    {Call::Persons, "Persons", {
        "SELECT * FROM PPERSON_GETPERSON (:VIN_SHOWDELETED,:VIN_GROUP) ",
        "ORDER BY VSHORTNAME",
    }},
    {Call::PersonsForRequisites, "PersonsForRequisites", {
        "SELECT * FROM PPERSON_GETPERSON (:VIN_SHOWDELETED,:VIN_GROUP)",
    }},
    {Call::PersonParam, "PersonParam", {
        "SELECT * FROM PPERSON_GETPERSONPARAM (:VIN_ID) ",
    }},
    {Call::EditPerson, "EditPerson", {
        "execute procedure PPERSON_EDITPERSON",
        "(:VIN_ID, :VIN_NEWTYPE, :VIN_GROUP, :VIN_SHORTNAME, ",
        ":VIN_FULLNAME, :VIN_ACTUALADDR, :VIN_PHONE, :VIN_EMAIL, ",
        ":VIN_LEGALADDR, :VIN_BOSSNAME, :VIN_BOSSPOS, :VIN_BOSSFACE, ",
        ":VIN_BOSSBASIS, :VIN_BANKNAME, :VIN_BANKBIK, :VIN_BANKRAS, ",
        ":VIN_BANKCOR, :VIN_INN,  :VIN_KPP,  :VIN_OKPO, :VIN_OGRN)",
    }},
    {Call::NewDoc, "NewDoc", {
        "execute procedure PDOCUMTITLES_NEWDOC",
        "(:VIN_TYPE,:VIN_USER)",
    }},
    {Call::EditTitle, "EditTitle", {
        "execute procedure PDOCUMTITLES_EDITTITLE",
        "(:VIN_ACT,:VIN_ID,:VIN_DATE,:VIN_PERSON,:VIN_COMMENT,",
        ":VIN_STATE, :VIN_SETTLEMENT)",
    }},
    {Call::ChangeState, "ChangeState", {
        "execute procedure PDOCUMTITLES_EDITTITLE",
        "(:VIN_ACT,:VIN_ID,:VIN_DATE,:VIN_PERSON,:VIN_COMMENT,",
        ":VIN_STATE)",
    }},
    {Call::ExecDoc, "ExecDoc", {
        "execute procedure PEXECDOCUM",
        "(:VIN_DOCID,:VIN_PERSON,:VIN_USER)",
    }},
    {Call::Contract, "Contract", {
        "execute procedure PCONTRACT_GETCONTRACT",
        "(:VIN_TYPE,:VIN_PERSON,:VIN_DOCUMID)",
    }},
    {Call::Groups, "Groups", {
        "SELECT * FROM PGOODSGROOP_GETGROUP(:CURRID,:SHOWDELETED) ",
        "ORDER BY VGROUPNAME",
    }},
    {Call::EditGroup, "EditGroup", {
        "execute procedure PGOODSGROOP_EDITGROUP",
        "(:VIN_ACT,:VIN_ID,:VIN_IDPARENT,:VIN_GROUPNAME)",
    }},
    {Call::Goods, "Goods", {
        "SELECT * FROM PGOODS_GETGOODS (:VIN_SHOWDEL,:VIN_CURRID,",
        ":VIN_AVAILABLE,:VIN_FINDTEXT) ",
    }},
    {Call::GoodsParam, "GoodsParam", {
        "execute procedure PGOODS_GETGOODSPARAM",
        "(:VIN_CURRID)",
    }},
    {Call::EditGoods, "EditGoods", {
        "execute procedure PGOODS_EDITGOODS",
        "(:VIN_ACT, :VIN_ID,:VIN_IDPARENT,:VIN_TYPE,:VIN_STATE,",
        ":VIN_GOODSNAME,:VIN_UNIT,:VIN_BARCODE,:VIN_WARRANTY,",
        ":VIN_PRINT,:VIN_ARTICLE,:VIN_COMMENT)",
    }},
    {Call::Content, "Content", {
        "SELECT * FROM PDOCUMCONTENT_GETCONTENT(:VIN_DOCID)",
    }},
    {Call::Retail, "Retail", {
        "SELECT * FROM PSTORE_GETRETAIL(:VIN_ACT,:VIN_GOODSID)",
    }},
    {Call::EditContent, "EditContent", {
        "execute procedure PDOCUMCONTENT_EDITCONTENT",
        "(:VIN_ID,:VIN_DOCID,:VIN_DOCTYPE,:VIN_GOODSID,:VIN_AMOUNT,",
        ":VIN_PURCH,:VIN_DIFF,:VIN_RETAIL,:VIN_STOREID)",
    }},
    {Call::GoodsWithLots, "GoodsWithLots", {
        "SELECT G.*, R.VID AS VLOTID, R.VAMOUNT AS VLOTAMOUNT, R.VPURCH AS VLOTPURCH, R.VRETAIL AS VLOTRETAIL",
        "FROM PGOODS_GETGOODS (:VIN_SHOWDEL,:VIN_CURRID,:VIN_AVAILABLE,:VIN_FINDTEXT) G",
        "LEFT JOIN PSTORE_GETRETAIL(:VIN_ACT,G.VID) R ON G.VTYPE IN (0, 2)",
        "ORDER BY G.VGOODSNAME, G.VID, R.VID",
    }},
    {Call::GetPack, "GetPack", {
        "SELECT * FROM PPACK_GETPACK (:VIN_PACKID)",
    }},
    {Call::DelPack, "DelPack", {
        "execute procedure PPACK_DELPACK",
        "(:VIN_PACKID,:VIN_ACT,:VIN_DOCID,:VIN_DOCTYPE)",
    }},
    {Call::ListSample, "ListSample", {
        "SELECT * FROM PSAMPLE_GETSAMPLE",
        "(:VIN_SAMPLEID,:VIN_ACT,:VIN_DOCID,:VIN_DOCTYPE)",
    }},
    {Call::ApplySample, "ApplySample", {
        "execute procedure PSAMPLE_GETSAMPLE",
        "(:VIN_SAMPLEID,:VIN_ACT,:VIN_DOCID,:VIN_DOCTYPE)",
    }},
    {Call::Titles, "Titles", {
        "SELECT * FROM PDOCUMTITLES_GETTITLES",
        "(:VIN_SHOWDEL, :VIN_STARTDATE, :VIN_ENDDATE,",
        ":VIN_METHOD, :VIN_VALUE, ",
        ":VIN_USERID) ",
    }},
    {Call::JournalUsers, "JournalUsers", {
        "SELECT FID, FLOGIN, FLASTNAME, FNAME, FPATRONIMIC FROM TUSERS ",
        "ORDER BY FLASTNAME",
    }},
    {Call::JournalSale, "JournalSale", {
        "SELECT * FROM PREPORT_JOURNALSALE",
        "(:VIN_USER,:VIN_CASHDESK)",
    }},
    {Call::Payments, "Payments", {
        "SELECT * FROM PPAYMENTS_GETPAYMENTS(:VIN_DOCID)",
    }},
    {Call::EditPayment, "EditPayment", {
        "execute procedure PPAYMENTS_EDITPAYMENT",
        "(:VIN_ACT,:VIN_ID,:VIN_TYPE,:VIN_DOCID,",
        ":VIN_DATE,:VIN_SUMM,:VIN_COMMENT,:VIN_USER)",
    }},
    {Call::CashGet, "CashGet", {
        "SELECT * FROM PCASHDESKCONTENT_GET (:VIN_CASHDESK) ",
    }},
    {Call::CashEdit, "CashEdit", {
        "execute procedure PCASHDESKCONTENT_EDIT",
        "(:VIN_CASHDESK,:VIN_ACTUAL,:VIN_COMMENT,:VIN_USER)",
    }},
    {Call::ReportPriceList, "ReportPriceList", {
        "SELECT * FROM PREPORT_PRICELIST",
        "(:VIN_DIRID, :VIN_SHOWDEL) ",
    }},
    {Call::ReportRemains, "ReportRemains", {
        "SELECT * FROM PREPORT_GOODSREMAINS",
        "(:VIN_DIRID)",
    }},
    {Call::ReportSale, "ReportSale", {
        "SELECT * FROM PREPORT_SALE",
        "(:VIN_STARTDATE,:VIN_ENDDATE,:VIN_GOODSID,",
        ":VIN_GOODSTYPE,:VIN_USER)",
    }},
    {Call::ReportNeed, "ReportNeed", {
        "SELECT * FROM PREPORT_GOODSNEED",
        "(:VIN_SHOWDEL,:VIN_INTERVAL,:VIN_NEXTPURCH)",
    }},
    {Call::ReportMove, "ReportMove", {
        "SELECT * FROM PREPORT_GOODSMOVE",
        "(:VIN_GOODSID,:VIN_STARTDATE,:VIN_ENDDATE)",
    }},
    {Call::ReportCashdesk, "ReportCashdesk", {
        "SELECT * FROM PREPORT_CASHDESK",
        "(:VIN_CASHDESK,:VIN_STARTDATE,:VIN_ENDDATE)",
    }},
    {Call::ReportUsers, "ReportUsers", {
        "SELECT FID, FLOGIN FROM TUSERS",
    }},
    {Call::UserList, "UserList", {
        "SELECT FID, FTYPE, FSTATE, FLOGIN FROM TUSERS",
    }},
    {Call::UserRow, "UserRow", {
        "SELECT * FROM TUSERS WHERE FID = :UserID",
    }},
    {Call::EditUser, "EditUser", {
        "execute procedure PUSERS_EDITUSER",
        "(:VIN_ACT,:VIN_USERID,:VIN_TYPE, :VIN_STATE, :VIN_LOGIN,",
        ":VIN_PASSWORD, :VIN_NAME, :VIN_LASTNAME, :VIN_PATRONIMIC,",
        ":VIN_RANK, :VIN_PHONE, :VIN_EMAIL, :VIN_COMMENT, :VIN_CASHDESK)",
    }},
    {Call::DeleteUser, "DeleteUser", {
        "execute procedure PUSERS_EDITUSER",
        "(:VIN_ACT,:VIN_USERID,:VIN_TYPE, :VIN_STATE, :VIN_LOGIN,",
        ":VIN_PASSWORD, :VIN_NAME, :VIN_LASTNAME, :VIN_PATRONIMIC,",
        ":VIN_RANK, :VIN_PHONE, :VIN_EMAIL, :VIN_COMMENT)",
    }},
    {Call::EditConfig, "EditConfig", {
        "execute procedure PUSERSCONFIG_EDITCONFIG",
        "(:VIN_USERID,:VIN_NAME, :VIN_VALUE)",
    }},
    {Call::Cashdesks, "Cashdesks", {
        "SELECT * FROM TCASHDESK",
    }},
    {Call::EditCashdesk, "EditCashdesk", {
        "execute procedure PCASHDESK_EDIT",
        "(:VIN_ACT,:VIN_ID,:VIN_NAME, :VIN_COMMENT)",
    }},
    {Call::FirstFillOwnOrganisation, "FirstFillOwnOrganisation", {
        "SELECT * FROM TPERSON WHERE FGROUP = 0",
    }},
    {Call::FirstFillBuyers, "FirstFillBuyers", {
        "SELECT * FROM TPERSON WHERE FGROUP = 2",
    }},
};
// clang-format on

} // namespace

// Returns a reference into a static array, so callers may keep it, and repeated calls cost an
// index operation. The value must be a real enumerator, since the index is not checked against the
// size of the array. The lines come back separate, and joining them is left to the caller.
const QStringList &callText(Call call)
{
    // The lambda runs once, on the first call, and the language makes that initialisation safe
    // when several threads arrive together. The array takes its size from kCalls, so a new row
    // needs no change here.
    static const auto texts = [] {
        std::array<QStringList, std::size(kCalls)> t;
        for (size_t i = 0; i < std::size(kCalls); ++i) {
            // Checks in debug builds that row i describes enumerator i. If a row were inserted in
            // the wrong place, the lookups by index would send the text of a different call. In a
            // release build the macro does nothing, so run a debug build after editing the enum or
            // the table.
            Q_ASSERT(size_t(kCalls[i].call) == i); // the table follows the enum
            for (const char *line : kCalls[i].lines) {
                // Null marks an unused slot and is skipped, so a text of two lines gives a list of
                // two strings. fromLatin1 suits the table because its texts are plain ASCII; a
                // Cyrillic literal placed there would come out garbled.
                if (line)
                    t[i].append(QString::fromLatin1(line));
            }
        }
        return t;
    }();
    // The cast is needed because Call is a scoped enum, which does not turn into an index by
    // itself.
    return texts[size_t(call)];
}

const char *callName(Call call)
{
    // Reads the constant table directly and does not need the string lists to have been built. The
    // pointer refers to a string literal, so it needs no freeing.
    return kCalls[size_t(call)].name;
}

const QList<Call> &allCalls()
{
    // Taken from the table and not from the enum, which cannot be looped over. It follows the
    // enum's order because the rows do, and a new row is included without further work.
    static const QList<Call> calls = [] {
        QList<Call> l;
        for (const Entry &e : kCalls)
            l.append(e.call);
        return l;
    }();
    return calls;
}

} // namespace velmar::store
