/*
 * Tests the helpers that turn values into text for the user: sums in words, money formats,
 * coloured status lines, reasons taken from server errors and the texts of error notices. Nearly
 * all are tables of input and exact expected text. The currency tests also depend on shared state:
 * SummInWords reads AppParam, and SetCurrency changes a global format that formatCurrency then
 * uses.
 */
#include "client/core/FunctionSet.h"
#include "client/core/Notify.h"
#include "client/core/Session.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace velmar::client;
using velmar::db::Money;

namespace {

// Amounts are written as text so that four decimals such as 0.1250 stay exact, which the rounding
// cases rely on. The text must be a valid amount, as the result is taken without a check.
Money amount(const char *text)
{
    return Money::parse(QString::fromLatin1(text)).value();
}

struct WordsCase {
    const char *amount;
    int index;
    const char *words;
};

TEST(SummInWords, Table)
{
    // Index 0 is roubles with kopecks, 1 roubles alone, 2 tenge alone, 3 hryvnias with kopecks; an
    // unknown index such as 9 acts as 0. The gender follows the noun, so 2001 at index 3 has
    // feminine forms in both groups. A whole part of zero is left out: 0.11 is only "11 копеек",
    // and 0.50 at index 1 leaves nothing at all.
    const WordsCase cases[] = {
        // the documented examples
        {"1234.99", 0, "одна тысяча двести тридцать четыре рубля 99 копеек"},
        {"1234.99", 1, "одна тысяча двести тридцать четыре рубля"},
        {"1234.99", 2, "одна тысяча двести тридцать четыре тенге"},
        {"1234.99", 3, "одна тысяча двести тридцать четыре гривны 99 копеек"},
        {"1.00", 0, "один рубль 00 копеек"},
        {"2222.00", 0, "две тысячи двести двадцать два рубля 00 копеек"},
        {"1000000.00", 0, "один миллион рублей 00 копеек"},
        {"100010.00", 0, "сто тысяч десять рублей 00 копеек"},
        {"0.11", 0, "11 копеек"},
        {"0.00", 0, "00 копеек"},
        {"1000.00", 0, "одна тысяча рублей 00 копеек"},
        {"12.12", 0, "двенадцать рублей 12 копеек"},
        {"21.21", 0, "двадцать один рубль 21 копейка"},
        {"1005000.00", 0, "один миллион пять тысяч рублей 00 копеек"},
        // kopeck forms
        {"0.01", 0, "01 копейка"},
        {"0.02", 0, "02 копейки"},
        {"0.05", 0, "05 копеек"},
        {"0.12", 0, "12 копеек"},
        {"0.14", 0, "14 копеек"},
        {"0.22", 0, "22 копейки"},
        {"0.31", 3, "31 копейка"},
        // groups: teens, feminine thousands, empty middle groups, the top of the range
        {"11000.00", 0, "одиннадцать тысяч рублей 00 копеек"},
        {"2000000.00", 0, "два миллиона рублей 00 копеек"},
        {"5001.00", 0, "пять тысяч один рубль 00 копеек"},
        {"112.00", 0, "сто двенадцать рублей 00 копеек"},
        {"999999999.99", 0,
         "девятьсот девяносто девять миллионов девятьсот девяносто девять тысяч девятьсот девяносто девять "
         "рублей 99 копеек"},
        {"21.00", 3, "двадцать одна гривна 00 копеек"},
        {"2.00", 3, "две гривны 00 копеек"},
        {"1.00", 3, "одна гривна 00 копеек"},
        {"2001.00", 3, "две тысячи одна гривна 00 копеек"},
        {"5.00", 3, "пять гривен 00 копеек"},
        {"0.50", 1, ""},
        // third and fourth decimals round to kopecks, halves to even
        {"0.1250", 0, "12 копеек"},
        {"0.1350", 0, "14 копеек"},
        {"0.1251", 0, "13 копеек"},
        {"1.9950", 0, "два рубля 00 копеек"},
        {"1.9949", 1, "один рубль"},
        // outside the documented range
        {"1000000000.00", 0, "один миллиард рублей 00 копеек"},
        {"-3.50", 0, "минус три рубля 50 копеек"},
        {"7.00", 9, "семь рублей 00 копеек"},
    };
    // Rounding to kopecks comes before the split into whole part and kopecks: 1.9950 becomes 2.00
    // and reads "два рубля 00 копеек". A tie goes to the even kopeck, so 0.1250 gives 12 and
    // 0.1350 gives 14, while 0.1251 is above the tie and gives 13.
    for (const WordsCase &c : cases)
        EXPECT_EQ(summInWords(c.index, amount(c.amount)), QString::fromUtf8(c.words))
            << c.amount << " index " << c.index;
}

TEST(SummInWords, MinusOneTakesTheCurrencyOfTheSettings)
{
    // Kept and put back at the end, since AppParam is shared by all tests of the program.
    const auto saved = AppParam.CurrencyIndex;
    AppParam.CurrencyIndex = 2;
    // With -1 the index comes from the settings, here 2 and so tenge; the explicit 0 below ignores
    // them.
    EXPECT_EQ(SummInWords(-1, amount("5.00")), QStringLiteral("пять тенге"));
    EXPECT_EQ(SummInWords(0, amount("5.00")), QStringLiteral("пять рублей 00 копеек"));
    AppParam.CurrencyIndex = saved;
}

TEST(SetCurrency, SymbolsDecimalsAndSeparators)
{
    resetCurrencyFormatForTest(QStringLiteral("$"));
    struct Step {
        int index;
        const char *symbol;
        int decimals;
        const char *shown; // 1234567.555
    };
    // The steps build on each other and cannot be reordered: index 1 sets only the decimals and
    // keeps the symbol in force, which is "$" at the start and "грн." after the third step.
    const Step steps[] = {
        {1, "$", 0, "1 234 568$"}, // the system's symbol stays
        {0, "р.", 2, "1 234 567,56р."},  {3, "грн.", 2, "1 234 567,56грн."},
        {1, "грн.", 0, "1 234 568грн."},                                 // keeps the symbol set before
        {2, "тг.", 0, "1 234 568тг."},   {7, "р.", 2, "1 234 567,56р."}, // any other index is the rouble
    };
    for (const Step &s : steps) {
        SetCurrency(s.index);
        EXPECT_EQ(currencyFormat().symbol, QString::fromUtf8(s.symbol)) << s.index;
        EXPECT_EQ(currencyFormat().decimals, s.decimals) << s.index;
        EXPECT_EQ(currencyFormat().decimalSeparator, QLatin1Char(','));
        EXPECT_EQ(currencyFormat().thousandSeparator, QLatin1Char(' '));
        EXPECT_EQ(formatCurrency(amount("1234567.555")), QString::fromUtf8(s.shown)) << s.index;
    }
    SetCurrency(0);
    EXPECT_EQ(formatCurrency(amount("-0.5")), QStringLiteral("-0,50р."));
    // The carry from rounding turns 999.999 into a four-digit number, so thousands have to be
    // separated after rounding.
    EXPECT_EQ(formatCurrency(amount("999.999")), QStringLiteral("1 000,00р."));
    EXPECT_EQ(formatCurrencyNumber(Money()), QStringLiteral("0,00"));
}

TEST(ShowStatus, ColourTextAndItsReading)
{
    struct Case {
        std::uint32_t color;
        const char *rgb;
    };
    // The number holds blue, green and red from the high byte down, the reverse of HTML order:
    // 0x123456 becomes 563412, and 255 is pure red.
    const Case cases[] = {{0, "000000"},   {255, "FF0000"},      {32768, "008000"},
                          {128, "800000"}, {0xFF0000, "0000FF"}, {0x123456, "563412"}};
    for (const Case &c : cases) {
        const QString html = statusHtml(QStringLiteral("Документ сохранён"), c.color);
        // The markup is compared to the letter, including the spaces around the text and inside
        // the closing tag. parseStatusHtml has to recognise this very form and drop the added
        // spaces, so the two functions can only be changed together.
        EXPECT_EQ(html, QStringLiteral("<font color=\"#") + QLatin1String(c.rgb) +
                            QStringLiteral("\" > Документ сохранён < / font >"));
        const StatusMessage m = parseStatusHtml(html);
        EXPECT_EQ(m.text, QStringLiteral("Документ сохранён"));
        EXPECT_EQ(m.color, windowsColor(c.color)) << c.rgb;
    }
    // Markup-like text is kept as text, and so is an unpaired surrogate.
    EXPECT_EQ(parseStatusHtml(statusHtml(QStringLiteral("<b>x</b>"), 0)).text, QStringLiteral("<b>x</b>"));
    // Half of a surrogate pair has no valid UTF-8 form, so passing the text through UTF-8 on the
    // way would replace it and fail here.
    const QString unpaired = QStringLiteral("Итог ") + QChar(0xDEDE);
    const StatusMessage odd = parseStatusHtml(statusHtml(unpaired, 255));
    EXPECT_EQ(odd.text, unpaired);
    EXPECT_EQ(odd.color, windowsColor(255));
    // Text without the markup is taken whole and shown in black.
    const StatusMessage plain = parseStatusHtml(QStringLiteral("just text"));
    EXPECT_EQ(plain.text, QStringLiteral("just text"));
    EXPECT_EQ(plain.color, QColor(Qt::black));
}

TEST(ExtractReason, Table)
{
    struct Case {
        const char *text;
        const char *reason;
    };
    // The reason lies between the first "[[" and a "]]" after it. A "]]" that comes earlier does
    // not count, so "a ]] b [[ c" gives nothing, and a single bracket inside belongs to the
    // reason, as in "a]b". Missing marks give an empty text, not an error.
    const Case cases[] = {
        {"prefix [[Недостаточно товара]] suffix", "Недостаточно товара"},
        {"exception 5\n-E_REFUSE\n-[[Документ уже оформлен]]\n-At procedure 'PEXECDOCUM' line: 12",
         "Документ уже оформлен"},
        {"a ]] b [[ c", ""},
        {"]] before [[only", ""},
        {"no marks", ""},
        {"[[]]", ""},
        {"[[first]] and [[second]]", "first"},
        {"[[open", ""},
        {"x [[a]b]] y", "a]b"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ExtractReason(QString::fromUtf8(c.text)), QString::fromUtf8(c.reason)) << c.text;
}

TEST(NotifyTexts, KindsAndTheirPictures)
{
    EXPECT_EQ(notifyTexts(2).caption, QStringLiteral("Ошибка получения даннх"));
    EXPECT_EQ(notifyTexts(3).message, QStringLiteral("Не удалось сохранить требуемые данные на сервере"));
    // Kind 4 is the only one from 1 to 7 with picture 1. Its recommendation is broken into lines
    // with a bare \r, which is part of the expected text.
    const NotifyTexts busy = notifyTexts(4);
    EXPECT_EQ(busy.picture, 1);
    EXPECT_EQ(
        busy.recommendation,
        QStringLiteral("Возможно, сейчас происходит сложные операции записи\rтакие, как оформление документа "
                       "или импорт данных.\rРекомендуется дождаться завершения операции и нажать кнопку\r"
                       "\"Повторить\", Прервать текущее действие - \"Отмена\" "));
    EXPECT_EQ(notifyTexts(7).recommendation,
              QStringLiteral(
                  "Возможно, на складе нет требуемого количества товара.\rПопробуйте выбрать другую цену "
                  "для позиции, \rуказанной в \"технической информации\""));
    for (int kind : {1, 2, 3, 5, 6, 7}) {
        EXPECT_EQ(notifyTexts(kind).picture, 0) << kind;
        EXPECT_FALSE(notifyTexts(kind).caption.isEmpty()) << kind;
    }
    // The numbers just outside 1 to 7 and a negative one give empty texts and picture 0.
    for (int kind : {0, 8, -1}) {
        const NotifyTexts t = notifyTexts(kind);
        EXPECT_TRUE(t.caption.isEmpty() && t.message.isEmpty() && t.recommendation.isEmpty()) << kind;
        EXPECT_EQ(t.picture, 0);
    }
}

} // namespace
