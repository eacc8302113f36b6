#pragma once
// A local stand-in for NOAA's products service (HTTPS on 127.0.0.1 with a
// certificate authority made at test time, reached under the name
// "localhost") and the program started as main() does, with the space-weather
// view and dialog installed on that service. A test sets each product's
// reply (status, body, or a hang) and can route the hosts elsewhere: to a
// closed port, or to a server whose certificate names another host.

#include "app/application/ApplicationCommands.h"
#include "app/frame/SpaceWeatherTool.h"
#include "model/core/ProfileStore.h"
#include "started_program.h"
#include "tests/app/event_pump.h"
#include "views/spaceweather/SpaceWeatherDownload.h"

#include "fake_server.h"
#include "test_ca.h"
#include "test_support.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>

namespace swtest {

using apptest::Drain;
using apptest::PumpUntil;
using gptest::FakeHttpServer;
using gptest::FakeRequest;
using gptest::FakeResponse;

struct ProductReplyPlan {
    int status = 200;
    std::string body;
    bool hang = false;
};

class NoaaFake {
public:
    NoaaFake()
        : folder_(MakeFolder()),
          ca_(folder_ + "/ca.pem"),
          server_([this](const FakeRequest& request) { return Handle(request); }, ca_.MakeServerContext({"localhost"})),
          otherHost_([](const FakeRequest&) { return FakeResponse{}; }, ca_.MakeServerContext({"other.example"}))
    {
        profile.WriteString("HTTP", "CA_FILE", ca_.CaFile());
        profile.WriteInt("HTTP", "CONNECT_TIMEOUT_S", 30);
        // Only the cancel flag ends a hung request, unless a test shortens it.
        profile.WriteInt("HTTP", "LOW_SPEED_TIME_S", 600);
        profile.WriteString(spaceweather::kProfileSection, spaceweather::kScalesHostKey, "localhost");
        profile.WriteString(spaceweather::kProfileSection, spaceweather::kAlertsHostKey, "localhost");
        routePort = server_.Port();
    }
    ~NoaaFake()
    {
        server_.Stop();
        otherHost_.Stop();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    NoaaFake(const NoaaFake&) = delete;
    NoaaFake& operator=(const NoaaFake&) = delete;

    std::function<HttpOptions()> Options()
    {
        return [this] {
            HttpOptions options = ReadHttpOptions(profile);
            options.noProxy = "*";
            options.connectTo = {"localhost:443:127.0.0.1:" + std::to_string(routePort.load())};
            return options;
        };
    }
    void SetScales(ProductReplyPlan plan)
    {
        std::lock_guard lock(mutex_);
        scales_ = std::move(plan);
    }
    void SetAlerts(ProductReplyPlan plan)
    {
        std::lock_guard lock(mutex_);
        alerts_ = std::move(plan);
    }
    int ScalesRequests() const { return scalesRequests_.load(); }
    int AlertsRequests() const { return alertsRequests_.load(); }
    uint16_t Port() const { return server_.Port(); }
    uint16_t OtherHostPort() const { return otherHost_.Port(); }
    std::vector<FakeRequest> Requests() const { return server_.Requests(); }
    // A port of 127.0.0.1 that refuses connections.
    static uint16_t ClosedPort()
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        ::close(fd);
        return ntohs(address.sin_port);
    }

    MemoryProfileStore profile;
    std::atomic<int> routePort{0};

private:
    static std::string MakeFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "skyvane-noaa-XXXXXX").string();
        char* made = ::mkdtemp(pattern.data());
        return made ? made : pattern;
    }
    FakeResponse Handle(const FakeRequest& request)
    {
        ProductReplyPlan plan;
        {
            std::lock_guard lock(mutex_);
            if (request.target == "/products/noaa-scales.json") {
                ++scalesRequests_;
                plan = scales_;
            } else if (request.target == "/products/alerts.json") {
                ++alertsRequests_;
                plan = alerts_;
            } else {
                plan.status = 404;
            }
        }
        FakeResponse response;
        response.status = plan.status;
        response.body = plan.body;
        if (plan.hang)
            response.mode = FakeResponse::Mode::Hang;
        return response;
    }

    std::string folder_;
    gptest::TestCertificateAuthority ca_;
    mutable std::mutex mutex_;
    ProductReplyPlan scales_{200, "{}", false};
    ProductReplyPlan alerts_{200, "[]", false};
    std::atomic<int> scalesRequests_{0};
    std::atomic<int> alertsRequests_{0};
    FakeHttpServer server_;
    FakeHttpServer otherHost_;
};

// The program started with the space-weather view and dialog on the fake.
class ProgramFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("NO_PROXY", "*", 1);
        apptest::WriteQuietStartSettings();
        InstallSpaceWeather(&noaa_.profile, noaa_.Options());
        frame_ = apptest::StartProgram(app_);
        ASSERT_NE(frame_, nullptr);
        Drain();
    }
    void TearDown() override
    {
        // Opening views changed the document: no save question at the close.
        if (app_)
            app_->ClearModified();
        apptest::StopProgram(app_);
        UninstallSpaceWeather();
    }

    apptest::TestFolders folders_{"spaceweather"};
    NoaaFake noaa_;
    std::unique_ptr<CSkyvaneApp> app_;
    CMainFrame* frame_ = nullptr;
};

} // namespace swtest
