#pragma once
// The plug-in's own string table: plugins/common/strings/common.def plus the
// plug-in's own .def files, built into the plug-in (never the application's
// table). The build generates plugin_string_files.inc per plug-in.

#define SKYVANE_STRING(name, number, text) inline constexpr int name = number;
#include "plugin_string_files.inc"
#undef SKYVANE_STRING

// The text for a number, or an empty text when the plug-in has none.
const char* PluginStringText(int id);
