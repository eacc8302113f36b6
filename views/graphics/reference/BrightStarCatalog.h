#pragma once
// The naked-eye stars of the Bright Star Catalogue, 5th Revised Edition, read
// from its fixed-width records and indexed by Harvard Revised (HR) number.
//
// Filled once at start-up on the loader thread, read-only afterwards: any
// thread may read it without a lock once loading is done.

#include "views/graphics/reference/ConstellationData.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct BrightStarInfo {
    bool isValid = false;
    std::string name;          // Bayer and/or Flamsteed name, trailing blanks removed
    std::string spectralType;  // trailing blanks removed
    std::uint16_t hrNumber = 0;
    std::uint32_t hdNumber = 0;
    double rightAscension = 0.0;  // degrees, J2000
    double declination = 0.0;     // degrees, J2000, positive north
    double visualMagnitude = 0.0;
    double colorBV = 0.0;
    double colorUB = 0.0;
    double colorRI = 0.0;
};

class BrightStarCatalog {
public:
    // After a load the catalogue holds kSize elements (HR 0..10000); the
    // numbers that occur in the file are valid.
    static constexpr std::size_t kSize = 10001;
    static constexpr const char* kFileName = "catalog";

    // Reads "<program folder>Constellations/catalog" (the folder ends with
    // '/'); false when the file cannot be opened (the catalogue stays empty).
    bool Load(const std::string& programFolder);
    // The same over a whole file's text.
    void LoadText(std::string_view text);
    // One record: true when it described a usable star, now stored at index
    // HR. A record with blank coordinates or magnitude is stored invalid.
    bool ParseRecord(std::string_view line);

    std::size_t Size() const { return stars_.size(); }
    const BrightStarInfo& operator[](std::size_t hr) const { return stars_[hr]; }
    const std::vector<BrightStarInfo>& Stars() const { return stars_; }

private:
    void Reserve();

    std::vector<BrightStarInfo> stars_;
};
