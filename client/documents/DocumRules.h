#pragma once

#include "client/core/ChildRegistry.h"
#include "client/core/Session.h"
#include "client/reports/Blanks.h"
#include "database/Money.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace velmar::client {

// ---- type setup ------------------------------------------------------------

// Which setting holds the default print form of a window.
enum class DefaultBlank { None, Supply, Sale, NonCash };

// How a window of a type is laid out.
struct TypeSetup {
    bool documentWindow = false; // takes goods: the type's icon and "Добавить в документ"
    bool settlementShown = false;
    QStringList hiddenColumns; // of the document grid
    QList<TBlankTypes> forms;  // print-form kinds offered
    DefaultBlank defaultBlank = DefaultBlank::None;
};
TypeSetup typeSetup(TDocumType type, int settlementType);
// The position in Blanks() the setting names.
int defaultBlankIndex(DefaultBlank which, const TAppParam &settings);
// The setting itself, to change it (null for none).
std::int8_t *defaultBlankSetting(DefaultBlank which, TAppParam &settings);

// The print-form list of a window: each offered form with its position in the
// catalogue, its text marked "* " for the default and three spaces otherwise.
struct PrintFormItem {
    QString text;
    int blankIndex = -1;
};
QList<PrintFormItem> printFormItems(const QVector<TBlank> &blanks, const QList<TBlankTypes> &forms,
                                    int defaultIndex);

// ---- settlement --------------------------------------------------------------

struct SettlementItem {
    int code = -1;
    QString caption;
    int icon = -1;
    QString suffix; // of the window caption
};
// The settlement types listed in a document of the state: all five once it is
// executed (a stored choice must show), otherwise those the user's rights give.
QList<SettlementItem> settlementItems(TDocumState state, const TDBParam &rights);
// The caption suffix of the code among the items; empty when not listed.
QString settlementSuffix(const QList<SettlementItem> &items, int code);

// ---- counterparty ----------------------------------------------------------

// The setting holding the default counterparty of a type (null for none).
std::int32_t *defaultPerson(TDocumType type, TAppParam &settings);
// The text of a counterparty in the header list.
QString personItemText(const QString &shortName, bool isDefault);

// ---- find ------------------------------------------------------------------

// Find modes: the picture index of the find box's button, remembered in the
// settings, and the procedure's code.
enum FindImage : int { fiAuto = 9, fiBarCode = 18, fiCode = 19, fiName = 20, fiArticle = 21 };
enum FindCode : int { fcAuto = -1, fcBarCode = -2, fcCode = -3, fcName = -4, fcArticle = -5 };
// The code a find of the text runs with: automatic stays automatic unless the
// text is a short whole number other than 0, which is an item code.
int findCode(int image, const QString &text);

// The goods' icon: kind × 2 + state.
inline int goodsView(int type, int state)
{
    return type * 2 + state;
}

// A position's sum: price × quantity at four decimals, ties to even.
db::Money positionSum(db::Money price, double amount);

// ---- tree ------------------------------------------------------------------

// A group may be dropped on any node but itself and its own descendants.
template <typename Node, typename ParentOf>
bool canDropGroup(const Node *moved, const Node *target, ParentOf parentOf)
{
    if (!moved || !target)
        return false;
    for (const Node *n = target; n; n = parentOf(n))
        if (n == moved)
            return false;
    return true;
}

// ---- execution -------------------------------------------------------------

// A position as execution checks it.
struct PositionValues {
    int goodsId = 0;
    int type = 0; // VTYPE
    double amount = 0;
    db::Money purch;
    db::Money diff;
    db::Money retail;
    qint64 storeId = 0;
};
struct PositionCheck {
    bool question = false; // a question goes on when answered Yes; an error stops
    QString text;
};
// The checks a position fails, in the order they are made.
std::vector<PositionCheck> positionChecks(TDocumType type, const PositionValues &p);
// Types whose comment must be given before execution.
bool commentRequired(TDocumType type);

// How long execution keeps trying while another till holds a lot.
inline constexpr int kLotBusyPatienceMs = 2000;
// The database's refusal of a stock lot another till is executing now: worth
// trying again shortly; every other refusal is final.
bool isLotBusy(const QString &message);

// ---- weighted barcodes -------------------------------------------------------

// Labels of the shop's scales: an EAN-13 with a set prefix (20-29), the item
// code, then a weight in grams or a price in hundredths, then the check digit.
struct ScaleLabels {
    bool enabled = false;
    QList<int> prefixes;    // two-digit prefixes in use
    int codeDigits = 5;     // digits of the item code after the prefix
    bool priceValue = false; // the value is a price rather than a weight
};
struct ScaleLabel {
    int goodsId = 0;
    double weight = 0; // kilograms, for a weight label
    db::Money price;   // for a price label
    bool isPrice = false;
};
// The item and value the code carries; nothing for a code that is not a
// valid label of the setting (ordinary barcodes are found as before).
std::optional<ScaleLabel> parseScaleLabel(const ScaleLabels &setting, const QString &code);
// "20-29" or "21,22,25": the prefixes of the setting's text.
QList<int> parsePrefixes(const QString &text);
// The process-wide setting, read from the settings store (off when absent).
ScaleLabels &scaleLabels();
void LoadScaleLabels();
void SaveScaleLabels();

} // namespace velmar::client
