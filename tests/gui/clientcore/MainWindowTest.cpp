/*
 * Drives the client's main frame through GUI tests of its painting, pager, commands, child
 * windows, closing, stored settings and colour schemes. Apart from the About box test, each test
 * builds a TfrmMain over the fixture's session, directly or through makeShown() where key presses
 * and window activation matter. It then acts by triggers, clicks or keys and reads the outcome
 * from childWindows(), the tab strip, the status panels or the pager. After registerTestChildren()
 * the frame opens TestChild windows: their request holds what the frame asked for, and the tests
 * alter their identity to imitate a saved or executed document. Settings travel through the
 * registry and the global AppParam, so a test stores them before it builds the frame that is to
 * read them.
 */
#include "client/core/About.h"
#include "client/core/ColorScheme.h"
#include "client/core/Main.h"
#include "client/core/ToolBarPager.h"
#include "tests/gui/clientcore/ClientTestSupport.h"
#include "tests/support/PictureCheck.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSignalSpy>
#include <QTabBar>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

using namespace velmar;
using namespace velmar::client;
using velmar::test::TestChild;

namespace {

// The session, the scripted dialogs and storeSetting() come from the base fixture; the helpers
// here only bring up a frame and pick out its front child.
class MainWindow : public test::ClientWindowTest {
protected:
    // Qt matches shortcuts against the active window, so tests that press command keys on the
    // frame need it shown and active first. The caller owns the frame, and its children go with
    // it.
    std::unique_ptr<TfrmMain> makeShown()
    {
        auto w = std::make_unique<TfrmMain>(*session);
        w->show();
        QApplication::setActiveWindow(w.get());
        // EXPECT and not ASSERT: the fatal form returns without a value and so cannot be used in a
        // function that returns one. A failed activation is reported, and the test runs on.
        EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
        return w;
    }
    // Relies on childWindows() listing the front window first. The result is null with no child
    // open, and also when the front child is not a TestChild, so tests that dereference it must
    // have registered the test children before opening anything.
    static TestChild *frontChild(TfrmMain &w)
    {
        const QList<QWidget *> children = w.childWindows();
        return children.isEmpty() ? nullptr : dynamic_cast<TestChild *>(children.first());
    }
};

} // namespace

// Unpainted areas show garbage (black) on some displays: with every tool bar
// hidden, each page of the pager (expanded, or dropped down from the collapsed
// pager), the tab strip and the frame's body paint every pixel of their own.
TEST_F(MainWindow, EveryAreaPaintsItsBackground)
{
    TfrmMain w(*session);
    w.pager()->setExpanded(true);
    // With the groups hidden nothing covers the page, so any spot the page leaves to others to
    // paint comes to light.
    for (TToolBarGroup *g : w.pager()->toolBars())
        g->hide();
    w.resize(900, 500);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Renders the area into an image that starts fully transparent and counts the pixels whose
    // alpha is still under 255. Zero therefore means the area is opaque throughout; a
    // half-transparent pixel counts as unpainted too.
    auto unpainted = [](QWidget *area) {
        // Only what the area paints itself: no window background filled in for it.
        QImage image(area->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // DrawChildren is passed alone on purpose: the default flags include DrawWindowBackground,
        // which would fill the gaps the test looks for.
        area->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                count += qAlpha(image.pixel(x, y)) < 255 ? 1 : 0;
        }
        return count;
    };
    auto *pages = w.pager()->findChild<QStackedWidget *>(QStringLiteral("tbAllItemPages"));
    ASSERT_NE(pages, nullptr);
    for (int page = 0; page < pages->count(); ++page) {
        w.pager()->setCurrentPage(page);
        // Lets the page change and its layout settle, since the image takes its size from the
        // page.
        QCoreApplication::processEvents();
        EXPECT_EQ(unpainted(pages->currentWidget()), 0) << "expanded page " << page;
    }
    // The parent is measured, not the tab bar itself, so the strip beside and behind the tabs is
    // covered as well.
    EXPECT_EQ(unpainted(w.tabSet()->parentWidget()), 0) << "tab strip";
    EXPECT_EQ(unpainted(w.centralWidget()), 0) << "body";

    // Folding moves the pages into a drop-down window. From here a page is visible only after a
    // click on its tab.
    w.pager()->setExpanded(false);
    auto *tabs = w.pager()->findChild<QTabBar *>();
    ASSERT_NE(tabs, nullptr);
    for (int page = 0; page < pages->count(); ++page) {
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(page).center());
        QCoreApplication::processEvents();
        ASSERT_TRUE(pages->isVisible());
        EXPECT_EQ(unpainted(pages->currentWidget()), 0) << "dropped-down page " << page;
        // Closes the drop-down so that the next click opens it afresh; with it still open the
        // click would merely switch pages, which is another path through the pager.
        pages->window()->hide();
    }
}

TEST_F(MainWindow, PagerPagesToolBarsAndButtons)
{
    TfrmMain w(*session);
    TToolBarPager *pager = w.pager();
    // The captions below are compared with their ampersands, which mark the keyboard mnemonics, so
    // a lost mnemonic fails the test as well as a changed word.
    ASSERT_EQ(pager->pageCount(), 4);
    EXPECT_EQ(pager->pageCaption(0), QStringLiteral("&Документы"));
    EXPECT_EQ(pager->pageCaption(1), QStringLiteral("&Справочники"));
    EXPECT_EQ(pager->pageCaption(2), QStringLiteral("&Отчёты"));
    EXPECT_EQ(pager->pageCaption(3), QStringLiteral("&Настройки"));

    // The expected actions stand in button order. They add up to 23 commands; locking, the
    // calculator and help have no button in these bars, which gives the 26 that the next tests
    // count.
    const struct {
        const char *bar, *caption;
        QStringList actions;
    } bars[] = {
        {"tbJournal", "Журнал", {"acJournal"}},
        {"tbSale", "Продажа", {"acSale", "acReturn"}},
        {"tbManage", "Управление", {"acSupply", "acReValuation", "acWriteOff"}},
        {"tbAssembly", "Сборка", {"acPack", "acSample"}},
        {"tbGoods", "Номенклатура", {"acGoods", "acUnits", "acWarranty"}},
        {"tbPerson", "Контрагенты", {"acSuppliers", "acBuyers", "acMyOrg"}},
        {"tbPrint", "Печать", {"acPriceLabel"}},
        {"tbReportStore", "Склад", {"acPriceList", "acStoreAmount"}},
        {"tbReportAnalytics", "Аналитика", {"acReportSale", "acReportNeed", "acReportMove"}},
        {"tbReportCashdesk", "Касса", {"acReportCashdesk"}},
        {"tbSettings", "Настройки", {"acSettings"}},
        {"tbHardWare", "Оборудование", {"acBarCode"}},
    };
    // Guards the table: a bar added to the pager but not listed above would otherwise go
    // unchecked.
    ASSERT_EQ(pager->toolBars().size(), 12);
    for (const auto &b : bars) {
        TToolBarGroup *g = w.toolBar(QString::fromLatin1(b.bar));
        ASSERT_NE(g, nullptr) << b.bar;
        EXPECT_EQ(g->caption(), QString::fromUtf8(b.caption));
        // Names are gathered in the order of the buttons, so the comparison catches a swapped pair
        // as well as a missing or extra button.
        QStringList names;
        for (QToolButton *button : g->buttons()) {
            // The name is read from the button's default action, which proves that the button is
            // wired to the command and does not merely look like it.
            names << button->defaultAction()->objectName();
            EXPECT_EQ(button->size(), QSize(60, 36));
            EXPECT_FALSE(button->icon().isNull());
        }
        EXPECT_EQ(names, b.actions) << b.bar;
    }
}

TEST_F(MainWindow, ActionsCarryTheirHintsAndShortcuts)
{
    TfrmMain w(*session);
    // An empty keys entry is a check too: an action without a shortcut gives an empty string, so a
    // shortcut added by accident fails. A hint may hold two parts divided by a bar, as the
    // journal's does.
    const struct {
        const char *name, *hint, *keys;
    } cases[] = {
        {"acJournal", "Журнал документов | Отображает журнал уже созданных документов", "Ctrl+J"},
        {"acSale", "Документ: Реализация товара", "Ctrl+N"},
        {"acReturn", "Документ: Возврат от покупателя", "Ctrl+R"},
        {"acSupply", "Документ: Поступление ТМЦ", "Ctrl+I"},
        {"acReValuation", "Документ: Переоценка товара", ""},
        {"acWriteOff", "Документ: Списание ТМЦ", ""},
        {"acPack", "Документ: Комплектация товаров", ""},
        {"acSample", "Документ: Шаблонная сборка", ""},
        {"acGoods", "Справочник: Номенклатура", "Ctrl+G"},
        {"acUnits", "Справочник: Единицы измерения", ""},
        {"acWarranty", "Справочник: Гарантийные сроки товара", ""},
        {"acSuppliers", "Справочник: Поставщики", ""},
        {"acBuyers", "Справочник: Покупатели", ""},
        {"acMyOrg", "Справочник: Моя организация", ""},
        {"acPriceLabel", "Печать ценников", "Ctrl+L"},
        {"acPriceList", "Прайс-лист", ""},
        {"acStoreAmount", "Остатки на складе", ""},
        {"acReportSale", "Отчет продаж", ""},
        {"acReportNeed", "Необходимость закупок", ""},
        {"acReportMove", "Движение товара", ""},
        {"acReportCashdesk", "Отчет по кассе", ""},
        {"acSettings", "Настройка внешнего вида", ""},
        {"acBarCode", "Настройка сканера штрих-кода", ""},
        {"acLockUser", "Блокировать пользователя", "Ctrl+Alt+L"},
        {"acRunCalc", "Запустить калькулятор", "Ctrl+K"},
        {"acRunHelp", "Помощь", "F1"},
    };
    // Ties the table to the frame: a new command changes this number and must get a row above.
    ASSERT_EQ(w.commandActions().size(), 26);
    for (const auto &c : cases) {
        QAction *a = w.action(QString::fromLatin1(c.name));
        ASSERT_NE(a, nullptr) << c.name;
        EXPECT_EQ(a->property("hint").toString(), QString::fromUtf8(c.hint)) << c.name;
        // PortableText keeps the key names the same on every platform and in every language; the
        // native form could differ from the table.
        EXPECT_EQ(a->shortcut().toString(QKeySequence::PortableText), QString::fromLatin1(c.keys)) << c.name;
    }
    // Of a two-part hint only the part before the bar becomes the tool tip: "Журнал документов |
    // Отображает…" gives "Журнал документов".
    EXPECT_EQ(w.action(QStringLiteral("acJournal"))->toolTip(), QStringLiteral("Журнал документов"));
}

// Every command shows a picture of its own, and none is missing from the set.
TEST_F(MainWindow, EveryCommandHasAPictureOfItsOwn)
{
    // Has to exist before the frame is built, or warnings given while the pictures load would be
    // missed.
    test::WarningLog log;
    TfrmMain w(*session);
    // The object name travels with each icon so that a picture stays tied to its command.
    std::vector<std::pair<QString, QIcon>> commands;
    for (QAction *a : w.commandActions())
        commands.emplace_back(a->objectName(), a->icon());
    ASSERT_EQ(commands.size(), 26u);
    const QStringList faults = test::pictureFaults(commands);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    // Two filters, because a warning may speak of a picture in words or only name its .svg file.
    // The whole log is printed on failure, unrelated warnings included.
    EXPECT_TRUE(log.warnings().filter(QStringLiteral("picture"), Qt::CaseInsensitive).isEmpty() &&
                log.warnings().filter(QStringLiteral(".svg")).isEmpty())
        << log.warnings().join(u'\n').toStdString();
}

// The About box shows the program's version and sends the reader to no web site.
TEST_F(MainWindow, AboutBoxShowsTheVersion)
{
    // Runs before the box is built, so that the version is known by the time its label is read.
    ReadVersionInfo();
    TfrmAbout about;
    EXPECT_EQ(about.windowTitle(), QStringLiteral("О программе"));
    EXPECT_EQ(about.lblAppVer->text(), QStringLiteral("2.0.7"));
    // findChildren() searches the whole tree, so labels nested in panels are covered, and "http"
    // matches "https" too.
    for (const QLabel *label : about.findChildren<QLabel *>())
        EXPECT_FALSE(label->text().contains(QLatin1String("http"))) << label->text().toStdString();
}

TEST_F(MainWindow, StatusBarPanelsAndWindowMenuAdditions)
{
    TfrmMain w(*session);
    // Panels are reached by index: 0 holds the message, 1 and 2 the lock keys, and 3 is checked
    // here for its fixed width.
    ASSERT_NE(w.statusPanel(3), nullptr);
    EXPECT_EQ(w.statusPanel(3)->width(), 40);
    EXPECT_EQ(w.databaseHintText(), QStringLiteral("Всего: 0\nЧтение: 0\nЗапись: 0\nОшибки: 0"));
    EXPECT_EQ(w.databasePictureShown(), 0);
    EXPECT_TRUE(w.statusText().isEmpty());

    // The override replaces the real keyboard state, Caps Lock first and Num Lock second. The
    // panels take it up at a tick, so statusTick() is called by hand and no test has to wait for a
    // timer.
    platform::setLockKeysOverride(true, false);
    w.statusTick();
    EXPECT_EQ(w.statusPanel(1)->text(), QStringLiteral("CAPS"));
    EXPECT_EQ(w.statusPanel(2)->text(), QString());
    platform::setLockKeysOverride(false, true);
    w.statusTick();
    EXPECT_EQ(w.statusPanel(1)->text(), QString());
    EXPECT_EQ(w.statusPanel(2)->text(), QStringLiteral("NUM"));

    const QList<QAction *> items = w.windowMenu()->actions();
    // Makes the index size() - 3 below valid. The additions are looked up from the end because
    // other entries may stand before them.
    ASSERT_GE(items.size(), 3);
    EXPECT_TRUE(items.at(items.size() - 3)->isSeparator());
    // Qt draws the text after the tab in the shortcut column. The entry's data is the number that
    // WinMsg() takes, as the calculator test shows with 1001.
    EXPECT_EQ(items.at(items.size() - 2)->text(), QStringLiteral("Калькулятор \tCtrl+K"));
    EXPECT_EQ(items.at(items.size() - 2)->data().toInt(), 1001);
    EXPECT_EQ(items.at(items.size() - 1)->text(), QStringLiteral("Заблокировать \tCtrl+Alt+L"));
    EXPECT_EQ(items.at(items.size() - 1)->data().toInt(), 1000);

    EXPECT_EQ(session->trReading().idleTimer(), 45000);
    EXPECT_EQ(session->trSnapShot().idleTimer(), 59000);
}

TEST_F(MainWindow, CalculatorFromTheWindowMenu)
{
    {
        // A program path that does not exist makes the start fail in a predictable way, and no
        // real calculator opens during the run. The inner scope closes the key before the frame is
        // built.
        platform::RegistryKey key;
        ASSERT_TRUE(key.openKey(platform::kPlatformKey, true));
        key.writeString(platform::kCalculatorValue, QStringLiteral("/nonexistent/calculator"));
    }
    TfrmMain w(*session);
    // The result tells whether the number is a known command, not whether the command succeeded:
    // 42 gives false, while 1001 gives true although the calculator cannot start. The failure
    // shows up in the status text instead.
    EXPECT_FALSE(w.WinMsg(42));
    EXPECT_TRUE(w.WinMsg(1001));
    EXPECT_TRUE(w.statusText().contains(QStringLiteral("/nonexistent/calculator")));
    EXPECT_TRUE(w.statusText().contains(QStringLiteral("FF0000")));
}

TEST_F(MainWindow, CommandsWithoutTheirWindowStayDisabledButVisible)
{
    // No child windows are registered yet, so the commands that need one have nothing to open.
    // They must still be visible, so that the user sees the full set. Locking and the calculator
    // need no child window and stay enabled.
    TfrmMain w(*session);
    for (const char *name : {"acJournal", "acSale", "acGoods", "acUnits", "acBuyers", "acPriceList",
                             "acSettings", "acBarCode", "acRunHelp"}) {
        QAction *a = w.action(QString::fromLatin1(name));
        EXPECT_FALSE(a->isEnabled()) << name;
        EXPECT_TRUE(a->isVisible()) << name;
    }
    EXPECT_TRUE(w.action(QStringLiteral("acLockUser"))->isEnabled());
    EXPECT_TRUE(w.action(QStringLiteral("acRunCalc"))->isEnabled());

    // Registered after the frame was built, so enabling has to follow the registry and cannot be
    // settled once at construction. The price list has no test child and stays disabled.
    test::registerTestChildren();
    EXPECT_TRUE(w.action(QStringLiteral("acSale"))->isEnabled());
    EXPECT_TRUE(w.action(QStringLiteral("acJournal"))->isEnabled());
    EXPECT_FALSE(w.action(QStringLiteral("acPriceList"))->isEnabled());

    int about = 0;
    // The help button depends on the About command being registered, and the counter proves that
    // one click runs it once.
    ChildRegistry::instance().registerCommand(CommandKind::About, [&about](ClientSession &, QWidget *) { ++about; });
    EXPECT_TRUE(w.pager()->helpButton()->isEnabled());
    w.pager()->helpButton()->click();
    EXPECT_EQ(about, 1);
}

// The window count runs 1, 2, 2, 3: a sale, a supply, the same sale again, and a second sale once
// the first is saved.
TEST_F(MainWindow, NewDocumentsAreReusedOnlyWhileNew)
{
    test::registerTestChildren();
    auto w = makeShown();
    // Set before the key press because the default buyer is copied into the request when the sale
    // is opened; it comes back below as PersonID 77.
    AppParam.DefBuyer = 77;

    QTest::keyClick(w.get(), Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(w->childWindows().size(), 1);
    // Kept to compare by address later, which tells the same window brought forward from a new one
    // with equal contents.
    TestChild *sale = frontChild(*w);
    ASSERT_NE(sale, nullptr);
    EXPECT_EQ(sale->request.documParam.DocumType, dtSale);
    EXPECT_EQ(sale->request.documParam.DocumState, dsNew);
    EXPECT_EQ(sale->request.documParam.DocumID, 0);
    EXPECT_EQ(sale->request.documParam.PersonID, 77);
    EXPECT_EQ(sale->request.documParam.SettlementType, 0);
    EXPECT_EQ(sale->request.documParam.DocumDate, QDate::currentDate());

    QTest::keyClick(w.get(), Qt::Key_I, Qt::ControlModifier);
    ASSERT_EQ(w->childWindows().size(), 2);
    EXPECT_EQ(frontChild(*w)->request.documParam.DocumType, dtSupply);
    // A supply starts with settlement type -1 where a sale starts with 0, so the request is filled
    // by document type.
    EXPECT_EQ(frontChild(*w)->request.documParam.SettlementType, -1);

    // The second Ctrl+N brings the new sale forward instead of opening another.
    QTest::keyClick(w.get(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(w->childWindows().size(), 2);
    EXPECT_EQ(frontChild(*w), sale);

    // Saved, it is no longer re-used.
    sale->identity.documState = dsSaved;
    QTest::keyClick(w.get(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(w->childWindows().size(), 3);
    // The new window must be another object of the same type: the saved sale stays open behind it.
    EXPECT_NE(frontChild(*w), sale);
    EXPECT_EQ(frontChild(*w)->request.documParam.DocumType, dtSale);
}

TEST_F(MainWindow, CatalogueComesForwardFromBehindOtherWindows)
{
    test::registerTestChildren();
    auto w = makeShown();
    QTest::keyClick(w.get(), Qt::Key_G, Qt::ControlModifier);
    TestChild *catalogue = frontChild(*w);
    ASSERT_NE(catalogue, nullptr);
    // A catalogue is no document: its state is dsNone, its person -1 and its date invalid, unlike
    // the new sale of the previous test.
    EXPECT_EQ(catalogue->request.documParam.DocumType, dtCatalog);
    EXPECT_EQ(catalogue->request.documParam.DocumState, dsNone);
    EXPECT_EQ(catalogue->request.documParam.PersonID, -1);
    EXPECT_FALSE(catalogue->request.documParam.DocumDate.isValid());
    catalogue->identity.documState = dsSaved; // whatever its state

    // Puts a sale and a journal in front of the catalogue. With three windows open, a count that
    // stays at 3 after the next Ctrl+G proves re-use.
    QTest::keyClick(w.get(), Qt::Key_N, Qt::ControlModifier);
    QTest::keyClick(w.get(), Qt::Key_J, Qt::ControlModifier);
    ASSERT_EQ(w->childWindows().size(), 3);
    EXPECT_EQ(frontChild(*w)->request.kind, ChildKind::Journal);
    EXPECT_EQ(frontChild(*w)->request.journalParam.StartDate, QDate::currentDate());

    QTest::keyClick(w.get(), Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(w->childWindows().size(), 3);
    EXPECT_EQ(frontChild(*w), catalogue);
    // The tab strip has to move along with the window; the current tab is found by title since it
    // may stand at any index.
    EXPECT_EQ(w->tabSet()->tabText(w->tabSet()->currentIndex()), catalogue->windowTitle());
}

TEST_F(MainWindow, ReferenceBooksReusedByTheirType)
{
    test::registerTestChildren();
    TfrmMain w(*session);
    // Six triggers, two of them repeats, leave four windows: units, warranty, buyers and own
    // organisation. Buyers and own organisation must not be taken for one another. The last repeat
    // brings the buyers back to the front.
    w.action(QStringLiteral("acUnits"))->trigger();
    w.action(QStringLiteral("acWarranty"))->trigger();
    w.action(QStringLiteral("acUnits"))->trigger();
    w.action(QStringLiteral("acBuyers"))->trigger();
    w.action(QStringLiteral("acMyOrg"))->trigger();
    w.action(QStringLiteral("acBuyers"))->trigger();
    ASSERT_EQ(w.childWindows().size(), 4);
    EXPECT_EQ(frontChild(w)->request.personType, ptBuyers);
}

TEST_F(MainWindow, ChildWindowsOpenMaximisedOnlyWhenTheSettingSaysSo)
{
    test::registerTestChildren();
    // Stored before the frame is built, which is when the value reaches AppParam; the expectation
    // below confirms it arrived.
    storeSetting(QStringLiteral("MDIChildMaximized"), 0);
    auto w = makeShown();
    EXPECT_FALSE(AppParam.MDIChildMaximized);
    w->action(QStringLiteral("acSale"))->trigger();
    EXPECT_FALSE(w->mdiArea()->activeSubWindow()->isMaximized());

    // Changing the global is enough for the next child to open maximised, so it is read at each
    // opening and not once per frame.
    AppParam.MDIChildMaximized = true;
    w->action(QStringLiteral("acReturn"))->trigger();
    EXPECT_TRUE(w->mdiArea()->activeSubWindow()->isMaximized());
}

TEST_F(MainWindow, AHiddenOrDisabledCommandDoesNothing)
{
    test::registerTestChildren();
    auto w = makeShown();
    QAction *supply = w->action(QStringLiteral("acSupply"));
    // Both ways in are tried, the shortcut and a direct trigger, because a command hidden from the
    // tool bar could still answer its key.
    supply->setVisible(false);
    QTest::keyClick(w.get(), Qt::Key_I, Qt::ControlModifier);
    supply->trigger();
    EXPECT_TRUE(w->childWindows().isEmpty());

    // Shown again, the command must work at once and open exactly one window, so hiding leaves
    // nothing behind.
    supply->setVisible(true);
    QTest::keyClick(w.get(), Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(w->childWindows().size(), 1);
}

TEST_F(MainWindow, TabStripFollowsTheChildWindows)
{
    test::registerTestChildren();
    auto w = makeShown();
    w->action(QStringLiteral("acSale"))->trigger();
    w->action(QStringLiteral("acJournal"))->trigger();
    QTabBar *tabs = w->tabSet();
    ASSERT_EQ(tabs->count(), 2);
    // The test children are numbered in the order they are made, which makes the tab order
    // readable from the titles.
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("child 1"));
    EXPECT_EQ(tabs->currentIndex(), 1);

    // A tab click brings its window forward; a new title reaches the tab.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    EXPECT_EQ(frontChild(*w)->windowTitle(), QStringLiteral("child 1"));
    frontChild(*w)->setWindowTitle(QStringLiteral("Реализация товара"));
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Реализация товара"));

    w->mdiArea()->activeSubWindow()->close();
    // A closed child is deleted later, when control returns to an event loop, and no such loop
    // runs here. The posted deletion is delivered by hand; without this the count below could
    // still see the old window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(tabs->count(), 1);
    // The tab that was second is now at index 0, so the tab of the closed window went and not the
    // last one.
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("child 2"));
}

TEST_F(MainWindow, ClosingAsksAboutTheFirstUnexecutedDocument)
{
    test::registerTestChildren();
    auto w = makeShown();
    w->action(QStringLiteral("acSupply"))->trigger();
    TestChild *supply = frontChild(*w);
    // Saved but not executed, which is what makes the frame ask before it closes.
    supply->identity.documState = dsSaved;
    // Puts the catalogue in front, so the later check that the supply is the front child proves
    // that closing brought it forward for the user to see.
    w->action(QStringLiteral("acGoods"))->trigger();
    // An unfolded pager is what a first start shows, so folding it makes the stored 0 below proof
    // that the state was really written.
    w->pager()->setExpanded(false);

    // The answer is queued before close() because the question is asked inside that call, with no
    // chance to answer in between.
    dialogs->answerMessage(widgets::Button::No);
    EXPECT_FALSE(w->close());
    ASSERT_EQ(dialogs->calls().size(), 1u);
    EXPECT_EQ(dialogs->calls()[0].caption, QStringLiteral("Завершение работы"));
    EXPECT_EQ(
        dialogs->calls()[0].text,
        QStringLiteral("В данный момент открыт неоформленный документ.\rВы действительно желаете завершить "
                       "работу с программой?"));
    EXPECT_EQ(dialogs->calls()[0].icon, widgets::Icon::Question);
    EXPECT_EQ(frontChild(*w), supply);
    {
        // A refused closing saves nothing.
        platform::RegistryKey k;
        // Holds both when the key is missing and when it exists without the value, so the test
        // does not depend on who creates the key.
        EXPECT_FALSE(k.openKeyReadOnly(platform::kRootKey) && k.valueExists(QStringLiteral("ColorScheme")));
    }

    dialogs->answerMessage(widgets::Button::Yes);
    EXPECT_TRUE(w->close());
    // Closing saved the settings, the pager's state among them.
    platform::RegistryKey key;
    ASSERT_TRUE(key.openKeyReadOnly(platform::kRootKey));
    // The number of values is pinned: a setting added or dropped when saving has to be reflected
    // here.
    EXPECT_EQ(key.valueNames().size(), 24);
    EXPECT_EQ(key.readInteger(QStringLiteral("MainBarExpanded")), 0);
}

TEST_F(MainWindow, ExecutedDocumentsAndOtherWindowsAskNothing)
{
    test::registerTestChildren();
    auto w = makeShown();
    w->action(QStringLiteral("acSale"))->trigger();
    // An approved document counts as executed. The catalogue and journal opened next are no
    // documents to be executed, so none of the three may hold up the closing.
    frontChild(*w)->identity.documState = dsApproved;
    w->action(QStringLiteral("acGoods"))->trigger();
    w->action(QStringLiteral("acJournal"))->trigger();
    EXPECT_TRUE(w->close());
    EXPECT_TRUE(dialogs->calls().empty());
}

TEST_F(MainWindow, PagerStateComesFromTheSettings)
{
    storeSetting(QStringLiteral("MainBarExpanded"), 0);
    {
        TfrmMain w(*session);
        EXPECT_FALSE(w.pager()->expanded());
        // Folded, the pager must take up less room, not just report another state.
        EXPECT_LT(w.pager()->height(), TToolBarPager::kExpandedHeight);
        w.pager()->setExpanded(true);
        EXPECT_EQ(w.pager()->height(), TToolBarPager::kExpandedHeight);
        // Closing writes the unfolded state over the stored 0. The scope then destroys this frame
        // before the second one reads the settings.
        EXPECT_TRUE(w.close());
    }
    TfrmMain again(*session);
    EXPECT_TRUE(again.pager()->expanded());
}

// A first start (no settings at all, or none for the pager) shows the commands, not an empty frame.
TEST_F(MainWindow, TheFirstStartShowsThePagerUnfolded)
{
    // False has to come first: the second pass makes the settings key with a colour scheme alone,
    // and the key would still be there for a later pass without it. The two passes cover no
    // settings and settings silent about the pager.
    for (const bool keyMade : {false, true}) {
        if (keyMade)
            storeSetting(QStringLiteral("ColorScheme"), 2);
        TfrmMain w(*session);
        EXPECT_TRUE(w.pager()->expanded()) << "settings key made: " << keyMade;
        EXPECT_EQ(w.pager()->height(), TToolBarPager::kExpandedHeight);
    }
}

// Pages hidden for one user come back whole for the next (the lock lets another user in): every
// tab has its room again.
TEST_F(MainWindow, PagesHiddenForOneUserComeBackWholeForTheNext)
{
    auto w = makeShown();
    TToolBarPager *pager = w->pager();
    QTabBar *tabs = pager->tabBar();
    // The seller's pages; the lock takes every right while the next user signs in.
    for (const QString &only : {QStringLiteral("tbJournal"), QString()}) {
        // The bars go in two steps, first down to the journal bar alone and then that one too. The
        // journal bar sits on page 0, so the tab of that page vanishes only in the second step.
        for (TToolBarGroup *g : pager->toolBars())
            g->setVisible(g->objectName() == only);
        // Changing the visibility of bars does not touch the tabs by itself here; updatePages() is
        // called after each change to bring them in line.
        pager->updatePages();
        QCoreApplication::processEvents();
    }
    EXPECT_FALSE(tabs->isTabVisible(0));
    for (TToolBarGroup *g : pager->toolBars())
        g->setVisible(true);
    pager->updatePages();
    QCoreApplication::processEvents();
    for (int page = 0; page < pager->pageCount(); ++page) {
        EXPECT_TRUE(tabs->isTabVisible(page)) << page;
        // A visible tab may still be squeezed or pushed off the edge, so its rectangle must lie
        // wholly inside the tab bar.
        EXPECT_TRUE(tabs->rect().contains(tabs->tabRect(page))) << "page " << page << " is cut";
    }
}

// Ctrl+F4 closes the child window in front, whatever has the keyboard in it. (The MDI frame binds
// it itself on some platforms: a second binding there would make the key do nothing.)
TEST_F(MainWindow, CtrlF4ClosesTheChildWindowInFront)
{
    test::registerTestChildren();
    auto w = makeShown();
    w->action(QStringLiteral("acJournal"))->trigger();
    w->action(QStringLiteral("acSale"))->trigger();
    // The edit belongs to the sale and is deleted with it. It takes the focus so that the first
    // Ctrl+F4 arrives at a widget inside the child, while the second one is sent to the frame
    // itself.
    auto *edit = new QLineEdit(frontChild(*w));
    edit->show();
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_F4, Qt::ControlModifier);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(w->childWindows().size(), 1);
    // The journal was opened first and lay behind, so its survival shows that only the front
    // window was closed.
    EXPECT_EQ(frontChild(*w)->identity.kind, ChildKind::Journal);
    QTest::keyClick(w.get(), Qt::Key_F4, Qt::ControlModifier);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w->childWindows().isEmpty());
    EXPECT_TRUE(w->isVisible()) << "only child windows go";
}

// Work that disables the main window (executing a document) takes the keyboard from its widget;
// when the window comes back the keyboard returns there, not to the first widget of another
// child window (the journal opened before).
TEST_F(MainWindow, TheKeyboardStaysInTheChildWindowAcrossWorkThatDisablesTheFrame)
{
    test::registerTestChildren();
    auto w = makeShown();
    w->action(QStringLiteral("acJournal"))->trigger();
    auto *journalEdit = new QLineEdit(frontChild(*w));
    journalEdit->show();
    w->action(QStringLiteral("acSale"))->trigger();
    TestChild *sale = frontChild(*w);
    // Created before saleEdit and so ahead of it in the focus order. Focus that falls back to the
    // first widget lands here, which tells a fallback from a true return.
    auto *saleFirst = new QLineEdit(sale);
    auto *saleEdit = new QLineEdit(sale);
    saleFirst->show();
    saleEdit->show();
    saleEdit->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), saleEdit);

    // Qt takes the focus away from a widget whose window is disabled, and enabling the window does
    // not give it back by itself.
    w->setEnabled(false);
    w->setEnabled(true);
    // The window manager (or the return from a dialog) activates the window again.
    QApplication::setActiveWindow(nullptr);
    // Going from no active window to this one forces a real activation, the moment at which the
    // focus has to be restored.
    QApplication::setActiveWindow(w.get());
    EXPECT_EQ(QApplication::focusWidget(), saleEdit);
    EXPECT_EQ(w->mdiArea()->activeSubWindow()->widget(), sale);

    // The widget that had it went away meanwhile (the execute button hides): the window in front
    // keeps the keyboard.
    w->setEnabled(false);
    // Hidden while the frame is disabled, the remembered widget can no longer take the focus. The
    // first widget of the same child gets it, and the journal's edit must not.
    saleEdit->hide();
    w->setEnabled(true);
    QApplication::setActiveWindow(nullptr);
    QApplication::setActiveWindow(w.get());
    EXPECT_EQ(QApplication::focusWidget(), saleFirst);
    EXPECT_EQ(w->mdiArea()->activeSubWindow()->widget(), sale);
}

// The frame's command keys work while a page is dropped down from the folded pager (the page is
// a window of its own and has the keyboard); the command closes the page.
TEST_F(MainWindow, CommandKeysWorkWhileAPageIsDroppedDown)
{
    test::registerTestChildren();
    storeSetting(QStringLiteral("MainBarExpanded"), 0);
    auto w = makeShown();
    TToolBarPager *pager = w->pager();
    QTabBar *tabs = pager->tabBar();
    // Counts triggers, so a key handled both by the drop-down and by the frame would show as 2.
    QSignalSpy locks(w->action(QStringLiteral("acLockUser")), &QAction::triggered);

    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
    ASSERT_TRUE(pager->popupShown());
    // The drop-down is a Qt popup, so the key is sent to it and not to the frame, just as a real
    // key press would arrive.
    QWidget *page = QApplication::activePopupWidget();
    ASSERT_NE(page, nullptr);
    QTest::keyClick(page, Qt::Key_L, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(locks.count(), 1);
    EXPECT_FALSE(pager->popupShown());

    // A command whose button is on another page.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    ASSERT_TRUE(pager->popupShown());
    // Ctrl+J belongs to the journal on page 0 while page 1 is dropped down, so the keys cannot
    // depend on which buttons are in view.
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(w->childWindows().size(), 1);
    EXPECT_FALSE(pager->popupShown());
}

TEST_F(MainWindow, AnUnchangedStatusMessageIsClearedAtTheSixthTick)
{
    TfrmMain w(*session);
    ShowStatus(QStringLiteral("Документ сохранён"), 0);
    EXPECT_TRUE(w.statusPanel(0)->text().contains(QStringLiteral("Документ сохранён")));
    // Five ticks leave the message standing and the sixth clears it, both in statusText() and in
    // the first panel.
    for (int i = 0; i < 5; ++i)
        w.statusTick();
    EXPECT_FALSE(w.statusText().isEmpty());
    w.statusTick();
    EXPECT_TRUE(w.statusText().isEmpty());
    EXPECT_TRUE(w.statusPanel(0)->text().isEmpty());

    // A message replaced at every tick stays.
    for (int i = 0; i < 12; ++i) {
        // The text differs on each pass, which starts the count again. Twelve passes are twice the
        // limit, so a count that ran on regardless would clear the message midway.
        ShowStatus(QStringLiteral("шаг %1").arg(i), 255);
        w.statusTick();
        EXPECT_FALSE(w.statusText().isEmpty()) << i;
    }
}

TEST_F(MainWindow, ColourSchemes)
{
    storeSetting(QStringLiteral("ColorScheme"), 4);
    TfrmMain w(*session);
    EXPECT_EQ(w.colorSchemeApplied(), 4);
    // Kept for comparison: a new style sheet proves that the scheme reached the pager and that
    // more than the stored number changed.
    const QString four = w.pager()->styleSheet();
    w.applyColorScheme(0);
    EXPECT_EQ(w.colorSchemeApplied(), 0);
    EXPECT_NE(w.pager()->styleSheet(), four);
    // A number with no scheme behind it falls back to scheme 2, so a 9 asked for here is reported
    // as 2 and paints the colours of 2.
    w.applyColorScheme(9);
    EXPECT_EQ(w.colorSchemeApplied(), 2);
    EXPECT_EQ(w.mdiArea()->background().color(), colorScheme(2).mdiBackground);
}

TEST_F(MainWindow, ACollapsedPagerDropsAPageDownUntilACommandIsChosen)
{
    test::registerTestChildren();
    storeSetting(QStringLiteral("MainBarExpanded"), 0);
    auto w = makeShown();
    TToolBarPager *pager = w->pager();
    ASSERT_FALSE(pager->expanded());
    QTabBar *tabs = pager->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    EXPECT_TRUE(pager->popupShown());
    EXPECT_EQ(pager->currentPage(), 1);
    // Dropping a page down must not count as unfolding: the pager stays folded and only the
    // drop-down shows.
    EXPECT_FALSE(pager->expanded());

    // The goods bar is on page 1, so its button is visible only while that page is dropped down.
    // Choosing the command closes the page and hides the bar with it.
    QToolButton *goods = w->toolBar(QStringLiteral("tbGoods"))->buttons().first();
    ASSERT_TRUE(goods->isVisible());
    goods->click();
    EXPECT_FALSE(pager->popupShown());
    EXPECT_EQ(w->childWindows().size(), 1);
    EXPECT_FALSE(w->toolBar(QStringLiteral("tbGoods"))->isVisible());

    // With a page dropped down another tab switches it; a double click expands the pager for good.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
    ASSERT_TRUE(pager->popupShown());
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    EXPECT_TRUE(pager->popupShown());
    EXPECT_EQ(pager->currentPage(), 0);
    EXPECT_TRUE(w->toolBar(QStringLiteral("tbJournal"))->isVisible());
    // Starts with page 0 dropped down, so the double click has to close the drop-down and put the
    // same page into the unfolded pager, where its bar stays visible.
    QTest::mouseDClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    EXPECT_FALSE(pager->popupShown());
    EXPECT_TRUE(pager->expanded());
    EXPECT_TRUE(w->toolBar(QStringLiteral("tbJournal"))->isVisible());
}
