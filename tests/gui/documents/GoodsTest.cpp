/*
 * Drives the document window, both as a document and as the goods catalogue, through its actions,
 * combos, drops and scanned codes. Results are checked in the widgets, in the calls recorded by
 * the scripted dialogs and in the database rows read with sysdba. Answers and modal drivers are
 * queued before the action that needs them, because the action returns only when its dialogs are
 * over. AppParam, scaleLabels, the print blanks and the settings dialog runner live outside the
 * window, so a change to them can outlast it.
 */
#include "client/core/ChildTopBar.h"
#include "client/core/Notify.h"
#include "client/documents/DocumTypes.h"
#include "client/reports/ReportSettings.h"
#include "client/reports/Reports.h"
#include "store/shared/StoreCodes.h"
#include "tests/gui/documents/DocumentFixture.h"
#include "tests/support/PictureCheck.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <tuple>

using namespace velmar;
using namespace velmar::client;
using namespace velmar::test;
using widgets::Button;
using Kind = widgets::ScriptedDialogs::Kind;
using db::Money;

namespace {

class Documents : public DocumentTest {};

TEST_F(Documents, ANewSaleIsCreatedWithANumberAndItsSettlementInTheCaption)
{
    open(dtSale, dsNew, buyer, 0);
    // Opening with dsNew and id 0 creates the title row at once, so the number is read back from
    // the window. Its state has already gone from dsNew to dsSaved, while the stored FSTATE is 0.
    const qint64 id = window->DocumParam().DocumID;
    ASSERT_GT(id, 0);
    EXPECT_EQ(window->DocumParam().DocumState, dsSaved);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Реализация товара №%1 - Наличный расчет").arg(id));
    EXPECT_EQ(documState(), 0);
    EXPECT_EQ(window->cboSettlement->currentText(), QStringLiteral("наличные"));
    EXPECT_EQ(window->cboPerson->currentData().toInt(), buyer);
    EXPECT_EQ(window->cboPerson->count(), 2); // buyers only
    EXPECT_FALSE(window->grdDocum->view()->isColumnHidden(window->grdDocum->columnOfField(QStringLiteral("VDIFF"))));
    EXPECT_TRUE(window->grdDocum->view()->isColumnHidden(window->grdDocum->columnOfField(QStringLiteral("VPURCH"))));
    // Sales list only what is in stock; the root group is selected and listed.
    EXPECT_EQ(window->TreeView->currentItem(), window->rootNode());
    EXPECT_EQ(isUnexecutedDocument(window->childIdentity()), true);

    // A supply has no settlement, so no suffix and no item chosen.
    open(dtSupply, dsNew, supplier, -1);
    EXPECT_EQ(window->windowTitle(),
              QStringLiteral("Поступление ТМЦ №%1").arg(window->DocumParam().DocumID));
    EXPECT_EQ(window->cboSettlement->currentIndex(), -1);
    EXPECT_TRUE(window->cboSettlement->isHidden());
}

TEST_F(Documents, ARefusedCreationLeavesTheWindowEmptyAndAsksNoMore)
{
    session->DBParam.UserID = 999999; // nobody: the database refuses to create in that name
    // The refusal is shown while open is still running, so its answer has to be queued first.
    dialogs->answerNotify(Button::Ok);
    open(dtSale, dsNew, buyer, 0);
    ASSERT_EQ(dialogs->callsOf(Kind::Notify).size(), 1u);
    EXPECT_EQ(dialogs->callsOf(Kind::Notify)[0].notifyKind, nkWrite);
    // The id stays 0, and the caption then leaves out the number but keeps the settlement suffix.
    EXPECT_EQ(window->DocumParam().DocumID, 0);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Реализация товара - Наличный расчет"));
    // Not a new document any more: the main window makes a new one when asked again.
    EXPECT_FALSE(childReusable(ChildRequest{ChildKind::Document, {dtSale, 0, dsNew}}, window->childIdentity()));
    // With no document behind the window, execution must stop before its question. The one dialog
    // counted is still the notification from the failed creation.
    window->acExecDocum->trigger();
    EXPECT_EQ(dialogs->calls().size(), 1u);
}

TEST_F(Documents, HeaderChangesAreSavedAndASettlementChangeKeepsTheChosenCounterparty)
{
    session->DBParam.GiveNonCash = true;
    open(dtSale, dsNew, buyer, 0);
    // selectPerson sets the index and then calls the change handler itself. The stored title is
    // read back, because the combo alone would show the new buyer even if nothing had been saved.
    selectPerson(buyer2);
    EXPECT_EQ(storedInt(QStringLiteral("select FPERSONID from TDOCUMTITLES where FID = :ID")), buyer2);

    window->edComment->setText(QStringLiteral("под заказ"));
    // QLineEdit emits textEdited for a user's typing but not for setText, so the signal is sent by
    // hand. Leaving the field then saves the comment, and commentChanged goes back to false.
    Q_EMIT window->edComment->textEdited(window->edComment->text());
    window->edCommentExit();
    EXPECT_EQ(frame.message(), QStringLiteral("Комментарий сохранен..."));
    EXPECT_FALSE(window->commentChanged());

    // findData looks for the item's value 2, not for its row. The change has to store the
    // settlement without losing the buyer or the comment saved before it, so both are checked in
    // the widgets and in the database.
    window->cboSettlement->setCurrentIndex(window->cboSettlement->findData(2));
    window->cboSettlementChange();
    EXPECT_EQ(storedInt(QStringLiteral("select FSETTLEMENT from TDOCUMTITLES where FID = :ID")), 2);
    EXPECT_EQ(storedInt(QStringLiteral("select FPERSONID from TDOCUMTITLES where FID = :ID")), buyer2);
    EXPECT_EQ(window->cboPerson->currentData().toInt(), buyer2);
    EXPECT_EQ(window->edComment->text(), QStringLiteral("под заказ"));
    const auto comment = sysdba(QStringLiteral("select FCOMMENT from TDOCUMTITLES where FID = :ID"),
                                {{QStringLiteral("ID"), window->DocumParam().DocumID}});
    EXPECT_EQ(comment.rows.at(0).at(0).toString(), QStringLiteral("под заказ"));
    EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral(" - Безналичный расчет")));
    EXPECT_EQ(window->DocumParam().SettlementType, 2);
}

TEST_F(Documents, TheDefaultCounterpartyIsMarkedAndTheMenuOffersToClearIt)
{
    open(dtSale, dsNew, buyer, 0);
    // The visibility of both menu entries is worked out here from the current choice and the
    // stored default. It has to be called again after each change, as the menu itself is never
    // opened in this test.
    window->updatePersonMenu();
    EXPECT_TRUE(window->miSetDefault->isVisible());
    EXPECT_FALSE(window->miClearDefault->isVisible());
    window->miSetDefault->trigger();
    EXPECT_EQ(AppParam.DefBuyer, buyer);
    // The default item is shown with "* " in front and the others with three spaces, so a person's
    // shown text differs from the stored name. Look people up by the item's data, as selectPerson
    // does, and not by text.
    EXPECT_EQ(window->cboPerson->currentText(), QStringLiteral("* Андреев"));
    EXPECT_EQ(window->cboPerson->itemText(1), QStringLiteral("   Борисов"));
    window->updatePersonMenu();
    EXPECT_FALSE(window->miSetDefault->isVisible());
    EXPECT_TRUE(window->miClearDefault->isVisible());
    window->miClearDefault->trigger();
    EXPECT_EQ(AppParam.DefBuyer, 0);
    EXPECT_EQ(window->cboPerson->currentText(), QStringLiteral("   Андреев"));
    // With nothing chosen neither entry shows.
    window->cboPerson->setCurrentIndex(-1);
    window->updatePersonMenu();
    EXPECT_FALSE(window->miSetDefault->isVisible());
    EXPECT_FALSE(window->miClearDefault->isVisible());
}

TEST_F(Documents, ExecutionChecksComeInTheirOrderAndStopBeforeTheDatabase)
{
    // Empty: said before the question.
    open(dtWriteOff, dsNew, myOrg, -1);
    // One answer is enough: an empty document gets this message and never reaches the question
    // whether to execute.
    dialogs->answerMessage(Button::Ok);
    window->acExecDocum->trigger();
    EXPECT_EQ(messageTexts(),
              QStringLiteral("Документ пуст|Для оформления документа необходимо наличие хотя бы одной записи!"));

    // A blank comment in a write-off: the balloon after the question, nothing executed.
    addPosition(1, Money::fromWhole(50), Money::fromWhole(75));
    window->edComment->setText(QStringLiteral("   "));
    // Forgets the calls of the first attempt, so that the counts below belong to this one alone.
    dialogs->clear();
    dialogs->answerMessage(Button::Yes);
    window->acExecDocum->trigger();
    ASSERT_EQ(dialogs->callsOf(Kind::Balloon).size(), 1u);
    EXPECT_EQ(dialogs->callsOf(Kind::Balloon)[0].title, QStringLiteral("Обязательное поле"));
    EXPECT_EQ(dialogs->callsOf(Kind::Balloon)[0].text, QStringLiteral("Необходимо указать комментарий!"));
    EXPECT_EQ(dialogs->callsOf(Kind::Balloon)[0].widget, window->edComment);
    EXPECT_EQ(documState(), 0);

    // No counterparty: asked for after the question.
    window->cboPerson->setCurrentIndex(-1);
    // The comment is still blank here, yet it is the counterparty that is asked for. So the
    // counterparty is checked before the comment, and the first failed check ends the attempt.
    dialogs->clear();
    dialogs->answerMessage(Button::Yes).answerMessage(Button::Ok);
    window->acExecDocum->trigger();
    EXPECT_EQ(dialogs->callsOf(Kind::Message).back().text, QStringLiteral("Необходимо указать котрагента!"));
    EXPECT_EQ(documState(), 0);
}

TEST_F(Documents, APurchasePriceOfZeroInASaleAsksAndNoStopsWithoutACall)
{
    open(dtSale, dsNew, buyer, 0);
    addPosition(1, Money(), Money::fromWhole(75));
    // Taken after addPosition, which writes to the database itself. An equal count at the end then
    // shows that answering No started no further writing.
    const int writes = transCounters().writing;
    dialogs->answerMessage(Button::Yes).answerMessage(Button::No);
    window->acExecDocum->trigger();
    const auto asked = dialogs->callsOf(Kind::Message);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].caption, QStringLiteral("Позиция №1"));
    EXPECT_EQ(asked[1].text, QStringLiteral("Отсутвует закупочная цена. Продолжить?"));
    EXPECT_EQ(transCounters().writing, writes);
    EXPECT_EQ(documState(), 0);
    // An attempt that stops halfway must not leave a wait cursor over the whole application.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(Documents, AnExecutionCheckNamesThePositionByTheNumberTheGridShows)
{
    open(dtSale, dsNew, buyer, 0);
    addPosition(1, Money::fromWhole(50), Money::fromWhole(75));
    addPosition(1, Money(), Money::fromWhole(75));
    dialogs->answerMessage(Button::Yes).answerMessage(Button::No);
    window->acExecDocum->trigger();
    const auto asked = dialogs->callsOf(Kind::Message);
    // The first position has a purchase price and passes silently, so the two messages are the
    // question to execute and the one about the second position. Row index 1 is shown as "2" in
    // the grid's vertical header, and the caption must use that same number.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].caption, QStringLiteral("Позиция №2"));
    QTableView *grid = window->grdDocum->view();
    EXPECT_TRUE(grid->verticalHeader()->isVisibleTo(window.get()));
    EXPECT_EQ(grid->model()->headerData(1, Qt::Vertical).toString(), QStringLiteral("2"));
    EXPECT_EQ(window->cdsDocum->value(1, QStringLiteral("VPURCH")).toMoney(), Money());
}

TEST_F(Documents, AfterExecutionTheWindowIsReadOnlyAndCtrlEnterDoesNothing)
{
    open(dtWriteOff, dsNew, myOrg, -1);
    addPosition(2, Money::fromWhole(50), Money::fromWhole(75));
    window->edComment->setText(QStringLiteral("бой"));
    // A successful execution needs only this one answer; its outcome goes to the frame's message
    // line and not to a dialog.
    dialogs->answerMessage(Button::Yes);
    window->acExecDocum->trigger();
    EXPECT_EQ(documState(), 2);
    EXPECT_EQ(frame.message(), QStringLiteral("Документ успешно оформлен!"));
    EXPECT_EQ(window->DocumParam().DocumState, dsApproved);
    EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral(" - Оформлен")));
    EXPECT_FALSE(isUnexecutedDocument(window->childIdentity()));
    EXPECT_FALSE(window->pnHeader->isEnabled());
    EXPECT_TRUE(window->btnExecDocum->isHidden());
    EXPECT_TRUE(window->TreeView->isHidden());
    EXPECT_FALSE(window->acAddToDocum->isVisible());
    EXPECT_EQ(window->cdsDocum->rowCount(), 1); // shown as it was, not read again
    // The fixture puts 10 into the lot and the write-off takes 2, which leaves 8.
    const auto left = sysdba(QStringLiteral("select FAMOUNT from TSTORE where FID = :ID"), {{QStringLiteral("ID"), lot}});
    EXPECT_EQ(left.rows.at(0).at(0).toDouble(), 8.0);

    // A disabled QAction ignores trigger, so the handler is also called directly. It has to refuse
    // an executed document by itself, without relying on the state of the action.
    dialogs->clear();
    window->acExecDocum->trigger();
    window->acExecDocumExecute();
    EXPECT_TRUE(dialogs->calls().empty());
}

// A pack or template gets its name asked before it is made, and the question says where it will stand.
TEST_F(Documents, APackAsksItsNameAndSaysWhereItWillStand)
{
    // itemType is the FTYPE expected in TGOODS for the item that execution creates. defaultName is
    // only the beginning of the suggested name; the document's number is added to it below.
    const struct {
        TDocumType type;
        int itemType;
        const char *caption, *defaultName;
    } cases[] = {{dtPack, 1, "Новый комплект", "Комплект №"}, {dtSample, 3, "Новый шаблон товаров", "Шаблон товаров №"}};
    for (const auto &c : cases) {
        open(c.type, dsNew, myOrg, -1);
        addPosition(2, Money::fromWhole(50), Money::fromWhole(75));
        const QString number = QString::number(window->DocumParam().DocumID);

        // Cancelling the name executes nothing.
        dialogs->clear();
        // The question to execute comes first and the name second. An empty optional stands for a
        // cancelled input, which must leave the document unexecuted so that the same window can
        // try again below.
        dialogs->answerMessage(Button::Yes).answerInput(std::nullopt);
        window->acExecDocum->trigger();
        const auto asked = dialogs->callsOf(Kind::Input);
        ASSERT_EQ(asked.size(), 1u) << c.type;
        EXPECT_EQ(asked[0].caption, QString::fromUtf8(c.caption));
        // The recorded title holds the text already filled in when the input opens: for a pack
        // with document number 7 it would be "Комплект №7".
        EXPECT_EQ(asked[0].title, QString::fromUtf8(c.defaultName) + number) << "the name it gets untouched";
        EXPECT_TRUE(asked[0].text.contains(QStringLiteral("корневом каталоге \"Номенклатура\"")))
            << asked[0].text.toStdString();
        EXPECT_EQ(documState(), 0);

        // The name given is the new item's, in the root group.
        dialogs->clear();
        dialogs->answerMessage(Button::Yes).answerInput(QStringLiteral("  Подарочный набор  "));
        window->acExecDocum->trigger();
        EXPECT_EQ(documState(), 2) << c.type;
        EXPECT_EQ(window->edComment->text(), QStringLiteral("Подарочный набор"));
        const auto item = sysdba(QStringLiteral("select FGOODSNAME, FGROUPID, FTYPE from TGOODS where FPACKID = :ID"),
                                 {{QStringLiteral("ID"), window->DocumParam().DocumID}});
        // FPACKID ties the new item to the document it was made from, and exactly one such item
        // may exist. Its name is the one entered without the outer spaces, and a null FGROUPID
        // means the root group.
        ASSERT_EQ(item.rows.size(), 1u);
        EXPECT_EQ(item.rows[0][0].toString(), QStringLiteral("Подарочный набор"));
        EXPECT_TRUE(item.rows[0][1].isNull());
        EXPECT_EQ(item.rows[0][2].toInt(), c.itemType);
        EXPECT_EQ(frame.message(), QStringLiteral("Новый элемент успешно создан в корневом каталоге!"));
    }
}

// Another till's transaction holding the lot.
class LotHolder {
public:
    // Uses a connection of its own, because the lot has to be held by a transaction separate from
    // the window's. The update sets FAMOUNT to itself: the stock does not change, but the row
    // stays held until the transaction ends.
    LotHolder(const QString &path, qint64 lot)
        : db_(connectTo(path, sysdbaParams(QStringLiteral("UTF8")))), tr_(*db_)
    {
        tr_.setParams(db::writingParams());
        tr_.start();
        db::Query q(*db_, tr_);
        q.setSql(QStringLiteral("update TSTORE set FAMOUNT = FAMOUNT where FID = :ID"));
        q.setParam(QStringLiteral("ID"), lot);
        q.execute();
    }
    void release()
    {
        // The check lets release be called when the transaction is already over. The commit is
        // what frees the row for others.
        if (tr_.active())
            tr_.commit();
    }

private:
    // Keep this order of members. tr_ is built from *db_, so the connection must be initialised
    // first, and as members are destroyed in reverse order, the transaction goes before its
    // connection.
    std::unique_ptr<db::Database> db_;
    db::Transaction tr_;
};

TEST_F(Documents, ExecutionWaitsForALotAnotherTillIsExecuting)
{
    open(dtWriteOff, dsNew, myOrg, -1);
    addPosition(1, Money::fromWhole(50), Money::fromWhole(75));
    window->edComment->setText(QStringLiteral("бой"));

    // Released while the window keeps trying: executed, no fault shown.
    LotHolder other(path, lot);
    // trigger below does not return until the execution is over, so the lot can only be freed by
    // this timer. It fires because the window lets events through while it waits between attempts.
    QTimer::singleShot(300, [&] { other.release(); });
    // Compared with "greater than" at the end, since the number of refused attempts within the 300
    // ms depends on timing.
    const int errors = transCounters().errors;
    dialogs->answerMessage(Button::Yes);
    window->acExecDocum->trigger();
    EXPECT_EQ(documState(), 2);
    EXPECT_TRUE(dialogs->callsOf(Kind::Notify).empty());
    EXPECT_GT(transCounters().errors, errors); // it was refused at least once on the way
}

TEST_F(Documents, ALotHeldTooLongIsReportedWithItsReasonAndOtherRefusalsAtOnce)
{
    open(dtWriteOff, dsNew, myOrg, -1);
    addPosition(1, Money::fromWhole(50), Money::fromWhole(75));
    window->edComment->setText(QStringLiteral("бой"));
    {
        // Nothing frees the lot while trigger runs, so the window has to give up by itself. The
        // holder is released only afterwards, and the document must still be unexecuted, both in
        // the window and in the database.
        LotHolder other(path, lot);
        dialogs->answerMessage(Button::Yes).answerNotify(Button::Ok);
        window->acExecDocum->trigger();
        other.release();
    }
    ASSERT_EQ(dialogs->callsOf(Kind::Notify).size(), 1u);
    EXPECT_EQ(dialogs->callsOf(Kind::Notify)[0].notifyKind, nkExecute);
    EXPECT_TRUE(dialogs->callsOf(Kind::Notify)[0].text.contains(QStringLiteral("сейчас оформляется другим пользователем")));
    EXPECT_EQ(frame.message(), QStringLiteral("Ошибка при оформлении документа!"));
    EXPECT_EQ(window->DocumParam().DocumState, dsSaved);
    EXPECT_EQ(documState(), 0);

    // Not enough stock is final: one refusal, one rollback, shown at once.
    addPosition(50, Money::fromWhole(50), Money::fromWhole(75));
    dialogs->clear();
    // The positions now ask for 1 and 50 out of a lot of 10, which waiting cannot cure. The exact
    // count of one more error shows that this refusal is not tried again, unlike that of a held
    // lot.
    const int errors = transCounters().errors;
    dialogs->answerMessage(Button::Yes).answerNotify(Button::Ok);
    window->acExecDocum->trigger();
    EXPECT_EQ(transCounters().errors, errors + 1);
    ASSERT_EQ(dialogs->callsOf(Kind::Notify).size(), 1u);
    EXPECT_FALSE(dialogs->callsOf(Kind::Notify)[0].text.contains(QStringLiteral("сейчас оформляется")));
    EXPECT_EQ(documState(), 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// ---- the catalogue --------------------------------------------------------------

class Catalogue : public DocumentTest {
protected:
    // The catalogue is the same window class opened without a document: dsNone as state and -1 for
    // both person and settlement.
    void openCatalogue() { open(dtCatalog, dsNone, -1, -1); }
    // Searches the whole tree for the exact text shown and returns the first match, or null if
    // there is none. After a rename the old name finds nothing, so tests keep the pointer they
    // got.
    QTreeWidgetItem *node(const QString &name) const
    {
        const auto found = window->TreeView->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    int rows() const { return window->cdsGoods->rowCount(); }
    QString name(int row) const
    {
        return window->cdsGoods->value(row, QStringLiteral("VGOODSNAME")).toString();
    }
    // The item must exist, as the first row is taken unchecked. An item in the root group gives 0
    // here, which is what the tests that drop goods on the root compare with.
    int storedGroup(int goodsId)
    {
        return sysdba(QStringLiteral("select FGROUPID from TGOODS where FID = :ID"), {{QStringLiteral("ID"), goodsId}})
            .rows.at(0)
            .at(0)
            .toInt();
    }
};

// The catalogue's commands each show a picture of their own: a group's and an
// item's "new", "edit" and "delete" are told apart.
TEST_F(Catalogue, EveryCommandHasAPictureOfItsOwn)
{
    // Created before the window, so that it also catches warnings given while the window is built
    // and its icons are loaded.
    test::WarningLog log;
    openCatalogue();
    std::vector<std::pair<QString, QIcon>> commands;
    for (QAction *a : window->tbManage->toolBar()->actions())
        if (!a->isSeparator() && !a->objectName().isEmpty())
            commands.emplace_back(a->objectName(), a->icon());
    commands.emplace_back(QStringLiteral("acFindItem"), window->acFindItem->icon());
    // Guards the check itself: with an empty toolbar there would be hardly any pictures to
    // compare, and the test would pass without having shown anything.
    ASSERT_GE(commands.size(), 11u);
    const QStringList faults = test::pictureFaults(commands);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    EXPECT_TRUE(log.warnings().filter(QStringLiteral("picture"), Qt::CaseInsensitive).isEmpty() &&
                log.warnings().filter(QStringLiteral(".svg")).isEmpty())
        << log.warnings().join(u'\n').toStdString();
}

TEST_F(Catalogue, GroupsAreCreatedRenamedHiddenRestoredAndMovedInPlace)
{
    openCatalogue();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Справочник: Номенклатура"));
    EXPECT_TRUE(window->pnDocum->isHidden());
    EXPECT_TRUE(window->pnHeader->isHidden());
    QTreeWidgetItem *milk = node(QStringLiteral("Молочные"));
    ASSERT_NE(milk, nullptr);
    // The root can be neither renamed nor deleted.
    EXPECT_FALSE(window->acEditGroup->isEnabled());

    // Choosing a node lists its goods, here the fixture's one item, and makes it the parent of the
    // group created next.
    window->TreeView->setCurrentItem(milk);
    EXPECT_EQ(rows(), 1);
    EXPECT_TRUE(window->acEditGroup->isEnabled());
    dialogs->answerInput(QStringLiteral("Сыры"));
    window->acNewGroup->trigger();
    QTreeWidgetItem *cheese = node(QStringLiteral("Сыры"));
    ASSERT_NE(cheese, nullptr);
    EXPECT_EQ(cheese->parent(), milk);
    EXPECT_EQ(frame.message(), QStringLiteral("Каталог \"Сыры\" успешно создан!"));

    // The node pointer is used to the end of the test. Rename, hide, restore and move all have to
    // change this same node; a rebuilt tree would leave the pointer dangling.
    window->TreeView->setCurrentItem(cheese);
    dialogs->answerInput(QStringLiteral("Твёрдые сыры"));
    window->acEditGroup->trigger();
    EXPECT_EQ(dialogs->callsOf(Kind::Input).back().caption, QStringLiteral("Переименовать каталог"));
    EXPECT_EQ(cheese->text(0), QStringLiteral("Твёрдые сыры"));
    EXPECT_EQ(frame.message(), QStringLiteral("Каталог \"Твёрдые сыры\" успешно переименован!"));

    // The same action hides and restores. A live group is hidden after a question and its node
    // stays in the tree, marked as deleted; triggered on a deleted group, the action restores it.
    dialogs->answerMessage(Button::Yes);
    window->acDelGroup->trigger();
    EXPECT_EQ(dialogs->callsOf(Kind::Message).back().text,
              QStringLiteral("Вы действительно хотите удалить каталог \"Твёрдые сыры\" ?"));
    EXPECT_TRUE(TfrmGoods::groupDeleted(cheese));
    EXPECT_EQ(frame.message(), QStringLiteral("Каталог \"Твёрдые сыры\" успешно удалён!"));
    // Restoring asks nothing; the next delete asks again.
    dialogs->clear();
    window->acDelGroup->trigger();
    EXPECT_TRUE(dialogs->calls().empty());
    EXPECT_FALSE(TfrmGoods::groupDeleted(cheese));
    EXPECT_EQ(frame.message(), QStringLiteral("Каталог \"Твёрдые сыры\" успешно восстановлен!"));

    // Read after hiding and restoring: FSTATE is back at 0, and the parent is still the group that
    // was selected at creation.
    const int cheeseId = TfrmGoods::groupId(cheese);
    const auto stored = sysdba(QStringLiteral("select FGROUPNAME, FSTATE, FPARENTID from TGOODSGROUP where FID = :ID"),
                               {{QStringLiteral("ID"), cheeseId}});
    EXPECT_EQ(stored.rows.at(0).at(0).toString(), QStringLiteral("Твёрдые сыры"));
    EXPECT_EQ(stored.rows.at(0).at(1).toInt(), 0);
    EXPECT_EQ(stored.rows.at(0).at(2).toInt(), group);

    // A group cannot go into its own descendant; it can go to the root.
    EXPECT_FALSE(window->canDropGroupOn(milk, cheese));
    EXPECT_FALSE(window->canDropGroupOn(milk, milk));
    // The drop itself must refuse as well, without counting on canDropGroupOn having been asked. A
    // group placed under its own child would cut both off from the root.
    EXPECT_FALSE(window->dropGroup(milk, cheese));
    dialogs->answerMessage(Button::Yes);
    ASSERT_TRUE(window->dropGroup(cheese, window->rootNode()));
    EXPECT_EQ(dialogs->callsOf(Kind::Message).back().text,
              QStringLiteral("Переместить каталог \"Твёрдые сыры\" в \"Номенклатура\" ?"));
    EXPECT_EQ(cheese->parent(), window->rootNode());
    // A moved group becomes the last child of its new parent. In the database a group directly
    // under the root has a null FPARENTID.
    EXPECT_EQ(window->rootNode()->indexOfChild(cheese), window->rootNode()->childCount() - 1);
    EXPECT_EQ(frame.message(), QStringLiteral("Каталог \"Твёрдые сыры\" перемещён в \"Номенклатура\""));
    EXPECT_TRUE(sysdba(QStringLiteral("select FPARENTID from TGOODSGROUP where FID = :ID"),
                       {{QStringLiteral("ID"), cheeseId}})
                    .rows.at(0)
                    .at(0)
                    .isNull());
}

// A group longer than a screen: its first rows at once, the rest read in the
// background, every item once and in name order (also when the reading
// transaction ends meanwhile); a refresh after an edit stays on the edited
// item, and a new item goes after the last row.
TEST_F(Catalogue, ALongListShowsItsFirstRowsAtOnceAndReadsTheRestInTheBackground)
{
    constexpr int kMore = 450;
    fill([&](storedb::StoreCalls &calls) {
        for (int i = 1; i <= kMore; ++i) {
            storedb::GoodsCard card;
            card.group = group;
            // The number is padded to three digits so that order by name equals order by number:
            // 002 comes before 010, while plain 10 would come before 2.
            card.name = QStringLiteral("Йогурт %1").arg(i, 3, 10, QLatin1Char('0'));
            calls.addGoods(card);
        }
    });
    QStringList expected;
    for (int i = 1; i <= kMore; ++i)
        expected << QStringLiteral("Йогурт %1").arg(i, 3, 10, QLatin1Char('0'));
    // "Молоко" sorts after every "Йогурт", so the full list has 451 rows with the milk at index
    // 450.
    expected << QStringLiteral("Молоко");
    const auto names = [this] {
        QStringList shown;
        for (int row = 0; row < rows(); ++row)
            shown << name(row);
        return shown;
    };
    // Waits with the event loop running, because the background reading needs it to go on. Gives
    // false if the list is still incomplete after 10 seconds.
    const auto loaded = [this] { return QTest::qWaitFor([this] { return !window->goodsLoading(); }, 10000); };

    openCatalogue();
    window->TreeView->setCurrentItem(node(QStringLiteral("Молочные")));
    // The event loop has not run since the group was chosen, so the background part cannot have
    // finished. The list must already hold more than 30 rows but fewer than 450.
    EXPECT_TRUE(window->goodsLoading());
    EXPECT_LT(rows(), kMore);
    EXPECT_GT(rows(), 30);
    EXPECT_EQ(window->grdGoods->currentRow(), 0);
    // The reading transaction ends under the list: it is read again, on its row.
    window->grdGoods->setCurrentRow(150);
    session->trReading().commit();
    ASSERT_TRUE(loaded());
    EXPECT_EQ(names(), expected);
    EXPECT_EQ(window->grdGoods->currentRow(), 150);

    window->grdGoods->setCurrentRow(kMore - 10);
    // Index 440 holds "Йогурт 441". The item is remembered by its id, since a row number alone
    // would not prove that the refreshed list stands on the same item.
    const int id = window->cdsGoods->value(kMore - 10, QStringLiteral("VID")).toInt();
    onCard([](TfrmGoodsEditor *c) {
        c->edName->setText(c->edName->text() + QStringLiteral(" новый"));
        c->btnOK->click();
    });
    window->acEditItem->trigger();
    window->acGoodsRefresh->trigger();
    // Checked before waiting for the rest: the refresh must already have read far enough to stand
    // on the edited item. The longer name keeps its place between 441 and 442, so the expected
    // order stays the same.
    ASSERT_GE(window->grdGoods->currentRow(), 0);
    EXPECT_EQ(window->cdsGoods->value(window->grdGoods->currentRow(), QStringLiteral("VID")).toInt(), id);
    EXPECT_EQ(name(window->grdGoods->currentRow()), expected[kMore - 10] + QStringLiteral(" новый"));
    ASSERT_TRUE(loaded());
    expected[kMore - 10] += QStringLiteral(" новый");
    EXPECT_EQ(names(), expected);

    window->grdGoods->setCurrentRow(0);
    // A new refresh puts the list back into its half-read state, which the next line makes sure
    // of. The item is then created while rows are still missing.
    window->acGoodsRefresh->trigger();
    ASSERT_TRUE(window->goodsLoading());
    onCard([](TfrmGoodsEditor *c) {
        c->edName->setText(QStringLiteral("Айран"));
        c->btnOK->click();
    });
    window->acNewItem->trigger();
    // Creating the item has to complete the reading first, otherwise the new row would land in the
    // middle of the list.
    EXPECT_FALSE(window->goodsLoading());
    expected << QStringLiteral("Айран");
    EXPECT_EQ(names(), expected);
    // "Айран" would sort first by name but is added at the end until the next reading. With 450
    // yogurts at 0 to 449 and the milk at 450, it stands at 451, which is kMore + 1.
    EXPECT_EQ(window->grdGoods->currentRow(), kMore + 1);
}

TEST_F(Catalogue, ItemsAreMadeInTheCardHiddenRestoredAndMovedByDrop)
{
    // The card for a new item takes its unit and warranty from these defaults, so they are set
    // before it opens. The driver never touches either field; what is shown and stored comes from
    // here.
    AppParam.DefUnits = unit;
    AppParam.DefWarranty = warranty;
    openCatalogue();
    window->TreeView->setCurrentItem(node(QStringLiteral("Молочные")));
    ASSERT_EQ(rows(), 1);

    bool ticked = false;
    int unitShown = -1;
    onCard([&](TfrmGoodsEditor *card) {
        ticked = card->chkPrint->isChecked();
        unitShown = card->cboUnits->currentData().toInt();
        EXPECT_EQ(card->windowTitle(), QStringLiteral("Создать новую позицию "));
        card->edName->setText(QStringLiteral("Кефир"));
        card->btnOK->click();
    });
    window->acNewItem->trigger();
    EXPECT_TRUE(ticked);
    EXPECT_EQ(unitShown, unit);
    ASSERT_EQ(rows(), 2);
    EXPECT_EQ(name(1), QStringLiteral("Кефир"));
    EXPECT_EQ(window->cdsGoods->value(1, QStringLiteral("VUNIT")).toString(), QStringLiteral("шт."));
    EXPECT_EQ(window->cdsGoods->value(1, QStringLiteral("VVIEW")).toInt(), 0);
    EXPECT_EQ(frame.message(), QStringLiteral("Позиция \"Кефир\" успешно создана!"));
    const int kefir = window->cdsGoods->value(1, QStringLiteral("VID")).toInt();
    const auto card = sysdba(QStringLiteral("select FBARCODE, FPRINT, FUNITID, FWARRANTYID from TGOODS where FID = :ID"),
                             {{QStringLiteral("ID"), kefir}});
    // The driver left the barcode empty, and an empty barcode is stored as "0".
    EXPECT_EQ(card.rows.at(0).at(0).toString(), QStringLiteral("0"));
    EXPECT_EQ(card.rows.at(0).at(1).toInt(), 1);
    EXPECT_EQ(card.rows.at(0).at(3).toInt(), warranty);

    // Edit reads the item's values into the card.
    window->grdGoods->setCurrentRow(1);
    QString nameShown;
    onCard([&](TfrmGoodsEditor *c) {
        nameShown = c->edName->text();
        c->edName->setText(QStringLiteral("Кефир 1%"));
        c->btnOK->click();
    });
    window->acEditItem->trigger();
    EXPECT_EQ(nameShown, QStringLiteral("Кефир"));
    EXPECT_EQ(name(1), QStringLiteral("Кефир 1%"));
    EXPECT_EQ(frame.message(), QStringLiteral("Позиция \"Кефир 1%\" успешно изменена!"));

    // Hide asks; restore does not.
    dialogs->answerMessage(Button::Yes);
    window->acDelItem->trigger();
    EXPECT_EQ(dialogs->callsOf(Kind::Message).back().text,
              QStringLiteral("Вы действительно хотите удалить(скрыть) позицию \"Кефир 1%\" ?"));
    // A hidden item stays in the list with VVIEW 1. The same action then restores it, so what
    // acDelItem does depends on the state of the current row.
    EXPECT_EQ(window->cdsGoods->value(1, QStringLiteral("VVIEW")).toInt(), 1);
    EXPECT_EQ(frame.message(), QStringLiteral("Позиция \"Кефир 1%\" успешно удалена(скрыта)!"));
    dialogs->clear();
    window->acDelItem->trigger();
    EXPECT_TRUE(dialogs->calls().empty());
    EXPECT_EQ(window->cdsGoods->value(1, QStringLiteral("VSTATE")).toInt(), 0);
    EXPECT_EQ(frame.message(), QStringLiteral("Позиция \"Кефир 1%\" успешно восстановлена!"));

    // Dropped on the root: gone from the group's list and moved in the database.
    ASSERT_TRUE(window->dropGoods({kefir, name(1)}, window->rootNode()));
    // The list still shows the group the item has left, so its row must go without a new reading.
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(frame.message(), QStringLiteral("Позиция \"Кефир 1%\" перенесена в \"Номенклатура\""));
    EXPECT_EQ(storedGroup(kefir), 0);
}

TEST_F(Catalogue, ACardCancelledWritesNothingAndAPackIsNotCopied)
{
    openCatalogue();
    window->TreeView->setCurrentItem(node(QStringLiteral("Молочные")));
    const int before = rows();
    onCard([](TfrmGoodsEditor *c) {
        c->edName->setText(QStringLiteral("Сметана"));
        c->btnCancel->click();
    });
    window->acNewService->trigger();
    EXPECT_EQ(rows(), before);
    // The count by name shows that nothing was written; the unchanged number of rows alone could
    // also mean a list that was not refreshed.
    EXPECT_EQ(sysdba(QStringLiteral("select count(*) from TGOODS where FGOODSNAME = 'Сметана'")).rows[0][0].toInt(), 0);

    // A pack in the list: copying it explains why not.
    window->cdsGoods->setValue(0, QStringLiteral("VTYPE"), 1);
    // The type was changed only in the window's rows, not in the database. The refusal to copy is
    // thus decided from the listed row.
    window->grdGoods->setCurrentRow(0);
    dialogs->answerMessage(Button::Ok);
    window->acCopyItem->trigger();
    EXPECT_EQ(dialogs->callsOf(Kind::Message).back().caption, QStringLiteral("Скопировать позицию"));
    EXPECT_TRUE(dialogs->callsOf(Kind::Message).back().text.startsWith(QStringLiteral("Нельзя скопировать комплект.")));
    EXPECT_EQ(rows(), before);
}

TEST_F(Catalogue, FindsByTheirModesAndAFindWithoutRowsDisablesTheItemActions)
{
    openCatalogue();
    window->edFindItem->setText(QStringLiteral("нет такого"));
    window->acFindItem->trigger();
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(frame.message(), QStringLiteral("Товар не найден: \"нет такого\""));
    // These actions work on the current row, and an empty result has none. They must be disabled
    // here and come back with the next find that lists something.
    for (QAction *a : {window->acCopyItem, window->acEditItem, window->acDelItem, window->acCopyText})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_EQ(window->edFindItem->text(), QStringLiteral("нет такого"));

    // Automatic: a short number is an item code; the box is cleared for it.
    window->edFindItem->setText(QString::number(goods));
    window->acFindItem->trigger();
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(name(0), QStringLiteral("Молоко"));
    EXPECT_TRUE(window->acEditItem->isEnabled());
    EXPECT_TRUE(window->edFindItem->text().isEmpty());

    // A barcode stays automatic and finds by barcode; the box keeps it.
    window->edFindItem->setText(QStringLiteral("4600000000017"));
    window->acFindItem->trigger();
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(window->edFindItem->text(), QStringLiteral("4600000000017"));

    // An empty text does nothing.
    window->TreeView->setCurrentItem(window->rootNode());
    // Choosing the root lists its goods again, so the count is taken here, after the last find
    // result is gone. The empty find must leave this list as it is.
    const int listed = rows();
    window->edFindItem->clear();
    window->acFindItem->trigger();
    EXPECT_EQ(rows(), listed);
}

TEST_F(Catalogue, AScaleLabelFindsItsItemAndCarriesTheWeight)
{
    // In order: labels enabled, prefix 21, five digits of item code, and a value that is a weight
    // and not a price.
    scaleLabels() = ScaleLabels{true, {21}, 5, false};
    openCatalogue();
    // 21, item, 1250 g, check digit.
    QString code = QStringLiteral("21%1%2").arg(goods, 5, 10, QLatin1Char('0')).arg(1250, 5, 10, QLatin1Char('0'));
    // For an item with id 7 the first twelve digits are 21, 00007 and 01250; the EAN-13 check
    // digit makes the thirteenth. The code in the label is the item's id, and the value 1250 is
    // read as 1.25.
    code += QString::number(storedb::ean13CheckDigit(code));
    window->GetBarCode(code);
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(window->cdsGoods->value(0, QStringLiteral("VID")).toInt(), goods);
    ASSERT_TRUE(window->scannedLabel().has_value());
    EXPECT_DOUBLE_EQ(window->scannedLabel()->weight, 1.25);

    // An ordinary code is found by its barcode as before.
    window->GetBarCode(QStringLiteral("4600000000017"));
    ASSERT_EQ(rows(), 1);
    // The ordinary scan has to drop the earlier label, or the weight of 1.25 would be carried over
    // to an item scanned without one.
    EXPECT_FALSE(window->scannedLabel().has_value());
    // The setting is held outside the window, so it is put back for whatever runs next in this
    // program.
    scaleLabels() = ScaleLabels{};
}

} // namespace

namespace {

TEST_F(Documents, PrintFormsFollowTheTypeAndANonCashSaleOffersItsOwn)
{
    // A form is known by its index in this list. Default 2 is therefore "Чек" and default 3 is
    // "Счёт", and the combo keeps the same numbers as its items' data.
    setBlanks({{QStringLiteral("Накладная"), QStringLiteral("sale.fr3"), btSale},
               {QStringLiteral("Ценник"), QStringLiteral("label.fr3"), btLabel},
               {QStringLiteral("Чек"), QStringLiteral("check.fr3"), btCheck},
               {QStringLiteral("Счёт"), QStringLiteral("invoice.fr3"), btNonCash},
               {QStringLiteral("Договор"), QStringLiteral("contract.fr3"), btDocumContract}});
    AppParam.DefBlankSale = 2;
    AppParam.DefBlankNonCash = 3;
    session->DBParam.GiveNonCash = true;
    open(dtSale, dsNew, buyer, 0);
    const auto items = [this] {
        QStringList t;
        for (int i = 0; i < window->cboPrint->count(); ++i)
            t << window->cboPrint->itemText(i);
        return t;
    };
    // A cash sale gets the sale and check forms but neither the label nor the two non-cash ones.
    // The default is marked with "* " and is already chosen.
    EXPECT_EQ(items(), (QStringList{QStringLiteral("   Накладная"), QStringLiteral("* Чек")}));
    EXPECT_EQ(window->cboPrint->currentData().toInt(), 2);

    // The change of settlement fills the list again. The invoice and the contract are added, and
    // the mark moves from the default of a cash sale to that of a non-cash one.
    window->cboSettlement->setCurrentIndex(window->cboSettlement->findData(2));
    window->cboSettlementChange();
    EXPECT_EQ(items(), (QStringList{QStringLiteral("   Накладная"), QStringLiteral("   Чек"), QStringLiteral("* Счёт"),
                                    QStringLiteral("   Договор")}));
    EXPECT_EQ(window->cboPrint->currentData().toInt(), 3);
    // The list of forms is shared by the whole program, so it is emptied again.
    setBlanks({});
}

TEST_F(Documents, DocumentsOpenedFromTheJournalShowTheirState)
{
    qint64 executed = 0, deleted = 0;
    // Both documents are made directly in the database, as if they had existed before the window.
    // The first is executed; the second gets its title edited but no positions.
    fill([&](storedb::StoreCalls &calls) {
        executed = calls.newDocument(storedb::kWriteOff, userId);
        calls.editTitle(1, executed, QDate::currentDate(), myOrg, QStringLiteral("бой"), 0, -1);
        calls.addPosition(executed, storedb::kWriteOff, goods, 1, Money::fromWhole(50), Money(), Money::fromWhole(75),
                          lot);
        calls.execDocument(executed, myOrg, userId);
        deleted = calls.newDocument(storedb::kSale, userId);
        calls.editTitle(3, deleted, QDate::currentDate(), 0, QString(), 1, 0);
    });

    // A nonzero id opens the stored document instead of creating one. The state comes from the
    // caller, so it has to agree with what fill has made.
    open(dtWriteOff, dsApproved, myOrg, -1, executed);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Списание ТМЦ №%1 - Оформлен").arg(executed));
    EXPECT_EQ(window->cdsDocum->rowCount(), 1);
    EXPECT_EQ(window->cboPerson->currentText(), QStringLiteral("   Магазин"));
    EXPECT_TRUE(window->TreeView->isHidden());
    EXPECT_TRUE(window->btnHideGoods->isHidden());
    EXPECT_FALSE(window->acExecDocum->isEnabled());

    open(dtSale, dsDeleted, buyer, 0, deleted);
    // The caption is put together in a fixed order: type and number, then the state, then the
    // settlement.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Реализация товара №%1 - Удалён - Наличный расчет").arg(deleted));
    EXPECT_EQ(window->cboPerson->count(), 0);
    window->acExecDocum->trigger();
    EXPECT_TRUE(dialogs->calls().empty());
}

TEST_F(Documents, TheRegisteredWindowOpensANewDocumentAndKeepsItsSettingsOnClosing)
{
    // Makes the document window known to the registry, so it has to come before createWindow.
    registerDocumentWindow();
    AppParam.FindMethod = fiCode;
    ChildRequest request;
    request.kind = ChildKind::Document;
    request.documParam = {dtSupply, 0, dsNew, supplier, QDate::currentDate(), QString(), -1};
    // The window is created without a parent, so the test owns it through this pointer.
    std::unique_ptr<QWidget> w(ChildRegistry::instance().createWindow(request, *session, nullptr));
    auto *goodsWindow = qobject_cast<TfrmGoods *>(w.get());
    ASSERT_NE(goodsWindow, nullptr);
    EXPECT_EQ(goodsWindow->DocumParam().DocumState, dsSaved);
    // The find method is taken from AppParam when the window is built and written back when it
    // closes. AppParam is therefore set before creation and compared only after close.
    EXPECT_EQ(goodsWindow->findImage(), fiCode);
    goodsWindow->setFindImage(fiArticle);
    goodsWindow->close();
    EXPECT_EQ(AppParam.FindMethod, fiArticle);
}

TEST_F(Catalogue, AnExecutedPackIsDissolvedFromTheCatalogue)
{
    qint64 pack = 0;
    fill([&](storedb::StoreCalls &calls) {
        pack = calls.newDocument(storedb::kPack, userId);
        // The pack takes 3 of the lot's 10, which leaves 7 until it is dissolved.
        calls.addPosition(pack, storedb::kPack, goods, 3, Money::fromWhole(50), Money(), Money::fromWhole(75), lot);
        calls.execDocument(pack, myOrg, userId);
    });
    openCatalogue();
    // The item made by the pack is looked up by its document's number. It stands in the root
    // group, which the catalogue lists on opening.
    const int row = window->cdsGoods->find(QStringLiteral("VPACKID"), pack);
    ASSERT_GE(row, 0);
    window->grdGoods->setCurrentRow(row);
    // Dissolving a pack asks twice, unlike hiding an ordinary item. Both answers have to be there
    // before the action runs.
    dialogs->answerMessage(Button::Yes).answerMessage(Button::Yes);
    window->acDelItem->trigger();
    EXPECT_EQ(frame.message(), QStringLiteral("Комплект успешно расформирован!"));
    EXPECT_EQ(window->cdsGoods->value(row, QStringLiteral("VSTATE")).toInt(), 1);
    EXPECT_EQ(window->cdsGoods->value(row, QStringLiteral("VAMOUNT")).toString(), QStringLiteral("0"));
    const auto back = sysdba(QStringLiteral("select FAMOUNT from TSTORE where FID = :ID"), {{QStringLiteral("ID"), lot}});
    // The 3 taken by the pack are back, so the lot is at 10 again, while the pack itself shows an
    // amount of 0.
    EXPECT_EQ(back.rows.at(0).at(0).toDouble(), 10.0);

    // A dissolved pack stays dissolved.
    dialogs->answerMessage(Button::Ok);
    // The action that restores an ordinary hidden item only explains here. Its parts have gone
    // back to stock, so the item cannot simply be switched on again.
    window->acDelItem->trigger();
    EXPECT_EQ(dialogs->callsOf(Kind::Message).back().text, QStringLiteral("Удалённый комлект восстановлению не подлежит!"));
}

TEST_F(Catalogue, TheScaleSettingIsKeptBetweenRuns)
{
    // Each value differs from those used by the other scale test. They are saved, overwritten in
    // memory with the defaults and loaded, so a match can only come from storage.
    scaleLabels() = ScaleLabels{true, {21, 22}, 6, true};
    SaveScaleLabels();
    scaleLabels() = ScaleLabels{};
    LoadScaleLabels();
    EXPECT_TRUE(scaleLabels().enabled);
    EXPECT_EQ(scaleLabels().prefixes, (QList<int>{21, 22}));
    EXPECT_EQ(scaleLabels().codeDigits, 6);
    EXPECT_TRUE(scaleLabels().priceValue);
    scaleLabels() = ScaleLabels{};
}

} // namespace

namespace {

TEST_F(Catalogue, AGoodsRowDroppedOnAGroupNodeMovesTheItem)
{
    openCatalogue();
    // The window is really shown, because the drop position is taken from the tree's laid-out
    // rows.
    window->resize(900, 600);
    window->show();
    QTreeWidgetItem *milk = node(QStringLiteral("Молочные"));
    ASSERT_NE(milk, nullptr);
    const int before = rows(); // the root's goods: none yet
    window->TreeView->setCurrentItem(milk);
    ASSERT_EQ(rows(), 1);

    // What the goods grid puts on a drag of its first row.
    std::unique_ptr<QMimeData> dragged(window->goodsDragData(0));
    // Drag events only point to the data and do not own it, so it has to outlive all three of
    // them.
    QMimeData &mime = *dragged;
    // visualItemRect gives viewport coordinates, and the events are sent to the viewport too, so
    // the point needs no conversion.
    const QPoint at = window->TreeView->visualItemRect(window->rootNode()).center();
    // Enter, move and drop are sent by hand in the order Qt delivers them, as a real drag would
    // run its own event loop. The move must be accepted: that is how the tree says it would take
    // the goods there.
    QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window->TreeView->viewport(), &enter);
    QDragMoveEvent move(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window->TreeView->viewport(), &move);
    EXPECT_TRUE(move.isAccepted());
    QDropEvent drop(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window->TreeView->viewport(), &drop);
    // The list still shows the milk group, which has lost its only item. The root gains exactly
    // one row when it is listed afterwards.
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(storedGroup(goods), 0);
    EXPECT_EQ(frame.message(), QStringLiteral("Позиция \"Молоко\" перенесена в \"Номенклатура\""));
    window->TreeView->setCurrentItem(window->rootNode());
    EXPECT_EQ(rows(), before + 1);
}

} // namespace

namespace {

TEST_F(Documents, AScannedOrActivatedItemIsHandedToTheDocumentOnlyWhileItTakesGoods)
{
    open(dtWriteOff, dsNew, myOrg, -1);
    QSignalSpy added(window->acAddToDocum, &QAction::triggered);
    // Handing over an item opens the modal price editor, so a driver that cancels it must be
    // queued for each item that is added. Without one the call below would not return.
    cancelEditor();
    window->GetBarCode(QStringLiteral("4600000000017"));
    EXPECT_EQ(added.count(), 1);
    cancelEditor();
    // The grid's signal is sent with row 0, as if that row had been activated by the user.
    Q_EMIT window->grdGoods->activated(0);
    EXPECT_EQ(added.count(), 2);
    // No driver is queued this time, because a code that is not found opens no editor. A driver
    // left waiting would report a failure after about 200 tries, 10 ms apart.
    window->GetBarCode(QStringLiteral("4600000000000"));
    EXPECT_EQ(added.count(), 2);
    EXPECT_EQ(frame.message(), QStringLiteral("Товар не найден: \"4600000000000\""));

    // Executed: the list still finds, nothing is added.
    addPosition(1, Money::fromWhole(50), Money::fromWhole(75));
    window->edComment->setText(QStringLiteral("бой"));
    dialogs->answerMessage(Button::Yes);
    window->acExecDocum->trigger();
    ASSERT_EQ(window->DocumParam().DocumState, dsApproved);
    // The scan still works as a search in an executed document. The counter must stay at 2, and
    // again no editor may open.
    window->GetBarCode(QStringLiteral("4600000000017"));
    Q_EMIT window->grdGoods->activated(0);
    EXPECT_EQ(added.count(), 2);

    // The catalogue takes nothing.
    open(dtCatalog, dsNone, -1, -1);
    // open has replaced the window and destroyed the action watched before, so the new window
    // needs a spy of its own.
    QSignalSpy catalogue(window->acAddToDocum, &QAction::triggered);
    window->GetBarCode(QStringLiteral("4600000000017"));
    Q_EMIT window->grdGoods->activated(0);
    EXPECT_EQ(catalogue.count(), 0);
}

} // namespace

namespace {

TEST_F(Documents, EachKindOfWindowShowsItsParts)
{
    // Set before the windows are built. Even with a discount in the parameters, the sale is the
    // only one of these kinds that shows the button.
    session->DBParam.Discount = 5;
    // One row for each kind of window: how it is opened, then which parts must show. A new kind
    // needs its own row with all seven flags.
    const struct {
        TDocumType type;
        TDocumState state;
        bool header, settlement, document, execute, addToDocum, addToList, discount;
    } cases[] = {
        {dtCatalog, dsNone, false, false, false, false, false, false, false},
        {dtPrintLabel, dsNone, false, false, true, false, false, true, false},
        {dtSale, dsNew, true, true, true, true, true, false, true},
        {dtReturn, dsNew, true, true, true, true, true, false, false},
        {dtSupply, dsNew, true, false, true, true, true, false, false},
        {dtSample, dsNew, true, false, true, true, true, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.type));
        // The settlement flag also chooses the argument: 0 for kinds that have a settlement, -1
        // for the rest. No person is chosen in any case.
        open(c.type, c.state, -1, c.settlement ? 0 : -1);
        EXPECT_EQ(window->windowTitle().startsWith(DocumTypeName(c.type)), true);
        // The window is never shown here, so isVisible would be false for every widget in it.
        // isVisibleTo tells whether a widget would appear if the window were shown; actions do not
        // depend on that.
        EXPECT_EQ(window->pnHeader->isVisibleTo(window.get()), c.header);
        EXPECT_EQ(window->cboSettlement->isVisibleTo(window.get()), c.settlement);
        EXPECT_EQ(window->pnDocum->isVisibleTo(window.get()), c.document);
        EXPECT_EQ(window->btnExecDocum->isVisibleTo(window.get()), c.execute);
        EXPECT_EQ(window->acExecDocum->isEnabled(), c.execute);
        EXPECT_EQ(window->acAddToDocum->isVisible(), c.addToDocum);
        EXPECT_EQ(window->acAddToList->isVisible(), c.addToList);
        EXPECT_EQ(window->btnDiscount->isVisibleTo(window.get()), c.discount);
    }
}

} // namespace

namespace {

// A main window with the actions the document window looks up by name.
class FrameWithMain : public RecordingFrame {
public:
    // The actions are children of main, which destroys them with itself. They are found by object
    // name, so the spelling here must match the names used for the lookup.
    FrameWithMain()
    {
        for (const char *name : {"acBuyers", "acReportSale", "acReportMove"}) {
            auto *a = new QAction(&main);
            a->setObjectName(QLatin1String(name));
        }
    }
    QWidget *mainWindow() override { return &main; }
    QAction *action(const char *name) { return main.findChild<QAction *>(QLatin1String(name)); }
    QWidget main;
};

TEST_F(Documents, TheCounterpartyBookAndTheReportsFollowTheMainWindowsActions)
{
    FrameWithMain withMain;
    // Hidden before the window opens, since the window's own report entries take their visibility
    // from these actions.
    withMain.action("acReportMove")->setVisible(false);
    session->setFrame(&withMain);
    open(dtSale, dsNew, buyer, 0);
    EXPECT_TRUE(window->acReportSale->isVisible());
    EXPECT_FALSE(window->acReportMove->isVisible());

    QSignalSpy opened(withMain.action("acBuyers"), &QAction::triggered);
    // The entry for the counterparty book is brought up to date only by this call, so it is
    // repeated after acBuyers is hidden. The window's entry just triggers the main window's
    // action, which the spy counts.
    window->updatePersonMenu();
    ASSERT_TRUE(window->acPerson->isEnabled());
    window->acPerson->trigger();
    EXPECT_EQ(opened.count(), 1);
    withMain.action("acBuyers")->setVisible(false);
    window->updatePersonMenu();
    EXPECT_FALSE(window->acPerson->isEnabled());

    // Busy: the main window takes no input until the execution is over.
    window->SetBusy(true);
    EXPECT_FALSE(withMain.main.isEnabled());
    window->SetBusy(false);
    EXPECT_TRUE(withMain.main.isEnabled());
    // The order matters: withMain is a local, so the window that uses it goes first, and the
    // session gets the fixture's frame back before withMain is destroyed.
    window.reset();
    session->setFrame(&frame);
}

TEST_F(Catalogue, TheReportEntriesRunTheMainWindowsReportsForTheRowsItem)
{
    int service = 0;
    fill([&](storedb::StoreCalls &calls) {
        storedb::GoodsCard card;
        card.group = group;
        // The type decides how the report is asked for: for a service the dialog must open with
        // its services choice ticked.
        card.type = store::kService;
        card.name = QStringLiteral("Доставка");
        card.unit = unit;
        service = calls.addGoods(card);
    });
    struct Asked {
        QString page, code;
        bool services = false;
    };
    QList<Asked> asked;
    // Takes the place of running the settings dialog: it notes what the dialog was filled with and
    // answers Rejected, so no report goes on from here.
    setSettingsDialogRunner([&](TfrmReportSettings &d) {
        // Each page has its own field for the item's code, so the page must be known before the
        // field is read.
        const bool move = d.pcPages->currentWidget() == d.tsMove;
        asked.append({d.pcPages->currentWidget()->objectName(), (move ? d.edMoveGoodsID : d.edSaleGoodsID)->text(),
                      d.rbServices->isChecked()});
        return int(QDialog::Rejected);
    });
    FrameWithMain withMain;
    session->setFrame(&withMain);
    openCatalogue();
    window->TreeView->setCurrentItem(node(QStringLiteral("Молочные")));
    ASSERT_EQ(rows(), 2);
    // Each row adds two entries, first the sale and then the movement. Row r is thus found at 2 *
    // r and 2 * r + 1: for row 1 these are entries 2 and 3.
    for (int row = 0; row < rows(); ++row) {
        window->grdGoods->setCurrentRow(row);
        window->acReportSale->trigger();
        window->acReportMove->trigger();
    }
    // The row is found by id, so the test does not depend on the order of the names. With exactly
    // two rows, 1 minus one index gives the other.
    const int serviceRow = window->cdsGoods->find(QStringLiteral("VID"), service);
    const int goodsRow = 1 - serviceRow;
    ASSERT_EQ(asked.size(), 4);
    const QString milk = QString::number(goods), delivery = QString::number(service);
    for (const auto &[row, code, services] : {std::tuple{goodsRow, milk, false}, std::tuple{serviceRow, delivery, true}}) {
        EXPECT_EQ(asked[2 * row].page, QStringLiteral("tsSale"));
        EXPECT_EQ(asked[2 * row].code, code);
        EXPECT_EQ(asked[2 * row].services, services) << "a service's sales are asked for as a service";
        EXPECT_EQ(asked[2 * row + 1].page, QStringLiteral("tsMove"));
        EXPECT_EQ(asked[2 * row + 1].code, code);
    }
    // The runner refers to the local list and outlives this function, so it must be removed before
    // the list is gone.
    setSettingsDialogRunner({});
    window.reset();
    session->setFrame(&frame);
}

} // namespace

namespace {

TEST_F(Catalogue, KeysMoveBetweenTheTreeTheListsAndTheFindBox)
{
    open(dtSale, dsNew, buyer, 0);
    window->resize(900, 600);
    window->show();
    window->activateWindow();
    // Keyboard focus counts only in the active window; without this wait the hasFocus checks could
    // fail for reasons that have nothing to do with the keys.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QWidget *goodsView = window->grdGoods->view();
    QWidget *documView = window->grdDocum->view();
    goodsView->setFocus();
    QTest::keyClick(goodsView, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_TRUE(window->TreeView->hasFocus());
    QTest::keyClick(window->TreeView, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_TRUE(goodsView->hasFocus());
    QTest::keyClick(goodsView, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_TRUE(documView->hasFocus());
    // The document's list can be reached straight from the tree as well, not only by way of the
    // goods list.
    window->TreeView->setFocus();
    QTest::keyClick(window->TreeView, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_TRUE(documView->hasFocus());

    // Ctrl+F reaches the find box also when the window is too narrow for all its commands.
    window->resize(520, 600);
    // Lets the layout follow the new width before the box is checked.
    QTest::qWait(20);
    ASSERT_TRUE(window->edFindItem->isVisible());
    QTest::keyClick(documView, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(window->edFindItem->hasFocus());
    goodsView->setFocus();
    QTest::keyClick(goodsView, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(window->edFindItem->hasFocus()) << "the goods list leaves Ctrl+F to the find box";
}

TEST_F(Catalogue, TheGoodsListsFindDialogComesFromItsMenuAndSearchesTheListedRows)
{
    fill([this](storedb::StoreCalls &calls) {
        for (const char *name : {"Кефир", "Сметана", "Ряженка"}) {
            storedb::GoodsCard card;
            card.group = group;
            card.name = QString::fromUtf8(name);
            card.unit = unit;
            calls.addGoods(card);
        }
    });
    open(dtSupply, dsNew, supplier, -1); // every item listed, in stock or not
    window->show();
    // The fixture's milk and the three items added above make at least four. The number returned
    // is checked, so that an incomplete list does not spoil the search.
    ASSERT_GE(window->LoadGoods(group, QString()), 4);
    QAction *find = window->grdGoods->findAction();
    ASSERT_NE(find, nullptr);
    EXPECT_TRUE(window->pmGoods->actions().contains(find));
    // Starts on the first row, which by name is "Кефир". A search that does nothing would then
    // stay there and fail the comparison below.
    window->grdGoods->setCurrentRow(0);
    find->trigger();
    widgets::TGridFindDialog *f = window->grdGoods->findDialog();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->isVisible());
    // Three lower-case letters must find "Ряженка", so the search takes part of a name and ignores
    // case.
    f->edText->setText(QStringLiteral("ряж"));
    f->btnFind->click();
    ASSERT_GE(window->grdGoods->currentRow(), 0);
    EXPECT_EQ(
        window->cdsGoods->value(window->grdGoods->currentRow(), QStringLiteral("VGOODSNAME")).toString(),
        QStringLiteral("Ряженка"));
    f->close();
}

} // namespace
