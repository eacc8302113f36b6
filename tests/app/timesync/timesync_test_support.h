#pragma once
// Shared pieces of the time-synchronisation tests: a log that records every
// report, a stand-in for the main frame's connection, a fake launcher script
// that starts the real chronolink with its recording clock (or plays a
// failing launcher), and a bounded wait that keeps the event loop running.

#include "app/timesync/ChronolinkLauncher.h"
#include "app/timesync/ChronolinkService.h"
#include "model/core/Notifications.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace tstest_app {

namespace fs = std::filesystem;

struct LogLine {
    MessageSeverity severity;
    std::string text;
};

// Attached as the notification sink while it lives.
class LogCapture {
public:
    LogCapture() : sink_(std::make_shared<Sink>()) { AttachNotificationSink(sink_); }
    ~LogCapture() { AttachNotificationSink(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogLine> Lines() const
    {
        std::lock_guard lock(sink_->mutex);
        return sink_->lines;
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const LogLine& line : Lines())
            texts.push_back(line.text);
        return texts;
    }
    int Count(const std::string& text) const
    {
        int n = 0;
        for (const LogLine& line : Lines())
            n += line.text == text;
        return n;
    }
    void Clear()
    {
        std::lock_guard lock(sink_->mutex);
        sink_->lines.clear();
    }

private:
    struct Sink final : NotificationSink {
        void Post(Notification notification) override
        {
            if (notification.message != UWM_LOG_MESSAGE)
                return;
            std::lock_guard lock(mutex);
            lines.push_back({static_cast<MessageSeverity>(notification.lParam), notification.text});
        }
        mutable std::mutex mutex;
        std::vector<LogLine> lines;
    };
    std::shared_ptr<Sink> sink_;
};

// Runs the event loop until `done` holds or a generous bound passes (a bound
// against hangs, not a speed check).
inline bool WaitUntil(const std::function<bool()>& done, std::chrono::seconds bound = std::chrono::seconds(30))
{
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

inline void Drain()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// The main frame's connection as the tool sees it.
class FakeService final : public ChronolinkService {
public:
    struct Request {
        std::string server;
        bool setClock;
    };
    bool IsChronolinkConnected() const override { return connected; }
    void SynchronizeTime(const std::string& server, bool setClock, ConnectDone started) override
    {
        requests.push_back({server, setClock});
        if (started)
            started(connected);
    }
    bool IsShuttingDown() const override { return shuttingDown; }

    bool connected = true;
    bool shuttingDown = false;
    std::vector<Request> requests;
};

inline std::string ReadText(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::vector<std::string> ReadLines(const fs::path& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A launcher script in `folder`, installed as SKYVANE_CHRONOLINK_LAUNCHER.
// Every start appends its arguments to folder/launches. Modes: "run" execs
// the helper it is given with the recording clock, the SNTP port and the
// exchange's time-out; "126" and "127" exit with that code; "silent" says a
// valid hello and then never answers; "gated" runs the helper once Open()
// was called (a launcher slow to start, as behind an authentication prompt).
class FakeLauncher {
public:
    explicit FakeLauncher(const fs::path& folder) : folder_(folder)
    {
        script_ = folder / "launcher.sh";
        std::ofstream out(script_);
        out << "#!/bin/sh\n"
               "echo \"$*\" >> \"" << (folder / "launches").string() << "\"\n"
               "mode=$(cat \"" << (folder / "mode").string() << "\")\n"
               "case \"$mode\" in\n"
               "  126) exit 126;;\n"
               "  127) exit 127;;\n"
               "  silent) printf '\\006\\000\\000\\000\\001\\001\\000\\000\\000\\000'; exec sleep 600;;\n"
               "  gated) while [ ! -e \"" << (folder / "open").string() << "\" ]; do sleep 0.01; done;;\n"
               "esac\n"
               "echo $$ > \"" << (folder / "pid").string() << "\"\n"
               "exec \"$1\" --recording-clock --sntp-port=$(cat \"" << (folder / "port").string() << "\")"
               " --timeout-ms=$(cat \"" << (folder / "timeout").string() << "\") 2>>\""
            << (folder / "stderr").string() << "\"\n";
        out.close();
        chmod(script_.c_str(), 0755);
        SetMode("run");
        SetPort(123);
        SetTimeoutMs(2000);
        ::setenv(kChronolinkLauncherVariable, script_.c_str(), 1);
    }
    ~FakeLauncher() { ::unsetenv(kChronolinkLauncherVariable); }
    FakeLauncher(const FakeLauncher&) = delete;
    FakeLauncher& operator=(const FakeLauncher&) = delete;

    void SetMode(const std::string& mode) { Write("mode", mode); }
    void SetPort(int port) { Write("port", std::to_string(port)); }
    void SetTimeoutMs(int ms) { Write("timeout", std::to_string(ms)); }
    // Lets a "gated" launcher go on.
    void Open() { Write("open", "1"); }

    const fs::path& Script() const { return script_; }
    std::vector<std::string> Launches() const { return ReadLines(folder_ / "launches"); }
    std::string HelperStderr() const { return ReadText(folder_ / "stderr"); }
    pid_t HelperPid() const { return static_cast<pid_t>(std::atoi(ReadText(folder_ / "pid").c_str())); }

private:
    void Write(const std::string& name, const std::string& value)
    {
        std::ofstream out(folder_ / name);
        out << value << "\n";
    }

    fs::path folder_;
    fs::path script_;
};

}  // namespace tstest_app
