#pragma once
// The constellations the radar draws, from three small files of the
// program's "Constellations" folder: stick figures (HR numbers of the bright
// stars), label positions and boundaries. Coordinates are equatorial, J2000,
// in degrees.
//
// Each collection is filled once at start-up on the loader thread and
// read-only afterwards: any thread may read it without a lock once loading is
// done. Each Load returns false when its file cannot be opened (the
// collection stays empty); malformed lines are skipped.

#include "views/graphics/reference/TextFileLines.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The folder of the program folder that holds the star and constellation files.
inline constexpr const char* kConstellationFolder = "Constellations";

// One file of the folder read line by line into entries in file order;
// Derived names the file (kFileName) and parses a line (ParseLine).
template <class Derived, class Entry>
class ConstellationFileCollection {
public:
    // "<program folder>Constellations/<file name>"
    bool Load(const std::string& programFolder)
    {
        return ForEachTextFileLine(programFolder + kConstellationFolder + "/" + Derived::kFileName,
                                   [this](std::string_view line) { static_cast<Derived*>(this)->ParseLine(line); });
    }
    void LoadText(std::string_view text)
    {
        ForEachTextLine(text, [this](std::string_view line) { static_cast<Derived*>(this)->ParseLine(line); });
    }

    const std::vector<Entry>& Entries() const { return entries_; }

protected:
    std::vector<Entry> entries_;
};

struct ConstellationLineEntry {
    std::string name;
    std::string abbreviation;
    // Polylines in file order, each the HR numbers of the stars to join.
    std::vector<std::vector<std::uint16_t>> polylines;
};

class ConstellationLines : public ConstellationFileCollection<ConstellationLines, ConstellationLineEntry> {
public:
    static constexpr const char* kFileName = "constellations.dat";
    void ParseLine(std::string_view line);
};

struct ConstellationNameEntry {
    std::string abbreviation;  // the label text
    std::string name;          // up to 30 characters as read, not trimmed
    double rightAscension = 0.0;
    double declination = 0.0;
};

class ConstellationNames : public ConstellationFileCollection<ConstellationNames, ConstellationNameEntry> {
public:
    static constexpr const char* kFileName = "constellationNames.dat";
    void ParseLine(std::string_view line);
};

struct ConstellationPosition {
    double rightAscension = 0.0;
    double declination = 0.0;
};

struct ConstellationEntry {
    std::string abbreviation;
    // The boundary polygon, implicitly closed.
    std::vector<ConstellationPosition> vertices;
};

class ConstellationBoundaries : public ConstellationFileCollection<ConstellationBoundaries, ConstellationEntry> {
public:
    static constexpr const char* kFileName = "6049_bound_20.dat";
    void ParseLine(std::string_view line);
};
