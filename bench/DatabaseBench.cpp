// The database layer beside the bare client API on the same work, so the
// layer's overhead shows as a ratio: 100 000 rows fetched into memory, and
// 10 000 single-row procedure calls.
#include "bench/BenchSupport.h"
#include "bench/RawClient.h"
#include "database/Database.h"
#include "database/Query.h"
#include "database/Transaction.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>

using namespace velmar;

namespace {

// The fill block in kData spells this count out as a literal, so both must change together or the
// row-count checks of the two fetch benchmarks fail. kCalls must not exceed it, because the calls
// ask for FID 1 to kCalls.
constexpr int kRows = 100000;
constexpr int kCalls = 10000;
const char *const kFetchSql = "select FID, FNAME, FPRICE, FQTY, FDATE from TBENCH";
const char *const kCallSql = "execute procedure PBENCH_ONE(:VIN_ID)";
const char *const kRawCallSql = "execute procedure PBENCH_ONE(?)";

// The table comes first because the procedure and the fill both use it. The loop raises i before
// inserting, so FID runs from 1 to 100000: row 2 gets price 2.4690, quantity 0.002 and date
// 2020-01-03.
const QStringList kData = {
    "create table TBENCH (FID integer not null primary key, FNAME varchar(40), FPRICE numeric(15,4),"
    " FQTY numeric(15,3), FDATE date)",
    "create procedure PBENCH_ONE (VIN_ID integer)\n"
    "returns (VOUT_ID integer, VOUT_NAME varchar(40), VOUT_PRICE numeric(15,4))\nas\nbegin\n"
    "  select FID, FNAME, FPRICE from TBENCH where FID = :VIN_ID into :VOUT_ID, :VOUT_NAME, "
    ":VOUT_PRICE;\n"
    "end",
    "execute block as\ndeclare i integer = 0;\nbegin\n"
    "  while (i < 100000) do\n  begin\n    i = i + 1;\n"
    "    insert into TBENCH values (:i, 'Товар номер ' || :i, :i * 1.2345, :i * 0.001,"
    " dateadd(mod(:i, 3000) day to date '2020-01-01'));\n  end\nend",
};

// Benchmark functions receive just the State, so they reach the connections through this pointer;
// main owns the object and sets the pointer before running them.
bench::LayerAndRaw *fixture = nullptr;

void FetchRows_Layer(benchmark::State &state)
{
    db::Query q(fixture->scratch->db(), *fixture->reading);
    q.setSql(kFetchSql);
    for (auto _ : state) {
        const db::ResultSet rs = q.fetchAll();
        // A run marked with an error is also kept out of times_, so no ratio is printed from it.
        if (rs.rows.size() != std::size_t(kRows))
            state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(rs.rows.data());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void FetchRows_RawApi(benchmark::State &state)
{
    for (auto _ : state) {
        const auto rows = fixture->raw->fetchAll(kFetchSql);
        if (rows.size() != std::size_t(kRows))
            state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void ProcedureCalls_Layer(benchmark::State &state)
{
    db::Statement st(fixture->scratch->db(), *fixture->reading);
    st.setSql(kCallSql);
    for (auto _ : state) {
        // Reading all three outputs makes the layer pay for converting them, as
        // RawClient::callProcedure does on its side.
        std::int64_t checksum = 0;
        for (int i = 1; i <= kCalls; ++i) {
            st.setParam("VIN_ID", i);
            st.execute();
            checksum += st.value("VOUT_ID").toInt() + st.value("VOUT_PRICE").toMoney().units() +
                        st.value("VOUT_NAME").toString().size();
        }
        benchmark::DoNotOptimize(checksum);
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}

void ProcedureCalls_RawApi(benchmark::State &state)
{
    // For id 1 the raw checksum grows by 1 + 12345 + 13: the id, the price 1.2345 in
    // ten-thousandths and the length of the name.
    for (auto _ : state)
        benchmark::DoNotOptimize(fixture->raw->callProcedure(kRawCallSql, kCalls));
    state.SetItemsProcessed(state.iterations() * kCalls);
}

// RatioReporter finds its pairs by these exact names. Options that extend the reported name, such
// as Iterations or UseManualTime, would make the lookup miss; Unit leaves it alone, and both sides
// need the same unit for the ratio.
BENCHMARK(FetchRows_Layer)->Unit(benchmark::kMillisecond);
BENCHMARK(FetchRows_RawApi)->Unit(benchmark::kMillisecond);
BENCHMARK(ProcedureCalls_Layer)->Unit(benchmark::kMillisecond);
BENCHMARK(ProcedureCalls_RawApi)->Unit(benchmark::kMillisecond);

// Prints the usual table, then each layer/raw pair as a ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs)
            if (!r.error_occurred)
                times_[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    // Runs after the last report, when both halves of a pair are known. A pair with a half
    // filtered out or failed prints nothing; 150 ms against 100 ms prints 1.50.
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const char *work : {"FetchRows", "ProcedureCalls"}) {
            const auto layer = times_.find(std::string(work) + "_Layer");
            const auto raw = times_.find(std::string(work) + "_RawApi");
            if (layer != times_.end() && raw != times_.end() && raw->second > 0)
                std::printf("%-16s layer / raw API = %.2f\n", work, layer->second / raw->second);
        }
    }

private:
    std::map<std::string, double> times_;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    bench::LayerAndRaw f;
    fixture = &f;
    RatioReporter reporter;
    return bench::runBenchmarks(
        argc, argv, "velmar_bench_database", [&f] { f.setUp("bench", kData); }, [&f] { f.tearDown(); },
        &reporter);
}
