#pragma once
// One family of the MEOS plug-in's daily CSV files ("<prefix>_YYYY_MM_DD.csv",
// UTC day of the plug-in clock): the columns, the values of the row being
// built, and the file of the current day and folder. UTF-8 text, lines end
// with CR LF. The file is held with an exclusive lock (flock), so a second
// writer on the same file cannot open it and its rows are lost; errors of the
// file never reach the host. One thread only.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class CSVLogFile {
public:
    CSVLogFile(std::string prefix, std::string folder);
    ~CSVLogFile();
    CSVLogFile(const CSVLogFile&) = delete;
    CSVLogFile& operator=(const CSVLogFile&) = delete;

    void AddColumn(std::string_view name);
    void SetValue(std::string_view column, std::string_view value);
    void ClearValues() { values_.clear(); }

    // Appends one row to the file of today in `folder` (a missing or empty
    // folder: the bare file name in the current directory), opening that
    // file first when the day or the folder changed.
    void WriteRow(const std::string& folder);

    // The file name for a day, e.g. MEOS_STATUS_2024_03_07.csv.
    std::string FileName(int year, int month, int day) const;

private:
    struct Date {
        std::uint16_t year = 0, month = 0, day = 0;
        bool operator==(const Date&) const = default;
    };

    void QuoteField(std::string_view field);
    void WriteLine(const std::string& text);
    void WriteHeader();
    bool OpenForDate(const std::string& folder, const Date& date);
    void Close();

    std::map<std::string, std::string, std::less<>> values_;
    std::vector<std::string> columns_;
    std::string currentFolder_;
    std::string prefix_;
    std::string line_;
    Date currentDate_;
    int fd_ = -1;
};
