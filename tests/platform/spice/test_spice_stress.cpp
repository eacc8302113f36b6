// Many threads calling the SPICE layer at once, as the program's view workers do.
// Results must equal the single-threaded ones exactly; runs under ThreadSanitizer.
#include "spice_test_support.hpp"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>

namespace {

struct Result {
    double et = 0, moon[3] = {}, spoint[3] = {}, rot[3][3] = {};
    char utc[40] = {};
    bool operator==(const Result& o) const
    {
        for (int i = 0; i < 3; ++i) {
            if (moon[i] != o.moon[i] || spoint[i] != o.spoint[i]) return false;
            for (int j = 0; j < 3; ++j)
                if (rot[i][j] != o.rot[i][j]) return false;
        }
        return et == o.et && std::string(utc) == o.utc;
    }
};

// One unit of the work a view does for a body at a Julian date.
Result compute(int k)
{
    Result r;
    char jd[40];
    std::snprintf(jd, sizeof jd, "JD %f", 2460000.5 + k * 0.37);
    str2et_c(jd, &r.et);
    double lt, te, sv[3];
    spkpos_c("301", r.et, "J2000", "LT+S", "EARTH", r.moon, &lt);
    subslr_c("NEAR POINT: ELLIPSOID", "EARTH", r.et, "IAU_EARTH", "LT+S", "EARTH", r.spoint, &te, sv);
    pxform_c("J2000", "IAU_EARTH", r.et, r.rot);
    et2utc_c(r.et, "J", 14, sizeof r.utc, r.utc);
    return r;
}

constexpr int kWork = 64;
constexpr int kThreads = 8;
constexpr int kRounds = 40;

class SpiceStress : public ::testing::Test {
protected:
    spicetest::Kernels kernels{spicetest::programKernels()};
    std::vector<Result> reference;
    void SetUp() override
    {
        for (int k = 0; k < kWork; ++k) reference.push_back(compute(k));
        spicetest::expectNoFailure("reference");
    }
};

// With the program's process-wide re-entrant lock around each sequence of calls, a
// thread that loads and unloads a kernel meanwhile changes nothing.
TEST_F(SpiceStress, UnderAnExternalLockResultsAreExact)
{
    std::recursive_mutex spiceLock;
    std::atomic<int> mismatches{0}, failures{0};
    std::atomic<bool> stop{false};
    const std::string extra = spicetest::kernelDir() + "pck00010.tpc";
    std::thread loader([&] {
        while (!stop.load()) {
            std::lock_guard<std::recursive_mutex> g(spiceLock);
            furnsh_c(extra.c_str());
            unload_c(extra.c_str());
        }
    });
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                const int k = (t * 7 + round * 3) % kWork;
                std::lock_guard<std::recursive_mutex> g(spiceLock);
                const Result r = compute(k);
                if (failed_c()) {
                    ++failures;
                    reset_c();
                } else if (!(r == reference[size_t(k)])) {
                    ++mismatches;
                }
            }
        });
    for (auto& w : workers) w.join();
    stop = true;
    loader.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(mismatches.load(), 0);
}

// Without the external lock each routine is still safe on its own: nothing crashes or
// races, and calls that cannot fail give the single-threaded results.
TEST_F(SpiceStress, WithoutALockEachCallIsSafe)
{
    std::atomic<int> mismatches{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                const int k = (t * 5 + round) % kWork;
                if (!(compute(k) == reference[size_t(k)])) ++mismatches;
                double v[3];
                latrec_c(1.0, 0.1 * t, 0.2, v);
                (void)failed_c();
            }
        });
    for (auto& w : workers) w.join();
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_FALSE(failed_c());
}

}  // namespace
