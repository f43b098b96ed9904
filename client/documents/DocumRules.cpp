/*
 * Holds the decisions behind a document window apart from its widgets: the columns and print forms
 * of a type, the settlement types on offer, how a find text is read, what execution checks, how a
 * sum is rounded and how a scale label is taken apart. typeSetup yields a DefaultBlank, which
 * defaultBlankIndex turns into a catalogue position for printFormItems to mark. The scale label
 * setting is the one piece of state kept here: LoadScaleLabels fills it, SaveScaleLabels writes it
 * back, and parseScaleLabel receives it from its caller.
 */
#include "client/documents/DocumRules.h"

#include "client/documents/DocumTypes.h"
#include "platform/Settings.h"
#include "store/shared/StoreCodes.h"

#include <cmath>

namespace velmar::client {

TypeSetup typeSetup(TDocumType type, int settlementType)
{
    const QString purch = QStringLiteral("VPURCH");
    const QString diff = QStringLiteral("VDIFF");
    TypeSetup s;
    // A range test on the enum, so it depends on the document types being declared together from
    // dtSupply to dtSample. The other fields stay at their defaults for a type the switch does not
    // name.
    s.documentWindow = type >= dtSupply && type <= dtSample;
    switch (type) {
    case dtPrintLabel:
        s.forms = {btLabel, btSticker};
        s.defaultBlank = DefaultBlank::Supply;
        break;
    case dtSupply:
        s.forms = {btSupply, btLabel, btSticker};
        s.defaultBlank = DefaultBlank::Supply;
        break;
    case dtSale:
        s.settlementShown = true;
        s.hiddenColumns = {purch};
        // The settlement type changes the result for a sale alone, so a window has to ask again
        // when the user picks another one: its print forms and default form differ between
        // non-cash and the rest.
        if (settlementType == store::kNonCash) {
            s.forms = {btSale, btCheck, btNonCash, btYearContract, btDocumContract};
            s.defaultBlank = DefaultBlank::NonCash;
        } else {
            s.forms = {btSale, btCheck};
            s.defaultBlank = DefaultBlank::Sale;
        }
        break;
    case dtReturn:
        s.settlementShown = true;
        s.hiddenColumns = {purch, diff};
        s.forms = {btSupply, btLabel, btSticker};
        s.defaultBlank = DefaultBlank::Supply;
        break;
    case dtReValuation:
        s.forms = {btLabel, btSticker};
        s.defaultBlank = DefaultBlank::Supply;
        break;
    case dtWriteOff:
        s.hiddenColumns = {purch};
        s.forms = {btSale};
        s.defaultBlank = DefaultBlank::Sale;
        break;
    case dtPack:
    case dtSample:
        s.hiddenColumns = {purch, diff};
        s.forms = {btSale};
        s.defaultBlank = DefaultBlank::Sale;
        break;
    default:
        break;
    }
    return s;
}

namespace {

// One switch serves both the reading and the changing function: with a const Settings the deduced
// pointer is const, otherwise it can be written through.
template <typename Settings> auto *blankSetting(DefaultBlank which, Settings &settings)
{
    switch (which) {
    case DefaultBlank::Supply:
        return &settings.DefBlankSupply;
    case DefaultBlank::Sale:
        return &settings.DefBlankSale;
    case DefaultBlank::NonCash:
        return &settings.DefBlankNonCash;
    case DefaultBlank::None:
        break;
    }
    // All returns of a deduced type must agree, so the null is cast to the same pointer type as
    // the fields above instead of returning a bare nullptr.
    return decltype(&settings.DefBlankSupply)(nullptr);
}

} // namespace

int defaultBlankIndex(DefaultBlank which, const TAppParam &settings)
{
    const std::int8_t *setting = blankSetting(which, settings);
    // Since -1 is no position in the catalogue, printFormItems then marks nothing as the default.
    return setting ? *setting : -1;
}

std::int8_t *defaultBlankSetting(DefaultBlank which, TAppParam &settings)
{
    return blankSetting(which, settings);
}

QList<PrintFormItem> printFormItems(const QVector<TBlank> &blanks, const QList<TBlankTypes> &forms,
                                    int defaultIndex)
{
    QList<PrintFormItem> items;
    for (int i = 0; i < blanks.size(); ++i) {
        if (!forms.contains(blanks[i].BlankType))
            continue;
        // The index kept is the position in the whole catalogue, not in the filtered list. If
        // forms 0 and 3 are offered and the default is 3, the second item gets the star and
        // carries 3.
        items.append({(i == defaultIndex ? QStringLiteral("* ") : QStringLiteral("   ")) + blanks[i].BlankName, i});
    }
    return items;
}

QList<SettlementItem> settlementItems(TDocumState state, const TDBParam &rights)
{
    const bool all = state == dsApproved;
    QList<SettlementItem> items{
        {store::kCash, QStringLiteral("наличные"), 2, QStringLiteral(" - Наличный расчет")},
        {store::kCard, QStringLiteral("карта"), 5, QStringLiteral(" - Пластиковая карта")},
    };
    if (all || rights.GiveNonCash)
        items.append({store::kNonCash, QStringLiteral("безнал"), 8, QStringLiteral(" - Безналичный расчет")});
    if (all || rights.GiveCredit)
        items.append({store::kCredit, QStringLiteral("кредит"), 11, QStringLiteral(" - Кредит")});
    if (all || rights.GiveDebt)
        items.append({store::kDebt, QStringLiteral("долг"), 14, QStringLiteral(" - Долг/рассрочка")});
    return items;
}

QString settlementSuffix(const QList<SettlementItem> &items, int code)
{
    for (const auto &item : items)
        if (item.code == code)
            return item.suffix;
    return {};
}

std::int32_t *defaultPerson(TDocumType type, TAppParam &settings)
{
    switch (type) {
    case dtSupply:
        return &settings.DefSupplier;
    case dtSale:
    case dtReturn:
        return &settings.DefBuyer;
    case dtReValuation:
    case dtWriteOff:
    case dtPack:
    case dtSample:
        return &settings.DefMyOrg;
    default:
        return nullptr;
    }
}

// The star is more than decoration: the window's counterparty menu recognises the default by a
// text that begins with it, so both must change together.
QString personItemText(const QString &shortName, bool isDefault)
{
    return (isDefault ? QStringLiteral("* ") : QStringLiteral("   ")) + shortName;
}

int findCode(int image, const QString &text)
{
    switch (image) {
    case fiAuto: {
        bool number = false;
        const int value = text.toInt(&number);
        // Fewer than nine characters keeps the number well inside an int. "12345678" runs as an
        // item code, while "123456789" and "0" stay automatic.
        return text.size() < 9 && number && value != 0 ? fcCode : fcAuto;
    }
    case fiBarCode:
        return fcBarCode;
    case fiCode:
        return fcCode;
    case fiArticle:
        return fcArticle;
    default:
        return fcName;
    }
}

__extension__ typedef __int128 Wide;

db::Money positionSum(db::Money price, double amount)
{
    // Quantities hold three decimals: the product is exact at seven.
    const Wide milli = static_cast<Wide>(std::llround(amount * 1000.0));
    const Wide product = static_cast<Wide>(price.units()) * milli;
    Wide q = product / 1000;
    const Wide r = product % 1000;
    const Wide twice = (r < 0 ? -r : r) * 2;
    // Half of 1000 is compared by doubling the remainder, and an exact half moves only an odd
    // quotient. Price 1.0001 (10001 units) by 0.5 gives 5000500, so 5000 stays; 1.0003 gives
    // 5001500, so 5001 becomes 5002. The sign comes from the product because the quotient may be
    // 0.
    if (twice > 1000 || (twice == 1000 && (q % 2 != 0)))
        q += product < 0 ? -1 : 1;
    return db::Money::fromUnits(static_cast<std::int64_t>(q));
}

// Collects all failures instead of stopping at the first; the caller walks the list and decides at
// each one whether to go on.
std::vector<PositionCheck> positionChecks(TDocumType type, const PositionValues &p)
{
    std::vector<PositionCheck> checks;
    const db::Money zero;
    if (p.goodsId < 1)
        checks.push_back({false, QStringLiteral("Отсутвует ID код")});
    // Written as a negated comparison so that a quantity that is not a number fails too.
    if (!(p.amount > 0))
        checks.push_back({false, QStringLiteral("Отсутвует количество товара")});
    if (!(p.purch > zero) && p.type != store::kService)
        checks.push_back({true, QStringLiteral("Отсутвует закупочная цена. Продолжить?")});
    if (!(p.retail > zero))
        checks.push_back({true, QStringLiteral("Отсутвует розничная цена. Продолжить?")});
    // Supply and return make their own lots, so a missing lot number is an error only for the
    // other types.
    if (p.storeId <= 0 && !IsIncoming(type))
        checks.push_back({false, QStringLiteral("Отсутвует складской номер ID!")});
    if (type == dtSupply && !(p.diff > zero))
        checks.push_back({true, QStringLiteral("Отрицательня наценка. Продолжить?")});
    if (type == dtSale && p.diff < zero)
        checks.push_back({true, QStringLiteral("Отрицательня скидка. Продолжить?")});
    return checks;
}

bool commentRequired(TDocumType type)
{
    return type == dtReturn || type == dtReValuation || type == dtWriteOff;
}

bool isLotBusy(const QString &message)
{
    return message.contains(QStringLiteral("сейчас оформляется другим пользователем"));
}

// ---- weighted barcodes -------------------------------------------------------

namespace {

// The EAN-13 check digit: weights 1 and 3 alternate from the left. For 210000501500 the sum is 8 +
// 6 × 3 = 26, so the digit is 4. The outer remainder turns 10 into 0. The caller must pass at
// least twelve digits.
int ean13Check(QStringView first12)
{
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += (first12[i].unicode() - '0') * (i % 2 ? 3 : 1);
    return (10 - sum % 10) % 10;
}

const QString kScalesKey = QStringLiteral("Software\\VELMAR\\VELMARv2\\Scales");

} // namespace

std::optional<ScaleLabel> parseScaleLabel(const ScaleLabels &setting, const QString &code)
{
    if (!setting.enabled || code.size() != 13 || setting.codeDigits < 1 || setting.codeDigits > 9)
        return std::nullopt;
    for (QChar c : code)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    if (!setting.prefixes.contains(code.left(2).toInt()))
        return std::nullopt;
    if (ean13Check(QStringView(code).left(12)) != code[12].unicode() - '0')
        return std::nullopt;
    // Thirteen digits less two of prefix and one check digit leave ten, shared between item code
    // and value. With five code digits, 2100005015004 carries item 5 and value 1500, which is 1.5
    // kg, or 15.00 on a price label.
    const int valueDigits = 10 - setting.codeDigits;
    if (valueDigits < 1)
        return std::nullopt;
    ScaleLabel label;
    label.goodsId = code.mid(2, setting.codeDigits).toInt();
    const qint64 value = code.mid(2 + setting.codeDigits, valueDigits).toLongLong();
    if (label.goodsId < 1 || value < 1)
        return std::nullopt;
    label.isPrice = setting.priceValue;
    // Money counts in ten-thousandths and the label in hundredths, hence the factor of 100: 1500
    // becomes 150000 units.
    if (label.isPrice)
        label.price = db::Money::fromUnits(value * 100);
    else
        label.weight = double(value) / 1000.0;
    return label;
}

QList<int> parsePrefixes(const QString &text)
{
    QList<int> prefixes;
    // Numbers outside 20-29 and repeats are dropped here, so "19-21,21" gives 20 and 21.
    const auto add = [&](int p) {
        if (p >= 20 && p <= 29 && !prefixes.contains(p))
            prefixes.append(p);
    };
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList range = part.trimmed().split(QLatin1Char('-'));
        bool ok1 = false, ok2 = true;
        const int from = range.value(0).trimmed().toInt(&ok1);
        const int to = range.size() == 2 ? range[1].trimmed().toInt(&ok2) : from;
        // A part that does not parse is skipped and the others still count. A range written
        // backwards adds nothing, since the loop below does not run.
        if (!ok1 || !ok2 || range.size() > 2)
            continue;
        for (int p = from; p <= to; ++p)
            add(p);
    }
    return prefixes;
}

ScaleLabels &scaleLabels()
{
    static ScaleLabels setting;
    return setting;
}

void LoadScaleLabels()
{
    // Read into a local copy and assigned at the end, so a missing key resets the shared setting
    // to its defaults and a failure midway leaves no half-read mixture.
    ScaleLabels s;
    platform::RegistryKey key;
    if (key.openKeyReadOnly(kScalesKey)) {
        try {
            if (key.valueExists(QStringLiteral("Use")))
                s.enabled = key.readBool(QStringLiteral("Use"));
            s.prefixes = parsePrefixes(key.readString(QStringLiteral("Prefixes")));
            if (key.valueExists(QStringLiteral("CodeDigits")))
                s.codeDigits = key.readInteger(QStringLiteral("CodeDigits"));
            if (key.valueExists(QStringLiteral("Price")))
                s.priceValue = key.readBool(QStringLiteral("Price"));
        } catch (const platform::SettingsError &) {
            s = ScaleLabels{}; // a damaged setting reads as off
        }
    }
    scaleLabels() = s;
}

void SaveScaleLabels()
{
    const ScaleLabels &s = scaleLabels();
    platform::RegistryKey key;
    if (!key.openKey(kScalesKey, true))
        return;
    key.writeBool(QStringLiteral("Use"), s.enabled);
    QStringList prefixes;
    // Ranges are not kept as typed: "20-22" is written back as "20,21,22", which parsePrefixes
    // reads to the same list.
    for (int p : s.prefixes)
        prefixes << QString::number(p);
    key.writeString(QStringLiteral("Prefixes"), prefixes.join(QLatin1Char(',')));
    key.writeInteger(QStringLiteral("CodeDigits"), s.codeDigits);
    key.writeBool(QStringLiteral("Price"), s.priceValue);
}

} // namespace velmar::client
