// hamlib's rotctl (Debian's libhamlib-utils) as an independent encoder: it
// drives a pseudo-terminal as model 901 (SPID Rot2Prog) with the resolutions
// given, so it sends no status query first (and without its pause after
// each write), and its frames must equal ours
// for a table of angles at every valid resolution. Angles stay inside
// rotctl's own limits for the model (azimuth -180 to 540, elevation -20 to 210).
#include "PseudoTerminal.h"

#include "plugins/rot2prog/Rot2ProgProtocol.h"

#include "model/core/Numbers.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace {

std::string FindRotctl()
{
    for (const char* path : {"/usr/bin/rotctl", "/usr/local/bin/rotctl"})
        if (access(path, X_OK) == 0)
            return path;
    return {};
}

// Runs rotctl with `commands` on its standard input; false when it could not
// be started or failed.
bool RunRotctl(const std::string& rotctl, const std::string& device, int resolution, const std::string& commands)
{
    int input[2];
    if (pipe2(input, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const std::string conf = StrFormat("az_resolution=%d,el_resolution=%d,post_write_delay=0", resolution, resolution);
    std::vector<std::string> args = {rotctl, "-m", "901", "-r", device, "-s", "600", "-C", conf, "-"};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t child = -1;
    const int spawned = posix_spawn(&child, rotctl.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(input[0]);
    if (spawned != 0) {
        close(input[1]);
        return false;
    }
    const bool written = write(input[1], commands.data(), commands.size()) == static_cast<ssize_t>(commands.size());
    close(input[1]);
    int status = 0;
    waitpid(child, &status, 0);
    return written && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(Rot2ProgHamlib, RotctlFramesEqualOurs)
{
    const std::string rotctl = FindRotctl();
    if (rotctl.empty())
        GTEST_SKIP() << "rotctl is not installed (Debian package libhamlib-utils; tools/install-deps.sh installs it)";

    // Texts both sides read: rotctl parses them, we parse the same text.
    const std::pair<const char*, const char*> angles[] = {
        {"0", "0"},         {"123.5", "77"},   {"123.55", "-5.05"},  {"359.99", "90"},
        {"-180", "-20"},    {"539.99", "209.99"}, {"12.34", "56.78"}, {"270.05", "0.15"},
        {"0.333333", "0.666667"}, {"-0.05", "45.25"}, {"180.1", "180.1"}, {"89.99", "10.01"},
    };
    for (const int resolution : {1, 2, 5, 10}) {
        SCOPED_TRACE(resolution);
        PseudoTerminal pty;
        ASSERT_TRUE(pty.Valid());
        std::string commands;
        Bytes expected;
        for (const auto& [az, el] : angles) {
            commands += StrFormat("P %s %s\n", az, el);
            double azimuth = 0, elevation = 0;
            ASSERT_TRUE(ParseDouble(az, azimuth) && ParseDouble(el, elevation));
            Rot2ProgCommand frame{};
            ASSERT_TRUE(EncodeRot2ProgSetFrame(azimuth, elevation, static_cast<std::uint8_t>(resolution),
                                               static_cast<std::uint8_t>(resolution), frame));
            expected.insert(expected.end(), frame.begin(), frame.end());
        }
        commands += "q\n";
        ASSERT_TRUE(RunRotctl(rotctl, pty.SlavePath(), resolution, commands));
        const Bytes got = pty.Read(expected.size(), std::chrono::seconds(10));
        ASSERT_EQ(got.size(), expected.size()) << Hex(got);
        for (std::size_t i = 0; i < expected.size(); i += kRot2ProgCommandSize) {
            const Bytes want(expected.begin() + i, expected.begin() + i + kRot2ProgCommandSize);
            const Bytes have(got.begin() + i, got.begin() + i + kRot2ProgCommandSize);
            EXPECT_EQ(Hex(have), Hex(want)) << "angles " << angles[i / kRot2ProgCommandSize].first << " "
                                            << angles[i / kRot2ProgCommandSize].second;
        }
    }
}

} // namespace
