/*
 * Builds the administration window for user accounts and rights, cash desks, the administrator
 * password and SQL scripts, and carries its commands to the database through the data module dm_.
 * FormCreate signs in behind the splash dialog and calls startSession, which adds the rights
 * buttons and fills the desk list before the user list. Choosing a user row loads the card and
 * rights; rights_ holds the state of the rights, showRights copies it to the widgets, and
 * btnSaveClick writes card and rights in one go. A running script, a close request and a
 * termination request work together through scriptRunning_, stopScript_, closeAfterScript_ and
 * terminating_.
 */
#include "warden/Main.h"

#include "store/shared/StoreCodes.h"
#include "store/shared/StoreTexts.h"
#include "warden/AdminPassword.h"
#include "warden/Pictures.h"
#include "warden/ScriptRunner.h"
#include "warden/Splash.h"
#include "widgets/DataGrid.h"
#include "widgets/Dialogs.h"
#include "widgets/RowLengthDelegate.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBlock>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <functional>
#include <optional>

namespace velmar::warden {

namespace {

const QString kReadCaption = QStringLiteral("Ошибка чтения");

// The user data grid's rows: caption and the longest value its column holds.
struct UserDataRow {
    const char *caption;
    int maxLength;
};
// The order is shared with the column names in LoadUserParams and the parameter names in
// bindUserCard: all three are walked by the same row index, so a row added or moved here must be
// added or moved there too.
constexpr UserDataRow kUserData[] = {{"Фамилия", 30}, {"Имя", 30},    {"Отчество", 30},   {"Должность", 50},
                                     {"Телефон", 20}, {"E-mail", 30}, {"Комментарий", 80}};
// Number of entries in cboPicture, which makes 0 to 7 the types that LoadUserParams can select
// there.
constexpr int kPictures = 8;
// Lies just past the combo box's last index, 7. It is given to the list row of an unsaved user
// only; the card finds no database row for that user and shows type 0 instead.
constexpr int kNewUserPicture = 8;

} // namespace

// Needs no open connection: the grids are bound to dm_'s models, which fill later, and the rights
// buttons wait for startSession. The window keeps a reference to dm, so the data module has to
// outlive it.
TfrmMain::TfrmMain(TDM &dm, QWidget *parent) : QMainWindow(parent), dm_(dm)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowIcon(programIcon());
    setMinimumWidth(800);
    // The window is still hidden here, so Qt holds the resize event back until it is shown. That
    // matters because resizeEvent uses the status labels and the button bars, which are created
    // further down.
    resize(1000, 680);

    auto *central = new QWidget(this);
    auto *centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(0, 2, 0, 0);
    lblDatabase = new QLabel(central);
    lblDatabase->setObjectName(QStringLiteral("lblDatabase"));
    // Rich text lets showDatabase colour its warning; everything put into this label from outside
    // must therefore be HTML-escaped.
    lblDatabase->setTextFormat(Qt::RichText);
    lblDatabase->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblDatabase->setWordWrap(true);
    lblDatabase->setContentsMargins(4, 0, 4, 0);
    centralLayout->addWidget(lblDatabase);
    pcMain = new QTabWidget(central);
    auto *tsUsers = new QWidget(pcMain);
    auto *tsConfig = new QWidget(pcMain);
    pcMain->addTab(tsUsers, QStringLiteral("Пользователи"));
    pcMain->addTab(tsConfig, QStringLiteral("Конфигурация"));
    centralLayout->addWidget(pcMain, 1);
    setCentralWidget(central);
    // The pages must be built before any session starts: startSession, showRights and the loading
    // methods use their widgets without checking for null.
    buildUserPage(tsUsers);
    buildConfigPage(tsConfig);

    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblConnectStatus = new QLabel(this);
    lblConnectStatus->setObjectName(QStringLiteral("ConnectStatus"));
    lblConnectStatus->setFixedWidth(50);
    lblConnectStatus->setAlignment(Qt::AlignCenter);
    statusBar()->addWidget(lblStatus);
    statusBar()->addWidget(lblConnectStatus);
    connect(&dm_, &TDM::statusTextChanged, lblStatus, &QLabel::setText);
    connect(&dm_, &TDM::statusTagChanged, this, &TfrmMain::showConnectStatus);
    // Gives the indicator a picture before the data module has sent its first tag.
    showConnectStatus(0);
}

TfrmMain::~TfrmMain() = default;

// ---------------------------------------------------------------- layout

void TfrmMain::buildUserPage(QWidget *page)
{
    auto *split = new QSplitter(Qt::Horizontal, page);
    auto *pageLayout = new QHBoxLayout(page);
    pageLayout->setContentsMargins(2, 2, 2, 2);
    pageLayout->addWidget(split);

    auto *pnUsers = new QWidget(split);
    auto *usersLayout = new QVBoxLayout(pnUsers);
    usersLayout->setContentsMargins(0, 0, 0, 0);
    tbUsers = new QToolBar(pnUsers);
    tbUsers->setObjectName(QStringLiteral("tbUsers"));
    tbUsers->setToolButtonStyle(Qt::ToolButtonTextOnly);
    usersLayout->addWidget(tbUsers);
    grdUsers = new widgets::TDataGrid(pnUsers);
    usersLayout->addWidget(grdUsers);
    grdUsers->setObjectName(QStringLiteral("grdUsers"));
    grdUsers->setModel(&dm_.cdsUsers);
    widgets::GridColumn pictureColumn;
    pictureColumn.field = QStringLiteral("FVIEW");
    pictureColumn.kind = widgets::GridColumn::Kind::Picture;
    pictureColumn.width = 24;
    // Seventeen pictures, 0 to 16. The combo box of the card offers only the even ones from 0 to
    // 14.
    for (int i = 0; i <= 16; ++i)
        pictureColumn.pictures[i] = userPicture(i);
    widgets::GridColumn idColumn;
    idColumn.field = QStringLiteral("FID");
    idColumn.title = QStringLiteral("ID");
    idColumn.width = 40;
    widgets::GridColumn loginColumn;
    loginColumn.field = QStringLiteral("FLOGIN");
    loginColumn.title = QStringLiteral("Логин");
    loginColumn.width = 180;
    grdUsers->setColumns({pictureColumn, idColumn, loginColumn});
    grdUsers->setReadOnly(true);
    grdUsers->setMinimumWidth(273);
    grdUsers->setMaximumWidth(273);
    pmUsers = new QMenu(this);
    miNewUser = pmUsers->addAction(QStringLiteral("Новый"), this, &TfrmMain::acNewUserExecute);
    miDelUser = pmUsers->addAction(QStringLiteral("Удалить"), this, &TfrmMain::acDelUserExecute);
    // Delete is offered only while the list has a row. Menu and tool bar share one action, and the
    // tool bar is in view all the time, so the model's signals are needed besides the menu's
    // aboutToShow.
    const auto showDelete = [this] { miDelUser->setVisible(dm_.cdsUsers.rowCount() > 0); };
    connect(pmUsers, &QMenu::aboutToShow, this, showDelete);
    connect(&dm_.cdsUsers, &QAbstractItemModel::rowsInserted, this, showDelete);
    connect(&dm_.cdsUsers, &QAbstractItemModel::rowsRemoved, this, showDelete);
    connect(&dm_.cdsUsers, &QAbstractItemModel::modelReset, this, showDelete);
    grdUsers->setContextMenu(pmUsers);
    // The same commands above the list, for those who do not look for a popup menu.
    tbUsers->addAction(miNewUser);
    tbUsers->addAction(miDelUser);
    miNewUser->setToolTip(QStringLiteral("Новый пользователь"));
    miDelUser->setToolTip(QStringLiteral("Удалить пользователя"));
    connect(grdUsers, &widgets::TDataGrid::currentRowChanged, this, &TfrmMain::userRowChanged);

    auto *pnUser = new QWidget(split);
    auto *userLayout = new QVBoxLayout(pnUser);
    userLayout->setContentsMargins(4, 0, 0, 0);

    grdUserData = new QTableWidget(int(std::size(kUserData)), 2, pnUser);
    grdUserData->setObjectName(QStringLiteral("grdUserData"));
    grdUserData->horizontalHeader()->hide();
    grdUserData->verticalHeader()->hide();
    grdUserData->horizontalHeader()->setStretchLastSection(true);
    grdUserData->setColumnWidth(0, 110);
    // Stops typing at the length of the row's column. setUserField and userField cut to the same
    // lengths, so text that gets into a cell in another way is held to the limit as well.
    grdUserData->setItemDelegateForColumn(
        1, new widgets::TRowLengthDelegate(
               [](int row) { return row < int(std::size(kUserData)) ? kUserData[row].maxLength : 0; },
               grdUserData));
    for (int r = 0; r < int(std::size(kUserData)); ++r) {
        auto *key = new QTableWidgetItem(QString::fromUtf8(kUserData[r].caption));
        // Enabled but neither selectable nor editable, so the caption column cannot be changed or
        // selected.
        key->setFlags(Qt::ItemIsEnabled);
        key->setBackground(palette().button());
        grdUserData->setItem(r, 0, key);
        grdUserData->setItem(r, 1, new QTableWidgetItem());
    }
    // Exactly high enough for all rows and the frame, so the table needs no vertical scrolling and
    // leaves the remaining height to the rights bars.
    grdUserData->setFixedHeight(grdUserData->verticalHeader()->length() + 4);
    userLayout->addWidget(grdUserData);

    auto *loginRow = new QHBoxLayout;
    cboPicture = new QComboBox(pnUser);
    cboPicture->setObjectName(QStringLiteral("cboPicture"));
    cboPicture->setToolTip(QStringLiteral("Пиктограмма пользователя"));
    // Entry k stands for user type k and shows picture 2 * k: type 3, for example, shows picture
    // 6. The index of the combo box is what gets saved as the type.
    for (int k = 0; k < kPictures; ++k)
        cboPicture->addItem(userPicture(2 * k), QString());
    // Adding the first entry to an empty combo box selects it, so the choice is cleared again
    // until a user is loaded.
    cboPicture->setCurrentIndex(-1);
    chkActive = new QCheckBox(QStringLiteral("Активен"), pnUser);
    chkActive->setObjectName(QStringLiteral("chkActive"));
    edLogin = new QLineEdit(pnUser);
    edLogin->setObjectName(QStringLiteral("edLogin"));
    edLogin->setMaxLength(15);
    // Sends the key presses of the box through eventFilter, which decides which characters get in.
    edLogin->installEventFilter(this);
    edPassword = new QLineEdit(pnUser);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setEchoMode(QLineEdit::Password);
    cboCashdesk = new QComboBox(pnUser);
    cboCashdesk->setObjectName(QStringLiteral("cboCashdesk"));
    cboCashdesk->setMinimumWidth(140);
    loginRow->addWidget(cboPicture);
    loginRow->addWidget(chkActive);
    loginRow->addWidget(new QLabel(QStringLiteral("Логин:"), pnUser));
    loginRow->addWidget(edLogin);
    loginRow->addWidget(new QLabel(QStringLiteral("Пароль:"), pnUser));
    loginRow->addWidget(edPassword);
    loginRow->addWidget(new QLabel(QStringLiteral("Касса:"), pnUser));
    loginRow->addWidget(cboCashdesk);
    userLayout->addLayout(loginRow);

    // Makes a scroll area with a plain widget inside. The widget is created without a parent
    // because setWidget hands it to the area, which then deletes it. It is not resizable by the
    // area since layoutBars works out its size and places the buttons by hand.
    auto makeBar = [pnUser](QScrollArea *&area, QWidget *&bar, const char *name) {
        area = new QScrollArea(pnUser);
        area->setWidgetResizable(false);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        bar = new QWidget;
        bar->setObjectName(QString::fromLatin1(name));
        area->setWidget(bar);
    };
    makeBar(sbMainBar, pnMainBar, "pnMainBar");
    makeBar(sbChildBar, pnChildBar, "pnChildBar");
    auto *bars = new QVBoxLayout;
    bars->addWidget(sbMainBar, 77);
    bars->addWidget(sbChildBar, 23);
    auto *barsHolder = new QWidget(pnUser);
    barsHolder->setLayout(bars);
    barsHolder->setMinimumHeight(200);
    bars->setContentsMargins(0, 0, 0, 0);
    userLayout->addWidget(barsHolder, 1);

    // The lower panel: three group boxes of rights and the save button.
    auto *pnLower = new QWidget(pnUser);
    auto *lower = new QHBoxLayout(pnLower);
    lower->setContentsMargins(0, 0, 0, 0);
    // Serves only to find a group's layout again. A box is added when the first right of its group
    // turns up, so the boxes stand in the order of the rights table and not in the map's
    // alphabetical order.
    std::map<QString, QVBoxLayout *> groups;
    for (const RightControl &c : rightControls()) {
        if (c.place != RightPlace::LowerPanel)
            continue;
        if (!groups.count(c.group)) {
            auto *box = new QGroupBox(c.group, pnLower);
            groups[c.group] = new QVBoxLayout(box);
            lower->addWidget(box);
        }
        QVBoxLayout *g = groups[c.group];
        if (c.kind == RightKind::Check) {
            auto *chk = new QCheckBox(c.caption, pnLower);
            chk->setObjectName(c.key);
            checks_[c.key] = chk;
            g->addWidget(chk);
            // A user's click; the program's changes reach the state directly.
            connect(chk, &QCheckBox::clicked, this, [this, key = c.key](bool on) {
                // The state in rights_ changes first and the widgets are then redrawn from it, so
                // whatever else the change switches on or off shows at once.
                rights_.setChecked(key, on);
                showRights();
            });
        } else {
            auto *row = new QHBoxLayout;
            row->addWidget(new QLabel(c.caption, pnLower));
            // There is a single edDiscount pointer, so the table must hold exactly one lower-panel
            // right that is not a check box: a second would replace the pointer, and without one
            // showRights would have nothing to write to.
            edDiscount = new QLineEdit(pnLower);
            edDiscount->setObjectName(c.key);
            edDiscount->setAlignment(Qt::AlignRight);
            edDiscount->setMaxLength(3);
            edDiscount->setFixedWidth(50);
            // Digits only, three at most; the empty text is accepted too, so the box can be
            // cleared while typing.
            edDiscount->setValidator(
                new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,3}")), edDiscount));
            row->addWidget(edDiscount);
            row->addWidget(new QLabel(QStringLiteral("%"), pnLower));
            row->addStretch();
            g->addLayout(row);
            // textEdited comes from the user's typing and not from setText, so showRights can
            // write to the box without calling back here.
            connect(edDiscount, &QLineEdit::textEdited, this, [this](const QString &text) {
                rights_.setDiscountText(text);
                showRights();
            });
        }
    }
    btnSave = new QPushButton(QStringLiteral("Сохранить"), pnLower);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setToolTip(QStringLiteral("Сохранить изменения"));
    connect(btnSave, &QPushButton::clicked, this, &TfrmMain::btnSaveClick);
    lower->addStretch();
    lower->addWidget(btnSave, 0, Qt::AlignBottom);
    userLayout->addWidget(pnLower);

    split->setStretchFactor(1, 1);
}

// Tree items and stacked pages are tied by position: item i stores i, and page i must be the i-th
// widget added to pcConfig. A new page therefore needs its caption and its addWidget call at the
// same place in the order. The tree's signal is connected last, when all the pages exist.
void TfrmMain::buildConfigPage(QWidget *page)
{
    auto *layout = new QHBoxLayout(page);
    tvConfig = new QTreeWidget(page);
    tvConfig->setObjectName(QStringLiteral("tvConfig"));
    tvConfig->setHeaderHidden(true);
    tvConfig->setFixedWidth(180);
    const char *const items[] = {"Общие", "Кассы", "SQL Query"};
    for (int i = 0; i < 3; ++i) {
        auto *item = new QTreeWidgetItem(tvConfig, {QString::fromUtf8(items[i])});
        item->setData(0, Qt::UserRole, i);
    }
    pcConfig = new QStackedWidget(page);
    layout->addWidget(tvConfig);
    layout->addWidget(pcConfig, 1);

    // Page 0 "Общие": the administrator password.
    auto *general = new QWidget(pcConfig);
    auto *generalLayout = new QVBoxLayout(general);
    auto *gbPassword = new QGroupBox(QStringLiteral("Сменить пароль к БД"), general);
    auto *pw = new QHBoxLayout(gbPassword);
    pw->addWidget(new QLabel(QStringLiteral("Новый пароль:"), gbPassword));
    edNewPassword = new QLineEdit(gbPassword);
    edNewPassword->setObjectName(QStringLiteral("edNewPassword"));
    edNewPassword->setMaxLength(10);
    edNewPassword->setEchoMode(QLineEdit::PasswordEchoOnEdit);
    pw->addWidget(edNewPassword);
    btnChangePassword = new QPushButton(QStringLiteral("Сменить пароль"), gbPassword);
    btnChangePassword->setObjectName(QStringLiteral("btnChangePassword"));
    btnChangePassword->setToolTip(QStringLiteral("Сменить административный пароль"));
    pw->addWidget(btnChangePassword);
    generalLayout->addWidget(gbPassword);
    generalLayout->addStretch();
    connect(btnChangePassword, &QPushButton::clicked, this, &TfrmMain::btnChangePasswordClick);
    pcConfig->addWidget(general);

    // Page 1 "Кассы".
    auto *desks = new QWidget(pcConfig);
    auto *desksLayout = new QVBoxLayout(desks);
    grdCashdesk = new widgets::TDataGrid(desks);
    grdCashdesk->setObjectName(QStringLiteral("grdCashdesk"));
    grdCashdesk->setModel(&dm_.cdsCashdesk);
    grdCashdesk->setColumns({{QStringLiteral("FID"), QStringLiteral("ID"), 24},
                             {QStringLiteral("FCASHDESKNAME"), QStringLiteral("Название"), 250},
                             {QStringLiteral("FCOMMENT"), QStringLiteral("Комментарий"), 150}});
    grdCashdesk->setReadOnly(true);
    pmCashdesk = new QMenu(this);
    acNewCashdesk = pmCashdesk->addAction(QStringLiteral("Новая"), this, &TfrmMain::acNewCashdeskExecute);
    acEditCashdesk =
        pmCashdesk->addAction(QStringLiteral("Редактировать"), this, &TfrmMain::acEditCashdeskExecute);
    acDelCashdesk = pmCashdesk->addAction(QStringLiteral("Удалить"), this, &TfrmMain::acDelCashdeskExecute);
    grdCashdesk->setContextMenu(pmCashdesk);
    // The same commands above the grid, for those who do not look for a popup menu.
    auto *tbCashdesk = new QToolBar(desks);
    tbCashdesk->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The tool bar gets the menu's own actions, so updateCashdeskActions enables or disables a
    // command in both places at once.
    tbCashdesk->addActions(pmCashdesk->actions());
    desksLayout->addWidget(tbCashdesk);
    desksLayout->addWidget(grdCashdesk);
    pcConfig->addWidget(desks);

    // Page 2 "SQL Query".
    auto *sql = new QWidget(pcConfig);
    auto *sqlLayout = new QVBoxLayout(sql);
    auto *sqlSplit = new QSplitter(Qt::Vertical, sql);
    mmScript = new QPlainTextEdit(sqlSplit);
    mmScript->setObjectName(QStringLiteral("mmScript"));
    mmResult = new QPlainTextEdit(sqlSplit);
    mmResult->setObjectName(QStringLiteral("mmResult"));
    mmResult->setReadOnly(true);
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setStyleHint(QFont::Monospace);
    mmScript->setFont(mono);
    mmResult->setFont(mono);
    sqlSplit->setStretchFactor(0, 3);
    sqlSplit->setStretchFactor(1, 2);
    sqlLayout->addWidget(sqlSplit, 1);
    auto *sqlButtons = new QHBoxLayout;
    btnOpenScript = new QPushButton(QStringLiteral("Открыть..."), sql);
    btnSaveScript = new QPushButton(QStringLiteral("Сохранить..."), sql);
    btnRunScript = new QPushButton(QStringLiteral("Выполнить"), sql);
    btnRunScript->setObjectName(QStringLiteral("btnRunScript"));
    sqlButtons->addWidget(btnOpenScript);
    sqlButtons->addWidget(btnSaveScript);
    sqlButtons->addStretch();
    sqlButtons->addWidget(btnRunScript);
    sqlLayout->addLayout(sqlButtons);
    // Both lambdas take a copy of the filter, because they run long after this method has
    // returned.
    const QString filter = QStringLiteral("Сценарий SQL (*.sql);;Все файлы (*)");
    connect(btnOpenScript, &QPushButton::clicked, this, [this, filter] {
        const QString f =
            QFileDialog::getOpenFileName(this, QStringLiteral("Открыть сценарий"), QString(), filter);
        // An empty name means that the dialog was cancelled; the script stays as it is.
        if (!f.isEmpty())
            openScript(f);
    });
    connect(btnSaveScript, &QPushButton::clicked, this, [this, filter] {
        const QString f =
            QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить сценарий"), QString(), filter);
        if (!f.isEmpty())
            saveScript(f);
    });
    connect(btnRunScript, &QPushButton::clicked, this, &TfrmMain::btnRunScriptClick);
    pcConfig->addWidget(sql);

    connect(tvConfig, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        // The tree passes null when it has no current item any more; the page in view then stays.
        if (item)
            selectConfigPage(item->data(0, Qt::UserRole).toInt());
    });
}

// Creates the button of one right and enters it in buttons_ under the right's key, from where
// showRights finds it. The bar decides the picture size: 24 pixels on the main bar, 16 on the
// child bar. The button gets no place here; layoutBars has to run after the last one is added.
QToolButton *TfrmMain::AddRightsButton(const QString &name, const QString &hint, QWidget *bar)
{
    const int side = bar == pnMainBar ? 24 : 16;
    auto *b = new QToolButton(bar);
    b->setObjectName(name);
    b->setToolTip(hint);
    // The right's name beside its picture: a picture alone does not say which right it is.
    b->setText(hint);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setCheckable(true);
    b->setAutoRaise(true);
    b->setIconSize(QSize(side, side));
    b->setIcon(rightsPicture(name, side));
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    b->show();
    // MarkChanged: only the user's click marks a button.
    connect(b, &QToolButton::clicked, this, [this, name] {
        // Qt has already toggled the button when clicked arrives. rights_ decides what the click
        // means, and showRights then sets every button to the result, this one included.
        rights_.clickButton(name);
        showRights();
    });
    buttons_[name] = b;
    return b;
}

// Places the rights buttons of both bars by hand. It has to run again whenever the buttons or the
// viewport widths change, which is why startSession, resizeEvent and showEvent call it.
void TfrmMain::layoutBars()
{
    // Columns as wide as the widest button, as many as fit; margins 5 left and right, 3 above and below.
    auto flow = [](QScrollArea *area, QWidget *bar) {
        const int width = std::max(1, area->viewport()->width());
        const auto buttons = bar->findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly);
        const int count = int(buttons.size());
        // Starting at 1 by 1 keeps the division below valid even for a bar without buttons.
        QSize cell(1, 1);
        for (const QToolButton *b : buttons)
            cell = cell.expandedTo(b->sizeHint() + QSize(10, 6));
        // With a viewport 400 wide and a cell 120 wide, 400 / 120 gives 3 per row, and 7 buttons
        // need (7 + 2) / 3 = 3 rows. A viewport narrower than one cell still gets one button per
        // row.
        const int perRow = std::max(1, width / cell.width());
        const int rows = (count + perRow - 1) / perRow;
        // At least as high as the viewport, so a few buttons still leave the bar filling its area;
        // more rows than fit make it higher, and the area then scrolls vertically.
        bar->resize(width, std::max(rows * cell.height(), area->viewport()->height()));
        for (int i = 0; i < count; ++i) {
            buttons[i]->resize(cell - QSize(10, 6));
            // With 3 per row, button 4 goes to column 4 % 3 = 1 and row 4 / 3 = 1, so its left
            // edge is one cell width plus 5 and its top one cell height plus 3.
            buttons[i]->move((i % perRow) * cell.width() + 5, (i / perRow) * cell.height() + 3);
        }
    };
    flow(sbMainBar, pnMainBar);
    flow(sbChildBar, pnChildBar);
}

bool TfrmMain::eventFilter(QObject *watched, QEvent *event)
{
    // The login box takes typed Latin letters only, in capitals; every other
    // character typed, digits included, is dropped (keys without text pass).
    if (watched == edLogin && event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent *>(event)->text();
        // Backspace, Enter and other control keys either have no text or an unprintable character;
        // they go on to the box and keep their usual effect.
        if (!text.isEmpty() && text[0].isPrint()) {
            const QChar c = text[0];
            if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                (c >= QLatin1Char('A') && c <= QLatin1Char('Z')))
                edLogin->insert(QString(c.toUpper()));
            // Reports the key as handled, also for a dropped character; otherwise the box would
            // enter the original one itself.
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfrmMain::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // Leaves room for the connection indicator and the edge of the status bar: a window 1000 wide
    // gives 1000 - 32 - 50 = 918. The lower bound keeps the width from going negative.
    lblStatus->setFixedWidth(std::max(0, width() - 32 - lblConnectStatus->width()));
    layoutBars();
}

// The scroll areas get their real viewport sizes only when the window is laid out for showing, so
// the buttons are placed once more here.
void TfrmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    layoutBars();
}

void TfrmMain::showConnectStatus(int tag)
{
    // A negative tag is shown as 0. The tag is kept as shown, not as received.
    shownTag_ = tag < 0 ? 0 : tag;
    lblConnectStatus->setPixmap(connectionIcon(shownTag_));
}

QString TfrmMain::statusText() const
{
    return lblStatus->text();
}

// Closing during a script is put off, since the script is still using the connection. The event is
// refused, and btnRunScriptClick calls close() itself after rolling back.
void TfrmMain::closeEvent(QCloseEvent *event)
{
    if (scriptRunning_) {
        // The script stops after its current statement and is rolled back there; the window closes then.
        stopScript_ = true;
        closeAfterScript_ = true;
        event->ignore();
        return;
    }
    // Withdrawn before disconnecting, so that closing on purpose does not lead to an offer to
    // connect again.
    dm_.setReconnectOffered(false);
    dm_.closeConnection();
    QMainWindow::closeEvent(event);
}

// Ends the program without asking anything. It may arrive at any time: during the splash dialog,
// inside an open dialog or between two script statements, and a repeated request does nothing.
void TfrmMain::closeOnTermination()
{
    if (terminating_)
        return;
    terminating_ = true;
    dm_.setReconnectOffered(false);
    // Every loop ends with it: the program's own and any open dialog's.
    QCoreApplication::exit(0);
    // The splash dialog lives on the stack of FormCreate; rejecting it lets that method go on and
    // see terminating_.
    if (splash_)
        splash_->reject();
    // The script is still on the call stack and uses the connection, so disconnecting is left to
    // btnRunScriptClick, which calls finishTermination after its rollback.
    if (scriptRunning_) {
        stopScript_ = true;
        return;
    }
    finishTermination();
}

void TfrmMain::finishTermination()
{
    // Reading committed, writing rolled back, disconnected. Warden's settings
    // (the Connect key) were written at sign-in; nothing else is pending.
    dm_.closeConnection();
    hide();
}

// ---------------------------------------------------------------- start

bool TfrmMain::FormCreate()
{
    // Fills AppVersion, which the window title below reads.
    ReadVersionInfo();
    setWindowTitle(QStringLiteral("Warden [ВЕЛМАР ") + AppVersion.aviFull + QStringLiteral("]"));
    TfrmSplash splash(dm_);
    // Valid only while exec runs. It is cleared right afterwards, so closeOnTermination never
    // reaches a splash dialog that no longer exists.
    splash_ = &splash;
    const int result = splash.exec();
    splash_ = nullptr;
    // An accepted dialog is not enough: a termination request or a missing connection also ends
    // the start. The caller learns this from false, and the connection is closed by then.
    if (terminating_ || result != QDialog::Accepted || !dm_.DataBase.connected()) {
        dm_.closeConnection();
        return false;
    }
    startSession();
    // Ended during the first-run questions: the connection is closed already.
    return !terminating_;
}

// Prepares the window for a signed-in user. The rights buttons are made only if there are none
// yet, so another call does not double them.
void TfrmMain::startSession()
{
    if (buttons_.empty()) {
        for (const RightControl &c : rightControls()) {
            if (c.place == RightPlace::MainBar)
                AddRightsButton(c.key, c.caption, pnMainBar);
            else if (c.place == RightPlace::ChildBar)
                AddRightsButton(c.key, c.caption, pnChildBar);
        }
        layoutBars();
    }
    dm_.setReconnectOffered(true);
    showDatabase(ReadConnectSettings());
    tvConfig->setCurrentItem(tvConfig->topLevelItem(0));
    // Comes before the user list: reading that list loads the first user's card, which looks the
    // user's desk up in cboCashdesk and would find nothing in an empty box.
    LoadCashdeskList();
    readUserList();

    // With users in the list the session is ready. The notice and the offer below are for an empty
    // list.
    if (dm_.cdsUsers.rowCount() > 0)
        return;
    // No default password is built in: the administrator sets the one the server asks from now on.
    widgets::dialogs().information(QStringLiteral("Уведомление безопасности"),
                                   QStringLiteral("Стандартный пароль администратора можно\rизменить в "
                                                  "настройках программы."));
    // The data is entered only after a Yes, and the success message appears only if
    // FillInitialData returns true.
    if (widgets::dialogs().question(QStringLiteral("Первичная настройка"),
                                    QStringLiteral("Программа может помочь ввести первичные данные в "
                                                   "справочники.\rВыполнить операцию?")) &&
        FillInitialData())
        widgets::dialogs().information(QStringLiteral("Первичные данные"),
                                       QStringLiteral("Данные были успешно внесены!"));
}

// Shows the server and database that are open, taken from ConnectParam. If the settings passed in
// name another database, a red note adds which one. Names are escaped because the label reads its
// text as HTML, where a & or < in a path would be lost.
void TfrmMain::showDatabase(const TConnectParam &settings)
{
    QString text = QStringLiteral("Сервер: ") + serverText(ConnectParam).toHtmlEscaped() +
                   QStringLiteral("&nbsp;&nbsp;&nbsp;База данных: ") + ConnectParam.cpPath.toHtmlEscaped();
    if (!sameDatabase(settings, ConnectParam))
        text += QStringLiteral(" <span style=\"color:#c00000\">(не та, что в настройках подключения: ") +
                databaseText(settings).toHtmlEscaped() + QStringLiteral(")</span>");
    lblDatabase->setText(text);
}

// Guards changes to accounts, which belong to the server and not to one database. It returns true
// without a question when the open database is the one in the connection settings; otherwise the
// administrator must agree first. Callers ask before they write anything.
bool TfrmMain::confirmAccountChange(AccountChange change, const QString &login)
{
    // Read now: the client's sign-in may have changed the settings meanwhile.
    const TConnectParam settings = ReadConnectSettings();
    showDatabase(settings);
    if (sameDatabase(settings, ConnectParam))
        return true;
    const QString verb = change == AccountChange::Create   ? QStringLiteral("создана")
                         : change == AccountChange::Change ? QStringLiteral("изменена")
                                                           : QStringLiteral("удалена");
    const QString text =
        QStringLiteral("Учётная запись \"") + login + QStringLiteral("\" будет ") + verb +
        QStringLiteral(" на сервере ") + serverText(ConnectParam) +
        QStringLiteral(" — одна для всех баз данных этого сервера.\r\rОткрыта база данных:\r") +
        databaseText(ConnectParam) + QStringLiteral("\rВ настройках подключения указана:\r") +
        databaseText(settings) + QStringLiteral("\r\rПродолжить?");
    // No is the default button, so pressing Enter by habit does not let the change through.
    return widgets::dialogs().messageBox(QStringLiteral("Другая база данных"), text, widgets::Icon::Warning,
                                         {widgets::Button::Yes, widgets::Button::No},
                                         widgets::Button::No) == widgets::Button::Yes;
}

void TfrmMain::readUserList()
{
    const bool read = dm_.gateRead([this](db::Query &q) {
        q.setSql(store::callText(store::Call::UserList));
        dm_.cdsUsers.load(q);
    });
    if (read && dm_.cdsUsers.rowCount() > 0)
        setCurrentUserRow(0);
}

// Shows a page and keeps the tree in step, whether the call came from the tree or from the
// program. The comparison ends the round trip: setCurrentItem makes the tree signal, that signal
// calls this method again, and the second call finds the item already current.
void TfrmMain::selectConfigPage(int index)
{
    pcConfig->setCurrentIndex(index);
    if (tvConfig->currentItem() != tvConfig->topLevelItem(index))
        tvConfig->setCurrentItem(tvConfig->topLevelItem(index));
    // The desks are read anew whenever their page is chosen, so the grid shows what the database
    // holds at that moment.
    if (index == 1)
        showCashdeskPage();
}

// ---------------------------------------------------------------- users

int TfrmMain::currentUserRow() const
{
    return grdUsers->currentRow();
}

// Selects a row and makes sure that its card is loaded. If the grid already stands on that row, as
// after a deletion or a new reading of the list, no change signal can be relied on, so the handler
// is called directly.
void TfrmMain::setCurrentUserRow(int row)
{
    if (grdUsers->currentRow() == row)
        userRowChanged(row);
    else
        grdUsers->setCurrentRow(row);
}

void TfrmMain::userRowChanged(int row)
{
    // While btnSaveClick updates the list, loadingUser_ keeps the card from being loaded again.
    // Row -1 means no selection, and a row past the end can be reported while the model is
    // changing.
    if (loadingUser_ || row < 0 || row >= dm_.cdsUsers.rowCount())
        return;
    LoadUserParams(dm_.cdsUsers.value(row, QStringLiteral("FID")).toInt());
}

// row must be an index into kUserData, 0 to 6; it picks both the cell and the length limit.
void TfrmMain::setUserField(int row, const QString &text)
{
    grdUserData->item(row, 1)->setText(text.left(kUserData[row].maxLength));
}

QString TfrmMain::userField(int row) const
{
    return grdUserData->item(row, 1)->text().left(kUserData[row].maxLength);
}

void TfrmMain::ResetRightsControls(int value)
{
    rights_.reset(value);
    showRights();
}

// Copies the state in rights_ to all widgets of rights; the widgets are never the source. Call it
// after each change to rights_, or the window shows the old state.
void TfrmMain::showRights()
{
    for (const auto &[key, b] : buttons_) {
        // The program's own changes send no signals, so updating a button cannot be taken for a
        // user's action.
        const QSignalBlocker block(b);
        b->setChecked(rights_.isOn(key));
    }
    for (const auto &[key, c] : checks_) {
        const QSignalBlocker block(c);
        c->setChecked(rights_.isOn(key));
    }
    // This runs after each key typed in the box too. Writing the same text again would move the
    // cursor to the end, so the box is touched only when the state differs from it.
    if (edDiscount->text() != rights_.discountText())
        edDiscount->setText(rights_.discountText());
}

// Fills the card and the rights for one user. Whether the user is new is read from the current
// list row, where FID 0 marks an unsaved one, so that row must already be selected. The rights are
// reset first, with 1 for a new user and 0 for a stored one, and the rows from the database are
// then loaded over that.
void TfrmMain::LoadUserParams(int userId)
{
    const int row = currentUserRow();
    const bool isNew = row >= 0 && dm_.cdsUsers.value(row, QStringLiteral("FID")).toInt() == 0;
    ResetRightsControls(isNew ? 1 : 0);
    // A login can be entered only until the user is first saved; btnSaveClick locks the box again
    // after the insertion.
    edLogin->setEnabled(isNew);
    // The stored password is not shown. For an existing user, an empty box at saving means that no
    // new one was typed.
    edPassword->clear();
    cboCashdesk->setCurrentIndex(-1);

    dm_.gateRead([&](db::Query &q) {
        q.setSql(store::callText(store::Call::UserRow));
        q.setParam(QStringLiteral("UserID"), userId);
        q.open();
        // No row (a new user): every value reads as empty or 0.
        const bool found = !q.eof();
        auto text = [&](const char *column) {
            return found ? q.value(QString::fromLatin1(column)).toString() : QString();
        };
        auto number = [&](const char *column) {
            return found ? q.value(QString::fromLatin1(column)).toInt() : 0;
        };
        // Same order as kUserData: column r goes to row r of the card.
        const char *const columns[] = {"FLASTNAME", "FNAME",  "FPATRONIMIC", "FRANK",
                                       "FPHONE",    "FEMAIL", "FCOMMENT"};
        for (int r = 0; r < int(std::size(columns)); ++r)
            setUserField(r, text(columns[r]));
        const int type = number("FTYPE");
        if (type >= 0 && type < kPictures)
            cboPicture->setCurrentIndex(type);
        edLogin->setText(text("FLOGIN"));
        // State 0 means active, so the default 0 of a new user ticks the box. bindUserCard turns
        // the value round in the same way when saving.
        chkActive->setChecked(number("FSTATE") == 0);
        // findData returns -1 when no desk has this ID, which leaves the box without a choice; so
        // a user without a desk, stored as 0, shows none as long as no desk has ID 0.
        cboCashdesk->setCurrentIndex(cboCashdesk->findData(number("FCASHDESK")));
        // The same query object is used again for the rights, so the first result is closed before
        // its SQL is replaced.
        q.close();

        q.setSql(store::callText(store::Call::GetConfig));
        q.setParam(QStringLiteral("UserID"), userId);
        const db::ResultSet rs = q.fetchAll();
        const int name = rs.column(QStringLiteral("VNAME"));
        const int value = rs.column(QStringLiteral("VVALUE"));
        RightRows rows;
        for (const auto &r : rs.rows)
            rows.emplace_back(r.at(name).toString(), r.at(value).toString());
        rights_.load(rows);
        showRights();
    });
}

// Keeps at most one unsaved user: if a row with FID 0 exists, it is selected instead of adding
// another. The row exists only in the list until btnSaveClick writes it.
void TfrmMain::acNewUserExecute()
{
    widgets::TListModel &users = dm_.cdsUsers;
    const int unsaved = users.find(QStringLiteral("FID"), 0);
    if (unsaved >= 0) {
        setCurrentUserRow(unsaved);
        return;
    }
    const int row = users.append({{QStringLiteral("FID"), 0},
                                  {QStringLiteral("FTYPE"), kNewUserPicture},
                                  {QStringLiteral("FSTATE"), 0},
                                  {QStringLiteral("FLOGIN"), QStringLiteral("NONE")}});
    setCurrentUserRow(row);
    grdUserData->setFocus();
    grdUserData->setCurrentCell(0, 1);
}

// Sets the parameters that saving and deleting have in common; act is 0 for a new user, 1 for a
// change and 2 for a deletion. The desk is not among them: btnSaveClick adds VIN_CASHDESK itself.
// The values come straight from the card, so the card must show the user meant by id.
void TfrmMain::bindUserCard(db::Statement &st, int act, int id, const QString &login, const QString &password)
{
    st.setParam(QStringLiteral("VIN_ACT"), act);
    st.setParam(QStringLiteral("VIN_USERID"), id);
    st.setParam(QStringLiteral("VIN_TYPE"), cboPicture->currentIndex());
    st.setParam(QStringLiteral("VIN_STATE"), chkActive->isChecked() ? 0 : 1);
    st.setParam(QStringLiteral("VIN_LOGIN"), login);
    st.setParam(QStringLiteral("VIN_PASSWORD"), password);
    const char *const inputs[] = {"VIN_LASTNAME", "VIN_NAME",  "VIN_PATRONIMIC", "VIN_RANK",
                                  "VIN_PHONE",    "VIN_EMAIL", "VIN_COMMENT"};
    for (int r = 0; r < int(std::size(inputs)); ++r)
        st.setParam(QString::fromLatin1(inputs[r]), userField(r));
}

// Checks the card, asks about a differing database, writes, and only then updates the list. Each
// check that fails leaves the method before anything has been sent.
void TfrmMain::btnSaveClick()
{
    widgets::TListModel &users = dm_.cdsUsers;
    // An empty list has no row to save, so an unsaved one is added first.
    if (users.rowCount() == 0)
        acNewUserExecute();
    const int row = currentUserRow();
    if (row < 0)
        return;
    const int id = users.value(row, QStringLiteral("FID")).toInt();
    const int act = id != 0 ? 1 : 0;

    // The trimmed text is put back in the box, so the user sees exactly what is checked and saved.
    edLogin->setText(edLogin->text().trimmed());
    edPassword->setText(edPassword->text().trimmed());
    const QString login = edLogin->text();
    const QString password = edPassword->text();
    // A new user must have a password, while an existing one may leave the box empty. Text that
    // was entered is checked in both cases: three characters stop the save, four pass.
    if ((act == 0 || !password.isEmpty()) && password.size() < 4) {
        widgets::dialogs().error(
            QStringLiteral("Ошибка вставки"),
            QStringLiteral("Пароль небезопасен.\rИспользуйте пароль длинее 4-х символов!"));
        edPassword->setFocus();
        return;
    }
    if (login.isEmpty()) {
        widgets::dialogs().error(QStringLiteral("Проверка полей"),
                                 QStringLiteral("Не заполнено поле Логин!"));
        edLogin->setFocus();
        return;
    }
    if (!confirmAccountChange(act == 0 ? AccountChange::Create : AccountChange::Change, login))
        return;
    // Has to come before keysToWrite is used below; the redraw shows what it changed in the
    // rights.
    rights_.prepareSave();
    showRights();

    const int type = cboPicture->currentIndex();
    const int state = chkActive->isChecked() ? 0 : 1;
    int userId = id;
    // User and rights go through the same gateWrite call, so saved covers both. For a new user the
    // ID exists only after the first statement has run, and the rights rows need it; that fixes
    // the order.
    const bool saved = dm_.gateWrite([&](db::Statement &st) {
        st.setSql(store::callText(store::Call::EditUser));
        bindUserCard(st, act, id, login, password);
        // A box without a choice has no data, so 0 is sent for no desk.
        st.setParam(QStringLiteral("VIN_CASHDESK"),
                    cboCashdesk->currentIndex() >= 0 ? cboCashdesk->currentData().toInt() : 0);
        st.execute();
        if (act == 0)
            userId = st.value(QStringLiteral("VUSERID")).toInt();
        st.close();

        st.setSql(store::callText(store::Call::EditConfig));
        for (const auto &[key, value] : rights_.keysToWrite()) {
            st.setParam(QStringLiteral("VIN_USERID"), userId);
            st.setParam(QStringLiteral("VIN_NAME"), key);
            st.setParam(QStringLiteral("VIN_VALUE"), value);
            st.execute();
        }
    });
    if (!saved)
        return;

    // The list shows what the database holds: changed only once the write is committed.
    loadingUser_ = true;
    if (act == 0) {
        // The real ID replaces 0, so the row no longer counts as unsaved: the next save changes
        // this user instead of adding another.
        users.setValue(row, QStringLiteral("FID"), userId);
        users.setValue(row, QStringLiteral("FLOGIN"), login);
        edLogin->setEnabled(false);
    }
    // Without a choice in the combo box the index is -1; the row then keeps the picture it had.
    if (type >= 0)
        users.setValue(row, QStringLiteral("FTYPE"), type);
    users.setValue(row, QStringLiteral("FSTATE"), state);
    loadingUser_ = false;
    dm_.ShowStatus(QStringLiteral("Данные пользователя упешно сохранены!"));
}

void TfrmMain::acDelUserExecute()
{
    widgets::TListModel &users = dm_.cdsUsers;
    const int row = currentUserRow();
    if (row < 0)
        return;
    const int id = users.value(row, QStringLiteral("FID")).toInt();
    // A row with ID 0 was never written, so it just leaves the list, without a question or a
    // database call.
    if (id != 0) {
        const QString login = users.value(row, QStringLiteral("FLOGIN")).toString();
        if (!widgets::dialogs().question(QStringLiteral("Удалить пользователя"),
                                         QStringLiteral("Вы действительно хотите удалить\"") + login +
                                             QStringLiteral("\"?")))
            return;
        if (!confirmAccountChange(AccountChange::Delete, login))
            return;
        const bool deleted = dm_.gateWrite(
            [&](db::Statement &st) {
                st.setSql(store::callText(store::Call::DeleteUser));
                bindUserCard(st, 2, id, login, QString());
                st.execute();
            },
            QStringLiteral("Возможно данные пользователя используются в документах.\r"
                           "Вы можете отключить пользователя сняв флаг \"Активен\"."));
        if (!deleted)
            return;
        dm_.ShowStatus(QStringLiteral("Пользователь успешно удален!"));
    }
    users.remove(row);
    // The same position now holds the next user. After the last row went, the one before is taken:
    // deleting row 4 of 5 leaves 4 rows, and min(4, 3) selects row 3.
    if (users.rowCount() > 0)
        setCurrentUserRow(std::min(row, users.rowCount() - 1));
}

// ---------------------------------------------------------------- cash desks

void TfrmMain::LoadCashdeskList()
{
    // The choice is remembered by desk ID, not by position, because names and order may differ
    // after the new reading. If the desk is gone, findData gives -1 and the box shows none.
    const QVariant remembered = cboCashdesk->currentIndex() >= 0 ? cboCashdesk->currentData() : QVariant();
    cboCashdesk->clear();
    dm_.gateRead([this](db::Query &q) {
        q.setSql(store::callText(store::Call::Cashdesks));
        const db::ResultSet rs = q.fetchAll();
        const int id = rs.column(QStringLiteral("FID"));
        const int name = rs.column(QStringLiteral("FCASHDESKNAME"));
        for (const auto &r : rs.rows)
            cboCashdesk->addItem(r.at(name).toString(), r.at(id).toInt());
    });
    // Also needed when nothing was chosen before: filling an empty combo box selects its first
    // entry, which would assign a desk to the user without anyone asking for it.
    cboCashdesk->setCurrentIndex(remembered.isValid() ? cboCashdesk->findData(remembered) : -1);
}

void TfrmMain::showCashdeskPage()
{
    dm_.gateRead([this](db::Query &q) {
        q.setSql(store::callText(store::Call::Cashdesks));
        dm_.cdsCashdesk.load(q);
    });
    // A selection that survived the new reading is kept; the first row is taken only when there is
    // none.
    if (dm_.cdsCashdesk.rowCount() > 0 && grdCashdesk->currentRow() < 0)
        grdCashdesk->setCurrentRow(0);
    updateCashdeskActions();
}

// Editing and deleting need a desk to act on. Call this after each change in the number of rows.
void TfrmMain::updateCashdeskActions()
{
    const bool any = dm_.cdsCashdesk.rowCount() > 0;
    acEditCashdesk->setEnabled(any);
    acDelCashdesk->setEnabled(any);
}

int TfrmMain::currentCashdeskRow() const
{
    return grdCashdesk->currentRow();
}

void TfrmMain::setCurrentCashdeskRow(int row)
{
    grdCashdesk->setCurrentRow(row);
}

// Writes one desk; act is 0 to add, 1 to change and 2 to delete. Returns -1 if the write failed,
// the new ID after adding, and 0 after a change or deletion. Callers therefore test for a value
// above 0 after adding and for 0 otherwise.
int TfrmMain::EditCashdesk(int act, int id, const QString &name, const QString &comment)
{
    int result = 0;
    const bool written = dm_.gateWrite([&](db::Statement &st) {
        st.setSql(store::callText(store::Call::EditCashdesk));
        st.setParam(QStringLiteral("VIN_ACT"), act);
        st.setParam(QStringLiteral("VIN_ID"), id);
        st.setParam(QStringLiteral("VIN_NAME"), name);
        st.setParam(QStringLiteral("VIN_COMMENT"), comment);
        st.execute();
        if (act == 0)
            result = st.value(QStringLiteral("VID")).toInt();
    });
    return written ? result : -1;
}

// Asks for name and comment, starting with the values given. The result is empty both when the
// dialog is cancelled and when the name is blank after trimming, the latter with an error message;
// callers simply stop in both cases. Only the name is trimmed.
std::optional<std::pair<QString, QString>> TfrmMain::askCashdesk(const QString &caption,
                                                                 const QString &errorCaption,
                                                                 const QString &name, const QString &comment)
{
    const std::optional<QStringList> got = widgets::dialogs().inputQuery(
        caption, {QStringLiteral("Название"), QStringLiteral("Комментарий")}, {name, comment});
    if (!got)
        return std::nullopt;
    const QString trimmed = got->value(0).trimmed();
    if (trimmed.isEmpty()) {
        widgets::dialogs().error(errorCaption, QStringLiteral("Не заполнено поле \"Название\""));
        return std::nullopt;
    }
    return std::make_pair(trimmed, got->value(1));
}

void TfrmMain::acNewCashdeskExecute()
{
    const auto desk = askCashdesk(QStringLiteral("Новая касса"), QStringLiteral("Ошибка вставки"), {}, {});
    if (!desk)
        return;
    const auto &[name, comment] = *desk;
    const int id = EditCashdesk(0, 0, name, comment);
    if (id > 0) {
        const int row = dm_.cdsCashdesk.append({{QStringLiteral("FID"), id},
                                                {QStringLiteral("FCASHDESKNAME"), name},
                                                {QStringLiteral("FCOMMENT"), comment}});
        // Selecting the new row makes it the one that editing and deleting act on.
        grdCashdesk->setCurrentRow(row);
    }
    updateCashdeskActions();
    // The desk box on the user card is a separate list and has to be read again after each change
    // to the desks.
    LoadCashdeskList();
}

void TfrmMain::acEditCashdeskExecute()
{
    const int row = currentCashdeskRow();
    if (row < 0)
        return;
    widgets::TListModel &desks = dm_.cdsCashdesk;
    const auto desk = askCashdesk(QStringLiteral("Данные кассы"), QStringLiteral("Ошибка редактирования"),
                                  desks.value(row, QStringLiteral("FCASHDESKNAME")).toString(),
                                  desks.value(row, QStringLiteral("FCOMMENT")).toString());
    if (!desk)
        return;
    const auto &[name, comment] = *desk;
    // The grid row takes the new texts only after a successful write; if it failed, the row still
    // shows what is stored.
    if (EditCashdesk(1, desks.value(row, QStringLiteral("FID")).toInt(), name, comment) == 0) {
        desks.setValue(row, QStringLiteral("FCASHDESKNAME"), name);
        desks.setValue(row, QStringLiteral("FCOMMENT"), comment);
    }
    LoadCashdeskList();
}

void TfrmMain::acDelCashdeskExecute()
{
    const int row = currentCashdeskRow();
    if (row < 0)
        return;
    widgets::TListModel &desks = dm_.cdsCashdesk;
    const QString name = desks.value(row, QStringLiteral("FCASHDESKNAME")).toString();
    if (!widgets::dialogs().question(QStringLiteral("Подтвердите удаление"),
                                     QStringLiteral("Вы действительно хотите удалить кассу \"") + name +
                                         QStringLiteral("\"?")))
        return;
    if (EditCashdesk(2, desks.value(row, QStringLiteral("FID")).toInt(), QString(), QString()) == 0)
        desks.remove(row);
    updateCashdeskActions();
    LoadCashdeskList();
}

// ---------------------------------------------------------------- administrator password

void TfrmMain::requireField(QWidget *field, const QString &text)
{
    widgets::dialogs().balloon(QStringLiteral("Обязательное поле"), text, field, 50, 0);
    field->setFocus();
}

// Changes the password of the SYSDBA account. Everything that can stop the change, from the empty
// box to the question about a differing database, comes before the write, and the typed password
// stays in the box unless the change succeeds.
void TfrmMain::btnChangePasswordClick()
{
    const QString password = edNewPassword->text();
    if (password.isEmpty()) {
        requireField(edNewPassword, QStringLiteral("Необходимо указать пароль!"));
        return;
    }
    if (!widgets::dialogs().question(
            QStringLiteral("Подтверждение"),
            QStringLiteral("Вы действительно хотите сменить пароль системного администратора?")))
        return;
    if (!widgets::dialogs().question(
            QStringLiteral("Подтверждение"),
            QStringLiteral("Обязательно запишите новый пароль, чтобы не забыть.\rВ противном "
                           "случае, Вы рискуете навсегда потерять доступ к базе данных"),
            widgets::Icon::Warning))
        return;
    // A negative result means that no character is refused; otherwise it is the position of one,
    // which the message quotes.
    const int bad = adminPasswordBadCharIndex(password);
    if (bad >= 0) {
        widgets::dialogs().error(QStringLiteral("Ошибка ввода"),
                                 QStringLiteral("Указан недопустимый символ :\"") + password[bad] +
                                     QStringLiteral("\""));
        return;
    }
    if (!confirmAccountChange(AccountChange::Change, QStringLiteral("SYSDBA")))
        return;
    const bool changed = dm_.gateWrite(
        [&](db::Statement &st) {
            // This statement carries its value in the SQL text and has no parameters to set.
            st.setParamCheck(false);
            // Built only now, from a value that passed the character check; never logged or shown.
            st.setSql(adminPasswordStatement(password));
            st.execute();
        },
        QStringLiteral("Ошибка сохранения данных"));
    // Restored before the result is looked at, so a refused change does not leave parameter
    // checking off for later writes.
    dm_.sqlWriting.setParamCheck(true);
    if (!changed)
        return;
    // A reconnection after a lost connection signs in with the password the server now holds.
    QStringList params = dm_.DataBase.params();
    // Only the line that starts with password= is replaced; the other connection parameters stay
    // as they are.
    for (QString &line : params)
        if (line.startsWith(QStringLiteral("password=")))
            line = QStringLiteral("password=") + password;
    dm_.DataBase.setParams(params);
    edNewPassword->clear();
    dm_.ShowStatus(QStringLiteral("Пароль успешно изменён!"));
}

// ---------------------------------------------------------------- SQL script

void TfrmMain::btnRunScriptClick()
{
    if (!widgets::dialogs().question(
            QStringLiteral("Требуется подтверждение"),
            QStringLiteral("Внимание! Не используйте данный раздел,\rесли не знакомы с его "
                           "назначением!\rВыполнить запрос?")))
        return;
    ScriptRun run;
    // Between statements the window is painted and a termination request is
    // heard; the administrator's input waits until the script has ended.
    QElapsedTimer shown;
    shown.start();
    // Called by runScript with the number of statements done and the total; false asks it to stop.
    // The status text is renewed at most every 250 ms, so a script of many short statements does
    // not spend its time on painting.
    auto goOn = [&](int done, int total) {
        if (shown.elapsed() >= 250) {
            dm_.ShowStatus(QStringLiteral("Выполняется запрос %1 из %2…").arg(done).arg(total));
            shown.restart();
        }
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // stopScript_ can turn true during processEvents just above, through closeEvent or
        // closeOnTermination, so it is read afterwards.
        return !stopScript_;
    };
    try {
        // Without a started transaction nothing has been changed yet, neither flags nor button, so
        // the method can simply return.
        if (!dm_.RunConnect(ttWriting, taStart))
            return;
        // From here on closeEvent and closeOnTermination only ask the script to stop and leave the
        // connection open.
        scriptRunning_ = true;
        // Cleared for each run, or a stop asked for during an earlier script would end this one
        // after its first statement.
        stopScript_ = false;
        btnRunScript->setEnabled(false);
        run = runScript(dm_.DataBase, dm_.trWriting, mmScript->toPlainText(), goOn);
        scriptRunning_ = false;
        btnRunScript->setEnabled(true);
        // The commit happens only if the whole script succeeded. A stopped or failed run leaves
        // the transaction open for the rollback below.
        if (run.ok())
            dm_.RunConnect(ttWriting, taCommit);
    } catch (const db::DbError &e) {
        // The commit itself failed (a deferred constraint, a lost connection).
        ScriptStep step;
        // The failed commit is added as one more step, so the report and the error message below
        // treat it like a failed statement. It gets the last line of the script as its place. With
        // 5 steps run, failed becomes 5, the index of the step added next.
        step.outcome = ScriptStep::Outcome::Failed;
        step.text = QStringLiteral("COMMIT");
        step.result = e.message();
        step.line = mmScript->document()->blockCount();
        run.failed = int(run.steps.size());
        run.steps.push_back(step);
    }
    // Done again for an exception that left the try block before the flag and the button were
    // reset.
    scriptRunning_ = false;
    btnRunScript->setEnabled(true);
    QString report = scriptReport(run);
    if (run.stopped)
        report += QStringLiteral("\r\rВыполнение прервано: изменения отменены.");
    mmResult->setPlainText(widgets::displayText(report));
    if (run.ok()) {
        dm_.ShowStatus(QStringLiteral("Задача успешно выполнена!"));
        return;
    }
    // Every statement sent so far goes back with the transaction.
    try {
        dm_.RunConnect(ttWriting, taRollBack);
    } catch (const db::DbError &) {
    }
    // The order matters: a termination or a close request also stops the script, so both are
    // looked at before the plain stopped case. Termination comes first because it disconnects
    // without another close event.
    if (terminating_) {
        finishTermination();
        return;
    }
    if (closeAfterScript_) {
        // Cleared before close() is called, so the request is used up. scriptRunning_ is false by
        // now, and closeEvent lets the window go.
        closeAfterScript_ = false;
        close();
        return;
    }
    if (run.stopped) {
        dm_.ShowStatus(QStringLiteral("Выполнение прервано: изменения отменены."));
        return;
    }
    // The run is neither successful nor stopped here, so failed is the index of a real step.
    const ScriptStep &failed = run.steps[size_t(run.failed)];
    widgets::dialogs().error(QStringLiteral("Ошибка записи (строка ") + QString::number(failed.line) +
                                 QStringLiteral(")"),
                             QStringLiteral("Запрос: ") + failed.text + failed.result);
    // Selects the failed statement in the editor: offset 40 and length 25 mark positions 40 to 65.
    // A step without a length has no text to mark.
    if (failed.length > 0) {
        QTextCursor c = mmScript->textCursor();
        c.setPosition(int(failed.offset));
        c.setPosition(int(failed.offset + failed.length), QTextCursor::KeepAnchor);
        mmScript->setTextCursor(c);
    }
    // Comes after the error message, so the administrator first reads what failed.
    dm_.offerReconnect();
}

// Replaces the editor's text with the file, read as UTF-8, the encoding saveScript writes. If the
// file cannot be opened, the text stays and the result is false.
bool TfrmMain::openScript(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        widgets::dialogs().error(QStringLiteral("Ошибка чтения"), f.errorString());
        return false;
    }
    mmScript->setPlainText(QString::fromUtf8(f.readAll()));
    return true;
}

bool TfrmMain::saveScript(const QString &fileName)
{
    QFile f(fileName);
    // An existing file is emptied on opening and replaced as a whole. The text is written only if
    // the opening succeeded, and both failures end in the same message.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        f.write(mmScript->toPlainText().toUtf8()) < 0) {
        widgets::dialogs().error(QStringLiteral("Ошибка записи"), f.errorString());
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- first fill

bool TfrmMain::FillInitialData()
{
    // Whether a read found a row; nothing when the read failed (its insertion is then skipped).
    auto exists = [this](store::Call call) -> std::optional<bool> {
        bool found = false;
        if (!dm_.gateRead([&](db::Query &q) {
                q.setSql(store::callText(call));
                q.open();
                found = !q.eof();
            }))
            return std::nullopt;
        return found;
    };
    auto person = [](int group, const QString &shortName, const QString &fullName) {
        // Captured by value, because the returned function runs later inside gateWrite, when the
        // arguments of person no longer exist.
        return [=](db::Statement &st) {
            st.setSql(store::callText(store::Call::EditPerson));
            // Every parameter is given an empty text first, so the statement has a value for those
            // not named below; the known ones are then overwritten.
            for (const QString &p : st.paramNames())
                st.setParam(p, QString());
            st.setParam(QStringLiteral("VIN_ID"), -1);
            st.setParam(QStringLiteral("VIN_NEWTYPE"), 0);
            st.setParam(QStringLiteral("VIN_GROUP"), group);
            st.setParam(QStringLiteral("VIN_SHORTNAME"), shortName);
            st.setParam(QStringLiteral("VIN_FULLNAME"), fullName);
            st.execute();
        };
    };

    // Comparing with false is true only when the read succeeded and found no row. A failed read
    // gives an empty optional, which equals neither true nor false, so nothing is inserted on a
    // guess.
    if (exists(store::Call::FirstFillOwnOrganisation) == false)
        dm_.gateWrite(person(store::kMyOrg, QStringLiteral("Моя организация"),
                             QStringLiteral("Полное наименование моей организации")),
                      QStringLiteral("Не удалось внести запись \"Моя организация\""));
    if (exists(store::Call::FirstFillBuyers) == false)
        dm_.gateWrite(person(store::kBuyers, QStringLiteral("Частное лицо"), QString()),
                      QStringLiteral("Не удалось внести запись \"Покупатель: Частное лицо\""));
    const std::optional<bool> units = exists(store::Call::Units);
    if (units == false)
        return dm_.gateWrite(
            [](db::Statement &st) {
                st.setSql(store::callText(store::Call::EditUnits));
                st.setParam(QStringLiteral("VIN_ID"), -1);
                st.setParam(QStringLiteral("VIN_NAME"), QStringLiteral("шт."));
                st.setParam(QStringLiteral("VIN_ACTION"), 1);
                st.execute();
            },
            QStringLiteral("Не удалось внести запись \"Ед.изм.: шт.\""));
    // Units that exist already count as success; a failed read gives false.
    return units.has_value();
}

} // namespace velmar::warden
