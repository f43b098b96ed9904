/*
 * Shows the documents of a period in a grid, with a filter, printing, payments and a cash desk
 * panel. SetJournalParam is the centre: a new period or filter is put into a copy of FJournalParam
 * and passed to it, and it aligns the controls, keeps the settings and reads the list. The first
 * rows come at once and the rest in steps through steps_, so code that needs the full list calls
 * LoadRestOfJournal first. Database changes run inside gateWrite, and the handlers touch the shown
 * rows only after it succeeds. Period editing and the cash panel share one pair of buttons for
 * Enter and Esc.
 */
#include "client/journal/Journal.h"

#include "client/core/ChildTopBar.h"
#include "client/core/ClientSession.h"
#include "client/core/FunctionSet.h"
#include "client/core/ListSteps.h"
#include "client/core/Main.h"
#include "client/core/Pictures.h"
#include "client/core/Session.h"
#include "client/documents/DocumTypes.h"
#include "client/journal/JournalPictures.h"
#include "client/journal/JournalRules.h"
#include "client/journal/Payments.h"
#include "client/reports/Blanks.h"
#include "client/reports/ReportData.h"
#include "client/reports/ReportRunner.h"
#include "client/reports/Reports.h"
#include "store/shared/StoreCodes.h"
#include "store/shared/StoreTexts.h"
#include "widgets/DataGrid.h"
#include "widgets/DateEdit.h"
#include "widgets/Dialogs.h"
#include "widgets/ListModel.h"
#include "widgets/NumericEdit.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace velmar::client {

namespace {

using widgets::FieldType;

const QString kVID = QStringLiteral("VID");
const QString kVTYPE = QStringLiteral("VTYPE");
const QString kVSTATE = QStringLiteral("VSTATE");
const QString kVSUMM = QStringLiteral("VSUMM");
const QString kVRECEIVED = QStringLiteral("VRECEIVED");
const QString kVSETTLEMENT = QStringLiteral("VSETTLEMENT");

// Field positions of cdsJournal, for the calculated fields read on every paint.
enum JournalField { fVID, fVTYPE, fVSTATE, fVVIEW, fVDATE, fVTIME, fVPERSONID, fVPERSON, fVUSER, fVSUMM,
                    // The order has to match the setFields call in createGrid entry by entry. A
                    // field inserted in one place only would make the calculated fields read their
                    // neighbour's value without an error.
                    fVRECEIVED, fVCOMMENT, fVSETTLEMENT, fVSETTLEMENTVIEW };

// The grid's columns that carry hints of their own.
enum JournalColumn { cView = 0, cSettlementView = 1, cUser = 8 };

// Least widths of the period box at rest and while it is edited; fitInterval goes beyond them when
// the contents need more.
constexpr int kIntervalWidth = 230;
constexpr int kIntervalEditWidth = 285;

// A screen and more at once; then steps short enough to keep the window
// answering while a year of documents comes in.
constexpr int kJournalFirstRows = 200;
constexpr int kJournalStepRows = 2000;

const QString kMoneyMask = QStringLiteral("#,##0.00");

// What the desk keeps of a count's comment.
constexpr int kCashCommentLength = 80;

// Keeps a missing amount apart from a zero one, which the settlement picture is given to tell them
// apart. Places that just need a number turn the missing value into zero themselves.
std::optional<db::Money> moneyOrNull(const db::Value &v)
{
    if (v.isNull())
        return std::nullopt;
    return v.toMoney();
}

std::optional<int> intOrNull(const db::Value &v)
{
    if (v.isNull())
        return std::nullopt;
    return v.toInt();
}

db::Value settlementViewOf(const widgets::TListModel &m, int row)
{
    // Runs while the grid paints, so it reads by field position and not by name. The type, the sum
    // and the received amount all go into the choice; an empty result draws no picture and gives
    // no hint in rowHint.
    const std::optional<int> view =
        journal::settlementView(intOrNull(m.value(row, fVSETTLEMENT)), m.value(row, fVTYPE).toInt(),
                                moneyOrNull(m.value(row, fVSUMM)), moneyOrNull(m.value(row, fVRECEIVED)));
    return view ? db::Value(*view) : db::Value();
}

// The counted cash: the money field without a paste of its own, so Ctrl+V
// brings nothing in (over a whole selection it starts the field over, as any key).
class TCashActualEdit : public widgets::TNumericEdit {
public:
    explicit TCashActualEdit(QWidget *parent) : widgets::TNumericEdit(journal::moneyFieldFormat(), parent) {}

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Anything but V with Ctrl, a plain V included, goes on to the numeric field and follows
        // its rules.
        if (event->key() != Qt::Key_V || !event->modifiers().testFlag(Qt::ControlModifier)) {
            widgets::TNumericEdit::keyPressEvent(event);
            return;
        }
        // With the whole text selected, the field is reset to the format's zero text and the
        // cursor put in front, ready for typing. With a partial selection or none, the key changes
        // nothing.
        if (hasSelectedText() && selectedText() == text()) {
            setText(widgets::NumericRules(format()).zeroText());
            setCursorPosition(0);
        }
        // Accepting the key stops it here; an ignored key event would travel on to the parent
        // widget.
        event->accept();
    }
};

} // namespace

TfrmJournal::TfrmJournal(ClientSession &session, QWidget *mainWindow, QWidget *parent)
    : QWidget(parent), session_(session), mainWindow_(mainWindow),
      qryJournal(session.database(), session.trReading()), qryRead(session.database(), session.trReading()),
      sqlJournal(session.database(), session.trWriting())
{
    setObjectName(QStringLiteral("frmJournal"));
    // This caption also serves as a state: until SetJournalParam replaces it, FormActivate takes
    // the journal as not yet filled and does not read it.
    setWindowTitle(QString::fromUtf8(journal::kUnfilledCaption));
    setWindowIcon(icon(QStringLiteral("journal")));
    resize(900, 520);

    // createTopBar has to come first because it makes the window's layout, and the other three add
    // their widgets to that layout. The order of the calls is also the order of the parts from top
    // to bottom.
    createTopBar();
    createFilterPanel();
    createGrid();
    createCashPanel();

    const bool viewOthers = session_.DBParam.ViewOtherUser;
    cboMethod->addItems(journal::methodTexts(viewOthers));
    // No method selected is the sign of a fresh window: SetJournalParam then makes the first
    // selection itself.
    cboMethod->setCurrentIndex(-1);
    // The user column is the one the right is about.
    grdJournal->setColumnVisible(cUser, viewOthers);
    // The cash panel works on the user's own cash desk, so without a desk number there is no
    // button to open it.
    btnCashdesk->setVisible(session_.DBParam.CashdeskID > 0);
}

TfrmJournal::~TfrmJournal()
{
    cdsJournal->stopLoading(); // its query goes before the list does
}

TfrmPayments *TfrmJournal::paymentsDialog() const
{
    return payments_;
}

void TfrmJournal::createTopBar()
{
    auto *top = new TChildTopBar(this);
    top->setObjectName(QStringLiteral("pnTop"));
    QToolBar *bar = top->toolBar();

    gboInterval = new QGroupBox(this);
    gboInterval->setObjectName(QStringLiteral("gboInterval"));
    auto *interval = new QHBoxLayout(gboInterval);
    interval->setContentsMargins(4, 2, 4, 2);
    dtpStart = new widgets::TDateEdit(gboInterval);
    dtpStart->setObjectName(QStringLiteral("dtpStart"));
    dtpEnd = new widgets::TDateEdit(gboInterval);
    dtpEnd->setObjectName(QStringLiteral("dtpEnd"));
    // The way into editing the period in sight and on the Tab key, besides the double click.
    btnIntervalEdit = new QToolButton(gboInterval);
    btnIntervalEdit->setObjectName(QStringLiteral("btnIntervalEdit"));
    btnIntervalEdit->setFocusPolicy(Qt::StrongFocus);
    btnIntervalOK = new QPushButton(QStringLiteral("OK"), gboInterval);
    btnIntervalOK->setObjectName(QStringLiteral("btnIntervalOK"));
    btnIntervalCancel = new QPushButton(QStringLiteral("Отмена"), gboInterval);
    btnIntervalCancel->setObjectName(QStringLiteral("btnIntervalCancel"));
    interval->addWidget(new QLabel(QStringLiteral("c:"), gboInterval));
    interval->addWidget(dtpStart);
    interval->addWidget(new QLabel(QStringLiteral("по:"), gboInterval));
    interval->addWidget(dtpEnd);
    interval->addWidget(btnIntervalEdit);
    interval->addWidget(btnIntervalOK);
    interval->addWidget(btnIntervalCancel);
    // The dates are only shown at first. acIntervalEnableExecute unlocks them, and OK or Cancel
    // locks them again through acIntervalDisable.
    dtpStart->setEnabled(false);
    dtpEnd->setEnabled(false);
    btnIntervalOK->hide();
    btnIntervalCancel->hide();
    // eventFilter catches a double click on the box and starts editing the period, the same as the
    // button does.
    gboInterval->installEventFilter(this);
    bar->addWidget(gboInterval);

    auto makeAction = [this](const char *name, const QString &text) {
        auto *a = new QAction(text, this);
        a->setObjectName(QString::fromLatin1(name));
        addAction(a);
        return a;
    };
    acIntervalEnable = makeAction("acIntervalEnable", QStringLiteral("Изменить период"));
    // This action and the two filter actions have no text because they are triggered from code and
    // never put on a button or menu here.
    acIntervalDisable = makeAction("acIntervalDisable", QString());
    acIntervalOK = makeAction("acIntervalOK", QStringLiteral("OK"));
    acIntervalCancel = makeAction("acIntervalCancel", QStringLiteral("Отмена"));
    acFilterShow = makeAction("acFilterShow", QString());
    acFilterHide = makeAction("acFilterHide", QString());
    connect(acIntervalEnable, &QAction::triggered, this, &TfrmJournal::acIntervalEnableExecute);
    connect(acIntervalDisable, &QAction::triggered, this, &TfrmJournal::acIntervalDisableExecute);
    connect(acIntervalOK, &QAction::triggered, this, &TfrmJournal::acIntervalOKExecute);
    connect(acIntervalCancel, &QAction::triggered, this, &TfrmJournal::acIntervalCancelExecute);
    connect(acFilterShow, &QAction::triggered, this, &TfrmJournal::acFilterShowExecute);
    connect(acFilterHide, &QAction::triggered, this, &TfrmJournal::acFilterHideExecute);
    connect(btnIntervalOK, &QPushButton::clicked, acIntervalOK, &QAction::trigger);
    btnIntervalEdit->setText(acIntervalEnable->text());
    btnIntervalEdit->setToolTip(acIntervalEnable->text());
    connect(btnIntervalEdit, &QToolButton::clicked, acIntervalEnable, &QAction::trigger);
    // Called after the edit button has its text and OK and Cancel are hidden, so the width is
    // measured on what is really shown.
    fitInterval(kIntervalWidth);
    connect(btnIntervalCancel, &QPushButton::clicked, acIntervalCancel, &QAction::trigger);

    btnFilter = new QToolButton(this);
    btnFilter->setObjectName(QStringLiteral("btnFilter"));
    btnFilter->setCheckable(true);
    btnFilter->setToolTip(QStringLiteral("Настройки фильтрации"));
    btnFilter->setIcon(icon(QStringLiteral("filter")));
    // The toggled signal also fires when code changes the button. Places that only want the button
    // to match the panel therefore block its signals; otherwise the show or hide action would run
    // a second time.
    connect(btnFilter, &QToolButton::toggled, this, [this](bool down) {
        down ? acFilterShow->trigger() : acFilterHide->trigger();
    });
    bar->addWidget(btnFilter);

    btnCashdesk = new QToolButton(this);
    btnCashdesk->setObjectName(QStringLiteral("btnCashdesk"));
    btnCashdesk->setCheckable(true);
    btnCashdesk->setToolTip(QStringLiteral("Касса"));
    btnCashdesk->setIcon(icon(QStringLiteral("cashdesk")));
    // Connected to clicked, which setChecked does not emit. closeCashPanel therefore has to call
    // the handler itself after it releases the button.
    connect(btnCashdesk, &QToolButton::clicked, this, &TfrmJournal::btnCashdeskClick);
    bar->addWidget(btnCashdesk);

    gboPrint = new QGroupBox(this);
    gboPrint->setObjectName(QStringLiteral("gboPrint"));
    auto *print = new QHBoxLayout(gboPrint);
    print->setContentsMargins(4, 2, 4, 2);
    cboPrint = new QComboBox(gboPrint);
    cboPrint->setObjectName(QStringLiteral("cboPrint"));
    cboPrint->setMinimumContentsLength(20);
    print->addWidget(cboPrint);
    acPrintJournal = top->addCommand("acPrintJournal", QStringLiteral("Печать"), QStringLiteral("Печать"), "print",
                                     QKeySequence(Qt::CTRL | Qt::Key_P));
    connect(acPrintJournal, &QAction::triggered, this, &TfrmJournal::acPrintJournalExecute);
    auto *printButton = new QToolButton(gboPrint);
    printButton->setDefaultAction(acPrintJournal);
    print->addWidget(printButton);
    bar->addWidget(gboPrint);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(top);

    // Has to wait until the box exists, but not for the buttons to be chosen: the shortcuts look
    // up the current pair when a key is pressed.
    bindPanelKeys(gboInterval);
}

void TfrmJournal::bindPanelKeys(QWidget *panel)
{
    // Enter and Esc go to the default and cancel buttons of the panel being edited.
    auto click = [this](QPushButton *TfrmJournal::*button) {
        // Captures which member to read, not the button it holds now. SetDefaultButtons can thus
        // switch Enter and Esc between the period and the cash panel without new shortcuts. Before
        // its first call, or with a disabled button, the key does nothing.
        return [this, button] {
            if (QPushButton *b = this->*button; b && b->isEnabled())
                b->click();
        };
    };
    // The main Enter key and the one on the numeric pad are different keys in Qt, so each needs a
    // shortcut. The context limits them to the panel and its children, which leaves Enter in the
    // grid to the grid.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter})
        connect(new QShortcut(QKeySequence(key), panel, nullptr, nullptr, Qt::WidgetWithChildrenShortcut),
                &QShortcut::activated, this, click(&TfrmJournal::defaultButton_));
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), panel, nullptr, nullptr, Qt::WidgetWithChildrenShortcut),
            &QShortcut::activated, this, click(&TfrmJournal::cancelButton_));
}

void TfrmJournal::createFilterPanel()
{
    pnFilter = new QFrame(this);
    pnFilter->setObjectName(QStringLiteral("pnFilter"));
    auto *row = new QHBoxLayout(pnFilter);
    row->setContentsMargins(4, 2, 4, 2);
    row->addWidget(new QLabel(QStringLiteral("Фильтр:"), pnFilter));
    cboMethod = new QComboBox(pnFilter);
    cboMethod->setObjectName(QStringLiteral("cboMethod"));
    cboMethod->setPlaceholderText(QStringLiteral("     <Способ отбора>"));
    cboMethod->setMinimumContentsLength(22);
    row->addWidget(cboMethod);
    lblArrow = new QLabel(QStringLiteral("->"), pnFilter);
    row->addWidget(lblArrow);
    cboValue = new QComboBox(pnFilter);
    cboValue->setObjectName(QStringLiteral("cboValue"));
    cboValue->setPlaceholderText(QStringLiteral("          <Укажите значение>"));
    cboValue->setMinimumContentsLength(30);
    row->addWidget(cboValue);
    row->addStretch();
    lblArrow->hide();
    cboValue->hide();
    pnFilter->hide();
    // Only the user's choices count; the window's own selections call the handlers itself.
    connect(cboMethod, &QComboBox::activated, this, [this] { cboMethodChange(); });
    connect(cboValue, &QComboBox::activated, this, [this] {
        // While a fill routine rebuilds the items, a selection is no choice of the user and must
        // not start a new read of the journal.
        if (!filling_)
            cboValueChange();
    });
    layout()->addWidget(pnFilter);
}

void TfrmJournal::createGrid()
{
    cdsJournal = new widgets::TListModel(this);
    cdsJournal->setFields({
        {kVID, FieldType::Int64, {}},
        {kVTYPE, FieldType::Integer, {}},
        {kVSTATE, FieldType::Integer, {}},
        {QStringLiteral("VVIEW"), FieldType::Integer,
         [](const widgets::TListModel &m, int row) -> db::Value {
             // Worked out from the type and state whenever it is read, so a state changed in place
             // by acDocumDelExecute shows the new picture without a reread.
             return journal::documView(m.value(row, fVTYPE).toInt(), m.value(row, fVSTATE).toInt());
         }},
        {QStringLiteral("VDATE"), FieldType::Date, {}},
        {QStringLiteral("VTIME"), FieldType::Time, {}},
        {QStringLiteral("VPERSONID"), FieldType::Integer, {}},
        {QStringLiteral("VPERSON"), FieldType::Text, {}},
        {QStringLiteral("VUSER"), FieldType::Text, {}},
        {kVSUMM, FieldType::Money, {}},
        {kVRECEIVED, FieldType::Money, {}},
        {QStringLiteral("VCOMMENT"), FieldType::Text, {}},
        {kVSETTLEMENT, FieldType::Integer, {}},
        {QStringLiteral("VSETTLEMENTVIEW"), FieldType::Integer, settlementViewOf},
    });

    grdJournal = new widgets::TDataGrid(this);
    grdJournal->setObjectName(QStringLiteral("grdJournal"));
    grdJournal->setModel(cdsJournal);
    auto column = [](const char *field, const char *title, int width) {
        widgets::GridColumn c;
        c.field = QString::fromLatin1(field);
        c.title = QString::fromUtf8(title);
        c.width = width;
        return c;
    };
    widgets::GridColumn view = column("VVIEW", " ", 24);
    view.kind = widgets::GridColumn::Kind::Picture;
    view.pictures = journal::documViewPictures();
    view.titleHint = QStringLiteral("Тип документа");
    widgets::GridColumn settlement = column("VSETTLEMENTVIEW", " ", 24);
    settlement.kind = widgets::GridColumn::Kind::Picture;
    settlement.pictures = journal::settlementViewPictures();
    widgets::GridColumn id = column("VID", "НОМЕР", 70);
    id.alignment = Qt::AlignCenter;
    widgets::GridColumn person = column("VPERSON", "КОНТРАГЕНТ", 281);
    person.tooltips = true;
    widgets::GridColumn summ = column("VSUMM", "СУММА", 80);
    summ.format = kMoneyMask;
    // The footer total starts with this mask, but showJournalTotal takes it away for as long as
    // rows are still to come.
    summ.footerFormat = kMoneyMask;
    summ.alignment = Qt::AlignRight | Qt::AlignVCenter;
    widgets::GridColumn received = column("VRECEIVED", "ПОЛУЧЕНО", 80);
    received.format = kMoneyMask;
    received.alignment = Qt::AlignRight | Qt::AlignVCenter;
    widgets::GridColumn user = column("VUSER", "ПОЛЬЗОВ-ЛЬ", 100);
    user.tooltips = true;
    widgets::GridColumn comment = column("VCOMMENT", "КОММЕНТАРИЙ", 200);
    comment.tooltips = true;
    // JournalColumn holds positions in this list: the two pictures at 0 and 1 and the user at 8.
    // Moving a column without changing the enum would hide the wrong one or put a hint on the
    // wrong one.
    grdJournal->setColumns({view, settlement, id, person, column("VDATE", "ДАТА", 70), column("VTIME", "ВРЕМЯ", 60),
                            summ, received, user, comment});
    grdJournal->setReadOnly(true);
    grdJournal->setFindDialog(true);
    // 15464702 and 14742782 as Windows colours (0x00BBGGRR).
    grdJournal->setRowColors(windowsColor(15464702), windowsColor(14742782));
    // Tooltip events of a table view arrive at its viewport, not at the view, so that is where the
    // filter for the picture hints has to sit.
    grdJournal->view()->viewport()->installEventFilter(this);
    // Brings in the rows after the first block, 2000 at a time. It is given rereadOnRow as the way
    // to read the list anew while keeping the user's place.
    steps_ = new TListSteps(*cdsJournal, kJournalStepRows, [this] { rereadOnRow(); }, this);
    steps_->changed = [this] { showJournalTotal(); };
    // A search through the rows loaded so far could miss a document that is still to come, so the
    // rest is fetched first.
    grdJournal->beforeFind = [this] { LoadRestOfJournal(); };

    acDocumOpen = new QAction(QStringLiteral("Просмотр"), this);
    acDocumOpen->setObjectName(QStringLiteral("acDocumOpen"));
    acDocumDel = new QAction(QStringLiteral("Удалить"), this);
    acDocumDel->setObjectName(QStringLiteral("acDocumDel"));
    acDocumPayments = new QAction(QStringLiteral("Оплатить"), this);
    acDocumPayments->setObjectName(QStringLiteral("acDocumPayments"));
    connect(acDocumOpen, &QAction::triggered, this, &TfrmJournal::acDocumOpenExecute);
    connect(acDocumDel, &QAction::triggered, this, &TfrmJournal::acDocumDelExecute);
    connect(acDocumPayments, &QAction::triggered, this, &TfrmJournal::acDocumPaymentsExecute);
    connect(grdJournal, &widgets::TDataGrid::activated, this, [this] { acDocumOpen->trigger(); });

    pmJournal = new QMenu(this);
    pmJournal->setObjectName(QStringLiteral("pmJournal"));
    // The entries trigger the actions but are separate objects. Hiding an entry leaves its action
    // usable, which is why the handlers test the row and its state again.
    miPay = pmJournal->addAction(QStringLiteral("Оплатить"), acDocumPayments, &QAction::trigger);
    miOpen = pmJournal->addAction(QStringLiteral("Просмотр"), acDocumOpen, &QAction::trigger);
    miDel = pmJournal->addAction(QStringLiteral("Удалить"), acDocumDel, &QAction::trigger);
    connect(pmJournal, &QMenu::aboutToShow, this, &TfrmJournal::pmJournalPopup);
    grdJournal->setContextMenu(pmJournal);
    layout()->addWidget(grdJournal);
    // The grid is the part that takes the spare height; the panels above and below keep the height
    // they need.
    static_cast<QVBoxLayout *>(layout())->setStretchFactor(grdJournal, 1);
}

void TfrmJournal::createCashPanel()
{
    pnCashDesk = new QFrame(this);
    pnCashDesk->setObjectName(QStringLiteral("pnCashDesk"));
    // A child widget does not paint its own background by default, so without this the palette
    // colour would not appear.
    pnCashDesk->setAutoFillBackground(true);
    QPalette p = pnCashDesk->palette();
    p.setColor(QPalette::Window, QColor(0xC0, 0xDC, 0xC0)); // clMoneyGreen
    pnCashDesk->setPalette(p);
    auto *row = new QHBoxLayout(pnCashDesk);
    row->setContentsMargins(4, 2, 4, 2);

    acCashMove = new QAction(icon(QStringLiteral("cash_move")), QStringLiteral("Внести/изъять наличные"), this);
    acCashMove->setObjectName(QStringLiteral("acCashMove"));
    acCashValueOK = new QAction(QStringLiteral("Сохранить фактическое значение"), this);
    acCashValueOK->setObjectName(QStringLiteral("acCashValueOK"));
    acCashValueCancel = new QAction(QStringLiteral("Отмена"), this);
    acCashValueCancel->setObjectName(QStringLiteral("acCashValueCancel"));
    connect(acCashMove, &QAction::triggered, this, &TfrmJournal::acCashMoveExecute);
    connect(acCashValueOK, &QAction::triggered, this, &TfrmJournal::acCashValueOKExecute);
    connect(acCashValueCancel, &QAction::triggered, this, &TfrmJournal::acCashValueCancelExecute);

    btnCashMove = new QToolButton(pnCashDesk);
    btnCashMove->setDefaultAction(acCashMove);
    btnCashMove->setToolTip(QStringLiteral("Внести/изъять наличные"));
    row->addWidget(btnCashMove);
    row->addWidget(new QLabel(QStringLiteral("Подсчет:"), pnCashDesk));
    edCashCalc = new QLineEdit(QStringLiteral("0,00"), pnCashDesk);
    edCashCalc->setObjectName(QStringLiteral("edCashCalc"));
    edCashCalc->setReadOnly(true);
    edCashCalc->setAlignment(Qt::AlignRight);
    edCashCalc->setPlaceholderText(QStringLiteral("Рассчитанная сумма"));
    QPalette grey = edCashCalc->palette();
    grey.setColor(QPalette::Base, QColor(0xE0, 0xE0, 0xE0));
    edCashCalc->setPalette(grey);
    row->addWidget(edCashCalc);
    row->addWidget(new QLabel(QStringLiteral("Фактически:"), pnCashDesk));
    edCashActual = new TCashActualEdit(pnCashDesk);
    edCashActual->setObjectName(QStringLiteral("edCashActual"));
    edCashActual->setPlaceholderText(QStringLiteral("Укажите текущую фактическую сумму"));
    row->addWidget(edCashActual);
    edCashComment = new QLineEdit(pnCashDesk);
    edCashComment->setObjectName(QStringLiteral("edCashComment"));
    edCashComment->setPlaceholderText(QStringLiteral("Комментарий"));
    edCashComment->setMaxLength(kCashCommentLength);
    row->addWidget(edCashComment, 1);
    btnCashValueOK = new QPushButton(QStringLiteral("OK"), pnCashDesk);
    btnCashValueOK->setObjectName(QStringLiteral("btnCashValueOK"));
    btnCashValueOK->setToolTip(QStringLiteral("Сохранить фактическое значение"));
    btnCashValueCancel = new QPushButton(QStringLiteral("Отмена"), pnCashDesk);
    btnCashValueCancel->setObjectName(QStringLiteral("btnCashValueCancel"));
    btnCashValueCancel->setToolTip(QStringLiteral("Отмена"));
    connect(btnCashValueOK, &QPushButton::clicked, acCashValueOK, &QAction::trigger);
    connect(btnCashValueCancel, &QPushButton::clicked, acCashValueCancel, &QAction::trigger);
    row->addWidget(btnCashValueOK);
    row->addWidget(btnCashValueCancel);
    // Opened by the cash desk button alone, and filled from the database at each opening.
    pnCashDesk->hide();
    layout()->addWidget(pnCashDesk);

    bindPanelKeys(pnCashDesk);
}

ChildIdentity TfrmJournal::childIdentity() const
{
    ChildIdentity id;
    // The kind is all that is set. Unlike a document window, which is told from others by its
    // document number, a journal carries nothing more to compare.
    id.kind = ChildKind::Journal;
    return id;
}

// ---- parameters and reading ---------------------------------------------------------------

void TfrmJournal::SetJournalParam(TJournalParam Value)
{
    dtpStart->setDate(Value.StartDate);
    dtpEnd->setDate(Value.EndDate);
    // The requested method may not fit the user's right to see others' documents. The corrected
    // one is written back into Value, so the query, the caption and the kept settings all use it.
    Value.FilterMethod = std::int8_t(journal::correctedMethod(Value.FilterMethod, session_.DBParam.ViewOtherUser));
    const int method = Value.FilterMethod;
    // Selecting from code does not emit activated, so the handler is called by hand to fill the
    // value list. It leaves that list without a selection, and the value has to be set afterwards.
    auto selectMethod = [this](int m) {
        cboMethod->setCurrentIndex(m);
        cboMethodChange();
    };
    // The combos are set only where nothing is selected yet, as when the window opens. When the
    // call comes from cboValueChange the user's choice is already there, and selecting the method
    // again would refill the list and lose it.
    switch (method) {
    case journal::fmNone:
        if (cboMethod->currentIndex() < 0)
            selectMethod(journal::fmNone);
        break;
    case journal::fmSupplier:
    case journal::fmBuyer:
    case journal::fmUser:
        if (cboValue->currentIndex() < 0) {
            selectMethod(method);
            // The search uses qint64 because the fill routines store the numbers in that type. A
            // person or user no longer in the list gives -1, which leaves the value empty.
            cboValue->setCurrentIndex(cboValue->findData(qint64(Value.FilterValue)));
        }
        break;
    case journal::fmDocumType:
        if (cboValue->currentIndex() < 0) {
            selectMethod(method);
            if (!pnFilter->isVisibleTo(this))
                cboValue->setCurrentIndex(Value.FilterValue < cboValue->count() ? Value.FilterValue : -1);
        }
        break;
    case journal::fmPayState:
        if (cboValue->currentIndex() < 0) {
            selectMethod(method);
            // The filter value is a position in the fixed list here. A kept value past its end,
            // say 9 with five entries, selects nothing.
            cboValue->setCurrentIndex(Value.FilterValue < cboValue->count() ? Value.FilterValue : -1);
        }
        break;
    default:
        break;
    }
    fillPrintForms();
    // Must follow the selections above, since the caption takes the text of the chosen value.
    setWindowTitle(journal::journalCaption(method, cboValue->currentText()));
    // LoadJournal takes its period and filter from FJournalParam, so the new values have to be
    // stored before it is called.
    FJournalParam = Value;
    keepFilter();
    LoadJournal();
    if (method != journal::fmNone) {
        acFilterShow->trigger();
        // The panel is already shown at this point. Blocking the signals lets the button go down
        // without triggering the show action again.
        const QSignalBlocker block(btnFilter);
        btnFilter->setChecked(true);
    } else {
        acFilterHide->trigger();
    }
}

void TfrmJournal::fillPrintForms()
{
    cboPrint->clear();
    const QVector<TBlank> &blanks = Blanks();
    for (int i = 0; i < blanks.size(); ++i) {
        // The item carries the form's index in Blanks(), not its place in this combo, because
        // forms of other types are skipped. acPrintJournalExecute looks the form up by that index.
        if (blanks[i].BlankType == btJournal || blanks[i].BlankType == btJournalSale)
            cboPrint->addItem(QStringLiteral("   ") + blanks[i].BlankName, i);
    }
    // The last form is preselected. With no suitable form the count is 0, the index becomes -1,
    // and printing asks for a form.
    cboPrint->setCurrentIndex(cboPrint->count() - 1);
}

void TfrmJournal::acPrintJournalExecute()
{
    if (cboPrint->currentIndex() < 0) {
        cboPrint->setFocus();
        cboPrint->showPopup();
        ShowStatus(QStringLiteral("Укажите форму печати документа"), 0);
        return;
    }
    const TBlank blank = Blanks().value(cboPrint->currentData().toInt());
    const QString path = templatePath(blank.BlankFile);
    if (!templateFound(path))
        return;
    const TDBParam &p = session_.DBParam;
    if (blank.BlankType == btJournal) {
        // The report prints the rows held by the list, so the ones still to come must be read
        // first. If that fails nothing is printed, instead of a shortened journal.
        if (!LoadRestOfJournal())
            return;
        std::vector<ReportVar> vars{dateVar(QStringLiteral("StartDate"), dtpStart->date()),
                                    dateVar(QStringLiteral("EndDate"), dtpEnd->date())};
        if (grdJournal->columnOfField(kVSUMM) >= 0) {
            // Added up over the complete list; a document without a sum counts as zero. The total
            // in words goes out only if the grid has the sum column.
            db::Money total;
            for (int row = 0; row < cdsJournal->rowCount(); ++row)
                total += moneyOrNull(cdsJournal->value(row, kVSUMM)).value_or(db::Money());
            vars.push_back(textVar(QStringLiteral("SummStr"), SummInWords(-1, total)));
        }
        // The window's title already names the filter and its value, so it serves as the filter
        // line of the report. An unfiltered journal passes no such variable.
        if (FJournalParam.FilterMethod != journal::fmNone)
            vars.push_back(textVar(QStringLiteral("Filter"), windowTitle()));
        const ListModelDataset rows(*cdsJournal);
        ShowReport(ReportRun{path, {{QStringLiteral("frxDBJournal"), &rows}}, vars, {}, true}, this);
    } else if (blank.BlankType == btJournalSale) {
        if (p.CashdeskID <= 0) {
            widgets::dialogs().messageBox(QStringLiteral("Подготовка отчёта"),
                                          QStringLiteral("Данный отчёт доступен только при наличии кассы!"),
                                          widgets::Icon::Error, {widgets::Button::Ok});
            return;
        }
        // Uses the same right as the parameters below, so the heading fits the data: with the
        // right to see others the report is headed by the cash desk and asks with user 0, without
        // it by the user and asks with that user's number.
        const QString comment = p.ViewOtherUser
                                    ? QStringLiteral("Касса %1 %2").arg(p.CashdeskID).arg(p.CashdeskName)
                                    : QStringLiteral("Пользователь %1 %2").arg(p.UserID).arg(p.UserLogin);
        RunSnapshotReport(
            session_, mainWindow_, store::Call::JournalSale, blank.BlankFile,
            [&p](db::Query &q) {
                q.setParam(QStringLiteral("VIN_USER"), p.ViewOtherUser ? 0 : int(p.UserID));
                q.setParam(QStringLiteral("VIN_CASHDESK"), int(p.CashdeskID));
            },
            {textVar(QStringLiteral("Comment"), comment)});
    } else {
        widgets::dialogs().messageBox(QStringLiteral("Установка типов"),
                                      QStringLiteral("Указанный тип печатной формы не зарегистрирован!"),
                                      widgets::Icon::Error, {widgets::Button::Ok});
    }
}

bool TfrmJournal::LoadJournal()
{
    return steps_->read([this] {
        // The list may still be taking rows from this query, so loading has to stop before the
        // query is closed and given new parameters.
        cdsJournal->stopLoading();
        qryJournal.close();
        qryJournal.setSql(store::callText(store::Call::Titles));
        qryJournal.setParam(QStringLiteral("VIN_SHOWDEL"), int(AppParam.ShowDelDocum));
        qryJournal.setParam(QStringLiteral("VIN_STARTDATE"), FJournalParam.StartDate);
        qryJournal.setParam(QStringLiteral("VIN_ENDDATE"), FJournalParam.EndDate);
        qryJournal.setParam(QStringLiteral("VIN_METHOD"), int(FJournalParam.FilterMethod));
        qryJournal.setParam(QStringLiteral("VIN_VALUE"), FJournalParam.FilterValue);
        qryJournal.setParam(QStringLiteral("VIN_USERID"), session_.DBParam.UserID);
        // Takes the first 200 rows and leaves the query open, as the later steps read on from it.
        // It must not be used for anything else meanwhile; other reads go through qryRead.
        cdsJournal->loadFirst(qryJournal, kJournalFirstRows);
    });
}

bool TfrmJournal::LoadRestOfJournal()
{
    return steps_->loadRest();
}

bool TfrmJournal::journalLoading() const
{
    return steps_->incomplete();
}

void TfrmJournal::rereadOnRow()
{
    // The place is remembered by document number, because a row number may mean another document
    // after the new read. If the document is gone, or nothing was selected, the first row is
    // taken; an empty list is left without a selection.
    const int row = currentRow();
    const db::Value id = row >= 0 ? cdsJournal->value(row, kVID) : db::Value();
    if (!LoadJournal())
        return;
    const int at = id.isNull() ? -1 : steps_->find(kVID, id);
    if (at >= 0)
        grdJournal->setCurrentRow(at);
    else if (cdsJournal->rowCount() > 0)
        grdJournal->setCurrentRow(0);
}

void TfrmJournal::showJournalTotal()
{
    const int c = grdJournal->columnOfField(kVSUMM);
    if (c < 0)
        return;
    // A sum of the rows read so far would pass for the period's total.
    widgets::GridColumn &column = grdJournal->column(c);
    // While rows are missing the footer shows an ellipsis. This runs again through the changed
    // callback of steps_, so the real total appears once the list is complete.
    const bool partial = steps_->incomplete();
    column.footerFormat = partial ? QString() : kMoneyMask;
    column.footerText = partial ? QStringLiteral("…") : QString();
    grdJournal->update();
}

void TfrmJournal::FillPersonValues(int group)
{
    // Set before the items are touched and cleared after the gate returns, whatever its result, so
    // a failed read does not leave the value combo deaf.
    filling_ = true;
    gateRead([&] {
        qryRead.close();
        qryRead.setSql(store::callText(store::Call::Persons));
        qryRead.setParam(QStringLiteral("VIN_SHOWDELETED"), int(AppParam.ShowDelPerson));
        qryRead.setParam(QStringLiteral("VIN_GROUP"), group);
        // All rows are fetched before the query is closed, because qryRead is shared with the user
        // list and the cash desk.
        const db::ResultSet rows = qryRead.fetchAll();
        qryRead.close();
        const int id = rows.column(QStringLiteral("VID"));
        const int name = rows.column(QStringLiteral("VSHORTNAME"));
        cboValue->clear();
        for (const auto &row : rows.rows)
            cboValue->addItem(row.at(std::size_t(name)).toString(), qint64(row.at(std::size_t(id)).toInt()));
        // Adding the first item to an empty combo can select it. Clearing that leaves the value
        // open for the user or for SetJournalParam.
        cboValue->setCurrentIndex(-1);
    });
    filling_ = false;
}

void TfrmJournal::FillUserValues()
{
    filling_ = true;
    gateRead([&] {
        qryRead.close();
        qryRead.setSql(store::callText(store::Call::JournalUsers));
        const db::ResultSet rows = qryRead.fetchAll();
        qryRead.close();
        cboValue->clear();
        // Number 0 stands for all users and goes into the query as the filter value like any other
        // number.
        cboValue->addItem(QStringLiteral("все пользователи"), qint64(0));
        // Columns are read by position: the number first, then the four texts that userItemText
        // joins into the item. The order of the columns in the query text matters here.
        for (const auto &row : rows.rows)
            cboValue->addItem(journal::userItemText(row.at(1).toString(), row.at(2).toString(), row.at(3).toString(),
                                                    row.at(4).toString()),
                              qint64(row.at(0).toInt()));
        cboValue->setCurrentIndex(-1);
    });
    filling_ = false;
}

// ---- filter panel ----------------------------------------------------------------------------

void TfrmJournal::cboMethodChange()
{
    const int method = cboMethod->currentIndex();
    const bool withValue = method > journal::fmNone;
    lblArrow->setVisible(withValue);
    cboValue->setVisible(withValue);
    switch (method) {
    case journal::fmNone:
        // With the panel open this is the user taking the filter off, so the journal is read again
        // without it. With the panel hidden the call comes from SetJournalParam, which does the
        // reading itself; reading here too would do it twice.
        if (pnFilter->isVisibleTo(this)) {
            TJournalParam p = FJournalParam;
            p.FilterMethod = journal::fmNone;
            SetJournalParam(p);
            acFilterHide->trigger();
        }
        keepFilter();
        return;
    case journal::fmSupplier:
        FillPersonValues(store::kSuppliers);
        break;
    case journal::fmBuyer:
        FillPersonValues(store::kBuyers);
        break;
    case journal::fmDocumType:
    case journal::fmPayState: {
        const QSignalBlocker block(cboValue);
        cboValue->clear();
        cboValue->addItems(method == journal::fmDocumType ? journal::documTypeValues() : journal::payStateValues());
        cboValue->setCurrentIndex(-1);
        break;
    }
    case journal::fmUser:
        FillUserValues();
        break;
    default:
        // Reached with no method selected, and nothing is kept then.
        return;
    }
    keepFilter();
    // Moves on to the value only if the user is in the method combo. A selection made by the
    // window itself must not open a popup. The journal keeps its old filter until a value is
    // chosen.
    if (cboMethod->hasFocus()) {
        cboValue->setFocus();
        cboValue->showPopup();
    }
}

void TfrmJournal::cboValueChange()
{
    const int method = cboMethod->currentIndex();
    if (method <= journal::fmNone || cboValue->currentIndex() < 0)
        return;
    TJournalParam p = FJournalParam;
    p.FilterMethod = std::int8_t(method);
    // Persons and users are passed by the number stored with the item, document types and pay
    // states by their place in the list. SetJournalParam restores the value by the same split.
    const bool byId = method == journal::fmSupplier || method == journal::fmBuyer || method == journal::fmUser;
    p.FilterValue = byId ? std::int32_t(cboValue->currentData().toLongLong()) : cboValue->currentIndex();
    SetJournalParam(p);
}

void TfrmJournal::acFilterShowExecute()
{
    pnFilter->show();
    cboMethod->setFocus();
}

void TfrmJournal::acFilterHideExecute()
{
    pnFilter->hide();
    {
        // The action may have been started by code with the button still down. Releasing it
        // unblocked would trigger this same action once more.
        const QSignalBlocker block(btnFilter);
        btnFilter->setChecked(false);
    }
    grdJournal->setFocus();
}

// ---- period ------------------------------------------------------------------------------------

void TfrmJournal::SetDefaultButtons(QPushButton *okButton, QPushButton *cancelButton)
{
    // Both OK buttons are cleared first, so at most one of them is the default after a switch. The
    // stored pair is what the panel shortcuts click.
    for (QPushButton *b : {btnIntervalOK, btnCashValueOK})
        b->setDefault(false);
    okButton->setDefault(true);
    defaultButton_ = okButton;
    cancelButton_ = cancelButton;
}

void TfrmJournal::fitInterval(int least)
{
    // The designed width, or more when the dates and buttons need it in this font.
    gboInterval->layout()->activate();
    // If the box needs 260 pixels and least is 230, it gets 260. The layout is activated
    // beforehand so that buttons just shown or hidden are already counted.
    gboInterval->setFixedWidth(std::max(least, gboInterval->layout()->totalSizeHint().width()));
}

void TfrmJournal::acIntervalEnableExecute()
{
    dtpStart->setEnabled(true);
    dtpEnd->setEnabled(true);
    SetDefaultButtons(btnIntervalOK, btnIntervalCancel);
    btnIntervalEdit->hide();
    btnIntervalOK->show();
    btnIntervalCancel->show();
    fitInterval(kIntervalEditWidth);
    // While the period is edited the grid and the filter are locked, so no other change can reread
    // the journal and reset the typed dates. Both ways out have to unlock them: the grid in
    // acIntervalDisableExecute, the filter in the OK and Cancel handlers.
    grdJournal->setEnabled(false);
    pnFilter->setEnabled(false);
    dtpStart->setFocus();
}

void TfrmJournal::acIntervalOKExecute()
{
    TJournalParam p = FJournalParam;
    p.StartDate = dtpStart->date();
    p.EndDate = dtpEnd->date();
    SetJournalParam(p);
    // Comes after the reading, which may try to focus the grid while it is still disabled. This
    // step enables it and then gives it the focus.
    acIntervalDisable->trigger();
    pnFilter->setEnabled(true);
}

void TfrmJournal::acIntervalCancelExecute()
{
    // FJournalParam still holds the period last read, since the typed dates go into it only on OK.
    // Putting it back needs no reading.
    dtpStart->setDate(FJournalParam.StartDate);
    dtpEnd->setDate(FJournalParam.EndDate);
    acIntervalDisable->trigger();
    pnFilter->setEnabled(true);
}

void TfrmJournal::acIntervalDisableExecute()
{
    dtpStart->setEnabled(false);
    dtpEnd->setEnabled(false);
    btnIntervalOK->hide();
    btnIntervalCancel->hide();
    btnIntervalEdit->show();
    fitInterval(kIntervalWidth);
    grdJournal->setEnabled(true);
    grdJournal->setFocus();
}

// ---- rows ----------------------------------------------------------------------------------

int TfrmJournal::currentRow() const
{
    // Gives -1 for an empty list whatever the grid reports, so the callers need a single test
    // before they read a row.
    return cdsJournal->rowCount() > 0 ? grdJournal->currentRow() : -1;
}

void TfrmJournal::pmJournalPopup()
{
    const int row = currentRow();
    if (row < 0) {
        miPay->setVisible(false);
        miDel->setVisible(false);
        return;
    }
    const int state = cdsJournal->value(row, kVSTATE).toInt();
    miPay->setVisible(
        journal::canPay(state, intOrNull(cdsJournal->value(row, kVSETTLEMENT)), session_.DBParam.PayNoncash));
    miOpen->setVisible(true);
    // An executed document can be neither deleted nor restored. For the others one entry serves
    // both ways, and its text says which one applies to this row.
    miDel->setVisible(state != store::kStateExecuted);
    miDel->setText(state == store::kStateDeleted ? QStringLiteral("Восстановить") : QStringLiteral("Удалить"));
}

void TfrmJournal::acDocumOpenExecute()
{
    const int row = currentRow();
    if (row < 0)
        return;
    const std::int64_t id = cdsJournal->value(row, kVID).toInt64();
    auto *main = qobject_cast<TfrmMain *>(mainWindow_.data());
    if (!main)
        return;
    // A document that is already open is brought to the front, so that it is not edited in two
    // windows. Windows are matched by kind and document number; children that are no TChildWindow
    // are passed over.
    for (QWidget *w : main->childWindows()) {
        const auto *child = dynamic_cast<const TChildWindow *>(w);
        if (!child)
            continue;
        const ChildIdentity open = child->childIdentity();
        if (open.kind == ChildKind::Document && open.documID == id) {
            if (auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget())) {
                if (sub->isMinimized())
                    sub->showNormal();
                main->mdiArea()->setActiveSubWindow(sub);
                sub->raise();
            }
            return;
        }
    }
    ChildRequest request;
    request.kind = ChildKind::Document;
    TDocumParam &p = request.documParam;
    // The new window gets its parameters from the journal's row, with the stored codes turned into
    // the types it works with. A missing person becomes 0 and a missing settlement kNoSettlement.
    p.DocumType = CodeToDocumType(cdsJournal->value(row, kVTYPE).toInt());
    p.DocumID = id;
    p.DocumState = CodeToDocumState(cdsJournal->value(row, kVSTATE).toInt());
    p.PersonID = cdsJournal->value(row, QStringLiteral("VPERSONID")).isNull()
                     ? 0
                     : cdsJournal->value(row, QStringLiteral("VPERSONID")).toInt();
    p.DocumDate = cdsJournal->value(row, QStringLiteral("VDATE")).toDate();
    p.DocumComment = cdsJournal->value(row, QStringLiteral("VCOMMENT")).toString();
    p.SettlementType = std::int8_t(intOrNull(cdsJournal->value(row, kVSETTLEMENT)).value_or(store::kNoSettlement));
    // No window may come back, and then there is nothing to add.
    if (QWidget *w = ChildRegistry::instance().createWindow(request, session_, main))
        main->addChild(w, false);
}

bool TfrmJournal::ChangeDocumState(int state, std::int64_t documId)
{
    // Returns whether the change went through. The callers alter the row only on true, so the list
    // does not show a state the database has not taken.
    return gateWrite([&] {
        sqlJournal.setSql(store::callText(store::Call::ChangeState));
        sqlJournal.setParam(QStringLiteral("VIN_ACT"), 3);
        sqlJournal.setParam(QStringLiteral("VIN_ID"), qint64(documId));
        sqlJournal.setParam(QStringLiteral("VIN_DATE"), QDate::currentDate());
        sqlJournal.setParam(QStringLiteral("VIN_PERSON"), 0);
        sqlJournal.setParam(QStringLiteral("VIN_COMMENT"), QString());
        sqlJournal.setParam(QStringLiteral("VIN_STATE"), state);
        sqlJournal.execute();
        sqlJournal.close();
    });
}

void TfrmJournal::acDocumDelExecute()
{
    const int row = currentRow();
    if (row < 0)
        return;
    const std::int64_t id = cdsJournal->value(row, kVID).toInt64();
    // A saved document becomes deleted after a question, a deleted one becomes saved again without
    // one, and an executed one is refused with a message. A state outside these does nothing.
    switch (cdsJournal->value(row, kVSTATE).toInt()) {
    case store::kStateSaved:
        if (!widgets::dialogs().question(QStringLiteral("Удалить документ"),
                                         QStringLiteral("Вы действительно хотите удалить этот документ?")))
            return;
        if (!ChangeDocumState(store::kStateDeleted, id))
            return;
        // A list that hides deleted documents loses the row; one that shows them marks it.
        if (AppParam.ShowDelDocum)
            cdsJournal->setValue(row, kVSTATE, store::kStateDeleted);
        else
            cdsJournal->remove(row);
        ShowStatus(QStringLiteral("Документ успешно удалён!"), 0);
        break;
    case store::kStateDeleted:
        if (!ChangeDocumState(store::kStateSaved, id))
            return;
        // The row is changed in place, so the list keeps its position and needs no reading.
        cdsJournal->setValue(row, kVSTATE, store::kStateSaved);
        ShowStatus(QStringLiteral("Документ успешно восстановлен!"), 0);
        break;
    case store::kStateExecuted:
        ShowStatus(QStringLiteral("Оформленный документ нельзя удалить!"), 128);
        break;
    default:
        break;
    }
}

void TfrmJournal::acDocumPaymentsExecute()
{
    const int row = currentRow();
    if (row < 0)
        return;
    const std::optional<int> settlement = intOrNull(cdsJournal->value(row, kVSETTLEMENT));
    // The menu offers it only where a later payment belongs; the action keeps to the same rule.
    if (!journal::canPay(cdsJournal->value(row, kVSTATE).toInt(), settlement, session_.DBParam.PayNoncash))
        return;
    const std::int64_t id = cdsJournal->value(row, kVID).toInt64();
    auto *dialog = new TfrmPayments(session_, this);
    payments_ = dialog;
    const int type = cdsJournal->value(row, kVTYPE).toInt();
    dialog->SetDocumID(id);
    dialog->SetDocumType(type);
    // A document without a sum or a received amount is handed to the dialog as zero.
    dialog->SetDocumSumm(moneyOrNull(cdsJournal->value(row, kVSUMM)).value_or(db::Money()));
    // Only payments the document's own way are offered.
    if (journal::moneyDirection(type) > 0)
        dialog->acDecPayment->setVisible(false);
    else
        dialog->acIncPayment->setVisible(false);
    // Depends on how the document is settled and on the user's right to give non-cash money. The
    // result has one entry for each of the three payment types the dialog knows.
    const auto offered = journal::offeredPaymentTypes(settlement, session_.DBParam.GiveNonCash);
    for (int i = 0; i < 3; ++i)
        dialog->SetPaymentType(i, offered[std::size_t(i)]);
    dialog->SetDocumReceived(moneyOrNull(cdsJournal->value(row, kVRECEIVED)).value_or(db::Money()));
    dialog->exec();
    // The dialog's list is what the database now holds for the document: the
    // row takes its received amount in place instead of the journal being read again.
    if (payments_ && payments_->changed()) {
        // The row is searched again by number: exec runs its own event loop, in which further rows
        // may arrive or the list may be read anew, so the old row number cannot be relied on.
        const int at = steps_->find(kVID, qint64(id));
        if (at >= 0) {
            const std::optional<db::Money> received = payments_->receivedAmount();
            cdsJournal->setValue(at, kVRECEIVED, received ? db::Value(*received) : db::Value());
        }
    }
    // Closing does not free the dialog, since it belongs to this window. Left alone, one would
    // pile up for every payment until the journal closes. Its results have to be read before this
    // line.
    delete payments_.data();
    closeCashPanel();
}

// ---- activation and closing -------------------------------------------------------------

void TfrmJournal::FormActivate()
{
    // Rereads on coming back, but not before the first fill, without a connection or with an empty
    // list.
    if (windowTitle() != QString::fromUtf8(journal::kUnfilledCaption) && session_.database().connected() &&
        cdsJournal->rowCount() > 0) {
        const int row = grdJournal->currentRow();
        SetJournalParam(FJournalParam);
        // A fresh read starts with 200 rows. To return to row 350 the list must first hold 351, so
        // the steps are run that far; if the journal has become shorter, the old row is not
        // selected.
        if (row >= 0 && steps_->loadUntil(row + 1) && row < cdsJournal->rowCount())
            grdJournal->setCurrentRow(row);
    }
    closeCashPanel();
}

void TfrmJournal::closeCashPanel()
{
    btnCashdesk->setChecked(false);
    btnCashdeskClick();
}

void TfrmJournal::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A window can be shown many times, but the signal must be connected once, or each activation
    // would read the journal several times. It is done here because the MDI parent is not yet
    // there in the constructor.
    if (connectedMdi_)
        return;
    auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget());
    if (!sub || !sub->mdiArea())
        return;
    connectedMdi_ = true;
    // The journal is read when it opens; later activations (coming back from
    // another window) read it again.
    connect(sub->mdiArea(), &QMdiArea::subWindowActivated, this, [this, sub](QMdiSubWindow *active) {
        // No active window is not a change to another one. lastActive_ keeps its value, so
        // activating the journal directly afterwards causes no reread.
        if (!active)
            return;
        if (active == sub && lastActive_ != sub)
            FormActivate();
        lastActive_ = active;
    });
    // Starts from the window active now, so the journal's own opening is not taken for a return
    // from elsewhere when it is already the active one.
    lastActive_ = sub->mdiArea()->activeSubWindow();
}

void TfrmJournal::FormClose()
{
    keepFilter();
}

// The settings follow the filter as it is chosen, not only when the window
// closes: the program may end with the journal open, and then no closing step
// of the journal runs before the settings are written.
void TfrmJournal::keepFilter()
{
    const int method = cboMethod->currentIndex();
    AppParam.JrnlFilterMethod = std::int8_t(method);
    switch (method) {
    case journal::fmNone:
        AppParam.JrnlFilterValue = 0;
        break;
    case journal::fmSupplier:
    case journal::fmBuyer:
    case journal::fmUser:
        // With an empty selection the earlier number is kept, because the list is without a
        // selection right after each fill. Overwriting it then would lose the value before it
        // could be chosen again.
        if (cboValue->currentIndex() >= 0)
            AppParam.JrnlFilterValue = std::int32_t(cboValue->currentData().toLongLong());
        break;
    case journal::fmDocumType:
    case journal::fmPayState:
        // These methods keep the position in the list, matching the way SetJournalParam reads it
        // back.
        AppParam.JrnlFilterValue = cboValue->currentIndex();
        break;
    default:
        break;
    }
}

void TfrmJournal::closeEvent(QCloseEvent *event)
{
    FormClose();
    QWidget::closeEvent(event);
}

// ---- hints ------------------------------------------------------------------------------

bool TfrmJournal::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == gboInterval && event->type() == QEvent::MouseButtonDblClick) {
        acIntervalEnable->trigger();
        // The double click is consumed and the box does not handle it further.
        return true;
    }
    // The filter is put on the period box before the grid is created, so the grid is tested before
    // its viewport is asked for.
    if (grdJournal && watched == grdJournal->view()->viewport() && event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = grdJournal->view()->indexAt(help->pos());
        if (index.isValid()) {
            const std::optional<QString> hint = rowHint(index.row(), index.column());
            // Without a hint for the cell the event goes on, which leaves the other columns to the
            // tooltips of the grid itself.
            if (hint) {
                QToolTip::showText(help->globalPos(), *hint, grdJournal->view()->viewport());
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

std::optional<QString> TfrmJournal::rowHint(int row, int column) const
{
    if (row < 0 || row >= cdsJournal->rowCount())
        return std::nullopt;
    if (column == cView)
        return journal::documHint(cdsJournal->value(row, kVTYPE).toInt(), cdsJournal->value(row, kVSTATE).toInt());
    if (column == cSettlementView) {
        // An empty settlement picture has no meaning to explain, so that cell gets no hint.
        const db::Value view = cdsJournal->value(row, fVSETTLEMENTVIEW);
        if (!view.isNull())
            return journal::settlementHint(view.toInt());
    }
    return std::nullopt;
}

// ---- cash desk ------------------------------------------------------------------------------

bool TfrmJournal::ReadCashdesk(db::Money &calc, db::Money &actual, QString &comment)
{
    return gateRead([&] {
        qryRead.close();
        qryRead.setSql(store::callText(store::Call::CashGet));
        qryRead.setParam(QStringLiteral("VIN_CASHDESK"), session_.DBParam.CashdeskID);
        qryRead.open();
        // The results are reset before the row is read, so a desk with no record yet gives zeros
        // and an empty comment, not what the caller's variables held.
        calc = db::Money();
        actual = db::Money();
        comment.clear();
        if (!qryRead.eof()) {
            calc = moneyOrNull(qryRead.value(QStringLiteral("VCALC"))).value_or(db::Money());
            actual = moneyOrNull(qryRead.value(QStringLiteral("VACTUAL"))).value_or(db::Money());
            comment = qryRead.value(QStringLiteral("VCOMMENT")).toString();
        }
        qryRead.close();
    });
}

void TfrmJournal::btnCashdeskClick()
{
    pnCashDesk->setVisible(btnCashdesk->isChecked());
    // Closing the panel ends here; the desk is read only on opening, and therefore shows current
    // figures each time.
    if (!pnCashDesk->isVisibleTo(this))
        return;
    db::Money calc;
    db::Money actual;
    QString comment;
    if (!ReadCashdesk(calc, actual, comment))
        return;
    edCashCalc->setText(journal::fixedMoney(calc));
    edCashActual->setText(journal::fixedMoney(actual));
    edCashComment->setText(comment);
    edCashActual->setFocus();
    // The counted sum is selected whole, so typing replaces it at once.
    edCashActual->selectAll();
    // From here on Enter saves the count and Esc drops it, until period editing takes the keys
    // over.
    SetDefaultButtons(btnCashValueOK, btnCashValueCancel);
}

void TfrmJournal::acCashValueOKExecute()
{
    const bool saved = gateWrite([&] {
        sqlJournal.setSql(store::callText(store::Call::CashEdit));
        sqlJournal.setParam(QStringLiteral("VIN_CASHDESK"), session_.DBParam.CashdeskID);
        // Text that cannot be read as money is stored as zero.
        sqlJournal.setParam(QStringLiteral("VIN_ACTUAL"), db::Money::parse(edCashActual->text()).value_or(db::Money()));
        sqlJournal.setParam(QStringLiteral("VIN_COMMENT"), edCashComment->text());
        sqlJournal.setParam(QStringLiteral("VIN_USER"), session_.DBParam.UserID);
        sqlJournal.execute();
        sqlJournal.close();
    });
    // After a failed write the panel stays open with the typed sum and comment, so they can be
    // sent again.
    if (!saved)
        return;
    closeCashPanel();
    ShowStatus(QStringLiteral("Фактическое значение сохранено..."), 0);
}

void TfrmJournal::acCashValueCancelExecute()
{
    // Nothing is written; the typed values are replaced by the stored ones at the next opening.
    closeCashPanel();
}

void TfrmJournal::acCashMoveExecute()
{
    auto *dialog = new TfrmPayments(session_, this);
    payments_ = dialog;
    // Document number 0 and zero sums make the dialog serve a cash movement of the desk instead of
    // a payment for a document. Cash is the one payment type switched on, and the date cannot be
    // changed.
    dialog->SetDocumID(0);
    dialog->SetDocumSumm(db::Money());
    dialog->SetPaymentType(store::kPayCash, 1);
    dialog->SetPaymentType(store::kPayCard, 0);
    dialog->SetPaymentType(store::kPayTransfer, 0);
    dialog->SetCashdeskID(session_.DBParam.CashdeskID);
    dialog->SetCashdeskName(session_.DBParam.CashdeskName);
    dialog->SetDocumReceived(db::Money());
    dialog->dtpDate->setEnabled(false);
    dialog->exec();
    delete payments_.data();
    // Cash movements change no row of the journal: only the panel closes, so
    // its next opening reads the new computed cash.
    closeCashPanel();
}

void registerJournalWindow()
{
    ChildRegistry::instance().registerWindow(
        ChildKind::Journal, [](const ChildRequest &request, ClientSession &session, QWidget *main) -> QWidget * {
            // The window is created without a parent; the caller places it among the child
            // windows. It is filled here, before it is first shown, so the activation handler is
            // not yet connected and the journal is read once.
            auto *w = new TfrmJournal(session, main);
            w->SetJournalParam(request.journalParam);
            return w;
        });
}

} // namespace velmar::client
