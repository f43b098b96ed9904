#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QDialog;
class QSize;
class QWidget;

namespace velmar::widgets {

// Results of a dialog, as modal results.
enum class Button { None, Ok, Cancel, Abort, Retry, Ignore, Yes, No };
enum class Icon { None, Information, Warning, Error, Question };

// Every message box, question, input box, balloon hint and notification of the
// programs goes through this interface, so that tests answer them by script.
// Texts use "\r" (or "\r\n") for line breaks; the Qt implementation shows them
// as line breaks.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // A message box; returns the button pressed (the default button answers
    // Enter; Esc answers Cancel or No when offered). Details, when given, are
    // technical text (a server's own message) shown under "Подробнее".
    virtual Button messageBox(const QString &caption, const QString &text, Icon icon,
                              const QList<Button> &buttons, Button defaultButton = Button::None,
                              const QString &details = QString()) = 0;
    // A line of text, or nothing when cancelled.
    virtual std::optional<QString> inputBox(const QString &caption, const QString &prompt,
                                            const QString &defaultText) = 0;
    // Several lines of text in one dialog (one box per prompt, prefilled with
    // values), or nothing when cancelled. By default one input box per prompt
    // in turn, so the scripted layer answers them as input boxes.
    virtual std::optional<QStringList> inputQuery(const QString &caption, const QStringList &prompts,
                                                  const QStringList &values);
    // A balloon at point (x, y) of the widget: x = 0 stands for a quarter of
    // its width, y = 0 for half its height. It hides itself after 4000 ms and
    // does not block.
    virtual void balloon(const QString &title, const QString &text, QWidget *widget, int x, int y) = 0;
    // The client's notification dialog: fault kind 1-7, technical detail,
    // button mode 0 (OK), 1 (Yes/No), 2 (Retry/Cancel). See client/core/Notify.h.
    virtual Button notify(int kind, const QString &text, int buttonsMode) = 0;

    // Shorthands over messageBox.
    void error(const QString &caption, const QString &text, const QString &details = QString());
    void warning(const QString &caption, const QString &text);
    void information(const QString &caption, const QString &text);
    // Yes/No with the question icon (or the one given); true for Yes.
    bool question(const QString &caption, const QString &text, Icon icon = Icon::Question);
};

// The process-wide dialog layer. Until setDialogs() is called it is a
// QtDialogs (whose notify() shows a plain message box: the client installs its
// own, see client/core/Notify.h).
Dialogs &dialogs();
// Installs a new layer and returns the one it replaces (tests put it back).
std::unique_ptr<Dialogs> setDialogs(std::unique_ptr<Dialogs> dialogs);

// Qt dialogs with Russian button texts.
class QtDialogs : public Dialogs {
public:
    Button messageBox(const QString &caption, const QString &text, Icon icon, const QList<Button> &buttons,
                      Button defaultButton = Button::None, const QString &details = QString()) override;
    std::optional<QString> inputBox(const QString &caption, const QString &prompt,
                                    const QString &defaultText) override;
    std::optional<QStringList> inputQuery(const QString &caption, const QStringList &prompts,
                                          const QStringList &values) override;
    void balloon(const QString &title, const QString &text, QWidget *widget, int x, int y) override;
    Button notify(int kind, const QString &text, int buttonsMode) override;
};

// What a window manager's title bar takes besides the title: the icon and three buttons.
constexpr int kTitleChrome = 110;
// The width a window needs for `title` whole in its frame's title bar.
int titleWidth(const QWidget *window, const QString &title);
// Makes a dialog at least as wide as its title needs (before it is shown).
void fitTitle(QDialog *dialog);

// A window of a fixed designed size, grown where its layout's texts or its
// title need more in the fonts of this desktop (call it once its layout is made).
void setFixedSizeAtLeast(QWidget *window, QSize designed);

QString buttonText(Button button);        // "OK", "Отмена", "Да", "Нет", "Повторить", ...
QString displayText(const QString &text); // "\r\n" and "\r" become "\n"

// The scripted layer for tests: answers from a queue and records every call.
// A call for which no answer of its kind is queued (or a different kind is
// queued first) is reported through the failure handler and answered with
// Cancel / nothing; tests pass a handler that fails the test, e.g.
//   ScriptedDialogs d([](const QString &m) { ADD_FAILURE() << m.toStdString(); });
// Balloons are recorded but need no answer.
class ScriptedDialogs : public Dialogs {
public:
    enum class Kind { Message, Input, Balloon, Notify };

    struct Call {
        Kind kind;
        QString caption; // message box, input box
        QString text;    // message text, input prompt, balloon text, notify detail
        QString title;   // balloon title
        Icon icon = Icon::None;
        QList<Button> buttons;
        int notifyKind = 0;
        int notifyMode = 0;
        QWidget *widget = nullptr;
        int x = 0;
        int y = 0;
        Button answered = Button::None;
        std::optional<QString> answeredText;
        Button defaultButton = Button::None; // message box: what Enter answers
        QString details;                     // message box: the text under "Подробнее"
    };

    using FailureHandler = std::function<void(const QString &)>;
    // Without a handler an unexpected call is printed and aborts the process.
    explicit ScriptedDialogs(FailureHandler onFailure = {});

    // Queue answers, consumed in order.
    ScriptedDialogs &answerMessage(Button button);
    ScriptedDialogs &answerInput(std::optional<QString> text);
    ScriptedDialogs &answerNotify(Button button);
    // Runs while the dialog would be shown (e.g. to change the database
    // before the answer is returned); attached to the last queued answer.
    ScriptedDialogs &then(std::function<void()> action);

    const std::vector<Call> &calls() const { return calls_; }
    std::vector<Call> callsOf(Kind kind) const;
    int pending() const { return int(queue_.size()); } // answers not consumed yet
    QStringList failures() const { return failures_; }
    void clear(); // forgets calls, answers and failures

    Button messageBox(const QString &caption, const QString &text, Icon icon, const QList<Button> &buttons,
                      Button defaultButton = Button::None, const QString &details = QString()) override;
    std::optional<QString> inputBox(const QString &caption, const QString &prompt,
                                    const QString &defaultText) override;
    void balloon(const QString &title, const QString &text, QWidget *widget, int x, int y) override;
    Button notify(int kind, const QString &text, int buttonsMode) override;

private:
    struct Answer {
        Kind kind;
        Button button = Button::None;
        std::optional<QString> text;
        std::function<void()> action;
    };
    bool take(Kind kind, Answer &answer, const Call &call);

    FailureHandler onFailure_;
    std::vector<Answer> queue_;
    std::vector<Call> calls_;
    QStringList failures_;
};

// Installs a layer for the lifetime of a scope and puts the previous one back.
class ScopedDialogs {
public:
    explicit ScopedDialogs(std::unique_ptr<Dialogs> dialogs) : previous_(setDialogs(std::move(dialogs))) {}
    ~ScopedDialogs() { setDialogs(std::move(previous_)); }
    ScopedDialogs(const ScopedDialogs &) = delete;
    ScopedDialogs &operator=(const ScopedDialogs &) = delete;

private:
    std::unique_ptr<Dialogs> previous_;
};

} // namespace velmar::widgets
