#pragma once
// What a kind of view offers, stated once in its constructor
// (ViewBase::SetCapabilities, with designated initialisers) and read by the
// framework: the frames, the menus, the drop targets, the pages and the time
// commands. What changes while a view lives is not here: whether one more
// object fits is counted against objectLimit, whether there is something to
// print or save now is the view's ReadyToOutput, and a recording that runs
// blocks the next one (ViewOutput::RecordIdleEvent).

#include <cstddef>

struct ViewCapabilities {
    // The satellites and observers pages; whether the view shows SPICE bodies
    // (found by name, dropped on the satellites page).
    bool satellitesPage = true;
    bool observersPage = true;
    bool spiceBodies = true;
    // What the view takes by drop or Paste.
    bool acceptsSatellites = false;
    bool acceptsObservers = false;
    bool acceptsBodies = false;
    // Satellites and bodies together the view holds at most; 0: no limit. A
    // full view takes no more, but satellites may still be dropped on it.
    std::size_t objectLimit = 0;
    // The view shows satellites (observers) as tabs: a single dropped one it
    // already shows moves its tab when it shows more than one.
    bool movesSatelliteTabs = false;
    bool movesObserverTabs = false;
    // The view's time offset counts; the Time menu's pause, speed and step
    // commands and keys apply.
    bool usesTimeOffset = true;
    bool timeControl = true;
    // Print, save (as text: a table's CSV file, else an image) and record.
    bool prints = false;
    bool saves = false;
    bool savesAsText = false;
    bool records = false;
};

// What ViewBase::ReadyToOutput is asked about.
enum class ViewOutputKind { Print, Save };
