/*
 * Fills the pass cache of each object and observer pair of a snapshot, turns the lists into a
 * table of rows and answers what a row shows: names, chart bars, tooltip and sort order. Rows
 * refer to observers and objects by index, and pass lists sit in one array with a stretch of
 * observers per object, so whatever drops an entry must remap both. A finished result stays
 * unchanged, but its instances can be deleted later; lookups therefore ask the instance again, and
 * WithoutRemoved makes a smaller copy. PassBarReducer thins a row's bars before painting.
 */
#include "views/tables/PassesSummaryRows.h"

#include "model/astro/TimeHelpers.h"
#include "model/core/Formatting.h"
#include "model/core/Numbers.h"
#include "model/core/StringIds.h"
#include "model/core/StringTable.h"
#include "model/objects/PassPart.h"
#include "views/tables/RowTexts.h"

#include <algorithm>
#include <cmath>

namespace {

// Gives callers that return a reference an empty list that lives as long as the program, so a pair
// without passes needs no storage of its own.
const std::vector<SummaryPass>& NoPasses()
{
    static const std::vector<SummaryPass> none;
    return none;
}

// The name of a row's every-one side or of an object that left.
const std::string kNoName;

// A null reference counts as removed too, so callers need no null check of their own.
bool Gone(const CSmartPtr* instance)
{
    return !instance || instance->IsDeleted();
}

// Null stands for no list and equally for a list in which no record yields a pass to show. A list
// that is not null therefore holds at least one pass.
SummaryPassList ReadPasses(const TrackableObjectInstance& instance, uint32_t observerId)
{
    PassesInfoList list;
    if (!instance.GetPassList(observerId, list))
        return nullptr;
    auto passes = std::make_shared<std::vector<SummaryPass>>();
    const std::vector<PassInformation> all = list.GetPasses();
    passes->reserve(all.size());
    for (const PassInformation& pass : all) {
        SummaryPass shown;
        if (ToSummaryPass(pass, shown))
            passes->push_back(shown);
    }
    if (passes->empty())
        return nullptr;
    return passes;
}

} // namespace

// Leaves out untouched when it returns false, so the caller must not read it then.
bool ToSummaryPass(const PassInformation& pass, SummaryPass& out)
{
    const PassPart part = ShownPassPart(pass);
    if (!part.valid)
        return false;
    // Filled by position: the order must follow the fields of SummaryPass. The first five are all
    // doubles, so two swapped values would still compile.
    out = {part.aos, part.los, part.aosAzimuth, part.losAzimuth, part.maxElevation, part.aosKnown, part.losKnown};
    return true;
}

// ---- Result ----------------------------------------------------------------------------

bool PassesSummaryResult::HasRemoved() const
{
    return std::any_of(observers.begin(), observers.end(), [](const auto& o) { return Gone(o.instance.Get()); }) ||
           std::any_of(objects.begin(), objects.end(), [](const auto& o) { return Gone(o.instance.Get()); });
}

// Works in two steps: the survivors are copied while a map from old to new index is made for each
// side, then pass lists and rows are moved over through those maps. The pass lists themselves are
// shared with the old result, not copied.
std::shared_ptr<const ViewResult> PassesSummaryResult::WithoutRemoved() const
{
    auto copy = std::make_shared<PassesSummaryResult>();
    copy->julianDate = julianDate;
    copy->hours = hours;
    // In these maps kEveryOne means dropped; a survivor's new index is 0 or more, so the two
    // cannot be confused.
    std::vector<int> observerIndex(observers.size(), kEveryOne);
    std::vector<int> objectIndex(objects.size(), kEveryOne);
    for (size_t i = 0; i < observers.size(); ++i) {
        if (Gone(observers[i].instance.Get()))
            continue;
        observerIndex[i] = static_cast<int>(copy->observers.size());
        copy->observers.push_back(observers[i]);
    }
    for (size_t i = 0; i < objects.size(); ++i) {
        if (Gone(objects[i].instance.Get()))
            continue;
        objectIndex[i] = static_cast<int>(copy->objects.size());
        copy->objects.push_back(objects[i]);
    }
    copy->passes.resize(copy->observers.size() * copy->objects.size());
    for (size_t k = 0; k < objects.size(); ++k) {
        for (size_t o = 0; o < observers.size(); ++o) {
            if (objectIndex[k] == kEveryOne || observerIndex[o] == kEveryOne)
                continue;
            // The stride changes with the number of observers left. With observers 0 and 1 of
            // which 0 is gone, the list of object 2 and observer 1 moves from 2 * 2 + 1 = 5 to 2 *
            // 1 + 0 = 2.
            copy->passes[static_cast<size_t>(objectIndex[k]) * copy->observers.size() +
                         static_cast<size_t>(observerIndex[o])] = passes[k * observers.size() + o];
        }
    }
    for (const PassesSummaryRow& row : rows) {
        // The key is kept, so a surviving row has the same list row id as before; only its indices
        // are rewritten.
        PassesSummaryRow kept = row;
        // An every-one side must skip the map: its index is -1 and would read outside it. It stays
        // every one, even when no observer is left.
        if (row.observer != kEveryOne) {
            kept.observer = observerIndex[static_cast<size_t>(row.observer)];
            if (kept.observer == kEveryOne)
                continue;
        }
        if (row.object != kEveryOne) {
            kept.object = objectIndex[static_cast<size_t>(row.object)];
            if (kept.object == kEveryOne)
                continue;
        }
        copy->rows.push_back(kept);
    }
    return copy;
}

const std::vector<SummaryPass>& PassesSummaryResult::Passes(int observer, int object) const
{
    // The test for negative values also catches kEveryOne, so asking for an every-one side gives
    // the empty list, not a gathered one.
    if (observer < 0 || object < 0 || static_cast<size_t>(observer) >= observers.size() ||
        static_cast<size_t>(object) >= objects.size())
        return NoPasses();
    const SummaryPassList& list = passes[static_cast<size_t>(object) * observers.size() + static_cast<size_t>(observer)];
    return list ? *list : NoPasses();
}

ObjectId PassesSummaryResult::ObserverIdOf(size_t row) const
{
    const int o = rows[row].observer;
    // The id is still given for an observer that has been removed, unlike its name. The row index
    // is not checked here or in the other per-row lookups.
    return o == kEveryOne ? 0 : observers[static_cast<size_t>(o)].id;
}

ObjectId PassesSummaryResult::ObjectIdOf(size_t row) const
{
    const int k = rows[row].object;
    return k == kEveryOne ? 0 : objects[static_cast<size_t>(k)].id;
}

const std::string& PassesSummaryResult::ObserverNameOf(size_t row) const
{
    const int o = rows[row].observer;
    if (o == kEveryOne || Gone(observers[static_cast<size_t>(o)].instance.Get()))
        return kNoName;
    return observers[static_cast<size_t>(o)].name;
}

const std::string& PassesSummaryResult::ObjectNameOf(size_t row) const
{
    const int k = rows[row].object;
    if (k == kEveryOne || Gone(objects[static_cast<size_t>(k)].instance.Get()))
        return kNoName;
    return objects[static_cast<size_t>(k)].name;
}

bool PassesSummaryResult::NamesOneGone(size_t row) const
{
    const PassesSummaryRow& r = rows[row];
    return (r.observer != kEveryOne && Gone(observers[static_cast<size_t>(r.observer)].instance.Get())) ||
           (r.object != kEveryOne && Gone(objects[static_cast<size_t>(r.object)].instance.Get()));
}

TimelineBar PassesSummaryResult::BarOf(const SummaryPass& pass) const
{
    // A day past the chart's end, or before its start: its edge whatever the
    // rounding.
    const double chartEnd = julianDate + ClampSummaryHours(hours) / 24.0;
    // Taking the earlier of LoS and chart start keeps the start before the end even for a pass
    // that ended before the chart; the max below does the same for one rising after it.
    const double start = pass.aosKnown ? pass.aos : std::min(pass.los, julianDate) - 1.0;
    const double end = pass.losKnown ? pass.los : std::max(pass.aos, chartEnd) + 1.0;
    return {start, end};
}

std::vector<TimelineBar> PassesSummaryResult::Bars(size_t row) const
{
    std::vector<TimelineBar> bars;
    ForEachBar(row, [&](const TimelineBar& bar) { bars.push_back(bar); });
    return bars;
}

// ---- Row keys ------------------------------------------------------------------------

ObjectId PassesSummaryRowKeys::KeyOf(ObjectId observer, ObjectId object)
{
    std::lock_guard lock(lock_);
    // An id is used up only when the pair is new; a known pair gets the id it had, which is what
    // keeps rows stable across recalculations.
    auto [it, added] = keys_.try_emplace({observer, object}, next_);
    if (added) {
        // Below the kind bits: no row id reads as an object.
        next_ = next_ + 1 < 0x40000000u ? next_ + 1 : 1;
    }
    return it->second;
}

// ---- Computation -------------------------------------------------------------------------

std::shared_ptr<PassesSummaryResult> ComputePassesSummary(const ViewObjectSnapshot& snapshot,
                                                          const PassesSummaryRequest& request,
                                                          PassesSummaryRowKeys& keys, PassesSummaryCache* cache,
                                                          const std::function<bool()>& stop)
{
    auto result = std::make_shared<PassesSummaryResult>();
    result->julianDate = request.julianDate;
    result->hours = ClampSummaryHours(request.hours);
    // The span in days, as Julian dates count: 6 hours give 0.25.
    const double span = result->hours / 24.0;

    // Position and mask are fetched once per observer here, not again for each object.
    struct ObserverInput {
        const Observer* observer;
        GeodeticPosition position;
        CSharedPtr<HorizonMask> mask;
    };
    std::vector<ObserverInput> inputs;
    for (const auto& entry : snapshot.observers) {
        // A skipped entry goes into neither list, so inputs and result->observers share their
        // indices; the loops below rely on that. addObject keeps the same rule for the objects.
        if (!entry.instance || !entry.object)
            continue;
        result->observers.push_back(
            {entry.id, entry.object->GetId(), entry.object->GetDisplayName(), entry.instance});
        inputs.push_back({entry.object.Get(), entry.object->GetPosition(), entry.object->GetHorizonMask()});
    }
    struct ObjectInput {
        TrackableObjectInstance* instance;
        TrackableObject* object;
    };
    std::vector<ObjectInput> objects;
    auto addObject = [&](ObjectId id, TrackableObjectInstance* instance, TrackableObject* object) {
        if (!instance || !object)
            return;
        result->objects.push_back({id, object->GetName(), CSharedPtr<TrackableObjectInstance>(instance)});
        objects.push_back({instance, object});
    };
    for (const auto& entry : snapshot.satellites)
        addObject(entry.id, entry.instance.Get(), entry.object.Get());
    for (const auto& entry : snapshot.bodies)
        addObject(entry.id, entry.instance.Get(), entry.object.Get());

    // Collects just the pairs of this run and replaces the old cache at the end, so pairs that
    // left the snapshot drop out and release their instances.
    PassesSummaryCache next;
    // Sized in full before the loop: after a stop the pairs not reached are null, which reads as
    // no passes, and the rows below can still be made for all of them.
    result->passes.resize(result->objects.size() * result->observers.size());
    for (size_t k = 0; k < objects.size(); ++k) {
        if (stop && stop())
            break;
        TrackableObjectInstance& instance = *objects[k].instance;
        for (size_t o = 0; o < inputs.size(); ++o) {
            const uint32_t observerId = result->observers[o].observerId;
            // Must come before the list is read, since it brings the instance's own cache up to
            // date. Its answer decides whether the list from the last run may be used again.
            const bool changed = instance.UpdatePassesForSpan(request.julianDate, observerId, inputs[o].position,
                                                              *objects[k].object, span, request.refraction,
                                                              inputs[o].mask);
            SummaryPassList passes;
            const std::pair<const TrackableObjectInstance*, uint32_t> key{&instance, observerId};
            if (cache && !changed) {
                // An entry can be missing although nothing changed, for example for a pair that a
                // stopped run did not reach; the list is then read from the instance.
                if (auto it = cache->entries.find(key); it != cache->entries.end())
                    passes = it->second.passes;
                else
                    passes = ReadPasses(instance, observerId);
            } else {
                passes = ReadPasses(instance, observerId);
            }
            // Has to come before the move below, which leaves passes empty. Cache and result then
            // share one list.
            if (cache)
                next.entries[key] = {result->objects[k].instance, passes};
            result->passes[k * inputs.size() + o] = std::move(passes);
        }
    }
    if (cache)
        *cache = std::move(next);

    // Rows: each observer, each object, each pair, then every one.
    const size_t rowCount = (result->observers.size() + 1) * (result->objects.size() + 1);
    result->rows.reserve(rowCount);
    for (size_t o = 0; o < result->observers.size(); ++o)
        result->rows.push_back({keys.KeyOf(result->observers[o].id, 0), static_cast<int>(o), kEveryOne});
    for (size_t k = 0; k < result->objects.size(); ++k) {
        result->rows.push_back({keys.KeyOf(0, result->objects[k].id), kEveryOne, static_cast<int>(k)});
        for (size_t o = 0; o < result->observers.size(); ++o)
            result->rows.push_back(
                {keys.KeyOf(result->observers[o].id, result->objects[k].id), static_cast<int>(o), static_cast<int>(k)});
    }
    // Added even when the snapshot is empty, so a computed result has at least one row.
    result->rows.push_back({keys.KeyOf(0, 0), kEveryOne, kEveryOne});
    return result;
}

// ---- Order ---------------------------------------------------------------------------------

int ComparePassesSummaryRows(const PassesSummaryResult& result, size_t a, size_t b, int column, bool reverse)
{
    if (column != kPassesSummaryColumnObserver && column != kPassesSummaryColumnSatellite)
        return 0;
    // The sort runs on the user-interface thread: names by reference, the
    // second key only on a tie.
    const auto byObserver = [&] {
        return CompareNameThenId(result.ObserverNameOf(a), result.ObserverIdOf(a), result.ObserverNameOf(b),
                                 result.ObserverIdOf(b));
    };
    const auto byObject = [&] {
        return CompareNameThenId(result.ObjectNameOf(a), result.ObjectIdOf(a), result.ObjectNameOf(b),
                                 result.ObjectIdOf(b));
    };
    const bool observerFirst = column == kPassesSummaryColumnObserver;
    int order = observerFirst ? byObserver() : byObject();
    if (order == 0)
        order = observerFirst ? byObject() : byObserver();
    // The whole order is inverted, tie-break included, so in reverse the unnamed every-one rows
    // come before the named ones.
    return reverse ? -order : order;
}

// ---- Tooltip -------------------------------------------------------------------------------

std::string PassesSummaryToolTip(const std::string& observerName, bool observerFound, const std::string& objectName,
                                 const SummaryPass& pass, double viewDate, bool local)
{
    // Each value starts as the placeholder and is replaced only when the ends it depends on are
    // known.
    std::string aosDate = kNoValueText, aosAzimuth = kNoValueText, losDate = kNoValueText,
                losAzimuth = kNoValueText, elevation = kNoValueText, contact = kNoValueText,
                duration = kNoValueText;
    if (pass.aosKnown) {
        aosDate = RowDateText(pass.aos, local);
        FormatAzimuth(pass.aosAzimuth, aosAzimuth, 2, 0);
    }
    if (pass.losKnown) {
        losDate = RowDateText(pass.los, local);
        FormatAzimuth(pass.losAzimuth, losAzimuth, 2, 0);
    }
    // Both need the complete pass: with an end missing, neither its length nor its highest point
    // is settled.
    if (pass.aosKnown && pass.losKnown) {
        FormatElevation(pass.maxElevation, elevation, 0, 0);
        contact = RowDurationText(pass.los - pass.aos);
    }
    // Before the pass the time to AoS, during it the time left to LoS.
    if (pass.aosKnown && pass.aos > viewDate)
        duration = RowDurationText(pass.aos - viewDate);
    else if (pass.losKnown)
        duration = RowDurationText(pass.los - viewDate);
    std::string text;
    if (observerFound)
        text += observerName + "\n";
    text += objectName;
    text += "\n\n";
    text += FormatStringId(IDS_PASSES_SUMMARY_TIP_AOS, aosDate.c_str());
    text += "\n";
    text += FormatStringId(IDS_PASSES_SUMMARY_TIP_LOS, losDate.c_str());
    text += "\n";
    text += std::string(LoadStringText(IDS_PASSES_SUMMARY_TIP_AOS_AZIMUTH)) + " " + aosAzimuth + "\n";
    text += std::string(LoadStringText(IDS_PASSES_SUMMARY_TIP_LOS_AZIMUTH)) + " " + losAzimuth + "\n";
    text += std::string(LoadStringText(IDS_PASSES_SUMMARY_TIP_MAX_ELEVATION)) + " " + elevation + "\n";
    text += std::string(LoadStringText(IDS_TEXTUAL_CONTACT_TIME)) + ": " + contact + "\n";
    text += std::string(LoadStringText(IDS_TEXTUAL_DURATION)) + ": " + duration;
    return text;
}

// ---- Bars ------------------------------------------------------------------------------------

PassBarReducer::PassBarReducer(const TimelineMapping& mapping)
    : mapping_(mapping), left_(mapping.Cell().left), width_(std::max(mapping.Cell().width, 0)),
      progressRight_(left_), reach_(static_cast<size_t>(width_), left_), best_(static_cast<size_t>(width_))
{
}

void PassBarReducer::Add(const TimelineBar& bar)
{
    // The pass bar's span as TimelineBarSpan gives it, with the same
    // arithmetic in the same order, inlined: a row of every object maps
    // tens of thousands of passes at each paint.
    const double span = mapping_.Hours() / 24.0;
    // For a cell 240 pixels wide over 24 hours, a bar starting 0.25 days after the view date and
    // lasting 0.01 has x1 = left_ + 60 and x2 = x1 + 2. x2 is the first pixel after the bar.
    const int x1 = left_ + RoundToInt((bar.start - mapping_.ViewDate()) / span * width_);
    int x2 = x1 + RoundToInt(width_ * (bar.end - bar.start) / span);
    // A pass shorter than a pixel still gets one, so it does not vanish from the chart.
    if (x2 == x1)
        x2 = x1 + 1;
    const int from = std::max(x1, left_);
    const int to = std::min(x2, left_ + width_);
    // Drops bars outside the cell and, with a width of 0, all of them. It also keeps the index
    // below in range, since from is now at least left_ and less than left_ + width_.
    if (to <= from)
        return;
    // A bar starting exactly at the view date counts as future. One that started earlier is
    // clipped to the left edge, so comparing right ends is enough.
    if (mapping_.ViewDate() > bar.start) {
        if (to > progressRight_) {
            progressRight_ = to;
            progress_ = bar;
        }
        return;
    }
    const auto at = static_cast<size_t>(from - left_);
    // reach_ starts at left_, which means no bar yet, as a visible bar ends beyond it. On equal
    // reach the bar added first stays.
    if (to > reach_[at]) {
        reach_[at] = to;
        best_[at] = bar;
    }
}

std::vector<TimelineBar> PassBarReducer::Take() const
{
    std::vector<TimelineBar> kept;
    // The bar in progress does not count towards covered, so it hides no future bar.
    if (progress_)
        kept.push_back(*progress_);
    // Left to right: a bar ending inside the reach of one kept before it
    // (which starts no later) adds no pixel.
    int covered = left_;
    for (size_t at = 0; at < reach_.size(); ++at) {
        // Future bars over pixels 10-20, 12-18 and 15-25 leave the first and third: 18 is not
        // beyond 20, but 25 is. Pixels without a bar still hold left_ and never pass.
        if (reach_[at] > covered) {
            kept.push_back(best_[at]);
            covered = reach_[at];
        }
    }
    return kept;
}

std::vector<TimelineBar> ReducePassBars(const TimelineMapping& mapping, const std::vector<TimelineBar>& bars)
{
    // The reducer keeps a reference to the mapping, which must outlive it; here both last until
    // the return.
    PassBarReducer reducer(mapping);
    for (const TimelineBar& bar : bars)
        reducer.Add(bar);
    return reducer.Take();
}
