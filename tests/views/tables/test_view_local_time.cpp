// Every table view with a time column shows its times in the computer's zone
// when the user asks for local time, in the window, in the saved CSV, on the
// printed page and in the charts' tooltips. The zone is Asia/Kathmandu (UTC+5:45 all year since
// 1986): a whole-hour slip, a sign slip or times left in UTC all show. Each
// view is read once in UTC and once in local time; every time of the second
// reading is the time in the same place of the first, 5 h 45 min later. The
// other places that show a time have their local-time test beside their own
// tests, each named LocalTime... (tests/views/support/LocalTimeZone.h).
#include "support/table_view_support.h"
#include "tests/views/support/LocalTimeZone.h"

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
#include "views/tables/ViewEclipsesSummary.h"
#include "views/tables/ViewListing.h"
#include "views/tables/ViewPasses.h"
#include "views/tables/ViewPassesSummary.h"
#include "views/tables/ViewSolar.h"
#include "views/tables/ViewTextual.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

using localtime_test::kKathmanduOffsetSeconds;
using localtime_test::ShiftTimes;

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
        zone_.emplace();
        localtime_test::KathmanduZone::ShowLocal(true);
        services_.local = false;
    }
    void TearDown() override
    {
        zone_.reset();
        SetDefaultSunEphemeris(nullptr);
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

    // The text of the view's printed table, its pages one after another.
    std::string PrintedText(ViewBaseTextual* view, const QString& name)
    {
        std::string text;
        for (const std::string& page : tabletest::PdfPageTexts(PrintToPdf(view, name)))
            text += page;
        return text;
    }

    // The first tooltip of the table, scanning every cell of every row
    // across a chart's width, as a user's pointer would.
    static std::string FirstToolTip(ViewBaseTextual* view)
    {
        const std::shared_ptr<const ViewResult> result = view->HandOver().CurrentResult();
        if (!result)
            return {};
        const QRect cell(0, 0, 1000, 20);
        for (size_t row = 0; row < view->GetRowCount(*result); ++row)
            for (int column = 0; column < view->GetColumnCount(); ++column)
                for (int x = 0; x < cell.width(); ++x) {
                    const QString tip = view->GetCellToolTip(*result, row, column, cell, {x, 5});
                    if (!tip.isEmpty())
                        return tip.toStdString();
                }
        return {};
    }

    double epoch_ = 0.0;
    CSharedPtr<Observer> observer_;
    std::optional<localtime_test::KathmanduZone> zone_;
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
    ViewBaseTextual* PassesSummary()
    {
        auto* view = new ViewPassesSummary();
        view->Time().SetPaused(true, epoch_);
        AddObserver(view);
        EXPECT_TRUE(AddSatellite(view, 70001));
        return MakeTableView(view);
    }
    ViewBaseTextual* EclipsesSummary()
    {
        auto* view = new ViewEclipsesSummary();
        view->Time().SetPaused(true, epoch_);
        EXPECT_TRUE(AddSatellite(view, 70002));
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

// The printed table has its own writer (each view fills the page's cells),
// so the page is read back too.
TEST_F(LocalTimeTables, EveryTimeColumnTheCsvAndThePrintFollowTheComputersZone)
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
        const std::string utcPrint = PrintedText(view, QStringLiteral("utc.pdf"));

        // Views that format on the worker take the zone at their next
        // recalculation; the others format as they are read.
        services_.local = true;
        Recalculate(view);
        const auto local = TimeCells(view, table.timeColumn);
        const std::string localCsv = SaveCsv(view, QStringLiteral("local.csv"));
        const std::string localPrint = PrintedText(view, QStringLiteral("local.pdf"));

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
        int printTimes = 0;
        const std::string wantPrint = ShiftTimes(utcPrint, kKathmanduOffsetSeconds, &printTimes);
        EXPECT_GE(printTimes, times);
        EXPECT_EQ(localPrint, wantPrint);
        Close(view);
    }
}

// The charts' tooltips name their passes' and eclipses' times in the zone
// the tables use.
TEST_F(LocalTimeTables, TheChartsTooltipsFollowTheComputersZone)
{
    const struct {
        const char* name;
        ViewBaseTextual* (LocalTimeTables::*make)();
    } charts[] = {
        {"passes summary", &LocalTimeTables::PassesSummary},
        {"eclipses summary", &LocalTimeTables::EclipsesSummary},
    };
    for (const auto& chart : charts) {
        SCOPED_TRACE(chart.name);
        services_.local = false;
        ViewBaseTextual* view = (this->*chart.make)();
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(Recalculate(view));
        const std::string utc = FirstToolTip(view);
        services_.local = true;
        const std::string local = FirstToolTip(view);
        EXPECT_TRUE(localtime_test::IsKathmanduTimeOf(utc, local));
        Close(view);
    }
}
