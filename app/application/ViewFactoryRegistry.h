#pragma once
// The views the program can make, by the element name a document stores them
// under ("ViewPasses", "ViewRadar", ...). Each view's code registers its
// creation function; the File > New commands and the document reader make
// views through it, and a command whose view is not registered is disabled.
// User-interface thread.

#include <pugixml.hpp>

#include <functional>
#include <map>
#include <string>

// Makes a view: from a document's element, or with defaults when element is
// null. True when a view was made.
using ViewFactory = std::function<bool(const pugi::xml_node* element)>;

class ViewFactoryRegistry {
public:
    static ViewFactoryRegistry& Instance();

    // Replaces a factory of the same name.
    void Register(const std::string& elementName, ViewFactory factory);
    void Unregister(const std::string& elementName);
    bool IsRegistered(const std::string& elementName) const;
    // False when nothing is registered under the name or the factory made
    // nothing.
    bool Create(const std::string& elementName, const pugi::xml_node* element) const;

private:
    std::map<std::string, ViewFactory> factories_;
};
