// What one partial result of the passes view costs the allocator at the size
// of the public catalogue: 30,000 satellites and one observer, 50 passes
// each (1.5 million rows), pass lists filled. The worker publishes about
// three a second while a first search runs, and every allocation and free
// takes the allocator's lock that the window's thread needs too.
//
// - PartialResult/<sort column>: PassesResultFromCaches with the names the
//   computation read once, then the result before it freed (the window
//   letting it go), with the rows as made (-1) and sorted by AoS on the
//   worker (1). Counters per result: heap blocks
//   allocated and freed (every malloc, calloc, realloc and free of the
//   process, operator new and delete among them), and the operator new
//   calls alone. Goal: under 1,000 each (one a row and one a name made 1.5
//   million).
//
// The program replaces the C allocator's entry points and the global
// operator new and delete with counting ones that forward to glibc.
#include "view_bench_scenes.h"
#include "model/core/Numbers.h"
#include "views/tables/PassRows.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void __libc_free(void* pointer);
}

namespace {

std::atomic<uint64_t> g_allocations{0};
std::atomic<uint64_t> g_frees{0};
std::atomic<uint64_t> g_news{0};

struct HeapCounts {
    uint64_t allocations = g_allocations.load();
    uint64_t frees = g_frees.load();
    uint64_t news = g_news.load();
};

} // namespace

extern "C" {
void* malloc(size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
void* realloc(void* pointer, size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (pointer)
        g_frees.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(pointer, size);
}
void free(void* pointer)
{
    if (pointer)
        g_frees.fetch_add(1, std::memory_order_relaxed);
    __libc_free(pointer);
}
}

void* operator new(size_t size)
{
    g_news.fetch_add(1, std::memory_order_relaxed);
    if (void* pointer = malloc(size ? size : 1))
        return pointer;
    throw std::bad_alloc();
}
void* operator new[](size_t size)
{
    return operator new(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    g_news.fetch_add(1, std::memory_order_relaxed);
    return malloc(size ? size : 1);
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new(size, tag);
}
void operator delete(void* pointer) noexcept
{
    free(pointer);
}
void operator delete[](void* pointer) noexcept
{
    free(pointer);
}
void operator delete(void* pointer, size_t) noexcept
{
    free(pointer);
}
void operator delete[](void* pointer, size_t) noexcept
{
    free(pointer);
}

namespace {

using view_bench::kEpoch;
constexpr int kPassCount = 50;
constexpr size_t kSatellites = 30000;

struct Scene : view_bench::PassScene {
    Scene() : PassScene(kSatellites)
    {
        // Catalogue names run to 24 characters, many past the 15 a string
        // holds without a block of its own: a name copied into each row cost
        // a block a row.
        for (auto& entry : snapshot.satellites)
            entry.object->SetName(StrFormat("SYNTHETIC OBJECT %05u", GetIdIndex(entry.id)));
        UpdatePassCaches(snapshot, kEpoch, kPassCount, true);
    }
};

Scene& SharedScene()
{
    static Scene scene;
    return scene;
}

void PartialResult(benchmark::State& state)
{
    Scene& scene = SharedScene();
    PassesRequest request;
    request.julianDate = kEpoch;
    request.count = kPassCount;
    request.refraction = true;
    request.sortColumn = static_cast<int>(state.range(0));
    request.tabs.Sync(HeaderObjectsOf(scene.snapshot, false, true));
    // As a computation does: the names read once for all its results.
    const std::shared_ptr<const ObjectNameTable> names = ObjectNamesOf(scene.snapshot);
    std::shared_ptr<PassesResult> shown = PassesResultFromCaches(scene.snapshot, request, {}, names);
    uint64_t allocations = 0, frees = 0, news = 0, results = 0;
    size_t rows = 0;
    for (auto _ : state) {
        const HeapCounts before;
        std::shared_ptr<PassesResult> next = PassesResultFromCaches(scene.snapshot, request, {}, names);
        rows = next ? next->rows.size() : 0;
        shown = std::move(next);
        const HeapCounts after;
        allocations += after.allocations - before.allocations;
        frees += after.frees - before.frees;
        news += after.news - before.news;
        ++results;
    }
    const auto perResult = [&](uint64_t n) { return static_cast<double>(n) / static_cast<double>(results); };
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["allocations"] = perResult(allocations);
    state.counters["frees"] = perResult(frees);
    state.counters["operator_new"] = perResult(news);
    state.counters["MB"] = shown ? static_cast<double>(shown->Footprint()) / 1e6 : 0.0;
}
BENCHMARK(PartialResult)->Arg(-1)->Arg(kPassColumnAos)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
