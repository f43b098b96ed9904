// The demo shop: a household goods and electronics shop in Tver with a food
// corner, two cash desks, a director and a seller.
#include "store/tool/Seeds.h"

#include "database/Database.h"
#include "database/Transaction.h"
#include "store/tool/SeedSupport.h"
#include "store/tool/StoreCalls.h"
#include "store/tool/StoreDb.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>

namespace velmar::storedb {

using db::Money;

namespace {

// One line of goods: a base name with its models (and colours, when given).
struct Family {
    const char *group; // group path, levels split by "/"
    const char *name;  // empty: the variants are whole names
    std::vector<const char *> variants;
    // Each variant is made once per colour, so five models in two colours give ten goods. An empty
    // list gives one item per variant.
    std::vector<const char *> colours;
    const char *unit;
    const char *warranty;
    int minPrice, maxPrice; // purchase price range, roubles
    // When it is empty, barcode() builds a code that begins with 2 and ignores the maker's digits.
    const char *country;    // EAN-13 country prefix
    // The running number after the stem starts again at 1 in each family, so two families with the
    // same stem would get the same articles.
    const char *article;    // article stem
    int popularity;         // relative chance of being in a sale
    // For goods sold by weight these are kilograms, and the amount is drawn in steps of 0.1.
    int stockMin, stockMax; // quantity of the first supply
    const char *supplier;   // short name of the supplier
};

// These names do double duty: they are the short names of the suppliers' cards and the keys of
// suppliers_. A family refers to its supplier through the same constant, and a name that people()
// has not registered makes suppliers_.at() throw.
const char kTech[] = "ООО «ТехноОпт-Центр»";
const char kDigital[] = "ООО «Цифровой мир»";
const char kFood[] = "ООО «Верхневолжье-Продукт»";
const char kHousehold[] = "АО «ХимБытСнаб»";
const char kStationery[] = "ИП Гаврилов С. П.";

// The list is static because each Item made from it keeps a pointer to its Family. The unit and
// warranty texts must match those in references() to the letter, since goods() looks them up with
// at(). Group and family names are also compared as text further down, in markupPercent(),
// basket(), companySale(), creditSale(), revaluation() and writeOff(), so renaming one here can
// silently switch off a rule there.
const std::vector<Family> &catalogue()
{
    // clang-format off
    // group, name, models, colours, unit, warranty, purchase price from-to, EAN country, article,
    // popularity, first supply from-to, supplier
    static const std::vector<Family> families = {
        {"Бытовая техника/Крупная техника", "Холодильник",
         {"Атлант ХМ-4208-000", "Атлант ХМ-4624-101", "Бирюса 118", "Indesit ITS 4180 W", "Haier C2F636CWRG"},
         {}, "шт.", "3 года", 22000, 45000, "481", "FR", 1, 2, 3, kTech},
        {"Бытовая техника/Крупная техника", "Стиральная машина",
         {"Candy CS4 1061D1/2-07", "Indesit IWSB 5085", "LG F2J3WS2W", "Атлант 60С1010"},
         {}, "шт.", "2 года", 18000, 32000, "880", "WM", 1, 2, 3, kTech},
        {"Бытовая техника/Крупная техника", "Плита газовая",
         {"Gefest 3200-08", "Дарина 1D1 GM241 015", "Лысьва ГП 400 МС-2у"},
         {}, "шт.", "1 год", 9000, 16000, "481", "GS", 1, 2, 3, kTech},
        {"Бытовая техника/Крупная техника", "Микроволновая печь",
         {"Samsung ME88SUW", "LG MS-2042DB", "Horizont 20MW700-1378", "Midea MM720CKE"},
         {}, "шт.", "1 год", 4500, 8000, "880", "MW", 2, 3, 5, kTech},
        {"Бытовая техника/Мелкая техника/Кухня", "Чайник электрический",
         {"Polaris PWK 1712CGL", "Redmond RK-M153", "Scarlett SC-EK18P57", "Vitek VT-7055", "Tefal KO150F30"},
         {"белый", "чёрный"}, "шт.", "1 год", 900, 2800, "690", "KT", 4, 3, 6, kTech},
        {"Бытовая техника/Мелкая техника/Кухня", "Блендер погружной",
         {"Bosch MSM 24100", "Braun MQ 3000", "Polaris PHB 0852", "Redmond RHB-2973"},
         {}, "шт.", "1 год", 1500, 4500, "400", "BL", 2, 3, 5, kTech},
        {"Бытовая техника/Мелкая техника/Кухня", "Мультиварка",
         {"Redmond RMC-M90", "Polaris PMC 0517AD", "Moulinex MK707832"},
         {}, "шт.", "1 год", 3500, 7000, "460", "MC", 2, 2, 4, kTech},
        {"Бытовая техника/Мелкая техника/Кухня", "Тостер",
         {"Kitfort KT-2014-1", "Scarlett SC-TM11013", "Bosch TAT 3A001"},
         {}, "шт.", "1 год", 1200, 3000, "690", "TS", 1, 2, 4, kTech},
        {"Бытовая техника/Мелкая техника/Кухня", "Мясорубка электрическая",
         {"Redmond RMG-1222", "Zelmer ZMM4080B", "Moulinex HV8 ME620"},
         {}, "шт.", "2 года", 3500, 8500, "590", "MG", 1, 2, 3, kTech},
        {"Бытовая техника/Мелкая техника/Кухня", "Кофеварка капельная",
         {"Philips HD7432/20", "Kitfort KT-719", "Polaris PCM 1527E"},
         {}, "шт.", "1 год", 1800, 4000, "871", "CF", 1, 2, 4, kTech},
        {"Бытовая техника/Мелкая техника/Уход за домом", "Пылесос",
         {"Samsung VC18M21A0SB", "Vitek VT-1869", "Thomas Twin XT", "Kitfort KT-541", "Tefal TW2947EA"},
         {}, "шт.", "1 год", 4500, 19000, "880", "VC", 2, 2, 4, kTech},
        {"Бытовая техника/Мелкая техника/Уход за домом", "Утюг",
         {"Philips GC1742/40", "Braun TexStyle 3 SI3041", "Tefal FV1711E0", "Scarlett SC-SI30K37",
          "Vitek VT-1215"},
         {}, "шт.", "1 год", 1200, 4200, "871", "IR", 3, 3, 6, kTech},
        {"Бытовая техника/Мелкая техника/Уход за домом", "Обогреватель масляный",
         {"Ballu Classic BOH/CL-07", "Timberk TOR 21.1507 BC", "Polaris CR0715B"},
         {}, "шт.", "1 год", 2500, 4500, "690", "OH", 1, 3, 5, kTech},
        {"Бытовая техника/Мелкая техника/Уход за домом", "Вентилятор напольный",
         {"Scarlett SC-SF111B21", "Polaris PSF 1640", "Vitek VT-1949"},
         {}, "шт.", "1 год", 1200, 3000, "690", "FN", 1, 4, 6, kTech},
        {"Бытовая техника/Красота и здоровье", "Фен",
         {"Philips BHD302/30", "Rowenta CV5351F0", "Polaris PHD 2077i", "Scarlett SC-HD70I51"},
         {}, "шт.", "1 год", 1000, 4500, "871", "HD", 3, 3, 6, kTech},
        {"Бытовая техника/Красота и здоровье", "Электробритва",
         {"Philips S1332/41", "Braun Series 3 300s", "Panasonic ES-RT37"},
         {}, "шт.", "2 года", 2500, 7000, "400", "SH", 1, 2, 4, kTech},
        {"Бытовая техника/Красота и здоровье", "Весы напольные",
         {"Scarlett SC-BS33E060", "Polaris PWS 1860DG", "Tanita HD-380"},
         {}, "шт.", "1 год", 700, 2500, "690", "SC", 1, 3, 5, kTech},
        {"Бытовая техника/Красота и здоровье", "Тонометр автоматический",
         {"Omron M2 Basic", "B.Well PRO-35", "A&D UA-888"},
         {}, "шт.", "3 года", 2000, 3500, "490", "BP", 1, 2, 4, kTech},
        {"Электроника/Телефоны", "Смартфон",
         {"Samsung Galaxy A15 4/128 ГБ", "Xiaomi Redmi 13C 4/128 ГБ", "realme C53 6/128 ГБ",
          "TECNO Spark 20 8/256 ГБ", "HONOR X6a 4/128 ГБ", "Samsung Galaxy A25 6/128 ГБ"},
         {"чёрный", "синий"}, "шт.", "1 год", 9000, 21000, "880", "SM", 3, 2, 4, kDigital},
        {"Электроника/Телевизоры", "Телевизор",
         {"Samsung UE43T5300AU 43\"", "LG 32LQ630B6LA 32\"", "Xiaomi Mi TV A2 43\"",
          "Haier 50 Smart TV S1 50\""},
         {}, "шт.", "1 год", 14000, 32000, "880", "TV", 1, 2, 3, kDigital},
        {"Электроника/Телефоны", "Мобильный телефон",
         {"Nokia 105 DS", "F+ F197", "BQ 2452 Energy"},
         {}, "шт.", "1 год", 900, 2200, "690", "PH", 2, 3, 6, kDigital},
        {"Электроника/Аксессуары", "Чехол-книжка",
         {"для Samsung Galaxy A15", "для Xiaomi Redmi 13C", "для realme C53", "универсальный 6,5\""},
         {"чёрный", "синий"}, "шт.", "Без гарантии", 150, 400, "460", "CS", 4, 5, 12, kStationery},
        {"Электроника/Аксессуары", "Защитное стекло",
         {"для Samsung Galaxy A15", "для Xiaomi Redmi 13C", "для realme C53", "для TECNO Spark 20"},
         {}, "шт.", "Без гарантии", 80, 250, "460", "GL", 4, 10, 20, kStationery},
        {"Электроника/Аксессуары", "Зарядное устройство сетевое",
         {"USB 2,1 А белое", "USB-C 20 Вт", "на 2 USB 2,4 А чёрное"},
         {}, "шт.", "6 месяцев", 250, 900, "690", "CH", 4, 8, 15, kDigital},
        {"Электроника/Аксессуары", "Кабель",
         {"USB — USB-C 1 м", "USB — Lightning 1 м", "USB — microUSB 1 м", "USB-C — USB-C 2 м"},
         {}, "шт.", "6 месяцев", 100, 450, "690", "CB", 5, 10, 25, kDigital},
        {"Электроника/Аксессуары", "Внешний аккумулятор",
         {"5 000 мАч", "10 000 мАч", "20 000 мАч"},
         {}, "шт.", "1 год", 700, 2200, "690", "PB", 2, 4, 8, kDigital},
        {"Электроника/Аудио", "Наушники проводные",
         {"Sony MDR-EX15LP", "JBL Tune 110", "Xiaomi Mi In-Ear Basic"},
         {}, "шт.", "6 месяцев", 400, 1100, "690", "EP", 3, 5, 10, kDigital},
        {"Электроника/Аудио", "Наушники беспроводные",
         {"JBL Tune 520BT", "Xiaomi Redmi Buds 4 Lite", "HONOR Choice Earbuds X5"},
         {"чёрные", "белые"}, "шт.", "1 год", 1500, 3500, "690", "BT", 3, 3, 6, kDigital},
        {"Электроника/Аудио", "Колонка портативная",
         {"JBL Go 3", "Sven PS-75", "Defender Enjoy S500"},
         {}, "шт.", "1 год", 1200, 3500, "690", "SP", 2, 3, 5, kDigital},
        {"Электроника/Элементы питания", "Батарейка",
         {"Duracell AA LR6 (2 шт.)", "Duracell AAA LR03 (2 шт.)", "GP Super AA LR6 (4 шт.)",
          "Energizer CR2032", "Varta 6LR61 «Крона»"},
         {}, "упак.", "Без гарантии", 60, 300, "541", "BAT", 5, 20, 40, kStationery},
        {"Компьютеры/Периферия", "Мышь компьютерная",
         {"Logitech B100", "Defender MB-160", "A4Tech OP-720", "Logitech M185 беспроводная"},
         {}, "шт.", "1 год", 250, 1200, "509", "MS", 3, 5, 10, kDigital},
        {"Компьютеры/Периферия", "Клавиатура",
         {"Logitech K120", "Defender Element HB-520", "A4Tech KR-85"},
         {}, "шт.", "1 год", 500, 1300, "509", "KB", 2, 3, 6, kDigital},
        {"Компьютеры/Периферия", "Веб-камера",
         {"Logitech C270", "Defender C-090"},
         {}, "шт.", "1 год", 900, 2200, "509", "WC", 1, 2, 4, kDigital},
        {"Компьютеры/Периферия", "Коврик для мыши",
         {"Defender Notebook microfiber", "Sven MP-01"},
         {}, "шт.", "Без гарантии", 80, 200, "690", "MP", 2, 5, 10, kDigital},
        {"Компьютеры/Носители информации", "Флеш-накопитель",
         {"SanDisk Cruzer Blade 32 ГБ", "Kingston DataTraveler Exodia 64 ГБ", "Netac U278 16 ГБ",
          "Transcend JetFlash 790 128 ГБ"},
         {}, "шт.", "1 год", 300, 1300, "619", "FD", 3, 5, 10, kDigital},
        {"Компьютеры/Носители информации", "Карта памяти microSDXC",
         {"SanDisk Ultra 64 ГБ", "Samsung EVO Plus 128 ГБ", "Kingston Canvas Select 32 ГБ"},
         {}, "шт.", "1 год", 400, 1500, "619", "SD", 2, 4, 8, kDigital},
        {"Продукты/Бакалея", "Гречка ядрица",
         {"«Мистраль» 900 г", "«Увелка» 5 пакетов по 80 г", "«Националь» 800 г"},
         {}, "шт.", "Без гарантии", 70, 130, "460", "GR", 6, 20, 40, kFood},
        {"Продукты/Бакалея", "Рис круглозёрный",
         {"«Мистраль» 900 г", "«Агро-Альянс» 1,5 кг"},
         {}, "шт.", "Без гарантии", 80, 150, "460", "RC", 5, 20, 40, kFood},
        {"Продукты/Бакалея", "Макароны",
         {"Barilla спагетти № 5 450 г", "«Макфа» перья 450 г", "«Шебекинские» рожки 450 г"},
         {}, "шт.", "Без гарантии", 50, 120, "460", "PS", 6, 20, 40, kFood},
        {"Продукты/Бакалея", "Масло подсолнечное",
         {"«Слобода» 1 л", "«Золотая семечка» 1 л", "«Олейна» 1 л"},
         {}, "шт.", "Без гарантии", 100, 150, "460", "OL", 6, 20, 40, kFood},
        {"Продукты/Бакалея", "Сахар-песок",
         {"«Русский» 1 кг", "«Чайкофский» 900 г"},
         {}, "шт.", "Без гарантии", 65, 90, "460", "SG", 5, 20, 40, kFood},
        {"Продукты/Бакалея", "Мука пшеничная",
         {"«Макфа» 2 кг", "«Алейка» 2 кг"},
         {}, "шт.", "Без гарантии", 80, 110, "460", "FL", 3, 10, 20, kFood},
        {"Продукты/Напитки", "Вода питьевая",
         {"«Шишкин лес» 1,5 л", "«Святой источник» 0,5 л", "BonAqua газированная 1 л"},
         {}, "шт.", "Без гарантии", 25, 60, "460", "WT", 8, 30, 60, kFood},
        {"Продукты/Напитки", "Чай чёрный",
         {"Greenfield Golden Ceylon 100 пак.", "Ahmad Tea English Breakfast 25 пак.",
          "«Принцесса Нури» 100 пак."},
         {}, "шт.", "Без гарантии", 90, 320, "460", "TE", 5, 15, 30, kFood},
        {"Продукты/Напитки", "Кофе молотый",
         {"«Жокей» Классический 250 г", "Lavazza Qualita Oro 250 г", "Paulig Classic 200 г"},
         {}, "шт.", "Без гарантии", 200, 650, "460", "CO", 4, 10, 20, kFood},
        {"Продукты/Напитки", "Сок",
         {"«Добрый» яблоко 1 л", "Rich апельсин 1 л", "«Я» томат 0,97 л"},
         {}, "шт.", "Без гарантии", 90, 160, "460", "JC", 5, 15, 30, kFood},
        {"Продукты/Бакалея", "Соль поваренная",
         {"«Экстра» 1 кг", "йодированная 1 кг"},
         {}, "шт.", "Без гарантии", 15, 35, "460", "SL", 3, 15, 30, kFood},
        {"Продукты/Напитки", "Лимонад",
         {"«Черноголовка» Дюшес 0,5 л", "«Черноголовка» Тархун 0,5 л", "«Буратино» 1,5 л"},
         {}, "шт.", "Без гарантии", 35, 80, "460", "LMN", 5, 20, 40, kFood},
        {"Продукты/Кондитерские изделия", "Шоколад",
         {"Alpen Gold молочный 85 г", "Milka молочный 90 г", "«Россия — щедрая душа» 90 г",
          "«Бабаевский» горький 90 г"},
         {}, "шт.", "Без гарантии", 55, 110, "460", "CHC", 7, 20, 40, kFood},
        {"Продукты/Кондитерские изделия", "Печенье",
         {"«Юбилейное» традиционное 112 г", "«Посиделкино» овсяное 310 г", "Choco Pie 6 шт."},
         {}, "шт.", "Без гарантии", 45, 160, "460", "CK", 6, 15, 30, kFood},
        {"Продукты/Кондитерские изделия", "Конфеты",
         {"«Птичье молоко» Рот Фронт 225 г", "«Коркунов» ассорти 192 г", "«Мишка косолапый» 200 г"},
         {}, "шт.", "Без гарантии", 180, 420, "460", "CD", 3, 10, 20, kFood},
        {"Продукты/Кондитерские изделия", "Вафли",
         {"«Яшкино» 300 г", "«Коломенские» 200 г"},
         {}, "шт.", "Без гарантии", 60, 110, "460", "WF", 4, 15, 30, kFood},
        {"Продукты/Молочная продукция", "Молоко 3,2%",
         {"«Простоквашино» 930 мл", "«Домик в деревне» 950 г", "«Вкуснотеево» 900 г"},
         {}, "шт.", "Без гарантии", 70, 100, "460", "MK", 8, 20, 40, kFood},
        {"Продукты/Молочная продукция", "Кефир 2,5%",
         {"«Простоквашино» 930 мл", "«Домик в деревне» 930 г"},
         {}, "шт.", "Без гарантии", 65, 90, "460", "KF", 6, 15, 30, kFood},
        {"Продукты/Молочная продукция", "Сметана 20%",
         {"«Простоквашино» 300 г", "«Экомилк» 315 г"},
         {}, "шт.", "Без гарантии", 80, 120, "460", "SCR", 5, 15, 30, kFood},
        {"Продукты/Молочная продукция", "Масло сливочное 82,5%",
         {"«Экомилк» 180 г", "«Брест-Литовск» 180 г"},
         {}, "шт.", "Без гарантии", 160, 230, "481", "BU", 5, 15, 30, kFood},
        {"Продукты/Развесной товар", "",
         {"Сыр Российский", "Сыр Гауда", "Колбаса Докторская", "Колбаса Сервелат финский",
          "Конфеты «Ромашка»", "Печенье «Курабье»", "Пряники Тульские", "Яблоки Гала", "Бананы", "Картофель"},
         {}, "кг", "Без гарантии", 45, 650, "", "WG", 6, 10, 25, kFood},
        {"Хозяйственные товары/Бытовая химия", "Средство для мытья посуды",
         {"Fairy Апельсин и лимонник 450 мл", "AOS Бальзам 900 мл", "«Миф» Лимон 500 мл"},
         {}, "шт.", "Без гарантии", 80, 200, "460", "DW", 5, 15, 30, kHousehold},
        {"Хозяйственные товары/Бытовая химия", "Стиральный порошок",
         {"Tide Автомат «Альпийская свежесть» 3 кг", "Persil Color 3 кг", "«Миф» Морозная свежесть 4 кг"},
         {}, "шт.", "Без гарантии", 400, 900, "460", "WP", 4, 10, 20, kHousehold},
        {"Хозяйственные товары/Бытовая химия", "Туалетная бумага",
         {"Zewa Плюс 4 рулона", "«Папия» 4 рулона", "«Мягкий знак» 8 рулонов"},
         {}, "упак.", "Без гарантии", 80, 300, "460", "TP", 6, 20, 40, kHousehold},
        {"Хозяйственные товары/Бытовая химия", "Губки для посуды",
         {"Vileda 5 шт.", "Paclan 10 шт."},
         {}, "упак.", "Без гарантии", 50, 150, "460", "SPG", 4, 15, 30, kHousehold},
        {"Хозяйственные товары/Посуда", "Сковорода",
         {"Tefal Simply Clean 24 см", "«Нева Металл Посуда» 26 см", "Kukmara литая 24 см"},
         {}, "шт.", "1 год", 900, 2500, "460", "PN", 2, 3, 6, kHousehold},
        {"Хозяйственные товары/Посуда", "Кастрюля",
         {"Appetite эмалированная 3 л", "«Катюша» нержавеющая 5 л", "Kukmara 4 л"},
         {}, "шт.", "1 год", 800, 2200, "460", "PT", 2, 3, 6, kHousehold},
        {"Хозяйственные товары/Посуда", "Кружка",
         {"керамическая 300 мл", "стеклянная 350 мл"},
         {"белая", "синяя"}, "шт.", "Без гарантии", 90, 250, "460", "CUP", 3, 6, 12, kHousehold},
        {"Хозяйственные товары/Посуда", "Набор столовых приборов",
         {"Tima 24 предмета", "Attribute Anna 24 пр."},
         {}, "компл.", "Без гарантии", 900, 2000, "460", "CT", 1, 2, 4, kHousehold},
        {"Хозяйственные товары/Посуда", "Термос",
         {"«Арктика» 1 л", "Thermos FBB-750 0,75 л"},
         {}, "шт.", "1 год", 1100, 2600, "460", "TH", 1, 2, 4, kHousehold},
        {"Хозяйственные товары/Электротовары", "Лампа светодиодная",
         {"Gauss A60 10 Вт E27 тёплый свет", "IEK A60 11 Вт E27 холодный свет",
          "Philips Ecohome 9 Вт E14 свеча", "ЭРА B0035 7 Вт E14"},
         {}, "шт.", "1 год", 50, 180, "460", "LM", 5, 20, 40, kHousehold},
        {"Хозяйственные товары/Электротовары", "Удлинитель",
         {"3 гнезда 3 м", "5 гнёзд 5 м с выключателем", "сетевой фильтр 6 гнёзд 1,8 м"},
         {}, "шт.", "1 год", 250, 900, "460", "EX", 3, 5, 10, kHousehold},
        {"Хозяйственные товары/Электротовары", "Фонарь светодиодный",
         {"«Космос» аккумуляторный", "ЭРА MB-601 налобный"},
         {}, "шт.", "6 месяцев", 300, 900, "460", "FLT", 2, 4, 8, kHousehold},
        {"Канцелярские товары", "Тетрадь",
         {"12 листов, клетка", "48 листов, клетка", "96 листов А5 на кольцах"},
         {}, "шт.", "Без гарантии", 8, 180, "460", "NB", 5, 30, 60, kStationery},
        {"Канцелярские товары", "Ручка шариковая",
         {"BIC Cristal", "Erich Krause R-301", "Pilot BPS-GP-F"},
         {"синяя", "чёрная"}, "шт.", "Без гарантии", 12, 90, "460", "PE", 6, 30, 60, kStationery},
        {"Канцелярские товары", "Бумага офисная",
         {"SvetoCopy А4 500 листов", "«Снегурочка» А4 500 листов"},
         {}, "упак.", "Без гарантии", 280, 420, "460", "PA", 3, 10, 20, kStationery},
        {"Канцелярские товары", "Маркер",
         {"текстовыделитель жёлтый", "перманентный чёрный"},
         {}, "шт.", "Без гарантии", 30, 90, "460", "MRK", 3, 15, 30, kStationery},
        {"Канцелярские товары", "Альбом для рисования",
         {"24 листа", "40 листов"},
         {}, "шт.", "Без гарантии", 60, 140, "460", "AL", 2, 10, 20, kStationery},
        {"Канцелярские товары", "Карандаш чернографитный",
         {"Koh-i-Noor 1500 HB", "Erich Krause HB"},
         {}, "шт.", "Без гарантии", 10, 45, "859", "PC", 4, 20, 40, kStationery},
        {"Канцелярские товары", "Клей-карандаш",
         {"Erich Krause 15 г", "Kores 20 г"},
         {}, "шт.", "Без гарантии", 40, 90, "460", "GLU", 3, 15, 30, kStationery},
    };
    // clang-format on
    return families;
}

struct Service {
    const char *name;
    int price;
    const char *article;
};

// basket() and creditSale() ask for services by these exact names. A renamed service makes
// services_.at() throw at the first sale that wants the old name.
const std::vector<Service> &services()
{
    static const std::vector<Service> list = {
        {"Доставка по городу", 300, "SRV-01"},         {"Доставка за город (до 30 км)", 800, "SRV-02"},
        {"Подъём на этаж (за этаж)", 100, "SRV-03"},   {"Установка стиральной машины", 1500, "SRV-04"},
        {"Подключение газовой плиты", 1200, "SRV-05"}, {"Настройка смартфона", 500, "SRV-06"},
        {"Наклейка защитного стекла", 200, "SRV-07"},  {"Подарочная упаковка", 150, "SRV-08"},
    };
    return list;
}

struct Item {
    int id = 0;
    // Null for a service, so code that walks items_ has to test service before it follows this
    // pointer.
    const Family *family = nullptr;
    QString name;
    bool service = false;
    bool weighed = false;
    // For a service this holds its list price, which firstSupply() uses as the retail price.
    Money purchase;   // last purchase price
    // Follows the executed supplies, sales, returns and write-offs without asking the database. It
    // is a total over the item's lots, so a quantity that fits here may still not fit into a
    // single lot. For services it carries no meaning.
    double stock = 0; // what the seed believes is in stock
};

// One position of a retail sale, kept so that customerReturn() can bring it back to the same buyer
// at the price paid.
struct Sold {
    int goods;
    Money price;
    int buyer;
    QDate date;
};

// The meaning of the money fields depends on the document. In a supply diff is the markup, in a
// discounted sale it is the amount taken off, and in a revaluation purch carries the old retail
// price and diff the change. store is the lot drawn on, or 0 when there is none.
struct Position {
    int goods = 0;
    double amount = 0;
    Money purch, diff, retail;
    qint64 store = 0;
};

// Builds the shop in two stages. The first writes reference rows, counterparties, desks, users and
// goods in one transaction. The second plays through 90 days, one transaction a day, picking items
// from items_, taking their lots from the database and keeping the stock figures in items_ in step
// with the executed documents. Ids from the first stage are kept in the members and maps at the
// end of the class, so the stages cannot change places.
class DemoShop {
public:
    // The random seed is fixed, so a run with the same date makes the same draws. Another date
    // moves the weekends, which changes the number of sales and with it the later draws. Adding,
    // removing or moving a call on rng_ also changes the data that follow it. tr_ must stay
    // declared before calls_ and past_, which are constructed with it.
    DemoShop(db::Database &db, const QDate &today, const SeedLog &log)
        : tr_(db), calls_(db, tr_), past_(db, tr_), rng_(20240611), log_(log), today_(today)
    {
        tr_.setParams(
            db::writingParams());
    }

    SeedSummary run()
    {
        begin();
        // Runs before the first row is added, so a database that does not pass is left as it was.
        requireNewDatabase(tr_.database(), tr_);
        // The order follows the ids each step needs: goods look up units and warranties, and the
        // documents need the counterparties, users and goods. Cash desks come before users inside
        // their own step.
        references();
        people();
        cashdesksAndUsers();
        goods();
        commit();
        say(QStringLiteral("catalogue: %1 goods and services").arg(items_.size()));
        documents();
        say(QStringLiteral("documents: %1 (%2 executed)").arg(summary_.documents).arg(summary_.executed));
        // These are ids given out during this run, so they can be filled in after people() has
        // added the rows.
        summary_.clientDefaults = {{QStringLiteral("DefBuyer"), buyerPrivate_},
                                   {QStringLiteral("DefSupplier"), suppliers_[QString::fromUtf8(kTech)]},
                                   {QStringLiteral("DefMyOrg"), myOrg_}};
        return summary_;
    }

private:
    void say(const QString &line)
    {
        if (log_)
            log_(line);
    }
    void begin()
    {
        // Does nothing when a transaction is already open, so a step may call it without knowing
        // what ran before.
        if (!tr_.active())
            tr_.start();
    }
    void commit()
    {
        if (tr_.active())
            tr_.commit();
    }

    // Reference books ------------------------------------------------------

    void references()
    {
        // The texts become keys of units_, and warranties_ below works the same way. A family with
        // a text that is not listed here fails with an exception in goods().
        for (const char *unit : {"шт.", "кг", "л", "упак.", "компл.", "м", "усл."})
            units_[QString::fromUtf8(unit)] = calls_.addUnit(QString::fromUtf8(unit));
        for (const char *term : {"Без гарантии", "14 дней", "6 месяцев", "1 год", "2 года", "3 года"})
            warranties_[QString::fromUtf8(term)] = calls_.addWarranty(QString::fromUtf8(term));
    }

    // The boss's name is passed a second time in the genitive case, because contract wording needs
    // that form and the code does not decline names. The postcode argument may carry the region's
    // name as well; it is put in front of the city as it stands. region is the two-digit code that
    // begins the tax number.
    PersonCard organisation(const QString &shortName, const QString &fullName, const QString &city,
                            const QString &street, const QString &postcode, const QString &region,
                            const QString &phone, const QString &email, const QString &boss,
                            const QString &bossGenitive, const QString &bossPos, const QString &bank,
                            const QString &bik)
    {
        PersonCard c;
        c.shortName = shortName;
        c.fullName = fullName;
        c.actualAddr = QStringLiteral("г. %1, %2").arg(city, street);
        c.legalAddr = QStringLiteral("%1, г. %2, %3").arg(postcode, city, street);
        c.phone = phone;
        c.email = email;
        c.bossName = boss;
        c.bossPos = bossPos;
        // Looks at the first word of the position to choose the genitive phrase. A general
        // director gets the longer form, and any other position falls back to the plain word for
        // director, so a head with a different title would be described wrongly.
        c.bossFace = bossPos.section(QLatin1Char(' '), 0, 0) == QStringLiteral("Генеральный")
                         ? QStringLiteral("Генерального директора %1").arg(bossGenitive)
                         : QStringLiteral("директора %1").arg(bossGenitive);
        c.bossBasis = QStringLiteral("Устава");
        c.bankName = bank;
        c.bankBik = bik;
        // The bank code must be the same in both account numbers, since both are derived from it.
        // Organisations pass 40702 as the prefix, and entrepreneur() passes 40802.
        c.bankRas = bankAccount(rng_, bik, QStringLiteral("40702"));
        c.bankCor = correspondentAccount(bik);
        // The region and two random digits form the first four digits of the tax number. The KPP
        // repeats those four and adds 01001, so a number that begins with 6912 gives 691201001.
        // For that reason inn has to be set first.
        c.inn = innOrganisation(rng_, region + rng_.digits(2));
        c.kpp = c.inn.left(4) + QStringLiteral("01001");
        c.okpo = rng_.digits(8);
        c.ogrn = ogrn(rng_, region);
        return c;
    }

    // The counterpart of organisation() for a sole trader. Position and basis are fixed phrases,
    // the tax number starts from the region alone, and the OKPO has ten digits instead of eight.
    // kpp stays empty.
    PersonCard entrepreneur(const QString &shortName, const QString &name, const QString &genitive,
                            const QString &city, const QString &street, const QString &postcode,
                            const QString &region, const QString &phone, const QString &email,
                            const QString &bank, const QString &bik)
    {
        PersonCard c;
        c.shortName = shortName;
        c.fullName = QStringLiteral("Индивидуальный предприниматель ") + name;
        c.actualAddr = QStringLiteral("г. %1, %2").arg(city, street);
        c.legalAddr = QStringLiteral("%1, г. %2, %3").arg(postcode, city, street);
        c.phone = phone;
        c.email = email;
        c.bossName = name;
        c.bossPos = QStringLiteral("Индивидуальный предприниматель");
        c.bossFace = QStringLiteral("индивидуального предпринимателя ") + genitive;
        c.bossBasis = QStringLiteral("Свидетельства о государственной регистрации");
        c.bankName = bank;
        c.bankBik = bik;
        c.bankRas = bankAccount(rng_, bik, QStringLiteral("40802"));
        c.bankCor = correspondentAccount(bik);
        c.inn = innPerson(rng_, region);
        c.okpo = rng_.digits(10);
        c.ogrn = ogrnip(rng_, region);
        return c;
    }

    void people()
    {
        const QString tverBank = QStringLiteral("Филиал «Тверской» АО «Банк Верхневолжский»");
        const QString tverBik = QStringLiteral("042809701");
        const QString moscowBank = QStringLiteral("АО «Коммерческий банк «Столичный кредит»");
        const QString moscowBik = QStringLiteral("044525318");

        // Ids are stored as the rows are made: the shop's own organisation in myOrg_, suppliers by
        // name in suppliers_, and buyers in one member each, because the later documents address
        // particular buyers.
        myOrg_ = calls_.addPerson(
            kMyOrg, organisation(QStringLiteral("ООО «Уютный дом»"),
                                 QStringLiteral("Общество с ограниченной ответственностью «Уютный дом»"),
                                 QStringLiteral("Тверь"), QStringLiteral("ул. Советская, д. 28, пом. 3"),
                                 QStringLiteral("170100, Тверская обл."), QStringLiteral("69"),
                                 QStringLiteral("+7 (4822) 35-17-40"), QStringLiteral("info@uyutdom-tver.ru"),
                                 QStringLiteral("Кузнецов Андрей Викторович"),
                                 QStringLiteral("Кузнецова Андрея Викторовича"),
                                 QStringLiteral("Генеральный директор"), tverBank, tverBik));

        suppliers_[QString::fromUtf8(kTech)] = calls_.addPerson(
            kSuppliers,
            organisation(QString::fromUtf8(kTech),
                         QStringLiteral("Общество с ограниченной ответственностью "
                                        "«ТехноОпт-Центр»"),
                         QStringLiteral("Москва"), QStringLiteral("Варшавское ш., д. 125, стр. 1"),
                         QStringLiteral("117587"), QStringLiteral("77"), QStringLiteral("+7 (495) 980-44-12"),
                         QStringLiteral("opt@tehnoopt-center.ru"), QStringLiteral("Белов Игорь Николаевич"),
                         QStringLiteral("Белова Игоря Николаевича"), QStringLiteral("Генеральный директор"),
                         moscowBank, moscowBik));
        suppliers_[QString::fromUtf8(kDigital)] = calls_.addPerson(
            kSuppliers,
            organisation(QString::fromUtf8(kDigital),
                         QStringLiteral("Общество с ограниченной ответственностью "
                                        "«Цифровой мир»"),
                         QStringLiteral("Москва"), QStringLiteral("ул. Электрозаводская, д. 21"),
                         QStringLiteral("107023"), QStringLiteral("77"), QStringLiteral("+7 (495) 741-09-55"),
                         QStringLiteral("sales@cifromir.ru"), QStringLiteral("Ахмедов Руслан Тимурович"),
                         QStringLiteral("Ахмедова Руслана Тимуровича"), QStringLiteral("Директор"),
                         moscowBank, moscowBik));
        suppliers_[QString::fromUtf8(kFood)] = calls_.addPerson(
            kSuppliers, organisation(QString::fromUtf8(kFood),
                                     QStringLiteral("Общество с ограниченной ответственностью "
                                                    "«Верхневолжье-Продукт»"),
                                     QStringLiteral("Тверь"), QStringLiteral("Складской пр-д, д. 6"),
                                     QStringLiteral("170039, Тверская обл."), QStringLiteral("69"),
                                     QStringLiteral("+7 (4822) 47-80-11"), QStringLiteral("zakaz@vvpk.ru"),
                                     QStringLiteral("Орлова Марина Геннадьевна"),
                                     QStringLiteral("Орловой Марины Геннадьевны"), QStringLiteral("Директор"),
                                     tverBank, tverBik));
        suppliers_[QString::fromUtf8(kHousehold)] = calls_.addPerson(
            kSuppliers,
            organisation(QString::fromUtf8(kHousehold), QStringLiteral("Акционерное общество «ХимБытСнаб»"),
                         QStringLiteral("Ярославль"), QStringLiteral("Промышленное ш., д. 44"),
                         QStringLiteral("150040, Ярославская обл."), QStringLiteral("76"),
                         QStringLiteral("+7 (4852) 58-30-02"), QStringLiteral("office@himbytsnab.ru"),
                         QStringLiteral("Зайцев Павел Олегович"), QStringLiteral("Зайцева Павла Олеговича"),
                         QStringLiteral("Генеральный директор"), moscowBank, moscowBik));
        suppliers_[QString::fromUtf8(kStationery)] = calls_.addPerson(
            kSuppliers,
            entrepreneur(QString::fromUtf8(kStationery), QStringLiteral("Гаврилов Сергей Петрович"),
                         QStringLiteral("Гаврилова Сергея Петровича"), QStringLiteral("Тверь"),
                         QStringLiteral("пр-т Чайковского, д. 17, кв. 40"),
                         QStringLiteral("170034, Тверская обл."), QStringLiteral("69"),
                         QStringLiteral("+7 (903) 808-15-92"), QStringLiteral("gavrilov.sp@mail.ru"),
                         tverBank, tverBik));

        // The private buyer first, as the administration tool's first fill makes it.
        PersonCard privateBuyer;
        // Has a short name and nothing else. Most retail sales are booked to this buyer.
        privateBuyer.shortName = QStringLiteral("Частное лицо");
        buyerPrivate_ = calls_.addPerson(kBuyers, privateBuyer);
        buyerEntrepreneur_ = calls_.addPerson(
            kBuyers,
            entrepreneur(QStringLiteral("ИП Морозова О. А."), QStringLiteral("Морозова Ольга Александровна"),
                         QStringLiteral("Морозовой Ольги Александровны"), QStringLiteral("Тверь"),
                         QStringLiteral("ул. Горького, д. 3, кв. 12"),
                         QStringLiteral("170001, Тверская обл."), QStringLiteral("69"),
                         QStringLiteral("+7 (915) 720-33-61"), QStringLiteral("morozova.oa@yandex.ru"),
                         tverBank, tverBik));
        buyerCompany_ = calls_.addPerson(
            kBuyers,
            organisation(QStringLiteral("ООО «СтройМастер»"),
                         QStringLiteral("Общество с ограниченной ответственностью «СтройМастер»"),
                         QStringLiteral("Тверь"), QStringLiteral("ул. Коминтерна, д. 95, оф. 210"),
                         QStringLiteral("170024, Тверская обл."), QStringLiteral("69"),
                         QStringLiteral("+7 (4822) 63-05-18"), QStringLiteral("buh@stroimaster69.ru"),
                         QStringLiteral("Лебедев Константин Юрьевич"),
                         QStringLiteral("Лебедева Константина Юрьевича"), QStringLiteral("Директор"),
                         tverBank, tverBik));
        PersonCard school = organisation(
            QStringLiteral("МБОУ СШ № 12"),
            QStringLiteral("Муниципальное бюджетное общеобразовательное учреждение «Средняя школа № 12»"),
            QStringLiteral("Тверь"), QStringLiteral("ул. Склизкова, д. 50"),
            QStringLiteral("170008, Тверская обл."), QStringLiteral("69"),
            QStringLiteral("+7 (4822) 52-41-07"), QStringLiteral("school12@tvcom.ru"),
            QStringLiteral("Никитина Светлана Борисовна"), QStringLiteral("Никитиной Светланы Борисовны"),
            QStringLiteral("Директор"),
            QStringLiteral("Отделение Тверь Банка России // УФК по Тверской области"),
            QStringLiteral("012809106"));
        school.bossBasis = QStringLiteral("Устава");
        buyerSchool_ = calls_.addPerson(kBuyers, school);
        // A private person's card needs a name, an address and a phone; bank and tax fields stay
        // empty. The two cards made this way belong to the buyers of the credit sale and the
        // instalment sale.
        PersonCard sokolov;
        sokolov.shortName = QStringLiteral("Соколов Д. И.");
        sokolov.fullName = QStringLiteral("Соколов Дмитрий Игоревич");
        sokolov.actualAddr = QStringLiteral("г. Тверь, ул. Хромова, д. 25, кв. 77");
        sokolov.phone = QStringLiteral("+7 (960) 712-84-20");
        buyerCredit_ = calls_.addPerson(kBuyers, sokolov);
        PersonCard vasilyeva;
        vasilyeva.shortName = QStringLiteral("Васильева Н. П.");
        vasilyeva.fullName = QStringLiteral("Васильева Наталья Петровна");
        vasilyeva.actualAddr = QStringLiteral("г. Тверь, Петербургское ш., д. 11, кв. 4");
        vasilyeva.phone = QStringLiteral("+7 (910) 534-06-98");
        buyerDebt_ = calls_.addPerson(kBuyers, vasilyeva);
    }

    void cashdesksAndUsers()
    {
        // The desks come first because a user's card carries the id of the desk the user works at.
        desk1_ = calls_.addCashdesk(QStringLiteral("Касса №1"), QStringLiteral("Торговый зал"));
        desk2_ = calls_.addCashdesk(QStringLiteral("Касса №2"), QStringLiteral("Пункт выдачи и склад"));

        UserCard admin;
        admin.login = QString::fromLatin1(kDemoAdminLogin);
        admin.password = QString::fromLatin1(kDemoAdminPassword);
        admin.lastName = QStringLiteral("Кузнецов");
        admin.name = QStringLiteral("Андрей");
        admin.patronimic = QStringLiteral("Викторович");
        admin.rank = QStringLiteral("Директор");
        admin.phone = QStringLiteral("+7 (910) 645-22-18");
        admin.email = QStringLiteral("a.kuznetsov@uyutdom-tver.ru");
        admin.comment = QStringLiteral("Администратор магазина");
        admin.picture = 0;
        // The administrator works at the second desk and the seller at the first. documents()
        // passes the same pairs to cashMovement(), so changing a desk here means changing them
        // there too.
        admin.cashdesk = desk2_;
        admin_ = calls_.addUser(admin);
        // Grants each right. edDiscount gets 100 because it is a percentage limit and not a
        // switch.
        for (const QString &key : rightKeys())
            calls_.setUserConfig(admin_, key,
                                 key == QLatin1String("edDiscount") ? QStringLiteral("100")
                                                                    : QStringLiteral("1"));

        UserCard seller;
        seller.login = QString::fromLatin1(kDemoSellerLogin);
        seller.password = QString::fromLatin1(kDemoSellerPassword);
        seller.lastName = QStringLiteral("Смирнова");
        seller.name = QStringLiteral("Елена");
        seller.patronimic = QStringLiteral("Сергеевна");
        seller.rank = QStringLiteral("Продавец-кассир");
        seller.phone = QStringLiteral("+7 (920) 158-43-07");
        seller.picture = 1;
        seller.cashdesk = desk1_;
        seller_ = calls_.addUser(seller);
        static const QStringList saleRights{QStringLiteral("btnJournal"),    QStringLiteral("btnSale"),
                                            QStringLiteral("btnReturn"),     QStringLiteral("btnGoods"),
                                            QStringLiteral("btnPriceLabel"), QStringLiteral("btnFindItem")};
        // Writes a row for each key, with 0 for the rights withheld, so the seller's settings are
        // complete. The limit of 10 percent agrees with the maximum that retailSale() passes for
        // the seller; raise them together.
        for (const QString &key : rightKeys()) {
            QString value = saleRights.contains(key) ? QStringLiteral("1") : QStringLiteral("0");
            if (key == QLatin1String("edDiscount"))
                value = QStringLiteral("10");
            calls_.setUserConfig(seller_, key, value);
        }
    }

    // Returns the id of the group at a path and creates the missing levels. For a path of three
    // levels it calls itself for the first two, so parents exist before their children, and 0 is
    // the parent of a top level. The cache keeps families that share a path, or the beginning of
    // one, from creating a group twice.
    int group(const QString &path)
    {
        if (auto it = groups_.find(path); it != groups_.end())
            return it->second;
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        const int parent = slash < 0 ? 0 : group(path.left(slash));
        // Without a slash lastIndexOf gives -1, so mid(0) takes the whole path as the name.
        const int id = calls_.addGroup(parent, path.mid(slash + 1));
        groups_[path] = id;
        return id;
    }

    // Both branches give ean13() twelve digits. With a country they are 3 of the country, 4 of the
    // maker and 5 random ones. Without one they are the 2, a digit from 0 to 2, 5 random digits
    // and 5 zeros.
    QString barcode(const Family &f, const QString &maker)
    {
        for (;;) {
            const QString code = QString::fromLatin1(f.country).isEmpty()
                                     ? ean13(QStringLiteral("2") + QString::number(rng_.between(0, 2)) +
                                             rng_.digits(5) + QStringLiteral("00000"))
                                     : ean13(QString::fromLatin1(f.country) + maker + rng_.digits(5));
            // insert() reports whether the code was new. A repeated code is thrown away and drawn
            // again, so no two goods share a barcode.
            if (barcodes_.insert(code).second)
                return code;
        }
    }

    void goods()
    {
        for (const Family &f : catalogue()) {
            const int groupId = group(QString::fromUtf8(f.group));
            // Drawn once per family, so the goods of a family share the maker's part of the
            // barcode.
            const QString maker = rng_.digits(4);
            int number = 0;
            std::vector<const char *> colours = f.colours;
            // A null colour stands for no colour and lets the inner loop run once for a family
            // without colours.
            if (colours.empty())
                colours.push_back(nullptr);
            for (const char *variant : f.variants) {
                for (const char *colour : colours) {
                    ++number;
                    QString name = QString::fromUtf8(f.name);
                    // Goods sold by weight have an empty family name, and their variants serve as
                    // the complete names.
                    name = name.isEmpty() ? QString::fromUtf8(variant)
                                          : name + QLatin1Char(' ') + QString::fromUtf8(variant);
                    if (colour)
                        name += QStringLiteral(", ") + QString::fromUtf8(colour);
                    GoodsCard card;
                    card.group = groupId;
                    card.type = kGoods;
                    card.name = name;
                    card.unit = units_.at(QString::fromUtf8(f.unit));
                    card.warranty = warranties_.at(QString::fromUtf8(f.warranty));
                    card.barcode = barcode(f, maker);
                    // The number counts variants and colours together. With two colours the second
                    // model's first colour is number 3, so the stem KT gives KT-003C; the C marks
                    // an item that has a colour.
                    card.article = QStringLiteral("%1-%2%3")
                                       .arg(QLatin1String(f.article))
                                       .arg(number, 3, 10, QLatin1Char('0'))
                                       .arg(colour ? QStringLiteral("C") : QString());
                    card.print = true;
                    if (rng_.chance(6))
                        card.comment =
                            rng_.chance(50) ? QStringLiteral("Хит продаж") : QStringLiteral("Новинка");
                    Item item;
                    item.id = calls_.addGoods(card);
                    // Points into the static catalogue. f is a reference to the list's own
                    // element, so the address stays good after the loop.
                    item.family = &f;
                    item.name = name;
                    item.weighed = QString::fromUtf8(f.unit) == QStringLiteral("кг");
                    // Drawn once and kept. Restocking raises it from there, and the retail price
                    // is worked out from it at each supply.
                    item.purchase = purchasePrice(rng_, f.minPrice, f.maxPrice);
                    items_.push_back(item);
                    ++summary_.goods;
                }
            }
        }
        const int serviceGroup = group(QStringLiteral("Услуги"));
        for (const Service &s : services()) {
            GoodsCard card;
            card.group = serviceGroup;
            card.type = kService;
            card.name = QString::fromUtf8(s.name);
            card.unit = units_.at(QStringLiteral("усл."));
            card.warranty = warranties_.at(QStringLiteral("Без гарантии"));
            card.article = QString::fromLatin1(s.article);
            card.print = false;
            Item item;
            item.id = calls_.addGoods(card);
            item.name = card.name;
            item.service = true;
            item.purchase = Money::fromWhole(s.price);
            // Takes the size before push_back, which is the index the service is about to get. The
            // index holds because items_ is not reordered or shortened afterwards.
            services_[card.name] = int(items_.size());
            items_.push_back(item);
            ++summary_.goods;
        }
    }

    // Documents -------------------------------------------------------------

    qint64 document(int type, int user, const QDate &date, int person, int settlement, const QString &comment,
                    const std::vector<Position> &positions, bool execute)
    {
        // Makes a document in the order a user would: a new title, its fields one at a time, the
        // positions, then execution. Callers with execute set to false get a saved document with
        // its positions. The id is returned for payments and for later changes of state.
        const qint64 id = calls_.newDocument(type, user);
        // The first argument names the field to change: 2 the date, 0 the counterparty, 1 the
        // comment, 4 the settlement. Empty values are skipped below, so they keep what the new
        // document was given.
        calls_.editTitle(2, id, date, person, comment, 0, settlement);
        if (person > 0)
            calls_.editTitle(0, id, date, person, comment, 0, settlement);
        if (!comment.isEmpty())
            calls_.editTitle(1, id, date, person, comment, 0, settlement);
        if (settlement >= 0)
            calls_.editTitle(4, id, date, person, comment, 0, settlement);
        for (const Position &p : positions)
            calls_.addPosition(id, type, p.goods, p.amount, p.purch, p.diff, p.retail, p.store);
        ++summary_.documents;
        summary_.positions += qint64(positions.size());
        if (execute) {
            calls_.execDocument(id, person, user);
            // Follows the execution, since the date put back is that of an execution that has
            // taken place.
            past_.backdate(id);
            ++summary_.executed;
        }
        return id;
    }

    // What the document comes to: retail value, purchase value for a supply.
    static Money total(const std::vector<Position> &positions, bool purchase = false)
    {
        Money sum;
        for (const Position &p : positions)
            sum += (purchase ? p.purch : p.retail).times(p.amount);
        // Rounds once, after adding up, so fractions of a kopeck from weighed goods do not pile up
        // row by row. Two pieces at 150 and 0.5 kg at 99 come to 349.50.
        return sum.rounded(2);
    }

    // Money received is positive and money paid out negative. doc is 0 for cash that belongs to no
    // document, such as change for the till.
    void payment(int type, qint64 doc, const QDate &date, Money summ, const QString &comment, int user)
    {
        calls_.addPayment(type, doc, date, summ, comment, user);
        ++summary_.payments;
    }

    double firstSupplyAmount(const Item &item)
    {
        const Family &f = *item.family;
        // A range of 10 to 25 is drawn as 100 to 250 and divided by ten, which gives weights such
        // as 13.7 kg.
        if (item.weighed)
            return rng_.between(f.stockMin * 10, f.stockMax * 10) / 10.0;
        return rng_.between(f.stockMin, f.stockMax);
    }

    int markupPercent(const Item &item)
    {
        // Food is recognised by its top-level group and accessories by the last level of the path.
        // Food gets 18 to 32 percent, accessories 80 to 140 and the rest 25 to 45. The draw is
        // made per item and per supply, so the same item can return with a different markup.
        const QString group = QString::fromUtf8(item.family->group);
        if (group.startsWith(QStringLiteral("Продукты")))
            return rng_.between(18, 32);
        if (group.endsWith(QStringLiteral("Аксессуары")))
            return rng_.between(80, 140);
        return rng_.between(25, 45);
    }

    // One supply per supplier with the items given.
    void supplies(const QDate &date, const std::map<QString, std::vector<size_t>> &bySupplier, bool inflation)
    {
        // The map is sorted by supplier name, which keeps the order of the documents, and so of
        // the random draws, the same from run to run.
        for (const auto &[supplier, indexes] : bySupplier) {
            std::vector<Position> positions;
            for (size_t i : indexes) {
                Item &item = items_[i];
                // Raises the purchase price by 0 to 4 percent, for good, so increases add up over
                // the restocks. The rounding looks at the price before the increase: 255 at 103
                // percent is 262.65 and becomes 263 roubles, while 99 at 104 percent stays at
                // 102.96.
                if (inflation)
                    item.purchase = Money::fromUnits(item.purchase.units() * rng_.between(100, 104) / 100)
                                        .rounded(item.purchase >= Money::fromWhole(100) ? 0 : 2);
                Position p;
                p.goods = item.id;
                p.amount = firstSupplyAmount(item);
                p.purch = item.purchase;
                // The markup becomes a factor, so 30 percent is passed as 1.3. The difference
                // below is taken from the price that retailPrice() returns, which keeps purchase
                // plus difference equal to retail.
                p.retail = retailPrice(item.purchase, 1 + markupPercent(item) / 100.0);
                p.diff = p.retail - p.purch;
                // Added before the document exists, which is sound because supplies made here are
                // executed without exception.
                item.stock += p.amount;
                positions.push_back(p);
            }
            const int person = suppliers_.at(supplier);
            const QString comment = QStringLiteral("Накладная № %1 от %2")
                                        .arg(rng_.between(1000, 9999))
                                        .arg(date.toString(QStringLiteral("dd.MM.yyyy")));
            const qint64 id = document(kSupply, admin_, date, person, kNonCash, comment, positions, true);
            // Paid by transfer a few days later; the latest deliveries may still be owed.
            const QDate paid = date.addDays(rng_.between(2, 6));
            // A payment dated after today is left out, and the supply stays unpaid. The last
            // restock is on d = 84, five days before today, so a delay of 6 days leaves it owed.
            // The total uses purchase prices and is negative because the money goes out.
            if (paid <= today_)
                payment(kPayTransfer, id, paid, -total(positions, true),
                        QStringLiteral("п/п № %1").arg(rng_.between(100, 999)), admin_);
        }
    }

    void firstSupply(const QDate &date)
    {
        std::map<QString, std::vector<size_t>> bySupplier;
        // Indexes are collected, not pointers, because supplies() changes the items' prices and
        // stock through them.
        for (size_t i = 0; i < items_.size(); ++i) {
            if (!items_[i].service)
                bySupplier[QString::fromUtf8(items_[i].family->supplier)].push_back(i);
        }
        supplies(date, bySupplier, false);

        // Services enter the price list through a supply of their own.
        std::vector<Position> positions;
        for (const Item &item : items_) {
            if (!item.service)
                continue;
            Position p;
            p.goods = item.id;
            // One unit with no purchase price, so the difference is the entire retail price. One
            // is enough for any number of sales, because fromStock() does not check the room in a
            // service's lot. Without this document a service would have no lot, and addService()
            // would leave it out.
            p.amount = 1;
            p.retail = item.purchase;
            p.diff = p.retail;
            positions.push_back(p);
        }
        document(kSupply, admin_, date, suppliers_.at(QString::fromUtf8(kTech)), kNonCash,
                 QStringLiteral("Ввод услуг в прайс по договору с ООО «ТехноОпт-Центр»"), positions, true);
    }

    void restock(const QDate &date)
    {
        std::map<QString, std::vector<size_t>> bySupplier;
        for (size_t i = 0; i < items_.size(); ++i) {
            const Item &item = items_[i];
            if (item.service)
                continue;
            // The level for reordering is 4 kg for weighed goods and otherwise half of the
            // smallest first supply, but at least one piece: a stockMin of 5 gives 2, and 2 gives
            // 1.
            const double low = item.weighed ? 4 : std::max(1, item.family->stockMin / 2);
            // An item that is not low still has an 8 percent chance of being ordered. The chance
            // is drawn for those items alone, because the left side decides first.
            if (item.stock <= low || rng_.chance(8))
                bySupplier[QString::fromUtf8(item.family->supplier)].push_back(i);
        }
        supplies(date, bySupplier, true);
    }

    // The first lot with room for `amount` after what the document already takes.
    std::optional<Position> fromStock(const Item &item, double wanted, std::map<qint64, double> &used)
    {
        // Reads the lots afresh, so it sees what earlier documents of the same day have taken.
        // Those are already in the database; the positions of the document now being put together
        // are not, which is why used is needed.
        const auto lots = calls_.lots(1, item.id);
        for (const Lot &lot : lots) {
            // A lot of 5 from which this document already takes 3 has room for 2. The index
            // operator starts an unseen lot at zero.
            const double room = lot.amount - used[lot.id];
            // The small tolerance accepts a lot that is short by a rounding error of the
            // floating-point amounts. A position is not split between lots, so the result can be
            // empty although the lots together hold enough.
            if (item.service || room >= wanted - 1e-9) {
                Position p;
                p.goods = item.id;
                p.amount = wanted;
                p.purch = lot.purch;
                p.retail = lot.retail;
                p.store = lot.id;
                used[lot.id] += wanted;
                return p;
            }
        }
        return std::nullopt;
    }

    const Item *pickForSale()
    {
        // A weighted draw. With popularities 1, 2 and 3 the total is 6; r = 2 becomes 1 after the
        // first item and -1 after the second, which is chosen. Both loops must skip the same
        // items, or r could run out without a choice. Colours and models count one by one, so a
        // family with many of them is picked more often.
        int total = 0;
        for (const Item &item : items_)
            total += item.service ? 0 : item.family->popularity;
        int r = rng_.below(total);
        for (const Item &item : items_) {
            if (item.service)
                continue;
            r -= item.family->popularity;
            if (r < 0)
                return &item;
        }
        return nullptr;
    }

    Item &itemById(int id)
    {
        // The result is used without a check, so the id must come from items_. Positions and sold
        // rows made in this class meet that.
        return *std::find_if(items_.begin(), items_.end(), [id](const Item &i) { return i.id == id; });
    }

    void addService(std::vector<Position> &positions, std::map<qint64, double> &used, const char *name)
    {
        const Item &service = items_[size_t(services_.at(QString::fromUtf8(name)))];
        // A service without a lot is left out, and the sale goes on without it.
        if (auto p = fromStock(service, 1, used))
            positions.push_back(*p);
    }

    // A retail sale: one to four items, services with big appliances and phones.
    std::vector<Position> basket(int maxDiscount, int pieces)
    {
        std::vector<Position> positions;
        std::map<qint64, double> used;
        std::set<int> taken;
        // A positive pieces fixes the size of the basket. Otherwise 55 percent of the baskets hold
        // one item and the rest two to four.
        const int wanted = pieces > 0 ? pieces : (rng_.chance(55) ? 1 : rng_.between(2, 4));
        // One basket in ten has a discount, half of them 5 percent and half the maximum, and it
        // applies to each goods position. Services are added at full price. Zero for maxDiscount
        // turns discounts off.
        const int discount = maxDiscount > 0 && rng_.chance(10) ? (rng_.chance(50) ? 5 : maxDiscount) : 0;
        // Three tries per wanted item, so the loop ends when stock is short. Added services count
        // in positions.size(), so a washing machine with delivery already fills a basket of two.
        for (int n = 0; n < wanted * 3 && int(positions.size()) < wanted; ++n) {
            const Item *item = pickForSale();
            if (!item || taken.count(item->id) || item->stock <= 0)
                continue;
            double amount = 1;
            // Weights are drawn in grams, from 0.250 to 1.800 kg. Several pieces are taken of
            // popular goods only, those with a popularity of 5 or more.
            if (item->weighed)
                amount = rng_.between(250, 1800) / 1000.0;
            else if (item->family->popularity >= 5 && rng_.chance(30))
                amount = rng_.between(2, 4);
            if (amount > item->stock) // what is left, in whole grams or pieces
                amount =
                    item->weighed ? std::floor(item->stock * 1000 + 1e-6) / 1000 : std::floor(item->stock);
            // Rounding down can leave nothing, as when less than a whole piece is in stock.
            if (amount <= 0)
                continue;
            auto p = fromStock(*item, amount, used);
            // The item's total covers the amount, but no single lot does. It is not marked as
            // taken, so a later try may pick it again.
            if (!p)
                continue;
            if (discount > 0) {
                // The discount is worked out before retail is lowered: 1,000 at 5 percent gives a
                // difference of 50 and a price of 950.
                p->diff = percentOf(p->retail, discount);
                p->retail = p->retail - p->diff;
            }
            taken.insert(item->id);
            positions.push_back(*p);
            const QString group = QString::fromUtf8(item->family->group);
            const QString name = QString::fromUtf8(item->family->name);
            if (group.endsWith(QStringLiteral("Крупная техника")) || name == QStringLiteral("Телевизор")) {
                // Large appliances and televisions come with delivery, in town four times out of
                // five. The other services are added by chance and according to the family's name.
                addService(positions, used,
                           rng_.chance(80) ? "Доставка по городу" : "Доставка за город (до 30 км)");
                if (rng_.chance(40))
                    addService(positions, used, "Подъём на этаж (за этаж)");
                if (name == QStringLiteral("Стиральная машина") && rng_.chance(50))
                    addService(positions, used, "Установка стиральной машины");
                if (name == QStringLiteral("Плита газовая") && rng_.chance(70))
                    addService(positions, used, "Подключение газовой плиты");
            } else if (name == QStringLiteral("Смартфон")) {
                if (rng_.chance(40))
                    addService(positions, used, "Наклейка защитного стекла");
                if (rng_.chance(20))
                    addService(positions, used, "Настройка смартфона");
            } else if (group.startsWith(QStringLiteral("Продукты/Кондитерские")) && rng_.chance(5)) {
                addService(positions, used, "Подарочная упаковка");
            }
        }
        return positions;
    }

    void takeFromStock(const std::vector<Position> &positions, double sign)
    {
        // A sign of 1 takes the amounts out. Call it for executed documents alone: a saved or
        // deleted sale leaves the goods on the shelf, and lowering the stock would trigger
        // restocking too early.
        for (const Position &p : positions)
            itemById(p.goods).stock -= sign * p.amount;
    }

    void remember(const std::vector<Position> &positions, int buyer, const QDate &date)
    {
        for (const Position &p : positions) {
            const Item &item = itemById(p.goods);
            // Services and weighed goods are not remembered, so they are not brought back. The
            // price stored is the one after the discount, which is what the buyer gets back.
            if (!item.service && !item.weighed)
                sold_.push_back({p.goods, p.retail, buyer, date});
        }
    }

    void retailSale(const QDate &date)
    {
        const bool bySeller = rng_.chance(75);
        const int user = bySeller ? seller_ : admin_;
        // The discount limit depends on who sells: 10 percent for the seller, in line with the
        // right set in cashdesksAndUsers(), and 15 for the administrator.
        auto positions = basket(bySeller ? 10 : 15, 0);
        // No document is made for an empty basket, so a day can have fewer sales than were drawn.
        if (positions.empty())
            return;
        const int buyer = rng_.chance(92) ? buyerPrivate_ : buyerEntrepreneur_;
        const int settlement = rng_.chance(62) ? kCash : kCard;
        document(kSale, user, date, buyer, settlement, QString(), positions, true);
        // The stock is lowered once the document has been executed, so that the next basket of the
        // day is cut to what is left.
        takeFromStock(positions, 1);
        remember(positions, buyer, date);
    }

    // The school and the building company buy in bulk and pay by transfer.
    void companySale(const QDate &date, int buyer)
    {
        std::vector<Position> positions;
        std::map<qint64, double> used;
        for (const Item &item : items_) {
            // Goes through the catalogue in order and stops adding after six positions, so the
            // goods listed first have the better chance of being bought.
            if (item.service || positions.size() >= 6)
                continue;
            const QString group = QString::fromUtf8(item.family->group);
            const bool wanted = buyer == buyerSchool_ ? group == QStringLiteral("Канцелярские товары")
                                                      : group.endsWith(QStringLiteral("Электротовары")) ||
                                                            group.endsWith(QStringLiteral("Бытовая химия"));
            if (!wanted || !rng_.chance(45))
                continue;
            // Three to twelve pieces, limited to the whole pieces in stock. With 7.0 in stock and
            // 10 drawn, 7 are asked for, and they must fit in one lot.
            const double amount = std::min(std::floor(item.stock), double(rng_.between(3, 12)));
            if (amount < 1)
                continue;
            if (auto p = fromStock(item, amount, used))
                positions.push_back(*p);
        }
        if (positions.empty())
            return;
        const QString comment = QStringLiteral("Счёт № %1").arg(rng_.between(100, 999));
        const qint64 id = document(kSale, admin_, date, buyer, kNonCash, comment, positions, true);
        takeFromStock(positions, 1);
        const QDate paid = date.addDays(rng_.between(2, 7));
        // A payment that would fall after today is not written, so a recent invoice can stay open.
        if (paid <= today_)
            payment(kPayTransfer, id, paid, total(positions),
                    QStringLiteral("п/п № %1").arg(rng_.between(10, 999)), admin_);
    }

    // Goods on credit and in instalments, paid in parts.
    void creditSale(const QDate &date, int buyer, int settlement, const char *family)
    {
        std::vector<Position> positions;
        std::map<qint64, double> used;
        // Takes one piece of the first item of the family that is in stock, in catalogue order. If
        // there is none, the sale does not take place.
        for (const Item &item : items_) {
            if (item.service || item.stock < 1 ||
                QString::fromUtf8(item.family->name) != QString::fromUtf8(family))
                continue;
            if (auto p = fromStock(item, 1, used)) {
                positions.push_back(*p);
                break;
            }
        }
        if (positions.empty())
            return;
        // Shares used and positions with the goods above, so delivery is part of the sum that is
        // paid off.
        addService(positions, used, "Доставка по городу");
        const QString comment =
            settlement == kCredit ? QStringLiteral("Кредитный договор № КД-%1").arg(rng_.between(1000, 9999))
                                  : QStringLiteral("Рассрочка на 3 месяца");
        const qint64 id = document(kSale, admin_, date, buyer, settlement, comment, positions, true);
        takeFromStock(positions, 1);
        const Money sum = total(positions);
        // Thirty percent is paid at once and 25 percent in each of the next two months. Of 20,000
        // that is 6,000, 5,000 and 5,000, so 4,000 remain owed. Parts are rounded to whole
        // roubles.
        payment(kPayCash, id, date, percentOf(sum, 30).rounded(0), QStringLiteral("Первый взнос"), admin_);
        for (int month = 1; month <= 2; ++month) {
            const QDate when = date.addMonths(month);
            // Later months lie further ahead, so the loop can stop at the first one after today.
            // The sale on d = 12 is 77 days old and gets both payments; the one on d = 40 is 49
            // days old and gets one.
            if (when > today_)
                break;
            payment(month == 1 ? kPayCard : kPayCash, id, when, percentOf(sum, 25).rounded(0),
                    QStringLiteral("Платёж за %1-й месяц").arg(month), admin_);
        }
    }

    // A buyer brings back something bought in the last two weeks.
    void customerReturn(const QDate &date)
    {
        std::vector<const Sold *> recent;
        for (const Sold &s : sold_) {
            // Sales of the same day are left out, so a return is dated at least one day after its
            // sale. The pointers stay valid because sold_ does not change inside this method.
            if (s.date < date && s.date.daysTo(date) <= 14)
                recent.push_back(&s);
        }
        if (recent.empty())
            return;
        const Sold &s = *recent[size_t(rng_.below(int(recent.size())))];
        Position p;
        p.goods = s.goods;
        p.amount = 1;
        // Both prices are what the buyer paid, so the difference is zero. store stays 0, as no
        // existing lot is drawn on.
        p.purch = s.price;
        p.retail = s.price;
        static const char *reasons[] = {"Возврат: заводской брак", "Возврат: не подошёл по размеру",
                                        "Возврат: не подошёл цвет", "Возврат: покупатель передумал"};
        // The draw from 0 to 3 must match the number of reasons in the array above.
        document(kReturn, admin_, date, s.buyer, kCash, QString::fromUtf8(reasons[rng_.below(4)]), {p}, true);
        itemById(s.goods).stock += 1;
    }

    // Lots of the given families at `percent` of their price; one display
    // sample is marked down on its own, which splits its lot.
    void revaluation(const QDate &date, const QStringList &families, int percent)
    {
        std::vector<Position> positions;
        bool sampleTaken = false;
        for (const Item &item : items_) {
            if (item.service || !families.contains(QString::fromUtf8(item.family->name)))
                continue;
            for (const Lot &lot : calls_.lots(1, item.id)) {
                Position p;
                p.goods = item.id;
                p.store = lot.id;
                // In a revaluation the purchase slot carries the current retail price, so the
                // difference below is new minus old and negative for a markdown.
                p.purch = lot.retail;
                p.amount = lot.amount;
                // For the first lot with two or more pieces the document names one piece, and the
                // rest of that lot keeps its price. The other lots are marked down whole. The flag
                // limits this to one lot per document.
                if (!sampleTaken && lot.amount >= 2) {
                    p.amount = 1;
                    sampleTaken = true;
                }
                // The percentage is what remains, not what is taken off: 2,000 at 85 becomes
                // 1,700, which then goes through retailPrice with a factor of 1.0.
                p.retail = retailPrice(Money::fromUnits(lot.retail.units() * percent / 100), 1.0);
                p.diff = p.retail - p.purch;
                positions.push_back(p);
            }
        }
        // Revaluation changes prices, not quantities, so item.stock is left alone. Later sales
        // pick up the new price because fromStock() reads it from the lot.
        if (!positions.empty())
            document(kRevaluation, admin_, date, myOrg_, -1,
                     QStringLiteral("Сезонная уценка: вентиляторы и обогреватели, витринный образец"),
                     positions, true);
    }

    void writeOff(const QDate &date)
    {
        std::vector<Position> positions;
        std::map<qint64, double> used;
        for (const Item &item : items_) {
            // At most three positions, and at least two pieces must be in stock. The families are
            // found by exact name, and the comment on the document speaks of spoiled food and a
            // damaged pot, so the list and the comment belong together.
            if (item.service || positions.size() >= 3 || item.stock < 2)
                continue;
            const QString name = QString::fromUtf8(item.family->name);
            if (name != QStringLiteral("Кефир 2,5%") && name != QStringLiteral("Сметана 20%") &&
                name != QStringLiteral("Кастрюля"))
                continue;
            // Two pieces of a dairy product or one pot, from a single lot.
            if (auto p = fromStock(item, name == QStringLiteral("Кастрюля") ? 1 : 2, used))
                positions.push_back(*p);
        }
        if (positions.empty())
            return;
        document(kWriteOff, admin_, date, myOrg_, -1,
                 QStringLiteral("Истёк срок годности; кастрюля повреждена при разгрузке"), positions, true);
        takeFromStock(positions, 1);
    }

    void cashMovement(int user, int desk, const QDate &date, bool collection)
    {
        // Without collection, 5,000 in change is put into the till and desk is not used. The
        // payment names the user, not the desk, so the user has to be the one who works there.
        if (!collection) {
            payment(kPayCash, 0, date, Money::fromWhole(5000), QStringLiteral("Размен на начало смены"),
                    user);
            return;
        }
        const Money calc = calls_.cashCalculated(desk);
        // Leaves at least 5,000 in the till and takes whole thousands of the rest. With 23,640
        // counted, 18,640 is above the float, 18,000 is taken and 5,640 stays. If less than 1,000
        // is above it, nothing is taken. The division by kScale drops the kopecks.
        const std::int64_t whole = calc.units() / Money::kScale - 5000;
        if (whole >= 1000)
            payment(kPayCash, 0, date, -Money::fromWhole(whole / 1000 * 1000), QStringLiteral("Инкассация"),
                    user);
    }

    void documents()
    {
        const int days = 90;
        // The first day is 89 days ago, so d = 89 is today.
        const QDate first = today_.addDays(-(days - 1));
        begin();
        // Stock and change for the tills come first and are committed on their own, so the sales
        // of day 0 find lots to draw on.
        firstSupply(first);
        cashMovement(seller_, desk1_, first, false);
        cashMovement(admin_, desk2_, first, false);
        commit();
        for (int d = 0; d < days; ++d) {
            const QDate date = first.addDays(d);
            begin();
            // Restocks on d = 14, 28 and so on up to 84, before the day's sales. Day 0 is excluded
            // because firstSupply() has just filled the shelves.
            if (d > 0 && d % 14 == 0)
                restock(date);
            // Qt numbers the days from Monday = 1, so 6 and 7 are the weekend, when more is sold.
            const bool weekend = date.dayOfWeek() >= 6;
            const int sales = weekend ? rng_.between(8, 13) : rng_.between(4, 8);
            for (int i = 0; i < sales; ++i)
                retailSale(date);
            // Falls on d = 10, 31, 52 and 73. The remainder by 42 alternates the buyers: the
            // school on 10 and 52, the company on 31 and 73.
            if (d % 21 == 10)
                companySale(date, d % 42 == 10 ? buyerSchool_ : buyerCompany_);
            // The days of these single events are fixed. They shape what later steps find: the
            // distance from today decides how many instalments are paid, and a return needs sales
            // from the two weeks before it.
            if (d == 12)
                creditSale(date, buyerCredit_, kCredit, "Смартфон");
            if (d == 40)
                creditSale(date, buyerDebt_, kDebt, "Холодильник");
            if (d == 20 || d == 47 || d == 75)
                customerReturn(date);
            if (d == 35)
                writeOff(date);
            if (d == 58)
                revaluation(date,
                            {QStringLiteral("Вентилятор напольный"), QStringLiteral("Обогреватель масляный")},
                            85);
            if (d == 30)
                deletedSale(date);
            // Cash is collected on Saturdays after the day's sales have been entered, so their
            // takings are part of the amount.
            if (date.dayOfWeek() == 6) {
                cashMovement(seller_, desk1_, date, true);
                cashMovement(admin_, desk2_, date, true);
            }
            // One transaction per day: if a run breaks off, the days before it are complete and
            // the current day is not there in part.
            commit();
            if (d % 30 == 29)
                say(QStringLiteral("documents up to %1: %2")
                        .arg(date.toString(Qt::ISODate))
                        .arg(summary_.documents));
        }
        begin();
        openDocuments();
        // The calculated amount is recorded as the counted one, which agrees with the comment that
        // there is no difference. It is read last, after the sales and collections, so that it
        // covers them.
        const Money calc = calls_.cashCalculated(desk1_);
        calls_.recordCashActual(desk1_, calc, QStringLiteral("Пересчёт кассы: расхождений нет"), seller_);
        commit();
    }

    // A sale the buyer gave up on, deleted from the journal.
    void deletedSale(const QDate &date)
    {
        auto positions = basket(0, 1);
        if (positions.empty())
            return;
        const qint64 id = document(kSale, seller_, date, buyerPrivate_, kCash, QString(), positions, false);
        // Action 3 changes the state and 1 is the deleted state. The sale was not executed, so
        // neither takeFromStock() nor remember() is called.
        calls_.editTitle(3, id, date, 0, QString(), 1, kCash);
    }

    // Work in progress today: a sale put aside and a supply being entered.
    void openDocuments()
    {
        // Both documents are saved without being executed. The goods set aside and the goods
        // expected therefore do not change item.stock.
        auto positions = basket(0, 2);
        if (!positions.empty())
            document(kSale, seller_, today_, buyerPrivate_, kCash,
                     QStringLiteral("Покупатель вернётся за товаром вечером"), positions, false);
        std::vector<Position> supply;
        for (const Item &item : items_) {
            // Takes up to five goods of the food supplier, each with a 30 percent chance, in
            // catalogue order.
            if (item.service || QString::fromUtf8(item.family->supplier) != QString::fromUtf8(kFood) ||
                supply.size() >= 5 || !rng_.chance(30))
                continue;
            Position p;
            p.goods = item.id;
            // Ten kilograms or twenty pieces, at the item's last purchase price and a flat markup
            // of 25 percent instead of the one markupPercent() would draw.
            p.amount = item.weighed ? 10 : 20;
            p.purch = item.purchase;
            p.retail = retailPrice(item.purchase, 1.25);
            p.diff = p.retail - p.purch;
            supply.push_back(p);
        }
        document(kSupply, admin_, today_, suppliers_.at(QString::fromUtf8(kFood)), kNonCash,
                 QStringLiteral("Поставка ожидается, накладная не сверена"), supply, false);
    }

    db::Transaction tr_;
    StoreCalls calls_;
    PastExecution past_;
    Rng rng_;
    SeedLog log_;
    QDate today_;
    SeedSummary summary_;

    // Text keys to ids, except services_, which holds indexes into items_.
    std::map<QString, int> units_, warranties_, groups_, suppliers_, services_;
    std::set<QString> barcodes_;
    // Filled by goods() and not extended later. pickForSale() and itemById() hand out pointers and
    // references into it, which an insertion could invalidate.
    std::vector<Item> items_;
    std::vector<Sold> sold_;
    // Zero means not created yet. people() and cashdesksAndUsers() set these before a document
    // uses them.
    int myOrg_ = 0, buyerPrivate_ = 0, buyerEntrepreneur_ = 0, buyerCompany_ = 0, buyerSchool_ = 0,
        buyerCredit_ = 0, buyerDebt_ = 0;
    int desk1_ = 0, desk2_ = 0, admin_ = 0, seller_ = 0;
};

} // namespace

SeedSummary seedDemo(db::Database &db, const QDate &today, const SeedLog &log)
{
    // The shop object lives for this one call. run() is meant for a single use, since a second run
    // would meet a database that is no longer new.
    return DemoShop(db, today, log).run();
}

} // namespace velmar::storedb
