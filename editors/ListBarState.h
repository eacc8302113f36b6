#pragma once
// What a list bar remembers between runs, in its profile section
// (SATELLITE_LIST, OBSERVER_LIST): the selected group texts, the group list's
// top row, the sort, the selected rows and the object list's scroll position.
// Values that cannot be used (a sort column the list does not have, negative
// rows) read as their defaults. Plain data; any thread.

#include <cstdint>
#include <string>
#include <vector>

class ProfileStore;

struct ListBarState {
    std::string groupsSelected; // GROUPS_SELECTED: each selected group text, then "\n"
    int groupsTopIndex = 0;     // GROUPS_TOP_INDEX
    int sortColumn = -1;        // SORT_COLUMN (-1: unsorted)
    bool sortReverse = false;   // SORT_REVERSE (0/1)
    std::string selected;       // SELECTED: each selected row's data as "%x,"
    int topIndex = 0;           // TOP_INDEX
    int countPerPage = 0;       // COUNT_PER_PAGE

    // The seven keys; a sort column outside -1 .. columnCount-1 and negative
    // rows give the defaults.
    void Load(const ProfileStore& profile, const std::string& section, int columnCount);
    void Save(ProfileStore& profile, const std::string& section) const;

    // The row that brings the remembered top row back to the top when the
    // list's height is unchanged (TOP_INDEX + COUNT_PER_PAGE - 1, at least 0).
    int LastVisibleIndex() const;
};

// The non-empty lines of a GROUPS_SELECTED text.
std::vector<std::string> SplitGroupLines(const std::string& text);
// Each text followed by a line feed.
std::string JoinGroupLines(const std::vector<std::string>& texts);
// The values of a SELECTED text: comma-separated hexadecimal, empty parts
// skipped, parts that are not a 32-bit hexadecimal number ignored.
std::vector<uint32_t> ParseSelectedIds(const std::string& text);
// Each value as lower-case "%x,".
std::string FormatSelectedIds(const std::vector<uint32_t>& ids);
