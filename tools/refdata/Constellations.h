#pragma once
// The three constellation files of the program's Constellations folder, made
// from the Western sky culture of KStars' data files (kstars-data):
// - constellations.dat from clines.dat (stick figures, stars by HD number,
//   turned into HR numbers through the bright-star catalogue);
// - constellationNames.dat from cnames.dat (label positions);
// - 6049_bound_20.dat from cbounds.dat (the IAU boundaries, J2000,
//   interpolated), in the layout of CDS VI/49 bound_20.dat.

#include <map>
#include <string>
#include <vector>

namespace refdata {

// The lines of the "C Western" section of a KStars sky-culture file.
std::vector<std::string> WesternSection(const std::vector<std::string>& lines);

struct ConstellationName {
    std::string abbreviation; // IAU, as "UMa"
    std::string name;         // as "Ursa Major"
    double raHours = 0.0;
    double decDeg = 0.0;
};

// The Western part of cnames.dat ("hhmmss+ddmmssAbb NAME"). KStars splits
// Serpens into two (SCp, SCd): both keep the IAU abbreviation Ser.
std::vector<ConstellationName> ParseNames(const std::vector<std::string>& westernLines);

// The key under which a constellation's name is looked up: upper case, blanks
// removed ("LeoMinor" and "Leo Minor" meet).
std::string NameKey(const std::string& name);

// constellationNames.dat: RA hours (columns 0-4), Dec (7-12), abbreviation
// (15-17), name (from 19).
std::string BuildNamesFile(const std::vector<ConstellationName>& names);

// constellations.dat: "# Abb Name", then one line of HR numbers per polyline.
// A star missing from the catalogue ends its polyline (the next star starts a
// new one); their HD numbers go to missingHd.
std::string BuildFiguresFile(const std::vector<std::string>& westernLines,
                             const std::vector<ConstellationName>& names, const std::map<long, int>& hrByHd,
                             std::vector<long>& missingHd);

// 6049_bound_20.dat: "RA(hours) Dec(deg) ABB" per vertex, RA in [0, 24),
// abbreviations in upper case with Serpens' parts SER1 (Caput) and SER2
// (Cauda) as VI/49 names them. Constellations that cannot be named go to
// unknown.
std::string BuildBoundariesFile(const std::vector<std::string>& cboundsLines,
                                const std::vector<ConstellationName>& names, std::vector<std::string>& unknown);

} // namespace refdata
