#include "views/graphics/reference/BrightStarCatalog.h"

#include "views/graphics/reference/TextFileLines.h"

#include <cmath>

namespace {

constexpr std::size_t kMinRecordChars = 148;
constexpr long kFirstHR = 1;
constexpr long kLastHR = 9999;

} // namespace

bool BrightStarCatalog::Load(const std::string& programFolder)
{
    if (!ForEachTextFileLine(programFolder + kConstellationFolder + "/" + kFileName,
                             [this](std::string_view line) { ParseRecord(line); }))
        return false;
    // Sized even when no record was usable.
    Reserve();
    return true;
}

void BrightStarCatalog::LoadText(std::string_view text)
{
    Reserve();
    ForEachTextLine(text, [this](std::string_view line) { ParseRecord(line); });
}

void BrightStarCatalog::Reserve()
{
    // One allocation for the whole catalogue.
    if (stars_.size() < kSize)
        stars_.resize(kSize);
}

bool BrightStarCatalog::ParseRecord(std::string_view line)
{
    if (line.size() < kMinRecordChars)
        return false;
    // Refused before narrowing: 65537 would otherwise land on star 1.
    const long hr = FieldLong(line, 0, 4);
    if (hr < kFirstHR || hr > kLastHR)
        return false;

    BrightStarInfo star;
    star.hrNumber = static_cast<std::uint16_t>(hr);
    star.name = std::string(TrimTrailingBlanks(Field(line, 4, 10)));
    star.hdNumber = static_cast<std::uint32_t>(FieldUnsigned(line, 25, 6));
    // J2000 position; the tenths of a second of right ascension (81-82) are not read.
    const double hours = FieldDouble(line, 75, 2);
    const double minutes = FieldDouble(line, 77, 2);
    const double seconds = FieldDouble(line, 79, 2);
    star.rightAscension = hours * 360.0 / 24.0 + minutes * 360.0 / 1440.0 + seconds * 360.0 / 86400.0;
    const double degrees = FieldDouble(line, 84, 2);
    const double arcminutes = FieldDouble(line, 86, 2);
    const double arcseconds = FieldDouble(line, 88, 2);
    star.declination = degrees + arcminutes / 60.0 + arcseconds / 3600.0;
    if (line[83] == '-')
        star.declination = -star.declination;
    star.visualMagnitude = FieldDouble(line, 102, 5);
    star.colorBV = FieldDouble(line, 109, 5);
    star.colorUB = FieldDouble(line, 115, 5);
    star.colorRI = FieldDouble(line, 121, 5);
    star.spectralType = std::string(TrimTrailingBlanks(Field(line, 127, 20)));

    // The catalogue has records without a position or magnitude; kept valid
    // they would draw as magnitude-0 stars at 0h, 0 deg.
    const bool blank = FieldIsBlank(line, 75, 6) || FieldIsBlank(line, 84, 6) || FieldIsBlank(line, 102, 5);
    const bool finite = std::isfinite(star.rightAscension) && std::isfinite(star.declination) &&
                        std::isfinite(star.visualMagnitude);
    star.isValid = !blank && finite;

    Reserve();
    stars_[static_cast<std::size_t>(hr)] = std::move(star);
    return stars_[static_cast<std::size_t>(hr)].isValid;
}
