// Every body computation from several threads at once gives the answers it
// gives alone, and the failure reports stay one per body and computation. Runs
// under ThreadSanitizer in CI (label "threads").
#include "model/core/Notifications.h"
#include "model/bodies/SPICEBodyCatalog.h"
#include "model/bodies/Sun.h"
#include "sun_moon_oracle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

class LogCounter : public NotificationSink {
public:
    void Post(Notification n) override
    {
        if (n.message == UWM_LOG_MESSAGE)
            count_.fetch_add(1);
    }
    int Count() const { return count_.load(); }

private:
    std::atomic<int> count_{0};
};

// Everything one round of work computes, compared exactly with the answers
// of a round run alone.
struct Answers {
    std::vector<double> values;
    std::vector<bool> flags;
    bool operator==(const Answers& o) const { return values == o.values && flags == o.flags; }
};

const GeodeticPosition kSites[] = {
    GeodeticPosition(0.1, 0.9, 100.0),
    GeodeticPosition(-2.0, -0.6, 0.0),
    GeodeticPosition(2.5, 1.2, 3000.0),
};

// One round over the bodies; variant shifts the order so threads collide on
// different work (and keep replacing EquatorialToHorizontal's rotation).
Answers Round(SPICEBodyCatalog& catalog, int variant)
{
    Answers a;
    auto add = [&](bool ok, std::initializer_list<double> v) {
        a.flags.push_back(ok);
        if (ok)
            a.values.insert(a.values.end(), v);
    };
    const std::vector<SPICEBody*> bodies = catalog.GetBodies();
    const double dates[] = {2461000.25, 2461123.678901, 2455000.5};
    for (size_t k = 0; k < bodies.size(); ++k) {
        SPICEBody* body = bodies[(k + variant) % bodies.size()];
        for (double jd : dates) {
            for (const GeodeticPosition& site : kSites) {
                double e = 0, az = 0, r = 0, lon = 0, lat = 0;
                GeodeticPosition p;
                add(body->GetLookAngles(jd, site, e, az, variant % 2 == 0), {e, az});
                add(body->GetGeodeticPosition(jd, p), {p.GetLongitude(), p.GetLatitude(), p.GetAltitude()});
                add(body->GetRange(jd, site, r), {r});
                add(body->GetLookAnglesFromSite(jd, site, true, e, az), {e, az});
                add(body->GetEarthFixedPosition(jd, lon, lat), {lon, lat});
                add(EquatorialToHorizontal(1.7, -0.29, site.GetLongitude(), site.GetLatitude(), jd, false, e, az),
                    {e, az});
            }
        }
        // Outside the ephemeris: fails every time, logs once per body.
        double x, y, z;
        add(body->GetInertialPosition(2400000.5, x, y, z), {x, y, z});
        // The catalogue's references from a view's point of view.
        if (SPICEBody* same = catalog.Lookup(body->GetId())) {
            same->AddRef();
            catalog.ReleaseBody(same->GetId());
        }
    }
    SPICEBodySun* sun = catalog.GetSun();
    SunRiseTransitSet rts;
    const bool ok = sun->ComputeRiseTransitSet(2461000.25 + variant % 3, kSites[variant % 3], variant % 2 == 1, rts);
    add(ok, {rts.riseJulianDate, rts.setJulianDate, rts.transitJulianDate, rts.transitElevationDeg});
    a.flags.push_back(rts.neverRises);
    a.flags.push_back(rts.neverSets);
    return a;
}

TEST(SpiceBodiesStress, ConcurrentCallsGiveTheSingleThreadAnswers)
{
    oracle::LoadProgramKernels();
    auto log = std::make_shared<LogCounter>();
    AttachNotificationSink(log);
    SPICEBodyCatalog catalog;
    catalog.LoadBodies();

    constexpr int kThreads = 8;
    std::vector<Answers> alone;
    for (int v = 0; v < kThreads; ++v) alone.push_back(Round(catalog, v));
    // Only the dates outside the ephemeris fail, once per body.
    EXPECT_EQ(log->Count(), 9);

    std::atomic<bool> go{false};
    std::vector<Answers> together(kThreads);
    std::vector<std::thread> threads;
    for (int v = 0; v < kThreads; ++v) {
        threads.emplace_back([&, v] {
            while (!go.load()) std::this_thread::yield();
            for (int repeat = 0; repeat < 3; ++repeat) {
                together[v] = Round(catalog, v);
                if (!(together[v] == alone[v]))
                    break;
            }
        });
    }
    go.store(true);
    for (std::thread& t : threads) t.join();
    for (int v = 0; v < kThreads; ++v) EXPECT_TRUE(together[v] == alone[v]) << "thread " << v;
    EXPECT_EQ(log->Count(), 9) << "no new lines: every body had reported its failure already";
    for (SPICEBody* body : catalog.GetBodies()) EXPECT_EQ(body->GetRefCount(), 1) << body->GetName();
    AttachNotificationSink(nullptr);
}

TEST(SpiceBodiesStress, FirstFailuresFromManyThreadsLogOncePerBody)
{
    oracle::LoadProgramKernels();
    auto log = std::make_shared<LogCounter>();
    AttachNotificationSink(log);
    {
        SPICEBodyCatalog catalog;
        catalog.LoadBodies();
        std::vector<std::thread> threads;
        std::atomic<bool> go{false};
        for (int v = 0; v < 6; ++v) {
            threads.emplace_back([&] {
                while (!go.load()) std::this_thread::yield();
                for (SPICEBody* body : catalog.GetBodies()) {
                    double x, y, z, lon, lat;
                    EXPECT_FALSE(body->GetInertialPosition(2500000.5, x, y, z));
                    EXPECT_FALSE(body->GetEarthFixedPosition(2500000.5, lon, lat));
                }
            });
        }
        go.store(true);
        for (std::thread& t : threads) t.join();
    }
    // Two computations of nine bodies, each reported by one thread only.
    EXPECT_EQ(log->Count(), 18);
    AttachNotificationSink(nullptr);
}

} // namespace
