// A view's title as its frame shows it, in the computer's zone under local
// time: the view's date moved into the zone and the zone named in place of
// UTC (tests/views/support/LocalTimeZone.h).

#include "view_base_support.h"

#include "tests/views/support/LocalTimeZone.h"

#include "app/workspace/ChildFrame.h"
#include "ui/AppMessages.h"

#include <string>

namespace viewtest {
namespace {

constexpr double kTitleDate = 2451545.0; // 2000-01-01 12:00:00 UTC

class LocalTimeTitles : public ViewFixture {};

TEST_F(LocalTimeTitles, TheFramesTitleShowsTheViewDateInTheComputersZone)
{
    localtime_test::KathmanduZone zone;
    CountingView* view = MakeView();
    view->SetName(QStringLiteral("ISS"));
    view->Time().SetPaused(true, kTitleDate);
    view->Commit();
    QWidget* frame = FrameOf(view)->FrameWidget();
    // The setting reaches the views as a clock change does: each rebuilds
    // its title.
    const auto shown = [&](bool local) {
        services_.local = local;
        localtime_test::KathmanduZone::ShowLocal(local);
        frame->setWindowTitle(QStringLiteral("stale"));
        view->HandOver().Target()->Post(UWM_TIME_CHANGED);
        EXPECT_TRUE(PumpUntil([&] { return frame->windowTitle() != QStringLiteral("stale"); }));
        return frame->windowTitle().toStdString();
    };
    const std::string utc = shown(false);
    ASSERT_EQ(utc, "ISS [2000-01-01 12:00:00 UTC] (paused)");
    const std::string local = shown(true);
    const std::string date = "ISS [2000-01-01 12:00:00";
    EXPECT_TRUE(localtime_test::IsKathmanduTimeOf(date, local.substr(0, date.size())));
    EXPECT_EQ(local.find("UTC"), std::string::npos) << local;
    EXPECT_TRUE(local.ends_with("] (paused)")) << local;
}

} // namespace
} // namespace viewtest
