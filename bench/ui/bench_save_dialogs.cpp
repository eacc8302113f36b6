// Opening the image save dialog: construction with every writer type, the
// extra controls, showing, and the first turn of the event loop with it
// shown (then cancelled). Goal: under 100 ms.

#include "bench/qt_benchmark_main.h"
#include "model/core/ProfileStore.h"
#include "ui/SaveDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

void BM_OpenImageDialog(benchmark::State& state)
{
    MemoryProfileStore profile;
    size_t types = 0;
    for (auto _ : state) {
        SaveImageGLDlg dialog(profile);
        types = dialog.Types().size();
        QTimer::singleShot(0, [&dialog] { dialog.GetFileDialog()->reject(); });
        benchmark::DoNotOptimize(dialog.Show(nullptr));
    }
    state.counters["types"] = static_cast<double>(types);
}
BENCHMARK(BM_OpenImageDialog)->Unit(benchmark::kMillisecond);

} // namespace

SKYVANE_QT_BENCHMARK_MAIN()
