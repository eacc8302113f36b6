/*
 * Converts GUIDs to and from braced text and hashes them for use as keys. The first three fields
 * are handled as whole numbers and the last eight bytes one at a time, so neither the text nor the
 * mixing order depends on the machine's byte order. Parsing checks the length and punctuation
 * before any digits, because ReadHex indexes the text without a bounds check of its own.
 */
#include "platform/com/Guid.h"

#include <cstdio>

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

namespace {

// Reads `digits` hex digits at `pos`; false on any other character.
bool ReadHex(std::string_view text, std::size_t pos, int digits, std::uint64_t& value)
{
    value = 0;
    for (int i = 0; i < digits; ++i) {
        int v = HexDigitValue(text[pos + i]);
        if (v < 0)
            return false;
        // Most significant digit first: "1F" gives 1, then 1 * 16 + 15 = 31.
        value = value * 16 + static_cast<unsigned>(v);
    }
    return true;
}

} // namespace

std::string GuidToString(const GUID& g)
{
    // Room for the 38 characters and the terminating 0.
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(g.Data1), static_cast<unsigned>(g.Data2),
                  static_cast<unsigned>(g.Data3), g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3],
                  g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return buffer;
}

HRESULT GuidFromString(std::string_view text, GUID& guid)
{
    // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
    if (text.size() != 38 || text[0] != '{' || text[37] != '}' || text[9] != '-' || text[14] != '-' ||
        text[19] != '-' || text[24] != '-')
        return CO_E_CLASSSTRING;
    GUID result{};
    std::uint64_t v = 0;
    if (!ReadHex(text, 1, 8, v))
        return CO_E_CLASSSTRING;
    result.Data1 = static_cast<std::uint32_t>(v);
    if (!ReadHex(text, 10, 4, v))
        return CO_E_CLASSSTRING;
    result.Data2 = static_cast<std::uint16_t>(v);
    if (!ReadHex(text, 15, 4, v))
        return CO_E_CLASSSTRING;
    result.Data3 = static_cast<std::uint16_t>(v);
    // Text offsets of the last eight bytes; the step from 22 to 25 passes over the dash at 24.
    static constexpr std::size_t kBytePos[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (int i = 0; i < 8; ++i) {
        if (!ReadHex(text, kBytePos[i], 2, v))
            return CO_E_CLASSSTRING;
        result.Data4[i] = static_cast<std::uint8_t>(v);
    }
    // Assigned only once every field has parsed, so a failure halfway leaves the caller's value
    // alone.
    guid = result;
    return S_OK;
}

std::size_t GuidHash::operator()(const GUID& g) const noexcept
{
    // FNV-1a over the fields.
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](std::uint64_t byte) {
        h ^= byte;
        h *= 1099511628211ull;
    };
    // Low byte first, by shifts; equal GUIDs feed the same bytes in the same order and so hash
    // alike.
    for (int i = 0; i < 4; ++i)
        mix((g.Data1 >> (8 * i)) & 0xFF);
    for (int i = 0; i < 2; ++i)
        mix((g.Data2 >> (8 * i)) & 0xFF);
    for (int i = 0; i < 2; ++i)
        mix((g.Data3 >> (8 * i)) & 0xFF);
    for (std::uint8_t b : g.Data4)
        mix(b);
    return static_cast<std::size_t>(h);
}
