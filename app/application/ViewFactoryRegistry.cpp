/*
 * Keeps one list of view records, keyed by element name, and makes views through the makers stored
 * in them. All registering ends in the single-record Register, which keeps names unique, and
 * lookups go through Find, a linear search that returns a pointer into the list.
 */
#include "app/application/ViewFactoryRegistry.h"

#include <algorithm>

ViewFactoryRegistry& ViewFactoryRegistry::Instance()
{
    static ViewFactoryRegistry registry;
    return registry;
}

void ViewFactoryRegistry::Register(ViewRegistration view)
{
    const auto same = std::find_if(views_.begin(), views_.end(),
                                   [&view](const ViewRegistration& known) { return known.elementName == view.elementName; });
    // Overwriting in place keeps the record's position in Registrations().
    if (same != views_.end())
        *same = std::move(view);
    else
        views_.push_back(std::move(view));
}

void ViewFactoryRegistry::Register(const ViewRegistrations& views)
{
    for (const ViewRegistration& view : views)
        Register(view);
}

void ViewFactoryRegistry::Register(const std::string& elementName, ViewMaker maker)
{
    const ViewRegistration* known = Find(elementName);
    // The old ids are copied into the new record before Register changes the list that known
    // points into.
    Register(ViewRegistration{elementName, known ? known->commandId : 0, known ? known->menuTextId : 0,
                              std::move(maker)});
}

void ViewFactoryRegistry::Unregister(const std::string& elementName)
{
    std::erase_if(views_, [&elementName](const ViewRegistration& view) { return view.elementName == elementName; });
}

const ViewRegistration* ViewFactoryRegistry::Find(const std::string& elementName) const
{
    const auto it = std::find_if(views_.begin(), views_.end(),
                                 [&elementName](const ViewRegistration& view) { return view.elementName == elementName; });
    // The pointer is good only until the list next changes.
    return it == views_.end() ? nullptr : &*it;
}

bool ViewFactoryRegistry::IsRegistered(const std::string& elementName) const
{
    const ViewRegistration* view = Find(elementName);
    // A record with an empty maker counts as not registered here, though Registrations() still
    // lists it.
    return view && view->maker;
}

bool ViewFactoryRegistry::Create(const std::string& elementName, const pugi::xml_node* element) const
{
    const ViewRegistration* view = Find(elementName);
    if (!view || !view->maker)
        return false;
    // A copy: the maker may register views while it runs.
    const ViewMaker maker = view->maker;
    return maker(element);
}
