// Interoperability with a real NTP server: chronyd from Debian's chrony,
// started here with -x (it never touches the clock), "local stratum 8", on
// 127.0.0.1 and an ephemeral port, with its configuration and pid file in a
// temporary folder. The proxy and the helper (recording clock) ask it.
#include "synch_sink_support.h"
#include "timeserver_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using tstest::AdviseSink;
using tstest::RecordingSink;
using tstest::TempFolder;

std::string FindChronyd()
{
    for (const char* candidate : {"/usr/sbin/chronyd", "/sbin/chronyd", "/usr/local/sbin/chronyd"})
        if (access(candidate, X_OK) == 0)
            return candidate;
    if (const char* path = std::getenv("PATH")) {
        std::string_view rest(path);
        while (!rest.empty()) {
            const std::string folder(rest.substr(0, rest.find(':')));
            rest.remove_prefix(std::min(rest.size(), folder.size() + 1));
            const std::string candidate = folder + "/chronyd";
            if (!folder.empty() && access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
    }
    return {};
}

// chronyd in the foreground (-d) as our own child; always stopped and reaped.
class Chronyd {
public:
    Chronyd(const std::string& program, const std::filesystem::path& folder, std::uint16_t port)
        : log_(folder / "chronyd.log")
    {
        const auto config = folder / "chrony.conf";
        std::ofstream(config) << "port " << port << "\n"
                              << "bindaddress 127.0.0.1\n"
                              << "allow 127.0.0.1\n"
                              << "local stratum 8\n"
                              << "cmdport 0\n"
                              << "bindcmdaddress /\n"
                              << "pidfile " << (folder / "chronyd.pid").string() << "\n";
        // -x: never set the clock; -U lets it run without root, -u root keeps
        // it from switching to the service's user when we are root.
        std::vector<std::string> argv = {program, "-x", "-d", "-f", config.string()};
        if (geteuid() == 0) {
            argv.push_back("-u");
            argv.push_back("root");
        } else {
            argv.push_back("-U");
        }
        process_ = std::make_unique<tstest::ChildProcess>(argv, log_);
    }
    ~Chronyd()
    {
        if (process_ && process_->Started() && !Ended()) {
            kill(process_->Pid(), SIGTERM);
            for (int i = 0; i < 200 && !Ended(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // The child's own destructor kills and reaps whatever is left.
    }
    bool Started() const { return process_ && process_->Started(); }
    bool Ended() { return process_->Exited(); }
    std::string Log() const { return tstest::ReadFile(log_); }

private:
    std::filesystem::path log_;
    std::unique_ptr<tstest::ChildProcess> process_;
};

TEST(ChronydInterop, CheckAgainstChronydLocalStratum8)
{
    const std::string chronyd = FindChronyd();
    if (chronyd.empty())
        GTEST_SKIP() << "chronyd is not installed (tools/install-deps.sh installs Debian's chrony)";

    TempFolder folder;
    const std::uint16_t port = tstest::ClosedUdpPort();
    Chronyd server(chronyd, folder.Path(), port);
    ASSERT_TRUE(server.Started());

    ChronolinkLaunch launch;
    launch.argv = {CHRONOLINK_EXECUTABLE, "--recording-clock", "--sntp-port=" + std::to_string(port),
                   "--timeout-ms=500"};
    ComPtr<SynchProxy> proxy;
    ASSERT_EQ(SynchProxy::Start(launch, proxy), S_OK);
    auto sink = RecordingSink::Make();
    AdviseSink(proxy.Get(), sink.Get());

    // chronyd needs a moment to bind its port; until then the port is closed.
    const Bstr name(u"127.0.0.1");
    RecordingSink::Event last;
    for (int attempt = 0; attempt < 50; ++attempt) {
        ASSERT_FALSE(server.Ended()) << "chronyd ended:\n" << server.Log();
        ASSERT_EQ(proxy->Sync(name.Get(), 0), E_FAIL);
        last = sink->Events().back();
        if (last.kind == "checked")
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_EQ(last.kind, "checked") << last.code << " " << last.text << "\n" << server.Log();
    EXPECT_EQ(last.stratum, 8);
    EXPECT_NE(last.leapIndicator, 3);
    EXPECT_LT(std::fabs(last.offset), 0.05) << "offset s";
    EXPECT_GE(last.delay, 0.0) << "delay s";
    EXPECT_LT(last.delay, 1.0) << "delay s";
}

}  // namespace
