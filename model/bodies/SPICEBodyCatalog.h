#pragma once
// The catalogue of solar-system bodies: one SPICEBody per row of the body
// table, keyed by NAIF id. The application object owns it for the life of the
// process; the catalogue holds one reference on each stored body.
//
// Threads: the map has its own lock, so views may look bodies up from their
// workers; adding and loading happen on the user-interface thread.

#include "model/bodies/SPICEBody.h"
#include "model/bodies/Sun.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

class SPICEBodyCatalog {
public:
    SPICEBodyCatalog();
    // Releases every stored body, then empties the map.
    ~SPICEBodyCatalog();
    SPICEBodyCatalog(const SPICEBodyCatalog&) = delete;
    SPICEBodyCatalog& operator=(const SPICEBodyCatalog&) = delete;

    // Creates the bodies of the table in order (a SPICEBodySun for NAIF id
    // 10) and adds each under its id. Returns the Sun, which the catalogue
    // also keeps for GetSun; the caller (the application object) may keep the
    // pointer for as long as it keeps the catalogue.
    SPICEBodySun* LoadBodies();

    // Stores the body and takes one reference. A body already stored under
    // the id is released (an id holds one body).
    void Add(uint32_t naifId, SPICEBody* body);
    // The body or null; no reference is taken.
    SPICEBody* Lookup(uint32_t naifId) const;
    // Gives back one reference a view took; the entry stays. The catalogue's
    // own reference is never given back here, so an extra release cannot
    // destroy a stored body.
    void ReleaseBody(uint32_t naifId);

    // The Sun made by LoadBodies, or null.
    SPICEBodySun* GetSun() const;
    // The stored bodies in table order (bodies added under other ids last,
    // by id); no references taken.
    std::vector<SPICEBody*> GetBodies() const;
    size_t GetCount() const;

private:
    mutable std::mutex mutex_;
    std::unordered_map<uint32_t, SPICEBody*> bodies_;
    SPICEBodySun* sun_ = nullptr;
};
