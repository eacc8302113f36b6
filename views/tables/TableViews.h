#pragma once
// The table views as the view factory knows them: each document element name
// with the function that makes the view (from its element, or new when null)
// and places it in a frame.

#include <pugixml.hpp>

#include <functional>
#include <string>

using TableViewMaker = std::function<bool(const pugi::xml_node* element)>;

// Calls add once per table view.
void RegisterTableViews(const std::function<void(const std::string& elementName, TableViewMaker maker)>& add);
