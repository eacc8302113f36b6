/*
 * Reads and writes a list bar's remembered state as profile values, and converts its two
 * list-valued entries to and from text. Load brings unusable numbers back to their defaults, while
 * Save writes the fields as they stand. Group texts are closed by line feeds and row ids by
 * commas; both parsers skip empty parts, so the closing separator adds no entry.
 */
#include "editors/ListBarState.h"

#include "model/core/ProfileStore.h"

#include <algorithm>
#include <charconv>

namespace {

constexpr const char* kGroupsSelected = "GROUPS_SELECTED";
constexpr const char* kGroupsTopIndex = "GROUPS_TOP_INDEX";
constexpr const char* kSortColumn = "SORT_COLUMN";
constexpr const char* kSortReverse = "SORT_REVERSE";
constexpr const char* kSelected = "SELECTED";
constexpr const char* kTopIndex = "TOP_INDEX";
constexpr const char* kCountPerPage = "COUNT_PER_PAGE";

} // namespace

void ListBarState::Load(const ProfileStore& profile, const std::string& section, int columnCount)
{
    *this = ListBarState();
    groupsSelected = profile.GetString(section, kGroupsSelected, "");
    groupsTopIndex = std::max(0, profile.GetInt(section, kGroupsTopIndex, 0));
    sortColumn = profile.GetInt(section, kSortColumn, -1);
    // The limit is the caller's current column count: with 5 columns 0 to 4 are kept, while 5 or
    // -7 becomes -1.
    if (sortColumn < -1 || sortColumn >= columnCount)
        sortColumn = -1;
    sortReverse = profile.GetInt(section, kSortReverse, 0) != 0;
    selected = profile.GetString(section, kSelected, "");
    topIndex = std::max(0, profile.GetInt(section, kTopIndex, 0));
    countPerPage = std::max(0, profile.GetInt(section, kCountPerPage, 0));
}

void ListBarState::Save(ProfileStore& profile, const std::string& section) const
{
    profile.WriteString(section, kGroupsSelected, groupsSelected);
    profile.WriteInt(section, kGroupsTopIndex, groupsTopIndex);
    profile.WriteInt(section, kSortColumn, sortColumn);
    profile.WriteInt(section, kSortReverse, sortReverse ? 1 : 0);
    profile.WriteString(section, kSelected, selected);
    profile.WriteInt(section, kTopIndex, topIndex);
    profile.WriteInt(section, kCountPerPage, countPerPage);
}

int ListBarState::LastVisibleIndex() const
{
    // Both are at least 0; their sum may pass the int range.
    const int64_t last = static_cast<int64_t>(topIndex) + countPerPage - 1;
    // Top row 10 with 5 rows a page gives 14; 0 and 0 give -1, which is raised to 0.
    return static_cast<int>(std::clamp<int64_t>(last, 0, INT32_MAX));
}

std::vector<std::string> SplitGroupLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            lines.push_back(text.substr(start, end - start));
        // After the last part this is size() + 1, which ends the loop; "a\n" takes one more pass
        // with an empty part that adds nothing.
        start = end + 1;
    }
    return lines;
}

std::string JoinGroupLines(const std::vector<std::string>& texts)
{
    std::string joined;
    for (const std::string& text : texts)
        joined += text + '\n';
    return joined;
}

std::vector<uint32_t> ParseSelectedIds(const std::string& text)
{
    std::vector<uint32_t> ids;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos)
            end = text.size();
        const char* first = text.data() + start;
        const char* last = text.data() + end;
        uint32_t value = 0;
        const auto [stop, error] = std::from_chars(first, last, value, 16);
        // from_chars stops at the first character it cannot use, so the whole part must have been
        // consumed: "1f,,2g,a," gives 31 and 10. A value above ffffffff reports an error and is
        // dropped.
        if (end > start && error == std::errc() && stop == last)
            ids.push_back(value);
        start = end + 1;
    }
    return ids;
}

std::string FormatSelectedIds(const std::vector<uint32_t>& ids)
{
    std::string text;
    // A 32-bit value has at most eight hexadecimal digits, so to_chars has room enough and its
    // error needs no check.
    char buffer[16];
    for (const uint32_t id : ids) {
        const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, id, 16);
        text.append(buffer, end);
        text += ',';
    }
    return text;
}
