/*
 * Collects named values and appends them as CSV rows to a file chosen by UTC day and folder.
 * Columns should all be added before the first WriteRow, because their order shapes each row and
 * the header goes out when an empty file is opened. Values persist from row to row until they are
 * overwritten or cleared. The header and the rows are assembled in the same line buffer, so a file
 * must be opened before its row is built.
 */
#include "plugins/meos/CsvLogFile.h"

#include "plugins/common/PluginClock.h"

#include "model/core/Numbers.h"

#include <cerrno>
#include <chrono>
#include <ctime>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes all of `text`; false on any error (the rest is lost).
bool WriteAll(int fd, std::string_view text)
{
    // One write may take only part of the text, so the loop continues with the rest; a call
    // interrupted by a signal is repeated.
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace

CSVLogFile::CSVLogFile(std::string prefix, std::string folder)
    : currentFolder_(std::move(folder)), prefix_(std::move(prefix))
{
}

CSVLogFile::~CSVLogFile() { Close(); }

void CSVLogFile::AddColumn(std::string_view name) { columns_.emplace_back(name); }

void CSVLogFile::SetValue(std::string_view column, std::string_view value)
{
    // The map's transparent comparison finds the column without building a string. A value whose
    // name was never added as a column is stored but not written.
    auto found = values_.find(column);
    if (found != values_.end())
        found->second.assign(value);
    else
        values_.emplace(std::string(column), std::string(value));
}

std::string CSVLogFile::FileName(int year, int month, int day) const
{
    return StrFormat("%s_%04d_%02d_%02d.csv", prefix_.c_str(), year, month, day);
}

void CSVLogFile::QuoteField(std::string_view field)
{
    // Only fields with a comma or a quote are wrapped, and inner quotes are doubled: a"b becomes
    // "a""b".
    if (field.find_first_of(",\"") == std::string_view::npos) {
        line_.append(field);
        return;
    }
    line_.push_back('"');
    for (char c : field) {
        if (c == '"')
            line_.push_back('"');
        line_.push_back(c);
    }
    line_.push_back('"');
}

void CSVLogFile::WriteLine(const std::string& text)
{
    if (fd_ < 0)
        return;
    // Text translation: every line feed goes out as CR LF.
    std::string out;
    out.reserve(text.size() + 2);
    for (char c : text) {
        if (c == '\n')
            out.push_back('\r');
        out.push_back(c);
    }
    out += "\r\n";
    WriteAll(fd_, out); // a failed row is lost; the next one is tried normally
}

void CSVLogFile::WriteHeader()
{
    line_.clear();
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        if (i > 0)
            line_.push_back(',');
        QuoteField(columns_[i]);
    }
    WriteLine(line_);
    line_.clear();
}

void CSVLogFile::Close()
{
    if (fd_ >= 0) {
        ::close(fd_); // also gives up the lock
        fd_ = -1;
    }
}

bool CSVLogFile::OpenForDate(const std::string& folder, const Date& date)
{
    // The old descriptor must go first: reopening the same file while still holding its lock would
    // make flock refuse the new one. If opening then fails, no file is open.
    Close();
    std::string path = FileName(date.year, date.month, date.day);
    struct stat info {};
    if (!folder.empty() && ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        path = folder + (folder.back() == '/' ? "" : "/") + path;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0)
        return false;
    // Others may read the file, but only one writer may hold it.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    struct stat opened {};
    // The size is read after the lock is held, so two writers cannot both find the file empty and
    // each add a header.
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    // A file already begun that day is continued without a second header.
    if (opened.st_size == 0)
        WriteHeader();
    return true;
}

void CSVLogFile::WriteRow(const std::string& folder)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(PluginUtcNow());
    std::tm utc{};
    Date today;
    if (gmtime_r(&seconds, &utc)) {
        today.year = static_cast<std::uint16_t>(utc.tm_year + 1900);
        today.month = static_cast<std::uint16_t>(utc.tm_mon + 1);
        today.day = static_cast<std::uint16_t>(utc.tm_mday);
    }
    // A failed opening leaves fd_ at -1, so this row is dropped and the next one tries again.
    if (!(today == currentDate_) || folder != currentFolder_ || fd_ < 0) {
        if (OpenForDate(folder, today)) {
            currentDate_ = today;
            currentFolder_ = folder;
        }
    }
    // Cleared only now, since opening a new file may have used the buffer for the header.
    line_.clear();
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        if (i > 0)
            line_.push_back(',');
        const auto found = values_.find(columns_[i]);
        // A column without a value yields an empty field, which keeps later fields under their
        // headings.
        QuoteField(found != values_.end() ? std::string_view(found->second) : std::string_view());
    }
    WriteLine(line_);
    line_.clear();
}
