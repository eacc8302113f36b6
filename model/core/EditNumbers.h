#pragma once
// Numbers in fields that are read back: what a field shows must read back to
// exactly the value it holds, or applying an unrelated change moves it.

#include <string>

// `value` in the printf `format` (one double) when that text reads back to
// exactly `value`, else FormatDoubleExact (Numbers.h); a value that is not
// finite keeps the format's text.
std::string FormatDoubleForEdit(double value, const char* format = "%g");
