// "Update GP data" in the running application: the tool dialog's request
// goes through the element-set worker to a local CelesTrak (TLS, test CA),
// the reaction to new element sets tells the views and the catalogue is saved.

#include "app/tools/TLEUpdate.h"
#include "app_test_support.h"
#include "model/acquisition/GPUpdateWorker.h"
#include "model/acquisition/Http.h"
#include "model/objects/SatelliteCatalog.h"

#include "fake_server.h"
#include "test_ca.h"
#include "updater_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>

namespace {

using apptest::Args;
using apptest::DrainEvents;
using apptest::TestFolders;
using apptest::TestFrameFactory;
using namespace std::chrono_literals;

// A file that cannot be opened gives an empty text, so a catalogue that was never saved fails the
// search for its number rather than this read.
std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(GPUpdateEndToEnd, UpdateFromTheMenuReachesTheSavedCatalogueAndTheViews)
{
    TestFolders folders("gptool");
    TestFrameFactory factory;
    CSkyvaneApp app;
    ASSERT_EQ(app.InitInstance(Args({"-nosplash"})), std::nullopt);
    apptest::TestFrame* frame = factory.last;
    DrainEvents();
    // Starting the application may already have posted to the views. Clearing here makes the later
    // count of exactly 1 belong to this update alone.
    frame->events.clear();

    gptest::TestCertificateAuthority ca((folders.Root() / "ca.pem").string());
    gptest::FakeHttpServer server(
        [](const gptest::FakeRequest&) {
            gptest::FakeResponse response;
            response.body = gptest::GPCsv({{43013, "NOAA 20 (JPSS-1)", "2024-02-10T00:00:00.000000"}});
            return response;
        },
        ca.MakeServerContext({"localhost"}));
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // dialog exists. With its single group, %s becomes weather and &amp; reads as &, which gives
    // the one target checked below.
    std::ofstream(folders.Program() / "Data/GPUpdate.xml")
        << R"(<GPUpdate><localhost Location="/NORAD/elements/gp.php" Query="GROUP=%s&amp;FORMAT=csv">)"
           R"(<Group Name="weather" Description="Weather"/></localhost></GPUpdate>)";
    app.Profile().WriteString("HTTP", "CA_FILE", ca.CaFile());
    app.Profile().WriteString("SERVICES", "CELESTRAK_HOST", "localhost");
    // Host and port as requested, then address and port actually reached. The URL keeps the name
    // localhost, which the server's certificate is made for, while the connection goes to the fake
    // server's own port.
    const std::string route = "localhost:443:127.0.0.1:" + std::to_string(server.Port());
    app.Celestrak().SetHttpOptionsProvider([&app, route] {
        HttpOptions options = ReadHttpOptions(app.Profile());
        options.noProxy = "*";
        options.connectTo = {route};
        return options;
    });

    {
        CTLEUpdate dialog(app);
        dialog.PostUpdateRequest();
        // The request is only posted, so it has to be delivered first; otherwise the worker could
        // count as idle before it had begun. The second drain delivers what the worker posted
        // back.
        DrainEvents();
        ASSERT_TRUE(app.UpdateWorker().WaitUntilIdle(30s));
        DrainEvents();
    }

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/NORAD/elements/gp.php?GROUP=weather&FORMAT=csv");
    Satellite* satellite = nullptr;
    ASSERT_TRUE(app.Satellites().Lookup(43013, satellite));
    EXPECT_EQ(frame->ViewPosts(UWM_GP_DATA_CHANGED), 1);
    // The saved file may be read only after this wait.
    app.WaitForSatelliteFilesSaved();
    const std::string saved = ReadAll(folders.User() / SatelliteCatalog::kFileName);
    EXPECT_NE(saved.find("43013"), std::string::npos);
    // The dialog's settings were written when it went.
    EXPECT_EQ(app.Profile().GetInt("TLE_UPDATE", "DELETE_DEBRIS", 7), -1);
    app.ExitInstance();
}

} // namespace
