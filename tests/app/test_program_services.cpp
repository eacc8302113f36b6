// The program's services in one list: the start as the program makes it
// leaves none missing, and a missing one is an error in the message log
// that names it, not a silent stand-in.

#include "app/application/ApplicationCommands.h"
#include "app/application/ProductInfo.h"
#include "app/dialogs/ShellDialogs.h"
#include "app/frame/MainFrameWindow.h"
#include "app/frame/ProgramServices.h"
#include "app/tools/WebBrowser.h"
#include "app_test_support.h"
#include "model/astro/DateTimeFormat.h"
#include "model/core/Notifications.h"
#include "model/search/Eclipse.h"
#include "started_program.h"
#include "ui/AppMessages.h"
#include "ui/CommandIds.h"
#include "ui/CommandState.h"
#include "ui/QtDateTimeFormatter.h"
#include "ui/ToolDialogs.h"
#include "ui/WebPage.h"
#include "ui/video/AviCompressionOptions.h"
#include "views/framework/ViewServices.h"
#include "views/framework/tables/TextualServices.h"
#include "views/graphics/reference/ReferenceData.h"
#include "views/tables/DecayDownload.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

using apptest::Args;
using apptest::DrainEvents;

// The error lines reported while it is attached.
class ErrorLines : public NotificationSink {
public:
    // Only a log message whose lParam is 3 is kept; every other notification is dropped, so the
    // exact comparisons below see error lines and nothing else.
    void Post(Notification n) override
    {
        // Post and Take may run on different threads, so both touch the list only under this lock.
        std::lock_guard lock(mutex_);
        if (n.message == UWM_LOG_MESSAGE && n.lParam == 3)
            lines_.push_back(n.text);
    }
    // Hands over the lines and empties the list in one step under the lock. Each check therefore
    // sees only what was posted since the last call, and no line can fall between reading and
    // clearing.
    std::vector<std::string> Take()
    {
        std::lock_guard lock(mutex_);
        return std::exchange(lines_, {});
    }

private:
    // Guards lines_.
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

// Starts the program as it really starts, then takes one service away at a time and expects the
// check to name exactly that one, and at the end takes the program down and expects the services
// to be missing again.
TEST(ProgramServices, TheProgramsStartLeavesNoneMissingAndAMissingOneIsAnErrorNamingIt)
{
    apptest::TestFolders folders("program-services");
    apptest::WriteQuietStartSettings();
    // Passed by reference to the install and declared before the app, so it still exists when the
    // app is destroyed and the services are uninstalled at the end.
    ReferenceData referenceData;
    // Held by pointer so that the app can be destroyed in the middle of the test, before the last
    // check.
    auto app = std::make_unique<CSkyvaneApp>();
    // Comes before the two server hooks are replaced, so that it cannot overwrite the
    // replacements, and before InitInstance, which starts with them in place.
    InstallProgramServices(app->Profile(), referenceData);
    // Local conversations are the program's alone: not served from a test.
    CSkyvaneApp::Services().startDdeServer = [] { return true; };
    CSkyvaneApp::Services().stopDdeServer = [] {};
    ASSERT_EQ(app->InitInstance(Args({"-nosplash"})), std::nullopt);
    DrainEvents();
    // Holds while the kernels may still be loading: an ephemeris that is not due yet does not
    // count as missing.
    EXPECT_EQ(MissingProgramServices(), std::vector<std::string>{});
    // The Sun's ephemeris is due once the kernels are loaded.
    ASSERT_TRUE(apptest::WaitUntil([&] { return app->KernelsLoaded(); }, std::chrono::seconds(60)));
    // Asked again because the Sun's ephemeris counts from here on.
    EXPECT_EQ(MissingProgramServices(), std::vector<std::string>{});

    // Kept so that the sink attached by the start can be put back before the frame closes.
    const std::shared_ptr<NotificationSink> frameLog = AttachedNotificationSink();
    const auto errors = std::make_shared<ErrorLines>();
    AttachNotificationSink(errors);
    // The baseline: with nothing missing the report returns true and logs no line.
    EXPECT_TRUE(ReportMissingProgramServices());
    EXPECT_TRUE(errors->Take().empty());

    // One at a time taken away: the start-up check names it.
    ViewServices& views = CurrentViewServices();
    TextualServices& tables = CurrentTextualServices();
    const ToolDialogFactory connections = ToolDialogFactoryOf(command_id::kConnections);
    const DecayDownloadEnvironment decays = CurrentDecayDownloadEnvironment();
    const WebBrowserAccess browsers = WebBrowsers();
    const std::shared_ptr<SunEphemeris> sun = GetDefaultSunEphemeris();
    // With no ephemeris here, its removal below would change nothing and its restore would put
    // back nothing.
    ASSERT_NE(sun, nullptr);
    struct Case {
        const char* name;
        // A remove step may take away only the one service it is named for, since the list of
        // missing ones is compared whole.
        std::function<void()> remove, restore;
    };
    // Each name must be the program's own wording, as it is compared with the missing list and
    // built into the expected log line. The time zone case turns 0 into 1 and any other zone into
    // 0, so what is set always differs from the app's own.
    const Case cases[] = {
        {"the views' services", [] { SetViewServices(nullptr); }, [&] { SetViewServices(&views); }},
        {"the tables' services", [] { SetTextualServices(nullptr); }, [&] { SetTextualServices(&tables); }},
        {"the Connections dialog", [] { RegisterToolDialog(command_id::kConnections, {}); },
         [&] { RegisterToolDialog(command_id::kConnections, connections); }},
        {"the decay downloads' settings", [] { SetDecayDownloadEnvironment({}); },
         [&] { SetDecayDownloadEnvironment(decays); }},
        {"the web browsers", [] { SetWebBrowsers({}); }, [&] { SetWebBrowsers(browsers); }},
        {"the desktop's page opener", [] { SetDesktopOpenerWatched(false); }, [] { SetDesktopOpenerWatched(true); }},
        // Those set where their state lives.
        {"the date formatter", [] { SetDateTimeFormatter(nullptr); }, [] { InstallQtDateTimeFormatter(); }},
        {"the display time zone", [&] { SetDisplayTimeZone(app->GetTimeZone() == 0 ? 1 : 0); },
         [&] { SetDisplayTimeZone(app->GetTimeZone()); }},
        {"the web address", [] { product::SetWebAddress("www.elsewhere.example"); },
         [] { product::SetWebAddress(""); }},
        {"the About box and the help", [] { ApplicationCommands::SetHelpHandler(nullptr); },
         [] { InstallShellDialogs(); }},
        {"the movie compression options", [] { SetApplicationCompressionOptions(nullptr); },
         [&] { SetApplicationCompressionOptions(&app->CompressionOptions()); }},
        {"the Sun's ephemeris", [&] { SetDefaultSunEphemeris(nullptr); }, [&] { SetDefaultSunEphemeris(sun); }},
        // The main window's own listener cannot be put back: a stand-in that
        // updates nothing serves the rest of the test.
        {"the command-state listener", [] { SetCommandStateListener({}); }, [] { SetCommandStateListener([] {}); }},
    };
    // Each round starts and ends with nothing missing, so a restore that fails shows under its own
    // name and not in the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.remove();
        EXPECT_EQ(MissingProgramServices(), std::vector<std::string>{c.name});
        EXPECT_FALSE(ReportMissingProgramServices());
        // One line and no more, for example "Start-up found the web browsers not installed: ...".
        // Taking it also empties the list for the next round.
        EXPECT_EQ(errors->Take(), std::vector<std::string>{"Start-up found " + std::string(c.name) +
                                                           " not installed: the windows that use it will not "
                                                           "work as they should."});
        c.restore();
        EXPECT_EQ(MissingProgramServices(), std::vector<std::string>{});
    }
    // Put back before the window closes and the app exits, so their messages go where the start
    // sent them.
    AttachNotificationSink(frameLog);

    // The cast gives null when the frame is of another type or there is none, and then nothing is
    // closed.
    if (auto* frame = dynamic_cast<CMainFrame*>(app->Frame()); frame && frame->isVisible())
        frame->close();
    // The order matters: the app exits and is destroyed while its services are still installed,
    // and only then are they taken out.
    app->ExitInstance();
    app.reset();
    UninstallProgramServices();
    // Without the program, every service it installs is missing again.
    for (const char* name : {"the main window", "the views' services", "the decay downloads' settings",
                             "the Space Weather dialog", "the local conversation server", "the boundaries' loader",
                             "the desktop's page opener", "the Sun's ephemeris", "the command-state listener",
                             "the movie compression options"}) {
        const std::vector<std::string> missing = MissingProgramServices();
        // Looked up by name and not compared as a whole list, since other services may be missing
        // by now too.
        EXPECT_NE(std::find(missing.begin(), missing.end(), name), missing.end()) << name;
    }
}

} // namespace
