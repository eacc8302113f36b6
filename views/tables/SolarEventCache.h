#pragma once
// The Sun's daily events seen from one place: for each of a number of days
// the sunrise, samples of the Sun's position while it is up, the transit and
// the sunset, or one "never rises" row, or a "never sets" row followed by
// samples around the clock. A solar view keeps one SolarPositionCache on its
// worker and publishes the finished SolarEventTable, an immutable copy the
// user-interface thread draws, sorts, prints and saves without a lock.
//
// Qt-free. The cache belongs to one thread at a time (the view's worker);
// the tables it hands out are constant and may be read by any thread.

#include "model/astro/GeodeticPosition.h"
#include "model/bodies/Sun.h"
#include "model/core/SmartPtr.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

enum SolarEventCode : int32_t {
    kSolarSunrise = 0,
    kSolarTransit = 1,
    kSolarSunset = 2,
    kSolarSample = 3,
    kSolarNeverRises = 4,
    kSolarNeverSets = 5,
    kSolarSeparator = 6, // before the second and later days; every cell empty
};

// One row of the table.
struct SolarAzEl {
    int32_t code = kSolarSample;
    double azimuth = 0.0;   // degrees
    double elevation = 0.0; // degrees
    double time = 0.0;      // Julian date (UTC)

    bool operator==(const SolarAzEl&) const = default;
};

// One day: its events in the order they were added.
class SolarPositionCacheEntry {
public:
    void AddSample(const SolarAzEl& sample) { samples_.push_back(sample); }
    // Room for this many samples without reallocating.
    void Reserve(size_t count) { samples_.reserve(count); }
    int GetSampleCount() const { return static_cast<int>(samples_.size()); }
    // False (sample unchanged) when the index is out of range.
    bool GetSample(int index, SolarAzEl& sample) const;
    // The address of a sample, or null out of range.
    const SolarAzEl* Sample(int index) const;
    // Only on an entry with samples.
    const SolarAzEl& GetFirstSample() const { return samples_.front(); }
    const SolarAzEl& GetLastSample() const { return samples_.back(); }
    double GetDay() const { return day_; }
    void SetDay(double julianDate) { day_ = julianDate; }

private:
    std::vector<SolarAzEl> samples_;
    double day_ = 0.0;
};

// A row's item data: the event's index within its day shifted left by 20,
// OR the day index (20 bits).
inline constexpr int kSolarRowDayBits = 20;
inline constexpr uint32_t kSolarRowDayMask = 0xFFFFF;
inline constexpr uint32_t MakeSolarRowId(uint32_t dayIndex, uint32_t eventIndex)
{
    return (eventIndex << kSolarRowDayBits) | (dayIndex & kSolarRowDayMask);
}
inline constexpr uint32_t SolarRowDay(uint32_t rowId) { return rowId & kSolarRowDayMask; }
inline constexpr uint32_t SolarRowEvent(uint32_t rowId) { return rowId >> kSolarRowDayBits; }

// What one computation produced: the days and the row ids in computation
// order (day by day, events in the order they were added).
class SolarEventTable {
public:
    std::vector<SolarPositionCacheEntry> days;
    std::vector<uint32_t> rowIds;

    // The day and event of a row id; null when the table lacks either.
    const SolarPositionCacheEntry* Day(uint32_t rowId) const;
    const SolarAzEl* Event(uint32_t rowId) const;
};

// The engine calls the computation makes; SunSolarEngine is the real one,
// tests pass fakes.
class SolarEngine {
public:
    virtual ~SolarEngine() = default;
    // SPICEBodySun::ComputeRiseTransitSet: true when the day has a rise and a set.
    virtual bool RiseTransitSet(double julianDate, const GeodeticPosition& site, bool refraction,
                                SunRiseTransitSet& result) = 0;
    // SPICEBody::GetLookAnglesFromSite (degrees); false on failure.
    virtual bool LookAngles(double julianDate, const GeodeticPosition& site, bool refraction, double& elevationDeg,
                            double& azimuthDeg) = 0;
};

// The application's Sun; holds a reference on it. Without a Sun every call
// fails and the days stay empty. The look angles and the searches of one
// site and refraction share a SunLookAngleSeries (GetLookAnglesFromSite's
// answers within 1e-9 degrees, at a small part of the cost).
class SunSolarEngine final : public SolarEngine {
public:
    explicit SunSolarEngine(SPICEBodySun* sun);
    bool RiseTransitSet(double julianDate, const GeodeticPosition& site, bool refraction,
                        SunRiseTransitSet& result) override;
    bool LookAngles(double julianDate, const GeodeticPosition& site, bool refraction, double& elevationDeg,
                    double& azimuthDeg) override;

private:
    // The series of the site and refraction, made anew when either changes.
    SunLookAngleSeries& Series(const GeodeticPosition& site, bool refraction);

    CSharedPtr<SPICEBodySun> sun_;
    std::unique_ptr<SunLookAngleSeries> series_; // after sun_: goes before it

};

// What the computation depends on besides the engine.
struct SolarRequest {
    double julianDate = 0.0; // the view's time t
    GeodeticPosition observer;
    int32_t intervalMinutes = 10; // below 1: no samples
    int32_t numDays = 3;          // clamped to 1-255 by the cache
    bool refraction = true;
};

class SolarPositionCache {
public:
    static constexpr int32_t kMinDays = 1;
    static constexpr int32_t kMaxDays = 255;
    static constexpr int32_t kMinIntervalMinutes = 0;
    static constexpr int32_t kMaxIntervalMinutes = 120;
    // TIME_NUM_DAYS as read and applied.
    static int32_t ClampDays(int64_t days);
    // INTERVAL_MINUTES as the page applies it (documents keep their value).
    static int32_t ClampIntervalMinutes(int64_t minutes);
    // 0 h UTC of the Julian date's day.
    static double FirstDayOf(double julianDate);

    SolarPositionCache() = default;
    SolarPositionCache(const SolarPositionCache&) = delete;
    SolarPositionCache& operator=(const SolarPositionCache&) = delete;

    // Rebuilds the table when any key differs from the request's (observer,
    // interval in days, first day, refraction, number of days); true when it
    // did. stop is asked between days; a stopped build leaves the cache
    // empty and its keys cleared, so the next request computes again. When
    // memory runs out the table is left empty (and the keys cleared).
    bool Compute(const SolarRequest& request, SolarEngine& engine, const std::function<bool()>& stop = {});

    // The last table built (an empty one before the first).
    const std::shared_ptr<const SolarEventTable>& Table() const { return table_; }
    int GetEntryCount() const { return static_cast<int>(table_->days.size()); }
    // False (entry unchanged) out of range.
    bool GetEntry(int index, SolarPositionCacheEntry& entry) const;
    void RemoveAllEntries();

    const GeodeticPosition& GetObserverPosition() const { return observer_; }
    double GetIntervalDays() const { return intervalDays_; }
    double GetFirstDay() const { return firstDay_; }
    bool GetRefraction() const { return refraction_; }
    int32_t GetNumDays() const { return numDays_; }

    // Engine calls made by every computation so far (any thread may read).
    long EngineCalls() const { return engineCalls_.load(std::memory_order_relaxed); }

private:
    void Build(const SolarRequest& request, int32_t days, SolarEngine& engine, const std::function<bool()>& stop,
               SolarEventTable& table, bool& stopped);

    std::shared_ptr<const SolarEventTable> table_ = std::make_shared<const SolarEventTable>();
    GeodeticPosition observer_;
    double intervalDays_ = 0.0;
    double firstDay_ = 0.0;
    bool refraction_ = true;
    int32_t numDays_ = 0;
    std::atomic<long> engineCalls_{0};
};

// The grid the samples of a day with a rise and a set lie on: the largest
// of 120, 60, 30, 15, 10 and 5 minutes that divides the interval, else 1.
int32_t SolarGridStepMinutes(int32_t intervalMinutes);

// ---- What the table shows ---------------------------------------------------

enum SolarColumn : int {
    kSolarColumnTime = 0,
    kSolarColumnEvent = 1,
    kSolarColumnElevation = 2,
    kSolarColumnAzimuth = 3,
    kSolarColumnDuration = 4,
    kSolarColumnCount = 5,
};

// The column's title.
std::string SolarColumnTitle(int column);
// A cell's text. entry and event may be null (a row id that no longer
// resolves): every cell "---" but Duration, which is empty. A separator is
// empty throughout. Times in the display time zone when localTime is set.
std::string FormatSolarCell(int column, const SolarPositionCacheEntry* entry, const SolarAzEl* event,
                            bool localTime);
// The day length shown on a sunrise row: the day's last event time minus its
// first, when strictly between 0 and 1 day; false otherwise.
bool SolarDayLength(const SolarPositionCacheEntry& entry, double& days);

// The row colours as COLORREF values (0x00BBGGRR): sunrise, transit and
// sunset have their own, lighter when selected; false for the other events,
// which take the table's usual background.
bool SolarEventBackground(int32_t code, bool selected, uint32_t& colorRef);

// Row order when sorting by the column: only Time sorts (by day, then event,
// reversed when asked); any other column keeps the order given.
bool SolarColumnSorts(int column);
// <0, 0, >0 as a sorts before, with or after b.
int CompareSolarRows(uint32_t a, uint32_t b, int sortColumn, bool reverse);
void SortSolarRows(std::vector<uint32_t>& rowIds, int sortColumn, bool reverse);
