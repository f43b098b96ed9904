// Every window and dialog of the client at 1366×768 shows its texts whole.

#include "client/ClientWindows.h"
#include "client/core/ChildRegistry.h"
#include "client/reports/Blanks.h"
#include "client/core/Commands.h"
#include "client/core/Main.h"
#include "client/core/Session.h"
#include "tests/gui/references/WindowFixture.h"
#include "store/shared/StoreCodes.h"
#include "tests/gui/textfit/WindowWatch.h"
#include "widgets/DataGrid.h"
#include "widgets/Dialogs.h"

#include <QAction>
#include <QMdiArea>
#include <QMenu>
#include <QRegularExpression>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <functional>

#include <iostream>

using namespace velmar;
using namespace velmar::client;

namespace {

class ClientTexts : public test::WindowTest {
protected:
    ClientTexts() { login = QStringLiteral("W_TEXTFIT"); }
    void SetUp() override
    {
        WindowTest::SetUp();
        session->DBParam.DocumBar = {true, true, true, true, true, true, true, true, true, true, true};
        // Names as long as shops give them.
        fill([this](storedb::StoreCalls &calls) {
            const int unit = calls.addUnit(QStringLiteral("шт."));
            calls.addWarranty(QStringLiteral("1 год"));
            supplier = calls.addPerson(storedb::kSuppliers, {QStringLiteral("ООО «Канцелярский мир»")});
            calls.addPerson(storedb::kBuyers, {QStringLiteral("Андреев")});
            const int myOrg = calls.addPerson(storedb::kMyOrg, {QStringLiteral("Магазин")});
            const int group = calls.addGroup(0, QStringLiteral("Канцелярские товары"));
            calls.addGroup(0, QStringLiteral("Канцелярские товары для школы и офиса"));
            storedb::GoodsCard card;
            card.group = group;
            card.name = QStringLiteral("Бумага офисная А4, 500 листов");
            card.unit = unit;
            card.barcode = QStringLiteral("4600000000017");
            const int goods = calls.addGoods(card);
            const qint64 supply = calls.newDocument(storedb::kSupply, userId);
            // Taken on credit, so the journal offers to pay for it.
            calls.editTitle(4, supply, QDate::currentDate(), supplier, QString(), 0, store::kCredit);
            calls.addPosition(supply, storedb::kSupply, goods, 1000, db::Money::fromWhole(3190),
                              db::Money::fromWhole(800), db::Money::fromWhole(3990), 0);
            calls.execDocument(supply, supplier, userId);
            // A pack of it, for the pack viewer.
            const qint64 pack = calls.newDocument(storedb::kPack, userId);
            calls.addPosition(pack, storedb::kPack, goods, 3, db::Money::fromWhole(3190), db::Money(),
                              db::Money::fromWhole(3990), calls.lots(1, goods).front().id);
            calls.execDocument(pack, myOrg, userId);
        });
    }

    int supplier = 0;
};

// What a user picks before a window's cards have something to show: in turn
// each group of the goods tree that lists goods (`step` runs with each), and
// a row in every list.
void forEachChoice(QWidget *window, const std::function<void()> &step)
{
    const auto chooseRows = [window, &step] {
        for (widgets::TDataGrid *grid : window->findChildren<widgets::TDataGrid *>())
            if (grid->model() && grid->model()->rowCount() > 0 && grid->currentRow() < 0)
                grid->setCurrentRow(0);
        // Its context menus offer what fits the row, as a right click opens them.
        for (QMenu *menu : window->findChildren<QMenu *>())
            Q_EMIT menu->aboutToShow();
        QCoreApplication::processEvents();
        step();
    };
    auto *tree = window->findChild<QTreeWidget *>(QStringLiteral("TreeView"));
    auto *goods = window->findChild<widgets::TDataGrid *>(QStringLiteral("grdGoods"));
    if (!tree || !goods || !goods->model())
        return chooseRows();
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        (*it)->setExpanded(true);
        tree->setCurrentItem(*it);
        QCoreApplication::processEvents();
        if (goods->model()->rowCount() > 0)
            chooseRows();
    }
}

TEST_F(ClientTexts, EveryWindowAndDialogOfTheMainWindowShowsItsTextsWhole)
{
    // Whatever a window asks on the way is answered no or cancel.
    auto *asked = new widgets::ScriptedDialogs([](const QString &) {});
    widgets::ScopedDialogs answers{std::unique_ptr<widgets::Dialogs>(asked)};
    registerClientWindows();
    setReportsFolder(qEnvironmentVariable("VELMAR_SOURCE_DIR") + QStringLiteral("/Reports"));
    AppParam.MDIChildMaximized = true; // as the program starts with its default settings
    TfrmMain main(*session);
    session->setFrame(&frame);
    main.resize(1366, 768);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));

    QStringList cut = test::cutTexts(&main);
    QStringList opened;
    int children = 0;
    for (const MainCommand &command : mainCommands()) {
        const QString name = QString::fromLatin1(command.action);
        if (command.does == CommandAction::OpenChild) {
            ASSERT_NE(command.request, nullptr) << command.action;
            QWidget *window = main.showChild(command.request());
            if (!window) {
                ADD_FAILURE() << "no window for " << command.action;
                continue;
            }
            ++children;
            QCoreApplication::processEvents();
            for (const QString &line : test::cutTexts(&main))
                cut << name + QStringLiteral(": ") + line;
            opened << window->windowTitle();
            // The top-level groups' names are whole at first sight, without scrolling sideways.
            if (auto *tree = window->findChild<QTreeWidget *>(QStringLiteral("TreeView"));
                tree && tree->isVisible() && tree->horizontalScrollBar()->maximum() > 0)
                cut << name + QStringLiteral(": goods tree %1 px wide, its groups need %2 px")
                                  .arg(tree->viewport()->width())
                                  .arg(tree->header()->sectionSize(0));
            // The window's own cards and editors, also those only its context menus
            // offer: what they show is looked at and cancelled.
            static const QRegularExpression opens(QStringLiteral("^ac(New|Edit|AddTo|DocumPayments|Show)"));
            forEachChoice(window, [&] {
                for (QAction *action : window->findChildren<QAction *>()) {
                    if (!opens.match(action->objectName()).hasMatch() || !action->isEnabled() ||
                        !action->isVisible())
                        continue;
                    const QString where = name + QStringLiteral(" / ") + action->objectName();
                    cut << test::watchWindows(where, [&] { action->trigger(); }, &opened);
                    QCoreApplication::processEvents();
                    for (const QString &line : test::cutTexts(&main))
                        cut << where + QStringLiteral(": ") + line;
                }
            });
        } else if (command.does == CommandAction::RunCommand) {
            cut << test::watchWindows(name, [&] {
                ChildRegistry::instance().runCommand(command.command, *session, &main);
            }, &opened);
            // A report asked for with its dialog's defaults shows its preview.
            if (name.startsWith(QLatin1String("acReport")))
                cut << test::watchWindows(name + QStringLiteral(" / OK"), [&] {
                    ChildRegistry::instance().runCommand(command.command, *session, &main);
                }, &opened, true);
        }
    }
    // Every window of the list stays open: the tab strip holds them all, each title whole.
    EXPECT_GE(children, 7);
    QCoreApplication::processEvents();
    for (const QString &line : test::cutTexts(main.tabSet()))
        cut << QStringLiteral("tabs: ") + line;
    cut << test::askedBoxesCut(*asked);
    EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
    EXPECT_GE(opened.size(), 15) << opened.join(u'\n').toStdString();
    if (qEnvironmentVariableIsSet("TEXTFIT_LIST"))
        std::cout << opened.join(u'\n').toStdString() << std::endl;
}

// The dialogs every program asks through: each title whole in its window's frame.
TEST_F(ClientTexts, MessageAndInputBoxesAreWideEnoughForTheirTitles)
{
    widgets::QtDialogs qt;
    QStringList cut;
    for (const char *caption : {"Подтверждение", "Создание элемента справочника", "Ошибка"}) {
        const QString title = QString::fromUtf8(caption);
        cut << test::watchWindows(title, [&] {
            qt.messageBox(title, QStringLiteral("Да?"), widgets::Icon::Question,
                          {widgets::Button::Yes, widgets::Button::No});
        });
        cut << test::watchWindows(title, [&] { qt.inputBox(title, QStringLiteral("Имя:"), QString()); });
        cut << test::watchWindows(title, [&] {
            qt.inputQuery(title, {QStringLiteral("Имя:"), QStringLiteral("Код:")}, {});
        });
    }
    EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
}

} // namespace
