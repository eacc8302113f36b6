/*
 * Turns the two NOAA products into what the program shows. ReadScalesProduct parses the scales
 * into one record per day, each with R, S and G entries that are either read in full or reset.
 * AlertTracker::Process walks the alerts list with a streaming reader, keeps recent messages, has
 * AlertReportLine make a log line of each, and remembers between calls which ones it has reported.
 * Both readers also look for NUL characters: whatever holds one is refused and noted rather than
 * shown cut short. Numbers and dates pass through small strict readers that return nothing instead
 * of a guess.
 */
#include "views/spaceweather/SpaceWeatherProducts.h"

#include "model/astro/TimeHelpers.h"
#include "model/core/JsonNuls.h"
#include "model/core/Numbers.h"
#include "model/core/StringIds.h"
#include "model/core/StringTable.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

namespace spaceweather {

namespace {

using Json = nlohmann::json;

// Deeper structures are no product of NOAA's: the reader drops them, so a
// reply of nested brackets costs memory proportional to its length only.
constexpr int kMaxJsonDepth = 32;

// A whole decimal integer, all of the text.
std::optional<int> WholeInteger(std::string_view text)
{
    int value = 0;
    // from_chars takes a minus sign but neither a plus sign nor leading blanks, so "-1" reads
    // while "+1", " 1" and "1a" do not. A number too large for an int is an error as well.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// A text read as a decimal integer the way the C library's atoi does
// (leading blanks, a sign, digits up to the first other character; no
// digits: 0). Out of the int range: nothing.
std::optional<int> LeadingInteger(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && IsBlankChar(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Tested after each digit, so value cannot overflow however long the text is. One more
        // than INT_MAX is let through because "-2147483648" needs it; the range check after the
        // loop refuses the same digits without the minus sign.
        if (value > static_cast<long long>(INT_MAX) + 1)
            return std::nullopt;
    }
    value = negative ? -value : value;
    if (value > INT_MAX || value < INT_MIN)
        return std::nullopt;
    return static_cast<int>(value);
}

// "Scale" and the probabilities: null is -1, a text is read as an integer,
// a number is taken as one; anything else (or a number no int holds) fails.
bool ReadNumber(const Json& object, const char* name, int& out)
{
    const auto it = object.find(name);
    if (it == object.end())
        return false;
    const Json& value = *it;
    // The -1 is meant to survive as "unknown": ColorsOfLevel has no case for it and gives grey,
    // and DrawForecast treats it as out of range.
    if (value.is_null()) {
        out = -1;
        return true;
    }
    if (value.is_string()) {
        const std::optional<int> read = LeadingInteger(value.get_ref<const std::string&>());
        if (!read)
            return false;
        out = *read;
        return true;
    }
    if (value.is_number_integer() || value.is_number_unsigned()) {
        // The library counts unsigned numbers as integers too, so they are separated here: a value
        // above the int64_t range must be compared as unsigned, or it could wrap to a number that
        // seems to fit.
        if (value.is_number_unsigned()) {
            const uint64_t v = value.get<uint64_t>();
            if (v > static_cast<uint64_t>(INT_MAX))
                return false;
            out = static_cast<int>(v);
            return true;
        }
        const int64_t v = value.get<int64_t>();
        if (v > INT_MAX || v < INT_MIN)
            return false;
        out = static_cast<int>(v);
        return true;
    }
    if (value.is_number_float()) {
        const double v = value.get<double>();
        // The cast cuts the fraction off toward zero, so the limits lie one beyond the int range:
        // 2147483647.9 still becomes 2147483647, while 2147483648.0 has no int. NaN and infinities
        // are refused first.
        if (!std::isfinite(v) || v >= 2147483648.0 || v <= -2147483649.0)
            return false;
        out = static_cast<int>(v);
        return true;
    }
    return false;
}

// A null counts as an empty text; a missing member or another type fails, and with it the whole
// entry.
bool ReadText(const Json& object, const char* name, std::string& out)
{
    const auto it = object.find(name);
    if (it == object.end())
        return false;
    if (it->is_null()) {
        out.clear();
        return true;
    }
    if (!it->is_string())
        return false;
    out = it->get_ref<const std::string&>();
    return true;
}

// One scale's entry; the members beyond Scale and Text are read into the
// fields named.
ScaleEntry ReadEntry(const Json& day, const char* letter, std::initializer_list<std::pair<const char*, int ScaleEntry::*>> extra)
{
    ScaleEntry entry;
    const auto it = day.find(letter);
    if (it == day.end() || !it->is_object())
        return entry;
    bool ok = ReadNumber(*it, "Scale", entry.scale) && ReadText(*it, "Text", entry.text);
    for (const auto& [name, field] : extra)
        ok = ok && ReadNumber(*it, name, entry.*field);
    entry.valid = ok;
    // Reset as a whole, so that no numbers read before the failing member remain in an entry that
    // is not valid.
    if (!ok)
        entry = ScaleEntry{};
    return entry;
}

// "%04d-%02d-%02d" or "%02d:%02d:%02d" read completely: three numbers of
// at most the widths given, separated by sep.
bool ReadThree(std::string_view text, char sep, const int (&widths)[3], int (&out)[3])
{
    // The widths are upper limits, not exact ones: with 4, 2, 2 the text "2024-5-7" reads as 2024,
    // 5, 7. In "2024-005-07" the month stops after "00", the next character is no separator, and
    // the text fails.
    size_t i = 0;
    for (int part = 0; part < 3; ++part) {
        if (part > 0) {
            if (i >= text.size() || text[i] != sep)
                return false;
            ++i;
        }
        const size_t start = i;
        while (i < text.size() && i - start < static_cast<size_t>(widths[part]) && text[i] >= '0' && text[i] <= '9')
            ++i;
        if (i == start)
            return false;
        // The slice holds at least one digit and at most widths[part]; with the widths of 2 and 4
        // in use it fits an int, which the unchecked dereference relies on.
        out[part] = *WholeInteger(text.substr(start, i - start));
    }
    return i == text.size();
}

// Fails only when one of the two members is missing, and the caller then drops the day. A date or
// time that is present but does not read leaves its part of stamp as it was, and neither part
// depends on the other.
bool ReadStamp(const Json& day, SystemTime& stamp)
{
    const auto date = day.find("DateStamp");
    const auto time = day.find("TimeStamp");
    if (date == day.end() || time == day.end())
        return false;
    int d[3] = {0, 0, 0};
    if (date->is_string() && ReadThree(date->get_ref<const std::string&>(), '-', {4, 2, 2}, d)) {
        // Only a date that exists: a stamp the formatter cannot show would
        // otherwise reach the title.
        uint64_t ticks = 0;
        if (SystemTimeToFileTime(MakeSystemTime(d[0], d[1], d[2]), ticks)) {
            stamp.year = static_cast<uint16_t>(d[0]);
            stamp.month = static_cast<uint16_t>(d[1]);
            stamp.day = static_cast<uint16_t>(d[2]);
        }
    }
    int t[3] = {0, 0, 0};
    if (time->is_string() && ReadThree(time->get_ref<const std::string&>(), ':', {2, 2, 2}, t) && t[0] < 24 &&
        t[1] < 60 && t[2] < 60) {
        stamp.hour = static_cast<uint16_t>(t[0]);
        stamp.minute = static_cast<uint16_t>(t[1]);
        stamp.second = static_cast<uint16_t>(t[2]);
    }
    return true;
}

bool HoldsNul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

// Used to find out which day a name with NULs would have been: '0' followed by a NUL becomes "0",
// day 0.
std::string WithoutNuls(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
    return text;
}

// The first NUL of each member of the scales' root object, by name: in a
// member name, a text value (named by its path, "G Text") or between
// values. A later member of the same name replaces the earlier one, as in
// the object read.
class ScalesNuls {
public:
    explicit ScalesNuls(const JsonRawNuls& raw) : raw_(raw) {}

    // Called for each event of the parser. The parser's depth is the number of containers open
    // around the event: the day names come at depth 1, "G" at 2 and "Text" at 3. path_ holds the
    // latest member name at each depth, and opening a container clears the slot one deeper, so a
    // value in an array does not inherit a name from an earlier object.
    void Note(int depth, Json::parse_event_t event, const Json& parsed)
    {
        using Event = Json::parse_event_t;
        if (event == Event::key && depth == 1) {
            member_ = parsed.get_ref<const std::string&>();
            found_.erase(member_);
        } else if (event == Event::key && depth >= 2) {
            const std::string& name = parsed.get_ref<const std::string&>();
            if (static_cast<size_t>(depth) < path_.size())
                path_[static_cast<size_t>(depth)] = name;
            if (HoldsNul(name))
                Found({"", "member name", name});
        } else if (event == Event::object_start || event == Event::array_start) {
            // values_ numbers the objects and arrays directly in the root from 0, the index looked
            // up in raw_.values. The increment stands behind the depth test, so nested containers
            // do not shift the numbering.
            if (depth == 1 && raw_.values.count(values_++) != 0)
                Found({"", "text outside any string", ""});
            if (static_cast<size_t>(depth) + 1 < path_.size())
                path_[static_cast<size_t>(depth) + 1].clear();
        } else if (event == Event::value && depth >= 2 && parsed.is_string() &&
                   HoldsNul(parsed.get_ref<const std::string&>())) {
            // Starts at depth 2, leaving out the day's own name, which the record already gives. A
            // NUL in {"0":{"G":{"Text":...}}} is named "G Text"; slots left empty by arrays are
            // skipped.
            std::string path;
            for (int d = 2; d <= depth && static_cast<size_t>(d) < path_.size(); ++d)
                if (!path_[static_cast<size_t>(d)].empty())
                    path += (path.empty() ? "" : " ") + path_[static_cast<size_t>(d)];
            Found({"", path, parsed.get_ref<const std::string&>()});
        }
    }
    const NulRefusal* Of(const std::string& member) const
    {
        const auto it = found_.find(member);
        return it == found_.end() ? nullptr : &it->second;
    }

private:
    // try_emplace leaves an existing entry alone, so the first NUL of a member is the one kept.
    void Found(NulRefusal refusal) { found_.try_emplace(member_, std::move(refusal)); }

    const JsonRawNuls& raw_;
    std::string member_;
    size_t values_ = 0;
    std::array<std::string, kMaxJsonDepth + 2> path_;
    std::map<std::string, NulRefusal> found_;
};

} // namespace

// Title and ReadScalesProduct index this table with DayIndex, so the rows must stay in ascending
// day order without a gap; a row out of place would give another day's title.
const std::array<DayKey, 8> kDayKeys = {{
    {-4, "DISPLAY_THREE_DAYS_PREVIOUS", false, IDS_SPACE_WEATHER_THREE_DAYS_PREVIOUS},
    {-3, "DISPLAY_TWO_DAYS_PREVIOUS", false, IDS_SPACE_WEATHER_TWO_DAYS_PREVIOUS},
    {-2, "DISPLAY_YESTERDAY", false, IDS_SPACE_WEATHER_YESTERDAY},
    {-1, "DISPLAY_TODAY_MAXIMUM", true, IDS_SPACE_WEATHER_TODAY_MAXIMUM},
    {0, "DISPLAY_PRESENT", true, IDS_SPACE_WEATHER_NOW},
    {1, "DISPLAY_TODAY_REST_OF", true, IDS_SPACE_WEATHER_REST_OF_TODAY},
    {2, "DISPLAY_TOMORROW", true, IDS_SPACE_WEATHER_TOMORROW},
    {3, "DISPLAY_TWO_DAYS_AHEAD", true, IDS_SPACE_WEATHER_TWO_DAYS_AHEAD},
}};

std::optional<int64_t> UtcSeconds(const SystemTime& time)
{
    constexpr int64_t kUnixEpochTicks = 116444736000000000LL; // 1970-01-01 in file-time ticks
    constexpr int64_t kTicksPerSecond = 10000000;
    uint64_t ticks = 0;
    if (!SystemTimeToFileTime(time, ticks))
        return std::nullopt;
    // File time counts 100-nanosecond ticks from 1601. Taking off the ticks up to 1970 and
    // dividing gives whole seconds: 116444736010000000 becomes 1. Fractions of a second are
    // dropped, and times before 1970 come out negative.
    return (static_cast<int64_t>(ticks) - kUnixEpochTicks) / kTicksPerSecond;
}

int DayIndex(int day) { return day >= kFirstDay && day <= kLastDay ? day - kFirstDay : -1; }

// The entries are marked valid although nothing was read, because DrawScales skips entries that
// are not and the boxes would stay black without the text.
SpaceWeatherPrediction SpaceWeatherPrediction::NoData(int day)
{
    SpaceWeatherPrediction record;
    record.day = day;
    const std::string text = LoadStringText(IDS_SPACE_WEATHER_NO_DATA);
    for (ScaleEntry* entry : {&record.radio, &record.solar, &record.geomagnetic}) {
        entry->valid = true;
        entry->text = text;
    }
    return record;
}

// Parses the whole product and keeps the members whose name is a day number of the table, whose
// value is an object and which have both stamps. Others are ignored. A day touched by a NUL goes
// to nul.refused instead of days, so the caller can name it. The result is invalid when the root
// is no object, or when neither a day nor a refused day was found.
ScalesReading ReadScalesProduct(std::string_view text)
{
    ScalesReading reading;
    const JsonRawNuls raw = EscapeJsonRawNuls(text);
    ScalesNuls nuls(raw);
    const Json::parser_callback_t bounded = [&nuls](int depth, Json::parse_event_t event, Json& parsed) {
        nuls.Note(depth, event, parsed);
        return depth <= kMaxJsonDepth;
    };
    const std::string_view json = JsonTextOf(text, raw);
    // With exceptions turned off, malformed text yields a discarded value, which is no object and
    // so falls into the invalid case below.
    const Json root = Json::parse(json.begin(), json.end(), bounded, false);
    if (!root.is_object()) {
        reading.invalid = true;
        return reading;
    }
    reading.nul.passedOver = raw.outsideValues;
    for (const auto& [name, value] : root.items()) {
        const NulRefusal* held = nuls.Of(name);
        if (held || HoldsNul(name)) {
            // Refused whole: read up to the NUL, a day would show a cut text
            // or number. What would not be a day without it is ignored.
            const std::optional<int> day = WholeInteger(WithoutNuls(name));
            if (day && DayIndex(*day) >= 0 && value.is_object()) {
                // A NUL in the day's own name takes precedence over one found inside it.
                NulRefusal refusal = held && !HoldsNul(name) ? *held : NulRefusal{"", "name", name};
                refusal.record = name + " (" + LoadStringText(kDayKeys[static_cast<size_t>(DayIndex(*day))].titleId) + ")";
                reading.nul.refused.push_back(std::move(refusal));
            }
            // Reached for ignored members too, so nothing that holds a NUL gets to the reading
            // below.
            continue;
        }
        // Only whole day numbers: another member must not overwrite "Now".
        const std::optional<int> day = WholeInteger(name);
        if (!day || DayIndex(*day) < 0 || !value.is_object())
            continue;
        SpaceWeatherPrediction record;
        record.day = *day;
        if (!ReadStamp(value, record.stamp))
            continue;
        record.radio = ReadEntry(value, "R", {{"MinorProb", &ScaleEntry::minorProb}, {"MajorProb", &ScaleEntry::majorProb}});
        record.solar = ReadEntry(value, "S", {{"Prob", &ScaleEntry::prob}});
        record.geomagnetic = ReadEntry(value, "G", {});
        // The library walks an object by its names as text, so "-1" comes before "-2" and both
        // before "0". The days are therefore not in number order, while DrawScales expects
        // ascending ones.
        reading.days.push_back(std::move(record));
    }
    reading.invalid = reading.days.empty() && reading.nul.refused.empty();
    return reading;
}

LevelColors ColorsOfLevel(int level)
{
    // Each pair is the fill, then the text on it. The default is used on purpose as well:
    // DrawForecast passes -1 to get the grey of an unknown level.
    switch (level) {
    case 0: return {0x92D050, 0x000000};
    case 1: return {0xF6EB14, 0x000000};
    case 2: return {0xFFC800, 0x000000};
    case 3: return {0xFF9600, 0xFFFFFF};
    case 4: return {0xFF0000, 0xFFFFFF};
    case 5: return {0xC80000, 0xFFFFFF};
    default: return {0x9F9F9F, 0x000000};
    }
}

// ---- Alerts ------------------------------------------------------------------

const std::array<AlertCode, 39> kAlertCodes = {{
    {"ALTXMF", AlertType::Alert, "X-ray Flux exceeded M5"},
    {"SUMXM5", AlertType::Summary, "X-ray Event exceeded M5"},
    {"SUMX01", AlertType::Summary, "X-ray Event exceeded X1"},
    {"SUMX10", AlertType::Summary, "X-ray Event exceeded X10"},
    {"SUMX20", AlertType::Summary, "X-ray Event exceeded X20"},
    {"ALTTP2", AlertType::Alert, "Type II Radio Emission"},
    {"ALTTP4", AlertType::Alert, "Type IV Radio Emission"},
    {"SUM10R", AlertType::Summary, "10cm Radio Burst"},
    {"WARSUD", AlertType::Warning, "Geomagnetic Sudden Impulse expected"},
    {"SUMSUD", AlertType::Summary, "Geomagnetic Sudden Impulse"},
    {"WARK04", AlertType::Warning, "Geomagnetic K-index of 4 expected"},
    {"WARK05", AlertType::Warning, "Geomagnetic K-index of 5 expected"},
    {"WARK06", AlertType::Warning, "Geomagnetic K-index of 6 expected"},
    {"WARK07", AlertType::Warning, "Geomagnetic K-index of 7 or greater expected"},
    {"ALTK04", AlertType::Alert, "Geomagnetic K-index of 4"},
    {"ALTK05", AlertType::Alert, "Geomagnetic K-index of 5"},
    {"ALTK06", AlertType::Alert, "Geomagnetic K-index of 6"},
    {"ALTK07", AlertType::Alert, "Geomagnetic K-index of 7"},
    {"ALTK08", AlertType::Alert, "Geomagnetic K-index of 8"},
    {"ALTK09", AlertType::Alert, "Geomagnetic K-index of 9"},
    {"WATA20", AlertType::Watch, "Geomagnetic Storm Category G1 predicted"},
    {"WATA30", AlertType::Watch, "Geomagnetic Storm Category G2 predicted"},
    {"WATA50", AlertType::Watch, "Geomagnetic Storm Category G3 predicted"},
    {"WATA99", AlertType::Watch, "Geomagnetic Storm Category G4 or greater predicted"},
    {"ALTEF3", AlertType::Alert, "Electron 2MeV Integral Flux exceeded 1000pfu"},
    {"WARPX1", AlertType::Warning, "Proton 10MeV Integral Flux above 10pfu expected"},
    {"ALTPX1", AlertType::Alert, "Proton Event 10MeV Integral Flux exceeded 10pfu"},
    {"ALTPX2", AlertType::Alert, "Proton Event 10MeV Integral Flux exceeded 100pfu"},
    {"ALTPX3", AlertType::Alert, "Proton Event 10MeV Integral Flux exceeded 1000pfu"},
    {"ALTPX4", AlertType::Alert, "Proton Event 10MeV Integral Flux exceeded 10000pfu"},
    {"ALTPX5", AlertType::Alert, "Proton Event 10MeV Integral Flux exceeded 100000pfu"},
    {"SUMPX1", AlertType::Summary, "Proton Event 10MeV Integral Flux exceeded 10pfu"},
    {"SUMPX2", AlertType::Summary, "Proton Event 10MeV Integral Flux exceeded 100pfu"},
    {"SUMPX3", AlertType::Summary, "Proton Event 10MeV Integral Flux exceeded 1000pfu"},
    {"SUMPX4", AlertType::Summary, "Proton Event 10MeV Integral Flux exceeded 10000pfu"},
    {"SUMPX5", AlertType::Summary, "Proton Event 10MeV Integral Flux exceeded 100000pfu"},
    {"WARPC0", AlertType::Warning, "Proton 100MeV Integral Flux above 1pfu expected"},
    {"ALTPC0", AlertType::Alert, "Proton Event 100MeV Integral Flux exceeded 1pfu"},
    {"SUMPC0", AlertType::Summary, "Proton Event 100MeV Integral Flux exceeded 1pfu"},
}};

int AlertTypeTextId(AlertType type)
{
    switch (type) {
    case AlertType::Alert: return IDS_SPACE_WEATHER_ALERT;
    case AlertType::Watch: return IDS_SPACE_WEATHER_WATCH;
    case AlertType::Warning: return IDS_SPACE_WEATHER_WARNING;
    case AlertType::Summary: return IDS_SPACE_WEATHER_SUMMARY;
    }
    return IDS_SPACE_WEATHER_ALERT;
}

std::string AlertRowText(const AlertCode& code)
{
    return StrFormat("%s [%s]: %s", code.code, LoadStringText(AlertTypeTextId(code.type)), code.description);
}

// Reads times such as "2024 May 10 1745 UTC" as 2024, May, 10, 17 and 45. The two adjacent %2d
// split the four digits, and text after them is ignored. The month is matched in either case.
std::optional<int64_t> ReadValidityTime(std::string_view text)
{
    static constexpr const char* kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                              "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    // sscanf needs a terminated copy; the widths bound every field.
    const std::string copy(text.substr(0, 256));
    int year = 0, day = 0, hour = 0, minute = 0;
    // Three letters and the terminator, matching the %3s below; a wider field there would write
    // past the end.
    char month[4] = {};
    if (std::sscanf(copy.c_str(), "%4d %3s %2d %2d%2d", &year, month, &day, &hour, &minute) != 5)
        return std::nullopt;
    int monthNumber = 0;
    for (int i = 0; i < 12; ++i)
        if (std::strlen(month) == 3 && std::toupper(static_cast<unsigned char>(month[0])) == kMonths[i][0] &&
            std::toupper(static_cast<unsigned char>(month[1])) == kMonths[i][1] &&
            std::toupper(static_cast<unsigned char>(month[2])) == kMonths[i][2])
            monthNumber = i + 1;
    // %d also accepts a sign, hence the tests for negative values. File time starts in 1601, so
    // earlier years have no value. Upper limits are left to the conversion in UtcSeconds.
    if (monthNumber == 0 || year < 1601 || day < 1 || hour < 0 || minute < 0)
        return std::nullopt;
    return UtcSeconds(MakeSystemTime(year, monthNumber, day, hour, minute));
}

// Reads "2024-05-10 17:45:12.123". All seven numbers must be there, so a stamp without the
// fraction fails, and its alert is then not treated as recent. The milliseconds are lost again in
// UtcSeconds.
std::optional<int64_t> ReadIssueDateTime(std::string_view text)
{
    const std::string copy(text.substr(0, 256));
    int f[7] = {};
    if (std::sscanf(copy.c_str(), "%4d-%2d-%2d %2d:%2d:%2d.%3d", &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6]) != 7)
        return std::nullopt;
    for (int v : f)
        if (v < 0)
            return std::nullopt;
    if (f[0] < 1601 || f[1] < 1 || f[2] < 1)
        return std::nullopt;
    return UtcSeconds(MakeSystemTime(f[0], f[1], f[2], f[3], f[4], f[5], f[6]));
}

namespace {

// The message's lines: cut at carriage returns, each trimmed, empty ones dropped.
std::vector<std::string_view> MessageLines(std::string_view message)
{
    // The lines are views into the caller's text, which must live as long as they are used.
    std::vector<std::string_view> lines;
    message = TrimBlanks(message);
    size_t start = 0;
    while (start <= message.size()) {
        size_t end = message.find('\r', start);
        if (end == std::string_view::npos)
            end = message.size();
        const std::string_view line = TrimBlanks(message.substr(start, end - start));
        if (!line.empty())
            lines.push_back(line);
        // When no carriage return is left, end is the size and start moves one past it, which ends
        // the loop. The comparison above uses <= so that an empty rest is still a normal pass.
        start = end + 1;
    }
    return lines;
}

// The rest of the first line holding the label, trimmed.
std::optional<std::string> Field(const std::vector<std::string_view>& lines, std::string_view label)
{
    for (std::string_view line : lines) {
        // The label may stand anywhere in the line. A label with nothing after it gives an empty
        // text, which callers can tell from the nothing returned when the label is absent.
        const size_t at = line.find(label);
        if (at != std::string_view::npos)
            return std::string(TrimBlanks(line.substr(at + label.size())));
    }
    return std::nullopt;
}

// A validity text as the program shows it, or empty when it does not read.
std::string ShownTime(const std::string& text)
{
    if (text.empty())
        return {};
    const std::optional<int64_t> seconds = ReadValidityTime(text);
    std::string shown;
    if (!seconds || !FormatTime64(*seconds, shown, false))
        return {};
    return shown;
}

// Replaces a backslash followed by r or n, still two characters after the JSON reader has decoded
// the text, with the real control character, so that MessageLines finds its line ends. Other
// backslashes stay, including one at the very end.
std::string Unescaped(std::string_view message)
{
    std::string text;
    text.reserve(message.size());
    for (size_t i = 0; i < message.size(); ++i) {
        if (message[i] == '\\' && i + 1 < message.size() && (message[i + 1] == 'r' || message[i + 1] == 'n')) {
            text += message[i + 1] == 'r' ? '\r' : '\n';
            ++i;
        } else {
            text += message[i];
        }
    }
    return text;
}

// One element of the alerts product as read: its two members when they are
// texts, and the first NUL it holds (in a member name, a text, or between
// its values).
struct AlertElement {
    size_t position = 0; // 1-based, among the values of the list
    std::optional<std::string> message;
    std::optional<std::string> issue;
    std::optional<NulRefusal> nul;
};

// The alerts product read element by element, so that a reply the reader
// rejects half-way has handled every element before the fault.
class AlertsSax : public nlohmann::json_sax<Json> {
public:
    AlertsSax(const JsonRawNuls& raw, std::function<void(const AlertElement&)> element)
        : raw_(raw), element_(std::move(element))
    {
    }

    bool null() override { return Scalar(nullptr); }
    bool boolean(bool) override { return Scalar(nullptr); }
    bool number_integer(number_integer_t) override { return Scalar(nullptr); }
    bool number_unsigned(number_unsigned_t) override { return Scalar(nullptr); }
    bool number_float(number_float_t, const string_t&) override { return Scalar(nullptr); }
    bool string(string_t& value) override { return Scalar(&value); }
    bool binary(binary_t&) override { return Scalar(nullptr); }
    bool key(string_t& name) override
    {
        // Kept for the element's own members only, so a NUL in a text nested deeper is reported
        // under the member that contains it.
        if (depth_ == 2)
            key_ = name;
        if (depth_ >= 2 && inElement_ && HoldsNul(name))
            Found("member name", name);
        return true;
    }
    bool start_object(std::size_t) override { return Open(true); }
    bool end_object() override { return Close(); }
    bool start_array(std::size_t) override { return Open(false); }
    bool end_array() override { return Close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    bool Open(bool object)
    {
        // Returning false ends the whole parse here, unlike the scales reader, which drops the
        // deep value and goes on. Elements completed before stay handled.
        if (++depth_ > kMaxJsonDepth)
            return false;
        if (depth_ == 1) {
            // A root that is not an array reports nothing.
            rootIsArray_ = !object;
        } else if (depth_ == 2 && rootIsArray_) {
            // Only objects directly in the list are elements; an array there advances the position
            // but is not handed over. The position counts from 1, while raw_.values is indexed
            // from 0, hence the subtraction below.
            inElement_ = object;
            reading_ = AlertElement{};
            reading_.position = ++values_;
            if (inElement_ && raw_.values.count(values_ - 1) != 0)
                Found("text outside any string", "");
        }
        return true;
    }
    bool Close()
    {
        // Handed over at the closing brace, so an element cut off by the end of the reply does not
        // reach the callback.
        if (depth_ == 2 && rootIsArray_ && inElement_) {
            inElement_ = false;
            element_(reading_);
        }
        --depth_;
        return true;
    }
    bool Scalar(const std::string* text)
    {
        if (depth_ >= 2 && inElement_ && text && HoldsNul(*text))
            Found(key_, *text);
        // Of a member given twice the last one counts, and a value that is no text clears what an
        // earlier one set. Nested members of the same name are left out by the depth test.
        if (depth_ == 2 && inElement_) {
            if (key_ == "message")
                reading_.message = text ? std::optional<std::string>(*text) : std::nullopt;
            else if (key_ == "issue_datetime")
                reading_.issue = text ? std::optional<std::string>(*text) : std::nullopt;
        }
        return true;
    }
    void Found(const std::string& field, const std::string& value)
    {
        // Keeps the first NUL; Open starts each element with a fresh record.
        if (!reading_.nul)
            reading_.nul = NulRefusal{"", field, value};
    }

    const JsonRawNuls& raw_;
    std::function<void(const AlertElement&)> element_;
    int depth_ = 0;
    bool rootIsArray_ = false;
    bool inElement_ = false;
    size_t values_ = 0;
    std::string key_;
    AlertElement reading_;
};

} // namespace

// Builds one log line from a message whose line ends are already real control characters. It needs
// an enabled code, a serial number, an issue time and at least four lines; otherwise it returns
// nothing and leaves key untouched. The validity is appended only as far as its times can be read.
// Code WARK04 with serial 12 gives a line starting "WARK04 [12] [".
std::optional<std::string> AlertReportLine(std::string_view message,
                                           const std::function<bool(const std::string& code)>& enabled,
                                           std::string* key)
{
    const std::vector<std::string_view> lines = MessageLines(message);
    if (lines.empty())
        return std::nullopt;
    const std::optional<std::string> code = Field(lines, "Space Weather Message Code:");
    if (!code || !enabled || !enabled(*code))
        return std::nullopt;
    const std::optional<std::string> serial = Field(lines, "Serial Number:");
    const std::optional<std::string> issue = Field(lines, "Issue Time:");
    if (!serial || !issue || lines.size() < 4)
        return std::nullopt;
    // Taken by position alone: the fourth line that is not empty, whatever it holds.
    const std::string headline(lines[3]);
    // Code and serial together identify a message, as in "WARK04_12"; AlertTracker uses this key
    // to report it once.
    if (key)
        *key = *code + "_" + *serial;

    std::string start, end;
    // "Valid From:" decides which pair of labels is used. When it is there, the end comes from
    // "Valid To:" or else "Now Valid Until:", and "Begin Time:" and "End Time:" are not looked at.
    if (const auto from = Field(lines, "Valid From:")) {
        start = *from;
        if (const auto to = Field(lines, "Valid To:"))
            end = *to;
        else
            end = Field(lines, "Now Valid Until:").value_or(std::string());
    } else {
        start = Field(lines, "Begin Time:").value_or(std::string());
        end = Field(lines, "End Time:").value_or(std::string());
    }
    start = ShownTime(start);
    end = ShownTime(end);
    // An issue time that does not read is shown as the message gives it.
    std::string issued = ShownTime(*issue);
    if (issued.empty())
        issued = *issue;
    const char* utc = LoadStringText(IDS_TIME_ZONE_UTC);
    // An end without a readable start is left out, since the forms below need the start.
    if (!start.empty() && !end.empty())
        return StrFormat("%s [%s] [%s %s] %s [%s -- %s %s]", code->c_str(), serial->c_str(), issued.c_str(), utc,
                         headline.c_str(), start.c_str(), end.c_str(), utc);
    if (!start.empty())
        return StrFormat("%s [%s] [%s %s] %s [%s %s]", code->c_str(), serial->c_str(), issued.c_str(), utc,
                         headline.c_str(), start.c_str(), utc);
    return StrFormat("%s [%s] [%s %s] %s", code->c_str(), serial->c_str(), issued.c_str(), utc, headline.c_str());
}

namespace {

bool RecentIssue(const std::optional<int64_t>& issued, int64_t nowSeconds)
{
    // Exactly 86400 seconds is still recent, and an issue time ahead of nowSeconds passes as well
    // because the difference is negative. A time that did not read fails, as does one before 2001.
    return issued && *issued >= UtcSeconds(MakeSystemTime(2001, 1, 1)).value_or(0) && nowSeconds - *issued <= 86400;
}

// A message that holds a NUL, named for the log, or nothing when a part
// without a NUL rules it out as a message to report.
std::optional<NulRefusal> RefusedForNul(const AlertElement& element, int64_t nowSeconds,
                                        const std::function<bool(const std::string& code)>& enabled)
{
    // Called only for elements whose nul is set, which the dereferences below rely on. An issue
    // time without a NUL is judged as usual, so an old message is dropped here without a note; one
    // that holds a NUL cannot be judged and goes on.
    if (element.issue && !HoldsNul(*element.issue) && !RecentIssue(ReadIssueDateTime(*element.issue), nowSeconds))
        return std::nullopt;
    // A member missing for no NUL in a member's name.
    if ((!element.issue || !element.message) && element.nul->field != "member name")
        return std::nullopt;
    NulRefusal refusal = *element.nul;
    // Stays the name of the record when no message code is found; otherwise it becomes the code
    // with the serial, as in "WARK04 [12]".
    refusal.record = StrFormat("number %zu of the list", element.position);
    if (element.message) {
        const std::string text = Unescaped(*element.message);
        const std::vector<std::string_view> lines = MessageLines(text);
        if (const std::optional<std::string> code = Field(lines, "Space Weather Message Code:")) {
            // A code that holds a NUL cannot be compared with the ticked ones, so its message is
            // noted; a readable code that is not enabled ends the matter.
            if (!HoldsNul(*code) && (!enabled || !enabled(*code)))
                return std::nullopt;
            const std::optional<std::string> serial = Field(lines, "Serial Number:");
            refusal.record = *code + (serial ? " [" + *serial + "]" : std::string());
        }
        // The message's field is its line.
        if (refusal.field == "message" && refusal.value == *element.message)
            for (std::string_view line : lines)
                if (HoldsNul(line)) {
                    // Narrowed to the first line with a NUL, so the log quotes that line and not
                    // the whole message.
                    refusal.field = "line";
                    refusal.value = std::string(line);
                    break;
                }
    }
    return refusal;
}

} // namespace

// Returns the log lines for messages that the previous call did not already have, and adds notes
// to nul when it is given. The sets current and refused collect what this product holds and
// replace the stored ones at the end. An element with a NUL is handled in its own branch and is
// not reported as a normal message.
std::vector<std::string> AlertTracker::Process(std::string_view text, int64_t nowSeconds,
                                               const std::function<bool(const std::string& code)>& enabled,
                                               NulNotes* nul)
{
    std::vector<std::string> lines;
    std::set<std::string> current;
    std::set<std::string> refused;
    const JsonRawNuls raw = EscapeJsonRawNuls(text);
    AlertsSax sax(raw, [&](const AlertElement& element) {
        if (element.nul) {
            std::optional<NulRefusal> refusal = RefusedForNul(element, nowSeconds, enabled);
            if (!refusal)
                return;
            // Once while it stays, as a report: the element as the product gives it.
            std::string key = element.issue.value_or("") + '\n' + element.message.value_or("") + '\n' +
                              refusal->field + '\n' + refusal->value;
            // The key is remembered even without a nul to write to, so a later call that passes
            // one does not note the same element.
            if (nul && !refused_.count(key))
                nul->refused.push_back(std::move(*refusal));
            refused.insert(std::move(key));
            return;
        }
        if (!element.message || !element.issue || !RecentIssue(ReadIssueDateTime(*element.issue), nowSeconds))
            return;
        std::string key;
        std::optional<std::string> line = AlertReportLine(Unescaped(*element.message), enabled, &key);
        if (!line)
            return;
        if (!reported_.count(key))
            lines.push_back(std::move(*line));
        // Inserted whether or not the line was new: a message that stays in the product must be in
        // the next set too, or the following check would report it again.
        current.insert(std::move(key));
    });
    const std::string_view json = JsonTextOf(text, raw);
    // The result is not used, because the elements handed over before a fault count all the same.
    // The last argument turns off the check for text after the list.
    Json::sax_parse(json.begin(), json.end(), &sax, nlohmann::detail::input_format_t::json, false);
    // Replaced, not merged, so the sets do not grow beyond one product. A message that has left
    // the list, passed its 24 hours or lost its tick is forgotten; if its code is ticked again
    // while it is still recent, it is reported again.
    reported_ = std::move(current);
    refused_ = std::move(refused);
    // Noted when it first appears and not again while it stays; a product without it resets the
    // state.
    if (nul && raw.outsideValues && !passedOver_)
        nul->passedOver = true;
    passedOver_ = raw.outsideValues;
    return lines;
}

} // namespace spaceweather
