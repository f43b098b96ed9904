/*
 * Exercises the decisions behind the document windows apart from any window or database. They
 * cover what a document type shows and prints, which settlements may be chosen, how search input
 * and scale barcodes are read, where a goods group may be dropped, and what is checked before a
 * document is executed. The functions get everything they need as arguments, so each test builds
 * plain values and compares results. Captions and messages are compared literally, so rewording
 * one means changing it here too.
 */
#include "client/documents/DocumRules.h"

#include <QTreeWidgetItem>
#include <gtest/gtest.h>

using namespace velmar;
using namespace velmar::client;
using db::Money;

// The settlement code matters only for a sale: code 2 adds the non-cash and contract forms and
// switches the default form, while -1 gives the same setup as cash. A return with code 2 keeps the
// supply forms.
TEST(TypeSetup, ColumnsFormsAndDefaultPerTypeAndSettlement)
{
    using L = QList<TBlankTypes>;
    const struct {
        TDocumType type;
        int settlement;
        // The catalogue and label printing are the two types that do not open as a document
        // window.
        bool document, settlementShown;
        QStringList hidden;
        L forms;
        DefaultBlank def;
    } cases[] = {
        {dtCatalog, -1, false, false, {}, {}, DefaultBlank::None},
        {dtPrintLabel, -1, false, false, {}, {btLabel, btSticker}, DefaultBlank::Supply},
        {dtSupply, -1, true, false, {}, {btSupply, btLabel, btSticker}, DefaultBlank::Supply},
        {dtSale, 0, true, true, {"VPURCH"}, {btSale, btCheck}, DefaultBlank::Sale},
        {dtSale, 1, true, true, {"VPURCH"}, {btSale, btCheck}, DefaultBlank::Sale},
        {dtSale, 2, true, true, {"VPURCH"},
         {btSale, btCheck, btNonCash, btYearContract, btDocumContract}, DefaultBlank::NonCash},
        {dtSale, -1, true, true, {"VPURCH"}, {btSale, btCheck}, DefaultBlank::Sale},
        // Non-cash forms belong to a sale only.
        {dtReturn, 2, true, true, {"VPURCH", "VDIFF"}, {btSupply, btLabel, btSticker}, DefaultBlank::Supply},
        {dtReValuation, -1, true, false, {}, {btLabel, btSticker}, DefaultBlank::Supply},
        {dtWriteOff, -1, true, false, {"VPURCH"}, {btSale}, DefaultBlank::Sale},
        {dtPack, -1, true, false, {"VPURCH", "VDIFF"}, {btSale}, DefaultBlank::Sale},
        {dtSample, -1, true, false, {"VPURCH", "VDIFF"}, {btSale}, DefaultBlank::Sale},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.type) << "/" << c.settlement);
        const TypeSetup s = typeSetup(c.type, c.settlement);
        EXPECT_EQ(s.documentWindow, c.document);
        EXPECT_EQ(s.settlementShown, c.settlementShown);
        EXPECT_EQ(s.hiddenColumns, c.hidden);
        EXPECT_EQ(s.forms, c.forms);
        EXPECT_EQ(s.defaultBlank, c.def);
    }
}

// The list is filtered by the allowed kinds but keeps the order of the catalogue. Each item
// carries its index in the full catalogue, so the second line shown here points at blank 2.
TEST(TypeSetup, PrintFormsInCatalogueOrderWithTheDefaultMarked)
{
    const QVector<TBlank> blanks{{QStringLiteral("Накладная"), {}, btSale},
                                 {QStringLiteral("Ценник"), {}, btLabel},
                                 {QStringLiteral("Чек"), {}, btCheck},
                                 {QStringLiteral("Счёт"), {}, btNonCash}};
    // The last argument is the default's index in the full catalogue, not its place in the
    // filtered list.
    const auto items = printFormItems(blanks, typeSetup(dtSale, 0).forms, 2);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].text, QStringLiteral("   Накладная"));
    EXPECT_EQ(items[0].blankIndex, 0);
    EXPECT_EQ(items[1].text, QStringLiteral("* Чек"));
    EXPECT_EQ(items[1].blankIndex, 2);
    // A default pointing at a form of another kind marks nothing.
    const auto supply = printFormItems(blanks, typeSetup(dtSupply, -1).forms, 0);
    // Of the kinds a supply allows, only the label is present; default 0 is a sale form and was
    // filtered out.
    ASSERT_EQ(supply.size(), 1);
    EXPECT_EQ(supply[0].text, QStringLiteral("   Ценник"));

    // The three indexes differ, so reading the wrong setting would show up.
    TAppParam settings;
    settings.DefBlankSupply = 1;
    settings.DefBlankSale = 2;
    settings.DefBlankNonCash = 3;
    EXPECT_EQ(defaultBlankIndex(DefaultBlank::NonCash, settings), 3);
    EXPECT_EQ(defaultBlankIndex(DefaultBlank::Sale, settings), 2);
    // -1 matches no blank, so no form gets the mark.
    EXPECT_EQ(defaultBlankIndex(DefaultBlank::None, settings), -1);
}

// Cash (0) and card (1) appear in every row, while non-cash (2), credit (3) and debt (4) need
// their right. An approved document lists all five whatever the rights, because its settlement was
// already chosen and must still have a caption.
TEST(Settlement, ListedByStateAndRights)
{
    const auto codes = [](const QList<SettlementItem> &items) {
        QList<int> c;
        for (const auto &i : items)
            c << i.code;
        return c;
    };
    // A default TDBParam is expected to grant nothing.
    TDBParam none;
    TDBParam credit;
    credit.GiveCredit = true;
    TDBParam all;
    all.GiveNonCash = all.GiveCredit = all.GiveDebt = true;
    const struct {
        TDocumState state;
        const TDBParam *rights;
        QList<int> codes;
    } cases[] = {
        {dsSaved, &none, {0, 1}},          {dsSaved, &credit, {0, 1, 3}},    {dsSaved, &all, {0, 1, 2, 3, 4}},
        {dsApproved, &none, {0, 1, 2, 3, 4}}, {dsDeleted, &none, {0, 1}}, {dsNone, &credit, {0, 1, 3}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(codes(settlementItems(c.state, *c.rights)), c.codes) << int(c.state);

    // The suffix is looked up in the list it is given, so a code missing from that list yields
    // empty text.
    const auto saved = settlementItems(dsSaved, none);
    EXPECT_EQ(settlementSuffix(saved, 0), QStringLiteral(" - Наличный расчет"));
    EXPECT_EQ(settlementSuffix(saved, 1), QStringLiteral(" - Пластиковая карта"));
    // Credit without the right: listed in an executed document only.
    EXPECT_EQ(settlementSuffix(saved, 3), QString());
    EXPECT_EQ(settlementSuffix(settlementItems(dsApproved, none), 3), QStringLiteral(" - Кредит"));
    EXPECT_EQ(settlementSuffix(saved, -1), QString());
    // With all five listed in code order, the position equals the code.
    EXPECT_EQ(settlementItems(dsApproved, none).at(4).caption, QStringLiteral("долг"));
}

// Only the automatic mode looks at the text. A nonzero whole number of up to eight digits becomes
// an item code: 12345678 does, 123456789 and a 13-digit barcode do not. An explicit mode is kept
// whatever was typed, and an unknown mode such as 0 or 17 searches by name.
TEST(Find, AutomaticModeTakesShortWholeNumbersAsItemCodes)
{
    const struct {
        int image;
        const char *text;
        int code;
    } cases[] = {
        {fiAuto, "12345", fcCode},     {fiAuto, "0", fcAuto},          {fiAuto, "4600000000017", fcAuto},
        {fiAuto, "12345678", fcCode},  {fiAuto, "123456789", fcAuto},  {fiAuto, "молоко", fcAuto},
        {fiAuto, "12a", fcAuto},       {fiAuto, "-7", fcCode},         {fiBarCode, "12345", fcBarCode},
        {fiCode, "молоко", fcCode},    {fiName, "12345", fcName},      {fiArticle, "A-1", fcArticle},
        {0, "12345", fcName},          {17, "x", fcName},
    };
    for (const auto &c : cases)
        EXPECT_EQ(findCode(c.image, QString::fromUtf8(c.text)), c.code) << c.image << " " << c.text;
    // Both results agree with twice the first argument plus the second: 2*1+1 is 3 and 2*3+0 is 6.
    EXPECT_EQ(goodsView(1, 1), 3);
    EXPECT_EQ(goodsView(3, 0), 6);
}

// Dropping a group into its own subtree would make a cycle and cut the branch off from the root.
// Moving up to an ancestor is fine, as with a11 onto a.
TEST(GroupDrop, NotOntoItselfNorItsDescendants)
{
    // The tree is root with a and b, then a1 under a and a11 under a1.
    QTreeWidgetItem root, a, b, a1, a11;
    root.addChild(&a);
    root.addChild(&b);
    a.addChild(&a1);
    a1.addChild(&a11);
    const auto parentOf = [](const QTreeWidgetItem *n) { return n->parent(); };
    // These checks use EXPECT so that a failure still reaches the clean-up at the end; ASSERT
    // would return with the items still attached.
    EXPECT_TRUE(canDropGroup(&a, &b, parentOf));
    EXPECT_TRUE(canDropGroup(&a1, &root, parentOf));
    EXPECT_TRUE(canDropGroup(&a11, &a, parentOf));
    EXPECT_FALSE(canDropGroup(&a, &a, parentOf));
    EXPECT_FALSE(canDropGroup(&a, &a1, parentOf));
    EXPECT_FALSE(canDropGroup(&a, &a11, parentOf));
    // The node type is spelled out because it cannot be deduced from nullptr.
    EXPECT_FALSE(canDropGroup<QTreeWidgetItem>(nullptr, &a, parentOf));
    // The items belong to the stack; take them out of their parents before they go.
    a1.takeChild(0);
    a.takeChild(0);
    root.takeChildren();
}

// The order of the messages is part of the rule, since the user meets them one after another. The
// helper marks a check that asks whether to continue with "?" and any other with "!".
TEST(Execution, PositionChecksInTheirOrder)
{
    const Money one = Money::fromWhole(1);
    const Money zero;
    const PositionValues good{7, 0, 1.0, one, zero, one, 5};
    const auto texts = [](TDocumType type, const PositionValues &p) {
        QStringList t;
        for (const auto &c : positionChecks(type, p))
            t << (c.question ? QStringLiteral("?") : QStringLiteral("!")) + c.text;
        return t;
    };
    EXPECT_EQ(texts(dtSale, good), QStringList());

    // Fails every check a sale has at once, so a single comparison fixes both their set and their
    // order.
    PositionValues everything{0, 0, 0.0, zero, -one, zero, 0};
    EXPECT_EQ(texts(dtSale, everything),
              (QStringList{"!Отсутвует ID код", "!Отсутвует количество товара",
                           "?Отсутвует закупочная цена. Продолжить?", "?Отсутвует розничная цена. Продолжить?",
                           "!Отсутвует складской номер ID!", "?Отрицательня скидка. Продолжить?"}));
    // Incoming documents have no lot yet; a supply asks about its markup.
    EXPECT_EQ(texts(dtSupply, everything),
              (QStringList{"!Отсутвует ID код", "!Отсутвует количество товара",
                           "?Отсутвует закупочная цена. Продолжить?", "?Отсутвует розничная цена. Продолжить?",
                           "?Отрицательня наценка. Продолжить?"}));
    PositionValues supply = good;
    supply.storeId = 0;
    // The markup question comes up here although no value is negative; a return with the same
    // values raises nothing.
    EXPECT_EQ(texts(dtSupply, supply), QStringList{"?Отрицательня наценка. Продолжить?"});
    EXPECT_EQ(texts(dtReturn, supply), QStringList());

    // Type 2 may go without a purchase price; the same position with type 0 is asked about it.
    PositionValues service = good;
    service.type = 2;
    service.purch = zero;
    EXPECT_EQ(texts(dtSale, service), QStringList());
    service.type = 0;
    EXPECT_EQ(texts(dtSale, service), QStringList{"?Отсутвует закупочная цена. Продолжить?"});

    for (TDocumType t : {dtReturn, dtReValuation, dtWriteOff})
        EXPECT_TRUE(commentRequired(t)) << int(t);
    for (TDocumType t : {dtSupply, dtSale, dtPack, dtSample})
        EXPECT_FALSE(commentRequired(t)) << int(t);

    // Both messages name an item and a lot in double brackets, so neither is enough to tell a busy
    // lot, worth retrying, from a shortage.
    EXPECT_TRUE(isLotBusy(QStringLiteral(
        "E_REFUSE [[Товар код 3 «Хлеб» (партия 12) сейчас оформляется другим пользователем. Повторите позже]]")));
    EXPECT_FALSE(isLotBusy(QStringLiteral("[[Недостаточно товара код 12 «Молоко 1л» (партия 34)]]")));
}

// A label has 13 digits: two for the prefix, five for the item, five for the value and a check
// digit. 2100042012509 splits into 21, 00042, 01250 and 9, which is item 42 at 1250 g, or 1.25. In
// price mode the value is in hundredths, so 00345 is 3.45 or 34500 units.
TEST(ScaleLabel, CodesOfTheSetPrefixes)
{
    ScaleLabels weight;
    weight.enabled = true;
    weight.prefixes = {21, 22};
    weight.codeDigits = 5;
    // Copied from the weight setting so that only the meaning of the value differs.
    ScaleLabels price = weight;
    price.priceValue = true;
    ScaleLabels off = weight;
    off.enabled = false;

    // The rows refused for prefix, zero weight or missing item have correct check digits, so each
    // one fails for its stated reason alone.
    const struct {
        const ScaleLabels *setting;
        const char *code;
        bool found;
        int goods;
        double weight;
        qint64 priceUnits;
    } cases[] = {
        {&weight, "2100042012509", true, 42, 1.25, 0},      // 42, 1250 g
        {&weight, "2100042012501", false, 0, 0, 0},         // check digit wrong
        {&weight, "2300042012503", false, 0, 0, 0},         // prefix not set
        {&weight, "2100042000001", false, 0, 0, 0},         // weight 0
        {&weight, "2100000012503", false, 0, 0, 0},         // no item code
        {&weight, "210004201250", false, 0, 0, 0},          // 12 digits
        {&weight, "21000420125O8", false, 0, 0, 0},         // a letter
        {&price, "2200007003457", true, 7, 0, 34500},       // 7 at 3,45
        {&off, "2100042012509", false, 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        const auto label = parseScaleLabel(*c.setting, QString::fromLatin1(c.code));
        ASSERT_EQ(label.has_value(), c.found);
        // A refused code has no fields to compare.
        if (!label)
            continue;
        EXPECT_EQ(label->goodsId, c.goods);
        EXPECT_DOUBLE_EQ(label->weight, c.weight);
        EXPECT_EQ(label->price, Money::fromUnits(c.priceUnits));
        EXPECT_EQ(label->isPrice, c.setting->priceValue);
    }
    // Ranges are expanded with both ends included. 30 and the malformed 1x are dropped without
    // spoiling the rest of the list.
    EXPECT_EQ(parsePrefixes(QStringLiteral("20-23, 25,29,30,1x")), (QList<int>{20, 21, 22, 23, 25, 29}));
}

// Ties go to the even unit, unlike Money::times: 0.0001 by 0.5 is half a unit and becomes 0, while
// 0.0003 by 0.5 is 1.5 units and becomes 2. Negative sums mirror this.
TEST(Execution, PositionSumAtFourDecimalsTiesToEven)
{
    const struct {
        const char *price;
        double amount;
        const char *sum;
    } cases[] = {
        {"10.5", 3, "31.5"},          {"0.0001", 0.5, "0"},       {"0.0003", 0.5, "0.0002"},
        {"0.0001", 1.5, "0.0002"},    {"12.3456", 1.234, "15.2345"}, {"-0.0003", 0.5, "-0.0002"},
        {"1234.5678", 1234.567, "1524156.6651"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(positionSum(*Money::parse(QLatin1String(c.price)), c.amount), *Money::parse(QLatin1String(c.sum)))
            << c.price << " x " << c.amount;
}
