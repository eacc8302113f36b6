#pragma once
// Work of a view's worker spread over the cores: the items of a snapshot in
// small chunks taken in order by a few threads, so that the first items are
// done first, with the stop check the worker protocol asks for before each
// item. Every chunk is done or left before RunInChunks returns.
//
// The threads are the process's own, one per core, started once and kept
// (views recalculate every second: a thread each time would be hundreds a
// second), and they give way to the window: batch scheduling at a lower
// priority (kWorkerNice). Views computing at once share them chunk by chunk.
//
// Threads: called on a worker thread; body and stop run on several threads
// at once and must be safe to call so (each item is worked on by one thread).

#include <chrono>
#include <cstddef>
#include <functional>

// The cores this process may run on (its affinity, not the machine's).
unsigned ProcessCores();

// How many threads are worth starting for count items: the process's cores,
// fewer when there are fewer than minimumPerThread items a thread.
unsigned ChunkThreads(size_t count, size_t minimumPerThread);

// The nice value of the search threads and the views' workers: the window
// (0) wins a core from them, and they still get a fair part of a core from
// other programs' work of the same kind.
inline constexpr int kWorkerNice = 5;
// Puts the calling thread at the workers' priority (a thread that does the
// window's work must not call this: it cannot be raised again unprivileged).
void LowerThreadPriority();

struct ChunkRun {
    size_t count = 0;            // items 0 .. count - 1
    unsigned threads = 1;        // at least 1, the calling thread among them unless it watches
    size_t chunk = 16;           // items a thread takes at a time
    std::function<bool()> stop;  // asked before each item; true stops every thread
    std::function<void(size_t)> body;
    // Optional: the calling thread only watches while the threads work, and
    // calls this about every watchInterval with how many items are done.
    std::function<void(size_t)> watch;
    std::chrono::milliseconds watchInterval{250};
};

// Runs the body for every item (unless stopped); false when stop ended it.
bool RunInChunks(const ChunkRun& run);
