#pragma once
// Builders of small shapefiles and fixed-width catalogue records for the
// reference data reader tests.

#include "views/graphics/reference/GISShapeFile.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace reference_test {

using Bytes = std::vector<unsigned char>;
using Point = std::pair<double, double>;

inline void PutBig(Bytes& b, std::int32_t v)
{
    const auto u = static_cast<std::uint32_t>(v);
    for (int shift = 24; shift >= 0; shift -= 8)
        b.push_back(static_cast<unsigned char>(u >> shift));
}

inline void PutLittle(Bytes& b, std::int32_t v)
{
    const auto u = static_cast<std::uint32_t>(v);
    for (int shift = 0; shift < 32; shift += 8)
        b.push_back(static_cast<unsigned char>(u >> shift));
}

inline void PutDouble(Bytes& b, double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    for (int shift = 0; shift < 64; shift += 8)
        b.push_back(static_cast<unsigned char>(bits >> shift));
}

// PolyLine/Polygon content (shape type 3, 5, 13 or 15) with the counts as
// written in the record, which need not match the starts and points given.
inline Bytes PolyContentWithCounts(std::int32_t type, std::int32_t parts, std::int32_t count,
                                   const std::vector<std::int32_t>& starts, const std::vector<Point>& points,
                                   bool withMeasures = false)
{
    Bytes c;
    PutLittle(c, type);
    for (int i = 0; i < 4; ++i)
        PutDouble(c, 0.0); // bounding box
    PutLittle(c, parts);
    PutLittle(c, count);
    for (std::int32_t s : starts)
        PutLittle(c, s);
    for (const Point& p : points) {
        PutDouble(c, p.first);
        PutDouble(c, p.second);
    }
    if (type == 13 || type == 15) {
        PutDouble(c, 0.0);
        PutDouble(c, 100.0); // Z range
        for (std::size_t i = 0; i < points.size(); ++i)
            PutDouble(c, 1234.5);
        if (withMeasures) {
            PutDouble(c, 0.0);
            PutDouble(c, 0.0); // M range
            for (std::size_t i = 0; i < points.size(); ++i)
                PutDouble(c, 7.0);
        }
    }
    return c;
}

inline Bytes PolyContent(std::int32_t type, const std::vector<std::int32_t>& starts, const std::vector<Point>& points,
                         bool withMeasures = false)
{
    return PolyContentWithCounts(type, static_cast<std::int32_t>(starts.size()),
                                 static_cast<std::int32_t>(points.size()), starts, points, withMeasures);
}

inline Bytes NullContent()
{
    Bytes c;
    PutLittle(c, 0);
    return c;
}

// A record: header (number, content length in words) and content. The length
// is the content's unless given.
inline Bytes Record(const Bytes& content, std::optional<std::int32_t> lengthWords = std::nullopt, std::int32_t number = 1)
{
    Bytes r;
    PutBig(r, number);
    PutBig(r, lengthWords ? *lengthWords : static_cast<std::int32_t>(content.size() / 2));
    r.insert(r.end(), content.begin(), content.end());
    return r;
}

struct HeaderFields {
    std::int32_t code = 9994;
    std::optional<std::int32_t> lengthWords; // the real size unless given
    std::int32_t version = 1000;
    std::int32_t shapeType = 3;
};

inline Bytes ShapeFile(const std::vector<Bytes>& records, const HeaderFields& fields = {})
{
    Bytes body;
    for (const Bytes& r : records)
        body.insert(body.end(), r.begin(), r.end());
    Bytes f;
    PutBig(f, fields.code);
    for (int i = 0; i < 5; ++i)
        PutBig(f, 0);
    PutBig(f, fields.lengthWords ? *fields.lengthWords : static_cast<std::int32_t>((100 + body.size()) / 2));
    PutLittle(f, fields.version);
    PutLittle(f, fields.shapeType);
    for (int i = 0; i < 8; ++i)
        PutDouble(f, 0.0); // X, Y, Z and M ranges
    f.insert(f.end(), body.begin(), body.end());
    return f;
}

// Sets the header's file length (in words) of a built file.
inline void SetLengthWords(Bytes& file, std::int32_t words)
{
    Bytes b;
    PutBig(b, words);
    std::copy(b.begin(), b.end(), file.begin() + 24);
}

inline const Point kSep{-999.0, -999.0};

inline std::vector<Point> PointsOf(const GISShapeFile& shapes)
{
    std::vector<Point> out;
    for (const BoundaryPosition& p : shapes.Points())
        out.emplace_back(p.longitude, p.latitude);
    return out;
}

inline void WriteFile(const std::filesystem::path& path, const void* data, std::size_t size)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

inline void WriteFile(const std::filesystem::path& path, const std::string& text)
{
    WriteFile(path, text.data(), text.size());
}

inline void WriteFile(const std::filesystem::path& path, const Bytes& bytes)
{
    WriteFile(path, bytes.data(), bytes.size());
}

// Reproducible bytes of every value, newlines among them.
inline std::string BinaryNoise(std::size_t size, std::uint32_t seed)
{
    std::string text(size, '\0');
    for (char& c : text) {
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<char>(seed >> 24);
    }
    return text;
}

// A Bright Star Catalogue record of 197 characters: blanks, with the given
// texts placed at 0-based positions.
inline std::string CatalogRecord(const std::vector<std::pair<std::size_t, std::string>>& fields, std::size_t length = 197)
{
    std::string line(length, ' ');
    for (const auto& [position, text] : fields)
        for (std::size_t i = 0; i < text.size() && position + i < line.size(); ++i)
            line[position + i] = text[i];
    return line;
}

// A usable star: HR, name, RA "hhmmss.s", declination sign and "ddmmss", V.
inline std::string StarRecord(const std::string& hr, const std::string& name = "", const std::string& ra = "064508.9",
                              const std::string& sign = "-", const std::string& dec = "164258",
                              const std::string& magnitude = "-1.46")
{
    return CatalogRecord({{0, hr}, {4, name}, {75, ra}, {83, sign}, {84, dec}, {102, magnitude}});
}

} // namespace reference_test
