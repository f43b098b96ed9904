/*
 * Keeps a line edit holding a number with a fixed count of decimals. For a key press the widget
 * copies its text and caret into a NumericState, lets keyDown and then character change that copy,
 * and puts the result back with apply. Edits made by the rules go through write, and so through
 * normalize, before the widget sees them. Text set by the program arrives through textChanged and
 * is normalised in textWasChanged, where normalising_ stops the handler from answering its own
 * setText.
 */
#include "widgets/NumericEdit.h"

#include "database/DecimalText.h"
#include "widgets/NumberFormat.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <algorithm>

namespace velmar::widgets {

namespace {

QChar separator()
{
    return numberFormat().decimalSeparator;
}

// Exponent forms such as "1e3" are refused before parsing, so they count as no number at all.
std::optional<std::int64_t> readNumber(const QString &text, int decimals)
{
    if (text.contains(u'e', Qt::CaseInsensitive))
        return std::nullopt;
    return db::decimal::parse(text, decimals, db::decimal::Rounding::HalfAwayFromZero);
}

bool isArrow(int key)
{
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}

} // namespace

QString NumericRules::zeroText() const
{
    return QStringLiteral("0") + separator() + QString(std::max(format_.decimals, 1), u'0');
}

NumericRules::Normalized NumericRules::normalize(const QString &input) const
{
    Normalized n{input, false, true};
    // The caret arithmetic in keyDown and character uses format_.decimals unclamped, so the format
    // itself must already be within 1 to 4.
    const int decimals = std::clamp(format_.decimals, 1, 4);
    if (n.text.size() > format_.maxLength) {
        // Each round removes the character just left of the separator, or the last one when there
        // is no separator. With maxLength 9, "1234567,00" loses its 7 and becomes "123456,00".
        while (n.text.size() > format_.maxLength) {
            qsizetype sep = n.text.indexOf(separator());
            if (sep < 0)
                sep = n.text.size();
            // Nothing is left to cut before the separator; without this stop the loop would not
            // end.
            if (sep == 0)
                break;
            n.text.remove(sep - 1, 1);
        }
        n.beep = true;
    }
    const auto value = readNumber(n.text, decimals);
    if (!value) {
        n.valid = false;
        return n;
    }
    // The formatted text has a point, which is swapped for the current separator; with two
    // decimals "5" is written back as "5,00".
    QString fixed = db::decimal::format(*value, decimals);
    fixed.replace(u'.', separator());
    n.text = fixed;
    return n;
}

// An empty text with the caret at 0 also passes, so the next ordinary key fills it with the zero
// text.
bool NumericRules::wholeSelected(const NumericState &s) const
{
    return s.selectionStart == 0 && s.selectionLength == s.text.size();
}

NumericRules::Outcome NumericRules::write(NumericState &s, const QString &text, int caret) const
{
    const Normalized n = normalize(text);
    s.text = n.text;
    // Normalising may shorten the text, and character can pass -1, so the caret is fitted to the
    // final text.
    s.caret = std::clamp(caret, 0, int(s.text.size()));
    s.selectionStart = s.caret;
    s.selectionLength = 0;
    return {true, n.beep};
}

NumericRules::Outcome NumericRules::keyDown(NumericState &s, int key, Qt::KeyboardModifiers modifiers,
                                            const QString &clipboard) const
{
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    if (key == Qt::Key_Shift || key == Qt::Key_Control)
        return {};
    // The field is set to zero here, and keyPressEvent then gives a typed character to
    // character(). Typing 7 over a selected "12,50" goes through "0,00" to "7,00".
    if (wholeSelected(s) && !(format_.selectionKeepsCtrlKeys && (ctrl || key == Qt::Key_V))) {
        if (isArrow(key)) {
            s.caret = key == Qt::Key_Left || key == Qt::Key_Up ? 0 : int(s.text.size());
            s.selectionStart = s.caret;
            s.selectionLength = 0;
            return {true, false};
        }
        return write(s, zeroText(), 0);
    }
    const int p = s.caret;
    const int t = int(s.text.size());
    if (key == Qt::Key_Delete && !ctrl) {
        if (p >= t)
            return {true, true};
        // In "12,50" with two decimals this is 5 - 2 - 1 = 2.
        const int k = t - format_.decimals - 1; // the separator
        QString text = s.text;
        if (p < k) {
            text.remove(p, 1);
            return write(s, text, p);
        }
        // A decimal is set to zero instead of removed, which keeps the count of decimals: Delete
        // at 3 in "12,50" gives "12,00" with the caret at 4.
        if (p > k) {
            text[p] = u'0';
            return write(s, text, p + 1);
        }
        // On the separator itself nothing is deleted; the caret only steps over it.
        return write(s, text, k + 1);
    }
    if (key == Qt::Key_V && ctrl) {
        if (clipboard.isEmpty())
            return {true, false};
        // The pasted text replaces the whole field, wherever the caret was.
        return write(s, clipboard, 0);
    }
    // Moves the caret past the separator only when it stands right before it; anywhere else the
    // key is swallowed.
    if (modifiers.testFlag(Qt::KeypadModifier) && (key == Qt::Key_Period || key == Qt::Key_Comma)) {
        const int k = t - format_.decimals - 1;
        if (p == k && p >= 0) {
            s.caret = k + 1;
            s.selectionStart = s.caret;
            s.selectionLength = 0;
        }
        return {true, false};
    }
    return {};
}

NumericRules::Outcome NumericRules::character(NumericState &s, QChar c) const
{
    const int t = int(s.text.size());
    const int fraction = t - format_.decimals; // the first decimal
    int p = std::clamp(s.caret, 0, t);
    const auto value = readNumber(s.text, format_.decimals);
    // On a zero value the caret moves behind the leading 0, so that a typed digit takes its place
    // instead of landing in front of it.
    if ((!value || *value == 0) && p == 0 && !s.text.startsWith(separator()) && t > 0)
        p = 1;
    QString text = s.text;
    if (c == u'\b') {
        if (p < fraction) {
            if (p > 0) {
                text.remove(p - 1, 1);
                --p;
            }
            // Removing the 1 of "105,00" leaves "05,00"; the leading zero goes as well, and the
            // caret of -1 is brought back to 0 by write.
            if (text.startsWith(u'0')) {
                text.remove(0, 1);
                --p;
            }
            return write(s, text, p);
        }
        // Backspace among the decimals zeroes the digit to its left: at the end of "12,57" it
        // gives "12,50" with the caret at 4.
        if (p > fraction) {
            text[p - 1] = u'0';
            return write(s, text, p - 1);
        }
        // Right behind the separator Backspace only steps back over it.
        return write(s, text, p - 1);
    }
    if (c < u'0' || c > u'9')
        return {true, false};
    if (p >= t)
        return {true, true};
    if (p < fraction) {
        // Dropping a leading zero shifts the text left by one, so the caret already stands behind
        // the new digit; otherwise it has to advance.
        text.insert(p, c);
        if (text.startsWith(u'0'))
            text.remove(0, 1);
        else
            ++p;
        return write(s, text, p);
    }
    // Decimals are overwritten: 7 typed at 3 in "12,50" gives "12,70".
    text[p] = c;
    return write(s, text, p + 1);
}

QString NumericRules::exitText(const QString &text) const
{
    return text.startsWith(separator()) ? QStringLiteral("0") + text : text;
}

// ---- the widget ---------------------------------------------------------------

TNumericEdit::TNumericEdit(NumericFormat format, QWidget *parent) : QLineEdit(parent), rules_(format)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Text arrives only through the rules: no drops, no editing menu.
    setAcceptDrops(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    // Connected before the first setText, so the starting text takes the same path as later ones.
    connect(this, &QLineEdit::textChanged, this, &TNumericEdit::textWasChanged);
    setText(rules_.zeroText());
}

void TNumericEdit::setNumberText(const QString &text)
{
    if (text == QLineEdit::text())
        textWasChanged(text); // a change all the same: the field's handlers run
    else
        setText(text);
}

void TNumericEdit::textWasChanged(const QString &text)
{
    // The setText below fires textChanged again; returning here keeps fieldChanged to one signal
    // per change.
    if (normalising_)
        return;
    const NumericRules::Normalized n = rules_.normalize(text);
    if (n.text != text) {
        // Read before setText, which moves the cursor to the end.
        const int caret = std::min(cursorPosition(), int(n.text.size()));
        normalising_ = true;
        setText(n.text);
        setCursorPosition(caret);
        normalising_ = false;
    }
    if (n.beep)
        beep();
    if (!n.valid)
        Q_EMIT invalidText(n.text);
    Q_EMIT fieldChanged();
}

NumericState TNumericEdit::state() const
{
    NumericState s;
    s.text = text();
    // With a selection the rules work from its start; a partial selection is not deleted first.
    s.caret = hasSelectedText() ? selectionStart() : cursorPosition();
    s.selectionStart = hasSelectedText() ? selectionStart() : cursorPosition();
    s.selectionLength = int(selectedText().size());
    return s;
}

void TNumericEdit::apply(const NumericState &s)
{
    // Text goes first because setText resets both cursor and selection.
    if (s.text != text())
        setText(s.text); // normalised already: the handlers run once
    if (s.selectionLength > 0)
        setSelection(s.selectionStart, s.selectionLength);
    else
        setCursorPosition(s.caret);
}

void TNumericEdit::beep()
{
    QApplication::beep();
    Q_EMIT beeped();
}

void TNumericEdit::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    // The dialog's keys, and menu accelerators, belong to the dialog.
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape || key == Qt::Key_Tab ||
        key == Qt::Key_Backtab || key == Qt::Key_Alt || key == Qt::Key_Meta ||
        mods.testFlag(Qt::AltModifier)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    NumericState s = state();
    const QString clipboard = key == Qt::Key_V && mods.testFlag(Qt::ControlModifier)
                                  ? QApplication::clipboard()->text()
                                  : QString();
    const NumericRules::Outcome down = rules_.keyDown(s, key, mods, clipboard);
    if (down.consumed)
        apply(s);
    if (down.beep)
        beep();

    const bool ctrl = mods.testFlag(Qt::ControlModifier);
    const QString typed = event->text();
    const bool isCharacter =
        !ctrl && (key == Qt::Key_Backspace || (typed.size() == 1 && typed.at(0).isPrint()));
    if (isCharacter) {
        // Read afresh, since keyDown may just have replaced the text and caret.
        NumericState c = state();
        const NumericRules::Outcome r =
            rules_.character(c, key == Qt::Key_Backspace ? QChar(u'\b') : typed.at(0));
        if (r.consumed)
            apply(c);
        if (r.beep)
            beep();
        event->accept();
        return;
    }
    if (down.consumed) {
        event->accept();
        return;
    }
    // Moving about, selecting, copying and undoing keep their usual effect; any
    // other editing key would change the text around the rules.
    const bool allowed = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Home ||
                         key == Qt::Key_End || key == Qt::Key_Up || key == Qt::Key_Down ||
                         event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Cut) ||
                         event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo) ||
                         event->matches(QKeySequence::SelectAll);
    // Cut, undo and redo change the text inside QLineEdit; textWasChanged normalises it
    // afterwards.
    if (allowed)
        QLineEdit::keyPressEvent(event);
    else
        event->accept();
}

void TNumericEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // Entered from the keyboard or with its window, the field is ready to be
    // typed over; a click places the caret instead.
    const Qt::FocusReason reason = event->reason();
    if (reason != Qt::MouseFocusReason && reason != Qt::PopupFocusReason)
        selectAll();
}

void TNumericEdit::focusOutEvent(QFocusEvent *event)
{
    // Done before the base class call, which can emit editingFinished, so listeners read the
    // completed text.
    const QString exited = rules_.exitText(text());
    if (exited != text())
        setText(exited);
    QLineEdit::focusOutEvent(event);
}

} // namespace velmar::widgets
