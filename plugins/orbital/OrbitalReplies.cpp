/*
 * Turns each message from the antenna controller into reports for the host. OnMessage parses the
 * text and chooses a path by entity and reason: answered elements, a fault, or an error.
 * OnElements splits the members into position values, gathered and reported after the whole
 * message is read, and telemetry, which OnTelemetry logs line by line. The stored positions and
 * the telemetry map carry over from message to message, and a value counts as changed or not by
 * comparison with them.
 */
#include "plugins/orbital/OrbitalReplies.h"

#include "plugins/common/PluginClock.h"
#include "plugins/common/PluginStrings.h"
#include "plugins/common/PluginText.h"

#include "model/core/Numbers.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

using Json = nlohmann::ordered_json;

namespace {

// Telemetry values logged as errors. The whole value must match, in either case: "FAULT" counts,
// "Faulty" does not.
constexpr std::array<const char*, 6> kFaultWords{"Fail", "Wiring Fault", "Nonoperational", "Fault", "ERR", "WFLT"};

// Changes A to Z only and ignores the locale, so the bytes of multi-byte UTF-8 characters pass
// through untouched.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    return true;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    // The size test comes first, so a text shorter than the prefix gives false.
    // "Command_Response_x" starts with "command_response".
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// The text of a scalar: strings unchanged, integers in decimal, other
// numbers "%f", booleans true / false; null, objects and arrays have none.
std::optional<std::string> ValueText(const Json& value)
{
    // The parser stores non-negative integers as unsigned and negative ones as signed, hence two
    // integer cases. 7 becomes "7", 7.5 becomes "7.500000".
    switch (value.type()) {
    case Json::value_t::string: return value.get_ref<const std::string&>();
    case Json::value_t::number_integer: return StrFormat("%lld", static_cast<long long>(value.get<std::int64_t>()));
    case Json::value_t::number_unsigned:
        return StrFormat("%llu", static_cast<unsigned long long>(value.get<std::uint64_t>()));
    case Json::value_t::number_float: return StrFormat("%f", value.get<double>());
    case Json::value_t::boolean: return std::string(value.get<bool>() ? "true" : "false");
    default: return std::nullopt;
    }
}

// A member that must be a string: absent gives `fallback`; another type
// ends the handling of the message (nullopt).
std::optional<std::string> StringMember(const Json& object, const char* name, std::string fallback = {})
{
    // An absent member and one of the wrong type must stay distinguishable: callers go on with the
    // fallback, by default an empty string, but stop on nullopt.
    const auto it = object.find(name);
    if (it == object.end())
        return fallback;
    if (!it->is_string())
        return std::nullopt;
    return it->get_ref<const std::string&>();
}

// The position and the differentials share one value because the host gets all four in a single
// call.
enum class Change { None, Target, Position };

// The stored value a position name updates, and which change it notes.
double* PositionField(OrbitalPositions& p, std::string_view name, Change& change)
{
    // Ties a message name to a member of OrbitalPositions, so one loop serves all the names.
    // "AZ_Position" yields the address of azimuth and sets change to Position; for an unknown name
    // the result is null and change keeps its value.
    struct Field {
        const char* name;
        double OrbitalPositions::*member;
        Change change;
    };
    static constexpr Field kFields[] = {
        {"az_target_position", &OrbitalPositions::targetAzimuth, Change::Target},
        {"el_target_position", &OrbitalPositions::targetElevation, Change::Target},
        {"az_position", &OrbitalPositions::azimuth, Change::Position},
        {"el_position", &OrbitalPositions::elevation, Change::Position},
        {"az_target_differential", &OrbitalPositions::azimuthDifferential, Change::Position},
        {"el_target_differential", &OrbitalPositions::elevationDifferential, Change::Position},
    };
    for (const Field& f : kFields)
        if (EqualsNoCase(name, f.name)) {
            change = f.change;
            return &(p.*f.member);
        }
    return nullptr;
}

std::int64_t UnixSecondsNow()
{
    return std::chrono::duration_cast<std::chrono::seconds>(PluginUtcNow().time_since_epoch()).count();
}

} // namespace

void OrbitalReplyHandler::OnMessage(std::string_view bytes)
{
    // Peer text that is not UTF-8 is read as Windows-1252, so every string
    // reaches the host as UTF-8 and the parser sees well-formed text.
    const Json message = Json::parse(PeerTextToUtf8(bytes), nullptr, /*allow_exceptions=*/false);
    // With exceptions off, a parse failure yields a discarded value, which is not an object
    // either, so this one test covers both cases.
    if (!message.is_object())
        return;
    const auto entity = message.find("entity");
    if (entity == message.end() || !entity->is_string())
        return;
    // The entity is compared exactly, while the reason below ignores case. Messages of this entity
    // end in this block, so an error_type in them is not looked at.
    if (entity->get_ref<const std::string&>() == "antenna_positioner") {
        const auto reason = message.find("reason");
        if (reason == message.end() || !reason->is_string())
            return;
        const std::string& why = reason->get_ref<const std::string&>();
        if (StartsWithNoCase(why, "command_response"))
            OnElements(message);
        else if (EqualsNoCase(why, "fault"))
            OnFault(message);
        return;
    }
    if (message.contains("error_type"))
        OnError(message);
}

void OrbitalReplyHandler::OnElements(const Json& message)
{
    const auto elements = message.find("elements");
    if (elements == message.end() || !elements->is_object())
        return;
    // Read once, so that all telemetry of one message is judged and stamped with the same time.
    const std::int64_t now = UnixSecondsNow();

    const auto answers = [&](const char* name) {
        const auto found = elements->find(name);
        return found != elements->end() && found->is_number() && std::isfinite(found->get<double>());
    };
    // PositionAnswered changes the sink's state, so it must run only when a finite position is
    // really present; the order of the && ensures that. It runs whether or not the host has given
    // a feedback interface.
    if ((answers("az_position") || answers("el_position")) && sink_.PositionAnswered()) {
        // Reported again, changed or not.
        positions_.azimuth = kRotorNoValue;
        // Clearing the stored values makes the comparison in the loop below see a change. If the
        // message then holds only az_position, the report carries kRotorNoValue for the other
        // three.
        positions_.elevation = kRotorNoValue;
        positions_.azimuthDifferential = kRotorNoValue;
        positions_.elevationDifferential = kRotorNoValue;
    }

    // Ascending byte order of the names, whatever the message's order.
    std::vector<std::pair<const std::string*, const Json*>> members;
    // Pointers into the message, which stays unchanged and outlives this list; no names or values
    // are copied for sorting.
    members.reserve(elements->size());
    for (auto it = elements->begin(); it != elements->end(); ++it)
        members.emplace_back(&it.key(), &it.value());
    std::sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return *a.first < *b.first; });

    bool targetChanged = false;
    bool positionChanged = false;
    for (const auto& [name, value] : members) {
        const std::optional<std::string> text = ValueText(*value);
        // Without feedback nothing is stored either. Otherwise a value would be taken as already
        // reported, and the host would not get it after supplying its interface.
        if (!text || name->empty() || !sink_.HasFeedback())
            continue;
        Change change = Change::None;
        if (double* stored = PositionField(positions_, *name, change)) {
            // A position name with text or a boolean as its value is dropped here; it does not
            // fall through to telemetry.
            if (!value->is_number())
                continue;
            const double number = value->get<double>();
            // Equal values are skipped, so a controller answering 10.0 again and again causes one
            // report until the number moves.
            if (!std::isfinite(number) || number == *stored)
                continue;
            *stored = number;
            (change == Change::Target ? targetChanged : positionChanged) = true;
            continue;
        }
        OnTelemetry(*name, *text, now);
    }
    // Reported after the loop, so a message changing both azimuth and elevation gives one call
    // with both new values instead of one with a stale half.
    if (positionChanged)
        sink_.ReportPositionAndDifference(positions_.azimuth, positions_.elevation, positions_.azimuthDifferential,
                                          positions_.elevationDifferential);
    if (targetChanged)
        sink_.ReportTargetPosition(positions_.targetAzimuth, positions_.targetElevation);
}

void OrbitalReplyHandler::OnTelemetry(const std::string& name, const std::string& value, std::int64_t now)
{
    auto found = telemetry_.find(name);
    // The time is that of the last logging, not of the last arrival. An unchanged value is silent
    // up to and including 3600 seconds and logged again at 3601. A change in letter case alone,
    // such as "OK" to "ok", is no change.
    if (found != telemetry_.end() && EqualsNoCase(found->second.value, value) &&
        now - found->second.unixSeconds <= kTelemetryRepeatSeconds)
        return;
    const std::string line = StrFormat("Orbital ACU telemetry: %s = %s.", name.c_str(), value.c_str());
    // Decided anew at each logging, so a fault value that persists is reported as an error again
    // with every repeat.
    const bool fault = std::any_of(kFaultWords.begin(), kFaultWords.end(),
                                   [&](const char* word) { return EqualsNoCase(value, word); });
    if (fault)
        sink_.ReportError(line);
    else
        sink_.ReportInformation(line);

    // A full map loses one entry before the new one goes in: 1024 keys drop to 1023 and return to
    // 1024. The search is linear but runs only for an unknown key while the map is full. A
    // forgotten key that comes back is logged as new.
    if (found == telemetry_.end()) {
        if (telemetry_.size() >= kMaxTelemetryKeys)
            telemetry_.erase(std::min_element(telemetry_.begin(), telemetry_.end(), [](const auto& a, const auto& b) {
                return a.second.unixSeconds < b.second.unixSeconds;
            }));
        found = telemetry_.emplace(name, TelemetryValueSent{}).first;
    }
    // Reached only when a line was logged; the early return above leaves both the value and its
    // time as they were.
    found->second.value = value;
    found->second.unixSeconds = now;
}

void OrbitalReplyHandler::OnFault(const Json& message)
{
    // Exactly two members are expected: the status, then a detail. Their names are free, so
    // position alone tells them apart, which works because ordered_json keeps the order of the
    // message.
    const auto elements = message.find("elements");
    if (elements == message.end() || !elements->is_object() || elements->size() != 2)
        return;
    // The first two members in message order.
    auto first = elements->begin();
    auto second = std::next(first);
    if (!first.value().is_string())
        return;
    const std::string& status = first.value().get_ref<const std::string&>();
    // The detail may be any scalar; null, an object or an array becomes an empty text and the
    // fault is still reported.
    const std::string secondText = ValueText(second.value()).value_or(std::string());
    // The resource text must take four strings in this order: first name, status, second name,
    // detail.
    const std::string line = StrFormat(PluginStringText(IDS_ORBITAL_FAULT_REPORT), first.key().c_str(), status.c_str(),
                                       second.key().c_str(), secondText.c_str());
    // The status decides the severity, since a message with reason "fault" can also carry another
    // status, which goes out as information.
    if (EqualsNoCase(status, "fault"))
        sink_.ReportError(line);
    else
        sink_.ReportInformation(line);
}

void OrbitalReplyHandler::OnError(const Json& message)
{
    // Absent members come back as empty texts, so only a wrong type stops the report here.
    const std::optional<std::string> type = StringMember(message, "error_type");
    const std::optional<std::string> entity = StringMember(message, "entity");
    if (!type || !entity || !sink_.HasFeedback())
        return;
    // A logical error names the object and parameter concerned. If either is absent the report
    // still goes out with an empty text in its place.
    if (EqualsNoCase(*type, "logical")) {
        const std::optional<std::string> object = StringMember(message, "object");
        const std::optional<std::string> parameter = StringMember(message, "parameter_name");
        if (!object || !parameter)
            return;
        // Unlike the two names, the value may be of any type; one without a text form stays empty.
        std::string value;
        if (const auto it = message.find("parameter_value"); it != message.end())
            value = ValueText(*it).value_or(std::string());
        sink_.ReportError(StrFormat(PluginStringText(IDS_ORBITAL_ERROR_WITH_VALUE), type->c_str(), entity->c_str(),
                                    object->c_str(), parameter->c_str(), value.c_str()));
        return;
    }
    // The only detail taken here is the time. Without it both label and value are empty, and the
    // same format is used.
    if (EqualsNoCase(*type, "syntactical")) {
        std::string label;
        std::string value;
        if (const auto it = message.find("time"); it != message.end()) {
            label = "time";
            value = ValueText(*it).value_or(std::string());
        }
        sink_.ReportError(StrFormat(PluginStringText(IDS_ORBITAL_ERROR_WITH_LABEL), type->c_str(), entity->c_str(),
                                    label.c_str(), value.c_str()));
        return;
    }
    // Any other error type is still reported, with just its type and entity.
    sink_.ReportError(StrFormat(PluginStringText(IDS_ORBITAL_ERROR), type->c_str(), entity->c_str()));
}
