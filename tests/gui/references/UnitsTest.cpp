/*
 * Tests the window that edits a list of names, against a fresh Store database, once as the units
 * list and once as the warranty list. A test puts rows in as SYSDBA, opens the window, queues the
 * answers its dialogs will need and triggers an action. The outcome is then read from the window's
 * data set, from the status message in the recording frame and from the table itself. The order
 * matters: rows go in before the window opens, and answers are queued before the action that asks
 * for them.
 */
#include "client/references/Units.h"
#include "tests/gui/references/WindowFixture.h"
#include "widgets/DataGrid.h"
#include "widgets/ListModel.h"

#include <QAction>

using namespace velmar;
using namespace velmar::client;
using namespace velmar::test;
using widgets::Button;
using Kind = widgets::ScriptedDialogs::Kind;

namespace {

class Units : public WindowTest {
protected:
    int rows() const { return window->cdsUnits->rowCount(); }
    // The field name comes from the grid's third column (index 2), so the helper names no field
    // and serves both list types.
    QString name(int row) const
    {
        return window->cdsUnits->value(row, window->grdUnits->column(2).field).toString();
    }
    int id(int row) const { return window->cdsUnits->value(row, QStringLiteral("FID")).toInt(); }
    // Reads outside the window's own transaction, so it sees only what was committed. The table
    // and column are put into the SQL text because identifiers cannot be bound as parameters;
    // ordering by FID keeps the result comparable with a fixed list.
    QStringList stored(const char *table, const char *column)
    {
        QStringList names;
        const auto rs = sysdba(QStringLiteral("select %1 from %2 order by FID")
                                   .arg(QLatin1String(column), QLatin1String(table)));
        for (const auto &row : rs.rows)
            names << row.at(0).toString();
        return names;
    }
    // May be called repeatedly in one test: the new window is built first, and the assignment then
    // destroys the one before it.
    void open(TUnitsType type)
    {
        window = std::make_unique<TfrmUnits>(*session);
        window->SetUnitsType(type);
    }

    std::unique_ptr<TfrmUnits> window;
};

TEST_F(Units, CreateRenameAndDeleteChangeTheListInPlace)
{
    fill([](storedb::StoreCalls &calls) { calls.addUnit(QStringLiteral("шт.")); });
    open(utUnits);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Справочник: ЕД. ИЗМ."));
    ASSERT_EQ(rows(), 1);
    EXPECT_TRUE(window->acEditItem->isEnabled());

    dialogs->answerInput(QStringLiteral("кг"));
    window->acNewItem->trigger();
    ASSERT_EQ(rows(), 2);
    EXPECT_EQ(name(1), QStringLiteral("кг"));
    // The new row must carry a key of its own, larger than the older row's, not zero or a copy.
    EXPECT_GT(id(1), id(0));
    EXPECT_EQ(frame.message(), QStringLiteral("Элемент \"кг\" успешно создан!"));
    const auto ask = dialogs->callsOf(Kind::Input).back();
    EXPECT_EQ(ask.caption, QStringLiteral("Создать новый элемент"));
    EXPECT_EQ(ask.text, QStringLiteral("Наименование:"));

    // Change and delete act on the current row, so the test picks the row before each trigger.
    window->grdUnits->setCurrentRow(1);
    dialogs->answerInput(QStringLiteral("килограмм"));
    window->acEditItem->trigger();
    EXPECT_EQ(dialogs->callsOf(Kind::Input).back().caption, QStringLiteral("Создать новый элемент"));
    EXPECT_EQ(dialogs->callsOf(Kind::Input).back().answeredText, QStringLiteral("килограмм"));
    EXPECT_EQ(name(1), QStringLiteral("килограмм"));
    EXPECT_EQ(frame.message(), QStringLiteral("Элемент \"килограмм\" успешно изменён!"));

    // Row 0 goes after row 1 was renamed, so the one name left tells which row was deleted.
    window->grdUnits->setCurrentRow(0);
    dialogs->answerMessage(Button::Yes);
    window->acDelItem->trigger();
    EXPECT_EQ(dialogs->callsOf(Kind::Message).back().text,
              QStringLiteral("Вы действительно хотите удалить элемент \"шт.\" ?"));
    EXPECT_EQ(dialogs->callsOf(Kind::Message).back().caption, QStringLiteral("Удалить элемент"));
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(frame.message(), QStringLiteral("Элемент \"шт.\" успешно удалён!"));

    // What the list shows is what the database holds.
    EXPECT_EQ(stored("TUNITS", "FUNITNAME"), QStringList{QStringLiteral("килограмм")});
    // A write transaction left open here would mean the action did not finish its work.
    EXPECT_FALSE(session->trWriting().active());
}

TEST_F(Units, AUnitInUseIsRefusedWithTheReasonAndStays)
{
    // The goods card refers to the unit, and that reference is what makes the server refuse the
    // delete.
    fill([](storedb::StoreCalls &calls) {
        storedb::GoodsCard milk;
        milk.group = calls.addGroup(0, QStringLiteral("Продукты"));
        milk.name = QStringLiteral("Молоко");
        milk.unit = calls.addUnit(QStringLiteral("шт."));
        calls.addGoods(milk);
    });
    open(utUnits);
    ASSERT_EQ(rows(), 1);
    // Two answers in the order they are used: Yes to the question, then Ok to the notice of
    // refusal.
    dialogs->answerMessage(Button::Yes).answerNotify(Button::Ok);
    window->acDelItem->trigger();
    const auto notify = dialogs->callsOf(Kind::Notify);
    ASSERT_EQ(notify.size(), 1u);
    EXPECT_EQ(notify[0].notifyKind, 5);
    EXPECT_FALSE(ExtractReason(notify[0].text).isEmpty()) << notify[0].text.toStdString();
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(stored("TUNITS", "FUNITNAME"), QStringList{QStringLiteral("шт.")});
    // The refused delete has to end its transaction as well, not only a successful one.
    EXPECT_FALSE(session->trWriting().active());
}

TEST_F(Units, WarrantyTermsUseTheirTableAndAnsweringNoKeepsTheRow)
{
    fill([](storedb::StoreCalls &calls) { calls.addWarranty(QStringLiteral("12 месяцев")); });
    open(utWarranty);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Справочник: Гарантийные сроки"));
    // Both lists share one window class, so the identity must carry the type that open() was
    // given.
    EXPECT_EQ(window->childIdentity().unitsType, utWarranty);
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(name(0), QStringLiteral("12 месяцев"));
    // The shared lists were reloaded on opening.
    EXPECT_TRUE(unitsListsLoaded());
    ASSERT_EQ(WarrantyList().size(), 1);

    dialogs->answerMessage(Button::No);
    window->acDelItem->trigger();
    EXPECT_EQ(rows(), 1);

    dialogs->answerInput(std::nullopt); // cancelled: nothing is written
    window->acNewItem->trigger();
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(stored("TWARRANTY", "FWARRANTYNAME"), QStringList{QStringLiteral("12 месяцев")});
}

TEST_F(Units, ACommitTheServerRefusesIsNoSuccess)
{
    fill([](storedb::StoreCalls &calls) {
        calls.addUnit(QStringLiteral("шт."));
        calls.addWarranty(QStringLiteral("1 год"));
    });
    // The condition turns true only inside a transaction that has written the name "отказ", so
    // opening the window and reading the lists still commit normally.
    refuseCommitsWhile(QStringLiteral("(EXISTS (SELECT 1 FROM TUNITS WHERE FUNITNAME = 'отказ') OR "
                                      "EXISTS (SELECT 1 FROM TWARRANTY WHERE FWARRANTYNAME = 'отказ'))"));
    // The four cases share one database. `kept` is the single name that must survive a case, and
    // it is also what the next case starts from.
    const struct {
        TUnitsType type;
        bool create;
        const char *table, *column, *kept;
    } cases[] = {{utUnits, true, "TUNITS", "FUNITNAME", "шт."},
                 {utUnits, false, "TUNITS", "FUNITNAME", "шт."},
                 {utWarranty, true, "TWARRANTY", "FWARRANTYNAME", "1 год"},
                 {utWarranty, false, "TWARRANTY", "FWARRANTYNAME", "1 год"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.table) + (c.create ? " create" : " change"));
        open(c.type);
        // The frame outlives the windows, so old text is cleared; an empty message at the end then
        // proves that no success was announced.
        frame.status.clear();
        window->grdUnits->setCurrentRow(0);
        // Drops the calls recorded by the previous case, so that the count of one below belongs to
        // this case alone.
        dialogs->clear();
        dialogs->answerInput(QStringLiteral("отказ")).answerNotify(Button::Ok);
        (c.create ? window->acNewItem : window->acEditItem)->trigger();
        ASSERT_EQ(dialogs->callsOf(Kind::Notify).size(), 1u);
        EXPECT_EQ(dialogs->callsOf(Kind::Notify)[0].notifyKind, nkWrite);
        EXPECT_EQ(frame.message(), QString());
        // The list has to go back too: after a refused commit it may show neither the added row
        // nor the changed name.
        ASSERT_EQ(rows(), 1);
        EXPECT_EQ(name(0), QString::fromUtf8(c.kept));
        EXPECT_EQ(stored(c.table, c.column), QStringList{QString::fromUtf8(c.kept)});
    }
}

TEST_F(Units, AnEmptyListDisablesChangeAndDelete)
{
    // Nothing is filled in, so the list has no row for change or delete to act on; only creation
    // makes sense.
    open(utUnits);
    EXPECT_EQ(rows(), 0);
    EXPECT_FALSE(window->acEditItem->isEnabled());
    EXPECT_FALSE(window->acDelItem->isEnabled());
    EXPECT_TRUE(window->acNewItem->isEnabled());
}

} // namespace
