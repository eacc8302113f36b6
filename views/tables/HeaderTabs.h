#pragma once
// The tabs of a header-and-intervals view as values, without Qt: one tab per
// header object (its id and text), the placeholder tab (id 0, empty text)
// while there is none, and the selected tab. The view's tab strip mirrors
// this state on the user-interface thread; the rules live here so that they
// can be tested without a window.

#include "model/core/ObjectId.h"
#include "views/framework/worker/ViewObjects.h"

#include <string>
#include <vector>

struct HeaderTab {
    ObjectId id = 0; // 0: the placeholder
    std::string text;
    bool operator==(const HeaderTab&) const = default;
};

struct HeaderTabs {
    std::vector<HeaderTab> tabs{HeaderTab{}};
    int selected = 0;

    // The selected tab's object; 0 for the placeholder or no selection.
    ObjectId SelectedObject() const;
    int IndexOf(ObjectId id) const;
    bool HasHeaderObject() const { return !tabs.empty() && tabs.front().id != 0; }

    // Brings the tabs in line with the header objects wanted (in group
    // order): tabs whose object stays keep their place and take the new
    // text; new objects are appended in the order given; the first object
    // added to a strip showing the placeholder takes it over. When the
    // selected tab's object went, the tab before it is selected, or the one
    // that followed it when it was the first. No object left: the
    // placeholder alone. True when anything shown changed.
    bool Sync(const std::vector<HeaderTab>& wanted);
    // All tabs replaced by the objects wanted, the first selected (a new
    // header kind).
    void Rebuild(const std::vector<HeaderTab>& wanted);
    // A dropped object's tab moves to the position of the tab at index and
    // becomes selected. False, nothing changed, when the object has no tab
    // or index names no tab.
    bool MoveTab(ObjectId id, int index);
};

// The header objects of a snapshot with their tab texts: the observers
// (observerDisplayName: "name [mask]" while the mask exists, else the name),
// or with satellitesOnHeader the satellites ("name [number]") then the SPICE
// bodies (their names).
std::vector<HeaderTab> HeaderObjectsOf(const ViewObjectSnapshot& snapshot, bool satellitesOnHeader,
                                       bool observerDisplayName);
