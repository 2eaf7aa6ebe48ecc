// Local storage: 10,000 setItem calls, as a script might make in one frame,
// against the same rows written through raw sqlite3 calls in the same run.
//
// setItem is one statement in its own transaction (scripts may stop at any
// point, and the store has no call to begin or end a batch), so the fair
// raw figure is the same: one autocommitted REPLACE per item, on a database
// with the same settings (write-ahead log, normal sync). Printed beside it:
// the same rows in one explicit transaction (what a batch would buy) and in
// SQLite's default rollback journal with full sync (what the write-ahead log
// saves). Databases go to a fresh folder below the working directory (or
// $LARK_BENCH_TMP), on the disk a game would use rather than in memory.
//
// After the benchmarks the program prints the medians and the ratio of
// setItem to the raw autocommitted inserts.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "lark/network/storage/LocalStorage.h"

namespace {

constexpr int kItems = 10000;

std::string& folder() {
    static std::string path;
    return path;
}

std::string freshDatabase(const char* name) {
    const std::string path = folder() + "/" + name;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::remove((path + suffix).c_str());
    return path;
}

std::string keyOf(int i) {
    return "settings.level." + std::to_string(i);
}
const std::string kValue = "{\"stars\":3,\"best\":12345,\"unlocked\":true}";

// Median seconds of one pass, per benchmark.
std::map<std::string, double>& medians() {
    static std::map<std::string, double> values;
    return values;
}

template <class Pass>
void measure(benchmark::State& state, const char* name, Pass pass) {
    std::vector<double> seconds;
    for (auto _ : state) {
        state.PauseTiming();
        auto prepared = pass.prepare();
        state.ResumeTiming();
        const auto started = std::chrono::steady_clock::now();
        pass.run(prepared);
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        state.PauseTiming();
        pass.finish(prepared);
        state.ResumeTiming();
    }
    std::sort(seconds.begin(), seconds.end());
    medians()[name] = seconds[seconds.size() / 2];
    state.counters["items_per_s"] =
        benchmark::Counter(double(kItems) * state.iterations(), benchmark::Counter::kIsRate);
}

struct LocalStoragePass {
    int prepare() {
        localStorageInit(freshDatabase("jsb.sqlite"));
        return 0;
    }
    void run(int) {
        for (int i = 0; i < kItems; ++i) localStorageSetItem(keyOf(i), kValue);
    }
    void finish(int) { localStorageFree(); }
};

struct RawPass {
    bool writeAheadLog;
    bool oneTransaction;

    struct Open {
        sqlite3* database = nullptr;
        sqlite3_stmt* replace = nullptr;
    };

    Open prepare() {
        Open open;
        sqlite3_open(freshDatabase("raw.sqlite").c_str(), &open.database);
        if (writeAheadLog) {
            sqlite3_exec(open.database, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr,
                         nullptr, nullptr);
        }
        sqlite3_exec(open.database, "CREATE TABLE IF NOT EXISTS data(key TEXT PRIMARY KEY,value TEXT);",
                     nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(open.database, "REPLACE INTO data (key, value) VALUES (?,?);", -1, &open.replace,
                           nullptr);
        return open;
    }
    void run(Open& open) {
        if (oneTransaction) sqlite3_exec(open.database, "BEGIN;", nullptr, nullptr, nullptr);
        for (int i = 0; i < kItems; ++i) {
            const std::string key = keyOf(i);
            sqlite3_bind_text(open.replace, 1, key.data(), int(key.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(open.replace, 2, kValue.data(), int(kValue.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(open.replace) != SQLITE_DONE) std::abort();
            sqlite3_reset(open.replace);
        }
        if (oneTransaction) sqlite3_exec(open.database, "COMMIT;", nullptr, nullptr, nullptr);
    }
    void finish(Open& open) {
        sqlite3_finalize(open.replace);
        sqlite3_close(open.database);
    }
};

void BM_LocalStorageSetItem(benchmark::State& state) {
    measure(state, "setItem", LocalStoragePass());
}
BENCHMARK(BM_LocalStorageSetItem)->Unit(benchmark::kMillisecond)->Iterations(9);

void BM_RawInsertAutocommit(benchmark::State& state) {
    measure(state, "raw", RawPass{true, false});
}
BENCHMARK(BM_RawInsertAutocommit)->Unit(benchmark::kMillisecond)->Iterations(9);

void BM_RawInsertOneTransaction(benchmark::State& state) {
    measure(state, "raw, one transaction", RawPass{true, true});
}
BENCHMARK(BM_RawInsertOneTransaction)->Unit(benchmark::kMillisecond)->Iterations(9);

void BM_RawInsertRollbackJournal(benchmark::State& state) {
    measure(state, "raw, rollback journal", RawPass{false, false});
}
BENCHMARK(BM_RawInsertRollbackJournal)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    const char* base = std::getenv("LARK_BENCH_TMP");
    std::string pattern = std::string(base != nullptr ? base : ".") + "/lark-storage-bench-XXXXXX";
    if (::mkdtemp(&pattern[0]) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    folder() = pattern;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\n%d items, median of one pass:\n", kItems);
    for (const auto& entry : medians())
        std::printf("  %-24s %9.2f ms\n", entry.first.c_str(), entry.second * 1e3);
    const auto setItem = medians().find("setItem");
    const auto raw = medians().find("raw");
    if (setItem != medians().end() && raw != medians().end()) {
        std::printf("  setItem / raw autocommitted inserts: %.2fx\n", setItem->second / raw->second);
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder(), ignored);
    return 0;
}
