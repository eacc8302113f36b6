#include "model/bodies/Sun.h"

#include "model/bodies/BodyFrames.h"
#include "model/bodies/SPICEBodyKernels.h"
#include "model/bodies/SpiceLock.h"
#include "platform/spice/spice.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kSecondsPerDay = 86400.0;
constexpr double kHalfDaySeconds = 43200.0;
// Each noon iteration cuts the distance to noon by a factor of thousands;
// more than a few means the local solar time is not behaving and the last
// time is kept.
constexpr int kMaxNoonIterations = 50;
constexpr double kNoonToleranceSeconds = 1e-4;
// The rise search halves its step at each change of direction; from 3600 s to
// 0.1 s takes 16 halvings and a few hundred moves at most.
constexpr int kMaxRiseMoves = 10000;
constexpr double kSetStepSeconds = 0.1;
// Twelve hours of 0.1 s steps from the rise's mirror image.
constexpr long kMaxSetSteps = 432000;

} // namespace

SPICEBodySun::SPICEBodySun() = default;

SPICEBodySun::SPICEBodySun(const SPICEBodyRow& row) : SPICEBody(row) {}

SPICEBodySun* SPICEBodySun::Create()
{
    return new SPICEBodySun(*FindSPICEBodyRow(10));
}

bool SPICEBodySun::GetAngularRadius(double et, const GeodeticPosition& site, double& angleRad)
{
    SpiceLockGuard lock;
    double v[3];
    if (!GetSunVectorFromSite(et, site, v))
        return false;
    const double distance = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (!(distance > kSunRadiusKm))
        return false;
    angleRad = std::asin(kSunRadiusKm / distance);
    return true;
}

bool SPICEBodySun::GetLocalSolarTime(double et, double longitude, double& seconds)
{
    SpiceLockGuard lock;
    double sun[3], lightTime = 0.0, m[3][3];
    spkpos_c("SUN", et, "J2000", "LT+S", "EARTH", sun, &lightTime);
    if (failed_c() || !J2000ToEarthFixedAtEt(et, m))
        return false;
    const double x = m[0][0] * sun[0] + m[0][1] * sun[1] + m[0][2] * sun[2];
    const double y = m[1][0] * sun[0] + m[1][1] * sun[1] + m[1][2] * sun[2];
    // Noon where the site's longitude equals the Sun's.
    double angle = std::fmod(longitude - std::atan2(y, x) + kPi, 2.0 * kPi);
    if (!std::isfinite(angle))
        return false;
    if (angle < 0)
        angle += 2.0 * kPi;
    seconds = std::clamp(angle / (2.0 * kPi) * kSecondsPerDay, 0.0, kSecondsPerDay);
    if (seconds >= kSecondsPerDay)
        seconds = 0.0;
    return true;
}

bool SPICEBodySun::ComputeRiseTransitSet(double julianDate, const GeodeticPosition& site, bool refraction,
                                         SunRiseTransitSet& result)
{
    SunLookAngleSeries series(*this, site, refraction);
    return ComputeRiseTransitSet(julianDate, series, result);
}

bool SPICEBodySun::ComputeRiseTransitSet(double julianDate, const GeodeticPosition& site, bool refraction,
                                         double& riseJulianDate, double& setJulianDate, double& transitJulianDate,
                                         double& transitElevationDeg, bool& neverRises, bool& neverSets)
{
    SunLookAngleSeries series(*this, site, refraction);
    SunRiseTransitSet result;
    const bool found = ComputeRiseTransitSet(julianDate, series, result);
    riseJulianDate = result.riseJulianDate;
    setJulianDate = result.setJulianDate;
    transitJulianDate = result.transitJulianDate;
    transitElevationDeg = result.transitElevationDeg;
    neverRises = result.neverRises;
    neverSets = result.neverSets;
    return found;
}

bool SPICEBodySun::ComputeRiseTransitSet(double julianDate, SunLookAngleSeries& series, SunRiseTransitSet& result)
{
    SpiceLockGuard lock;
    result = SunRiseTransitSet{};
    double& riseJulianDate = result.riseJulianDate;
    double& setJulianDate = result.setJulianDate;
    double& transitJulianDate = result.transitJulianDate;
    double& transitElevationDeg = result.transitElevationDeg;
    bool& neverRises = result.neverRises;
    bool& neverSets = result.neverSets;
    const GeodeticPosition& site = series.GetSite();
    // Failures here are cleared without a log line; the look angles and the
    // Sun vector have logged their own once.
    auto fail = [this] {
        ReportSpiceError(0, &riseTransitSetReported_);
        return false;
    };
    if (!std::isfinite(site.GetLongitude()) || !std::isfinite(site.GetLatitude()))
        return false;
    double et = 0.0;
    if (!SpiceJulianDateToEt(julianDate, et))
        return fail();

    // Local solar noon of the local solar day that holds the time: local
    // solar time runs at about one second a second, so each step lands close
    // to noon and a few more bring it within a millisecond.
    double noon = et;
    for (int i = 0; i < kMaxNoonIterations; ++i) {
        double s = 0.0;
        if (!GetLocalSolarTime(noon, site.GetLongitude(), s))
            return fail();
        const double change = kHalfDaySeconds - s;
        noon += change;
        if (std::fabs(change) < kNoonToleranceSeconds)
            break;
    }
    if (!SpiceEtToJulianDate(noon, transitJulianDate))
        return fail();

    double radius = 0.0;
    if (!GetAngularRadius(noon, site, radius))
        return fail();
    const double threshold = -radius * dpr_c();
    double elevation = 0.0, azimuth = 0.0;
    auto elevationAt = [&](double t, double& e) { return series.AtEt(t, e, azimuth); };

    if (!elevationAt(noon, elevation))
        return fail();
    transitElevationDeg = elevation;
    if (elevation <= threshold) {
        neverRises = true;
        return false;
    }
    if (!elevationAt(noon + kHalfDaySeconds, elevation))
        return fail();
    if (!(elevation < threshold)) {
        neverSets = true;
        return false;
    }

    // Rise: move later while below, earlier while up, halving the step at
    // each change of direction (the first move counts as following an earlier one).
    double rise = noon - 21600.0;
    double step = 3600.0;
    bool movedEarlier = true;
    for (int moves = 0; step >= 0.1; ++moves) {
        if (moves >= kMaxRiseMoves || !elevationAt(rise, elevation))
            return fail();
        if (elevation < threshold) {
            if (movedEarlier)
                step *= 0.5;
            rise += step;
            movedEarlier = false;
        } else {
            if (!movedEarlier)
                step *= 0.5;
            rise -= step;
            movedEarlier = true;
        }
    }

    // Set: from the rise's mirror image about noon in 0.1 s steps to the
    // crossing; the first step is always made.
    const double mirror = 2.0 * noon - rise;
    if (!elevationAt(mirror, elevation))
        return fail();
    const bool startBelow = elevation < threshold;
    const double direction = startBelow ? -1.0 : 1.0;
    double set = mirror;
    for (long n = 1;; ++n) {
        if (n > kMaxSetSteps)
            return fail();
        set = mirror + direction * kSetStepSeconds * static_cast<double>(n);
        if (!elevationAt(set, elevation))
            return fail();
        if ((elevation < threshold) != startBelow)
            break;
    }

    if (failed_c() || !SpiceEtToJulianDate(noon, transitJulianDate) || !SpiceEtToJulianDate(rise, riseJulianDate) ||
        !SpiceEtToJulianDate(set, setJulianDate))
        return fail();
    return true;
}
