/*
 * Exercises the user page of Warden's main window: rights buttons, adding, editing, blocking and
 * deleting users. Each test puts its users into the database, opens the window, works the controls
 * as an operator would and then saves or deletes. Results are compared on several sides: the
 * dialogs shown, the row in the user list, the stored tables and, where it matters, the server
 * account or its role. Answers to expected dialogs are queued before the action that raises them.
 */
#include "tests/gui/warden/WardenFixture.h"
#include "tests/support/PictureCheck.h"
#include "warden/Rights.h"
#include "widgets/DataGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

using namespace velmar;
using namespace velmar::test;
using widgets::Button;
using Kind = widgets::ScriptedDialogs::Kind;

namespace {

class WardenUsers : public WardenTest {
protected:
    // Gives the stored rights as a map from name to value, so a test can compare the whole set at
    // once. A right without a row is missing from the map, which is different from one stored as
    // "0".
    std::map<QString, QString> storedRights(int userId)
    {
        std::map<QString, QString> out;
        for (const auto &r :
             sysdba(QStringLiteral("SELECT FNAME, FVALUE FROM TUSERSCONFIG WHERE FUSERID = :ID"),
                    {{QStringLiteral("ID"), userId}})
                 .rows)
            out[r.at(0).toString()] = r.at(1).toString();
        return out;
    }
    // Gives -1 for a login that is not in the list. Look the row up again after adding or
    // deleting, since positions can shift.
    int rowOf(const QString &login) const { return dm->cdsUsers.find(QStringLiteral("FLOGIN"), login); }
    db::Value listValue(int row, const char *field) const
    {
        return dm->cdsUsers.value(row, QString::fromLatin1(field));
    }
};

} // namespace

// Each rights button shows the right's name beside the picture of the command it
// grants, no two alike; a withheld right shows its picture faded.
TEST_F(WardenUsers, EveryRightShowsItsNameBesideAPictureOfItsOwn)
{
    // Created before the window opens, so that it covers the time when the pictures are loaded.
    test::WarningLog log;
    seedUser(QStringLiteral("WU_PICTURES"));
    warden::TfrmMain &w = open();
    std::vector<std::pair<QString, QIcon>> pictures;
    // The table holds several kinds of control; only the buttons carry a picture.
    for (const warden::RightControl &c : warden::rightControls()) {
        if (c.kind != warden::RightKind::Button)
            continue;
        QToolButton *b = w.rightsButton(c.key);
        EXPECT_EQ(b->text(), c.caption) << c.key.toStdString();
        EXPECT_EQ(b->toolButtonStyle(), Qt::ToolButtonTextBesideIcon) << c.key.toStdString();
        EXPECT_GE(b->width(), b->sizeHint().width()) << c.key.toStdString() << ": the name is cut";
        // The same icon has to draw differently for a granted and a withheld right.
        EXPECT_NE(drawnPicture(b->icon(), QIcon::On), drawnPicture(b->icon(), QIcon::Off)) << c.key.toStdString();
        pictures.emplace_back(c.key, b->icon());
    }
    // Guards the checks above: if the loop skipped buttons, the remaining checks could pass
    // without having looked at them.
    EXPECT_EQ(pictures.size(), 34u);
    const QStringList faults = pictureFaults(pictures);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    EXPECT_TRUE(log.warnings().filter(QStringLiteral("picture"), Qt::CaseInsensitive).isEmpty())
        << log.warnings().join(u'\n').toStdString();
}

TEST_F(WardenUsers, ANewUserIsSavedWithItsCardCashdeskAndOnlyTheRightsGiven)
{
    seedUser(QStringLiteral("WU_SEED"));
    int desk = 0;
    // The new cashdesk's id is kept to pick it in the combo box and to compare with the saved row.
    fill([&](storedb::StoreCalls &c) { desk = c.addCashdesk(QStringLiteral("Касса 7"), QString()); });
    warden::TfrmMain &w = open();
    ASSERT_EQ(dm->cdsUsers.rowCount(), 1);

    // the button above the list adds a user as the list's menu does
    auto *newUser = qobject_cast<QToolButton *>(w.tbUsers->widgetForAction(w.miNewUser));
    ASSERT_NE(newUser, nullptr);
    EXPECT_FALSE(w.tbUsers->isHidden());
    newUser->click();
    w.acNewUserExecute(); // a second "Новый" goes to the unsaved row
    // One seeded user plus one unsaved row: the second command must not add a third.
    ASSERT_EQ(dm->cdsUsers.rowCount(), 2);
    const int row = w.currentUserRow();
    // An unsaved row has id 0 and view 16; the save further down turns these into the real id and
    // 6.
    EXPECT_EQ(listValue(row, "FID").toInt(), 0);
    EXPECT_EQ(listValue(row, "FVIEW").toInt(), 16);
    EXPECT_TRUE(w.edLogin->isEnabled());
    // a new user starts with no right at all
    for (const warden::RightControl &c : warden::rightControls()) {
        if (c.kind == warden::RightKind::Button) {
            EXPECT_FALSE(w.rightsButton(c.key)->isChecked()) << c.key.toStdString();
        } else if (c.kind == warden::RightKind::Check) {
            EXPECT_FALSE(w.rightsCheck(c.key)->isChecked()) << c.key.toStdString();
        }
    }

    // only Latin letters reach the login, in capitals
    QTest::keyClicks(w.edLogin, QStringLiteral("wu1_"));
    // Sent as a hand-made event because keyClicks passes characters on as Latin-1, which has no
    // Cyrillic letters.
    QKeyEvent cyrillic(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("Ж"));
    QApplication::sendEvent(w.edLogin, &cyrillic);
    QTest::keyClicks(w.edLogin, QStringLiteral("new"));
    // From "wu1_" the digit and the underscore are dropped, leaving WU; the Cyrillic letter is
    // dropped too, and "new" adds NEW.
    EXPECT_EQ(w.edLogin->text(), QStringLiteral("WUNEW"));
    w.setUserField(0, QStringLiteral("Кузнецова"));
    w.setUserField(1, QStringLiteral("Анна"));
    w.setUserField(6, QString(100, QLatin1Char('x'))); // the comment holds 80
    w.cboPicture->setCurrentIndex(3);
    // Chosen by the id stored with the entry, so the test does not depend on the order of the
    // list.
    w.cboCashdesk->setCurrentIndex(w.cboCashdesk->findData(desk));
    w.rightsButton(QStringLiteral("btnSale"))->click();
    QTest::mouseClick(w.rightsCheck(QStringLiteral("chkGiveCredit")), Qt::LeftButton);
    w.edDiscount->clear();
    QTest::keyClicks(w.edDiscount, QStringLiteral("250"));
    // 250 is cut to the ceiling of 100, and that is also the value expected among the stored
    // rights.
    EXPECT_EQ(w.edDiscount->text(), QStringLiteral("100"));

    // a password under 4 characters is refused; exactly 4 will do
    w.edPassword->setText(QStringLiteral(" abc "));
    // Five characters as typed, but three once the spaces are trimmed. The length that counts is
    // the trimmed one, and the field shows the trimmed text afterwards.
    dialogs->answerMessage(Button::Ok);
    w.btnSaveClick();
    ASSERT_EQ(dialogs->calls().size(), 1u);
    EXPECT_EQ(dialogs->calls()[0].caption, QStringLiteral("Ошибка вставки"));
    EXPECT_EQ(dialogs->calls()[0].text,
              QStringLiteral("Пароль небезопасен.\rИспользуйте пароль длинее 4-х символов!"));
    EXPECT_EQ(w.edPassword->text(), QStringLiteral("abc"));
    // Only the seeded user is there: the refusal came before anything was stored, and the row
    // stays open for another try.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TUSERS")), 1);

    w.edPassword->setText(QStringLiteral("abcd"));
    w.btnSaveClick();
    EXPECT_EQ(w.statusText(), QStringLiteral("Данные пользователя упешно сохранены!"));

    const auto users =
        sysdba(QStringLiteral("SELECT FID, FTYPE, FSTATE, FLASTNAME, FNAME, FCOMMENT, FCASHDESK "
                              "FROM TUSERS WHERE FLOGIN = 'WUNEW'"));
    // Fatal, because the lines below index the first row.
    ASSERT_EQ(users.rows.size(), 1u);
    const auto &u = users.rows[0];
    const int id = u.at(0).toInt();
    // The type stored is the index picked in the picture box, 3. The state after it is 0 for an
    // active user; blocking makes it 1.
    EXPECT_EQ(u.at(1).toInt(), 3);
    EXPECT_EQ(u.at(2).toInt(), 0);
    EXPECT_EQ(u.at(3).toString(), QStringLiteral("Кузнецова"));
    EXPECT_EQ(u.at(4).toString(), QStringLiteral("Анна"));
    EXPECT_EQ(u.at(5).toString().size(), 80);
    EXPECT_EQ(u.at(6).toInt(), desk);
    // The save writes the new id back into the same list row, which is why the row number taken
    // before it still serves. From then on the login can't be edited.
    EXPECT_EQ(listValue(row, "FID").toInt(), id);
    EXPECT_EQ(listValue(row, "FVIEW").toInt(), 6);
    EXPECT_FALSE(w.edLogin->isEnabled());

    // every key written, each with what its control showed: only what was given is "1"
    const auto rights = storedRights(id);
    // A first save stores all the rights, ungranted ones included, unlike the later edit of a
    // saved user.
    EXPECT_EQ(rights.size(), 41u);
    for (const auto &[key, value] : rights) {
        const QString expected = key == "btnSale" || key == "chkGiveCredit" ? "1"
                                 : key == "edDiscount"                      ? "100"
                                                                            : "0";
        EXPECT_EQ(value, expected) << key.toStdString();
    }
    // the new account signs in with its password and the role
    auto user = connectAsUser(path, QStringLiteral("WUNEW"), QStringLiteral("abcd"));
    // RDB$DATABASE holds exactly one row, so the query returns the role of this very connection.
    EXPECT_EQ(
        run(*user, QStringLiteral("SELECT TRIM(CURRENT_ROLE) FROM RDB$DATABASE")).rows.at(0).at(0).toString(),
        QStringLiteral("RUSER"));
}

TEST_F(WardenUsers, EditingASavedUserWritesOnlyWhatChangedAndBlockingTakesTheRole)
{
    const int id = seedUser(QStringLiteral("WU_EDIT"));
    warden::TfrmMain &w = open();
    ASSERT_EQ(w.currentUserRow(), 0);
    EXPECT_EQ(w.userField(0), QStringLiteral("Сидоров"));
    EXPECT_EQ(w.edLogin->text(), QStringLiteral("WU_EDIT"));
    EXPECT_FALSE(w.edLogin->isEnabled());
    EXPECT_TRUE(w.chkActive->isChecked());
    EXPECT_FALSE(w.rightsButton(QStringLiteral("btnJournal"))->isChecked());
    // each value cell edits up to its column's length ("Телефон" 20)
    w.grdUserData->openPersistentEditor(w.grdUserData->item(4, 1));
    // The grid parents its cell editors to the viewport, so that is where to look. Opening a
    // persistent editor makes one exist without any mouse or focus events.
    const auto *phone = w.grdUserData->viewport()->findChild<QLineEdit *>();
    ASSERT_NE(phone, nullptr);
    EXPECT_EQ(phone->maxLength(), 20);
    w.grdUserData->closePersistentEditor(w.grdUserData->item(4, 1));

    w.rightsButton(QStringLiteral("btnJournal"))->click();
    w.btnSaveClick(); // an empty password keeps the account's
    auto rights = storedRights(id);
    // Comparing the whole map also proves what was not written: the other buttons are unticked and
    // have no row, where a new user would have "0" for each.
    EXPECT_EQ(rights, (std::map<QString, QString>{{"btnJournal", "1"}, {"edDiscount", "0"}}));

    // blocked: the row, the list's picture and the server account follow
    QTest::mouseClick(w.chkActive, Qt::LeftButton);
    w.btnSaveClick();
    // State 1 means blocked. Checked in the table, in the list row and, below, in the server's
    // privileges.
    EXPECT_EQ(count(QStringLiteral("SELECT FSTATE FROM TUSERS WHERE FID = :ID"), {{"ID", id}}), 1);
    EXPECT_EQ(listValue(0, "FVIEW").toInt(), 1);
    // The server lists a role's members in its privileges table under the role's name, so a count
    // of 0 means the role was taken away. The query is kept for use again after unblocking.
    const QString roleHeld =
        QStringLiteral("SELECT COUNT(*) FROM RDB$USER_PRIVILEGES WHERE RDB$USER = 'WU_EDIT' "
                       "AND RDB$RELATION_NAME = 'RUSER'");
    EXPECT_EQ(count(roleHeld), 0);
    QTest::mouseClick(w.chkActive, Qt::LeftButton);
    w.btnSaveClick();
    EXPECT_EQ(count(QStringLiteral("SELECT FSTATE FROM TUSERS WHERE FID = :ID"), {{"ID", id}}), 0);
    // Exactly one again: unblocking gives the role back.
    EXPECT_EQ(count(roleHeld), 1);

    // reloaded from the database, the page shows what was stored
    w.LoadUserParams(id);
    EXPECT_TRUE(w.rightsButton(QStringLiteral("btnJournal"))->isChecked());
    // This right has no stored row, and loading must show that as unticked.
    EXPECT_FALSE(w.rightsButton(QStringLiteral("btnSale"))->isChecked());
    EXPECT_EQ(w.edDiscount->text(), QStringLiteral("0"));
    EXPECT_EQ(w.rights().mark(QStringLiteral("btnJournal")), 0);
}

TEST_F(WardenUsers, AnEmptyLoginIsRefusedAndNothingIsWritten)
{
    seedUser(QStringLiteral("WU_SEED2"));
    warden::TfrmMain &w = open();
    w.acNewUserExecute();
    // Long enough to pass the password check, so the missing login is the only reason for refusal.
    w.edPassword->setText(QStringLiteral("secret"));
    dialogs->answerMessage(Button::Ok);
    w.btnSaveClick();
    ASSERT_EQ(dialogs->calls().size(), 1u);
    EXPECT_EQ(dialogs->calls()[0].caption, QStringLiteral("Проверка полей"));
    EXPECT_EQ(dialogs->calls()[0].text, QStringLiteral("Не заполнено поле Логин!"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TUSERS")), 1);
    // A writing transaction left open would make the gate refuse the next write.
    EXPECT_FALSE(dm->trWriting.active());
}

TEST_F(WardenUsers, DeletingAUserInDocumentsIsRefusedAndAFreeOneGoes)
{
    int busy = 0;
    fill([&](storedb::StoreCalls &c) {
        storedb::UserCard u;
        u.login = QStringLiteral("WU_BUSY");
        u.password = QStringLiteral("wu_busy_pw");
        busy = c.addUser(u);
        // The document refers to this user, and that is what makes the deletion fail later.
        c.newDocument(store::kSale, busy);
        // The card is reused with another login and password; this second user gets no document.
        u.login = QStringLiteral("WU_FREE");
        u.password = QStringLiteral("wu_free_pw");
        c.addUser(u);
    });
    warden::TfrmMain &w = open();

    w.setCurrentUserRow(rowOf(QStringLiteral("WU_BUSY")));
    // Yes confirms the deletion, OK closes the error that follows.
    dialogs->answerMessage(Button::Yes).answerMessage(Button::Ok);
    w.acDelUserExecute();
    ASSERT_EQ(dialogs->calls().size(), 2u);
    EXPECT_EQ(dialogs->calls()[0].caption, QStringLiteral("Удалить пользователя"));
    EXPECT_EQ(dialogs->calls()[0].text, QStringLiteral("Вы действительно хотите удалить\"WU_BUSY\"?"));
    EXPECT_EQ(dialogs->calls()[1].caption, QStringLiteral("Ошибка записи"));
    EXPECT_TRUE(dialogs->calls()[1].text.contains(QStringLiteral("не может быть удалён")));
    // The beginning of the message is checked only by a fragment; the advice at the end has to
    // match exactly.
    EXPECT_TRUE(dialogs->calls()[1].text.endsWith(
        QStringLiteral("\rВозможно данные пользователя используются в документах.\rВы можете отключить "
                       "пользователя сняв флаг \"Активен\".")));
    // After a refusal the user must still be in the list as well as in the table, with no write
    // left open.
    EXPECT_GE(rowOf(QStringLiteral("WU_BUSY")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TUSERS WHERE FID = :ID"), {{"ID", busy}}), 1);
    EXPECT_FALSE(dm->trWriting.active());

    dialogs->clear();
    w.setCurrentUserRow(rowOf(QStringLiteral("WU_FREE")));
    // One answer is enough here, since success is reported in the status line.
    dialogs->answerMessage(Button::Yes);
    w.acDelUserExecute();
    EXPECT_EQ(rowOf(QStringLiteral("WU_FREE")), -1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TUSERS WHERE FLOGIN = 'WU_FREE'")), 0);
    EXPECT_EQ(w.statusText(), QStringLiteral("Пользователь успешно удален!"));
    // Deleting has to remove the server account too, not just the row: the old login and password
    // no longer connect.
    EXPECT_THROW(connectAsUser(path, QStringLiteral("WU_FREE"), QStringLiteral("wu_free_pw")), db::DbError);

    // an unsaved row goes without a question
    dialogs->clear();
    w.acNewUserExecute();
    // Counted with the unsaved row already added, so deleting must bring it down by one. Nothing
    // was stored for that row, hence no question.
    const int rows = dm->cdsUsers.rowCount();
    w.acDelUserExecute();
    EXPECT_EQ(dm->cdsUsers.rowCount(), rows - 1);
    EXPECT_TRUE(dialogs->calls().empty());
}
