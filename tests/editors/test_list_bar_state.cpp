// What the list bars remember: the text forms of the values and the values
// that cannot be used.

#include "editors/ListBarState.h"
#include "model/core/ProfileStore.h"

#include <gtest/gtest.h>

#include <climits>

// Checks the stored state of a list bar without any window, using an in-memory profile. Group
// selections travel as lines and selected ids as comma-separated hex, so both directions of each
// form are tested. Loading replaces unusable numbers, and the last visible row is derived from the
// loaded top row and page size, so extreme values are followed through both. A final round trip
// joins saving and loading.
TEST(ListBarState, GroupLinesSplitAtLineFeedsSkippingEmptyLines)
{
    // Leading spaces are part of a line and must survive, and the last line counts even without a
    // line feed.
    const struct {
        const char* text;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"\n\n", {}},
        {"Satellites\n", {"Satellites"}},
        {"Satellites\n   Weather\n", {"Satellites", "   Weather"}},
        {"   Weather\n\nSolar System bodies", {"   Weather", "Solar System bodies"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitGroupLines(c.text), c.lines) << c.text;
    // Every line gets a line feed, the last one too, so splitting the result gives the same list
    // back.
    EXPECT_EQ(JoinGroupLines({"Satellites", "   Weather"}), "Satellites\n   Weather\n");
}

TEST(ListBarState, SelectedIdsAreLowerCaseHexEachFollowedByAComma)
{
    EXPECT_EQ(FormatSelectedIds({0x40006384u, 0xC000000Au, 3u}), "40006384,c000000a,3,");
    // Digits are read as hex in either case: 12 becomes 0x12, which is 18. The nine digits of
    // 123456789 need more than 32 bits.
    const struct {
        const char* text;
        std::vector<uint32_t> ids;
    } cases[] = {
        {"", {}},
        {"40006384,", {0x40006384u}},
        {"3,12", {3u, 0x12u}},
        {",,c,", {0xCu}},
        {"C000000A,", {0xC000000Au}},
        // Not numbers, signs, more than 32 bits and trailing junk are skipped.
        {"zz,-5,123456789,7x,5,", {5u}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseSelectedIds(c.text), c.ids) << c.text;
}

TEST(ListBarState, ValuesThatCannotBeUsedReadAsTheirDefaults)
{
    // With four columns, 0 to 3 are valid and -1 is kept; 4 falls back to -1. Negative positions
    // and counts become 0, while large ones stay.
    const struct {
        int sortColumn, topIndex, countPerPage, groupsTop;
        int wantSort, wantTop, wantCount, wantGroupsTop;
    } cases[] = {
        {2, 10, 20, 1, 2, 10, 20, 1},
        {-1, 0, 0, 0, -1, 0, 0, 0},
        {4, 0, 0, 0, -1, 0, 0, 0},
        {-7, -3, -9, -2, -1, 0, 0, 0},
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX, -1, INT_MAX, INT_MAX, INT_MAX},
    };
    for (const auto& c : cases) {
        MemoryProfileStore profile;
        profile.WriteInt("S", "SORT_COLUMN", c.sortColumn);
        profile.WriteInt("S", "TOP_INDEX", c.topIndex);
        profile.WriteInt("S", "COUNT_PER_PAGE", c.countPerPage);
        profile.WriteInt("S", "GROUPS_TOP_INDEX", c.groupsTop);
        ListBarState state;
        state.Load(profile, "S", 4);
        EXPECT_EQ(state.sortColumn, c.wantSort);
        EXPECT_EQ(state.topIndex, c.wantTop);
        EXPECT_EQ(state.countPerPage, c.wantCount);
        EXPECT_EQ(state.groupsTopIndex, c.wantGroupsTop);
        // Top 0 with a page of 0 would give -1, and two INT_MAX values would overflow; neither may
        // yield a negative index.
        EXPECT_GE(state.LastVisibleIndex(), 0);
    }
}

TEST(ListBarState, LastVisibleRowIsTopPlusPageLessOne)
{
    ListBarState state;
    EXPECT_EQ(state.LastVisibleIndex(), 0);
    state.topIndex = 10;
    state.countPerPage = 5;
    // Rows 10 to 14 fill a page of five: 10 + 5 - 1 = 14.
    EXPECT_EQ(state.LastVisibleIndex(), 14);
    state.topIndex = INT_MAX;
    // The sum would pass INT_MAX, so the result stops there instead of wrapping.
    EXPECT_EQ(state.LastVisibleIndex(), INT_MAX);
}

TEST(ListBarState, SavedKeysRoundTrip)
{
    MemoryProfileStore profile;
    ListBarState state;
    state.groupsSelected = "Satellites\n   Weather\n";
    state.groupsTopIndex = 1;
    state.sortColumn = 1;
    state.sortReverse = true;
    state.selected = "40006384,";
    state.topIndex = 3;
    state.countPerPage = 12;
    state.Save(profile, "SATELLITE_LIST");
    EXPECT_EQ(profile.GetInt("SATELLITE_LIST", "SORT_REVERSE", -5), 1);
    // A second, untouched state is loaded, so its values can only have come from the profile.
    ListBarState read;
    read.Load(profile, "SATELLITE_LIST", 4);
    EXPECT_EQ(read.groupsSelected, state.groupsSelected);
    EXPECT_EQ(read.groupsTopIndex, 1);
    EXPECT_EQ(read.sortColumn, 1);
    EXPECT_TRUE(read.sortReverse);
    EXPECT_EQ(read.selected, state.selected);
    EXPECT_EQ(read.topIndex, 3);
    EXPECT_EQ(read.countPerPage, 12);
}
