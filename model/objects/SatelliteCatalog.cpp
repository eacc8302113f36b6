#include "model/objects/SatelliteCatalog.h"

#include "model/core/Numbers.h"
#include "model/core/Paths.h"
#include "model/objects/ReferenceCatalogs.h"
#include "model/astro/TimeHelpers.h"
#include "model/core/Report.h"
#include "model/core/StringTable.h"
#include "model/core/Xml.h"
#include "model/elements/TwoLineElements.h"
#include "platform/sgp4/sgp4.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

// A circular orbit at the Earth's equatorial radius makes 17.05 revolutions a
// day; a mean motion above this limit puts the whole orbit under the surface,
// where SGP4 decays at once.
constexpr double kMaxMeanMotionRevPerDay = 17.1;
// The two-line field's eight decimals: anything smaller reads back as 0.
constexpr double kMinMeanMotionRevPerDay = 1e-8;
// " .NNNNNNNN": eight decimals and no whole part, once rounded.
constexpr double kMaxMeanMotionDotSize = 1.0 - 0.5e-8;
// The largest size the two-line exponent fields (a five-digit mantissa and
// an exponent digit) hold: FormatTwoLineExponent writes 999994999.99999976
// as " 99999+9", while the next double up times 1e-4 rounds to 99999.5, a
// mantissa of 100000 that would need a tenth decade. A bound rather than the
// formatting itself, which took a tenth of a catalogue load.
constexpr double kMaxExponentFieldSize = 0x1.dcd5b3bfffffep+29;

// A value in [low, high], or the reason it is not.
bool WithinDegrees(const char* what, double value, double low, double high, std::string& reason)
{
    if (value >= low && value <= high)
        return true;
    reason = StrFormat("%s %s is outside [%s, %s] degrees", what, FormatDoubleExact(value).c_str(),
                       FormatDoubleExact(low).c_str(), FormatDoubleExact(high).c_str());
    return false;
}

// The ranges of the element-set formats, on numbers known to be finite. An
// angle of exactly 360 is taken: a two-line set's four decimals round
// 359.99995 and above to it, and it is the same angle as 0. Angles are never
// wrapped: a set outside these ranges comes from a broken source, and taking
// it as another number would hide that.
bool WithinElementFormats(const MeanElements& e, std::string& reason)
{
    if (!WithinDegrees("inclination", e.inclination, 0.0, 180.0, reason) ||
        !WithinDegrees("right ascension of the node", e.raOfAscNode, 0.0, 360.0, reason) ||
        !WithinDegrees("argument of pericentre", e.argOfPericenter, 0.0, 360.0, reason) ||
        !WithinDegrees("mean anomaly", e.meanAnomaly, 0.0, 360.0, reason))
        return false;
    if (!(e.eccentricity >= 0.0 && e.eccentricity < 1.0)) {
        reason = "eccentricity " + FormatDoubleExact(e.eccentricity) + " is outside [0, 1)";
        return false;
    }
    if (!(e.meanMotion >= kMinMeanMotionRevPerDay)) {
        reason = "mean motion " + FormatDoubleExact(e.meanMotion) + " rev/day is below " +
                 FormatDoubleExact(kMinMeanMotionRevPerDay);
        return false;
    }
    if (e.meanMotion > kMaxMeanMotionRevPerDay) {
        reason = "mean motion " + FormatDoubleExact(e.meanMotion) + " rev/day is above " +
                 FormatDoubleExact(kMaxMeanMotionRevPerDay);
        return false;
    }
    if (!(std::fabs(e.meanMotionDot) < kMaxMeanMotionDotSize)) {
        reason = "first derivative of the mean motion " + FormatDoubleExact(e.meanMotionDot) +
                 " rev/day^2 is not below 1 in size";
        return false;
    }
    const std::pair<const char*, double> exponentFields[] = {
        {"second derivative of the mean motion", e.meanMotionDdot}, {"BSTAR", e.bstar}};
    for (const auto& [what, value] : exponentFields) {
        if (!(std::fabs(value) <= kMaxExponentFieldSize)) {
            reason = StrFormat("%s %s is beyond what a two-line set can hold", what, FormatDoubleExact(value).c_str());
            return false;
        }
    }
    return true;
}

} // namespace

bool IsUsableElementSet(const OrbitMeanElementsMessage& elements, std::string* reason, Sgp4StateBuild* built)
{
    const auto refuse = [reason](std::string why) {
        if (reason)
            *reason = std::move(why);
        return false;
    };
    const MeanElements e = elements.GetMeanElements();
    const double values[] = {e.meanMotionDot, e.meanMotionDdot, e.bstar, e.inclination, e.raOfAscNode,
                             e.eccentricity, e.meanMotion, e.argOfPericenter, e.meanAnomaly, e.epochJulianDay,
                             e.epochDayFraction};
    for (double value : values) {
        if (!std::isfinite(value))
            return refuse("a number is not finite");
    }
    std::string outside;
    if (!WithinElementFormats(e, outside))
        return refuse(std::move(outside));
    // The epoch Julian date is derived from the text only when it reads, so a
    // text that names no real time would leave a stale or zero epoch behind.
    if (!IsValidOmmEpoch(elements.epoch))
        return refuse("epoch '" + elements.epoch + "' is not a UTC date and time");
    // An orbit under the surface at its epoch is still one SGP4 takes (it
    // answers "decayed"); absurd sizes that break its formulas are not.
    Sgp4StateBuild local;
    Sgp4StateBuild& build = built ? *built : local;
    Satellite::BuildSgp4State(elements, build);
    if (!build.ready && SkyvaneSgp4LastError(&build.state) != SKYVANE_SGP4_ERROR_DECAYED)
        return refuse(StrFormat("SGP4 cannot propagate it (error %d)", SkyvaneSgp4LastError(&build.state)));
    return true;
}

bool NamesOnlyItsNumber(const OrbitMeanElementsMessage& elements)
{
    const MeanElements e = elements.GetMeanElements();
    return elements.epoch.empty() && e.meanMotionDot == 0.0 && e.meanMotionDdot == 0.0 && e.bstar == 0.0 &&
           e.inclination == 0.0 && e.raOfAscNode == 0.0 && e.eccentricity == 0.0 && e.meanMotion == 0.0 &&
           e.argOfPericenter == 0.0 && e.meanAnomaly == 0.0;
}

std::string BoundedObjectName(std::string_view name)
{
    size_t characters = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        // A UTF-8 character starts at any byte but a continuation byte.
        if ((static_cast<unsigned char>(name[i]) & 0xC0) != 0x80 && ++characters > kMaxObjectNameCharacters)
            return std::string(name.substr(0, i));
    }
    return std::string(name);
}

std::string ElementSetObjectText(const OrbitMeanElementsMessageNameId& record)
{
    if (record.objectName.empty())
        return StrFormat("%d", record.noradCatId);
    return StrFormat("%s (%d)", BoundedObjectName(record.objectName).c_str(), record.noradCatId);
}

bool ReportUnreadCatalogNumber(const OrbitMeanElementsMessageNameId& record)
{
    const std::optional<std::string>& text = record.UnreadCatalogNumber();
    if (!text)
        return false;
    const std::string object = !record.objectName.empty() ? BoundedObjectName(record.objectName)
                               : !record.objectId.empty()  ? BoundedObjectName(record.objectId)
                                                           : std::string("an object without a name");
    ReportWarning(FormatStringId(IDS_GP_UNUSABLE_ELEMENTS, object.c_str(), CatalogNumberRefusal(*text).c_str()));
    return true;
}

void ReportTwoLineCatalogNumber(const std::string& name, std::string_view line1)
{
    const std::string object = name.empty() ? std::string("an object without a name") : BoundedObjectName(name);
    ReportWarning(
        FormatStringId(IDS_GP_UNUSABLE_ELEMENTS, object.c_str(), TwoLineCatalogNumberRefusal(line1).c_str()));
}

std::string CatalogStamp(std::vector<uint32_t> numbers)
{
    std::sort(numbers.begin(), numbers.end());
    // FNV-1a over the numbers' four bytes each, lowest first.
    uint64_t hash = 14695981039346656037ULL;
    for (const uint32_t number : numbers) {
        for (int shift = 0; shift < 32; shift += 8) {
            hash ^= (number >> shift) & 0xFFu;
            hash *= 1099511628211ULL;
        }
    }
    return StrFormat("%zu-%016llx", numbers.size(), static_cast<unsigned long long>(hash));
}

SatelliteCatalog::SatelliteCatalog(ReferenceCatalogs* references) : registry_(std::make_shared<SatelliteRegistry>())
{
    registry_->references = references;
}

SatelliteCatalog::~SatelliteCatalog()
{
    std::lock_guard lock(registry_->mutex);
    std::vector<uint32_t> numbers;
    for (const auto& [number, entry] : registry_->satellites)
        numbers.push_back(number);
    for (uint32_t number : numbers)
        DeleteLocked(number);
    // Satellites that outlive us keep the registry but no longer count.
    registry_->references = nullptr;
}

bool SatelliteCatalog::Lookup(uint32_t number, Satellite*& satellite) const
{
    std::lock_guard lock(registry_->mutex);
    const auto it = registry_->satellites.find(number);
    if (it == registry_->satellites.end())
        return false;
    satellite = it->second.satellite;
    return true;
}

CSharedPtr<Satellite> SatelliteCatalog::LookupShared(uint32_t number) const
{
    std::lock_guard lock(registry_->mutex);
    const auto it = registry_->satellites.find(number);
    return it == registry_->satellites.end() ? CSharedPtr<Satellite>() : CSharedPtr<Satellite>(it->second.satellite);
}

CHeldPtr<Satellite> SatelliteCatalog::LookupHeld(uint32_t number) const
{
    std::lock_guard lock(registry_->mutex);
    const auto it = registry_->satellites.find(number);
    return it == registry_->satellites.end() ? CHeldPtr<Satellite>() : CHeldPtr<Satellite>(it->second.satellite);
}

bool SatelliteCatalog::SetAt(uint32_t number, Satellite* satellite)
{
    if (!satellite || satellite->GetRegistry() != registry_)
        return false;
    std::lock_guard lock(registry_->mutex);
    satellite->AddRef();
    SatelliteRegistryEntry& entry = registry_->satellites[number];
    const SatelliteRegistryEntry old = entry;
    entry.satellite = satellite;
    entry.referenced = true;
    // The entry points to the new satellite already, so the old one's
    // destructor leaves it alone.
    if (old.satellite && old.satellite != satellite && old.referenced)
        old.satellite->Release();
    else if (old.satellite == satellite && old.referenced)
        satellite->Release(); // already counted once for this entry
    return true;
}

void SatelliteCatalog::ReleaseSatellite(uint32_t number)
{
    std::lock_guard lock(registry_->mutex);
    const auto it = registry_->satellites.find(number);
    if (it != registry_->satellites.end())
        it->second.satellite->Release();
}

size_t SatelliteCatalog::GetCount() const
{
    std::lock_guard lock(registry_->mutex);
    return registry_->satellites.size();
}

void SatelliteCatalog::ForEach(const std::function<void(uint32_t number, Satellite* satellite)>& visit) const
{
    std::lock_guard lock(registry_->mutex);
    for (const auto& [number, entry] : registry_->satellites)
        visit(number, entry.satellite);
}

std::vector<CHeldPtr<Satellite>> SatelliteCatalog::GetSatellites() const
{
    std::vector<CHeldPtr<Satellite>> satellites;
    std::lock_guard lock(registry_->mutex);
    satellites.reserve(registry_->satellites.size());
    for (const auto& [number, entry] : registry_->satellites)
        satellites.emplace_back(entry.satellite);
    return satellites;
}

bool SatelliteCatalog::UpdateFromElements(const OrbitMeanElementsMessageNameId& record, bool respectFreeze, bool force,
                                          bool* created)
{
    if (created)
        *created = false;
    const long long id = record.noradCatId;
    if (id < 0 || id > 0xFFFFFFFFLL)
        return false;
    // Checked before any lock: a nonsense set never replaces a good one.
    std::string reason;
    Sgp4StateBuild built;
    if (!record.HoldsFormatValues(reason) || !IsUsableElementSet(record, &reason, &built)) {
        if (!NamesOnlyItsNumber(record))
            ReportWarning(FormatStringId(IDS_GP_UNUSABLE_ELEMENTS, ElementSetObjectText(record).c_str(),
                                         reason.c_str()));
        return false;
    }
    const auto number = static_cast<uint32_t>(id);
    std::lock_guard lock(registry_->mutex);
    const auto it = registry_->satellites.find(number);
    if (it != registry_->satellites.end() && !it->second.satellite->IsDeleted()) {
        Satellite* satellite = it->second.satellite;
        if (satellite->IsFrozen() && respectFreeze)
            return false;
        const std::string name = record.objectName.empty() ? satellite->GetName() : BoundedObjectName(record.objectName);
        return satellite->UpdateFromElements(name, record, force);
    }
    const std::string name = record.objectName.empty() ? StrFormat("%u", number) : BoundedObjectName(record.objectName);
    Satellite* satellite = Satellite::CreateFromElements(registry_, number, name, record, false, &built);
    if (!satellite || !SetAt(number, satellite))
        return false;
    if (created)
        *created = true;
    return true;
}

void SatelliteCatalog::DeleteLocked(uint32_t number)
{
    const auto it = registry_->satellites.find(number);
    if (it == registry_->satellites.end())
        return;
    Satellite* satellite = it->second.satellite;
    const bool referenced = it->second.referenced;
    it->second.referenced = false;
    satellite->MarkDeleted();
    if (referenced)
        satellite->Release(); // may erase the entry
}

bool SatelliteCatalog::Delete(uint32_t number)
{
    std::lock_guard lock(registry_->mutex);
    const auto it = registry_->satellites.find(number);
    if (it == registry_->satellites.end() || !it->second.referenced)
        return false;
    DeleteLocked(number);
    return true;
}

namespace {

bool NameContains(const std::string& name, const char* text)
{
    return name.find(text) != std::string::npos;
}

} // namespace

size_t SatelliteCatalog::DeleteUnwanted(bool deleteDebris, bool deleteRocketBodies, bool deleteDecayed,
                                        bool deleteStale, double staleDays, double nowJulianDate)
{
    if (!deleteDebris && !deleteRocketBodies && !deleteDecayed && !deleteStale)
        return 0;
    std::lock_guard lock(registry_->mutex);
    std::vector<uint32_t> doomed;
    for (const auto& [number, entry] : registry_->satellites) {
        if (!entry.referenced)
            continue;
        Satellite* s = entry.satellite;
        const int type = s->GetObjectType();
        bool remove = false;
        if (deleteDecayed && s->HasDecayDate())
            remove = true;
        // An epoch in the future gives a negative age: never stale.
        else if (deleteStale && !s->IsUserDefined() && s->GetAgeOfElementsDays(nowJulianDate) > staleDays)
            remove = true;
        else if (deleteDebris && type == Satellite::kTypeDebris)
            remove = true;
        else if (deleteRocketBodies && type == Satellite::kTypeRocketBody)
            remove = true;
        else if (type == Satellite::kTypeUnknown) {
            const std::string name = s->GetName();
            remove = (deleteDebris && NameContains(name, " DEB")) || (deleteRocketBodies && NameContains(name, " R/B"));
        }
        if (remove)
            doomed.push_back(number);
    }
    for (uint32_t number : doomed)
        DeleteLocked(number);
    return doomed.size();
}

size_t SatelliteCatalog::DeleteUnwanted(bool deleteDebris, bool deleteRocketBodies, bool deleteDecayed,
                                        bool deleteStale, double staleDays)
{
    return DeleteUnwanted(deleteDebris, deleteRocketBodies, deleteDecayed, deleteStale, staleDays,
                          CurrentJulianDate());
}

bool SatelliteCatalog::Load(const ProgressCallback& progress)
{
    return LoadFrom(UserDataReadPath(kFileName), progress);
}

bool SatelliteCatalog::LoadFrom(const std::string& path, const ProgressCallback& progress)
{
    pugi::xml_document document;
    const std::string savePath = path == UserDataReadPath(kFileName) ? UserDataWritePath(kFileName) : path;
    const XmlStoreState state = LoadXmlStore(path, document, savePath);
    if (state == XmlStoreState::Damaged)
        incomplete_ = true;
    loadedOwnFile_ = state == XmlStoreState::Loaded && savePath == path;
    if (state != XmlStoreState::Loaded)
        return false;
    const pugi::xml_node root = DocumentElement(document);
    {
        std::lock_guard lock(stampMutex_);
        loadedStamp_ = root.attribute(kCatalogStampAttribute).as_string();
    }
    int64_t index = 0;
    for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling(), ++index) {
        if (!ReportProgress(progress, index, 0))
            break;
        if (child.type() != pugi::node_element)
            continue;
        Satellite* satellite = Satellite::CreateFromXml(registry_, child);
        if (!satellite)
            continue;
        std::lock_guard lock(registry_->mutex);
        SetAt(satellite->GetCatalogNumber(), satellite);
        ReferenceCatalogs* references = registry_->references.load();
        if (references && !satellite->IsUserDefined() && !satellite->GetOwner().empty())
            references->AddToLocalBoxScore(satellite->GetOwner(), satellite->GetObjectType(),
                                          satellite->HasDecayDate(), false);
    }
    return true;
}

namespace {

// The numbers of the satellites still in the catalogue, each visited under
// the registry's lock. A satellite deleted while a view still holds it is
// gone for good.
template <typename Visit>
std::vector<uint32_t> LiveNumbers(SatelliteRegistry& registry, Visit visit)
{
    std::vector<uint32_t> numbers;
    std::lock_guard lock(registry.mutex);
    for (const auto& [number, entry] : registry.satellites) {
        if (!entry.satellite->IsDeleted()) {
            visit(*entry.satellite);
            numbers.push_back(number);
        }
    }
    return numbers;
}

} // namespace

void SatelliteCatalog::WriteXml(pugi::xml_document& document) const
{
    pugi::xml_node root = document.append_child("Satellites");
    std::vector<uint32_t> numbers =
        LiveNumbers(*registry_, [&root](Satellite& satellite) { satellite.WriteXml(root); });
    // A catalogue a damaged file left incomplete vouches for no pair.
    if (!IsIncomplete())
        SetAttributeText(root, kCatalogStampAttribute, CatalogStamp(std::move(numbers)));
}

std::string SatelliteCatalog::CurrentStamp() const
{
    return CatalogStamp(LiveNumbers(*registry_, [](Satellite&) {}));
}

std::string SatelliteCatalog::LoadedStamp() const
{
    std::lock_guard lock(stampMutex_);
    return loadedStamp_;
}

bool SatelliteCatalog::Save(std::string* reason) const
{
    return SaveTo(UserDataWritePath(kFileName), reason);
}

bool SatelliteCatalog::SaveTo(const std::string& path, std::string* reason) const
{
    pugi::xml_document document;
    WriteXml(document);
    return SaveXmlFile(document, path, reason);
}
