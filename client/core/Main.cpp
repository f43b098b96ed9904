#include "client/core/Main.h"

#include "client/core/ColorScheme.h"
#include "client/core/FunctionSet.h"
#include "client/core/Notify.h"
#include "client/core/Pictures.h"
#include "client/core/Session.h"
#include "client/core/Splash.h"
#include "client/core/ToolBarPager.h"
#include "platform/Keyboard.h"
#include "platform/Settings.h"
#include "platform/Shell.h"
#include "widgets/Dialogs.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QShortcut>
#include <QStatusBar>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace velmar::client {

namespace {

const QString kReadCaption = QStringLiteral("Чтение параметров");
const QString kCloseCaption = QStringLiteral("Завершение работы");

struct ActionDef {
    const char *name;
    const char *hint; // short part | long part
    const char *shortcut;
    const char *picture;
};

// The commands of the main window; the first 23 follow the user's rights.
const ActionDef kActions[] = {
    {"acJournal", "Журнал документов | Отображает журнал уже созданных документов", "Ctrl+J", "journal"},
    {"acSale", "Документ: Реализация товара", "Ctrl+N", "sale"},
    {"acReturn", "Документ: Возврат от покупателя", "Ctrl+R", "return"},
    {"acSupply", "Документ: Поступление ТМЦ", "Ctrl+I", "supply"},
    {"acReValuation", "Документ: Переоценка товара", "", "revaluation"},
    {"acWriteOff", "Документ: Списание ТМЦ", "", "writeoff"},
    {"acPack", "Документ: Комплектация товаров", "", "pack"},
    {"acSample", "Документ: Шаблонная сборка", "", "sample"},
    {"acGoods", "Справочник: Номенклатура", "Ctrl+G", "goods"},
    {"acUnits", "Справочник: Единицы измерения", "", "units"},
    {"acWarranty", "Справочник: Гарантийные сроки товара", "", "warranty"},
    {"acSuppliers", "Справочник: Поставщики", "", "suppliers"},
    {"acBuyers", "Справочник: Покупатели", "", "buyers"},
    {"acMyOrg", "Справочник: Моя организация", "", "myorg"},
    {"acPriceLabel", "Печать ценников", "Ctrl+L", "pricelabel"},
    {"acPriceList", "Прайс-лист", "", "pricelist"},
    {"acStoreAmount", "Остатки на складе", "", "storeamount"},
    {"acReportSale", "Отчет продаж", "", "reportsale"},
    {"acReportNeed", "Необходимость закупок", "", "reportneed"},
    {"acReportMove", "Движение товара", "", "reportmove"},
    {"acReportCashdesk", "Отчет по кассе", "", "reportcashdesk"},
    {"acSettings", "Настройка внешнего вида", "", "settings"},
    {"acBarCode", "Настройка сканера штрих-кода", "", "barcode"},
    {"acLockUser", "Блокировать пользователя", "Ctrl+Alt+L", "lock"},
    {"acRunCalc", "Запустить калькулятор", "Ctrl+K", "calc"},
    {"acRunHelp", "Помощь", "F1", "help"},
};

struct PagerDef {
    const char *page;
    const char *toolBar;
    const char *caption;
    std::initializer_list<const char *> actions;
};

const PagerDef kPager[] = {
    {"&Документы", "tbJournal", "Журнал", {"acJournal"}},
    {"&Документы", "tbSale", "Продажа", {"acSale", "acReturn"}},
    {"&Документы", "tbManage", "Управление", {"acSupply", "acReValuation", "acWriteOff"}},
    {"&Документы", "tbAssembly", "Сборка", {"acPack", "acSample"}},
    {"&Справочники", "tbGoods", "Номенклатура", {"acGoods", "acUnits", "acWarranty"}},
    {"&Справочники", "tbPerson", "Контрагенты", {"acSuppliers", "acBuyers", "acMyOrg"}},
    {"&Справочники", "tbPrint", "Печать", {"acPriceLabel"}},
    {"&Отчёты", "tbReportStore", "Склад", {"acPriceList", "acStoreAmount"}},
    {"&Отчёты", "tbReportAnalytics", "Аналитика", {"acReportSale", "acReportNeed", "acReportMove"}},
    {"&Отчёты", "tbReportCashdesk", "Касса", {"acReportCashdesk"}},
    {"&Настройки", "tbSettings", "Настройки", {"acSettings"}},
    {"&Настройки", "tbHardWare", "Оборудование", {"acBarCode"}},
};

TDocumParam newDocument(TDocumType type, std::int32_t person, std::int8_t settlement)
{
    TDocumParam p;
    p.DocumType = type;
    p.DocumID = 0;
    p.DocumState = dsNew;
    p.PersonID = person;
    p.DocumDate = QDate::currentDate();
    p.SettlementType = settlement;
    return p;
}

ChildRequest documentRequest(const TDocumParam &p)
{
    ChildRequest r;
    r.kind = ChildKind::Document;
    r.documParam = p;
    return r;
}

const char *databasePictureName(int index)
{
    switch (index) {
    case 1:
        return "db_reading";
    case 2:
        return "db_writing";
    case 3:
        return "db_snapshot";
    default:
        return "db_idle";
    }
}

} // namespace

TfrmMain::TfrmMain(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("ВЕЛМАР"));
    setWindowIcon(icon(QStringLiteral("velmar")));
    resize(1007, 521);

    IBDatabase = std::make_unique<db::Database>();
    trReading_ = std::make_unique<db::Transaction>(*IBDatabase);
    trReading_->setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"),
                           QStringLiteral("nowait"), QStringLiteral("read")});
    trWriting_ = std::make_unique<db::Transaction>(*IBDatabase);
    trWriting_->setParams(
        {QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
    trSnapShot_ = std::make_unique<db::Transaction>(*IBDatabase);
    trSnapShot_->setParams({QStringLiteral("concurrency"), QStringLiteral("nowait"), QStringLiteral("read")});
    qryReading_ = std::make_unique<db::Query>(*IBDatabase, *trReading_);
    qrySnapShot_ = std::make_unique<db::Query>(*IBDatabase, *trSnapShot_);
    qryMyOrg_ = std::make_unique<db::Query>(*IBDatabase, *trReading_);
    qryParner_ = std::make_unique<db::Query>(*IBDatabase, *trReading_);
    sqlWriting_ = std::make_unique<db::Statement>(*IBDatabase, *trWriting_);

    createActions();
    createPager();

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tbAllItem);
    mdi_ = new QMdiArea(central);
    mdi_->setObjectName(QStringLiteral("MDIClient"));
    layout->addWidget(mdi_, 1);
    auto *tabStrip = new QWidget(central);
    tabStrip->setObjectName(QStringLiteral("MDITabSet"));
    auto *tabLayout = new QHBoxLayout(tabStrip);
    tabLayout->setContentsMargins(2, 0, 2, 1);
    MDITabSet = new QTabBar(tabStrip);
    MDITabSet->setShape(QTabBar::RoundedSouth);
    MDITabSet->setDrawBase(false);
    MDITabSet->setExpanding(false);
    MDITabSet->setElideMode(Qt::ElideRight);
    MDITabSet->setFocusPolicy(Qt::NoFocus);
    MDITabSet->setContextMenuPolicy(Qt::CustomContextMenu);
    tabLayout->addWidget(MDITabSet);
    tabLayout->addStretch();
    tabStrip->setMinimumHeight(MDITabSet->sizeHint().height() + 1);
    layout->addWidget(tabStrip);
    setCentralWidget(central);

    connect(MDITabSet, &QTabBar::tabBarClicked, this, [this](int index) {
        if (index < 0 || index >= tabWindows_.size())
            return;
        QMdiSubWindow *sub = tabWindows_.at(index);
        if (sub->isMinimized())
            sub->showNormal();
        mdi_->setActiveSubWindow(sub);
    });
    connect(MDITabSet, &QTabBar::customContextMenuRequested, this, &TfrmMain::MDITabSetTabRightClick);
    connect(mdi_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *sub) {
        const int index = tabWindows_.indexOf(sub);
        if (index >= 0)
            MDITabSet->setCurrentIndex(index);
    });

    createStatusBar();
    createWindowMenu();

    setMainContext(this);
    connect(&ChildRegistry::instance(), &ChildRegistry::changed, this, &TfrmMain::updateCommandAvailability);
    qApp->installEventFilter(this);

    FormCreate();
}

TfrmMain::~TfrmMain()
{
    // FormDestroy
    statusTimer_.stop();
    clearUnitsLists();
    qApp->removeEventFilter(this);
    if (mainContext() == this)
        setMainContext(nullptr);
    // The children go first: they may hold queries on our transactions.
    delete mdi_;
    mdi_ = nullptr;
    sqlWriting_.reset();
    qryParner_.reset();
    qryMyOrg_.reset();
    qrySnapShot_.reset();
    qryReading_.reset();
    trSnapShot_.reset();
    trWriting_.reset();
    trReading_.reset();
    IBDatabase->disconnect();
}

void TfrmMain::createActions()
{
    for (const ActionDef &def : kActions) {
        auto *a = new QAction(this);
        a->setObjectName(QString::fromLatin1(def.name));
        const QString hint = QString::fromUtf8(def.hint);
        const int bar = hint.indexOf(QLatin1Char('|'));
        const QString shortHint = (bar < 0 ? hint : hint.left(bar)).trimmed();
        a->setText(shortHint);
        a->setToolTip(shortHint);
        a->setProperty("hint", hint);
        if (bar >= 0)
            a->setStatusTip(hint.mid(bar + 1).trimmed());
        if (*def.shortcut)
            a->setShortcut(QKeySequence(QString::fromLatin1(def.shortcut)));
        a->setIcon(icon(QString::fromLatin1(def.picture)));
        addAction(a);
        actions_.append(a);
        actionByName_.insert(a->objectName(), a);
    }

    auto docAction = [this](const char *name, TDocumType type, auto person, std::int8_t settlement) {
        QAction *a = action(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, [this, a, type, person, settlement] {
            openChild(a->objectName(), documentRequest(newDocument(type, person(), settlement)));
        });
    };
    auto buyer = [] { return AppParam.DefBuyer; };
    auto supplier = [] { return AppParam.DefSupplier; };
    auto myOrg = [] { return AppParam.DefMyOrg; };
    docAction("acSale", dtSale, buyer, 0);
    docAction("acReturn", dtReturn, buyer, 0);
    docAction("acSupply", dtSupply, supplier, -1);
    docAction("acReValuation", dtReValuation, myOrg, -1);
    docAction("acWriteOff", dtWriteOff, myOrg, -1);
    docAction("acPack", dtPack, myOrg, -1);
    docAction("acSample", dtSample, myOrg, -1);

    connect(action(QStringLiteral("acGoods")), &QAction::triggered, this, [this] {
        TDocumParam p;
        p.DocumType = dtCatalog;
        p.DocumState = dsNone;
        p.PersonID = -1;
        p.SettlementType = -1;
        openChild(QStringLiteral("acGoods"), documentRequest(p));
    });
    connect(action(QStringLiteral("acPriceLabel")), &QAction::triggered, this, [this] {
        TDocumParam p;
        p.DocumType = dtPrintLabel;
        p.DocumState = dsNone;
        p.PersonID = -1;
        p.DocumDate = QDate::currentDate();
        p.SettlementType = -1;
        openChild(QStringLiteral("acPriceLabel"), documentRequest(p));
    });
    connect(action(QStringLiteral("acJournal")), &QAction::triggered, this, [this] {
        ChildRequest r;
        r.kind = ChildKind::Journal;
        r.journalParam.StartDate = QDate::currentDate();
        r.journalParam.EndDate = QDate::currentDate();
        r.journalParam.FilterMethod = AppParam.JrnlFilterMethod;
        r.journalParam.FilterValue = AppParam.JrnlFilterValue;
        openChild(QStringLiteral("acJournal"), r);
    });
    // Reference books: the request is the same on every trigger.
    auto referenceAction = [this](const char *name, const ChildRequest &r) {
        connect(action(QString::fromLatin1(name)), &QAction::triggered, this,
                [this, name, r] { openChild(QString::fromLatin1(name), r); });
    };
    auto units = [](TUnitsType type) {
        ChildRequest r;
        r.kind = ChildKind::Units;
        r.unitsType = type;
        return r;
    };
    auto persons = [](TPersonType type) {
        ChildRequest r;
        r.kind = ChildKind::Person;
        r.personType = type;
        return r;
    };
    referenceAction("acUnits", units(utUnits));
    referenceAction("acWarranty", units(utWarranty));
    referenceAction("acSuppliers", persons(ptSuppliers));
    referenceAction("acBuyers", persons(ptBuyers));
    referenceAction("acMyOrg", persons(ptMyOrg));

    const std::pair<const char *, CommandKind> commands[] = {
        {"acPriceList", CommandKind::PriceList},   {"acStoreAmount", CommandKind::StoreAmount},
        {"acReportSale", CommandKind::ReportSale}, {"acReportNeed", CommandKind::ReportNeed},
        {"acReportMove", CommandKind::ReportMove}, {"acReportCashdesk", CommandKind::ReportCashdesk},
        {"acSettings", CommandKind::Settings},     {"acBarCode", CommandKind::BarCode},
        {"acRunHelp", CommandKind::About},
    };
    for (const auto &[name, kind] : commands) {
        QAction *a = action(QString::fromLatin1(name));
        const CommandKind k = kind;
        connect(a, &QAction::triggered, this, [this, a, k] { runAction(a, [this, k] { runCommand(k); }); });
    }
    QAction *lock = action(QStringLiteral("acLockUser"));
    connect(lock, &QAction::triggered, this,
            [this, lock] { runAction(lock, [this] { acLockUserExecute(); }); });
    QAction *calc = action(QStringLiteral("acRunCalc"));
    connect(calc, &QAction::triggered, this,
            [this, calc] { runAction(calc, [this] { acRunCalcExecute(); }); });

    updateCommandAvailability();
}

void TfrmMain::createPager()
{
    tbAllItem = new TToolBarPager(this);
    QMap<QString, int> pages;
    for (const PagerDef &def : kPager) {
        const QString page = QString::fromUtf8(def.page);
        if (!pages.contains(page))
            pages.insert(page, tbAllItem->addPage(page));
        TToolBarGroup *bar = tbAllItem->addToolBar(pages.value(page), QString::fromLatin1(def.toolBar),
                                                   QString::fromUtf8(def.caption));
        for (const char *name : def.actions)
            bar->addAction(action(QString::fromLatin1(name)));
    }
    connect(tbAllItem, &TToolBarPager::helpClicked, this,
            [this] { action(QStringLiteral("acRunHelp"))->trigger(); });
}

void TfrmMain::createStatusBar()
{
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    setStatusBar(StatusBar);
    for (int i = 0; i < 4; ++i) {
        panels_[i] = new QLabel(StatusBar);
        panels_[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    }
    panels_[0]->setTextFormat(Qt::RichText);
    panels_[0]->setMinimumWidth(100);
    panels_[1]->setFixedWidth(48);
    panels_[1]->setAlignment(Qt::AlignCenter);
    panels_[2]->setFixedWidth(48);
    panels_[2]->setAlignment(Qt::AlignCenter);
    panels_[3]->setFixedWidth(40);
    panels_[3]->setAlignment(Qt::AlignCenter);
    StatusBar->addWidget(panels_[0], 1);
    StatusBar->addWidget(panels_[1]);
    StatusBar->addWidget(panels_[2]);
    StatusBar->addWidget(panels_[3]);
    setDatabasePicture(0);
    setDatabaseHint(databaseHintTitle(transCounters()), databaseHintLines(transCounters()));
    updateLockKeys();
}

void TfrmMain::createWindowMenu()
{
    windowMenu_ = new QMenu(this);
    windowMenu_->setObjectName(QStringLiteral("WindowMenu"));
    windowMenu_->addAction(QStringLiteral("Восстановить"), this, [this] { showNormal(); });
    windowMenu_->addAction(QStringLiteral("Свернуть"), this, [this] { showMinimized(); });
    windowMenu_->addAction(QStringLiteral("Развернуть"), this, [this] { showMaximized(); });
    windowMenu_->addSeparator();
    windowMenu_->addAction(QStringLiteral("Закрыть\tAlt+F4"), this, [this] { close(); });
    tbAllItem->windowMenuButton()->setMenu(windowMenu_);
    tbAllItem->windowMenuButton()->setToolTip(QStringLiteral("Меню окна"));
    // Alt+Space opens the window menu, as the system's window menu does.
    auto *menuKey = new QShortcut(QKeySequence(QStringLiteral("Alt+Space")), this);
    connect(menuKey, &QShortcut::activated, this,
            [this] { windowMenu_->popup(tbAllItem->windowMenuButton()->mapToGlobal(QPoint(0, 0))); });
}

void TfrmMain::FormCreate()
{
    ReadVersionInfo();

    // The window menu's additions: the calculator and the lock, with their shortcuts.
    windowMenu_->addSeparator();
    const QString calcKeys =
        action(QStringLiteral("acRunCalc"))->shortcut().toString(QKeySequence::NativeText);
    const QString lockKeys =
        action(QStringLiteral("acLockUser"))->shortcut().toString(QKeySequence::NativeText);
    QAction *calc = windowMenu_->addAction(QStringLiteral("Калькулятор \t") + calcKeys);
    calc->setData(kCmdRunCalc);
    QAction *lock = windowMenu_->addAction(QStringLiteral("Заблокировать \t") + lockKeys);
    lock->setData(kCmdLockUser);
    connect(windowMenu_, &QMenu::triggered, this, [this](QAction *a) {
        if (a->data().isValid())
            WinMsg(a->data().toInt());
    });

    statusTimer_.setInterval(5000);
    connect(&statusTimer_, &QTimer::timeout, this, &TfrmMain::statusTick);
    ticker_ = StatusClearTicker(statusHtml_);
    statusTimer_.start();

    trReading_->setIdleTimer(45000);
    trReading_->setIdleCommits(true);
    trSnapShot_->setIdleTimer(59000);
    trSnapShot_->setIdleCommits(true);
    connect(trReading_.get(), &db::Transaction::idleEnded, this, [] {
        try {
            TransControl(tkReading, toFinish);
        } catch (const db::DbError &) {
            // A lost connection shows itself at the next database operation.
        }
    });
    connect(trSnapShot_.get(), &db::Transaction::idleEnded, this, [] {
        try {
            TransControl(tkSnapShot, toFinish);
        } catch (const db::DbError &) {
        }
    });

    clearUnitsLists();
    ChildRegistry::instance().runHook(StartupHook::LoadPrintForms, this);

    LoadAppParam();
    SetCurrency(AppParam.CurrencyIndex);
    if (!AppParam.MainBarExpanded)
        tbAllItem->setExpanded(false);

    ChildRegistry::instance().runHook(StartupHook::StartBarcodeReader, this);

    applyColorScheme(AppParam.ColorScheme);
}

QAction *TfrmMain::action(const QString &name) const
{
    return actionByName_.value(name);
}

TToolBarGroup *TfrmMain::toolBar(const QString &name) const
{
    for (TToolBarGroup *g : tbAllItem->toolBars()) {
        if (g->objectName() == name)
            return g;
    }
    return nullptr;
}

QLabel *TfrmMain::statusPanel(int index) const
{
    return index >= 0 && index < 4 ? panels_[index] : nullptr;
}

void TfrmMain::updateCommandAvailability()
{
    // A command whose window no part of the client provides yet stays disabled, not hidden.
    const ChildRegistry &reg = ChildRegistry::instance();
    const std::pair<const char *, bool> state[] = {
        {"acJournal", reg.hasWindow(ChildKind::Journal)},
        {"acSale", reg.hasWindow(ChildKind::Document)},
        {"acReturn", reg.hasWindow(ChildKind::Document)},
        {"acSupply", reg.hasWindow(ChildKind::Document)},
        {"acReValuation", reg.hasWindow(ChildKind::Document)},
        {"acWriteOff", reg.hasWindow(ChildKind::Document)},
        {"acPack", reg.hasWindow(ChildKind::Document)},
        {"acSample", reg.hasWindow(ChildKind::Document)},
        {"acGoods", reg.hasWindow(ChildKind::Document)},
        {"acUnits", reg.hasWindow(ChildKind::Units)},
        {"acWarranty", reg.hasWindow(ChildKind::Units)},
        {"acSuppliers", reg.hasWindow(ChildKind::Person)},
        {"acBuyers", reg.hasWindow(ChildKind::Person)},
        {"acMyOrg", reg.hasWindow(ChildKind::Person)},
        {"acPriceLabel", reg.hasWindow(ChildKind::Document)},
        {"acPriceList", reg.hasCommand(CommandKind::PriceList)},
        {"acStoreAmount", reg.hasCommand(CommandKind::StoreAmount)},
        {"acReportSale", reg.hasCommand(CommandKind::ReportSale)},
        {"acReportNeed", reg.hasCommand(CommandKind::ReportNeed)},
        {"acReportMove", reg.hasCommand(CommandKind::ReportMove)},
        {"acReportCashdesk", reg.hasCommand(CommandKind::ReportCashdesk)},
        {"acSettings", reg.hasCommand(CommandKind::Settings)},
        {"acBarCode", reg.hasCommand(CommandKind::BarCode)},
        {"acRunHelp", reg.hasCommand(CommandKind::About)},
    };
    for (const auto &[name, enabled] : state)
        action(QString::fromLatin1(name))->setEnabled(enabled);
    if (tbAllItem)
        tbAllItem->helpButton()->setEnabled(reg.hasCommand(CommandKind::About));
}

void TfrmMain::runAction(QAction *a, const std::function<void()> &run)
{
    // The shortcut of a hidden or disabled command does nothing.
    if (ActionBlocked(a))
        return;
    try {
        run();
    } catch (const db::DbError &e) {
        ShowNotify(nkRead, e.message(), nbOk);
    }
}

void TfrmMain::openChild(const QString &name, const ChildRequest &request)
{
    runAction(action(name), [this, &request] { showChild(request); });
}

void TfrmMain::runCommand(CommandKind kind)
{
    ChildRegistry::instance().runCommand(kind, this);
}

QList<QWidget *> TfrmMain::childWindows() const
{
    QList<QWidget *> result;
    if (!mdi_)
        return result;
    const QList<QMdiSubWindow *> subs = mdi_->subWindowList(QMdiArea::StackingOrder);
    for (auto it = subs.crbegin(); it != subs.crend(); ++it) {
        if ((*it)->widget())
            result.append((*it)->widget());
    }
    return result;
}

QWidget *TfrmMain::showChild(const ChildRequest &request)
{
    const QList<QMdiSubWindow *> subs = mdi_->subWindowList(QMdiArea::StackingOrder);
    for (auto it = subs.crbegin(); it != subs.crend(); ++it) {
        const auto *child = dynamic_cast<const TChildWindow *>((*it)->widget());
        if (child && childReusable(request, child->childIdentity())) {
            if ((*it)->isMinimized())
                (*it)->showNormal();
            mdi_->setActiveSubWindow(*it);
            (*it)->raise();
            return (*it)->widget();
        }
    }
    QWidget *w = ChildRegistry::instance().createWindow(request, this);
    if (!w)
        return nullptr;
    addChild(w, AppParam.MDIChildMaximized);
    return w;
}

QMdiSubWindow *TfrmMain::addChild(QWidget *child, bool maximized)
{
    QMdiSubWindow *sub = mdi_->addSubWindow(child);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    addTab(sub);
    if (maximized)
        sub->showMaximized();
    else
        sub->show();
    mdi_->setActiveSubWindow(sub);
    return sub;
}

void TfrmMain::addTab(QMdiSubWindow *sub)
{
    tabWindows_.append(sub);
    MDITabSet->addTab(sub->windowIcon(), sub->windowTitle());
    connect(sub, &QWidget::windowTitleChanged, this, [this, sub](const QString &title) {
        const int index = tabWindows_.indexOf(sub);
        if (index >= 0)
            MDITabSet->setTabText(index, title);
    });
    connect(sub, &QWidget::windowIconChanged, this, [this, sub](const QIcon &ic) {
        const int index = tabWindows_.indexOf(sub);
        if (index >= 0)
            MDITabSet->setTabIcon(index, ic);
    });
    connect(sub, &QObject::destroyed, this, [this, sub] { removeTab(sub); });
}

void TfrmMain::removeTab(QMdiSubWindow *sub)
{
    const int index = tabWindows_.indexOf(sub);
    if (index < 0)
        return;
    tabWindows_.removeAt(index);
    MDITabSet->removeTab(index);
}

void TfrmMain::MDITabSetTabRightClick(const QPoint &pos)
{
    const int index = MDITabSet->tabAt(pos);
    if (index < 0 || index >= tabWindows_.size())
        return;
    // The child's own window menu (restore, move, size, minimise, maximise, close) at the cursor.
    QMdiSubWindow *sub = tabWindows_.at(index);
    if (QMenu *menu = sub->systemMenu())
        menu->popup(MDITabSet->mapToGlobal(pos));
}

bool TfrmMain::NetConnect()
{
    return platform::netConnect();
}

bool TfrmMain::WinMsg(int commandId)
{
    switch (commandId) {
    case kCmdLockUser:
        action(QStringLiteral("acLockUser"))->trigger();
        return true;
    case kCmdRunCalc:
        action(QStringLiteral("acRunCalc"))->trigger();
        return true;
    default:
        return false;
    }
}

void TfrmMain::HideEmptyToolBar()
{
    for (TToolBarGroup *g : tbAllItem->toolBars())
        g->setVisible(g->visibleButtonCount() > 0);
}

void TfrmMain::applyRights(const UserRights &rights)
{
    for (const auto &[name, visible] : rights.actions) {
        if (QAction *a = action(name))
            a->setVisible(visible);
    }
    HideEmptyToolBar();
}

void TfrmMain::applyColorScheme(int index)
{
    const ColorScheme scheme = colorScheme(index);
    colorScheme_ = (index >= 0 && index <= 5) ? index : kDefaultColorScheme;
    const QString css = colorSchemeStyleSheet(scheme);
    tbAllItem->setStyleSheet(css);
    MDITabSet->parentWidget()->setStyleSheet(css);
    StatusBar->setStyleSheet(css);
    mdi_->setBackground(scheme.mdiBackground);
}

// ---- status bar -------------------------------------------------------------

void TfrmMain::setStatusText(const QString &html)
{
    statusHtml_ = html;
    if (html.isEmpty()) {
        panels_[0]->clear();
        return;
    }
    const StatusMessage m = parseStatusHtml(html);
    panels_[0]->setText(
        QStringLiteral("<span style=\"color:%1\">%2</span>").arg(m.color.name(), m.text.toHtmlEscaped()));
}

void TfrmMain::setDatabasePicture(int index)
{
    databasePicture_ = index;
    panels_[3]->setPixmap(picture(QString::fromLatin1(databasePictureName(index)), QSize(16, 16)));
}

void TfrmMain::setDatabaseHint(const QString &title, const QStringList &lines)
{
    hintTitle_ = title;
    hintLines_ = lines;
    QString tip = QStringLiteral("<b>") + title.toHtmlEscaped() + QStringLiteral("</b>");
    for (const QString &l : lines)
        tip += QStringLiteral("<br>") + l.toHtmlEscaped();
    panels_[3]->setToolTip(tip);
}

QString TfrmMain::databaseHintText() const
{
    return (QStringList{hintTitle_} + hintLines_).join(QLatin1Char('\n'));
}

void TfrmMain::statusTick()
{
    if (ticker_.tick(statusHtml_))
        setStatusText(QString());
    updateLockKeys();
}

void TfrmMain::updateLockKeys()
{
    panels_[1]->setText(platform::capsLockOn() ? QStringLiteral("CAPS") : QString());
    panels_[2]->setText(platform::numLockOn() ? QStringLiteral("NUM") : QString());
}

bool TfrmMain::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_CapsLock || key == Qt::Key_NumLock)
            QTimer::singleShot(0, this, &TfrmMain::updateLockKeys);
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TfrmMain::event(QEvent *event)
{
    // The left panel belongs to the program's messages, not to status tips.
    if (event->type() == QEvent::StatusTip)
        return true;
    if (event->type() == QEvent::WindowActivate)
        updateLockKeys();
    return QMainWindow::event(event);
}

// ---- session ------------------------------------------------------------------

bool TfrmMain::connectSession()
{
    if (!SplashForm)
        return false;
    IBDatabase->setDatabaseName(SplashForm->database().databaseName());
    QStringList lines = SplashForm->database().params();
    const bool hasRole = std::any_of(lines.cbegin(), lines.cend(), [](const QString &l) {
        return l.startsWith(QLatin1String("sql_role_name="), Qt::CaseInsensitive);
    });
    if (!hasRole)
        lines.append(QStringLiteral("sql_role_name=RUSER"));
    IBDatabase->setParams(lines);
    try {
        IBDatabase->connect();
        return true;
    } catch (const db::DbError &e) {
        // The sign-in proved the account a moment ago: the server went away in between.
        ShowNotify(nkConnection, e.message(), nbOk);
        return false;
    }
}

bool TfrmMain::startSession()
{
    if (connectSession())
        GetDBParam();
    else
        lockSession();
    return !closed_ && !ending_;
}

void TfrmMain::acLockUserExecute()
{
    lockSession();
}

void TfrmMain::lockSession()
{
    if (locking_)
        return;
    locking_ = true;
    IBDatabase->disconnect();
    IBDatabase->setParams({});
    if (!SplashForm) {
        locking_ = false;
        return;
    }
    for (;;) {
        if (SplashForm->exec() != QDialog::Accepted) {
            locking_ = false;
            endWithoutClosingQuestions();
            return;
        }
        if (connectSession())
            break;
    }
    locking_ = false;
    GetDBParam();
}

void TfrmMain::endWithoutClosingQuestions()
{
    ending_ = true;
    // Queued: the lock may have been started deep inside another window's work.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

bool TfrmMain::GetDBParam()
{
    DBParam.UserLogin = IBDatabase->param(QStringLiteral("user_name"));
    if (!TransControl(tkReading, toStart))
        return false;

    db::Query &q = *qryReading_;
    bool unknownUser = false;
    // Any failure of the load ends the program through its normal closing.
    auto failLoad = [this] {
        TransControl(tkReading, toAbandon);
        widgets::dialogs().error(
            kReadCaption,
            QStringLiteral(
                "Не удалось загрузить параметры пользователя.\rРабота программы будет завершена."));
        close();
        return false;
    };
    try {
        q.close();
        q.setSql(QStringLiteral("SELECT * FROM PUSERS_GETUSER(:VIN_LOGIN)"));
        q.setParam(QStringLiteral("VIN_LOGIN"), DBParam.UserLogin);
        q.open();
        if (q.eof()) {
            unknownUser = true;
        } else {
            DBParam.UserID = q.value(QStringLiteral("VID")).toInt();
            DBParam.UserName = q.value(QStringLiteral("VNAME")).toString();
            DBParam.UserLastName = q.value(QStringLiteral("VLASTNAME")).toString();
            DBParam.UserPatronimic = q.value(QStringLiteral("VPATRONIMIC")).toString();
            DBParam.CashdeskID = parseCashdesk(q.value(QStringLiteral("VCASHDESK")).toString());
            DBParam.CashdeskName = q.value(QStringLiteral("VCASHDESKNAME")).toString();
        }
        q.close();

        if (!unknownUser) {
            q.setSql(QStringLiteral("SELECT FVALUE FROM TCONFIG WHERE FKEY='SYSTEM_VERSION' ROWS 1"));
            q.open();
            // Read and kept to no purpose of its own: a failing read still ends the load.
            if (!q.eof())
                systemVersion_ = q.value(QStringLiteral("FVALUE")).toString();
            q.close();

            q.setSql(QStringLiteral("SELECT * FROM PUSERSCONFIG_GETCONFIG(:UserID)"));
            q.setParam(QStringLiteral("USERID"), DBParam.UserID);
            const db::ResultSet rs = q.fetchAll();
            const int nameColumn = rs.column(QStringLiteral("VNAME"));
            const int valueColumn = rs.column(QStringLiteral("VVALUE"));
            if (nameColumn < 0 || valueColumn < 0)
                throw db::DbError(QStringLiteral("PUSERSCONFIG_GETCONFIG: VNAME, VVALUE expected"));
            ConfigRows rows;
            rows.reserve(rs.rows.size());
            for (const auto &row : rs.rows)
                rows.emplace_back(row.at(nameColumn).toString(), row.at(valueColumn).toString());

            const UserRights rights = evaluateRights(rows, DBParam.CashdeskID);
            applyRights(rights);
            storeRights(rights, DBParam);
        }
    } catch (const db::DbError &) {
        q.close();
        if (!IBDatabase->connected()) {
            // The gate reports the lost connection and locks; the unlock loads the session again.
            TransControl(tkReading, toAbandon);
            return false;
        }
        return failLoad();
    } catch (const RightsError &) {
        q.close();
        return failLoad();
    }

    if (unknownUser) {
        widgets::dialogs().error(
            kReadCaption,
            QStringLiteral("Данные пользователя не обнаружены!\rРабота программы будет завершена."));
        return failLoad();
    }

    displayName_ =
        displayName(DBParam.UserLogin, DBParam.UserLastName, DBParam.UserName, DBParam.UserPatronimic);
    if (statusHtml_.isEmpty())
        ShowStatus(displayName_ + QStringLiteral(" - вход выполнен"), 0);
    setWindowTitle(mainCaption(AppVersion.aviFull, displayName_));
    Q_EMIT sessionLoaded();
    return true;
}

// ---- commands -----------------------------------------------------------------

void TfrmMain::acRunCalcExecute()
{
    if (!platform::runCalculator())
        ShowStatus(QStringLiteral("Не удалось запустить калькулятор: ") + platform::calculatorCommand(), 255);
}

// ---- closing ------------------------------------------------------------------

bool TfrmMain::FormCloseQuery()
{
    const QList<QMdiSubWindow *> subs = mdi_->subWindowList(QMdiArea::StackingOrder);
    for (auto it = subs.crbegin(); it != subs.crend(); ++it) {
        const auto *child = dynamic_cast<const TChildWindow *>((*it)->widget());
        if (!child || !isUnexecutedDocument(child->childIdentity()))
            continue;
        if (!widgets::dialogs().question(
                kCloseCaption,
                QStringLiteral("В данный момент открыт неоформленный документ.\rВы действительно "
                               "желаете завершить работу с программой?"))) {
            if ((*it)->isMinimized())
                (*it)->showNormal();
            mdi_->setActiveSubWindow(*it);
            return false;
        }
        break;
    }
    if (trWriting_->active() &&
        !widgets::dialogs().question(
            kCloseCaption,
            QStringLiteral(
                "В данный момент идет процесс записи.\rВы действительно желаете отменить изменения ?"),
            widgets::Icon::Warning))
        return false;
    return true;
}

void TfrmMain::FormClose()
{
    AppParam.MainBarExpanded = tbAllItem->expanded();
    try {
        SaveAppParam();
    } catch (const platform::SettingsError &e) {
        widgets::dialogs().error(kCloseCaption, e.message());
    }
    if (IBDatabase->connected()) {
        const std::pair<TransKind, db::Transaction *> trs[] = {
            {tkReading, trReading_.get()}, {tkWriting, trWriting_.get()}, {tkSnapShot, trSnapShot_.get()}};
        for (const auto &[kind, tr] : trs) {
            if (tr->active()) {
                try {
                    TransControl(kind, toAbandon);
                } catch (const db::DbError &) {
                    // Disconnecting below gives the transaction up anyway.
                }
            }
        }
    }
    IBDatabase->disconnect();
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    if (closed_) {
        event->accept();
        return;
    }
    if (ending_) {
        closed_ = true;
        statusTimer_.stop();
        event->accept();
        return;
    }
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    closed_ = true;
    statusTimer_.stop();
    event->accept();
}

} // namespace velmar::client
