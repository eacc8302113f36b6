#pragma once
// The program's bright-star catalogue ("Constellations/catalog"): records in
// the fixed-width layout of the Bright Star Catalogue, 5th Revised Edition
// (Hoffleit and Warren 1991, CDS V/50), made from the copy of that catalogue
// that xplanet ships (J2000 declination and right ascension, V magnitude, the
// name field, HR, HD and SAO numbers).

#include <map>
#include <string>
#include <vector>

namespace refdata {

struct CatalogueStar {
    int hr = 0;
    std::string name;  // the catalogue's 10-character name field, blanks kept
    long hd = 0;       // 0: none
    long sao = 0;      // 0: none
    double raHours = 0.0;
    double decDeg = 0.0;
    double vMag = 0.0;
    bool hasBv = false;
    double bv = 0.0;
    std::string spectralType; // empty: blank
};

// One line of xplanet's stars/BSC: Dec RA Mag "Name" HR HD SAO. False for a
// comment, a blank line or a line that does not hold every field.
bool ParseXplanetStar(const std::string& line, CatalogueStar& star);

// The star as one catalogue record of 148 characters: HR (columns 1-4), name
// (5-14), HD (26-31), SAO (32-37), J2000 position (76-90) to a tenth of a
// second of time and a second of arc, V (103-107), B-V (110-114) and the
// spectral type (128-147) when known; the other fields are blank.
std::string FormatCatalogueRecord(const CatalogueStar& star);

// Reads the xplanet file; false with the reason in error when it cannot be
// read or holds no star.
bool ReadXplanetStars(const std::string& path, std::vector<CatalogueStar>& stars, std::string& error);

// HR number by HD number (the constellation figures name their stars by HD).
std::map<long, int> HrByHd(const std::vector<CatalogueStar>& stars);

} // namespace refdata
