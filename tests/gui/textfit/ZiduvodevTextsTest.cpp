// Every window and dialog of the tray program at 1366×768 shows its texts whole.

#include "platform/Settings.h"
#include "tests/gui/textfit/WindowWatch.h"
#include "widgets/Dialogs.h"
#include "ziduvodev/Dialogs.h"
#include "ziduvodev/MainWindow.h"

#include <QListWidget>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace velmar;
using namespace velmar::ziduvodev;

namespace {

// Collects the cuts of all steps and judges them at the end, so one run lists them together
// instead of stopping at the first.
TEST(ZiduvodevTexts, TheMainWindowAndEveryDialogShowTheirTextsWhole)
{
    // Test mode moves the standard writable folders away from the user's own, so it is set before
    // the settings path is asked for.
    QStandardPaths::setTestModeEnabled(true);
    QFile::remove(platform::settingsFilePath());
    widgets::ScopedDialogs answers(std::make_unique<widgets::ScriptedDialogs>([](const QString &) {}));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QStringList cut;
    TfrmMain w(folder.path());
    // The event loop turns many times below, and a running timer could fire in the middle of a
    // measurement.
    w.tmrSchedule.stop();
    // Balloons raised through the context do nothing now.
    w.context().balloon = [](const QString &, const QString &, widgets::Icon) {};
    w.show();
    test::fitToScreen(&w);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    for (int row = 0; row < w.lstOperations->count(); ++row) {
        w.lstOperations->setCurrentRow(row);
        w.UpdateButtons();
        // Lets pending layout and repaint events run, so that the sizes read next belong to the
        // selected row.
        QCoreApplication::processEvents();
        for (const QString &line : test::cutTexts(&w))
            cut << w.lstOperations->item(row)->text() + QStringLiteral(": ") + line;
        if (w.btnSchedule->isEnabled())
            cut << test::watchWindows(w.btnSchedule->text(), [&] { w.btnSchedule->click(); });
    }
    // Each dialog of the program, as its Modal() shows it.
    const std::vector<std::pair<QString, std::function<std::unique_ptr<QDialog>()>>> dialogs{
        {QStringLiteral("schedule"), [] { return std::make_unique<TfrmSchedule>(); }},
        {QStringLiteral("login"), [] { return std::make_unique<TfrmLogin>(); }},
        {QStringLiteral("backup"), [] { return std::make_unique<TfrmBackup>(0); }},
        {QStringLiteral("restore"), [] { return std::make_unique<TfrmBackup>(1); }},
        {QStringLiteral("price list"), [] { return std::make_unique<TfrmPriceList>(); }},
    };
    for (const auto &[name, make] : dialogs) {
        // Built only at its turn and destroyed at the end of the round, so the dialogs never
        // overlap. show() is used because exec() would block here.
        std::unique_ptr<QDialog> dialog = make();
        dialog->show();
        test::fitToScreen(dialog.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        for (const QString &line : test::cutTexts(dialog.get()))
            cut << name + QStringLiteral(": ") + line;
    }
    // If the click opens a modal dialog, click() returns only after the timer in watchWindows()
    // has looked at the dialog and closed it.
    cut << test::watchWindows(w.btnSettings->text(), [&] { w.btnSettings->click(); });
    cut << test::watchWindows(w.btnConnect->text(), [&] { w.btnConnect->click(); });
    EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
    // A failed ASSERT leaves the test before this line; the removal at the start covers that
    // leftover.
    QFile::remove(platform::settingsFilePath());
}

} // namespace
