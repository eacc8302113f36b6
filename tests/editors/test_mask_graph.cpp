// The horizon-mask graph without a window: mapping, hit test, seam, outline,
// scale choice, keyboard steps, insertion and deletion of entries.

#include "editors/masks/MaskGraph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

namespace {
// One pixel stands for one degree of azimuth and, at scale 10, 20 pixels for one degree of
// elevation. y grows downwards, so elevation 0 lies on the bottom edge, 210.
const MaskGraphRect kPlot{20, 10, 380, 210}; // 360 x 200 pixels

// Each pair is azimuth first, then elevation, while MapToGraph takes the elevation first.
HorizonMaskEntryList Entries(std::initializer_list<HorizonMaskEntry> list)
{
    return HorizonMaskEntryList(list);
}
}

TEST(MaskGraph, MapsEntriesIntoThePlotAndRefusesOutOfRangeValues)
{
    EXPECT_EQ(MapToGraph(0, 0, kPlot, 10), (MaskGraphPoint{20, 210}));
    EXPECT_EQ(MapToGraph(10, 360, kPlot, 10), (MaskGraphPoint{380, 10}));
    // x = 20 + 180 = 200 and y = 210 - 5 * 20 = 110, the centre of the plot.
    EXPECT_EQ(MapToGraph(5, 180, kPlot, 10), (MaskGraphPoint{200, 110}));
    // Above the scale maps above the plot.
    EXPECT_EQ(MapToGraph(20, 90, kPlot, 10), (MaskGraphPoint{110, -190}));
    // NaN compares false with everything, so a plain test for below the low or above the high
    // limit would let it through.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The limits are the angles' own, 0 to 90 and 0 to 360, not the scale: 20 degrees still mapped
    // above at scale 10.
    for (const auto& [elevation, azimuth] :
         {std::pair{-0.1, 10.0}, {90.1, 10.0}, {10.0, -0.1}, {10.0, 360.1}, {nan, 10.0}, {10.0, nan}})
        EXPECT_FALSE(MapToGraph(elevation, azimuth, kPlot, 10)) << elevation << " " << azimuth;
}

TEST(MaskGraph, MapsPointsBackCountingTheFarEdgesInside)
{
    // These points count from the plot's own corner, so no kPlot offset comes in: 100 pixels above
    // the bottom at 20 per degree is 5 degrees.
    const auto middle = MapFromGraph({180, 100}, 360, 200, 10);
    ASSERT_TRUE(middle);
    EXPECT_DOUBLE_EQ(middle->azimuth, 180.0);
    EXPECT_DOUBLE_EQ(middle->elevation, 5.0);
    // x equal to the width has to count as inside, or azimuth 360 could not be reached with the
    // mouse; 361 and 201 are the first points outside.
    const auto corner = MapFromGraph({360, 200}, 360, 200, 10);
    ASSERT_TRUE(corner);
    EXPECT_DOUBLE_EQ(corner->azimuth, 360.0);
    EXPECT_DOUBLE_EQ(corner->elevation, 0.0);
    for (const MaskGraphPoint p : {MaskGraphPoint{-1, 0}, {0, -1}, {361, 0}, {0, 201}})
        EXPECT_FALSE(MapFromGraph(p, 360, 200, 10)) << p.x << "," << p.y;
    // The point (0, 0) passes inclusive edge checks even here, so an empty plot needs its own
    // refusal before anything is divided by its size.
    EXPECT_FALSE(MapFromGraph({0, 0}, 0, 0, 10));
}

TEST(MaskGraph, HitTestTakesTheNearestEntryStrictlyWithinTenPixels)
{
    // At scale 10 on 360 x 200: (90, 5) -> (90, 100), (100, 5) -> (100, 100).
    const auto entries = Entries({{90, 5}, {100, 5}, {200, 20}});
    // 4 pixels from the first entry and 6 from the second, so both are in reach and the nearer one
    // decides.
    EXPECT_EQ(HitTestEntry(entries, {94, 100}, 360, 200, 10, true), 0);
    EXPECT_EQ(HitTestEntry(entries, {96, 100}, 360, 200, 10, true), 1);
    EXPECT_EQ(HitTestEntry(entries, {95, 100}, 360, 200, 10, true), 0); // tie: the first
    EXPECT_EQ(HitTestEntry(entries, {80, 100}, 360, 200, 10, true), -1); // exactly 10 away
    // Nine pixels off on both axes is 12.7 in a straight line and still a hit, so the limit is not
    // the straight-line distance; a limit on each axis by itself gives this result.
    EXPECT_EQ(HitTestEntry(entries, {81, 109}, 360, 200, 10, true), 0);
    // Not strict: the nearest must map inside the plot; (200, 20) lies above it.
    EXPECT_EQ(HitTestEntry(entries, {300, 150}, 360, 200, 10, false), 1);
    // 20 degrees at scale 10 maps to y = 200 - 400 = -200. The sole candidate lies outside the
    // plot, so there is nothing to take.
    EXPECT_EQ(HitTestEntry(Entries({{200, 20}}), {200, 0}, 360, 200, 10, false), -1);
    EXPECT_EQ(HitTestEntry({}, {0, 0}, 360, 200, 10, false), -1);
}

TEST(MaskGraph, TheOutlineMeetsBothEdgesAtTheSeamElevation)
{
    const struct {
        HorizonMaskEntry first, last;
        // Elevation where azimuth 0 meets 360. With entries at 350 and 10 the gap is 20 degrees
        // and north lies halfway: (15 + 5) / 2 = 10. An entry exactly at 0 with none at 360 gives
        // its own value, 5.
        float seam;
    } cases[] = {
        {{10, 5}, {350, 15}, 10.0f},
        {{0, 5}, {360, 15}, 10.0f}, // the mean of the two ends
        {{0, 5}, {350, 15}, 5.0f},
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(SeamElevation(c.first, c.last), c.seam);
        const auto outline = MaskOutline(Entries({c.first, {180, 2}, c.last}), kPlot, 20);
        // Two corners, two seam points, three entries and the closing point make eight. The size
        // is asserted because the fixed indices below rely on it.
        ASSERT_EQ(outline.size(), 8u);
        // Both edges show the same direction, so one height serves for both; two heights would
        // draw a step at north.
        const int seamY = MapToGraph(c.seam, 0, kPlot, 20)->y;
        EXPECT_EQ(outline[0], (MaskGraphPoint{kPlot.left, kPlot.bottom}));
        EXPECT_EQ(outline[1], (MaskGraphPoint{kPlot.left, seamY}));
        EXPECT_EQ(outline[2], *MapToGraph(c.first.elevation, c.first.azimuth, kPlot, 20));
        EXPECT_EQ(outline[5], (MaskGraphPoint{kPlot.right, seamY}));
        EXPECT_EQ(outline[6], (MaskGraphPoint{kPlot.right, kPlot.bottom}));
        EXPECT_EQ(outline[7], outline[0]);
    }
    // Without entries there is no seam elevation to work out, so not even the corners are
    // returned.
    EXPECT_TRUE(MaskOutline({}, kPlot, 10).empty());
}

TEST(MaskGraph, TheOutlineSkipsEntriesThatDoNotMap)
{
    // Three of the five entries drop out: a NaN azimuth, an elevation above 90 and a NaN
    // elevation. The rest are joined as if those were absent.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const auto outline = MaskOutline(Entries({{10, 5}, {nan, 5}, {20, 95}, {30, nan}, {40, 6}}), kPlot, 10);
    EXPECT_EQ(outline.size(), 7u); // the corners, the seam twice, two entries
}

TEST(MaskGraph, TheScaleIsTheFirstTableValueAboveTheHighestEntry)
{
    const struct {
        HorizonMaskEntryList entries;
        // Above is strict: 10 gives 15 and 40 gives 80, which keeps the highest entry off the top
        // edge. Past the table's end the last value stays, so 85 gets 80; an empty or negative
        // mask gets the first.
        int scale;
    } cases[] = {
        {{}, 1},
        {{{180, 1}}, 2},
        {{{10, 3}, {20, 10}}, 15},
        {{{10, 40}}, 80},
        {{{10, 41}}, 80},
        {{{10, 85}}, 80},
        {{{10, -5}}, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kMaskScales[ChooseScaleIndex(c.entries)], c.scale) << c.scale;
    // A fifth of the scale: 1 / 5 = 0.2, 15 / 5 = 3, 80 / 5 = 16.
    EXPECT_DOUBLE_EQ(ElevationLabelStep(1), 0.2);
    EXPECT_DOUBLE_EQ(ElevationLabelStep(15), 3.0);
    EXPECT_DOUBLE_EQ(ElevationLabelStep(80), 16.0);
}

TEST(MaskGraph, KeyboardStepsGoToTheNextMultipleAndClampOrWrap)
{
    const struct {
        HorizonMaskEntry entry;
        bool elevation;
        // The sign gives the direction. The results fit adding the step and rounding onwards to a
        // multiple of it: 1.05 + 0.1 = 1.15 goes up to 1.2, and 1.05 - 0.1 = 0.95 goes down to
        // 0.9.
        float step;
        // Wrapping lands on the opposite end and carries no remainder: 358 + 5 gives 0, not 3, and
        // 0.5 - 1 gives 360. Exactly 360 is kept.
        float expected;
    } cases[] = {
        {{10, 79.5f}, true, 1.0f, 80.0f},  // Ctrl+Up, clamped at the ceiling
        {{10, 1.05f}, true, 0.1f, 1.2f},   // Up
        {{10, 1.05f}, true, -0.1f, 0.9f},  // Down
        {{10, 0.2f}, true, -0.5f, 0.0f},   // Shift+Down, clamped at 0
        {{1, 10}, false, -1.0f, 0.0f},     // Shift+Left
        {{0.5f, 10}, false, -1.0f, 360.0f}, // below 0 wraps
        {{358, 10}, false, 5.0f, 0.0f},     // Ctrl+Right past 360 wraps
        {{355, 10}, false, 5.0f, 360.0f},
    };
    for (const auto& c : cases) {
        HorizonMaskEntryList entries{c.entry};
        ASSERT_TRUE(c.elevation ? StepEntryElevation(entries, 0, c.step) : StepEntryAzimuth(entries, 0, c.step));
        EXPECT_NEAR(c.elevation ? entries[0].elevation : entries[0].azimuth, c.expected, 1e-5)
            << c.entry.azimuth << "/" << c.entry.elevation << " by " << c.step;
    }
    HorizonMaskEntryList entries{{10, 10}};
    // -1 and an index equal to the size are refused, so a caller without a selected entry need not
    // check first.
    EXPECT_FALSE(StepEntryElevation(entries, -1, 1.0f));
    EXPECT_FALSE(StepEntryAzimuth(entries, 1, 1.0f));
}

TEST(MaskGraph, InsertionTakesTheMidpointOrCrossesNorthAtTheEnds)
{
    auto entries = Entries({{90, 10}, {180, 20}, {270, 0}});
    ASSERT_TRUE(InsertMaskEntry(entries, 0, true));
    EXPECT_FLOAT_EQ(entries[1].azimuth, 135.0f);
    EXPECT_FLOAT_EQ(entries[1].elevation, 15.0f);
    // The entry before the first is the last one seen a full turn earlier, 270 - 360 = -90.
    ASSERT_TRUE(InsertMaskEntry(entries, 0, false)); // before the first: at 0
    EXPECT_FLOAT_EQ(entries[0].azimuth, 0.0f);
    // 10 + (0 - 10) / (90 - (270 - 360)) * 90 = 5
    EXPECT_FLOAT_EQ(entries[0].elevation, 5.0f);
    // Taken after two insertions have moved the indices. The entry just put at 0 is now the
    // neighbour across north, which is why its elevation 5 enters the sum below.
    const int last = static_cast<int>(entries.size()) - 1;
    ASSERT_TRUE(InsertMaskEntry(entries, last, true)); // after the last: at 360
    EXPECT_FLOAT_EQ(entries.back().azimuth, 360.0f);
    // 0 + (5 - 0) / (0 + 360 - 270) * 90 = 5
    EXPECT_FLOAT_EQ(entries.back().elevation, 5.0f);
    const size_t size = entries.size();
    EXPECT_FALSE(InsertMaskEntry(entries, static_cast<int>(size) - 1, true)); // already at 360
    EXPECT_FALSE(InsertMaskEntry(entries, 0, false));                         // already at 0
    EXPECT_FALSE(InsertMaskEntry(entries, -1, true));
    EXPECT_EQ(entries.size(), size);

    // A full mask takes no more: past the limit it could not be used.
    HorizonMaskEntryList full;
    // The azimuths are evenly spaced and stay below 360, so entry 10 has room on both sides and
    // the count alone can be the reason for refusal.
    for (size_t i = 0; i < HorizonMask::kMaxEntries; ++i)
        full.push_back({float(i) * 360.0f / HorizonMask::kMaxEntries, 5.0f});
    EXPECT_FALSE(InsertMaskEntry(full, 10, true));
    EXPECT_FALSE(InsertMaskEntry(full, 10, false));
    EXPECT_EQ(full.size(), HorizonMask::kMaxEntries);
    // With one place free the same call succeeds.
    full.pop_back();
    EXPECT_TRUE(InsertMaskEntry(full, 10, true));
}

TEST(MaskGraph, DeletionKeepsTheLastEntry)
{
    auto entries = Entries({{90, 10}, {180, 20}});
    // Index 2 equals the size and is out of range.
    EXPECT_FALSE(DeleteMaskEntry(entries, 2));
    ASSERT_TRUE(DeleteMaskEntry(entries, 0));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_FLOAT_EQ(entries[0].azimuth, 180.0f);
    EXPECT_FALSE(DeleteMaskEntry(entries, 0));
}

TEST(MaskGraph, NextAndPreviousEntriesWrap)
{
    // The arguments are the count, the current index and whether to go forwards.
    EXPECT_EQ(NextEntryIndex(3, 2, true), 0);
    EXPECT_EQ(NextEntryIndex(3, 0, false), 2);
    EXPECT_EQ(NextEntryIndex(3, 1, true), 2);
    // An empty list has no entry to go to and gives -1.
    EXPECT_EQ(NextEntryIndex(0, 0, true), -1);
}

TEST(MaskGraph, NewNamesTakeTheFirstFreeNumber)
{
    const auto format = [](int n) { return "Horizon (" + std::to_string(n) + ")"; };
    std::set<std::string> names;
    // Captured by reference, so each new value of names below changes what counts as taken.
    const auto taken = [&](const std::string& name) { return names.count(name) > 0; };
    EXPECT_EQ(FirstFreeMaskName(format, taken), "Horizon (0)");
    names = {"Horizon (0)", "Horizon (1)"};
    EXPECT_EQ(FirstFreeMaskName(format, taken), "Horizon (2)");
    // The search starts at 0 again and fills the gap; counting on from the highest number would
    // give 2.
    names = {"Horizon (1)"};
    EXPECT_EQ(FirstFreeMaskName(format, taken), "Horizon (0)");
}
