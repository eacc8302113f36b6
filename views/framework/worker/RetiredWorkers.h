#pragma once
// What a closed view leaves behind while its worker is still computing.
// Closing a view never waits for its worker: the view is stopped (so the
// worker publishes nothing more) and handed here, and Collect releases it
// once its worker has left its loop and its jobs are idle. Until then the
// view object stays alive, because the worker computes with its members.
//
// User-interface thread only (the finished tests read events that workers
// set). Qt-free, so its tests run in the sanitizer passes.

#include "views/framework/worker/Reclaimer.h"

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

class RetiredWorkers {
public:
    RetiredWorkers() = default;
    // Releases what is left; at program exit, where each release may still
    // join a worker that has not finished.
    ~RetiredWorkers() { ReleaseAll(); }
    RetiredWorkers(const RetiredWorkers&) = delete;
    RetiredWorkers& operator=(const RetiredWorkers&) = delete;

    // finished: true once nothing runs that uses the owner any more; release
    // destroys the owner (called once, on this thread).
    void Retire(std::function<bool()> finished, std::function<void()> release)
    {
        entries_.push_back({std::move(finished), std::move(release)});
    }

    // Releases every owner whose work has finished; never waits. Returns how
    // many are still running.
    std::size_t Collect()
    {
        // Taken out first: a release may retire another owner.
        std::vector<Entry> done;
        for (auto it = entries_.begin(); it != entries_.end();) {
            if (it->finished()) {
                done.push_back(std::move(*it));
                it = entries_.erase(it);
            } else {
                ++it;
            }
        }
        for (Entry& entry : done)
            entry.release();
        return entries_.size();
    }

    std::size_t Pending() const { return entries_.size(); }

    // Releases every owner, finished or not (program exit), and waits until
    // what they handed to the reclaimer is freed: it refers to the
    // catalogues, which go next.
    void ReleaseAll()
    {
        while (!entries_.empty()) {
            Entry entry = std::move(entries_.front());
            entries_.erase(entries_.begin());
            entry.release();
        }
        Reclaimer::DrainProcess();
    }

private:
    struct Entry {
        std::function<bool()> finished;
        std::function<void()> release;
    };
    std::vector<Entry> entries_;
};
