// Start-up of the real application object on private folders: everything
// loads, the splash steps come in order, the command line reaches the splash
// and the document, damaged data never stops it, a main window that cannot be
// made ends it with an error, and registration ends before any window or file.

#include "app/application/SplashWindow.h"
#include "app_test_support.h"
#include "catalog_fixture.h"
#include "model/bodies/SPICEBodyKernels.h"
#include "model/core/StringTable.h"
#include "model/search/Eclipse.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using apptest::Args;
using apptest::DrainEvents;
using apptest::TestFolders;
using apptest::TestFrameFactory;

// Binary mode keeps the bytes as given, and opening the stream replaces an existing file, which
// lets a test write the same name again with other contents.
void WriteFile(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// A catalogue of three satellites and a group, saved where start-up reads them.
void WriteUserCatalogue(const std::filesystem::path& user)
{
    SatelliteCatalog catalog;
    for (const auto& g : catalog_fixture::Generate(3))
        catalog.UpdateFromElements(g.record, false, true);
    // ASSERT_TRUE returns from the function it stands in, which is why this helper has to return
    // void.
    ASSERT_TRUE(catalog.SaveTo((user / "SatGPValues.xml").string()));
    // The group lists two of the satellites by number; the loading test expects a count of 2 for
    // it.
    WriteFile(user / "SatGroups.xml", "<SatGroups><Group Name=\"Two\"><ID1/><ID2/></Group></SatGroups>");
}

// Each test makes its application as a local variable, so the application is destroyed before the
// folders and the factory it works with.
class StartupTest : public ::testing::Test {
protected:
    TestFolders folders_{"startup"};
    TestFrameFactory factory_;
};

TEST_F(StartupTest, EverythingLoadsAndTheHookSeesEachStepInOrder)
{
    WriteUserCatalogue(folders_.User());
    CSkyvaneApp app;
    std::vector<std::pair<int, int>> steps;
    // Set before InitInstance, so that the first step, at 0 percent, is caught too.
    app.SetStartupProgressHook([&](int id, int percent) { steps.emplace_back(id, percent); });
    // An empty result means the program goes on to run; a value would be the exit code of a start
    // that failed.
    ASSERT_EQ(app.InitInstance(Args({"-nosplash"})), std::nullopt);
    DrainEvents();
    // The kernels come from a loader of their own, handed over through the events.
    ASSERT_TRUE(apptest::WaitUntil([&app] { return app.KernelsLoaded(); }));

    // The percentages rise by ten through eleven steps, but the ids do not follow them: 61403
    // comes twice, at 30 and 40, and 61408 comes last, after 61410.
    const std::vector<std::pair<int, int>> want = {{61400, 0},  {61401, 10}, {61402, 20}, {61403, 30},
                                                   {61403, 40}, {61404, 50}, {61406, 60}, {61407, 70},
                                                   {61409, 80}, {61410, 90}, {61408, 100}};
    EXPECT_EQ(steps, want);
    EXPECT_EQ(SplashWindow::Current(), nullptr) << "-nosplash shows none";

    EXPECT_EQ(app.Satellites().GetCount(), 3u);
    EXPECT_EQ(app.SatelliteGroups().LookupShared("Two")->GetCount(), 2u);
    // Lower bounds, not exact counts, so the shipped tables can gain entries without breaking the
    // test.
    EXPECT_GT(app.References().GetOwnerCount(), 100u) << "the shipped owner names";
    EXPECT_GT(app.References().GetLaunchSiteCount(), 10u);
    EXPECT_EQ(app.Bodies().GetCount(), 9u);
    // Earth's equatorial radius is about 6378 km, so the bound is met once the shape has been
    // filled in.
    EXPECT_GT(GetSpiceEarthShape().radiiKm[0], 6370.0) << "kernels loaded";
    EXPECT_NE(GetDefaultSunEphemeris(), nullptr);
    // The default instance is process-wide and refers to an object inside this application, so
    // ExitInstance has to take it back; the end of the test checks that.
    EXPECT_EQ(SatelliteInstance::GetDefaultInstance().Get(), &app.DefaultSatellite());
    EXPECT_TRUE(app.Script().IsStarted());
    EXPECT_EQ(app.ObserverRootName(), QStringLiteral("Observers"));
    EXPECT_EQ(app.SPICEBodyRootName(), QStringLiteral("Solar System bodies"));

    apptest::TestFrame* frame = factory_.last;
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->refreshCalls, 1);
    ASSERT_NE(frame->Window(), nullptr);
    EXPECT_TRUE(frame->Window()->isVisible());
    // No Earth images in this program folder: one warning each.
    const std::string images = folders_.Program().string() + "/Images/";
    // The whole log is compared, so any further message during start-up fails the test as well.
    EXPECT_EQ(frame->LogLines(),
              (std::vector<std::string>{"Failed to find the image file '" + images + "EarthNight.jpg'.",
                                        "Failed to find the image file '" + images + "EarthDay.jpg'.",
                                        "Failed to find the image file '" + images + "EarthMonochrome.bmp'."}));
    // Each successful lock is paired with its unlock before the next image is taken. The
    // substitutes are plain: opaque black for night (0xFF000000) and opaque white for day
    // (0xFFFFFFFF).
    const QImage* night = app.LockEarthNightBitmap();
    ASSERT_NE(night, nullptr);
    EXPECT_EQ(night->size(), QSize(512, 256));
    EXPECT_EQ(night->pixel(0, 0), 0xFF000000u);
    app.UnlockEarthNightBitmap();
    const QImage* day = app.LockEarthDayBitmap();
    ASSERT_NE(day, nullptr);
    EXPECT_EQ(day->pixel(0, 0), 0xFFFFFFFFu);
    app.UnlockEarthDayBitmap();
    // Nothing was locked here, so no unlock follows.
    EXPECT_EQ(app.LockEarthMonochromeBitmap(), nullptr) << "no substitute for the monochrome image";

    EXPECT_EQ(app.ExitInstance(), 0);
    // Both process-wide defaults must be gone before the application object is destroyed at the
    // end of the test, or they would point into it.
    EXPECT_EQ(GetDefaultSunEphemeris(), nullptr);
    EXPECT_NE(SatelliteInstance::GetDefaultInstance().Get(), &app.DefaultSatellite());
}

TEST_F(StartupTest, NoSplashWithADocumentGivesTheSwitchItsValueAndOpensTheDocument)
{
    CSkyvaneApp app;
    const CommandLineInfo args = Args({"-nosplash", "doc.skv"});
    // The parser takes the argument after a switch as its value, so the document name ends up as
    // the value of "nosplash" and must still be opened as a document.
    EXPECT_EQ(args.SwitchValue("nosplash"), "doc.skv");
    ASSERT_EQ(app.InitInstance(args), std::nullopt);
    EXPECT_EQ(SplashWindow::Current(), nullptr);
    // Opened once the kernels it may refer to are in.
    ASSERT_TRUE(apptest::WaitUntil([&app] { return app.KernelsLoaded(); }));
    EXPECT_EQ(factory_.last->openedDocuments, std::vector<std::string>{"doc.skv"});
    app.ExitInstance();
}

// "ready" (the last step time, what a client may wait for before it
// changes a view) comes only once the command line's document has opened:
// not while it waits behind another opening (a document handed over
// first), nor while its views are made, the event loop turning in between.
TEST_F(StartupTest, ReadyComesOnlyOnceTheCommandLinesDocumentHasOpened)
{
    CSkyvaneApp app;
    ASSERT_EQ(app.InitInstance(Args({"-nosplash", "doc.skv"})), std::nullopt);
    apptest::TestFrame* frame = factory_.last;
    ASSERT_NE(frame, nullptr);
    // Makes the frame act as if another document were being opened, so the one from the command
    // line has to wait.
    frame->openingElsewhere = true;
    bool readyWhileOpening = false;
    // Called by the frame while it opens the document. It turns the event loop twenty times and
    // samples Ready() after each turn; once true, the flag stays true, so a single early "ready"
    // is enough to fail the test.
    frame->whileOpening = [&] {
        for (int turn = 0; turn < 20; ++turn) {
            DrainEvents();
            readyWhileOpening = readyWhileOpening || app.Ready();
        }
    };
    ASSERT_TRUE(apptest::WaitUntil([&app] { return app.KernelsLoaded(); }));
    DrainEvents();
    // The kernels are in by now, so only the other opening holds the document back.
    EXPECT_TRUE(frame->openedDocuments.empty()) << "behind the other opening";
    EXPECT_FALSE(app.Ready()) << "the document has not opened";

    frame->openingElsewhere = false;
    ASSERT_TRUE(apptest::WaitUntil([&] { return app.Ready(); }));
    EXPECT_EQ(frame->openedDocuments, std::vector<std::string>{"doc.skv"});
    EXPECT_FALSE(readyWhileOpening);
    // The hook captures locals of this test by reference, so it is dropped before the shutdown
    // that follows.
    frame->whileOpening = {};
    app.ExitInstance();
}

TEST_F(StartupTest, WithoutNoSplashTheSplashShowsTheLastStep)
{
    // The empty string stands for no argument at all. The upper-case switch shows that the name is
    // matched by case: "-NOSPLASH" does not suppress the splash.
    for (const char* argument : {"", "-NOSPLASH"}) {
        CSkyvaneApp app;
        std::vector<std::string> args;
        if (*argument)
            args.push_back(argument);
        ASSERT_EQ(app.InitInstance(Args(args)), std::nullopt);
        // The splash outlives InitInstance at its last step; here ExitInstance is what takes it
        // down.
        SplashWindow* splash = SplashWindow::Current();
        ASSERT_NE(splash, nullptr) << argument;
        EXPECT_EQ(splash->Progress(), 100);
        EXPECT_EQ(splash->ProgressText(), QStringLiteral("Loading complete..."));
        EXPECT_TRUE(splash->isVisible());
        app.ExitInstance();
        EXPECT_EQ(SplashWindow::Current(), nullptr);
        DrainEvents();
    }
}

TEST_F(StartupTest, EmptyTruncatedAndNonXmlDataFilesStillGiveARunningProgram)
{
    const std::vector<std::string> userFiles = {"SatGPValues.xml", "SatGroups.xml", "ObsValues.xml",
                                                "ObsGroups.xml",   "HrznMasks.xml", "SATCAT_Global.xml"};
    const std::vector<std::string> shippedFiles = {"SatelliteOwners.xml", "SatelliteLaunchSites.xml"};
    // Each kind of damage is written to all eight files at once, six in the user folder and two in
    // the program's Data folder, and a new application then starts on them.
    const std::vector<std::pair<const char*, std::string>> contents = {
        {"empty", ""},
        {"truncated", "<SatGPValues><Sat ID=\"25544\" NAME=\"IS"},
        {"not XML", std::string("\x01\x02garbage\xff\xfe not xml", 22)},
    };
    for (const auto& [label, text] : contents) {
        SCOPED_TRACE(label);
        for (const std::string& name : userFiles)
            WriteFile(folders_.User() / name, text);
        for (const std::string& name : shippedFiles)
            WriteFile(folders_.Program() / "Data" / name, text);
        CSkyvaneApp app;
        ASSERT_EQ(app.InitInstance(Args({"-nosplash"})), std::nullopt);
        // The truncated text names satellite 25544, but its element is never closed, so nothing of
        // it may reach the catalogue.
        EXPECT_EQ(app.Satellites().GetCount(), 0u);
        EXPECT_EQ(app.References().GetOwnerCount(), 0u);
        EXPECT_NE(factory_.last->Window(), nullptr);
        EXPECT_EQ(app.ExitInstance(), 0);
    }
}

TEST_F(StartupTest, AMainWindowThatCannotBeMadeEndsTheProgramWithAnError)
{
    // Covers two failures: first the factory makes a frame that has no window, then it refuses to
    // make a frame at all.
    for (const bool objectFails : {false, true}) {
        TestFrameFactory factory(/*windowCreated=*/false);
        factory.refuse = objectFails;
        CSkyvaneApp app;
        testing::internal::CaptureStderr();
        const std::optional<int> exitCode = app.InitInstance(Args({"-nosplash"}));
        // The capture is ended before the first assertion that can leave the test; otherwise it
        // would still be on for whatever runs next.
        const std::string errors = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(exitCode.has_value()) << objectFails;
        EXPECT_NE(*exitCode, 0);
        EXPECT_NE(errors.find("The main window could not be created."), std::string::npos) << errors;
        // Shutting down after a failed start must still work, and its 0 is separate from the error
        // code that InitInstance gave.
        EXPECT_EQ(app.ExitInstance(), 0);
    }
}

// The real program: registration switches end it at once, with nothing shown
// or written. No display is reachable, so a window would fail.
TEST(RealProgram, RegistrationSwitchesExitZeroWithoutWindowOrFiles)
{
    for (const char* flag : {"-regserver", "-unregserver"}) {
        // mkdtemp replaces the six X characters in place, so the string must be writable and holds
        // the real folder name afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "skyvane-reg-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        const std::filesystem::path home = pattern;
        const pid_t pid = ::fork();
        // The child points every home and data folder into the new directory and removes both
        // display variables. It leaves through _exit, which skips the exit handlers and buffered
        // output copied from the test process. Code 90 means the folder could not be entered and
        // 91 that the program could not be started.
        if (pid == 0) {
            ::setenv("HOME", home.c_str(), 1);
            ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
            ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
            ::setenv("SKYVANE_DATA_HOME", (home / "skyvane").c_str(), 1);
            ::setenv("QT_QPA_PLATFORM", "xcb", 1);
            ::unsetenv("DISPLAY");
            ::unsetenv("WAYLAND_DISPLAY");
            if (::chdir(home.c_str()) != 0)
                ::_exit(90);
            ::execl(SKYVANE_PROGRAM, SKYVANE_PROGRAM, flag, static_cast<char*>(nullptr));
            ::_exit(91);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A Qt program that cannot reach its display aborts. That ends it by a signal, not an exit
        // code, so this check comes before the code is read.
        EXPECT_TRUE(WIFEXITED(status)) << flag;
        EXPECT_EQ(WEXITSTATUS(status), 0) << flag;
        // The config and data folders did not exist beforehand, so even an empty one made by the
        // program counts as something written.
        EXPECT_TRUE(std::filesystem::is_empty(home)) << flag << ": something was written";
        std::filesystem::remove_all(home);
    }
}

} // namespace
