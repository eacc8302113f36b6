// Pass lists after a long pass: geosynchronous passes of months from Tokyo in
// March 2013 and the hours-long passes of a 12-hour orbit. Each list, by span
// and by count, holds the passes of the search run pass by pass from just
// after each set, and a scan of the stretch between a set and the next rise
// finds nothing above the horizon there.
#include "model/instances/SatelliteInstance.h"
#include "model/observers/HorizonMask.h"
#include "model/search/PassSearch.h"
#include "satellite_test_support.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr double kSecond = 1.0 / 86400.0;
// Where the next search starts after a set: 4.32 s on.
constexpr double kAfterSet = 5e-5;

CSharedPtr<Satellite> SetNamed(const std::string& file, const std::string& name)
{
    for (satellite_test::NamedSatellite& s : satellite_test::LoadSatellites(file))
        if (s.name == name)
            return s.satellite;
    ADD_FAILURE() << name << " is not in " << file;
    return CSharedPtr<Satellite>();
}

// The search run pass by pass from start, each after the last one's set.
std::vector<PassInformation> SearchPassByPass(Satellite& satellite, const GeodeticPosition& observer, double start,
                                              size_t count)
{
    std::vector<PassInformation> passes;
    double s = start;
    while (passes.size() < count) {
        PassInformation pass{};
        if (!PassSearch(satellite).FindPassFrom(observer, s, pass, false, CSharedPtr<HorizonMask>()))
            break;
        passes.push_back(pass);
        s = pass.losTime + kAfterSet;
    }
    return passes;
}

struct LongPassCase {
    const char* file;
    const char* set;
    double latitudeDeg, longitudeDeg;
    double start;          // Julian date of the list's start
    double longerThanDays; // the first pass lasts at least this long
    size_t count;          // passes from the start on (the last may be the last of all)
};

const LongPassCase kLongPassCases[] = {
    // Tokyo, 25 March 2013: passes of 385 and 542 days, each followed by
    // daily passes within hours of its set.
    // JCSAT-1B sets on 13 April 2014 and rises again that day; ASIASAT 4
    // sets in January 2014, passes once the next day and then stays below.
    {"satellites/geosynchronous_2013.tle", "JCSAT-1B", 35.68, 139.69, 2456376.5, 300.0, 4},
    {"satellites/geosynchronous_2013.tle", "ASIASAT 4", 35.68, 139.69, 2456376.5, 300.0, 2},
    // A 12-hour orbit of eccentricity 0.72 from 47 degrees north: passes of
    // hours with the next rise a few hours after each set.
    {"satellites/pass_cases.tle", "MOLNIYA-LIKE", 47.4, 8.5, 2460311.3, 0.2, 4},
};

void PrintTo(const LongPassCase& c, std::ostream* out)
{
    *out << c.set;
}

class PassListAfterALongPass : public ::testing::TestWithParam<LongPassCase> {};

TEST_P(PassListAfterALongPass, GoesOnJustAfterTheSet)
{
    const LongPassCase& c = GetParam();
    SCOPED_TRACE(c.set);
    CSharedPtr<Satellite> satellite = SetNamed(c.file, c.set);
    ASSERT_TRUE(satellite);
    const GeodeticPosition observer = satellite_test::Observer(c.longitudeDeg, c.latitudeDeg, 0.0);
    const size_t count = c.count;
    const std::vector<PassInformation> want = SearchPassByPass(*satellite, observer, c.start, count);
    ASSERT_EQ(want.size(), count);
    ASSERT_TRUE(want[0].found);
    ASSERT_GT(want[0].losTime - want[0].aosTime, c.longerThanDays) << "the first pass is a long one";

    // Nothing above the horizon between a set and the next rise: the scan
    // every 30 s (a pass of these orbits lasts far longer) sees the object
    // below from just after the set until the rise.
    for (size_t k = 0; k + 1 < count; ++k) {
        ASSERT_GT(want[k + 1].aosTime, want[k].losTime);
        EXPECT_LT(want[k + 1].aosTime - want[k].losTime, 1.0) << "the next rise is within a day of set " << k;
        for (double t = want[k].losTime + kAfterSet; t < want[k + 1].aosTime - kSecond; t += 30.0 * kSecond) {
            double elevation = 0.0, azimuth = 0.0;
            ASSERT_TRUE(satellite->GetLookAngles(t, observer, elevation, azimuth, false));
            ASSERT_LE(elevation, 0.0) << "up between set " << k << " and the next rise, "
                                      << (t - want[k].losTime) * 86400.0 << " s after the set";
        }
    }

    const CSharedPtr<SatelliteInstance> instance(new SatelliteInstance(satellite.Get(), nullptr));
    // By count.
    ASSERT_TRUE(instance->UpdatePassesByCount(c.start, 1, observer, *satellite, static_cast<int>(count), false,
                                              CSharedPtr<HorizonMask>()));
    ASSERT_EQ(instance->GetPassCount(1), count);
    // By span: up to the last wanted pass's rise.
    ASSERT_TRUE(instance->UpdatePassesForSpan(c.start, 2, observer, *satellite, want[count - 1].aosTime - c.start,
                                              false, CSharedPtr<HorizonMask>()));
    ASSERT_EQ(instance->GetPassCount(2), count);
    for (const uint32_t list : {1u, 2u}) {
        for (size_t k = 0; k < count; ++k) {
            PassInformation got{};
            ASSERT_TRUE(instance->GetPass(list, static_cast<int>(k), got));
            EXPECT_EQ(got.aosTime, want[k].aosTime) << "list " << list << ", pass " << k;
            EXPECT_EQ(got.losTime, want[k].losTime) << "list " << list << ", pass " << k;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(MonthsAndHours, PassListAfterALongPass, ::testing::ValuesIn(kLongPassCases),
                         [](const ::testing::TestParamInfo<LongPassCase>& info) {
                             std::string name = info.param.set;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

} // namespace
