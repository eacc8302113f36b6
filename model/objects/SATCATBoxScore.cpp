/*
 * Keeps a map from owner code to four counters, plus the date of the last update, behind one
 * mutex. Increment and Decrement both go through Adjust, which changes the owner's counter and the
 * matching one under "All" in the same locked step. SetCounts and ReadXml store counts as given
 * and do not recompute the sums, so whoever uses them supplies "All" as well. WriteXml writes
 * "All" like any other owner, which is how the sums survive a save and a load.
 */
#include "model/objects/SATCATBoxScore.h"

#include "model/core/Xml.h"

#include <strings.h>

namespace {

bool IsAllOwners(const std::string& owner) { return ::strcasecmp(owner.c_str(), SATCATBoxScore::kAllOwners) == 0; }

// Returns a reference into counts so that the caller can change the counter in place: a decayed
// object that is not a payload selects othersDecayed.
uint32_t& CountFor(SATCATOwnerCounts& counts, bool isPayload, bool decayed)
{
    if (isPayload)
        return decayed ? counts.payloadsDecayed : counts.payloadsOnOrbit;
    return decayed ? counts.othersDecayed : counts.othersOnOrbit;
}

// A missing attribute leaves its counter alone; ReadXml passes counters that start at 0.
void ReadPair(const pugi::xml_node& element, uint32_t& onOrbit, uint32_t& decayed)
{
    int value = 0;
    if (GetAttributeInt(element, "ON_ORBIT", value))
        onOrbit = static_cast<uint32_t>(value);
    value = 0;
    if (GetAttributeInt(element, "DECAYED", value))
        decayed = static_cast<uint32_t>(value);
}

void WritePair(pugi::xml_node& parent, const char* name, uint32_t onOrbit, uint32_t decayed)
{
    pugi::xml_node child = parent.append_child(name);
    SetAttributeInt(child, "ON_ORBIT", onOrbit);
    SetAttributeInt(child, "DECAYED", decayed);
}

} // namespace

void SATCATBoxScore::Adjust(const std::string& owner, bool isPayload, bool decayed, int delta)
{
    if (owner.empty())
        return;
    std::lock_guard lock(mutex_);
    auto it = owners_.find(owner);
    if (it == owners_.end()) {
        // Returning here also leaves "All" alone, so removing an object of an unknown owner does
        // not lower the sums.
        if (delta < 0)
            return;
        it = owners_.emplace(owner, SATCATOwnerCounts{}).first;
    }
    // Counters are unsigned, so one at 0 has to stay there: subtracting 1 would wrap to
    // 4294967295.
    const auto apply = [&](SATCATOwnerCounts& counts) {
        uint32_t& count = CountFor(counts, isPayload, decayed);
        if (delta > 0)
            ++count;
        else if (count > 0)
            --count;
    };
    apply(it->second);
    // On an empty score, one payload on orbit for owner A and one for owner B leave 1 under each
    // and 2 under "All". When the owner is "All" itself the first apply has already counted it.
    // Adding the "All" entry does not invalidate the iterator, as this is a std::map.
    if (!IsAllOwners(owner))
        apply(owners_[kAllOwners]);
}

void SATCATBoxScore::Increment(const std::string& owner, bool isPayload, bool decayed)
{
    Adjust(owner, isPayload, decayed, +1);
}

void SATCATBoxScore::Decrement(const std::string& owner, bool isPayload, bool decayed)
{
    Adjust(owner, isPayload, decayed, -1);
}

bool SATCATBoxScore::Lookup(const std::string& owner, SATCATOwnerCounts& counts) const
{
    std::lock_guard lock(mutex_);
    const auto it = owners_.find(owner);
    // When the owner is unknown, counts keeps what the caller had in it.
    if (it == owners_.end())
        return false;
    counts = it->second;
    return true;
}

void SATCATBoxScore::SetCounts(const std::string& owner, const SATCATOwnerCounts& counts)
{
    std::lock_guard lock(mutex_);
    owners_[owner] = counts;
}

void SATCATBoxScore::ForEach(
    const std::function<void(const std::string& owner, const SATCATOwnerCounts& counts)>& visit) const
{
    // The lock is held during the visits. The mutex is recursive, so visit may call Lookup on this
    // score, but it must not remove owners, which would break the loop. A slow visitor holds up
    // counting on other threads.
    std::lock_guard lock(mutex_);
    for (const auto& [owner, counts] : owners_)
        visit(owner, counts);
}

size_t SATCATBoxScore::GetCount() const
{
    std::lock_guard lock(mutex_);
    return owners_.size();
}

void SATCATBoxScore::Copy(const SATCATBoxScore& other)
{
    // Copy under the other's lock first, so two box scores never lock each other.
    std::map<std::string, SATCATOwnerCounts> owners;
    SystemTime updateTime;
    {
        std::lock_guard lock(other.mutex_);
        owners = other.owners_;
        updateTime = other.updateTime_;
    }
    std::lock_guard lock(mutex_);
    owners_ = std::move(owners);
    updateTime_ = updateTime;
}

void SATCATBoxScore::RemoveAll()
{
    std::lock_guard lock(mutex_);
    owners_.clear();
    // The date goes too, so an emptied score does not look recently updated.
    updateTime_ = SystemTime{};
}

SystemTime SATCATBoxScore::GetUpdateTime() const
{
    std::lock_guard lock(mutex_);
    return updateTime_;
}

void SATCATBoxScore::SetUpdateTime(const SystemTime& time)
{
    std::lock_guard lock(mutex_);
    updateTime_ = time;
}

void SATCATBoxScore::ReadXml(const pugi::xml_node& element)
{
    // Parts missing from the element stay 0, so an element without a date resets the stored one.
    SystemTime date{};
    int16_t value = 0;
    if (GetAttributeShort(element, "UPDATE_TIME_YEAR", value))
        date.year = static_cast<uint16_t>(value);
    value = 0;
    if (GetAttributeShort(element, "UPDATE_TIME_MONTH", value))
        date.month = static_cast<uint16_t>(value);
    value = 0;
    if (GetAttributeShort(element, "UPDATE_TIME_DAY", value))
        date.day = static_cast<uint16_t>(value);

    std::lock_guard lock(mutex_);
    updateTime_ = date;
    for (pugi::xml_node owner = element.first_child(); owner; owner = owner.next_sibling()) {
        if (owner.type() != pugi::node_element)
            continue;
        std::string abbreviation;
        if (!GetAttributeText(owner, "ABBR", abbreviation) || abbreviation.empty())
            continue;
        SATCATOwnerCounts counts;
        for (pugi::xml_node part = owner.first_child(); part; part = part.next_sibling()) {
            if (part.type() != pugi::node_element)
                continue;
            if (::strcasecmp(part.name(), "PAYLOAD") == 0)
                ReadPair(part, counts.payloadsOnOrbit, counts.payloadsDecayed);
            else if (::strcasecmp(part.name(), "OTHER") == 0)
                ReadPair(part, counts.othersOnOrbit, counts.othersDecayed);
        }
        // Replaces the owner's counts rather than adding to them, so reading the same file twice
        // changes nothing, and the last of two elements with one abbreviation wins.
        owners_[abbreviation] = counts;
    }
}

void SATCATBoxScore::WriteXml(pugi::xml_node& element, const SystemTime& now)
{
    std::lock_guard lock(mutex_);
    // Only year, month and day are kept, the parts that go into the file, so the date in memory
    // equals the one a later load gives.
    updateTime_ = SystemTime{};
    updateTime_.year = now.year;
    updateTime_.month = now.month;
    updateTime_.day = now.day;
    SetAttributeInt(element, "UPDATE_TIME_YEAR", now.year);
    SetAttributeInt(element, "UPDATE_TIME_MONTH", now.month);
    SetAttributeInt(element, "UPDATE_TIME_DAY", now.day);
    for (const auto& [owner, counts] : owners_) {
        pugi::xml_node child = element.append_child("Owner");
        SetAttributeText(child, "ABBR", owner);
        WritePair(child, "PAYLOAD", counts.payloadsOnOrbit, counts.payloadsDecayed);
        WritePair(child, "OTHER", counts.othersOnOrbit, counts.othersDecayed);
    }
}
