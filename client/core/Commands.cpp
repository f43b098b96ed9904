/*
 * Builds the fixed table of the main window's commands and answers lookups in it. A row ties an
 * action's texts, shortcut and pager place to what it does: open a child window, run a registered
 * command, lock the session or start the calculator. Rows that open a window hold a function
 * pointer instead of ready parameters, so the small builders above the table run at the trigger
 * and see the date and the AppParam values of that moment. mainCommands hands out the whole table
 * in list order, and findCommand picks one row by its action name.
 */
#include "client/core/Commands.h"

#include "client/core/Session.h"

#include <QDate>

namespace velmar::client {

namespace {

// Sale and return rows pass AppParam.DefBuyer and settlement 0. The supply row passes DefSupplier,
// and revaluation, write-off, pack and sample pass DefMyOrg; these five use settlement -1.
ChildRequest newDocument(TDocumType type, std::int32_t person, std::int8_t settlement)
{
    ChildRequest r;
    r.kind = ChildKind::Document;
    r.documParam.DocumType = type;
    // Id 0 goes together with dsNew: the window is asked for a new document, not for a stored one.
    r.documParam.DocumID = 0;
    r.documParam.DocumState = dsNew;
    r.documParam.PersonID = person;
    // Read at the call, so a client left running past midnight gives the next new document the new
    // day.
    r.documParam.DocumDate = QDate::currentDate();
    r.documParam.SettlementType = settlement;
    return r;
}

// Also asks for a Document window, but one that shows a list: dsNone replaces dsNew, and -1 stands
// in for both person and settlement. The catalog row passes a null QDate because its list has no
// date, while the price label row passes today.
ChildRequest listWindow(TDocumType type, QDate date)
{
    ChildRequest r;
    r.kind = ChildKind::Document;
    r.documParam.DocumType = type;
    r.documParam.DocumState = dsNone;
    r.documParam.PersonID = -1;
    r.documParam.DocumDate = date;
    r.documParam.SettlementType = -1;
    return r;
}

// The journal opens on a single day, today at both ends of the range, with the filter method and
// value that AppParam holds at the trigger.
ChildRequest journal()
{
    ChildRequest r;
    r.kind = ChildKind::Journal;
    r.journalParam.StartDate = QDate::currentDate();
    r.journalParam.EndDate = QDate::currentDate();
    r.journalParam.FilterMethod = AppParam.JrnlFilterMethod;
    r.journalParam.FilterValue = AppParam.JrnlFilterValue;
    return r;
}

// Sets only the kind and the list type. The remaining fields keep the defaults of ChildRequest, so
// one window kind serves both the units and the warranty rows.
ChildRequest units(TUnitsType type)
{
    ChildRequest r;
    r.kind = ChildKind::Units;
    r.unitsType = type;
    return r;
}

// Suppliers, buyers and the own organisation share one window kind and differ only in personType.
ChildRequest persons(TPersonType type)
{
    ChildRequest r;
    r.kind = ChildKind::Person;
    r.personType = type;
    return r;
}

// Short names for the two actions most rows use. A row that opens a window and leaves child out
// gets ChildKind::Document from MainCommand, which is also the kind newDocument and listWindow
// set. Rows with another kind name it, and it must agree with the kind their request fills in.
constexpr auto kOpen = CommandAction::OpenChild;
constexpr auto kRun = CommandAction::RunCommand;
// In Qt's menu and tab texts the ampersand marks the mnemonic letter. Rows with the same page
// constant belong to one pager page. The lock, calculator and help rows name neither page nor
// rights key, so they stay off the pager and are always shown.
constexpr const char *kDocs = "&Документы";
constexpr const char *kRefs = "&Справочники";
constexpr const char *kReports = "&Отчёты";
constexpr const char *kSetup = "&Настройки";

// clang-format off
const std::vector<MainCommand> kCommands = {
    {.action = "acJournal", .hint = "Журнал документов | Отображает журнал уже созданных документов",
     .shortcut = "Ctrl+J", .picture = "journal", .page = kDocs, .toolBar = "tbJournal", .toolBarCaption = "Журнал",
     .right = "btnJournal", .does = kOpen, .child = ChildKind::Journal, .request = journal},
    {.action = "acSale", .hint = "Документ: Реализация товара", .shortcut = "Ctrl+N", .picture = "sale",
     .page = kDocs, .toolBar = "tbSale", .toolBarCaption = "Продажа", .right = "btnSale", .does = kOpen,
     .request = [] { return newDocument(dtSale, AppParam.DefBuyer, 0); }},
    {.action = "acReturn", .hint = "Документ: Возврат от покупателя", .shortcut = "Ctrl+R", .picture = "return",
     .page = kDocs, .toolBar = "tbSale", .toolBarCaption = "Продажа", .right = "btnReturn", .does = kOpen,
     .request = [] { return newDocument(dtReturn, AppParam.DefBuyer, 0); }},
    {.action = "acSupply", .hint = "Документ: Поступление ТМЦ", .shortcut = "Ctrl+I", .picture = "supply",
     .page = kDocs, .toolBar = "tbManage", .toolBarCaption = "Управление", .right = "btnSupply", .does = kOpen,
     .request = [] { return newDocument(dtSupply, AppParam.DefSupplier, -1); }},
    {.action = "acReValuation", .hint = "Документ: Переоценка товара", .picture = "revaluation",
     .page = kDocs, .toolBar = "tbManage", .toolBarCaption = "Управление", .right = "btnReValuation", .does = kOpen,
     .request = [] { return newDocument(dtReValuation, AppParam.DefMyOrg, -1); }},
    {.action = "acWriteOff", .hint = "Документ: Списание ТМЦ", .picture = "writeoff",
     .page = kDocs, .toolBar = "tbManage", .toolBarCaption = "Управление", .right = "btnWriteOff", .does = kOpen,
     .request = [] { return newDocument(dtWriteOff, AppParam.DefMyOrg, -1); }},
    {.action = "acPack", .hint = "Документ: Комплектация товаров", .picture = "pack",
     .page = kDocs, .toolBar = "tbAssembly", .toolBarCaption = "Сборка", .right = "btnPack", .does = kOpen,
     .request = [] { return newDocument(dtPack, AppParam.DefMyOrg, -1); }},
    {.action = "acSample", .hint = "Документ: Шаблонная сборка", .picture = "sample",
     .page = kDocs, .toolBar = "tbAssembly", .toolBarCaption = "Сборка", .right = "btnSample", .does = kOpen,
     .request = [] { return newDocument(dtSample, AppParam.DefMyOrg, -1); }},
    {.action = "acGoods", .hint = "Справочник: Номенклатура", .shortcut = "Ctrl+G", .picture = "goods",
     .page = kRefs, .toolBar = "tbGoods", .toolBarCaption = "Номенклатура", .right = "btnGoods", .does = kOpen,
     .request = [] { return listWindow(dtCatalog, QDate()); }},
    {.action = "acUnits", .hint = "Справочник: Единицы измерения", .picture = "units",
     .page = kRefs, .toolBar = "tbGoods", .toolBarCaption = "Номенклатура", .right = "btnUnits", .does = kOpen,
     .child = ChildKind::Units, .request = [] { return units(utUnits); }},
    {.action = "acWarranty", .hint = "Справочник: Гарантийные сроки товара", .picture = "warranty",
     .page = kRefs, .toolBar = "tbGoods", .toolBarCaption = "Номенклатура", .right = "btnWarranty", .does = kOpen,
     .child = ChildKind::Units, .request = [] { return units(utWarranty); }},
    {.action = "acSuppliers", .hint = "Справочник: Поставщики", .picture = "suppliers",
     .page = kRefs, .toolBar = "tbPerson", .toolBarCaption = "Контрагенты", .right = "btnSuppliers", .does = kOpen,
     .child = ChildKind::Person, .request = [] { return persons(ptSuppliers); }},
    {.action = "acBuyers", .hint = "Справочник: Покупатели", .picture = "buyers",
     .page = kRefs, .toolBar = "tbPerson", .toolBarCaption = "Контрагенты", .right = "btnBuyers", .does = kOpen,
     .child = ChildKind::Person, .request = [] { return persons(ptBuyers); }},
    {.action = "acMyOrg", .hint = "Справочник: Моя организация", .picture = "myorg",
     .page = kRefs, .toolBar = "tbPerson", .toolBarCaption = "Контрагенты", .right = "btnMyOrg", .does = kOpen,
     .child = ChildKind::Person, .request = [] { return persons(ptMyOrg); }},
    {.action = "acPriceLabel", .hint = "Печать ценников", .shortcut = "Ctrl+L", .picture = "pricelabel",
     .page = kRefs, .toolBar = "tbPrint", .toolBarCaption = "Печать", .right = "btnPriceLabel", .does = kOpen,
     .request = [] { return listWindow(dtPrintLabel, QDate::currentDate()); }},
    {.action = "acPriceList", .hint = "Прайс-лист", .picture = "pricelist", .page = kReports,
     .toolBar = "tbReportStore", .toolBarCaption = "Склад", .right = "btnPriceList", .does = kRun,
     .command = CommandKind::PriceList},
    {.action = "acStoreAmount", .hint = "Остатки на складе", .picture = "storeamount", .page = kReports,
     .toolBar = "tbReportStore", .toolBarCaption = "Склад", .right = "btnStoreAmount", .does = kRun,
     .command = CommandKind::StoreAmount},
    {.action = "acReportSale", .hint = "Отчет продаж", .picture = "reportsale", .page = kReports,
     .toolBar = "tbReportAnalytics", .toolBarCaption = "Аналитика", .right = "btnReportSale", .does = kRun,
     .command = CommandKind::ReportSale},
    {.action = "acReportNeed", .hint = "Необходимость закупок", .picture = "reportneed", .page = kReports,
     .toolBar = "tbReportAnalytics", .toolBarCaption = "Аналитика", .right = "btnReportNeed", .does = kRun,
     .command = CommandKind::ReportNeed},
    {.action = "acReportMove", .hint = "Движение товара", .picture = "reportmove", .page = kReports,
     .toolBar = "tbReportAnalytics", .toolBarCaption = "Аналитика", .right = "btnReportMove", .does = kRun,
     .command = CommandKind::ReportMove},
    {.action = "acReportCashdesk", .hint = "Отчет по кассе", .picture = "reportcashdesk", .page = kReports,
     .toolBar = "tbReportCashdesk", .toolBarCaption = "Касса", .right = "btnReportCashdesk", .does = kRun,
     .command = CommandKind::ReportCashdesk},
    {.action = "acSettings", .hint = "Настройка внешнего вида", .picture = "settings", .page = kSetup,
     .toolBar = "tbSettings", .toolBarCaption = "Настройки", .right = "btnSettings", .does = kRun,
     .command = CommandKind::Settings},
    {.action = "acBarCode", .hint = "Настройка сканера штрих-кода", .picture = "barcode", .page = kSetup,
     .toolBar = "tbHardWare", .toolBarCaption = "Оборудование", .right = "btnBarCode", .does = kRun,
     .command = CommandKind::BarCode},
    {.action = "acLockUser", .hint = "Блокировать пользователя", .shortcut = "Ctrl+Alt+L", .picture = "lock",
     .does = CommandAction::LockUser},
    {.action = "acRunCalc", .hint = "Запустить калькулятор", .shortcut = "Ctrl+K", .picture = "calc",
     .does = CommandAction::RunCalc},
    {.action = "acRunHelp", .hint = "Помощь", .shortcut = "F1", .picture = "help", .does = kRun,
     .command = CommandKind::About},
};
// clang-format on

} // namespace

// The vector is filled during static initialisation, so static initialisers elsewhere must not
// call this. Afterwards it is const, and references and row pointers taken from it stay valid
// while the program runs.
const std::vector<MainCommand> &mainCommands()
{
    return kCommands;
}

// A linear search that compares the whole name and minds case: "acSale" finds its row, "acsale"
// gives null. With a duplicated action name the earlier row would win, so names must stay unique.
const MainCommand *findCommand(const QString &action)
{
    for (const MainCommand &c : kCommands) {
        // Latin-1 is enough here because action names are plain ASCII. The hints and captions are
        // Cyrillic and need UTF-8 decoding instead.
        if (action == QLatin1String(c.action))
            return &c;
    }
    // An empty name ends here too, since no row leaves its action empty.
    return nullptr;
}

} // namespace velmar::client
