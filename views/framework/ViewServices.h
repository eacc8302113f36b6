#pragma once
// What a view needs of the application without depending on it: the
// catalogues its groups hold objects of, the document's modified mark, the
// display time zone and global offset, the default centre, help pages and the
// frame toggle. The application implements it and installs it at start
// (SetViewServices); until then a stand-in with empty catalogues answers.
// User-interface thread, except GlobalOffsetDays and DisplaysLocalTime,
// which the workers read in their commit.

#include "model/instances/ViewCenter.h"

#include <QString>

class ObserverRegistry;
class SatelliteCatalog;
class SPICEBodyCatalog;
class ViewBase;

class ViewServices {
public:
    virtual ~ViewServices() = default;

    virtual ObserverRegistry& Observers() = 0;
    // Null when the application keeps none.
    virtual SatelliteCatalog* Satellites() = 0;
    virtual SPICEBodyCatalog* Bodies() = 0;
    virtual void SetModified() = 0;
    // The display time-zone setting is 1 (the computer's zone).
    virtual bool DisplaysLocalTime() const = 0;
    // The application's global time offset in days.
    virtual double GlobalOffsetDays() const = 0;
    // Opens the help page (a file name such as "ViewsEclipses.htm") in the
    // desktop browser.
    virtual void ShowHelpPage(const QString& page) = 0;
    // Makes the view's frame (an MDI child, or a floating frame when the
    // view is top-level), creates the view in it and starts its worker;
    // false when no frame could be made.
    virtual bool PlaceViewInFrame(ViewBase& view) = 0;
    // Moves the view between an MDI child frame and a floating frame.
    virtual void ToggleTopLevel(ViewBase& view) = 0;

    // The main frame's view-properties mode: while on, the active view's
    // property sheet is shown. The defaults keep the mode here and switch
    // over every sheet that exists (ViewProperties.cpp).
    virtual bool IsViewPropertiesVisible() const;
    virtual void SetViewPropertiesVisible(bool visible);
    // Hides every other view's sheet and, while the mode is on, shows this
    // view's (null: hides them all).
    virtual void SwitchViewProperties(ViewBase* view, bool restore);
    // The application's refraction setting for look angles and passes.
    virtual bool RefractionCorrection() const { return false; }
    // The application's default centre, which every new view starts from.
    virtual ViewCenter DefaultCenter() const { return {}; }

private:
    bool viewPropertiesVisible_ = false;
};

// Installs the application's services (null: the stand-in again). The object
// must outlive every view.
void SetViewServices(ViewServices* services);
ViewServices& CurrentViewServices();
// The application's services are installed (false: the stand-in answers).
bool ViewServicesInstalled();
