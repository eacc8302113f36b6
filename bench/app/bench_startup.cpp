// Start-up with 30,000 satellites (a generated SatGPValues.xml in the user
// data folder, with the groups and the list bar's profile below) from the
// application object's construction to the running event loop, without the
// splash, on the offscreen platform. Goal: under 3 s.
//
// And the program as a user launches it (the real executable, its splash, an
// empty profile, on the offscreen platform) with 0, 979 and 30,000
// satellites: from the launch to the first paint of the main window and to
// "Ready" (every start-up step done, the SPICE kernels in use, the event loop
// running). The program writes each step's end (SKYVANE_STARTUP_TIMES); the
// counters give each step's cost in ms from the end of the one before, the
// first from the launch (loading the libraries). The window is the one the
// program makes: its tool dialogs, list bars and all (the satellite editor
// is made when first opened, not at the start). The user data hold the
// catalogue, its groups (SatGroups.xml: every satellite in the root group,
// and ten groups of a tenth each) and the satellite list bar as a user left
// it (the root group selected, every satellite's row selected, sorted by
// name): the list bar fills with every row and brings the selection back
// before "Ready". Goal on one core
// (taskset -c 7 build/bench/app/bench_startup), a quiet machine: under 1 s
// with 979 satellites, under 2 s with 30,000. The machine may be shared:
// each case runs five times and the minimum counts.

#include "app/application/CommandLineInfo.h"
#include "app/application/SkyvaneApp.h"
#include "catalog_fixture.h"
#include "editors/ListBarState.h"
#include "editors/SatelliteListBar.h"
#include "model/core/Paths.h"
#include "model/core/StringTable.h"
#include "model/objects/SatelliteGroup.h"
#include "ui/QtProfileStore.h"

#include <QApplication>
#include <QSettings>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

fs::path g_root;
// The satellite groups' root, as the program names it.
std::string RootGroup()
{
    return LoadStringText(IDS_DEFAULT_SATELLITE_GROUP);
}

void BM_StartupWith30000Satellites(benchmark::State& state)
{
    for (auto _ : state) {
        CSkyvaneApp app;
        if (app.InitInstance(CommandLineInfo::Parse(std::vector<std::string>{"-nosplash"}))) {
            state.SkipWithError("start-up ended early");
            break;
        }
        // To the running loop: its first turn.
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QApplication::exec();
        state.PauseTiming();
        state.counters["satellites"] = static_cast<double>(app.Satellites().GetCount());
        app.ExitInstance();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartupWith30000Satellites)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

double MonotonicSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The user data folder of a launch case, with its catalogue.
fs::path LaunchUserFolder(size_t satellites)
{
    const fs::path user = g_root / ("launch-user-" + std::to_string(satellites));
    if (fs::exists(user))
        return user;
    fs::create_directories(user);
    if (satellites > 0) {
        SatelliteCatalog catalog;
        for (const auto& g : catalog_fixture::Generate(satellites))
            catalog.UpdateFromElements(g.record, false, true);
        catalog.SaveTo((user / "SatGPValues.xml").string());
        // The groups a download leaves: the root with every satellite, and
        // source groups that share them out.
        SatelliteGroupMap groups;
        const CSharedPtr<SatelliteGroup> root = groups.GetOrCreate(RootGroup());
        size_t member = 0;
        catalog.ForEach([&](uint32_t number, Satellite* satellite) {
            root->AddSatellite(number, satellite);
            groups.GetOrCreate("Source " + std::to_string(member++ % 10))->AddSatellite(number, satellite);
        });
        groups.SaveTo((user / SatelliteGroupMap::kFileName).string());
    }
    return user;
}

// The satellite list bar as a user left it: the root group, every row
// selected (a saved selection of the whole catalogue), sorted by name.
void WriteListBarProfile(const fs::path& configHome, const fs::path& user)
{
    if (!fs::exists(user / SatelliteGroupMap::kFileName))
        return;
    SatelliteCatalog catalog;
    catalog.LoadFrom((user / "SatGPValues.xml").string());
    std::vector<uint32_t> ids;
    catalog.ForEach([&](uint32_t number, Satellite*) { ids.push_back(MakeSatelliteId(number)); });
    ListBarState state;
    state.groupsSelected = JoinGroupLines({RootGroup()});
    state.sortColumn = 0;
    state.selected = FormatSelectedIds(ids);
    state.countPerPage = 20;
    const fs::path file =
        configHome / QtProfileStore::kOrganization / (std::string(QtProfileStore::kApplication) + ".conf");
    fs::create_directories(file.parent_path());
    QtProfileStore profile(QString::fromStdString(file.string()));
    state.Save(profile, SatelliteListDialogBar::kSection);
}

struct LaunchMarks {
    double launch = 0.0;
    std::vector<std::pair<std::string, double>> steps; // in order, monotonic seconds
    std::string failure;
};

// Launches the program on fresh settings, reads its step marks until "ready",
// then ends it as the session does (SIGTERM).
LaunchMarks LaunchProgram(const fs::path& user, int run)
{
    LaunchMarks marks;
    const fs::path home = g_root / ("launch-home-" + std::to_string(run));
    fs::remove_all(home);
    fs::create_directories(home / "config");
    fs::create_directories(home / "runtime");
    ::chmod((home / "runtime").c_str(), 0700);
    WriteListBarProfile(home / "config", user);
    std::vector<std::string> environment;
    const std::map<std::string, std::string> own = {
        {"QT_QPA_PLATFORM", "offscreen"},          {"SKYVANE_STARTUP_TIMES", "1"},
        {"SKYVANE_DATA_HOME", user.string()},      {"XDG_CONFIG_HOME", (home / "config").string()},
        {"XDG_RUNTIME_DIR", (home / "runtime").string()}, {"HOME", home.string()}};
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('='));
        if (!own.count(name) && name != "SKYVANE_LOG_TO_STDERR")
            environment.push_back(entry);
    }
    for (const auto& [name, value] : own)
        environment.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = (fs::path(SKYVANE_BINARY_DIR) / "bin" / "skyvane").string();
    std::vector<char*> argv = {program.data(), nullptr};

    int errPipe[2];
    if (::pipe(errPipe) != 0) {
        marks.failure = "no pipe";
        return marks;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    posix_spawn_file_actions_addclose(&actions, errPipe[0]);
    pid_t pid = 0;
    marks.launch = MonotonicSeconds();
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(errPipe[1]);
    if (spawned != 0) {
        ::close(errPipe[0]);
        marks.failure = "cannot start " + program;
        return marks;
    }
    std::string pending;
    bool ready = false;
    const double deadline = marks.launch + 60.0;
    while (!ready && MonotonicSeconds() < deadline) {
        pollfd p{errPipe[0], POLLIN, 0};
        if (::poll(&p, 1, 1000) <= 0)
            continue;
        char buffer[4096];
        const ssize_t got = ::read(errPipe[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        pending.append(buffer, static_cast<size_t>(got));
        for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            static const std::string kPrefix = "skyvane: start-up: ";
            const std::string line = pending.substr(0, end);
            if (line.compare(0, kPrefix.size(), kPrefix) != 0)
                continue;
            const size_t space = line.rfind(' ');
            const std::string step = line.substr(kPrefix.size(), space - kPrefix.size());
            marks.steps.emplace_back(step, std::strtod(line.c_str() + space + 1, nullptr));
            ready = ready || step == "ready";
        }
    }
    if (!ready)
        marks.failure = "the program did not report \"ready\"";
    ::kill(pid, SIGTERM);
    // Its stderr drained while it ends, so that it never blocks on a full pipe.
    int status = 0;
    const double endBy = MonotonicSeconds() + 20.0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (MonotonicSeconds() > endBy) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        pollfd p{errPipe[0], POLLIN, 0};
        if (::poll(&p, 1, 50) > 0) {
            char buffer[4096];
            if (::read(errPipe[0], buffer, sizeof buffer) <= 0)
                ::usleep(10000);
        }
    }
    ::close(errPipe[0]);
    fs::remove_all(home);
    return marks;
}

// Counter names: letters and digits of the step's name joined by '_'.
std::string CounterName(const std::string& step)
{
    std::string name;
    for (const char c : step)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name + "_ms";
}

void BM_LaunchToReady(benchmark::State& state)
{
    const size_t satellites = static_cast<size_t>(state.range(0));
    const fs::path user = LaunchUserFolder(satellites);
    static int run = 0;
    for (auto _ : state) {
        const LaunchMarks marks = LaunchProgram(user, ++run);
        if (!marks.failure.empty()) {
            state.SkipWithError(marks.failure.c_str());
            break;
        }
        double previous = marks.launch;
        double readyAt = marks.launch;
        // The paint of the window comes between other steps: its time is
        // counted from the launch, not into the steps' sequence.
        for (const auto& [step, at] : marks.steps) {
            if (step == "main window painted") {
                state.counters["to_main_window_ms"] = (at - marks.launch) * 1e3;
                continue;
            }
            state.counters[CounterName(step)] = (at - previous) * 1e3;
            previous = at;
            if (step == "ready")
                readyAt = at;
        }
        state.SetIterationTime(readyAt - marks.launch);
    }
    state.counters["satellites"] = static_cast<double>(satellites);
}
BENCHMARK(BM_LaunchToReady)
    ->Arg(0)
    ->Arg(979)
    ->Arg(30000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::string pattern = (fs::temp_directory_path() / "skyvane-bench-startup-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return 1;
    g_root = pattern;
    fs::create_directories(g_root / "config");
    // The in-process case reads the launches' user data of 30,000.
    const fs::path user = LaunchUserFolder(30000);
    if (!fs::exists(user / "SatGPValues.xml"))
        return 1;
    ::setenv("SKYVANE_DATA_HOME", user.c_str(), 1);
    QApplication application(argc, argv);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString((g_root / "config").string()));
    SetProgramFolder((fs::path(SKYVANE_BINARY_DIR) / "bin").string());
    WriteListBarProfile(g_root / "config", user);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(g_root);
    return 0;
}
