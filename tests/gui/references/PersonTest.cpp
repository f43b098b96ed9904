/*
 * Runs the counterparty window against a test database: creating, editing, refused commits,
 * deleting, restoring and cancelling. A test prepares stored rows with fill, opens the window for
 * one group, triggers its actions and fills the editor by label. It then compares up to three
 * places that must agree: the rows the window lists, the message in the frame and the table
 * itself, read with sysdba. Rows and settings have to be in place before open, since a window
 * shows the list as it was read at opening.
 */
#include "client/references/Person.h"
#include "tests/gui/references/WindowFixture.h"
#include "widgets/DataGrid.h"
#include "widgets/ListModel.h"

#include <QAction>
#include <QPushButton>
#include <QTableWidget>

using namespace velmar;
using namespace velmar::client;
using namespace velmar::test;
using widgets::Button;
using Kind = widgets::ScriptedDialogs::Kind;

namespace {

class Person : public WindowTest {
protected:
    // May be called again within a test: the new window replaces the former one and reads its list
    // afresh, which is how the delete test sees what is listed after a restart of the window.
    void open(TPersonType type)
    {
        window = std::make_unique<TfrmPerson>(*session);
        window->SetPersonType(type);
    }
    int rows() const { return window->cdsPerson->rowCount(); }
    db::Value cell(int row, const char *field) const
    {
        return window->cdsPerson->value(row, QString::fromLatin1(field));
    }
    // Types into the editor's value row of a label.
    void type(const char *label, const QString &value)
    {
        for (int row = 0; row < window->vleEditor->rowCount(); ++row) {
            if (window->vleEditor->item(row, 0)->text() == QString::fromUtf8(label)) {
                window->vleEditor->item(row, 1)->setText(value);
                return;
            }
        }
        ADD_FAILURE() << "no editor row " << label;
    }
    // A missing label gives a text of its own, so that it cannot pass for a requisite that is
    // there but empty.
    QString shown(const char *label) const
    {
        for (int row = 0; row < window->vleEditor->rowCount(); ++row) {
            if (window->vleEditor->item(row, 0)->text() == QString::fromUtf8(label))
                return window->vleEditor->item(row, 1)->text();
        }
        return QStringLiteral("<no row>");
    }

    std::unique_ptr<TfrmPerson> window;
};

TEST_F(Person, ACounterpartyWithRequisitesRoundTrips)
{
    open(ptSuppliers);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Справочник: ПОСТАВЩИКИ"));
    EXPECT_FALSE(window->acEditPerson->isEnabled());

    window->acNewPerson->trigger();
    ASSERT_TRUE(window->editorVisible());
    EXPECT_TRUE(window->editorForNew());
    // Stops the test when the count differs, because the rows are reached by fixed position below
    // and item gives null for a row that does not exist.
    ASSERT_EQ(window->vleEditor->rowCount(), 18);
    EXPECT_EQ(window->vleEditor->item(0, 0)->text(), QStringLiteral("Сокращённое наименование:"));
    EXPECT_EQ(window->vleEditor->item(17, 0)->text(), QStringLiteral("ОГРН:"));
    type("Сокращённое наименование:", QStringLiteral("ООО «Птица»"));
    type("Фактический адрес:", QStringLiteral("г. Тверь, ул. Вагжанова, д. 7"));
    type("Номер телефона:", QStringLiteral("+7 (4822) 34-12-90"));
    type("ИНН:", QStringLiteral("6950123456"));
    type("в лице (должность, ФИО):", QStringLiteral("Директора Голубева П.И."));
    window->btnOK->click();

    EXPECT_FALSE(window->editorVisible());
    ASSERT_EQ(rows(), 1);
    EXPECT_GT(cell(0, "VID").toInt(), 0);
    // VTYPE is the deletion mark, 0 for a live row and 1 for a deleted one, and not the group of
    // the counterparty.
    EXPECT_EQ(cell(0, "VTYPE").toInt(), 0);
    EXPECT_EQ(cell(0, "VSHORTNAME").toString(), QStringLiteral("ООО «Птица»"));
    EXPECT_EQ(cell(0, "VPHONE").toString(), QStringLiteral("+7 (4822) 34-12-90"));
    EXPECT_EQ(frame.message(), QStringLiteral("Контрагент \"ООО «Птица»\" успешно создан!"));

    // Reading it back through "Изменить" shows what was written, in the group written.
    window->grdUnits->setCurrentRow(0);
    window->acEditPerson->trigger();
    EXPECT_FALSE(window->editorForNew());
    EXPECT_EQ(shown("ИНН:"), QStringLiteral("6950123456"));
    EXPECT_EQ(shown("в лице (должность, ФИО):"), QStringLiteral("Директора Голубева П.И."));
    EXPECT_EQ(shown("ОГРН:"), QString());
    type("Номер телефона:", QStringLiteral("34-12-91"));
    window->btnOK->click();
    EXPECT_EQ(cell(0, "VPHONE").toString(), QStringLiteral("34-12-91"));
    EXPECT_EQ(frame.message(), QStringLiteral("Контрагент \"ООО «Птица»\" успешно изменён!"));
    // The table is read besides the window's rows, so a change that only reached the screen would
    // fail here. The change of the phone must leave the other requisites as they were, and the
    // group stays 1 for a supplier.
    const auto stored = sysdba(QStringLiteral("select FGROUP, FPHONE, FINN from TPERSON"));
    ASSERT_EQ(stored.rows.size(), 1u);
    EXPECT_EQ(stored.rows[0][0].toInt(), 1);
    EXPECT_EQ(stored.rows[0][1].toString(), QStringLiteral("34-12-91"));
    EXPECT_EQ(stored.rows[0][2].toString(), QStringLiteral("6950123456"));
}

TEST_F(Person, OkSavesTheCounterpartyTheEditorLoadedWhicheverRowIsSelectedThen)
{
    // Both counterparties are given different phones, so that a write to the wrong one can be told
    // from the right one.
    fill([](storedb::StoreCalls &calls) {
        calls.addPerson(storedb::kSuppliers, {QStringLiteral("Альфа"), {}, {}, QStringLiteral("11-11")});
        calls.addPerson(storedb::kSuppliers, {QStringLiteral("Бета"), {}, {}, QStringLiteral("22-22")});
    });
    open(ptSuppliers);
    ASSERT_EQ(rows(), 2);
    window->grdUnits->setCurrentRow(0);
    window->acEditPerson->trigger();
    EXPECT_EQ(shown("Номер телефона:"), QStringLiteral("11-11"));
    type("Номер телефона:", QStringLiteral("11-12"));
    window->grdUnits->setCurrentRow(1); // the seller looks at another row before OK
    // OK must write to the counterparty loaded when the editor opened. If it took the current row,
    // the second one would get 11-12 and the first would keep 11-11.
    window->btnOK->click();

    EXPECT_EQ(frame.message(), QStringLiteral("Контрагент \"Альфа\" успешно изменён!"));
    EXPECT_EQ(cell(0, "VPHONE").toString(), QStringLiteral("11-12"));
    EXPECT_EQ(cell(1, "VSHORTNAME").toString(), QStringLiteral("Бета"));
    EXPECT_EQ(cell(1, "VPHONE").toString(), QStringLiteral("22-22"));
    const auto stored = sysdba(QStringLiteral("select FSHORTNAME, FPHONE from TPERSON order by FSHORTNAME"));
    ASSERT_EQ(stored.rows.size(), 2u);
    EXPECT_EQ(stored.rows[0][1].toString(), QStringLiteral("11-12"));
    EXPECT_EQ(stored.rows[1][0].toString(), QStringLiteral("Бета"));
    EXPECT_EQ(stored.rows[1][1].toString(), QStringLiteral("22-22"));
}

TEST_F(Person, ACommitTheServerRefusesIsNoSuccess)
{
    fill([](storedb::StoreCalls &calls) { calls.addPerson(storedb::kBuyers, {QStringLiteral("Иванов")}); });
    // The server refuses the commit while a counterparty with this name exists. The write itself
    // goes through and the failure comes only at the commit, so success may not be reported before
    // that.
    refuseCommitsWhile(QStringLiteral("EXISTS (SELECT 1 FROM TPERSON WHERE FSHORTNAME = 'Отказ')"));
    open(ptBuyers);
    // Emptied so that the empty message expected later proves that no success was announced.
    frame.status.clear();

    // A new one.
    window->acNewPerson->trigger();
    type("Сокращённое наименование:", QStringLiteral("Отказ"));
    dialogs->answerNotify(Button::Ok);
    window->btnOK->click();
    ASSERT_EQ(dialogs->callsOf(Kind::Notify).size(), 1u);
    EXPECT_EQ(dialogs->callsOf(Kind::Notify)[0].notifyKind, nkWrite);
    // Only the buyer stored beforehand is listed; the refused one must not appear in the window
    // either.
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(frame.message(), QString());

    // A change.
    window->grdUnits->setCurrentRow(0);
    window->acEditPerson->trigger();
    type("Сокращённое наименование:", QStringLiteral("Отказ"));
    dialogs->answerNotify(Button::Ok);
    window->btnOK->click();
    // The calls are not cleared between the two parts, so 2 means one more notice for the change.
    EXPECT_EQ(dialogs->callsOf(Kind::Notify).size(), 2u);
    // The row must go on showing the stored name, not the one typed in the editor.
    EXPECT_EQ(cell(0, "VSHORTNAME").toString(), QStringLiteral("Иванов"));
    EXPECT_EQ(frame.message(), QString());
    const auto stored = sysdba(QStringLiteral("select FSHORTNAME from TPERSON"));
    ASSERT_EQ(stored.rows.size(), 1u);
    EXPECT_EQ(stored.rows[0][0].toString(), QStringLiteral("Иванов"));
}

TEST_F(Person, DeleteMarksAndRestoreAsksNothingWhateverShowDelPerson)
{
    fill([](storedb::StoreCalls &calls) {
        storedb::PersonCard card;
        card.shortName = QStringLiteral("Иванов И.И.");
        calls.addPerson(storedb::kBuyers, card);
    });
    // With 0 deleted counterparties are left out when a window reads its list; a row marked in an
    // open window stays there until the next opening.
    AppParam.ShowDelPerson = 0;
    open(ptBuyers);
    ASSERT_EQ(rows(), 1);

    dialogs->answerMessage(Button::Yes);
    window->acDelPerson->trigger();
    const auto ask = dialogs->callsOf(Kind::Message).back();
    EXPECT_EQ(ask.caption, QStringLiteral("Удалить контарагента"));
    EXPECT_EQ(ask.text, QStringLiteral("Вы действительно хотите удалить контрагента \"Иванов И.И.\" ?"));
    // The row stays, marked, although deleted ones are not listed.
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(cell(0, "VTYPE").toInt(), 1);
    EXPECT_EQ(frame.message(), QStringLiteral("Контрагент \"Иванов И.И.\" успешно удалён!"));

    // The same action works as a switch: on a marked row it restores. No answer is queued for it
    // because no question is expected.
    window->acDelPerson->trigger(); // restoring asks nothing
    EXPECT_EQ(cell(0, "VTYPE").toInt(), 0);
    EXPECT_EQ(frame.message(), QStringLiteral("Контрагент \"Иванов И.И.\" успешно восстановлен!"));

    dialogs->answerMessage(Button::Yes);
    window->acDelPerson->trigger();
    open(ptBuyers); // opened anew: the deleted one is no longer listed
    EXPECT_EQ(rows(), 0);
    // The row was only marked in the table, so with 1 a new window lists it again with VTYPE 1.
    AppParam.ShowDelPerson = 1;
    open(ptBuyers);
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(cell(0, "VTYPE").toInt(), 1);
    // The requisites stayed through the marks.
    EXPECT_EQ(cell(0, "VSHORTNAME").toString(), QStringLiteral("Иванов И.И."));
}

TEST_F(Person, NewWhileTheEditorIsOpenDoesNothingAndCancelWritesNothing)
{
    open(ptMyOrg);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Справочник: МОЯ ОРГАНИЗАЦИЯ"));
    window->acNewPerson->trigger();
    type("Сокращённое наименование:", QStringLiteral("ИП Смирнова"));
    // A second start of the action must not clear the editor, or the text typed so far would be
    // lost.
    window->acNewPerson->trigger();
    EXPECT_EQ(shown("Сокращённое наименование:"), QStringLiteral("ИП Смирнова"));
    window->btnCancel->click();
    EXPECT_FALSE(window->editorVisible());
    EXPECT_EQ(rows(), 0);
    // Looks at the table as well, since an empty list alone would not prove that nothing was
    // stored.
    EXPECT_TRUE(sysdba(QStringLiteral("select FID from TPERSON")).rows.empty());
}

} // namespace
