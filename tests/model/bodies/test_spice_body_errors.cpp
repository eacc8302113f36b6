// Missing and damaged kernels: one 61678 line when the kernels are loaded,
// then at most one more per body and computation, false results and never a
// crash; a good load afterwards works again.
#include "model/core/Notifications.h"
#include "TestPaths.h"
#include "model/core/Paths.h"
#include "model/bodies/SPICEBodyCatalog.h"
#include "model/bodies/SPICEBodyKernels.h"
#include "model/bodies/Sun.h"
#include "model/search/PassSearch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One captured notification: its text, and the lParam posted with it, which these tests read as
// the severity and expect to be 3.
struct LogLine {
    std::string text;
    int64_t severity;
};

// Collects the log notifications in the order they arrive and drops other kinds, so a line count
// in these tests is a count of log messages alone. The mutex allows posting from one thread while
// another reads.
class LogCapture : public NotificationSink {
public:
    void Post(Notification n) override
    {
        if (n.message != UWM_LOG_MESSAGE)
            return;
        std::lock_guard lock(mutex_);
        lines_.push_back({n.text, n.lParam});
    }
    // Returns a copy made under the lock, so a caller can loop over it while further lines are
    // posted.
    std::vector<LogLine> Lines() const
    {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    // Takes the lock through Lines(), so it must not be called with mutex_ held: std::mutex is not
    // recursive.
    size_t Count() const { return Lines().size(); }

private:
    mutable std::mutex mutex_;
    std::vector<LogLine> lines_;
};

const fs::path kBuiltKernels = fs::path(SKYVANE_BINARY_DIR) / "bin" / "SPICE";

// Gives each test a new temporary program folder with an empty SPICE subfolder. The test puts
// kernels there, good, damaged or none, before it calls LoadSpiceKernels, and log_ then holds just
// the lines posted since SetUp.
class KernelFailures : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The SPICE layer to itself: kernels an earlier test of this process
        // left loaded would answer for the missing or damaged ones here.
        UnloadSpiceKernels();
        // mkdtemp writes the unique name over the X's in place, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/skyvane-spice-errors-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        fs::create_directories(folder_ / "SPICE");
        SetProgramFolder(folder_.string());
        log_ = std::make_shared<LogCapture>();
        AttachNotificationSink(log_);
    }
    void TearDown() override
    {
        // Program folder, sink and kernels are process-wide, so all three are put back before the
        // next test. The error_code overload below keeps a failed removal from throwing out of the
        // teardown.
        UnloadSpiceKernels();
        AttachNotificationSink(nullptr);
        SetProgramFolder("");
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }

    // Throws if the built kernel does not exist, which fails the test at the copy instead of
    // looking like the missing-file case under test.
    void CopyKernel(const char* name)
    {
        fs::copy_file(kBuiltKernels / name, folder_ / "SPICE" / name, fs::copy_options::overwrite_existing);
    }
    void WriteKernel(const char* name, const std::string& bytes)
    {
        // Binary mode writes the bytes unchanged, and the stream is closed on return, so the file
        // is complete before a load reads it.
        std::ofstream out(folder_ / "SPICE" / name, std::ios::binary);
        out << bytes;
    }

    // Every computation of a body, twice over; all must fail. Returns the
    // number of log lines the first round added.
    size_t ExerciseBody(SPICEBody* body)
    {
        // The returned difference spans both rounds. It equals the first round's lines because the
        // second round is expected to add none.
        const size_t before = log_->Count();
        const double jd = 2461000.5;
        const GeodeticPosition site(0.2, 0.8, 100.0);
        for (int round = 0; round < 2; ++round) {
            const size_t start = log_->Count();
            double x = 0, y = 0, z = 0, v[3] = {0, 0, 0}, e = 0, a = 0, range = 0;
            GeodeticPosition position;
            RangeInformation rangeInfo;
            EXPECT_FALSE(body->GetInertialPosition(jd, x, y, z));
            EXPECT_FALSE(body->GetPositionVelocity(jd, v, nullptr));
            EXPECT_FALSE(body->GetGeodeticPosition(jd, position));
            EXPECT_FALSE(body->GetLookAngles(jd, site, e, a, true));
            EXPECT_FALSE(body->GetRange(jd, site, range));
            EXPECT_FALSE(body->GetRangeRate(jd, site, rangeInfo));
            EXPECT_FALSE(rangeInfo.valid);
            EXPECT_FALSE(body->GetEarthFixedPosition(jd, x, y));
            EXPECT_FALSE(body->GetLookAnglesFromSite(jd, site, false, e, a));
            EXPECT_FALSE(body->ComputeLookAnglesAtEt(8.4e8, site, false, e, a));
            EXPECT_FALSE(body->GetSunVectorFromSite(8.4e8, site, v));
            PassInformation pass;
            // The search works on the body it is given, so a body without positions has to end it
            // with false.
            EXPECT_FALSE(PassSearch(*body).FindNextPass(site, jd, pass, false, true));
            // The cast gives null for the other bodies, so these computations run for the Sun
            // alone.
            if (auto* sun = dynamic_cast<SPICEBodySun*>(body)) {
                SunRiseTransitSet r;
                EXPECT_FALSE(sun->GetAngularRadius(8.4e8, site, e));
                EXPECT_FALSE(sun->ComputeRiseTransitSet(jd, site, false, r));
                EXPECT_FALSE(sun->ComputeRiseTransitSet(jd, site, true, r));
            }
            // Round 0 may report each kind of failure for the first time; from round 1 on the
            // failures must be silent while the calls still return false.
            if (round == 1) {
                EXPECT_EQ(log_->Count(), start) << body->GetName() << ": the second round logs nothing new";
            }
        }
        return log_->Count() - before;
    }

    // The catalogue's bodies each log at least one and at most five lines
    // (one per computation), and never again.
    void ExpectOncePerBodyAndComputation()
    {
        // A new catalogue brings bodies that have reported nothing yet, which the lower bound of
        // one line per body depends on.
        SPICEBodyCatalog catalog;
        catalog.LoadBodies();
        for (SPICEBody* body : catalog.GetBodies()) {
            const size_t added = ExerciseBody(body);
            EXPECT_GE(added, 1u) << body->GetName();
            EXPECT_LE(added, 5u) << body->GetName();
        }
        // The star conversion reports once per process at most.
        const size_t before = log_->Count();
        double e = 0, a = 0;
        // The date moves on by a day per call, so the later calls are not mere repeats of the
        // first conversion.
        for (int i = 0; i < 3; ++i)
            EXPECT_FALSE(EquatorialToHorizontal(1.0, 0.5, 0.1, 0.7, 2461000.5 + i, false, e, a));
        EXPECT_LE(log_->Count() - before, 1u);
        for (const LogLine& line : log_->Lines()) {
            // rfind with start position 0 can match only at the beginning, so this is a prefix
            // test. It covers the lines logged since SetUp, the one from the failed load included.
            EXPECT_EQ(line.text.rfind("SPICE Error: ", 0), 0u) << line.text;
            EXPECT_EQ(line.severity, 3) << line.text;
        }
    }

    fs::path folder_;
    std::shared_ptr<LogCapture> log_;
};

// The two text kernels are good, so the ephemeris is the one thing the load can complain about,
// and the line has to name it.
TEST_F(KernelFailures, MissingEphemeris)
{
    CopyKernel("naif0012.tls.pc");
    CopyKernel("pck00010.tpc");
    EXPECT_FALSE(LoadSpiceKernels());
    const std::vector<LogLine> lines = log_->Lines();
    ASSERT_EQ(lines.size(), 1u) << "one line at start";
    EXPECT_EQ(lines[0].severity, 3);
    EXPECT_NE(lines[0].text.find("SPICE Error: "), std::string::npos) << lines[0].text;
    EXPECT_NE(lines[0].text.find("skyvane.bsp"), std::string::npos) << "names the file: " << lines[0].text;
    ExpectOncePerBodyAndComputation();
}

TEST_F(KernelFailures, CorruptEphemeris)
{
    CopyKernel("naif0012.tls.pc");
    CopyKernel("pck00010.tpc");
    std::string junk(3000, '\0');
    // Repeatable junk without a random generator: byte 1 is 239 (7919 mod 256), byte 2 is 222, and
    // the pattern repeats after 256 bytes.
    for (size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>((i * 7919u) & 0xFF);
    // Puts an SPK file's opening identification over the first eight bytes, so the file looks
    // genuine at its start and the damage comes after it. The length stays 3000.
    junk.replace(0, 8, "DAF/SPK ");
    WriteKernel("skyvane.bsp", junk);
    EXPECT_FALSE(LoadSpiceKernels());
    EXPECT_EQ(log_->Count(), 1u);
    ExpectOncePerBodyAndComputation();
}

TEST_F(KernelFailures, CorruptLeapSeconds)
{
    // The header is right, but the list's parenthesis is never closed and the text stops in the
    // middle of the assignment.
    WriteKernel("naif0012.tls.pc", "KPL/LSK\n\\begindata\nDELTET/DELTA_AT = ( 10, @1972-JAN-1 \n");
    CopyKernel("skyvane.bsp");
    CopyKernel("pck00010.tpc");
    EXPECT_FALSE(LoadSpiceKernels());
    EXPECT_EQ(log_->Count(), 1u);
    ExpectOncePerBodyAndComputation();
}

TEST_F(KernelFailures, NoKernelFolder)
{
    fs::remove_all(folder_ / "SPICE");
    EXPECT_FALSE(LoadSpiceKernels());
    EXPECT_EQ(log_->Count(), 1u);
    ExpectOncePerBodyAndComputation();
}

// The text is well formed and just one radius short, so the load has to look at the values and not
// merely at whether the file can be read.
TEST_F(KernelFailures, TruncatedPlanetaryConstants)
{
    CopyKernel("naif0012.tls.pc");
    CopyKernel("skyvane.bsp");
    WriteKernel("pck00010.tpc", "KPL/PCK\n\\begindata\nBODY399_RADII = ( 6378.1366 6378.1366 )\n");
    EXPECT_FALSE(LoadSpiceKernels()) << "two radii are not an Earth shape";
    EXPECT_EQ(log_->Count(), 1u);
}

TEST_F(KernelFailures, AGoodLoadAfterAFailedOneWorks)
{
    // The SPICE folder is still empty here, so this load fails. Its line is logged before the
    // count below is taken.
    EXPECT_FALSE(LoadSpiceKernels());
    UnloadSpiceKernels();
    for (const char* k : kSpiceKernelFiles) CopyKernel(k);
    const size_t before = log_->Count();
    ASSERT_TRUE(LoadSpiceKernels());
    EXPECT_EQ(log_->Count(), before);
    CSharedPtr<SPICEBodySun> sun(SPICEBodySun::Create());
    SunRiseTransitSet r;
    EXPECT_TRUE(sun->ComputeRiseTransitSet(2461000.5, GeodeticPosition(0.0, 0.5, 0.0), false, r));
    double e = 0, a = 0;
    EXPECT_TRUE(sun->GetLookAnglesFromSite(2461000.5, GeodeticPosition(0.0, 0.5, 0.0), false, e, a));
    EXPECT_EQ(log_->Count(), before);
}

// What was computed from the kernels goes with them: after an unload, and
// after a load that failed, the star conversion of the same date and place
// fails and is told again, and the Earth has no shape.
TEST_F(KernelFailures, NothingComputedFromTheKernelsOutlivesThem)
{
    for (const char* k : kSpiceKernelFiles) CopyKernel(k);
    ASSERT_TRUE(LoadSpiceKernels());
    double e = 0, a = 0;
    // Succeeds first, so that there is a computed rotation which could wrongly answer the
    // identical call after the kernels are gone.
    ASSERT_TRUE(EquatorialToHorizontal(1.0, 0.5, 0.1, 0.7, 2461000.5, false, e, a));
    EXPECT_GT(GetSpiceEarthShape().radiiKm[0], 6000.0);
    // The first pass only unloads; the second also removes the constants file and tries a load
    // that fails. The second unload finds nothing loaded.
    for (bool reload : {false, true}) {
        SCOPED_TRACE(reload ? "a load that failed" : "unloaded");
        UnloadSpiceKernels();
        if (reload) {
            fs::remove(folder_ / "SPICE" / "pck00010.tpc");
            EXPECT_FALSE(LoadSpiceKernels());
        }
        // Counted after the failed load, whose own line must not be mistaken for the conversion's.
        const size_t before = log_->Count();
        EXPECT_FALSE(EquatorialToHorizontal(1.0, 0.5, 0.1, 0.7, 2461000.5, false, e, a));
        EXPECT_EQ(log_->Count(), before + 1) << "each kernel set's failure is told once";
        EXPECT_EQ(GetSpiceEarthShape().radiiKm[0], 0.0);
        EXPECT_EQ(GetSpiceEarthShape().flattening, 0.0);
    }
}

TEST_F(KernelFailures, DatesOutsideTheEphemerisAreReportedOnce)
{
    for (const char* k : kSpiceKernelFiles) CopyKernel(k);
    ASSERT_TRUE(LoadSpiceKernels());
    CSharedPtr<SPICEBody> moon(new SPICEBody(*FindSPICEBodyRow(301)));
    double x, y, z;
    // Three failures on two dates, the first one repeated, give one line: the report is kept per
    // computation, not per date.
    for (double jd : {2400000.5, 2500000.5, 2400000.5}) EXPECT_FALSE(moon->GetInertialPosition(jd, x, y, z));
    ASSERT_EQ(log_->Count(), 1u);
    // Julian dates that are not numbers, or too large to write, fail too.
    GeodeticPosition p;
    // The geodetic position shares its report flag with the inertial position that failed above,
    // so these calls add no line.
    EXPECT_FALSE(moon->GetGeodeticPosition(std::nan(""), p));
    EXPECT_FALSE(moon->GetGeodeticPosition(1e300, p));
    EXPECT_FALSE(moon->GetGeodeticPosition(-1e300, p));
    EXPECT_EQ(log_->Count(), 1u) << "the position flag was already set";
    // The computation works again inside the ephemeris.
    EXPECT_TRUE(moon->GetInertialPosition(2461000.5, x, y, z));
}

} // namespace
