#pragma once
// The user overlays a projection view holds for other programs: symbols,
// lines and texts keyed by the caller's name, placed and removed by the
// remote text commands PRESET, ADD and DEL. They live only in memory.
//
// Threads: commands come on the user-interface thread, the drawing runs on
// the view's worker. Each table has its own mutex, taken for a store or a
// removal and for a whole drawing pass over that table; no two are ever held
// together, and the hooks are called with none held, so a hook may take its
// table's lock (ForEach*) itself. Plain C++ without Qt.

#include "model/astro/Geometry.h"

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// A remote client cannot make a table allocate more buckets than this.
inline constexpr std::size_t kMaxOverlayBuckets = 65536;
// Marker sizes from a command or the page are held to this many pixels, so
// that scaling them with the window cannot overflow.
inline constexpr int kMaxSymbolSize = 4096;

int ClampSymbolSize(long long size);

// Placement of a label around its anchor, per direction.
enum LabelPlacement { kPlaceAutomatic = 0, kPlaceNear = 1, kPlaceFar = 2, kPlaceCentred = 3 };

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
    int verticalPlacement = kPlaceCentred;
    int horizontalPlacement = kPlaceCentred;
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

template <class Entry>
class OverlayTable {
public:
    static constexpr std::size_t kDefaultBuckets = 17;

    OverlayTable() { entries_.rehash(kDefaultBuckets); }

    std::mutex& Lock() const { return lock_; }
    // Called with the lock held; the visitor must not take another overlay lock.
    void ForEach(const std::function<void(const std::string&, const Entry&)>& visit) const
    {
        std::lock_guard lock(lock_);
        for (const auto& [name, entry] : entries_)
            visit(name, entry);
    }
    std::size_t Size() const
    {
        std::lock_guard lock(lock_);
        return entries_.size();
    }
    std::size_t BucketCount() const
    {
        std::lock_guard lock(lock_);
        return buckets_;
    }
    bool Find(const std::string& name, Entry& out) const
    {
        std::lock_guard lock(lock_);
        const auto it = entries_.find(name);
        if (it == entries_.end())
            return false;
        out = it->second;
        return true;
    }
    // Only while empty, to another count of 1..kMaxOverlayBuckets.
    bool Preset(long long buckets)
    {
        std::lock_guard lock(lock_);
        if (buckets < 1 || buckets > static_cast<long long>(kMaxOverlayBuckets) ||
            static_cast<std::size_t>(buckets) == buckets_ || !entries_.empty())
            return false;
        buckets_ = static_cast<std::size_t>(buckets);
        entries_ = {};
        entries_.rehash(buckets_);
        return true;
    }
    void Store(const std::string& name, const Entry& entry)
    {
        std::lock_guard lock(lock_);
        entries_[name] = entry;
    }
    bool Remove(const std::string& name)
    {
        std::lock_guard lock(lock_);
        return entries_.erase(name) > 0;
    }
    void Clear()
    {
        std::lock_guard lock(lock_);
        entries_.clear();
    }

private:
    mutable std::mutex lock_;
    std::size_t buckets_ = kDefaultBuckets;
    std::unordered_map<std::string, Entry> entries_;
};

class MapOverlays {
public:
    // hooks may be null (every hook's default).
    explicit MapOverlays(OverlayHooks* hooks = nullptr) : hooks_(hooks) {}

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
