// One planned move (candidates, choice, deadband) for a rotor with the
// default 0-360/0-90 travel, an overlap rotor (0-450) and a flip rotor
// (0-360/0-180), following a pass through north. Report only: one move is
// a dozen or two candidates and should take well under a microsecond.

#include "tracking/MovePlanner.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

void BM_PlanMove(benchmark::State& state)
{
    TrackingSettings settings;
    settings.azimuthMaximumDegrees = static_cast<double>(state.range(0));
    settings.elevationMaximumDegrees = static_cast<double>(state.range(1));
    PassSummary pass;
    pass.valid = true;
    pass.clockwise = true;
    pass.aosAzimuth = 300;
    pass.losAzimuth = 60;
    PlannerPositions positions{310, 20, 310, 20};
    std::vector<MoveCharacterization> scratch;
    scratch.reserve(64);
    double azimuth = 300;
    for (auto _ : state) {
        azimuth = azimuth >= 420 ? 300 : azimuth + 0.25;
        PlannedMove move = PlanMove(settings, positions, pass, azimuth, 30, "TRACK", scratch);
        benchmark::DoNotOptimize(move);
    }
}
BENCHMARK(BM_PlanMove)->Args({360, 90})->Args({450, 90})->Args({360, 180});

} // namespace

BENCHMARK_MAIN();
