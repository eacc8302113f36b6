#pragma once
// The two NOAA space-weather products without Qt: the scales product (one
// record per day key, R, S and G entries) that the space-weather view draws,
// and the alerts product whose ticked messages the alerts dialog reports once.
// The readers never throw and never recurse into the reply, so a hostile or
// broken reply gives a result or a refusal, never a crash. A record (a day,
// a message) that holds a NUL, as a raw byte or written "\u0000", is refused
// whole and named for the log; the other records are read.
//
// Threads: the readers are pure functions (any thread). An AlertTracker is
// used by one thread at a time (the dialog's user-interface thread).

#include "model/core/SystemTime.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace spaceweather {

// ---- NUL ---------------------------------------------------------------------

// A record refused for a NUL, for the log; the texts as the reply gives them,
// NULs included.
struct NulRefusal {
    std::string record; // "1 (Tomorrow)", "ALTK04 [1234]", "number 3 of the list"
    std::string field;  // what holds it: "G Text", "line", "issue_datetime", "name", "member name"
    std::string value;  // the field's text; empty for "text outside any string"
    bool operator==(const NulRefusal&) const = default;
};

struct NulNotes {
    std::vector<NulRefusal> refused;
    bool passedOver = false; // one stood outside every record: nothing was lost
};

// ---- Scales ------------------------------------------------------------------

// One scale of one day. Every number is -1 where the product gives null.
struct ScaleEntry {
    bool valid = false; // present and every member readable
    std::string text;   // the product's description (UTF-8)
    int scale = -1;     // level 0..5
    int minorProb = -1; // R only: percentage of R1-R2 events
    int majorProb = -1; // R only: percentage of R3-R5 events
    int prob = -1;      // S only: percentage of S1 or greater
    bool operator==(const ScaleEntry&) const = default;
};

struct SpaceWeatherPrediction {
    int day = 0;        // -4..3 (DayKeys)
    SystemTime stamp{}; // date and time of the entry; zero parts when absent
    ScaleEntry radio;
    ScaleEntry solar;
    ScaleEntry geomagnetic;

    // Every entry valid with "no data", level -1, probabilities -1.
    static SpaceWeatherPrediction NoData(int day);
};

// The eight days in display order, with their document keys, defaults and
// panel titles (string ids).
struct DayKey {
    int day;
    const char* documentKey;
    bool shownByDefault;
    int titleId;
};
extern const std::array<DayKey, 8> kDayKeys;
constexpr int kFirstDay = -4;
constexpr int kLastDay = 3;
// Index of a day in kDayKeys, or -1.
int DayIndex(int day);

// What a scales product gave.
struct ScalesReading {
    std::vector<SpaceWeatherPrediction> days; // accepted days, in the product's order
    NulNotes nul;                             // days refused for a NUL, in the order of days
    // The reply is not JSON, not an object, or holds no day, accepted or
    // refused for a NUL.
    bool invalid = false;
};
// Reads the body of "products/noaa-scales.json". Member names must be whole
// integers -4..3; any other member is ignored. A day whose name, members or
// values hold a NUL is refused, never read up to it.
ScalesReading ReadScalesProduct(std::string_view text);

// Fill and text colours of a level (-1..5; any other as -1), 0xRRGGBB.
struct LevelColors {
    uint32_t fill;
    uint32_t text;
};
LevelColors ColorsOfLevel(int level);

// ---- Alerts ------------------------------------------------------------------

enum class AlertType { Alert = 0, Watch = 1, Warning = 2, Summary = 3 };
struct AlertCode {
    const char* code;
    AlertType type;
    const char* description;
};
// The 39 codes in list order.
extern const std::array<AlertCode, 39> kAlertCodes;
// String id of a type word.
int AlertTypeTextId(AlertType type);
// "%s [%s]: %s": code, type word, description.
std::string AlertRowText(const AlertCode& code);

// A valid UTC calendar time in seconds since 1970.
std::optional<int64_t> UtcSeconds(const SystemTime& time);
// "%04d %3s %02d %02d%02d" (year, English month abbreviation in any case,
// day, hour, minute) as a valid UTC time, in seconds since 1970.
std::optional<int64_t> ReadValidityTime(std::string_view text);
// "%04d-%02d-%02d %02d:%02d:%02d.%03d" as a valid UTC time (seconds since 1970).
std::optional<int64_t> ReadIssueDateTime(std::string_view text);

// The report line of one message (the text after the escapes were turned
// into line breaks), or nothing when the message is not to be reported:
// fewer than four lines, no code, serial number or issue time, or a code
// enabled() refuses. key receives "CODE_SERIAL".
std::optional<std::string> AlertReportLine(std::string_view message,
                                           const std::function<bool(const std::string& code)>& enabled,
                                           std::string* key = nullptr);

// Which messages of the product were reported: each ticked message of the
// last 24 hours once while it stays in the product, again when it leaves and
// comes back.
class AlertTracker {
public:
    // Reads one product and returns the lines to report, in product order.
    // nowSeconds: the present time (seconds since 1970, UTC). A product the
    // JSON reader rejects keeps the keys met before the fault.
    // A message that holds a NUL is never reported: unless a part without a
    // NUL rules it out (an old or unreadable issue time, an unticked code),
    // it goes to nul->refused, once while it stays in the product, as a
    // report would; nul->passedOver is set when a NUL outside every message
    // appears (the last product had none).
    std::vector<std::string> Process(std::string_view text, int64_t nowSeconds,
                                     const std::function<bool(const std::string& code)>& enabled,
                                     NulNotes* nul = nullptr);
    const std::set<std::string>& Reported() const { return reported_; }

private:
    std::set<std::string> reported_;
    std::set<std::string> refused_; // the messages refused for a NUL, as the product gives them
    bool passedOver_ = false;
};

} // namespace spaceweather
