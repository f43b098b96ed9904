// Every window and dialog of the administration tool at 1366×768 shows its texts whole.

#include "tests/gui/textfit/WindowWatch.h"
#include "tests/gui/warden/WardenFixture.h"
#include "warden/Main.h"
#include "warden/Splash.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using namespace velmar;

namespace {

class WardenTexts : public test::WardenTest {};

TEST_F(WardenTexts, TheSignInEveryPageAndEveryDialogShowTheirTextsWhole)
{
    // Whatever a command asks on the way is answered no or cancel.
    auto *asked = new widgets::ScriptedDialogs([](const QString &) {});
    widgets::ScopedDialogs answers{std::unique_ptr<widgets::Dialogs>(asked)};
    QStringList cut;
    {
        warden::TfrmSplash splash(*dm);
        splash.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&splash));
        cut << test::cutTexts(&splash);
    }
    seedUser(QStringLiteral("KASSIR"));
    warden::TfrmMain &w = open();
    w.resize(1366, 768);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QStringList seen;
    for (int page = 0; page < w.pcMain->count(); ++page) {
        w.pcMain->setCurrentIndex(page);
        QCoreApplication::processEvents();
        const QString where = w.pcMain->tabText(page);
        for (const QString &line : test::cutTexts(&w))
            cut << where + QStringLiteral(": ") + line;
        // The page's commands, from its buttons and its menus: what they show is looked at and closed.
        QWidget *current = w.pcMain->currentWidget();
        for (QPushButton *b : current->findChildren<QPushButton *>()) {
            if (!b->isVisible() || !b->isEnabled())
                continue;
            cut << test::watchWindows(where + QStringLiteral(" / ") + b->text(), [&] { b->click(); }, &seen);
        }
    }
    for (QAction *a : {w.miNewUser, w.acNewCashdesk, w.acEditCashdesk}) {
        if (a->isEnabled())
            cut << test::watchWindows(a->text(), [&] { a->trigger(); }, &seen);
    }
    // What the commands asked, in the boxes the program shows.
    EXPECT_FALSE(asked->calls().empty());
    cut << test::askedBoxesCut(*asked);
    EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
}

} // namespace
