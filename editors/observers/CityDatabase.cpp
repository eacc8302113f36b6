/*
 * Loads the XML city database and turns it into a country list or into batches of cities whose
 * names match a regular expression. Both readers go through the same size-checked loader and keep
 * their own document, so calls share no state. A search walks countries, regions and cities in
 * document order; matches collect in a batch that goes to the sink when it is full and once more
 * at the end. The strings looked at on the way point into the loaded document, which therefore has
 * to outlive the searcher.
 */
#include "editors/observers/CityDatabase.h"

#include "model/core/Paths.h"
#include "model/core/Xml.h"
#include "model/observers/Observer.h"

#include <pugixml.hpp>

#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// Missing, too large or no XML: false and an empty document.
bool LoadCityDocument(const std::string& path, pugi::xml_document& document)
{
    std::error_code error;
    const std::filesystem::path file(path);
    // The error_code overloads report a bad path by value instead of throwing. A directory is
    // turned away here, before its size is asked for.
    if (!std::filesystem::is_regular_file(file, error))
        return false;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    // The file can vanish between the two calls, which error then tells. A file of exactly the
    // limit is still read.
    if (error || size > kMaxCityDatabaseBytes)
        return false;
    // A document without a root element counts as unreadable too, so callers may use
    // document_element() without a test.
    return LoadXmlFile(path, document) && document.document_element();
}

// Narrows the view from both ends; the result still points into the caller's text, and a text of
// blanks alone becomes empty.
std::string_view Trimmed(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Whole metres an observer may take, else 0 (also when absent).
int32_t ParseElevation(const pugi::xml_attribute& attribute)
{
    if (!attribute)
        return 0;
    const std::string_view text = Trimmed(attribute.value());
    int32_t metres = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, metres);
    // from_chars stops at the first character it cannot use, so stop has to reach the end: "120"
    // gives 120, while "120.5" stops at the point and gives 0. The two coordinates are fixed, so
    // the outcome of the position test depends on the elevation alone.
    if (error != std::errc() || stop != end || !IsUsableObserverPosition(0.0, 0.0, metres))
        return 0;
    return metres;
}

// The number after "Name" in an alternative name's attribute ("Name0",
// "Name12"; never "Name01" or "Name-1"), or -1.
int AlternativeIndex(const char* attributeName)
{
    if (std::strncmp(attributeName, "Name", 4) != 0)
        return -1;
    const char* digits = attributeName + 4;
    const size_t length = std::strlen(digits);
    // Four digits at most make 9999 the largest number, which keeps the slot table in SearchCity
    // at 10001 entries or fewer. Refusing a leading zero leaves one spelling per number.
    if (length == 0 || length > 4 || (length > 1 && digits[0] == '0'))
        return -1;
    int index = 0;
    const auto [stop, error] = std::from_chars(digits, digits + length, index);
    return error == std::errc() && stop == digits + length ? index : -1;
}

// Collects the matching cities of the countries it is given. It holds references to the
// expression, the flag and the sink, so all three must outlive it. One searcher serves a whole
// search, so a batch may span several countries, and the owner has to call Flush at the end for
// the cities still waiting.
class CitySearcher {
public:
    CitySearcher(const QRegularExpression& expression, const std::atomic<bool>& cancel, std::size_t batchSize,
                 const CityBatchSink& sink)
        : expression_(expression), cancel_(cancel), batchSize_(batchSize == 0 ? 1 : batchSize), sink_(sink)
    {
        batch_.reserve(batchSize_);
    }

    // False when the flag stopped it.
    bool SearchCountry(const pugi::xml_node& country)
    {
        const char* countryName = country.attribute("Name").value();
        for (pugi::xml_node region = country.first_child(); region; region = region.next_sibling()) {
            if (region.type() != pugi::node_element)
                continue;
            // Relaxed order is enough, because the flag only asks for a stop and no other data is
            // read on the strength of it.
            if (cancel_.load(std::memory_order_relaxed))
                return false;
            if (!SearchRegion(countryName, region))
                return false;
        }
        return true;
    }

    // Does nothing when no city is waiting, so the sink never gets an empty batch.
    void Flush()
    {
        if (batch_.empty())
            return;
        sink_(std::move(batch_));
        // After the move the vector's content is unspecified and its storage may belong to the
        // sink, so a fresh one is set up.
        batch_ = {};
        batch_.reserve(batchSize_);
    }

private:
    bool SearchRegion(const char* countryName, const pugi::xml_node& region)
    {
        const char* regionName = region.attribute("Name").value();
        for (pugi::xml_node city = region.first_child(); city; city = city.next_sibling()) {
            if (city.type() != pugi::node_element)
                continue;
            SearchCity(countryName, regionName, city);
            // Read after the city, so a city once begun is finished and its match stays in the
            // batch.
            if (cancel_.load(std::memory_order_relaxed))
                return false;
        }
        return true;
    }

    // Tries the names before it parses any number, so cities that do not match cost no coordinate
    // parsing.
    void SearchCity(const char* countryName, const char* regionName, const pugi::xml_node& city)
    {
        // One pass over the attributes: the names by their number (slot 0 is
        // "Name", slot k + 1 is "Name<k>"), the first of each kept.
        names_.clear();
        pugi::xml_attribute lat;
        pugi::xml_attribute lon;
        pugi::xml_attribute ele;
        pugi::xml_attribute adminII;
        for (pugi::xml_attribute attribute = city.first_attribute(); attribute; attribute = attribute.next_attribute()) {
            const char* name = attribute.name();
            int slot = -1;
            if (std::strcmp(name, "Name") == 0) {
                slot = 0;
            } else if (const int index = AlternativeIndex(name); index >= 0) {
                slot = index + 1;
            } else if (!lat && std::strcmp(name, "Lat") == 0) {
                lat = attribute;
            } else if (!lon && std::strcmp(name, "Lon") == 0) {
                lon = attribute;
            } else if (!ele && std::strcmp(name, "Ele") == 0) {
                ele = attribute;
            } else if (!adminII && std::strcmp(name, "AdminII") == 0) {
                adminII = attribute;
            }
            if (slot < 0)
                continue;
            // Slots skipped on the way stay null. Name, Name0 and Name2 give four slots with slot
            // 2 null, so the loop below ends there and Name2 is not tried.
            if (static_cast<size_t>(slot) >= names_.size())
                names_.resize(static_cast<size_t>(slot) + 1, nullptr);
            if (!names_[static_cast<size_t>(slot)])
                names_[static_cast<size_t>(slot)] = attribute.value();
        }
        // "Name" first, then the numbers from 0 while they exist.
        const char* matched = nullptr;
        for (size_t slot = 0; slot < names_.size(); ++slot) {
            if (!names_[slot]) {
                // A city without "Name" can still be found by "Name0"; any later gap ends the
                // names. A name that is present but empty is not null and so makes no gap.
                if (slot == 0)
                    continue;
                break;
            }
            if (Matches(names_[slot])) {
                matched = names_[slot];
                break;
            }
        }
        if (!matched)
            return;
        const std::optional<double> latitude = lat ? ParseCityCoordinate(lat.value(), 90.0) : std::nullopt;
        const std::optional<double> longitude = lon ? ParseCityCoordinate(lon.value(), 180.0) : std::nullopt;
        if (!latitude || !longitude)
            return;
        ObserverDatabaseEntry entry;
        entry.name = matched;
        entry.country = countryName;
        entry.region = regionName;
        // A city without AdminII leaves a null handle here, for which pugixml returns an empty
        // string.
        entry.subdivision = adminII.value();
        entry.longitudeDeg = *longitude;
        entry.latitudeDeg = *latitude;
        entry.elevationM = ParseElevation(ele);
        batch_.push_back(std::move(entry));
        if (batch_.size() >= batchSize_)
            Flush();
    }

    bool Matches(const char* utf8Name)
    {
        text_ = QString::fromUtf8(utf8Name);
        return expression_.match(text_).hasMatch();
    }

    const QRegularExpression& expression_;
    const std::atomic<bool>& cancel_;
    const std::size_t batchSize_;
    const CityBatchSink& sink_;
    std::vector<ObserverDatabaseEntry> batch_;
    // Pointers into the loaded document; a member so that its storage is reused from city to city.
    std::vector<const char*> names_;
    QString text_;
};

} // namespace

std::string CityDatabasePath() { return ShippedFilePath("Data", "Cities.xml"); }

uint16_t CountryCodeValue(std::string_view code)
{
    if (code.size() != 2)
        return 0;
    // "DE" gives 68 * 256 + 69 = 17477. Without the casts to unsigned char, a character above 0x7F
    // could be negative and its sign bits would cover the other byte.
    return static_cast<uint16_t>((static_cast<unsigned char>(code[0]) << 8) | static_cast<unsigned char>(code[1]));
}

std::string CountryCodeText(uint16_t value)
{
    if (value == 0)
        return {};
    return {static_cast<char>(value >> 8), static_cast<char>(value & 0xFF)};
}

std::optional<double> ParseCityCoordinate(std::string_view text, double limitDeg)
{
    text = Trimmed(text);
    // from_chars takes no plus sign, so "+48.2" has to lose it first.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double value = 0.0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
    // The fixed format takes no exponent, so "1e2" stops at the e and is refused. It does take
    // "inf" and "nan", hence the finite test. The limit itself passes: with 90, "90" is taken and
    // "90.01" is not.
    if (text.empty() || error != std::errc() || stop != end || !std::isfinite(value) || std::fabs(value) > limitDeg)
        return std::nullopt;
    return value;
}

std::optional<std::vector<CityCountry>> ReadCityCountries(const std::string& path)
{
    pugi::xml_document document;
    if (!LoadCityDocument(path, document))
        return std::nullopt;
    std::vector<CityCountry> countries;
    for (pugi::xml_node country = document.document_element().first_child(); country;
         country = country.next_sibling()) {
        if (country.type() != pugi::node_element)
            continue;
        CityCountry entry;
        entry.name = country.attribute("Name").value();
        const std::string_view code = country.attribute("Code").value();
        entry.code = CountryCodeValue(code);
        // A code whose characters have a zero low byte would read as "no
        // country"; such an entry could never be searched alone.
        if (entry.name.empty() || code.size() != 2 || (entry.code >> 8) == 0 || (entry.code & 0xFF) == 0)
            continue;
        countries.push_back(std::move(entry));
    }
    // A readable file without a usable country gives an empty list, which callers can tell from
    // nullopt for an unreadable one.
    return countries;
}

CitySearchEnd SearchCities(const std::string& path, const QRegularExpression& expression, uint16_t country,
                           const std::atomic<bool>& cancel, std::size_t batchSize, const CityBatchSink& sink)
{
    pugi::xml_document document;
    if (!LoadCityDocument(path, document))
        return CitySearchEnd::NoDatabase;
    CitySearcher searcher(expression, cancel, batchSize, sink);
    const pugi::xml_node root = document.document_element();
    bool completed = true;
    if (country != 0) {
        const std::string code = CountryCodeText(country);
        for (pugi::xml_node element = root.child("Country"); element; element = element.next_sibling("Country")) {
            // The first country with the code ends the walk; a later one with the same code is not
            // searched. If none has it, completed stays true.
            if (code == element.attribute("Code").value()) {
                completed = searcher.SearchCountry(element);
                break;
            }
        }
    } else {
        for (pugi::xml_node element = root.first_child(); element && completed; element = element.next_sibling())
            if (element.type() == pugi::node_element)
                completed = searcher.SearchCountry(element);
    }
    // Runs after a cancellation as well, so the cities found before the stop still reach the sink.
    searcher.Flush();
    return completed ? CitySearchEnd::Finished : CitySearchEnd::Cancelled;
}
