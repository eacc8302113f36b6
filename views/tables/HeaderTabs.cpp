/*
 * Keeps a list of tabs and the selected index consistent while header objects come, go and move.
 * HeaderObjectsOf derives the wanted tabs from a snapshot; Sync merges them into the present ones,
 * and Rebuild replaces everything. Both skip wanted entries of id 0 and put in the placeholder
 * when nothing else is left, so the list is not empty afterwards and the selection names a tab.
 */
#include "views/tables/HeaderTabs.h"

#include "model/core/Numbers.h"

#include <algorithm>

ObjectId HeaderTabs::SelectedObject() const
{
    if (selected < 0 || selected >= static_cast<int>(tabs.size()))
        return 0;
    return tabs[static_cast<size_t>(selected)].id;
}

int HeaderTabs::IndexOf(ObjectId id) const
{
    for (size_t i = 0; i < tabs.size(); ++i)
        if (tabs[i].id == id)
            return static_cast<int>(i);
    return -1;
}

bool HeaderTabs::Sync(const std::vector<HeaderTab>& wanted)
{
    // Kept for the comparison at the end; tabs compare by id and text, so a new text alone counts
    // as a change.
    const std::vector<HeaderTab> before = tabs;
    const int selectedBefore = selected;
    const ObjectId selectedId = SelectedObject();
    // Id 0 is not wanted, whatever the list holds, so the placeholder drops out before new objects
    // are added.
    auto isWanted = [&](ObjectId id) {
        return id != 0 && std::any_of(wanted.begin(), wanted.end(), [&](const HeaderTab& w) { return w.id == id; });
    };

    // Survivors in their present order; the selection follows its object,
    // or goes to the survivor before it, else the first after it.
    std::vector<HeaderTab> kept;
    int newSelected = -1;
    int lastBefore = -1;
    for (size_t i = 0; i < tabs.size(); ++i) {
        if (!isWanted(tabs[i].id))
            continue;
        if (static_cast<int>(i) == selected && selectedId != 0)
            newSelected = static_cast<int>(kept.size());
        else if (static_cast<int>(i) < selected)
            lastBefore = static_cast<int>(kept.size());
        kept.push_back(tabs[i]);
    }
    // With tabs A B C D, C selected and only A and D wanted, lastBefore is 0 and A is selected.
    // With A selected and C and D wanted, lastBefore stays -1 and index 0 is C.
    if (newSelected < 0)
        newSelected = lastBefore >= 0 ? lastBefore : 0;
    for (HeaderTab& tab : kept)
        for (const HeaderTab& w : wanted)
            if (w.id == tab.id)
                tab.text = w.text;
    // The search covers tabs added in this loop too, so an id given twice gets one tab.
    for (const HeaderTab& w : wanted)
        if (w.id != 0 && std::none_of(kept.begin(), kept.end(), [&](const HeaderTab& k) { return k.id == w.id; }))
            kept.push_back(w);
    if (kept.empty()) {
        kept.push_back(HeaderTab{});
        newSelected = 0;
    }
    tabs = std::move(kept);
    selected = std::clamp(newSelected, 0, static_cast<int>(tabs.size()) - 1);
    return tabs != before || selected != selectedBefore;
}

void HeaderTabs::Rebuild(const std::vector<HeaderTab>& wanted)
{
    tabs.clear();
    for (const HeaderTab& w : wanted)
        if (w.id != 0)
            tabs.push_back(w);
    if (tabs.empty())
        tabs.push_back(HeaderTab{});
    selected = 0;
}

bool HeaderTabs::MoveTab(ObjectId id, int index)
{
    // Id 0 is refused before the search, as IndexOf(0) would find the placeholder.
    const int from = id != 0 ? IndexOf(id) : -1;
    if (from < 0 || index < 0 || index >= static_cast<int>(tabs.size()))
        return false;
    const HeaderTab tab = tabs[static_cast<size_t>(from)];
    tabs.erase(tabs.begin() + from);
    // The index counts positions before the erase: moving A to 2 in A B C D leaves B C D, then
    // gives B C A D.
    tabs.insert(tabs.begin() + std::min(index, static_cast<int>(tabs.size())), tab);
    selected = IndexOf(id);
    return true;
}

std::vector<HeaderTab> HeaderObjectsOf(const ViewObjectSnapshot& snapshot, bool satellitesOnHeader,
                                       bool observerDisplayName)
{
    std::vector<HeaderTab> wanted;
    if (!satellitesOnHeader) {
        // Entries without an object get no tab. The ids go in with their sub-index cleared, as one
        // tab stands for the object as a whole.
        for (const auto& entry : snapshot.observers)
            if (entry.object)
                wanted.push_back({ClearIdSubIndex(entry.id),
                                  observerDisplayName ? entry.object->GetDisplayName() : entry.object->GetName()});
        return wanted;
    }
    for (const auto& entry : snapshot.satellites)
        if (entry.object)
            wanted.push_back({ClearIdSubIndex(entry.id),
                              StrFormat("%s [%u]", entry.object->GetName().c_str(), GetIdIndex(entry.id))});
    for (const auto& entry : snapshot.bodies)
        if (entry.object)
            wanted.push_back({ClearIdSubIndex(entry.id), entry.object->GetName()});
    return wanted;
}
