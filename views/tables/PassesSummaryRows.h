#pragma once
// What the passes summary computes and shows: the passes of every observer
// and object of a snapshot over the chart's span, kept in the instances'
// pass caches; the rows (observer, object), (observer, every object),
// (every observer, object) and the one (every observer, every object); their
// order; the bars a row's chart draws and the tooltip of one pass.
//
// Threads: ComputePassesSummary runs on the view's worker; its result is
// immutable once made and read on any thread. PassesSummaryRowKeys is shared
// by the worker and the user-interface thread and has its own lock; a
// PassesSummaryCache belongs to one worker.

#include "model/core/ObjectId.h"
#include "model/core/SmartPtr.h"
#include "model/instances/TrackableObjectInstance.h"
#include "model/observers/ObserverInstance.h"
#include "views/framework/worker/ViewObjects.h"
#include "views/framework/worker/ViewResult.h"
#include "views/tables/TimelineMapping.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// One pass as the chart and its tooltip use it: the part above the
// observer's horizon mask when the pass rises above one, else the pass
// above the horizon. Julian dates and degrees.
struct SummaryPass {
    double aos = 0.0;
    double los = 0.0;
    double aosAzimuth = 0.0;
    double losAzimuth = 0.0;
    double maxElevation = 0.0;
    // An end beyond the search (IsOpenPass) is not known: its time is 0.
    bool aosKnown = true;
    bool losKnown = true;
};
using SummaryPassList = std::shared_ptr<const std::vector<SummaryPass>>;

// The pass of the cache as shown (a pass with an end not known with that
// end unknown); false for a record without a pass.
bool ToSummaryPass(const PassInformation& pass, SummaryPass& out);

// Index of a row's observer or object meaning every one of the view.
inline constexpr int kEveryOne = -1;

struct PassesSummaryObserver {
    ObjectId id = kNoObjectId;
    uint32_t observerId = 0; // the key of the instances' pass lists
    std::string name;        // display name ("name [mask]")
    CSharedPtr<ObserverInstance> instance;
};

struct PassesSummaryObject {
    ObjectId id = kNoObjectId;
    std::string name;
    CSharedPtr<TrackableObjectInstance> instance;
};

struct PassesSummaryRow {
    ObjectId key = kNoObjectId; // the list's row id (PassesSummaryRowKeys)
    int observer = kEveryOne;   // index into observers
    int object = kEveryOne;     // index into objects
};

class PassesSummaryResult final : public ViewResult {
public:
    bool HasRemoved() const override;
    // The rows naming an observer or object removed meanwhile go; the
    // every-one rows stay without that one's passes.
    std::shared_ptr<const ViewResult> WithoutRemoved() const override;

    // The passes of a pair in time order (empty without any).
    const std::vector<SummaryPass>& Passes(int observer, int object) const;
    // The row's observer and object ids; 0 for every one.
    ObjectId ObserverIdOf(size_t row) const;
    ObjectId ObjectIdOf(size_t row) const;
    // The names the row shows: empty for every one and for one that left
    // the view since.
    const std::string& ObserverNameOf(size_t row) const;
    const std::string& ObjectNameOf(size_t row) const;
    // True when the row names an observer or object that left the view.
    bool NamesOneGone(size_t row) const;
    // The bars of a row's chart (AoS to LoS): for every object of the row,
    // every observer of the row, in pass order; objects and observers that
    // left the view are left out.
    std::vector<TimelineBar> Bars(size_t row) const;
    // The bar of one pass: a pass with an end not known runs on past the
    // chart's end or from before its start.
    TimelineBar BarOf(const SummaryPass& pass) const;
    // The same bars one by one, without gathering them.
    template <class Visit>
    void ForEachBar(size_t row, Visit&& visit) const;

    int hours = 24;
    std::vector<PassesSummaryObserver> observers;
    std::vector<PassesSummaryObject> objects;
    // Object-major: passes[object * observers.size() + observer]; null
    // without passes.
    std::vector<SummaryPassList> passes;
    std::vector<PassesSummaryRow> rows;
};

template <class Visit>
void PassesSummaryResult::ForEachBar(size_t row, Visit&& visit) const
{
    if (row >= rows.size() || NamesOneGone(row))
        return;
    const PassesSummaryRow& r = rows[row];
    const size_t objectFirst = r.object == kEveryOne ? 0 : static_cast<size_t>(r.object);
    const size_t objectEnd = r.object == kEveryOne ? objects.size() : objectFirst + 1;
    const size_t observerFirst = r.observer == kEveryOne ? 0 : static_cast<size_t>(r.observer);
    const size_t observerEnd = r.observer == kEveryOne ? observers.size() : observerFirst + 1;
    for (size_t k = objectFirst; k < objectEnd; ++k) {
        if (objects[k].instance.Get() == nullptr || objects[k].instance->IsDeleted())
            continue;
        for (size_t o = observerFirst; o < observerEnd; ++o) {
            if (observers[o].instance.Get() == nullptr || observers[o].instance->IsDeleted())
                continue;
            if (const SummaryPassList& list = passes[k * observers.size() + o])
                for (const SummaryPass& pass : *list)
                    visit(BarOf(pass));
        }
    }
}

// Stable list row ids of the (observer, object) pairs (0: every one). The
// ids carry no object kind, so nothing mistakes a row for one object.
class PassesSummaryRowKeys {
public:
    ObjectId KeyOf(ObjectId observer, ObjectId object);

private:
    std::mutex lock_;
    std::map<std::pair<ObjectId, ObjectId>, ObjectId> keys_;
    ObjectId next_ = 1;
};

// The pass lists of the last computation, kept while an instance's cache
// reports no change for its observer: a recalculation then copies nothing.
class PassesSummaryCache {
public:
    struct Entry {
        CSharedPtr<TrackableObjectInstance> instance; // keeps the key's address unique
        SummaryPassList passes;
    };
    std::map<std::pair<const TrackableObjectInstance*, uint32_t>, Entry> entries;
};

struct PassesSummaryRequest {
    double julianDate = 0.0; // the chart's start
    int hours = 24;          // 1-255
    bool refraction = false;
};

// Keeps every pair's pass cache over the span (refraction flag, the
// observer's horizon mask) and makes the rows. stop is asked between
// objects; a stopped computation returns what it has.
std::shared_ptr<PassesSummaryResult> ComputePassesSummary(const ViewObjectSnapshot& snapshot,
                                                          const PassesSummaryRequest& request,
                                                          PassesSummaryRowKeys& keys, PassesSummaryCache* cache,
                                                          const std::function<bool()>& stop = {});

// The list's columns.
enum PassesSummaryColumn : int {
    kPassesSummaryColumnObserver,
    kPassesSummaryColumnSatellite,
    kPassesSummaryColumnPasses,
    kPassesSummaryColumnCount
};

// Row order: "Observer" by observer name and id, then object name and id;
// "Satellite" the other way round; named before unnamed, so the
// every-observer rows follow all named ones and an observer's every-object
// row follows its pairs. Other columns: equal. -1, 0 or 1.
int ComparePassesSummaryRows(const PassesSummaryResult& result, size_t a, size_t b, int column, bool reverse);

// The tooltip of one pass seen at viewDate: observer (when found), object,
// AoS, LoS, their azimuths (d:m:s), the maximum elevation (whole degrees),
// the contact time and "Duration": the time to AoS before the pass, to LoS
// during it. A pass with an end not known shows "---" for every value that
// end decides. local: times in the computer's zone.
std::string PassesSummaryToolTip(const std::string& observerName, bool observerFound, const std::string& objectName,
                                 const SummaryPass& pass, double viewDate, bool local);

// The bars of a passes chart that paint the same picture as all of them:
// the in-progress bar reaching furthest and the future bars that cover the
// others' pixels. Passes bars are drawn in any order to the same picture,
// so a row gathering thousands of passes paints a few hundred.
class PassBarReducer {
public:
    explicit PassBarReducer(const TimelineMapping& mapping);
    void Add(const TimelineBar& bar);
    std::vector<TimelineBar> Take() const;

private:
    const TimelineMapping& mapping_;
    int left_ = 0;
    int width_ = 0;
    // In progress: every bar starts at the left edge once clipped, so the
    // one reaching furthest covers the others.
    int progressRight_ = 0;
    std::optional<TimelineBar> progress_;
    // Future: per first pixel the bar reaching furthest.
    std::vector<int> reach_;
    std::vector<TimelineBar> best_;
};
std::vector<TimelineBar> ReducePassBars(const TimelineMapping& mapping, const std::vector<TimelineBar>& bars);
