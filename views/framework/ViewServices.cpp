#include "views/framework/ViewServices.h"

#include "ui/EditorControls.h"

#include "model/observers/ObserverRegistry.h"

#include <atomic>

namespace {

// Answers for views made before the application installed its services
// (and in tests): empty catalogues, UTC, no offset.
class StandInServices final : public ViewServices {
public:
    ObserverRegistry& Observers() override { return observers_; }
    SatelliteCatalog* Satellites() override { return nullptr; }
    SPICEBodyCatalog* Bodies() override { return nullptr; }
    void SetModified() override {}
    bool DisplaysLocalTime() const override { return false; }
    double GlobalOffsetDays() const override { return 0.0; }
    void ShowHelpPage(const QString&) override {}
    bool PlaceViewInFrame(ViewBase&) override { return false; }
    void ToggleTopLevel(ViewBase&) override {}

private:
    ObserverRegistry observers_;
};

std::atomic<ViewServices*> installed{nullptr};

} // namespace

void SetViewServices(ViewServices* services)
{
    installed.store(services, std::memory_order_release);
    // The display-default editors in the views' pages open help through them.
    SetEditorHelpHandler([](const QString& topic) { CurrentViewServices().ShowHelpPage(topic); });
}

bool ViewServicesInstalled()
{
    return installed.load(std::memory_order_acquire) != nullptr;
}

ViewServices& CurrentViewServices()
{
    if (ViewServices* services = installed.load(std::memory_order_acquire))
        return *services;
    static StandInServices standIn;
    return standIn;
}
