// Shutdown: the clipboard rule, what the next start finds again, and an
// element-set update against a slow server that exit cancels.

#include "ui/ClipboardMime.h"
#include "ui/QtProfileStore.h"
#include "app_test_support.h"
#include "fake_server.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using apptest::Args;
using apptest::DrainEvents;
using apptest::TestFolders;
using apptest::TestFrameFactory;

// Runs the program object through start and exit and checks what exit leaves behind: on the
// clipboard, in the settings the next start reads, and in an update still under way. Every test
// gets a fixture of its own, so its settings folder starts without another test's entries. Within
// a test a second app comes only after the first has exited and been destroyed, because exit is
// what these tests look at. The frame factory stands in for the real main window and counts what
// is posted to the views.
class ShutdownTest : public ::testing::Test {
protected:
    // Declared before the factory, so the folders are there first and go last.
    TestFolders folders_{"shutdown"};
    TestFrameFactory factory_;
};

TEST_F(ShutdownTest, CopiedObjectsAreClearedFromTheClipboardACopiedMaskStays)
{
    struct Case {
        ClipboardFormat format;
        bool cleared;
    } cases[] = {{ClipboardFormat::Satellite, true},         {ClipboardFormat::ObserverInstance, true},
                 {ClipboardFormat::ObserverDatabase, true},  {ClipboardFormat::SpiceBody, true},
                 {ClipboardFormat::HorizonMask, false},      {ClipboardFormat::TrackableInstance, false}};
    // Owned by Qt; it outlives the apps made in the loop.
    QClipboard* clipboard = QGuiApplication::clipboard();
    for (const Case& c : cases) {
        // A new app for each format, since the clearing happens at exit.
        CSkyvaneApp app;
        ASSERT_EQ(app.InitInstance(Args({"-nosplash"})), std::nullopt);
        ClipboardData data;
        data.Put(c.format, {1, 0, 2, 0});
        // The clipboard takes ownership of the data, hence the release.
        clipboard->setMimeData(ToMimeData(data).release());
        app.ExitInstance();
        // May be null when nothing is left, which counts as cleared.
        const QMimeData* left = clipboard->mimeData();
        // True on the left means the copy is still there: expected for the mask and the trackable
        // instance, not for the four object formats.
        EXPECT_EQ(left && left->hasFormat(MimeTypeOf(c.format)), !c.cleared) << ClipboardFormatName(c.format);
    }
    // The last formats stay on purpose, so they are removed here and do not reach later tests.
    clipboard->clear();
}

TEST_F(ShutdownTest, SettingsDefaultsCentreAndRecentFilesReturnAtTheNextStart)
{
    // Kept outside the first app's block, to compare with what the second one loads.
    TrackableObjectInstance::Attributes satelliteStyle;
    {
        CSkyvaneApp app;
        ASSERT_EQ(app.InitInstance(Args({"-nosplash"})), std::nullopt);
        app.SetAlphaBlendFootprints(33);
        app.SetColorTextualActive(0x00123456);
        app.SetRefractionCorrection(false);
        app.SetUpdateRate(250);
        app.SetTimeZone(1);
        app.SetGlobalTimeOffset({2.5, kOffsetHours});
        // Read, changed in two fields and set back, so that the other attributes keep their
        // defaults and are compared as well.
        satelliteStyle = app.DefaultSatellite().GetAttributes();
        satelliteStyle.color = 0x000000FF;
        satelliteStyle.shape = 3;
        app.DefaultSatellite().SetAttributes(satelliteStyle);
        ObserverInstance::Style observerStyle = app.DefaultObserver().GetStyle();
        observerStyle.color = 0x00ABCDEF;
        app.DefaultObserver().SetStyle(observerStyle);
        app.DefaultCenter().SetFixedPosition(12.5, -33.25, 150.0);
        app.AddToRecentFileList("/data/one.skv");
        app.AddToRecentFileList("/data/two.skv");
        // What was set above has to be stored by the time the first app is gone at the end of this
        // block.
        EXPECT_EQ(app.ExitInstance(), 0);
    }
    CSkyvaneApp app;
    ASSERT_EQ(app.InitInstance(Args({"-nosplash"})), std::nullopt);
    EXPECT_EQ(app.GetAlphaBlendFootprints(), 33);
    EXPECT_EQ(app.GetColorTextualActive(), 0x00123456u);
    EXPECT_FALSE(app.GetRefractionCorrection());
    EXPECT_EQ(app.GetUpdateRateMs(), 250);
    EXPECT_EQ(app.GetTimeZone(), 1);
    EXPECT_EQ(app.GetGlobalTimeOffset(), (GlobalTimeOffsetValue{2.5, kOffsetHours}));
    EXPECT_EQ(app.DefaultSatellite().GetAttributes(), satelliteStyle);
    EXPECT_EQ(app.DefaultObserver().GetStyle().color, 0x00ABCDEFu);
    EXPECT_EQ(app.DefaultCenter().GetType(), ViewCenter::kFixedPosition);
    // The position is set in degrees but read in radians, so it is converted back; the tolerance
    // covers the rounding.
    EXPECT_NEAR(app.DefaultCenter().GetFixedPosition().GetLongitude() * 180.0 / M_PI, 12.5, 1e-9);
    ASSERT_EQ(app.RecentFiles().GetSize(), 2u);
    // The file added last comes first in the list.
    EXPECT_EQ(app.RecentFiles().GetPath(0), "/data/two.skv");
    EXPECT_EQ(app.RecentFiles().GetPath(1), "/data/one.skv");
    app.ExitInstance();
}

TEST_F(ShutdownTest, TheGlobalOffsetTellsTheViewsOnlyWhenItChanges)
{
    CSkyvaneApp app;
    ASSERT_EQ(app.InitInstance(Args({"-nosplash"})), std::nullopt);
    // The frame this app has made, valid only after InitInstance.
    apptest::TestFrame* frame = factory_.last;
    // A first start has an offset of zero seconds, so this is no change.
    app.SetGlobalTimeOffset({0.0, kOffsetSeconds});
    EXPECT_EQ(frame->ViewPosts(UWM_GLOBAL_OFFSET_CHANGED), 0) << "the same offset";
    app.SetGlobalTimeOffset({30.0, kOffsetSeconds});
    app.SetGlobalTimeOffset({30.0, kOffsetMinutes});
    app.SetGlobalTimeOffset({30.0, kOffsetMinutes});
    // Two posts for three calls: 30 seconds and 30 minutes are changes, the repeated 30 minutes is
    // not.
    EXPECT_EQ(frame->ViewPosts(UWM_GLOBAL_OFFSET_CHANGED), 2);
    app.SetTimeZone(app.GetTimeZone());
    EXPECT_EQ(frame->ViewPosts(UWM_TIME_CHANGED), 0);
    // Turns zone 0 into 1 and 1 into 0, so this is a change whatever the start has set.
    app.SetTimeZone(1 - app.GetTimeZone());
    EXPECT_EQ(frame->ViewPosts(UWM_TIME_CHANGED), 1);
    app.SetUpdateRate(500);
    EXPECT_EQ(frame->clockIntervalMs, 500);
    app.ExitInstance();
}

TEST_F(ShutdownTest, AnUpdateAgainstASlowServerIsCancelledAndExitCompletes)
{
    // The server takes the request and then leaves it hanging, so the transfer cannot end by
    // itself during the test.
    gptest::FakeHttpServer server([](const gptest::FakeRequest&) {
        gptest::FakeResponse response;
        response.mode = gptest::FakeResponse::Mode::Hang;
        return response;
    });
    ::setenv("NO_PROXY", "127.0.0.1", 1);
    ::unsetenv("http_proxy");
    ::unsetenv("HTTP_PROXY");
    {
        // Written and closed before the app is made, so the app starts with the address of the
        // local server.
        QtProfileStore profile;
        profile.WriteInt("TLE_UPDATE", "TLE_SOURCE", 2);
        profile.WriteString("TLE_UPDATE", "HTTP_FILE",
                            "http://127.0.0.1:" + std::to_string(server.Port()) + "/slow.txt");
        profile.WriteInt("HTTP", "LOW_SPEED_TIME_S", 600); // only the cancel ends it
    }
    CSkyvaneApp app;
    ASSERT_EQ(app.InitInstance(Args({"-nosplash"})), std::nullopt);
    ASSERT_TRUE(app.UpdateWorker().StartUpdate());
    // Waits until the request has arrived. Without this, exit could come before the transfer began
    // and the test would not show that a running one is cancelled.
    while (server.Requests().empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Proves that the update is still running when exit is called.
    EXPECT_FALSE(app.UpdateWorker().IsIdle());
    EXPECT_EQ(app.ExitInstance(), 0); // returns once the transfer was cancelled and joined
    EXPECT_TRUE(app.UpdateWorker().IsIdle());
    EXPECT_FALSE(app.UpdateWorker().StartUpdate()) << "no new work after shutdown";
}

} // namespace
