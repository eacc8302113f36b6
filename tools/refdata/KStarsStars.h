#pragma once
// B-V colour index and spectral class by HD number from KStars' binary star
// files (namedstars.dat, unnamedstars.dat of kstars-data, from the Hipparcos
// and Tycho catalogues).
//
// The files describe themselves: 124 bytes of text, "SK" (little-endian),
// a u8 version (1), a u16 field count, then per field a 10-byte name, u8 byte
// size, u8 type and i32 scale; then a u32 count of sky regions, each u32 id,
// u32 file offset and u32 star count; the stars are fixed-size records whose
// fields follow the description in order. "HD" is stored as the plain number,
// "bv_index" in hundredths (its scale), "spec_type" as two characters.

#include <map>
#include <string>
#include <vector>

namespace refdata {

struct StarColor {
    double bv = 0.0;
    std::string spectralClass; // as "A0"
};

// Adds the stars of one file that carry an HD number; false with the reason
// in error when the file cannot be read or is not laid out as described.
bool ReadKStarsStars(const std::vector<unsigned char>& bytes, std::map<long, StarColor>& byHd, std::string& error);
bool ReadKStarsStarFile(const std::string& path, std::map<long, StarColor>& byHd, std::string& error);

} // namespace refdata
