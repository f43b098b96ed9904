#pragma once

#include "client/core/Notify.h"
#include "database/Money.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

class QAction;
class QWidget;

namespace velmar::client {

// ---- Transaction gate --------------------------------------------------
// Every database call of the client is bracketed by TransControl, working on
// currentSession(). Start leaves an active transaction running; finish
// commits; abandon rolls back and counts an error.
// False when the connection is gone (notification kind 1 shown, session
// locked), when a second writer is cancelled by the user, or when the
// transaction cannot be started (the fault is shown as kind 2 or 3).
// Errors of a commit or rollback are not caught: they reach the caller.
enum TransKind : int { tkReading = 0, tkWriting = 1, tkSnapShot = 2 };
enum TransOp : int { toStart = 0, toFinish = 1, toAbandon = 2 };
bool TransControl(TransKind kind, TransOp op);

// One unit of reading through the gate: starts the transaction, runs work.
// On a database error the transaction is abandoned and notification kind 2
// shows the database's message (a lost connection is reported once, as kind 1,
// and locks the session). Reading transactions stay open; their idle timers
// commit them. True when work ran to its end.
bool gateRead(const std::function<void()> &work, TransKind kind = tkReading);
// One unit of writing: starts the writing transaction, runs work, commits. On
// an error it rolls back and shows the notification of the given kind (3 by
// default; 5 for a removal, 7 for an execution). True when committed.
bool gateWrite(const std::function<void()> &work, NotifyKind failure = nkWrite);
// As gateWrite, but a failure whose message `again` accepts is rolled back and
// the work run again, with short pauses that keep the event loop turning,
// until patienceMs have passed; only the last failure is shown.
bool gateWriteRetrying(const std::function<void()> &work, NotifyKind failure,
                       const std::function<bool(const QString &message)> &again, int patienceMs);
// One write on the session's autocommit transaction (trAutoCommit), kept open
// between writes: the server commits each statement as it ends, so a write is
// a single request and nothing stays uncommitted between two. It is admitted
// as gateWrite is (connection, a second writer asked to retry or cancel). On
// an error the server has undone the statement; the transaction is rolled back
// and the notification of the given kind shown. True when committed.
bool gateWriteAutoCommit(const std::function<void()> &work, NotifyKind failure = nkWrite);
// A write that may as well not happen (tidying up as a window closes): it asks
// nothing and shows nothing. Skipped without a connection or while another
// write is under way; on an error rolled back and counted. True when committed.
bool gateWriteQuiet(const std::function<void()> &work);

// Process-wide counters, shown in the database panel's hint; never reset.
struct TransCounters {
    std::int32_t started = 0; // every kind
    std::int32_t reading = 0; // reading and snapshot starts
    std::int32_t writing = 0;
    std::int32_t errors = 0; // abandoned transactions
};
const TransCounters &transCounters();
int databasePicture(); // 0 idle, 1 reading, 2 writing, 3 snapshot
// Hint of the database panel: "Всего: n" and "Чтение: n", "Запись: n", "Ошибки: n".
QString databaseHintTitle(const TransCounters &c);
QStringList databaseHintLines(const TransCounters &c);
void resetTransControlForTest(); // counters and picture back to 0

// ---- Status bar message ---------------------------------------------------
// Colours are Windows values 0x00BBGGRR (255 red, 32768 green).
void ShowStatus(const QString &text, std::uint32_t color);
// "<font color=\"#RRGGBB\" > text < / font >"
QString statusHtml(const QString &text, std::uint32_t color);
QColor windowsColor(std::uint32_t color);
// Takes the status mini-HTML apart for showing: its text and colour. Text
// without the markup comes back as it is, in black.
struct StatusMessage {
    QString text;
    QColor color;
};
StatusMessage parseStatusHtml(const QString &html);

// ---- Balloon hint -------------------------------------------------------
// Title "Обязательное поле" with x = y = 0 for missing mandatory input.
void ShowBalloon(const QString &title, const QString &text, QWidget *control, int x = 0, int y = 0);

// ---- Amount in words -------------------------------------------------------
// CurrencyIndex -1 stands for AppParam.CurrencyIndex.
// 0 rouble, 1 Belarusian rouble, 2 tenge, 3 hryvnia; any other index as 0.
QString SummInWords(int currencyIndex, db::Money summ);
QString summInWords(int currencyIndex, db::Money summ); // index already resolved

// ---- Currency format -------------------------------------------------------
// The process-wide format of every currency display of the client.
struct CurrencyFormat {
    QString symbol; // after the amount, no space ("1 234,50р.")
    int decimals = 2;
    QChar decimalSeparator = QLatin1Char(',');
    QChar thousandSeparator = QLatin1Char(' ');
};
void SetCurrency(int currencyIndex);
const CurrencyFormat &currencyFormat();
void resetCurrencyFormatForTest(const QString &systemSymbol); // the state before any SetCurrency
QString formatCurrency(db::Money value);                      // with the symbol
QString formatCurrencyNumber(db::Money value);                // digits and separators only

// ---- Units and warranty lists ---------------------------------------------
// A session list of names, each carrying its record id.
struct IdName {
    int id = 0;
    QString name;
    bool operator==(const IdName &) const = default;
};
using IdNameList = QList<IdName>;
IdNameList &UnitsList();
IdNameList &WarrantyList();
bool unitsListsLoaded();
void clearUnitsLists(); // empty and not loaded (the main window's creation)
// Fills both lists from TUNITS and TWARRANTY unless loaded and not forced.
void LoadUnitsLists(bool force);

// ---- Requisites for printing ---------------------------------------------------
// Opens qryMyOrg (own organisation) and, for a partner id other than 0,
// qryParner with PPERSON_GETPERSONPARAM. False when they cannot be opened.
bool LoadRequisites(int partnerId);

// ---- Small utilities -------------------------------------------------------
// True when the action is hidden or disabled (it must then do nothing).
bool ActionBlocked(const QAction *action);
// The text in double-quote characters, as messages name a record.
inline QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}
inline QString IfText(bool flag, const QString &textIfTrue, const QString &textIfFalse)
{
    return flag ? textIfTrue : textIfFalse;
}

} // namespace velmar::client
