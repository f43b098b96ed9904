/*
 * Shows the program's settings on four pages chosen from a tree and copies them into AppParam on
 * OK. The constructor builds the pages, lets FormCreate fill them from AppParam and the database,
 * and only then connects the theme and currency signals. Both choices take effect at once while
 * the user browses, before OK stores them. personChoices_ links filling to storing: it holds the
 * counterparty lists whose selection may replace a stored default. AppParam changes in memory
 * only; nothing here writes it to the settings key.
 */
#include "client/core/SettingsDialog.h"

#include "client/core/ChildRegistry.h"
#include "client/core/ClientSession.h"
#include "client/core/ColorScheme.h"
#include "client/core/FunctionSet.h"
#include "client/core/Main.h"
#include "client/core/Session.h"
#include "store/shared/StoreCodes.h"
#include "store/shared/StoreTexts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace velmar::client {

namespace {

// Money counts 10,000 units to one unit of currency: 1234.99 x 10,000 = 12,349,900.
const db::Money kCurrencySample = db::Money::fromUnits(12'349'900); // 1234.99

// The caption goes only to the accessible name; the visible title is that of the group box. The
// widget is returned without a parent and belongs to the page stack once it is added there.
QWidget *page(const QString &caption, const QString &group, QLayout *content)
{
    auto *w = new QWidget;
    w->setAccessibleName(caption);
    auto *box = new QGroupBox(group, w);
    box->setLayout(content);
    auto *layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(box);
    // Takes the spare height, so the group box stays at the top instead of being stretched over
    // the page.
    layout->addStretch();
    return w;
}

// Created without a parent; the box gets one when the layout holding it is set on a widget.
QComboBox *dropDown(const QString &name)
{
    auto *c = new QComboBox;
    c->setObjectName(name);
    c->setEditable(false);
    return c;
}

// Selects the entry carrying the id; false when none does.
bool selectId(QComboBox *box, int id)
{
    // The search goes by the entry's data, not its text. When the id is absent the box keeps its
    // current selection.
    const int index = box->findData(id);
    if (index < 0)
        return false;
    box->setCurrentIndex(index);
    return true;
}

} // namespace

TfrmSettings::TfrmSettings(ClientSession &session, std::function<void(int)> applyScheme, QWidget *parent)
    : QDialog(parent), session_(session), applyScheme_(std::move(applyScheme))
{
    setObjectName(QStringLiteral("frmSettings"));
    setWindowTitle(QStringLiteral("Настройки"));
    resize(kClientWidth, kClientHeight);

    TreeView = new QTreeWidget(this);
    TreeView->setObjectName(QStringLiteral("TreeView"));
    TreeView->setHeaderHidden(true);
    TreeView->setFixedWidth(185);
    TreeView->setRootIsDecorated(false);
    QFont bold = TreeView->font();
    bold.setBold(true);
    TreeView->setFont(bold);

    PageControl = new QStackedWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));

    // tsDefaults
    cboSupplier = dropDown(QStringLiteral("cboSupplier"));
    cboBuyer = dropDown(QStringLiteral("cboBuyer"));
    cboMyOrg = dropDown(QStringLiteral("cboMyOrg"));
    cboUnits = dropDown(QStringLiteral("cboUnits"));
    cboWarranty = dropDown(QStringLiteral("cboWarranty"));
    auto *persons = new QFormLayout;
    persons->addRow(QStringLiteral("Поставщик:"), cboSupplier);
    persons->addRow(QStringLiteral("Покупатель:"), cboBuyer);
    persons->addRow(QStringLiteral("Моя организация:"), cboMyOrg);
    auto *units = new QFormLayout;
    units->addRow(QStringLiteral("Единица измерения:"), cboUnits);
    units->addRow(QStringLiteral("Гарантийный срок:"), cboWarranty);
    // Put together by hand because page() makes a single group box and this page needs two.
    auto *defaults = new QWidget;
    defaults->setObjectName(QStringLiteral("tsDefaults"));
    auto *defaultsLayout = new QVBoxLayout(defaults);
    defaultsLayout->setContentsMargins(0, 0, 0, 0);
    auto *personsBox = new QGroupBox(QStringLiteral("Контрагенты"), defaults);
    personsBox->setLayout(persons);
    auto *unitsBox = new QGroupBox(QStringLiteral("Единицы измерения"), defaults);
    unitsBox->setLayout(units);
    defaultsLayout->addWidget(personsBox);
    defaultsLayout->addWidget(unitsBox);
    defaultsLayout->addStretch();

    // tsInterface
    cboTheme = dropDown(QStringLiteral("cboTheme"));
    // The position in this list is the value stored as AppParam.ColorScheme and the one passed to
    // applyScheme_, so the order of the names matters.
    cboTheme->addItems(colorSchemeNames());
    chkMDIChildMaximized = new QCheckBox(QStringLiteral("Разворачивать дочерние окна"));
    chkMDIChildMaximized->setObjectName(QStringLiteral("chkMDIChildMaximized"));
    auto *look = new QFormLayout;
    look->addRow(QStringLiteral("Цветовая схема:"), cboTheme);
    look->addRow(chkMDIChildMaximized);
    QWidget *interface = page(QStringLiteral("Интерфейс"), QStringLiteral("Внешний вид"), look);
    interface->setObjectName(QStringLiteral("tsInterface"));

    // tsHideItems
    chkShowDelGoods = new QCheckBox(QStringLiteral("Показывать удалённую номенклатуру"));
    chkShowDelGoods->setObjectName(QStringLiteral("chkShowDelGoods"));
    chkShowDelPerson = new QCheckBox(QStringLiteral("Показывать удалённых контрагентов"));
    chkShowDelPerson->setObjectName(QStringLiteral("chkShowDelPerson"));
    chkShowDelDocum = new QCheckBox(QStringLiteral("Показывать удалённые документы"));
    chkShowDelDocum->setObjectName(QStringLiteral("chkShowDelDocum"));
    auto *hidden = new QVBoxLayout;
    hidden->addWidget(chkShowDelGoods);
    hidden->addWidget(chkShowDelPerson);
    hidden->addWidget(chkShowDelDocum);
    QWidget *hideItems =
        page(QStringLiteral("Скрытые элем."), QStringLiteral("Отображение элементов"), hidden);
    hideItems->setObjectName(QStringLiteral("tsHideItems"));

    // tsCurrency
    cboCurrency = dropDown(QStringLiteral("cboCurrency"));
    // The position is stored as AppParam.CurrencyIndex and passed to SetCurrency and SummInWords.
    // Reordering the entries would change the meaning of settings already saved.
    cboCurrency->addItems({QStringLiteral("Российский рубль"), QStringLiteral("Белорусский рубль"),
                           QStringLiteral("Казахский тенге"), QStringLiteral("Украинская гривна")});
    edCurrencySimple = new QLineEdit;
    edCurrencySimple->setObjectName(QStringLiteral("edCurrencySimple"));
    // Disabled because it only shows the sample; cboCurrencyChange fills it.
    edCurrencySimple->setEnabled(false);
    edCurrencySimple->setAlignment(Qt::AlignRight);
    lblCurrencySimple = new QLabel;
    lblCurrencySimple->setObjectName(QStringLiteral("lblCurrencySimple"));
    lblCurrencySimple->setWordWrap(true);
    auto *currencyLayout = new QVBoxLayout;
    currencyLayout->addWidget(cboCurrency);
    auto *sample = new QGroupBox(QStringLiteral("Пример:"));
    auto *sampleLayout = new QVBoxLayout(sample);
    sampleLayout->addWidget(edCurrencySimple);
    sampleLayout->addWidget(lblCurrencySimple);
    currencyLayout->addWidget(sample);
    QWidget *currency =
        page(QStringLiteral("Валюта"), QStringLiteral("Выбор отображения валюты"), currencyLayout);
    currency->setObjectName(QStringLiteral("tsCurrency"));

    // The tree is the only way between the pages: the state index is the page's number.
    const std::pair<QString, QWidget *> pages[] = {{QStringLiteral("Значения по-умолчанию"), defaults},
                                                   {QStringLiteral("Интерфейс"), interface},
                                                   {QStringLiteral("Скрытые элементы"), hideItems},
                                                   {QStringLiteral("Валюта"), currency}};
    for (const auto &[entry, w] : pages) {
        // The stack hands out 0 to 3 in the order of the array, and the item carries that number,
        // so tree and stack cannot get out of step.
        const int index = PageControl->addWidget(w);
        auto *item = new QTreeWidgetItem(TreeView, {entry});
        item->setData(0, Qt::UserRole, index);
    }
    // The signal passes a null item when the tree is left without a current one; the page shown
    // then stays.
    connect(TreeView, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (item)
            PageControl->setCurrentIndex(item->data(0, Qt::UserRole).toInt());
    });

    btnOK = new QPushButton(QStringLiteral("ОК"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOK, &QPushButton::clicked, this, &TfrmSettings::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmSettings::reject);

    auto *body = new QHBoxLayout;
    body->addWidget(TreeView);
    body->addWidget(PageControl, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);

    // Must run after all widgets exist and before the currency signal is connected; otherwise
    // selecting the stored currency would run cboCurrencyChange an extra time.
    FormCreate();

    // activated comes only from a choice by the user, not from setCurrentIndex, so loading the
    // stored scheme does not apply it again.
    connect(cboTheme, &QComboBox::activated, this, [this](int index) {
        if (applyScheme_)
            applyScheme_(index);
    });
    connect(cboCurrency, &QComboBox::currentIndexChanged, this, &TfrmSettings::cboCurrencyChange);
    // Comes after the tree's handler is connected, so this first selection also brings up page 0.
    TreeView->setCurrentItem(TreeView->topLevelItem(0));
}

void TfrmSettings::FormCreate()
{
    // Any nonzero value shows as checked, and OK writes it back as 1: a stored 5 becomes 1.
    chkShowDelGoods->setChecked(AppParam.ShowDelGoods != 0);
    chkShowDelPerson->setChecked(AppParam.ShowDelPerson != 0);
    chkShowDelDocum->setChecked(AppParam.ShowDelDocum != 0);
    // An index outside the list is not applied. The box then stays on its first entry, which
    // addItems selected, and OK stores 0.
    if (AppParam.ColorScheme >= 0 && AppParam.ColorScheme < cboTheme->count())
        cboTheme->setCurrentIndex(AppParam.ColorScheme);
    chkMDIChildMaximized->setChecked(AppParam.MDIChildMaximized);

    // Without a reading transaction all five lists stay empty.
    if (TransControl(tkReading, toStart)) {
        fillPersons();
        fillUnits();
    }

    if (AppParam.CurrencyIndex >= 0 && AppParam.CurrencyIndex < cboCurrency->count())
        cboCurrency->setCurrentIndex(AppParam.CurrencyIndex);
    // Called directly because the signal is not connected yet; without it the sample fields would
    // start empty.
    cboCurrencyChange();
}

void TfrmSettings::fillPersons()
{
    const std::tuple<QComboBox *, int, int> lists[] = {{cboSupplier, store::kSuppliers, AppParam.DefSupplier},
                                                       {cboBuyer, store::kBuyers, AppParam.DefBuyer},
                                                       {cboMyOrg, store::kMyOrg, AppParam.DefMyOrg}};
    // The empty choice is added before the database is asked, so each box has an entry with id 0
    // even if the read fails. That entry alone therefore does not prove that the list was read.
    for (const auto &[box, group, current] : lists) {
        box->addItem(QStringLiteral("   < нет >"), 0);
        box->setCurrentIndex(0);
        // A choice made by the user counts even in a list that was not fully read. The pointer is
        // copied into b because box refers to the local array, which is gone by the time of a
        // click.
        connect(box, &QComboBox::activated, this, [this, b = box] {
            if (!personChoices_.contains(b))
                personChoices_.append(b);
        });
    }
    // A failed read leaves what was received (the gate shows kind 2).
    gateRead([&] {
        db::Query &q = session_.qryReading();
        for (const auto &[box, group, current] : lists) {
            // One query object serves all three lists, so the previous result is closed before the
            // next text and parameters are set.
            q.close();
            q.setSql(store::callText(store::Call::Persons));
            // This is the stored setting, not the check box: ticking chkShowDelPerson does not
            // change lists already filled, only those of a dialog opened after OK.
            q.setParam(QStringLiteral("VIN_SHOWDELETED"), int(AppParam.ShowDelPerson));
            // The statement is the same for the three lists; only the group tells suppliers,
            // buyers and own organisations apart.
            q.setParam(QStringLiteral("VIN_GROUP"), group);
            for (q.open(); !q.eof(); q.next()) {
                const int id = q.value(QStringLiteral("VID")).toInt();
                const QString name = q.value(QStringLiteral("VSHORTNAME")).toString();
                // With a stored id of 17, the row whose VID is 17 gets the "* " mark and is
                // selected. If it is the third row its index is 3, because the empty choice takes
                // 0. Without a match the box stays at 0.
                const bool isDefault = id == current;
                box->addItem((isDefault ? QStringLiteral("* ") : QStringLiteral("   ")) + name, id);
                if (isDefault)
                    box->setCurrentIndex(box->count() - 1);
            }
            q.close();
            // Reached only when all rows have been read. An exception on the second list leaves
            // the first marked and the other two unmarked, so OK keeps the stored defaults of
            // those two.
            personChoices_.append(box);
        }
    });
}

void TfrmSettings::fillUnits()
{
    // Runs before the array below is built, as that array holds references to the lists and not
    // copies.
    LoadUnitsLists(false);
    const std::tuple<QComboBox *, const IdNameList &, int> lists[] = {
        {cboUnits, UnitsList(), AppParam.DefUnits}, {cboWarranty, WarrantyList(), AppParam.DefWarranty}};
    for (const auto &[box, names, current] : lists) {
        box->addItem(QStringLiteral("<нет>"), 0);
        for (const IdName &n : names)
            box->addItem(n.name, n.id);
        // Entry 0 is selected first so that it remains when selectId does not find the stored id.
        box->setCurrentIndex(0);
        selectId(box, current);
    }
}

void TfrmSettings::cboCurrencyChange()
{
    const int index = cboCurrency->currentIndex();
    // Has to come before formatCurrency, which is given no index and so depends on the currency
    // set here; SummInWords gets the index directly.
    SetCurrency(index);
    edCurrencySimple->setText(formatCurrency(kCurrencySample));
    lblCurrencySimple->setText(SummInWords(index, kCurrencySample));
}

// The only place in this dialog that writes AppParam, so closing it in another way leaves the
// stored settings as they were.
void TfrmSettings::btnOKClick()
{
    AppParam.ShowDelGoods = chkShowDelGoods->isChecked() ? 1 : 0;
    AppParam.ShowDelPerson = chkShowDelPerson->isChecked() ? 1 : 0;
    AppParam.ShowDelDocum = chkShowDelDocum->isChecked() ? 1 : 0;
    AppParam.ColorScheme = std::int8_t(cboTheme->currentIndex());
    AppParam.MDIChildMaximized = chkMDIChildMaximized->isChecked();
    // A list left empty by a database failure keeps the stored default.
    auto chosen = [](const QComboBox *box, std::int32_t &value) {
        // An empty box has index -1 and no data; converting that to a number would give 0 and
        // overwrite the stored id.
        if (box->currentIndex() >= 0)
            value = box->currentData().toInt();
    };
    // "< нет >" in a counterparty list the database failed to fill says only
    // that the default was not read.
    for (auto [box, value] : {std::pair{cboSupplier, &AppParam.DefSupplier}, std::pair{cboBuyer, &AppParam.DefBuyer},
                              std::pair{cboMyOrg, &AppParam.DefMyOrg}})
        if (personChoices_.contains(box))
            chosen(box, *value);
    // These two lists need no mark from personChoices_: when no reading transaction could be
    // started they have no entry at all, and the index check keeps the stored values.
    chosen(cboUnits, AppParam.DefUnits);
    chosen(cboWarranty, AppParam.DefWarranty);
    // The currency itself needs no further call, as cboCurrencyChange has already put the selected
    // one into effect.
    AppParam.CurrencyIndex = std::int8_t(cboCurrency->currentIndex());
    accept();
}

// Reached from the Cancel button and also, through QDialog, from Escape and the window's close
// button, so the currency is restored on each of these ways out.
void TfrmSettings::reject()
{
    // Undo the currency shown while browsing; a scheme shown stays on screen.
    SetCurrency(AppParam.CurrencyIndex);
    QDialog::reject();
}

void registerSettingsDialog()
{
    ChildRegistry::instance().registerCommand(CommandKind::Settings,
                                              [](ClientSession &session, QWidget *main) {
                                                  // Gives null when the main widget is of another
                                                  // class; the callback below then does nothing and
                                                  // the rest of the dialog still works.
                                                  auto *frame = qobject_cast<TfrmMain *>(main);
                                                  // Created anew for each command, so the widgets
                                                  // start from the current AppParam and the lists are
                                                  // filled again.
                                                  TfrmSettings dialog(
                                                      session,
                                                      [frame](int index) {
                                                          if (frame)
                                                              frame->applyColorScheme(index);
                                                      },
                                                      main);
                                                  // The result is not needed, since btnOKClick has
                                                  // stored the settings before exec returns. Because
                                                  // exec blocks, the session and the callback are used
                                                  // only while this command runs.
                                                  dialog.exec();
                                              });
}

} // namespace velmar::client
