// The horizon-mask editor's graph: one render of a 3,600-entry mask (one
// point every tenth of a degree) into an 800 x 400 back buffer. Goal: under
// 10 ms on one core.

#include "bench/qt_benchmark_main.h"
#include "editors/masks/HorizonMaskEdit.h"
#include "model/observers/HorizonMaskCollection.h"
#include "model/observers/ObserverRegistry.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

namespace {

void BM_RenderGraph(benchmark::State& state)
{
    ObserverRegistry registry;
    HorizonMaskEntryList entries;
    for (int i = 0; i < 3600; ++i)
        entries.push_back({i / 10.0f, 10.0f + 8.0f * std::sin(i * 0.01f)});
    CSharedPtr<HorizonMask> mask(new HorizonMask(&registry, entries));
    mask->Rename("Ridge");
    registry.Masks().AddOrReplace("Ridge", mask.Get());
    HorizonMaskEdit editor(registry.Masks(), EditorHooks{});
    editor.Graph()->resize(800, 400);
    if (editor.Entries().size() != entries.size()) {
        state.SkipWithError("the mask was not loaded");
        return;
    }
    for (auto _ : state)
        editor.Graph()->Render();
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(entries.size()));
}
BENCHMARK(BM_RenderGraph)->Unit(benchmark::kMillisecond);

} // namespace

SKYVANE_QT_BENCHMARK_MAIN()
