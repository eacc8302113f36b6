/*
 * Gives the tests a private folder on disk, a way to read back what was written there, and fixed
 * UTC times for a test clock. The folder lives as long as its TempFolder object, so files still in
 * use must be closed or done with before it goes.
 */
#pragma once
// Temporary folders and whole-file reads for the MEOS tests.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace meostest {

class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "skyvane-meos-XXXXXX").string();
        // mkdtemp writes the final name over the X characters, hence the writable string; on
        // failure path_ stays empty.
        if (::mkdtemp(pattern.data()))
            path_ = pattern;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        // The error_code form reports failure without throwing, which a destructor must not do.
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would delete the same folder a second time.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline std::string ReadWholeFile(const std::string& path)
{
    // A file that cannot be opened reads as empty text.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

// Microseconds since 1970 of a UTC calendar time.
inline long long UtcMicros(int year, int month, int day, int hour, int minute, int second)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // timegm takes the fields as UTC, whatever the machine's time zone.
    return static_cast<long long>(timegm(&t)) * 1000000LL;
}

} // namespace meostest
