#include "model/instances/TrackableObjectInstance.h"

#include "model/core/Numbers.h"
#include "model/core/ProfileStore.h"
#include "model/astro/TimeHelpers.h"
#include "model/core/Xml.h"
#include "model/objects/PassPart.h"
#include "model/search/PassSearch.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Most passes one update may add, and most track samples one list may hold:
// bounds on the work of absurd spans or steps.
constexpr size_t kMaximumPasses = 10000;
constexpr double kMaximumTrackSamples = 1e6;

// The C conversion with the 32-bit long of the platform the formats come from.
int32_t ReadLong32(const char* text)
{
    const long value = CStrToL(text, nullptr, 10);
    return static_cast<int32_t>(std::clamp<long>(value, INT32_MIN, INT32_MAX));
}

bool ReadLongAttribute(const pugi::xml_node& element, const char* name, int32_t& value)
{
    const pugi::xml_attribute a = element.attribute(name);
    if (!a)
        return false;
    value = ReadLong32(a.value());
    return true;
}

bool ReadDoubleAttribute(const pugi::xml_node& element, const char* name, double& value)
{
    const pugi::xml_attribute a = element.attribute(name);
    if (!a)
        return false;
    value = CStrToD(a.value());
    return true;
}

void PutBytes(std::vector<uint8_t>& out, const void* data, size_t size)
{
    // Little-endian host (x86-64): the bytes are the record's.
    const auto* p = static_cast<const uint8_t*>(data);
    out.insert(out.end(), p, p + size);
}

template <typename T>
void Put(std::vector<uint8_t>& out, T value)
{
    PutBytes(out, &value, sizeof value);
}

template <typename T>
bool Take(std::span<const uint8_t> data, size_t& offset, T& value)
{
    if (offset > data.size() || data.size() - offset < sizeof(T))
        return false;
    std::memcpy(&value, data.data() + offset, sizeof(T));
    offset += sizeof(T);
    return true;
}

constexpr double kNever = std::numeric_limits<double>::infinity();

// A search for the next pass starts just after the end of the last one
// (4.32 s): the next rise may follow the set within hours, however long the
// pass before it was.
constexpr double kAfterSetDays = 5e-5;

// A pass whose set lies beyond its search ends never: it stays at the head
// and nothing is searched after it.
double GeometricLos(const PassInformation& p)
{
    return SetIsUnknown(p) ? kNever : p.losTime;
}

double PassEnd(const PassInformation& p)
{
    if (!p.aboveMask)
        return GeometricLos(p);
    return p.maskLosTime == 0.0 && SetIsUnknown(p) ? kNever : p.maskLosTime;
}

// Where a search goes on after a pass: just after its set, the end of its
// part above the mask for a list by span (atMaskEnd), the geometric set for
// one by count.
double ResumeAfter(const PassInformation& p, bool atMaskEnd)
{
    if (SetIsUnknown(p))
        return kNever;
    return (atMaskEnd && p.aboveMask ? p.maskLosTime : p.losTime) + kAfterSetDays;
}

HorizonMaskEntryList EntriesOf(const CSharedPtr<HorizonMask>& mask)
{
    HorizonMaskEntryList entries;
    if (mask)
        mask->GetEntries(entries);
    return entries;
}

// A search that found nothing from s proves there is no pass within its reach
// (a rise is looked for within 20 periods of the object, day by day for one
// keeping pace with the Earth; FindPassFrom tries passes hidden by a mask for
// 20 days at most); the same search again would only repeat
// it. After the last pass the next search starts where the failed one did,
// so it is skipped exactly; an empty list searches from the view time, and
// tries again once the time has moved on by an hour.
constexpr double kEmptyListRetryDays = 1.0 / 24.0;

bool SearchFailedBefore(double failedFrom, double s, bool fromViewTime)
{
    if (std::isnan(failedFrom))
        return false;
    if (!fromViewTime)
        return s == failedFrom;
    return s >= failedFrom && s - failedFrom < kEmptyListRetryDays;
}

bool SameFailure(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

// Whether a stored list was made for this context: refraction, mask points,
// observer, element set, and a start not after t.
bool SameContext(const PassesInfoList& list, double t, const GeodeticPosition& observer,
                 const MeanElements& elements, const HorizonMaskEntryList& entries, bool refraction)
{
    return list.GetRefraction() == refraction && !(t < list.GetStart()) && list.GetObserverPosition() == observer &&
           EntryListsEqual(entries, list.GetMaskEntries()) && SameMeanElements(list.GetMeanElements(), elements);
}

// Where the by-count search goes on: t for an empty list, else after the
// last pass.
double ByCountResume(const PassesInfoList& list, double t)
{
    return list.GetCount() == 0 ? t : ResumeAfter(list.GetTail(), false);
}

// A by-count list that needs nothing at t: same context, no pass ended, and
// enough passes or a search known to find nothing more.
bool ByCountListIsCurrent(const PassesInfoList& list, double failedFrom, double t, const GeodeticPosition& observer,
                          const MeanElements& elements, const HorizonMaskEntryList& entries, bool refraction,
                          size_t wanted)
{
    if (!SameContext(list, t, observer, elements, entries, refraction))
        return false;
    const size_t count = list.GetCount();
    if (count > 0 && t > GeometricLos(list.GetHead()))
        return false;
    return count >= wanted || SearchFailedBefore(failedFrom, ByCountResume(list, t), count == 0);
}

// Steps 1 and 2 of both pass-list updates on the working copy: a new list, or
// an emptied one when the context changed. True when either happened.
bool PrepareList(PassesInfoList& list, bool existed, double t, const GeodeticPosition& observer,
                 const MeanElements& elements, const HorizonMaskEntryList& entries, bool refraction)
{
    if (existed && SameContext(list, t, observer, elements, entries, refraction))
        return false;
    list.RemoveAll();
    list.SetStart(t);
    list.SetObserverPosition(observer);
    list.SetMeanElements(elements);
    list.SetMaskEntries(entries);
    list.SetRefraction(refraction);
    return true;
}

} // namespace

// --- Attributes ------------------------------------------------------------------

TrackableObjectInstance::Attributes TrackableObjectInstance::GetAttributes() const
{
    std::lock_guard guard(attributesLock_);
    return attributes_;
}

void TrackableObjectInstance::SetAttributes(const Attributes& attributes)
{
    std::lock_guard guard(attributesLock_);
    attributes_ = attributes;
}

double TrackableObjectInstance::GetTrackUnitDays(int32_t unit, double periodDays)
{
    switch (unit) {
    case kTrackUnitNone:
        return 0.0;
    case kTrackUnitPeriod:
        return periodDays;
    case kTrackUnitMinute:
        return 1.0 / 1440.0;
    case kTrackUnitHour:
        return 1.0 / 24.0;
    case kTrackUnitDay:
        return 1.0;
    default:
        return periodDays;
    }
}

double TrackableObjectInstance::GetTrackUnitDays(double periodDays) const
{
    return GetTrackUnitDays(GetAttributes().unitTracks, periodDays);
}

// --- Latest position and cached records ---------------------------------------------

void TrackableObjectInstance::SetSelectionRange(bool valid, double longitudeDeg, double latitudeDeg,
                                                double altitudeM, double elevationDeg, double azimuthDeg)
{
    std::lock_guard guard(positionLock_);
    latestValid_ = valid;
    if (!valid)
        return;
    latestLongitudeDeg_ = longitudeDeg;
    latestLatitudeDeg_ = latitudeDeg;
    latestAltitudeM_ = altitudeM;
    latestElevationDeg_ = elevationDeg;
    latestAzimuthDeg_ = azimuthDeg;
}

bool TrackableObjectInstance::GetSelectionRange(double* longitudeDeg, double* latitudeDeg, double* altitudeM,
                                                double* elevationDeg, double* azimuthDeg) const
{
    std::lock_guard guard(positionLock_);
    if (!latestValid_)
        return false;
    if (longitudeDeg)
        *longitudeDeg = latestLongitudeDeg_;
    if (latitudeDeg)
        *latitudeDeg = latestLatitudeDeg_;
    if (altitudeM)
        *altitudeM = latestAltitudeM_;
    if (elevationDeg)
        *elevationDeg = latestElevationDeg_;
    if (azimuthDeg)
        *azimuthDeg = latestAzimuthDeg_;
    return true;
}

bool TrackableObjectInstance::GetCurrentPositionVector(GeodeticPosition& position, double& elevationDeg,
                                                       double& azimuthDeg) const
{
    std::lock_guard guard(positionLock_);
    position.SetLongitudeDeg(latestLongitudeDeg_);
    position.SetLatitudeDeg(latestLatitudeDeg_);
    position.SetAltitude(latestAltitudeM_);
    elevationDeg = latestElevationDeg_;
    azimuthDeg = latestAzimuthDeg_;
    return latestValid_;
}

void TrackableObjectInstance::SetCachedPosition(const CachedPositionRecord& record)
{
    std::lock_guard guard(cacheLock_);
    cachedPosition_ = record;
}

bool TrackableObjectInstance::GetCachedPosition(const GeodeticPosition& observer, double julianDate,
                                                CachedPositionRecord& record, const SystemTime& epoch) const
{
    std::lock_guard guard(cacheLock_);
    const CachedPositionRecord& c = cachedPosition_;
    if (!c.valid || c.observer != observer || c.julianDate != julianDate)
        return false;
    if (epochKeyed_ && !SystemTimesEqual(c.epoch, epoch))
        return false;
    record = c;
    return true;
}

void TrackableObjectInstance::SetCachedPass(const CachedPassInformation& record)
{
    std::lock_guard guard(cacheLock_);
    cachedPass_ = record;
}

bool TrackableObjectInstance::GetCachedPass(const GeodeticPosition& observer, double julianDate,
                                            CachedPassInformation& record, bool refraction,
                                            const HorizonMaskEntryList* maskEntries, const SystemTime& epoch) const
{
    std::lock_guard guard(cacheLock_);
    const CachedPassInformation& c = cachedPass_;
    if (!c.valid || c.observer != observer || c.refraction != refraction)
        return false;
    if (epochKeyed_ && !SystemTimesEqual(c.epoch, epoch))
        return false;
    const PassPart part = ShownPassPart(c.pass);
    if (!part.Whole())
        return false;
    const bool inWindow = julianDate >= c.pass.searchStart ? julianDate <= part.los
                                                            : julianDate >= part.aos && julianDate <= part.los;
    if (!inWindow)
        return false;
    if (!maskEntries) {
        if (!c.maskEntries.empty())
            return false;
    } else if (!EntryListsEqual(*maskEntries, c.maskEntries)) {
        return false;
    }
    record = c;
    return true;
}

bool TrackableObjectInstance::GetOrFindPass(TrackableObject& object, const GeodeticPosition& observer,
                                            double julianDate, bool refraction, const CSharedPtr<HorizonMask>& mask,
                                            const HorizonMaskEntryList* maskEntries, CachedPassInformation& record,
                                            OpenPasses open)
{
    SystemTime epoch{};
    object.GetEpoch(epoch);
    if (GetCachedPass(observer, julianDate, record, refraction, maskEntries, epoch))
        return true;
    PassInformation pass;
    const bool searched = PassSearch(object).FindPassFrom(observer, julianDate, pass, refraction, mask);
    const bool whole = searched && pass.found;
    if (!whole && !(searched && open == OpenPasses::Given && IsOpenPass(pass))) {
        record.valid = false;
        return false;
    }
    record = CachedPassInformation{};
    record.valid = true;
    record.refraction = refraction;
    record.epoch = epoch;
    record.observer = observer;
    if (maskEntries)
        record.maskEntries = *maskEntries;
    record.pass = pass;
    if (whole)
        SetCachedPass(record);
    return true;
}

void TrackableObjectInstance::ClearCachedResults()
{
    {
        std::lock_guard guard(positionLock_);
        latestValid_ = false;
    }
    std::lock_guard guard(cacheLock_);
    cachedPosition_ = CachedPositionRecord{};
    cachedPass_ = CachedPassInformation{};
}

// --- Persistence -----------------------------------------------------------------------

void TrackableObjectInstance::ReadXml(const pugi::xml_node& element)
{
    std::lock_guard guard(attributesLock_);
    Attributes& a = attributes_;
    a.display = static_cast<bool>(element.attribute("DISPLAY"));
    a.displayLabel = static_cast<bool>(element.attribute("DISPLAYLABEL"));
    a.opaque = static_cast<bool>(element.attribute("OPAQUE"));
    int32_t value = 0;
    if (ReadLongAttribute(element, "COLOR", value))
        a.color = static_cast<uint32_t>(value);
    ReadLongAttribute(element, "SHAPE", a.shape);
    if (ReadLongAttribute(element, "COLORBACKGROUND", value))
        a.colorBackground = static_cast<uint32_t>(value);
    ReadLongAttribute(element, "LINEFORWARD", a.lineForward);
    ReadLongAttribute(element, "LINEBACKWARD", a.lineBackward);
    ReadLongAttribute(element, "UNITTRACKS", a.unitTracks);
    ReadDoubleAttribute(element, "NUMTRACKSFORWARD", a.numTracksForward);
    ReadDoubleAttribute(element, "NUMTRACKSBACKWARD", a.numTracksBackward);
}

void TrackableObjectInstance::WriteXml(pugi::xml_node& element) const
{
    const Attributes a = GetAttributes();
    if (a.display)
        SetAttributeText(element, "DISPLAY", "1");
    if (a.displayLabel)
        SetAttributeText(element, "DISPLAYLABEL", "1");
    SetAttributeInt(element, "COLOR", static_cast<int32_t>(a.color));
    SetAttributeInt(element, "SHAPE", a.shape);
    SetAttributeInt(element, "COLORBACKGROUND", static_cast<int32_t>(a.colorBackground));
    if (a.opaque)
        SetAttributeText(element, "OPAQUE", "1");
    SetAttributeDoubleExact(element, "NUMTRACKSFORWARD", a.numTracksForward);
    SetAttributeDoubleExact(element, "NUMTRACKSBACKWARD", a.numTracksBackward);
    SetAttributeInt(element, "UNITTRACKS", a.unitTracks);
    SetAttributeInt(element, "LINEFORWARD", a.lineForward);
    SetAttributeInt(element, "LINEBACKWARD", a.lineBackward);
}

void TrackableObjectInstance::ReadProfileDefaults(const ProfileStore& profile, const std::string& section)
{
    std::lock_guard guard(attributesLock_);
    Attributes& a = attributes_;
    a.color = static_cast<uint32_t>(profile.GetInt(section, "COLOR", 65280));
    a.shape = profile.GetInt(section, "SHAPE", 2);
    a.display = false;
    a.displayLabel = false;
    if (profile.GetInt(section, "DISPLAY", 1) != 0)
        a.display = true;
    if (profile.GetInt(section, "LABEL", 1) != 0)
        a.displayLabel = true;
    a.colorBackground = static_cast<uint32_t>(profile.GetInt(section, "COLORBACKGROUND", 0xFF00FF));
    if (profile.GetInt(section, "OPAQUE", 0) != 0)
        a.opaque = true;
    a.unitTracks = profile.GetInt(section, "UNIT_TRACKS", 1);
    a.lineForward = profile.GetInt(section, "LINE_FORWARD", 1);
    a.lineBackward = profile.GetInt(section, "LINE_BACKWARD", 2);
    a.numTracksForward = CStrToD(profile.GetString(section, "FORWARD", "0.5").c_str());
    a.numTracksBackward = CStrToD(profile.GetString(section, "BACKWARD", "0.5").c_str());
}

void TrackableObjectInstance::WriteProfileDefaults(ProfileStore& profile, const std::string& section) const
{
    const Attributes a = GetAttributes();
    profile.WriteInt(section, "COLOR", static_cast<int>(a.color));
    profile.WriteInt(section, "SHAPE", a.shape);
    profile.WriteInt(section, "DISPLAY", a.display ? 1 : 0);
    profile.WriteInt(section, "LABEL", a.displayLabel ? 1 : 0);
    profile.WriteInt(section, "COLORBACKGROUND", static_cast<int>(a.colorBackground));
    profile.WriteInt(section, "OPAQUE", a.opaque ? 1 : 0);
    profile.WriteInt(section, "UNIT_TRACKS", a.unitTracks);
    profile.WriteInt(section, "LINE_FORWARD", a.lineForward);
    profile.WriteInt(section, "LINE_BACKWARD", a.lineBackward);
    profile.WriteString(section, "FORWARD", StrFormat("%f", a.numTracksForward));
    profile.WriteString(section, "BACKWARD", StrFormat("%f", a.numTracksBackward));
}

bool TrackableObjectInstance::WriteToStream(std::vector<uint8_t>& out) const
{
    const Attributes a = GetAttributes();
    Put<uint32_t>(out, a.color);
    Put<int32_t>(out, a.shape);
    Put<uint8_t>(out, a.display ? 1 : 0);
    Put<uint8_t>(out, a.displayLabel ? 1 : 0);
    Put<uint32_t>(out, a.colorBackground);
    Put<uint8_t>(out, a.opaque ? 1 : 0);
    Put<int32_t>(out, a.unitTracks);
    Put<int32_t>(out, a.lineForward);
    Put<int32_t>(out, a.lineBackward);
    Put<double>(out, a.numTracksForward);
    Put<double>(out, a.numTracksBackward);
    return true;
}

bool TrackableObjectInstance::ReadFromStream(std::span<const uint8_t> data, size_t& offset)
{
    std::lock_guard guard(attributesLock_);
    Attributes& a = attributes_;
    uint8_t flag = 0;
    if (!Take(data, offset, a.color) || !Take(data, offset, a.shape))
        return false;
    if (!Take(data, offset, flag))
        return false;
    a.display = flag != 0;
    if (!Take(data, offset, flag))
        return false;
    a.displayLabel = flag != 0;
    if (!Take(data, offset, a.colorBackground) || !Take(data, offset, flag))
        return false;
    a.opaque = flag != 0;
    return Take(data, offset, a.unitTracks) && Take(data, offset, a.lineForward) &&
           Take(data, offset, a.lineBackward) && Take(data, offset, a.numTracksForward) &&
           Take(data, offset, a.numTracksBackward);
}

void TrackableObjectInstance::CopyAttributesFrom(TrackableObjectInstance& instance)
{
    // No temporary reference: the caller holds the instance, and a count
    // taken and dropped here would destroy an instance nobody held yet.
    if (&instance != this)
        SetAttributes(instance.GetAttributes());
}

// --- Pass lists ----------------------------------------------------------------------------

// The lists are worked on as copies, so the map's lock is never held across a
// pass search.
bool TrackableObjectInstance::CopyPassList(uint32_t observerId, PassesInfoList& list, double* failedFrom) const
{
    std::lock_guard guard(passListsLock_);
    const auto it = passLists_.find(observerId);
    if (it == passLists_.end())
        return false;
    list = it->second.list;
    if (failedFrom)
        *failedFrom = it->second.failedFrom;
    return true;
}

void TrackableObjectInstance::StorePassList(uint32_t observerId, const PassesInfoList& list, double failedFrom)
{
    std::lock_guard guard(passListsLock_);
    StoredPassList& stored = passLists_[observerId];
    stored.list = list;
    stored.failedFrom = failedFrom;
}

bool TrackableObjectInstance::UpdatePassesForSpan(double t, uint32_t observerId, const GeodeticPosition& observer,
                                                  TrackableObject& object, double spanDays, bool refraction,
                                                  const CSharedPtr<HorizonMask>& mask)
{
    PassesInfoList list;
    const bool existed = CopyPassList(observerId, list);
    bool changed = PrepareList(list, existed, t, observer, object.GetMeanElements(), EntriesOf(mask), refraction);
    // Passes that have ended leave the head; the stored list follows.
    bool dropped = false;
    while (list.GetCount() > 0) {
        if (t > PassEnd(list.GetHead())) {
            list.RemoveHead();
            dropped = true;
        } else {
            break;
        }
    }
    if (dropped) {
        list.SetStart(t);
        changed = true;
    }
    const double end = t + spanDays;
    if (list.GetCount() > 0 && !(end > PassEnd(list.GetTail()))) {
        if (changed)
            StorePassList(observerId, list);
        return changed;
    }
    double s = list.GetCount() == 0 ? t : ResumeAfter(list.GetTail(), true);
    for (size_t added = 0; end > s && added < kMaximumPasses; ++added) {
        PassInformation pass{};
        if (!PassSearch(object).FindPassFrom(observer, s, pass, refraction, mask))
            break;
        list.AddPass(pass);
        const double next = ResumeAfter(pass, true);
        if (!(next > s))
            break;
        s = next;
    }
    list.SetStart(t);
    StorePassList(observerId, list);
    return true;
}

bool TrackableObjectInstance::UpdatePassesByCount(double t, uint32_t observerId, const GeodeticPosition& observer,
                                                  TrackableObject& object, int count, bool refraction,
                                                  const CSharedPtr<HorizonMask>& mask)
{
    const MeanElements elements = object.GetMeanElements();
    const HorizonMaskEntryList entries = EntriesOf(mask);
    const size_t wanted = static_cast<size_t>(std::clamp(count, 0, static_cast<int>(kMaximumPasses)));
    // Most calls find the list as it was (a recalculation a second later):
    // answered under the map's lock without copying the list.
    {
        std::lock_guard guard(passListsLock_);
        const auto it = passLists_.find(observerId);
        if (it != passLists_.end() && ByCountListIsCurrent(it->second.list, it->second.failedFrom, t, observer,
                                                           elements, entries, refraction, wanted))
            return false;
    }
    PassesInfoList list;
    double failedFrom = std::numeric_limits<double>::quiet_NaN();
    const bool existed = CopyPassList(observerId, list, &failedFrom);
    // Ended passes leave the head, and a list that lost some is stored even
    // when as many new ones join it: comparing lengths alone would keep the
    // ended passes and search again at every call.
    bool changed = PrepareList(list, existed, t, observer, elements, entries, refraction);
    if (changed)
        failedFrom = std::numeric_limits<double>::quiet_NaN();
    while (list.GetCount() > 0 && t > GeometricLos(list.GetHead())) {
        list.RemoveHead();
        changed = true;
    }
    const double failedBefore = failedFrom;
    if (list.GetCount() < wanted) {
        double s = ByCountResume(list, t);
        if (!SearchFailedBefore(failedFrom, s, list.GetCount() == 0)) {
            while (list.GetCount() < wanted) {
                PassInformation pass{};
                if (!PassSearch(object).FindPassFrom(observer, s, pass, refraction, mask)) {
                    failedFrom = s;
                    break;
                }
                list.AddPass(pass);
                changed = true;
                const double next = ResumeAfter(pass, false);
                if (!(next > s) || next == kNever)
                    break;
                s = next;
            }
        }
    }
    list.SetStart(t);
    if (changed || !SameFailure(failedBefore, failedFrom))
        StorePassList(observerId, list, failedFrom);
    return changed;
}

bool TrackableObjectInstance::GetPass(uint32_t observerId, int index, PassInformation& pass) const
{
    pass.found = false;
    pass.aboveMask = false;
    std::lock_guard guard(passListsLock_);
    const auto it = passLists_.find(observerId);
    return it != passLists_.end() && it->second.list.GetPass(index, pass);
}

size_t TrackableObjectInstance::GetPassCount(uint32_t observerId) const
{
    std::lock_guard guard(passListsLock_);
    const auto it = passLists_.find(observerId);
    return it == passLists_.end() ? 0 : it->second.list.GetCount();
}

bool TrackableObjectInstance::GetPassList(uint32_t observerId, PassesInfoList& list) const
{
    std::lock_guard guard(passListsLock_);
    const auto it = passLists_.find(observerId);
    if (it == passLists_.end())
        return false;
    list = it->second.list;
    return true;
}

// --- Tracks ------------------------------------------------------------------------------------

PositionsInfoList TrackableObjectInstance::UpdateTrackPositions(TrackableObject& object, double from, double to,
                                                                double step, bool forward)
{
    PositionsInfoList list;
    {
        // Taken out rather than shared, so that the samples kept are moved
        // in place instead of copied whole at every update; another
        // drawing meanwhile finds no track and samples its own.
        std::lock_guard guard(trackLock_);
        PositionsInfoList& stored = forward ? forwardTrack_ : backwardTrack_;
        list = stored;
        stored = PositionsInfoList{};
    }
    const MeanElements elements = object.GetMeanElements();
    // Grid times inside (from, to]; a hair of tolerance against rounding.
    const double tolerance = 1e-9;
    const bool usable = std::isfinite(from) && std::isfinite(to) && std::isfinite(step) && step > 0.0 &&
                        to >= from && (to - from) / step <= kMaximumTrackSamples;
    if (!usable) {
        list = PositionsInfoList{};
    } else {
        bool rebuild = list.IsEmpty() || list.GetStep() != step || !SameMeanElements(list.GetMeanElements(), elements);
        if (!rebuild) {
            // Keep the stored samples that lie inside the window.
            double first = list.GetFirstTime();
            while (!list.IsEmpty() && !(first > from + tolerance)) {
                list.RemoveHead();
                first += step;
            }
            while (!list.IsEmpty() &&
                   first + static_cast<double>(list.GetCount() - 1) * step > to + tolerance)
                list.RemoveTail();
            if (list.IsEmpty()) {
                rebuild = true;
            } else {
                list.SetFirstTime(first);
                // Extend the head back towards from, then the tail up to to.
                bool ok = true;
                while (ok && first - step > from + tolerance) {
                    GeodeticPosition p;
                    ok = object.GetGeodeticPosition(first - step, p);
                    if (ok) {
                        list.AddHead(p);
                        first -= step;
                    }
                }
                list.SetFirstTime(first);
                for (;;) {
                    const double next = first + static_cast<double>(list.GetCount()) * step;
                    if (next > to + tolerance)
                        break;
                    GeodeticPosition p;
                    if (!object.GetGeodeticPosition(next, p))
                        break;
                    list.AddTail(p);
                }
            }
        }
        if (rebuild) {
            list = PositionsInfoList{};
            list.SetStep(step);
            list.SetMeanElements(elements);
            const double first = from + step;
            list.SetFirstTime(first);
            const auto count = static_cast<int64_t>((to - from) / step);
            for (int64_t k = 0; k < count; ++k) {
                GeodeticPosition p;
                // A failed position ends the track: the grid must stay whole.
                if (!object.GetGeodeticPosition(first + static_cast<double>(k) * step, p))
                    break;
                list.AddTail(p);
            }
        }
    }
    std::lock_guard guard(trackLock_);
    (forward ? forwardTrack_ : backwardTrack_) = list;
    return list;
}

bool TrackableObjectInstance::GetTrackPosition(bool forward, int index, GeodeticPosition& position) const
{
    std::lock_guard guard(trackLock_);
    return (forward ? forwardTrack_ : backwardTrack_).GetPosition(index, position);
}

PositionsInfoList TrackableObjectInstance::GetTrack(bool forward) const
{
    std::lock_guard guard(trackLock_);
    return forward ? forwardTrack_ : backwardTrack_;
}

void TrackableObjectInstance::ReleaseTracks()
{
    PositionsInfoList forward, backward;
    {
        std::lock_guard guard(trackLock_);
        if (forwardTrack_.IsEmpty() && backwardTrack_.IsEmpty())
            return;
        std::swap(forward, forwardTrack_);
        std::swap(backward, backwardTrack_);
    }
    // The samples are freed outside the lock.
}
