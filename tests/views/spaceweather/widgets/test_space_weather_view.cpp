// The space-weather view in the running program, against a local NOAA
// service: the panels as the published image reads them (levels, bars,
// badges, grey "no data", side by side or stacked), the products' day keys,
// failed downloads that keep the last records, a close during a stalled
// download, the page and the saved keys, and one view however often
// File > New asks.

#include "space_weather_fake.h"
#include "space_weather_test_data.h"
#include "tests/views/support/LocalTimeZone.h"

#include "app/frame/MainFrameWindow.h"
#include "model/core/StringIds.h"
#include "model/core/StringTable.h"
#include "ui/CommandIds.h"
#include "views/spaceweather/ViewSpaceWeather.h"
#include "views/spaceweather/ViewSpaceWeatherPP.h"

#include <QCheckBox>
#include <QMdiSubWindow>
#include <QPointer>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace swtest;
using namespace spaceweather;
using namespace swdata;

// Plain 0xRRGGBB values without alpha, to be compared with what At returns.
constexpr QRgb kGrey = 0x9F9F9F, kGreen = 0x92D050, kYellow = 0xFAD90A, kRed = 0xFF0000, kOrange = 0xFF9600;

// QImage::pixel gives 0xAARRGGBB. The mask drops the alpha byte, which for an opaque pixel is 0xFF
// and would make every comparison with the constants fail.
QRgb At(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

// How many pixels from the top of column x stay the colour.
int RunFromTop(const QImage& image, const QRect& box, int x, QRgb color, int from = 0)
{
    // Starts from pixels below the top and counts only the run after that point. The result is 0
    // if the first pixel already differs, and the run ends at the box's last row even if the
    // colour goes on below it.
    int y = box.top() + from;
    while (y <= box.bottom() && At(image, x, y) == color)
        ++y;
    return y - box.top() - from;
}

// Matches exact colours only, so a blended pixel at the edge of a letter or shape does not count.
bool HasColor(const QImage& image, const QRect& box, QRgb color)
{
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (At(image, x, y) == color)
                return true;
    return false;
}

class SpaceWeatherViewTest : public ProgramFixture {
protected:
    // Opens the view by its command and returns it after its first download, or null if none was
    // made. The reply must be set beforehand and must not hang, or the wait for that download
    // fails. The checks are EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    ViewSpaceWeather* Open(QSize size = QSize(600, 300))
    {
        EXPECT_TRUE(app_->Commands().Execute(command_id::kNewSpaceWeather));
        Drain();
        ViewSpaceWeather* view = nullptr;
        for (ViewBase* v : frame_->MdiViews())
            if (auto* sw = dynamic_cast<ViewSpaceWeather*>(v))
                view = sw;
        if (!view)
            return nullptr;
        view->resize(size);
        // Both halves are needed: the count shows that a download has taken place, the flag that
        // none is still running.
        EXPECT_TRUE(PumpUntil([&] { return view->Downloads() >= 1 && !view->IsDownloading(); }));
        Redraw(view);
        return view;
    }
    // The frame drawn from what the view holds now (its records, days and
    // size), not one begun before the caller's last change.
    static std::shared_ptr<const SpaceWeatherFrame> Redraw(ViewSpaceWeather* view)
    {
        EXPECT_TRUE(apptest::PumpUntilRecalculated(*view));
        // The shared pointer keeps this frame's image alive while later redraws replace the view's
        // current one. It may be null, so callers assert on it before using it.
        const auto frame = view->CurrentFrame();
        EXPECT_TRUE(frame && frame->image.size() == view->size());
        return frame;
    }
    static void ShowOnly(ViewSpaceWeather* view, std::initializer_list<int> days)
    {
        // Value-initialised, so every day is off until listed. Days can be negative, and DayIndex
        // turns them into array positions.
        ViewSpaceWeather::Days shown{};
        for (int day : days)
            shown[static_cast<size_t>(DayIndex(day))] = true;
        view->SetEditedDays(shown);
    }
    // Downloads again and waits for the records (taken on this thread before
    // the download ends) and the frame drawn from them.
    std::shared_ptr<const SpaceWeatherFrame> Download(ViewSpaceWeather* view)
    {
        // Taken before the tick, so that an earlier download cannot satisfy the wait below.
        const long before = view->Downloads();
        // Called directly, since the view's own timer ticks only once a minute.
        view->OnDownloadTick();
        EXPECT_TRUE(PumpUntil([&] { return view->Downloads() > before && !view->IsDownloading(); }));
        return Redraw(view);
    }
};

TEST_F(SpaceWeatherViewTest, BeforeAnyDataEveryPanelIsGreyNoData)
{
    // Open cannot be used in this test, because it waits for the first download to end.
    noaa_.SetScales({200, "", true}); // the first download never ends
    ASSERT_TRUE(app_->Commands().Execute(command_id::kNewSpaceWeather));
    Drain();
    ASSERT_EQ(frame_->MdiViews().size(), 1u);
    auto* view = dynamic_cast<ViewSpaceWeather*>(frame_->MdiViews().front());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->ViewId(), ViewSpaceWeather::kViewId);
    view->resize(1000, 300);
    // The request has reached the service, so the download thread is inside the transfer when the
    // view is closed further down.
    ASSERT_TRUE(PumpUntil([&] { return noaa_.ScalesRequests() == 1; }));
    auto frame = Redraw(view);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->drawing.panels, 5) << "days -1 to 3 by default";
    // Sampled one pixel inside the corner, off the box's outline.
    for (const QRect& box : frame->drawing.boxes)
        EXPECT_EQ(At(frame->image, box.left() + 1, box.top() + 1), kGrey);
    // The records exist before anything was received, each with the text "no data".
    for (const auto& [day, record] : view->Records())
        EXPECT_EQ(record.geomagnetic.text, "no data") << day;

    // Closing the view while its download hangs: the frame goes, the
    // transfer is cancelled and the thread joined.
    QPointer<ViewSpaceWeather> guard(view);
    // Climbs from the view to the MDI window around it and closes that, as a user would.
    for (QWidget* w = view; w; w = w->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
            sub->close();
            break;
        }
    // The pointer turns null when the view is destroyed. The low-speed limit is 600 s here, so the
    // hung transfer has to be cancelled for this to happen in time.
    EXPECT_TRUE(PumpUntil([&] { return guard.isNull(); }));
}

TEST_F(SpaceWeatherViewTest, ScalesAsTheImageShowsThem)
{
    struct Case {
        const char* label;
        std::string members; // of day "1"
        QRgb corner;         // the R box's top-left pixel
        int redPercent;      // 0: no bars
        // Where the yellow bar ends, measured from the top of the box and so including the red
        // part. For 35 and 5 that is 40, their sum; for 95 and 10, whose sum would pass 100, it is
        // 95.
        int yellowPercent;
    } cases[] = {
        {"35 and 5", ",\"R\":{\"Scale\":null,\"Text\":null,\"MinorProb\":\"35\",\"MajorProb\":\"5\"}", kRed, 5, 40},
        {"minor null", ",\"R\":{\"Scale\":null,\"Text\":\"quiet\",\"MinorProb\":null,\"MajorProb\":\"5\"}", kGrey, 0, 0},
        {"30 and 0", ",\"R\":{\"Scale\":null,\"Text\":null,\"MinorProb\":30,\"MajorProb\":0}", kGreen, 0, 0},
        {"95 and 10", ",\"R\":{\"Scale\":null,\"Text\":null,\"MinorProb\":95,\"MajorProb\":10}", kRed, 10, 95},
    };
    // Open downloads at once and needs a valid reply. The loop then sends each case again, the
    // first included.
    noaa_.SetScales({200, "{" + Day("1", cases[0].members) + "}", false});
    ViewSpaceWeather* view = Open();
    ASSERT_NE(view, nullptr);
    ShowOnly(view, {0, 1});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        noaa_.SetScales({200, "{" + Day("1", c.members) + "}", false});
        auto frame = Download(view);
        ASSERT_TRUE(frame);
        ASSERT_EQ(frame->drawing.panels, 2);
        EXPECT_FALSE(frame->drawing.panelsStacked);
        EXPECT_FALSE(frame->drawing.boxesStacked);
        // An ASSERT, because the measuring below starts at the top edge and means nothing for bars
        // that grow upward.
        ASSERT_TRUE(frame->drawing.barsDownward);
        // Boxes are listed panel by panel, three to a panel with R first: 0 to 2 belong to day 0,
        // 3 to 5 to day 1.
        const QRect box = frame->drawing.boxes[3]; // day 1, R
        const int x = box.left() + 1;
        EXPECT_EQ(At(frame->image, x, box.top()), c.corner);
        // A grey or green box has no bars to measure, so the absence of yellow is the whole check.
        if (c.redPercent == 0) {
            EXPECT_FALSE(HasColor(frame->image, box, kYellow));
            continue;
        }
        const double length = box.height();
        const int red = RunFromTop(frame->image, box, x, kRed);
        // In a box 200 pixels high, 5 percent gives a red bar of 10 pixels. One pixel of tolerance
        // allows for rounding at the bar's end.
        EXPECT_NEAR(red, std::ceil(c.redPercent * length / 100), 1.0) << "red bar, pixels";
        // Starts below the red bar and returns the yellow run alone, so red is added back to get
        // the end of the bar: at height 200, 10 + 70 = 80 pixels, or 40 percent.
        const int yellow = RunFromTop(frame->image, box, x, kYellow, red);
        EXPECT_NEAR(red + yellow, std::ceil(c.yellowPercent * length / 100), 1.0) << "yellow bar, pixels";
        if (c.yellowPercent < 100) {
            // The extra pixel steps over the edge between the bars and the green, where rounding
            // may shift the border by one.
            EXPECT_EQ(At(frame->image, x, box.top() + red + yellow + 1), kGreen);
        }
    }
}

// The day-0 panel's stamp in the computer's zone under local time: drawn in
// local time, the panel is the one drawn in UTC from a stamp 5 h 45 min
// later (tests/views/support/LocalTimeZone.h).
class LocalTimeSpaceWeather : public SpaceWeatherViewTest {};

TEST_F(LocalTimeSpaceWeather, TheStampFollowsTheComputersZone)
{
    localtime_test::KathmanduZone zone;
    ViewSpaceWeather* view = Open();
    ASSERT_NE(view, nullptr);
    ShowOnly(view, {0});
    const auto draw = [&](const std::string& time, bool local) {
        // Set before the download, so that the frame drawn from the new records already uses the
        // chosen zone.
        localtime_test::KathmanduZone::ShowLocal(local);
        noaa_.SetScales({200, "{\"0\":{\"DateStamp\":\"2024-05-10\",\"TimeStamp\":\"" + time + "\"}}", false});
        const auto frame = Download(view);
        EXPECT_TRUE(frame);
        return frame ? frame->image : QImage();
    };
    const QImage local = draw("16:54:00", true);
    // Kathmandu is 5 h 45 min ahead of UTC: 16:54 + 5:45 = 22:39, still the same day, so both
    // replies can carry the same date stamp.
    const QImage reference = draw("22:39:00", false);
    // Two null images compare equal, so a failed draw has to be ruled out before the comparison.
    ASSERT_FALSE(local.isNull());
    EXPECT_TRUE(local == reference) << "the stamp is not the zone's time";
    EXPECT_FALSE(local == draw("16:54:00", false)) << "the stamp in UTC must differ for the check to mean anything";
}

TEST_F(SpaceWeatherViewTest, ObservedLevelWithItsBadgeAndIgnoredMembers)
{
    const std::string g3 = ",\"G\":{\"Scale\":\"3\",\"Text\":\"strong\"}";
    // Only "0" names a day the view keeps. 7 and -5 lie outside its range and "foo" is no number;
    // each carries a G entry that would show up if it were taken.
    noaa_.SetScales({200,
                     "{" + Day("0", g3) + "," + Day("7", ",\"G\":{\"Scale\":5,\"Text\":\"x\"}") + "," +
                         Day("-5", g3) + "," + Day("foo", ",\"G\":{\"Scale\":1,\"Text\":\"minor\"}") + "}",
                     false});
    ViewSpaceWeather* view = Open();
    ASSERT_NE(view, nullptr);
    const auto records = view->Records();
    // The out-of-range members add no entries: the map has its eight days whatever the reply
    // holds.
    EXPECT_EQ(records.size(), 8u);
    // A conversion that turned "foo" into 0 would put level 1 here in place of 3.
    EXPECT_EQ(records.at(0).geomagnetic.scale, 3) << "the member \"foo\" leaves day 0 alone";
    EXPECT_EQ(records.at(0).geomagnetic.text, "strong");
    // Day 3 is not in the reply, so it stays as it was before any data.
    EXPECT_EQ(records.at(3).geomagnetic.text, "no data");

    ShowOnly(view, {0, 1});
    auto frame = Redraw(view);
    ASSERT_TRUE(frame);
    // Index 2 is the third box of the first panel, day 0's G.
    const QRect g = frame->drawing.boxes[2];
    EXPECT_EQ(At(frame->image, g.left() + 1, g.top() + 1), kOrange);
    EXPECT_TRUE(HasColor(frame->image, g, 0xFFFFFF)) << "the white badge";
    EXPECT_FALSE(frame->drawing.boxesStacked);

    // Now higher than wide, where the earlier 600 by 300 set the panels side by side. Box 0 opens
    // day 0's panel and box 3 day 1's.
    view->resize(300, 600);
    frame = Redraw(view);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->drawing.panelsStacked);
    EXPECT_LT(frame->drawing.boxes[0].bottom(), frame->drawing.boxes[3].top()) << "day 0 above day 1";
}

TEST_F(SpaceWeatherViewTest, FailedDownloadsWarnOnceAndKeepTheLastRecords)
{
    // Level 2 is the good record that each failure below must leave standing.
    noaa_.SetScales({200, "{" + Day("0", ",\"G\":{\"Scale\":\"2\",\"Text\":\"moderate\"}") + "}", false});
    ViewSpaceWeather* view = Open();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->Records().at(0).geomagnetic.scale, 2);
    // Makes the reply that never comes fail after about a second instead of 600. It can be changed
    // after Open because the options function reads the profile anew at each call.
    noaa_.profile.WriteInt("HTTP", "LOW_SPEED_TIME_S", 1);
    const std::string failed = LoadStringText(IDS_SPACE_WEATHER_SCALES_FAILED);
    struct Case {
        const char* label;
        // The cases run in order and build on the route left by the one before: "never answers"
        // uses the port that "status 500" restored, and the last two the port that "a JSON array"
        // restored.
        std::function<void()> arrange;
        // Only the start is compared where the rest is the transfer library's own wording, hence
        // the bare " [" in those cases.
        std::string expected; // start of the one warning
    } cases[] = {
        {"refused", [&] { noaa_.routePort = NoaaFake::ClosedPort(); }, failed + " ["},
        {"status 500", [&] { noaa_.routePort = noaa_.Port(); noaa_.SetScales({500, "oops", false}); },
         failed + " [HTTP status 500]"},
        {"never answers", [&] { noaa_.SetScales({200, "", true}); }, failed + " ["},
        {"another host's certificate", [&] { noaa_.routePort = noaa_.OtherHostPort(); }, failed + " ["},
        {"a JSON array", [&] { noaa_.routePort = noaa_.Port(); noaa_.SetScales({200, "[1,2]", false}); },
         LoadStringText(IDS_SPACE_WEATHER_INVALID_JSON)},
        {"empty", [&] { noaa_.SetScales({200, "", false}); }, LoadStringText(IDS_SPACE_WEATHER_INVALID_JSON)},
        {"not UTF-8, nested", [&] { noaa_.SetScales({200, "\xff[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[", false}); },
         LoadStringText(IDS_SPACE_WEATHER_INVALID_JSON)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new capture for each case, so that the count of one warning covers this download
        // alone.
        gptest::ScopedCapture capture;
        // For the certificate case the route leads to a server signed by the same authority but
        // named other.example, while the request is for localhost. The name is then the only thing
        // that can fail.
        c.arrange();
        Download(view);
        const std::vector<std::string> lines = capture->Lines();
        ASSERT_EQ(lines.size(), 1u) << capture->Dump();
        EXPECT_EQ(lines[0].rfind(c.expected, 0), 0u) << lines[0];
        EXPECT_GT(lines[0].size(), failed.size()) << "the error text follows";
        EXPECT_EQ(view->Records().at(0).geomagnetic.scale, 2) << "the last records stay";
    }
}

TEST_F(SpaceWeatherViewTest, ADayHoldingANulKeepsItsLastRecordTheOthersAreRead)
{
    // Regression: a raw NUL in one day's text made the whole reply invalid
    // JSON, so no day was read; one written "\u0000" in a number's text was
    // read up to it ("4<NUL>5" as level 4) over the day's good record.
    const auto g = [](const std::string& scale, const std::string& text) {
        // Scale and text are inserted unescaped, so a case can send a raw NUL byte or the six
        // characters of a JSON escape.
        return ",\"G\":{\"Scale\":\"" + scale + "\",\"Text\":\"" + text + "\"}";
    };
    // Day 1 starts at level 2, "moderate", the record it must keep; days 0 and 2 start at 1 and
    // must change.
    noaa_.SetScales({200, "{" + Day("0", g("1", "minor")) + "," + Day("1", g("2", "moderate")) + "," +
                              Day("2", g("1", "minor")) + "}", false});
    ViewSpaceWeather* view = Open();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->Records().at(1).geomagnetic.text, "moderate");
    struct Case {
        const char* label;
        // A std::string because it may hold a raw NUL. The case below gives its length, 6,
        // explicitly, as a C string would stop after "mi".
        std::string day1;   // day 1's G entry
        // 3 and then 4, different from the first reply's 1 and from each other, so a day left
        // unread in either round is noticed.
        int around;         // the level of days 0 and 2
        std::string field;  // as the warning names it
    } cases[] = {
        {"raw byte in the text", g("4", std::string("mi\0nor", 6)), 3, "G Text 'mi<NUL>nor'"},
        {"written \\u0000 in the level", g("4\\u00005", "severe"), 4, "G Scale '4<NUL>5'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string around = g(std::to_string(c.around), "level " + std::to_string(c.around));
        noaa_.SetScales({200, "{" + Day("0", around) + "," + Day("1", c.day1) + "," + Day("2", around) + "}", false});
        gptest::ScopedCapture capture;
        Download(view);
        const auto records = view->Records();
        EXPECT_EQ(records.at(0).geomagnetic.scale, c.around) << "the days around it are read";
        EXPECT_EQ(records.at(2).geomagnetic.scale, c.around);
        // Had "4<NUL>5" been read up to the NUL, this would be 4.
        EXPECT_EQ(records.at(1).geomagnetic.scale, 2) << "the refused day keeps its last record";
        EXPECT_EQ(records.at(1).geomagnetic.text, "moderate");
        const std::vector<std::string> lines = capture->Lines();
        ASSERT_EQ(lines.size(), 1u) << capture->Dump();
        // The refusal names the day, the host and path, and the field, with the NUL made visible
        // as <NUL>.
        EXPECT_EQ(lines[0], "Day 1 (Predicted: Rest of today) of the scales in 'localhost/products/noaa-scales.json' "
                            "was refused: its " + c.field + " holds a NUL character.");
        EXPECT_EQ(capture->SeverityOf("Day 1"), static_cast<int>(MessageSeverity::Warning));
    }
}

TEST_F(SpaceWeatherViewTest, PageKeysAndOneViewOnly)
{
    ViewSpaceWeather* view = Open();
    ASSERT_NE(view, nullptr);
    // The command returns false while a view is open, and the count below shows that it made no
    // second one.
    EXPECT_FALSE(app_->Commands().Execute(command_id::kNewSpaceWeather));
    Drain();
    EXPECT_EQ(frame_->MdiViews().size(), 1u) << "File > New opens one view";
    EXPECT_FALSE(view->Capabilities().usesTimeOffset);
    EXPECT_FALSE(view->Capabilities().timeControl);
    EXPECT_TRUE(view->Time().IsPaused());
    // One minute, in milliseconds.
    EXPECT_EQ(view->DownloadTimer().interval(), 60000);
    EXPECT_TRUE(view->DownloadTimer().isActive());

    ViewSpaceWeather::Days days{};
    // One earlier day, for which the page has no box, and one that it shows, to see what Apply
    // does with each.
    days[static_cast<size_t>(DayIndex(-3))] = true;
    days[static_cast<size_t>(DayIndex(2))] = true;
    view->SetEditedDays(days);
    ViewPropertyPage* page = view->GetOwnPage();
    ASSERT_NE(page, nullptr);
    view->InitPropertyPage(*page);
    // kCheckIds and kCheckDays run in parallel: entry i of one is the box for the day at entry i
    // of the other. Only day 2's box may be ticked.
    for (size_t i = 0; i < ViewSpaceWeatherPP::kCheckIds.size(); ++i)
        EXPECT_EQ(page->Control<QCheckBox>(ViewSpaceWeatherPP::kCheckIds[i])->isChecked(),
                  ViewSpaceWeatherPP::kCheckDays[i] == 2);
    page->Control<QCheckBox>(ViewSpaceWeatherPP::kCheckIds[0])->click(); // two days ahead
    // Apply replaces the whole set with what the boxes say: day 2 stays, day 3 joins by the click,
    // and day -3 is dropped.
    ASSERT_TRUE(view->ApplyPropertyPage(*page));
    const ViewSpaceWeather::Days applied = view->EditedDays();
    EXPECT_FALSE(applied[static_cast<size_t>(DayIndex(-3))]) << "the page hides the earlier days";
    EXPECT_TRUE(applied[static_cast<size_t>(DayIndex(2))]);
    EXPECT_TRUE(applied[static_cast<size_t>(DayIndex(3))]);

    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("Views");
    view->SaveToXml(root);
    pugi::xml_node element = root.child("ViewSpaceWeather");
    ASSERT_TRUE(element);
    std::vector<std::string> keys;
    for (const pugi::xml_attribute& a : element.child("Properties").attributes())
        keys.push_back(a.name());
    // Guards begin() + 8 in the next check, which would run past the end of a shorter list.
    // Further attributes may follow these eight.
    ASSERT_GE(keys.size(), 8u);
    EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 8),
              (std::vector<std::string>{"DISPLAY_PRESENT", "DISPLAY_THREE_DAYS_PREVIOUS", "DISPLAY_TODAY_MAXIMUM",
                                        "DISPLAY_TODAY_REST_OF", "DISPLAY_TOMORROW", "DISPLAY_TWO_DAYS_AHEAD",
                                        "DISPLAY_TWO_DAYS_PREVIOUS", "DISPLAY_YESTERDAY"}));
    // Both edits go against the saved state and the default days: YESTERDAY turns day -2 on,
    // TOMORROW turns day 2 off. Day 3 is left alone and must come back as saved, so a view that
    // ignored the keys would fail.
    element.child("Properties").attribute("DISPLAY_YESTERDAY").set_value("1");
    element.child("Properties").attribute("DISPLAY_TOMORROW").set_value("0");
    // Built straight from the edited element, without the frame.
    ViewSpaceWeather loaded(&element);
    const ViewSpaceWeather::Days read = loaded.EditedDays();
    EXPECT_TRUE(read[static_cast<size_t>(DayIndex(-2))]);
    EXPECT_FALSE(read[static_cast<size_t>(DayIndex(2))]);
    EXPECT_TRUE(read[static_cast<size_t>(DayIndex(3))]);

    const std::vector<FakeRequest> requests = noaa_.Requests();
    ASSERT_FALSE(requests.empty());
    // The first request comes from opening the view, as the program's dialog has no period and
    // sends none. The header is looked up under its lower-case name.
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/products/noaa-scales.json");
    EXPECT_EQ(requests[0].headers.at("content-type"), "application/x-www-form-urlencoded");
}

} // namespace
