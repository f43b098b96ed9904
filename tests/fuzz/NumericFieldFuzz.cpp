// The number field's rules: any text, caret and keys leave a caret and a
// selection inside the text, and a text that reads as a number is one the
// rules would write again unchanged.
#include "tests/fuzz/FuzzSupport.h"
#include "widgets/NumericEdit.h"

#include <algorithm>

using velmar::widgets::NumericFormat;
using velmar::widgets::NumericRules;
using velmar::widgets::NumericState;

namespace {

// written: the key wrote a new text, which the rules normalised.
void checkState(const NumericRules &rules, const NumericState &s, bool written)
{
    const int size = int(s.text.size());
    // The caret sits between characters, so size itself, after the last one, is allowed.
    FUZZ_CHECK(s.caret >= 0 && s.caret <= size);
    FUZZ_CHECK(s.selectionStart >= 0 && s.selectionLength >= 0 &&
               s.selectionStart + s.selectionLength <= size);
    const NumericRules::Normalized again = rules.normalize(s.text);
    // Normalising must be idempotent, but only for text a key has just changed: the starting text
    // is arbitrary input. Text over maxLength is left out.
    if (written && again.valid && size <= rules.format().maxLength)
        FUZZ_CHECK(again.text == s.text && !again.beep);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    velmar::fuzz::Input input(data, size);
    const std::uint8_t flags = input.byte();
    // One byte is split into three independent settings: 53 gives 1 + 1 = 2, then 1 + 13 % 12 = 2,
    // then 53 / 48 = 1, so true.
    const NumericFormat format{1 + flags % 4, 1 + (flags / 4) % 12, (flags / 48) % 2 == 1};
    const NumericRules rules(format);
    const std::uint8_t caret = input.byte();
    std::uint8_t keys[16];
    // The remainder is 0..16, which keeps the loop within keys.
    const int count = input.byte() % 17;
    for (int i = 0; i < count; ++i)
        keys[i] = input.byte();
    // Read last because it takes all remaining bytes; it is both the starting text and what Ctrl+V
    // pastes below.
    const QString text = input.text();

    NumericState s{text, std::min(int(caret), int(text.size())), 0, 0};
    s.selectionStart = s.caret;
    for (int i = 0; i < count; ++i) {
        const QString before = s.text;
        // The remainder picks the action: 0..9 type that digit, 10..19 are the cases below. Byte
        // 34 gives 14, a paste.
        const std::uint8_t k = keys[i] % 20;
        if (k < 10) {
            // A typed key arrives as a key press followed by its character, so both calls are made
            // in that order on the same state.
            rules.keyDown(s, Qt::Key_0 + k, {}, {});
            rules.character(s, QChar(u'0' + k));
        } else if (k == 10) {
            rules.keyDown(s, Qt::Key_Backspace, {}, {});
            rules.character(s, u'\b');
        } else if (k == 11) {
            rules.keyDown(s, Qt::Key_Delete, {}, {});
        } else if (k == 12) {
            rules.keyDown(s, Qt::Key_Comma, Qt::KeypadModifier, {});
        } else if (k == 13) {
            rules.keyDown(s, Qt::Key_Left, {}, {});
        } else if (k == 14) {
            rules.keyDown(s, Qt::Key_V, Qt::ControlModifier, text);
        } else if (k == 15) {
            s.selectionStart = 0;
            s.selectionLength = int(s.text.size());
        } else if (k == 16) {
            rules.keyDown(s, Qt::Key_V, {}, {});
            rules.character(s, u'v');
        } else if (k == 17) {
            // The quotient left over from choosing the action serves as the position: byte 197
            // gives action 17 and caret 9, or the end of a shorter text.
            s.caret = std::min(int(keys[i] / 20), int(s.text.size()));
            s.selectionStart = s.caret;
            s.selectionLength = 0;
        } else {
            rules.character(s, k == 18 ? u',' : u'-');
        }
        // Checked before exitText, which may replace the text the key produced.
        checkState(rules, s, s.text != before);
        // The next key starts from the text as exitText leaves it, so the caret is cut to the new
        // length.
        s.text = rules.exitText(s.text);
        s.caret = std::min(s.caret, int(s.text.size()));
        s.selectionLength = std::min(s.selectionLength, int(s.text.size()) - s.selectionStart);
    }
    return 0;
}
