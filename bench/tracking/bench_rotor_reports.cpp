// 100,000 position reports through the tracking host to a recording sink, in
// pairs of equal reports (a polled rotor mostly repeats itself; the second of
// a pair is neither posted nor logged), and with every report changing (each
// one posted and logged). Goal: above
// 1,000,000 reports per second on one core for the pairs.

#include "tracking/RotorHost.h"
#include "tracking/RotorPluginFactory.h"
#include "tracking/TrackingSink.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

class KeepingSink final : public TrackingSink {
public:
    void Report(MessageSeverity, const std::string&) override {}
    void PostAntennaText(const std::string& text) override { last = text; ++posts; }
    void LogReportedPosition(const ReportedPositionLine& line) override { lastLine = line; }
    void CancelTrackingOff() override {}
    void SetRecalculation() override {}

    std::string last;
    ReportedPositionLine lastLine;
    long posts = 0;
};

class NoFactory final : public RotorPluginFactory {
public:
    HRESULT ClsidFromProgId(std::string_view, CLSID&) override { return REGDB_E_CLASSNOTREG; }
    HRESULT ProgIdFromClsid(const CLSID&, std::string&) override { return REGDB_E_CLASSNOTREG; }
    HRESULT Create(const CLSID&, IRotorControl**, std::string&) override { return REGDB_E_CLASSNOTREG; }
};

// range(0): how many reports in a row carry the same values (1: every one changes).
void BM_PositionReports(benchmark::State& state)
{
    const int repeat = static_cast<int>(state.range(0));
    KeepingSink sink;
    NoFactory factory;
    RotorHost host(sink, factory);
    TrackingSettings committed;
    committed.logToFile = 1;
    host.SetReportLogging(committed);
    constexpr int kReports = 100000;
    for (auto _ : state) {
        for (int i = 0; i < kReports; ++i)
            host.RecordReportedPosition(100 + (i / repeat) % 360 * 0.1, 45, 0.25, -0.5);
    }
    benchmark::DoNotOptimize(sink.posts);
    state.SetItemsProcessed(state.iterations() * kReports);
}
BENCHMARK(BM_PositionReports)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
