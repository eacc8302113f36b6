#include "app/application/ViewFactoryRegistry.h"

ViewFactoryRegistry& ViewFactoryRegistry::Instance()
{
    static ViewFactoryRegistry registry;
    return registry;
}

void ViewFactoryRegistry::Register(const std::string& elementName, ViewFactory factory)
{
    factories_[elementName] = std::move(factory);
}

void ViewFactoryRegistry::Unregister(const std::string& elementName) { factories_.erase(elementName); }

bool ViewFactoryRegistry::IsRegistered(const std::string& elementName) const
{
    const auto it = factories_.find(elementName);
    return it != factories_.end() && it->second;
}

bool ViewFactoryRegistry::Create(const std::string& elementName, const pugi::xml_node* element) const
{
    const auto it = factories_.find(elementName);
    return it != factories_.end() && it->second && it->second(element);
}
