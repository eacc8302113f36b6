// The radar's sky layers in a real child frame, read as the published image:
// Sirius, Vega and Polaris against ERFA's apparent places (liberfa, no
// refraction) for an observer at 52 N 0 E; the magnitude ramp; which stars
// the limit and the horizon let through; constellation labels at the horizon;
// and figures naming stars the catalogue lacks or holds as invalid.

#include "map_layer_test_support.h"
#include "radar_view_support.h"
#include "reference_test_support.h"
#include "view_base_support.h"

#include "TestPaths.h"
#include "model/bodies/SPICEBodyKernels.h"
#include "model/core/Paths.h"
#include "model/observers/HorizonMask.h"
#include "model/observers/HorizonMaskCollection.h"
#include "model/observers/Observer.h"
#include "views/graphics/radar/RadarGeometry.h"
#include "views/graphics/radar/ViewRadar.h"
#include "views/graphics/reference/ReferenceData.h"

#include <QTemporaryDir>

#include <erfa.h>
#include <erfam.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace viewtest;

namespace {

// 2024-01-01 20:30 UTC: from 52 N 0 E Sirius rises in the south-east, Vega
// sets in the north-west, both some ten degrees up, Polaris near 52 degrees.
constexpr int kYear = 2024, kMonth = 1, kDay = 1, kHour = 20, kMinute = 30;
constexpr double kLatitudeDeg = 52.0, kLongitudeDeg = 0.0;

// The view's Julian date (UTC) of that instant.
double ViewDate()
{
    double u1 = 0, u2 = 0;
    EXPECT_GE(eraDtf2d("UTC", kYear, kMonth, kDay, kHour, kMinute, 0.0, &u1, &u2), 0);
    return u1 + u2;
}

struct Observed {
    double elevationDeg = 0;
    double azimuthDeg = 0;
};

// ERFA's observed place of a J2000 (ICRS) direction from the site at the
// instant: eraAtco13 with UT1 = UTC, no polar motion and pressure 0 (no
// refraction), the stars taken without proper motion or parallax.
Observed ErfaObserved(double raDeg, double decDeg)
{
    double u1 = 0, u2 = 0;
    eraDtf2d("UTC", kYear, kMonth, kDay, kHour, kMinute, 0.0, &u1, &u2);
    double aob = 0, zob = 0, hob = 0, dob = 0, rob = 0, eo = 0;
    EXPECT_GE(eraAtco13(raDeg * ERFA_DD2R, decDeg * ERFA_DD2R, 0, 0, 0, 0, u1, u2, 0, kLongitudeDeg * ERFA_DD2R,
                        kLatitudeDeg * ERFA_DD2R, 0, 0, 0, 0, 0, 0, 0, &aob, &zob, &hob, &dob, &rob, &eo),
              0);
    return {90.0 - zob * ERFA_DR2D, eraAnp(aob) * ERFA_DR2D};
}

// The J2000 direction ERFA places at an elevation and azimuth at the
// instant (the inverse of ErfaObserved).
void ErfaDirection(double elevationDeg, double azimuthDeg, double& raDeg, double& decDeg)
{
    double u1 = 0, u2 = 0;
    eraDtf2d("UTC", kYear, kMonth, kDay, kHour, kMinute, 0.0, &u1, &u2);
    double rc = 0, dc = 0;
    EXPECT_GE(eraAtoc13("A", azimuthDeg * ERFA_DD2R, (90.0 - elevationDeg) * ERFA_DD2R, u1, u2, 0,
                        kLongitudeDeg * ERFA_DD2R, kLatitudeDeg * ERFA_DD2R, 0, 0, 0, 0, 0, 0, 0, &rc, &dc),
              0);
    raDeg = eraAnp(rc) * ERFA_DR2D;
    decDeg = dc * ERFA_DR2D;
}

// A catalogue star in the fixed-width layout: right ascension "hhmmss.s",
// declination sign and "ddmmss", magnitude "%5.2f".
struct Star {
    int hr;
    double raDeg, decDeg, magnitude;
};

std::string Record(const Star& star)
{
    const long raTenths = std::lround(star.raDeg / 15.0 * 36000.0);
    char ra[32], dec[32], hr[16], magnitude[16];
    std::snprintf(ra, sizeof ra, "%02ld%02ld%04.1f", raTenths / 36000 % 24, raTenths / 600 % 60,
                  (raTenths % 600) / 10.0);
    const long decSeconds = std::lround(std::fabs(star.decDeg) * 3600.0);
    std::snprintf(dec, sizeof dec, "%02ld%02ld%02ld", decSeconds / 3600, decSeconds / 60 % 60, decSeconds % 60);
    std::snprintf(hr, sizeof hr, "%4d", star.hr);
    std::snprintf(magnitude, sizeof magnitude, "%5.2f", star.magnitude);
    return reference_test::StarRecord(hr, "", ra, star.decDeg < 0 ? "-" : "+", dec, magnitude);
}

// The direction a record stands for (its rounding included).
double RaOf(const std::string& record)
{
    return (std::stod(record.substr(75, 2)) + std::stod(record.substr(77, 2)) / 60.0 +
            std::stod(record.substr(79, 4)) / 3600.0) *
           15.0;
}
double DecOf(const std::string& record)
{
    const double value = std::stod(record.substr(84, 2)) + std::stod(record.substr(86, 2)) / 60.0 +
                         std::stod(record.substr(88, 2)) / 3600.0;
    return record[83] == '-' ? -value : value;
}

// Polaris, Sirius and Vega as the Bright Star Catalogue gives them (J2000).
const std::vector<std::string> kNamedRecords = {
    reference_test::StarRecord(" 424", "1Alp UMi", "023148.7", "+", "891551", " 2.02"),
    reference_test::StarRecord("2491", "9Alp CMa", "064509.0", "-", "164258", "-1.46"),
    reference_test::StarRecord("7001", "3Alp Lyr", "183656.2", "+", "384701", " 0.03"),
};

class RadarSkyTest : public RadarViewFixture {
protected:
    static void SetUpTestSuite()
    {
        SetProgramFolder(std::string(SKYVANE_BINARY_DIR) + "/bin");
        kernels_ = LoadSpiceKernels();
    }
    void SetUp() override
    {
        RadarViewFixture::SetUp();
        ASSERT_TRUE(kernels_) << "the SPICE kernels of the build's program folder";
        ASSERT_TRUE(folder_.isValid());
    }
    void TearDown() override
    {
        RadarViewFixture::TearDown();
        ViewRadar::SetReferenceData(nullptr);
    }

    // Reference data over a program folder of the test's own with these
    // catalogue records, figures and labels.
    const ReferenceData& Data(const std::vector<std::string>& records, const std::string& figures = {},
                              const std::string& names = {})
    {
        const std::filesystem::path root(folder_.path().toStdString());
        std::string catalog;
        for (const std::string& r : records)
            catalog += r + "\n";
        reference_test::WriteFile(root / "Constellations" / "catalog", catalog);
        reference_test::WriteFile(root / "Constellations" / "constellations.dat", figures);
        reference_test::WriteFile(root / "Constellations" / "constellationNames.dat", names);
        data_ = std::make_unique<ReferenceData>(root.string() + "/", [](const std::string&) {});
        data_->LoadBrightStars();
        data_->LoadConstellationLines();
        data_->LoadConstellationNames();
        ViewRadar::SetReferenceData(data_.get());
        return *data_;
    }

    // A radar at the instant over 52 N 0 E (a fixed position), every layer
    // but the ones asked for off, black on black.
    ViewRadar* PlaceAtSite(const RadarSettings& settings, int width, int height)
    {
        ViewRadar* view = Place(width, height);
        view->Time().SetPaused(true, ViewDate());
        {
            std::lock_guard lock(view->HandOver().Worker().GroupLock());
            view->EditedCenter().SetFixedPosition(kLongitudeDeg, kLatitudeDeg, 0);
        }
        view->SetEditedSettings(settings);
        return view;
    }

    static RadarSettings Dark()
    {
        RadarSettings settings;
        settings.options.showAltAzGrid = false;
        settings.colors.background = 0x000000;
        settings.colors.horizonMask = 0x000000;
        settings.colors.stars = 0xFFFFFF;
        settings.limitingMagnitude = 6;
        return settings;
    }

    static bool kernels_;
    QTemporaryDir folder_;
    std::unique_ptr<ReferenceData> data_;
};

bool RadarSkyTest::kernels_ = false;

// The brightness-weighted centroid of the lit pixels within a box of
// half-side around a point; false when none is lit.
bool LitCentroid(const QImage& image, const radar_plot::Point& around, int half, double& cx, double& cy)
{
    double sx = 0, sy = 0, sw = 0;
    for (int y = int(around.y) - half; y <= int(around.y) + half; ++y)
        for (int x = int(around.x) - half; x <= int(around.x) + half; ++x) {
            if (!image.rect().contains(x, y))
                continue;
            const double w = qGray(image.pixel(x, y));
            sx += w * (x + 0.5);
            sy += w * (y + 0.5);
            sw += w;
        }
    if (sw == 0)
        return false;
    cx = sx / sw;
    cy = sy / sw;
    return true;
}

int LitOutside(const QImage& image, const std::vector<radar_plot::Point>& boxes, int half)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if ((image.pixel(x, y) & 0xFFFFFF) == 0)
                continue;
            bool inside = false;
            for (const radar_plot::Point& p : boxes)
                inside = inside || (std::abs(x - int(p.x)) <= half && std::abs(y - int(p.y)) <= half);
            n += !inside;
        }
    return n;
}

} // namespace

// Pixel centres sit at half-integers: the drawn square centred on the
// projected point has its centroid there within a pixel.
TEST_F(RadarSkyTest, BrightStarsWhereErfaPlacesThem)
{
    Data(kNamedRecords);
    RadarSettings settings = Dark();
    settings.options.showStars = true;
    ViewRadar* view = PlaceAtSite(settings, 1200, 900);
    const auto frame = SettleFrames(view);
    ASSERT_DOUBLE_EQ(frame->julianDate, ViewDate());
    const QImage& image = frame->image;
    std::vector<radar_plot::Point> wanted;
    for (const std::string& record : kNamedRecords) {
        SCOPED_TRACE(record.substr(0, 15));
        const Observed o = ErfaObserved(RaOf(record), DecOf(record));
        ASSERT_GT(o.elevationDeg, 5.0) << "the instant keeps every star well above the horizon";
        const radar_plot::Point want = radar_plot::ProjectAltAz(o.elevationDeg, o.azimuthDeg, image.width(),
                                                                image.height());
        wanted.push_back(want);
        double cx = 0, cy = 0;
        ASSERT_TRUE(LitCentroid(image, want, 6, cx, cy)) << "no star near (" << want.x << ", " << want.y << ")";
        EXPECT_NEAR(cx, want.x, 1.0) << "want " << want.x << " got " << cx << " difference " << cx - want.x << " px";
        EXPECT_NEAR(cy, want.y, 1.0) << "want " << want.y << " got " << cy << " difference " << cy - want.y << " px";
    }
    EXPECT_EQ(LitOutside(image, wanted, 6), 0) << "nothing else is drawn with the other layers off";
}

// Limit 6, white on black: a magnitude-3 star is (127, 127, 127) where its
// square covers a whole pixel; magnitude 0 is the stars colour.
TEST_F(RadarSkyTest, MagnitudeRampOnThePicture)
{
    struct Case {
        double magnitude;
        int level;
    };
    const Case cases[] = {{3.0, 127}, {0.0, 255}, {1.5, 191}, {4.5, 63}};
    std::vector<std::string> records;
    std::vector<Observed> places;
    int hr = 100;
    for (const Case& c : cases) {
        const Observed at{40.0, 30.0 + 80.0 * (hr - 100)};
        double ra = 0, dec = 0;
        ErfaDirection(at.elevationDeg, at.azimuthDeg, ra, dec);
        records.push_back(Record({hr++, ra, dec, c.magnitude}));
        places.push_back(at);
    }
    Data(records);
    RadarSettings settings = Dark();
    settings.options.showStars = true;
    // Wide enough for a square of two pixels, which covers one pixel whole.
    ViewRadar* view = PlaceAtSite(settings, 1200, 900);
    const auto frame = SettleFrames(view);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE("magnitude " + std::to_string(cases[i].magnitude));
        const radar_plot::Point p = radar_plot::ProjectAltAz(places[i].elevationDeg, places[i].azimuthDeg,
                                                             frame->image.width(), frame->image.height());
        QRgb brightest = 0;
        for (int y = int(p.y) - 4; y <= int(p.y) + 4; ++y)
            for (int x = int(p.x) - 4; x <= int(p.x) + 4; ++x)
                if (qGray(frame->image.pixel(x, y)) > qGray(brightest))
                    brightest = frame->image.pixel(x, y);
        const int want = cases[i].level;
        EXPECT_EQ(brightest & 0xFFFFFF, qRgb(want, want, want) & 0xFFFFFF)
            << "want (" << want << ", " << want << ", " << want << ") got (" << qRed(brightest) << ", "
            << qGreen(brightest) << ", " << qBlue(brightest) << ")";
    }
}

// Drawn over the centre observer's high mask, a star shows even in the
// background colour: one at the limit is drawn, one beyond it is not, one
// just above the horizon is drawn and one just below is not.
TEST_F(RadarSkyTest, TheLimitAndTheHorizonDecideWhichStarsAreDrawn)
{
    struct Case {
        const char* what;
        double elevation, azimuth, magnitude;
        bool drawn;
    };
    const Case cases[] = {
        {"at the limit", 30, 90, 6.0, true},
        {"beyond the limit", 30, 280, 6.1, false},
        {"just above the horizon", 0.5, 250, 6.0, true},
        {"just below the horizon", -0.5, 200, 6.0, false},
        {"magnitude 0 below the horizon", -2, 150, 0.0, false},
    };
    std::vector<std::string> records;
    int hr = 200;
    for (const Case& c : cases) {
        double ra = 0, dec = 0;
        ErfaDirection(c.elevation, c.azimuth, ra, dec);
        records.push_back(Record({hr++, ra, dec, c.magnitude}));
    }
    Data(records);

    ObserverRegistry& registry = services_.observers;
    CSharedPtr<HorizonMask> mask(new HorizonMask(&registry, {{0, 60}, {180, 60}}));
    registry.Masks().AddOrReplace("High", mask.Get());
    AddSite(registry, kLongitudeDeg, kLatitudeDeg, "High");

    constexpr uint32_t kShade = 0x0000FF;
    RadarSettings settings = Dark();
    settings.options.showStars = true;
    settings.colors.horizonMask = kShade;
    ViewRadar* view = PlaceAtSite(settings, 1200, 900);
    CenterOnSite(view);
    const auto frame = SettleFrames(view);
    const QImage& image = frame->image;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const radar_plot::Point p = radar_plot::ProjectAltAz(c.elevation, c.azimuth, image.width(), image.height());
        int dark = 0;
        for (int y = int(p.y) - 4; y <= int(p.y) + 4; ++y)
            for (int x = int(p.x) - 4; x <= int(p.x) + 4; ++x)
                dark += (image.pixel(x, y) & 0xFFFFFF) != (Rgb(kShade) & 0xFFFFFF);
        if (c.drawn)
            EXPECT_GT(dark, 0) << "a square of the background colour in the shading";
        else
            EXPECT_EQ(dark, 0);
    }
}

namespace {

// A label line: right ascension in hours "%05.2f", declination "%+06.2f",
// the abbreviation and a name.
std::string LabelLine(double raDeg, double decDeg, const char* abbreviation)
{
    char line[64];
    std::snprintf(line, sizeof line, "%05.2f  %+06.2f  %s Test", raDeg / 15.0, decDeg, abbreviation);
    return line;
}

// The box of the pixels within a box of half-side around a point that lean
// to a colour over black (antialiased text has few pixels of the full
// colour); empty when none does.
QRect ColorBox(const QImage& image, QRgb color, const radar_plot::Point& around, int half)
{
    QRect box;
    for (int y = int(around.y) - half; y <= int(around.y) + half; ++y)
        for (int x = int(around.x) - half; x <= int(around.x) + half; ++x) {
            if (!image.rect().contains(x, y))
                continue;
            if (LeansTo(image.pixel(x, y), color))
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

} // namespace

// A label a few degrees above the horizon is drawn centred on its point; the
// same label as far below is clipped away by the horizon.
TEST_F(RadarSkyTest, ConstellationLabelsAtTheHorizon)
{
    struct Case {
        const char* abbreviation;
        double elevation, azimuth;
        bool shown;
    };
    const Case cases[] = {{"OHO", 6, 120, true}, {"HOH", -6, 240, false}};
    std::string names;
    std::vector<Observed> places;
    for (const Case& c : cases) {
        double ra = 0, dec = 0;
        ErfaDirection(c.elevation, c.azimuth, ra, dec);
        const std::string line = LabelLine(ra, dec, c.abbreviation);
        names += line + "\n";
        // Where the label's rounded direction stands.
        places.push_back(ErfaObserved(std::stod(line.substr(0, 5)) * 15.0, std::stod(line.substr(7, 6))));
    }
    Data({}, {}, names);
    constexpr uint32_t kLabels = 0x00FF00;
    RadarSettings settings = Dark();
    settings.options.showConstellationNames = true;
    settings.colors.constellationNames = kLabels;
    ViewRadar* view = PlaceAtSite(settings, 1000, 800);
    const auto frame = SettleFrames(view);
    const QImage& image = frame->image;
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].abbreviation);
        const radar_plot::Point p = radar_plot::ProjectAltAz(places[i].elevationDeg, places[i].azimuthDeg,
                                                             image.width(), image.height());
        const QRect box = ColorBox(image, Rgb(kLabels), p, 40);
        if (!cases[i].shown) {
            EXPECT_TRUE(box.isEmpty()) << "clipped below the horizon";
            continue;
        }
        ASSERT_FALSE(box.isEmpty());
        EXPECT_NEAR((box.left() + box.right() + 1) / 2.0, p.x, 2.0) << "centred across";
        EXPECT_LT(box.top(), p.y);
        EXPECT_GT(box.bottom() + 1, p.y) << "the point lies within the text's height";
        EXPECT_NEAR((box.top() + box.bottom() + 1) / 2.0, p.y, 0.5 * box.height()) << "centred down";
    }
}

// A figure naming a star whose entry is not valid, and numbers beyond the
// catalogue, joins the valid stars around them and draws nothing to 0h,
// 0 deg (which stands above this sky).
TEST_F(RadarSkyTest, FiguresSkipStarsWithoutAPosition)
{
    const Observed origin = ErfaObserved(0, 0);
    ASSERT_GT(origin.elevationDeg, 10) << "0h, 0 deg must be in the sky for the check to mean anything";
    std::vector<std::string> records;
    std::vector<Observed> valid;
    int hr = 300;
    for (double azimuth : {100.0, 140.0}) {
        double ra = 0, dec = 0;
        ErfaDirection(45, azimuth, ra, dec);
        records.push_back(Record({hr, ra, dec, 3.0}));
        valid.push_back(ErfaObserved(RaOf(records.back()), DecOf(records.back())));
        hr += 2;
    }
    // HR 301: a record with blank coordinates, stored as not valid.
    records.push_back(reference_test::CatalogRecord({{0, " 301"}, {102, " 4.00"}}));
    Data(records, "# Tst Test\n300 301 9999 20000 302\n301 9998\n");
    ASSERT_FALSE(data_->BrightStars()[301].isValid);
    constexpr uint32_t kLines = 0x00FFFF;
    RadarSettings settings = Dark();
    settings.options.showConstellationLines = true;
    settings.colors.constellationLines = kLines;
    ViewRadar* view = PlaceAtSite(settings, 1000, 800);
    const auto frame = SettleFrames(view);
    const QImage& image = frame->image;
    const radar_plot::Point zero =
        radar_plot::ProjectAltAz(origin.elevationDeg, origin.azimuthDeg, image.width(), image.height());
    const radar_plot::Point a = radar_plot::ProjectAltAz(valid[0].elevationDeg, valid[0].azimuthDeg, image.width(),
                                                         image.height());
    const radar_plot::Point b = radar_plot::ProjectAltAz(valid[1].elevationDeg, valid[1].azimuthDeg, image.width(),
                                                         image.height());
    const auto tinted = [&](const radar_plot::Point& p, int half) {
        int n = 0;
        for (int y = int(p.y) - half; y <= int(p.y) + half; ++y)
            for (int x = int(p.x) - half; x <= int(p.x) + half; ++x)
                n += image.rect().contains(x, y) && qGreen(image.pixel(x, y)) > 64;
        return n;
    };
    EXPECT_GT(tinted({(a.x + b.x) / 2, (a.y + b.y) / 2}, 2), 0) << "the valid stars are joined";
    EXPECT_EQ(tinted(zero, 12), 0) << "no line to 0h, 0 deg";
}
