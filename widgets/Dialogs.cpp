/*
 * Shows the programs' message boxes, input boxes, balloons and notifications, either as real Qt
 * dialogs or as scripted answers that are recorded. Callers reach the installed layer through
 * dialogs(), and setDialogs() swaps it; the shorthands such as error() and question() funnel into
 * the layer's messageBox(). In the Qt layer, texts pass through displayText() for their line
 * breaks, and boxes are widened by fitTitle() before they run. In the scripted layer, each
 * message, input or notification takes the front answer of one queue through take(), is recorded,
 * and only then runs the answer's action.
 */
#include "widgets/Dialogs.h"

#include "widgets/BalloonHint.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLineEdit>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace velmar::widgets {

namespace {

// The one slot that holds the layer, made on first use, so it also works when called from another
// static's initializer. It is null until dialogs() or setDialogs() fills it.
std::unique_ptr<Dialogs> &current()
{
    static std::unique_ptr<Dialogs> d;
    return d;
}

// Without an escape button set, Qt gives Esc to the only button with a reject or no role, so in an
// Abort, Retry, Ignore box Esc answers Abort.
QMessageBox::ButtonRole roleOf(Button b)
{
    switch (b) {
    case Button::Ok:
    case Button::Yes:
    case Button::Retry:
        return QMessageBox::AcceptRole;
    case Button::No:
        return QMessageBox::NoRole;
    case Button::Cancel:
    case Button::Abort:
        return QMessageBox::RejectRole;
    case Button::Ignore:
    case Button::None:
        break;
    }
    return QMessageBox::ActionRole;
}

QMessageBox::Icon qtIcon(Icon icon)
{
    switch (icon) {
    case Icon::Information:
        return QMessageBox::Information;
    case Icon::Warning:
        return QMessageBox::Warning;
    case Icon::Error:
        return QMessageBox::Critical;
    case Icon::Question:
        return QMessageBox::Question;
    case Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// A modal dialog comes first, so that a box opened from it stays above it. With no active window
// the result is null and the box has no parent.
QWidget *dialogParent()
{
    QWidget *w = QApplication::activeModalWidget();
    if (!w)
        w = QApplication::activeWindow();
    return w;
}

QString kindName(ScriptedDialogs::Kind kind)
{
    switch (kind) {
    case ScriptedDialogs::Kind::Message:
        return QStringLiteral("message box");
    case ScriptedDialogs::Kind::Input:
        return QStringLiteral("input box");
    case ScriptedDialogs::Kind::Balloon:
        return QStringLiteral("balloon");
    case ScriptedDialogs::Kind::Notify:
        return QStringLiteral("notification");
    }
    return QString();
}

} // namespace

// For a title 240 pixels wide in bold, the result is 240 + 110 = 350.
int titleWidth(const QWidget *window, const QString &title)
{
    // Window managers draw titles in bold, beside the icon and three buttons.
    QFont bold = window->font();
    bold.setBold(true);
    return QFontMetrics(bold).horizontalAdvance(title) + kTitleChrome;
}

// Call it once the title is set: the width is measured from it here and does not follow later
// changes.
void fitTitle(QDialog *dialog)
{
    const int width = titleWidth(dialog, dialog->windowTitle());
    dialog->sizeHint(); // some dialogs make their layout only now
    // Dialogs that size themselves to their layout on showing take the room from it.
    if (QLayout *layout = dialog->layout()) {
        const QMargins m = layout->contentsMargins();
        // The margins are taken off because the layout adds them again around the spacer: a needed
        // width of 410 with margins of 9 on both sides gives a spacer of 392. Its height is 0, so
        // the dialog grows only sideways. In a grid it takes a new last row across all columns, so
        // no single column is stretched by it.
        auto *room = new QSpacerItem(width - m.left() - m.right(), 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
        if (auto *grid = qobject_cast<QGridLayout *>(layout))
            grid->addItem(room, grid->rowCount(), 0, 1, grid->columnCount());
        else
            layout->addItem(room);
        return;
    }
    // Only for a dialog without a layout; a larger minimum width set earlier is kept.
    dialog->setMinimumWidth(std::max(dialog->minimumWidth(), width));
}

// Width and height are raised separately: designed 300x200, a layout minimum of 320x180 and a
// title needing 250 give 320x200. Without a layout the least height is -1, so the designed height
// stands.
void setFixedSizeAtLeast(QWidget *window, QSize designed)
{
    QSize least = window->layout() ? window->layout()->totalMinimumSize() : QSize();
    least.setWidth(std::max(least.width(), titleWidth(window, window->windowTitle())));
    window->setFixedSize(designed.expandedTo(least));
}

QString displayText(const QString &text)
{
    QString t = text;
    // The pair goes first; otherwise "a\r\nb" would turn into "a\n\nb", with an empty line
    // between.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

QString buttonText(Button button)
{
    switch (button) {
    case Button::Ok:
        return QStringLiteral("OK");
    case Button::Cancel:
        return QStringLiteral("Отмена");
    case Button::Abort:
        return QStringLiteral("Прервать");
    case Button::Retry:
        return QStringLiteral("Повторить");
    case Button::Ignore:
        return QStringLiteral("Пропустить");
    case Button::Yes:
        return QStringLiteral("Да");
    case Button::No:
        return QStringLiteral("Нет");
    case Button::None:
        break;
    }
    return QString();
}

void Dialogs::error(const QString &caption, const QString &text, const QString &details)
{
    messageBox(caption, text, Icon::Error, {Button::Ok}, Button::Ok, details);
}

void Dialogs::warning(const QString &caption, const QString &text)
{
    messageBox(caption, text, Icon::Warning, {Button::Ok}, Button::Ok);
}

void Dialogs::information(const QString &caption, const QString &text)
{
    messageBox(caption, text, Icon::Information, {Button::Ok}, Button::Ok);
}

// Anything but Yes counts as no, including Esc and closing the box.
bool Dialogs::question(const QString &caption, const QString &text, Icon icon)
{
    return messageBox(caption, text, icon, {Button::Yes, Button::No}, Button::Yes) == Button::Yes;
}

// The reference is good only as long as this layer stays installed or its owner keeps it, so fetch
// it anew for each use instead of storing it.
Dialogs &dialogs()
{
    if (!current())
        current() = std::make_unique<QtDialogs>();
    return *current();
}

// The result is null when no layer has been made yet. Installing null is allowed: the next
// dialogs() call then makes a fresh QtDialogs, so putting a null previous layer back restores the
// initial state.
std::unique_ptr<Dialogs> setDialogs(std::unique_ptr<Dialogs> dialogs)
{
    std::unique_ptr<Dialogs> previous = std::move(current());
    current() = std::move(dialogs);
    return previous;
}

// ---- Qt ----------------------------------------------------------------------

Button QtDialogs::messageBox(const QString &caption, const QString &text, Icon icon,
                             const QList<Button> &buttons, Button defaultButton, const QString &details)
{
    QMessageBox box(dialogParent());
    box.setWindowTitle(caption);
    box.setText(displayText(text));
    // Plain text keeps Qt from reading markup into a message that happens to contain something
    // like "<b>".
    box.setTextFormat(Qt::PlainText);
    if (!details.isEmpty())
        box.setDetailedText(displayText(details));
    box.setIcon(qtIcon(icon));
    // An empty list becomes a single OK, so the box can always be answered.
    QList<Button> list = buttons.isEmpty() ? QList<Button>{Button::Ok} : buttons;
    // Pairs each Qt button with its Button value, to translate the clicked one back after exec().
    QList<QPair<QAbstractButton *, Button>> map;
    QAbstractButton *escape = nullptr;
    for (Button b : list) {
        QPushButton *pb = box.addButton(buttonText(b), roleOf(b));
        map.append({pb, b});
        // With defaultButton None the first button added becomes the default, as the map then
        // holds exactly one entry.
        if (b == defaultButton || (defaultButton == Button::None && map.size() == 1))
            box.setDefaultButton(pb);
        // Cancel wins wherever it stands, No serves only while nothing else was chosen, and a lone
        // button takes Esc whatever it is. So {Yes, No} gives No, and both {No, Cancel} and
        // {Cancel, No} give Cancel.
        if (b == Button::Cancel || (b == Button::No && !escape) || list.size() == 1)
            escape = pb;
    }
    if (escape)
        box.setEscapeButton(escape);
    fitTitle(&box);
    box.exec();
    for (const auto &[pb, b] : map)
        if (box.clickedButton() == pb)
            return b;
    // Reached when the box closed without one of the listed buttons being clicked.
    return list.contains(Button::Cancel) ? Button::Cancel : Button::None;
}

std::optional<QString> QtDialogs::inputBox(const QString &caption, const QString &prompt,
                                           const QString &defaultText)
{
    QInputDialog dlg(dialogParent());
    dlg.setWindowTitle(caption);
    dlg.setLabelText(displayText(prompt));
    dlg.setTextValue(defaultText);
    dlg.setOkButtonText(buttonText(Button::Ok));
    dlg.setCancelButtonText(buttonText(Button::Cancel));
    fitTitle(&dlg);
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return dlg.textValue();
}

// Cancelling any box drops the lines already entered. When values is shorter than prompts, the
// remaining boxes start empty; with no prompts the result is an empty list, not a cancel.
std::optional<QStringList> Dialogs::inputQuery(const QString &caption, const QStringList &prompts,
                                               const QStringList &values)
{
    QStringList out;
    for (int i = 0; i < prompts.size(); ++i) {
        const std::optional<QString> v = inputBox(caption, prompts[i], values.value(i));
        if (!v)
            return std::nullopt;
        out << *v;
    }
    return out;
}

std::optional<QStringList> QtDialogs::inputQuery(const QString &caption, const QStringList &prompts,
                                                 const QStringList &values)
{
    QDialog dlg(dialogParent());
    dlg.setWindowTitle(caption);
    auto *form = new QFormLayout(&dlg);
    // The edits belong to dlg, so their texts must be read before it goes out of scope.
    std::vector<QLineEdit *> edits;
    for (int i = 0; i < prompts.size(); ++i) {
        auto *e = new QLineEdit(values.value(i), &dlg);
        form->addRow(displayText(prompts[i]), e);
        edits.push_back(e);
    }
    auto *buttons = new QDialogButtonBox(&dlg);
    buttons->addButton(buttonText(Button::Ok), QDialogButtonBox::AcceptRole);
    buttons->addButton(buttonText(Button::Cancel), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    form->addRow(buttons);
    fitTitle(&dlg);
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    QStringList out;
    for (QLineEdit *e : edits)
        out << e->text();
    return out;
}

// Without a widget there is no place to point at, and nothing is shown.
void QtDialogs::balloon(const QString &title, const QString &text, QWidget *widget, int x, int y)
{
    if (!widget)
        return;
    const QPoint global = widget->mapToGlobal(balloonPoint(widget->size(), x, y));
    BalloonHint::instance().showAt(title, displayText(text), global);
}

Button QtDialogs::notify(int kind, const QString &text, int buttonsMode)
{
    // The client installs a layer with its own notification dialog; this
    // plain form serves programs that have none.
    QList<Button> buttons{Button::Ok};
    if (buttonsMode == 1)
        buttons = {Button::Yes, Button::No};
    else if (buttonsMode == 2)
        buttons = {Button::Retry, Button::Cancel};
    // The text is filled in last, so a "%1" inside it stays as it is. Kind 3 with "timeout" and
    // mode 2 shows "(3) timeout" with Retry, the default, and Cancel.
    return messageBox(QString(), QStringLiteral("(%1) %2").arg(kind).arg(text), Icon::Error, buttons,
                      buttons.first());
}

// ---- scripted -------------------------------------------------------------------

ScriptedDialogs::ScriptedDialogs(FailureHandler onFailure) : onFailure_(std::move(onFailure)) {}

ScriptedDialogs &ScriptedDialogs::answerMessage(Button button)
{
    queue_.push_back(Answer{Kind::Message, button, std::nullopt, {}});
    return *this;
}

// No value scripts a cancel; an empty string is still an OK with empty text.
ScriptedDialogs &ScriptedDialogs::answerInput(std::optional<QString> text)
{
    queue_.push_back(Answer{Kind::Input, text ? Button::Ok : Button::Cancel, std::move(text), {}});
    return *this;
}

ScriptedDialogs &ScriptedDialogs::answerNotify(Button button)
{
    queue_.push_back(Answer{Kind::Notify, button, std::nullopt, {}});
    return *this;
}

// A second call for the same answer replaces the first action. With nothing queued the action is
// dropped, so queue the answer first.
ScriptedDialogs &ScriptedDialogs::then(std::function<void()> action)
{
    if (!queue_.empty())
        queue_.back().action = std::move(action);
    return *this;
}

std::vector<ScriptedDialogs::Call> ScriptedDialogs::callsOf(Kind kind) const
{
    std::vector<Call> out;
    for (const Call &c : calls_)
        if (c.kind == kind)
            out.push_back(c);
    return out;
}

// The failure handler stays in place.
void ScriptedDialogs::clear()
{
    queue_.clear();
    calls_.clear();
    failures_.clear();
}

// Looks only at the front of the queue. An answer of another kind is left there, so it still
// counts in pending() and can serve a later call. On false the caller chooses its own fallback
// answer.
bool ScriptedDialogs::take(Kind kind, Answer &answer, const Call &call)
{
    if (!queue_.empty() && queue_.front().kind == kind) {
        answer = std::move(queue_.front());
        queue_.erase(queue_.begin());
        return true;
    }
    QString message = QStringLiteral("Unexpected %1: caption \"%2\", text \"%3\"")
                          .arg(kindName(kind), call.caption, call.text);
    if (call.kind == Kind::Notify)
        message += QStringLiteral(", kind %1, mode %2").arg(call.notifyKind).arg(call.notifyMode);
    if (!queue_.empty())
        message +=
            QStringLiteral(" (the next scripted answer is for a %1)").arg(kindName(queue_.front().kind));
    // Stored before the handler runs, so failures() has the message even if the handler throws.
    failures_ << message;
    if (onFailure_) {
        onFailure_(message);
    } else {
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        std::abort();
    }
    return false;
}

Button ScriptedDialogs::messageBox(const QString &caption, const QString &text, Icon icon,
                                   const QList<Button> &buttons, Button defaultButton, const QString &details)
{
    // Filled by position, so the order of the fields in Call matters here; the text is recorded as
    // passed, with its "\r" unchanged.
    Call call{Kind::Message, caption, text, QString(), icon, buttons};
    call.defaultButton = defaultButton;
    call.details = details;
    Answer a{Kind::Message};
    // The fallback is the most declining button offered: {Yes, No} gives No, {Ok} gives Ok.
    if (!take(Kind::Message, a, call))
        a.button = buttons.contains(Button::Cancel) ? Button::Cancel
                   : buttons.contains(Button::No)   ? Button::No
                                                    : Button::Ok;
    call.answered = a.button;
    // Recorded before the action runs, so the action finds this call last in calls(). The answer
    // has already left the queue, so a dialog opened by the action takes the next one.
    calls_.push_back(call);
    if (a.action)
        a.action();
    return a.button;
}

std::optional<QString> ScriptedDialogs::inputBox(const QString &caption, const QString &prompt,
                                                 const QString &defaultText)
{
    // The default text is kept in the call's title field.
    Call call{Kind::Input, caption, prompt, defaultText};
    Answer a{Kind::Input};
    if (!take(Kind::Input, a, call))
        a.text = std::nullopt;
    call.answered = a.text ? Button::Ok : Button::Cancel;
    call.answeredText = a.text;
    calls_.push_back(call);
    if (a.action)
        a.action();
    return a.text;
}

// Coordinates are recorded as passed, so a 0 stays 0. The widget is a plain pointer, to be
// followed only while the widget lives.
void ScriptedDialogs::balloon(const QString &title, const QString &text, QWidget *widget, int x, int y)
{
    Call call{Kind::Balloon, QString(), text, title};
    call.widget = widget;
    call.x = x;
    call.y = y;
    calls_.push_back(call);
}

Button ScriptedDialogs::notify(int kind, const QString &text, int buttonsMode)
{
    Call call{Kind::Notify, QString(), text};
    call.notifyKind = kind;
    call.notifyMode = buttonsMode;
    Answer a{Kind::Notify};
    // The fallback follows the mode: No for 1, Cancel for 2, OK for the rest.
    if (!take(Kind::Notify, a, call))
        a.button = buttonsMode == 1 ? Button::No : buttonsMode == 2 ? Button::Cancel : Button::Ok;
    call.answered = a.button;
    calls_.push_back(call);
    if (a.action)
        a.action();
    return a.button;
}

} // namespace velmar::widgets
