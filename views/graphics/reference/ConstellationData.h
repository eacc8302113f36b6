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

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The folder of the program folder that holds the star and constellation files.
inline constexpr const char* kConstellationFolder = "Constellations";

struct ConstellationLineEntry {
    std::string name;
    std::string abbreviation;
    // Polylines in file order, each the HR numbers of the stars to join.
    std::vector<std::vector<std::uint16_t>> polylines;
};

class ConstellationLines {
public:
    static constexpr const char* kFileName = "constellations.dat";
    // "<program folder>Constellations/constellations.dat"
    bool Load(const std::string& programFolder);
    void LoadText(std::string_view text);
    void ParseLine(std::string_view line);

    const std::vector<ConstellationLineEntry>& Entries() const { return entries_; }

private:
    std::vector<ConstellationLineEntry> entries_;
};

struct ConstellationNameEntry {
    std::string abbreviation;  // the label text
    std::string name;          // up to 30 characters as read, not trimmed
    double rightAscension = 0.0;
    double declination = 0.0;
};

class ConstellationNames {
public:
    static constexpr const char* kFileName = "constellationNames.dat";
    // "<program folder>Constellations/constellationNames.dat"
    bool Load(const std::string& programFolder);
    void LoadText(std::string_view text);
    void ParseLine(std::string_view line);

    const std::vector<ConstellationNameEntry>& Entries() const { return entries_; }

private:
    std::vector<ConstellationNameEntry> entries_;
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

class ConstellationBoundaries {
public:
    static constexpr const char* kFileName = "6049_bound_20.dat";
    // "<program folder>Constellations/6049_bound_20.dat"
    bool Load(const std::string& programFolder);
    void LoadText(std::string_view text);
    void ParseLine(std::string_view line);

    const std::vector<ConstellationEntry>& Entries() const { return entries_; }

private:
    std::vector<ConstellationEntry> entries_;
};
