// Reading a 1 MB alerts product (about 1,800 messages, a fifth of them of
// ticked codes within the last day) through the reporting rule: the first
// product reports, the next one only checks the keys.

#include "views/spaceweather/SpaceWeatherProducts.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string Product()
{
    std::string text = "[";
    for (int i = 0; text.size() < 1024 * 1024; ++i) {
        const char* code = i % 5 == 0 ? "ALTK04" : "SUMX01";
        if (i > 0)
            text += ",";
        text += "{\"product_id\":\"K04A\",\"issue_datetime\":\"2024-05-10 16:54:00.000\",\"message\":\"Space Weather "
                "Message Code: " +
                std::string(code) + "\\r\\nSerial Number: " + std::to_string(i) +
                "\\r\\nIssue Time: 2024 May 10 1654 UTC\\r\\n\\r\\nALERT: Geomagnetic K-index of 4\\r\\nValid From: "
                "2024 May 10 1700 UTC\\r\\nValid To: 2024 May 11 0300 UTC\\r\\nNOAA Space Weather Scale descriptions "
                "can be found at\\r\\nwww.swpc.noaa.gov/noaa-scales-explanation\"}";
    }
    return text + "]";
}

void BM_AlertsProduct(benchmark::State& state)
{
    const std::string product = Product();
    const auto ticked = [](const std::string& code) { return code == "ALTK04"; };
    for (auto _ : state) {
        spaceweather::AlertTracker tracker;
        benchmark::DoNotOptimize(tracker.Process(product, 1715364000, ticked));
        benchmark::DoNotOptimize(tracker.Process(product, 1715364000, ticked));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2 * static_cast<int64_t>(product.size()));
}
BENCHMARK(BM_AlertsProduct)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
