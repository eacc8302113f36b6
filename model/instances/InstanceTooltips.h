#pragma once
// The tooltip of an object at the position a view stored in its instance of
// it: the object's FormatTooltipText text (a satellite's name, longitude and
// latitude to 3 decimals with their hemisphere letters and "%1.3f km"
// altitude; a body's in its own units) of the position the instance holds
// (GetSelectionRange); empty when it holds none.

#include <string>

class TrackableObject;
class TrackableObjectInstance;

std::string FormatTooltipAtInstance(const TrackableObject& object, const TrackableObjectInstance& instance);
