/*
 * Serialises parts of lon/lat points into the bytes of a shapefile's main file, held in one
 * string. GroupByFeature turns rings into records with a parallel table of holes, and
 * BuildShapeFile takes both. It builds the records first, because the file header needs their
 * total length and bounding box, and puts the header in front at the end. Byte order is mixed, as
 * the format demands: the first 28 bytes of the file and the record headers are big-endian, the
 * rest is little-endian.
 */
#include "tools/refdata/ShapeFileWriter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>

namespace refdata {

namespace {

void PutBigEndian32(std::string& out, std::int32_t value)
{
    const auto u = static_cast<std::uint32_t>(value);
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((u >> shift) & 0xFF));
}

void PutLittleEndian32(std::string& out, std::int32_t value)
{
    const auto u = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift <= 24; shift += 8)
        out.push_back(static_cast<char>((u >> shift) & 0xFF));
}

void PutDouble(std::string& out, double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int shift = 0; shift <= 56; shift += 8)
        out.push_back(static_cast<char>((bits >> shift) & 0xFF));
}

// Starts inverted, so the first point added sets all four limits.
struct Box {
    double xMin = std::numeric_limits<double>::max();
    double yMin = std::numeric_limits<double>::max();
    double xMax = std::numeric_limits<double>::lowest();
    double yMax = std::numeric_limits<double>::lowest();

    void Add(const LonLat& p)
    {
        xMin = std::min(xMin, p.lonDeg);
        yMin = std::min(yMin, p.latDeg);
        xMax = std::max(xMax, p.lonDeg);
        yMax = std::max(yMax, p.latDeg);
    }
    void Add(const Box& b)
    {
        Add(LonLat{b.xMin, b.yMin});
        Add(LonLat{b.xMax, b.yMax});
    }
    void Put(std::string& out) const
    {
        for (double v : {xMin, yMin, xMax, yMax})
            PutDouble(out, v);
    }
};

// Twice the signed area in the lon/lat plane: positive when anticlockwise.
double SignedArea2(const std::vector<LonLat>& ring)
{
    // The square (0,0), (1,0), (1,1), (0,1) gives 2, and in reverse order -2. A repeated closing
    // point adds nothing.
    double sum = 0.0;
    for (std::size_t i = 0, n = ring.size(); i < n; ++i) {
        const LonLat& a = ring[i];
        const LonLat& b = ring[(i + 1) % n];
        sum += a.lonDeg * b.latDeg - b.lonDeg * a.latDeg;
    }
    return sum;
}

// Needs a ring with at least one point, as front and back are read; BuildShapeFile skips empty
// parts before.
std::vector<LonLat> PolygonRing(std::vector<LonLat> ring, bool hole)
{
    if (ring.front().lonDeg != ring.back().lonDeg || ring.front().latDeg != ring.back().latDeg)
        ring.push_back(ring.front());
    const bool clockwise = SignedArea2(ring) < 0.0;
    // An outer ring is reversed when not clockwise, a hole when clockwise; a closed ring stays
    // closed either way.
    if (clockwise == hole)
        std::reverse(ring.begin(), ring.end());
    return ring;
}

} // namespace

std::string BuildShapeFile(ShapeType type, const std::vector<ShapeRecord>& records,
                           const std::vector<std::vector<bool>>& holes)
{
    std::string body;
    Box fileBox;
    std::int32_t number = 0;
    for (std::size_t r = 0; r < records.size(); ++r) {
        ShapeRecord parts;
        for (std::size_t p = 0; p < records[r].size(); ++p) {
            if (records[r][p].empty())
                continue;
            const bool hole = r < holes.size() && p < holes[r].size() && holes[r][p];
            parts.push_back(type == ShapeType::Polygon ? PolygonRing(records[r][p], hole) : records[r][p]);
        }
        // Skipping here also keeps an unfilled box out of fileBox, whose maxima would otherwise
        // jump to the largest double.
        if (parts.empty())
            continue;
        Box box;
        std::int32_t points = 0;
        for (const auto& part : parts) {
            for (const LonLat& p : part)
                box.Add(p);
            points += static_cast<std::int32_t>(part.size());
        }
        fileBox.Add(box);
        std::string content;
        PutLittleEndian32(content, static_cast<std::int32_t>(type));
        box.Put(content);
        PutLittleEndian32(content, static_cast<std::int32_t>(parts.size()));
        PutLittleEndian32(content, points);
        // A part is located by the index of its first point: parts of 5 and 4 points start at 0
        // and 5.
        std::int32_t start = 0;
        for (const auto& part : parts) {
            PutLittleEndian32(content, start);
            start += static_cast<std::int32_t>(part.size());
        }
        for (const auto& part : parts)
            for (const LonLat& p : part) {
                PutDouble(content, p.lonDeg);
                PutDouble(content, p.latDeg);
            }
        // Record numbers count from 1 over the records written, so a skipped entry leaves no gap.
        PutBigEndian32(body, ++number);
        // The length is in 16-bit words without the 8-byte record header: one part of two points
        // takes 44 + 4 + 32 = 80 bytes, written as 40.
        PutBigEndian32(body, static_cast<std::int32_t>(content.size() / 2));
        body += content;
    }
    if (number == 0)
        fileBox = Box{0.0, 0.0, 0.0, 0.0};

    std::string file;
    PutBigEndian32(file, 9994);
    for (int i = 0; i < 5; ++i)
        PutBigEndian32(file, 0);
    PutBigEndian32(file, static_cast<std::int32_t>((100 + body.size()) / 2));
    PutLittleEndian32(file, 1000);
    PutLittleEndian32(file, static_cast<std::int32_t>(type));
    fileBox.Put(file);
    for (int i = 0; i < 4; ++i) // Z and M ranges: unused
        PutDouble(file, 0.0);
    return file + body;
}

// Appends to records and holes, which must have equal lengths on entry since one index serves
// both.
void GroupByFeature(const std::vector<Ring>& rings, std::vector<ShapeRecord>& records,
                    std::vector<std::vector<bool>>& holes)
{
    std::map<std::uint32_t, std::size_t> index;
    for (const Ring& ring : rings) {
        const auto [it, added] = index.try_emplace(ring.featureId, records.size());
        if (added) {
            records.emplace_back();
            holes.emplace_back();
        }
        records[it->second].push_back(ring.points);
        holes[it->second].push_back(ring.kind == RingKind::InnerBoundary);
    }
}

} // namespace refdata
