/*
 * Shows a modal form for one goods item and moves a TGoodsParam into its fields and back. Modal
 * drives it: the constructor builds the controls, setValues fills them, exec runs the dialog, and
 * readValues copies the fields out again. The read happens after Cancel as well, so a caller must
 * look at the returned result before using the changed values. GetBarCode writes straight into the
 * barcode field, and the two list lookups scan from the front, so the first match wins.
 */
#include "client/documents/GoodsEditor.h"


#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace velmar::client {

QString GetListName(const IdNameList &list, int id)
{
    for (const IdName &e : list)
        if (e.id == id)
            return e.name;
    return {};
}

int GetListID(const IdNameList &list, const QString &name)
{
    for (const IdName &e : list)
        if (e.name == name)
            return e.id;
    return -1;
}

namespace {

// The box has no parent yet. It owns its layout and the control, and is itself adopted when a
// layout of the page takes it in.
QWidget *boxed(const QString &caption, QWidget *control)
{
    auto *box = new QGroupBox(caption);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(6, 2, 6, 4);
    layout->addWidget(control);
    return box;
}

QLineEdit *lineEdit(const char *name, int maxLength)
{
    auto *e = new QLineEdit;
    e->setObjectName(QLatin1String(name));
    // The limit also cuts text set by code, so a longer stored value is shown shortened and
    // readValues returns it shortened.
    e->setMaxLength(maxLength);
    return e;
}

void fillCombo(QComboBox *combo, const IdNameList &list, int id)
{
    combo->clear();
    for (const IdName &e : list)
        combo->addItem(e.name, e.id);
    // An id that is not in the list gives findData -1, which leaves the combo with nothing
    // selected; comboId then reads it back as 0.
    combo->setCurrentIndex(combo->findData(id));
}

int comboId(const QComboBox *combo)
{
    return combo->currentIndex() < 0 ? 0 : combo->currentData().toInt();
}

} // namespace

TfrmGoodsEditor::TfrmGoodsEditor(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmGoodsEditor"));
    setWindowTitle(QStringLiteral("Редактирование элемента"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    edName = lineEdit("edName", 150);
    edBarCode = lineEdit("edBarCode", 30);
    QPalette grey = edBarCode->palette();
    grey.setColor(QPalette::Base, QColor(0xE0, 0xE0, 0xE0));
    // Only the background changes: the field still accepts typing as well as GetBarCode.
    edBarCode->setPalette(grey);
    cboUnits = new QComboBox;
    cboUnits->setObjectName(QStringLiteral("cboUnits"));
    cboUnits->setToolTip(QStringLiteral("Используйте пр. кнопку мыши для  доб./удал. записей"));
    cboWarranty = new QComboBox;
    cboWarranty->setObjectName(QStringLiteral("cboWarranty"));
    cboWarranty->setToolTip(QStringLiteral("Используйте пр. кнопку мыши для добавления/удаления записей"));
    chkPrint = new QCheckBox(QStringLiteral("Печать"));
    chkPrint->setObjectName(QStringLiteral("chkPrint"));
    edArticle = lineEdit("edArticle", 30);
    edComment = lineEdit("edComment", 80);

    auto *page = new QWidget;
    auto *form = new QVBoxLayout(page);
    form->addWidget(boxed(QStringLiteral("Наименование"), edName));
    form->addWidget(boxed(QStringLiteral("Штрихкод:"), edBarCode));
    auto *row = new QHBoxLayout;
    row->addWidget(boxed(QStringLiteral("Ед. изм:"), cboUnits));
    row->addWidget(boxed(QStringLiteral("Гарантийный срок:"), cboWarranty));
    row->addWidget(boxed(QStringLiteral("Ценник:"), chkPrint));
    form->addLayout(row);
    form->addWidget(boxed(QStringLiteral("Артикул"), edArticle));
    form->addWidget(boxed(QStringLiteral("Комментарий"), edComment));
    auto *tabs = new QTabWidget;
    tabs->addTab(page, QStringLiteral(" Основные "));

    btnOK = new QPushButton(QStringLiteral("ОК"));
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Отмена"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // OK goes through btnOKClick and not directly to accept, so the name check cannot be skipped
    // by pressing Enter on the default button.
    connect(btnOK, &QPushButton::clicked, this, &TfrmGoodsEditor::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addLayout(buttons);
    setFixedWidth(440);
}

void TfrmGoodsEditor::setValues(const TGoodsParam &p)
{
    // This call comes before the combos are filled because fillCombo copies the entries: a list
    // that changes afterwards does not reach the open card.
    LoadUnitsLists(false);
    fillCombo(cboUnits, UnitsList(), p.UnitsNo);
    fillCombo(cboWarranty, WarrantyList(), p.WarrantyNo);
    edName->setText(p.Name);
    edBarCode->setText(p.BarCode);
    chkPrint->setChecked(p.Printing);
    edArticle->setText(p.Article);
    edComment->setText(p.Comment);
}

// State has no control here and is not written, so the caller's value stays as it was.
void TfrmGoodsEditor::readValues(TGoodsParam &p) const
{
    p.Name = edName->text();
    p.BarCode = edBarCode->text().isEmpty() ? QStringLiteral("0") : edBarCode->text();
    p.UnitsNo = comboId(cboUnits);
    p.WarrantyNo = comboId(cboWarranty);
    p.Printing = chkPrint->isChecked();
    p.Article = edArticle->text();
    p.Comment = edComment->text();
}

int TfrmGoodsEditor::Modal(const QString &dlgCaption, TGoodsParam &goodsParam, QWidget *parent)
{
    TfrmGoodsEditor card(parent);
    // Declared after the card, so it is destroyed before the card and never outlives the object it
    // was given.
    OpenGoodsCardScope open(&card);
    card.setWindowTitle(dlgCaption);
    card.setValues(goodsParam);
    card.edName->setFocus();
    const int result = card.exec();
    card.readValues(goodsParam);
    return result;
}

void TfrmGoodsEditor::GetBarCode(const QString &barCode)
{
    edBarCode->setText(barCode);
}

void TfrmGoodsEditor::btnOKClick()
{
    // The trimmed text goes back into the field because readValues takes the name from there. A
    // name of three spaces becomes empty and is refused below; after Cancel the name is returned
    // untrimmed.
    edName->setText(edName->text().trimmed());
    if (edName->text().isEmpty()) {
        ShowBalloon(QStringLiteral("Обязательное поле"), QStringLiteral("Необходимо указать наименование!"), edName);
        return;
    }
    accept();
}

} // namespace velmar::client
