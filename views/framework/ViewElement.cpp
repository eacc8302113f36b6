/*
 * Reads a view's saved name, placement and time offset from XML attributes into variables the
 * caller has already filled with defaults. Missing numbers leave those defaults standing, while
 * numbers out of range are replaced or dropped, so a damaged document still gives usable values.
 * Nothing is reported back except hasRect, which tells that a full rectangle was accepted.
 */
#include "views/framework/ViewElement.h"

#include "model/core/Xml.h"

#include <cmath>
#include <cstdint>
#include <strings.h>

namespace {

// Frames beyond this are no placement a screen can show: the saved one is
// ignored rather than making a window of absurd size.
constexpr int kMaxCoordinate = 1 << 20;

// The fallback is returned whenever the read fails, whatever the reader left in value.
int ReadInt(const pugi::xml_node& element, const char* name, int fallback)
{
    int32_t value = fallback;
    return GetAttributeInt32(element, name, value) ? value : fallback;
}

bool InRange(int value)
{
    return value > -kMaxCoordinate && value < kMaxCoordinate;
}

// Whether value, in unit (0 seconds, 1 minutes, 2 hours, 3 days), is a
// finite offset within kMaxViewTimeOffsetDays.
bool OffsetInRange(double value, int unit)
{
    constexpr double kUnitsPerDay[] = {86400.0, 1440.0, 24.0, 1.0};
    // The limit is in the value's own unit: for unit 1 it is 1440 minutes per allowed day. Any
    // unit outside 1 to 3 counts as seconds.
    const double perDay = unit >= 1 && unit <= 3 ? kUnitsPerDay[unit] : kUnitsPerDay[0];
    return std::isfinite(value) && std::fabs(value) <= kMaxViewTimeOffsetDays * perDay;
}

} // namespace

bool ViewElementNameIs(const pugi::xml_node& node, const char* name)
{
    return node.type() == pugi::node_element && strcasecmp(node.name(), name) == 0;
}

void ReadViewBaseAttributes(const pugi::xml_node& element, ViewElementPlacement& placement, std::string& name)
{
    GetAttributeText(element, "NAME", name);
    uint32_t show = 0;
    // A state outside 1 to 3, such as 0 or 7, becomes 1; without the attribute the caller's state
    // stays.
    if (GetAttributeUInt(element, "SHOWCMD", show))
        placement.showCommand = show >= 1 && show <= 3 ? static_cast<int>(show) : 1;
    const int left = ReadInt(element, "LEFT", placement.left);
    const int top = ReadInt(element, "TOP", placement.top);
    const int right = ReadInt(element, "RIGHT", placement.right);
    const int bottom = ReadInt(element, "BOTTOM", placement.bottom);
    // The four edges are taken together or not at all; left 100 with right 100 is empty, so the
    // caller's rectangle stays.
    if (right > left && bottom > top && InRange(left) && InRange(top) && InRange(right) && InRange(bottom)) {
        placement.hasRect = true;
        placement.left = left;
        placement.top = top;
        placement.right = right;
        placement.bottom = bottom;
    }
    placement.minX = ReadInt(element, "MIN_X", placement.minX);
    placement.minY = ReadInt(element, "MIN_Y", placement.minY);
    placement.maxX = ReadInt(element, "MAX_X", placement.maxX);
    placement.maxY = ReadInt(element, "MAX_Y", placement.maxY);
    placement.topLevel = ReadInt(element, "TOPLEVEL", placement.topLevel ? 1 : 0) != 0;
}

void ReadViewTimeOffset(const pugi::xml_node& properties, double& value, int& unit)
{
    int32_t readUnit = 0;
    // The unit must be settled before the value, whose limit depends on it. An unknown unit such
    // as 7 becomes 0, so a value of 90 then means 90 seconds.
    if (GetAttributeLong(properties, "TIMEOFFSET_UNITS", readUnit))
        unit = readUnit >= 0 && readUnit <= 3 ? readUnit : 0;
    double readValue = 0.0;
    if (GetAttributeDouble(properties, "TIMEOFFSET_VALUE", readValue))
        value = OffsetInRange(readValue, unit) ? readValue : 0.0;
}
