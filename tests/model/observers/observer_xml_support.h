// The element reader shared by the observer tests, which compile in batches:
// one copy here keeps the batches free of duplicate definitions.
#pragma once

#include "model/core/Xml.h"

#include <gtest/gtest.h>

#include <string>

namespace {

inline pugi::xml_node Parse(pugi::xml_document& document, const std::string& text)
{
    EXPECT_TRUE(LoadXmlText(text, document)) << text;
    return DocumentElement(document);
}

} // namespace
