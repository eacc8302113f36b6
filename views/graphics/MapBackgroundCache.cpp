/*
 * Hands out one shared pair of map backgrounds per key, building it at most once at a time. Get
 * looks the key up under the lock, and either returns the live pair, waits for the caller building
 * it, or marks the entry as building and draws with the lock released. Entries hold pairs weakly;
 * what keeps a pair alive is a caller's pointer or the short list of recently used ones. Byte and
 * pair counts live in a separately shared account, updated as a pair is adopted and as its deleter
 * runs.
 */
#include "views/graphics/MapBackgroundCache.h"

#include <algorithm>
#include <utility>

namespace {

int64_t PairBytes(const MapBackgrounds& pair)
{
    return int64_t(pair.day.sizeInBytes()) + int64_t(pair.night.sizeInBytes());
}

} // namespace

MapBackgroundKey MapBackgroundKey::Current(GraphicServices& services)
{
    // Drawer, projection, size, settings, centre longitude and line width keep their defaults
    // here; the caller sets them before the lookup, or differing maps would compare equal.
    MapBackgroundKey key;
    key.alphaBoundaries = services.GetAlphaBlend(AlphaBlend::Boundaries);
    key.alphaFillLand = services.GetAlphaBlend(AlphaBlend::FillLand);
    key.alphaFillSeas = services.GetAlphaBlend(AlphaBlend::FillSeas);
    key.dayImage = services.EarthDayImage();
    key.nightImage = services.EarthNightImage();
    key.mask = services.EarthMonochromeImage();
    for (const BoundarySet set : {BoundarySet::Countries, BoundarySet::CoastlinesAndLakes,
                                  BoundarySet::InternalBoundaries, BoundarySet::CountriesWithInternalBoundaries})
        key.boundaries[static_cast<std::size_t>(set)] = services.Boundaries(set);
    return key;
}

bool MapBackgroundKey::operator==(const MapBackgroundKey& other) const
{
    // A new input to the drawing has to be compared here too, or a pair drawn from its old value
    // would be returned.
    return drawer == other.drawer && projection == other.projection && size == other.size &&
           settings == other.settings && centerLonDeg == other.centerLonDeg &&
           alphaBoundaries == other.alphaBoundaries && alphaFillLand == other.alphaFillLand &&
           alphaFillSeas == other.alphaFillSeas && lineWidth == other.lineWidth &&
           dayImage.cacheKey() == other.dayImage.cacheKey() && nightImage.cacheKey() == other.nightImage.cacheKey() &&
           mask.cacheKey() == other.mask.cacheKey() && boundaries == other.boundaries;
}

MapBackgroundCache& MapBackgroundCache::Shared()
{
    static MapBackgroundCache cache;
    return cache;
}

MapBackgroundCache::MapBackgroundCache(PictureBudget* budget, std::size_t keptPairs, int64_t keptBytes)
    : keptPairs_(keptPairs), keptBytes_(keptBytes)
{
    account_->budget = budget;
}

std::vector<MapBackgroundCache::Entry>::iterator MapBackgroundCache::Find(const MapBackgroundKey& key)
{
    // Entries whose pair has gone (and none is building) go first.
    std::erase_if(entries_, [](const Entry& e) { return !e.building && e.pair.expired(); });
    return std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.key == key; });
}

std::shared_ptr<const MapBackgrounds> MapBackgroundCache::Adopt(MapBackgrounds made)
{
    const int64_t bytes = PairBytes(made);
    account_->bytes.fetch_add(bytes);
    ++account_->pairs;
    if (account_->budget)
        account_->budget->AddShared(bytes);
    // The deleter owns a reference to the account and subtracts the very byte count added above.
    // It takes no lock, so a pair may die inside Keep while lock_ is held.
    return std::shared_ptr<const MapBackgrounds>(new MapBackgrounds(std::move(made)),
                                                 [account = account_, bytes](const MapBackgrounds* pair) {
                                                     delete pair;
                                                     account->bytes.fetch_sub(bytes);
                                                     --account->pairs;
                                                     if (account->budget)
                                                         account->budget->AddShared(-bytes);
                                                 });
}

void MapBackgroundCache::Keep(const std::shared_ptr<const MapBackgrounds>& pair)
{
    // Most recent first; the oldest go past the count or the bytes.
    std::erase(kept_, pair);
    kept_.push_front(pair);
    int64_t bytes = 0;
    std::size_t count = 0;
    for (auto it = kept_.begin(); it != kept_.end(); ++it) {
        bytes += PairBytes(**it);
        // With the default 64 MiB, pairs of 29,491,200 bytes (two 2560x1440 images at 4 bytes a
        // pixel) fit twice; the third reaches 88,473,600 and is dropped with all older ones. A
        // newest pair over the limit alone is not kept at all.
        if (++count > keptPairs_ || bytes > keptBytes_) {
            kept_.erase(it, kept_.end());
            break;
        }
    }
}

std::shared_ptr<const MapBackgrounds> MapBackgroundCache::Get(const MapBackgroundKey& key, const Build& build)
{
    std::unique_lock lock(lock_);
    for (;;) {
        const auto entry = Find(key);
        if (entry == entries_.end()) {
            entries_.push_back({key, {}, true});
            break;
        }
        if (std::shared_ptr<const MapBackgrounds> pair = entry->pair.lock()) {
            Keep(pair);
            return pair;
        }
        // Find drops expired entries, but the last holder can release the pair between that check
        // and lock(), so the entry is reused for a new build.
        if (!entry->building) {
            entry->building = true;
            break;
        }
        built_.wait(lock);
    }
    // Built outside the lock: other keys are found meanwhile.
    lock.unlock();
    // The build must not ask for its own key: it would wait on itself.
    std::optional<MapBackgrounds> made = build();
    std::shared_ptr<const MapBackgrounds> pair = made ? Adopt(std::move(*made)) : nullptr;
    lock.lock();
    // Searched again because other callers may have added or erased entries meanwhile, which
    // invalidates iterators. The building flag kept this one from being erased.
    const auto entry = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const Entry& e) { return e.building && e.key == key; });
    if (entry != entries_.end()) {
        entry->building = false;
        entry->pair = pair;
    }
    if (pair) {
        ++builds_;
        Keep(pair);
    }
    // A waiter for a build given up builds it itself.
    built_.notify_all();
    return pair;
}

int MapBackgroundCache::Builds() const
{
    std::lock_guard lock(lock_);
    return builds_;
}

std::size_t MapBackgroundCache::Pairs() const
{
    // Read without lock_, since deleters change the account without it.
    return account_->pairs.load();
}

int64_t MapBackgroundCache::Bytes() const
{
    return account_->bytes.load();
}
