/*
 * Pure functions over an azimuth-ordered entry list and a plot rectangle, sharing no state between
 * calls. Drawing, hit testing and the outline all go through MapToGraph, so they agree on where an
 * entry lies. Editing functions check the index first and report by their result whether they
 * acted, which lets a caller pass the -1 of a failed hit test straight on. The list is never
 * re-sorted here, so indices change only through insertion and deletion.
 */
#include "editors/masks/MaskGraph.h"

#include "model/core/Numbers.h"

#include <algorithm>
#include <cmath>
#include <limits>

std::optional<MaskGraphPoint> MapToGraph(double elevation, double azimuth, const MaskGraphRect& plot, int scale)
{
    // Written so that NaN fails too.
    if (!(elevation >= 0.0 && elevation <= 90.0 && azimuth >= 0.0 && azimuth <= 360.0) || scale <= 0)
        return std::nullopt;
    // y grows downward, so elevation is subtracted from the bottom. In a 720 by 400 plot at 0,0
    // with scale 40, azimuth 90 and elevation 10 give x = 180 and y = 400 - 100 = 300.
    return MaskGraphPoint{plot.left + RoundToInt(plot.Width() * azimuth / 360.0),
                          plot.bottom - RoundToInt(plot.Height() * elevation / scale)};
}

std::optional<MaskGraphValue> MapFromGraph(MaskGraphPoint point, int width, int height, int scale)
{
    if (width <= 0 || height <= 0 || point.x < 0 || point.y < 0 || point.x > width || point.y > height)
        return std::nullopt;
    // Inverse of MapToGraph apart from rounding: 180,300 in a 720 by 400 plot at scale 40 gives
    // back 90 and 10.
    return MaskGraphValue{point.x * 360.0 / width, static_cast<double>((height - point.y) * scale) / height};
}

int HitTestEntry(const HorizonMaskEntryList& entries, MaskGraphPoint point, int width, int height, int scale,
                 bool strict)
{
    const MaskGraphRect plot{0, 0, width, height};
    int best = -1;
    long long bestDistance = std::numeric_limits<long long>::max();
    MaskGraphPoint bestPoint;
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto p = MapToGraph(entries[i].elevation, entries[i].azimuth, plot, scale);
        if (!p)
            continue;
        // Squares are taken in 64 bits, where int products could overflow.
        const long long dx = p->x - point.x;
        const long long dy = p->y - point.y;
        const long long distance = dx * dx + dy * dy;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<int>(i);
            bestPoint = *p;
        }
    }
    if (best < 0)
        return -1;
    // Only the nearest entry is tested against the box; farther ones are not tried.
    if (strict)
        return std::abs(bestPoint.x - point.x) < 10 && std::abs(bestPoint.y - point.y) < 10 ? best : -1;
    return plot.Contains(bestPoint) ? best : -1;
}

float SeamElevation(const HorizonMaskEntry& first, const HorizonMaskEntry& last)
{
    // Here the interpolation below would divide 0 by 0.
    if (first.azimuth == 0.0f && last.azimuth == 360.0f)
        return (first.elevation + last.elevation) / 2.0f;
    // Entries at 90 (elevation 10) and 270 (elevation 20) give 20 + 90 / 180 * (10 - 20) = 15. A
    // single entry yields its own elevation.
    return last.elevation + (360.0f - last.azimuth) / (first.azimuth + 360.0f - last.azimuth) *
                                (first.elevation - last.elevation);
}

std::vector<MaskGraphPoint> MaskOutline(const HorizonMaskEntryList& entries, const MaskGraphRect& plot, int scale)
{
    std::vector<MaskGraphPoint> outline;
    if (entries.empty())
        return outline;
    const float seam = SeamElevation(entries.front(), entries.back());
    const auto seamPoint = MapToGraph(seam, 0.0, plot, scale);
    const int s = seamPoint ? seamPoint->y : 0;
    // Five extra points: two on the left edge, two on the right and the closing one.
    outline.reserve(entries.size() + 5);
    outline.push_back({plot.left, plot.bottom});
    outline.push_back({plot.left, s});
    for (const auto& entry : entries)
        if (const auto p = MapToGraph(entry.elevation, entry.azimuth, plot, scale))
            outline.push_back(*p);
    outline.push_back({plot.right, s});
    outline.push_back({plot.right, plot.bottom});
    outline.push_back({plot.left, plot.bottom});
    return outline;
}

int ChooseScaleIndex(const HorizonMaskEntryList& entries)
{
    float highest = 0.0f;
    for (const auto& entry : entries)
        if (entry.elevation > highest)
            highest = entry.elevation;
    // Strictly above leaves headroom: a highest entry of 10 picks 15, not 10.
    for (size_t i = 0; i < kMaskScales.size(); ++i)
        if (static_cast<float>(kMaskScales[i]) > highest)
            return static_cast<int>(i);
    return static_cast<int>(kMaskScales.size()) - 1;
}

double ElevationLabelStep(int scale)
{
    return std::ceil(scale / 5.0 * 10.0) / 10.0;
}

float StepValue(float value, float step)
{
    // 12.3 with step -1 gives floor(12.3 - 1) * 1 = 11.
    if (step < 0.0f)
        return std::floor(-value / step - 1.0f) * -step;
    // 12.3 with step 0.5 gives ceil(24.6 + 1) * 0.5 = 13.
    return std::ceil(value / step + 1.0f) * step;
}

namespace {
bool ValidIndex(const HorizonMaskEntryList& entries, int index)
{
    return index >= 0 && static_cast<size_t>(index) < entries.size();
}
}

bool StepEntryElevation(HorizonMaskEntryList& entries, int index, float step)
{
    if (!ValidIndex(entries, index))
        return false;
    float& elevation = entries[index].elevation;
    elevation = std::clamp(StepValue(elevation, step), 0.0f, kMaskElevationCeiling);
    // clamp lets NaN through, because its comparisons with NaN are false.
    if (std::isnan(elevation))
        elevation = 0.0f;
    return true;
}

bool StepEntryAzimuth(HorizonMaskEntryList& entries, int index, float step)
{
    if (!ValidIndex(entries, index))
        return false;
    float& azimuth = entries[index].azimuth;
    azimuth = StepValue(azimuth, step);
    // Exactly 360 stays. From 0 a step of -1 gives -1 and so 360; from 359.5 a step of 1 gives 361
    // and so 0.
    if (azimuth < 0.0f)
        azimuth = 360.0f;
    else if (azimuth > 360.0f || std::isnan(azimuth))
        azimuth = 0.0f;
    return true;
}

bool InsertMaskEntry(HorizonMaskEntryList& entries, int index, bool after)
{
    // A mask past the limit would be kept in the file but unusable.
    if (!ValidIndex(entries, index) || entries.size() >= HorizonMask::kMaxEntries)
        return false;
    const HorizonMaskEntry hot = entries[index];
    HorizonMaskEntry added;
    const int neighbour = after ? index + 1 : index - 1;
    if (ValidIndex(entries, neighbour)) {
        const HorizonMaskEntry& n = entries[neighbour];
        added = {(hot.azimuth + n.azimuth) / 2.0f, (hot.elevation + n.elevation) / 2.0f};
    } else if (after) {
        if (!(hot.azimuth < 360.0f))
            return false;
        const HorizonMaskEntry& first = entries.front();
        // The first entry is taken one turn on. Hot at 350 (elevation 10) and first at 10
        // (elevation 20) give 10 + 10 / 20 * 10 = 15 at 360. The check above keeps the divisor
        // positive for azimuths within 0 to 360.
        added = {360.0f, hot.elevation + (first.elevation - hot.elevation) / (first.azimuth + 360.0f - hot.azimuth) *
                                             (360.0f - hot.azimuth)};
    } else {
        if (!(hot.azimuth > 0.0f))
            return false;
        const HorizonMaskEntry& last = entries.back();
        // Mirror case, with the last entry taken one turn back: 350 counts as -10.
        added = {0.0f, hot.elevation + (last.elevation - hot.elevation) / (hot.azimuth - (last.azimuth - 360.0f)) *
                                           hot.azimuth};
    }
    if (added.azimuth > 360.0f)
        added.azimuth = std::fmod(added.azimuth, 360.0f);
    // Inserting before moves the hot entry to index + 1, so index then names the new entry.
    entries.insert(entries.begin() + (after ? index + 1 : index), added);
    return true;
}

bool DeleteMaskEntry(HorizonMaskEntryList& entries, int index)
{
    if (!ValidIndex(entries, index) || entries.size() < 2)
        return false;
    entries.erase(entries.begin() + index);
    return true;
}

int NextEntryIndex(int count, int index, bool forward)
{
    if (count <= 0)
        return -1;
    if (index < 0 || index >= count)
        return forward ? 0 : count - 1;
    // Adding count - 1 instead of subtracting 1 keeps the remainder non-negative: with 5 entries,
    // back from 0 is 4 % 5 = 4.
    return forward ? (index + 1) % count : (index + count - 1) % count;
}

std::string FirstFreeMaskName(const std::function<std::string(int)>& format,
                              const std::function<bool(const std::string&)>& taken)
{
    // There is no upper bound, so format must eventually yield a name that taken refuses.
    for (int n = 0;; ++n) {
        std::string name = format(n);
        if (!taken(name))
            return name;
    }
}
