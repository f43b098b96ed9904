// Benchmark data: many goods and documents, made through the same procedure
// calls as the demo, in large transactions.
#include "store/tool/Seeds.h"

#include "database/Database.h"
#include "database/Query.h"
#include "database/Transaction.h"
#include "store/tool/SeedSupport.h"
#include "store/tool/StoreCalls.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>

namespace velmar::storedb {

using db::Money;

namespace {

// The three word lists give 40 x 20 x 20 = 16,000 combinations, so names would repeat in a large
// catalogue. The serial number that makeGoods() appends is what keeps them apart. The literals are
// read back with fromUtf8.
const std::vector<const char *> kNouns = {
    "Кабель",    "Лампа",        "Розетка",   "Выключатель", "Фильтр",  "Насадка",  "Кружка",  "Тарелка",
    "Полотенце", "Салфетки",     "Батарейка", "Зарядка",     "Чехол",   "Наушники", "Мышь",    "Клавиатура",
    "Тетрадь",   "Ручка",        "Папка",     "Степлер",     "Шампунь", "Мыло",     "Порошок", "Губка",
    "Крем",      "Зубная паста", "Чай",       "Кофе",        "Печенье", "Конфеты",  "Сок",     "Вода",
    "Гвозди",    "Шурупы",       "Дюбели",    "Изолента",    "Скотч",   "Перчатки", "Фонарь",  "Удлинитель"};
const std::vector<const char *> kAdjectives = {
    "белый",    "чёрный",    "синий",   "красный",          "зелёный", "большой",       "малый",
    "складной", "усиленный", "детский", "профессиональный", "бытовой", "универсальный", "компактный",
    "плоский",  "круглый",   "мягкий",  "прочный",          "лёгкий",  "классический"};
const std::vector<const char *> kBrands = {
    "Альфа",  "Вектор", "Гранит",  "Днепр", "Заря",   "Искра", "Комета", "Луч",   "Метеор", "Нева",
    "Орбита", "Полюс",  "Рассвет", "Сокол", "Таймыр", "Урал",  "Факел",  "Полёт", "Ясень",  "Восток"};

// What the seed remembers about one item's lot, at the same index as the item in goods_. A lot of
// 0 means that none was found. The known flag records that the database was asked, so an item
// without lots is not queried again on each pick.
struct Stocked {
    qint64 lot = 0;
    double left = 0;
    Money purch, retail;
    bool known = false;
};

// Fills a new database in four steps: reference rows, goods, opening supplies, then mixed
// documents spread over a year. The steps hand over to each other through the id members and
// through stock_. tr_ is declared before calls_ and past_, because members are constructed in
// order of declaration and both are given it.
class BenchShop {
public:
    BenchShop(db::Database &db, const BenchOptions &options, const SeedLog &log)
        : db_(db), tr_(db), calls_(db, tr_), past_(db, tr_), options_(options), rng_(options.seed), log_(log)
    {
        tr_.setParams(
            db::writingParams());
        timer_.start();
    }

    SeedSummary run()
    {
        tr_.start();
        // Comes before the first write, so a database that is refused has not been changed by this
        // run.
        requireNewDatabase(db_, tr_);
        references();
        makeGoods();
        // Rounds up so that a last, partly filled supply is counted: 1,001 goods give (1001 + 199)
        // / 200 = 6 supplies. They come out of the requested number of documents, so with 5,000
        // documents 4,994 are left for the mixed phase. If fewer documents are asked for than
        // supplies are needed, the later goods get no opening stock.
        const int supplyDocs = (options_.goods + kSupplySize - 1) / kSupplySize;
        makeSupplies(std::min(supplyDocs, options_.documents));
        makeDocuments(options_.documents - std::min(supplyDocs, options_.documents));
        tr_.commit();
        say(QStringLiteral("time per procedure: ") + calls_.profile());
        return summary_;
    }

private:
    static constexpr int kSupplySize = 200;

    void say(const QString &line)
    {
        if (log_)
            log_(line);
    }

    // A line at most every two seconds, and one at the end of each phase.
    void progress(const char *what, long long done, long long total)
    {
        // The test for the last step comes first, so the closing line of a phase is printed even
        // when the previous one is less than two seconds old.
        if (done != total && timer_.elapsed() - lastReport_ < 2000)
            return;
        lastReport_ = timer_.elapsed();
        // The lower limit keeps the rate below from dividing by zero when the first report comes
        // at once.
        const double seconds = std::max(0.001, timer_.elapsed() / 1000.0);
        say(QStringLiteral("%1 %2/%3 (%4 calls, %5 calls/s)")
                .arg(QLatin1String(what))
                .arg(done)
                .arg(total)
                .arg(calls_.calls())
                .arg(qRound64(calls_.calls() / seconds)));
    }

    // Commits every few thousand calls so no transaction grows without end.
    void maybeCommit()
    {
        // Called after a complete item or document, so a document is not split between two
        // transactions. A transaction can therefore run past commitEvery by the calls of the last
        // document.
        if (calls_.calls() - lastCommit_ < options_.commitEvery)
            return;
        tr_.commit();
        tr_.start();
        lastCommit_ = calls_.calls();
    }

    void references()
    {
        unit_ = calls_.addUnit(QStringLiteral("шт."));
        warranty_ = calls_.addWarranty(QStringLiteral("1 год"));
        PersonCard card;
        card.shortName = QStringLiteral("ООО «Тестовый магазин»");
        card.fullName = QStringLiteral("Общество с ограниченной ответственностью «Тестовый магазин»");
        myOrg_ = calls_.addPerson(kMyOrg, card);
        for (int i = 1; i <= 5; ++i) {
            card.shortName = QStringLiteral("Поставщик № %1").arg(i);
            card.fullName = QStringLiteral("ООО «Поставщик № %1»").arg(i);
            suppliers_.push_back(calls_.addPerson(kSuppliers, card));
            card.shortName = QStringLiteral("Покупатель № %1").arg(i);
            // The card is reused in this loop, so the supplier's full name has to be cleared
            // before the buyer is added.
            card.fullName = QString();
            buyers_.push_back(calls_.addPerson(kBuyers, card));
        }
        UserCard u;
        u.login = QString::fromLatin1(kDemoAdminLogin);
        u.password = QString::fromLatin1(kDemoAdminPassword);
        u.lastName = QStringLiteral("Администратор");
        // cash sales are taken at a cash desk
        u.cashdesk = calls_.addCashdesk(QStringLiteral("Касса №1"), QStringLiteral("Торговый зал"));
        user_ = calls_.addUser(u);
        for (const QString &key : rightKeys())
            calls_.setUserConfig(
                user_, key, key == QLatin1String("edDiscount") ? QStringLiteral("100") : QStringLiteral("1"));
    }

    void makeGoods()
    {
        // One leaf group per 1,000 goods, under about as many sections as each has groups. For
        // 10,000 goods groupCount is 10 and top is ceil(sqrt(10)) = 4, which gives sections of 4,
        // 4 and 2 groups. The size test in both loops stops at the exact count. Goods go into the
        // leaf groups, not the sections.
        const int groupCount = std::max(1, options_.goods / 1000);
        const int top = std::max(1, int(std::ceil(std::sqrt(double(groupCount)))));
        std::vector<int> groups;
        for (int t = 0; t < top && int(groups.size()) < groupCount; ++t) {
            const int parent =
                calls_.addGroup(0, QStringLiteral("Раздел %1").arg(t + 1, 3, 10, QLatin1Char('0')));
            for (int c = 0; c < top && int(groups.size()) < groupCount; ++c)
                groups.push_back(calls_.addGroup(
                    parent, QStringLiteral("Группа %1.%2").arg(t + 1).arg(c + 1, 2, 10, QLatin1Char('0'))));
        }
        goods_.reserve(size_t(options_.goods));
        for (int i = 0; i < options_.goods; ++i) {
            GoodsCard card;
            card.group = groups[size_t(i) % groups.size()];
            card.name =
                QStringLiteral("%1 %2 %3 %4-%5")
                    .arg(QString::fromUtf8(rng_.pick(kNouns)), QString::fromUtf8(rng_.pick(kAdjectives)),
                         QString::fromUtf8(rng_.pick(kBrands)))
                    .arg(QChar(u'A' + rng_.below(26)))
                    .arg(i + 1, 6, 10, QLatin1Char('0'));
            card.unit = unit_;
            card.warranty = warranty_;
            // Twelve digits go in: 46 and the serial number padded to ten, so item 1 passes
            // 460000000001. The serial number makes the code unique without keeping a set of used
            // ones.
            card.barcode =
                ean13(QStringLiteral("46") + QStringLiteral("%1").arg(i + 1, 10, 10, QLatin1Char('0')));
            card.article = QStringLiteral("B%1").arg(i + 1, 7, 10, QLatin1Char('0'));
            goods_.push_back(calls_.addGoods(card));
            ++summary_.goods;
            maybeCommit();
            progress("goods", i + 1, options_.goods);
        }
        // lotOf() indexes stock_ with positions in goods_, so both must have the same length
        // before documents are made.
        stock_.resize(goods_.size());
    }

    qint64 newDocument(int type, const QDate &date, int person, int settlement, const QString &comment)
    {
        const qint64 id = calls_.newDocument(type, user_);
        // The first argument selects the part of the title to change, with the values of
        // TitleActionCode: 2 is the date, 0 the counterparty, 1 the comment and 4 the settlement.
        // The 0 before settlement is the saved state.
        calls_.editTitle(2, id, date, person, comment, 0, settlement);
        calls_.editTitle(0, id, date, person, comment, 0, settlement);
        if (!comment.isEmpty())
            calls_.editTitle(1, id, date, person, comment, 0, settlement);
        if (settlement >= 0)
            calls_.editTitle(4, id, date, person, comment, 0, settlement);
        ++summary_.documents;
        return id;
    }

    void execute(qint64 id, int person)
    {
        calls_.execDocument(id, person, user_);
        past_.backdate(id);
        ++summary_.executed;
    }

    QDate dateOf(long long index, long long count) const
    {
        const QDate today = QDate::currentDate();
        // Spreads count documents over 365 days in integer steps. With 999 documents
        // makeDocuments() passes a count of 1,000: index 1 gives 365 / 1000 = 0, a year ago, and
        // index 999 gives 364, which is yesterday. max() guards against a count of zero.
        return today.addDays(-365 + qint64(index * 365 / std::max(1LL, count)));
    }

    void makeSupplies(int count)
    {
        for (int d = 0; d < count; ++d) {
            const int person = suppliers_[size_t(d) % suppliers_.size()];
            // dateOf(0, 1) is the oldest date, 365 days back, so the opening stock is not dated
            // later than the sales that draw on it.
            const qint64 id = newDocument(kSupply, dateOf(0, 1), person, kNonCash, QString());
            const size_t end = std::min(goods_.size(), size_t(d + 1) * kSupplySize);
            // Supply d takes the goods from d * 200 up to the next supply's start, so an item is
            // supplied once in this phase. The last argument of addPosition is 0 because no
            // existing lot is drawn on.
            for (size_t g = size_t(d) * kSupplySize; g < end; ++g) {
                const Money purch = purchasePrice(rng_, 10, 5000);
                const Money retail = retailPrice(purch, 1.3);
                const double amount = rng_.between(50, 500);
                calls_.addPosition(id, kSupply, goods_[g], amount, purch, retail - purch, retail, 0);
                ++summary_.positions;
            }
            execute(id, person);
            maybeCommit();
            progress("supplies", d + 1, count);
        }
    }

    // The oldest lot with stock, read once per item and then followed here.
    Stocked *lotOf(size_t g)
    {
        Stocked &s = stock_[g];
        if (!s.known) {
            s.known = true;
            const auto lots = calls_.lots(1, goods_[g]);
            if (!lots.empty()) {
                s.lot = lots.front().id;
                s.left = lots.front().amount;
                s.purch = lots.front().purch;
                s.retail = lots.front().retail;
            }
        }
        // Less than one piece counts as out of stock. The cache does not move on to another lot,
        // so an item whose lot is used up yields null from then on.
        return s.lot > 0 && s.left >= 1 ? &s : nullptr;
    }

    // Popular goods sell more: the square of a uniform number leans to the front.
    size_t pickGoods()
    {
        const double u = rng_.unit();
        // With u = 0.5 the index is at a quarter of the list, so half of the picks fall in the
        // first quarter. min() catches a product that rounds up to the size. The list must not be
        // empty.
        return std::min(goods_.size() - 1, size_t(u * u * double(goods_.size())));
    }

    void makeDocuments(int count)
    {
        for (int d = 0; d < count; ++d) {
            const QDate date = dateOf(d + 1, count + 1);
            const int roll = rng_.below(100);
            int type = kSale;
            // Of 100 rolls, 0-87 are sales, 88-91 returns, 92-95 write-offs, 96-97 revaluations
            // and 98-99 supplies.
            if (roll >= 88)
                type = roll < 92 ? kReturn : (roll < 96 ? kWriteOff : (roll < 98 ? kRevaluation : kSupply));
            const int person = type == kSale || type == kReturn ? rng_.pick(buyers_)
                               : type == kSupply                ? rng_.pick(suppliers_)
                                                                : myOrg_;
            const int settlement = type == kSale ? (rng_.chance(90) ? rng_.below(2) : kCredit) : -1;
            const qint64 id =
                newDocument(type, date, person, settlement,
                            type == kSale ? QString() : QStringLiteral("Документ № %1").arg(d + 1));
            const int positions = type == kRevaluation ? 1 : rng_.between(1, 9);
            const int fate = rng_.below(100); // 95 % executed, 4 % left saved, 1 % deleted
            const bool executed = fate < 95;
            Money sum;
            std::vector<size_t> used;
            int written = 0;
            // Repeated items and items without stock use up a try, so the limit of four tries per
            // wanted position ends the loop when stock is short. A document may then have fewer
            // positions than planned.
            for (int tries = 0; written < positions && tries < positions * 4; ++tries) {
                const size_t g = pickGoods();
                if (std::find(used.begin(), used.end(), g) != used.end())
                    continue;
                used.push_back(g);
                if (const auto value = position(id, type, g, executed)) {
                    sum += *value;
                    ++written;
                }
            }
            if (written == 0) {
                // Nothing left in stock to take: the document is dropped as a user would.
                calls_.editTitle(3, id, date, 0, QString(), 1, settlement);
            } else if (executed) {
                execute(id, person);
                if (settlement == kCredit && sum > Money())
                    payOnce(id, date, sum);
            } else if (fate == 99) {
                calls_.editTitle(3, id, date, 0, QString(), 1, settlement);
            }
            maybeCommit();
            progress("documents", d + 1, count);
        }
    }

    // Adds one position and gives its retail value, or nothing when the item
    // has no stock; what an executed document takes is followed in stock_.
    std::optional<Money> position(qint64 doc, int type, size_t g, bool executed)
    {
        // Supplies and returns bring goods in, so they need no lot and pass 0 for it. A supply is
        // marked up by 1.3, while a return has equal prices and a difference of zero. The zero
        // result still counts as a written position, unlike nullopt.
        if (type == kSupply || type == kReturn) {
            const Money purch = purchasePrice(rng_, 10, 5000);
            const Money retail = type == kSupply ? retailPrice(purch, 1.3) : purch;
            calls_.addPosition(doc, type, goods_[g], rng_.between(1, type == kSupply ? 200 : 2), purch,
                               retail - (type == kSupply ? purch : retail), retail, 0);
            ++summary_.positions;
            return Money();
        }
        Stocked *s = lotOf(g);
        if (!s)
            return std::nullopt;
        ++summary_.positions;
        if (type == kRevaluation) {
            // Ten percent off the current price, computed in integer units, then passed through
            // retailPrice with a factor of 1.0. The old price goes in the purchase slot, so the
            // difference is new minus old.
            const Money retail = retailPrice(Money::fromUnits(s->retail.units() * 9 / 10), 1.0);
            calls_.addPosition(doc, type, goods_[g], s->left, s->retail, retail - s->retail, retail, s->lot);
            if (executed)
                s->retail = retail;
            return Money();
        }
        const double amount = std::min(s->left, double(rng_.between(1, 3)));
        calls_.addPosition(doc, type, goods_[g], amount, s->purch, Money(), s->retail, s->lot);
        // Saved and deleted documents leave the remembered stock alone.
        if (executed)
            s->left -= amount;
        return s->retail.times(amount);
    }

    void payOnce(qint64 doc, const QDate &date, Money sum)
    {
        calls_.addPayment(kPayCash, doc, date, percentOf(sum, 50).rounded(2), QStringLiteral("Первый взнос"),
                          user_);
        ++summary_.payments;
    }

    db::Database &db_;
    db::Transaction tr_;
    StoreCalls calls_;
    PastExecution past_;
    BenchOptions options_;
    Rng rng_;
    SeedLog log_;
    QElapsedTimer timer_;
    SeedSummary summary_;
    // The value of calls_.calls() at the last commit, not a time; lastReport_ below is in
    // milliseconds.
    long long lastCommit_ = 0;
    qint64 lastReport_ = 0;

    int unit_ = 0, warranty_ = 0, myOrg_ = 0, user_ = 0;
    std::vector<int> suppliers_, buyers_, goods_;
    std::vector<Stocked> stock_;
};

} // namespace

SeedSummary seedBench(db::Database &db, const BenchOptions &options, const SeedLog &log)
{
    return BenchShop(db, options, log).run();
}

} // namespace velmar::storedb
