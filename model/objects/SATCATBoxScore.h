#pragma once
// Catalogued objects counted per owner code: payloads and other objects, on
// orbit and decayed, with the sums under the owner "All". Used for the global
// box score (from catalogue downloads) and the local one (from our satellites).
// Thread-safe: the element-set worker and the user-interface thread both count.

#include "model/core/SystemTime.h"

#include <pugixml.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

struct SATCATOwnerCounts {
    uint32_t payloadsOnOrbit = 0;
    uint32_t payloadsDecayed = 0;
    uint32_t othersOnOrbit = 0;
    uint32_t othersDecayed = 0;

    bool operator==(const SATCATOwnerCounts&) const = default;
};

class SATCATBoxScore {
public:
    static constexpr const char* kAllOwners = "All";

    SATCATBoxScore() = default;
    SATCATBoxScore(const SATCATBoxScore& other) { Copy(other); }
    SATCATBoxScore& operator=(const SATCATBoxScore& other)
    {
        if (this != &other)
            Copy(other);
        return *this;
    }

    // Empty owners are ignored; "All" (any case) is counted only once.
    void Increment(const std::string& owner, bool isPayload, bool decayed);
    // Unknown owners are ignored; counts stop at 0.
    void Decrement(const std::string& owner, bool isPayload, bool decayed);

    bool Lookup(const std::string& owner, SATCATOwnerCounts& counts) const;
    void SetCounts(const std::string& owner, const SATCATOwnerCounts& counts);
    // Visits every owner in key order.
    void ForEach(const std::function<void(const std::string& owner, const SATCATOwnerCounts& counts)>& visit) const;
    size_t GetCount() const;

    void Copy(const SATCATBoxScore& other);
    void RemoveAll();

    SystemTime GetUpdateTime() const;
    void SetUpdateTime(const SystemTime& time);

    // Reads the update date and the owners' counts; other owners stay.
    void ReadXml(const pugi::xml_node& element);
    // Stamps today's UTC date (now is the current UTC time) on the element and
    // on this box score, then appends one "Owner" element per owner.
    void WriteXml(pugi::xml_node& element, const SystemTime& now);

private:
    void Adjust(const std::string& owner, bool isPayload, bool decayed, int delta);

    mutable std::recursive_mutex mutex_;
    std::map<std::string, SATCATOwnerCounts> owners_;
    SystemTime updateTime_{};
};
