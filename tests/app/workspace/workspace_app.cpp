/*
 * Forwards each call to the application object that TestApp owns, so that only this translation
 * unit needs the full application class.
 */
#include "workspace_app.h"

#include "app/application/SkyvaneApp.h"

namespace wstest {

TestApp::TestApp() : app_(std::make_unique<CSkyvaneApp>()) {}
TestApp::~TestApp() = default;
ObserverRegistry& TestApp::Observers() { return app_->Observers(); }
bool TestApp::IsModified() const { return app_->IsModified(); }
void TestApp::SetModified() { app_->SetModified(); }
void TestApp::ClearModified() { app_->ClearModified(); }
RecentFileList& TestApp::RecentFiles() { return app_->RecentFiles(); }
SatelliteInstance& TestApp::DefaultSatellite() { return app_->DefaultSatellite(); }
DocumentServices TestApp::Services() { return ApplicationDocumentServices(*app_); }

// Goes through the global instance, so a view can reach the observers without holding a TestApp.
// The result is null when no application exists.
ObserverRegistry* TestApp::CurrentObservers()
{
    CSkyvaneApp* app = CSkyvaneApp::Instance();
    return app ? &app->Observers() : nullptr;
}

} // namespace wstest
