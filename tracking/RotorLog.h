#pragma once
// The rotor log: one comma-separated line per accepted command and per change
// of the reported antenna position, appended to one file per UTC day. Any
// number of views, plug-in threads and other processes may append to the same
// file: each line goes out in one write() on a file opened for appending, so
// no writer ever splits another's line.

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

class TrackingClock;
class TrackingSink;

// The log file name setting in its parts. Both "/" and "\" separate folders;
// a leading drive ("C:") is kept here and dropped by RotorLogFileName.
struct RotorLogNameParts {
    std::string drive;
    std::string folder; // with its trailing separator, "/" between folders
    std::string base;
    std::string extension; // with its dot
};
RotorLogNameParts SplitRotorLogName(std::string_view setting);

// The file for the UTC day of `utcSeconds`: folder + base + "_" + date +
// extension, or folder + date + extension without a base; an extension
// shorter than two characters becomes ".log". Relative to the current folder
// unless the setting names an absolute one.
std::string RotorLogFileName(std::string_view setting, std::int64_t utcSeconds);

// The folder the setting's files go to ("./" for a bare name).
std::string RotorLogFolder(std::string_view setting);
// 0 when files can be made in the setting's folder, else the errno that
// says why not (ENOTDIR for something that is not a folder). The default
// folder is made first when it is missing; no other folder is made.
int CheckRotorLogFolder(std::string_view setting);

// A field as CSV writes it: one holding a comma, a double quote or a line
// break is quoted, its double quotes doubled; any other is unchanged.
std::string RotorLogField(std::string_view text);

// Fields 2 to 10 of a line: commanded azimuth and elevation, reported azimuth
// and elevation, reason, object text, view name, the two differences.
using RotorLogFields = std::array<std::string, 9>;

// The line without its line end: the UTC time "%Y-%m-%d %H:%M:%S" and the
// nine fields, separated by commas.
std::string FormatRotorLogLine(std::int64_t utcSeconds, const RotorLogFields& fields);

// The fields of an accepted command (angles "%3.2f").
RotorLogFields RotorLogCommandFields(double azimuth, double elevation, std::string_view reason,
                                     std::string_view objectText, std::string_view viewName);

// The fields of a reported position (texts as the host formatted them).
struct ReportedPositionLine;
RotorLogFields RotorLogReportedFields(const ReportedPositionLine& line);

// One view's writer. A file that cannot be opened or written is reported once
// through the sink, naming its path, and again only after a line has been
// written since.
class RotorLogWriter {
public:
    RotorLogWriter(TrackingSink& sink, const TrackingClock& clock) : sink_(sink), clock_(clock) {}
    // Appends one line; false when it was lost.
    bool WriteLine(std::string_view setting, const RotorLogFields& fields);

private:
    TrackingSink& sink_;
    const TrackingClock& clock_;
    std::atomic<bool> warned_{false};
};
