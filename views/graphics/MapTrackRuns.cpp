/*
 * Keeps one projected run per track and direction and makes it again only when the track's
 * revision, its count or the map geometry differs. Get finds the entry through Find, which tries
 * the expected next entry before the hash table. Sweep belongs after a frame's Get calls: it drops
 * the entries that were not used and starts the next frame at the first entry.
 */
#include "views/graphics/MapTrackRuns.h"

namespace map_layers {

namespace {

bool SameMap(const MapGeometry& a, const MapGeometry& b)
{
    return a.kind == b.kind && a.rect.left == b.rect.left && a.rect.top == b.rect.top && a.rect.width == b.rect.width &&
           a.rect.height == b.rect.height && a.centerLonDeg == b.centerLonDeg;
}

std::size_t Hash(const void* owner, bool forward)
{
    // Doubling the address leaves the low bit free for the direction, so a track's two runs hash
    // from different values.
    return std::size_t((reinterpret_cast<uintptr_t>(owner) * 2 + (forward ? 1 : 0)) * 0x9E3779B97F4A7C15ull >> 16);
}

} // namespace

void TrackRuns::Index(std::size_t entry)
{
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = Hash(entries_[entry].key.owner, entries_[entry].key.forward) & mask;; at = (at + 1) & mask)
        if (slots_[at] == 0) {
            slots_[at] = uint32_t(entry + 1);
            return;
        }
}

void TrackRuns::Reindex()
{
    std::size_t size = 16;
    // The size stays a power of two, as the masks need, and keeps slots free so that probing ends:
    // 7 entries fit in 16, 8 take 32.
    while (size < 2 * entries_.size() + 2)
        size *= 2;
    slots_.assign(size, 0);
    for (std::size_t i = 0; i < entries_.size(); ++i)
        Index(i);
}

TrackRuns::Entry& TrackRuns::Find(const Key& key)
{
    if (next_ < entries_.size() && entries_[next_].key == key)
        return entries_[next_++];
    if (!slots_.empty()) {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t at = Hash(key.owner, key.forward) & mask; slots_[at] != 0; at = (at + 1) & mask)
            if (entries_[slots_[at] - 1].key == key) {
                // A slot holds index + 1, which is already the index of the entry after the one
                // found.
                next_ = slots_[at];
                return entries_[slots_[at] - 1];
            }
    }
    entries_.emplace_back().key = key;
    if (2 * entries_.size() + 2 > slots_.size())
        Reindex();
    else
        Index(entries_.size() - 1);
    next_ = entries_.size();
    return entries_.back();
}

const WrappedRun& TrackRuns::Get(const void* owner, bool forward, const PositionsInfoList& track,
                                 const MapGeometry& map)
{
    Entry& entry = Find(Key{owner, forward});
    entry.used = true;
    if (entry.revision == track.Revision() && entry.count == track.GetCount() && SameMap(entry.map, map))
        return entry.run;
    // One polyline per map builds every run, and a run made again keeps
    // its storage: thousands of tracks take a new sample every few frames.
    if (!line_ || !SameMap(lineMap_, map)) {
        line_.emplace(WrappedPolyline::ForRun(map));
        lineMap_ = map;
    } else {
        line_->Restart();
    }
    GeodeticPosition position;
    for (std::size_t i = 0; i < track.GetCount(); ++i)
        if (track.GetPosition(int(i), position))
            line_->Add(position.GetLongitudeDeg(), position.GetLatitudeDeg());
    line_->TakeRunInto(entry.run);
    entry.revision = track.Revision();
    entry.count = track.GetCount();
    entry.map = map;
    ++made_;
    return entry.run;
}

void TrackRuns::Sweep()
{
    const std::size_t before = entries_.size();
    std::erase_if(entries_, [](const Entry& entry) { return !entry.used; });
    for (Entry& entry : entries_)
        entry.used = false;
    // Erasing shifts the later entries, so their slot numbers would be wrong without a new index.
    if (entries_.size() != before)
        Reindex();
    next_ = 0;
}

} // namespace map_layers
