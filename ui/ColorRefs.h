#pragma once
// Colours as the settings and the drawing code keep them (0x00BBGGRR) and as
// Qt paints them: the one conversion each way.

#include <QColor>

#include <cstdint>

QColor ColorFromRef(uint32_t colorRef, int alpha = 255);
uint32_t RefFromColor(const QColor& color);
