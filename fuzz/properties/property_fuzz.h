#pragma once
// Shared by the property-reader fuzz targets: the fuzzer's bytes as a
// document, each "Properties" element in it, and what every projection view
// reads after its own keys (as ViewProjection::LoadProjectionProperties does:
// the symbol size offsets, the time offset, the font and the centre), with the
// ranges those values must keep. A broken range is an abort, which the fuzzer
// reports as a crash.

#include "model/core/Xml.h"
#include "model/instances/ViewCenter.h"
#include "views/framework/ViewElement.h"
#include "views/framework/output/FontSettings.h"
#include "views/graphics/MapOverlays.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace property_fuzz {

inline void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// Calls read(properties) for the document element when it is a "Properties"
// element, else for each such child of it (a view element as the document
// holds it).
template <class Read>
void ForEachProperties(const uint8_t* data, size_t size, Read read)
{
    pugi::xml_document document;
    if (!LoadXmlText(std::string_view(reinterpret_cast<const char*>(data), size), document))
        return;
    const pugi::xml_node root = DocumentElement(document);
    if (ViewElementNameIs(root, "Properties")) {
        read(root);
        return;
    }
    for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling())
        if (ViewElementNameIs(child, "Properties"))
            read(child);
}

template <class Values>
bool AllFinite(const Values& values)
{
    for (const double v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

// What was read writes back and reads again to the same settings:
// save(settings, element) and load(settings, element) are the view's own.
template <class Settings, class Save, class Load>
void CheckWritesBack(const Settings& settings, Save save, Load load)
{
    pugi::xml_document saved;
    pugi::xml_node element = saved.append_child("Properties");
    save(settings, element);
    Settings again;
    load(again, element);
    Check(again == settings);
}

// The font, as the base reads it, and the sizes the drawing derives from it
// for windows up to a large screen.
inline FontSettings ReadFont(const pugi::xml_node& properties)
{
    FontSettings font;
    ViewFont::Load(font, properties);
    for (const QRect& rect : {QRect(0, 0, 1, 1), QRect(0, 0, 640, 480), QRect(0, 0, 7680, 4320)}) {
        const int scaled = ViewFont::ScaledFontSize(font, rect);
        Check(scaled >= 6 && scaled <= 1'000'000);
    }
    const int minimum = ViewFont::MinFontSize(font);
    Check(minimum >= 6 && minimum <= 1'000'000);
    return font;
}

inline void ReadTimeOffset(const pugi::xml_node& properties)
{
    double value = 0.0;
    int unit = 0;
    ReadViewTimeOffset(properties, value, unit);
    Check(std::isfinite(value) && unit >= 0 && unit <= 3);
}

// What ViewProjection reads after the view's own keys.
inline void ReadProjectionProperties(const pugi::xml_node& properties)
{
    for (const char* key : {"SYMBOL_SIZE_SATELLITES", "SYMBOL_SIZE_OBSERVERS"}) {
        int size = 0;
        if (GetAttributeInt(properties, key, size)) {
            const int clamped = ClampSymbolSize(size);
            Check(clamped >= -kMaxSymbolSize && clamped <= kMaxSymbolSize);
        }
    }
    ReadTimeOffset(properties);
    ReadFont(properties);
    ViewCenter center;
    center.ReadXml(properties);
    const GeodeticPosition fixed = center.GetFixedPosition();
    Check(std::isfinite(fixed.GetLongitudeDeg()) && std::isfinite(fixed.GetLatitudeDeg()) &&
          std::isfinite(fixed.GetAltitude()));
}

} // namespace property_fuzz
