// Blob helpers shared by the clipboard tests, which compile in batches: one
// copy here keeps the batches free of duplicate definitions.
#pragma once

#include "model/core/ClipboardBytes.h"
#include "TestPaths.h"
#include "model/instances/ClipboardFormats.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A blob written as hex bytes; '#' starts a comment line.
inline Bytes ReadHexFixture(const std::string& name)
{
    std::ifstream in(std::string(SKYVANE_TEST_DATA_DIR) + "/clipboard/" + name);
    EXPECT_TRUE(in) << name;
    Bytes bytes;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        std::string word;
        while (words >> word)
            bytes.push_back(static_cast<uint8_t>(std::stoul(word, nullptr, 16)));
    }
    return bytes;
}

inline ClipboardData With(ClipboardFormat format, Bytes payload)
{
    ClipboardData data;
    EXPECT_TRUE(data.Put(format, std::move(payload)));
    return data;
}

inline Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

} // namespace
