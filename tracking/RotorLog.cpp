/*
 * Turns commanded and reported antenna positions into CSV lines and appends them to a log file
 * with the UTC date in its name. The user's setting is split into folder, base name and extension,
 * from which the dated path and the folder to check are built. WriteLine joins these steps: it
 * reads the clock once, formats path and line from that one time, then opens, appends and closes
 * the file under a process-wide lock. Keeping no file open between lines means the change to a new
 * day's file needs no extra step.
 */
#include "tracking/RotorLog.h"

#include "tracking/TrackingClock.h"
#include "tracking/TrackingSink.h"

#include "tracking/TrackingSettings.h"

#include "model/core/Formatting.h"
#include "model/core/Paths.h"
#include "model/core/StringTable.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <system_error>

namespace {

// Serialises the log writes of every view and plug-in thread of the process.
std::mutex& RotorLogLock() {
    static std::mutex lock;
    return lock;
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

std::tm UtcCalendar(std::int64_t utcSeconds) {
    std::time_t t = static_cast<std::time_t>(utcSeconds);
    std::tm calendar{};
    // The reset discards whatever a failed conversion may have left behind, so strftime always
    // gets initialised fields.
    if (!gmtime_r(&t, &calendar))
        calendar = std::tm{};
    return calendar;
}

std::string FormatAngle(double degrees) {
    // NaN and infinities get the same "---" that marks a column without a value; 7.5 becomes
    // "7.50".
    if (!std::isfinite(degrees))
        return "---";
    char text[64];
    std::snprintf(text, sizeof text, "%3.2f", degrees);
    return text;
}

// write() until every byte is out or it fails.
bool WriteAll(int fd, const std::string& text) {
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        // write() may take only part of the text, so the loop advances by what was taken; an
        // interrupted call is simply repeated.
        ssize_t n = ::write(fd, data, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

// Both slash kinds separate, and the folder keeps its trailing '/', so callers can append a name
// directly. "logs\ant.v2.txt" gives folder "logs/", base "ant.v2" and extension ".txt".
RotorLogNameParts SplitRotorLogName(std::string_view setting) {
    RotorLogNameParts parts;
    if (setting.size() >= 2 && setting[1] == ':' &&
        ((setting[0] >= 'A' && setting[0] <= 'Z') || (setting[0] >= 'a' && setting[0] <= 'z'))) {
        parts.drive = std::string(setting.substr(0, 2));
        setting.remove_prefix(2);
    }
    std::size_t lastSeparator = std::string_view::npos;
    for (std::size_t i = 0; i < setting.size(); ++i)
        if (IsSeparator(setting[i]))
            lastSeparator = i;
    std::string_view name = setting;
    if (lastSeparator != std::string_view::npos) {
        for (std::size_t i = 0; i <= lastSeparator; ++i)
            parts.folder += IsSeparator(setting[i]) ? '/' : setting[i];
        name = setting.substr(lastSeparator + 1);
    }
    // The search covers the name only, so a dot in a folder never starts an extension. The
    // extension keeps its dot.
    std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) {
        parts.base = std::string(name);
    } else {
        parts.base = std::string(name.substr(0, dot));
        parts.extension = std::string(name.substr(dot));
    }
    return parts;
}

std::string RotorLogFileName(std::string_view setting, std::int64_t utcSeconds) {
    RotorLogNameParts parts = SplitRotorLogName(setting);
    std::tm calendar = UtcCalendar(utcSeconds);
    char date[32];
    std::strftime(date, sizeof date, "%Y_%m_%d", &calendar);
    // An extension that is missing or a lone dot becomes ".log". At time 0, "logs/rotor" gives
    // "logs/rotor_1970_01_01.log", and "logs/.txt", which has no base, gives
    // "logs/1970_01_01.txt".
    std::string extension = parts.extension.size() < 2 ? std::string(".log") : parts.extension;
    if (parts.base.empty())
        return parts.folder + date + extension;
    return parts.folder + parts.base + "_" + date + extension;
}

std::string RotorLogFolder(std::string_view setting) {
    const RotorLogNameParts parts = SplitRotorLogName(setting);
    const std::string folder = parts.drive + parts.folder;
    return folder.empty() ? std::string("./") : folder;
}

namespace {

// The default folder is ours to make; any other is the user's.
void MakeDefaultFolder(const std::string& folder) {
    // The comparison is of exact text: another spelling of the default folder counts as the user's
    // and is not created.
    if (folder == DefaultRotorLogFolder() && !FileExists(folder))
        MakeFolders(folder);
}

} // namespace

// Returns 0 or an errno value. It may create the default folder as a side effect.
int CheckRotorLogFolder(std::string_view setting) {
    const std::string folder = RotorLogFolder(setting);
    MakeDefaultFolder(folder);
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0)
        return errno;
    if (!S_ISDIR(status.st_mode))
        return ENOTDIR;
    // Creating a file in a folder needs both write and search permission.
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return errno;
    return 0;
}

std::string RotorLogField(std::string_view text) {
    return CsvField(text);
}

std::string FormatRotorLogLine(std::int64_t utcSeconds, const RotorLogFields& fields) {
    std::tm calendar = UtcCalendar(utcSeconds);
    char time[64];
    std::strftime(time, sizeof time, "%Y-%m-%d %H:%M:%S", &calendar);
    std::string line = time;
    for (const auto& field : fields) {
        line += ',';
        line += RotorLogField(field);
    }
    return line;
}

// Fills the same nine columns as RotorLogReportedFields, in the same order: commanded pair,
// reported pair, reason, object, view, difference pair. A change to one must be made to the other.
RotorLogFields RotorLogCommandFields(double azimuth, double elevation, std::string_view reason,
                                     std::string_view objectText, std::string_view viewName) {
    return {FormatAngle(azimuth), FormatAngle(elevation), "---", "---", std::string(reason),
            std::string(objectText), std::string(viewName), "---", "---"};
}

RotorLogFields RotorLogReportedFields(const ReportedPositionLine& line) {
    return {"---", "---", line.azimuth, line.elevation, "Reported", "", "", line.azimuthDifference,
            line.elevationDifference};
}

bool RotorLogWriter::WriteLine(std::string_view setting, const RotorLogFields& fields) {
    std::int64_t now = clock_.UtcSeconds();
    std::string path = RotorLogFileName(setting, now);
    std::string line = FormatRotorLogLine(now, fields) + "\r\n";
    int error = 0;
    {
        // Held from the open to the close, so two threads cannot both find a new file empty and
        // write the header twice.
        std::lock_guard<std::mutex> hold(RotorLogLock());
        MakeDefaultFolder(RotorLogFolder(setting));
        int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) {
            error = errno;
        } else {
            struct stat status {};
            // The header goes in front of the line in the same buffer, so an existing but empty
            // file gets one too.
            if (::fstat(fd, &status) == 0 && status.st_size == 0)
                line = std::string(LoadStringText(IDS_TRACKING_ROTOR_LOG_HEADER)) + "\r\n" + line;
            // A write that returns 0 sets no errno; EIO keeps such a failure from passing as
            // success.
            if (!WriteAll(fd, line))
                error = errno ? errno : EIO;
            ::close(fd);
        }
    }
    if (error == 0) {
        warned_.store(false, std::memory_order_relaxed);
        return true;
    }
    // Only the first of a run of failures is reported; the next successful line re-arms the
    // warning. The lock is already released here, so the sink is never called under it.
    if (!warned_.exchange(true, std::memory_order_relaxed))
        sink_.Report(MessageSeverity::Warning,
                     FormatStringId(IDS_TRACKING_ROTOR_LOG_FAILED, path.c_str(),
                                    std::error_code(error, std::generic_category()).message().c_str()));
    return false;
}
