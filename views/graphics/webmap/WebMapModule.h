#pragma once
// The web map lives in a module of its own beside the program (kModuleFile),
// so that Qt WebEngine and its libraries load with the first web map, not
// with the program. The records below make the view through the module,
// loaded on first use and kept; a module that is missing or does not load
// is named in an error, and no view is made. Plain C++ (no Qt WebEngine);
// user-interface thread.

#include "views/framework/ViewRegistration.h"

#include <string>

namespace webmap_module {

inline constexpr const char* kModuleFile = "skyvane_webmap.so";
// The one function the module exports: the document factory of the web map.
inline constexpr const char* kCreateViewSymbol = "skyvane_webmap_create_view";
using CreateViewFunction = bool (*)(const pugi::xml_node* element);

// Loads the module at that path and finds its factory; null, with the
// loader's reason in error, when either fails.
CreateViewFunction Load(const std::string& path, std::string* error);

// Where the program looks for it: its own folder, in the build as installed.
std::string ModulePath();

} // namespace webmap_module

// The web map's document element names, made through the module.
ViewRegistrations WebMapModuleRegistrations();
