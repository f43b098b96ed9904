/*
 * Builds the dialog that collects a report's parameters and checks the goods code before it
 * closes. The constructor puts four pages in one stack, and showPage picks the one in sight. On
 * the movement page a text goes from the find box through the caller's findGoods, and through a
 * choice when several items match, to takeGoods, which fills the code field and its label. An
 * empty find box means that nothing is left to look for, and btnOKClick relies on this. The caller
 * sets findGoods before the dialog runs and reads the input from the public widgets afterwards.
 */
#include "client/reports/ReportSettings.h"

#include "client/core/FunctionSet.h"
#include "widgets/DateEdit.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTableWidget>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace velmar::client {

namespace {

QDateEdit *dateEdit(const char *name, QWidget *parent)
{
    auto *e = new widgets::TDateEdit(QDate::currentDate(), parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

// "c:" start "по:" end, as every period of the dialog reads.
QHBoxLayout *period(QDateEdit *start, QDateEdit *end)
{
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("c:")));
    row->addWidget(start);
    row->addWidget(new QLabel(QStringLiteral("по:")));
    row->addWidget(end);
    row->addStretch();
    return row;
}

// The validator lets through the empty text and up to ten digits, the length of 2147483647. It
// limits only the length, so 9999999999 can still be typed; goodsCodeOf decides whether the number
// fits an int.
QLineEdit *goodsCode(const char *name, const QString &prompt, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setMaxLength(10);
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,10}")), e));
    e->setPlaceholderText(prompt);
    return e;
}

// Made without a parent, since addWidget at the end of the constructor hands the page to pcPages.
QWidget *page(const char *name)
{
    auto *w = new QWidget;
    w->setObjectName(QLatin1String(name));
    return w;
}

} // namespace

TfrmReportSettings::TfrmReportSettings(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmReportSettings"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // 16708843 is a Windows colour: blue in the high byte.
    setStyleSheet(QStringLiteral("QDialog, QStackedWidget, QStackedWidget > QWidget { background: %1; }")
                      .arg(windowsColor(16708843).name()));

    pcPages = new QStackedWidget(this);
    pcPages->setObjectName(QStringLiteral("pcPages"));

    tsSale = page("tsSale");
    dtpSaleStartDate = dateEdit("dtpSaleStartDate", tsSale);
    dtpSaleEndDate = dateEdit("dtpSaleEndDate", tsSale);
    gboSaleGoodsType = new QGroupBox(tsSale);
    gboSaleGoodsType->setObjectName(QStringLiteral("gboSaleGoodsType"));
    rbGoods = new QRadioButton(QStringLiteral("Товар"), gboSaleGoodsType);
    rbGoods->setObjectName(QStringLiteral("rbGoods"));
    rbServices = new QRadioButton(QStringLiteral("Услуги"), gboSaleGoodsType);
    rbServices->setObjectName(QStringLiteral("rbServices"));
    rbGoods->setChecked(true);
    auto *types = new QHBoxLayout(gboSaleGoodsType);
    types->addWidget(rbGoods);
    types->addWidget(rbServices);
    edSaleGoodsID = goodsCode("edSaleGoodsID", QStringLiteral("Код товара (не обязательно)"), tsSale);
    cboSaleUsers = new QComboBox(tsSale);
    cboSaleUsers->setObjectName(QStringLiteral("cboSaleUsers"));
    cboSaleUsers->setEditable(false);
    cboSaleUsers->setPlaceholderText(QStringLiteral("Пользователь (не обязательно)"));
    auto *sale = new QVBoxLayout(tsSale);
    sale->addLayout(period(dtpSaleStartDate, dtpSaleEndDate));
    sale->addWidget(gboSaleGoodsType);
    sale->addWidget(edSaleGoodsID);
    sale->addWidget(cboSaleUsers);
    sale->addStretch();

    tsMove = page("tsMove");
    dtpMoveStartDate = dateEdit("dtpMoveStartDate", tsMove);
    dtpMoveEndDate = dateEdit("dtpMoveEndDate", tsMove);
    edMoveGoodsID = goodsCode("edMoveGoodsID", QStringLiteral("Код товара"), tsMove);
    edMoveFind = new QLineEdit(tsMove);
    edMoveFind->setObjectName(QStringLiteral("edMoveFind"));
    edMoveFind->setMaxLength(40);
    edMoveFind->setPlaceholderText(QStringLiteral("Штрих-код, код или наименование товара"));
    edMoveFind->setMinimumWidth(edMoveFind->fontMetrics().horizontalAdvance(edMoveFind->placeholderText()) + 16);
    edMoveFind->installEventFilter(this);
    btnMoveFind = new QPushButton(QStringLiteral("Найти"), tsMove);
    btnMoveFind->setObjectName(QStringLiteral("btnMoveFind"));
    // Push buttons in a dialog are auto-default and would take over Enter once focused; with that
    // off, btnOK stays the default.
    btnMoveFind->setAutoDefault(false);
    btnMoveFind->setToolTip(QStringLiteral("Найти товар в справочнике (Enter в поле поиска)"));
    lblMoveGoods = new QLabel(tsMove);
    lblMoveGoods->setObjectName(QStringLiteral("lblMoveGoods"));
    lblMoveGoods->setWordWrap(true);
    connect(btnMoveFind, &QPushButton::clicked, this, &TfrmReportSettings::btnMoveFindClick);
    // editingFinished comes on Enter or when the field loses focus, so the lookup doesn't run for
    // each digit. textEdited comes only from the user's typing: it drops the name of the previous
    // code at once, while the setText in takeGoods leaves the label alone.
    connect(edMoveGoodsID, &QLineEdit::editingFinished, this, &TfrmReportSettings::showMoveGoods);
    connect(edMoveGoodsID, &QLineEdit::textEdited, lblMoveGoods, &QLabel::clear);
    auto *find = new QHBoxLayout;
    find->addWidget(edMoveFind, 1);
    find->addWidget(btnMoveFind);
    auto *code = new QHBoxLayout;
    code->addWidget(new QLabel(QStringLiteral("Код товара:")));
    code->addWidget(edMoveGoodsID);
    code->addStretch();
    auto *move = new QVBoxLayout(tsMove);
    move->addLayout(period(dtpMoveStartDate, dtpMoveEndDate));
    move->addLayout(find);
    move->addLayout(code);
    move->addWidget(lblMoveGoods);
    move->addStretch();

    tsNeed = page("tsNeed");
    sedNeedInterval = new QSpinBox(tsNeed);
    sedNeedInterval->setObjectName(QStringLiteral("sedNeedInterval"));
    sedNeedInterval->setRange(30, 365);
    sedNeedInterval->setValue(100);
    sedNeedNextPurch = new QSpinBox(tsNeed);
    sedNeedNextPurch->setObjectName(QStringLiteral("sedNeedNextPurch"));
    sedNeedNextPurch->setRange(0, 30);
    sedNeedNextPurch->setValue(1);
    auto *need = new QGridLayout(tsNeed);
    need->addWidget(new QLabel(QStringLiteral("Интервал расчета:")), 0, 0);
    need->addWidget(sedNeedInterval, 0, 1);
    need->addWidget(new QLabel(QStringLiteral("дней")), 0, 2);
    need->addWidget(new QLabel(QStringLiteral("До следующей закупки осталось:")), 1, 0);
    need->addWidget(sedNeedNextPurch, 1, 1);
    need->addWidget(new QLabel(QStringLiteral("дней")), 1, 2);
    need->setRowStretch(2, 1);

    tsCashdesk = page("tsCashdesk");
    dtpCashdeskStartDate = dateEdit("dtpCashdeskStartDate", tsCashdesk);
    dtpCashdeskEndDate = dateEdit("dtpCashdeskEndDate", tsCashdesk);
    auto *cash = new QVBoxLayout(tsCashdesk);
    cash->addLayout(period(dtpCashdeskStartDate, dtpCashdeskEndDate));
    cash->addStretch();

    // addWidget makes the stack the owner of each page. The first one added, tsSale, stays current
    // until showPage picks another.
    for (QWidget *w : {tsSale, tsMove, tsNeed, tsCashdesk})
        pcPages->addWidget(w);

    btnOK = new QPushButton(QStringLiteral("ОК"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &TfrmReportSettings::btnOKClick);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pcPages);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    layout->addLayout(buttons);
    // Ties the dialog to its layout's size hint, so the user can't resize it. The stack's hint
    // covers its largest page, so the size doesn't depend on which page is shown.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TfrmReportSettings::showPage(QWidget *p)
{
    pcPages->setCurrentWidget(p);
    // The movement page opens on its find box, where a scanner's code lands.
    if (p == tsMove && edMoveFind->isEnabled())
        edMoveFind->setFocus();
}

bool TfrmReportSettings::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in the find box finds (a scanner ends its code with it); it does not close the dialog.
    if (watched == edMoveFind && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            btnMoveFindClick();
            // Ends the event here. Passed on, the Enter would reach the dialog and press the
            // default button, btnOK.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Clears the find box only when an item was taken; after a failed find or a cancelled choice the
// text stays. btnOKClick tells the outcomes apart by this, so a new exit must keep to it.
void TfrmReportSettings::btnMoveFindClick()
{
    const QString text = edMoveFind->text().trimmed();
    // An unset findGoods stops here as well, because calling an empty std::function throws.
    if (text.isEmpty() || !findGoods) {
        ShowBalloon(QStringLiteral("Поиск товара"),
                    QStringLiteral("Введите штрих-код, код или часть наименования товара"), edMoveFind, 100, 22);
        edMoveFind->setFocus();
        return;
    }
    const std::vector<FoundGoods> found = findGoods(text);
    if (found.empty()) {
        ShowBalloon(QStringLiteral("Поиск товара"), QStringLiteral("Товар не найден: \"") + text + QLatin1Char('"'),
                    edMoveFind, 100, 22);
        edMoveFind->selectAll();
        edMoveFind->setFocus();
        return;
    }
    // A single match is taken without asking. With more, chooseGoods decides if the caller set it,
    // otherwise the built-in list does; both give an index into found.
    const int chosen =
        found.size() == 1 ? 0 : chooseGoods ? chooseGoods(found) : chooseFoundGoods(found, this);
    // -1 means cancelled. The upper bound guards the access below against a chooseGoods that
    // returns an index past the end, such as 3 for three items.
    if (chosen < 0 || chosen >= int(found.size()))
        return;
    takeGoods(found[size_t(chosen)]);
    edMoveFind->clear();
    // With the focus on btnOK the next Enter confirms: a scan ending in Enter fills the code, a
    // second Enter closes the dialog.
    btnOK->setFocus();
}

void TfrmReportSettings::takeGoods(const FoundGoods &goods)
{
    edMoveGoodsID->setText(QString::number(goods.id));
    lblMoveGoods->setText(goods.name + (goods.barcode.isEmpty() ? QString() : QStringLiteral("  (") + goods.barcode + u')'));
}

// Asks findGoods for the code as text and keeps only an item with exactly this id, because the
// same search also matches barcodes and names: for 125 it may return an item whose name contains
// 125. An empty field, a zero or a number out of range leaves the label empty. A hit also rewrites
// the field as a plain number, so 007 becomes 7.
void TfrmReportSettings::showMoveGoods()
{
    lblMoveGoods->clear();
    const std::optional<int> code = goodsCodeOf(edMoveGoodsID->text());
    if (!findGoods || !code || *code <= 0)
        return;
    for (const FoundGoods &g : findGoods(QString::number(*code))) {
        if (g.id == *code) {
            takeGoods(g);
            return;
        }
    }
    lblMoveGoods->setText(QStringLiteral("Товара с кодом ") + QString::number(*code) + QStringLiteral(" нет"));
}

// Returns a row number that the caller uses as an index into found. This holds because the rows
// are filled in the order of found and sorting stays off; a sortable grid would need the index
// stored in its rows.
int chooseFoundGoods(const std::vector<FoundGoods> &found, QWidget *parent)
{
    QDialog d(parent);
    d.setObjectName(QStringLiteral("frmChooseGoods"));
    d.setWindowTitle(QStringLiteral("Выбор товара"));
    d.setWindowFlags(d.windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto *grid = new QTableWidget(int(found.size()), 5, &d);
    grid->setHorizontalHeaderLabels({QStringLiteral("КОД"), QStringLiteral("НАИМЕНОВАНИЕ"), QStringLiteral("ШТРИХ-КОД"),
                                     QStringLiteral("ЕД."), QStringLiteral("ОСТАТОК")});
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->hide();
    for (int r = 0; r < int(found.size()); ++r) {
        const FoundGoods &g = found[size_t(r)];
        const QStringList cells{QString::number(g.id), g.name, g.barcode, g.unit, g.stock};
        for (int c = 0; c < cells.size(); ++c)
            grid->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    grid->resizeColumnsToContents();
    grid->horizontalHeader()->setStretchLastSection(true);
    // The first row is current from the start, so confirming at once takes it.
    grid->setCurrentCell(0, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Выбрать"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    QObject::connect(grid, &QTableWidget::cellDoubleClicked, &d, &QDialog::accept);
    auto *layout = new QVBoxLayout(&d);
    layout->addWidget(new QLabel(QStringLiteral("Найдено несколько товаров; выберите нужный:"), &d));
    layout->addWidget(grid);
    layout->addWidget(buttons);
    d.resize(std::max(560, grid->horizontalHeader()->length() + 40), 320);
    grid->setFocus();
    return d.exec() == QDialog::Accepted ? grid->currentRow() : -1;
}

// The checks run in a fixed order: the pending find comes first, since it may fill in the code
// that the next two look at.
void TfrmReportSettings::btnOKClick()
{
    QLineEdit *code = pcPages->currentWidget() == tsMove   ? edMoveGoodsID
                      : pcPages->currentWidget() == tsSale ? edSaleGoodsID
                                                           : nullptr;
    // An item typed in the find box but not yet looked for is looked for first.
    if (code == edMoveGoodsID && code->isEnabled() && !edMoveFind->text().trimmed().isEmpty()) {
        btnMoveFindClick();
        // Text still there means that the find failed or was cancelled, and the dialog stays open.
        // After a hit the box is empty, and this same click goes on to confirm the item found.
        if (!edMoveFind->text().trimmed().isEmpty())
            return;
    }
    // The movement report needs one item. On the sale page an empty code is allowed and goes to
    // the query as 0.
    if (code == edMoveGoodsID && code->text().isEmpty()) {
        ShowBalloon(QStringLiteral("Обязательное поле"), QStringLiteral("Необходимо указать ID товара!"),
                    code, 100, 22);
        code->setFocus();
        return;
    }
    // Ten digits hold more than a code can be; read as nothing, it would mean every item.
    if (code && !goodsCodeOf(code->text())) {
        ShowBalloon(QStringLiteral("Неверное значение"),
                    QStringLiteral("Код товара не может быть больше 2147483647!"), code, 100, 22);
        code->setFocus();
        return;
    }
    accept();
}

// Callers rely on two outcomes: a value, where 0 also stands for an empty field, and nullopt for a
// text that is no valid code. 2147483647 gives itself; 2147483648 overflows toInt and gives
// nullopt, as does -5.
std::optional<int> goodsCodeOf(const QString &text)
{
    // Tested first, as toInt fails on an empty text, which would turn an optional field left blank
    // into an error.
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const int code = text.toInt(&ok);
    return ok && code >= 0 ? std::optional<int>(code) : std::nullopt;
}

} // namespace velmar::client
