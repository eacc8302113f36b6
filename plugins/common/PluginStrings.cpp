/*
 * Looks up a plug-in text by number in a table built and sorted at compile time. The generated
 * list may come in any order; PluginStringText relies on the sorting for its binary search, and a
 * repeated number stops the build.
 */
#include "plugins/common/PluginStrings.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace {

struct Entry {
    int id;
    const char* text;
};

constexpr Entry kListed[] = {
#define SKYVANE_STRING(name, number, text) {number, text},
#include "plugin_string_files.inc"
#undef SKYVANE_STRING
};

constexpr auto kEntries = [] {
    std::array<Entry, std::size(kListed)> sorted{};
    std::copy(std::begin(kListed), std::end(kListed), sorted.begin());
    std::sort(sorted.begin(), sorted.end(), [](const Entry& a, const Entry& b) { return a.id < b.id; });
    return sorted;
}();

constexpr bool Unique()
{
    // Equal numbers are neighbours after sorting, so comparing adjacent pairs finds every
    // duplicate.
    for (std::size_t i = 1; i < kEntries.size(); ++i)
        if (kEntries[i - 1].id == kEntries[i].id)
            return false;
    return true;
}
static_assert(Unique(), "the plug-in's string files list a number twice");

} // namespace

const char* PluginStringText(int id)
{
    const auto it = std::lower_bound(kEntries.begin(), kEntries.end(), id,
                                     [](const Entry& e, int key) { return e.id < key; });
    // lower_bound gives the first number not below id: with 3, 5 and 7 listed, 4 lands on 5 and
    // must be rejected.
    if (it == kEntries.end() || it->id != id)
        return "";
    return it->text;
}
