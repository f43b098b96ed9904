/*
 * Drives the modal goods card through its own widgets, checks what it writes back into the
 * TGoodsParam it was given, and then checks the name and id lookups of a list. A card test first
 * queues a driver with onCard and only then calls Modal, which returns once the driver has clicked
 * a closing button.
 */
#include "client/documents/GoodsEditor.h"
#include "tests/gui/documents/DocumentFixture.h"

using namespace velmar;
using namespace velmar::client;
using namespace velmar::test;
using Kind = widgets::ScriptedDialogs::Kind;

namespace {

class GoodsCard : public DocumentTest {};

TEST_F(GoodsCard, ABlankNameIsRefusedAndTheValuesComeBackWithBarcodeZero)
{
    TGoodsParam p;
    p.Name = QStringLiteral("Сыр");
    p.UnitsNo = unit;
    p.WarrantyNo = 424242; // not in the list: nothing selected, written as 0
    p.Printing = false;
    p.Article = QStringLiteral("A-7");
    bool refused = false;
    QString leftInField = QStringLiteral("?");
    onCard([&](TfrmGoodsEditor *card) {
        EXPECT_EQ(openGoodsCard(), card);
        EXPECT_EQ(card->cboWarranty->currentIndex(), -1);
        // Three spaces count as blank: the first OK leaves the card open, empties the field and
        // shows the balloon counted below. The second OK closes it, and the outer spaces are cut
        // from the name.
        card->edName->setText(QStringLiteral("   "));
        card->edBarCode->clear();
        card->btnOK->click();
        refused = card->isVisible();
        leftInField = card->edName->text();
        card->edName->setText(QStringLiteral("  Сыр твёрдый "));
        card->btnOK->click();
    });
    EXPECT_EQ(TfrmGoodsEditor::Modal(QStringLiteral("Редактировать текущую позицию "), p), QDialog::Accepted);
    EXPECT_TRUE(refused);
    EXPECT_EQ(leftInField, QString());
    ASSERT_EQ(dialogs->callsOf(Kind::Balloon).size(), 1u);
    EXPECT_EQ(dialogs->callsOf(Kind::Balloon)[0].title, QStringLiteral("Обязательное поле"));
    EXPECT_EQ(dialogs->callsOf(Kind::Balloon)[0].text, QStringLiteral("Необходимо указать наименование!"));
    EXPECT_EQ(p.Name, QStringLiteral("Сыр твёрдый"));
    EXPECT_EQ(p.BarCode, QStringLiteral("0"));
    EXPECT_EQ(p.UnitsNo, unit);
    EXPECT_EQ(p.WarrantyNo, 0);
    EXPECT_EQ(p.Article, QStringLiteral("A-7"));
    EXPECT_EQ(openGoodsCard(), nullptr);
}

TEST_F(GoodsCard, AScannedCodeFillsTheBarcodeOnlyAndCancelIsCancel)
{
    TGoodsParam p;
    p.Name = QStringLiteral("Сыр");
    p.BarCode = QStringLiteral("111");
    onCard([](TfrmGoodsEditor *card) {
        // Goes through openGoodsCard, which gives the card only while it is open and null once
        // Modal has returned.
        openGoodsCard()->GetBarCode(QStringLiteral("4600000000017"));
        EXPECT_EQ(card->edBarCode->text(), QStringLiteral("4600000000017"));
        EXPECT_EQ(card->edName->text(), QStringLiteral("Сыр"));
        card->btnCancel->click();
    });
    EXPECT_EQ(TfrmGoodsEditor::Modal(QStringLiteral("x"), p), QDialog::Rejected);
    EXPECT_EQ(openGoodsCard(), nullptr);
}

TEST(GoodsLists, NamesAndIdsByTheFirstMatch)
{
    // Ids 2 and 3 share a name, so the lookup by name must give 2. Case matters, and -1 means not
    // found.
    const IdNameList list{{1, QStringLiteral("шт.")}, {2, QStringLiteral("кг")}, {3, QStringLiteral("кг")}};
    EXPECT_EQ(GetListName(list, 2), QStringLiteral("кг"));
    EXPECT_EQ(GetListName(list, 9), QString());
    EXPECT_EQ(GetListID(list, QStringLiteral("кг")), 2);
    EXPECT_EQ(GetListID(list, QStringLiteral("КГ")), -1);
    EXPECT_EQ(GetListID({}, QStringLiteral("кг")), -1);
}

} // namespace
