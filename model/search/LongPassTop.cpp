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

// The hour a time falls in: the days followed to are told apart by it.
long long HourOf(double t)
{
    return std::llround(t * 24.0);
}

// One pass's days and what looking at them found: the candidate tops, the
// best placed at the end (PlaceBest). A satellite's tops are followed from
// day to day (FollowTopsDayByDay, then FollowDaysNextToTheBest); another
// object's days are looked at whole, all of them (LookAtEveryDay) or spread
// over the pass and climbed from (ClimbFromSpreadDays).
class PassDays {
public:
    PassDays(PassSearch& search, TrackableObject& object, Satellite* satellite, const GeodeticPosition& observer,
             double aos, double los, bool refraction)
        : search_(search), object_(object), satellite_(satellite), frame_(observer), aos_(aos), los_(los),
          lastStart_(std::max(aos, los - kSiderealDayDays)), refraction_(refraction),
          count_(static_cast<int>(std::ceil((lastStart_ - aos) / kSiderealDayDays)) + 1)
    {
    }

    int Count() const { return count_; }
    void FollowTopsDayByDay();
    void FollowDaysNextToTheBest();
    void LookAtEveryDay();
    void ClimbFromSpreadDays();
    void PlaceBest(double& time, double& elevation);

private:
    // What a day followed to or looked at hands on to the next: the times of
    // its tops and bottoms to follow, and its highest top.
    struct FollowedDay {
        std::vector<double> tops, bottoms;
        double highest = -90.0;
    };

    double Sample(double t) const;
    // The start of the k-th day; the last day ends at the set.
    double DayStart(int k) const { return std::min(aos_ + k * kSiderealDayDays, lastStart_); }
    void SampleDay(double start, double step, double (&values)[kDaySamples + 3]);
    std::vector<Top> DayTops(double start, std::vector<double>* bottoms);
    void AddDayTops(double start);
    bool NewtonStep(double t, bool top, double limitSeconds, Top& to, double& shift) const;
    bool Follow(double from, int daysOn, bool top, Top& to);
    bool FollowOn(const FollowedDay& day, int daysOn, FollowedDay& next);
    void LookAtDayWhole(double start, FollowedDay& next);
    void FollowNextTo(Top from, int daysOn, std::set<long long>& hoursFollowed);
    double BestOfDay(int k);
    void ClimbFrom(int k);

    PassSearch& search_;
    TrackableObject& object_;
    Satellite* const satellite_;
    const ObserverFrame frame_;
    const double aos_, los_;
    const double lastStart_; // the last day's: a day before the set, or the rise
    const bool refraction_;
    const int count_;
    // The samples of the day looked at last: its last three are the first
    // three of the next day's, when that is looked at too (days side by side,
    // the same step), kept rather than propagated again.
    double keptValues_[kDaySamples + 3];
    double keptStart_ = std::numeric_limits<double>::quiet_NaN();
    double keptStep_ = std::numeric_limits<double>::quiet_NaN();
    // ClimbFromSpreadDays: each day's best top once looked at, NaN before.
    std::vector<double> bestOfDay_;
    std::vector<Top> candidates_;
};

double PassDays::Sample(double t) const
{
    double e = 0.0, azimuth = 0.0;
    if (!object_.GetLookAnglesFrom(t, frame_, e, azimuth, refraction_))
        return -90.0;
    return e;
}

// The day's samples with one more each side (so that a top near either end
// is one between samples), -90 outside the pass.
void PassDays::SampleDay(double start, double step, double (&values)[kDaySamples + 3])
{
    // Side by side to a millisecond (sums of days apart by rounding alone, a
    // few units of a Julian date's last bit).
    constexpr double kSameTimeDays = 1e-3 * kSecondDays;
    const bool follows = std::fabs(step - keptStep_) < kSameTimeDays &&
                         std::fabs(start - (keptStart_ + kDaySamples * keptStep_)) < kSameTimeDays;
    for (int k = -1; k <= kDaySamples + 1; ++k) {
        const double t = start + k * step;
        if (follows && k <= 1)
            values[k + 1] = keptValues_[k + 1 + kDaySamples];
        else
            values[k + 1] = t < aos_ || t > los_ ? -90.0 : Sample(t);
    }
    std::copy(values, values + kDaySamples + 3, keptValues_);
    keptStart_ = start;
    keptStep_ = step;
}

// The tops of the day from start: first its best sample (which stands for a
// day that only climbs or falls), then every local maximum of its samples,
// narrowed; the pass's ends are tops of a stretch that climbs to them.
// bottoms, when given, gets the samples of the local minima.
std::vector<Top> PassDays::DayTops(double start, std::vector<double>* bottoms)
{
    const double step = (std::min(los_, start + kSiderealDayDays) - start) / kDaySamples;
    double values[kDaySamples + 3];
    SampleDay(start, step, values);
    std::vector<Top> tops;
    int best = 0;
    for (int k = 1; k <= kDaySamples; ++k)
        if (values[k + 1] > values[best + 1])
            best = k;
    tops.push_back({start + best * step, values[best + 1], false});
    for (int k = 0; k <= kDaySamples; ++k) {
        const double value = values[k + 1];
        const double t = start + k * step;
        if (bottoms && value < values[k] && !(value > values[k + 2]) && t > aos_ && t < los_)
            bottoms->push_back(t);
        if (!(value > values[k]) || value < values[k + 2])
            continue;
        if (t == aos_ || t == los_) {
            tops.push_back({t, value});
            continue;
        }
        Top top = SmoothMaximum([this](double x) { return Sample(x); }, std::max(aos_, t - step),
                                std::min(los_, t + step), kNarrowedDays);
        if (value > top.elevation)
            top = {t, value};
        tops.push_back(top);
    }
    return tops;
}

void PassDays::AddDayTops(double start)
{
    for (const Top& top : DayTops(start, nullptr))
        candidates_.push_back(top);
}

// One Newton step from t: where the elevation stops climbing (or falling)
// and its value there, e - e'^2 / (2 e''). False when the elevation does not
// bend the right way or the step is too long.
bool PassDays::NewtonStep(double t, bool top, double limitSeconds, Top& to, double& shift) const
{
    SkySample s;
    if (t <= aos_ || t >= los_ || !SampleSky(*satellite_, t, frame_, refraction_, s) || !s.motionKnown ||
        !(top ? s.elevationBend < 0.0 : s.elevationBend > 0.0))
        return false;
    shift = -s.elevationRate / s.elevationBend;
    to.time = t + shift / 86400.0;
    to.elevation = (s.geometric - s.elevationRate * s.elevationRate / (2.0 * s.elevationBend)) * kRadiansToDegrees;
    return std::fabs(shift) < limitSeconds && to.time > aos_ && to.time < los_;
}

// A top or a bottom followed daysOn sidereal days on: Newton steps from the
// sample there. A top is stepped to twice when the first step is longer than
// kOneStepSeconds (the second step, from minutes off, places it within a
// hundred-thousandth of a degree: a first step from an hour off may miss by
// degrees either way); a bottom once, only its place matters.
bool PassDays::Follow(double from, int daysOn, bool top, Top& to)
{
    const double predicted = from + daysOn * kSiderealDayDays;
    double shift = 0.0;
    if (!NewtonStep(predicted, top, top ? kFollowSeconds : kFollowBottomSeconds, to, shift))
        return false;
    if (top && std::fabs(shift) > kOneStepSeconds && !NewtonStep(to.time, true, kFollowSeconds, to, shift))
        return false;
    if (top && to.elevation > kSteepTopDeg) {
        // Near the zenith the elevation's top is a sharp peak a parabola does
        // not fit: placed by search.
        to = SmoothMaximum([this](double x) { return Sample(x); },
                           std::max(aos_, predicted - kFollowSeconds / 86400.0),
                           std::min(los_, predicted + kFollowSeconds / 86400.0), kNarrowedDays);
        search_.FindCulminationFrom(frame_, std::max(aos_, to.time - 2.0 * kNarrowedDays),
                                    std::min(los_, to.time + 2.0 * kNarrowedDays), to.time, to.elevation, refraction_);
    } else if (top && refraction_) {
        to.elevation += AtmosphericRefraction(to.elevation);
    }
    return true;
}

// The bottoms and tops of day followed daysOn days on, into next; each top
// followed is a candidate. False as soon as one is not followed: a bottom
// that stops bending up (a new top may rise there) or a top that moved too
// far; that day is then looked at whole.
bool PassDays::FollowOn(const FollowedDay& day, int daysOn, FollowedDay& next)
{
    for (const double bottom : day.bottoms) {
        Top to;
        if (bottom + daysOn * kSiderealDayDays >= los_)
            continue;
        if (!Follow(bottom, daysOn, false, to))
            return false;
        next.bottoms.push_back(to.time);
    }
    for (const double top : day.tops) {
        Top to;
        if (top + daysOn * kSiderealDayDays >= los_)
            continue;
        if (!Follow(top, daysOn, true, to))
            return false;
        candidates_.push_back(to);
        next.tops.push_back(to.time);
        next.highest = std::max(next.highest, to.elevation);
    }
    return true;
}

// The day from start looked at whole, each of its tops a candidate. Followed
// on: the tops and bottoms of a day's length (the samples reach a step
// beyond the day either side), not the pass's ends; what was followed to on
// that day before is dropped, its highest top kept.
void PassDays::LookAtDayWhole(double start, FollowedDay& next)
{
    next.tops.clear();
    next.bottoms.clear();
    const double sampleStep = (std::min(los_, start + kSiderealDayDays) - start) / kDaySamples;
    const auto inDay = [&](double t) {
        return t >= start - sampleStep && t < start - sampleStep + kSiderealDayDays && t != aos_ && t != los_;
    };
    std::vector<double> dayBottoms;
    const std::vector<Top> dayTops = DayTops(start, &dayBottoms);
    for (size_t j = 0; j < dayTops.size(); ++j) {
        const Top& top = dayTops[j];
        candidates_.push_back(top);
        next.highest = std::max(next.highest, top.elevation);
        if (j > 0 && inDay(top.time)) // the first is the day's best sample
            next.tops.push_back(top.time);
    }
    for (const double t : dayBottoms)
        if (inDay(t))
            next.bottoms.push_back(t);
}

// A satellite's tops of each day followed to a later day, and its bottoms,
// where a new top would rise: a bottom that stops bending up is a day looked
// at whole. Away from the zenith every kFollowDays-th day is followed to
// (FollowDaysNextToTheBest looks at the days between).
void PassDays::FollowTopsDayByDay()
{
    FollowedDay day;
    int lastWhole = 0;
    for (int k = 0, step = 0; k < count_; k += step) {
        // Near the zenith a day's swing changes from one day to the next (a
        // second top rises as the satellite's daily figure passes overhead):
        // every day there is looked at whole, and every kRescanDays-th day
        // anywhere (a second top of the day may rise away from a bottom
        // followed).
        const bool whole =
            k == 0 || k - lastWhole >= kRescanDays || day.tops.empty() || day.highest > kSteepTopDeg;
        FollowedDay next;
        if (whole || !FollowOn(day, step, next)) {
            LookAtDayWhole(DayStart(k), next);
            lastWhole = k;
        }
        day = std::move(next);
        // A day without a top to follow (the elevation climbs or falls all
        // day as the satellite drifts) is followed by the next day whole.
        step = day.tops.empty() || day.highest > kSteepTopDeg ? 1 : kFollowDays;
    }
}

// The days between next to the best tops followed: the best day lies within
// kFollowDays of the best followed one (the daily tops of a satellite at
// rest wobble by hundredths of a degree over a fortnight, hence the others
// within kBetweenDeg of it).
void PassDays::FollowDaysNextToTheBest()
{
    double most = -90.0;
    for (const Top& top : candidates_)
        most = std::max(most, top.elevation);
    // A day between two followed ones is reached from both: the hours
    // already followed to are not followed again.
    std::set<long long> hoursFollowed;
    const size_t followed = candidates_.size();
    for (size_t i = 0; i < followed; ++i) {
        if (candidates_[i].elevation < most - kBetweenDeg)
            continue;
        for (int j = 1 - kFollowDays; j < kFollowDays; ++j)
            FollowNextTo(candidates_[i], j, hoursFollowed);
    }
}

// The day daysOn from a top near the best: its top followed to. A top that
// moves from one day to the next further than a Newton step reaches (a
// satellite drifting degrees a day along the belt: its tops come hours
// earlier each day) has its day looked at whole, and so has the top's own
// day (daysOn 0) when it is a best sample that is no top (the end of a day
// that falls from a top before it). from is a copy: candidates grow.
void PassDays::FollowNextTo(Top from, int daysOn, std::set<long long>& hoursFollowed)
{
    const double around = from.time + daysOn * kSiderealDayDays;
    if (daysOn == 0) {
        if (from.settled)
            return;
    } else {
        const long long hour = HourOf(around);
        if (hoursFollowed.count(hour) != 0)
            return;
        Top to;
        if (Follow(from.time, daysOn, true, to)) {
            candidates_.push_back(to);
            hoursFollowed.insert(hour);
            hoursFollowed.insert(hour - 1);
            hoursFollowed.insert(hour + 1);
            return;
        }
    }
    if (around <= aos_ || around >= los_)
        return;
    AddDayTops(std::clamp(around - kSiderealDayDays / 2.0, aos_, lastStart_));
}

// A pass of up to kDenseDays days: every day's swing looked at.
void PassDays::LookAtEveryDay()
{
    for (int k = 0; k < count_; ++k)
        AddDayTops(DayStart(k));
}

// The best top of day k, its tops candidates the first time it is asked.
double PassDays::BestOfDay(int k)
{
    double& value = bestOfDay_[static_cast<size_t>(k)];
    if (std::isnan(value)) {
        value = -90.0;
        for (const Top& top : DayTops(DayStart(k), nullptr)) {
            candidates_.push_back(top);
            value = std::max(value, top.elevation);
        }
    }
    return value;
}

// From day k day by day uphill, to a day better than both its own.
void PassDays::ClimbFrom(int k)
{
    for (;;) {
        const double left = k > 0 ? BestOfDay(k - 1) : -90.0;
        const double right = k + 1 < count_ ? BestOfDay(k + 1) : -90.0;
        if (left > BestOfDay(k) && left >= right)
            --k;
        else if (right > BestOfDay(k))
            ++k;
        else
            break;
    }
}

// A longer pass of another object: kDenseDays days spread over it, climbed
// from each that is better than its neighbours.
void PassDays::ClimbFromSpreadDays()
{
    bestOfDay_.assign(static_cast<size_t>(count_), std::numeric_limits<double>::quiet_NaN());
    int spread[kDenseDays];
    for (int j = 0; j < kDenseDays; ++j)
        spread[j] = static_cast<int>(std::lround(static_cast<double>(j) * (count_ - 1) / (kDenseDays - 1)));
    for (int j = 0; j < kDenseDays; ++j) {
        const double value = BestOfDay(spread[j]);
        if ((j > 0 && !(value > BestOfDay(spread[j - 1]))) ||
            (j + 1 < kDenseDays && value < BestOfDay(spread[j + 1])))
            continue;
        ClimbFrom(spread[j]);
    }
}

// The best candidates placed as any pass's top, best first, until the next
// is below the best placed by more than an estimate may miss by; (time,
// elevation) take a placed top higher than theirs.
void PassDays::PlaceBest(double& time, double& elevation)
{
    std::sort(candidates_.begin(), candidates_.end(),
              [](const Top& a, const Top& b) { return a.elevation > b.elevation; });
    double best = -90.0;
    for (size_t i = 0; i < candidates_.size() && i < kMostPlaced; ++i) {
        const Top& top = candidates_[i];
        if (top.elevation < best - kPlacedWithinDeg)
            break;
        Top placed{top.time, Sample(top.time)};
        search_.FindCulminationFrom(frame_, std::max(aos_, top.time - 2.0 * kNarrowedDays),
                                    std::min(los_, top.time + 2.0 * kNarrowedDays), placed.time, placed.elevation,
                                    refraction_);
        best = std::max(best, placed.elevation);
        if (placed.elevation > elevation) {
            time = placed.time;
            elevation = placed.elevation;
        }
    }
}

} // namespace

void LongPassTop::Find(const GeodeticPosition& observer, double aos, double los, double& time, double& elevation,
                       bool refraction)
{
    PassDays days(search_, object_, satellite_, observer, aos, los, refraction);
    if (satellite_) {
        days.FollowTopsDayByDay();
        days.FollowDaysNextToTheBest();
    } else if (days.Count() <= kDenseDays) {
        days.LookAtEveryDay();
    } else {
        days.ClimbFromSpreadDays();
    }
    days.PlaceBest(time, elevation);
}
