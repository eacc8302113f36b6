#pragma once
// The application object as the workspace tests use it. Its header cannot
// share a translation unit with the view base (both declare a
// TimeOffsetUnit), so the tests reach it through this wrapper.

#include "app/application/RecentFileList.h"
#include "app/workspace/WorkspaceDocument.h"
#include "model/instances/SatelliteInstance.h"

#include <memory>

class CSkyvaneApp;
class ObserverRegistry;

namespace wstest {

class TestApp {
public:
    TestApp();
    ~TestApp();
    TestApp(const TestApp&) = delete;
    TestApp& operator=(const TestApp&) = delete;

    ObserverRegistry& Observers();
    bool IsModified() const;
    void SetModified();
    void ClearModified();
    RecentFileList& RecentFiles();
    SatelliteInstance& DefaultSatellite();
    DocumentServices Services();

    // The observers of the application object that exists, or null.
    static ObserverRegistry* CurrentObservers();

private:
    std::unique_ptr<CSkyvaneApp> app_;
};

} // namespace wstest
