/*
 * Gives each command of the main window a fixed, distinct number. The groups follow the menus, not
 * the numbers, so a new id must be compared with the whole list.
 */
#pragma once
// Command ids of the main window's menus and toolbar. Each id has one meaning
// wherever the command arrives (menu, toolbar, remote line, another window).

namespace frame_command {
// File
inline constexpr int kOpen = 32781;
// Except for kSatelliteGroups, the ids lie above 32767 and need more than a signed 16-bit integer:
// kExit, 57665, would turn into -7871.
inline constexpr int kSave = 32779;
inline constexpr int kSaveAs = 32780;
inline constexpr int kPrintView = 32802;
inline constexpr int kSaveView = 32804;
inline constexpr int kRecordView = 32813;
inline constexpr int kClose = 57602;
inline constexpr int kExit = 57665;
// View
inline constexpr int kToolBar = 59392;
inline constexpr int kStatusBar = 59393;
inline constexpr int kSatelliteGroups = 201;
inline constexpr int kObserverGroups = 32785;
inline constexpr int kViewProperties = 32783;
inline constexpr int kSatelliteInformation = 32828;
inline constexpr int kMessages = 32809;
inline constexpr int kFullScreen = 32810;
// Tools
inline constexpr int kObservers = 32771;
inline constexpr int kSatellites = 32772;
inline constexpr int kHorizonMasks = 32773;
inline constexpr int kGlobalSettings = 32805;
inline constexpr int kSynchronizeTime = 32776;
inline constexpr int kUpdateGPData = 32774;
// Neighbouring numbers can belong to different menus: 32808 lies between kBorders (32806) and
// kMessages (32809), so a range test would mix groups.
inline constexpr int kUpdateGPDataFromFile = 32808;
inline constexpr int kAutomatedTimeSync = 32775;
inline constexpr int kAutomatedGPUpdate = 32777;
inline constexpr int kConnections = 32844;
inline constexpr int kSatelliteCreation = 32845;
inline constexpr int kSpaceWeather = 32910;
inline constexpr int kConfigureWebsites = 32876;
// Window
inline constexpr int kArrangeIcons = 57649;
inline constexpr int kCascade = 57650;
inline constexpr int kTileHorizontally = 57651;
inline constexpr int kTileVertically = 57652;
inline constexpr int kBorders = 32806;
// Help
inline constexpr int kHelpContents = 32838;
// Directly follows kExit (57665), so an off-by-one here would close the program.
inline constexpr int kHelpIndex = 57666;
inline constexpr int kHelpSearch = 32839;
inline constexpr int kCredits = 32955;
inline constexpr int kWebsite = 32848;
} // namespace frame_command
