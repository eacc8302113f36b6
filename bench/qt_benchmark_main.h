#pragma once
// The main of a benchmark program that needs a QApplication: Qt on the
// offscreen platform unless the caller chose one.

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#define SKYVANE_QT_BENCHMARK_MAIN() SKYVANE_QT_BENCHMARK_MAIN_THEN((void)0)

// The same, with a statement run after the benchmarks and before the
// application object goes (shared scenes holding windows are freed there).
#define SKYVANE_QT_BENCHMARK_MAIN_THEN(teardown)                                                                       \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);                                                                   \
        QApplication application(argc, argv);                                                                          \
        benchmark::Initialize(&argc, argv);                                                                            \
        benchmark::RunSpecifiedBenchmarks();                                                                           \
        benchmark::Shutdown();                                                                                         \
        teardown;                                                                                                      \
        return 0;                                                                                                      \
    }

// A scene of windows made on first use and shared by a program's benchmarks;
// SKYVANE_QT_BENCHMARK_MAIN_THEN(SharedSceneSlot<Scene>().reset()) frees it
// before the application object goes.
template <class Scene>
std::unique_ptr<Scene>& SharedSceneSlot()
{
    static std::unique_ptr<Scene> scene;
    return scene;
}

template <class Scene>
Scene& SharedScene()
{
    std::unique_ptr<Scene>& slot = SharedSceneSlot<Scene>();
    if (!slot)
        slot = std::make_unique<Scene>();
    return *slot;
}
