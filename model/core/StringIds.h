#pragma once
// Named ids of the message texts listed in resources/strings/*.def.

#define SKYVANE_STRING(name, number, text) inline constexpr int name = number;
#include "skyvane_string_files.inc"
#undef SKYVANE_STRING
