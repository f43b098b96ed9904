/*
 * Gathers the client's shared services, above all the gate through which database work runs. The
 * gate functions check the connection, start a transaction, run the caller's work and, when it
 * fails, roll back, count the error and update the frame's status bar; all but the quiet writer
 * also tell the user. LoadUnitsLists and LoadRequisites read through TransControl and leave the
 * reading transaction open on success. The rest turns money into words or formatted digits and
 * builds and parses the coloured status text. Counters, picture, currency format and name lists
 * live in function-local statics, so they are shared by the whole process and not tied to one
 * session.
 */
#include "client/core/FunctionSet.h"

#include "client/core/ClientSession.h"
#include "client/core/Notify.h"
#include "client/core/Session.h"
#include "database/Database.h"
#include "database/Errors.h"
#include "database/Query.h"
#include "database/Transaction.h"
#include "store/shared/StoreTexts.h"
#include "widgets/Dialogs.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QLocale>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <array>

namespace velmar::client {

// ---- Transaction gate ---------------------------------------------------------

namespace {

// What the status bar shows of the gate: the running totals and the last picture number. It is
// kept here so that it outlives a missing frame.
struct GateState {
    TransCounters counters;
    int picture = 0;
};

GateState &gate()
{
    static GateState s;
    return s;
}

// Sends title and lines anew after a counter has changed. Without a frame the counters still move
// on and the next call shows them.
void publishHint(ClientSession &session)
{
    if (SessionFrame *f = session.frame())
        f->setDatabaseHint(databaseHintTitle(gate().counters), databaseHintLines(gate().counters));
}

// The connection is gone: tell the user and lock the session.
bool connectionLost(ClientSession *session, const QString &detail)
{
    // The notice comes before the lock, so the user learns the reason first. The result is false
    // in every case, which lets callers return this call directly as their own refusal.
    ShowNotify(nkConnection, detail, nbOk);
    if (session && session->frame())
        session->frame()->lockSession();
    return false;
}

// Starts a transaction; false (and the fault shown) when the server refuses.
bool startTransaction(ClientSession &session, db::Transaction &tr, TransKind kind)
{
    try {
        tr.start();
        return true;
    } catch (const db::ConnectionLostError &e) {
        return connectionLost(&session, e.message());
    } catch (const db::DbError &e) {
        // The user is told of a write fault only for tkWriting; a snapshot that cannot start is
        // reported as a read fault.
        ShowNotify(kind == tkWriting ? nkWrite : nkRead, e.message(), nbOk);
        return false;
    }
}

void countStart(ClientSession &session, TransKind kind)
{
    // A snapshot counts as reading, so started equals reading plus writing. Callers come here only
    // after a real start, not when they join a transaction already running.
    TransCounters &c = gate().counters;
    ++c.started;
    if (kind == tkWriting)
        ++c.writing;
    else
        ++c.reading;
    publishHint(session);
}

void countError(ClientSession &session)
{
    ++gate().counters.errors;
    publishHint(session);
}

db::Transaction &transaction(ClientSession &session, TransKind kind)
{
    // tkReading leaves the switch and shares the final return, so the function has a result for
    // any value of kind.
    switch (kind) {
    case tkWriting:
        return session.trWriting();
    case tkSnapShot:
        return session.trSnapShot();
    case tkReading:
        break;
    }
    return session.trReading();
}

} // namespace

const TransCounters &transCounters()
{
    // A live reference: the numbers change with later gate calls, so copy the struct to compare
    // before and after.
    return gate().counters;
}

int databasePicture()
{
    return gate().picture;
}

QString databaseHintTitle(const TransCounters &c)
{
    return QStringLiteral("Всего: ") + QString::number(c.started);
}

QStringList databaseHintLines(const TransCounters &c)
{
    return {QStringLiteral("Чтение: ") + QString::number(c.reading),
            QStringLiteral("Запись: ") + QString::number(c.writing),
            QStringLiteral("Ошибки: ") + QString::number(c.errors)};
}

void resetTransControlForTest()
{
    // Clears counters and picture but tells the frame nothing; its display changes with the next
    // publication.
    gate() = GateState{};
}

namespace {

// The gate's admission: a connection, and for a writer no other write under
// way (a second writer waits for the user's decision, never for the other
// transaction).
bool admit(ClientSession *session, bool writer)
{
    for (;;) {
        // Stands inside the loop so that Retry checks the connection again as well, as it may have
        // dropped while the question was open.
        if (!session || !session->database().connected())
            return connectionLost(session, QStringLiteral("Database state is not connect"));
        if (writer && session->trWriting().active()) {
            if (ShowNotify(nkWriteBusy, QStringLiteral("Writing transaction is run"), nbRetryCancel) !=
                Button::Retry)
                return false;
            continue;
        }
        return true;
    }
}

void showPicture(ClientSession &s, int picture)
{
    // Stored even without a frame, because TransControl starts from this value when it has nothing
    // to change.
    gate().picture = picture;
    if (SessionFrame *f = s.frame())
        f->setDatabasePicture(picture);
}

} // namespace

// Start joins a running transaction of the same kind; finish commits and abandon rolls back, and
// both do nothing to one that is not active. The connection is checked for all three operations,
// so without one even finish returns false. Errors from commit or rollback pass to the caller,
// while errors from a start are shown here.
bool TransControl(TransKind kind, TransOp op)
{
    ClientSession *session = currentSession();
    // Only a starting writer has to wait for a free write transaction. Finish and abandon must get
    // through while it is active, or it could never be ended.
    if (!admit(session, kind == tkWriting && op == toStart))
        return false;

    ClientSession &s = *session;
    db::Transaction &tr = transaction(s, kind);
    // The old picture is kept when the start only joins a running transaction.
    int picture = gate().picture;
    if (op == toStart) {
        // A start leaves an active transaction running (a busy writer was settled above).
        if (!tr.active()) {
            if (!startTransaction(s, tr, kind))
                return false;
            countStart(s, kind);
            picture = kind == tkReading ? 1 : kind == tkWriting ? 2 : 3;
        }
    } else {
        if (tr.active()) {
            if (op == toFinish)
                tr.commit();
            else
                tr.rollback();
        }
        // Counts the failed unit of work, whether or not a transaction was still active. A
        // rollback that throws skips this line and the picture.
        if (op == toAbandon)
            countError(s);
        // When a write or snapshot ends, a reading transaction may still be open beneath it, so
        // the picture falls back to 1 and not straight to 0.
        picture = kind == tkReading ? 0 : (s.trReading().active() ? 1 : 0);
    }
    showPicture(s, picture);
    return true;
}

namespace {

// Ends a failed unit of work: abandons its transaction and tells the user,
// once. With the connection gone the gate itself reports it and locks.
void failUnit(TransKind kind, NotifyKind failure, const QString &message)
{
    ClientSession *session = currentSession();
    // Taken before the abandon. If the connection was already gone, TransControl shows that notice
    // and the message below is left out, so the user sees one dialog and not two.
    const bool connected = session && session->database().connected();
    try {
        TransControl(kind, toAbandon);
    } catch (const db::DbError &) {
        // The rollback failed: the transaction is given up all the same.
    }
    if (connected)
        ShowNotify(failure, message, nbOk);
}

} // namespace

// Success leaves the transaction open, so later reads join it and the caller decides when to
// finish. A DbError thrown by work ends it and is shown as a read fault.
bool gateRead(const std::function<void()> &work, TransKind kind)
{
    if (!TransControl(kind, toStart))
        return false;
    try {
        work();
        return true;
    } catch (const db::DbError &e) {
        failUnit(kind, nkRead, e.message());
        return false;
    }
}

bool gateWrite(const std::function<void()> &work, NotifyKind failure)
{
    // The refusing callback and zero patience mean that the first error ends the write, so work
    // runs at most once.
    return gateWriteRetrying(work, failure, [](const QString &) { return false; }, 0);
}

// Runs work again from its beginning in a new transaction after each failure that again accepts.
// Work must therefore be repeatable and must reset whatever it changed in memory.
bool gateWriteRetrying(const std::function<void()> &work, NotifyKind failure,
                       const std::function<bool(const QString &message)> &again, int patienceMs)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (!TransControl(tkWriting, toStart))
            return false;
        try {
            work();
            // The commit stands inside the try, so a commit that throws is handled like a failing
            // statement and can be retried.
            TransControl(tkWriting, toFinish);
            return true;
        } catch (const db::DbError &e) {
            ClientSession *session = currentSession();
            const bool connected = session && session->database().connected();
            // The order matters: again is not asked once the connection is gone. Patience is
            // measured from the first attempt and tested only after a failure, so a long attempt
            // may overrun it but is not cut short.
            if (!connected || !again(e.message()) || waited.elapsed() >= patienceMs) {
                failUnit(tkWriting, failure, e.message());
                return false;
            }
            try {
                // Each attempt rolled back here adds one to the error counter, even if a later
                // attempt succeeds.
                TransControl(tkWriting, toAbandon);
            } catch (const db::DbError &) {
                // The rollback failed: the next start opens a new transaction.
            }
        }
        // The other till's transaction ends within moments; no need to spin.
        QElapsedTimer pause;
        pause.start();
        // Waits about 100 ms while the window goes on repainting. User input is held back, so a
        // key or click cannot start another command in the middle of this write.
        while (pause.elapsed() < 100) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
            QThread::msleep(10);
        }
    }
}

// Works in a transaction of its own, apart from trWriting, yet still waits until trWriting is
// free. Success leaves it active, so the next call reuses it and counts no new start.
bool gateWriteAutoCommit(const std::function<void()> &work, NotifyKind failure)
{
    ClientSession *session = currentSession();
    if (!admit(session, true))
        return false;
    ClientSession &s = *session;
    db::Transaction &tr = s.trAutoCommit();
    if (!tr.active()) {
        if (!startTransaction(s, tr, tkWriting))
            return false;
        countStart(s, tkWriting);
    }
    showPicture(s, 2);
    const auto idle = [&s] { showPicture(s, s.trReading().active() ? 1 : 0); };
    try {
        work();
        idle();
        return true;
    } catch (const db::DbError &e) {
        // A lost connection is only reported and locks the session; no rollback is tried and no
        // error counted.
        if (!s.database().connected())
            return connectionLost(&s, QStringLiteral("Database state is not connect"));
        // The server has undone the failed statement; ending the transaction
        // as well leaves nothing of it behind, and the next write starts anew.
        try {
            tr.rollback();
        } catch (const db::DbError &) {
            // A failed rollback still ends it.
        }
        countError(s);
        // Counter and picture are put right before the message, so the status bar is correct while
        // the dialog waits for an answer.
        idle();
        ShowNotify(failure, e.message(), nbOk);
        return false;
    }
}

bool gateWriteQuiet(const std::function<void()> &work)
{
    ClientSession *session = currentSession();
    // Nothing to ask, nobody to tell: without a connection, or with another
    // write under way, it simply does not happen.
    if (!session || !session->database().connected() || session->trWriting().active())
        return false;
    ClientSession &s = *session;
    db::Transaction &tr = s.trWriting();
    try {
        // Started directly and not through TransControl, whose refusals open dialogs. A failure
        // here is not counted, because no transaction began.
        tr.start();
    } catch (const db::DbError &) {
        return false;
    }
    countStart(s, tkWriting);
    try {
        work();
        tr.commit();
        showPicture(s, s.trReading().active() ? 1 : 0);
        return true;
    } catch (const db::DbError &) {
        try {
            // A failed commit may already have ended the transaction, so the rollback runs only if
            // it is still active.
            if (tr.active())
                tr.rollback();
        } catch (const db::DbError &) {
            // A failed rollback still ends it.
        }
        countError(s);
        showPicture(s, s.trReading().active() ? 1 : 0);
        return false;
    }
}

// ---- Status bar message ---------------------------------------------------------

QColor windowsColor(std::uint32_t color)
{
    // Windows keeps red in the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255.
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

QString statusHtml(const QString &text, std::uint32_t color)
{
    // The hex digits come out in web order, red first, so 0x000000FF becomes FF0000. Spacing and
    // quotes in the string below are matched exactly by parseStatusHtml; change both together.
    const QColor c = windowsColor(color);
    const QString rgb = QStringLiteral("%1%2%3")
                            .arg(c.red(), 2, 16, QLatin1Char('0'))
                            .arg(c.green(), 2, 16, QLatin1Char('0'))
                            .arg(c.blue(), 2, 16, QLatin1Char('0'))
                            .toUpper();
    return QStringLiteral("<font color=\"#") + rgb + QStringLiteral("\" > ") + text +
           QStringLiteral(" < / font >");
}

StatusMessage parseStatusHtml(const QString &html)
{
    // Taken apart by hand: a regular expression refuses text that holds an
    // unpaired surrogate, and the message would show with its markup.
    const QLatin1String open("<font color=\"#"), afterColor("\" > "), close(" < / font >");
    // 14 characters of opening, 6 colour digits and 4 more put the text at position 24. With the
    // 11 closing characters the shortest valid message has 35, and that one has an empty text. The
    // length is tested first, so the slices below stay within the string.
    const qsizetype textStart = open.size() + 6 + afterColor.size();
    const QStringView view(html);
    if (html.size() >= textStart + close.size() && view.startsWith(open) && view.endsWith(close) &&
        view.mid(open.size() + 6, afterColor.size()) == afterColor) {
        const QStringView rgb = view.mid(open.size(), 6);
        const bool hex = std::all_of(rgb.begin(), rgb.end(), [](QChar c) {
            return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        });
        if (hex)
            return StatusMessage{html.mid(textStart, html.size() - textStart - close.size()),
                                 QColor(QLatin1Char('#') + rgb.toString())};
    }
    // Anything not in the exact form of statusHtml, plain text included, is shown whole and in
    // black.
    return StatusMessage{html, QColor(Qt::black)};
}

void ShowStatus(const QString &text, std::uint32_t color)
{
    ClientSession *session = currentSession();
    if (session && session->frame())
        session->frame()->setStatusText(statusHtml(text, color));
}

// ---- Balloon hint -------------------------------------------------------------------

void ShowBalloon(const QString &title, const QString &text, QWidget *control, int x, int y)
{
    widgets::dialogs().balloon(title, text, control, x, y);
    // The cast gives null for a null control or one that is no line edit, and then focus stays
    // where it was. A hidden, disabled or non-focusable edit gets the balloon only.
    auto *edit = qobject_cast<QLineEdit *>(control);
    if (edit && edit->isEnabled() && edit->isVisible() && edit->focusPolicy() != Qt::NoFocus)
        edit->setFocus(Qt::OtherFocusReason);
}

// ---- Amount in words -------------------------------------------------------------

namespace {

// Three forms for Russian number agreement. Where kopecks is set, the words end in a space because
// the kopeck text follows; otherwise the currency word closes the sentence.
struct CurrencyWords {
    const char *one;
    const char *few;
    const char *many;
    bool kopecks;
    bool feminine; // "одна гривна", "две гривны"
};

constexpr std::array<CurrencyWords, 4> kCurrencies{{
    {"рубль ", "рубля ", "рублей ", true, false},
    {"рубль", "рубля", "рублей", false, false},
    {"тенге", "тенге", "тенге", false, false},
    {"гривна ", "гривны ", "гривен ", true, true},
}};

// Groups above the units: thousands (feminine), millions, and beyond the
// supported range billions and trillions so that every Money value reads.
struct GroupWords {
    const char *one;
    const char *few;
    const char *many;
    bool feminine;
};

// Indexed by group - 1, since group 0 takes its word from the currency.
constexpr std::array<GroupWords, 4> kGroups{{
    {"тысяча ", "тысячи ", "тысяч ", true},
    {"миллион ", "миллиона ", "миллионов ", false},
    {"миллиард ", "миллиарда ", "миллиардов ", false},
    {"триллион ", "триллиона ", "триллионов ", false},
}};

constexpr std::array<const char *, 10> kHundreds{"",           "сто ",      "двести ",   "триста ",
                                                 "четыреста ", "пятьсот ",  "шестьсот ", "семьсот ",
                                                 "восемьсот ", "девятьсот "};
constexpr std::array<const char *, 10> kTeens{"десять ",       "одиннадцать ", "двенадцать ",  "тринадцать ",
                                              "четырнадцать ", "пятнадцать ",  "шестнадцать ", "семнадцать ",
                                              "восемнадцать ", "девятнадцать "};
// Entry 0 adds nothing. Entry 1 is not reached, because groupWords takes 10 to 19 from kTeens and
// returns early.
constexpr std::array<const char *, 10> kTens{"",
                                             "",
                                             "двадцать ",
                                             "тридцать ",
                                             "сорок ",
                                             "пятьдесят ",
                                             "шестьдесят ",
                                             "семьдесят ",
                                             "восемьдесят ",
                                             "девяносто "};
constexpr std::array<const char *, 10> kUnits{"",      "один ",  "два ",  "три ",    "четыре ",
                                              "пять ", "шесть ", "семь ", "восемь ", "девять "};

QString u8(const char *s)
{
    return QString::fromUtf8(s);
}

// Expects the last digit of a number that does not end in 10 to 19: 21 takes one, 22 takes few, 20
// and 25 take many. The caller deals with the teens first.
const char *byLastDigit(int f, const char *one, const char *few, const char *many)
{
    if (f == 1)
        return one;
    if (f >= 2 && f <= 4)
        return few;
    return many;
}

// One three-digit group; group 0 is the units group, its word the currency's.
QString groupWords(int e, int group, const CurrencyWords &cur)
{
    QString s = u8(kHundreds[e / 100]);
    const int t = (e / 10) % 10;
    const int f = e % 10;
    // Thousands are feminine whatever the currency, so 2000 roubles begins "две тысячи", while 2
    // roubles reads "два рубля".
    const bool feminine = group == 1 || (group == 0 && cur.feminine);
    if (t == 1) {
        s += u8(kTeens[e % 100 - 10]);
        s += u8(group == 0 ? cur.many : kGroups[group - 1].many);
        return s;
    }
    s += u8(kTens[t]);
    if (f == 1)
        s += feminine ? u8("одна ") : u8(kUnits[1]);
    else if (f == 2)
        s += feminine ? u8("две ") : u8(kUnits[2]);
    else
        s += u8(kUnits[f]);
    // The currency word is added even when the units group is 0: 1000 gives "одна тысяча рублей".
    // A zero group higher up adds no word, so 1 000 005 does not mention thousands.
    if (group == 0)
        s += u8(byLastDigit(f, cur.one, cur.few, cur.many));
    else if (e != 0)
        s += u8(byLastDigit(f, kGroups[group - 1].one, kGroups[group - 1].few, kGroups[group - 1].many));
    return s;
}

QString kopecksText(int k)
{
    if (k == 0)
        return QStringLiteral("00 копеек");
    const int last = k % 10;
    QString word = QStringLiteral("копеек");
    // The exceptions are 11 to 14: 1 and 21 give "копейка", 2 and 22 "копейки", but 11 and 12
    // "копеек".
    if (last == 1 && k != 11)
        word = QStringLiteral("копейка");
    else if (last >= 2 && last <= 4 && (k < 5 || k > 14))
        word = QStringLiteral("копейки");
    return QStringLiteral("%1 ").arg(k, 2, 10, QLatin1Char('0')) + word;
}

} // namespace

QString summInWords(int currencyIndex, db::Money summ)
{
    // An index outside 0..3 falls back to the first row, the rouble with kopecks.
    const CurrencyWords &cur = kCurrencies[currencyIndex >= 0 && currencyIndex <= 3 ? currencyIndex : 0];
    std::int64_t units = summ.units();
    const bool negative = units < 0;
    // Rounded to kopecks first (halves to even, as the kopecks themselves), so
    // that 0.9950 reads "один рубль 00 копеек" and never "100 копеек".
    std::uint64_t u = negative ? std::uint64_t(0) - std::uint64_t(units) : std::uint64_t(units);
    // Money counts ten-thousandths, so dividing by 100 leaves kopecks. 1.0050 has 100 with rest 50
    // and stays 100, being even; 1.0150 has 101 with rest 50 and becomes 102.
    std::uint64_t hundredths = u / 100;
    const std::uint64_t rest = u % 100;
    if (rest > 50 || (rest == 50 && hundredths % 2 == 1))
        ++hundredths;
    const std::uint64_t whole = hundredths / 100;
    const int kopecks = int(hundredths % 100);

    // Five groups of three digits suffice: the largest 64-bit amount is about 922 trillion.
    std::array<int, 5> groups{};
    std::uint64_t c = whole;
    for (int &g : groups) {
        g = int(c % 1000);
        c /= 1000;
    }
    QString text;
    if (negative && u != 0)
        text = QStringLiteral("минус ");
    int top = int(groups.size()) - 1;
    // Leading zero groups are dropped. If all are zero, top ends at -1 and no group is written, so
    // 0.50 roubles reads just "50 копеек".
    while (top >= 0 && groups[top] == 0)
        --top;
    for (int g = top; g >= 0; --g)
        text += groupWords(groups[g], g, cur);
    if (cur.kopecks)
        text += kopecksText(kopecks);
    return text;
}

QString SummInWords(int currencyIndex, db::Money summ)
{
    // -1 asks for the currency set in AppParam; any other index goes on unchanged.
    return summInWords(currencyIndex == -1 ? int(AppParam.CurrencyIndex) : currencyIndex, summ);
}

// ---- Currency format -------------------------------------------------------------

namespace {

CurrencyFormat &format()
{
    // Until SetCurrency is called, the symbol is that of the system locale, with two decimals.
    static CurrencyFormat f{QLocale::system().currencySymbol(QLocale::CurrencySymbol), 2};
    return f;
}

} // namespace

void SetCurrency(int currencyIndex)
{
    CurrencyFormat &f = format();
    switch (currencyIndex) {
    case 1:
        f.decimals = 0; // the symbol stays as it is
        break;
    case 2:
        f.symbol = QStringLiteral("тг.");
        f.decimals = 0;
        break;
    case 3:
        f.symbol = QStringLiteral("грн.");
        f.decimals = 2;
        break;
    // Index 0 and any unknown index take the rouble format with two decimals.
    default:
        f.symbol = QStringLiteral("р.");
        f.decimals = 2;
        break;
    }
    f.decimalSeparator = QLatin1Char(',');
    f.thousandSeparator = QLatin1Char(' ');
}

const CurrencyFormat &currencyFormat()
{
    return format();
}

void resetCurrencyFormatForTest(const QString &systemSymbol)
{
    format() = CurrencyFormat{systemSymbol, 2};
}

QString formatCurrencyNumber(db::Money value)
{
    const CurrencyFormat &f = format();
    // Money has four decimals, so more cannot be shown. The bound also keeps both loops within
    // range: 4 decimals give scale 1, 0 decimals give 10000.
    const int decimals = qBound(0, f.decimals, 4);
    std::int64_t scale = 1;
    for (int i = decimals; i < 4; ++i)
        scale *= 10;
    const std::int64_t units = value.units();
    const bool negative = units < 0;
    // Negating in unsigned arithmetic keeps even the smallest 64-bit value defined, where a signed
    // negation would overflow.
    std::uint64_t u = negative ? std::uint64_t(0) - std::uint64_t(units) : std::uint64_t(units);
    std::uint64_t q = u / std::uint64_t(scale);
    // Differs from summInWords, which rounds halves to even: 0.9850 shows as 0,99 here but reads
    // 98 kopecks in words.
    if ((u % std::uint64_t(scale)) * 2 >= std::uint64_t(scale)) // half away from zero
        ++q;
    std::uint64_t frac10 = 1;
    for (int i = 0; i < decimals; ++i)
        frac10 *= 10;
    const QString intDigits = QString::number(q / frac10);
    QString grouped;
    for (qsizetype i = 0; i < intDigits.size(); ++i) {
        // A separator goes in where the digits left are a multiple of three: 1234567 gets one
        // before the 2 and one before the 5. The test for i > 0 keeps 123 from starting with one.
        if (i > 0 && (intDigits.size() - i) % 3 == 0)
            grouped += f.thousandSeparator;
        grouped += intDigits.at(i);
    }
    // The sign depends on the rounded value, so -0.0040 with two decimals shows 0,00 without a
    // minus.
    QString text = (negative && q != 0 ? QStringLiteral("-") : QString()) + grouped;
    if (decimals > 0)
        text += f.decimalSeparator + QStringLiteral("%1").arg(q % frac10, decimals, 10, QLatin1Char('0'));
    return text;
}

QString formatCurrency(db::Money value)
{
    return formatCurrencyNumber(value) + format().symbol;
}

// ---- Units and warranty lists ------------------------------------------------------

namespace {

struct UnitsLists {
    IdNameList units;
    IdNameList warranty;
    // Tells lists that were read and came back empty from lists not yet read.
    bool loaded = false;
};

UnitsLists &lists()
{
    static UnitsLists l;
    return l;
}

// Appends without clearing, so the caller must empty the list beforehand.
void readNames(db::Query &q, const QStringList &sql, const QString &nameColumn, IdNameList &into)
{
    q.close();
    q.setSql(sql);
    q.open();
    while (!q.eof()) {
        into.append(IdName{q.value(QStringLiteral("FID")).toInt(), q.value(nameColumn).toString()});
        q.next();
    }
    q.close();
}

void closeQuietly(db::Query &q)
{
    try {
        q.close();
    } catch (const db::DbError &) {
        // Closing a query whose fetch failed; the fault is reported already.
    }
}

} // namespace

IdNameList &UnitsList()
{
    // The cached list itself, not a copy: a caller's changes stay until the lists are cleared or
    // reloaded.
    return lists().units;
}

IdNameList &WarrantyList()
{
    return lists().warranty;
}

bool unitsListsLoaded()
{
    return lists().loaded;
}

void clearUnitsLists()
{
    lists() = UnitsLists{};
}

void LoadUnitsLists(bool force)
{
    if (lists().loaded && !force)
        return;
    if (!TransControl(tkReading, toStart))
        return;
    ClientSession &ctx = *currentSession();
    // Cleared only after the transaction has started, so a refused start leaves the old lists
    // usable. From here until both reads succeed loaded is false, and a failure halfway makes the
    // next call read both again.
    lists().units.clear();
    lists().warranty.clear();
    lists().loaded = false;
    db::Query &q = ctx.qryReading();
    try {
        readNames(q, store::callText(store::Call::Units), QStringLiteral("FUNITNAME"), lists().units);
        readNames(q, store::callText(store::Call::Warranty), QStringLiteral("FWARRANTYNAME"), lists().warranty);
        lists().loaded = true;
    } catch (const db::DbError &e) {
        // The query is closed before its transaction is abandoned, and quietly, so that a second
        // error does not hide the one shown below.
        closeQuietly(q);
        TransControl(tkReading, toAbandon);
        ShowNotify(nkRead, e.message(), nbOk);
    }
}

// ---- Requisites -----------------------------------------------------------------------

bool LoadRequisites(int partnerId)
{
    if (!TransControl(tkReading, toStart))
        return false;
    ClientSession &ctx = *currentSession();
    // The own organisation is looked up only when a partner is wanted and no default is set.
    // Finding one stores it in AppParam, so later calls skip the query.
    if (partnerId != 0 && AppParam.DefMyOrg == 0) {
        db::Query &q = ctx.qryMyOrg();
        try {
            q.close();
            q.setSql(store::callText(store::Call::PersonsForRequisites));
            q.setParam(QStringLiteral("VIN_SHOWDELETED"), int(AppParam.ShowDelPerson));
            q.setParam(QStringLiteral("VIN_GROUP"), 0);
            const db::ResultSet rows = q.fetchAll();
            const int vid = rows.column(QStringLiteral("VID"));
            // Only a single row is an unambiguous answer. With none or several the user is told,
            // DefMyOrg stays 0 and the load goes on.
            if (rows.rows.size() == 1 && vid >= 0)
                AppParam.DefMyOrg = rows.rows.front().at(vid).toInt();
            else
                widgets::dialogs().error(QStringLiteral("Чтение реквизитов"),
                                         QStringLiteral("Не установлена \"Моя организация по умолчанию\""));
        } catch (const db::DbError &e) {
            closeQuietly(q);
            TransControl(tkReading, toAbandon);
            ShowNotify(nkRead, e.message(), nbOk);
        }
        // The look-up's fault ended the reading transaction; the requisites
        // still need one.
        if (!ctx.trReading().active() && !TransControl(tkReading, toStart))
            return false;
    }
    const QStringList &sql = store::callText(store::Call::PersonParam);
    try {
        db::Query &my = ctx.qryMyOrg();
        my.close();
        my.setSql(sql);
        my.setParam(QStringLiteral("VIN_ID"), int(AppParam.DefMyOrg));
        my.open();
        // Partner 0 loads the own organisation alone and leaves the partner query untouched. On
        // success the opened queries and the reading transaction stay open for the caller to read
        // from.
        if (partnerId != 0) {
            db::Query &partner = ctx.qryParner();
            partner.close();
            partner.setSql(sql);
            partner.setParam(QStringLiteral("VIN_ID"), partnerId);
            partner.open();
        }
    } catch (const db::DbError &e) {
        closeQuietly(ctx.qryMyOrg());
        closeQuietly(ctx.qryParner());
        TransControl(tkReading, toAbandon);
        ShowNotify(nkRead, e.message(), nbOk);
        return false;
    }
    return true;
}

// ---- Small utilities --------------------------------------------------------------

bool ActionBlocked(const QAction *action)
{
    // Hidden or disabled is enough to block; a null action counts as not blocked.
    return action && (!action->isVisible() || !action->isEnabled());
}

} // namespace velmar::client
