/*
 * Turns a binary star table that describes its own layout into a map from HD number to colour
 * data. The field descriptions are walked first to find where three wanted fields lie in a record;
 * then the index of sky regions is walked and the records of each region are read with those
 * offsets. One cursor, at, moves through both tables, so their order must stay.
 */
#include "tools/refdata/KStarsStars.h"

#include "tools/refdata/Files.h"

#include <cstdint>
#include <cstring>

namespace refdata {

namespace {

constexpr std::size_t kTextSize = 124;
constexpr std::size_t kFieldSize = 16;

// Builds the value from the highest byte down, whatever the host's byte order: the bytes 2C 01
// give 0x012C, or 300. There is no bounds check here, so callers compare sizes first.
std::uint32_t Little(const std::vector<unsigned char>& b, std::size_t at, int size)
{
    std::uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i)
        v = (v << 8) | b[at + static_cast<std::size_t>(i)];
    return v;
}

} // namespace

bool ReadKStarsStars(const std::vector<unsigned char>& bytes, std::map<long, StarColor>& byHd, std::string& error)
{
    if (bytes.size() < kTextSize + 5 || bytes[kTextSize] != 'S' || bytes[kTextSize + 1] != 'K' ||
        bytes[kTextSize + 2] != 1) {
        error = "not a little-endian KStars star file of version 1";
        return false;
    }
    const std::size_t fields = Little(bytes, kTextSize + 3, 2);
    std::size_t at = kTextSize + 5;
    if (bytes.size() < at + fields * kFieldSize + 4) {
        error = "the field descriptions are cut short";
        return false;
    }
    // Where each field lies in a record.
    std::size_t recordSize = 0, hdAt = 0, bvAt = 0, specAt = 0;
    int found = 0;
    double bvScale = 1.0;
    for (std::size_t f = 0; f < fields; ++f, at += kFieldSize) {
        const char* nameBytes = reinterpret_cast<const char*>(&bytes[at]);
        // A name that fills all ten bytes has no terminating zero, hence the bounded length.
        const std::string name(nameBytes, strnlen(nameBytes, 10));
        const std::size_t size = bytes[at + 10];
        const auto scale = static_cast<std::int32_t>(Little(bytes, at + 12, 4));
        if ((name == "HD" && size == 4) || (name == "bv_index" && size == 2) || (name == "spec_type" && size == 2)) {
            ++found;
            (name == "HD" ? hdAt : name == "bv_index" ? bvAt : specAt) = recordSize;
            if (name == "bv_index" && scale > 0)
                bvScale = scale;
        }
        // Unwanted fields count too: after fields of 4, 4 and 2 bytes the next one starts at 10.
        recordSize += size;
    }
    if (found != 3 || recordSize == 0) {
        error = "the records hold no HD, bv_index or spec_type field of the expected size";
        return false;
    }
    const std::size_t regions = Little(bytes, at, 4);
    at += 4;
    if (bytes.size() < at + regions * 12) {
        error = "the index of sky regions is cut short";
        return false;
    }
    for (std::size_t r = 0; r < regions; ++r, at += 12) {
        const std::size_t offset = Little(bytes, at + 4, 4);
        const std::size_t count = Little(bytes, at + 8, 4);
        // The offset is checked first so the subtraction cannot wrap, and dividing avoids a
        // product that could overflow.
        if (offset > bytes.size() || count > (bytes.size() - offset) / recordSize) {
            error = "sky region " + std::to_string(r) + " runs past the end of the file";
            return false;
        }
        for (std::size_t s = 0; s < count; ++s) {
            const std::size_t record = offset + s * recordSize;
            const auto hd = static_cast<std::int32_t>(Little(bytes, record + hdAt, 4));
            if (hd <= 0)
                continue;
            StarColor color;
            // The stored value is signed: with a scale of 100, -3 becomes -0.03.
            color.bv = static_cast<std::int16_t>(Little(bytes, record + bvAt, 2)) / bvScale;
            for (std::size_t c = 0; c < 2; ++c) {
                const char ch = static_cast<char>(bytes[record + specAt + c]);
                if (ch > ' ' && ch < 127)
                    color.spectralClass.push_back(ch);
            }
            // emplace keeps the first entry for an HD number, so a file read earlier into the same
            // map wins.
            byHd.emplace(hd, color);
        }
    }
    return true;
}

bool ReadKStarsStarFile(const std::string& path, std::map<long, StarColor>& byHd, std::string& error)
{
    std::vector<unsigned char> bytes;
    if (!ReadBinaryFile(path, bytes)) {
        error = path + ": cannot be read";
        return false;
    }
    if (!ReadKStarsStars(bytes, byHd, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

} // namespace refdata
