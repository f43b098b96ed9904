/*
 * Fixes how document types and states map to the integer codes kept in the store, and which
 * caption, incoming flag, person group and icon belong to a type. Values outside the known range
 * are covered on purpose: each lookup has a fallback instead of failing.
 */
#include "client/documents/DocumTypes.h"

#include <gtest/gtest.h>

using namespace velmar::client;

// The two cast values stand for a type no enumerator names; they must give the same answers as
// dtNone.
TEST(DocumTypes, EveryTypeWithItsCodeCaptionAndIncoming)
{
    const struct {
        TDocumType type;
        int code;
        const char *name;
        bool incoming;
        int group;
    } cases[] = {
        {dtNone, -1, "Неизвестный тип документа", false, -1},
        {dtCatalog, -1, "Справочник: Номенклатура", false, -1},
        {dtPrintLabel, -1, "Печать ценников", false, -1},
        {dtSupply, 0, "Поступление ТМЦ", true, 1},
        {dtSale, 1, "Реализация товара", false, 2},
        {dtReturn, 2, "Возврат товара", true, 2},
        {dtReValuation, 3, "Переоценка ТМЦ", false, 0},
        {dtWriteOff, 4, "Списание ТМЦ", false, 0},
        {dtPack, 5, "Комплектация ТМЦ", false, 0},
        {dtSample, 6, "Шаблон товаров", false, 0},
        {static_cast<TDocumType>(10), -1, "Неизвестный тип документа", false, -1},
        {static_cast<TDocumType>(255), -1, "Неизвестный тип документа", false, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        EXPECT_EQ(DocumTypeCode(c.type), c.code);
        EXPECT_EQ(DocumTypeName(c.type), QString::fromUtf8(c.name));
        EXPECT_EQ(IsIncoming(c.type), c.incoming);
        EXPECT_EQ(DocumPersonGroup(c.type), c.group);
        // Every document type comes back from its store code.
        if (c.code >= 0) {
            // Types with code -1 are skipped because that code always reads back as the catalogue,
            // which would be wrong for dtNone.
            EXPECT_EQ(CodeToDocumType(c.code), c.type);
        }
    }
}

// 7 is the first code past the last document type, 6.
TEST(DocumTypes, CodesOutsideTheRangeOpenTheCatalogue)
{
    for (int code : {-1, 7, 100, -100})
        EXPECT_EQ(CodeToDocumType(code), dtCatalog) << code;
}

// Only -1 to 2 are states; neighbours on both sides give dsNone.
TEST(DocumTypes, StateCodes)
{
    const struct {
        int code;
        TDocumState state;
    } cases[] = {
        {-1, dsNew}, {0, dsSaved}, {1, dsDeleted}, {2, dsApproved}, {3, dsNone}, {-2, dsNone}, {99, dsNone},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CodeToDocumState(c.code), c.state) << c.code;
}

// -1 means the type has no icon.
TEST(DocumTypes, IconsOfTheDocumentTypesOnly)
{
    EXPECT_EQ(DocumTypeIcon(dtCatalog), -1);
    EXPECT_EQ(DocumTypeIcon(dtSupply), 2);
    EXPECT_EQ(DocumTypeIcon(dtSample), 20);
}
