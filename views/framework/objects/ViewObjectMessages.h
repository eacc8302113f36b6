#pragma once
// Private messages of a view's object handling that app/core/AppMessages.h
// does not list. The numbers are free there, so each keeps one meaning.

#include "app/core/AppMessages.h"

#include <cstdint>

// The web map's page object: no current object any more.
inline constexpr uint32_t UWM_RESET_CURRENT_OBJECT = 0x43A;
// A view to itself after a drop of one object it already shows: wParam the
// object's ObjectId, lParam the drop point (x in the high, y in the low 16
// bits).
inline constexpr uint32_t UWM_MOVE_OBJECT_TAB = 0x449;
inline constexpr uint32_t UWM_MOVE_OBSERVER_TAB = 0x44A;

// The drop point packed as those messages carry it.
constexpr intptr_t PackDropPoint(int x, int y)
{
    return static_cast<intptr_t>((static_cast<uint32_t>(x & 0xFFFF) << 16) | static_cast<uint32_t>(y & 0xFFFF));
}

// Commands of the object and view context menus.
enum ViewObjectCommand : int {
    kObjectCommandCenterObject = 32904,
    kObjectCommandCopyObject = 32824,
    kObjectCommandCopyNumber = 32869,
    kObjectCommandEditObject = 32818,
    kObjectCommandDeleteObject = 32817,
    kObjectCommandBasicInformation = 32837,
    kObjectCommandNssdcInformation = 32816,
    kObjectCommandCopySatellites = 32825,
    kObjectCommandCopyObservers = 32826,
    kObjectCommandPaste = 57637,
    kObjectCommandEditView = 32821,
    kObjectCommandEditSatellites = 32822,
    kObjectCommandEditObservers = 32823,
    kObjectCommandPrint = 32802,
    kObjectCommandSave = 32804,
    kObjectCommandRecord = 32813,
    kObjectCommandCopySelectedSatellites = 32960,
    kObjectCommandCopySelectedObservers = 32957,
    kObjectCommandDeleteSelectedSatellites = 32962,
    kObjectCommandDeleteSelectedObservers = 32956,
    kObjectCommandDeleteAllSatellites = 32961,
    kObjectCommandDeleteAllObservers = 32959,
};

// The context menus (their resource numbers).
enum ViewContextMenu : int {
    kMenuObserver = 142,
    kMenuSatellite = 143,
    kMenuView = 144,
    kMenuSatellitesPage = 145,
    kMenuObserversPage = 146,
    kMenuNearCollision = 210,
};
