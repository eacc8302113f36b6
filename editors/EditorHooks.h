#pragma once
// What the application lends an object editor from above this layer: the
// engine's catalogues it edits (owned by the application, which outlives the
// editors), the list bars' refresh, the posting to every view, the dialog
// header painter and the launchers of an object's pages. The application
// fills it when it makes an editor (app/frame/InstalledTools.cpp); a member
// left empty does nothing. User-interface thread.

#include "editors/ObjectListBar.h"
#include "ui/PrivateMessages.h"

#include <cstdint>
#include <functional>

class GeodeticPosition;
class ObserverRegistry;
class ProfileStore;
class QPainter;
class QWidget;
class SatelliteCatalog;
class SatelliteGroupMap;
class SPICEBodyCatalog;

struct EditorHooks {
    SatelliteCatalog* satellites = nullptr;
    SatelliteGroupMap* satelliteGroups = nullptr;
    SPICEBodyCatalog* bodies = nullptr;
    ObserverRegistry* observers = nullptr;
    // The application's settings, so that what an editor keeps joins the
    // exit's single write of them; none: the editor opens the file itself.
    ProfileStore* profile = nullptr;

    // SatelliteListDialogBar::Refresh and ObserverListDialogBar::Refresh
    // with a kind (ObjectListDialogBar::Refresh).
    std::function<void(int kind)> refreshSatelliteBar;
    std::function<void(int kind)> refreshObserverBar;
    // Posts the private message to every view (MainFrame::PostToAllViews).
    std::function<void(uint32_t message, WParam wParam, LParam lParam)> postToAllViews;
    // Tells the application of changed element data: lists, views and the
    // saved catalogue follow (CSkyvaneApp::PostGPDataChanged).
    std::function<void()> gpDataChanged;
    // Returns once the satellite files that reaction is writing elsewhere
    // are written, so that a save the editor makes itself lands after them.
    std::function<void()> waitForSatelliteFiles;
    // Posts the private message to the main window (its target), with a
    // payload such as a name.
    std::function<void(uint32_t message, WParam wParam, LParam lParam, MessagePayload payload)> postToFrame;
    // Draws the application's title into a dialog.
    std::function<void(const QWidget* window, QPainter& painter)> paintHeader;
    // The advanced search's time (now), the default centre's position then
    // and the refraction setting.
    std::function<void(double& julianDate, GeodeticPosition& observer, bool& refraction)> scriptSearchInputs;
    // An object's information dialog and catalogue page.
    ObjectListLaunchers launchers;
};
