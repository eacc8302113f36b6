/*
 * Records the notifications that code under test posts, and gives a test a private folder tree to
 * work in. A capture attaches its sink on construction; posts then append to a list guarded by a
 * mutex, and the queries filter copies of that list. The capture and the folder both act through
 * settings shared by the whole process, so each must outlive the code that relies on it.
 */
#pragma once
// Shared pieces of the acquisition tests: a log sink that keeps every
// notification, a temporary folder that becomes the program and user data
// folders, and small text helpers.

#include "model/core/Notifications.h"
#include "TestPaths.h"
#include "model/core/Paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace gptest {

class CapturingSink : public NotificationSink {
public:
    void Post(Notification notification) override
    {
        std::lock_guard lock(mutex_);
        notifications_.push_back(std::move(notification));
    }
    // Returns a copy, so callers loop over it without holding the lock. The other queries go
    // through here and must not lock mutex_ themselves: it is not recursive.
    std::vector<Notification> All() const
    {
        std::lock_guard lock(mutex_);
        return notifications_;
    }
    // Log lines (text), in order.
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        for (const Notification& n : All())
            if (n.message == UWM_LOG_MESSAGE)
                lines.push_back(n.text);
        return lines;
    }
    std::vector<Notification> Logs() const
    {
        std::vector<Notification> logs;
        for (const Notification& n : All())
            if (n.message == UWM_LOG_MESSAGE)
                logs.push_back(n);
        return logs;
    }
    int CountOf(uint32_t message) const
    {
        int count = 0;
        for (const Notification& n : All())
            count += n.message == message ? 1 : 0;
        return count;
    }
    int GPDataChanged() const { return CountOf(UWM_GP_DATA_CHANGED); }
    bool HasLine(const std::string& part) const
    {
        for (const std::string& line : Lines())
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }
    // The severity of the first line holding part, or 0.
    int SeverityOf(const std::string& part) const
    {
        // For a log message, lParam carries the severity. A matching line whose lParam is 0 gives
        // the same result as no match.
        for (const Notification& n : Logs())
            if (n.text.find(part) != std::string::npos)
                return static_cast<int>(n.lParam);
        return 0;
    }
    std::string Dump() const
    {
        std::string text;
        for (const Notification& n : All())
            text += std::to_string(n.message) + " [" + std::to_string(n.lParam) + "] " + n.text + "\n";
        return text;
    }
    void Clear()
    {
        std::lock_guard lock(mutex_);
        notifications_.clear();
    }

private:
    // Mutable so that the const queries can lock it.
    mutable std::mutex mutex_;
    std::vector<Notification> notifications_;
};

// Attaches a capturing sink for the scope.
struct ScopedCapture {
    std::shared_ptr<CapturingSink> sink = std::make_shared<CapturingSink>();
    ScopedCapture() { AttachNotificationSink(sink); }
    // Passes null, not the sink attached before, so an outer capture is not put back when an inner
    // one ends.
    ~ScopedCapture() { AttachNotificationSink(nullptr); }
    CapturingSink* operator->() const { return sink.get(); }
};

// A fresh folder under the system's temporary folder; it is the program
// folder (with a Data subfolder) and the user data folder while it lives.
class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "skyvane-gp-XXXXXX").string();
        // mkdtemp replaces the six X's in the string's own buffer, so pattern must be writable.
        char* made = ::mkdtemp(pattern.data());
        path_ = made ? made : pattern;
        std::filesystem::create_directories(path_ + "/Data");
        std::filesystem::create_directories(path_ + "/user");
        // The program folder is passed with a final slash, while path_ is kept without one and
        // File() adds it.
        SetProgramFolder(path_ + "/");
        ::setenv("SKYVANE_DATA_HOME", (path_ + "/user/").c_str(), 1);
    }
    ~TempFolder()
    {
        SetProgramFolder("");
        std::error_code ignored;
        // The error_code overload reports a failed removal without throwing out of the destructor.
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    std::string Write(const std::string& name, const std::string& content) const
    {
        const std::string file = File(name);
        // Lets a name hold subfolders: "Data/GPUpdate.xml" works even before its folder exists.
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        // Binary mode keeps line ends and NUL bytes exactly as the test wrote them.
        std::ofstream out(file, std::ios::binary);
        out << content;
        return file;
    }

private:
    std::string path_;
};

inline std::string ReadWholeFile(const std::string& path)
{
    // A file that cannot be opened gives an empty string, not an error.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string TestDataFile(const std::string& name)
{
    return std::string(SKYVANE_TEST_DATA_DIR) + "/gpdata/" + name;
}

} // namespace gptest
