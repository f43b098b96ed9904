/*
 * Holds the table of rights controls and the state of one user's rights between loading and
 * saving. The table is built once from the shared key lists, and its order is the order in which
 * rights are reset and written. Each right has an on flag and a mark, while the discount is kept
 * as text beside them. A user is shown by reset() followed by load(); edits then raise marks to 1,
 * and keysToWrite() returns just the rights so marked. prepareSave() has to run before
 * keysToWrite(), so that an empty discount is not written as empty text.
 */
#include "warden/Rights.h"

#include "store/shared/RightsKeys.h"

#include <stdexcept>

namespace velmar::warden {

namespace {

// Must equal the discount's key in otherRightKeys(), otherwise entry() throws in
// setDiscountText().
const QString kDiscountKey = QStringLiteral("edDiscount");

// Hints are matched to keys by position alone, so a key inserted or moved in the shared lists
// needs the same change in the hints here.
std::vector<RightControl> makeControls()
{
    static const char *const mainHints[] = {
        "Журнал документов",
        "Документ: Реализация товара",
        "Документ: Возврат товара",
        "Документ: Поступление ТМЦ",
        "Документ: Переоценка ТМЦ",
        "Документ: Списание ТМЦ",
        "Документ: Комплектация ТМЦ",
        "Документ: Шаблон товаров",
        "Справочник: Номенклатура",
        "Справочник: Единицы измерения",
        "Справочник: Гарантийные сроки",
        "Справочник: Поставщики",
        "Справочник: Покупатели",
        "Справочник: Моя организация",
        "Печать: Ценники",
        "Отчёт: Прайс-лист",
        "Отчёт: Остатки товара",
        "Отчёт: Отчёт продаж",
        "Отчёт: Необходимость закупки",
        "Отчёт: Движение товара",
        "Отчёт по кассе",
        "Настройки программы",
        "Оборудование: Сканер ШК",
    };
    static const char *const childHints[] = {
        "Импорт/экспорт таблицы", "Каталог: Новый",
        "Каталог: Изменить",      "Каталог: Удалить",
        "Позиция: Новая",         "Услуга: Новая",
        "Позиция: Копировать",    "Позиция: Изменить",
        "Позиция: Удалить",       "Позиция: Скопировать наименование",
        "Позиция: Поиск",
    };
    // The lower panel: caption and group box, in the order of otherRightKeys().
    static const std::map<QString, std::pair<const char *, const char *>> lower = {
        {QStringLiteral("chkGiveNonCash"), {"Безналинчный", "Типы расчета:"}},
        {QStringLiteral("chkGiveCredit"), {"Кредит", "Типы расчета:"}},
        {QStringLiteral("chkGiveDebt"), {"Долг/рассрочка", "Типы расчета:"}},
        {QStringLiteral("chkViewPurch"), {"Просмотр закуп. цены", "Реализация:"}},
        {QStringLiteral("edDiscount"), {"Макс. скидка:", "Реализация:"}},
        {QStringLiteral("chkViewOtherUser"), {"Просмотр чужих докум.", "Журнал:"}},
        {QStringLiteral("chkPayNonCash"), {"Оплата б/н документов", "Журнал:"}},
    };

    const QStringList &mainKeys = store::mainToolBarRightKeys();
    const QStringList &childKeys = store::documentBarRightKeys();
    // Catches a differing count, but not a differing order, which would put hints on the wrong
    // buttons.
    if (mainKeys.size() != int(std::size(mainHints)) || childKeys.size() != int(std::size(childHints)))
        throw std::logic_error("rights hints do not match the rights keys");

    std::vector<RightControl> out;
    for (int i = 0; i < mainKeys.size(); ++i)
        out.push_back(
            {mainKeys[i], RightKind::Button, RightPlace::MainBar, QString::fromUtf8(mainHints[i]), {}});
    for (int i = 0; i < childKeys.size(); ++i)
        out.push_back(
            {childKeys[i], RightKind::Button, RightPlace::ChildBar, QString::fromUtf8(childHints[i]), {}});
    // The panel's order comes from this list, as the map sorts by key. A key without a caption
    // makes at() throw, and the prefix "ed" alone decides that a control is the discount.
    for (const QString &key : store::otherRightKeys()) {
        const auto &[caption, group] = lower.at(key);
        out.push_back({key, key.startsWith(QLatin1String("ed")) ? RightKind::Discount : RightKind::Check,
                       RightPlace::LowerPanel, QString::fromUtf8(caption), QString::fromUtf8(group)});
    }
    return out;
}

} // namespace

const std::vector<RightControl> &rightControls()
{
    static const std::vector<RightControl> controls = makeControls();
    return controls;
}

// The pointer stays valid for the rest of the run, because the table is never changed once built.
// Null means that the key is no rights control.
const RightControl *findRightControl(const QString &key)
{
    for (const RightControl &c : rightControls()) {
        if (c.key == key)
            return &c;
    }
    return nullptr;
}

// Anything that is not a whole number within int counts as 0: " 15 " gives 15, while "", "abc" and
// "1.5" give 0.
int integerValue(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

TRightsState::TRightsState()
{
    for (const RightControl &c : rightControls())
        entries_[c.key] = Entry{};
}

// The constructor makes an entry for each control and none are added later, so an unknown key is a
// caller's error and throws instead of creating a right that would never be saved.
TRightsState::Entry &TRightsState::entry(const QString &key)
{
    const auto it = entries_.find(key);
    if (it == entries_.end())
        throw std::invalid_argument("not a rights control: " + key.toStdString());
    return it->second;
}

const TRightsState::Entry &TRightsState::entry(const QString &key) const
{
    // The cast is harmless because the other overload only looks the key up.
    return const_cast<TRightsState *>(this)->entry(key);
}

// With value 1 all rights end up off and marked, so the next keysToWrite() returns the full set,
// as a user without stored rights needs.
void TRightsState::reset(int value)
{
    for (const RightControl &c : rightControls()) {
        entry(c.key).mark = value;
        switch (c.kind) {
        case RightKind::Button:
            entry(c.key).on = false;
            break;
        case RightKind::Check:
            // Goes through the setter, which raises the mark to 1 if the box was ticked; the
            // buttons above keep the given value.
            setChecked(c.key, false);
            break;
        case RightKind::Discount:
            setDiscountText(QString());
            break;
        }
    }
}

// Rights absent from rows keep their value and mark, so the previous user's state has to be
// cleared with reset() first. Unknown names are skipped, and of two rows with one name the later
// wins.
void TRightsState::load(const RightRows &rows)
{
    for (const auto &[name, value] : rows) {
        const RightControl *c = findRightControl(name);
        if (!c)
            continue;
        // Set before the value, as setChecked() and setDiscountText() raise it to 1 again when
        // they change something.
        entry(c->key).mark = 0;
        switch (c->kind) {
        case RightKind::Button:
            entry(c->key).on = integerValue(value) != 0;
            break;
        case RightKind::Check:
            setChecked(c->key, integerValue(value) != 0);
            break;
        case RightKind::Discount:
            // The box takes digits only: a negative value shows as no discount.
            setDiscountText(QString::number(std::max(0, integerValue(value))));
            break;
        }
    }
}

// Two clicks restore the value but leave the mark, so the right is still written.
void TRightsState::clickButton(const QString &key)
{
    Entry &e = entry(key);
    e.on = !e.on;
    e.mark = 1;
}

void TRightsState::setChecked(const QString &key, bool checked)
{
    Entry &e = entry(key);
    // Setting the state already held is no edit and leaves the mark alone.
    if (e.on == checked)
        return;
    e.on = checked;
    e.mark = 1;
}

void TRightsState::setDiscountText(const QString &text)
{
    if (text == discount_)
        return;
    discount_ = text;
    entry(kDiscountKey).mark = 1;
    // The nested call ends at once, as 100 is not above the limit: "150" is stored, then replaced
    // by "100".
    if (integerValue(discount_) > 100)
        setDiscountText(QStringLiteral("100"));
}

// Turning the empty text into "0" also marks the discount, so it is written even if nobody edited
// it.
void TRightsState::prepareSave()
{
    if (discount_.isEmpty())
        setDiscountText(QStringLiteral("0"));
}

bool TRightsState::isOn(const QString &key) const
{
    return entry(key).on;
}

QString TRightsState::discountText() const
{
    return discount_;
}

int TRightsState::mark(const QString &key) const
{
    return entry(key).mark;
}

RightRows TRightsState::keysToWrite() const
{
    RightRows out;
    for (const RightControl &c : rightControls()) {
        // Only a mark of exactly 1 counts; with any other value the right is left out. A ticked
        // box gives "1", a cleared one "0", and the discount its text.
        if (entry(c.key).mark != 1)
            continue;
        if (c.kind == RightKind::Discount)
            out.emplace_back(c.key, discount_);
        else
            out.emplace_back(c.key, entry(c.key).on ? QStringLiteral("1") : QStringLiteral("0"));
    }
    return out;
}

} // namespace velmar::warden
