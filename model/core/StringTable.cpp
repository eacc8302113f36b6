/*
 * Builds a constant table of message texts from the generated list, sorts it during compilation
 * and finds a text by binary search. Formatting looks the text up first and then fills in its
 * placeholders, so the arguments must match the text that belongs to the id.
 */
#include "model/core/StringTable.h"

#include "model/core/Numbers.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <iterator>

namespace {

struct Entry {
    int id;
    const char* text;
};

constexpr Entry kListed[] = {
#define SKYVANE_STRING(name, number, text) {number, text},
#include "skyvane_string_files.inc"
#undef SKYVANE_STRING
    {0x7fffffff, ""} // sentinel: keeps the table non-empty
};

// Sorted at compile time, so entries may be listed in any order.
constexpr auto kEntries = [] {
    std::array<Entry, std::size(kListed)> sorted{};
    std::copy(std::begin(kListed), std::end(kListed), sorted.begin());
    std::sort(sorted.begin(), sorted.end(), [](const Entry& a, const Entry& b) { return a.id < b.id; });
    return sorted;
}();

constexpr bool Unique()
{
    // Sorting has put equal ids side by side, so comparing neighbours finds every duplicate.
    for (size_t i = 1; i < kEntries.size(); ++i)
        if (kEntries[i - 1].id == kEntries[i].id)
            return false;
    return true;
}
static_assert(Unique(), "resources/strings lists a number twice");

} // namespace

const char* LoadStringText(int id)
{
    const auto it = std::lower_bound(kEntries.begin(), kEntries.end(), id,
                                     [](const Entry& e, int key) { return e.id < key; });
    // lower_bound gives the first id not below the one asked for, so a gap in the numbering lands
    // on the next entry and must be refused.
    if (it == kEntries.end() || it->id != id || it->id == 0x7fffffff)
        return "";
    return it->text;
}

std::string FormatStringId(int id, ...)
{
    va_list args;
    va_start(args, id);
    std::string out = StrFormatV(LoadStringText(id), args);
    va_end(args);
    return out;
}
