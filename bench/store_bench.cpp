// Record layer benchmarks: bulk inserts inside one transaction, and loading a
// record by key from a file of a million transactions.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

#include "store/db.h"
#include "store/record.h"

namespace {

using namespace tallyvane::store;

// Any file left at the temp path is removed first because copy_file with default options fails on
// an existing target. Each caller therefore starts from the template's contents.
std::filesystem::path FreshCopy(const std::string& name) {
  const auto path = std::filesystem::temp_directory_path() / name;
  std::filesystem::remove(path);
  std::filesystem::copy_file(TALLYVANE_BENCH_TEMPLATE, path);
  return path;
}

// Every column is derived from i. For i = 100001: Account = 1 + 100001 % 3 = 3, Amount = -(100001
// % 100000) = -1, PayAccount = 100001 % 500 = 1.
void FillTransaction(Record& r, int i) {
  r.setInt("Account", 1 + i % 3);
  r.setInt64("Amount", -(i % 100000));
  r.setInt("PayAccount", i % 500);
  r.setInt("ReferencedAccount", 0);
  r.setInt("ReferencedID", 0);
  r.setText("Description", "");
  r.setText("Note", "Groceries for the week");
  r.setInt("Category", 20);
  r.setText("TransactionDate", "2020-05-17");
  r.setText("TransactionNumber", "");
  r.setInt("TaxDeductible", 2);
  r.setText("Cleared", "0");
  r.setText("Deleted", "0");
  r.setText("Void", "0");
  r.setInt("TransactionType", 4);
  r.setText("Reconciled", "0");
  r.setText("SplitTransaction", "0");
}

// 100 000 inserts through NewRecord/release in one transaction (target: < 2 s).
void BM_Insert100kRecordsInOneTransaction(benchmark::State& state) {
  for (auto _ : state) {
    // The copy and the open are paused out, so only the inserts and the commit are timed.
    state.PauseTiming();
    const auto path = FreshCopy("tallyvane-bench-insert.vdb");
    Db db;
    if (!db.open(path.string())) state.SkipWithError("open failed");
    state.ResumeTiming();
    {
      // All 100 000 inserts share this one write transaction, which is committed once after the
      // loop.
      WriteGuard guard(db);
      Table transactions(db, "Transactions");
      for (int i = 0; i < 100000; ++i) {
        Record r;
        NewRecord(transactions, r);
        FillTransaction(r, i);
      }
      if (!guard.commit()) state.SkipWithError("commit failed");
    }
  }
}
// Three fixed iterations, each on a fresh copy of the template.
BENCHMARK(BM_Insert100kRecordsInOneTransaction)->Unit(benchmark::kMillisecond)->Iterations(3);

// LoadRecord by key on a 1 000 000-row table (target: < 50 µs).
void BM_LoadByKeyOnMillionRows(benchmark::State& state) {
  const auto path = std::filesystem::temp_directory_path() / "tallyvane-bench-1m.vdb";
  // The million-row file is built only when it is missing and is reused by later runs. FreshCopy's
  // return value is discarded because it names the same path.
  if (!std::filesystem::exists(path)) {
    FreshCopy("tallyvane-bench-1m.vdb");
    Db db;
    // The recursive CTE counts i from 1 to 1000000, and i becomes the key column. The date moves
    // one day every 100 rows: i = 250 gives '+2 days', which is 2000-01-03.
    if (!db.open(path.string()) ||
        !db.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000) "
                 "INSERT INTO Transactions SELECT i, 1 + i % 3, -(i % 100000), i % 500, 0, 0, '', 'Note ' || i, 20, "
                 "date('2000-01-01', '+' || (i / 100) || ' days'), '', 2, '', 0, 0, 0, 4, 0, 0 FROM n")) {
      state.SkipWithError("could not build the million-row file");
      return;
    }
  }
  Db db;
  if (!db.open(path.string())) {
    state.SkipWithError("open failed");
    return;
  }
  Table transactions(db, "Transactions");
  // The fixed seed repeats the same key sequence on every run. The 1..1000000 range matches the
  // generated keys.
  std::mt19937 random(42);
  std::uniform_int_distribution<int> key(1, 1000000);
  Record r;
  for (auto _ : state) {
    // The key is passed as text. DoNotOptimize keeps the lookup from being dropped as unused.
    const bool found = LoadRecord(transactions, r, std::to_string(key(random)));
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_LoadByKeyOnMillionRows)->Unit(benchmark::kMicrosecond);

}  // namespace

// Supplies main, which runs both registered benchmarks.
BENCHMARK_MAIN();
