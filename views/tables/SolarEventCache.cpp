/*
 * Computes the Sun's events for a run of days and supplies the texts, colours and order of their
 * rows. Compute compares a request with the stored keys and, when one differs, has Build query the
 * engine day by day into a new table, which then replaces the old one whole. A row is known by an
 * id packing its day and event index; Day and Event unpack it to find the data, and
 * CompareSolarRows to order it. The keys are stored last, after the table is in place.
 */
#include "views/tables/SolarEventCache.h"

#include "model/astro/TimeHelpers.h"
#include "model/core/Formatting.h"
#include "model/core/StringTable.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

constexpr double kMinutesPerDay = 1440.0;
// Grid times are whole minutes of UTC; a Julian date one rounding below the
// minute would print as the second before it (times are shown truncated), so
// grid times are lifted by a few microseconds, far below anything shown or
// computed with.
constexpr double kGridLiftDays = 1e-9;

// Minute n counted from a Julian date that is a whole number of minutes.
double GridTime(double originDays, int64_t minutes)
{
    // originDays * 1440 is an integer below 2^53 for any date the program holds.
    const double originMinutes = std::round(originDays * kMinutesPerDay);
    // Counting whole minutes from the origin keeps rounding from piling up along the grid. Origin
    // 2460000.0 and minute 90 give 2460000.0625 plus the lift.
    return (originMinutes + static_cast<double>(minutes)) / kMinutesPerDay + kGridLiftDays;
}

} // namespace

// ---- SolarPositionCacheEntry ------------------------------------------------

bool SolarPositionCacheEntry::GetSample(int index, SolarAzEl& sample) const
{
    const SolarAzEl* found = Sample(index);
    if (!found)
        return false;
    sample = *found;
    return true;
}

const SolarAzEl* SolarPositionCacheEntry::Sample(int index) const
{
    if (index < 0 || index >= GetSampleCount())
        return nullptr;
    // Points into the vector, so adding a sample to this entry may leave the pointer dangling.
    return &samples_[static_cast<size_t>(index)];
}

// ---- SolarEventTable --------------------------------------------------------

const SolarPositionCacheEntry* SolarEventTable::Day(uint32_t rowId) const
{
    const uint32_t day = SolarRowDay(rowId);
    return day < days.size() ? &days[day] : nullptr;
}

const SolarAzEl* SolarEventTable::Event(uint32_t rowId) const
{
    const SolarPositionCacheEntry* day = Day(rowId);
    // The event part of an id has 12 bits, at most 4095, so the cast to int cannot turn negative.
    return day ? day->Sample(static_cast<int>(SolarRowEvent(rowId))) : nullptr;
}

// ---- SunSolarEngine ---------------------------------------------------------

SunSolarEngine::SunSolarEngine(SPICEBodySun* sun) : sun_(sun) {}

SunLookAngleSeries& SunSolarEngine::Series(const GeodeticPosition& site, bool refraction)
{
    // Only the latest series is kept, so alternating between two sites rebuilds it on each call.
    // Building it dereferences sun_, which callers must have tested first.
    if (!series_ || !(series_->GetSite() == site) || series_->GetRefraction() != refraction)
        series_ = std::make_unique<SunLookAngleSeries>(*sun_, site, refraction);
    return *series_;
}

bool SunSolarEngine::RiseTransitSet(double julianDate, const GeodeticPosition& site, bool refraction,
                                    SunRiseTransitSet& result)
{
    result = SunRiseTransitSet{};
    // The test of sun_ has to come first, because Series is evaluated as an argument and needs a
    // Sun. The reset above keeps flags of an earlier day out of a failed call.
    return sun_ && sun_->ComputeRiseTransitSet(julianDate, Series(site, refraction), result);
}

bool SunSolarEngine::LookAngles(double julianDate, const GeodeticPosition& site, bool refraction,
                                double& elevationDeg, double& azimuthDeg)
{
    return sun_ && Series(site, refraction).AtJulianDate(julianDate, elevationDeg, azimuthDeg);
}

// ---- SolarPositionCache -----------------------------------------------------

int32_t SolarPositionCache::ClampDays(int64_t days)
{
    return static_cast<int32_t>(std::clamp<int64_t>(days, kMinDays, kMaxDays));
}

int32_t SolarPositionCache::ClampIntervalMinutes(int64_t minutes)
{
    return static_cast<int32_t>(std::clamp<int64_t>(minutes, kMinIntervalMinutes, kMaxIntervalMinutes));
}

double SolarPositionCache::FirstDayOf(double julianDate)
{
    // Julian days begin at noon, so midnight lies at .5: 2460000.3 gives 2459999.5, and 2460000.7
    // gives 2460000.5.
    return std::floor(julianDate + 0.5) - 0.5;
}

int32_t SolarGridStepMinutes(int32_t intervalMinutes)
{
    // Tried from the largest down, so the first divisor found is the answer: 45 gives 15, 20 gives
    // 10 and 7 falls through to 1.
    for (int32_t step : {120, 60, 30, 15, 10, 5})
        if (intervalMinutes % step == 0)
            return step;
    return 1;
}

bool SolarPositionCache::GetEntry(int index, SolarPositionCacheEntry& entry) const
{
    if (index < 0 || index >= GetEntryCount())
        return false;
    entry = table_->days[static_cast<size_t>(index)];
    return true;
}

void SolarPositionCache::RemoveAllEntries()
{
    // A fresh table is swapped in instead of emptying the old one, which readers may still hold.
    // table_ must not become null, since GetEntryCount dereferences it.
    table_ = std::make_shared<const SolarEventTable>();
}

bool SolarPositionCache::Compute(const SolarRequest& request, SolarEngine& engine, const std::function<bool()>& stop)
{
    const int32_t days = ClampDays(request.numDays);
    const double intervalDays = request.intervalMinutes / kMinutesPerDay;
    const double firstDay = FirstDayOf(request.julianDate);
    // The first day is compared, not the time itself, so another time on the same UTC day keeps
    // the table. The day count is compared after clamping, so 300 and 255 are the same request.
    if (refraction_ == request.refraction && numDays_ == days && intervalDays_ == intervalDays &&
        firstDay_ == firstDay && observer_ == request.observer)
        return false;

    // Keys cleared until the build completes, so that an interrupted or
    // failed one is redone at the next request.
    observer_ = GeodeticPosition();
    intervalDays_ = 0.0;
    firstDay_ = 0.0;
    // This alone keeps the next request from matching, since ClampDays never returns less than 1.
    numDays_ = 0;
    try {
        auto table = std::make_shared<SolarEventTable>();
        bool stopped = false;
        // A time that is not finite skips the build and publishes a table without days.
        if (std::isfinite(request.julianDate))
            Build(request, days, engine, stop, *table, stopped);
        if (stopped) {
            RemoveAllEntries();
            // True although the build was cut short, because the table has changed: it is now
            // empty.
            return true;
        }
        table_ = std::move(table);
    } catch (const std::bad_alloc&) {
        RemoveAllEntries();
        return true;
    }
    observer_ = request.observer;
    intervalDays_ = intervalDays;
    firstDay_ = firstDay;
    refraction_ = request.refraction;
    numDays_ = days;
    return true;
}

void SolarPositionCache::Build(const SolarRequest& request, int32_t days, SolarEngine& engine,
                               const std::function<bool()>& stop, SolarEventTable& table, bool& stopped)
{
    const double t = request.julianDate;
    const GeodeticPosition& site = request.observer;
    const bool refraction = request.refraction;
    const int32_t m = request.intervalMinutes;
    const double d = m / kMinutesPerDay;
    const double firstDay = FirstDayOf(t);

    const auto look = [&](double time, double& elevation, double& azimuth) {
        // Counts failed calls too. Relaxed order is enough because no other data is published
        // through the counter.
        engineCalls_.fetch_add(1, std::memory_order_relaxed);
        return engine.LookAngles(time, site, refraction, elevation, azimuth);
    };

    // Each day holds at most a sample a minute (or an interval) besides its
    // events and separator: room for that up front spares the large
    // tables most of their reallocations and copies.
    const size_t dayRows = (m < 1 ? 0 : static_cast<size_t>(kMinutesPerDay) / static_cast<size_t>(m) + 1) + 5;
    table.days.reserve(static_cast<size_t>(days));
    // With a 10-minute interval dayRows is 1440 / 10 + 1 + 5 = 150, so three days reserve 450 ids.
    table.rowIds.reserve(static_cast<size_t>(days) * dayRows);
    for (int32_t i = 0; i < days; ++i) {
        if (stop && stop()) {
            stopped = true;
            return;
        }
        SolarPositionCacheEntry entry;
        entry.SetDay(t + i);
        uint32_t counter = 0;
        // The sample and its id must be added together: counter is the sample's index in the
        // entry, which SolarEventTable::Event later uses to find it.
        const auto add = [&](int32_t code, double time, double elevation, double azimuth) {
            // Every later day opens with an empty row, whatever its first event.
            if (counter == 0 && i > 0) {
                // The separator takes event index 0 and the real event follows as 1. It carries
                // that event's time, so the first sample's time, from which SolarDayLength
                // measures, is still that of the day's first event.
                entry.AddSample({kSolarSeparator, azimuth, elevation, time});
                table.rowIds.push_back(MakeSolarRowId(static_cast<uint32_t>(i), counter++));
            }
            entry.AddSample({code, azimuth, elevation, time});
            table.rowIds.push_back(MakeSolarRowId(static_cast<uint32_t>(i), counter++));
        };
        const auto addLooked = [&](int32_t code, double time) {
            double elevation = 0.0, azimuth = 0.0;
            // A failed look adds neither sample nor id, so the event indexes stay without gaps.
            if (look(time, elevation, azimuth))
                add(code, time, elevation, azimuth);
        };
        const auto addTransit = [&](double time) {
            double elevation = 0.0, azimuth = 0.0;
            if (look(time, elevation, azimuth))
                add(kSolarTransit, time, elevation, 180.0);
        };

        SunRiseTransitSet r;
        engineCalls_.fetch_add(1, std::memory_order_relaxed);
        const bool riseAndSet = engine.RiseTransitSet(t + i, site, refraction, r);
        const double dayStart = firstDay + i;
        if (riseAndSet && m >= 1) {
            // The rise-to-set samples (the day may reach past 24 h of UTC).
            entry.Reserve(static_cast<size_t>(std::max(0.0, (r.setJulianDate - r.riseJulianDate) * kMinutesPerDay / m)) +
                          6);
        } else if (r.neverSets) {
            // Samples will run around the clock here, so the full day's estimate applies.
            entry.Reserve(dayRows);
        }
        if (riseAndSet) {
            addLooked(kSolarSunrise, r.riseJulianDate);
            if (m < 1) {
                addTransit(r.transitJulianDate);
            } else {
                // Samples on whole multiples of the grid step of UTC clock time,
                // counted from the noon before the rise.
                const int32_t step = SolarGridStepMinutes(m);
                const double origin = std::floor(r.riseJulianDate);
                // Rounds the rise up to the grid. A rise 1094.4 minutes after noon (06:14:24) with
                // a step of 10 gives ceil(109.44) * 10 = 1100 minutes, or 06:20.
                int64_t first = static_cast<int64_t>(std::ceil((r.riseJulianDate - origin) * kMinutesPerDay / step)) *
                                step;
                // Rounding in the division can land the point just before the rise; one more step
                // keeps the samples after the sunrise row.
                if (GridTime(origin, first) < r.riseJulianDate)
                    first += step;
                bool transitAdded = false;
                // A short day whose first grid point falls after the transit
                // would otherwise lose it.
                if (r.transitJulianDate < GridTime(origin, first)) {
                    addTransit(r.transitJulianDate);
                    transitAdded = true;
                }
                // Steps by the interval m, not by the grid step: an interval of 45 starts on a
                // quarter hour and then advances 45 minutes. The loop has no other bound than the
                // set, so it relies on m being at least 1.
                for (int64_t n = 0;; ++n) {
                    const double s = GridTime(origin, first + n * m);
                    // Written as a negation so that a set time that is not a number also ends the
                    // loop.
                    if (!(s < r.setJulianDate))
                        break;
                    addLooked(kSolarSample, s);
                    // Puts the transit right after the last sample before it, keeping the rows in
                    // time order. With samples at 11:00 and 12:00, a transit at 11:50 follows the
                    // 11:00 row. The flag prevents a second row when the transit falls exactly on
                    // the border of two intervals.
                    if (!transitAdded && s <= r.transitJulianDate && r.transitJulianDate <= s + d) {
                        addTransit(r.transitJulianDate);
                        transitAdded = true;
                    }
                }
            }
            // Added last, so that the day's last sample is the sunset and the day length can be
            // measured to it.
            addLooked(kSolarSunset, r.setJulianDate);
        } else if (r.neverRises) {
            // The zero angles are placeholders; FormatSolarCell shows the no-value text in their
            // place.
            add(kSolarNeverRises, dayStart, 0.0, 0.0);
        } else if (r.neverSets) {
            if (m < 1) {
                addLooked(kSolarNeverSets, dayStart);
            } else {
                const double dayEnd = dayStart + 1.0;
                // The label goes to the first look that succeeds, so a failure at midnight passes
                // it on to the next sample.
                bool first = true;
                for (int64_t n = 0;; ++n) {
                    // The first row uses midnight itself, without the grid's lift. An interval of
                    // 10 gives n from 0 to 143; n = 144 reaches dayEnd and stops.
                    const double s = n == 0 ? dayStart : GridTime(dayStart, n * m);
                    if (!(s < dayEnd))
                        break;
                    double elevation = 0.0, azimuth = 0.0;
                    if (look(s, elevation, azimuth)) {
                        add(first ? kSolarNeverSets : kSolarSample, s, elevation, azimuth);
                        first = false;
                    }
                }
            }
        }
        // Pushed even when no event was added, because the day index in the row ids must equal the
        // position in days.
        table.days.push_back(std::move(entry));
    }
}

// ---- Texts, colours and order -----------------------------------------------

std::string SolarColumnTitle(int column)
{
    switch (column) {
    case kSolarColumnTime:
        return LoadStringText(IDS_SOLAR_COLUMN_TIME);
    case kSolarColumnEvent:
        return LoadStringText(IDS_SOLAR_COLUMN_EVENT);
    case kSolarColumnElevation:
        return LoadStringText(IDS_SOLAR_COLUMN_ELEVATION);
    case kSolarColumnAzimuth:
        return LoadStringText(IDS_SOLAR_COLUMN_AZIMUTH);
    case kSolarColumnDuration:
        return LoadStringText(IDS_SOLAR_COLUMN_DURATION);
    default:
        return {};
    }
}

bool SolarDayLength(const SolarPositionCacheEntry& entry, double& days)
{
    if (entry.GetSampleCount() == 0)
        return false;
    const double length = entry.GetLastSample().time - entry.GetFirstSample().time;
    // A day with a single row has length 0 and is refused. A sunrise at 06:00 and a sunset at
    // 18:00 give 0.5. The negated test also turns away a length that is not a number.
    if (!(length > 0.0 && length < 1.0))
        return false;
    days = length;
    return true;
}

std::string FormatSolarCell(int column, const SolarPositionCacheEntry* entry, const SolarAzEl* event,
                            bool localTime)
{
    // Tested ahead of the columns because a separator holds a copy of another event's time and
    // angles, which would otherwise be printed.
    if (event && event->code == kSolarSeparator)
        return {};
    if (!entry || !event)
        return column == kSolarColumnDuration ? std::string() : std::string(LoadStringText(IDS_SOLAR_NO_VALUE));
    std::string text;
    switch (column) {
    case kSolarColumnTime:
        FormatJulianDate(event->time, text, false, localTime);
        break;
    case kSolarColumnEvent:
        switch (event->code) {
        case kSolarSunrise:
            text = LoadStringText(IDS_SOLAR_SUNRISE);
            break;
        case kSolarTransit:
            text = LoadStringText(IDS_SOLAR_TRANSIT);
            break;
        case kSolarSunset:
            text = LoadStringText(IDS_SOLAR_SUNSET);
            break;
        case kSolarNeverRises:
            text = LoadStringText(IDS_SOLAR_NEVER_RISES);
            break;
        case kSolarNeverSets:
            text = LoadStringText(IDS_SOLAR_NEVER_SETS);
            break;
        // Plain samples end here and leave the Event cell empty.
        default:
            break;
        }
        break;
    case kSolarColumnElevation:
        // The stored angles are only placeholder zeros, which would read as a real position on the
        // horizon.
        if (event->code == kSolarNeverRises)
            text = LoadStringText(IDS_SOLAR_NO_VALUE);
        else
            FormatElevation(event->elevation, text, 2, 0);
        break;
    case kSolarColumnAzimuth:
        if (event->code == kSolarNeverRises)
            text = LoadStringText(IDS_SOLAR_NO_VALUE);
        else
            FormatAzimuth(event->azimuth, text, 2, 0);
        break;
    case kSolarColumnDuration:
        // Only the sunrise row shows a length; elsewhere, or when SolarDayLength refuses, the cell
        // stays empty.
        if (double length = 0.0; event->code == kSolarSunrise && SolarDayLength(*entry, length))
            FormatDuration(length, text);
        break;
    default:
        break;
    }
    return text;
}

bool SolarEventBackground(int32_t code, bool selected, uint32_t& colorRef)
{
    switch (code) {
    case kSolarSunrise:
        // In all three pairs selection raises the blue byte from 0 to 0x7F and leaves green and
        // red alone.
        colorRef = selected ? 0x7FFF00u : 0x00FF00u;
        return true;
    case kSolarTransit:
        colorRef = selected ? 0x7FFFFFu : 0x00FFFFu;
        return true;
    case kSolarSunset:
        colorRef = selected ? 0x7F00FFu : 0x0000FFu;
        return true;
    default:
        return false;
    }
}

bool SolarColumnSorts(int column)
{
    return column == kSolarColumnTime;
}

int CompareSolarRows(uint32_t a, uint32_t b, int sortColumn, bool reverse)
{
    if (sortColumn != kSolarColumnTime)
        return 0;
    int result = 0;
    // The parts are compared separately because an id holds the event in its high bits. As plain
    // numbers, day 0 event 1 (1048576) would sort after day 1 event 0 (1).
    if (SolarRowDay(a) != SolarRowDay(b))
        result = SolarRowDay(a) < SolarRowDay(b) ? -1 : 1;
    else if (SolarRowEvent(a) != SolarRowEvent(b))
        result = SolarRowEvent(a) < SolarRowEvent(b) ? -1 : 1;
    return reverse ? -result : result;
}

void SortSolarRows(std::vector<uint32_t>& rowIds, int sortColumn, bool reverse)
{
    // Other columns would compare as equal throughout, so returning here gives the same order
    // without a sort.
    if (!SolarColumnSorts(sortColumn))
        return;
    std::stable_sort(rowIds.begin(), rowIds.end(), [&](uint32_t a, uint32_t b) {
        return CompareSolarRows(a, b, sortColumn, reverse) < 0;
    });
}
