#pragma once
// The catalogue of the system's message texts (resources/strings/strings.def),
// looked up by number. Thread-safe: the table is constant.

#include <string>

// The text for a number, or an empty text when the number has none.
const char* LoadStringText(int id);

// The text for a number formatted with its printf placeholders in the C locale.
std::string FormatStringId(int id, ...);
