// The tracking view in a real child frame with the real engine and the
// tracking core's recording plug-in: its columns as objects come, go and are
// restored from a document (also a damaged one), the cells and colours
// against the engine's values, the Track command, the exit PARK, printing
// and CSV.
#include "tracking_view_fixture.h"
#include "app/workspace/ChildFrame.h"
#include "FakeRotorPlugin.h"
#include "satellite_test_support.h"

#include "model/astro/TimeHelpers.h"
#include "model/bodies/SPICEBodyCatalog.h"
#include "model/core/Formatting.h"
#include "model/core/StringIds.h"
#include "model/core/StringTable.h"
#include "tracking/PointingDecision.h"
#include "tracking/view/TrackingListCtrl.h"
#include "tracking/view/ViewTracking.h"
#include "ui/AppText.h"
#include "model/core/Notifications.h"
#include "model/instances/ClipboardFormats.h"

#include <QApplication>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

#include <pugixml.hpp>

#include <sstream>

using namespace tabletest;
using namespace trackingtest;

namespace {

// Model rows are the table's rows 1-16.
constexpr int kCatalogueRow = 0;
// These are model indexes counting from 0, while TrackingRowTitleIds() counts the same rows from
// 1. The duration row is therefore 8 here but entry 9 there, and a loop over the titles runs from
// 1 to 16.
constexpr int kOrbitRow = 1;
constexpr int kAosRow = 2;
constexpr int kDurationRow = 8;
constexpr int kElevationRow = 9;
constexpr int kAzimuthRow = 10;

// Red goes in the lowest byte and blue in the third, so Rgb(255, 127, 0) gives 0x007FFF and not
// 0xFF7F00. Each argument must stay within 0-255, since a larger one would spill into the next
// channel.
constexpr ColorRef Rgb(unsigned r, unsigned g, unsigned b)
{
    return static_cast<ColorRef>(r | (g << 8) | (b << 16));
}

// The expected texts are made by passing the engine's numbers for the same moment through the
// product's own formatters, so the test checks that the right value reaches the right cell and not
// how the number is written. Both rounds use one view and must leave it untracked and unselected
// for the next.
TEST_F(TrackingViewTest, CellsAreTheEnginesValuesBeforeAndDuringThePass)
{
    // Julian dates count days, so seconds are divided by 86400: 600 seconds are about 0.0069 of a
    // day. This moment lies ten minutes before the satellite rises, the other one halfway through
    // the pass.
    const double before = pass_.aos - 600.0 / 86400.0;
    const double during = (pass_.aos + pass_.los) / 2;
    ViewTracking* view = MakeView(before);
    EXPECT_EQ(view->GetViewClassName(), "ViewTracking");
    EXPECT_EQ(view->HelpTopic(), "ViewsTracking.htm");
    EXPECT_TRUE(view->Time().BuildTitleText().startsWith("Tracking")) << view->Time().BuildTitleText().toStdString();
    Add(view, MakeSatelliteId(iss_));
    Add(view, MakeSPICEBodyId(301));
    ASSERT_TRUE(Recalculate(view));
    // A newly added object takes the first column after the titles and pushes the earlier ones
    // right. The satellite was added first and the Moon second, so in the checks below the Moon is
    // column 1 and the satellite column 2.
    EXPECT_EQ(Headings(view), (std::vector<QString>{"Moon", "ISS-LIKE"}));
    EXPECT_EQ(view->List()->Model().rowCount(), 16);
    EXPECT_EQ(Cell(view, 0, 0), "Catalog number");
    EXPECT_EQ(Cell(view, 15, 0), "Altitude (km)");

    for (double t : {before, during}) {
        SCOPED_TRACE(t == before ? "before the pass" : "during the pass");
        // The time alone does not refresh the cells for the checks; the recalculation that follows
        // has to finish first, or they would compare the previous round's texts with this round's
        // numbers.
        SetTime(view, t);
        ASSERT_TRUE(Recalculate(view));
        double el = 0, az = 0;
        PassSummary pass;
        Engine(t, before, el, az, pass);
        std::string text;
        FormatElevation(el, text, 2, 0);
        EXPECT_EQ(Cell(view, kElevationRow, 2).toStdString(), text);
        FormatAzimuth(az, text, 2, 0);
        EXPECT_EQ(Cell(view, kAzimuthRow, 2).toStdString(), text);
        FormatJulianDate(pass.aos, text, false, false);
        EXPECT_EQ(Cell(view, kAosRow, 2).toStdString(), text);
        // Row 9 counts down to AOS, then to LOS.
        FormatDuration(t < pass.aos ? pass.aos - t : pass.los - t, text);
        // With t ten minutes before pass.aos the expected text stands for 600 seconds; halfway
        // through the pass it stands for half the pass's length. A cell that kept counting to AOS
        // would fail the second round.
        EXPECT_EQ(Cell(view, kDurationRow, 2).toStdString(), text);
        EXPECT_EQ(Cell(view, kCatalogueRow, 2).toStdString(), std::to_string(iss_));
        // A body has no catalogue or orbit number on screen.
        EXPECT_EQ(Cell(view, kCatalogueRow, 1), "---");
        EXPECT_EQ(Cell(view, kOrbitRow, 1), "---");
        // Only the two number rows are blank for a body. Its elevation is calculated like a
        // satellite's, so dashes here would mean that the Moon got no position at all.
        EXPECT_NE(Cell(view, kElevationRow, 1), "---");

        // Orange in the pass, normal before it; green and yellow when tracked.
        EXPECT_EQ(Background(view, 2), t == before ? view->GetCellBackgroundColor(false, false) : Rgb(255, 127, 0));
        // Tracking changes the colour rule for the column, and the recalculation in between brings
        // the tracked object into the result that TrackedColumn reads. The background is checked
        // only after both.
        view->Controller().SendTrackedObjectTLE(MakeSatelliteId(iss_));
        ASSERT_TRUE(Recalculate(view));
        EXPECT_EQ(TrackedColumn(view), MakeSatelliteId(iss_));
        EXPECT_EQ(Background(view, 2), t == before ? Rgb(255, 255, 0) : Rgb(0, 255, 0));
        // The selection flag is read at paint time from the instance.
        CSharedPtr<SatelliteInstance> instance;
        {
            // The group is shared with the worker, so the lookup needs its lock. The lock is held
            // for the lookup alone; the shared pointer keeps the instance alive after the block
            // ends.
            std::lock_guard lock(view->HandOver().Worker().GroupLock());
            instance = view->GetSatelliteGroup().Lookup(MakeSatelliteId(iss_));
        }
        instance->SetSelected(true);
        // There is deliberately no recalculation between SetSelected and this check. Selection
        // raises the blue channel of the tracking colours from 0 to 127, so yellow (255, 255, 0)
        // becomes (255, 255, 127) before the pass.
        EXPECT_EQ(Background(view, 2), t == before ? Rgb(255, 255, 127) : Rgb(0, 255, 127));
        // Selection and tracking are both undone here because the next round starts by expecting
        // the colour of a column that is neither selected nor tracked.
        instance->SetSelected(false);
        view->Controller().SendTrackedObjectTLE(kNoObjectId);
        ASSERT_TRUE(Recalculate(view));
    }
}

// Three flags give 2 x 2 x 2 = 8 combinations, and the table lists them all. The two colours
// passed in are used only when the object is neither tracked nor in a pass; the other six results
// are fixed, with selection lifting blue from 0 to 127.
TEST(TrackingCellColours, TheEightCases)
{
    // The two values differ from each other and from the fixed colours, whose channels are 0, 127
    // or 255. If the function swapped them or returned a fixed colour instead, the comparison
    // would show it.
    const ColorRef selectedColor = 0x123456, normal = 0xABCDEF;
    struct Case {
        bool selected, tracked, inPass;
        ColorRef want;
    } const cases[] = {
        {true, true, true, Rgb(0, 255, 127)},   {true, true, false, Rgb(255, 255, 127)},
        {true, false, true, Rgb(255, 127, 127)}, {true, false, false, selectedColor},
        {false, true, true, Rgb(0, 255, 0)},     {false, true, false, Rgb(255, 255, 0)},
        {false, false, true, Rgb(255, 127, 0)},  {false, false, false, normal},
    };
    // On a failure the three flags are printed side by side as digits: 101 means selected, not
    // tracked, in a pass.
    for (const Case& c : cases)
        EXPECT_EQ(TrackingCellBackground(c.selected, c.tracked, c.inPass, selectedColor, normal), c.want)
            << c.selected << c.tracked << c.inPass;
}

// Starts from inputs that hold only a name and then switches on one group of data at a time. Each
// has... flag decides whether the values beside it may be used, so a value without its flag must
// not reach a cell or the pass decision.
TEST(TrackingStatusCells, MissingDataShowsDashes)
{
    TrackingCellInputs in;
    in.name = "X";
    // The loop begins at row 3 because rows 1 and 2 hold the catalogue and orbit numbers, which
    // this test leaves aside. The last argument, false, stands for a satellite and not a body.
    for (size_t row = 3; row <= 16; ++row)
        EXPECT_EQ(FormatStatusCell(TrackingRowTitleIds()[row], in, 2460000.5, false), "---") << row;
    // One flag covers both the range and its rate. Both are written with three decimals:
    // 1234.56789 is rounded to 1234.568, and -6.5 is filled up to -6.500.
    in.hasRange = true;
    in.rangeKm = 1234.56789;
    in.rangeRateKmPerSec = -6.5;
    EXPECT_EQ(FormatStatusCell(IDS_TEXTUAL_RANGE, in, 0, false), "1234.568");
    EXPECT_EQ(FormatStatusCell(IDS_TEXTUAL_RANGE_RATE, in, 0, false), "-6.500");
    // No position: never in pass, even with a pass around the time.
    in.hasPass = true;
    // The pass runs from 1 to 3 and includes its start side only up to, but not at, LOS: time 2 is
    // inside, while time 3 is already outside.
    in.pass.aos = 1;
    in.pass.los = 3;
    EXPECT_FALSE(TrackingInPass(in, false, 2));
    in.hasPosition = true;
    EXPECT_TRUE(TrackingInPass(in, false, 2));
    EXPECT_FALSE(TrackingInPass(in, false, 3));
    // Without pass data the elevation decides for a satellite: at 5 degrees, above the horizon, it
    // counts as in a pass. A body with the same inputs does not, so the Moon standing high is not
    // coloured as a pass.
    in.hasPass = false;
    in.elevationDeg = 5;
    EXPECT_TRUE(TrackingInPass(in, false, 2));
    EXPECT_FALSE(TrackingInPass(in, true, 2)) << "a body without a pass";
}

TEST_F(TrackingViewTest, DefaultDrawingUntilTheFirstUpdate)
{
    // NewView hands over the view without waiting for a first result, unlike MakeView. That is the
    // state a paint can meet just after opening: the one column is the titles', and
    // PaintColorsRead() tells the drawing that there are no colours to use yet.
    ViewTracking* view = NewView(pass_.aos);
    // Rows and titles are there at once; no colours read, so the plain drawing.
    EXPECT_EQ(view->List()->Model().rowCount(), 16);
    EXPECT_EQ(view->List()->Model().columnCount(), 1);
    EXPECT_FALSE(view->PaintColorsRead());
    EXPECT_EQ(Cell(view, 0, 0), "Catalog number");
    delete view;
}

// Follows one command through its three outcomes: it starts tracking the current object, moves
// tracking to another one, and stops when the current object is already the tracked one.
// UpdateCommand is asked again after each step because the check mark depends on both the current
// and the tracked object.
TEST_F(TrackingViewTest, TrackCommandTogglesAndTheCheckMarkFollows)
{
    ViewTracking* view = MakeView((pass_.aos + pass_.los) / 2);
    ASSERT_TRUE(AddLowOrbit(services_.satellites, satellite_test::kEpoch, 90001, "OTHER", 7000, 51, 10, 20));
    Add(view, MakeSatelliteId(iss_));
    Add(view, MakeSatelliteId(90001));
    ComPtr<FakeRotorPlugin> plugin = Attach(view);
    TrackingSettings settings = view->EditedSettings();
    // Parking has to be off for the end of the test. With it on, stopping could bring a PARK
    // command, and then neither the number of commands nor the status lines would stay as they
    // were.
    settings.parkWhenNotTracking = 0;
    view->SetEditedSettings(settings);

    bool enabled = false, checked = false;
    view->Objects().SetCurrentObjectId(MakeSatelliteId(iss_));
    ASSERT_TRUE(view->UpdateCommand(command_id::kTrack, enabled, checked));
    EXPECT_TRUE(enabled);
    EXPECT_FALSE(checked);
    EXPECT_TRUE(view->OnCommand(command_id::kTrack));
    EXPECT_EQ(view->Controller().Host().TrackedObject(), MakeSatelliteId(iss_));
    view->UpdateCommand(command_id::kTrack, enabled, checked);
    EXPECT_TRUE(checked);
    ASSERT_TRUE(Recalculate(view));
    Drain();
    ASSERT_FALSE(plugin->Commands().empty());
    // Either reason proves that the antenna was sent after the satellite. Which of the two comes
    // depends on how the pointing was decided, and that is not what this test is about.
    const std::string reason = plugin->Commands().back().reason;
    EXPECT_TRUE(reason == "TRACK" || reason == "SLEW") << reason;
    const QString azimuthLine = view->StatusLineText(ViewTracking::kAzimuthLineId);
    const QString elevationLine = view->StatusLineText(ViewTracking::kElevationLineId);
    EXPECT_TRUE(azimuthLine.startsWith("Azimuth (degrees): ")) << azimuthLine.toStdString();
    EXPECT_TRUE(elevationLine.startsWith("Elevation (degrees): ")) << elevationLine.toStdString();

    // Another object: tracking moves to it.
    view->Objects().SetCurrentObjectId(MakeSatelliteId(90001));
    // Only the current object has changed, not the tracked one, so the mark must already be gone
    // before the command is run.
    view->UpdateCommand(command_id::kTrack, enabled, checked);
    EXPECT_FALSE(checked);
    view->OnCommand(command_id::kTrack);
    EXPECT_EQ(view->Controller().Host().TrackedObject(), MakeSatelliteId(90001));
    view->UpdateCommand(command_id::kTrack, enabled, checked);
    EXPECT_TRUE(checked);
    // The tracked one again: tracking stops; the lines keep the last command.
    view->OnCommand(command_id::kTrack);
    EXPECT_EQ(view->Controller().Host().TrackedObject(), kNoObjectId);
    ASSERT_TRUE(Recalculate(view));
    Drain();
    EXPECT_EQ(TrackedColumn(view), kNoObjectId);
    const QString lastAzimuth = view->StatusLineText(ViewTracking::kAzimuthLineId);
    const QString lastElevation = view->StatusLineText(ViewTracking::kElevationLineId);
    EXPECT_TRUE(lastAzimuth.startsWith("Azimuth (degrees): ")) << lastAzimuth.toStdString();
    // The count is taken after the stop has been processed. One further recalculation must then
    // add no command and leave the last azimuth and elevation on the lines, so they are not
    // cleared when tracking ends.
    const size_t sent = plugin->Commands().size();
    ASSERT_TRUE(Recalculate(view));
    Drain();
    EXPECT_EQ(plugin->Commands().size(), sent) << "nothing while not tracking and not parking";
    EXPECT_EQ(view->StatusLineText(ViewTracking::kAzimuthLineId), lastAzimuth);
    EXPECT_EQ(view->StatusLineText(ViewTracking::kElevationLineId), lastElevation);
    Close(view);
}

// A plug-in that tracks by itself needs the clock, the time offset and the elements whenever one
// of them changes. The test posts the three change messages to the view's message target and
// counts what arrives at the recording plug-in.
TEST_F(TrackingViewTest, SelfTrackingControllerFollowsClockOffsetAndElements)
{
    ViewTracking* view = MakeView(pass_.aos);
    Add(view, MakeSatelliteId(iss_));
    ComPtr<FakeRotorPlugin> plugin = Attach(view);
    view->Controller().SendTrackedObjectTLE(MakeSatelliteId(iss_));
    // Attaching and starting to track have already sent the same kinds of calls. Clearing the
    // record lets the counts below start at zero and show only what the messages caused.
    plugin->ClearCalls();
    const auto calls = [&](const std::string& prefix) {
        int n = 0;
        // rfind with position 0 can match only at the start of the text, so this is a starts-with
        // test. The comparison gives 0 or 1, which is added to the count.
        for (const std::string& call : plugin->Calls())
            n += call.rfind(prefix, 0) == 0;
        return n;
    };
    view->HandOver().Target()->Post(UWM_TIME_CHANGED);
    view->HandOver().Target()->Post(UWM_GLOBAL_OFFSET_CHANGED);
    view->HandOver().Target()->Post(UWM_GP_DATA_CHANGED);
    // The plug-in calls are queued: wait for them, then check none came twice.
    EXPECT_TRUE(PumpUntil([&] {
        return calls("SetControllerTime") >= 1 && calls("SetTimeOffset") >= 1 && calls("SetTLE ISS-LIKE|1 ") >= 1;
    }));
    Drain();
    EXPECT_EQ(calls("SetControllerTime"), 1);
    EXPECT_EQ(calls("SetTimeOffset"), 1);
    EXPECT_EQ(calls("SetTLE ISS-LIKE|1 "), 1) << "the tracked satellite's elements again";
    // The view's own offset.
    view->Time().AddTimeOffset(3600, true);
    EXPECT_TRUE(PumpUntil([&] { return calls("SetTimeOffset") >= 2; }));
    Drain();
    EXPECT_EQ(calls("SetTimeOffset"), 2);
    Close(view);
}

TEST_F(TrackingViewTest, ExitParkIsTheLastCommandAndNeverBeforeTheFirstUpdate)
{
    {
        // Closed before its first update: the committed settings are still
        // zeroed, so no PARK.
        ViewTracking* view = NewView(pass_.aos);
        ComPtr<FakeRotorPlugin> plugin = Attach(view);
        // The ComPtr holds its own reference to the plug-in, so its list of commands can still be
        // read after the view is gone.
        delete view;
        EXPECT_TRUE(plugin->Commands().empty());
    }
    ViewTracking* view = MakeView((pass_.aos + pass_.los) / 2);
    Add(view, MakeSatelliteId(iss_));
    ComPtr<FakeRotorPlugin> plugin = Attach(view);
    view->Controller().SendTrackedObjectTLE(MakeSatelliteId(iss_));
    // Five updates, 30 seconds apart, cover the two minutes from the middle of the pass. They give
    // the antenna real tracking commands, so that the PARK at the end has something to come after.
    for (int i = 0; i < 5; ++i) {
        SetTime(view, (pass_.aos + pass_.los) / 2 + i * 30.0 / 86400.0);
        ASSERT_TRUE(Recalculate(view));
    }
    Close(view);
    // The commands are read after Close because the PARK is sent while the view shuts down. A list
    // taken earlier would end with a tracking command.
    const auto commands = plugin->Commands();
    ASSERT_GE(commands.size(), 2u);
    EXPECT_EQ(commands.back().reason, "PARK");
    EXPECT_DOUBLE_EQ(commands.back().azimuth, 180);
    EXPECT_DOUBLE_EQ(commands.back().elevation, 90);
    size_t tracks = 0;
    // The bound i + 1 leaves out the last entry, the PARK checked above, and counts tracking
    // commands only among those before it.
    for (size_t i = 0; i + 1 < commands.size(); ++i)
        tracks += commands[i].reason == "TRACK" || commands[i].reason == "SLEW";
    EXPECT_GE(tracks, 1u);
}

TEST_F(TrackingViewTest, FortyNineObjectsTakeOneMoreFiftyRefuse)
{
    ViewTracking* view = MakeView(pass_.aos);
    // Fifty satellites are put in the store, numbered 91000 to 91049. Of these 48 go into the
    // group directly, 91048 becomes the fiftieth object, and 91049 is the one that has to be
    // refused.
    for (uint32_t n = 0; n < 50; ++n)
        ASSERT_TRUE(AddLowOrbit(services_.satellites, satellite_test::kEpoch, 91000 + n, "S" + std::to_string(n),
                                7000 + n, 51, n, 0));
    for (uint32_t n = 0; n < 48; ++n) {
        std::lock_guard lock(view->HandOver().Worker().GroupLock());
        ASSERT_TRUE(view->GetSatelliteGroup().AddSatellite(91000 + n, Find(91000 + n)));
    }
    {
        std::lock_guard lock(view->HandOver().Worker().GroupLock());
        // The Moon is the 49th object. It shows that the limit counts satellites and bodies
        // together: the next drop fills the view although it then holds only 49 satellites.
        ASSERT_TRUE(view->GetSPICEBodyGroup().AddBody(301, bodies_->Lookup(301)));
    }
    EXPECT_TRUE(view->Objects().AcceptsSatellites());
    EXPECT_TRUE(view->Objects().MovesDroppedSatelliteTab());
    auto warnings = std::make_shared<CapturedNotifications>(UWM_LOG_MESSAGE);
    AttachNotificationSink(warnings);
    // Goes the same way as a user's drop: the number is put in the clipboard data as text and
    // dropped near the view's corner. Drain lets the messages run that follow from the drop, so
    // the group and columns can be checked on return.
    const auto drop = [&](uint32_t number) {
        ClipboardData data;
        PutSatelliteTextOnDataSource(data, std::to_string(number));
        const bool added = view->DropData(data, QPoint(10, 10));
        Drain();
        return added;
    };
    // The 50th object is taken and gets its column.
    EXPECT_TRUE(drop(91048));
    // Column 0 belongs to the titles, so an object's column is 1 or higher; ColumnOf answers -1
    // for an object without one.
    EXPECT_GE(view->ColumnOf(MakeSatelliteId(91048)), 1);
    EXPECT_FALSE(view->Objects().AcceptsSatellites());
    EXPECT_FALSE(view->Objects().AcceptsBodies());
    // One more is refused with the limit's warning.
    drop(91049);
    AttachNotificationSink(nullptr);
    {
        std::lock_guard lock(view->HandOver().Worker().GroupLock());
        // The refusal is judged by its effects and not by what the drop returns: the group does
        // not hold the satellite, it has no column, and the limit's warning is among the logged
        // texts.
        EXPECT_FALSE(view->GetSatelliteGroup().Contains(91049));
    }
    EXPECT_EQ(view->ColumnOf(MakeSatelliteId(91049)), -1);
    const std::vector<std::string> texts = warnings->Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), LoadStringText(IDS_VIEW_SATELLITE_LIMIT)), texts.end());
    Close(view);
}

TEST_F(TrackingViewTest, RemovingTheTrackedObjectRemovesItsColumnAndStopsTracking)
{
    ViewTracking* view = MakeView(pass_.aos);
    Add(view, MakeSatelliteId(iss_));
    Add(view, MakeSPICEBodyId(301));
    view->Controller().SendTrackedObjectTLE(MakeSatelliteId(iss_));
    ASSERT_TRUE(Recalculate(view));
    EXPECT_EQ(view->ColumnObjects(), (std::vector<ObjectId>{MakeSPICEBodyId(301), MakeSatelliteId(iss_)}));
    // Removal has to take the object out of three places: the controller's tracked object, the
    // list of columns, and the tracked column of the next result. The first two are checked once
    // the messages have run, the last after a recalculation.
    view->RemoveObject(MakeSatelliteId(iss_));
    Drain();
    EXPECT_EQ(view->Controller().Host().TrackedObject(), kNoObjectId);
    EXPECT_EQ(view->ColumnObjects(), (std::vector<ObjectId>{MakeSPICEBodyId(301)}));
    EXPECT_EQ(Headings(view), (std::vector<QString>{"Moon"}));
    ASSERT_TRUE(Recalculate(view));
    EXPECT_EQ(TrackedColumn(view), kNoObjectId);
    Close(view);
}

TEST_F(TrackingViewTest, PrintAndCsvShowTheTitlesAndOneColumnPerObject)
{
    ViewTracking* view = MakeView((pass_.aos + pass_.los) / 2);
    Add(view, MakeSPICEBodyId(301));
    Add(view, MakeSatelliteId(iss_));
    ASSERT_TRUE(Recalculate(view));
    EXPECT_EQ(Headings(view), (std::vector<QString>{"ISS-LIKE", "Moon"}));
    const QString pdf = PrintToPdf(view);
    ASSERT_FALSE(pdf.isEmpty());
    // The texts of all pages are joined first, so the check does not depend on which page a title
    // lands on. With the Moon and the satellite added in this order, the satellite's column comes
    // first on paper too.
    std::string text;
    for (const std::string& page : PdfPageTexts(pdf))
        text += page;
    for (size_t row = 1; row <= 16; ++row)
        EXPECT_NE(text.find(LoadStringText(TrackingRowTitleIds()[row])), std::string::npos) << row;
    ASSERT_NE(text.find("ISS-LIKE"), std::string::npos);
    EXPECT_LT(text.find("ISS-LIKE"), text.find("Moon")) << "column order";
    EXPECT_EQ(PdfTitle(pdf), "Tracking");

    std::istringstream csv(SaveCsv(view));
    std::vector<std::vector<std::string>> lines;
    for (std::string line; std::getline(csv, line);) {
        // getline cuts at the line feed only. With CRLF line ends the carriage return would stay
        // on the last field and spoil the comparison with the cell.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<std::string> fields;
        SplitCsvLine(line, fields);
        lines.push_back(fields);
    }
    // The CSV has the cells on screen, but empty numbers for the body.
    const TextualTableModel& model = view->List()->Model();
    // Counts the lines recognised as table rows. Without this count a file with no rows, or with
    // altered titles, would pass, since the checks in the loop would simply not run.
    int matched = 0;
    for (const auto& fields : lines) {
        for (int row = 0; row < 16; ++row) {
            // Lines without exactly three fields, and lines whose first field is not this row's
            // title, are skipped. That leaves out the headings and whatever else stands around the
            // table.
            if (fields.size() != 3 || fields[0] != Cell(view, row, 0).toStdString())
                continue;
            ++matched;
            EXPECT_EQ(fields[1], Cell(view, row, 1).toStdString()) << fields[0];
            // On screen these two cells of the Moon show dashes, but in the file they are empty,
            // so a program reading the column does not meet text among numbers.
            if (row == kCatalogueRow || row == kOrbitRow)
                EXPECT_EQ(fields[2], "") << fields[0];
            else
                EXPECT_EQ(fields[2], Cell(view, row, 2).toStdString()) << fields[0];
        }
    }
    EXPECT_EQ(matched, 16);
    EXPECT_EQ(model.columnCount(), 3);

    // Python's csv module reads the same cells.
    QProcess python;
    // A second, independent reader checks the quoting: SplitCsvLine could share a mistake with the
    // writer. The script prints the rows as JSON, from which they are rebuilt field by field and
    // compared with the lines split above.
    python.start("/usr/bin/python3",
                 {"-c", "import csv, json, sys; print(json.dumps(list(csv.reader(open(sys.argv[1], newline='', "
                        "encoding='utf-8')))))",
                  TempPath("table.csv")});
    ASSERT_TRUE(python.waitForFinished(30000));
    const QJsonArray rows = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
    std::vector<std::vector<std::string>> read;
    for (const QJsonValue& row : rows) {
        std::vector<std::string> fields;
        for (const QJsonValue& field : row.toArray())
            fields.push_back(field.toString().toStdString());
        read.push_back(fields);
    }
    while (!lines.empty() && lines.back().size() == 1 && lines.back()[0].empty())
        lines.pop_back();
    EXPECT_EQ(read, lines);
    Close(view);
}

// ---- Loaded views --------------------------------------------------------------------

class TrackingLoadTest : public TrackingViewTest {
protected:
    // A saved view named `name` holding three satellites; its element under doc.
    pugi::xml_node SaveThree(pugi::xml_document& doc, const QString& name)
    {
        // The satellites must be in the store before the view can take them, and they are still
        // there when the document is loaded again. The returned node is only a handle into doc, so
        // doc has to outlive it. The view is closed before returning, which leaves the name free
        // for the loaded one.
        for (uint32_t n : {92001u, 92002u, 92003u})
            EXPECT_TRUE(AddLowOrbit(services_.satellites, satellite_test::kEpoch, n, "L" + std::to_string(n), 7000, 51,
                                    n % 10, 0));
        ViewTracking* view = MakeView(pass_.aos);
        view->SetName(name);
        for (uint32_t n : {92001u, 92002u, 92003u})
            Add(view, MakeSatelliteId(n));
        pugi::xml_node root = doc.append_child("Views");
        view->SaveToXml(root);
        Close(view);
        return root.child("ViewTracking");
    }
    static void SetOrder(pugi::xml_node element, const char* order)
    {
        pugi::xml_node properties = element.child("Properties");
        // append_attribute does not replace an attribute of the same name but adds a second one,
        // and a lookup by name would find the old one first. The saved order is therefore removed
        // before the new one is written.
        properties.remove_attribute("TRACKABLE_OBJECT_ORDER");
        properties.append_attribute("TRACKABLE_OBJECT_ORDER") = order;
    }
    static void SetWidths(pugi::xml_node element, const std::vector<std::string>& widths)
    {
        // The whole element is replaced, so no saved width remains beside the new ones. NUM_COLS
        // is the number of entries, and COL_0 is the title column. The widths are passed as text
        // so that a test can also write values that are no valid width.
        element.remove_child("Columns");
        pugi::xml_node columns = element.append_child("Columns");
        columns.append_attribute("NUM_COLS") = std::to_string(widths.size()).c_str();
        for (size_t i = 0; i < widths.size(); ++i)
            columns.append_attribute(("COL_" + std::to_string(i)).c_str()) = widths[i].c_str();
    }
    ViewTracking* Load(pugi::xml_node element, const QString& name)
    {
        EXPECT_TRUE(ViewTracking::CreateView(&element, &factory_));
        ViewTracking* view = FindView(name);
        EXPECT_NE(view, nullptr);
        // A result shows that the first update is done; the Drain after it runs the remaining load
        // messages, which build the columns and set the widths. If no view was made the
        // expectation above has failed, and the caller gets null and must stop there.
        if (view)
            PumpUntil([&] { return view->HandOver().CurrentResult() != nullptr; });
        Drain();
        return view;
    }
    static std::string Hex(ObjectId id)
    {
        // The saved order is written as upper-case hexadecimal without a prefix, so 255 would be
        // FF. A 32-bit value takes at most eight digits and the closing zero, which the buffer
        // holds with room to spare.
        char text[16];
        std::snprintf(text, sizeof text, "%X", id);
        return text;
    }
};

TEST_F(TrackingLoadTest, SavedOrderAndWidthsComeBack)
{
    pugi::xml_document doc;
    pugi::xml_node element = SaveThree(doc, "Loaded");
    // The order 3, 1, 2 is chosen because neither rule of the view's own would produce it: by
    // number it would be 1, 2, 3, and by adding each new object on the left 3, 2, 1.
    const std::string order = Hex(MakeSatelliteId(92003)) + "," + Hex(MakeSatelliteId(92001)) + "," +
                              Hex(MakeSatelliteId(92002));
    SetOrder(element, order.c_str());
    SetWidths(element, {"150", "111", "122", "133"});
    ViewTracking* view = Load(element, "Loaded");
    ASSERT_TRUE(view);
    EXPECT_EQ(view->ColumnObjects(),
              (std::vector<ObjectId>{MakeSatelliteId(92003), MakeSatelliteId(92001), MakeSatelliteId(92002)}));
    EXPECT_EQ(Headings(view), (std::vector<QString>{"L92003", "L92001", "L92002"}));
    // The widths are applied with the last load message.
    EXPECT_EQ(view->List()->columnWidth(0), 150);
    EXPECT_EQ(view->List()->columnWidth(1), 111);
    EXPECT_EQ(view->List()->columnWidth(2), 122);
    EXPECT_EQ(view->List()->columnWidth(3), 133);
    Close(view);
}

TEST_F(TrackingLoadTest, ViewWithoutObjectsKeepsItsTitleColumnWidth)
{
    pugi::xml_document doc;
    pugi::xml_node element = SaveThree(doc, "Empty");
    element.child("ViewBase").remove_child("SatelliteGroup");
    // Every remaining child whose name mentions satellites is taken out as well. The next sibling
    // is read before the removal, because a removed node can no longer lead to it.
    for (pugi::xml_node child = element.child("ViewBase").first_child(); child;) {
        pugi::xml_node next = child.next_sibling();
        if (std::string(child.name()).find("Satellite") != std::string::npos)
            element.child("ViewBase").remove_child(child);
        child = next;
    }
    SetWidths(element, {"222"});
    ViewTracking* view = Load(element, "Empty");
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->ColumnObjects().empty());
    EXPECT_EQ(view->List()->columnWidth(0), 222);
    Close(view);
}

TEST_F(TrackingLoadTest, DocumentsPluginGetsTheTrackingSetup)
{
    pugi::xml_document doc;
    pugi::xml_node element = SaveThree(doc, "Setup");
    element.child("Properties").remove_attribute("TRACKING_TRACKABLE_OBJECT");
    // The id is written as a signed 32-bit decimal number, the same form in which the save test
    // further down reads this attribute back.
    element.child("Properties").append_attribute("TRACKING_TRACKABLE_OBJECT") =
        std::to_string(static_cast<int32_t>(MakeSatelliteId(92002))).c_str();
    element.remove_child("RotorSettings");
    element.append_child("RotorSettings").append_attribute("ROTOR_PROGID") = "Skyvane.RotorControl.ViewTest";
    // The document names the plug-in by its ProgID, which the factory maps to the class and then
    // to the prepared object. All this must be in place before Load, since the plug-in is created
    // while the document is being opened.
    factory_.Register("Skyvane.RotorControl.ViewTest", kStubClass);
    FakeRotorPlugin* plugin = FakeRotorPlugin::Make();
    plugin->AddRef(); // the test's own
    factory_.Prepare(kStubClass, plugin);
    ViewTracking* view = Load(element, "Setup");
    ASSERT_TRUE(view);
    EXPECT_EQ(view->Controller().Host().TrackedObject(), MakeSatelliteId(92002));
    std::vector<std::string> setup;
    // Keeps the names of the setup calls only: those starting with Set, except SetProperty and
    // SetInterface, cut at the first blank. A call without a blank is kept whole, because substr
    // takes everything when find reports nothing.
    for (const std::string& call : plugin->Calls())
        if (call.rfind("Set", 0) == 0 && call.rfind("SetProperty", 0) != 0 && call.rfind("SetInterface", 0) != 0)
            setup.push_back(call.substr(0, call.find(' ')));
    // In the setup's order, the tracked satellite first.
    const std::vector<std::string> want = {"SetTLE", "SetControllerLocation", "SetTimeOffset", "SetControllerTime",
                                           "SetParkPosition", "SetPositionOffset", "SetMinimumElevation"};
    // This has to be an ASSERT: stepping back seven places from the end of a shorter list would
    // leave the vector. Only the last seven calls are compared, so setup calls made earlier do not
    // matter.
    ASSERT_GE(setup.size(), want.size());
    EXPECT_EQ(std::vector<std::string>(setup.end() - static_cast<long>(want.size()), setup.end()), want);
    // The order alone would also hold with another satellite's elements, so the record is searched
    // for a SetTLE that carries the name of the satellite the document tracks.
    bool named = false;
    for (const std::string& call : plugin->Calls())
        named = named || call.rfind("SetTLE L92002|1 ", 0) == 0;
    EXPECT_TRUE(named);
    Close(view);
    plugin->Release();
}

TEST_F(TrackingLoadTest, SavedOrderNamingADeletedSatelliteStillShowsEveryObject)
{
    pugi::xml_document doc;
    pugi::xml_node element = SaveThree(doc, "Gone");
    const std::string order = Hex(MakeSatelliteId(92002)) + "," + Hex(MakeSatelliteId(92003)) + "," +
                              Hex(MakeSatelliteId(92001));
    SetOrder(element, order.c_str());
    // The satellite is deleted from the store after the save, so the document still lists it both
    // in its group and in the order. The other two must keep their saved places and close the gap.
    ASSERT_TRUE(services_.satellites.Delete(92003));
    ViewTracking* view = Load(element, "Gone");
    ASSERT_TRUE(view);
    EXPECT_EQ(view->ColumnObjects(), (std::vector<ObjectId>{MakeSatelliteId(92002), MakeSatelliteId(92001)}));
    Close(view);
}

// A document holding more objects than a drop lets the view take opens
// with fifty: the tracked object and those of the saved order first, then
// the satellites in number order; the message log says how many were left
// out.
TEST_F(TrackingLoadTest, ADocumentOpensWithAtMostFiftyObjects)
{
    for (uint32_t n = 0; n < 60; ++n)
        ASSERT_TRUE(AddLowOrbit(services_.satellites, satellite_test::kEpoch, 93000 + n, "M" + std::to_string(n),
                                7000 + n, 51, n, 0));
    ViewTracking* saved = MakeView(pass_.aos);
    saved->SetName("Crowded");
    // The satellites are put straight into the group under its lock, because a drop would stop at
    // fifty. This is how a document with 60 objects comes about for the load to cut down.
    for (uint32_t n = 0; n < 60; ++n) {
        std::lock_guard lock(saved->HandOver().Worker().GroupLock());
        ASSERT_TRUE(saved->GetSatelliteGroup().AddSatellite(93000 + n, Find(93000 + n)));
    }
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("Views");
    saved->SaveToXml(root);
    Close(saved);
    pugi::xml_node element = root.child("ViewTracking");
    // The order names 93058 and 93001, and the tracked object is 93059. Two of the three have
    // numbers too high to be chosen by number order, so they can be held only if the tracked
    // object and the order come first.
    SetOrder(element, (Hex(MakeSatelliteId(93058)) + "," + Hex(MakeSatelliteId(93001))).c_str());
    pugi::xml_node properties = element.child("Properties");
    properties.remove_attribute("TRACKING_TRACKABLE_OBJECT");
    properties.append_attribute("TRACKING_TRACKABLE_OBJECT") = static_cast<int>(MakeSatelliteId(93059));

    auto log = std::make_shared<CapturedNotifications>(UWM_LOG_MESSAGE);
    AttachNotificationSink(log);
    ViewTracking* view = Load(element, "Crowded");
    AttachNotificationSink(nullptr);
    ASSERT_TRUE(view);
    std::vector<uint32_t> held;
    {
        std::lock_guard lock(view->HandOver().Worker().GroupLock());
        held = view->GetSatelliteGroup().GetKeys();
    }
    // The check is about which satellites are held, not about the order in which the group lists
    // them, so the keys are sorted first.
    std::sort(held.begin(), held.end());
    std::vector<uint32_t> expected;
    // Fifty places less the tracked object and the two from the order leave 47, which go to 93000
    // and to 93002 up to 93047. With 93001 that makes the 48 numbers of this loop, and 60 - 50 =
    // 10 objects are left out, as the message says.
    for (uint32_t n = 0; n < 48; ++n)
        expected.push_back(93000 + n); // 93001 among them, listed by the order
    expected.push_back(93058);
    expected.push_back(93059);
    EXPECT_EQ(held, expected);
    EXPECT_EQ(view->ColumnObjects().size(), 50u);
    EXPECT_FALSE(view->Objects().AcceptsSatellites()) << "full, as after drops";
    const std::vector<std::string> texts = log->Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        "View Crowded: 10 objects of the document were left out; a tracking view holds at most 50."),
              texts.end());
    Close(view);
}

TEST_F(TrackingLoadTest, DamagedOrderAndWidthsOpenWithEveryObjectOnce)
{
    pugi::xml_document doc;
    pugi::xml_node element = SaveThree(doc, "Damaged");
    // Of the six entries only the first is usable. After it come a repeat, a text that is not
    // hexadecimal, a satellite the view does not hold, a number of twelve digits where eight fill
    // an id, and the Moon, which is not in this document.
    const std::string order = Hex(MakeSatelliteId(92002)) + "," + Hex(MakeSatelliteId(92002)) + ",zz!," +
                              Hex(MakeSatelliteId(99999)) + ",FFFFFFFFFFFF," + Hex(MakeSPICEBodyId(301));
    SetOrder(element, order.c_str());
    SetWidths(element, {"-5", "1000000000", "-5", "abc"});
    ViewTracking* view = Load(element, "Damaged");
    ASSERT_TRUE(view);
    // The first comparison sorts the columns and asks only that each satellite appears exactly
    // once. The exact arrangement is checked separately below, so a failure shows whether an
    // object was lost or merely placed elsewhere.
    std::vector<ObjectId> columns = view->ColumnObjects();
    std::sort(columns.begin(), columns.end());
    EXPECT_EQ(columns,
              (std::vector<ObjectId>{MakeSatelliteId(92001), MakeSatelliteId(92002), MakeSatelliteId(92003)}));
    // 92002 from the one valid saved entry (which used up 92001's message),
    // 92003 from its own message, left of it; 92001 from the last message,
    // which gives every object still without a column one.
    EXPECT_EQ(view->ColumnObjects(),
              (std::vector<ObjectId>{MakeSatelliteId(92003), MakeSatelliteId(92002), MakeSatelliteId(92001)}));
    // Whatever the file says, each column must end up between the smallest allowed width and the
    // width of the screen. Otherwise a column could vanish or push the others out of reach.
    const int screen = view->screen()->geometry().width();
    for (int c = 0; c < view->List()->Model().columnCount(); ++c) {
        EXPECT_GE(view->List()->columnWidth(c), TextualListCtrl::kMinimumColumnWidth) << c;
        EXPECT_LE(view->List()->columnWidth(c), screen) << c;
    }
    Close(view);
}

// A save writes the tracked object as the commands answered it: a TRACK|OFF
// still waiting for its delay saves as tracking nothing, though the view
// tracks on until the delay ends, and the document read back tracks nothing
// (it drove the rotor again before); a name before the delay ends calls the
// OFF off and is what the document keeps.
TEST_F(TrackingLoadTest, ASaveWritesTheTrackedObjectAsTheCommandsAnsweredIt)
{
    for (uint32_t n : {92001u, 92002u})
        ASSERT_TRUE(AddLowOrbit(services_.satellites, satellite_test::kEpoch, n, "L" + std::to_string(n), 7000, 51,
                                n % 10, 0));
    const ObjectId first = MakeSatelliteId(92001);
    const ObjectId second = MakeSatelliteId(92002);
    // Each case gives the commands, then what the view is tracking at the moment of the save, then
    // what the file must say. The two objects differ only while an OFF waits: after TRACK|L92001
    // and TRACK|OFF the view still tracks 92001, but the file names no object.
    const struct {
        std::vector<const char*> commands;
        ObjectId running; // what the view tracks at the save
        ObjectId saved;
    } cases[] = {
        {{"TRACK|L92001"}, first, first},
        {{"TRACK|L92001", "TRACK|OFF"}, first, kNoObjectId},
        {{"TRACK|L92001", "track | off ", "TRACK|OFF"}, first, kNoObjectId},
        {{"TRACK|L92001", "TRACK|OFF", "TRACK|L92002"}, second, second},
        {{"TRACK|L92001", "TRACK|OFF", "TRACK|L92001"}, first, first},
        {{"TRACK|OFF"}, kNoObjectId, kNoObjectId},
    };
    for (const auto& c : cases) {
        // The commands are copied into strings so that a failure names the case by its texts;
        // pointers to char would be printed with their addresses.
        SCOPED_TRACE(::testing::PrintToString(std::vector<std::string>(c.commands.begin(), c.commands.end())));
        ViewTracking* view = MakeView(pass_.aos);
        view->SetName("Saved");
        Add(view, first);
        Add(view, second);
        for (const char* command : c.commands) {
            QString reply;
            EXPECT_TRUE(view->ExecuteCommand(QString::fromLatin1(command), reply));
        }
        pugi::xml_document doc;
        pugi::xml_node root = doc.append_child("Views");
        view->SaveToXml(root);
        pugi::xml_node element = root.child("ViewTracking");
        EXPECT_EQ(element.child("Properties").attribute("TRACKING_TRACKABLE_OBJECT").as_int(),
                  static_cast<int32_t>(c.saved));
        EXPECT_EQ(view->Controller().Host().TrackedObject(), c.running) << "the running view keeps its delay";
        if (c.running != c.saved) {
            EXPECT_TRUE(TrackingOffArmed(view));
        }
        // The first view is closed before the document is opened, so that Load, which searches by
        // name, can find only the reopened view.
        Close(view);

        ViewTracking* reopened = Load(element, "Saved");
        ASSERT_TRUE(reopened);
        // The reopened view starts from the saved object, not from what was running, and has no
        // OFF pending: the delay belongs to the running view and is not carried over by the
        // document.
        EXPECT_EQ(reopened->Controller().Host().TrackedObject(), c.saved);
        EXPECT_FALSE(TrackingOffArmed(reopened));
        Close(reopened);
    }
}

// ---- The list --------------------------------------------------------------------------

TEST_F(TrackingViewTest, ResizingAColumnIsNoDrag)
{
    ViewTracking* view = MakeView(pass_.aos);
    Add(view, MakeSatelliteId(iss_));
    TrackingListCtrl* list = view->TrackingList();
    QHeaderView* header = list->horizontalHeader();
    QWidget* viewport = header->viewport();
    // The last pixel of the section counts as its divider. If section 1 began at 100 and were 80
    // wide, this would be 179. The press there starts a resize, while the second press, in the
    // middle of the section, must not.
    const int edge = header->sectionViewportPosition(1) + header->sectionSize(1) - 1;
    const QPoint onEdge(edge, header->height() / 2);
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, onEdge);
    EXPECT_TRUE(list->IsDraggingDivider());
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, onEdge + QPoint(20, 0));
    EXPECT_FALSE(list->IsDraggingDivider());
    const QPoint inside(header->sectionViewportPosition(1) + header->sectionSize(1) / 2, header->height() / 2);
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, inside);
    EXPECT_FALSE(list->IsDraggingDivider()) << "a press inside a section is no divider drag";
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, inside);
    Close(view);
}

TEST_F(TrackingViewTest, RegisteredWithTheHelpTopicAndStatusLinesAboveTheTable)
{
    ViewTracking* view = MakeView(pass_.aos);
    QWidget* elevation = view->findChild<QWidget*>("1158");
    QWidget* azimuth = view->findChild<QWidget*>("1159");
    QWidget* antenna = view->findChild<QWidget*>("1179");
    // findChild returns null when no widget has the name, so the three are checked before their
    // positions are read.
    ASSERT_TRUE(elevation && azimuth && antenna);
    EXPECT_LT(elevation->y(), azimuth->y());
    EXPECT_LT(azimuth->y(), antenna->y());
    EXPECT_LE(antenna->geometry().bottom(), view->List()->y());
    EXPECT_EQ(view->List()->objectName(), "1148");
    // The antenna line follows the plug-in's reports.
    ComPtr<FakeRotorPlugin> plugin = Attach(view);
    view->Controller().Host().RecordReportedPosition(12.5, 45.25, 0, 0);
    Drain();
    EXPECT_TRUE(view->StatusLineText(ViewTracking::kAntennaLineId).startsWith("Antenna: El: "))
        << view->StatusLineText(ViewTracking::kAntennaLineId).toStdString();
    Close(view);
}

// The antenna line says what stands behind it: no rotor, a rotor that has
// not answered yet, one that stopped answering (said once in the message
// log too, whatever the number of updates), and its position once it
// answers again.
TEST_F(TrackingViewTest, TheAntennaLineSaysNoRotorNoReplyAndSilence)
{
    // The sink is attached before the view is made, so the log holds everything the view says from
    // its start. The counts of log lines below cover the whole test and are not reset between the
    // stages.
    auto log = std::make_shared<CapturedNotifications>(UWM_LOG_MESSAGE);
    AttachNotificationSink(log);
    ViewTracking* view = MakeView(pass_.aos);
    const auto antenna = [&] { return view->StatusLineText(ViewTracking::kAntennaLineId).toStdString(); };
    // Counts the logged lines containing the given part. The line on the view shows the present
    // state, while the log must mention a change of state once, so the test needs a number and not
    // just whether the text occurs.
    const auto said = [&](const std::string& part) {
        const std::vector<std::string> lines = log->Texts();
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& line) { return line.find(part) != std::string::npos; });
    };
    EXPECT_TRUE(PumpUntil([&] { return antenna() == "Antenna: no rotor"; })) << antenna();
    ComPtr<FakeRotorPlugin> plugin = Attach(view);
    EXPECT_TRUE(PumpUntil([&] { return antenna() == "Antenna: no reply from the rotor"; })) << antenna();
    ASSERT_TRUE(Recalculate(view));
    Drain();
    EXPECT_EQ(antenna(), "Antenna: no reply from the rotor") << "S_FALSE: nothing known yet";

    plugin->positionResult = E_FAIL;
    // Three updates in a row meet a failing plug-in. The line must turn to the failure, yet the
    // log may gain only one entry; one entry per update would make it 3.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Recalculate(view));
    EXPECT_TRUE(PumpUntil([&] { return antenna().find("does not answer") != std::string::npos; })) << antenna();
    EXPECT_EQ(said("does not answer"), 1);

    // The angles are set before the result turns to S_OK, so that they are in place when the
    // plug-in next answers with success. The line then gives the elevation before the azimuth,
    // each with one decimal.
    plugin->positionAzimuth = 123.4;
    plugin->positionElevation = 21.5;
    plugin->positionResult = S_OK;
    ASSERT_TRUE(Recalculate(view));
    EXPECT_TRUE(PumpUntil([&] { return antenna() == "Antenna: El: 21.5 Az: 123.4"; })) << antenna();
    EXPECT_EQ(said("answers again"), 1);
    // The count from the silent stage must still be 1, so the recovery adds its own message
    // without repeating the earlier one.
    EXPECT_EQ(said("does not answer"), 1);

    // Attaching a null control takes the rotor away again. The line must go back to its first text
    // and not keep showing the last known position.
    view->Controller().Host().AttachRotorControl(nullptr, GUID_NULL);
    EXPECT_TRUE(PumpUntil([&] { return antenna() == "Antenna: no rotor"; })) << antenna();
    AttachNotificationSink(nullptr);
    Close(view);
}

TEST_F(TrackingViewTest, Screenshot)
{
    ViewTracking* view = MakeView((pass_.aos + pass_.los) / 2);
    Add(view, MakeSPICEBodyId(301));
    ASSERT_TRUE(AddLowOrbit(services_.satellites, satellite_test::kEpoch, 90001, "OTHER", 7000, 51, 10, 20));
    Add(view, MakeSatelliteId(90001));
    Add(view, MakeSatelliteId(iss_));
    ComPtr<FakeRotorPlugin> plugin = Attach(view);
    view->Controller().SendTrackedObjectTLE(MakeSatelliteId(iss_));
    ASSERT_TRUE(Recalculate(view));
    Drain();
    // A fixed report gives the antenna line a position to show, so the picture contains the status
    // lines, an orange or green column and the table all filled in.
    view->Controller().Host().RecordReportedPosition(231.5, 40.25, 0, 0);
    Drain();
    FrameOf(view)->FrameWidget()->resize(900, 480);
    Drain();
    // The picture is written only when the environment variable names a folder; otherwise the test
    // is reported as skipped, after the view has been built and laid out.
    const char* folder = std::getenv("SKYVANE_SCREENSHOTS");
    if (!folder)
        GTEST_SKIP() << "SKYVANE_SCREENSHOTS names no folder";
    EXPECT_TRUE(FrameOf(view)->FrameWidget()->grab().save(QString::fromUtf8(folder) + "/tracking_view.png"));
    Close(view);
}

} // namespace
