#pragma once

#include <QString>
#include <map>
#include <utility>
#include <vector>

namespace velmar::warden {

// What kind of control shows a rights key, told by the key's prefix.
enum class RightKind { Button, Check, Discount };

// Where a rights control sits on the user page.
enum class RightPlace { MainBar, ChildBar, LowerPanel };

struct RightControl {
    QString key; // the control's name and the stored key
    RightKind kind;
    RightPlace place;
    QString caption; // the button's hint, the check box's or discount box's caption
    QString group;   // the lower panel's group box; empty on the bars
};

// The 41 rights controls in the order their keys are written.
const std::vector<RightControl> &rightControls();
const RightControl *findRightControl(const QString &key);

using RightRows = std::vector<std::pair<QString, QString>>; // VNAME, VVALUE

// The rights controls of the user page without their widgets: what each shows
// and its changed mark (1 = written at the next save). The page's widgets show
// this state and report the user's clicks and typing to it.
//
// Marks follow the controls' own handlers: a user's click on a bar button, and
// every change of a check box's state or of the discount text, whoever makes
// it, marks the control; a button set by the program is not marked.
class TRightsState {
public:
    TRightsState();

    // ResetRightsControls: every mark := value (1 for a new user, so that every
    // key is written at its first save); every button and check box off, the
    // discount box emptied. A new user starts with no right: each is given by hand.
    void reset(int value);
    // A user's rights rows over a reset: each row naming a control clears its
    // mark, then sets it ("btn"/"chk": its integer value is not 0; "ed": the
    // integer value, not a number 0, written back as digits). Other rows are ignored.
    void load(const RightRows &rows);

    void clickButton(const QString &key);              // the user's click: toggles and marks
    void setChecked(const QString &key, bool checked); // marks when the state changes
    void setDiscountText(const QString &text);         // marks when it changes; above 100 becomes "100"
    // Before a save: an empty discount becomes "0".
    void prepareSave();

    bool isOn(const QString &key) const;
    QString discountText() const;
    int mark(const QString &key) const;

    // The keys to write, in writing order: every marked control with the
    // value it shows ("1"/"0", the discount its text).
    RightRows keysToWrite() const;

private:
    struct Entry {
        bool on = false;
        int mark = 0;
    };
    Entry &entry(const QString &key);
    const Entry &entry(const QString &key) const;

    std::map<QString, Entry> entries_;
    QString discount_;
};

// The integer value of a text: a whole number, anything else 0.
int integerValue(const QString &text);

} // namespace velmar::warden
