// Remote overlay commands on a map whose symbol table holds a million
// entries while the view's worker draws it over and over: how long one ADD
// takes to be answered. Goal: well under 50 ms (it never waits for a frame).

#include "views/graphics/MapOverlays.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>

namespace {

constexpr std::size_t kEntries = 1000000;

void BM_AddWhileDrawingAMillionSymbols(benchmark::State& state)
{
    MapOverlays overlays;
    for (std::size_t i = 0; i + 1 < kEntries; ++i)
        overlays.Execute("ADD|SYMBOL|S" + std::to_string(i) + "|x|1|10|FF0000||" + std::to_string(i % 360 - 180) +
                         "|10");
    std::atomic<bool> stop{false}, drawing{false};
    std::atomic<long> passes{0};
    // The worker: one pass after another, some work per entry as a frame has.
    std::thread worker([&] {
        double sink = 0;
        while (!stop) {
            overlays.Symbols().ForEach([&](const std::string&, const SymbolExtra& s) {
                drawing = true;
                sink += std::sin(s.longitude) * std::cos(s.latitude);
            });
            ++passes;
        }
        benchmark::DoNotOptimize(sink);
    });
    while (!drawing)
        std::this_thread::yield();
    long n = 0;
    for (auto _ : state) {
        const auto outcome = overlays.Execute("ADD|SYMBOL|moving|x|1|10|00FF00||" + std::to_string(n++ % 360 - 180) +
                                              "|0");
        benchmark::DoNotOptimize(outcome);
    }
    stop = true;
    worker.join();
    state.counters["passes"] = static_cast<double>(passes.load());
}

BENCHMARK(BM_AddWhileDrawingAMillionSymbols)->Iterations(20)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
