// Time steps, dates and the chart colour reader shared by the table tests,
// which compile in batches: one copy here keeps the batches free of duplicate
// definitions.
#pragma once

#include "model/astro/Geometry.h"

#include <QColor>

namespace {

constexpr double kSecond = 1.0 / 86400.0;
constexpr double kMinute = 1.0 / 1440.0;
constexpr double kHour = 1.0 / 24.0;

// 2026-06-21 and 2026-12-21, 0 h UTC.
constexpr double kJun21 = 2461212.5;
constexpr double kDec21 = 2461395.5;

constexpr double kStart = 2454730.1; // shortly after the element set's epoch

// A colour as the chart paints it, without the alpha byte.
inline QRgb Rgb(ColorRef c)
{
    return qRgb(ColorRed(c), ColorGreen(c), ColorBlue(c)) & 0xFFFFFF;
}

} // namespace
