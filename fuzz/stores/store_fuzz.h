#pragma once
// Shared by the store fuzzers: the fuzzer's bytes as an XML document, and an
// abort that the fuzzer reports as a crash.

#include "model/core/Xml.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>

inline bool ParseFuzzDocument(const uint8_t* data, size_t size, pugi::xml_document& document)
{
    return LoadXmlText(std::string(reinterpret_cast<const char*>(data), size), document);
}

inline void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// No number a store writes may be NaN or infinite: every comma-separated
// field of the named attributes, anywhere in the document, after the first
// skipFields of each (texts such as names may say "nan" freely).
inline void CheckNumbersFinite(const pugi::xml_document& document, std::initializer_list<const char*> names,
                               size_t skipFields = 0)
{
    for (const pugi::xpath_node& found : document.select_nodes("//*")) {
        for (const char* name : names) {
            const pugi::xml_attribute attribute = found.node().attribute(name);
            if (!attribute)
                continue;
            const std::string value = attribute.value();
            size_t start = 0;
            for (size_t field = 0; start <= value.size(); ++field) {
                size_t end = value.find(',', start);
                if (end == std::string::npos)
                    end = value.size();
                if (field >= skipFields) {
                    const std::string text = value.substr(start, end - start);
                    Check(std::isfinite(std::strtod(text.c_str(), nullptr)) &&
                          text.find("nan") == std::string::npos && text.find("inf") == std::string::npos);
                }
                start = end + 1;
            }
        }
    }
}
