/*
 * Brings each view satellite's store up to date for a window of whole days by screening just the
 * days that some store lacks. Run first checks the spacing, then trims the stores and plans the
 * missing days per satellite, and finally screens day by day and hands each primary its own list.
 * A day is stored only after its screen has completed, so a run that stops early keeps the
 * finished days and the next due run plans the rest again. The spacing timestamp carries over
 * between runs, as does the changed-data flag, which other threads may set.
 */
#include "model/search/NearCollisionScreening.h"

#include "model/objects/Satellite.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <set>
#include <unordered_set>
#include <utility>

namespace {

constexpr int kMinimumIntervalDays = 1;
constexpr int kMaximumIntervalDays = 30;

// A satellite that can take part in a screen at all.
bool Screenable(Satellite* satellite)
{
    return satellite && !satellite->IsDeleted() && satellite->HasValidElements() && !satellite->HasDecayDate();
}

// One usable target and the days its store lacks. The pointers are borrowed from the caller's
// targets, which must outlive the run.
struct PlannedTarget {
    Satellite* satellite = nullptr;
    NearCollisionDayStore* store = nullptr;
    uint32_t number = 0;
    MeanElements elements;
    std::set<int32_t> missing;
};

} // namespace

NearCollisionScreening::NearCollisionScreening(NearCollisionScreeningOptions options) : options_(std::move(options))
{
}

uint64_t NearCollisionScreening::Now() const
{
    if (options_.clockMs)
        return options_.clockMs();
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

int32_t NearCollisionScreening::WindowStartDay(double viewJulianDate)
{
    // NaN would pass through std::clamp, and casting it to an integer is undefined, so non-finite
    // dates are caught first.
    if (!std::isfinite(viewJulianDate))
        return 0;
    const double day = std::floor(viewJulianDate);
    // The 64 days of headroom keep firstDay + interval - 1, and the loop's step past the last day,
    // within int32_t for the longest interval of 30 days.
    return static_cast<int32_t>(std::clamp(day, 0.0, static_cast<double>(std::numeric_limits<int32_t>::max() - 64)));
}

int NearCollisionScreening::ClampIntervalDays(int intervalDays)
{
    return std::clamp(intervalDays, kMinimumIntervalDays, kMaximumIntervalDays);
}

NearCollisionScreening::Result NearCollisionScreening::Run(std::span<const NearCollisionTarget> targets,
                                                           double viewJulianDate, int intervalDays,
                                                           const CatalogSnapshot& catalog,
                                                           const std::function<bool()>& cancel,
                                                           const Progress& progress)
{
    Result result;
    const uint64_t now = Now();
    // With a spacing of 2500 ms, a last run at 10000 and now at 11500, 1500 ms have passed and
    // dueInMs becomes 1000. Returning here leaves the changed-data flag set for the run that is
    // due.
    if (lastRunMs_ && now - *lastRunMs_ < options_.minimumSpacingMs) {
        result.dueInMs = options_.minimumSpacingMs - (now - *lastRunMs_);
        return result;
    }
    // Stamped before the work, so the spacing counts from start to start and cancelled or failed
    // runs use it up too.
    lastRunMs_ = now;
    // Reads and clears in one step: a change noted while this run is working stays set for the
    // next one.
    const bool discardAll = gpDataChanged_.exchange(false, std::memory_order_acq_rel);

    const int32_t firstDay = WindowStartDay(viewJulianDate);
    // Both ends are inclusive: a view date of 2460000.75 with 3 days gives 2460000 to 2460002.
    const int32_t lastDay = firstDay + ClampIntervalDays(intervalDays) - 1;

    // What every satellite lacks.
    std::vector<PlannedTarget> planned;
    std::unordered_set<uint32_t> seen;
    // The union over all satellites, in increasing order. If one lacks days 5 and 6 and another 6
    // and 7, three days are screened, and day 6 serves both in one screen.
    std::set<int32_t> days;
    for (const NearCollisionTarget& target : targets) {
        Satellite* satellite = target.satellite.Get();
        if (!target.store || !Screenable(satellite))
            continue;
        PlannedTarget p;
        p.satellite = satellite;
        p.store = target.store;
        p.number = satellite->GetCatalogNumber();
        // Comes after the usability test, so an unusable target does not block a later one with
        // the same number.
        if (!seen.insert(p.number).second)
            continue;
        // This one copy goes to both the trim and the later store calls, so days are compared and
        // labelled with the same elements.
        p.elements = satellite->GetMeanElements();
        std::vector<int32_t> kept;
        // The trim stands left of the || so that it runs for every satellite, even once changed is
        // already true.
        result.changed = p.store->TrimScreenedDays(firstDay, lastDay, p.elements, discardAll, kept) || result.changed;
        for (int32_t day = firstDay; day <= lastDay; ++day) {
            if (!std::binary_search(kept.begin(), kept.end(), day)) {
                p.missing.insert(day);
                days.insert(day);
            }
        }
        planned.push_back(std::move(p));
    }
    result.daysToScreen = static_cast<int>(days.size());
    if (progress)
        progress(0, result.daysToScreen);
    if (days.empty()) {
        result.outcome = Outcome::Done;
        return result;
    }
    if (cancel && cancel()) {
        result.outcome = Outcome::Cancelled;
        return result;
    }

    // The catalogue once for the run; the references keep every satellite
    // alive while element-set updates replace entries meanwhile.
    const std::vector<CHeldPtr<Satellite>> snapshot = catalog ? catalog() : std::vector<CHeldPtr<Satellite>>{};
    std::vector<Satellite*> background;
    background.reserve(snapshot.size());
    for (const CHeldPtr<Satellite>& satellite : snapshot)
        if (Screenable(satellite.Get()))
            background.push_back(satellite.Get());

    ScreenOptions screen;
    screen.gridStepSeconds = options_.gridStepSeconds;
    screen.blockDays = options_.blockDays;
    screen.threads = options_.threads;
    screen.cancel = cancel;
    screen.startThread = options_.startThread;

    for (const int32_t day : days) {
        if (cancel && cancel()) {
            result.outcome = Outcome::Cancelled;
            return result;
        }
        // The satellites lacking the day first, then everything else.
        std::vector<const PlannedTarget*> primaries;
        // Keeps a primary from being listed again from the catalogue, where it would be paired
        // with itself.
        std::unordered_set<uint32_t> primaryNumbers;
        for (const PlannedTarget& p : planned) {
            if (p.missing.count(day)) {
                primaries.push_back(&p);
                primaryNumbers.insert(p.number);
            }
        }
        std::vector<Satellite*> list;
        list.reserve(primaries.size() + background.size());
        for (const PlannedTarget* p : primaries)
            list.push_back(p->satellite);
        for (Satellite* satellite : background)
            if (!primaryNumbers.count(satellite->GetCatalogNumber()))
                list.push_back(satellite);
        // Never 0 here, which would mean all pairs: every day in the set came from at least one
        // planned satellite.
        screen.primaryCount = primaries.size();

        ScreenStatistics statistics;
        const std::vector<ScreenedApproach> found =
            ScreenCloseApproaches(list, static_cast<double>(day), static_cast<double>(day) + 1.0, screen, &statistics);
        result.statistics.pairs += statistics.pairs;
        result.statistics.pairsKept += statistics.pairsKept;
        result.statistics.candidates += statistics.candidates;
        result.statistics.propagations += statistics.propagations;
        if (statistics.threadStartFailed) {
            result.statistics.threadStartFailed = true;
            result.outcome = Outcome::Failed;
            return result;
        }
        // A cancelled screen is incomplete: the day stays missing.
        if (cancel && cancel()) {
            result.outcome = Outcome::Cancelled;
            return result;
        }

        std::vector<std::vector<ScreenedPartnerApproach>> perPrimary(primaries.size());
        for (const ScreenedApproach& a : found) {
            if (a.first < primaries.size())
                perPrimary[a.first].push_back({list[a.second]->GetCatalogNumber(), a.approach});
            // Not an else: when both members are primaries, each store gets its own record.
            if (a.second < primaries.size()) {
                // Two view satellites met: the record seen from the other side.
                ScreenedPartnerApproach mirrored{list[a.first]->GetCatalogNumber(), a.approach};
                // Only the epoch depends on the side; time, miss distance, relative speed and
                // combined age are the same for both.
                list[a.first]->GetEpoch(mirrored.approach.otherEpoch);
                perPrimary[a.second].push_back(mirrored);
            }
        }
        for (size_t k = 0; k < primaries.size(); ++k) {
            auto& approaches = perPrimary[k];
            // The screen sorts by pair before time, so one primary's approaches arrive grouped by
            // partner and need merging into time order.
            std::stable_sort(approaches.begin(), approaches.end(), [](const auto& x, const auto& y) {
                return x.approach.timeJulianDate < y.approach.timeJulianDate;
            });
            // Called for an empty list too, so that the store can count a day without approaches
            // as held.
            primaries[k]->store->StoreScreenedDay(day, primaries[k]->elements, std::move(approaches));
        }
        result.changed = true;
        ++result.daysScreened;
        if (progress)
            progress(result.daysScreened, result.daysToScreen);
    }
    result.outcome = Outcome::Done;
    return result;
}
