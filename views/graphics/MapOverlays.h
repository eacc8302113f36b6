#pragma once
// The user overlays a projection view holds for other programs: symbols,
// lines and texts keyed by the caller's name, placed and removed by the
// remote text commands PRESET, ADD and DEL. They live only in memory.
//
// Threads: commands come on the user-interface thread, the drawing runs on
// the view's worker. Each table has its own mutex, taken for a store or a
// removal and for taking a snapshot; a drawing pass draws from its snapshot
// without the lock, so a command never waits for a frame. No two locks are
// ever held together, and the hooks are called with none held. Plain C++
// without Qt.

#include "model/astro/Geometry.h"

#include <cstddef>
#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// A remote client cannot make a table allocate more buckets than this.
inline constexpr std::size_t kMaxOverlayBuckets = 65536;
// Nor store more entries than this in one table (symbols, lines or texts):
// an ADD of a new name beyond it fails; replacing an entry still works.
inline constexpr std::size_t kMaxOverlayEntries = 1000000;
// Marker sizes from a command or the page are held to this many pixels, so
// that scaling them with the window cannot overflow.
inline constexpr int kMaxSymbolSize = 4096;

int ClampSymbolSize(long long size);

// Placement of a label around its anchor, per direction.
enum LabelPlacement { kPlaceAutomatic = 0, kPlaceNear = 1, kPlaceFar = 2, kPlaceCentered = 3 };

struct SymbolExtra {
    std::string text;
    int shape = 0; // MarkerShape 0..11; 11 (chevron) is turned by heading
    int size = 10;
    ColorRef color = 0xFFFFFF;
    bool hasBackground = true;
    ColorRef backgroundColor = 0xFFFFFF;
    double longitude = 0, latitude = 0, altitude = 0;
    double heading = 0; // radians clockwise from north
};

struct PointEntry {
    double longitude = 0, latitude = 0, altitude = 0;
};

struct LineExtra {
    std::vector<PointEntry> points;
    ColorRef color = 0xFFFFFF;
};

struct TextExtra {
    std::string text;
    ColorRef color = 0xFFFFFF;
    bool hasBackground = true;
    ColorRef backgroundColor = 0xFFFFFF;
    double x = 0, y = 0; // fractions of the view's width and height
    int verticalPlacement = kPlaceCentered;
    int horizontalPlacement = kPlaceCentered;
};

// What a view mirrors of each change. A Changed hook's result is the
// command's result (the record stays stored either way).
class OverlayHooks {
public:
    virtual ~OverlayHooks() = default;
    virtual bool OnSymbolChanged(const std::string& /*name*/, const SymbolExtra& /*symbol*/) { return true; }
    virtual bool OnLineChanged(const std::string& /*name*/, const LineExtra& /*line*/) { return true; }
    virtual bool OnTextChanged(const std::string& /*name*/, const TextExtra& /*text*/) { return true; }
    virtual void OnAllSymbolsDeleted() {}
    virtual void OnAllLinesDeleted() {}
    virtual void OnAllTextsDeleted() {}
    virtual void OnSymbolDeleted(const std::string& /*name*/) {}
    virtual void OnLineDeleted(const std::string& /*name*/) {}
    virtual void OnTextDeleted(const std::string& /*name*/) {}
};

// A table of one overlay kind. The entries are held in shards that are
// shared, never changed, while a reader holds them: a drawing pass takes a
// snapshot (the shard pointers) under the lock and draws from it without
// the lock, and a store while a snapshot is out copies the one shard it
// changes. So a store waits at most for another store or for the taking of
// a snapshot, never for a frame, however large the table.
template <class Entry>
class OverlayTable {
public:
    static constexpr std::size_t kDefaultBuckets = 17;
    static constexpr std::size_t kShards = 1024;
    using Map = std::unordered_map<std::string, Entry>;
    using Shards = std::vector<std::shared_ptr<const Map>>;

    explicit OverlayTable(std::size_t maxEntries = kMaxOverlayEntries) : maxEntries_(maxEntries), shards_(kShards) {}

    std::mutex& Lock() const { return lock_; }
    // The entries as they stand now; unchanged by later stores.
    Shards Snapshot() const
    {
        std::lock_guard lock(lock_);
        return shards_;
    }
    // Visits a snapshot, without the lock: the visitor may store into or
    // take the lock of any table.
    void ForEach(const std::function<void(const std::string&, const Entry&)>& visit) const
    {
        const Shards shards = Snapshot();
        for (const auto& shard : shards)
            if (shard)
                for (const auto& [name, entry] : *shard)
                    visit(name, entry);
    }
    std::size_t Size() const
    {
        std::lock_guard lock(lock_);
        return size_;
    }
    std::size_t BucketCount() const
    {
        std::lock_guard lock(lock_);
        return buckets_;
    }
    bool Find(const std::string& name, Entry& out) const
    {
        std::lock_guard lock(lock_);
        const auto& shard = shards_[ShardOf(name)];
        if (!shard)
            return false;
        const auto it = shard->find(name);
        if (it == shard->end())
            return false;
        out = it->second;
        return true;
    }
    // Only while empty, to another count of 1..kMaxOverlayBuckets.
    bool Preset(long long buckets)
    {
        std::lock_guard lock(lock_);
        if (buckets < 1 || buckets > static_cast<long long>(kMaxOverlayBuckets) ||
            static_cast<std::size_t>(buckets) == buckets_ || size_ != 0)
            return false;
        buckets_ = static_cast<std::size_t>(buckets);
        shards_.assign(kShards, nullptr);
        return true;
    }
    // False, storing nothing, when the name is new and the table is full.
    bool Store(const std::string& name, const Entry& entry)
    {
        std::lock_guard lock(lock_);
        Map& shard = Writable(ShardOf(name));
        const auto it = shard.find(name);
        if (it != shard.end()) {
            it->second = entry;
            return true;
        }
        if (size_ >= maxEntries_)
            return false;
        shard.emplace(name, entry);
        ++size_;
        return true;
    }
    bool Remove(const std::string& name)
    {
        std::lock_guard lock(lock_);
        const std::size_t index = ShardOf(name);
        if (!shards_[index] || shards_[index]->find(name) == shards_[index]->end())
            return false;
        Writable(index).erase(name);
        --size_;
        return true;
    }
    void Clear()
    {
        Shards old(kShards);
        {
            std::lock_guard lock(lock_);
            old.swap(shards_);
            size_ = 0;
        }
        // The entries are freed here, outside the lock (or by the last
        // snapshot that still holds them).
    }

private:
    static std::size_t ShardOf(const std::string& name) { return std::hash<std::string>{}(name) % kShards; }
    // The shard to change, copied first when a snapshot shares it. Called
    // with the lock held: no snapshot can be taken meanwhile.
    Map& Writable(std::size_t index)
    {
        std::shared_ptr<const Map>& shard = shards_[index];
        if (!shard || shard.use_count() > 1) {
            auto copy = shard ? std::make_shared<Map>(*shard) : std::make_shared<Map>();
            if (!shard)
                copy->reserve(std::max<std::size_t>(1, buckets_ / kShards));
            shard = copy;
        }
        // Shared with no snapshot: this table is its only owner.
        return const_cast<Map&>(*shard);
    }

    const std::size_t maxEntries_;
    mutable std::mutex lock_;
    std::size_t buckets_ = kDefaultBuckets;
    std::size_t size_ = 0;
    Shards shards_;
};

// Made once, in the library.
extern template class OverlayTable<SymbolExtra>;
extern template class OverlayTable<LineExtra>;
extern template class OverlayTable<TextExtra>;

class MapOverlays {
public:
    // hooks may be null (every hook's default); maxEntries: of each table.
    explicit MapOverlays(OverlayHooks* hooks = nullptr, std::size_t maxEntries = kMaxOverlayEntries)
        : hooks_(hooks), symbols_(maxEntries), lines_(maxEntries), texts_(maxEntries)
    {
    }

    enum class Outcome { NotOverlay, Failed, Succeeded };
    // The command as the view gets it ("ADD|SYMBOL|..."). NotOverlay for a
    // keyword other than PRESET, ADD and DEL (the caller's base answers it).
    Outcome Execute(std::string_view command);

    bool AddSymbol(const std::vector<std::string_view>& fields);
    bool AddLine(const std::vector<std::string_view>& fields);
    bool AddText(const std::vector<std::string_view>& fields);
    bool DeleteSymbol(const std::vector<std::string_view>& fields);
    bool DeleteLine(const std::vector<std::string_view>& fields);
    bool DeleteText(const std::vector<std::string_view>& fields);

    const OverlayTable<SymbolExtra>& Symbols() const { return symbols_; }
    const OverlayTable<LineExtra>& Lines() const { return lines_; }
    const OverlayTable<TextExtra>& Texts() const { return texts_; }

private:
    bool ExecutePreset(const std::vector<std::string_view>& fields);
    bool ExecuteAdd(const std::vector<std::string_view>& fields);
    bool ExecuteDelete(const std::vector<std::string_view>& fields);

    OverlayHooks defaultHooks_;
    OverlayHooks* hooks_;
    OverlayHooks& Hooks() { return hooks_ ? *hooks_ : defaultHooks_; }

    OverlayTable<SymbolExtra> symbols_;
    OverlayTable<LineExtra> lines_;
    OverlayTable<TextExtra> texts_;
};
