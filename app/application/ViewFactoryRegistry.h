#pragma once
// The views the program can make, by the element name a document stores them
// under ("ViewPasses", "ViewRadar", ...). Each family of views hands over its
// records (ViewRegistration); the document reader makes views through them,
// and File > New offers the registered records that carry a command. A command whose view is no longer registered
// is disabled.
// User-interface thread.

#include "views/framework/ViewRegistration.h"

#include <string>
#include <vector>

class ViewFactoryRegistry {
public:
    static ViewFactoryRegistry& Instance();

    // Replaces a record of the same element name in its place.
    void Register(ViewRegistration view);
    void Register(const ViewRegistrations& views);
    // Another maker for a name, keeping the record's command and menu text
    // (a record without a command when the name is new).
    void Register(const std::string& elementName, ViewMaker maker);
    void Unregister(const std::string& elementName);
    bool IsRegistered(const std::string& elementName) const;
    // False when nothing is registered under the name or the factory made
    // nothing.
    bool Create(const std::string& elementName, const pugi::xml_node* element) const;
    // Every record, in the order of registration.
    const ViewRegistrations& Registrations() const { return views_; }

private:
    const ViewRegistration* Find(const std::string& elementName) const;

    ViewRegistrations views_;
};
