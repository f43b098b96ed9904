// A list of 200 000 rows: read into the list model beside the bare client API
// reading the same rows (the pair interleaved, medians of seven, the ratio as
// a counter), then opened in the grid and paged through from top to bottom,
// each page rendered.
#include "bench/BenchSupport.h"
#include "database/Query.h"
#include "database/Transaction.h"
#include "widgets/DataGrid.h"
#include "widgets/ListModel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

using namespace velmar;
using widgets::FieldType;

namespace {

// Goes into the fill script through arg(), so the table size, the load checks and the scroll's end
// all follow this one constant.
constexpr int kRows = 200000;
// Odd, so that the median is a measured value with as many rounds below it as above.
constexpr int kRounds = 7;
const char *const kSql = "select FID, FNAME, FPRICE, FQTY, FDATE from TGRID order by FID";

// %1 becomes kRows. Row 98 is named with number 98 and package 1, since mod(98, 97) is 1, so the
// names vary in more than the running number.
const QStringList kData = {
    "create table TGRID (FID integer not null primary key, FNAME varchar(60), FPRICE numeric(18,4),"
    " FQTY numeric(15,3), FDATE date)",
    QStringLiteral("execute block as\ndeclare i integer = 0;\nbegin\n"
                   "  while (i < %1) do\n  begin\n    i = i + 1;\n"
                   "    insert into TGRID values (:i, 'Товар номер ' || :i || ' упаковка ' || mod(:i, 97),"
                   " :i * 1.2345, :i * 0.001, dateadd(mod(:i, 3000) day to date '2020-01-01'));\n"
                   "  end\nend")
        .arg(kRows),
};

bench::LayerAndRaw *fixture = nullptr;

// Keeps the names and the order of the columns in kSql; change the two together.
std::vector<widgets::FieldDef> fields()
{
    return {
        {"FID", FieldType::Integer, {}}, {"FNAME", FieldType::Text, {}}, {"FPRICE", FieldType::Money, {}},
        {"FQTY", FieldType::Double, {}}, {"FDATE", FieldType::Date, {}},
    };
}

// The steady clock does not jump when the system time is set. The result of work is dropped, so
// callers hand values out through captured variables.
template <typename F> double millisecondsOf(F &&work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Takes a copy, so sorting leaves the caller's order alone. The vector must not be empty; for
// seven values it returns index 3, the fourth smallest.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The model's load beside the raw API's fetch of the same rows. Each side
// starts from empty memory and leaves freeing its rows outside the clock.
void ListModelLoad_VsRawApi(benchmark::State &state)
{
    widgets::TListModel model;
    model.setFields(fields());
    db::Query q(fixture->scratch->db(), *fixture->reading);
    q.setSql(kSql);
    auto layer = [&] {
        // The previous round's rows are dropped before the clock starts, so load() is not charged
        // for freeing them.
        model.clear();
        const double ms = millisecondsOf([&] { model.load(q); });
        if (model.rowCount() != kRows)
            state.SkipWithError("the model holds the wrong number of rows");
        return ms;
    };
    auto raw = [&] {
        // Declared outside the timed lambda, so the rows are freed on return, after ms has been
        // taken.
        std::vector<bench::RawRow> rows;
        const double ms = millisecondsOf([&] { rows = fixture->raw->fetchAll(kSql); });
        if (rows.size() != std::size_t(kRows))
            state.SkipWithError("the raw API read the wrong number of rows");
        return ms;
    };
    for (auto _ : state) {
        layer(); // warm-up: statement caches, server pages
        raw();
        std::vector<double> layerMs, rawMs;
        for (int round = 0; round < kRounds; ++round) {
            // Even rounds run the layer first, odd rounds the raw API, so that neither side keeps
            // the benefit of following the other or takes all of a slow drift of the machine.
            if (round % 2 == 0) {
                layerMs.push_back(layer());
                rawMs.push_back(raw());
            } else {
                rawMs.push_back(raw());
                layerMs.push_back(layer());
            }
        }
        const double l = median(layerMs), r = median(rawMs);
        // Manual time is given in seconds and holds the layer's median alone. With 420 ms against
        // 300 ms the iteration counts as 0.42 s and the ratio is 1.4.
        state.SetIterationTime(l / 1000.0);
        state.counters["model_ms"] = l;
        state.counters["raw_ms"] = r;
        state.counters["ratio"] = l / r;
    }
    // Counts one load per iteration, matching the reported median, although each side reads the
    // rows eight times with the warm-up.
    state.SetItemsProcessed(state.iterations() * kRows);
}

// Opens the list in a grid (800 x 600, offscreen) and pages down to the last
// row, rendering every page.
void GridScroll(benchmark::State &state)
{
    // Loaded once, before any clock starts, so the timings cover the grid and not the database.
    // Declared ahead of the grid, the model is also destroyed after it.
    widgets::TListModel model;
    model.setFields(fields());
    db::Query q(fixture->scratch->db(), *fixture->reading);
    q.setSql(kSql);
    model.load(q);

    widgets::TDataGrid grid;
    grid.setColumns({
        {.field = "FID", .title = "КОД", .alignment = Qt::AlignCenter},
        {.field = "FNAME", .title = "НАИМЕНОВАНИЕ", .width = 300, .tooltips = true},
        {.field = "FPRICE",
         .title = "ЦЕНА",
         .alignment = Qt::AlignRight | Qt::AlignVCenter,
         .format = "#,##0.00",
         .footerFormat = "#,##0.00"},
        {.field = "FQTY",
         .title = "ОСТАТОК",
         .alignment = Qt::AlignRight | Qt::AlignVCenter,
         .format = "#,##0.###"},
        {.field = "FDATE", .title = "ДАТА"},
    });
    grid.resize(800, 600);
    grid.show();
    // Handles the pending show and layout events now, so they do not fall into the first open
    // time.
    QApplication::processEvents();

    for (auto _ : state) {
        int pages = 0;
        const double openMs = millisecondsOf([&] {
            // Detaching first makes the next call attach the model anew, even when an earlier
            // iteration left it in place. grab() paints synchronously, so the first page is drawn
            // within the measured time.
            grid.setModel(nullptr);
            grid.setModel(&model);
            benchmark::DoNotOptimize(grid.grab());
        });
        const double scrollMs = millisecondsOf([&] {
            QTableView *view = grid.view();
            while (grid.currentRow() < kRows - 1) {
                // sendEvent delivers at once and does not take ownership, so the event can live on
                // the stack, and the row has moved before the page is drawn.
                QKeyEvent key(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
                QApplication::sendEvent(view, &key);
                benchmark::DoNotOptimize(grid.grab());
                // Ends the loop if the current row stops advancing; even one row per key press
                // would need fewer than kRows pages.
                if (++pages > kRows) {
                    state.SkipWithError("paging down does not reach the last row");
                    break;
                }
            }
        });
        state.SetIterationTime((openMs + scrollMs) / 1000.0);
        state.counters["open_ms"] = openMs;
        state.counters["pages"] = pages;
        // Leaves the opening out; max() avoids dividing by zero when no page was turned.
        state.counters["ms_per_page"] = scrollMs / std::max(pages, 1);
    }
}

// Both functions report through SetIterationTime, which needs UseManualTime. One iteration is
// enough, as each already repeats its loads or walks the whole list.
BENCHMARK(ListModelLoad_VsRawApi)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(GridScroll)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Must happen before QApplication is constructed, because the platform plugin is chosen there.
    // A value set by the user wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::LayerAndRaw f;
    fixture = &f;
    return bench::runBenchmarks(
        argc, argv, "velmar_bench_grid", [&f] { f.setUp("grid", kData); }, [&f] { f.tearDown(); });
}
