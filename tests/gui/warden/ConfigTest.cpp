/*
 * Drives the administration window's configuration pages against a real test database: first fill,
 * cash desks, administrator password and scripts. Each test prepares rows with seedUser() or
 * fill(), queues the answers to coming questions in `dialogs`, opens the window and calls its
 * handlers directly. The results are then checked from several sides: the recorded dialog calls,
 * the window's controls and SQL run on the database. Answers must be queued before the handler
 * that asks, since the handler does not return until its questions are answered.
 */
#include "tests/gui/warden/WardenFixture.h"
#include "widgets/DataGrid.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace velmar;
using namespace velmar::test;
using widgets::Button;
using Kind = widgets::ScriptedDialogs::Kind;

namespace {

// Adds a reader of the cash desk list to the shared fixture, which supplies the database, the
// window and the scripted dialogs.
class WardenConfig : public WardenTest {
protected:
    // Reads the names from the program's own dataset in row order, not from the database. A test
    // using it therefore also proves that the dataset was refreshed after a change.
    QStringList deskNames()
    {
        QStringList out;
        for (int r = 0; r < dm->cdsCashdesk.rowCount(); ++r)
            out << dm->cdsCashdesk.value(r, QStringLiteral("FCASHDESKNAME")).toString();
        return out;
    }
};

} // namespace

// No user is seeded here, unlike in the other tests, and that is what brings up the first-run
// questions in open().
TEST_F(WardenConfig, ANewDatabaseShowsTheNoticesAndIsFilledOnYes)
{
    // Queued in the order the boxes appear: the password notice, the offer to fill the database,
    // and the report that it was filled.
    dialogs->answerMessage(Button::Ok).answerMessage(Button::Yes).answerMessage(Button::Ok);
    open();
    const auto calls = dialogs->callsOf(Kind::Message);
    // An ASSERT, because the checks below index three entries and would read past the end of a
    // shorter list.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].caption, QStringLiteral("Уведомление безопасности"));
    EXPECT_EQ(calls[0].text,
              QStringLiteral("Стандартный пароль администратора можно\rизменить в настройках программы."));
    EXPECT_EQ(calls[1].caption, QStringLiteral("Первичная настройка"));
    EXPECT_EQ(calls[1].icon, widgets::Icon::Question);
    EXPECT_EQ(calls[2].caption, QStringLiteral("Первичные данные"));
    EXPECT_EQ(calls[2].text, QStringLiteral("Данные были успешно внесены!"));

    // Sorting by group fixes the order: the user's own organisation comes first and the private
    // person, group 2, second.
    const auto persons =
        sysdba(QStringLiteral("SELECT FGROUP, FSHORTNAME, FFULLNAME FROM TPERSON ORDER BY FGROUP"));
    ASSERT_EQ(persons.rows.size(), 2u);
    EXPECT_EQ(persons.rows[0].at(1).toString(), QStringLiteral("Моя организация"));
    EXPECT_EQ(persons.rows[0].at(2).toString(), QStringLiteral("Полное наименование моей организации"));
    EXPECT_EQ(persons.rows[1].at(0).toInt(), 2);
    EXPECT_EQ(persons.rows[1].at(1).toString(), QStringLiteral("Частное лицо"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TUNITS WHERE FUNITNAME = 'шт.'")), 1);
    // The fill must have ended its writing transaction; one left open would hold its changes back
    // from other connections.
    EXPECT_FALSE(dm->trWriting.active());
}

// The fill is called by hand here, because with a user present opening the window does not offer
// it.
TEST_F(WardenConfig, TheFirstFillAddsOnlyWhatIsMissingAndADatabaseWithUsersAsksNothing)
{
    seedUser(QStringLiteral("WC_SEED"));
    // Prepares one organisation and one unit, but no private person, so exactly one of the three
    // default entries is missing.
    fill([](storedb::StoreCalls &c) {
        c.addPerson(store::kMyOrg, {QStringLiteral("ООО Ромашка")});
        c.addUnit(QStringLiteral("кг"));
    });
    warden::TfrmMain &w = open(); // no questions: the fixture fails on any
    EXPECT_TRUE(w.FillInitialData());
    // Still 1, so the default organisation was not added beside the existing one.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TPERSON WHERE FGROUP = 0")), 1);
    EXPECT_EQ(count(QStringLiteral(
                  "SELECT COUNT(*) FROM TPERSON WHERE FGROUP = 2 AND FSHORTNAME = 'Частное лицо'")),
              1);
    // The single unit present is "кг", yet the default "шт." is not added: a unit of another name
    // is enough to count as filled.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TUNITS")), 1);
}

// Follows one list of desks through adding, editing, a refused deletion and an allowed one. The
// steps build on each other, and the row numbers used later depend on the order the earlier ones
// leave.
TEST_F(WardenConfig, CashDesksAreKeptAndOneInUseIsRefusedWithTheDatabasesReason)
{
    // Two desks with different ties: `used` has a cash record, which blocks its deletion, while
    // `bound` is only assigned to a user, which does not.
    int used = 0, bound = 0, user = 0;
    fill([&](storedb::StoreCalls &c) {
        used = c.addCashdesk(QStringLiteral("Главная"), QStringLiteral("у входа"));
        bound = c.addCashdesk(QStringLiteral("Запасная"), QString());
        storedb::UserCard u;
        u.login = QStringLiteral("WC_CASHIER");
        u.password = QStringLiteral("wc_cashier_pw");
        u.cashdesk = bound;
        user = c.addUser(u);
        c.recordCashActual(used, db::Money::fromUnits(1000), QString(), user);
    });
    warden::TfrmMain &w = open();
    // The box shows the desk of the current user, here the only one seeded, right after opening.
    EXPECT_EQ(w.cboCashdesk->currentData().toInt(), bound);
    w.selectConfigPage(1);
    EXPECT_EQ(deskNames(), (QStringList{"Главная", "Запасная"}));
    EXPECT_TRUE(w.acDelCashdesk->isEnabled());

    // a name of spaces is refused; one with spaces around is stored trimmed
    dialogs->answerInput(QStringLiteral("   ")).answerInput(QString()).answerMessage(Button::Ok);
    // The name and the comment are asked for one after the other, even when the name is blank; the
    // refusal comes after both.
    w.acNewCashdeskExecute();
    EXPECT_EQ(dialogs->callsOf(Kind::Message).back().text, QStringLiteral("Не заполнено поле \"Название\""));
    EXPECT_EQ(dialogs->callsOf(Kind::Message).back().caption, QStringLiteral("Ошибка вставки"));
    dialogs->answerInput(QStringLiteral("  Третья ")).answerInput(QStringLiteral("склад"));
    w.acNewCashdeskExecute();
    EXPECT_EQ(deskNames(), (QStringList{"Главная", "Запасная", "Третья"}));
    EXPECT_EQ(count(QStringLiteral(
                  "SELECT COUNT(*) FROM TCASHDESK WHERE FCASHDESKNAME = 'Третья' AND FCOMMENT = 'склад'")),
              1);
    // The user's desk box is filled separately from the desk list, so it is checked on its own for
    // the new name.
    EXPECT_GE(w.cboCashdesk->findText(QStringLiteral("Третья")), 0);

    // edited in place, the prompts prefilled
    w.setCurrentCashdeskRow(0);
    // Forgets the calls recorded so far, so that index 0 below means the first prompt of this
    // edit.
    dialogs->clear();
    dialogs->answerInput(QStringLiteral("Касса 1")).answerInput(QStringLiteral("у входа"));
    w.acEditCashdeskExecute();
    EXPECT_EQ(dialogs->callsOf(Kind::Input)[0].caption, QStringLiteral("Данные кассы"));
    // The renamed desk keeps row 0, which the deletion below relies on.
    EXPECT_EQ(deskNames()[0], QStringLiteral("Касса 1"));
    EXPECT_GE(w.cboCashdesk->findText(QStringLiteral("Касса 1")), 0);

    // in use: the database's reason, the row stays
    dialogs->clear();
    // Yes confirms the deletion, Ok closes the error box that follows.
    dialogs->answerMessage(Button::Yes).answerMessage(Button::Ok);
    w.acDelCashdeskExecute();
    const auto messages = dialogs->callsOf(Kind::Message);
    // Two boxes prove that the program asked first and only then met the refusal.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, QStringLiteral("Вы действительно хотите удалить кассу \"Касса 1\"?"));
    EXPECT_EQ(messages[1].caption, QStringLiteral("Ошибка записи"));
    EXPECT_TRUE(messages[1].text.contains(QStringLiteral("удалить её нельзя")))
        << messages[1].text.toStdString();
    EXPECT_EQ(deskNames().size(), 3);

    // deleting the user's desk leaves the user without one
    w.setCurrentCashdeskRow(1);
    // Row 1 is "Запасная", the desk the user is bound to. One answer is enough, as no error box is
    // expected this time.
    dialogs->answerMessage(Button::Yes);
    w.acDelCashdeskExecute();
    EXPECT_EQ(deskNames(), (QStringList{"Касса 1", "Третья"}));
    // Selecting the user again makes the box show the stored desk; -1 means that nothing is
    // selected.
    w.setCurrentUserRow(0);
    EXPECT_EQ(w.cboCashdesk->currentIndex(), -1);
}

// Covers the step from one desk to none, where the current row disappears and the actions must
// follow.
TEST_F(WardenConfig, WithTheLastCashDeskGoneNothingIsLeftToEditOrDelete)
{
    seedUser(QStringLiteral("WC_SEED3"));
    fill([](storedb::StoreCalls &c) { c.addCashdesk(QStringLiteral("Единственная"), QString()); });
    warden::TfrmMain &w = open();
    w.selectConfigPage(1);
    // Checked before the deletion, so that the disabled state afterwards is known to be a change
    // and not how the page began.
    ASSERT_TRUE(w.acEditCashdesk->isEnabled());
    dialogs->answerMessage(Button::Yes);
    w.acDelCashdeskExecute();
    EXPECT_EQ(dm->cdsCashdesk.rowCount(), 0);
    EXPECT_FALSE(w.acEditCashdesk->isEnabled());
    EXPECT_FALSE(w.acDelCashdesk->isEnabled());
    // The user's desk box is emptied too, not just the list on the page.
    EXPECT_EQ(w.cboCashdesk->count(), 0);
}

// Tries an empty password, one with a forbidden character and a valid one, in that order, on the
// same window.
TEST_F(WardenConfig, TheAdministratorPasswordIsCheckedBeforeAnyStatementIsMade)
{
    seedUser(QStringLiteral("WC_SEED4"));
    warden::TfrmMain &w = open();
    w.selectConfigPage(0);

    // The field is still empty. No answer is queued, because the check comes before the questions
    // and shows only a balloon.
    w.btnChangePasswordClick();
    ASSERT_EQ(dialogs->callsOf(Kind::Balloon).size(), 1u);
    EXPECT_EQ(dialogs->callsOf(Kind::Balloon)[0].title, QStringLiteral("Обязательное поле"));
    EXPECT_EQ(dialogs->callsOf(Kind::Balloon)[0].text, QStringLiteral("Необходимо указать пароль!"));
    EXPECT_EQ(dialogs->callsOf(Kind::Balloon)[0].x, 50);

    // a hyphen: both questions, then the refusal naming it; no transaction was opened
    dialogs->clear();
    w.edNewPassword->setText(QStringLiteral("new-pass"));
    // Two confirmations and the closing of the error box: the characters are checked only after
    // the user has agreed twice.
    dialogs->answerMessage(Button::Yes).answerMessage(Button::Yes).answerMessage(Button::Ok);
    w.btnChangePasswordClick();
    const auto m = dialogs->callsOf(Kind::Message);
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0].text, QStringLiteral("Вы действительно хотите сменить пароль системного администратора?"));
    EXPECT_EQ(m[1].icon, widgets::Icon::Warning);
    EXPECT_EQ(m[2].caption, QStringLiteral("Ошибка ввода"));
    EXPECT_EQ(m[2].text, QStringLiteral("Указан недопустимый символ :\"-\""));
    EXPECT_EQ(dm->statusTag(), 1);

    // the server's own password again (the test server keeps working): accepted and run
    dialogs->clear();
    // QLineEdit cuts text that is longer than its maximum length, so the limit is raised before
    // the password is set. A shortened one would really change the server's password and lock out
    // the tests that follow.
    w.edNewPassword->setMaxLength(32);
    w.edNewPassword->setText(server().password);
    // The stored password is made wrong on purpose. Since the new password equals the server's
    // present one, the check below would otherwise pass even if the program never updated its
    // connection parameters.
    QStringList stale = dm->DataBase.params();
    // The pattern is anchored, so only the entry that begins with "password=" is replaced.
    stale.replaceInStrings(QRegularExpression(QStringLiteral("^password=.*")), QStringLiteral("password=old"));
    dm->DataBase.setParams(stale);
    dialogs->answerMessage(Button::Yes).answerMessage(Button::Yes);
    w.btnChangePasswordClick();
    EXPECT_EQ(w.statusText(), QStringLiteral("Пароль успешно изменён!"));
    // a reconnection after a lost connection would use the new password
    EXPECT_EQ(dm->DataBase.param(QStringLiteral("password")), server().password);
    EXPECT_FALSE(dm->trWriting.active());
    EXPECT_TRUE(w.edNewPassword->text().isEmpty());
    // A fresh connection proves that the server still accepts the known password after the
    // statement has run.
    EXPECT_NO_THROW(connectTo(path, sysdbaParams()));
}

// Runs a failing script, a good one and one with its own transaction commands. The single desk
// stored by the second is what the third tries to delete.
TEST_F(WardenConfig, AScriptRunsInOneTransactionAndAFailingStatementRollsItAllBack)
{
    seedUser(QStringLiteral("WC_SEED5"));
    warden::TfrmMain &w = open();
    w.selectConfigPage(2);

    const QString failing = QStringLiteral("-- two desks, then a mistake\n"
                                           "insert into TCASHDESK (FCASHDESKNAME) values ('a;b');\n"
                                           "\n"
                                           "insert into TCASHDESK (FCASHDESKNAME) values ('c');\n"
                                           "update TCASHDESK set FNOSUCH = 1;\n"
                                           "insert into TCASHDESK (FCASHDESKNAME) values ('d');\n");
    w.mmScript->setPlainText(failing);
    dialogs->answerMessage(Button::Yes).answerMessage(Button::Ok);
    w.btnRunScriptClick();
    const auto m = dialogs->callsOf(Kind::Message);
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].caption, QStringLiteral("Требуется подтверждение"));
    EXPECT_EQ(m[1].caption, QStringLiteral("Ошибка записи (строка 5)"));
    EXPECT_TRUE(m[1].text.startsWith(QStringLiteral("Запрос: update TCASHDESK set FNOSUCH = 1")))
        << m[1].text.toStdString();
    EXPECT_TRUE(m[1].text.contains(QStringLiteral("FNOSUCH")));
    // The failing statement is selected in the editor without its semicolon, so the user can see
    // and correct it in place.
    EXPECT_EQ(w.mmScript->textCursor().selectedText(), QStringLiteral("update TCASHDESK set FNOSUCH = 1"));
    // Two inserts had succeeded before the mistake; 0 rows shows that they were undone with it.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TCASHDESK")), 0);
    EXPECT_FALSE(dm->trWriting.active());

    // SET TERM, a procedure body full of ";", a select's rows, a last line without a terminator
    dialogs->clear();
    // After the first line statements end at "^", so the semicolons in the procedure body do not
    // split it; the second SET TERM puts the semicolon back for the insert.
    const QString good =
        QStringLiteral("SET TERM ^ ;\n"
                       "create procedure WC_TWICE (A integer) returns (B integer) as\n"
                       "begin\n  B = A * 2;\n  suspend;\nend^\n"
                       "SET TERM ; ^\n"
                       "insert into TCASHDESK (FCASHDESKNAME, FCOMMENT) values ('x', 'it''s; fine');\n"
                       "select FCOMMENT from TCASHDESK");
    w.mmScript->setPlainText(good);
    // A single answer is queued, for the confirmation: success is told in the status line, not in
    // a box.
    dialogs->answerMessage(Button::Yes);
    w.btnRunScriptClick();
    EXPECT_EQ(w.statusText(), QStringLiteral("Задача успешно выполнена!"));
    EXPECT_EQ(
        count(QStringLiteral("SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = 'WC_TWICE'")),
        1);
    // The doubled quote is stored as one, and the semicolon between the quotes did not end the
    // statement.
    EXPECT_EQ(sysdba(QStringLiteral("SELECT FCOMMENT FROM TCASHDESK")).rows.at(0).at(0).toString(),
              QStringLiteral("it's; fine"));
    // A select writes its rows to the result field, followed by a line with their number.
    EXPECT_TRUE(w.mmResult->toPlainText().contains(QStringLiteral("it's; fine\nСтрок: 1")))
        << w.mmResult->toPlainText().toStdString();

    // the script's own transaction control is refused where it stands; a COMMIT is only skipped
    dialogs->clear();
    w.mmScript->setPlainText(QStringLiteral("delete from TCASHDESK;\ncommit;\nrollback;\n"));
    dialogs->answerMessage(Button::Yes).answerMessage(Button::Ok);
    w.btnRunScriptClick();
    EXPECT_EQ(dialogs->callsOf(Kind::Message).back().caption, QStringLiteral("Ошибка записи (строка 3)"));
    EXPECT_TRUE(dialogs->callsOf(Kind::Message).back().text.startsWith(QStringLiteral("Запрос: rollback\r")));
    // Still 1: the deletion was rolled back.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TCASHDESK")), 1);
    // The good script is put back so that the file check below has text with several lines, quotes
    // and both terminators to carry.
    w.mmScript->setPlainText(good);

    // scripts are kept in files and come back from them
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("script.sql"));
    ASSERT_TRUE(w.saveScript(file));
    // The editor is emptied so that the comparison proves the text came from the file.
    w.mmScript->clear();
    ASSERT_TRUE(w.openScript(file));
    EXPECT_EQ(w.mmScript->toPlainText(), good);
}

// Checks that the script can be interrupted from the event loop it turns itself, and that the
// window's closing leaves neither data nor a connection behind.
TEST_F(WardenConfig, ClosingTheWindowDuringALongScriptStopsItThereAndRollsItBack)
{
    seedUser(QStringLiteral("WC_SEED6"));
    warden::TfrmMain &w = open();
    w.show();
    w.selectConfigPage(2);
    QString script;
    for (int i = 0; i < 2000; ++i)
        script += QStringLiteral("insert into TCASHDESK (FCASHDESKNAME) values ('long %1');\n").arg(i);
    w.mmScript->setPlainText(script);

    // The window is closed once some statements have run (a zero timer fires once each time the
    // script lets the event loop turn, which it does between statements).
    int turns = 0;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        // The comparison is for equality, so close() is called once even if further turns came.
        if (++turns == 20)
            w.close();
    });
    closer.start(0);
    dialogs->answerMessage(Button::Yes);
    w.btnRunScriptClick();
    closer.stop();

    // Still 20 after the script has returned, so it ran no further turns of the event loop once
    // the window was closed.
    EXPECT_EQ(turns, 20);
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(dm->DataBase.connected());
    // Several inserts had run by the time of the closing, so 0 rows means they were rolled back
    // and not committed on the way out.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TCASHDESK")), 0);
    const QString result = w.mmResult->toPlainText();
    EXPECT_TRUE(result.contains(QStringLiteral("Строка 19: insert")) && !result.contains(QStringLiteral("Строка 25:")))
        << result.left(200).toStdString();
    EXPECT_TRUE(result.endsWith(QStringLiteral("Выполнение прервано: изменения отменены.")));
}
