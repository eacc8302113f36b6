#pragma once
// The values the view base keeps in its document element, read without Qt
// (so that bad documents can be fuzzed with the engine alone): the "ViewBase"
// child's name and placement and the "Properties" child's time offset. Bad
// values never leave the ranges below.

#include <pugixml.hpp>

#include <string>

struct ViewElementPlacement {
    int showCommand = -1; // -1 none saved, else 1 normal, 2 minimised, 3 maximised
    bool hasRect = false; // LEFT < RIGHT and TOP < BOTTOM, all within +-2^20
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int minX = 0;
    int minY = 0;
    int maxX = 0;
    int maxY = 0;
    bool topLevel = false;
};

// True when the node's name is name, ignoring case.
bool ViewElementNameIs(const pugi::xml_node& node, const char* name);
// The attributes of a "ViewBase" element over what placement and name
// hold; missing attributes keep them. A SHOWCMD outside 1-3 reads as 1.
void ReadViewBaseAttributes(const pugi::xml_node& element, ViewElementPlacement& placement, std::string& name);
// The largest time offset a document may hold, either way: one Gregorian
// cycle of 400 years. Far beyond the +-10000 days a view date may move (so a
// view offset set against the global one still reads back), while in every
// unit the value keeps microsecond steps (the clock adds milliseconds) and
// every date derived from it stays within what the date routines compute.
inline constexpr double kMaxViewTimeOffsetDays = 146097.0;

// TIMEOFFSET_UNITS and TIMEOFFSET_VALUE over value and unit (0-3); missing
// attributes keep them, a unit outside 0-3 reads as 0 (seconds), a value
// that is not a finite number, or is beyond kMaxViewTimeOffsetDays in the
// unit read, as 0.
void ReadViewTimeOffset(const pugi::xml_node& properties, double& value, int& unit);
