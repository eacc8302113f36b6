// The program's services in one list: the start as the program makes it
// leaves none missing, and a missing one is an error in the message log
// that names it, not a silent stand-in.

#include "app/frame/MainFrameWindow.h"
#include "app/frame/ProgramServices.h"
#include "app/tools/WebBrowser.h"
#include "app_test_support.h"
#include "model/core/Notifications.h"
#include "started_program.h"
#include "ui/AppMessages.h"
#include "ui/CommandIds.h"
#include "ui/ToolDialogs.h"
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
    void Post(Notification n) override
    {
        std::lock_guard lock(mutex_);
        if (n.message == UWM_LOG_MESSAGE && n.lParam == 3)
            lines_.push_back(n.text);
    }
    std::vector<std::string> Take()
    {
        std::lock_guard lock(mutex_);
        return std::exchange(lines_, {});
    }

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

TEST(ProgramServices, TheProgramsStartLeavesNoneMissingAndAMissingOneIsAnErrorNamingIt)
{
    apptest::TestFolders folders("program-services");
    apptest::WriteQuietStartSettings();
    ReferenceData referenceData;
    auto app = std::make_unique<CSkyvaneApp>();
    InstallProgramServices(app->Profile(), referenceData);
    // Local conversations are the program's alone: not served from a test.
    CSkyvaneApp::Services().startDdeServer = [] { return true; };
    CSkyvaneApp::Services().stopDdeServer = [] {};
    ASSERT_EQ(app->InitInstance(Args({"-nosplash"})), std::nullopt);
    DrainEvents();
    EXPECT_EQ(MissingProgramServices(), std::vector<std::string>{});

    const std::shared_ptr<NotificationSink> frameLog = AttachedNotificationSink();
    const auto errors = std::make_shared<ErrorLines>();
    AttachNotificationSink(errors);
    EXPECT_TRUE(ReportMissingProgramServices());
    EXPECT_TRUE(errors->Take().empty());

    // One at a time taken away: the start-up check names it.
    ViewServices& views = CurrentViewServices();
    TextualServices& tables = CurrentTextualServices();
    const ToolDialogFactory connections = ToolDialogFactoryOf(command_id::kConnections);
    const DecayDownloadEnvironment decays = CurrentDecayDownloadEnvironment();
    const WebBrowserAccess browsers = WebBrowsers();
    struct Case {
        const char* name;
        std::function<void()> remove, restore;
    };
    const Case cases[] = {
        {"the views' services", [] { SetViewServices(nullptr); }, [&] { SetViewServices(&views); }},
        {"the tables' services", [] { SetTextualServices(nullptr); }, [&] { SetTextualServices(&tables); }},
        {"the Connections dialog", [] { RegisterToolDialog(command_id::kConnections, {}); },
         [&] { RegisterToolDialog(command_id::kConnections, connections); }},
        {"the decay downloads' settings", [] { SetDecayDownloadEnvironment({}); },
         [&] { SetDecayDownloadEnvironment(decays); }},
        {"the web browsers", [] { SetWebBrowsers({}); }, [&] { SetWebBrowsers(browsers); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.remove();
        EXPECT_EQ(MissingProgramServices(), std::vector<std::string>{c.name});
        EXPECT_FALSE(ReportMissingProgramServices());
        EXPECT_EQ(errors->Take(), std::vector<std::string>{"Start-up found " + std::string(c.name) +
                                                           " not installed: the windows that use it will not "
                                                           "work as they should."});
        c.restore();
        EXPECT_EQ(MissingProgramServices(), std::vector<std::string>{});
    }
    AttachNotificationSink(frameLog);

    if (auto* frame = dynamic_cast<CMainFrame*>(app->Frame()); frame && frame->isVisible())
        frame->close();
    app->ExitInstance();
    app.reset();
    UninstallProgramServices();
    // Without the program, every service it installs is missing again.
    for (const char* name : {"the main window", "the views' services", "the decay downloads' settings",
                             "the Space Weather dialog", "the local conversation server", "the boundaries' loader"}) {
        const std::vector<std::string> missing = MissingProgramServices();
        EXPECT_NE(std::find(missing.begin(), missing.end(), name), missing.end()) << name;
    }
}

} // namespace
