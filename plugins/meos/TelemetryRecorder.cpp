/*
 * Turns telemetry events into CSV rows, reports to the plug-in object and the timestamp from which
 * the next stream resumes. HandleEvent parses the data, reads the timestamp and passes the record
 * on by event type to one of three handlers, which write to separate logs. Messages and positions
 * reach the object through the context's WithOwner. The last azimuth and elevation are kept
 * between events, because the unit sends them in separate records.
 */
#include "plugins/meos/TelemetryRecorder.h"

#include "plugins/meos/MeosJson.h"

#include "plugins/common/PluginText.h"

#include "model/core/Numbers.h"

#include <algorithm>
#include <cmath>
#include <ctime>

// Serves both as the column list of the status log, in this order, and as the list of names
// HandleStatus accepts. Each name makes two columns, "Azimuth" and "Azimuth_status" for instance.
// The array size must match the entries: a spare slot would be a null pointer, from which the
// constructor would build a std::string.
const std::array<const char*, 16> kMeosTelemetryNames = {
    "ACUState",        "Azimuth",        "CabinetTemp",     "CmdAzimuth",       "CmdElevation",   "CurrentSatellite",
    "Elevation",       "FeedTemp",       "HPAForwardPower", "HPAInputPower",    "HPAReversePower", "HPAState",
    "HPASupplyCurrent", "HPATemperature", "Chronolink",      "TrackingState"};

namespace {

using json = nlohmann::json;

// 9999-12-31 23:59:59 UTC.
constexpr long long kLastCalendarSecond = 253402300799LL;

bool AllDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The pointer leads into the record and is valid only as long as the record lives; null means the
// member is missing.
const json* Member(const json& record, const char* name)
{
    const auto found = record.find(name);
    return found == record.end() ? nullptr : &*found;
}

} // namespace

// Gives UTC text, so 1 and 500000 become "1970-01-01 00:00:01.500000". The upper limit keeps the
// year at four digits, and microseconds must be 0 to 999999 for six places. On failure the text is
// left untouched.
bool MeosCalendarText(long long seconds, long long microseconds, std::string& text)
{
    if (seconds < 0 || seconds > kLastCalendarSecond)
        return false;
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm utc{};
    if (!gmtime_r(&t, &utc))
        return false;
    char stamp[32];
    if (std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &utc) == 0)
        return false;
    text = StrFormat("%s.%06d", stamp, static_cast<int>(microseconds));
    return true;
}

// The timestamp counts nanoseconds. As a float, 1500000000.0 gives 1 second, 500000 microseconds
// and the resume digits "1500000000". A value that is neither a float nor a string leaves the time
// text empty and the resume point unset.
MeosTimestamp ReadMeosTimestamp(const json& timestamp)
{
    MeosTimestamp result;
    if (timestamp.is_number_float()) {
        const double x = timestamp.get<double>();
        const double seconds = std::trunc(x / 1000.0 / 1000000.0);
        const long long microseconds = static_cast<long long>(std::fmod(std::trunc(x / 1000.0), 1000000.0));
        // The digits of x without the blanks a field width would add.
        const std::string digits = StrFormat("%.0f", x);
        // The range is tested on the double, before the cast, since a huge value would not fit a
        // long long.
        if (x >= 0 && seconds <= static_cast<double>(kLastCalendarSecond) &&
            MeosCalendarText(static_cast<long long>(seconds), microseconds, result.timeText)) {
            // Negative zero passes x >= 0 but prints as "-0", which must not become a resume
            // point.
            if (AllDigits(digits))
                result.resume = digits;
        } else {
            result.timeText = StrFormat("%15.0f", x);
        }
    } else if (timestamp.is_string()) {
        const std::string& s = timestamp.get_ref<const std::string&>();
        // Only digits may enter the request path of the next stream.
        if (AllDigits(s))
            result.resume = s;
        // Nine digits or fewer leave no seconds part, so the text is logged as it came.
        if (s.size() < 10) {
            result.timeText = s;
        } else {
            // The last nine characters are the fraction: "1500000000" splits into "1" and
            // "500000", and the final three are dropped. If either part is not all digits, the
            // time text stays empty.
            const std::string_view secondsText = std::string_view(s).substr(0, s.size() - 9);
            const std::string_view microText = std::string_view(s).substr(s.size() - 9, 6);
            long long seconds = 0, microseconds = 0;
            if (AllDigits(secondsText) && AllDigits(microText) && ParseInt64(secondsText, seconds) &&
                ParseInt64(microText, microseconds))
                MeosCalendarText(seconds, microseconds, result.timeText);
        }
    }
    return result;
}

TelemetryRecorder::TelemetryRecorder(MeosContext& context, const std::string& logFolder)
    : context_(context), log_("MEOS_LOG", logFolder), status_("MEOS_STATUS", logFolder),
      config_("MEOS_CONFIG", logFolder)
{
    // The column names must match those the handlers pass to SetValue.
    log_.AddColumn("timestamp");
    log_.AddColumn("level");
    log_.AddColumn("msg");
    status_.AddColumn("timestamp");
    for (const char* name : kMeosTelemetryNames) {
        status_.AddColumn(name);
        status_.AddColumn(std::string(name) + "_status");
    }
    config_.AddColumn("timestamp");
    config_.AddColumn("name");
    config_.AddColumn("value");
}

void TelemetryRecorder::HandleEvent(const std::string& type, const std::string& data, const std::string& logFolder,
                                    std::string& resumeTimestamp)
{
    // The unit's text is taken as UTF-8 when it is well formed, else as Windows-1252.
    const std::optional<json> record = ParseMeosJson(PeerTextToUtf8(data));
    if (!record || !record->is_object())
        return;
    // A record without a timestamp is dropped whole, whatever its type.
    const json* timestamp = Member(*record, "timestamp");
    if (!timestamp)
        return;
    MeosTimestamp time = ReadMeosTimestamp(*timestamp);
    // Done before the type is looked at, so a record that no handler accepts still moves the
    // resume point on. Without usable digits the previous point stays.
    if (time.resume)
        resumeTimestamp = std::move(*time.resume);

    if (type == "log" || type == "event")
        HandleLog(*record, time.timeText, logFolder);
    else if (type == "status")
        HandleStatus(*record, time.timeText, logFolder);
    else if (type == "config")
        HandleConfig(*record, time.timeText, logFolder);
}

void TelemetryRecorder::HandleLog(const json& record, const std::string& timeText, const std::string& logFolder)
{
    const json* level = Member(record, "level");
    const json* msg = Member(record, "msg");
    // The types are checked first because get_ref throws when the value is not a string.
    if (!level || !msg || !level->is_string() || !msg->is_string())
        return;
    const std::string& levelText = level->get_ref<const std::string&>();
    const std::string& msgText = msg->get_ref<const std::string&>();
    const std::string text = "MEOS module: " + msgText;
    // A level outside these names is not reported, but its row is still written below.
    context_.WithOwner([&](MeosOwner& owner) {
        if (levelText == "None" || levelText == "Debug" || levelText == "Info")
            owner.ReportInformation(text);
        else if (levelText == "Warning")
            owner.ReportWarning(text);
        else if (levelText == "Error" || levelText == "Alert")
            owner.ReportError(text);
    });
    log_.SetValue("timestamp", timeText);
    log_.SetValue("level", levelText);
    log_.SetValue("msg", msgText);
    log_.WriteRow(logFolder);
}

void TelemetryRecorder::HandleStatus(const json& record, const std::string& timeText, const std::string& logFolder)
{
    const json* name = Member(record, "name");
    const json* value = Member(record, "value");
    const json* status = Member(record, "status");
    if (!name || !value || !status || !name->is_string() || !status->is_string())
        return;
    const std::string& nameText = name->get_ref<const std::string&>();
    // An unknown name has no column, so nothing is written for it.
    if (std::find_if(kMeosTelemetryNames.begin(), kMeosTelemetryNames.end(),
                     [&](const char* known) { return nameText == known; }) == kMeosTelemetryNames.end())
        return;

    status_.SetValue("timestamp", timeText);
    status_.SetValue(nameText, MeosValueText(*value));
    status_.SetValue(nameText + "_status", status->get_ref<const std::string&>());
    status_.WriteRow(logFolder);
    // A row holds one reading; without clearing, its value would show up again in the next row.
    // The other two logs set all their columns for each row and need no clearing.
    status_.ClearValues();

    // Only a number written with a fraction or an exponent is an angle.
    if (value->is_number_float()) {
        if (nameText == "Azimuth")
            lastAzimuth_ = value->get<double>();
        else if (nameText == "Elevation")
            lastElevation_ = value->get<double>();
        else
            return;
        // Nothing is reported until both angles have come. After that each new one goes out with
        // the latest of the other: azimuth 10.5, elevation 45.0, then azimuth 11.5 reports (10.5,
        // 45.0) and (11.5, 45.0). The recorder is made anew for each stream, so both must arrive
        // again after a reconnect.
        if (lastAzimuth_ && lastElevation_) {
            const double azimuth = *lastAzimuth_, elevation = *lastElevation_;
            context_.WithOwner([&](MeosOwner& owner) { owner.SetReportedPosition(azimuth, elevation); });
        }
    }
}

void TelemetryRecorder::HandleConfig(const json& record, const std::string& timeText, const std::string& logFolder)
{
    // Here the name is a cell and not a column, so any string is accepted, and the value may be of
    // any JSON type.
    const json* name = Member(record, "name");
    const json* value = Member(record, "value");
    if (!name || !value || !name->is_string())
        return;
    config_.SetValue("timestamp", timeText);
    config_.SetValue("name", name->get_ref<const std::string&>());
    config_.SetValue("value", MeosValueText(*value));
    config_.WriteRow(logFolder);
}
