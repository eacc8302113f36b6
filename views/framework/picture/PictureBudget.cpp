/*
 * Keeps the pictures of all registered holders within a byte limit by asking the least recently
 * used to give theirs up. Holders are added first, then report their bytes and each use; calls for
 * an unknown holder change no entry. The running sum held_ must move together with the entries'
 * bytes.
 */
#include "views/framework/picture/PictureBudget.h"

#include "model/core/Report.h"
#include "model/core/StringTable.h"

#include <algorithm>

PictureBudget& PictureBudget::Instance()
{
    static PictureBudget budget;
    return budget;
}

// The result points into entries_, so it must not be kept across Add or Remove.
PictureBudget::Entry* PictureBudget::Find(const PictureHolder& holder)
{
    const auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.holder == &holder; });
    return it == entries_.end() ? nullptr : &*it;
}

void PictureBudget::Add(PictureHolder& holder)
{
    if (Find(holder))
        return;
    // A new view counts as just painted: it is about to be shown.
    entries_.push_back({&holder, 0, ++clock_});
}

void PictureBudget::Remove(PictureHolder& holder)
{
    if (Entry* entry = Find(holder)) {
        // Subtract before the last entry is copied over this one; the order of entries_ carries no
        // meaning.
        held_.fetch_sub(entry->bytes);
        *entry = entries_.back();
        entries_.pop_back();
    }
    Rearm();
}

void PictureBudget::SetHeld(PictureHolder& holder, int64_t bytes)
{
    if (Entry* entry = Find(holder)) {
        // Only the difference is added: going from 8 to 12 MiB adds 4.
        held_.fetch_add(bytes - entry->bytes);
        entry->bytes = bytes;
    }
}

void PictureBudget::Used(PictureHolder& holder)
{
    if (Entry* entry = Find(holder))
        entry->used = ++clock_;
}

void PictureBudget::Rearm()
{
    // Waiting for half the limit keeps a total hovering around the limit from repeating the
    // message.
    if (reported_ && Total() <= Limit() / 2)
        reported_ = false;
}

int PictureBudget::Enforce(const PictureHolder* keep)
{
    Rearm();
    const int64_t limit = Limit();
    if (Total() <= limit)
        return 0;
    if (!reported_) {
        reported_ = true;
        ++reports_;
        ReportInformation(FormatStringId(IDS_VIEW_PICTURES_BOUND, static_cast<int>(limit >> 20)));
    }
    // The holders are looked up again for each release: releasing frees a
    // frame, never a holder.
    std::vector<std::pair<uint64_t, PictureHolder*>> order;
    for (const Entry& entry : entries_)
        if (entry.bytes > 0 && entry.holder != keep)
            order.emplace_back(entry.used, entry.holder);
    std::sort(order.begin(), order.end());
    int released = 0;
    // Hidden pictures go first, shown ones only if that was not enough. With limit 100, a kept 80,
    // a hidden 20 and a shown 30, the total falls from 130 to 110, then to 80, and 2 is returned.
    for (const bool shownToo : {false, true}) {
        for (const auto& [used, holder] : order) {
            if (Total() <= limit)
                return released;
            Entry* entry = Find(*holder);
            if (!entry || entry->bytes == 0 || (!shownToo && holder->PictureShown()))
                continue;
            // A holder that declines keeps its bytes counted, so the total can still exceed the
            // limit at the end.
            if (!holder->ReleasePicture())
                continue;
            SetHeld(*holder, 0);
            ++released;
        }
    }
    return released;
}
