/*
 * Converts packed colours to QColor and back; the way back goes through RGB and drops the alpha.
 */
#include "ui/ColorRefs.h"

#include "model/astro/Geometry.h"

QColor ColorFromRef(uint32_t colorRef, int alpha)
{
    return QColor(ColorRed(colorRef), ColorGreen(colorRef), ColorBlue(colorRef), alpha);
}

uint32_t RefFromColor(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return MakeColor(rgb.red(), rgb.green(), rgb.blue());
}
