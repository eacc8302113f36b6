// The observer editor over 5,000 observers in 50 groups, with one observer
// in every group: building the tree (every item made and sorted), and one
// apply of a new name to that observer, which relabels its item in each group
// and sorts each group again. Both are reported; the apply runs on the user's
// Enter, so it should stay under 100 ms on one core.

#include "editors/observers/ObserverEdit.h"
#include "editors/observers/ObserverEditEdit.h"
#include "model/observers/Observer.h"
#include "model/observers/ObserverRegistry.h"
#include "bench/qt_benchmark_main.h"

#include <QApplication>
#include <QLineEdit>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr uint32_t kObservers = 5000;
constexpr uint32_t kGroups = 50;
// In every group.
constexpr uint32_t kShared = 1;

struct Scene {
    Scene()
    {
        for (uint32_t id = 1; id <= kObservers; ++id) {
            // Names in another order than the ids, so each sort moves items.
            char name[32];
            std::snprintf(name, sizeof name, "Site %05u", (id * 7919u) % kObservers);
            const CSharedPtr<Observer> observer = Observer::CreateShared(
                registry, id, name, GeodeticPosition(0.001 * id, 0.0005 * id, static_cast<double>(id % 900)));
            const std::string group = "Group " + std::to_string(id % kGroups);
            CSharedPtr<ObserverGroup> found;
            if (!registry.Groups().Lookup(group, found)) {
                registry.Groups().Add(group, CSharedPtr<ObserverGroup>(new ObserverGroup(registry)).Get());
                registry.Groups().Lookup(group, found);
            }
            found->AddObserver(id, observer.Get());
        }
        Observer* shared = nullptr;
        registry.Database().Lookup(kShared, shared);
        registry.Groups().ForEach([shared](const std::string&, ObserverGroup& group) {
            if (!group.Contains(kShared))
                group.AddObserver(kShared, shared);
        });
        EditorHooks hooks;
        hooks.observers = &registry;
        editor = std::make_unique<ObserverEdit>(std::move(hooks));
    }
    ObserverRegistry registry;
    std::unique_ptr<ObserverEdit> editor;
};

void BM_BuildTree(benchmark::State& state)
{
    ObserverEdit& editor = *SharedScene<Scene>().editor;
    for (auto _ : state)
        editor.BuildTree();
    state.SetItemsProcessed(state.iterations() * (kObservers + kGroups));
}
BENCHMARK(BM_BuildTree)->Unit(benchmark::kMillisecond);

void BM_ApplyRelabelsInEveryGroup(benchmark::State& state)
{
    ObserverEdit& editor = *SharedScene<Scene>().editor;
    editor.BuildTree();
    QTreeWidgetItem* group = editor.RootItem()->child(0);
    QTreeWidgetItem* item = nullptr;
    for (int i = 0; group && i < group->childCount() && !item; ++i)
        if (group->child(i)->data(0, ObserverEdit::kIdRole).toUInt() == kShared)
            item = group->child(i);
    if (!item) {
        state.SkipWithError("no item of the shared observer");
        return;
    }
    editor.Tree()->setCurrentItem(item);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        editor.PropertiesPage()->NameField()->setText(QStringLiteral("Site %1").arg(++round % 2 ? "A" : "Z"));
        state.ResumeTiming();
        editor.ApplyEdit();
    }
    state.SetItemsProcessed(state.iterations() * kGroups);
}
BENCHMARK(BM_ApplyRelabelsInEveryGroup)->Unit(benchmark::kMillisecond);

} // namespace

SKYVANE_QT_BENCHMARK_MAIN_THEN(SharedSceneSlot<Scene>().reset())
