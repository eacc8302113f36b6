#pragma once
// The world maps' day and night backgrounds, shared. Every map of one kind
// that draws the same backgrounds (projection, size, settings, centre
// longitude, alpha values, line width and the Earth images and boundary sets
// they are made from) draws over one pair: the first worker that needs it
// builds it, another that needs it meanwhile waits for that build, and the
// pair never changes once built. The frames drawn over a pair hold it, so it
// lives while a map shows it; the cache keeps the most recently used pairs
// besides (kKeptPairs, at most kKeptBytes together), so a map that comes back
// to a size or centre finds its pair again. The bytes of every pair alive
// count once in the views' PictureBudget.
//
// Threads: any (the maps' workers and output jobs).

#include "views/framework/picture/PictureBudget.h"
#include "views/graphics/GraphicServices.h"
#include "views/graphics/MapProjection.h"
#include "views/graphics/MapSettings.h"

#include <QImage>
#include <QSize>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <typeinfo>
#include <vector>

struct MapBackgrounds {
    QImage day, night;
};

// Everything a pair of backgrounds is drawn from.
struct MapBackgroundKey {
    // The class that draws them (a map may project its images its own way).
    const std::type_info* drawer = nullptr;
    map_projection::Kind projection = nullptr;
    QSize size;
    MapSettings settings;
    double centerLonDeg = -999.9;
    int alphaBoundaries = -1, alphaFillLand = -1, alphaFillSeas = -1;
    // Of the boundaries, in device pixels.
    double lineWidth = 1.0;
    // The Earth images (compared by their cache keys, which no other image
    // takes) and the boundary sets (by address; held, so no other set can
    // come back at it while the key lives), as the graphic services offer
    // them when the key is made.
    QImage dayImage, nightImage, mask;
    std::array<std::shared_ptr<const BoundaryPolylines>, 4> boundaries;

    // The key of backgrounds drawn now from what the services offer.
    static MapBackgroundKey Current(GraphicServices& services);
    bool operator==(const MapBackgroundKey& other) const;
};

class MapBackgroundCache {
public:
    static constexpr std::size_t kKeptPairs = 4;
    static constexpr int64_t kKeptBytes = int64_t(64) << 20;

    // The program's cache, whose pairs count in PictureBudget::Instance().
    static MapBackgroundCache& Shared();
    explicit MapBackgroundCache(PictureBudget* budget = &PictureBudget::Instance(),
                                std::size_t keptPairs = kKeptPairs, int64_t keptBytes = kKeptBytes);
    MapBackgroundCache(const MapBackgroundCache&) = delete;
    MapBackgroundCache& operator=(const MapBackgroundCache&) = delete;

    // Builds one pair for a key; none when it was given up (its view is
    // stopping).
    using Build = std::function<std::optional<MapBackgrounds>()>;
    // The pair for the key: one alive or kept, else the one another caller
    // is building for it, else built here. Null only when the build here was
    // given up.
    std::shared_ptr<const MapBackgrounds> Get(const MapBackgroundKey& key, const Build& build);

    // How many pairs were built; the pairs alive and their bytes (held by
    // frames or kept).
    int Builds() const;
    std::size_t Pairs() const;
    int64_t Bytes() const;

private:
    struct Entry {
        MapBackgroundKey key;
        std::weak_ptr<const MapBackgrounds> pair;
        bool building = false;
    };
    // The bytes of the pairs alive, shared with their deleters, which may
    // run after the cache has gone.
    struct Account {
        std::atomic<int64_t> bytes{0};
        std::atomic<std::size_t> pairs{0};
        PictureBudget* budget = nullptr;
    };
    std::vector<Entry>::iterator Find(const MapBackgroundKey& key);
    void Keep(const std::shared_ptr<const MapBackgrounds>& pair);
    std::shared_ptr<const MapBackgrounds> Adopt(MapBackgrounds made);

    const std::size_t keptPairs_;
    const int64_t keptBytes_;
    std::shared_ptr<Account> account_ = std::make_shared<Account>();
    mutable std::mutex lock_;
    std::condition_variable built_;
    std::vector<Entry> entries_;
    std::deque<std::shared_ptr<const MapBackgrounds>> kept_;
    int builds_ = 0;
};
