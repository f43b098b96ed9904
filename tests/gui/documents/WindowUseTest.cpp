// The document window as a seller uses it across its parts: what a save that
// the database refused leaves on screen, what a card edit or a drag carries,
// which windows take goods, and the catalogue's commands when it is hidden.
#include "client/core/Main.h"
#include "tests/gui/documents/DocumentFixture.h"

#include <QDropEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace velmar;
using namespace velmar::client;
using namespace velmar::test;
using widgets::Button;
using Kind = widgets::ScriptedDialogs::Kind;
using db::Money;

namespace {

// Closes every dialog of the class that opens while it lives, and counts them.
template <class Dialog> class DialogWatch {
public:
    // A modal dialog blocks the test in its own event loop, so code after the triggering call
    // cannot close it. The timer ticks inside that loop every 5 ms and runs the given function
    // from there; it stops with the watch, since it is a member.
    explicit DialogWatch(std::function<void(Dialog *)> close)
    {
        QObject::connect(&timer_, &QTimer::timeout, [this, close] {
            // The cast leaves modal dialogs of another class open. A close function that did not
            // close its dialog would be called and counted again on the next tick.
            if (auto *d = qobject_cast<Dialog *>(QApplication::activeModalWidget())) {
                ++opened;
                close(d);
            }
        });
        timer_.start(5);
    }
    // Stays 0 when no such dialog appeared, which is how the tests prove a refusal.
    int opened = 0;

private:
    QTimer timer_;
};

// Cancels a price editor that should not have opened, so a wrong one shows up as a failed count
// and not as a test that hangs.
struct EditorWatch : DialogWatch<TfrmPriceEditor> {
    EditorWatch() : DialogWatch([](TfrmPriceEditor *e) { e->btnCancel->click(); }) {}
};
struct CardWatch : DialogWatch<TfrmGoodsEditor> {
    CardWatch() : DialogWatch([](TfrmGoodsEditor *c) { c->btnCancel->click(); }) {}
};

class WindowUse : public DocumentTest {
protected:
    // Looks for the exact text at any depth of the tree and takes the first match. Null means no
    // such group is shown.
    QTreeWidgetItem *node(TfrmGoods &w, const QString &name) const
    {
        const auto found = w.TreeView->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    static QString goodsName(const TfrmGoods &w, int row)
    {
        return w.cdsGoods->value(row, QStringLiteral("VGOODSNAME")).toString();
    }
    // Asks the database and not the window, so the checks see what was really stored. The query
    // has to bind :ID and return at least one row, as the first cell is read without looking for
    // an empty result.
    int storedOf(const QString &sql, qint64 id)
    {
        return sysdba(sql, {{QStringLiteral("ID"), id}}).rows.at(0).at(0).toInt();
    }
    // Drops what a drag of the source's goods row carries on a widget.
    static void drop(TfrmGoods &source, int row, QWidget *on, QPoint at = QPoint(5, 5))
    {
        // The events keep a bare pointer to this data, so it must outlive all three of them.
        std::unique_ptr<QMimeData> mime(source.goodsDragData(row));
        // Enter, move and drop go straight to the widget in the order of a real drag, and the drop
        // is delivered even if the earlier events were refused. No QDrag runs, so the receiver
        // finds no source widget and has just the mime data to tell what was dragged.
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(on, &enter);
        QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(on, &move);
        QDropEvent dropped(at, Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(on, &dropped);
    }
    // A second item in the milk group, sorted before the milk and never in stock.
    int addAyran()
    {
        int id = 0;
        // Creates a card and no stock, so a catalogue lists the item while a sale's list leaves it
        // out. Tests count on this difference to give the same row number different meanings in
        // two windows.
        fill([&](storedb::StoreCalls &calls) {
            storedb::GoodsCard card;
            card.group = group;
            card.name = QStringLiteral("Айран");
            card.unit = unit;
            id = calls.addGoods(card);
        });
        return id;
    }
};

// Moves the settlement type from 0 to 2 twice: first while the document is marked deleted, so the
// window must fall back to 0, then with the mark removed, so 2 must reach the database and the
// window.
TEST_F(WindowUse, ARefusedSettlementSaveLeavesTheWindowShowingWhatTheDatabaseHolds)
{
    // One form is of the cash kind and one of the non-cash kind, so the length of the print list
    // tells which settlement the window is showing: 1 entry for type 0, 2 entries for type 2.
    setBlanks({{QStringLiteral("Чек"), QStringLiteral("check.fr3"), btCheck},
               {QStringLiteral("Счёт"), QStringLiteral("invoice.fr3"), btNonCash}});
    session->DBParam.GiveNonCash = true;
    open(dtSale, dsNew, buyer, 0);
    const qint64 id = window->DocumParam().DocumID;
    const QString caption = window->windowTitle();
    ASSERT_EQ(window->cboPrint->count(), 1);
    // Deleted from the journal meanwhile: the database refuses every change.
    sysdba(QStringLiteral("update TDOCUMTITLES set FSTATE = 1 where FID = :ID"), {{QStringLiteral("ID"), id}});

    // The answer is prepared first because the notification comes up inside the handler call
    // below.
    dialogs->answerNotify(Button::Ok);
    window->cboSettlement->setCurrentIndex(window->cboSettlement->findData(2));
    // Setting the index from code does not emit the combo box's activated signal, so the handler
    // is called by hand, as if the seller had chosen the entry.
    window->cboSettlementChange();
    // Asserted and not just expected, since the next line indexes the first call.
    ASSERT_EQ(dialogs->callsOf(Kind::Notify).size(), 1u);
    EXPECT_EQ(dialogs->callsOf(Kind::Notify)[0].notifyKind, nkWrite);
    // The stored title, the parameters, the combo box, the caption and the print list have to
    // agree on type 0. One of them left at 2 would show a settlement the database does not hold.
    EXPECT_EQ(storedOf(QStringLiteral("select FSETTLEMENT from TDOCUMTITLES where FID = :ID"), id), 0);
    EXPECT_EQ(window->DocumParam().SettlementType, 0);
    EXPECT_EQ(window->cboSettlement->currentData().toInt(), 0);
    EXPECT_EQ(window->windowTitle(), caption);
    EXPECT_EQ(window->cboPrint->count(), 1) << "the print forms stay those of cash";

    // Saved again, a change goes through as before.
    sysdba(QStringLiteral("update TDOCUMTITLES set FSTATE = 0 where FID = :ID"), {{QStringLiteral("ID"), id}});
    // The refusal put the combo box back on 0, so picking 2 is a real change again.
    window->cboSettlement->setCurrentIndex(window->cboSettlement->findData(2));
    window->cboSettlementChange();
    EXPECT_EQ(storedOf(QStringLiteral("select FSETTLEMENT from TDOCUMTITLES where FID = :ID"), id), 2);
    EXPECT_EQ(window->DocumParam().SettlementType, 2);
    EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral(" - Безналичный расчет")));
    EXPECT_EQ(window->cboPrint->count(), 2);
    setBlanks({});
}

// Follows the texts of a goods card from the card to the goods list and on to a document position.
// The position takes its barcode and article from the list row, so a row refreshed only in part
// would pass old texts on.
TEST_F(WindowUse, TheGoodsCardRefreshesTheWholeRowThatPositionsAreMadeFrom)
{
    open(dtSale, dsNew, buyer, 0);
    window->TreeView->setCurrentItem(node(*window, QStringLiteral("Молочные")));
    ASSERT_EQ(window->cdsGoods->rowCount(), 1);
    window->grdGoods->setCurrentRow(0);
    // Registered before the action is triggered, because the card is filled in and accepted while
    // the trigger is still running.
    onCard([](TfrmGoodsEditor *c) {
        c->edBarCode->setText(QStringLiteral("4600000000024"));
        c->edArticle->setText(QStringLiteral("М-25"));
        c->edComment->setText(QStringLiteral("в стекле"));
        c->btnOK->click();
    });
    window->acEditItem->trigger();
    EXPECT_EQ(window->cdsGoods->value(0, QStringLiteral("VBARCODE")).toString(), QStringLiteral("4600000000024"));
    EXPECT_EQ(window->cdsGoods->value(0, QStringLiteral("VARTICLE")).toString(), QStringLiteral("М-25"));
    EXPECT_EQ(window->cdsGoods->value(0, QStringLiteral("VCOMMENT")).toString(), QStringLiteral("в стекле"));

    // A position made now carries the new texts.
    onEditor([](TfrmPriceEditor *e) { e->btnOK->click(); });
    window->acAddToDocum->trigger();
    ASSERT_EQ(window->cdsDocum->rowCount(), 1);
    EXPECT_EQ(window->cdsDocum->value(0, QStringLiteral("VBARCODE")).toString(), QStringLiteral("4600000000024"));
    EXPECT_EQ(window->cdsDocum->value(0, QStringLiteral("VARTICLE")).toString(), QStringLiteral("М-25"));

    // A new item's row carries them from the start.
    open(dtCatalog, dsNone, -1, -1);
    window->TreeView->setCurrentItem(node(*window, QStringLiteral("Молочные")));
    onCard([](TfrmGoodsEditor *c) {
        c->edName->setText(QStringLiteral("Ряженка"));
        c->edBarCode->setText(QStringLiteral("4600000000031"));
        c->edArticle->setText(QStringLiteral("Р-1"));
        c->edComment->setText(QStringLiteral("4%"));
        c->btnOK->click();
    });
    window->acNewItem->trigger();
    // Found by name, so the test does not depend on where the list places the new row next to
    // Молоко.
    const int row = window->cdsGoods->find(QStringLiteral("VGOODSNAME"), QStringLiteral("Ряженка"));
    ASSERT_GE(row, 0);
    EXPECT_EQ(window->cdsGoods->value(row, QStringLiteral("VBARCODE")).toString(), QStringLiteral("4600000000031"));
    EXPECT_EQ(window->cdsGoods->value(row, QStringLiteral("VARTICLE")).toString(), QStringLiteral("Р-1"));
    EXPECT_EQ(window->cdsGoods->value(row, QStringLiteral("VCOMMENT")).toString(), QStringLiteral("4%"));
}

// The two windows list the same group differently, so a row number from one means something else
// in the other. The item must be identified by what the drag carries, not by its row.
TEST_F(WindowUse, ADropOnAnotherWindowsDocumentAddsTheDraggedItem)
{
    addAyran();
    // The catalogue lists the group whole: Айран, then Молоко.
    auto catalogue = newWindow(dtCatalog, dsNone, -1, -1);
    catalogue->TreeView->setCurrentItem(node(*catalogue, QStringLiteral("Молочные")));
    ASSERT_EQ(catalogue->cdsGoods->rowCount(), 2);
    ASSERT_EQ(goodsName(*catalogue, 1), QStringLiteral("Молоко"));
    // The sale lists what is in stock: Молоко alone.
    open(dtSale, dsNew, buyer, 0);
    window->TreeView->setCurrentItem(node(*window, QStringLiteral("Молочные")));
    ASSERT_EQ(window->cdsGoods->rowCount(), 1);

    QString edited;
    onEditor([&](TfrmPriceEditor *e) {
        edited = e->lblItemName->text();
        e->btnOK->click();
    });
    // Catalogue row 1 is Молоко, while the sale has row 0 only; a row number taken over as it is
    // would point past the sale's list. Item views receive drag events on their viewport, hence
    // the target.
    drop(*catalogue, 1, window->grdDocum->view()->viewport());
    EXPECT_EQ(edited, QStringLiteral("Молоко"));
    ASSERT_EQ(window->cdsDocum->rowCount(), 1);
    EXPECT_EQ(window->cdsDocum->value(0, QStringLiteral("VGOODSID")).toInt(), goods);

    // Айран has no stock: the sale cannot take it, and takes nothing else in its place.
    EditorWatch editors;
    // Catalogue row 0 is Айран, but row 0 of the sale is Молоко. Going by the row number would
    // open the editor for Молоко, so both the editor count and the unchanged row count are
    // checked.
    drop(*catalogue, 0, window->grdDocum->view()->viewport());
    EXPECT_EQ(editors.opened, 0);
    EXPECT_EQ(window->cdsDocum->rowCount(), 1);
}

// Drags row 1 of one catalogue onto the tree of another whose own row 1 is a different item.
// Молоко must move to the root, Булка must stay, and the source window must refresh although the
// drop landed elsewhere.
TEST_F(WindowUse, ADropOnAnotherWindowsTreeMovesTheDraggedItem)
{
    int bread = 0, loaf = 0, bun = 0;
    fill([&](storedb::StoreCalls &calls) {
        bread = calls.addGroup(0, QStringLiteral("Хлеб"));
        storedb::GoodsCard card;
        card.group = bread;
        card.unit = unit;
        // Батон sorts before Булка, so Булка takes row 1, the same row as Молоко in the source
        // window, and would be the one moved by mistake.
        card.name = QStringLiteral("Батон");
        loaf = calls.addGoods(card);
        card.name = QStringLiteral("Булка");
        bun = calls.addGoods(card);
    });
    addAyran();
    auto from = newWindow(dtCatalog, dsNone, -1, -1);
    from->TreeView->setCurrentItem(node(*from, QStringLiteral("Молочные")));
    ASSERT_EQ(goodsName(*from, 1), QStringLiteral("Молоко"));
    open(dtCatalog, dsNone, -1, -1);
    window->TreeView->setCurrentItem(node(*window, QStringLiteral("Хлеб")));
    ASSERT_EQ(window->cdsGoods->rowCount(), 2);
    // The tree needs a size and a layout before the rectangle of the root item gives a real point
    // to drop on.
    window->resize(900, 600);
    window->show();

    // The rectangle is in viewport coordinates, which is why the drop is sent to the viewport and
    // not to the tree itself.
    const QPoint at = window->TreeView->visualItemRect(window->rootNode()).center();
    drop(*from, 1, window->TreeView->viewport(), at);
    const QString groupOf = QStringLiteral("select FGROUPID from TGOODS where FID = :ID");
    // Group 0 is the top level, the same value that addGroup was given as the parent of Хлеб.
    EXPECT_EQ(storedOf(groupOf, goods), 0);
    EXPECT_EQ(storedOf(groupOf, bun), bread);
    EXPECT_EQ(storedOf(groupOf, loaf), bread);
    EXPECT_EQ(frame.message(), QStringLiteral("Позиция \"Молоко\" перенесена в \"Номенклатура\""));
    EXPECT_EQ(window->cdsGoods->rowCount(), 2) << "the window dropped on lists another group";
    ASSERT_EQ(from->cdsGoods->rowCount(), 1) << "the item has left the group it was dragged from";
    EXPECT_EQ(goodsName(*from, 0), QStringLiteral("Айран"));
}

// Offers goods to a deleted document by barcode and by row activation, then to a window whose
// document was never created. Each attempt must end in a status message with no price editor
// opened.
TEST_F(WindowUse, ADeletedDocumentAndAWindowWithoutOneRefuseGoodsAtOnce)
{
    qint64 deleted = 0;
    fill([&](storedb::StoreCalls &calls) {
        deleted = calls.newDocument(storedb::kSale, userId);
        calls.editTitle(3, deleted, QDate::currentDate(), 0, QString(), 1, 0);
    });
    open(dtSale, dsDeleted, buyer, 0, deleted);
    window->TreeView->setCurrentItem(node(*window, QStringLiteral("Молочные")));
    // Lives to the end of the test, so its zero count also covers the window without a document.
    EditorWatch editors;
    window->GetBarCode(QStringLiteral("4600000000017"));
    EXPECT_EQ(editors.opened, 0);
    EXPECT_EQ(frame.message(), QStringLiteral("Документ удалён: добавить в него товар нельзя!"));
    EXPECT_EQ(parseStatusHtml(frame.status).color, QColor(255, 0, 0));
    // Cleared so that the same message below can come only from the activated row and not be left
    // over from the barcode.
    frame.status.clear();
    window->grdGoods->setCurrentRow(0);
    Q_EMIT window->grdGoods->activated(0);
    EXPECT_EQ(editors.opened, 0);
    EXPECT_EQ(frame.message(), QStringLiteral("Документ удалён: добавить в него товар нельзя!"));
    EXPECT_EQ(storedOf(QStringLiteral("select count(*) from TDOCUMCONTENT where FDOCID = :ID"), deleted), 0);
    EXPECT_TRUE(isUnexecutedDocument(window->childIdentity())) << "a deleted document is still one";

    // The database refused to create the document: no document, nothing to add to, nothing to ask about.
    session->DBParam.UserID = 999999;
    dialogs->answerNotify(Button::Ok);
    open(dtSale, dsNew, buyer, 0);
    // Id 0 marks a window without a document and is what the last check relies on: nothing
    // unexecuted is left to ask about.
    ASSERT_EQ(window->DocumParam().DocumID, 0);
    window->GetBarCode(QStringLiteral("4600000000017"));
    EXPECT_EQ(editors.opened, 0);
    EXPECT_EQ(frame.message(), QStringLiteral("Документ не создан: добавить в него товар нельзя!"));
    EXPECT_FALSE(isUnexecutedDocument(window->childIdentity()));
}

// Executes a write-off and then presses F2, Insert and Delete with the focus outside the goods
// list. No card, no question and no change to the goods may follow.
TEST_F(WindowUse, InAnExecutedDocumentTheCataloguesKeysDoNothing)
{
    open(dtWriteOff, dsNew, myOrg, -1);
    window->TreeView->setCurrentItem(node(*window, QStringLiteral("Молочные")));
    window->grdGoods->setCurrentRow(0);
    addPosition(1, Money::fromWhole(50), Money::fromWhole(75));
    window->edComment->setText(QStringLiteral("бой"));
    // Executing the document asks for confirmation inside the trigger, so the answer is given
    // beforehand.
    dialogs->answerMessage(Button::Yes);
    window->acExecDocum->trigger();
    ASSERT_EQ(window->DocumParam().DocumState, dsApproved);
    // Forgets the calls made while executing; otherwise the check for no calls at the end would
    // fail on them.
    dialogs->clear();

    window->resize(900, 600);
    window->show();
    window->activateWindow();
    // Shortcuts work only in an active window. Without this wait the keys could do nothing for the
    // wrong reason and the test would pass without proving anything.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    CardWatch cards;
    QWidget *documView = window->grdDocum->view();
    documView->setFocus();
    for (Qt::Key key : {Qt::Key_F2, Qt::Key_Insert})
        QTest::keyClick(documView, key);
    window->cboPrint->setFocus();
    QTest::keyClick(window->cboPrint, Qt::Key_Delete);
    // Leaves the watch several of its 5 ms ticks, so a card opened with a delay is still counted
    // and closed.
    QTest::qWait(30);
    EXPECT_EQ(cards.opened, 0);
    EXPECT_TRUE(dialogs->calls().empty()) << messageTexts().toStdString();
    // The item keeps state 0 and no other item exists, so the keys neither deleted goods nor added
    // any.
    EXPECT_EQ(storedOf(QStringLiteral("select FSTATE from TGOODS where FID = :ID"), goods), 0);
    EXPECT_EQ(storedOf(QStringLiteral("select count(*) from TGOODS where FID <> :ID"), goods), 0);
}

TEST_F(WindowUse, AfterAFindWithoutRowsAGroupsItemsAreTakenAgain)
{
    open(dtSale, dsNew, buyer, 0);
    window->edFindItem->setText(QStringLiteral("нет такого"));
    window->acFindItem->trigger();
    // Makes sure the empty search really switched the action off; otherwise finding it on later
    // would prove nothing.
    ASSERT_FALSE(window->acAddToDocum->isEnabled());

    window->TreeView->setCurrentItem(node(*window, QStringLiteral("Молочные")));
    ASSERT_EQ(window->cdsGoods->rowCount(), 1);
    for (QAction *a : {window->acAddToDocum, window->acEditItem, window->acCopyItem, window->acDelItem})
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    // A disabled QAction emits no triggered signal, so a count of 1 shows both that the action is
    // enabled and that activating a row goes through it once.
    QSignalSpy added(window->acAddToDocum, &QAction::triggered);
    cancelEditor();
    Q_EMIT window->grdGoods->activated(0);
    EXPECT_EQ(added.count(), 1);
}

// Walks four new sales through the main window: one that gains a position, one closed untouched,
// one with an edited comment, and one still untouched when the program closes. The untouched ones
// must vanish from the database and the others stay.
TEST_F(WindowUse, CtrlNTwiceKeepsOneNewSaleAndAnUntouchedOneLeavesNoDocument)
{
    // Done before the main window exists, so that its sale action has a document window to open.
    registerDocumentWindow();
    auto main = std::make_unique<TfrmMain>(*session);
    QAction *sale = main->action(QStringLiteral("acSale"));
    const auto sales = [this] {
        return sysdba(QStringLiteral("select count(*) from TDOCUMTITLES where FTYPE = 1")).rows.at(0).at(0).toInt();
    };
    const auto exists = [this](qint64 id) {
        return sysdba(QStringLiteral("select count(*) from TDOCUMTITLES where FID = :ID"), {{QStringLiteral("ID"), id}})
                   .rows.at(0)
                   .at(0)
                   .toInt() == 1;
    };
    // Takes the first child window, which the checks below rely on being the one in front. Gives
    // null if there are no children or the first is not a document window.
    const auto front = [&main] { return qobject_cast<TfrmGoods *>(main->childWindows().value(0)); };

    sale->trigger();
    ASSERT_EQ(main->childWindows().size(), 1);
    TfrmGoods *first = front();
    ASSERT_NE(first, nullptr);
    const qint64 firstId = first->DocumParam().DocumID;
    ASSERT_GT(firstId, 0);
    sale->trigger();
    EXPECT_EQ(main->childWindows().size(), 1) << "the empty new sale is brought forward";
    EXPECT_EQ(sales(), 1);

    // With a position it is a sale under way: Ctrl+N starts another.
    fill([&](storedb::StoreCalls &calls) {
        // Written straight to the database, so the window does not know of it until LoadContent
        // runs below. Without that reload it would still count as an empty new sale.
        calls.addPosition(firstId, storedb::kSale, goods, 1, Money::fromWhole(50), Money(), Money::fromWhole(75), lot);
    });
    ASSERT_TRUE(first->LoadContent());
    sale->trigger();
    ASSERT_EQ(main->childWindows().size(), 2);
    TfrmGoods *second = front();
    ASSERT_NE(second, first);
    // Read while the window is alive; the pointer must not be used after the window is closed, but
    // the id is still needed.
    const qint64 secondId = second->DocumParam().DocumID;

    // Closed untouched, it leaves nothing in the journal.
    main->mdiArea()->activeSubWindow()->close();
    // Lets work queued by the close finish before the windows are counted.
    QApplication::processEvents();
    EXPECT_EQ(main->childWindows().size(), 1);
    EXPECT_FALSE(exists(secondId));
    EXPECT_TRUE(exists(firstId));

    // One whose header was changed stays.
    sale->trigger();
    TfrmGoods *third = front();
    ASSERT_NE(third, first);
    const qint64 thirdId = third->DocumParam().DocumID;
    third->edComment->setText(QStringLiteral("под заказ"));
    // QLineEdit emits textEdited for typing but not for setText, so the signal is sent by hand,
    // followed by the handler for leaving the field.
    Q_EMIT third->edComment->textEdited(third->edComment->text());
    third->edCommentExit();
    main->mdiArea()->activeSubWindow()->close();
    QApplication::processEvents();
    EXPECT_TRUE(exists(thirdId));

    // Closing the program goes the same way for an untouched one still open.
    sale->trigger();
    const qint64 fourthId = front()->DocumParam().DocumID;
    ASSERT_NE(fourthId, firstId);
    // The first sale is still open with its position, so closing the program asks about it; the
    // answer must be ready before close is called.
    dialogs->answerMessage(Button::Yes); // an unexecuted document is open
    EXPECT_TRUE(main->close());
    EXPECT_FALSE(exists(fourthId));
    EXPECT_TRUE(exists(firstId));
    EXPECT_TRUE(exists(thirdId));
    main.reset();
    // The session outlives the main window, so it is given the fixture's frame again once that
    // window is gone.
    session->setFrame(&frame);
}

} // namespace
