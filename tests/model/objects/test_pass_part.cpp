// The part of a pass record that is shown: every field of the record below
// differs from every other, so a value taken from the wrong field shows.

#include "model/objects/PassPart.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A pass from 10.0 to 10.5 (azimuths 11 and 111, top 41 at 10.25) whose
// part above a mask runs from 10.1 to 10.4 (azimuths 21 and 101,
// elevations 7 and 9, top 39 at 10.24).
PassInformation Pass()
{
    PassInformation p;
    p.searchStart = 9.9;
    p.found = true;
    p.aosTime = 10.0;
    p.losTime = 10.5;
    p.aosAzimuth = 11;
    p.losAzimuth = 111;
    p.culminationTime = 10.25;
    p.culminationElevation = 41;
    p.maskAosTime = 10.1;
    p.maskLosTime = 10.4;
    p.maskAosAzimuth = 21;
    p.maskLosAzimuth = 101;
    p.maskAosElevation = 7;
    p.maskLosElevation = 9;
    p.maskCulminationTime = 10.24;
    p.maskCulminationElevation = 39;
    return p;
}

struct Want {
    bool valid, aosKnown, losKnown, whole;
    double aos, los, aosAzimuth, losAzimuth, aosElevation, losElevation, culmination, maxElevation;
};

TEST(ShownPassPart, TheMaskedPartWhenThereIsOneElseThePassWithUnknownEndsKnownAsSuch)
{
    struct Case {
        std::string name;
        PassInformation pass;
        Want want;
    };
    std::vector<Case> cases;
    {
        PassInformation p = Pass();
        cases.push_back({"no mask", p, {true, true, true, true, 10.0, 10.5, 11, 111, 0, 0, 10.25, 41}});
        p.aboveMask = true;
        cases.push_back({"above a mask", p, {true, true, true, true, 10.1, 10.4, 21, 101, 7, 9, 10.24, 39}});
    }
    {
        // A mask hides it all: the record keeps no part above one.
        PassInformation p = Pass();
        p.maskAosTime = p.maskLosTime = p.maskAosElevation = p.maskLosElevation = 0;
        p.maskAosAzimuth = 11;
        p.maskLosAzimuth = 111;
        p.maskCulminationTime = 10.0;
        p.maskCulminationElevation = 0;
        cases.push_back({"entirely below a mask", p, {true, true, true, true, 10.0, 10.5, 11, 111, 0, 0, 10.25, 41}});
    }
    {
        // In progress at the start, up since before the search looked back.
        PassInformation p = Pass();
        p.found = false;
        p.aosTime = 0;
        p.aosAzimuth = 0;
        p.knownFrom = 9.0;
        p.knownTo = 10.5;
        cases.push_back({"open at the start", p, {true, false, true, false, 0, 10.5, 0, 111, 0, 0, 10.25, 41}});
        // Its part above a mask: up above it since before the search too.
        p.aboveMask = true;
        p.maskAosTime = 0;
        p.maskAosAzimuth = 0;
        p.maskAosElevation = 0;
        cases.push_back(
            {"open at the start, above a mask", p, {true, false, true, false, 0, 10.4, 0, 101, 0, 9, 10.24, 39}});
    }
    {
        // Its set beyond the search.
        PassInformation p = Pass();
        p.found = false;
        p.losTime = 0;
        p.losAzimuth = 0;
        p.knownFrom = 10.0;
        p.knownTo = 410.0;
        cases.push_back({"set not known", p, {true, true, false, false, 10.0, 0, 11, 0, 0, 0, 10.25, 41}});
    }
    {
        PassInformation none;
        cases.push_back({"no pass", none, {false, false, false, false, 0, 0, 0, 0, 0, 0, 0, 0}});
        // Refined against a mask, still no pass.
        PassInformation masked = Pass();
        masked.found = false;
        masked.aosTime = masked.losTime = 0;
        masked.aboveMask = true;
        cases.push_back({"no pass, mask fields set", masked, {false, false, false, false, 0, 0, 0, 0, 0, 0, 0, 0}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PassPart got = ShownPassPart(c.pass);
        EXPECT_EQ(got.valid, c.want.valid);
        EXPECT_EQ(got.aosKnown, c.want.aosKnown);
        EXPECT_EQ(got.losKnown, c.want.losKnown);
        EXPECT_EQ(got.Whole(), c.want.whole);
        EXPECT_EQ(got.aos, c.want.aos);
        EXPECT_EQ(got.los, c.want.los);
        EXPECT_EQ(got.aosAzimuth, c.want.aosAzimuth);
        EXPECT_EQ(got.losAzimuth, c.want.losAzimuth);
        EXPECT_EQ(got.aosElevation, c.want.aosElevation);
        EXPECT_EQ(got.losElevation, c.want.losElevation);
        EXPECT_EQ(got.culminationTime, c.want.culmination);
        EXPECT_EQ(got.maxElevation, c.want.maxElevation);
    }
}

} // namespace
