#pragma once
// The "RotorSettings" element of a tracking view: which plug-in the view
// drives (ROTOR_PROGID) and one attribute per plug-in property, in index
// order, with the property's value as text. User-interface thread.

#include "plugins/common/RotorControl.h"

#include <pugixml.hpp>

#include <string>

inline constexpr char kRotorSettingsElement[] = "RotorSettings";
inline constexpr char kRotorProgIdAttribute[] = "ROTOR_PROGID";

// The first child named "RotorSettings" in any case (null when none).
pugi::xml_node FindRotorSettings(const pugi::xml_node& viewElement);

// Appends the element with the plug-in's properties. Nothing is appended
// (false) when the plug-in fails to give its count or a property, or gives a
// name that cannot be an attribute or a value that cannot be text.
bool SaveRotorSettings(pugi::xml_node& viewElement, IRotorControl& plugin, const std::string& progId);

// Hands each property that has an attribute its stored value, converted to the
// property's type (SetProperty's result is ignored); a property without an
// attribute keeps the plug-in's value. A failure (the count or a property not
// given, an attribute's text that does not convert) means the host detaches.
HRESULT PushRotorSettings(const pugi::xml_node& element, IRotorControl& plugin);
