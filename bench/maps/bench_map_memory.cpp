// The memory N world maps of one projection take, placed as a document's
// views are: cylindrical maps in child windows of a 1600 x 1000 workspace,
// three quarters of it each (or the whole of it: large frames), cascaded by
// 26 pixels and starting over at the corner, every worker drawing until each
// map shows its frame or has given it up at the views' picture bound. Reports
// the process's resident memory after them and its peak, and what the views'
// pictures and the shared backgrounds hold. The peak is the process's: run
// one case per process for its own figure, e.g.
//   build/bench/maps/bench_map_memory --benchmark_filter='/400/0'

#include "map_bench_support.h"
#include "views/framework/picture/PictureBudget.h"
#include "views/graphics/MapBackgroundCache.h"
#include "views/graphics/WorldMaps.h"
#include "views/graphics/maps/cylindrical/CylindricalProjection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

class MemoryBenchMap final : public WorldMapView<map_projection::kCylindrical> {
public:
    QString GetViewClassName() const override { return QStringLiteral("MemoryBenchMap"); }
};

// A line of /proc/self/status in megabytes (VmRSS, VmHWM).
double StatusMegabytes(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key + ":", 0) == 0)
            return std::stod(line.substr(key.size() + 1)) / 1024.0;
    return 0;
}

bool Settled(const std::vector<MemoryBenchMap*>& maps)
{
    for (MemoryBenchMap* map : maps)
        if (!map->CurrentFrame() || map->HandOver().Worker().Recalculating() || map->HandOver().Worker().RecalcEvent().IsSet())
            return false;
    return true;
}

void BM_MapViewsMemory(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const QSize area(1600, 1000);
    const QSize size = state.range(1) != 0 ? area : area * 3 / 4;
    constexpr int kStep = 26;
    for (auto _ : state) {
        auto workspace = std::make_unique<QMdiArea>();
        workspace->setAttribute(Qt::WA_DontShowOnScreen);
        workspace->resize(area);
        workspace->show();
        std::vector<MemoryBenchMap*> maps;
        QPoint at(0, 0);
        for (int i = 0; i < count; ++i) {
            auto* map = new MemoryBenchMap();
            QMdiSubWindow* frame = workspace->addSubWindow(map);
            frame->setGeometry(QRect(at, size));
            frame->show();
            map->StartWorkerThread();
            maps.push_back(map);
            at += QPoint(kStep, kStep);
            if (at.x() + size.width() > area.width() || at.y() + size.height() > area.height())
                at = QPoint(0, 0);
            // One turn of the event loop per view, as a document opens.
            QCoreApplication::processEvents();
        }
        QElapsedTimer waited;
        waited.start();
        while (!Settled(maps) && waited.elapsed() < 600000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        int withPicture = 0;
        for (MemoryBenchMap* map : maps)
            withPicture += map->CurrentFrame() && !map->CurrentFrame()->image.isNull() ? 1 : 0;
        state.counters["RSS MB"] = StatusMegabytes("VmRSS");
        state.counters["peak MB"] = StatusMegabytes("VmHWM");
        state.counters["pictures MB"] = double(PictureBudget::Instance().Total()) / (1 << 20);
        state.counters["backgrounds MB"] = double(MapBackgroundCache::Shared().Bytes()) / (1 << 20);
        state.counters["maps drawn"] = withPicture;
        workspace.reset();
    }
    state.SetLabel(state.range(1) != 0 ? "large frames" : "default frames");
}

BENCHMARK(BM_MapViewsMemory)
    ->ArgsProduct({{1, 100, 400}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return mapbench::RunMapBenchmarks(argc, argv);
}
