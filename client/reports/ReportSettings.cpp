#include "client/reports/ReportSettings.h"

#include "client/core/FunctionSet.h"
#include "widgets/DateEdit.h"

#include <QComboBox>
#include <QDateEdit>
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

QLineEdit *goodsCode(const char *name, const QString &prompt, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setMaxLength(10);
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,10}")), e));
    e->setPlaceholderText(prompt);
    return e;
}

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
    auto *move = new QVBoxLayout(tsMove);
    move->addLayout(period(dtpMoveStartDate, dtpMoveEndDate));
    move->addWidget(edMoveGoodsID);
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
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TfrmReportSettings::showPage(QWidget *p) { pcPages->setCurrentWidget(p); }

void TfrmReportSettings::btnOKClick()
{
    QLineEdit *code = pcPages->currentWidget() == tsMove   ? edMoveGoodsID
                      : pcPages->currentWidget() == tsSale ? edSaleGoodsID
                                                           : nullptr;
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

std::optional<int> goodsCodeOf(const QString &text)
{
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const int code = text.toInt(&ok);
    return ok && code >= 0 ? std::optional<int>(code) : std::nullopt;
}

} // namespace velmar::client
