#pragma once
// The horizon-mask editor's graph without a window: mapping between mask
// entries and plot pixels, the hit test, the seam elevation, the filled
// outline, scale choice, keyboard steps and entry insertion and deletion.
// Qt-free, so tests and the benchmark reach it directly.

#include "model/observers/HorizonMask.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct MaskGraphPoint {
    int x = 0;
    int y = 0;
    bool operator==(const MaskGraphPoint&) const = default;
};

// Right and bottom are the plot's far edges, which count as inside.
struct MaskGraphRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool Contains(MaskGraphPoint p) const { return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom; }
};

// The elevations the top of the plot may take, in degrees.
inline constexpr std::array<int, 9> kMaskScales = {1, 2, 5, 10, 15, 20, 25, 40, 80};
inline constexpr float kMaskElevationCeiling = 80.0f;

// None unless 0 <= elevation <= 90 and 0 <= azimuth <= 360; an entry above
// the scale maps above the plot.
std::optional<MaskGraphPoint> MapToGraph(double elevation, double azimuth, const MaskGraphRect& plot, int scale);

struct MaskGraphValue {
    double azimuth = 0.0;
    double elevation = 0.0;
};
// point is relative to the plot's top-left corner; none outside the plot.
std::optional<MaskGraphValue> MapFromGraph(MaskGraphPoint point, int width, int height, int scale);

// The entry nearest to point (relative to the plot's top-left corner), the
// first one on a tie. Strict: under 10 pixels away on each axis; otherwise its
// point must lie inside the plot. -1 when none qualifies.
int HitTestEntry(const HorizonMaskEntryList& entries, MaskGraphPoint point, int width, int height, int scale,
                 bool strict);

// The elevation at azimuth 0/360 between the last and the first entry: their
// mean when they lie on 0 and 360, else interpolated across north.
float SeamElevation(const HorizonMaskEntry& first, const HorizonMaskEntry& last);

// The closed outline of the area below the mask: bottom-left, the seam at the
// left edge, every entry that maps, the seam at the right edge, bottom-right.
// Empty without entries. Filled with the odd-even rule and clipped to plot.
std::vector<MaskGraphPoint> MaskOutline(const HorizonMaskEntryList& entries, const MaskGraphRect& plot, int scale);

// Index into kMaskScales of the first scale strictly above the highest entry
// (at least 0); the last when none is.
int ChooseScaleIndex(const HorizonMaskEntryList& entries);

// The spacing of the elevation labels: ceil(scale / 5 * 10) / 10 degrees.
double ElevationLabelStep(int scale);

// One step from v in single precision: one step below the multiple of |step|
// at or below v, or one above the multiple at or above v.
float StepValue(float value, float step);
// The entry's elevation stepped and clamped to 0..80; false without entry.
bool StepEntryElevation(HorizonMaskEntryList& entries, int index, float step);
// The entry's azimuth stepped, below 0 becoming 360 and above 360 becoming 0.
bool StepEntryAzimuth(HorizonMaskEntryList& entries, int index, float step);

// A new entry next to entries[index] (after or before it): the midpoint with
// the neighbour, or at the list's end 360 / at its start 0 interpolated across
// north. False (nothing inserted) without a valid index, with the mask at
// HorizonMask::kMaxEntries, or at 360 after an entry already at 360, or at 0
// before one already at 0.
bool InsertMaskEntry(HorizonMaskEntryList& entries, int index, bool after);
// Removes entries[index]; never the last remaining entry.
bool DeleteMaskEntry(HorizonMaskEntryList& entries, int index);

// The next index, wrapping both ways; -1 for an empty list.
int NextEntryIndex(int count, int index, bool forward);

// The first of format(0), format(1), ... that taken refuses.
std::string FirstFreeMaskName(const std::function<std::string(int)>& format,
                              const std::function<bool(const std::string&)>& taken);
