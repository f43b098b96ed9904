// The document journal of a busy shop's year, opened in the client's journal
// window as the administrator (who sees every user's documents): the time
// until the first screen is drawn, until the last row is in the list (the
// rest comes in steps while the window answers; the longest step says how long
// it may not), a re-read (what an activation does), paging through the whole
// list, and the process's peak memory while the journal is open.
//
// The documents come from `velmar-storedb seed bench` (sales, returns,
// write-offs, revaluations and restocks spread over the year before today).
// VELMAR_BENCH_JOURNAL_DOCUMENTS sets how many (3000 by default, so a run on
// a shared machine stays short; the year of a busy shop is 100000), and
// VELMAR_BENCH_JOURNAL_GOODS the catalogue (2000). The seeded database is kept
// in the server root per size and only read.
#include "bench/BenchSupport.h"
#include "client/core/ClientSession.h"
#include "client/core/FunctionSet.h"
#include "client/core/Pictures.h"
#include "client/core/Session.h"
#include "client/journal/Journal.h"
#include "database/Query.h"
#include "store/tool/Seeds.h"
#include "widgets/DataGrid.h"
#include "widgets/Dialogs.h"
#include "widgets/ListModel.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>

using namespace velmar;
using bench::envCount;

namespace {

constexpr int kDefaultDocuments = 3000;
constexpr int kDefaultGoods = 2000;

void say(const QString &line)
{
    std::fprintf(stderr, "velmar_bench_journal: %s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

// Kilobytes of a line of /proc/self/status ("VmHWM", "VmRSS").
double statusMegabytes(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// From here on the peak counts from what the process holds now (Linux 4.0+).
void resetPeakMemory()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

template <typename F> double millisecondsOf(F &&work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Nothing to show on a screen: the status text is kept, a lost connection
// ends the run.
class BenchFrame : public client::SessionFrame {
public:
    QString statusText() const override { return status_; }
    void setStatusText(const QString &html) override { status_ = html; }
    void setDatabasePicture(int) override {}
    void setDatabaseHint(const QString &, const QStringList &) override {}
    void lockSession() override { throw std::runtime_error("the connection was lost"); }
    QWidget *mainWindow() override { return nullptr; }

private:
    QString status_;
};

struct Fixture {
    fbserver::ServerInfo server;
    int documents = 0;
    int goods = 0;
    QString cachePath;
    std::unique_ptr<widgets::ScopedDialogs> dialogs;
    std::unique_ptr<client::ClientSession> session;
    BenchFrame frame;
    QStringList faults;

    void setUp()
    {
        const auto found = fbserver::testServer();
        if (!found)
            throw std::runtime_error("no private server: set VELMAR_TEST_SERVER_ROOT to a running one");
        server = *found;
        documents = envCount("VELMAR_BENCH_JOURNAL_DOCUMENTS", kDefaultDocuments);
        goods = envCount("VELMAR_BENCH_JOURNAL_GOODS", kDefaultGoods);
        const QDir root(server.root);
        root.mkpath(QStringLiteral("benchdata"));
        cachePath = root.filePath(QStringLiteral("benchdata/journal_g%1_d%2.fdb").arg(goods).arg(documents));
        bench::ensureSeededStore(server, cachePath, goods, documents, say);

        // Any dialog would wait for a person: faults are collected and fail the benchmark.
        dialogs = std::make_unique<widgets::ScopedDialogs>(std::make_unique<widgets::ScriptedDialogs>(
            [this](const QString &m) { faults << m; }));
        client::initClientResources();
        session = std::make_unique<client::ClientSession>();
        session->setFrame(&frame);
        db::Database &db = session->database();
        db.setDatabaseName(server.databaseName(cachePath));
        db.setParams({QStringLiteral("user_name=") + QString::fromLatin1(storedb::kDemoAdminLogin),
                      QStringLiteral("password=") + QString::fromLatin1(storedb::kDemoAdminPassword),
                      QStringLiteral("lc_ctype=WIN1251"), QStringLiteral("sql_role_name=RUSER")});
        db.connect();
        client::TDBParam &p = session->DBParam;
        p.UserLogin = QString::fromLatin1(storedb::kDemoAdminLogin);
        client::gateRead([&] {
            db::Query &q = session->qryReading();
            q.close();
            q.setSql(QStringLiteral("SELECT FID, FCASHDESK FROM TUSERS WHERE FLOGIN = :L"));
            q.setParam(QStringLiteral("L"), p.UserLogin);
            const db::ResultSet rs = q.fetchAll();
            if (rs.rows.empty())
                throw std::runtime_error("the bench shop has no administrator");
            p.UserID = rs.rows[0][0].toInt();
            p.CashdeskID = rs.rows[0][1].isNull() ? 0 : rs.rows[0][1].toInt();
        });
        p.ViewOtherUser = true;
        p.PayNoncash = true;
        p.GiveNonCash = true;
    }

    // The days before today and today, every user, nothing filtered (0: today
    // alone, as the journal command opens it; 366: the whole year).
    static client::TJournalParam period(int daysBack)
    {
        client::TJournalParam p;
        p.EndDate = QDate::currentDate();
        p.StartDate = p.EndDate.addDays(-daysBack);
        return p;
    }

    void tearDown()
    {
        if (session) {
            session->trReading().rollback();
            session->database().disconnect();
        }
        session.reset();
        dialogs.reset();
    }
};

Fixture *fixture = nullptr;

std::unique_ptr<client::TfrmJournal> newJournal()
{
    auto w = std::make_unique<client::TfrmJournal>(*fixture->session);
    w->resize(1200, 800);
    return w;
}

bool failed(benchmark::State &state)
{
    if (fixture->faults.isEmpty())
        return false;
    state.SkipWithError(fixture->faults.join(QStringLiteral("; ")).toStdString().c_str());
    return true;
}

// The event loop turns, as it does for a user, until the last row is in the
// list; the longest turn is the longest the window does not answer.
double untilAllRows(client::TfrmJournal &w)
{
    double slowest = 0;
    while (w.journalLoading() && fixture->faults.isEmpty())
        slowest = std::max(slowest, millisecondsOf([] { QApplication::processEvents(); }));
    return slowest;
}

// From the command to a drawn window with its first rows, then on to the last
// row in the list. The peak is the whole process's while it opens.
// The argument is the period: days before today.
void JournalOpen(benchmark::State &state)
{
    const int daysBack = int(state.range(0));
    for (auto _ : state) {
        resetPeakMemory();
        const double before = statusMegabytes("VmRSS");
        std::unique_ptr<client::TfrmJournal> w;
        double firstScreenMs = 0;
        double slowestStepMs = 0;
        const double allRowsMs = millisecondsOf([&] {
            firstScreenMs = millisecondsOf([&] {
                w = newJournal();
                w->SetJournalParam(Fixture::period(daysBack));
                w->show();
                benchmark::DoNotOptimize(w->grab());
            });
            slowestStepMs = untilAllRows(*w);
        });
        if (failed(state))
            return;
        state.SetIterationTime(firstScreenMs / 1000.0);
        state.counters["rows"] = w->cdsJournal->rowCount();
        state.counters["all_rows_ms"] = allRowsMs;
        state.counters["first_screen_ms"] = firstScreenMs;
        state.counters["slowest_step_ms"] = slowestStepMs;
        state.counters["reread_ms"] = millisecondsOf([&] { w->LoadJournal(); });
        state.counters["reread_all_ms"] = state.counters["reread_ms"] + millisecondsOf([&] { untilAllRows(*w); });
        if (failed(state))
            return;
        state.counters["peak_MB"] = statusMegabytes("VmHWM");
        state.counters["open_MB"] = statusMegabytes("VmRSS") - before;
        w.reset();
        QApplication::processEvents();
    }
}

// Pages down from the first row to the last, each page drawn; the slowest
// page says whether scrolling ever stalls.
void JournalScroll(benchmark::State &state)
{
    auto w = newJournal();
    w->SetJournalParam(Fixture::period(366));
    w->LoadRestOfJournal();
    w->show();
    QApplication::processEvents();
    const int rows = w->cdsJournal->rowCount();
    if (failed(state) || rows == 0) {
        state.SkipWithError("the journal is empty");
        return;
    }
    for (auto _ : state) {
        w->grdJournal->setCurrentRow(0);
        int pages = 0;
        double slowest = 0;
        const double ms = millisecondsOf([&] {
            QTableView *view = w->grdJournal->view();
            while (w->grdJournal->currentRow() < rows - 1 && pages <= rows) {
                slowest = std::max(slowest, millisecondsOf([&] {
                    QKeyEvent key(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
                    QApplication::sendEvent(view, &key);
                    benchmark::DoNotOptimize(w->grab());
                }));
                ++pages;
            }
        });
        state.SetIterationTime(ms / 1000.0);
        state.counters["pages"] = pages;
        state.counters["ms_per_page"] = ms / std::max(pages, 1);
        state.counters["slowest_page_ms"] = slowest;
    }
}

BENCHMARK(JournalOpen)->ArgName("days")->Arg(0)->Arg(366)->UseManualTime()->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(JournalScroll)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Fixture f;
    fixture = &f;
    return bench::runBenchmarks(
        argc, argv, "velmar_bench_journal", [&f] { f.setUp(); }, [&f] { f.tearDown(); });
}
