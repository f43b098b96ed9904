/*
 * Tells the user about a failed operation in a modal dialog and hands back the button pressed.
 * ShowNotify passes a request to the object that widgets::dialogs() returns; ClientDialogs::notify
 * answers one by building a TfrmNotify, filling it with prepare() and running it. The error kind
 * picks fixed texts from notifyTexts, while the caller's text supplies the reason under the
 * message and the technical section. Heights are fixed and adjusted by hand: a long message or an
 * opened NotifySection enlarges the dialog, and closing the section shrinks it again by the same
 * amount.
 */
#include "client/core/Notify.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmar::client {

NotifyTexts notifyTexts(int kind)
{
    switch (kind) {
    case nkConnection:
        return {QStringLiteral("Ошибка подключения"), QStringLiteral("Отсутствует соединение с сервером"),
                QStringLiteral("Возможно: 1)Сетевой кабель не подключён \r2)Сервер находится в недоступном "
                               "состоянии\r3)Выключен сетевой адаптер\rЕсли Вы работаете в глобальной сети, "
                               "возможно отсутствует подключение к интернет"),
                0};
    case nkRead:
        return {QStringLiteral("Ошибка получения даннх"),
                QStringLiteral("Не удалось получить требуемые данные от сервера"),
                QStringLiteral("Проверьте соединение с сервером"), 0};
    case nkWrite:
        return {QStringLiteral("Ошибка сохранения даннх"),
                QStringLiteral("Не удалось сохранить требуемые данные на сервере"),
                QStringLiteral("Проверьте соединение с сервером"), 0};
    case nkWriteBusy:
        return {QStringLiteral("Ошибка сохранения даннх"),
                QStringLiteral("В текущий момент происходит другой процесс записи данных"),
                QStringLiteral("Возможно, сейчас происходит сложные операции записи\rтакие, как оформление "
                               "документа или импорт данных.\rРекомендуется дождаться завершения операции и "
                               "нажать кнопку\r\"Повторить\", Прервать текущее действие - \"Отмена\" "),
                1};
    case nkDelete:
        return {
            QStringLiteral("Ошибка удаления записи"), QStringLiteral("Невозможно удалить выбранную запись"),
            QStringLiteral("Возможно, эта запись используется как подчиненный\rэлемент. Такие записи нельзя "
                           "удалить, пока они\rиспользуются в связке с другими элементами"),
            0};
    case nkNoStock:
        return {QStringLiteral("Ошибка внесения в документ"),
                QStringLiteral("Выбранного товара нет на складе"),
                QStringLiteral("Возможно, этот товар уже был продан\r другим пользователем"), 0};
    case nkExecute:
        return {
            QStringLiteral("Ошибка оформления документа"), QStringLiteral("Не удалось оформить документ"),
            QStringLiteral("Возможно, на складе нет требуемого количества товара.\rПопробуйте выбрать другую "
                           "цену для позиции, \rуказанной в \"технической информации\""),
            0};
    // An unknown kind still gives a usable dialog: caption, message and advice are empty, but the
    // error picture and the caller's own text remain.
    default:
        return {QString(), QString(), QString(), 0};
    }
}

// Returns what stands between the first "[[" and the next "]]", or an empty string when either
// mark is missing. For "abc[[no stock]]" p is 3 and q is 13, so mid(5, 8) gives "no stock".
QString ExtractReason(const QString &text)
{
    const qsizetype p = text.indexOf(QLatin1String("[["));
    if (p < 0)
        return QString();
    const qsizetype q = text.indexOf(QLatin1String("]]"), p);
    if (q < 0)
        return QString();
    return text.mid(p + 2, q - p - 2);
}

Button ShowNotify(NotifyKind kind, const QString &text, NotifyButtons buttons)
{
    return widgets::dialogs().notify(kind, text, buttons);
}

// ---- sections ------------------------------------------------------------------

namespace {

// The size is in pixels because the dialog's geometry is too; a point size would scale with the
// screen's DPI and wrap differently in the fixed 496-pixel message width.
QFont labelFont()
{
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(13);
    return f;
}

// The state picture (ilState holds this one picture, number 0).
QPixmap statePicture(int index)
{
    // A null pixmap leaves the picture place empty, which is what nkWriteBusy gets with its
    // picture number 1.
    if (index != 0)
        return QPixmap();
    QPixmap pm(48, 48);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x9a, 0x1c, 0x1c), 2));
    p.setBrush(QColor(0xd9, 0x3b, 0x30));
    p.drawEllipse(QRectF(3, 3, 42, 42));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // Bar and dot share the circle's centre line at x = 24: 21 + 6/2 and 20.5 + 7/2.
    p.drawRoundedRect(QRectF(21, 11, 6, 19), 3, 3);
    p.drawEllipse(QRectF(20.5, 33, 7, 7));
    return pm;
}

} // namespace

NotifySection::NotifySection(const QString &title, QWidget *parent)
    : QWidget(parent), header_(new QToolButton(this)), label_(new QLabel(this))
{
    header_->setText(title);
    header_->setCheckable(true);
    header_->setAutoRaise(true);
    header_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    header_->setArrowType(Qt::RightArrow);
    header_->setFixedHeight(kHeaderHeight);
    header_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    header_->setFont(labelFont());
    label_->setFont(labelFont());
    label_->setWordWrap(true);
    // Server text is shown literally; with QLabel's automatic format, anything resembling tags
    // could be rendered as rich text.
    label_->setTextFormat(Qt::PlainText);
    label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label_->hide();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header_);
    auto *body = new QHBoxLayout;
    body->setContentsMargins(24, 2, 8, 4);
    body->addWidget(label_);
    layout->addLayout(body);
    // Only the header fits while collapsed. The section does not resize itself on opening;
    // TfrmNotify::sectionToggled does that in answer to expandedChanged.
    setFixedHeight(kHeaderHeight);
    connect(header_, &QToolButton::toggled, this, &NotifySection::setExpanded);
}

void NotifySection::setExpanded(bool expanded)
{
    // Also ends the recursion: setChecked() below emits toggled, which calls this method again
    // with the value already stored in expanded_.
    if (expanded_ == expanded)
        return;
    expanded_ = expanded;
    header_->setChecked(expanded);
    header_->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    label_->setVisible(expanded);
    Q_EMIT expandedChanged(expanded);
}

// ---- the dialog --------------------------------------------------------------------

TfrmNotify::TfrmNotify(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setModal(true);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    pnTop = new QWidget(this);
    pnTop->setObjectName(QStringLiteral("pnTop"));
    pnTop->setAutoFillBackground(true);
    QPalette white = pnTop->palette();
    white.setColor(QPalette::Window, Qt::white);
    pnTop->setPalette(white);
    pnTop->setFixedHeight(89);
    imgState = new QLabel(pnTop);
    imgState->setGeometry(16, 20, 48, 48);
    lblMessage = new QLabel(pnTop);
    // pnTop has no layout, so this label keeps the given place until prepare() resizes it. Its 48
    // pixels match the picture beside it.
    lblMessage->setGeometry(80, 20, 496, 48);
    lblMessage->setWordWrap(true);
    lblMessage->setTextFormat(Qt::PlainText);
    lblMessage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblMessage->setFont(labelFont());
    root->addWidget(pnTop);

    auto *panelGroup = new QWidget(this);
    panelGroup->setObjectName(QStringLiteral("PanelGroup"));
    auto *group = new QVBoxLayout(panelGroup);
    group->setContentsMargins(4, 4, 4, 0);
    group->setSpacing(2);
    pnlSolutions = new NotifySection(QStringLiteral("Рекомендации:"), panelGroup);
    pnlDescript = new NotifySection(QStringLiteral("Техническая информация:"), panelGroup);
    lblSolutions = pnlSolutions->label();
    lblDescript = pnlDescript->label();
    group->addWidget(pnlSolutions);
    group->addWidget(pnlDescript);
    // Takes up the spare height, so the sections stay at the top instead of spreading over the
    // panel.
    group->addStretch(1);
    root->addWidget(panelGroup, 1);

    pnBottom = new QWidget(this);
    pnBottom->setFixedHeight(52);
    auto *bottom = new QHBoxLayout(pnBottom);
    bottom->setContentsMargins(8, 11, 11, 11);
    bottom->setSpacing(8);
    bottom->addStretch(1);
    btnLeft = new QPushButton(pnBottom);
    btnRight = new QPushButton(pnBottom);
    for (QPushButton *b : {btnLeft, btnRight}) {
        b->setFixedSize(97, 30);
        // Push buttons in a dialog are auto-default unless told otherwise, and the default mark
        // would then follow the focus. Turned off, it stays where prepare() puts it.
        b->setAutoDefault(false);
        bottom->addWidget(b);
    }
    root->addWidget(pnBottom);

    connect(btnLeft, &QPushButton::clicked, this, [this] { finishWith(leftResult_); });
    connect(btnRight, &QPushButton::clicked, this, [this] { finishWith(rightResult_); });
    connect(pnlSolutions, &NotifySection::expandedChanged, this,
            [this](bool on) { on ? pnlSolutionsExpand() : pnlSolutionsCollapse(); });
    connect(pnlDescript, &NotifySection::expandedChanged, this,
            [this](bool on) { on ? pnlDescriptExpand() : pnlDescriptCollapse(); });

    // The starting size only; prepare() and sectionToggled() add to the height from here.
    setFixedSize(kClientWidth, kClientHeight);
}

// Must run before the dialog is shown or centred, since it sets the texts, the meaning of both
// buttons and possibly a greater height.
void TfrmNotify::prepare(int kind, const QString &text, int buttons)
{
    const int designHeight = lblMessage->height();
    const NotifyTexts t = notifyTexts(kind);
    setWindowTitle(t.caption);
    // The bracketed reason goes on a line of its own under the fixed message. The full text,
    // brackets included, is still found in the technical section.
    lblMessage->setText(widgets::displayText(t.message) + QLatin1Char('\n') + ExtractReason(text));
    lblSolutions->setText(widgets::displayText(t.recommendation));
    lblDescript->setText(widgets::displayText(text));
    imgState->setPixmap(statePicture(t.picture));

    switch (buttons) {
    case nbYesNo:
        leftResult_ = Button::Yes;
        rightResult_ = Button::No;
        break;
    case nbRetryCancel:
        leftResult_ = Button::Retry;
        rightResult_ = Button::Cancel;
        break;
    // Every other mode offers a lone OK on the right; Button::None marks the left button as absent
    // and hides it below.
    default:
        leftResult_ = Button::None;
        rightResult_ = Button::Ok;
        break;
    }
    btnLeft->setVisible(leftResult_ != Button::None);
    btnLeft->setText(widgets::buttonText(leftResult_));
    btnRight->setText(widgets::buttonText(rightResult_));
    // The left button is the default whenever it is present, so Enter means Yes or Retry, and OK
    // in the one-button form.
    QPushButton *def = leftResult_ != Button::None ? btnLeft : btnRight;
    btnLeft->setDefault(def == btnLeft);
    btnRight->setDefault(def == btnRight);
    def->setFocus(Qt::OtherFocusReason);

    // A long message (a long reason) gets the room it needs.
    const int needed = lblMessage->heightForWidth(lblMessage->width());
    // Label, top panel and dialog grow by the same amount, so the sections and buttons below keep
    // their room. If 80 pixels are needed against 48, grow is 32 and pnTop goes from 89 to 121.
    if (needed > designHeight) {
        const int grow = needed - designHeight;
        lblMessage->resize(lblMessage->width(), needed);
        pnTop->setFixedHeight(pnTop->height() + grow);
        setFixedHeight(height() + grow);
    }
}

// Resizes the dialog and the section together. With a label height of 60, opening adds 60 to the
// dialog and sets the section to 84; closing takes 60 off and returns the section to its header
// height.
void TfrmNotify::sectionToggled(NotifySection *section, bool expanded)
{
    QLabel *label = section->label();
    // The 40 is what the layouts take from the width: 4 + 4 around the group and 24 + 8 around the
    // label. One text line is the least height, so an empty text still opens visibly.
    const int labelHeight = qMax(label->heightForWidth(width() - 40), label->fontMetrics().height());
    // The height a section added is remembered, so collapsing gives back
    // exactly what expanding took.
    const QString key = QStringLiteral("addedHeight");
    if (expanded) {
        section->setProperty(key.toLatin1().constData(), labelHeight);
        setFixedHeight(height() + labelHeight);
        section->setFixedHeight(labelHeight + 24);
    } else {
        // A section with no recorded height yields 0 here, and the dialog then keeps its size.
        const int added = section->property(key.toLatin1().constData()).toInt();
        setFixedHeight(height() - added);
        section->setFixedHeight(NotifySection::kHeaderHeight);
    }
}

void TfrmNotify::pnlSolutionsExpand()
{
    sectionToggled(pnlSolutions, true);
}

void TfrmNotify::pnlSolutionsCollapse()
{
    sectionToggled(pnlSolutions, false);
}

void TfrmNotify::pnlDescriptExpand()
{
    sectionToggled(pnlDescript, true);
}

void TfrmNotify::pnlDescriptCollapse()
{
    sectionToggled(pnlDescript, false);
}

// Both buttons close with Accepted, even for No or Cancel, so the value exec() returns says
// nothing about the answer; it has to be read from result_.
void TfrmNotify::finishWith(Button button)
{
    result_ = button;
    done(QDialog::Accepted);
}

// QDialog sends Escape and close requests through reject(), so with an empty body neither ends
// exec(), and the caller gets an answer from one of the two buttons.
void TfrmNotify::reject()
{
    // Only the buttons close the dialog.
}

Button ClientDialogs::notify(int kind, const QString &text, int buttonsMode)
{
    // An open modal window comes first as parent, so the message stacks above it rather than
    // behind it. With no active window the parent stays null and the primary screen is used for
    // centring.
    QWidget *parent = QApplication::activeModalWidget();
    if (!parent)
        parent = QApplication::activeWindow();
    TfrmNotify dlg(parent);
    dlg.prepare(kind, text, buttonsMode);
    // Centring relies on the height prepare() has settled. Opening a section later does not centre
    // the dialog again.
    if (QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        dlg.move(screen->availableGeometry().center() - dlg.rect().center());
    dlg.exec();
    return dlg.result();
}

} // namespace velmar::client
