/*
 * Builds and maintains one view's record of a satellite: its drawing style, its counted reference
 * to the shared satellite, and the eclipse and close-approach results computed for it. A style
 * change from a document, profile or byte record goes into a Style copy and through SetStyle,
 * which rebuilds the elevation list from its text. Searches copy a cached list under its lock,
 * work on the copy unlocked and store it back. The close-approach summary that readers index is
 * derived from two sources, the per-pair lists and the screened days, so a change to either has to
 * be carried into it. No method here takes a second of the instance's own mutexes while holding
 * one, and they are not recursive, so new code should keep to that.
 */
#include "model/instances/SatelliteInstance.h"

#include "model/core/ClipboardBytes.h"
#include "model/core/Numbers.h"
#include "model/core/ProfileStore.h"
#include "model/core/Xml.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// Guards only the pointer below; the style inside the default instance has its own lock.
std::mutex g_defaultMutex;
CSharedPtr<SatelliteInstance> g_defaultInstance;

int32_t ReadLong32(const char* text)
{
    // Where long has 64 bits, "3000000000" is clamped to 2147483647; the bare cast would turn it
    // into -1294967296.
    const long value = CStrToL(text, nullptr, 10);
    return static_cast<int32_t>(std::clamp<long>(value, INT32_MIN, INT32_MAX));
}

// Appends the value's bytes in the machine's own order, without padding or a type mark, so the
// reader must take the same types in the same sequence.
template <typename T>
void Put(std::vector<uint8_t>& out, T value)
{
    const auto* p = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), p, p + sizeof value);
}

template <typename T>
bool Take(std::span<const uint8_t> data, size_t& offset, T& value)
{
    // The offset is compared first because the unsigned subtraction would wrap if it lay past the
    // end. On failure neither the offset nor the value changes.
    if (offset > data.size() || data.size() - offset < sizeof(T))
        return false;
    // Copied bytewise because the offset can fall on an address that is not aligned for T.
    std::memcpy(&value, data.data() + offset, sizeof(T));
    offset += sizeof(T);
    return true;
}

} // namespace

// --- Construction --------------------------------------------------------------------

SatelliteInstance::SatelliteInstance()
{
    SetEpochKeyed(true);
}

SatelliteInstance::SatelliteInstance(Satellite* satellite, SatelliteInstance* style)
{
    SetEpochKeyed(true);
    if (style) {
        CopyStyleFrom(*style);
    } else {
        // The local reference keeps this default alive through the copy, even if another thread
        // calls SetDefaultInstance meanwhile.
        CSharedPtr<SatelliteInstance> defaults = GetDefaultInstance();
        CopyStyleFrom(*defaults);
    }
    satellite_ = satellite;
    catalogNumber_ = satellite ? satellite->GetCatalogNumber() : 0;
}

SatelliteInstance::SatelliteInstance(Satellite* satellite, const pugi::xml_node& element)
{
    SetEpochKeyed(true);
    CSharedPtr<SatelliteInstance> defaults = GetDefaultInstance();
    CopyStyleFrom(*defaults);
    ClearCachedResults();
    // Must follow the copy of the defaults: a missing LINEFOOTPRINT or STYLETRACKS leaves the
    // default's value standing, while FOOTPRINT, SHADOW and ELEVATIONS are replaced either way.
    // Called from a constructor, this runs this class's LoadXml even when a derived class
    // overrides it.
    LoadXml(element);
    satellite_ = satellite;
    catalogNumber_ = satellite ? satellite->GetCatalogNumber() : 0;
}

void SatelliteInstance::SetDefaultInstance(const CSharedPtr<SatelliteInstance>& instance)
{
    std::lock_guard guard(g_defaultMutex);
    g_defaultInstance = instance;
}

CSharedPtr<SatelliteInstance> SatelliteInstance::GetDefaultInstance()
{
    {
        std::lock_guard guard(g_defaultMutex);
        // The returned reference is made before the guard is released, so a concurrent replacement
        // cannot drop the instance in between.
        if (g_defaultInstance)
            return g_defaultInstance;
    }
    // A new instance on each call, so changes a caller makes to it do not reach later callers. The
    // default constructor does not ask for defaults, so there is no recursion.
    return CSharedPtr<SatelliteInstance>(new SatelliteInstance());
}

// --- Style ------------------------------------------------------------------------------

std::vector<double> SatelliteInstance::ParseElevations(const std::string& text)
{
    std::vector<double> values;
    size_t i = 0;
    while (i < text.size()) {
        // Skipping whole runs of separators means that "10, 20" yields no empty part between the
        // comma and the space.
        const size_t start = text.find_first_not_of(",: ", i);
        if (start == std::string::npos)
            break;
        const size_t end = text.find_first_of(",: ", start);
        const std::string token = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const double v = CStrToD(token.c_str());
        // For "10, 95:abc" the parts read 10, 95 and 0, and the result is {10, 0}. A NaN fails
        // both comparisons and is dropped as well.
        if (v >= 0.0 && v < 90.0)
            values.push_back(v);
        if (end == std::string::npos)
            break;
        i = end;
    }
    // Keeps the list from ever being empty, so readers can count on at least one elevation.
    if (values.empty())
        values.push_back(0.0);
    return values;
}

SatelliteInstance::Style SatelliteInstance::GetStyle() const
{
    std::lock_guard guard(styleLock_);
    return style_;
}

void SatelliteInstance::SetStyle(const Style& style)
{
    // Parsed before locking to keep the lock short. The text and its list are then replaced under
    // one lock, so they always match; a reader calling GetElevationsText and GetElevations
    // separately may still see an edit fall between the two calls.
    std::vector<double> elevations = ParseElevations(style.elevationsText);
    std::lock_guard guard(styleLock_);
    style_ = style;
    elevations_ = std::move(elevations);
}

void SatelliteInstance::SetElevationsText(const std::string& text)
{
    std::vector<double> elevations = ParseElevations(text);
    std::lock_guard guard(styleLock_);
    style_.elevationsText = text;
    elevations_ = std::move(elevations);
}

std::string SatelliteInstance::GetElevationsText() const
{
    std::lock_guard guard(styleLock_);
    return style_.elevationsText;
}

std::vector<double> SatelliteInstance::GetElevations() const
{
    std::lock_guard guard(styleLock_);
    return elevations_;
}

// --- Persistence -------------------------------------------------------------------------

void SatelliteInstance::SaveXml(pugi::xml_node& element) const
{
    WriteXml(element);
    const Style s = GetStyle();
    if (s.footprint)
        SetAttributeText(element, "FOOTPRINT", "1");
    if (s.shadow)
        SetAttributeText(element, "SHADOW", "1");
    SetAttributeInt(element, "STYLETRACKS", s.styleTracks);
    SetAttributeInt(element, "LINEFOOTPRINT", s.lineFootprint);
    SetAttributeText(element, "ELEVATIONS", s.elevationsText);
}

void SatelliteInstance::LoadXml(const pugi::xml_node& element)
{
    ReadXml(element);
    Style s = GetStyle();
    // Only presence counts, so FOOTPRINT="0" also switches the footprint on. This matches SaveXml,
    // which leaves the attribute out when the flag is off.
    s.footprint = static_cast<bool>(element.attribute("FOOTPRINT"));
    s.shadow = static_cast<bool>(element.attribute("SHADOW"));
    if (const pugi::xml_attribute a = element.attribute("LINEFOOTPRINT"))
        s.lineFootprint = ReadLong32(a.value());
    if (const pugi::xml_attribute a = element.attribute("STYLETRACKS"))
        s.styleTracks = ReadLong32(a.value());
    // pugixml gives an empty string for a missing attribute, which SetStyle turns into the list
    // {0}.
    s.elevationsText = element.attribute("ELEVATIONS").value();
    SetStyle(s);
}

void SatelliteInstance::CopyStyleFrom(SatelliteInstance& instance)
{
    if (&instance == this)
        return;
    CopyAttributesFrom(instance);
    // GetStyle returns a copy and has released the other instance's lock before SetStyle takes
    // this one's, so two instances copying from each other cannot deadlock.
    SetStyle(instance.GetStyle());
}

void SatelliteInstance::SaveDefaults(ProfileStore& profile, const std::string& section) const
{
    WriteProfileDefaults(profile, section);
    const Style s = GetStyle();
    profile.WriteInt(section, "STYLE_TRACKS", s.styleTracks);
    profile.WriteInt(section, "LINE_FOOTPRINT", s.lineFootprint);
    profile.WriteInt(section, "FOOTPRINT", s.footprint ? 1 : 0);
    profile.WriteInt(section, "SHADOW", s.shadow ? 1 : 0);
    profile.WriteString(section, "ELEVATIONS", s.elevationsText);
}

void SatelliteInstance::LoadDefaults(const ProfileStore& profile, const std::string& section)
{
    ReadProfileDefaults(profile, section);
    Style s = GetStyle();
    // The fallback of 2 applies when the profile lacks the key; a freshly constructed Style has 1.
    s.styleTracks = profile.GetInt(section, "STYLE_TRACKS", 2);
    s.lineFootprint = profile.GetInt(section, "LINE_FOOTPRINT", 1);
    s.footprint = profile.GetInt(section, "FOOTPRINT", 0) != 0;
    s.shadow = profile.GetInt(section, "SHADOW", 1) != 0;
    s.elevationsText = profile.GetString(section, "ELEVATIONS", "");
    SetStyle(s);
}

bool SatelliteInstance::WriteToStream(std::vector<uint8_t>& out) const
{
    TrackableObjectInstance::WriteToStream(out);
    const Style s = GetStyle();
    // These fields take 14 bytes plus 2 per UTF-16 unit: "10,20" adds 24 bytes after the base
    // record. ReadFromStream depends on this order and these widths, so change both together.
    Put<int32_t>(out, s.styleTracks);
    Put<int32_t>(out, s.lineFootprint);
    Put<uint8_t>(out, s.footprint ? 1 : 0);
    Put<uint8_t>(out, s.shadow ? 1 : 0);
    const std::u16string text = Utf8ToUtf16(s.elevationsText);
    Put<int32_t>(out, static_cast<int32_t>(text.size()));
    for (char16_t unit : text)
        Put<uint16_t>(out, static_cast<uint16_t>(unit));
    return true;
}

bool SatelliteInstance::ReadFromStream(std::span<const uint8_t> data, size_t& offset)
{
    if (!TrackableObjectInstance::ReadFromStream(data, offset))
        return false;
    Style s = GetStyle();
    uint8_t flag = 0;
    int32_t length = 0;
    // Once one part is missing, ok stays false and the later parts are skipped; fields already
    // read keep their new values and the others keep the current style's.
    bool ok = Take(data, offset, s.styleTracks) && Take(data, offset, s.lineFootprint);
    if (ok && (ok = Take(data, offset, flag)))
        s.footprint = flag != 0;
    if (ok && (ok = Take(data, offset, flag)))
        s.shadow = flag != 0;
    ok = ok && Take(data, offset, length);
    s.elevationsText.clear();
    if (ok) {
        const size_t rest = data.size() - offset;
        // Dividing the rest avoids overflow in doubling the length, and the test comes before the
        // buffer is allocated. With 7 bytes left, a length of 3 is accepted and 4 is refused.
        if (length < 0 || static_cast<size_t>(length) > rest / 2) {
            ok = false;
        } else {
            std::u16string text(static_cast<size_t>(length), u'\0');
            for (size_t k = 0; k < text.size(); ++k) {
                uint16_t unit = 0;
                // The result can be ignored because the length check has shown that all the units
                // are there.
                Take(data, offset, unit);
                text[k] = static_cast<char16_t>(unit);
            }
            s.elevationsText = Utf16ToUtf8(text);
        }
    }
    // Runs after a failed read too, so the parts read so far take effect and the elevation list
    // matches the cleared text.
    SetStyle(s);
    return ok;
}

// --- The satellite -------------------------------------------------------------------------

Satellite* SatelliteInstance::GetSatellite(SatelliteInstanceOwner* group)
{
    // Declared outside the locked block so that the reference is given up only after
    // satelliteLock_ is free.
    CSharedPtr<Satellite> deleted;
    uint32_t number = 0;
    {
        std::lock_guard guard(satelliteLock_);
        // The pointer returned is not counted for the caller; it rests on the reference that
        // satellite_ keeps.
        if (!satellite_ || !satellite_->IsDeleted())
            return satellite_.Get();
        // Taken out under the lock, so only one caller gives it back.
        deleted = std::move(satellite_);
        number = catalogNumber_;
    }
    // The group may hold the last reference on this instance.
    CSharedPtr<SatelliteInstance> self(this);
    // Called without satelliteLock_, so the group may call GetCatalogNumber or GetSatellite on
    // this instance while removing it.
    if (group)
        group->RemoveSatellite(number);
    // Members must not be touched after this point except while self lives; its release at the
    // return may destroy the instance.
    deleted.Reset();
    return nullptr;
}

uint32_t SatelliteInstance::GetCatalogNumber() const
{
    std::lock_guard guard(satelliteLock_);
    // GetSatellite leaves catalogNumber_ set when it forgets the satellite, so the pointer decides
    // whether the number still counts.
    return satellite_ ? catalogNumber_ : 0;
}

// --- Eclipses -----------------------------------------------------------------------------------

namespace {

// The given Sun, or the default one (kept alive by keep); null when neither exists.
SunEphemeris* SunOrDefault(SunEphemeris* sun, std::shared_ptr<SunEphemeris>& keep)
{
    // In this case keep stays empty. Otherwise the raw pointer returned is good only as long as
    // the caller's keep is in scope.
    if (sun)
        return sun;
    keep = GetDefaultSunEphemeris();
    return keep.get();
}

} // namespace

bool SatelliteInstance::UpdateEclipses(double start, Satellite& satellite, double spanDays, SunEphemeris* sun)
{
    std::shared_ptr<SunEphemeris> fallback;
    sun = SunOrDefault(sun, fallback);
    if (!sun)
        return false;
    EclipsesInfoList list = GetEclipses();
    // The leading :: is needed because the member of the same name hides the free function.
    const bool changed = ::UpdateEclipses(list, start, satellite, spanDays, *sun);
    std::lock_guard guard(eclipseLock_);
    eclipses_ = std::move(list);
    return changed;
}

bool SatelliteInstance::UpdateEclipsesByCount(double start, Satellite& satellite, int count, SunEphemeris* sun)
{
    std::shared_ptr<SunEphemeris> fallback;
    sun = SunOrDefault(sun, fallback);
    if (!sun)
        return false;
    {
        // Nothing to search or drop (the steady state): no copy of the list.
        const MeanElements elements = satellite.GetMeanElements();
        // The mean elements were fetched first so that eclipseLock_ is not held during the call
        // into the satellite.
        std::lock_guard guard(eclipseLock_);
        if (EclipsesByCountCurrent(eclipses_, start, elements, count))
            return false;
    }
    EclipsesInfoList list = GetEclipses();
    const bool changed = ::UpdateEclipsesByCount(list, start, satellite, count, *sun);
    std::lock_guard guard(eclipseLock_);
    eclipses_ = std::move(list);
    return changed;
}

bool SatelliteInstance::GetEclipse(int index, EclipseInformation& eclipse) const
{
    eclipse.valid = false;
    std::lock_guard guard(eclipseLock_);
    if (index < 0 || static_cast<size_t>(index) >= eclipses_.eclipses.size())
        return false;
    // The whole record is copied, so valid ends up as stored, not simply true.
    eclipse = eclipses_.eclipses[static_cast<size_t>(index)];
    return true;
}

int SatelliteInstance::GetEclipseCount() const
{
    std::lock_guard guard(eclipseLock_);
    return static_cast<int>(eclipses_.eclipses.size());
}

EclipsesInfoList SatelliteInstance::GetEclipses() const
{
    std::lock_guard guard(eclipseLock_);
    return eclipses_;
}

// --- Close approaches ----------------------------------------------------------------------------

bool SatelliteInstance::UpdateNearCollisions(Satellite& own, Satellite& other, int32_t startDay, int32_t spanDays)
{
    const uint32_t number = other.GetCatalogNumber();
    // Comparing numbers as well as addresses also rules out two objects that stand for the same
    // catalogue entry.
    if (&own == &other || number == own.GetCatalogNumber())
        return false;
    NearCollisionsInfoList list;
    {
        std::lock_guard guard(masterLock_);
        const auto it = master_.find(number);
        if (it != master_.end())
            list = it->second;
    }
    // Summed in 64 bits and then capped: day 2147483000 with a span of 1000 gives 2147484000,
    // which becomes 2147483647. A negative span counts as 0, leaving just startDay.
    const int64_t end = static_cast<int64_t>(startDay) + std::max<int32_t>(spanDays, 0);
    const bool changed = UpdateCloseApproaches(own, other, startDay,
                                               static_cast<int32_t>(std::min<int64_t>(end, INT32_MAX)), list);
    // Copied now because the list is moved into master_ next, and the merge below runs without
    // masterLock_.
    std::vector<NearCollisionInformation> approaches = list.approaches;
    {
        std::lock_guard guard(masterLock_);
        master_[number] = std::move(list);
    }
    if (!changed)
        return false;
    std::lock_guard guard(closeApproachLock_);
    // Clears this partner's old records before the new ones go in, so repeated updates do not pile
    // up duplicates. The number is stored signed and cast back for the comparison.
    std::erase_if(summary_, [&](const NearCollisionSummary& s) {
        return static_cast<uint32_t>(s.otherNumber) == number;
    });
    for (const NearCollisionInformation& a : approaches) {
        // Finds the first record that is not earlier, which relies on summary_ being sorted
        // already. With times 10, 20, 30, a new 20 goes in before the existing 20.
        const auto at = std::find_if(summary_.begin(), summary_.end(), [&](const NearCollisionSummary& s) {
            return !(s.approach.timeJulianDate < a.timeJulianDate);
        });
        summary_.insert(at, NearCollisionSummary{a, static_cast<int32_t>(number), 0});
    }
    return true;
}

int SatelliteInstance::GetNearCollisionCount() const
{
    std::lock_guard guard(closeApproachLock_);
    return static_cast<int>(summary_.size());
}

bool SatelliteInstance::LookupNearCollision(int index, NearCollisionSummary& record) const
{
    std::lock_guard guard(closeApproachLock_);
    if (index < 0 || static_cast<size_t>(index) >= summary_.size()) {
        // Only the flag and the number are reset; the other fields keep what the caller passed in.
        record.approach.found = false;
        record.otherNumber = 0;
        return false;
    }
    record = summary_[static_cast<size_t>(index)];
    return true;
}

std::vector<NearCollisionSummary> SatelliteInstance::GetNearCollisions() const
{
    std::lock_guard guard(closeApproachLock_);
    return summary_;
}

// --- Close approaches screened by whole day ------------------------------------------------------

bool SatelliteInstance::TrimScreenedDays(int32_t firstDay, int32_t lastDay, const MeanElements& ownElements,
                                         bool discardAll, std::vector<int32_t>& kept)
{
    kept.clear();
    bool dropped = false;
    {
        std::lock_guard guard(screenedLock_);
        if (discardAll || !SameMeanElements(screenedElements_, ownElements)) {
            // Emptying a map that held nothing is not a drop, which spares a rebuild when only the
            // elements changed.
            dropped = !screenedDays_.empty();
            screenedDays_.clear();
            screenedElements_ = ownElements;
        }
        for (auto it = screenedDays_.begin(); it != screenedDays_.end();) {
            // With days 100, 101 and 105 held and a window of 101 to 104, days 100 and 105 go,
            // kept becomes {101} and the result is true. The map's order makes kept increasing.
            if (it->first < firstDay || it->first > lastDay) {
                it = screenedDays_.erase(it);
                dropped = true;
            } else {
                kept.push_back(it->first);
                ++it;
            }
        }
    }
    // Must stay outside the block above: the rebuild locks screenedLock_ itself and would deadlock
    // if it were still held.
    if (dropped)
        RebuildNearCollisionSummary();
    return dropped;
}

void SatelliteInstance::StoreScreenedDay(int32_t day, const MeanElements& ownElements,
                                         std::vector<ScreenedPartnerApproach> approaches)
{
    {
        std::lock_guard guard(screenedLock_);
        // Days screened with another element set are no longer true.
        if (!SameMeanElements(screenedElements_, ownElements)) {
            screenedDays_.clear();
            screenedElements_ = ownElements;
        }
        // Replaces any earlier result for the day. An empty list is stored too, so a day without
        // approaches still counts as screened.
        screenedDays_[day] = std::move(approaches);
    }
    RebuildNearCollisionSummary();
}

std::vector<int32_t> SatelliteInstance::GetScreenedDays() const
{
    std::lock_guard guard(screenedLock_);
    std::vector<int32_t> days;
    for (const auto& entry : screenedDays_)
        days.push_back(entry.first);
    return days;
}

void SatelliteInstance::RebuildNearCollisionSummary()
{
    std::vector<NearCollisionSummary> records;
    {
        // Each source is copied under its own lock, one after the other, so a search storing its
        // results waits only for the copying and not for the sort.
        std::lock_guard guard(masterLock_);
        for (const auto& [number, list] : master_)
            for (const NearCollisionInformation& a : list.approaches)
                records.push_back(NearCollisionSummary{a, static_cast<int32_t>(number), 0});
    }
    {
        std::lock_guard guard(screenedLock_);
        for (const auto& entry : screenedDays_)
            for (const ScreenedPartnerApproach& a : entry.second)
                records.push_back(NearCollisionSummary{a.approach, static_cast<int32_t>(a.partner), 0});
    }
    // The sources were appended one after the other, so the whole has to be sorted; the insertion
    // in UpdateNearCollisions relies on this order. Records with equal times stay as collected,
    // per-pair ones before screened ones.
    std::stable_sort(records.begin(), records.end(), [](const NearCollisionSummary& x, const NearCollisionSummary& y) {
        return x.approach.timeJulianDate < y.approach.timeJulianDate;
    });
    // The finished list is swapped in whole, so a reader sees the old summary or the new one,
    // never a partly built one. Indexes obtained earlier may then point to other records.
    std::lock_guard guard(closeApproachLock_);
    summary_ = std::move(records);
}
