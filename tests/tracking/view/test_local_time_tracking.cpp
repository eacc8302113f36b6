// The tracking table's AOS and LOS in the computer's zone under local time,
// on screen and in the saved CSV (tests/views/support/LocalTimeZone.h).
#include "tracking_view_fixture.h"

#include "tests/views/support/LocalTimeZone.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

using namespace trackingtest;

namespace {

constexpr int kShownAosRow = 2;
constexpr int kShownLosRow = 3;

class LocalTimeTracking : public TrackingViewTest {};

TEST_F(LocalTimeTracking, AosLosAndTheCsvFollowTheComputersZone)
{
    // Kathmandu is 5:45 ahead of UTC, so 18:30 UTC becomes 00:15 on the next day.
    localtime_test::KathmanduZone zone;
    // 600 s as a fraction of a day puts the view ten minutes before AOS, with the pass still
    // ahead.
    ViewTracking* view = MakeView(pass_.aos - 600.0 / 86400.0);
    Add(view, MakeSatelliteId(iss_));
    // Sets the flag in both the services and the zone helper before recalculating, so that the
    // cells and the CSV are read under the same setting.
    const auto read = [&](bool local) {
        services_.local = local;
        localtime_test::KathmanduZone::ShowLocal(local);
        EXPECT_TRUE(Recalculate(view));
        return std::make_pair(Cell(view, kShownAosRow, 1).toStdString() + " | " + Cell(view, kShownLosRow, 1).toStdString(),
                              SaveCsv(view, local ? QStringLiteral("local.csv") : QStringLiteral("utc.csv")));
    };
    const auto [utcCells, utcCsv] = read(false);
    const auto [localCells, localCsv] = read(true);
    int times = 0;
    localtime_test::ShiftTimes(utcCells, 0, &times);
    // One time each for AOS and LOS: cells without times must not slip through the comparison
    // below.
    EXPECT_EQ(times, 2) << utcCells;
    EXPECT_TRUE(localtime_test::IsKathmanduTimeOf(utcCells, localCells));
    EXPECT_TRUE(localtime_test::IsKathmanduTimeOf(utcCsv, localCsv));
}

} // namespace
