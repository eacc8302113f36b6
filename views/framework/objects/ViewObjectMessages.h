#pragma once
// What a view's object handling adds to the private messages and commands
// (AppMessages.h, CommandIds.h): the drop point as UWM_MOVE_OBJECT_TAB and
// UWM_MOVE_OBSERVER_TAB carry it, and the context menus.

#include "ui/AppMessages.h"
#include "ui/CommandIds.h"
#include "ui/PrivateMessages.h"

#include <cstdint>
#include <vector>

// The drop point packed as those messages carry it.
constexpr intptr_t PackDropPoint(int x, int y)
{
    return static_cast<intptr_t>((static_cast<uint32_t>(x & 0xFFFF) << 16) | static_cast<uint32_t>(y & 0xFFFF));
}

// UWM_SATELLITES_ADDED and UWM_SPICE_BODIES_ADDED come once per batch of a
// drop: wParam the first number added, lParam how many, and the payload
// (AddedNumbers) every number of the batch in the order added. A message
// without the payload (a text command adds one) stands for its wParam alone.
using AddedNumbers = std::vector<uint32_t>;
inline AddedNumbers NumbersAdded(const PrivateMessageEvent& message)
{
    if (const AddedNumbers* numbers = message.PayloadAs<AddedNumbers>())
        return *numbers;
    return {static_cast<uint32_t>(message.GetWParam())};
}

// The context menus (their resource numbers).
enum ViewContextMenu : int {
    kMenuObserver = 142,
    kMenuSatellite = 143,
    kMenuView = 144,
    kMenuSatellitesPage = 145,
    kMenuObserversPage = 146,
    kMenuNearCollision = 210,
};
