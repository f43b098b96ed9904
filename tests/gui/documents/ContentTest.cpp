// Positions of a document: adding with the lot choice, changing, removing, the
// document discount, packs, templates and the price-label list.
#include "client/documents/ContentRules.h"
#include "client/documents/ShowPack.h"
#include "store/shared/StoreCodes.h"
#include "tests/gui/documents/DocumentFixture.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <map>

using namespace velmar;
using namespace velmar::client;
using namespace velmar::test;
using widgets::Button;
using Kind = widgets::ScriptedDialogs::Kind;
using db::Money;

namespace {

// Takes a dot as the decimal separator. The parse result is dereferenced unchecked, so pass only
// literals that are valid amounts.
Money m(const char *text)
{
    return *Money::parse(QString::fromLatin1(text));
}

// Most tests here drive the window's actions and then compare two views of the document: `cell`
// reads the window's dataset and `stored` asks the database. Checking both catches a change that
// is displayed but not written, and the reverse. The fixture's own lot, `lot`, holds 10 units
// bought at 50 and sold at 75, and the sums below build on that.
class Content : public DocumentTest {
protected:
    // A second supply of the item, at another price: a second lot.
    qint64 supplyAgain(double amount, Money purch, Money retail)
    {
        // The lot is made by the executed supply, so it is looked up afterwards as the highest id
        // among the item's lots. This relies on newer lots having higher ids.
        qint64 id = 0;
        fill([&](storedb::StoreCalls &calls) {
            const qint64 doc = calls.newDocument(storedb::kSupply, userId);
            // In a supply the difference is the mark-up: bought at 60 and sold at 90, it is 30.
            calls.addPosition(doc, storedb::kSupply, goods, amount, purch, retail - purch, retail, 0);
            calls.execDocument(doc, supplier, userId);
            for (const auto &l : calls.lots(1, goods))
                if (l.id > id)
                    id = l.id;
        });
        return id;
    }
    // Lists the item's group and makes the item the current goods row.
    void pickItem(int id)
    {
        // A failed ASSERT leaves just this helper and the calling test carries on, so the first
        // failure reported is the one to look at.
        ASSERT_GE(window->LoadGoods(group, QString()), 1);
        const int row = window->cdsGoods->find(QStringLiteral("VID"), id);
        ASSERT_GE(row, 0);
        window->grdGoods->setCurrentRow(row);
    }
    // What the database holds for the document's positions, by column.
    db::ResultSet stored()
    {
        // Tests address these columns by number: 0 position id, 1 amount, 2 purchase price, 3
        // difference, 4 retail price, 5 lot. Keep the order when extending the list.
        return sysdba(QStringLiteral("select VID, VAMOUNT, VPURCH, VDIFF, VRETAIL, VSTOREID "
                                     "from PDOCUMCONTENT_GETCONTENT(:ID)"),
                      {{QStringLiteral("ID"), window->DocumParam().DocumID}});
    }
    db::Value cell(int row, const char *field) const
    {
        return window->cdsDocum->value(row, QLatin1String(field));
    }
    // Call this before the action that opens the editor, because the action does not return until
    // the editor closes. `before` sees the open editor ahead of the OK click, to read what it
    // proposes or to type other values.
    static void okEditor(std::function<void(TfrmPriceEditor *)> before = {})
    {
        onEditor([before](TfrmPriceEditor *e) {
            if (before)
                before(e);
            e->btnOK->click();
            // An editor that refuses its input stays open. Rejecting it ends the modal loop, so
            // the test reports a failure rather than waiting for ever.
            if (e->isVisible()) {
                ADD_FAILURE() << "the price editor did not take OK";
                e->reject();
            }
        });
    }
};

TEST_F(Content, AnItemWhoseOnlyLotIsUsedUpAsksAndYesTakesTheFirstLot)
{
    open(dtSale, dsNew, buyer, 0);
    // Ten units empty the lot, and there is no other lot to turn to, which is what brings up the
    // question.
    addPosition(10, Money::fromWhole(50), Money::fromWhole(75)); // the whole lot
    pickItem(goods);

    // No: nothing opens, nothing is written.
    dialogs->answerMessage(Button::No);
    window->acAddToDocum->trigger();
    ASSERT_EQ(dialogs->callsOf(Kind::Message).size(), 1U);
    EXPECT_EQ(dialogs->calls().back().caption, QStringLiteral("Внести в документ"));
    // The scripted dialogs record the text as it was passed, so the \r is still there; the real
    // box would show \n.
    EXPECT_EQ(dialogs->calls().back().text,
              QStringLiteral("В документе уже использовано всё количество этого товара.\rПродолжить?"));
    EXPECT_EQ(window->cdsDocum->rowCount(), 1);

    int lotShown = -1;
    dialogs->answerMessage(Button::Yes);
    okEditor([&](TfrmPriceEditor *e) { lotShown = e->cboRetail->currentIndex(); });
    window->acAddToDocum->trigger();
    // The start value of -1 would remain if the editor had not opened; 0 means it opened on the
    // first lot.
    EXPECT_EQ(lotShown, 0);
    ASSERT_EQ(window->cdsDocum->rowCount(), 2);
    // After a Yes the second position goes on the same used-up lot, so the amounts in a document
    // may exceed what the lot holds.
    EXPECT_EQ(cell(1, "VSTOREID").toInt64(), lot);
    EXPECT_EQ(stored().rows.size(), 2U);
}

TEST_F(Content, TheSameItemTwiceInASaleTakesTheSecondLotOnceTheFirstIsUsed)
{
    const qint64 second = supplyAgain(5, Money::fromWhole(60), Money::fromWhole(90));
    open(dtSale, dsNew, buyer, 0);
    pickItem(goods);
    // The first position takes all of the first lot.
    okEditor([](TfrmPriceEditor *e) {
        EXPECT_EQ(e->cboRetail->currentIndex(), 0);
        // Exactly the first lot's amount, so the next position has to move on to the second lot.
        e->edAmount->setNumberText(QStringLiteral("10"));
    });
    window->acAddToDocum->trigger();
    ASSERT_EQ(window->cdsDocum->rowCount(), 1);
    EXPECT_EQ(cell(0, "VSTOREID").toInt64(), lot);
    EXPECT_DOUBLE_EQ(cell(0, "VAMOUNT").toDouble(), 10);

    okEditor();
    window->acAddToDocum->trigger();
    EXPECT_TRUE(dialogs->calls().empty()) << "a lot with room is taken without a question";
    ASSERT_EQ(window->cdsDocum->rowCount(), 2);
    EXPECT_EQ(cell(1, "VSTOREID").toInt64(), second);
    EXPECT_EQ(cell(1, "VRETAIL").toMoney(), Money::fromWhole(90));
    // 10 × 75 from the first lot plus 1 × 90 from the second, since an untouched editor proposes
    // an amount of 1.
    EXPECT_EQ(window->grdDocum->footerCellText(window->grdDocum->columnOfField(QStringLiteral("VSUMM"))),
              QStringLiteral("840,00"));
}

TEST_F(Content, ASupplyPositionHasNoLotAndTheEditorsNewPrice)
{
    open(dtSupply, dsNew, supplier, -1);
    pickItem(goods);
    bool lastPriceShown = false;
    okEditor([&](TfrmPriceEditor *e) {
        // `isVisibleTo` asks whether the label would show within the editor, whatever the state of
        // the editor's own window.
        lastPriceShown = e->lblAvailable->isVisibleTo(e);
        e->edAmount->setNumberText(QStringLiteral("4"));
        e->edPurch->setNumberText(QStringLiteral("40"));
        e->edNewPrice->setNumberText(QStringLiteral("66"));
    });
    window->acAddToDocum->trigger();
    EXPECT_TRUE(lastPriceShown) << "the item's last price is shown";
    ASSERT_EQ(window->cdsDocum->rowCount(), 1);
    const auto rows = stored().rows;
    ASSERT_EQ(rows.size(), 1U);
    // Lot 0 means no lot: a supply position is not taken out of an existing one.
    EXPECT_EQ(rows[0][5].toInt64(), 0);
    EXPECT_EQ(rows[0][4].toMoney(), Money::fromWhole(66));
    EXPECT_EQ(rows[0][2].toMoney(), Money::fromWhole(40));
    // The difference is worked out from the two prices typed in: 66 − 40 = 26.
    EXPECT_EQ(rows[0][3].toMoney(), Money::fromWhole(26));
    EXPECT_EQ(cell(0, "VSTOREID").toInt64(), 0);
    // 4 × 40 = 160; summing by the retail price would give 264.
    EXPECT_EQ(cell(0, "VSUMM").toMoney(), Money::fromWhole(160)) << "a supply sums its purchase prices";
}

TEST_F(Content, AReturnProposesThePriceTheItemLastSoldAt)
{
    // Sold at 70 with a discount off 75; then a dearer lot comes in at 90.
    fill([&](storedb::StoreCalls &calls) {
        const qint64 sale = calls.newDocument(storedb::kSale, userId);
        calls.editTitle(4, sale, QDate::currentDate(), buyer, QString(), 0,
                        store::kNonCash); // no cash desk needed
        // In a sale the difference is the discount, not the mark-up: the lot's 75 less 5 gives the
        // 70 paid.
        calls.addPosition(sale, storedb::kSale, goods, 1, Money::fromWhole(50), Money::fromWhole(5),
                          Money::fromWhole(70), lot);
        calls.execDocument(sale, buyer, userId);
    });
    // The dearer lot is there to tell two rules apart: a proposal taken from the newest lot would
    // be 90, one taken from the last sale is 70.
    supplyAgain(5, Money::fromWhole(60), Money::fromWhole(90));
    AppParam.UseRounding = 3;
    open(dtReturn, dsNew, buyer, 0);
    pickItem(goods);
    QString lastPrice, proposed;
    okEditor([&](TfrmPriceEditor *e) {
        lastPrice = e->lblAmount->text();
        proposed = e->edNewPrice->text();
    });
    window->acAddToDocum->trigger();
    EXPECT_TRUE(lastPrice.startsWith(QStringLiteral("70,00"))) << lastPrice.toStdString();
    EXPECT_EQ(proposed, QStringLiteral("70,00"));
    EXPECT_TRUE(dialogs->calls().empty()) << messageTexts().toStdString();
    ASSERT_EQ(window->cdsDocum->rowCount(), 1);
    const auto rows = stored().rows;
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_EQ(rows[0][4].toMoney(), Money::fromWhole(70));
    // The lot sold had cost 50, but the return is written with 70 as both its purchase and its
    // retail price.
    EXPECT_EQ(rows[0][2].toMoney(), Money::fromWhole(70)) << "a return's purchase price is its price";
    EXPECT_EQ(rows[0][5].toInt64(), 0);
}

TEST_F(Content, ASaleWithoutDiscountWritesTheLotsPriceAndNoDifference)
{
    open(dtSale, dsNew, buyer, 0);
    pickItem(goods);
    okEditor([](TfrmPriceEditor *e) { e->edAmount->setNumberText(QStringLiteral("2")); });
    window->acAddToDocum->trigger();
    ASSERT_EQ(window->cdsDocum->rowCount(), 1);
    EXPECT_EQ(cell(0, "VRETAIL").toMoney(), Money::fromWhole(75));
    EXPECT_EQ(cell(0, "VPURCH").toMoney(), Money::fromWhole(50));
    // Without a discount the window keeps the difference null rather than zero. The database check
    // further down accepts either.
    EXPECT_TRUE(cell(0, "VDIFF").isNull());
    EXPECT_EQ(cell(0, "VVIEW").toInt(), 0);
    EXPECT_EQ(cell(0, "VSUMM").toMoney(), Money::fromWhole(150));
    EXPECT_EQ(cell(0, "VGOODSNAME").toString(), QStringLiteral("Молоко"));
    const auto rows = stored().rows;
    ASSERT_EQ(rows.size(), 1U);
    // The row in the window carries the database's position id, which ties the displayed row to
    // its stored record.
    EXPECT_EQ(rows[0][0].toInt64(), cell(0, "VID").toInt64());
    EXPECT_EQ(rows[0][4].toMoney(), Money::fromWhole(75));
    EXPECT_EQ(rows[0][5].toInt64(), lot);
    EXPECT_TRUE(rows[0][3].isNull() || rows[0][3].toMoney() == Money());

    // Cancel writes nothing.
    cancelEditor();
    window->acAddToDocum->trigger();
    EXPECT_EQ(stored().rows.size(), 1U);
}

TEST_F(Content, APositionIsChangedInTheEditorAndRemovedOnlyWhenConfirmed)
{
    open(dtSale, dsNew, buyer, 0);
    addPosition(1, Money::fromWhole(50), Money::fromWhole(75));
    window->grdDocum->setCurrentRow(0);
    double amountShown = 0;
    okEditor([&](TfrmPriceEditor *e) {
        amountShown = e->edAmount->text().replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
        e->edAmount->setNumberText(QStringLiteral("3"));
    });
    // Enter in the document grid edits the position.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // `sendEvent` delivers at once, so the editor has opened, taken OK and closed by the next
    // line, and the event can live on the stack.
    QApplication::sendEvent(window->grdDocum->view(), &enter);
    EXPECT_DOUBLE_EQ(amountShown, 1);
    EXPECT_DOUBLE_EQ(cell(0, "VAMOUNT").toDouble(), 3);
    EXPECT_DOUBLE_EQ(stored().rows.at(0)[1].toDouble(), 3);

    // Delete asks; No keeps the row, Yes removes it here and in the database.
    dialogs->answerMessage(Button::No);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(window->grdDocum->view(), &del);
    EXPECT_EQ(dialogs->calls().back().text, QStringLiteral("Удалить запись из документа?"));
    EXPECT_EQ(window->cdsDocum->rowCount(), 1);
    EXPECT_EQ(stored().rows.size(), 1U);
    dialogs->answerMessage(Button::Yes);
    // The removal is confirmed through the action this time and was refused through the key above,
    // so both routes are shown to ask first.
    window->acDelRecord->trigger();
    EXPECT_EQ(window->cdsDocum->rowCount(), 0);
    EXPECT_TRUE(stored().rows.empty());
}

TEST_F(Content, TheDocumentDiscountStaysWithinTheLimitAndTwiceIsOnce)
{
    // This is the user's limit, so the 20 tried below is too much and the 10 is allowed.
    session->DBParam.Discount = 15;
    open(dtSale, dsNew, buyer, 0);
    addPosition(2, Money::fromWhole(50), Money::fromWhole(75));
    // Deliberately not the lot's price: it shows later that the discount starts from the lot's 75
    // and not from the price in the position.
    addPosition(1, Money::fromWhole(50), m("33.33"));
    const auto prices = [&] {
        std::vector<Money> out;
        for (const auto &r : stored().rows)
            out.push_back(r[4].toMoney());
        return out;
    };
    const std::vector<Money> before = prices();

    const struct {
        const char *percent;
        const char *message;
    } refused[] = {{"20", "Указанная скидка превищает максимальный лимит для пользователя"},
                   {"0", "Скидка может быть задана в размере от 1 до 100%"}};
    for (const auto &c : refused) {
        window->edDiscount->setText(QLatin1String(c.percent));
        // Two answers are needed: the confirmation comes first, and the percentage is refused only
        // after the Yes.
        dialogs->answerMessage(Button::Yes).answerMessage(Button::Ok);
        window->btnDiscountOK->click();
        EXPECT_EQ(dialogs->calls().back().text, QString::fromUtf8(c.message)) << c.percent;
        EXPECT_EQ(prices(), before) << c.percent;
    }

    // 10 %: the base is the lot's price, so a second time changes nothing more.
    window->edDiscount->setText(QStringLiteral("10"));
    for (int i = 0; i < 2; ++i) {
        dialogs->answerMessage(Button::Yes);
        window->btnDiscountOK->click();
        // 75 less 10 % is 67.5, with 7.5 as the difference. Were the second pass to start from the
        // discounted price, it would give 60.75.
        EXPECT_EQ(cell(0, "VRETAIL").toMoney(), m("67.5"));
        EXPECT_EQ(cell(0, "VDIFF").toMoney(), m("7.5"));
        EXPECT_EQ(prices(), (std::vector<Money>{m("67.5"), m("67.5")})) << "both positions are on the lot of 75";
    }
}

TEST_F(Content, PacksGoOnlyIntoDocumentsThatTakeThemAndADissolvedPackFillsTheSale)
{
    qint64 pack = 0;
    fill([&](storedb::StoreCalls &calls) {
        pack = calls.newDocument(storedb::kPack, userId);
        // The pack holds 3 units from the fixture's lot at 75, which explains the sum of 225 in
        // the viewer and the amount of 3 in the sale.
        calls.addPosition(pack, storedb::kPack, goods, 3, Money::fromWhole(50), Money(), Money::fromWhole(75), lot);
        calls.execDocument(pack, myOrg, userId);
    });
    const auto pickPack = [&] {
        // Packs are found in group 0 by their pack id, not by an item id as in `pickItem`.
        ASSERT_GE(window->LoadGoods(0, QString()), 1);
        const int row = window->cdsGoods->find(QStringLiteral("VPACKID"), pack);
        ASSERT_GE(row, 0);
        window->grdGoods->setCurrentRow(row);
    };
    for (TDocumType type : {dtSupply, dtReturn, dtReValuation}) {
        open(type, dsNew, type == dtSupply ? supplier : type == dtReturn ? buyer : myOrg, -1);
        pickPack();
        window->acAddToDocum->trigger();
        // The refusal goes to the main frame's message and not to a dialog, so no answer is
        // queued.
        EXPECT_EQ(frame.message(), QStringLiteral("В этот документ невозможно внести комплект товаров!")) << type;
        EXPECT_TRUE(dialogs->calls().empty()) << type;
        EXPECT_EQ(window->cdsDocum->rowCount(), 0) << type;
    }

    // The viewer lists the pack's goods with their sum.
    open(dtSale, dsNew, buyer, 0);
    pickPack();
    QString caption;
    int listed = 0;
    QString footer;
    // Set before the action because the viewer is modal. The values are copied out before it
    // closes, and if it never opens the empty caption fails the check below.
    QTimer::singleShot(10, [&] {
        if (auto *v = qobject_cast<TfrmShowPack *>(QApplication::activeModalWidget())) {
            caption = v->windowTitle();
            listed = v->cdsPack->rowCount();
            footer = v->grdPack->footerCellText(v->grdPack->columnOfField(QStringLiteral("VSUMM")));
            v->close();
        }
    });
    window->acShowPack->trigger();
    EXPECT_EQ(caption, QStringLiteral("Комплект №") + QString::number(pack));
    EXPECT_EQ(listed, 1);
    EXPECT_EQ(footer, QStringLiteral("225,00"));

    // One question says what will happen at once; No leaves the pack whole.
    const QString packName = window->cdsGoods->value(window->grdGoods->currentRow(), QStringLiteral("VGOODSNAME")).toString();
    dialogs->answerMessage(Button::No);
    window->acAddToDocum->trigger();
    auto asked = dialogs->callsOf(Kind::Message);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].caption, QStringLiteral("Добавить комплект"));
    EXPECT_TRUE(asked[0].text.contains(QStringLiteral("«") + packName + QStringLiteral("»"))) << asked[0].text.toStdString();
    // The wording matters: the pack is taken apart straight away, not when the document is
    // executed, and the seller has to be told so in this single question.
    EXPECT_TRUE(asked[0].text.contains(QStringLiteral("сразу, до оформления документа"))) << asked[0].text.toStdString();
    EXPECT_EQ(window->cdsDocum->rowCount(), 0);
    // State 0 is a whole pack; it turns to 1 below once the pack is dissolved.
    EXPECT_EQ(window->cdsGoods->value(window->grdGoods->currentRow(), QStringLiteral("VSTATE")).toInt(), 0);

    // Forgets the recorded No, so the count after the Yes covers that attempt alone.
    dialogs->clear();
    dialogs->answerMessage(Button::Yes);
    window->acAddToDocum->trigger();
    EXPECT_EQ(dialogs->callsOf(Kind::Message).size(), 1u);
    EXPECT_EQ(frame.message(), QStringLiteral("Комплект успешно расформирован!"));
    EXPECT_EQ(window->cdsGoods->value(window->grdGoods->currentRow(), QStringLiteral("VSTATE")).toInt(), 1);
    ASSERT_EQ(window->cdsDocum->rowCount(), 1) << "the content is read again with the pack's goods";
    EXPECT_EQ(cell(0, "VGOODSID").toInt(), goods);
    EXPECT_DOUBLE_EQ(cell(0, "VAMOUNT").toDouble(), 3);
}

TEST_F(Content, ThreeLotsPutThreeRowsOnTheLabelListWhoseQuantityIsEditedInPlace)
{
    // With the fixture's lot at 75 this makes three lots at three different prices, and each needs
    // a label of its own.
    supplyAgain(5, Money::fromWhole(60), Money::fromWhole(90));
    supplyAgain(2, Money::fromWhole(70), Money::fromWhole(99));
    open(dtPrintLabel, dsNone, -1, -1);
    pickItem(goods);
    window->acAddToList->trigger();
    ASSERT_NE(window->cdsPrint, nullptr);
    // For labels the grid shows a separate dataset, `cdsPrint`, in place of the document's
    // positions.
    ASSERT_EQ(window->grdDocum->model(), window->cdsPrint);
    ASSERT_EQ(window->cdsPrint->rowCount(), 3);
    std::vector<Money> prices;
    for (int row = 0; row < 3; ++row) {
        prices.push_back(window->cdsPrint->value(row, QStringLiteral("VRETAIL")).toMoney());
        EXPECT_EQ(window->cdsPrint->value(row, QStringLiteral("VGOODSNAME")).toString(), QStringLiteral("Молоко"));
        EXPECT_EQ(window->cdsPrint->value(row, QStringLiteral("VBARCODE")).toString(), QStringLiteral("4600000000017"));
    }
    // The order of the rows is not part of the rule, so the prices are compared sorted.
    std::sort(prices.begin(), prices.end());
    EXPECT_EQ(prices, (std::vector<Money>{Money::fromWhole(75), Money::fromWhole(90), Money::fromWhole(99)}));
    EXPECT_EQ(window->grdDocum->column(window->grdDocum->columnOfField(QStringLiteral("VGOODSID"))).title,
              QStringLiteral("Код"));
    EXPECT_FALSE(window->grdDocum->column(window->grdDocum->columnOfField(QStringLiteral("VAMOUNT"))).readOnly);
    EXPECT_TRUE(window->grdDocum->column(window->grdDocum->columnOfField(QStringLiteral("VRETAIL"))).readOnly);

    EXPECT_FALSE(window->grdDocum->column(window->grdDocum->columnOfField(QStringLiteral("VSUMM"))).visible);
    // The shown columns read as in the document, never as the list's field names.
    const std::map<QString, QString> titles{{"VGOODSID", "Код"},  {"VGOODSNAME", "НАИМЕНОВАНИЕ"},
                                            {"VUNIT", "ЕД."},     {"VWARRANTY", "ГАРАНТИЯ"},
                                            {"VAMOUNT", "КОЛ-ВО"}, {"VRETAIL", "Цена"}};
    for (int c = 0; c < window->grdDocum->columnCount(); ++c) {
        const widgets::GridColumn &column = window->grdDocum->column(c);
        if (!column.visible)
            continue;
        // A visible column that is not in the map fails here, so a newly shown column needs its
        // title added above.
        ASSERT_TRUE(titles.count(column.field)) << column.field.toStdString();
        EXPECT_EQ(column.title, titles.at(column.field));
    }
    // The quantity is edited in the grid; Delete takes a label off; nothing reaches the database.
    const QModelIndex amount =
        window->cdsPrint->index(0, window->cdsPrint->fieldIndex(QStringLiteral("VAMOUNT")));
    // Editing in place needs two permissions: the grid column must not be read-only and the
    // dataset must flag the cell as editable.
    EXPECT_TRUE(window->cdsPrint->flags(amount) & Qt::ItemIsEditable);
    window->grdDocum->setCurrentRow(2);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(window->grdDocum->view(), &del);
    // No answer was queued: a question would have been answered No and the row would have stayed,
    // so labels are removed without asking.
    EXPECT_EQ(window->cdsPrint->rowCount(), 2);

    // Applying the parameters again keeps the list and its hidden columns.
    window->SetDocumParam(window->DocumParam());
    // Two rows, not three: the list must survive as the user left it, with the removed label still
    // gone.
    EXPECT_EQ(window->cdsPrint->rowCount(), 2);
    EXPECT_FALSE(window->grdDocum->column(window->grdDocum->columnOfField(QStringLiteral("VSUMM"))).visible);
    EXPECT_FALSE(window->grdDocum->column(window->grdDocum->columnOfField(QStringLiteral("VID"))).visible);
}

// Esc closes the window, so it never needs the mouse to go; a quantity being edited takes its Esc
// first and only the edit is cancelled.
TEST_F(Content, EscClosesTheWindowOnceNoCellIsBeingEdited)
{
    open(dtPrintLabel, dsNone, -1, -1);
    pickItem(goods);
    window->acAddToList->trigger();
    ASSERT_EQ(window->cdsPrint->rowCount(), 1);
    window->show();
    QApplication::setActiveWindow(window.get());
    // Focus, and with it the cell editor, can be relied on only once the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTableView *view = window->grdDocum->view();
    view->setFocus();
    const QModelIndex amount = view->model()->index(0, window->grdDocum->columnOfField(QStringLiteral("VAMOUNT")));
    view->setCurrentIndex(amount);
    view->edit(amount);
    // Opening the cell moves the focus to its editor, so the focus widget is where the first Esc
    // has to go. If it is still the view, no edit has begun and the test would prove nothing.
    QWidget *editor = QApplication::focusWidget();
    ASSERT_NE(editor, view);
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_TRUE(window->isVisible()) << "Esc ended the edit, not the window";

    view->setFocus();
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(Content, AGoodsRowDroppedOnTheDocumentGridIsAdded)
{
    open(dtSale, dsNew, buyer, 0);
    pickItem(goods);
    // No drag object takes over the data here, so the test owns it and keeps it alive through both
    // events.
    std::unique_ptr<QMimeData> mime(window->goodsDragData(window->grdGoods->currentRow()));
    QWidget *target = window->grdDocum->view()->viewport();
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    EXPECT_TRUE(enter.isAccepted());
    // Prepared before the drop, since the drop itself opens the price editor and returns after it
    // has closed.
    okEditor();
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    EXPECT_EQ(window->cdsDocum->rowCount(), 1);
}

TEST_F(Content, AScannedScaleLabelOpensTheEditorWithItsWeightOrItsPriceAsTheAmount)
{
    const struct {
        bool priceValue;
        int value; // grams, or hundredths of the price
        // 1250 grams are 1.25 units of weight; 15000 hundredths are a price of 150, which at 75
        // each makes 2.
        double amount;
    } cases[] = {{false, 1250, 1.25}, {true, 15000, 2.0}}; // the lot sells at 75
    open(dtSale, dsNew, buyer, 0);
    for (const auto &c : cases) {
        scaleLabels() = ScaleLabels{true, {21}, 5, c.priceValue};
        // Prefix 21, five digits of item id and five of value, padded with zeros: 1250 becomes
        // 01250. The check digit added next brings the twelve digits to the thirteen of an EAN-13
        // code.
        QString code =
            QStringLiteral("21%1%2").arg(goods, 5, 10, QLatin1Char('0')).arg(c.value, 5, 10, QLatin1Char('0'));
        code += QString::number(storedb::ean13CheckDigit(code));
        okEditor();
        window->GetBarCode(code);
        ASSERT_GE(window->cdsDocum->rowCount(), 1);
        EXPECT_DOUBLE_EQ(cell(window->cdsDocum->rowCount() - 1, "VAMOUNT").toDouble(), c.amount) << c.value;
    }
    // The settings are shared by the whole process, so they are put back for the tests that
    // follow.
    scaleLabels() = ScaleLabels{};

    // An item picked by hand afterwards starts at 1 again.
    pickItem(goods);
    okEditor();
    window->acAddToDocum->trigger();
    // The amount read from a label belongs to that scan and must not carry over to the next item.
    EXPECT_DOUBLE_EQ(cell(window->cdsDocum->rowCount() - 1, "VAMOUNT").toDouble(), 1);
}

// A scan reads the item with its lots in one call; the item with two lots is
// listed once and added from the lot that still has room.
TEST_F(Content, AScanFindsTheItemWithItsLotsAndTakesTheLotWithRoom)
{
    const qint64 second = supplyAgain(5, Money::fromWhole(60), Money::fromWhole(90));
    open(dtSale, dsNew, buyer, 0);
    addPosition(10, Money::fromWhole(50), Money::fromWhole(75)); // the first lot, all of it
    int lotsShown = 0, lotChosen = -1;
    okEditor([&](TfrmPriceEditor *e) {
        lotsShown = e->cboRetail->count();
        lotChosen = e->cboRetail->currentIndex();
    });
    window->GetBarCode(QStringLiteral("4600000000017"));
    // One goods row although the item has two lots: the lots go into the editor's list, not into
    // the grid.
    EXPECT_EQ(window->cdsGoods->rowCount(), 1);
    EXPECT_EQ(lotsShown, 2);
    // Index 1 is the second lot, because the position added above has emptied the first.
    EXPECT_EQ(lotChosen, 1);
    EXPECT_TRUE(dialogs->calls().empty());
    ASSERT_EQ(window->cdsDocum->rowCount(), 2);
    EXPECT_EQ(cell(1, "VSTOREID").toInt64(), second);
    EXPECT_EQ(cell(1, "VRETAIL").toMoney(), Money::fromWhole(90));
    EXPECT_EQ(stored().rows.size(), 2U);
}

// These tests are about transactions: each write must be committed or undone by the time the call
// returns, so that nobody else is kept waiting for the document.
class ContentWrites : public Content {
protected:
    // A change of the document's header by another connection that waits for no lock.
    bool otherCanChangeHeader()
    {
        // A connection of its own is essential, as a transaction does not conflict with its own
        // locks. A database error on the update is taken to mean that the header is held.
        auto other = connectTo(path, sysdbaParams());
        db::Transaction tr(*other);
        tr.setParams(db::writingParams());
        tr.start();
        db::Query q(*other, tr);
        q.setSql(QStringLiteral("update TDOCUMTITLES set FCOMMENT = 'seen' where FID = :ID"));
        q.setParam(QStringLiteral("ID"), window->DocumParam().DocumID);
        try {
            q.execute();
        } catch (const db::DbError &) {
            return false;
        }
        // Undoes the probe, so the comment is not kept and the probe's own lock does not stand in
        // the window's way.
        tr.rollback();
        return true;
    }
    // A position ready for `EditContent`, which skips the editor and lets a test name a lot that
    // does not exist.
    TContentParam onLot(qint64 storeId) const
    {
        TContentParam c;
        c.GoodsID = goods;
        c.Amount = 1;
        c.Purch = Money::fromWhole(50);
        c.Retail = Money::fromWhole(75);
        c.StoreID = storeId;
        return c;
    }
};

TEST_F(ContentWrites, APositionIsCommittedAsItIsWrittenAndHoldsNoLock)
{
    open(dtSale, dsNew, buyer, 0);
    pickItem(goods);
    okEditor();
    window->acAddToDocum->trigger();
    ASSERT_EQ(window->cdsDocum->rowCount(), 1);
    EXPECT_FALSE(session->trWriting().active());
    EXPECT_EQ(stored().rows.size(), 1U) << "another connection sees it";
    EXPECT_TRUE(otherCanChangeHeader()) << "the document's header is not held";

    window->grdDocum->setCurrentRow(0);
    dialogs->answerMessage(Button::Yes);
    window->acDelRecord->trigger();
    EXPECT_EQ(window->cdsDocum->rowCount(), 0);
    EXPECT_TRUE(stored().rows.empty());
    EXPECT_TRUE(otherCanChangeHeader());
}

TEST_F(ContentWrites, AFailedWriteLeavesNothingAndTheNextOneIsWritten)
{
    open(dtSale, dsNew, buyer, 0);
    // The counter runs on across writes, so the test looks at how far it moves, not at its value.
    const int errors = transCounters().errors;
    dialogs->answerNotify(Button::Ok);
    // No lot has this id, so the write is refused. `EditContent` gives -1 on failure and a
    // positive number on success.
    EXPECT_EQ(window->EditContent(onLot(lot + 1000), ContentAction::Add, -1), -1);
    ASSERT_EQ(dialogs->callsOf(Kind::Notify).size(), 1U);
    EXPECT_EQ(dialogs->callsOf(Kind::Notify)[0].notifyKind, nkWrite);
    EXPECT_TRUE(dialogs->callsOf(Kind::Notify)[0].text.contains(QStringLiteral("Не указана партия")));
    EXPECT_EQ(transCounters().errors, errors + 1);
    EXPECT_TRUE(stored().rows.empty());
    EXPECT_TRUE(otherCanChangeHeader()) << "the refused write's lock on the header is gone";

    EXPECT_GT(window->EditContent(onLot(lot), ContentAction::Add, -1), 0);
    EXPECT_EQ(stored().rows.size(), 1U);
    EXPECT_TRUE(otherCanChangeHeader());
}

TEST_F(ContentWrites, AWriteWhileAnotherIsUnderWayAsksToRetryOrCancel)
{
    open(dtSale, dsNew, buyer, 0);
    // The test itself occupies the session's writing transaction, so the window's write cannot
    // start. Cancel then gives up, and nothing may be stored.
    session->trWriting().start();
    dialogs->answerNotify(Button::Cancel);
    EXPECT_EQ(window->EditContent(onLot(lot), ContentAction::Add, -1), -1);
    ASSERT_EQ(dialogs->callsOf(Kind::Notify).size(), 1U);
    EXPECT_EQ(dialogs->callsOf(Kind::Notify)[0].text, QStringLiteral("Writing transaction is run"));
    // Has to come before the second `EditContent`, which needs the same transaction.
    session->trWriting().rollback();
    EXPECT_TRUE(stored().rows.empty());

    // The other write has ended: this one goes through.
    EXPECT_GT(window->EditContent(onLot(lot), ContentAction::Add, -1), 0);
    EXPECT_EQ(stored().rows.size(), 1U);
}

TEST(ContentRules, TheFindWithLotsListsEachItemOnceWithItsLotsInOrder)
{
    db::ResultSet rows;
    rows.columns = {QStringLiteral("VID"),        QStringLiteral("VGOODSNAME"), QStringLiteral("VLOTID"),
                    QStringLiteral("VLOTAMOUNT"), QStringLiteral("VLOTPURCH"),  QStringLiteral("VLOTRETAIL")};
    const auto row = [](int id, const char *name, db::Value lotId, db::Value amount, db::Value purch,
                        db::Value retail) {
        return std::vector<db::Value>{id, QString::fromUtf8(name), lotId, amount, purch, retail};
    };
    // Shaped like a join: an item is repeated for each of its lots, and one without lots, such as
    // "Услуга", comes once with null lot fields.
    rows.rows = {row(7, "Кефир", qint64(31), 2.5, m("10"), m("15")),
                 row(7, "Кефир", qint64(35), 4.0, m("11"), m("16.5")), row(9, "Услуга", {}, {}, {}, {}),
                 row(12, "Хлеб", qint64(40), {}, {}, m("30"))};
    const FoundItems found = splitFoundLots(rows);
    ASSERT_EQ(found.goods.rows.size(), 3U);
    // `lots` runs parallel to the goods rows: the four input rows fold into three items, and
    // `lots[i]` belongs to goods row i.
    ASSERT_EQ(found.lots.size(), 3U);
    EXPECT_EQ(found.goods.rows[1][0].toInt(), 9);
    ASSERT_EQ(found.lots[0].size(), 2U);
    EXPECT_EQ(found.lots[0][0].StoreID, 31);
    EXPECT_EQ(found.lots[0][1].StoreID, 35);
    EXPECT_DOUBLE_EQ(found.lots[0][1].Amount, 4.0);
    EXPECT_EQ(found.lots[0][1].Purch, m("11"));
    EXPECT_EQ(found.lots[0][1].Retail, m("16.5"));
    EXPECT_TRUE(found.lots[1].empty());
    // A null amount does not drop the lot; it is a null lot id that means there is none.
    ASSERT_EQ(found.lots[2].size(), 1U);
    EXPECT_DOUBLE_EQ(found.lots[2][0].Amount, 0) << "null reads as 0";

    // Without the retail column the lots would have no price, so the split throws instead of
    // returning half-filled ones.
    rows.columns.removeLast();
    EXPECT_THROW(splitFoundLots(rows), db::UsageError);
}

TEST(ContentRules, AScaleLabelGivesItsWeightOrItsPriceOverTheUnitPrice)
{
    ScaleLabel weight;
    weight.weight = 1.25;
    // A weight is the amount as it stands; the unit price of 80 plays no part.
    EXPECT_EQ(labelAmount(weight, Money::fromWhole(80)), 1.25);
    ScaleLabel price;
    price.isPrice = true;
    price.price = m("123.45");
    // 123.45 / 100 = 1.2345, rounded to 1.235.
    EXPECT_EQ(labelAmount(price, Money::fromWhole(100)), 1.235) << "three decimals";
    // With a unit price of zero there is nothing to divide by, so no amount is returned.
    EXPECT_EQ(labelAmount(price, Money()), std::nullopt);
}

} // namespace

namespace {

// A seller on the goods list presses Ctrl+Enter to execute: the list must not
// take it as its own Enter and add the item once more.
TEST_F(Content, CtrlEnterOnTheGoodsListExecutesAndAddsNothing)
{
    open(dtSale, dsNew, buyer, 0);
    pickItem(goods);
    okEditor();
    window->acAddToDocum->trigger();
    ASSERT_EQ(window->cdsDocum->rowCount(), 1);

    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QWidget *goodsView = window->grdGoods->view();
    goodsView->setFocus();
    // Ends with the test: a later test's own price editor is not this one's.
    QTimer watch;
    watch.setSingleShot(true);
    // Should the key open the editor, `keyClick` would be stuck in its modal loop; after two
    // seconds this records the failure and cancels the editor so the test can end.
    QObject::connect(&watch, &QTimer::timeout, [] {
        if (auto *e = qobject_cast<TfrmPriceEditor *>(QApplication::activeModalWidget())) {
            ADD_FAILURE() << "Ctrl+Enter opened the price editor";
            e->btnCancel->click();
        }
    });
    watch.start(2000);
    // No to the execute question leaves the document open, so its rows can still be counted.
    dialogs->answerMessage(Button::No);
    QTest::keyClick(goodsView, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(dialogs->callsOf(Kind::Message).size(), 1u);
    EXPECT_EQ(dialogs->callsOf(Kind::Message)[0].text, QStringLiteral("Оформить документ?"));
    // Still the single position added at the start: the key reached the execute action and not the
    // list's own Enter.
    EXPECT_EQ(window->cdsDocum->rowCount(), 1);
}

} // namespace
