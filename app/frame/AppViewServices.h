#pragma once
// The view services of the running program: the application's catalogues,
// its document mark, display zone, global offset, default centre and help
// pages, and the workspace's frames. InstallShellTools installs them; every
// call looks the application and the workspace up anew, so views made before
// or after them get stand-in answers instead of dangling references.

#include "views/framework/ViewServices.h"

class AppViewServices final : public ViewServices {
public:
    ObserverRegistry& Observers() override;
    SatelliteCatalog* Satellites() override;
    SPICEBodyCatalog* Bodies() override;
    void SetModified() override;
    bool DisplaysLocalTime() const override;
    double GlobalOffsetDays() const override;
    void ShowHelpPage(const QString& page) override;
    bool PlaceViewInFrame(ViewBase& view) override;
    void ToggleTopLevel(ViewBase& view) override;
    // The main window's view-properties mode (the base's own flag without
    // a main window).
    bool IsViewPropertiesVisible() const override;
    void SetViewPropertiesVisible(bool visible) override;
    void SwitchViewProperties(ViewBase* view, bool restore) override;
    bool RefractionCorrection() const override;
    ViewCenter DefaultCenter() const override;

    // The one object the program installs.
    static AppViewServices& Instance();
};
