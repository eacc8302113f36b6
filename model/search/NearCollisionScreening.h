#pragma once
// Keeps the close approaches of a view's satellites with the whole catalogue
// current, one whole Julian day at a time: the scheduler a near-collision
// view's worker runs on every recalculation.
//
// A run does nothing when the previous one is less than the minimum spacing
// ago (2500 ms by default, on an injectable clock). Otherwise the window is
// the whole days [floor(view date), floor(view date) + interval - 1]; each
// view satellite's store drops the days outside it (all of them after "GP
// data changed" or when the satellite's own element set changed), and every
// day that some satellite still lacks is screened with ScreenCloseApproaches:
// the satellites lacking it first (primaryCount), then a snapshot of the
// catalogue, on every core, with the caller's cancel test between blocks. A
// satellite new to the view thus is screened alone over the window, while
// the others keep what they hold; a removed one takes its store with it.
//
// Threads: Run belongs to one worker thread; NoteGPDataChanged may be called
// from any thread. The stores are the callers' and must do their own locking
// against readers.

#include "model/search/NearCollision.h"
#include "model/elements/OrbitMeanElementsMessage.h"
#include "model/core/SmartPtr.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

class Satellite;

// One screened approach as one view satellite sees it: the partner's number
// and the record with the partner's epoch.
struct ScreenedPartnerApproach {
    uint32_t partner = 0;
    NearCollisionInformation approach;
};

// Where a view satellite's screened days are kept (its satellite instance).
class NearCollisionDayStore {
public:
    // Drops every day outside [firstDay, lastDay], and every day when
    // discardAll is set or the days were screened with an element set other
    // than ownElements; kept receives the days still held, increasing. True
    // when anything was dropped.
    virtual bool TrimScreenedDays(int32_t firstDay, int32_t lastDay, const MeanElements& ownElements,
                                  bool discardAll, std::vector<int32_t>& kept) = 0;
    // Replaces the approaches of day [day, day + 1), screened with ownElements.
    virtual void StoreScreenedDay(int32_t day, const MeanElements& ownElements,
                                  std::vector<ScreenedPartnerApproach> approaches) = 0;

protected:
    ~NearCollisionDayStore() = default;
};

// One satellite of the view. The caller keeps the store alive during Run.
struct NearCollisionTarget {
    CHeldPtr<Satellite> satellite; // the screening is no user of it
    NearCollisionDayStore* store = nullptr;
};

struct NearCollisionScreeningOptions {
    // Milliseconds of a monotonic clock; null: std::chrono::steady_clock.
    std::function<uint64_t()> clockMs;
    uint64_t minimumSpacingMs = 2500;
    unsigned threads = 0;          // 0: every hardware thread
    double gridStepSeconds = 60.0; // as ScreenOptions
    double blockDays = 1.0 / 24.0;
    ScreenThreadStarter startThread;
};

class NearCollisionScreening {
public:
    enum class Outcome {
        NotDue,    // the previous run is too recent; nothing was looked at
        Done,      // every view satellite holds the whole window
        Cancelled, // stopped by the cancel test; days screened so far are kept
        Failed,    // a worker thread could not be started (reported)
    };
    struct Result {
        Outcome outcome = Outcome::NotDue;
        bool changed = false;     // a store gained or lost days
        int daysToScreen = 0;     // distinct days this run had to screen
        int daysScreened = 0;
        uint64_t dueInMs = 0;     // NotDue: when the next run may start
        ScreenStatistics statistics; // summed over the days screened
    };
    // Holds: the screening is no user of the catalogue's satellites.
    using CatalogSnapshot = std::function<std::vector<CHeldPtr<Satellite>>()>;
    // (days screened, days to screen), after the plan and after every day.
    using Progress = std::function<void(int done, int total)>;

    explicit NearCollisionScreening(NearCollisionScreeningOptions options = {});

    // The catalogue's element sets changed: the next due run screens the
    // window again for every satellite.
    void NoteGPDataChanged() { gpDataChanged_.store(true, std::memory_order_release); }

    // Satellites without one, deleted or without valid elements are passed
    // over; a number given twice counts once. The catalogue snapshot is taken
    // only when there is a day to screen; deleted satellites, decayed ones
    // (with a decay date) and those without valid elements take no part.
    // intervalDays is clamped to 1-30.
    Result Run(std::span<const NearCollisionTarget> targets, double viewJulianDate, int intervalDays,
               const CatalogSnapshot& catalog, const std::function<bool()>& cancel = {},
               const Progress& progress = {});

    // The first day and the number of days of the window for a view date.
    static int32_t WindowStartDay(double viewJulianDate);
    static int ClampIntervalDays(int intervalDays);

private:
    uint64_t Now() const;

    NearCollisionScreeningOptions options_;
    std::optional<uint64_t> lastRunMs_;
    std::atomic<bool> gpDataChanged_{false};
};
