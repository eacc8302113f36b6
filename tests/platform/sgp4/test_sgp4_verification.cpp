// The propagator against the revised report's published verification run:
// SGP4-VER.TLE propagated in the improved mode ('i', the mode of the published
// tcppver.out) must reproduce every listed position to 2e-7 km and velocity to
// 2e-9 km/s, and fail with the report's code where the report's run stops.
// Source of both files: Vallado et al., "Revisiting Spacetrack Report #3",
// AIAA 2006-6753, as shipped by Debian's python3-sgp4.

#include <gtest/gtest.h>
#include "TestPaths.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "VerificationSet.h"
#include "platform/sgp4/sgp4.h"

using namespace skyvane::sgp4test;

namespace {

// Replays the published verification run through the propagator and checks both the states it
// lists and the points where it breaks off. The fixture reads three files before each test:
// element sets, published runs and expected failures. Sets and runs are paired by index, while a
// failure is found by catalogue number and start time. MatchesPublished propagates a record to one
// listed time and compares the vectors. The last two tests check the failure table against the
// published run and the independence of results from call order.
constexpr double kPositionToleranceKm = 2e-7;
// These limits are 0.2 mm and 2 micrometres per second, the latter two units in the ninth decimal.
constexpr double kVelocityToleranceKmPerSec = 2e-9;

std::string VerificationFile(const char* name)
{
    return std::string(SKYVANE_SGP4_VERIFICATION_DIR) + "/" + name;
}

// The start time is part of the key because the same catalogue number with another start is a
// different run. The result points into the caller's vector and is valid only while that vector is
// unchanged; null means that the run is expected to reach its stop time.
const ExpectedFailure* FindFailure(const std::vector<ExpectedFailure>& failures, const VerificationCase& c)
{
    for (const ExpectedFailure& f : failures) {
        if (f.catalogue == c.catalogue && std::fabs(f.startMin - c.startMin) < 1e-9)
            return &f;
    }
    return nullptr;
}

class PublishedRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string tle = VerificationFile("SGP4-VER.TLE");
        const std::string out = VerificationFile("tcppver.out");
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so the tests do
        // not go on with empty lists.
        ASSERT_TRUE(std::filesystem::exists(tle)) << "missing " << tle << " (install python3-sgp4)";
        ASSERT_TRUE(std::filesystem::exists(out)) << "missing " << out << " (install python3-sgp4)";
        cases = ReadCases(tle);
        runs = ReadPublished(out);
        failures = ReadExpectedFailures(std::string(SKYVANE_TEST_DATA_DIR) + "/sgp4/verification_failures.txt");
        // The counts catch a reader that drops entries. Without them the loops in the tests would
        // pass on short or empty lists, and pairing by index would break.
        ASSERT_EQ(cases.size(), 33u) << "verification element sets read";
        ASSERT_EQ(runs.size(), cases.size()) << "published runs read";
        ASSERT_EQ(failures.size(), 7u) << "expected failures read";
    }

    // cases[i] and runs[i] belong together, so neither list may be sorted or filtered on its own.
    std::vector<VerificationCase> cases;
    std::vector<PublishedRun> runs;
    std::vector<ExpectedFailure> failures;
};

// Largest differences seen, printed at the end of the run for the record.
double gLargestPositionDiffKm = 0.0;
double gLargestVelocityDiffKmPerSec = 0.0;

// Compares one published line; returns false (with a message) on a difference.
::testing::AssertionResult MatchesPublished(SkyvaneSgp4State& state, const PublishedLine& want)
{
    double r[3], v[3];
    if (!SkyvaneSgp4Propagate(&state, want.tsinceMin, r, v))
        return ::testing::AssertionFailure() << "propagation failed with code " << SkyvaneSgp4LastError(&state);
    for (int i = 0; i < 3; ++i) {
        const double dr = r[i] - want.positionKm[i];
        const double dv = v[i] - want.velocityKmPerSec[i];
        // The maxima are updated before the check, so a difference that fails is counted too. A
        // NaN is not: std::max keeps its first argument when the comparison is false.
        gLargestPositionDiffKm = std::max(gLargestPositionDiffKm, std::fabs(dr));
        gLargestVelocityDiffKmPerSec = std::max(gLargestVelocityDiffKmPerSec, std::fabs(dv));
        // Written as "not within tolerance" so that a NaN fails. With dr > tolerance a NaN would
        // compare false and pass.
        if (!(std::fabs(dr) <= kPositionToleranceKm) || !(std::fabs(dv) <= kVelocityToleranceKmPerSec)) {
            char text[400];
            std::snprintf(text, sizeof text,
                "component %d: position want %.8f got %.8f diff %.3e km (tol %.0e); "
                "velocity want %.9f got %.9f diff %.3e km/s (tol %.0e)",
                i, want.positionKm[i], r[i], dr, kPositionToleranceKm, want.velocityKmPerSec[i], v[i], dv,
                kVelocityToleranceKmPerSec);
            return ::testing::AssertionFailure() << text;
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST_F(PublishedRunTest, ImprovedModeReproducesEveryListedState)
{
    size_t compared = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        const VerificationCase& c = cases[i];
        SCOPED_TRACE("element set " + c.catalogue + " run from " + std::to_string(c.startMin) + " min");
        // This has to stop the test: once the lists are out of step, all later comparisons would
        // be against the wrong satellite.
        ASSERT_EQ(runs[i].catalogue, c.catalogue) << "published runs out of step with the element sets";
        const ExpectedFailure* failure = FindFailure(failures, c);
        SkyvaneSgp4State state;
        const bool ready = InitialiseCase(c, 'i', state);
        // A failure at minute 0 already shows in initialisation, so there are no states to
        // compare. Sets that fail later go on below, and their lines up to the failure must still
        // match.
        if (failure != nullptr && failure->failingMin == 0.0) {
            EXPECT_FALSE(ready) << "the report fails this set at its epoch";
            EXPECT_EQ(SkyvaneSgp4LastError(&state), failure->code);
            continue;
        }
        ASSERT_TRUE(ready) << "initialisation failed with code " << SkyvaneSgp4LastError(&state);
        for (const PublishedLine& line : runs[i].lines) {
            SCOPED_TRACE("at " + std::to_string(line.tsinceMin) + " min");
            // One record serves all lines of a run in their listed order. EXPECT lets the loop
            // continue, so the count below stays complete even when a line differs.
            EXPECT_TRUE(MatchesPublished(state, line));
            ++compared;
        }
    }
    // 700 lines less the 33 run headers and the stale line of 33334.
    EXPECT_EQ(compared, 666u);
    std::printf("largest differences: position %.3e km, velocity %.3e km/s\n", gLargestPositionDiffKm,
        gLargestVelocityDiffKmPerSec);
}

TEST_F(PublishedRunTest, FailsWithTheReportsCodeWhereThePublishedRunStops)
{
    for (const ExpectedFailure& f : failures) {
        SCOPED_TRACE("element set " + f.catalogue + " at " + std::to_string(f.failingMin) + " min");
        const VerificationCase* c = nullptr;
        const PublishedRun* run = nullptr;
        // This uses the same key as FindFailure but searches by index, because the matching
        // published run is needed as well.
        for (size_t i = 0; i < cases.size(); ++i) {
            if (cases[i].catalogue == f.catalogue && std::fabs(cases[i].startMin - f.startMin) < 1e-9) {
                c = &cases[i];
                run = &runs[i];
            }
        }
        ASSERT_NE(c, nullptr) << "no such element set in the verification file";
        SkyvaneSgp4State state;
        if (f.failingMin == 0.0) {
            EXPECT_FALSE(InitialiseCase(*c, 'i', state));
            EXPECT_EQ(SkyvaneSgp4LastError(&state), f.code);
            continue;
        }
        ASSERT_TRUE(InitialiseCase(*c, 'i', state));
        // The failing time is the step after the last published one.
        const double lastListed = run->lines.back().tsinceMin;
        // The last step of a run is cut off at the stop time: with 1380 listed last, a step of 120
        // and a stop of 1440, the next time is 1440 and not 1500.
        const double next = std::min(lastListed + c->stepMin, c->stopMin);
        EXPECT_NEAR(next, f.failingMin, 1e-6) << "minutes: the failure table is out of step with the published run";
        double r[3], v[3];
        // The record is asked for the failing time directly, without walking through the earlier
        // steps.
        EXPECT_FALSE(SkyvaneSgp4Propagate(&state, f.failingMin, r, v));
        EXPECT_EQ(SkyvaneSgp4LastError(&state), f.code);
        // Afterwards the set still propagates where it did before.
        EXPECT_TRUE(MatchesPublished(state, run->lines.back()));
    }
}

TEST_F(PublishedRunTest, SetsWithoutExpectedFailureRunToTheirStopTime)
{
    for (size_t i = 0; i < cases.size(); ++i) {
        const VerificationCase& c = cases[i];
        // Nothing is propagated in this test. It confirms from the data files that every run which
        // ends early has an entry in the failure table.
        if (FindFailure(failures, c) != nullptr)
            continue;
        SCOPED_TRACE("element set " + c.catalogue);
        // Calling back() on an empty vector is undefined, so this check must come first and must
        // be fatal.
        ASSERT_FALSE(runs[i].lines.empty());
        EXPECT_NEAR(runs[i].lines.back().tsinceMin, c.stopMin, 1e-6)
            << "minutes: a run the failure table does not list ends early";
    }
}

TEST_F(PublishedRunTest, ResultsDoNotDependOnTheOrderOfCalls)
{
    // The resonance integrator resumes from its last position; resuming,
    // restarting and going backwards must give the same vectors bit for bit.
    for (const char* catalogue : {"8195", "9880", "21897", "24208", "26975", "28626"}) {
        SCOPED_TRACE(std::string("element set ") + catalogue);
        const VerificationCase* c = nullptr;
        for (const VerificationCase& each : cases) {
            // Catalogue numbers are compared as text, so the list above has to spell them as the
            // reader does, with no leading zero in 8195.
            if (each.catalogue == catalogue)
                c = &each;
        }
        ASSERT_NE(c, nullptr);
        // This test uses mode 'a', unlike the comparisons with the published run.
        SkyvaneSgp4State forward, fresh;
        ASSERT_TRUE(InitialiseCase(*c, 'a', forward));
        // The sequence moves outwards, turns back towards the epoch at 720, crosses it to -3000
        // and returns to 2880, a time already visited.
        for (double t : {1440.0, 2880.0, 5000.0, 720.0, -3000.0, 2880.0}) {
            double r1[3], v1[3], r2[3], v2[3];
            ASSERT_TRUE(SkyvaneSgp4Propagate(&forward, t, r1, v1));
            // Initialising again discards what the record kept from the previous time, so each
            // reference result starts from the epoch.
            ASSERT_TRUE(InitialiseCase(*c, 'a', fresh));
            ASSERT_TRUE(SkyvaneSgp4Propagate(&fresh, t, r2, v2));
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(r1[k], r2[k]) << "at " << t << " min, component " << k;
                EXPECT_EQ(v1[k], v2[k]) << "at " << t << " min, component " << k;
            }
        }
    }
}
