/*
 * Decodes a packed big-endian vector file from memory into rings of points in degrees. A
 * bounds-checked reader walks the bytes once from front to back; ReadPn2 takes the header, then
 * loops over rings and multi-geometries, whose parts end up as separate rings in the same list,
 * and ReadNodes supplies the points. A failure after the header ends the parse with an error
 * naming the byte position and with no rings.
 */
#include "tools/refdata/Pn2File.h"

#include "tools/refdata/Files.h"

#include <cstddef>

namespace refdata {

namespace {

constexpr double kUnitsPerDegree = 120.0;
constexpr std::uint8_t kMultiGeometry = 4;

// Keeps a reference to the bytes, so the vector must outlive the reader. A failed read changes
// neither the offset nor the output value.
class BigEndianReader {
public:
    explicit BigEndianReader(const std::vector<unsigned char>& bytes) : bytes_(bytes) {}

    bool U8(std::uint8_t& v) { return Read(1, v); }
    bool U32(std::uint32_t& v) { return Read(4, v); }
    bool I16(std::int16_t& v)
    {
        std::uint16_t u = 0;
        if (!Read(2, u))
            return false;
        v = static_cast<std::int16_t>(u);
        return true;
    }
    bool I8(std::int8_t& v)
    {
        std::uint8_t u = 0;
        if (!Read(1, u))
            return false;
        v = static_cast<std::int8_t>(u);
        return true;
    }
    std::size_t Offset() const { return offset_; }
    bool AtEnd() const { return offset_ == bytes_.size(); }

private:
    template <class T>
    bool Read(std::size_t size, T& v)
    {
        // offset_ never exceeds the size, so this subtraction cannot wrap.
        if (bytes_.size() - offset_ < size)
            return false;
        T value = 0;
        for (std::size_t i = 0; i < size; ++i)
            value = static_cast<T>((value << 8) | bytes_[offset_ + i]);
        offset_ += size;
        v = value;
        return true;
    }

    const std::vector<unsigned char>& bytes_;
    std::size_t offset_ = 0;
};

// The nodes of one ring, after its header.
bool ReadNodes(BigEndianReader& in, Ring& ring)
{
    std::uint32_t absolute = 0;
    if (!in.U32(absolute))
        return false;
    // A node takes at least six bytes, so a count too large for the data ends in a failed read.
    for (std::uint32_t i = 0; i < absolute; ++i) {
        std::int16_t lat = 0, lon = 0, relative = 0;
        if (!in.I16(lat) || !in.I16(lon) || !in.I16(relative) || relative < 0)
            return false;
        ring.points.push_back({lon / kUnitsPerDegree, lat / kUnitsPerDegree});
        // Offsets are relative to the absolute node, not to the previous point: with lat 6000 (50
        // degrees), a dLat of 30 gives 6030 / 120 = 50.25, and the next offset starts from 6000
        // again.
        for (std::int16_t j = 0; j < relative; ++j) {
            std::int8_t dLat = 0, dLon = 0;
            if (!in.I8(dLat) || !in.I8(dLon))
                return false;
            ring.points.push_back({(lon + dLon) / kUnitsPerDegree, (lat + dLat) / kUnitsPerDegree});
        }
    }
    return true;
}

} // namespace

Pn2Result ReadPn2(const std::vector<unsigned char>& bytes)
{
    Pn2Result result;
    BigEndianReader in(bytes);
    std::uint8_t version = 0, hasColor = 0;
    std::uint32_t count = 0;
    if (!in.U8(version) || !in.U32(count) || !in.U8(hasColor)) {
        result.error = "the header is cut short";
        return result;
    }
    if (version != 2) {
        result.error = "version " + std::to_string(version) + " (only version 2 is read)";
        return result;
    }
    // Drops the rings read so far; the position reported is the one after the last successful
    // read.
    const auto fail = [&](const std::string& what) {
        result.error = what + " at byte " + std::to_string(in.Offset());
        result.rings.clear();
        return result;
    };
    // Reads one ring's header (flag and id already read) and its nodes.
    const auto readRing = [&](std::uint8_t flag, std::uint32_t id, bool color) {
        std::uint8_t ignoredColor = 0;
        if (color && !in.U8(ignoredColor))
            return false;
        Ring ring;
        ring.kind = static_cast<RingKind>(flag);
        ring.featureId = id;
        if (!ReadNodes(in, ring))
            return false;
        result.rings.push_back(std::move(ring));
        return true;
    };
    while (!in.AtEnd()) {
        std::uint8_t flag = 0;
        std::uint32_t id = 0;
        if (!in.U8(flag) || !in.U32(id))
            return fail("a ring header is cut short");
        // For a multi-geometry this byte sits in its own header, so its parts are read without
        // one.
        const bool color = hasColor != 0 && flag != static_cast<std::uint8_t>(RingKind::InnerBoundary);
        if (flag == kMultiGeometry) {
            std::uint8_t ignoredColor = 0, parts = 0;
            if ((color && !in.U8(ignoredColor)) || !in.U8(parts))
                return fail("a multi-geometry header is cut short");
            for (std::uint8_t p = 0; p < parts; ++p) {
                std::uint8_t partFlag = 0;
                std::uint32_t partId = 0;
                // A part flag of 4 or more is refused, so multi-geometries cannot nest.
                if (!in.U8(partFlag) || !in.U32(partId) || partFlag >= kMultiGeometry ||
                    !readRing(partFlag, partId, false))
                    return fail("a ring of a multi-geometry is malformed");
            }
        } else if (flag < kMultiGeometry) {
            if (!readRing(flag, id, color))
                return fail("a ring is cut short");
        } else {
            return fail("unknown ring flag " + std::to_string(flag));
        }
    }
    // Each part of a multi-geometry counts as a ring here, the multi-geometry itself does not: one
    // with three parts plus a single ring makes four.
    if (result.rings.size() != count)
        return fail("the header announces " + std::to_string(count) + " rings, the file holds " +
                    std::to_string(result.rings.size()));
    result.ok = true;
    return result;
}

Pn2Result ReadPn2File(const std::string& path)
{
    std::vector<unsigned char> bytes;
    if (!ReadBinaryFile(path, bytes)) {
        Pn2Result result;
        result.error = "cannot be read";
        return result;
    }
    return ReadPn2(bytes);
}

} // namespace refdata
