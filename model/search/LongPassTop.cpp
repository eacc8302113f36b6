#include "model/search/LongPassTop.h"

#include "model/objects/Satellite.h"
#include "model/search/GoldenSection.h"
#include "model/search/PassSearch.h"
#include "model/search/SkySample.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

namespace {

// A pass of up to this many days has every day's whole swing looked at.
constexpr int kDenseDays = 32;
// A day's swing: samples this many to the day, each top narrowed to ten
// minutes.
constexpr int kDaySamples = 12;
constexpr double kNarrowedDays = 10.0 / 1440.0;
// A satellite's whole swing is looked at again every this many days: a
// second top of the day may rise meanwhile away from a bottom followed.
constexpr int kRescanDays = 32;
// Away from the zenith a satellite's tops are followed every this many days;
// the days between are followed next to tops within kBetweenDeg (degrees) of
// the best.
constexpr int kFollowDays = 3;
constexpr double kBetweenDeg = 0.02;
// A top followed to the next day is placed by one Newton step from where it
// was a day before; one that moved further is looked for in the whole day.
constexpr double kFollowSeconds = 3600.0;
// A step of up to kOneStepSeconds places a top as well as a second step
// would: a smooth top's estimate from d seconds off errs by the third
// derivative's d^3 / 6, under a hundred-thousandth of a degree for a daily
// swing of 90 degrees two minutes off.
constexpr double kOneStepSeconds = 120.0;
// A bottom, placed only as well as a day's samples place it, has three hours.
constexpr double kFollowBottomSeconds = 3.0 * 3600.0;
// A top followed higher than this (degrees) is placed by search: near the
// zenith it is a sharp peak.
constexpr double kSteepTopDeg = 70.0;
// Tops within this of the best estimate (degrees), at most kMostPlaced of
// them, are placed to the grid; the estimates err by thousandths at most.
constexpr double kPlacedWithinDeg = 0.003;
constexpr int kMostPlaced = 6;

struct Top {
    double time = 0.0;
    double elevation = -90.0;
    // False for a day's best sample that is no top of its own (at the end
    // of a day that climbs or falls).
    bool settled = true;
};

// The top of a smooth f bracketed by [lo, hi]: golden-section search to
// `width`, then f at the vertex of the parabola through the best point and
// its two neighbours (within a hundred-thousandth of a degree of a daily
// swing's top where the bracket alone leaves thousandths).
template <class F>
Top SmoothMaximum(F&& f, double lo, double hi, double width)
{
    const GoldenSectionBracket b = GoldenSectionNarrow(f, lo, hi, width);
    // The best inner point with its neighbours (an end not sampled yet is).
    double x0 = b.lo, y0 = b.loValue, x1 = b.left, y1 = b.leftValue, x2 = b.right, y2 = b.rightValue;
    if (b.rightValue > b.leftValue) {
        x0 = b.left, y0 = b.leftValue, x1 = b.right, y1 = b.rightValue, x2 = b.hi, y2 = b.hiValue;
    }
    if (std::isnan(y0))
        y0 = f(x0);
    if (std::isnan(y2))
        y2 = f(x2);
    Top best{x1, y1};
    const auto consider = [&best](double x, double y) {
        if (y > best.elevation)
            best = {x, y};
    };
    consider(x0, y0);
    consider(x2, y2);
    const double denominator = (x1 - x0) * (y1 - y2) - (x1 - x2) * (y1 - y0);
    if (denominator != 0.0) {
        const double vertex =
            x1 - ((x1 - x0) * (x1 - x0) * (y1 - y2) - (x1 - x2) * (x1 - x2) * (y1 - y0)) / (2.0 * denominator);
        if (vertex > x0 && vertex < x2)
            consider(vertex, f(vertex));
    }
    return best;
}

} // namespace

void LongPassTop::Find(const GeodeticPosition& observer, double aos, double los, double& time, double& elevation,
                       bool refraction)
{
    const ObserverFrame frame(observer);
    const double lastStart = std::max(aos, los - kSiderealDayDays);
    const auto sample = [&](double t) {
        double e = 0.0, azimuth = 0.0;
        if (!object_.GetLookAnglesFrom(t, frame, e, azimuth, refraction))
            return -90.0;
        return e;
    };
    // The last three samples of a day looked at are the first three of the
    // next day's, when that is looked at too (days side by side, the same
    // step): kept, not propagated again.
    double keptValues[kDaySamples + 3];
    double keptStart = std::numeric_limits<double>::quiet_NaN(), keptStep = keptStart;
    // The tops of the day from start: first its best sample (which stands
    // for a day that only climbs or falls), then every local maximum of its
    // samples (one more each side, so that a top near either end is one
    // between samples), narrowed; the pass's ends are tops of a stretch
    // that climbs to them. bottoms, when given, gets the samples of the
    // local minima.
    const auto dayTops = [&](double start, std::vector<double>* bottoms) {
        const double end = std::min(los, start + kSiderealDayDays);
        const double step = (end - start) / kDaySamples;
        double values[kDaySamples + 3];
        // Side by side to a millisecond (sums of days apart by rounding
        // alone, a few units of a Julian date's last bit).
        constexpr double kSameTimeDays = 1e-3 * kSecondDays;
        const bool follows = std::fabs(step - keptStep) < kSameTimeDays &&
                             std::fabs(start - (keptStart + kDaySamples * keptStep)) < kSameTimeDays;
        for (int k = -1; k <= kDaySamples + 1; ++k) {
            const double t = start + k * step;
            if (follows && k <= 1)
                values[k + 1] = keptValues[k + 1 + kDaySamples];
            else
                values[k + 1] = t < aos || t > los ? -90.0 : sample(t);
        }
        std::copy(values, values + kDaySamples + 3, keptValues);
        keptStart = start;
        keptStep = step;
        // The day's best sample stands for a day that only climbs or falls.
        std::vector<Top> tops;
        int best = 0;
        for (int k = 1; k <= kDaySamples; ++k)
            if (values[k + 1] > values[best + 1])
                best = k;
        tops.push_back({start + best * step, values[best + 1], false});
        for (int k = 0; k <= kDaySamples; ++k) {
            const double value = values[k + 1];
            const double t = start + k * step;
            if (bottoms && value < values[k] && !(value > values[k + 2]) && t > aos && t < los)
                bottoms->push_back(t);
            if (!(value > values[k]) || value < values[k + 2])
                continue;
            if (t == aos || t == los) {
                tops.push_back({t, value});
                continue;
            }
            Top top = SmoothMaximum(sample, std::max(aos, t - step), std::min(los, t + step), kNarrowedDays);
            if (value > top.elevation)
                top = {t, value};
            tops.push_back(top);
        }
        return tops;
    };
    const auto dayStart = [&](int k) { return std::min(aos + k * kSiderealDayDays, lastStart); };
    const int days = static_cast<int>(std::ceil((lastStart - aos) / kSiderealDayDays)) + 1;

    std::vector<Top> candidates;
    if (satellite_) {
        // Each top of a day followed to a later day: the sample whole
        // sidereal days after it, Newton steps to where its elevation stops
        // climbing. Each bottom too, where a new top would rise: one that
        // stops bending up is a day looked at whole. Away from the zenith
        // every kFollowDays-th day: the best of the days between lies next
        // to the best followed, whose neighbours are followed at the end.
        //
        // One Newton step from t: where the elevation stops climbing (or
        // falling) and its value there, e - e'^2 / (2 e''). False when the
        // elevation does not bend the right way or the step is too long.
        const auto newton = [&](double t, bool top, double limitSeconds, Top& to, double& shift) {
            SkySample s;
            if (t <= aos || t >= los || !SampleSky(*satellite_, t, frame, refraction, s) || !s.motionKnown ||
                !(top ? s.elevationBend < 0.0 : s.elevationBend > 0.0))
                return false;
            shift = -s.elevationRate / s.elevationBend;
            to.time = t + shift / 86400.0;
            to.elevation =
                (s.geometric - s.elevationRate * s.elevationRate / (2.0 * s.elevationBend)) * kRadiansToDegrees;
            return std::fabs(shift) < limitSeconds && to.time > aos && to.time < los;
        };
        // A top followed is stepped to twice when the first step is longer
        // than kOneStepSeconds (the second step, from minutes off, places it
        // within a hundred-thousandth of a degree: a first step from an hour
        // off may miss by degrees either way); a bottom once, only its place
        // matters.
        const auto follow = [&](double from, int daysOn, bool top, Top& to) {
            const double predicted = from + daysOn * kSiderealDayDays;
            double shift = 0.0;
            if (!newton(predicted, top, top ? kFollowSeconds : kFollowBottomSeconds, to, shift))
                return false;
            if (top && std::fabs(shift) > kOneStepSeconds && !newton(to.time, true, kFollowSeconds, to, shift))
                return false;
            if (top && to.elevation > kSteepTopDeg) {
                // Near the zenith the elevation's top is a sharp peak a
                // parabola does not fit: placed by search.
                to = SmoothMaximum(sample, std::max(aos, predicted - kFollowSeconds / 86400.0),
                                   std::min(los, predicted + kFollowSeconds / 86400.0), kNarrowedDays);
                search_.FindCulmination(observer, std::max(aos, to.time - 2.0 * kNarrowedDays),
                                        std::min(los, to.time + 2.0 * kNarrowedDays), to.time, to.elevation,
                                        refraction);
            } else if (top && refraction) {
                to.elevation += AtmosphericRefraction(to.elevation);
            }
            return true;
        };
        std::vector<double> tops, bottoms;
        double highest = -90.0;
        int lastWhole = 0;
        for (int k = 0, step = 0; k < days; k += step) {
            // Near the zenith a day's swing changes from one day to the next
            // (a second top rises as the satellite's daily figure passes
            // overhead): every day there is looked at whole.
            bool whole = k == 0 || k - lastWhole >= kRescanDays || tops.empty() || highest > kSteepTopDeg;
            highest = -90.0;
            std::vector<double> nextTops, nextBottoms;
            for (size_t j = 0; j < bottoms.size() && !whole; ++j) {
                Top to;
                if (bottoms[j] + step * kSiderealDayDays >= los)
                    continue;
                whole = !follow(bottoms[j], step, false, to);
                nextBottoms.push_back(to.time);
            }
            for (size_t j = 0; j < tops.size() && !whole; ++j) {
                Top to;
                if (tops[j] + step * kSiderealDayDays >= los)
                    continue;
                whole = !follow(tops[j], step, true, to);
                if (whole)
                    break;
                candidates.push_back(to);
                nextTops.push_back(to.time);
                highest = std::max(highest, to.elevation);
            }
            if (whole) {
                // Followed on: the tops and bottoms of a day's length (the
                // samples reach a step beyond the day either side), not the
                // pass's ends.
                nextTops.clear();
                nextBottoms.clear();
                lastWhole = k;
                const double start = dayStart(k);
                const double sampleStep = (std::min(los, start + kSiderealDayDays) - start) / kDaySamples;
                const auto inDay = [&](double t) {
                    return t >= start - sampleStep && t < start - sampleStep + kSiderealDayDays && t != aos &&
                           t != los;
                };
                std::vector<double> dayBottoms;
                const std::vector<Top> dayTopsFound = dayTops(start, &dayBottoms);
                for (size_t j = 0; j < dayTopsFound.size(); ++j) {
                    const Top& top = dayTopsFound[j];
                    candidates.push_back(top);
                    highest = std::max(highest, top.elevation);
                    if (j > 0 && inDay(top.time)) // the first is the day's best sample
                        nextTops.push_back(top.time);
                }
                for (const double t : dayBottoms)
                    if (inDay(t))
                        nextBottoms.push_back(t);
            }
            tops.swap(nextTops);
            bottoms.swap(nextBottoms);
            // A day without a top to follow (the elevation climbs or falls all
            // day as the satellite drifts) is followed by the next day whole.
            step = tops.empty() || highest > kSteepTopDeg ? 1 : kFollowDays;
        }
        // The days between next to the best tops followed: the best day
        // lies within kFollowDays of the best followed one (the daily tops
        // of a satellite at rest wobble by hundredths of a degree over a
        // fortnight, hence the others within kBetweenDeg of it). A top
        // that moves from one day to the next further than a Newton step
        // reaches (a satellite drifting degrees a day along the belt: its
        // tops come hours earlier each day) has its day looked at whole, and
        // so has the day around a best sample that is no top (the end of a
        // day that falls from a top before it).
        double most = -90.0;
        for (const Top& top : candidates)
            most = std::max(most, top.elevation);
        // A day between two followed ones is reached from both: the hours
        // already followed to are not followed again.
        std::set<long long> hoursFollowed;
        const auto hourOf = [](double t) { return std::llround(t * 24.0); };
        const size_t followed = candidates.size();
        for (size_t i = 0; i < followed; ++i) {
            if (candidates[i].elevation < most - kBetweenDeg)
                continue;
            const double from = candidates[i].time;
            const bool settled = candidates[i].settled;
            for (int j = 1 - kFollowDays; j < kFollowDays; ++j) {
                Top to;
                const long long hour = hourOf(from + j * kSiderealDayDays);
                if (j != 0 && hoursFollowed.count(hour) != 0)
                    continue;
                if (j == 0 ? settled : follow(from, j, true, to)) {
                    if (j != 0) {
                        candidates.push_back(to);
                        hoursFollowed.insert(hour);
                        hoursFollowed.insert(hour - 1);
                        hoursFollowed.insert(hour + 1);
                    }
                    continue;
                }
                const double around = from + j * kSiderealDayDays;
                if (around <= aos || around >= los)
                    continue;
                for (const Top& top : dayTops(std::clamp(around - kSiderealDayDays / 2.0, aos, lastStart), nullptr))
                    candidates.push_back(top);
            }
        }
    } else if (days <= kDenseDays) {
        for (int k = 0; k < days; ++k)
            for (const Top& top : dayTops(dayStart(k), nullptr))
                candidates.push_back(top);
    } else {
        // Days spread over the pass; from each better than its neighbours,
        // day by day uphill to a day better than both its own.
        std::vector<double> best(static_cast<size_t>(days), std::numeric_limits<double>::quiet_NaN());
        const auto dayBest = [&](int k) {
            double& value = best[static_cast<size_t>(k)];
            if (std::isnan(value)) {
                value = -90.0;
                for (const Top& top : dayTops(dayStart(k), nullptr)) {
                    candidates.push_back(top);
                    value = std::max(value, top.elevation);
                }
            }
            return value;
        };
        int spread[kDenseDays];
        for (int j = 0; j < kDenseDays; ++j)
            spread[j] = static_cast<int>(std::lround(static_cast<double>(j) * (days - 1) / (kDenseDays - 1)));
        for (int j = 0; j < kDenseDays; ++j) {
            const double value = dayBest(spread[j]);
            if ((j > 0 && !(value > dayBest(spread[j - 1]))) || (j + 1 < kDenseDays && value < dayBest(spread[j + 1])))
                continue;
            for (int k = spread[j];;) {
                const double left = k > 0 ? dayBest(k - 1) : -90.0;
                const double right = k + 1 < days ? dayBest(k + 1) : -90.0;
                if (left > dayBest(k) && left >= right)
                    --k;
                else if (right > dayBest(k))
                    ++k;
                else
                    break;
            }
        }
    }
    // The best tops placed as any pass's top, best first, until the next is
    // below the best placed by more than an estimate may miss by.
    std::sort(candidates.begin(), candidates.end(),
              [](const Top& a, const Top& b) { return a.elevation > b.elevation; });
    double best = -90.0;
    for (size_t i = 0; i < candidates.size() && i < kMostPlaced; ++i) {
        const Top& top = candidates[i];
        if (top.elevation < best - kPlacedWithinDeg)
            break;
        Top placed{top.time, sample(top.time)};
        search_.FindCulmination(observer, std::max(aos, top.time - 2.0 * kNarrowedDays),
                                std::min(los, top.time + 2.0 * kNarrowedDays), placed.time, placed.elevation,
                                refraction);
        best = std::max(best, placed.elevation);
        if (placed.elevation > elevation) {
            time = placed.time;
            elevation = placed.elevation;
        }
    }
}
