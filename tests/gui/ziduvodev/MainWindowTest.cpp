/*
 * Runs the maintenance program's main window and its dialogs without a user: scripted answers
 * replace message boxes, and a list collects the notification balloons. The window's own schedule
 * timer is stopped, and the tests pass moments in time to its handler instead, so nothing depends
 * on the clock. Windows started one after another in the same test share a temporary folder, the
 * settings file and the log, which is how restarts are played through. One test makes a real
 * backup and needs the test database server and gbak.
 */
#include "platform/Settings.h"
#include "platform/SingleInstance.h"
#include "tests/support/StoreDatabase.h"
#include "tests/support/TestServer.h"
#include "platform/Version.h"
#include "ziduvodev/Backup.h"
#include "ziduvodev/Credentials.h"
#include "ziduvodev/Dialogs.h"
#include "ziduvodev/MainWindow.h"
#include "ziduvodev/Operations.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QTest>
#include <QTimer>
#include <QUuid>
#include <future>
#include <gtest/gtest.h>

using namespace velmar;
using namespace velmar::ziduvodev;
using widgets::Button;
using widgets::ScriptedDialogs;

namespace {

// Settings and the log lie outside the temporary folder, so they are deleted both before and after
// each test; otherwise one test's choices or failures would show up in the next.
class ZiduvodevWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Moves Qt's standard folders to test locations. It comes before the file paths are asked
        // for, so that a developer's own files are not the ones removed.
        QStandardPaths::setTestModeEnabled(true);
        QFile::remove(platform::settingsFilePath());
        QFile::remove(operationLogPath());
        // Pins the version, so the window title can be compared as a fixed text.
        platform::setProgramVersionOverride(platform::ProgramVersion{2, 0, 7, "2.0.7"});
        ASSERT_TRUE(folder.isValid());
    }
    void TearDown() override
    {
        platform::resetProgramVersionOverride();
        QFile::remove(platform::settingsFilePath());
        QFile::remove(operationLogPath());
        EXPECT_TRUE(dialogs->failures().isEmpty()) << dialogs->failures().join(u'\n').toStdString();
    }

    // Each call acts as a new start of the program on the same folder. The old window should be
    // gone first, as it would be after a real exit.
    std::unique_ptr<TfrmMain> start()
    {
        auto w = std::make_unique<TfrmMain>(folder.path());
        // Without this the real clock could start an operation in the middle of a test.
        w->tmrSchedule.stop();
        // The title and text are joined as "title: text", the form in which the tests compare
        // them.
        w->context().balloon = [this](const QString &title, const QString &text, widgets::Icon) {
            balloons << title + ": " + text;
        };
        return w;
    }
    static bool checked(TfrmMain &w, int row) { return w.lstOperations->item(row)->checkState() == Qt::Checked; }

    QTemporaryDir folder;
    QStringList balloons;
    // The raw pointer stays for scripting and checking, while `scoped` takes ownership. Members
    // are initialised in the order of declaration, so `dialogs` must come before `scoped`.
    ScriptedDialogs *dialogs = new ScriptedDialogs([](const QString &m) { ADD_FAILURE() << m.toStdString(); });
    widgets::ScopedDialogs scoped{std::unique_ptr<widgets::Dialogs>(dialogs)};
};

// Presses "ОК" of the modal dialog that opens next, after `fill`.
template <typename Dialog>
void answerNextDialog(std::function<void(Dialog &)> fill)
{
    // Must be called before the dialog opens: a zero timer fires only when an event loop runs,
    // which here is the loop of the modal dialog itself.
    QTimer::singleShot(0, [fill] {
        auto *d = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        fill(*d);
    });
}

} // namespace

// With no settings file the window shows its defaults: backup and update check on, price list off.
// Restore cannot be ticked at all, since it is only ever run by hand.
TEST_F(ZiduvodevWindow, FreshMachineAndTheButtonsOfEachItem)
{
    auto w = start();
    EXPECT_EQ(w->windowTitle(), "Ziduvodev [ВЕЛМАР] 2.0.7");
    EXPECT_TRUE(checked(*w, opBackup));
    EXPECT_FALSE(checked(*w, opPriceList));
    EXPECT_TRUE(checked(*w, opCheckUpdate));
    EXPECT_FALSE(checked(*w, opRestore));
    EXPECT_FALSE(w->lstOperations->item(opRestore)->flags().testFlag(Qt::ItemIsUserCheckable));
    EXPECT_EQ(w->lstOperations->item(opBackup)->text(), "Резервное  копирование БД");

    struct Case {
        int row;
        bool schedule, settings;
    } const cases[] = {{opBackup, true, true}, {opPriceList, true, true}, {opCheckUpdate, true, false}, {opRestore, false, true}};
    for (const Case &c : cases) {
        // Changing the row is what updates the two buttons, so each case selects its row first.
        w->lstOperations->setCurrentRow(c.row);
        EXPECT_EQ(w->btnSchedule->isEnabled(), c.schedule) << c.row;
        EXPECT_EQ(w->btnSettings->isEnabled(), c.settings) << c.row;
    }
}

// Three windows in turn: the first saves, the second reads that back and changes it without
// saving, the third must still see what the first one saved.
TEST_F(ZiduvodevWindow, OkKeepsTheSettingsAndLeavingWithoutItLosesThem)
{
    {
        auto w = start();
        w->lstOperations->item(opPriceList)->setCheckState(Qt::Checked);
        // The values are on, interval, day and time. The day counts from zero, so 29 is the 30th,
        // and 22:15 is stored as 22.25 / 24 of a day.
        w->context().params.OperationParams[opBackup] = {true, inMonthly, 29, fractionOfDay(22, 15)};
        w->context().params.ConnectParam.cpPath = "/srv/db/store.fdb";
        w->context().params.ConnectParam.cpPass = "sys pass";
        w->context().params.FTPParam = {"ftp.shop", "www", "login", "ftp pass", true};
        w->btnOKClick();
        EXPECT_FALSE(w->isVisible());
    }
    // The passwords and the FTP login are read back from the credentials kept in the program's
    // folder, separately from the window.
    const TCredentials saved = LoadCredentials(folder.path());
    EXPECT_EQ(saved.cpPass, "sys pass");
    EXPECT_EQ(saved.fpLogin, "login");
    EXPECT_EQ(saved.fpPass, "ftp pass");
    {
        auto w = start();
        const TZidParams &p = w->context().params;
        EXPECT_TRUE(checked(*w, opPriceList));
        EXPECT_EQ(p.OperationParams[opBackup].Interval, inMonthly);
        EXPECT_EQ(p.OperationParams[opBackup].Key, 29);
        EXPECT_EQ(toQTime(p.OperationParams[opBackup].Time), QTime(22, 15));
        EXPECT_EQ(p.ConnectParam.cpPath, "/srv/db/store.fdb");
        EXPECT_EQ(p.ConnectParam.cpPass, "sys pass");
        EXPECT_EQ(p.FTPParam.fpHost, "ftp.shop");
        EXPECT_EQ(p.FTPParam.fpPass, "ftp pass");
        EXPECT_TRUE(p.FTPParam.fpTls);
        // Changed, then left by "Выход" without "ОК".
        w->context().params.OperationParams[opBackup].Key = 3;
        w->lstOperations->item(opPriceList)->setCheckState(Qt::Unchecked);
    }
    auto w = start();
    // The 3 and the cleared tick of the second window were never confirmed, so they are gone.
    EXPECT_EQ(w->context().params.OperationParams[opBackup].Key, 29);
    EXPECT_TRUE(checked(*w, opPriceList));
}

// Guards against double starts, both from repeated timer ticks and from a second request while an
// operation is still running.
TEST_F(ZiduvodevWindow, TimerStartsADueOperationOncePerMinute)
{
    auto w = start();
    w->context().netConnect = [] { return false; }; // the update check then ends silently
    w->context().params.OperationParams[opCheckUpdate] = {true, inDaily, -1, fractionOfDay(10, 30)};
    w->context().params.OperationParams[opBackup].On = false;
    const QDateTime due(QDate(2026, 12, 16), QTime(10, 30, 1));
    // The ticks fall at 10:30:01, 10:30:59 and 10:31:01. The first starts the check, the second is
    // in the same minute and the third is past it, so one balloon remains.
    w->tmrScheduleTimer(due);
    w->tmrScheduleTimer(due.addSecs(58));
    w->tmrScheduleTimer(due.addSecs(60));
    EXPECT_EQ(balloons, QStringList{"Плановое обслуживание: Проверка наличия обновлений"});

    // A backup started by hand waits for an answer: neither its due minute nor
    // the button starts it again meanwhile.
    balloons.clear();
    w->context().params.OperationParams[opBackup] = {true, inDaily, -1, fractionOfDay(11, 0)};
    // A missing folder makes a backup started by hand ask a question, which keeps the operation
    // unfinished for as long as the question is open.
    w->context().params.BackupParam.BackupPath = folder.filePath("missing");
    const QDateTime eleven(QDate(2026, 12, 16), QTime(11, 0, 5));
    w->lstOperations->setCurrentRow(opBackup);
    // The callback runs while that question is open. It tries both ways to start the backup again,
    // and neither may add a balloon or a second question.
    dialogs->answerMessage(Button::No).then([&] {
        w->tmrScheduleTimer(eleven);
        w->btnRun->click();
    });
    w->btnRun->click();
    EXPECT_EQ(balloons, QStringList{"Плановое обслуживание: Резервное копирование БД"});
    EXPECT_EQ(dialogs->calls().size(), 1u);

    // The restore still runs on demand.
    w->lstOperations->setCurrentRow(opRestore);
    // No backup file has been set, so the restore starts, reports that and ends. One answer is
    // enough.
    dialogs->answerMessage(Button::Ok);
    w->btnRun->click();
    EXPECT_EQ(balloons.last(), "Плановое обслуживание: Восстановить БД из рез. копии");
    EXPECT_EQ(dialogs->calls().back().caption, "Файл не указан");

    w->lstOperations->setCurrentRow(opCheckUpdate);
    dialogs->answerMessage(Button::Ok);
    w->btnSettingsClick();
    EXPECT_EQ(dialogs->calls().back().text, "Данная операция не имеет настраиваемых параметров!");
}

// Checks how the list of days follows the chosen interval, then how Modal passes values in and
// out.
TEST_F(ZiduvodevWindow, ScheduleDialog)
{
    TfrmSchedule d;
    // 0.375 of a day is 9:00, and day index 29 shows as "30".
    d.load(inMonthly, 29, 0.375);
    EXPECT_EQ(d.cboDay->count(), 30);
    EXPECT_EQ(d.cboDay->currentText(), "30");
    EXPECT_EQ(d.edTime->time(), QTime(9, 0));

    d.rbWeek->click();
    EXPECT_EQ(d.cboDay->count(), 7);
    EXPECT_EQ(d.cboDay->itemText(6), "Воскресенье");
    // A day of the month means nothing in a week, so switching the interval clears the choice
    // instead of carrying an index over.
    EXPECT_EQ(d.cboDay->currentIndex(), -1);
    d.btnOK->click(); // no day chosen: stays open
    // A QDialog's result starts out as Rejected, so this says that the click did not accept.
    EXPECT_EQ(d.result(), QDialog::Rejected);

    d.rbDay->click();
    EXPECT_FALSE(d.cboDay->isEnabled());
    d.btnOK->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.interval(), inDaily);
    // A daily schedule has no day, and -1 records that.
    EXPECT_EQ(d.key(), -1);

    // Modal takes these by reference and writes the user's choice back. Only the time is edited
    // below, so the day has to come back unchanged.
    qint8 interval = inWeekly, key = 6;
    double time = 0.375;
    answerNextDialog<TfrmSchedule>([](TfrmSchedule &s) {
        s.edTime->setTime(QTime(23, 59));
        s.btnOK->click();
    });
    EXPECT_EQ(TfrmSchedule::Modal(interval, key, time), QDialog::Accepted);
    EXPECT_EQ(key, 6);
    EXPECT_EQ(toQTime(time), QTime(23, 59));
}

// Both dialogs check their fields before accepting. The FTP one just stays open, while the backup
// one explains each problem in a message.
TEST_F(ZiduvodevWindow, FtpAndBackupDialogs)
{
    QString host = "h", dir = "d", login = "l", pass = "";
    answerNextDialog<TfrmPriceList>([](TfrmPriceList &f) {
        f.btnOK->click(); // empty password: nothing happens
        EXPECT_TRUE(f.isVisible());
        f.edHost->setText("  ftp.shop.ru ");
        f.edPass->setText(" secret ");
        f.btnOK->click();
    });
    EXPECT_EQ(TfrmPriceList::Modal(host, dir, login, pass), QDialog::Accepted);
    // Blanks around the host and password are cut off before the values are handed back.
    EXPECT_EQ(host, "ftp.shop.ru");
    EXPECT_EQ(pass, "secret");

    // The argument selects the mode: 0 for a backup, where the path is a folder, and 1 for a
    // restore, where it is a file.
    TfrmBackup backup(0);
    backup.edPath->setText(folder.filePath("none"));
    backup.edGBak->setText(folder.filePath("gbak"));
    // Two answers are needed because checkAll does not stop at the first problem: it reports the
    // folder and then the program file.
    dialogs->answerMessage(Button::Ok).answerMessage(Button::Ok);
    EXPECT_FALSE(backup.checkAll());
    ASSERT_EQ(dialogs->calls().size(), 2u);
    EXPECT_EQ(dialogs->calls()[0].text, "Каталог " + folder.filePath("none") + " не найден!");
    EXPECT_EQ(dialogs->calls()[1].caption, "Файл не найден");
    backup.edPath->setText(folder.path());
    // This path has to exist on the machine that runs the test.
    backup.edGBak->setText("/usr/bin/gbak");
    EXPECT_TRUE(backup.checkAll());

    TfrmBackup restore(1);
    EXPECT_EQ(restore.lblPath->text(), "Файл резервной копии:");
    restore.edPath->setText(folder.path()); // a folder is not a backup file
    restore.edGBak->setText("/usr/bin/gbak");
    dialogs->answerMessage(Button::Ok);
    EXPECT_FALSE(restore.checkAll());
    EXPECT_EQ(dialogs->calls().back().text, "Файл " + folder.path() + " не найден!");
}

// A full run against the test server, with the steps shown on the way as well as the result
// checked.
TEST_F(ZiduvodevWindow, BackupOnDemandIsVerifiedAndShown)
{
    auto w = start();
    TZidParams &p = w->context().params;
    p.ConnectParam = {test::freshStoreDatabase(), test::server().password, QString::number(test::server().port)};
    p.BackupParam.BackupPath = folder.path();
    p.BackupParam.GBakPath = "/usr/bin/gbak";
    EXPECT_EQ(w->lblVerified->text(), "Проверенных копий нет");

    // While it runs the window shows what is being done; afterwards, what came of it.
    QStringList progress;
    // The backup runs inside the button's click, so the test cannot look in between by itself. A
    // timer can, as long as the window keeps handling events during the run.
    QTimer sample;
    QObject::connect(&sample, &QTimer::timeout, [&] {
        // The main window itself is not shown here, so isVisible() would be false throughout.
        // isVisibleTo asks whether the label would be visible if its window were.
        if (w->lblProgress->isVisibleTo(w.get()) && !progress.contains(w->lblProgress->text()))
            progress << w->lblProgress->text();
    });
    sample.start(5);
    EXPECT_TRUE(w->lblProgress->isHidden());
    w->lstOperations->setCurrentRow(opBackup);
    w->btnRun->click();
    sample.stop();
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_TRUE(progress.first().startsWith("Резервное копирование БД: ")) << progress.first().toStdString();
    EXPECT_TRUE(progress.filter("gbak").size() > 0) << progress.join('\n').toStdString();
    EXPECT_TRUE(w->lblProgress->isHidden());
    EXPECT_TRUE(w->lblResult->text().contains("Резервное копирование БД: Резервная копия создана и проверена"))
        << w->lblResult->text().toStdString();
    // One balloon announces the start, the other the outcome.
    ASSERT_EQ(balloons.size(), 2);
    EXPECT_EQ(balloons[0], "Плановое обслуживание: Резервное копирование БД");
    EXPECT_TRUE(balloons[1].startsWith("Резервное копирование: Резервная копия была успешно создана!")) << balloons[1].toStdString();
    // `p` refers to the window's live parameters, so it already holds the time that the run has
    // just recorded.
    EXPECT_EQ(w->lblVerified->text(), "Проверенная копия: " + p.LastVerified.toString("dd.MM.yyyy hh:mm"));
    // Exactly one file may match, under today's name; leftovers beside it would fail the
    // comparison.
    EXPECT_EQ(QDir(folder.path()).entryList({"Backup_*"}), QStringList{QFileInfo(backupFileName(folder.path(), QDate::currentDate())).fileName()});
}

// An update check started by hand says what it found.
TEST_F(ZiduvodevWindow, AnUpdateCheckByHandSaysWhatItFound)
{
    auto w = start();
    // The same lack of a network that a scheduled check passes over in silence has to be reported
    // when a person asked for the check.
    w->context().netConnect = [] { return false; };
    w->lstOperations->setCurrentRow(opCheckUpdate);
    w->btnRun->click();
    EXPECT_TRUE(w->lblProgress->isHidden());
    EXPECT_FALSE(w->lblResult->isHidden());
    EXPECT_TRUE(w->lblResult->text().endsWith(
        "Проверка наличия обновлений: Нет подключения к сети интернет: проверка не выполнялась"))
        << w->lblResult->text().toStdString();
}

// Where there is no notification area the window stays within reach: "ОК" minimises it instead of
// hiding it, and starting the program again brings it forward.
TEST_F(ZiduvodevWindow, WithoutATrayTheWindowStaysWithinReach)
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    // Points the runtime folder at the temporary one for this test. The old value is put back
    // after the window is destroyed.
    qputenv("XDG_RUNTIME_DIR", folder.path().toLocal8Bit());
    // A random name keeps the call below from reaching another running copy of the program.
    const QString name = QUuid::createUuid().toString();
    {
        auto w = start();
        ASSERT_EQ(w->trayIcon, nullptr) << "offscreen has no notification area";
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        w->btnOKClick();
        EXPECT_TRUE(w->isVisible());
        EXPECT_TRUE(w->isMinimized());

        ASSERT_TRUE(w->acceptLaterStarts(name));
        // The call blocks until it is answered, and the answer comes from the window on this
        // thread. It therefore runs on another thread while qWaitFor keeps events flowing here.
        auto call = std::async(std::launch::async, [&] { return platform::InstanceCall::callRunning(name, 3000); });
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return call.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 5000));
        // get() is reached after the wait, whose 5 seconds outlast the call's own limit of 3, so
        // it should not block the thread that has to answer.
        EXPECT_TRUE(call.get());
        EXPECT_TRUE(w->isVisible());
        EXPECT_FALSE(w->isMinimized());
    }
    qputenv("XDG_RUNTIME_DIR", runtime);
}

// A backup that would ask a question by hand runs here from the schedule, where nobody is there to
// answer.
TEST_F(ZiduvodevWindow, ScheduledRunsNeverAsk)
{
    auto w = start();
    // Off, so the backup is the only operation that can add balloons or log entries.
    w->context().params.OperationParams[opCheckUpdate].On = false;
    w->context().params.OperationParams[opBackup] = {true, inDaily, -1, fractionOfDay(11, 0)};
    w->context().params.BackupParam.BackupPath = folder.filePath("missing");
    const QDateTime eleven(QDate(2026, 12, 16), QTime(11, 0, 5));
    // No answers are scripted: a question would fail the test.
    w->tmrScheduleTimer(eleven);
    // The same minute on the next day is due again, unlike a second tick within one minute.
    w->tmrScheduleTimer(eleven.addDays(1));
    EXPECT_TRUE(dialogs->calls().empty());
    // The safe answer: a missing folder is not made (it may be a disk not mounted).
    EXPECT_FALSE(QFileInfo::exists(folder.filePath("missing")));
    EXPECT_EQ(balloons.count("Плановое обслуживание: Резервное копирование БД"), 2);

    // The log lists both runs; the failure shows until someone has seen it, also after a restart.
    ASSERT_EQ(w->lstLog->count(), 4);
    EXPECT_TRUE(w->lstLog->item(3)->text().contains("Резервное копирование БД: ошибка — Каталог резервных копий не найден"))
        << w->lstLog->item(3)->text().toStdString();
    // The log also records that a question was answered automatically, and with which answer.
    EXPECT_TRUE(w->lstLog->item(3)->text().contains("ответ без вопроса: нет")) << w->lstLog->item(3)->text().toStdString();
    EXPECT_FALSE(w->lblFailure->isHidden());
    EXPECT_TRUE(w->lblFailure->text().contains("Каталог резервных копий не найден"));
    // Destroys the old window before the next one is built. Assigning start() directly would let
    // both exist for a moment.
    w.reset();
    w = start();
    EXPECT_FALSE(w->lblFailure->isHidden());
    w->btnSeen->click();
    // Only this button clears the failure; the restart before it did not.
    EXPECT_TRUE(w->lblFailure->isHidden());
    w.reset();
    w = start();
    // Having been seen is remembered across a restart as well, while the log keeps its entries.
    EXPECT_TRUE(w->lblFailure->isHidden());
    EXPECT_EQ(w->lstLog->count(), 4);
}
