// Element readers and a position maker shared by the instance tests, which
// compile in batches: one copy here keeps the batches free of duplicate
// definitions.
#pragma once

#include "model/astro/GeodeticPosition.h"
#include "model/core/Xml.h"

#include <gtest/gtest.h>

#include <string>

namespace {

inline pugi::xml_node Parse(pugi::xml_document& document, const std::string& text)
{
    EXPECT_TRUE(LoadXmlText(text, document)) << text;
    return DocumentElement(document);
}

inline pugi::xml_node Element(pugi::xml_document& doc, const char* xml)
{
    EXPECT_TRUE(doc.load_string(xml));
    return doc.first_child();
}

inline GeodeticPosition PositionDeg(double longitudeDeg, double latitudeDeg, double altitudeM)
{
    GeodeticPosition position;
    position.SetLongitudeDeg(longitudeDeg);
    position.SetLatitudeDeg(latitudeDeg);
    position.SetAltitude(altitudeM);
    return position;
}

} // namespace
