#pragma once
// Shared by the uninstaller's tests: a temporary folder that also holds the
// settings and data folders the programs see (HOME and XDG_* point into it),
// programs run on pipes or on a pseudo-terminal, and a made-up installation:
// a prefix whose program folder holds a copy of the built skyvane-uninstall
// and a manifest of the test's choosing.

#include "TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <random>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace uninstall_test {

namespace fs = std::filesystem;

inline constexpr char kProgramDir[] = "lib/skyvane";
inline constexpr char kSettingsFolder[] = "Corvane Technology Limited";

inline std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

inline void WriteFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Bytes no manifest holds, the same for a seed in every run.
inline std::string RandomBytes(unsigned seed, std::size_t size)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

inline std::string BuiltUninstaller()
{
    return std::string(SKYVANE_BINARY_DIR) + "/bin/skyvane-uninstall";
}

// A temporary folder with home, settings (user and system) and data folders,
// which this process and every program it starts use.
class TempHome {
public:
    TempHome()
    {
        std::string pattern = (fs::temp_directory_path() / "skyvane-uninstall-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            root_ = pattern;
        for (const char* name : {"home", "config", "system", "data", "runtime"})
            fs::create_directories(root_ / name);
        fs::permissions(root_ / "runtime", fs::perms::owner_all);
        setenv("HOME", (root_ / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (root_ / "system").c_str(), 1);
        setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root_ / "runtime").c_str(), 1);
        unsetenv("SKYVANE_DATA_HOME");
    }
    ~TempHome()
    {
        std::error_code ignored;
        if (!root_.empty())
            fs::remove_all(root_, ignored);
    }
    const fs::path& Root() const { return root_; }
    fs::path UserSettings() const { return root_ / "config" / kSettingsFolder / "Skyvane.conf"; }
    fs::path SystemSettings() const { return root_ / "system" / kSettingsFolder / "Skyvane.conf"; }
    fs::path DataFolder() const { return root_ / "data" / "Skyvane"; }

private:
    fs::path root_;
};

struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

inline int ExitCodeOf(int status)
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Reads both pipes to their ends without letting either fill up.
inline void Drain(int outFd, int errFd, RunResult& result)
{
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    while (open > 0) {
        if (poll(fds, 2, 30000) <= 0)
            break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (const pollfd& f : fds)
        if (f.fd >= 0)
            close(f.fd);
}

inline std::vector<char*> Argv(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// Runs a program with standard input from /dev/null (no terminal).
inline RunResult RunProgram(const std::vector<std::string>& args)
{
    RunResult result;
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
        return result;
    std::vector<char*> argv = Argv(args);
    const pid_t pid = fork();
    if (pid == 0) {
        const int in = open("/dev/null", O_RDONLY);
        dup2(in, 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    Drain(out[0], err[0], result);
    int status = 0;
    waitpid(pid, &status, 0);
    result.exitCode = ExitCodeOf(status);
    return result;
}

// Runs a program on a pseudo-terminal and types `input` once it asks; the
// output is the terminal's (standard output and error together).
inline RunResult RunOnTerminal(const std::vector<std::string>& args, const std::string& input)
{
    RunResult result;
    std::vector<char*> argv = Argv(args);
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (pid < 0)
        return result;
    bool typed = false;
    for (;;) {
        pollfd pfd{master, POLLIN, 0};
        if (poll(&pfd, 1, 30000) <= 0)
            break;
        char buffer[4096];
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0)
            break; // EIO once the program has ended
        result.out.append(buffer, static_cast<std::size_t>(n));
        if (!typed && result.out.find("[y/N]") != std::string::npos) {
            typed = true;
            const ssize_t written = write(master, input.data(), input.size());
            EXPECT_EQ(written, static_cast<ssize_t>(input.size()));
        }
    }
    close(master);
    int status = 0;
    waitpid(pid, &status, 0);
    result.exitCode = ExitCodeOf(status);
    return result;
}

// Every regular file and link under `root` with its content (a link's target),
// for "byte for byte unchanged" checks.
inline std::vector<std::pair<std::string, std::string>> Snapshot(const fs::path& root)
{
    std::vector<std::pair<std::string, std::string>> files;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(root, ec)))
        return files;
    for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::path& path = it->path();
        if (fs::is_symlink(fs::symlink_status(path)))
            files.emplace_back(path.string(), "-> " + fs::read_symlink(path).string());
        else if (fs::is_regular_file(path))
            files.emplace_back(path.string(), ReadFile(path));
    }
    std::sort(files.begin(), files.end());
    return files;
}

// A made-up installation under <temp>/<name>: the built uninstaller copied
// into its program folder, the files the test names, and a manifest.
class FakeInstall {
public:
    FakeInstall(const fs::path& parent, const std::string& name = "prefix") : prefix_(parent / name)
    {
        fs::create_directories(prefix_ / kProgramDir);
        fs::copy_file(BuiltUninstaller(), Program(), fs::copy_options::overwrite_existing);
        fs::create_directories(prefix_ / "bin");
        fs::create_symlink(std::string("../") + kProgramDir + "/skyvane-uninstall", prefix_ / "bin/skyvane-uninstall");
        entries_ = {"dir " + std::string(kProgramDir), "file " + std::string(kProgramDir) + "/skyvane-uninstall",
                    "link bin/skyvane-uninstall"};
    }
    const fs::path& Prefix() const { return prefix_; }
    std::string Program() const { return (prefix_ / kProgramDir / "skyvane-uninstall").string(); }
    fs::path Manifest() const { return prefix_ / kProgramDir / "install-manifest.txt"; }

    // A file that the install put in place, listed in the manifest.
    void AddFile(const std::string& relative, const std::string& content = "installed\n")
    {
        WriteFile(prefix_ / relative, content);
        entries_.push_back("file " + relative);
        for (fs::path parent = fs::path(relative).parent_path(); parent.string().size() > std::string(kProgramDir).size()
                                                                  && parent.string().starts_with(std::string(kProgramDir) + "/");
             parent = parent.parent_path())
            AddLine("dir " + parent.string());
    }
    // A raw manifest line (hostile ones included).
    void AddLine(const std::string& line)
    {
        if (std::find(entries_.begin(), entries_.end(), line) == entries_.end())
            entries_.push_back(line);
    }
    std::string ManifestText(const std::string& extraHead = "") const
    {
        std::string text = "Skyvane install manifest 1\nprefix " + prefix_.string() + "\n" + extraHead;
        std::size_t count = static_cast<std::size_t>(std::count(extraHead.begin(), extraHead.end(), '\n'));
        for (const std::string& line : entries_) {
            text += line + "\n";
            ++count;
        }
        return text + "end " + std::to_string(count) + "\n";
    }
    void WriteManifest(const std::string& extraHead = "") const { WriteFile(Manifest(), ManifestText(extraHead)); }
    // Paths of every file, link and folder entry, relative to the prefix.
    std::vector<std::string> Paths() const
    {
        std::vector<std::string> paths;
        for (const std::string& line : entries_)
            paths.push_back(line.substr(line.find(' ') + 1));
        return paths;
    }

private:
    fs::path prefix_;
    std::vector<std::string> entries_;
};

inline bool Exists(const fs::path& path)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// An INI settings file in QSettings' form with one plug-in entry.
inline std::string RotorEntry(const std::string& progId, const std::string& clsid, const std::string& library)
{
    return progId + "\\CLSID=" + clsid + "\n" + progId + "\\Library=" + library + "\n" + progId + "\\Name=" + progId
           + "\n";
}

} // namespace uninstall_test
