// The document element of a text, for the tests that read elements, which
// compile in batches: one copy here keeps the batches free of duplicate
// definitions.
#pragma once

#include "model/core/Xml.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

inline pugi::xml_node Parse(pugi::xml_document& document, std::string_view text)
{
    EXPECT_TRUE(LoadXmlText(text, document)) << text;
    return DocumentElement(document);
}

} // namespace
