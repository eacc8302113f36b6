// The reference data that the build makes (tools/refdata) in its program
// folder, read by the program's own readers: places and stars stand where the
// published sources put them, and no file is missing or refused.
//
// Positions: the Cape of Good Hope 34 deg 21' 25" S, 18 deg 28' 26" E; the
// Bright Star Catalogue, 5th ed. (CDS V/50) for Sirius (HR 2491, 06h45m08.9s
// -16 deg 42' 58", V -1.46) and Polaris (HR 424, 02h31m49.1s +89 deg 15' 51",
// V 2.02), J2000.

#include "TestPaths.h"
#include "views/graphics/reference/ReferenceData.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr double kDegToRad = 3.14159265358979323846 / 180.0;

std::string BuildProgramFolder()
{
    return std::string(SKYVANE_BINARY_DIR) + "/bin/";
}

struct Loaded {
    ReferenceData data;
    std::vector<std::string> warnings;

    Loaded() : data(BuildProgramFolder(), [this](const std::string& text) { warnings.push_back(text); })
    {
        data.LoadBoundaries();
        data.LoadBrightStars();
        data.LoadConstellationBoundaries();
        data.LoadConstellationLines();
        data.LoadConstellationNames();
    }
};

// Loaded once for every test: the files do not change while they run.
const Loaded& Shipped()
{
    static const Loaded loaded;
    return loaded;
}

QImage ShippedImage(const char* name)
{
    return QImage(QString::fromStdString(BuildProgramFolder() + "Images/" + name));
}

// Where a segment of a polyline crosses the meridian lonDeg, the latitude
// nearest latDeg (NaN when no segment crosses it).
double CrossingLatitudeNearest(const GISShapeFile& lines, double lonDeg, double latDeg)
{
    double best = std::nan("");
    const auto& p = lines.Points();
    for (std::size_t i = 1; i < p.size(); ++i) {
        if (IsPartSeparator(p[i - 1]) || IsPartSeparator(p[i]))
            continue;
        const double a = p[i - 1].longitude, b = p[i].longitude;
        if (std::min(a, b) > lonDeg || std::max(a, b) < lonDeg || a == b)
            continue;
        const double lat = p[i - 1].latitude + (p[i].latitude - p[i - 1].latitude) * (lonDeg - a) / (b - a);
        if (std::isnan(best) || std::fabs(lat - latDeg) < std::fabs(best - latDeg))
            best = lat;
    }
    return best;
}

// Distance in degrees (on the lon/lat plane, longitude scaled by cos lat)
// from a place to the nearest point of a set.
double NearestPointDeg(const GISShapeFile& set, double lonDeg, double latDeg)
{
    double best = 1e9;
    for (const BoundaryPosition& p : set.Points())
        if (!IsPartSeparator(p))
            best = std::min(best, std::hypot((p.longitude - lonDeg) * std::cos(latDeg * kDegToRad),
                                             p.latitude - latDeg));
    return best;
}

// Whether a sky position lies inside a constellation boundary. The bearings
// of the vertices seen from the position turn once around it when the
// boundary separates the position from its antipode (bearings need no
// projection, so boundaries around a pole or across 0h need no special
// case; the vertices are at most a few degrees apart). Every constellation
// is far smaller than a hemisphere, so the position is the inside one when it
// lies on the side of the vertices' mean direction.
bool InsideBoundary(const ConstellationEntry& boundary, double raDeg, double decDeg)
{
    const double ra0 = raDeg * kDegToRad, dec0 = decDeg * kDegToRad;
    const auto& v = boundary.vertices;
    double turn = 0.0, previous = 0.0, towardsMean = 0.0;
    for (std::size_t i = 0; i <= v.size(); ++i) {
        const double ra = v[i % v.size()].rightAscension * kDegToRad, dec = v[i % v.size()].declination * kDegToRad;
        const double bearing =
            std::atan2(std::cos(dec) * std::sin(ra - ra0),
                       std::cos(dec0) * std::sin(dec) - std::sin(dec0) * std::cos(dec) * std::cos(ra - ra0));
        if (i > 0)
            turn += std::remainder(bearing - previous, 2.0 * 3.14159265358979323846);
        previous = bearing;
        // Cosine of the angle between the position and the vertex.
        if (i < v.size())
            towardsMean += std::sin(dec0) * std::sin(dec) + std::cos(dec0) * std::cos(dec) * std::cos(ra - ra0);
    }
    return std::fabs(turn) > 3.14159 && towardsMean > 0.0;
}

// The boundary entries of a constellation (Serpens has two).
std::vector<const ConstellationEntry*> BoundariesOf(const std::string& abbreviation)
{
    std::string key;
    for (char c : abbreviation)
        key.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    std::vector<const ConstellationEntry*> found;
    for (const ConstellationEntry& e : Shipped().data.ConstellationBoundaryData().Entries())
        if (e.abbreviation == key || (key == "SER" && (e.abbreviation == "SER1" || e.abbreviation == "SER2")))
            found.push_back(&e);
    return found;
}

bool InsideConstellation(const std::string& abbreviation, double raDeg, double decDeg)
{
    for (const ConstellationEntry* e : BoundariesOf(abbreviation))
        if (InsideBoundary(*e, raDeg, decDeg))
            return true;
    return false;
}

bool InsideConstellation(const std::string& abbreviation, const BrightStarInfo& star)
{
    return InsideConstellation(abbreviation, star.rightAscension, star.declination);
}

// Whether the land/sea mask is white (land) at a place.
bool MaskIsLand(const QImage& mask, double lonDeg, double latDeg)
{
    const int x = std::min(mask.width() - 1, static_cast<int>((lonDeg + 180.0) / 360.0 * mask.width()));
    const int y = std::min(mask.height() - 1, static_cast<int>((90.0 - latDeg) / 180.0 * mask.height()));
    return QColor(mask.pixel(x, y)).lightness() > 127;
}

TEST(ShippedReferenceData, EveryFileLoadsWithoutAWarning)
{
    const Loaded& shipped = Shipped();
    EXPECT_EQ(shipped.warnings, std::vector<std::string>{});
    const ReferenceData& data = shipped.data;
    // Natural Earth 1:50m at half an arcminute: tens of thousands of points.
    EXPECT_GT(data.Coastlines().Size(), 50000u);
    EXPECT_GT(data.CountryBoundaries().Size(), 10000u);
    EXPECT_GT(data.InternalBoundaries().Size(), 5000u);
    EXPECT_GT(data.CountriesWithInternalBoundaries().Size(), 5000u);
    for (const GISShapeFile* set : {&data.Coastlines(), &data.CountryBoundaries(), &data.InternalBoundaries(),
                                    &data.CountriesWithInternalBoundaries()})
        for (const BoundaryPosition& p : set->Points()) {
            if (!IsPartSeparator(p)) {
                ASSERT_TRUE(std::fabs(p.longitude) <= 180.0 && std::fabs(p.latitude) <= 90.0)
                    << "a point off the globe: " << p.longitude << ", " << p.latitude;
            }
        }
}

TEST(ShippedReferenceData, EveryGeneratedFolderSaysWhereItsFilesComeFrom)
{
    for (const char* folder : {"BOUNDARIES", "Constellations", "Images"}) {
        std::ifstream in(BuildProgramFolder() + folder + "/SOURCES.txt");
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (const char* package : {"marble-qt-data", "xplanet", "xplanet-images", "kstars-data", "Natural Earth"})
            EXPECT_NE(text.find(package), std::string::npos) << folder << "/SOURCES.txt names " << package;
    }
}

TEST(ShippedReferenceData, TheUsCanadaBorderRunsAlongThe49thParallel)
{
    // From the Strait of Georgia to the Lake of the Woods, every meridian
    // crosses a country boundary at 49 deg N (0.5' is the data's resolution).
    const GISShapeFile& borders = Shipped().data.CountryBoundaries();
    for (double lon = -122.5; lon <= -95.5; lon += 1.0) {
        const double lat = CrossingLatitudeNearest(borders, lon, 49.0);
        EXPECT_NEAR(lat, 49.0, 1.0 / 120.0) << "at longitude " << lon;
    }
    // The Canadian provinces and the US states are drawn, and so are the
    // outlines of both countries; France's regions are not in the 1:50m set.
    const auto holds = [](const GISShapeFile& set, double lon, double lat) {
        // Even-odd over every ring of the set.
        bool inside = false;
        const auto& p = set.Points();
        std::size_t start = 0;
        for (std::size_t i = 0; i <= p.size(); ++i) {
            if (i < p.size() && !IsPartSeparator(p[i]))
                continue;
            for (std::size_t a = start, b = i > start ? i - 1 : start; a < i; b = a++)
                if ((p[a].latitude > lat) != (p[b].latitude > lat) &&
                    lon < (p[b].longitude - p[a].longitude) * (lat - p[a].latitude) /
                                  (p[b].latitude - p[a].latitude) + p[a].longitude)
                    inside = !inside;
            start = i + 1;
        }
        return inside;
    };
    const GISShapeFile& outlines = Shipped().data.CountriesWithInternalBoundaries();
    EXPECT_TRUE(holds(outlines, -98.0, 38.5)) << "Kansas";
    EXPECT_TRUE(holds(outlines, -106.0, 52.0)) << "Saskatchewan";
    EXPECT_TRUE(holds(outlines, 134.0, -25.0)) << "Australia";
    EXPECT_FALSE(holds(outlines, 2.3, 46.5)) << "France";
    EXPECT_FALSE(holds(outlines, -30.0, 0.0)) << "the Atlantic";
}

TEST(ShippedReferenceData, TheCapeOfGoodHopeIsOnTheCoastAndTheMask)
{
    const double capeLat = -(34 + 21 / 60.0 + 25 / 3600.0), capeLon = 18 + 28 / 60.0 + 26 / 3600.0;
    EXPECT_LT(NearestPointDeg(Shipped().data.Coastlines(), capeLon, capeLat), 0.05);

    const QImage mask = ShippedImage("EarthMonochrome.bmp");
    ASSERT_FALSE(mask.isNull());
    EXPECT_EQ(mask.width(), 2 * mask.height());
    struct Place {
        const char* name;
        double lon, lat;
        bool land;
    };
    const Place places[] = {
        {"the Karoo, north-east of the Cape", 20.5, -33.0, true},
        {"the Atlantic, south-west of the Cape", 17.0, -35.0, false},
        {"the Sahara", 10.0, 25.0, true},
        {"the Pacific at the equator", -150.0, 0.0, false},
        {"Kansas", -98.0, 38.5, true},
        {"the Caspian Sea", 51.0, 42.0, false},
        {"Lake Victoria", 33.0, -1.0, false},
        {"Antarctica", 0.0, -85.0, true},
        {"the North Pole's ocean", 0.0, 88.0, false},
    };
    for (const Place& place : places)
        EXPECT_EQ(MaskIsLand(mask, place.lon, place.lat), place.land) << place.name;
}

TEST(ShippedReferenceData, TheDayImageLinesUpWithTheLandMask)
{
    // Sea in the day image is blue; land is not (below 60 degrees, where ice
    // and sea ice do not blur the two). Both images put longitude -180 at the
    // left, so on a coarse grid nearly every sample agrees.
    const QImage day = ShippedImage("EarthDay.jpg");
    const QImage night = ShippedImage("EarthNight.jpg");
    const QImage mask = ShippedImage("EarthMonochrome.bmp");
    ASSERT_FALSE(day.isNull());
    ASSERT_FALSE(night.isNull());
    EXPECT_EQ(day.width(), 2 * day.height());
    EXPECT_EQ(night.size(), day.size());
    int samples = 0, agree = 0;
    for (double lat = -57.5; lat < 60.0; lat += 2.5)
        for (double lon = -178.75; lon < 180.0; lon += 2.5) {
            const QColor c(day.pixel(static_cast<int>((lon + 180.0) / 360.0 * day.width()),
                                     static_cast<int>((90.0 - lat) / 180.0 * day.height())));
            const bool blue = c.blue() > c.red() + 15 && c.blue() > c.green();
            ++samples;
            agree += blue != MaskIsLand(mask, lon, lat);
        }
    EXPECT_GT(agree, samples * 9 / 10) << agree << " of " << samples << " samples agree";
}

TEST(ShippedReferenceData, SiriusAndPolarisAreWhereTheCatalogueHasThem)
{
    const BrightStarCatalog& stars = Shipped().data.BrightStars();
    ASSERT_EQ(stars.Size(), BrightStarCatalog::kSize);
    std::size_t valid = 0, classified = 0;
    for (const BrightStarInfo& s : stars.Stars()) {
        valid += s.isValid;
        classified += s.isValid && !s.spectralType.empty();
    }
    EXPECT_GT(valid, 9000u) << "the catalogue has 9096 stars";
    EXPECT_GT(classified, valid * 95 / 100) << "stars with a colour and a spectral class";

    struct Star {
        unsigned hr;
        const char* name;
        unsigned hd;
        double raDeg, decDeg, vMag, bv;
        const char* spectralClass;
    };
    // B-V (+0.00, +0.60) and spectral types (A1Vm, F7:Ib-IIv SB) of V/50; the
    // shipped colours are Hipparcos/Tycho's, to a few hundredths, and their
    // two-character classes agree in the letter.
    const Star expected[] = {
        // RA 06h45m08.9s read to whole seconds: 101.2875 deg.
        {2491, "  9Alp CMa", 48915, 101.2875, -(16 + 42 / 60.0 + 58 / 3600.0), -1.46, 0.00, "A"},
        {424, "  1Alp UMi", 8890, (2 + 31 / 60.0 + 49 / 3600.0) * 15.0, 89 + 15 / 60.0 + 51 / 3600.0, 2.02, 0.60, "F"},
    };
    for (const Star& want : expected) {
        SCOPED_TRACE(want.name);
        const BrightStarInfo& got = stars[want.hr];
        ASSERT_TRUE(got.isValid);
        EXPECT_EQ(got.hrNumber, want.hr);
        EXPECT_EQ(got.name, want.name);
        EXPECT_EQ(got.hdNumber, want.hd);
        // xplanet gives RA to 0.0001 h (0.36 s) and the reader drops the tenths.
        EXPECT_NEAR(got.rightAscension, want.raDeg, 1.5 / 240.0) << "deg (1.5 seconds of time)";
        EXPECT_NEAR(got.declination, want.decDeg, 1.0 / 3600.0) << "deg (one second of arc)";
        EXPECT_NEAR(got.visualMagnitude, want.vMag, 0.005) << "mag";
        EXPECT_NEAR(got.colorBV, want.bv, 0.05) << "mag";
        EXPECT_EQ(got.spectralType.substr(0, 1), want.spectralClass);
    }
}

TEST(ShippedReferenceData, BrightStarsLieInsideTheirConstellations)
{
    const BrightStarCatalog& stars = Shipped().data.BrightStars();
    ASSERT_EQ(Shipped().data.ConstellationBoundaryData().Entries().size(), 89u) << "88, with Serpens in two";
    struct Case {
        unsigned hr;
        const char* inside;
        const char* outside;
    };
    const Case cases[] = {
        {424, "UMi", "Cep"},  // Polaris, a degree from the pole
        {2491, "CMa", "Lep"}, // Sirius
        {2061, "Ori", "Tau"}, // Betelgeuse
        {7001, "Lyr", "Cyg"}, // Vega
        {5459, "Cen", "Cru"}, // Alpha Centauri
        {15, "And", "Peg"},   // Alpheratz, across 0h
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(InsideConstellation(c.inside, stars[c.hr])) << "HR " << c.hr << " in " << c.inside;
        EXPECT_FALSE(InsideConstellation(c.outside, stars[c.hr])) << "HR " << c.hr << " in " << c.outside;
    }
    // Every star lies in exactly one boundary: the polygons tile the sky.
    int checked = 0;
    for (unsigned hr = 1; hr < stars.Size(); hr += 97) {
        if (!stars[hr].isValid)
            continue;
        int holders = 0;
        for (const ConstellationEntry& e : Shipped().data.ConstellationBoundaryData().Entries())
            holders += InsideBoundary(e, stars[hr].rightAscension, stars[hr].declination);
        EXPECT_EQ(holders, 1) << "HR " << hr;
        ++checked;
    }
    EXPECT_GT(checked, 80);
}

TEST(ShippedReferenceData, FiguresJoinCatalogueStarsOfTheirOwnConstellation)
{
    const ReferenceData& data = Shipped().data;
    const auto& figures = data.ConstellationFigures().Entries();
    std::set<std::string> abbreviations;
    int stars = 0, inside = 0;
    for (const ConstellationLineEntry& figure : figures) {
        abbreviations.insert(figure.abbreviation);
        for (const auto& polyline : figure.polylines)
            for (std::uint16_t hr : polyline) {
                ASSERT_LT(hr, data.BrightStars().Size());
                ASSERT_TRUE(data.BrightStars()[hr].isValid) << figure.name << " joins HR " << hr;
                ++stars;
                inside += InsideConstellation(figure.abbreviation, data.BrightStars()[hr]);
            }
    }
    EXPECT_EQ(abbreviations.size(), 88u);
    // A few figures borrow a neighbour's star (Alpheratz closes Pegasus' square).
    EXPECT_GT(inside, stars * 95 / 100) << inside << " of " << stars << " figure stars";

    const auto uma = std::find_if(figures.begin(), figures.end(),
                                  [](const ConstellationLineEntry& f) { return f.abbreviation == "UMa"; });
    ASSERT_NE(uma, figures.end());
    EXPECT_EQ(uma->name, "Ursa Major");
    std::set<std::uint16_t> joined;
    for (const auto& polyline : uma->polylines)
        joined.insert(polyline.begin(), polyline.end());
    for (std::uint16_t dipper : {4301, 4295, 4554, 4660, 4905, 5054, 5191}) // Dubhe ... Alkaid
        EXPECT_TRUE(joined.count(dipper)) << "HR " << dipper;
}

TEST(ShippedReferenceData, LabelsStandInsideTheirConstellations)
{
    const auto& labels = Shipped().data.ConstellationLabels().Entries();
    ASSERT_EQ(labels.size(), 89u) << "88, with Serpens labelled twice";
    std::map<std::string, int> count;
    std::string outside;
    for (const ConstellationNameEntry& label : labels) {
        ++count[label.abbreviation];
        if (!InsideConstellation(label.abbreviation, label.rightAscension, label.declination))
            outside += label.abbreviation + " at " + std::to_string(label.rightAscension) + ", " +
                       std::to_string(label.declination) + "; ";
    }
    // KStars puts the label of Serpens Cauda (18h00m, -5 deg 30') just across
    // the border, in Ophiuchus; every other label stands in its constellation.
    EXPECT_EQ(outside, "Ser at 270.000000, -5.500000; ");
    EXPECT_EQ(count.size(), 88u);
    EXPECT_EQ(count["Ser"], 2);
}

} // namespace
