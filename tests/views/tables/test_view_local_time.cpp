// Every table view with a time column shows its times in the computer's zone
// when the user asks for local time, in the window and in the saved CSV. The
// zone is Asia/Kathmandu (UTC+5:45 all year since 1986): a whole-hour slip,
// a sign slip or times left in UTC all show. Each view is read once in UTC
// and once in local time; every time of the second reading is the time in
// the same place of the first, 5 h 45 min later.
#include "support/table_view_support.h"

#include "model/astro/DateTimeFormat.h"
#include "model/search/Eclipse.h"
#include "model/core/Numbers.h"
#include "model/instances/ViewCenter.h"
#include "model/observers/Observer.h"
#include "views/framework/tables/TextualListCtrl.h"
#include "views/tables/ListingRows.h"
#include "views/tables/PassRows.h"
#include "views/tables/SolarEventCache.h"
#include "views/tables/TextualRows.h"
#include "views/tables/ViewEclipses.h"
#include "views/tables/ViewListing.h"
#include "views/tables/ViewPasses.h"
#include "views/tables/ViewSolar.h"
#include "views/tables/ViewTextual.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <regex>
#include <string>
#include <vector>

namespace {

constexpr long kKathmanduOffsetSeconds = 5 * 3600 + 45 * 60;

// Every "YYYY-MM-DD hh:mm:ss" of a text moved by the given seconds.
std::string ShiftTimes(const std::string& text, long seconds, int* count = nullptr)
{
    static const std::regex kTime(R"((\d{4})-(\d{2})-(\d{2}) (\d{2}):(\d{2}):(\d{2}))");
    std::string out;
    auto last = text.cbegin();
    int found = 0;
    for (std::sregex_iterator it(text.begin(), text.end(), kTime), end; it != end; ++it) {
        const std::smatch& m = *it;
        std::tm tm{};
        tm.tm_year = std::stoi(m[1]) - 1900;
        tm.tm_mon = std::stoi(m[2]) - 1;
        tm.tm_mday = std::stoi(m[3]);
        tm.tm_hour = std::stoi(m[4]);
        tm.tm_min = std::stoi(m[5]);
        tm.tm_sec = std::stoi(m[6]);
        const time_t moved = timegm(&tm) + seconds;
        std::tm after{};
        gmtime_r(&moved, &after);
        char buffer[32];
        std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &after);
        out.append(last, m[0].first);
        out += buffer;
        last = m[0].second;
        ++found;
    }
    out.append(last, text.cend());
    if (count)
        *count = found;
    return out;
}

class LocalTimeTablesTest : public tabletest::KernelTableViewFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kernelsLoaded_);
        epoch_ = tabletest::CurrentMinute();
        ASSERT_TRUE(tabletest::AddLowOrbit(services_.satellites, epoch_, 70001, "LOW", 6878.0, 51.6, 30.0, 0.0));
        // Near the equator with the Sun fixed: an eclipse every orbit.
        ASSERT_TRUE(tabletest::AddLowOrbit(services_.satellites, epoch_, 70002, "EQUATORIAL", 6878.0, 5.0, 0.0, 0.0));
        const double sun[3] = {149597870.7, 0.0, 0.0}; // one astronomical unit, km
        SetDefaultSunEphemeris(std::make_shared<SunEphemeris>(SunEphemeris::Fixed(sun)));
        services_.bodies = bodies_;
        TableViewFixture::SetUp();
        ::setenv("TZ", "Asia/Kathmandu", 1);
        ::tzset();
        SetDisplayTimeZone(kDisplayTimeZoneLocal);
        services_.local = false;
    }
    void TearDown() override
    {
        SetDisplayTimeZone(kDisplayTimeZoneUtc);
        SetDefaultSunEphemeris(nullptr);
        ::unsetenv("TZ");
        ::tzset();
        TableViewFixture::TearDown();
    }

    // Kathmandu as an observer of the view.
    void AddObserver(ViewBase* view)
    {
        if (!observer_)
            observer_ = Observer::CreateShared(services_.observers, 1, "Kathmandu",
                                               GeodeticPosition(85.32 * kDegreesToRadians, 27.71 * kDegreesToRadians, 1400.0));
        std::lock_guard lock(view->HandOver().Worker().GroupLock());
        EXPECT_TRUE(view->GetObserverGroup().AddObserver(1, observer_.Get()));
    }
    ViewCenter KathmanduCenter() const
    {
        ViewCenter center;
        center.SetFixedPosition(85.32, 27.71, 1400.0);
        return center;
    }

    // The time column's cells by row id, waiting until one shows a date.
    std::vector<std::pair<ObjectId, std::string>> TimeCells(ViewBaseTextual* view, int column)
    {
        std::vector<std::pair<ObjectId, std::string>> cells;
        const auto read = [&] {
            cells.clear();
            bool dated = false;
            const auto& model = view->List()->Model();
            for (int row = 0; row < model.rowCount(); ++row) {
                const std::string text = model.data(model.index(row, column)).toString().toStdString();
                int count = 0;
                ShiftTimes(text, 0, &count);
                dated = dated || count > 0;
                cells.emplace_back(model.RowId(row), text);
            }
            return dated;
        };
        EXPECT_TRUE(tabletest::PumpUntil(read)) << "no time shown in column " << column;
        std::sort(cells.begin(), cells.end());
        return cells;
    }

    double epoch_ = 0.0;
    CSharedPtr<Observer> observer_;
};

} // namespace

class LocalTimeTables : public LocalTimeTablesTest {
public:
    ViewBaseTextual* Passes()
    {
        auto* view = new ViewPasses();
        view->SetPassCount(3);
        view->Time().SetPaused(true, epoch_);
        AddObserver(view);
        EXPECT_TRUE(AddSatellite(view, 70001));
        return MakeTableView(view);
    }
    ViewBaseTextual* Listing()
    {
        auto* view = new ViewListing();
        ListingSettings settings;
        settings.count = 5;
        view->SetEditedSettings(settings);
        view->Time().SetPaused(true, epoch_);
        AddObserver(view);
        EXPECT_TRUE(AddSatellite(view, 70001));
        return MakeTableView(view);
    }
    ViewBaseTextual* Eclipses()
    {
        auto* view = new ViewEclipses();
        view->SetEclipseCount(3);
        view->Time().SetPaused(true, epoch_);
        EXPECT_TRUE(AddSatellite(view, 70002));
        return MakeTableView(view);
    }
    ViewBaseTextual* Solar()
    {
        auto* view = new ViewSolar();
        view->SetCenter(KathmanduCenter());
        view->SetIntervalMinutes(180);
        view->SetNumDays(1);
        view->Time().SetPaused(true, epoch_);
        return MakeTableView(view);
    }
    ViewBaseTextual* Textual()
    {
        auto* view = new ViewTextual();
        view->SetCenter(KathmanduCenter());
        view->Time().SetPaused(true, epoch_);
        EXPECT_TRUE(AddSatellite(view, 70001));
        return MakeTableView(view);
    }
};

TEST_F(LocalTimeTables, EveryTimeColumnAndTheCsvFollowTheComputersZone)
{
    const struct {
        const char* name;
        int timeColumn;
        ViewBaseTextual* (LocalTimeTables::*make)();
    } tables[] = {
        {"passes (AoS)", kPassColumnAos, &LocalTimeTables::Passes},
        {"listing (time)", kListingColumnTime, &LocalTimeTables::Listing},
        {"eclipses (enter)", static_cast<int>(EclipseColumn::Enter), &LocalTimeTables::Eclipses},
        {"solar (time)", kSolarColumnTime, &LocalTimeTables::Solar},
        {"textual values (AoS)", TextualColumns::kAos, &LocalTimeTables::Textual},
    };
    for (const auto& table : tables) {
        SCOPED_TRACE(table.name);
        services_.local = false;
        ViewBaseTextual* view = (this->*table.make)();
        ASSERT_NE(view, nullptr);
        const auto utc = TimeCells(view, table.timeColumn);
        const std::string utcCsv = SaveCsv(view, QStringLiteral("utc.csv"));

        // Views that format on the worker take the zone at their next
        // recalculation; the others format as they are read.
        services_.local = true;
        Recalculate(view);
        const auto local = TimeCells(view, table.timeColumn);
        const std::string localCsv = SaveCsv(view, QStringLiteral("local.csv"));

        ASSERT_EQ(local.size(), utc.size());
        int times = 0;
        for (size_t k = 0; k < utc.size(); ++k) {
            int count = 0;
            const std::string want = ShiftTimes(utc[k].second, kKathmanduOffsetSeconds, &count);
            times += count;
            EXPECT_EQ(local[k].first, utc[k].first);
            EXPECT_EQ(local[k].second, want) << "row id " << utc[k].first << ", in UTC " << utc[k].second;
        }
        EXPECT_GT(times, 0);
        int csvTimes = 0;
        const std::string wantCsv = ShiftTimes(utcCsv, kKathmanduOffsetSeconds, &csvTimes);
        EXPECT_GE(csvTimes, times);
        EXPECT_EQ(localCsv, wantCsv);
        Close(view);
    }
}
