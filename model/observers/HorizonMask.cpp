/*
 * Turns a line of azimuth and elevation points into an integer region and answers whether a
 * direction lies below it. Points come from a constructor, SetEntries or ReadXml, and count in
 * direction tests only once RebuildRegion has derived region_ and floor_ from them under lock_.
 * AzimuthColumn and RegionHolds map a direction onto the same arc-minute plane. The name and the
 * users have a mutex of their own, and the users are copied out before the observer database is
 * called, so neither mask lock is held during those calls.
 */
#include "model/observers/HorizonMask.h"

#include "model/astro/Geometry.h"
#include "model/core/Numbers.h"
#include "model/core/Report.h"
#include "model/core/StringTable.h"
#include "model/observers/Observer.h"
#include "model/observers/ObserverRegistry.h"
#include "model/core/Xml.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>

namespace {

constexpr float kMaxElevationRead = 80.0f; // refused, as are all above
constexpr float kMaxAzimuthRead = 360.0f;  // accepted

// ReadEntry and the checks in FormatFloat share this conversion, so a value is tested before
// writing with the same rounding that will read it back.
float ReadFloat(const std::string& text) { return static_cast<float>(CStrToD(text.c_str())); }

// "ALT" 0 <= elevation < 80, then "AZ" 0 <= azimuth <= 360 (NaN fails both).
bool ReadEntry(const pugi::xml_node& child, HorizonMaskEntry& entry)
{
    std::string text;
    if (!GetAttributeText(child, "ALT", text))
        return false;
    // The entry is filled before its range is checked, so after a false return it may hold a
    // refused value and must be dropped.
    entry.elevation = ReadFloat(text);
    if (!(entry.elevation >= 0.0f && entry.elevation < kMaxElevationRead))
        return false;
    if (!GetAttributeText(child, "AZ", text))
        return false;
    entry.azimuth = ReadFloat(text);
    return entry.azimuth >= 0.0f && entry.azimuth <= kMaxAzimuthRead;
}

// The shortest text that the reader (C strtod, then narrowed to float) turns
// back into exactly this float; longer forms only when that one would not.
std::string FormatFloat(float value)
{
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec == std::errc()) {
        std::string text(buffer, end);
        // NaN is unequal even to itself, so without its own test it would never be accepted here.
        if (ReadFloat(text) == value || std::isnan(value))
            return text;
    }
    // Nine significant digits identify a float when the text is rounded once; the reader rounds
    // twice, to double and then to float, so this form is checked as well.
    std::string text = StrFormat("%.9g", static_cast<double>(value));
    if (ReadFloat(text) == value)
        return text;
    return StrFormat("%.17g", static_cast<double>(value)); // the float's exact double
}

} // namespace

bool EntryListsEqual(const HorizonMaskEntryList& list, const HorizonMaskEntryList& other)
{
    if (list.size() != other.size())
        return false;
    for (size_t i = 0; i < list.size(); ++i) {
        if (!(list[i].azimuth == other[i].azimuth) || !(list[i].elevation == other[i].elevation))
            return false;
    }
    return true;
}

HorizonMask::HorizonMask(ObserverRegistry* registry) : registry_(registry) {}

HorizonMask::HorizonMask(ObserverRegistry* registry, const HorizonMaskEntryList& entries)
    : registry_(registry), entries_(entries)
{
}

HorizonMask::~HorizonMask()
{
    if (!registry_ || registry_->IsQuitting())
        return;
    // Users lose their mask name, unless another mask of that name has taken
    // this one's place in the collection (a replaced mask hands its users on).
    std::string name;
    std::set<uint32_t> users;
    {
        std::lock_guard guard(infoMutex_);
        name = name_;
        users = users_;
    }
    // AddOrReplace puts the new mask in the map before it releases the old one, so the name is
    // still found here and the observers keep it. Remove erases the name first, so they lose it.
    if (users.empty() || registry_->Masks().Contains(name))
        return;
    for (uint32_t id : users) {
        // Users are known by identifier only, so the observer may be gone by now; one that has
        // since taken another mask name must keep that.
        CSharedPtr<Observer> observer = registry_->Database().LookupRef(id);
        if (observer && observer->GetHorizonMaskName() == name)
            observer->SetHorizonMaskName(std::string(), false);
    }
}

std::string HorizonMask::GetName() const
{
    std::lock_guard guard(infoMutex_);
    return name_;
}

void HorizonMask::Rename(const std::string& name)
{
    std::set<uint32_t> users;
    {
        // infoMutex_ is not recursive: if it were still held below, an observer calling AddUser,
        // RemoveUser or GetName on this mask would lock up.
        std::lock_guard guard(infoMutex_);
        name_ = name;
        users = users_;
    }
    if (!registry_)
        return;
    for (uint32_t id : users) {
        if (CSharedPtr<Observer> observer = registry_->Database().LookupRef(id))
            observer->SetHorizonMaskName(name, false);
    }
}

void HorizonMask::GetEntries(HorizonMaskEntryList& entries) const
{
    std::lock_guard guard(lock_);
    entries = entries_;
}

HorizonMaskEntryList HorizonMask::GetEntries() const
{
    std::lock_guard guard(lock_);
    return entries_;
}

void HorizonMask::SetEntries(const HorizonMaskEntryList& entries)
{
    {
        std::lock_guard guard(lock_);
        entries_ = entries;
    }
    RebuildRegion();
}

bool HorizonMask::RebuildRegion()
{
    std::lock_guard guard(lock_);
    if (entries_.empty()) {
        region_ = IntegerRegion::Rectangle(0, 0, kPlaneWidth, kPlaneHeight);
        floor_ = std::make_shared<const HorizonMaskFloor>(HorizonMaskFloor::Level(kPlaneHeight));
        hasRegion_ = true;
        return true;
    }
    const HorizonMaskEntry& first = entries_.front();
    const HorizonMaskEntry& last = entries_.back();
    // Elevation at north (arc-minutes), in float arithmetic like the entries.
    float northElevation;
    // The ends are taken by position, so the list is presumed to run in ascending azimuth. Ends at
    // 0 and 360 would make the divisor below zero, hence the mean. Otherwise, with a last entry of
    // 10 degrees at azimuth 350 and a first of 40 at 20, north lies 10/30 of the way: 20 degrees,
    // or row 1200. A single entry gives its own elevation.
    if (first.azimuth == 0.0f && last.azimuth == 360.0f) {
        northElevation = (first.elevation + last.elevation) * 60.0f * 0.5f;
    } else {
        // linear across north from the last entry to the first
        northElevation = ((360.0f - last.azimuth) / (first.azimuth + 360.0f - last.azimuth) *
                              (first.elevation - last.elevation) +
                          last.elevation) *
                         60.0f;
    }
    const int32_t e0 = RoundToInt(northElevation);

    std::vector<IntegerPoint> polygon;
    polygon.reserve(entries_.size() + 5);
    polygon.push_back({0, e0});
    for (const HorizonMaskEntry& entry : entries_)
        polygon.push_back({RoundToInt(entry.azimuth * 60.0f), RoundToInt(entry.elevation * 60.0f)});
    polygon.push_back({kPlaneWidth, e0});
    // The floor must be taken now, while the polygon is only the upper line from column 0 to
    // 21600; the points pushed next close the area along row 0.
    floor_ = std::make_shared<const HorizonMaskFloor>(HorizonMaskFloor::FromUpperChain(polygon));
    polygon.push_back({kPlaneWidth, 0});
    polygon.push_back({0, 0});
    polygon.push_back({0, e0});
    region_ = IntegerRegion::Polygon(polygon);
    hasRegion_ = true;
    return true;
}

bool HorizonMask::CopyRegion(IntegerRegion& region, std::shared_ptr<const HorizonMaskFloor>* floor) const
{
    std::lock_guard guard(lock_);
    region = hasRegion_ ? region_ : IntegerRegion::Rectangle(0, 0, 1, 1);
    // A rebuild makes a new floor object instead of changing the old one, so a pointer handed out
    // here stays consistent with the region copied beside it.
    if (floor)
        *floor = hasRegion_ ? floor_ : std::make_shared<const HorizonMaskFloor>();
    return true;
}

int32_t HorizonMask::AzimuthColumn(double azimuthDeg)
{
    double azimuth = azimuthDeg;
    // fmod keeps the sign of its argument, so -10 stays -10 and needs the added turn to become
    // 350, column 21000.
    if (!(azimuth >= 0.0 && azimuth < 360.0)) {
        azimuth = std::fmod(azimuth, 360.0);
        if (azimuth < 0.0)
            azimuth += 360.0;
    }
    // Rounding can reach the excluded end: 359.995 degrees is 21599.7 arc-minutes, which rounds to
    // 21600 and wraps to column 0.
    const int32_t column = RoundToInt(azimuth * 60.0);
    return column >= kPlaneWidth ? column - kPlaneWidth : column;
}

// Elevation is not clamped here, so a caller that may pass values outside 0 to 90 has to do it
// first, as IsBelowMask does.
bool HorizonMask::RegionHolds(const IntegerRegion& region, double elevationDeg, double azimuthDeg)
{
    return region.Contains(AzimuthColumn(azimuthDeg), RoundToInt(elevationDeg * 60.0));
}

bool HorizonMask::IsBelowMask(double elevationDeg, double azimuthDeg) const
{
    // A direction under the horizontal is thus tested on row 0 instead of falling outside the
    // region and counting as visible.
    const double elevation = std::clamp(elevationDeg, 0.0, 90.0);
    std::lock_guard guard(lock_);
    return hasRegion_ && RegionHolds(region_, elevation, azimuthDeg);
}

void HorizonMask::AddUser(uint32_t observerId)
{
    std::lock_guard guard(infoMutex_);
    // The set makes a repeated call harmless: an observer counts once, and one RemoveUser takes it
    // out.
    users_.insert(observerId);
}

void HorizonMask::RemoveUser(uint32_t observerId)
{
    std::lock_guard guard(infoMutex_);
    users_.erase(observerId);
}

size_t HorizonMask::GetUserCount() const
{
    std::lock_guard guard(infoMutex_);
    return users_.size();
}

std::set<uint32_t> HorizonMask::GetUsers() const
{
    std::lock_guard guard(infoMutex_);
    return users_;
}

bool HorizonMask::ReadXml(const pugi::xml_node& element, std::string& name, ReadReport* report)
{
    ReadReport local;
    ReadReport& said = report ? *report : local;
    said = ReadReport();
    if (std::string_view(element.name()) != "HorizonMask")
        return false;
    std::string readName;
    if (!GetAttributeText(element, "NAME", readName))
        return false;
    {
        std::lock_guard guard(infoMutex_);
        // The name is stored and returned before the size check, because LoadFromDocument needs it
        // to keep a refused element under its name.
        name_ = readName;
    }
    name = readName;

    // A profile around the horizon needs a few hundred points; a file with
    // millions would make every pass search crawl.
    const size_t children = static_cast<size_t>(std::distance(element.children().begin(), element.children().end()));
    if (children > kMaxEntries) {
        ReportWarning(FormatStringId(IDS_HORIZON_MASK_TOO_LARGE, readName.c_str(), children, kMaxEntries));
        said.tooLarge = true;
        return false;
    }
    bool anyEntry = false;
    bool anyChild = false;
    {
        std::lock_guard guard(lock_);
        for (const pugi::xml_node& child : element.children()) {
            anyChild = true;
            HorizonMaskEntry entry;
            if (ReadEntry(child, entry)) {
                // Entries are appended to those already present, so the mask should be a fresh
                // one; the collection makes a new mask for each child it reads.
                entries_.push_back(entry);
                anyEntry = true;
            } else if (child.type() == pugi::node_element) {
                ++said.skippedEntries; // stray text between entries is no entry
            }
        }
    }
    // Children without a usable entry still lead to a rebuild, which on an empty list puts the
    // whole plane below the mask, although the result is false.
    if (anyChild)
        RebuildRegion();
    return anyEntry;
}

void HorizonMask::WriteXml(pugi::xml_node parent, const std::string& name) const
{
    pugi::xml_node element = parent.append_child("HorizonMask");
    SetAttributeText(element, "NAME", name);
    // The loop runs over a copy, so lock_ is not held while the XML is built.
    for (const HorizonMaskEntry& entry : GetEntries()) {
        pugi::xml_node child = element.append_child("Entry");
        SetAttributeText(child, "AZ", FormatFloat(entry.azimuth));
        SetAttributeText(child, "ALT", FormatFloat(entry.elevation));
    }
}
