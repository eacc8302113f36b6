#pragma once
// The shipped city database Data/Cities.xml as the observer editor's search
// page reads it, without a window: its country list, and a search of city
// names with a regular expression in one country or all of them.
//
// Layout read: the document element's children are countries (Name, Code);
// their children regions (Name); theirs cities (Name, Name0, Name1, ... until
// the first missing number, Lat, Lon, optional Ele and AdminII). A search in
// one country looks at the `Country` children and compares each one's Code,
// so no text of the file ever becomes part of a query.
//
// Any thread: each call loads its own document. A file larger than
// kMaxCityDatabaseBytes is refused as unreadable before it is read, so a
// broken installation costs neither the memory nor the time of parsing it.

#include "model/instances/ClipboardFormats.h"

#include <QRegularExpression>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::uintmax_t kMaxCityDatabaseBytes = 64u << 20;

// program folder + "Data/Cities.xml"
std::string CityDatabasePath();

// A two-character country code as a 16-bit value: the low byte of the first
// character times 256 plus the low byte of the second; 0 for any other
// length ("<All countries>").
uint16_t CountryCodeValue(std::string_view code);
// The two characters of a value (empty for 0).
std::string CountryCodeText(uint16_t value);

struct CityCountry {
    std::string name;
    uint16_t code = 0;
};

// The countries with a Name and a two-character Code, in document order;
// nothing when the file is missing, too large or no XML.
std::optional<std::vector<CityCountry>> ReadCityCountries(const std::string& path);

// A coordinate text as the search takes it: a whole decimal number (blanks
// around it allowed), finite and within +-limit degrees.
std::optional<double> ParseCityCoordinate(std::string_view text, double limitDeg);

enum class CitySearchEnd {
    Finished,   // every city was looked at (or the country is not in the file)
    Cancelled,  // the flag stopped it at a region or a city
    NoDatabase, // missing, too large or no XML: no rows
};

// The matches, in document order, handed over a batch at a time.
using CityBatchSink = std::function<void(std::vector<ObserverDatabaseEntry>&& batch)>;

// Searches the cities of one country (country != 0) or of all of them: each
// city's names in the order Name, Name0, Name1, ... until one is missing;
// the first name the expression finds a match in (anywhere) names the entry,
// and no further name is tried. Cities whose Lat or Lon is missing, not a
// number, not finite or out of range are skipped; an Ele that is not a whole
// number of metres an observer may take counts as 0. The cancel flag is read
// after every city and before every region. Batches hold up to batchSize
// entries; the last one may be shorter. Runs on the caller's thread.
CitySearchEnd SearchCities(const std::string& path, const QRegularExpression& expression, uint16_t country,
                           const std::atomic<bool>& cancel, std::size_t batchSize, const CityBatchSink& sink);
