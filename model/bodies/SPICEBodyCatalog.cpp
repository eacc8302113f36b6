/*
 * Keeps reference-counted bodies in a map by id, fills it from the body table and hands out plain
 * pointers. One mutex guards both the map and the separate Sun pointer, which has to follow
 * whatever replaces the Sun's entry. Lookups take no reference, so a returned pointer is good only
 * while the entry or a caller's own reference lasts.
 */
#include "model/bodies/SPICEBodyCatalog.h"

#include <algorithm>

SPICEBodyCatalog::SPICEBodyCatalog()
{
    bodies_.reserve(50);
}

SPICEBodyCatalog::~SPICEBodyCatalog()
{
    // Swapped out so that the releases, which may destroy bodies, run without the lock.
    std::unordered_map<uint32_t, SPICEBody*> bodies;
    {
        std::lock_guard lock(mutex_);
        bodies.swap(bodies_);
        sun_ = nullptr;
    }
    for (auto& [id, body] : bodies)
        body->Release();
}

SPICEBodySun* SPICEBodyCatalog::LoadBodies()
{
    SPICEBodySun* sun = nullptr;
    for (const SPICEBodyRow& row : SPICEBodyTable()) {
        SPICEBody* body = nullptr;
        if (row.naifId == 10) {
            sun = new SPICEBodySun(row);
            body = sun;
        } else {
            body = new SPICEBody(row);
        }
        Add(body->GetId(), body);
    }
    // Set only after the loop: on a second load, Add replaces the old Sun and clears sun_. Add
    // also takes this non-recursive mutex, so it can't be held across the loop.
    std::lock_guard lock(mutex_);
    sun_ = sun;
    return sun;
}

void SPICEBodyCatalog::Add(uint32_t naifId, SPICEBody* body)
{
    if (body == nullptr)
        return;
    // Taken before the old entry is released, so storing the same body again goes from 1 to 2 and
    // back to 1, never through 0.
    body->AddRef();
    SPICEBody* old = nullptr;
    {
        std::lock_guard lock(mutex_);
        SPICEBody*& slot = bodies_[naifId];
        old = slot;
        slot = body;
        if (old != nullptr && old == sun_)
            sun_ = nullptr;
    }
    if (old != nullptr)
        old->Release();
}

SPICEBody* SPICEBodyCatalog::Lookup(uint32_t naifId) const
{
    std::lock_guard lock(mutex_);
    const auto it = bodies_.find(naifId);
    return it == bodies_.end() ? nullptr : it->second;
}

void SPICEBodyCatalog::ReleaseBody(uint32_t naifId)
{
    std::lock_guard lock(mutex_);
    const auto it = bodies_.find(naifId);
    if (it == bodies_.end())
        return;
    // A count of 2 drops to 1; a count of 1 stays.
    if (it->second->GetRefCount() > 1)
        it->second->Release();
}

SPICEBodySun* SPICEBodyCatalog::GetSun() const
{
    std::lock_guard lock(mutex_);
    return sun_;
}

std::vector<SPICEBody*> SPICEBodyCatalog::GetBodies() const
{
    std::lock_guard lock(mutex_);
    std::vector<SPICEBody*> out;
    out.reserve(bodies_.size());
    for (const SPICEBodyRow& row : SPICEBodyTable()) {
        const auto it = bodies_.find(static_cast<uint32_t>(row.naifId));
        if (it != bodies_.end())
            out.push_back(it->second);
    }
    std::vector<std::pair<uint32_t, SPICEBody*>> others;
    for (const auto& [id, body] : bodies_) {
        if (FindSPICEBodyRow(static_cast<int32_t>(id)) == nullptr)
            others.emplace_back(id, body);
    }
    // The hash map iterates in no fixed order; unique ids make this one repeatable.
    std::sort(others.begin(), others.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [id, body] : others)
        out.push_back(body);
    return out;
}

size_t SPICEBodyCatalog::GetCount() const
{
    std::lock_guard lock(mutex_);
    return bodies_.size();
}
