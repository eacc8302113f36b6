/*
 * Answers the views' questions about the running program by forwarding to the application, the
 * current workspace or the main window. None of the three is stored: each call fetches the one it
 * needs and has an answer ready for when it is absent. Changes to the document go to the workspace
 * first.
 */
#include "app/frame/AppViewServices.h"

#include "app/application/SkyvaneApp.h"
#include "app/dialogs/Help.h"
#include "app/frame/MainFrameWindow.h"
#include "app/workspace/Workspace.h"
#include "model/observers/ObserverRegistry.h"
#include "views/framework/ViewBase.h"

#include <cmath>

AppViewServices& AppViewServices::Instance()
{
    static AppViewServices services;
    return services;
}

ObserverRegistry& AppViewServices::Observers()
{
    if (CSkyvaneApp* app = CSkyvaneApp::Instance())
        return app->Observers();
    // Views made without an application (never in the program) get an
    // empty registry that lives as long as they can.
    static ObserverRegistry empty;
    return empty;
}

SatelliteCatalog* AppViewServices::Satellites()
{
    CSkyvaneApp* app = CSkyvaneApp::Instance();
    // A null pointer means that there is no application, so callers have to check it.
    return app ? &app->Satellites() : nullptr;
}

SPICEBodyCatalog* AppViewServices::Bodies()
{
    CSkyvaneApp* app = CSkyvaneApp::Instance();
    return app ? &app->Bodies() : nullptr;
}

void AppViewServices::SetModified()
{
    // The workspace takes the mark when there is one; the application is marked directly only
    // without it.
    if (Workspace* workspace = Workspace::Current())
        workspace->SetModified();
    else if (CSkyvaneApp* app = CSkyvaneApp::Instance())
        app->SetModified();
}

bool AppViewServices::DisplaysLocalTime() const
{
    const CSkyvaneApp* app = CSkyvaneApp::Instance();
    // Only zone setting 1 means local time; any other value, or no application, gives false.
    return app && app->GetTimeZone() == 1;
}

double AppViewServices::GlobalOffsetDays() const
{
    const CSkyvaneApp* app = CSkyvaneApp::Instance();
    if (!app)
        return 0.0;
    const double days = app->GetGlobalTimeOffset().Days();
    // An infinite or NaN offset would spoil every time it is added to, so it counts as no offset.
    return std::isfinite(days) ? days : 0.0;
}

void AppViewServices::ShowHelpPage(const QString& page)
{
    // Opens the page, or the contents for a missing one, in the desktop
    // browser; failures are reported there.
    ShowHelpTopic(page);
}

bool AppViewServices::PlaceViewInFrame(ViewBase& view)
{
    Workspace* workspace = Workspace::Current();
    // True only when a frame was really made; the view's own top-level flag is passed on to choose
    // its kind.
    return workspace && workspace->CreateViewFrame(&view, view.IsTopLevel()) != nullptr;
}

void AppViewServices::ToggleTopLevel(ViewBase& view)
{
    if (Workspace* workspace = Workspace::Current()) {
        workspace->ToggleTopLevel(&view);
        // Changing between the two kinds of frame counts as a change to the document.
        workspace->SetModified();
    }
}

bool AppViewServices::IsViewPropertiesVisible() const
{
    // Reading, setting and switching all choose the main window first and the base class
    // otherwise, so the three have to stay in step: a value set in one place would not be seen in
    // the other.
    if (const CMainFrame* frame = CMainFrame::Instance())
        return frame->IsViewPropertiesVisible();
    return ViewServices::IsViewPropertiesVisible();
}

void AppViewServices::SetViewPropertiesVisible(bool visible)
{
    if (CMainFrame* frame = CMainFrame::Instance())
        frame->SetViewPropertiesVisible(visible);
    else
        ViewServices::SetViewPropertiesVisible(visible);
}

void AppViewServices::SwitchViewProperties(ViewBase* view, bool restore)
{
    if (CMainFrame* frame = CMainFrame::Instance())
        frame->SwitchViewProperties(view, restore);
    else
        ViewServices::SwitchViewProperties(view, restore);
}

bool AppViewServices::RefractionCorrection() const
{
    const CSkyvaneApp* app = CSkyvaneApp::Instance();
    return app && app->GetRefractionCorrection();
}

ViewCenter AppViewServices::DefaultCenter() const
{
    if (CSkyvaneApp* app = CSkyvaneApp::Instance())
        return app->DefaultCenter();
    return {};
}
