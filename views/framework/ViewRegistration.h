#pragma once
// One kind of view as the program offers it: the element its documents store
// it under, its File > New command with the menu text, and the function that
// makes it. Each family of views lists its records beside its code; the
// program registers the families once at start, and File > New shows the
// registered records that carry a command, in the order of their menu texts'
// ids (the string table lists the menu texts in menu order).

#include <pugixml.hpp>

#include <functional>
#include <string>
#include <vector>

// Makes a view: from a document's element, or with defaults when element is
// null, and places it in a frame. True when a view was made.
using ViewMaker = std::function<bool(const pugi::xml_node* element)>;

struct ViewRegistration {
    std::string elementName;
    int commandId = 0;  // the File > New command; 0 for a kind only documents make
    int menuTextId = 0; // that command's menu text
    ViewMaker maker;
};

using ViewRegistrations = std::vector<ViewRegistration>;
