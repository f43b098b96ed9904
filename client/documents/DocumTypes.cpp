/*
 * Translates document types and states between the window's enums and the store's codes, and gives
 * each type its caption, picture and counterparty group. One constant table holds these facts for
 * the seven document types; row finds a type's line in it, and the functions return a fallback
 * where there is none.
 */
#include "client/documents/DocumTypes.h"

#include "store/shared/StoreCodes.h"

namespace velmar::client {

namespace {

struct TypeRow {
    TDocumType type;
    int code;
    const char *name;
    int icon;
    int personGroup;
};

// Documents only; the windows without a document are handled apart.
constexpr TypeRow kTypes[] = {
    {dtSupply, store::kSupply, "Поступление ТМЦ", 2, store::kSuppliers},
    {dtSale, store::kSale, "Реализация товара", 5, store::kBuyers},
    {dtReturn, store::kReturn, "Возврат товара", 8, store::kBuyers},
    {dtReValuation, store::kRevaluation, "Переоценка ТМЦ", 11, store::kMyOrg},
    {dtWriteOff, store::kWriteOff, "Списание ТМЦ", 14, store::kMyOrg},
    {dtPack, store::kPack, "Комплектация ТМЦ", 17, store::kMyOrg},
    {dtSample, store::kSample, "Шаблон товаров", 20, store::kMyOrg},
};

// Null means a window without a document, so callers must test the result before using it.
const TypeRow *row(TDocumType type)
{
    for (const auto &r : kTypes)
        if (r.type == type)
            return &r;
    return nullptr;
}

} // namespace

int DocumTypeCode(TDocumType type)
{
    const TypeRow *r = row(type);
    return r ? r->code : -1;
}

TDocumType CodeToDocumType(int code)
{
    for (const auto &r : kTypes)
        if (r.code == code)
            return r.type;
    // The catalogue is the fallback, so the round trip holds for documents alone: price labels
    // give -1, and -1 comes back as the catalogue.
    return dtCatalog;
}

TDocumState CodeToDocumState(int code)
{
    switch (code) {
    case store::kStateNew:
        return dsNew;
    case store::kStateSaved:
        return dsSaved;
    case store::kStateDeleted:
        return dsDeleted;
    case store::kStateExecuted:
        return dsApproved;
    default:
        return dsNone;
    }
}

QString DocumTypeName(TDocumType type)
{
    // The table is tried first; the switch below covers the windows that have no line in it.
    if (const TypeRow *r = row(type))
        return QString::fromUtf8(r->name);
    switch (type) {
    case dtCatalog:
        return QStringLiteral("Справочник: Номенклатура");
    case dtPrintLabel:
        return QStringLiteral("Печать ценников");
    default:
        return QStringLiteral("Неизвестный тип документа");
    }
}

bool IsIncoming(TDocumType type)
{
    return type == dtSupply || type == dtReturn;
}

int DocumTypeIcon(TDocumType type)
{
    const TypeRow *r = row(type);
    return r ? r->icon : -1;
}

int DocumPersonGroup(TDocumType type)
{
    const TypeRow *r = row(type);
    return r ? r->personGroup : -1;
}

} // namespace velmar::client
