/*
 * Looks up a text by number in a constant table built from the .def file; the first matching entry
 * wins.
 */
#include "timeserver/ChronolinkStrings.h"

namespace {

struct Entry {
    int id;
    const char* text;
};

constexpr Entry kStrings[] = {
#define CHRONOLINK_STRING(name, number, text) {number, text},
#include "timeserver/ChronolinkStrings.def"
#undef CHRONOLINK_STRING
};

}  // namespace

const char* ChronolinkString(int id)
{
    for (const Entry& entry : kStrings)
        if (entry.id == id)
            return entry.text;
    return "";
}
