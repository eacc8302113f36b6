#pragma once
// The catalogue of the system's message texts (resources/strings/*.def), looked
// up by their named ids. Thread-safe: the table is constant.

#include "model/core/StringIds.h"

#include <string>

// The text for a number, or an empty text when the number has none.
const char* LoadStringText(int id);

// The text for a number formatted with its printf placeholders in the C locale.
std::string FormatStringId(int id, ...);
