#pragma once

#include <QLineEdit>
#include <QString>

namespace velmar::widgets {

// A number field edited like a cash register's display: the text always holds
// a number with exactly `decimals` digits after the separator and no grouping;
// digits are typed into the integer part or over the decimals, never appended.
struct NumericFormat {
    int decimals = 2;  // 1..4
    int maxLength = 9; // characters, separator included
    // With the whole text selected, Ctrl combinations and the key V keep their
    // own effect (Ctrl+V pastes over the text); otherwise every key but Shift,
    // Ctrl and the arrows starts the field over from zero.
    bool selectionKeepsCtrlKeys = false;
};

// The text and caret of a field, and what a rule did to them.
struct NumericState {
    QString text;
    int caret = 0;
    int selectionStart = 0;
    int selectionLength = 0;
};

// The field's rules with no widget: each takes the state before a key and
// leaves the state after it.
class NumericRules {
public:
    explicit NumericRules(NumericFormat format) : format_(format) {}
    const NumericFormat &format() const { return format_; }

    struct Outcome {
        bool consumed = false; // the key has no effect of its own
        bool beep = false;
    };
    struct Normalized {
        QString text;
        bool beep = false; // integer digits were dropped to fit the length
        bool valid = true; // false: not a number, the text is kept as it was
    };

    // "0," and as many zeros as decimals.
    QString zeroText() const;
    // Cuts integer digits while the text is too long, then writes the number
    // again with the field's decimals.
    Normalized normalize(const QString &text) const;
    // A key going down (Delete, Ctrl+V, the keypad's decimal key, any key over
    // a whole selection). clipboard: the clipboard's text, empty when it holds none.
    Outcome keyDown(NumericState &state, int key, Qt::KeyboardModifiers modifiers,
                    const QString &clipboard) const;
    // A character: a digit, or '\b' for Backspace. Anything else is dropped.
    Outcome character(NumericState &state, QChar c) const;
    // Leaving the field: a text that starts with the separator gets a 0 before it.
    QString exitText(const QString &text) const;

private:
    bool wholeSelected(const NumericState &s) const;
    NumericRules::Outcome write(NumericState &s, const QString &text, int caret) const;
    NumericFormat format_;
};

// The field as a widget.
class TNumericEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TNumericEdit(NumericFormat format, QWidget *parent = nullptr);

    const NumericFormat &format() const { return rules_.format(); }
    // The field's text as the rules leave it (set through setText, normalised).
    void setNumberText(const QString &text);

Q_SIGNALS:
    // After every change of the text, the user's or the program's, once normalised.
    void fieldChanged();
    void beeped();
    // The text does not read as a number; it is kept as it is.
    void invalidText(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void textWasChanged(const QString &text);
    void apply(const NumericState &state);
    void beep();
    NumericState state() const;

    NumericRules rules_;
    bool normalising_ = false;
};

} // namespace velmar::widgets
