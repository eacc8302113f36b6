// Kept apart from the view code: the application object's header and the
// view base both declare a TimeOffsetUnit.

#include "app/application/ProductInfo.h"
#include "app/application/SkyvaneApp.h"
#include "app/workspace/WorkspaceDocument.h"
#include "model/acquisition/StoredPassword.h"

// Bundles operations of the application object into one set of callbacks for a document: defaults,
// modification state, recent files and key phrase. The lambdas and the observers pointer refer to
// app itself, so app must outlive the returned services and their copies.
DocumentServices ApplicationDocumentServices(CSkyvaneApp& app)
{
    DocumentServices services;
    services.loadDefaults = [&app](const pugi::xml_node& defaults) { app.LoadDefaultsXml(defaults); };
    services.saveDefaults = [&app](pugi::xml_node& root) { app.SaveDefaultsXml(root); };
    services.observers = &app.Observers();
    services.isModified = [&app] { return app.IsModified(); };
    services.setModified = [&app] { app.SetModified(); };
    services.clearModified = [&app] { app.ClearModified(); };
    services.modificationCount = [&app] { return app.ModificationCount(); };
    services.addToRecentFiles = [&app](const std::string& path) { app.AddToRecentFileList(path); };
    // Read at each call, while the version text below is fixed when the services are made.
    services.passwordKeyPhrase = [&app] { return ReadPasswordKeyPhrase(app.Profile()); };
    services.versionText = product::Version();
    return services;
}
