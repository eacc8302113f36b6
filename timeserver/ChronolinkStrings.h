#pragma once
// The time server's own small string table (ChronolinkStrings.def), apart from
// the application's: the helper is its own program. Constant, so any thread
// may read it.

enum ChronolinkStringId : int {
#define CHRONOLINK_STRING(name, number, text) name = number,
#include "timeserver/ChronolinkStrings.def"
#undef CHRONOLINK_STRING
};

// The text of a number, or "" when the table has none.
const char* ChronolinkString(int id);
