#pragma once
// The satellite information tests: a small catalogue with an ISS-like
// satellite that carries catalogue (SATCAT) data, and the expected value of
// every row computed here with the C library's snprintf from the engine's
// accessors, apart from the code under test.

#include "model/astro/TimeHelpers.h"
#include "model/elements/TwoLineElements.h"
#include "model/objects/Satellite.h"
#include "model/objects/SatelliteCatalog.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

namespace satinfo {

inline constexpr const char* kIssLine1 = "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927";
inline constexpr const char* kIssLine2 = "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537";

inline Satellite* AddSatellite(SatelliteCatalog& catalog, uint32_t number, const std::string& name,
                               const char* line1 = kIssLine1, const char* line2 = kIssLine2)
{
    OrbitMeanElementsMessage elements;
    uint32_t parsed = 0;
    EXPECT_TRUE(ParseTwoLineElements(line1, line2, elements, parsed));
    Satellite* satellite = Satellite::CreateFromElements(catalog.GetRegistry(), number, name, elements, false);
    EXPECT_NE(satellite, nullptr);
    EXPECT_TRUE(catalog.SetAt(number, satellite));
    return satellite;
}

// The ISS with what the catalogue services would have filled in.
inline Satellite* AddIss(SatelliteCatalog& catalog)
{
    Satellite* iss = AddSatellite(catalog, 25544, "ISS (ZARYA)");
    iss->SetOwner("ISS");
    iss->SetLaunchSite("TYMSC");
    iss->SetLaunchDate(1998, 11, 20);
    iss->SetObjectType(Satellite::kTypePayload);
    iss->SetRadarCrossSection(400.0);
    return iss;
}

// A satellite as the engine keeps one whose element set is missing.
class NoElementsSatellite : public Satellite {
public:
    explicit NoElementsSatellite(uint32_t number)
        : Satellite(nullptr, number, "NO ELEMENTS", OrbitMeanElementsMessage{}, false)
    {
    }
};

inline std::string C(const char* format, double value)
{
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}
inline std::string C(const char* format, int value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// The 33 values in row order; call under the C locale.
inline std::vector<std::string> ExpectedValues(Satellite& s, double nowJulianDate)
{
    const auto dash = [](int value) { return value < 1 ? std::string("-") : C("%d", value); };
    const auto km = [](double metres) { return C("%3.0f", metres / 1000.0 - 6378.137); };
    const std::string epoch = s.GetEpochText();
    return {s.GetName(),
            C("%d", static_cast<int>(s.GetId())),
            s.GetClassification(),
            dash(s.GetLaunchYear()),
            dash(s.GetLaunchNumber()),
            s.GetLaunchPiece().empty() ? "-" : s.FormatLaunchPiece(),
            C("%8.8f", s.GetMeanMotionFirstDerivative()),
            C("%g", s.GetMeanMotionSecondDerivative()),
            C("%g", s.GetBStar()),
            C("%d", s.GetEphemerisType()),
            C("%d", s.GetElementSetNumber()),
            C("%4.4f", s.GetInclination()),
            C("%4.4f", s.GetRightAscension()),
            C("%7.7f", s.GetEccentricity()),
            C("%4.4f", s.GetArgumentOfPerigee()),
            C("%4.4f", s.GetMeanAnomaly()),
            C("%8.8f", s.GetMeanMotion()),
            C("%d", s.GetRevolutionAtEpoch()),
            C("%f", s.GetPeriodMinutes()),
            km(s.GetSemiMajorAxis()),
            km(s.GetApogeeRadius()),
            km(s.GetPerigeeRadius()),
            epoch.empty() ? "-" : epoch,
            C("%1.1f", nowJulianDate - s.GetEpochJulianDate()),
            C("%3.2f", static_cast<double>(s.GetAgeYears())),
            C("%+3.2f", s.GetAltitudeChangePerDay()),
            s.GetInternationalDesignator(),
            s.GetObjectTypeText(),
            s.GetOwnerName(),
            s.FormatLaunchDate(),
            s.FormatDecayDate(),
            s.GetLaunchSiteName(),
            s.GetRadarCrossSectionText()};
}

// Switches the process to a locale for a scope; skipped when it is missing.
class ScopedLocale {
public:
    explicit ScopedLocale(const char* name)
    {
        const char* previous = std::setlocale(LC_ALL, nullptr);
        previous_ = previous ? previous : "C";
        ok_ = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~ScopedLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
    bool Ok() const { return ok_; }

private:
    std::string previous_;
    bool ok_ = false;
};

} // namespace satinfo
