#include "views/graphics/reference/GISShapeFile.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

constexpr std::int32_t kFileCode = 9994;
constexpr std::int32_t kVersion = 1000;
constexpr std::size_t kHeaderBytes = 100;
constexpr std::size_t kRecordHeaderBytes = 8;

enum ShapeType : std::int32_t { kPolyLine = 3, kPolygon = 5, kPolyLineZ = 13, kPolygonZ = 15 };

std::int32_t BigEndianInt32(const unsigned char* p)
{
    return static_cast<std::int32_t>((std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) |
                                     (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]));
}

std::int32_t LittleEndianInt32(const unsigned char* p)
{
    return static_cast<std::int32_t>((std::uint32_t(p[3]) << 24) | (std::uint32_t(p[2]) << 16) |
                                     (std::uint32_t(p[1]) << 8) | std::uint32_t(p[0]));
}

double LittleEndianDouble(const unsigned char* p)
{
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | p[i];
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

bool GISShapeFile::LoadBoundaryFile(const std::string& programFolder, const std::string& fileName)
{
    return ReadShapeFile(programFolder + "BOUNDARIES/" + fileName);
}

bool GISShapeFile::ReadShapeFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    // The header is checked before the rest is read, so a file that is not a
    // shapefile costs 100 bytes whatever its size.
    unsigned char header[kHeaderBytes];
    if (!file.read(reinterpret_cast<char*>(header), kHeaderBytes))
        return false;
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    if (BigEndianInt32(header) != kFileCode || 2 * static_cast<std::streamoff>(BigEndianInt32(header + 24)) != size)
        return false;
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
    file.seekg(0);
    if (!file.read(reinterpret_cast<char*>(bytes.data()), size))
        return false;
    return ReadShapeBuffer(bytes.data(), bytes.size());
}

bool GISShapeFile::ReadShapeBuffer(const unsigned char* data, std::size_t size)
{
    if (size < kHeaderBytes)
        return false;
    // Bytes 4-23 are reserved, 32-99 the shape type and the ranges: unused.
    if (BigEndianInt32(data) != kFileCode || 2 * static_cast<std::int64_t>(BigEndianInt32(data + 24)) !=
                                                 static_cast<std::int64_t>(size))
        return false;
    if (LittleEndianInt32(data + 28) != kVersion)
        return false;

    std::size_t position = kHeaderBytes;
    while (size - position >= kRecordHeaderBytes) {
        // Record number (ignored), then the content length in 16-bit words.
        const std::int64_t words = BigEndianInt32(data + position + 4);
        position += kRecordHeaderBytes;
        if (words < 0 || static_cast<std::uint64_t>(words) * 2 > size - position)
            break; // a length past the end: keep what was read
        const std::size_t length = static_cast<std::size_t>(words) * 2;
        ReadRecordContents(data + position, length);
        position += length;
    }
    return true;
}

void GISShapeFile::ReadRecordContents(const unsigned char* content, std::size_t length)
{
    // Shape type, bounding box (32 bytes), part count, point count.
    constexpr std::size_t kFixedBytes = 4 + 32 + 4 + 4;
    if (length < 4)
        return;
    const std::int32_t type = LittleEndianInt32(content);
    const bool flat = type == kPolyLine || type == kPolygon;
    const bool withZ = type == kPolyLineZ || type == kPolygonZ;
    if ((!flat && !withZ) || length < kFixedBytes)
        return; // other shape types are skipped by their length
    const std::int64_t parts = LittleEndianInt32(content + 36);
    const std::int64_t count = LittleEndianInt32(content + 40);
    if (parts < 0 || count < 0)
        return;
    // Part starts, X/Y pairs, and for Z types the Z range and Z array; the
    // optional M range and array need not be read, the next record starts at
    // the announced length anyway.
    std::int64_t needed = static_cast<std::int64_t>(kFixedBytes) + 4 * parts + 16 * count;
    if (withZ)
        needed += 16 + 8 * count;
    if (needed > static_cast<std::int64_t>(length))
        return;
    const unsigned char* starts = content + kFixedBytes;
    const unsigned char* xy = starts + 4 * parts;
    // Part starts ascend strictly from 0 and stay below the point count (the
    // insertion of separators by these indices would otherwise land anywhere).
    std::int64_t previous = -1;
    for (std::int64_t i = 0; i < parts; ++i) {
        const std::int64_t start = LittleEndianInt32(starts + 4 * i);
        if ((i == 0 && start != 0) || start <= previous || start >= count)
            return;
        previous = start;
    }
    if (parts == 0 && count > 0)
        return; // points that belong to no part

    std::int64_t nextPart = 1;
    for (std::int64_t i = 0; i < count; ++i) {
        if (nextPart < parts && LittleEndianInt32(starts + 4 * nextPart) == i) {
            points_.push_back({kPartSeparator, kPartSeparator});
            ++nextPart;
        }
        const unsigned char* pair = xy + 16 * i;
        points_.push_back({LittleEndianDouble(pair), LittleEndianDouble(pair + 8)});
    }
    points_.push_back({kPartSeparator, kPartSeparator});
}
