// Element readers shared by the instance tests, and the observer support's
// position maker, in one place because the tests compile in batches.
#pragma once

#include "model/astro/GeodeticPosition.h"
#include "model/core/Xml.h"
#include "test_observer_support.h"
#include "xml_test_support.h"

#include <gtest/gtest.h>

namespace {

inline pugi::xml_node Element(pugi::xml_document& doc, const char* xml)
{
    EXPECT_TRUE(doc.load_string(xml));
    return doc.first_child();
}

using observer_test::PositionDeg;

} // namespace
