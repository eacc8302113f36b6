// The all-against-all screen finds exactly what the per-pair search finds
// (itself checked against a one-second scan in test_near_collision.cpp), on a
// crowded synthetic shell where many pairs meet, with one and several threads
// and with blocks that cut the window.
#include "model/search/NearCollision.h"
#include "model/objects/Satellite.h"
#include "model/core/Notifications.h"
#include "test_near_kepler.h"
#include "test_sgp4_shell.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <iomanip>
#include <random>
#include <vector>

namespace {

constexpr double kEpoch = sgp4shell::kEpoch;

std::vector<CSharedPtr<Satellite>> Shell(size_t count)
{
    return sgp4shell::CrowdedShell(count, 42);
}

TEST(NearCollisionScreen, AgreesWithThePairSearch)
{
    const auto sats = Shell(160);
    std::vector<Satellite*> list;
    for (const auto& s : sats)
        list.push_back(s.Get());
    const double from = kEpoch, to = kEpoch + 0.5;
    // The per-pair search over every pair (no prefilter: it must not matter).
    std::vector<ScreenedApproach> pairwise;
    for (size_t i = 0; i < list.size(); ++i) {
        for (size_t j = i + 1; j < list.size(); ++j) {
            NearCollisionsInfoList found;
            FindCloseApproaches(*list[i], *list[j], from, to, found);
            for (const auto& a : found.approaches)
                pairwise.push_back({static_cast<uint32_t>(i), static_cast<uint32_t>(j), a});
        }
    }
    ASSERT_GE(pairwise.size(), 10u) << "the shell must produce approaches";
    for (unsigned threads : {1u, 4u}) {
        for (double block : {0.5, 0.07}) {
            ScreenOptions options;
            options.threads = threads;
            options.blockDays = block;
            ScreenStatistics stats;
            const auto screened = ScreenCloseApproaches(list, from, to, options, &stats);
            EXPECT_EQ(screened.size(), pairwise.size()) << threads << " threads, blocks of " << block << " days";
            for (const ScreenedApproach& p : pairwise) {
                const auto it = std::find_if(screened.begin(), screened.end(), [&](const ScreenedApproach& s) {
                    return s.first == p.first && s.second == p.second &&
                           std::fabs(s.approach.timeJulianDate - p.approach.timeJulianDate) * 86400.0 < 1.0;
                });
                ASSERT_NE(it, screened.end()) << "pair " << p.first << "/" << p.second << " at "
                                              << p.approach.timeJulianDate << " missed";
                EXPECT_LE(std::fabs(it->approach.missDistanceKm - p.approach.missDistanceKm) * 1000.0, 10.0)
                    << "m: want " << p.approach.missDistanceKm << " km got " << it->approach.missDistanceKm
                    << " times " << std::setprecision(15) << p.approach.timeJulianDate << " "
                    << it->approach.timeJulianDate << " speed " << p.approach.relativeSpeedKmPerSec << " pair "
                    << p.first << "/" << p.second;
            }
            EXPECT_EQ(stats.pairs, list.size() * (list.size() - 1) / 2);
            EXPECT_LE(stats.pairsKept, stats.pairs);
        }
    }
}

// A view screens its own satellites (put first) against the catalogue: the
// result is the all-against-all result restricted to pairs with a primary.
TEST(NearCollisionScreen, PrimariesAgainstTheRest)
{
    const auto sats = Shell(160);
    std::vector<Satellite*> list;
    for (const auto& s : sats)
        list.push_back(s.Get());
    ScreenOptions all;
    const auto everything = ScreenCloseApproaches(list, kEpoch, kEpoch + 0.5, all);
    for (size_t primaries : {1u, 3u, 40u}) {
        ScreenOptions options;
        options.primaryCount = primaries;
        options.threads = 3;
        ScreenStatistics stats;
        const auto some = ScreenCloseApproaches(list, kEpoch, kEpoch + 0.5, options, &stats);
        std::vector<ScreenedApproach> want;
        for (const auto& a : everything)
            if (a.first < primaries)
                want.push_back(a);
        ASSERT_EQ(some.size(), want.size()) << primaries << " primaries";
        for (size_t k = 0; k < want.size(); ++k) {
            EXPECT_EQ(some[k].first, want[k].first);
            EXPECT_EQ(some[k].second, want[k].second);
            EXPECT_EQ(some[k].approach.timeJulianDate, want[k].approach.timeJulianDate);
        }
        uint64_t pairs = 0;
        for (size_t i = 0; i < primaries; ++i)
            pairs += list.size() - 1 - i;
        EXPECT_EQ(stats.pairs, pairs);
    }
}

TEST(NearCollisionScreen, CancelStopsEarly)
{
    const auto sats = Shell(20);
    std::vector<Satellite*> list;
    for (const auto& s : sats)
        list.push_back(s.Get());
    ScreenOptions options;
    int polls = 0;
    options.cancel = [&] { return ++polls > 1; };
    options.blockDays = 0.01;
    ScreenStatistics stats;
    ScreenCloseApproaches(list, kEpoch, kEpoch + 1.0, options, &stats);
    EXPECT_EQ(polls, 2);
    EXPECT_LT(stats.propagations, 20u * 100u);
}

// Threads of this process, from /proc/self/task.
size_t ProcessThreadCount()
{
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

// The count once the kernel has released the threads already joined: a
// joined thread can stay listed for a moment after join returns.
size_t SettledThreadCount(size_t expected)
{
    size_t count = ProcessThreadCount();
    for (int i = 0; i < 200 && count != expected; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        count = ProcessThreadCount();
    }
    return count;
}

// Collects the error reports of the screen.
class ErrorLog : public NotificationSink {
public:
    void Post(Notification notification) override
    {
        if (notification.lParam == static_cast<int64_t>(MessageSeverity::Error)) {
            std::lock_guard lock(mutex_);
            texts_.push_back(notification.text);
        }
    }
    std::vector<std::string> Texts()
    {
        std::lock_guard lock(mutex_);
        return texts_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> texts_;
};

TEST(NearCollisionScreen, AThreadThatCannotStartStopsTheScreenWithAnErrorAndNoThreadLeft)
{
    // Fault: the threads already started were destroyed while joinable
    // (std::terminate) when a later one could not start.
    const auto sats = Shell(40);
    std::vector<Satellite*> list;
    for (const auto& s : sats)
        list.push_back(s.Get());
    const auto log = std::make_shared<ErrorLog>();
    AttachNotificationSink(log);
    // The first, a middle and the last of four starts fail; and a failure in
    // the second phase (pair comparison) of the first block.
    for (int failingStart : {1, 2, 4, 6}) {
        SCOPED_TRACE("start " + std::to_string(failingStart) + " fails");
        const size_t threadsBefore = ProcessThreadCount();
        std::atomic<int> starts{0}, running{0}, ran{0};
        ScreenOptions options;
        options.threads = 4;
        options.startThread = [&](std::function<void()> job) {
            if (++starts == failingStart)
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                        "thread refused");
            return std::thread([&running, &ran, job = std::move(job)] {
                ++running;
                job();
                ++ran;
                --running;
            });
        };
        ScreenStatistics stats;
        const auto found = ScreenCloseApproaches(list, kEpoch, kEpoch + 0.5, options, &stats);
        EXPECT_TRUE(stats.threadStartFailed);
        EXPECT_TRUE(found.empty()) << "no half answer";
        EXPECT_EQ(running.load(), 0);
        EXPECT_EQ(ran.load(), failingStart - 1) << "every thread that started was joined after its work";
        EXPECT_EQ(SettledThreadCount(threadsBefore), threadsBefore) << "no thread left running";
    }
    const std::vector<std::string> errors = log->Texts();
    AttachNotificationSink(nullptr);
    ASSERT_EQ(errors.size(), 4u);
    EXPECT_NE(errors[0].find("worker thread could not be started"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("thread refused"), std::string::npos) << errors[0];

    // Without a failure the injected starter changes nothing.
    ScreenOptions plain, injected;
    plain.threads = injected.threads = 4;
    injected.startThread = [](std::function<void()> job) { return std::thread(std::move(job)); };
    ScreenStatistics stats;
    const auto want = ScreenCloseApproaches(list, kEpoch, kEpoch + 0.5, plain);
    const auto got = ScreenCloseApproaches(list, kEpoch, kEpoch + 0.5, injected, &stats);
    EXPECT_FALSE(stats.threadStartFailed);
    EXPECT_EQ(got.size(), want.size());
}


// Satellites whose bands meet no primary's are never propagated: a view's few
// satellites against the catalogue propagate only the partners they can meet.
TEST(NearCollisionScreen, OnlySatellitesOfKeptPairsArePropagated)
{
    using kepler::KeplerSatellite;
    using kepler::Orbit;
    // A and B cross at the node 0.5 s apart (as in the pair tests).
    Orbit oa;
    oa.semiMajorAxisKm = 7000.0;
    oa.inclinationRad = 10.0 * kepler::kDeg;
    Orbit ob = oa;
    ob.inclinationRad = 50.0 * kepler::kDeg;
    ob.meanAnomalyAtEpochRad = -oa.MeanMotionRadPerSec() * 0.5;
    std::vector<CSharedPtr<KeplerSatellite>> sats{KeplerSatellite::Make(1, oa), KeplerSatellite::Make(2, ob)};
    // Neighbours in A's band and far ones (20,000 km) that meet nothing.
    for (uint32_t k = 0; k < 30; ++k) {
        Orbit o;
        o.semiMajorAxisKm = k % 3 == 0 ? 7010.0 : 20000.0 + 10.0 * k;
        o.inclinationRad = (20.0 + k) * kepler::kDeg;
        o.raanRad = 0.2 * k;
        o.meanAnomalyAtEpochRad = 0.1 * k;
        sats.push_back(KeplerSatellite::Make(100 + k, o));
    }
    std::vector<Satellite*> list;
    for (const auto& s : sats)
        list.push_back(s.Get());
    const double from = kepler::kEpoch - 0.01, to = kepler::kEpoch + 0.25;
    for (unsigned threads : {1u, 3u}) {
        for (auto& s : sats)
            s->ResetCalls();
        ScreenOptions options;
        options.primaryCount = 1;
        options.threads = threads;
        ScreenStatistics stats;
        const auto found = ScreenCloseApproaches(list, from, to, options, &stats);
        ASSERT_FALSE(found.empty());
        EXPECT_EQ(found.front().second, 1u) << "A meets B";
        size_t partners = 0;
        for (size_t i = 2; i < sats.size(); ++i) {
            const bool near = sats[i]->GetOrbit().semiMajorAxisKm < 8000.0;
            partners += near ? 1 : 0;
            if (!near)
                EXPECT_EQ(sats[i]->Calls(), 0u) << "satellite " << i << " meets no primary";
            else
                EXPECT_GT(sats[i]->Calls(), 0u) << "satellite " << i;
        }
        EXPECT_EQ(stats.pairsKept, 1 + partners);
        // The primary on every grid time, its partners at most as often.
        const uint64_t samples = static_cast<uint64_t>(std::ceil((to - from) * 86400.0 / 60.0)) + 1;
        EXPECT_GT(stats.propagations, samples) << "A, B and the near ones only";
        EXPECT_LE(stats.propagations, samples * (2 + partners)) << "A, B and the near ones only";
    }
}

} // namespace
