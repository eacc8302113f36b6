// Interoperability with a real NTP server: chronyd from Debian's chrony,
// started here with -x (it never touches the clock), "local stratum 8", on
// 127.0.0.1 and an ephemeral port, with its configuration and pid file in a
// temporary folder. The proxy and the helper (recording clock) ask it.
//
// The package is never installed (it would replace the machine's own time
// service): its files are fetched once with `apt-get download` and unpacked
// with `dpkg-deb -x` into the build folder. Where that cannot be had (no
// mirror, no apt) an installed chronyd is used, else the test is skipped
// with the reason.
#include "synch_sink_support.h"
#include "TestPaths.h"
#include "timeserver_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using tstest::AdviseSink;
using tstest::RecordingSink;
using tstest::TempFolder;

namespace fs = std::filesystem;

// The unpacked package in the build folder, shared by every build of the tests.
const fs::path kPackageFolder = fs::path(SKYVANE_BINARY_DIR) / "tests" / "timeserver" / "chrony-package";
const fs::path kUnpackedChronyd = kPackageFolder / "usr" / "sbin" / "chronyd";

// The last lines of a log, for a skip message.
std::string Tail(const std::string& text, std::size_t lines)
{
    std::size_t at = text.size();
    while (lines-- > 0 && at > 0) {
        const std::size_t newline = text.rfind('\n', at - 1);
        at = newline == std::string::npos ? 0 : newline;
    }
    return text.substr(at);
}

// Fetches and unpacks chrony into kPackageFolder unless it is there already;
// the package lands in a folder of its own first and is renamed into place,
// so two test runs at once never see half of it. Empty on success, else why not.
std::string FetchChronyPackage()
{
    std::error_code ec;
    if (fs::exists(kUnpackedChronyd, ec))
        return {};
    fs::create_directories(kPackageFolder.parent_path(), ec);
    std::string staging = kPackageFolder.string() + ".XXXXXX";
    if (!mkdtemp(staging.data()))
        return "cannot make a folder beside " + kPackageFolder.string();
    // Our own build paths; a quote in them would break the command.
    if (staging.find('\'') != std::string::npos)
        return "the build folder's path holds a quote";
    const std::string log = staging + "/fetch.log";
    const std::string command = "cd '" + staging + "' && timeout 180 apt-get download -q chrony >'" + log +
                                "' 2>&1 && dpkg-deb -x chrony_*.deb root >>'" + log + "' 2>&1";
    const int status = std::system(command.c_str());
    std::string reason;
    if (status != 0 || !fs::exists(fs::path(staging) / "root" / "usr" / "sbin" / "chronyd", ec)) {
        reason = "apt-get download chrony / dpkg-deb -x failed:\n" + Tail(tstest::ReadFile(log), 5);
    } else {
        fs::rename(fs::path(staging) / "root", kPackageFolder, ec);
        if (ec && !fs::exists(kUnpackedChronyd))
            reason = "cannot move the unpacked package to " + kPackageFolder.string() + ": " + ec.message();
    }
    fs::remove_all(staging, ec);
    return reason;
}

std::string FindInstalledChronyd()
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

// The chronyd to run and, when there is none, why.
std::pair<std::string, std::string> FindChronyd()
{
    const std::string failure = FetchChronyPackage();
    if (failure.empty())
        return {kUnpackedChronyd.string(), {}};
    if (std::string installed = FindInstalledChronyd(); !installed.empty())
        return {installed, {}};
    return {{}, failure};
}

// Whether the program starts at all (its shared libraries may be missing on a
// machine that never had the package): empty when it does, else its output.
std::string RunsHere(const std::string& chronyd, const fs::path& folder)
{
    const fs::path log = folder / "version.log";
    tstest::ChildProcess version({chronyd, "-v"}, log);
    if (!version.Started())
        return "cannot start " + chronyd;
    version.CloseInput();
    if (version.Wait() != 0)
        return chronyd + " -v failed:\n" + tstest::ReadFile(log);
    return {};
}

TEST(ChronydInterop, CheckAgainstChronydLocalStratum8)
{
    const auto [chronyd, missing] = FindChronyd();
    if (chronyd.empty())
        GTEST_SKIP() << "no chronyd to test against (the package's files are fetched into " << kPackageFolder
                     << " at test time): " << missing;

    TempFolder folder;
    if (const std::string broken = RunsHere(chronyd, folder.Path()); !broken.empty())
        GTEST_SKIP() << "chronyd cannot run on this machine: " << broken;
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
