/*
 * Drives NumericRules without a widget: the rules are handed a key or a character and change a
 * NumericState that holds text, caret and selection. press turns a one-letter script into the
 * calls a field would make, the key first and then the character it types, and adds up the beeps.
 * The key tests feed it sequences and compare text, caret and beeps, with the state carried from
 * one key to the next.
 */
#include "widgets/NumericEdit.h"

#include <gtest/gtest.h>

using velmar::widgets::NumericFormat;
using velmar::widgets::NumericRules;
using velmar::widgets::NumericState;

namespace {

// Keys as the field sees them: a digit or letter types it, B is Backspace,
// D Delete, P the keypad's decimal key, L the left arrow, A selects the whole
// text, V is Ctrl+V, v the key V alone. Returns the beeps.
int press(const NumericRules &rules, NumericState &s, QChar key, const QString &clipboard = {})
{
    int beeps = 0;
    auto down = [&](int k, Qt::KeyboardModifiers mods = {}) {
        beeps += rules.keyDown(s, k, mods, clipboard).beep;
    };
    auto typed = [&](QChar c) { beeps += rules.character(s, c).beep; };
    switch (key.unicode()) {
    case 'A':
        // The selection is written straight into the state with the caret at the end, and no rule
        // runs here. That is why 12,34 with A and then v ends at caret 5.
        s.selectionStart = 0;
        s.selectionLength = int(s.text.size());
        s.caret = int(s.text.size());
        break;
    case 'B':
        // Backspace arrives as a key and again as a control character; rules that acted on both
        // would delete twice.
        down(Qt::Key_Backspace);
        typed(u'\b');
        break;
    case 'D':
        down(Qt::Key_Delete);
        break;
    case 'P':
        down(Qt::Key_Comma, Qt::KeypadModifier);
        typed(u',');
        break;
    case 'L':
        down(Qt::Key_Left);
        break;
    case 'V':
        down(Qt::Key_V, Qt::ControlModifier);
        break;
    default:
        // A plain v sends Key_V without Ctrl, which must not be taken for a paste; other
        // non-digits, such as x and -, go as Key_X.
        down(key.isDigit() ? Qt::Key_0 + key.digitValue() : (key == u'v' ? Qt::Key_V : Qt::Key_X));
        typed(key);
    }
    return beeps;
}

NumericState at(const char *text, int caret)
{
    return {QString::fromUtf8(text), caret, caret, 0};
}

// money and price differ only in the flag, so the flag decides whether Ctrl+V with 45.5 over a
// selection gives 0,00 or 45,50.
const NumericFormat money{2, 9, false};   // the payments' amount
const NumericFormat price{2, 9, true};    // the price editor's prices
const NumericFormat quantity{3, 9, true}; // the price editor's amount

} // namespace

TEST(NumericRules, WorkedExampleKeyByKey)
{
    const NumericRules rules(money);
    NumericState s = at("0,00", 0);
    const struct {
        char key;
        const char *text;
        int caret, beeps;
    } steps[] = {
        {'5', "5,00", 1, 0},  {'3', "53,00", 2, 0}, {'P', "53,00", 3, 0}, {'7', "53,70", 4, 0},
        {'5', "53,75", 5, 0}, {'9', "53,75", 5, 1}, {'B', "53,70", 4, 0}, {'B', "53,00", 3, 0},
        {'B', "53,00", 2, 0}, {'B', "5,00", 1, 0},
    };
    // Each row starts from the state the former one left. From 53,00 with the caret at 2, P only
    // steps over the comma to 3, then 7 and 5 overwrite the zeros, and 9 finds no place and beeps.
    // Backspace writes 0 back over the decimals and removes digits once it is in front of the
    // comma.
    for (const auto &step : steps) {
        const int beeps = press(rules, s, QLatin1Char(step.key));
        SCOPED_TRACE(std::string("after ") + step.key + " expecting " + step.text);
        EXPECT_EQ(s.text, QString::fromUtf8(step.text));
        EXPECT_EQ(s.caret, step.caret);
        EXPECT_EQ(beeps, step.beeps);
    }
}

TEST(NumericRules, KeySequencesWithTextCaretAndBeeps)
{
    // Decimals are overwritten while integer digits are inserted: 7 at caret 3 of 12,34 gives
    // 12,74, and backspace then leaves 12,04. A 9 before 123456,78 pushes out the 6, giving
    // 912345,78 with a beep.
    const struct {
        const char *name;
        NumericFormat format;
        const char *start;
        int caret;
        const char *keys, *clipboard, *text;
        int endCaret, beeps;
    } cases[] = {
        {"digit over a decimal, then backspace", price, "12,34", 3, "7B", "", "12,04", 3, 0},
        {"whole selection starts over", price, "12,34", 0, "A5", "", "5,00", 1, 0},
        {"whole selection, payments field", money, "12,34", 0, "A5", "", "5,00", 1, 0},
        {"whole selection, Delete resets", price, "12,34", 0, "AD", "", "0,00", 0, 0},
        {"an arrow only ends the selection", price, "12,34", 0, "AL", "", "12,34", 0, 0},
        {"Ctrl+V pastes over a selection", price, "12,34", 0, "AV", "45.5", "45,50", 0, 0},
        {"Ctrl+V over a selection starts over", money, "12,34", 0, "AV", "45.5", "0,00", 0, 0},
        {"the key V keeps the selection", price, "12,34", 0, "Av", "", "12,34", 5, 0},
        {"Ctrl+V with no text on the clipboard", price, "12,34", 2, "V", "", "12,34", 2, 0},
        {"pasting too many digits", money, "0,00", 1, "V", "1234567,891", "12345,89", 0, 1},
        {"pasting a word keeps it", money, "0,00", 1, "V", "abc", "abc", 0, 0},
        {"a full amount takes no digit", quantity, "99999,999", 0, "9", "", "99999,999", 1, 1},
        {"nor at its end", quantity, "99999,999", 9, "9", "", "99999,999", 9, 1},
        {"a full price loses its last integer digit", money, "123456,78", 0, "9", "", "912345,78", 1, 1},
        {"amount from zero", quantity, "0,000", 0, "12P5", "", "12,500", 4, 0},
        {"digit before a number", money, "12,34", 0, "5", "", "512,34", 1, 0},
        {"typing a zero first", money, "0,00", 0, "0", "", "0,00", 1, 0},
        {"backspace takes the leading zero", money, "105,00", 1, "B", "", "5,00", 0, 0},
        {"backspace down to zero", money, "5,00", 1, "BB", "", "0,00", 0, 0},
        {"letters are dropped", money, "12,34", 1, "x-", "", "12,34", 1, 0},
        {"Delete at the end beeps", money, "12,34", 5, "D", "", "12,34", 5, 1},
        {"Delete in the integer part", money, "12,34", 0, "D", "", "2,34", 0, 0},
        {"Delete before the separator", money, "12,34", 2, "D", "", "12,34", 3, 0},
        {"Delete in the decimals", money, "12,34", 3, "DD", "", "12,00", 5, 0},
        {"the keypad point elsewhere", money, "12,34", 0, "P", "", "12,34", 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const NumericRules rules(c.format);
        NumericState s = at(c.start, c.caret);
        int beeps = 0;
        for (const char *k = c.keys; *k; ++k)
            beeps += press(rules, s, QLatin1Char(*k), QString::fromUtf8(c.clipboard));
        EXPECT_EQ(s.text, QString::fromUtf8(c.text));
        EXPECT_EQ(s.caret, c.endCaret);
        EXPECT_EQ(beeps, c.beeps);
    }
}

TEST(NumericRules, NormalisingAndLeaving)
{
    const NumericRules rules(money);
    EXPECT_EQ(rules.normalize(QStringLiteral("7")).text, QStringLiteral("7,00"));
    // One decimal too many is rounded, not cut, which would give 1,23.
    EXPECT_EQ(rules.normalize(QStringLiteral("1,235")).text, QStringLiteral("1,24"));
    EXPECT_FALSE(rules.normalize(QStringLiteral("1e3")).valid);
    EXPECT_FALSE(rules.normalize(QString()).valid);
    EXPECT_EQ(rules.exitText(QStringLiteral(",50")), QStringLiteral("0,50"));
    EXPECT_EQ(rules.exitText(QStringLiteral("3,50")), QStringLiteral("3,50"));
    EXPECT_EQ(NumericRules(quantity).zeroText(), QStringLiteral("0,000"));
}
