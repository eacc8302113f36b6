// The observer editor and the views computing for an observer: a position
// applied on the "Properties" page reaches them through the started
// program's own frame, nothing of its reaction held back. The views' clock
// ticks at the longest period the settings allow, so what follows at once is
// the editor's notification, not the clock.

#include "observer_views_support.h"

#include "model/instances/ViewCenter.h"
#include "views/graphics/WorldMaps.h"
#include "views/graphics/radar/ViewRadar.h"
#include "views/tables/PassRows.h"
#include "views/graphics/maps/cylindrical/CylindricalMap.h"

#include <QDateTime>

#include <optional>

namespace {

using namespace obsedit;

constexpr uint32_t kSatellite = 90001;
// The longest update period the settings page takes.
constexpr int kLongestUpdateMs = 90000;
// Pumping well inside one clock period.
constexpr int kRounds = 15000;

class ObserverPositionViews : public ObserverEditorViews {
protected:
    // An ISS-like satellite whose elements are of today, so its passes are
    // found wherever the views' clock stands.
    void AddSatelliteOfToday()
    {
        std::string entry = CatalogEntry({kSatellite, "TODAYSAT", "2020-001A"});
        const std::string epoch =
            QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate).toStdString() + "T00:00:00.000000";
        const size_t at = entry.find("2024-01-01T12:00:00.000000");
        ASSERT_NE(at, std::string::npos);
        entry.replace(at, epoch.size(), epoch);
        pugi::xml_document document;
        ASSERT_TRUE(document.load_string(entry.c_str()));
        Satellite* made = Satellite::CreateFromXml(app_->Satellites().GetRegistry(), document.first_child());
        ASSERT_TRUE(made && app_->Satellites().SetAt(kSatellite, made));
    }
    // The first pass of the satellite for the observer as the view shows it.
    static std::optional<double> FirstAos(const ViewPasses& view)
    {
        const auto* result = dynamic_cast<const PassesResult*>(view.HandOver().CurrentResult().get());
        if (!result || result->rows.empty() || !result->rows[0].hasPass || !result->rows[0].valid)
            return std::nullopt;
        return result->rows[0].aos;
    }
    // Where the map drew the observer, empty before it did.
    static std::optional<QRect> MarkerOf(const ViewCylindrical& map, uint32_t id)
    {
        const std::shared_ptr<const MapFrame> frame = map.CurrentFrame();
        if (frame)
            for (const MapFrame::TooltipArea& area : frame->tooltips)
                if (area.id == MakeObserverId(id))
                    return area.rect;
        return std::nullopt;
    }
};

TEST_F(ObserverPositionViews, ViewsFollowAnAppliedPositionOfTheirObserver)
{
    AddSatelliteOfToday();
    if (HasFatalFailure())
        return;
    app_->SetUpdateRate(kLongestUpdateMs);
    ViewPasses* passes = OpenPassesViewOf(2, {kSatellite});
    ASSERT_NE(passes, nullptr);
    ASSERT_TRUE(FirstAos(*passes)) << "Oslo sees the satellite";

    auto* radar = OpenView<ViewRadar>(command_id::kNewRadar);
    ASSERT_NE(radar, nullptr);
    {
        std::lock_guard lock(radar->HandOver().Worker().GroupLock());
        radar->EditedCenter().SetObserver(MakeObserverId(2));
        ASSERT_TRUE(radar->EditedCenter().SetType(ViewCenter::kDatabaseObserver));
    }
    Settle(*radar);
    auto* map = OpenView<ViewCylindrical>(command_id::kNewCylindrical);
    ASSERT_NE(map, nullptr);
    {
        std::lock_guard lock(map->HandOver().Worker().GroupLock());
        ASSERT_TRUE(map->GetObserverGroup().AddObserver(2, Find(2)));
    }
    Settle(*map);
    ASSERT_TRUE(MarkerOf(*map, 2)) << "the map draws the observer";

    struct Row {
        const char* what;
        QLineEdit* field;
        const char* text;
        double longitudeDeg;
        double latitudeDeg;
    };
    const Row rows[] = {
        {"fifty degrees south", Page()->LatitudeField(), "10", 10.75, 10.0},
        {"ninety degrees east", Page()->LongitudeField(), "100", 100.0, 10.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::optional<double> aosBefore = FirstAos(*passes);
        const std::optional<QRect> markerBefore = MarkerOf(*map, 2);
        const long radarBefore = radar->HandOver().Worker().Recalculations();
        Select(Root());
        Select(ItemOf(Group("Home"), 2));
        Type(row.field, QString::fromUtf8(row.text));
        Key(Page()->NameField(), Qt::Key_Return);
        ASSERT_FALSE(Editor()->IsPageModified()) << "applied";
        EXPECT_NEAR(Find(2)->GetPosition().GetLongitudeDeg(), row.longitudeDeg, 1e-9);
        EXPECT_NEAR(Find(2)->GetPosition().GetLatitudeDeg(), row.latitudeDeg, 1e-9);

        // The passes are searched again for the new place, before any tick.
        EXPECT_TRUE(apptest::PumpUntil(
            [&] {
                const std::optional<double> aos = FirstAos(*passes);
                return aos && aos != aosBefore && !passes->HandOver().Worker().RecalcEvent().IsSet();
            },
            kRounds))
            << "the passes view still shows the old place's passes";
        // The radar centred on the observer draws its sky again.
        EXPECT_TRUE(
            apptest::PumpUntil([&] { return radar->HandOver().Worker().Recalculations() > radarBefore; }, kRounds))
            << "the radar still shows the old place's sky";
        // The map draws the observer where it now stands at its next frame.
        frame_->OnClockTick();
        EXPECT_TRUE(apptest::PumpUntil(
            [&] {
                const std::optional<QRect> marker = MarkerOf(*map, 2);
                return marker && marker != markerBefore;
            },
            kRounds))
            << "the map still draws the observer at the old place";
        apptest::DrainEvents();
    }
}

} // namespace
