#pragma once
// The tracking view as the view factory knows it: its document element name
// with the function that makes it (from its element, or new when null).

#include <pugixml.hpp>

#include <functional>
#include <string>

using TrackingViewMaker = std::function<bool(const pugi::xml_node* element)>;

// Calls add once per view of the tracking host.
void RegisterTrackingViews(const std::function<void(const std::string& elementName, TrackingViewMaker maker)>& add);
