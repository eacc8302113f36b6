#include "app/remote/RemoteCommands.h"

#include "app/remote/RemoteProtocol.h"
#include "model/core/Formatting.h"
#include "model/core/Numbers.h"
#include "model/core/StringIds.h"
#include "model/core/StringTable.h"
#include "model/elements/OrbitMeanElementsMessage.h"
#include "model/elements/TwoLineElements.h"
#include "model/objects/Satellite.h"
#include "model/objects/SatelliteCatalog.h"
#include "model/objects/SatelliteGroup.h"

#include <vector>

using remote::EqualsNoCase;
using remote::GetBarField;

namespace {

// Field n of a bar-separated text whose fields may hold CSV lists: a bar
// inside double quotes belongs to the field, as a GP GET reply quotes it.
// False when the field does not exist.
bool GetCsvBarField(std::string_view text, size_t n, std::string_view& field)
{
    size_t start = 0;
    size_t index = 0;
    bool quoted = false;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] == '"')
            quoted = !quoted;
        if (i < text.size() && (text[i] != '|' || quoted))
            continue;
        if (index == n) {
            field = text.substr(start, i - start);
            return true;
        }
        ++index;
        start = i + 1;
    }
    return false;
}

// Field n trimmed; false when it does not exist.
bool TrimmedField(std::string_view text, size_t n, std::string_view& field)
{
    if (!GetBarField(text, n, field))
        return false;
    field = TrimBlanks(field);
    return true;
}

// The satellite named by a trimmed number field, or null. A field that is
// there but is no catalogue number answers "Invalid command parameters.":
// the client learns its number was not read, not that no such satellite is
// held.
Satellite* LookupField(const RemoteCommandHost& host, std::string_view arguments, size_t n, std::string& reply)
{
    std::string_view field;
    if (!host.catalog || !TrimmedField(arguments, n, field) || field.empty())
        return nullptr;
    uint32_t number = 0;
    if (!ReadCatalogNumber(field, number)) {
        reply = LoadStringText(IDS_INVALID_COMMAND_PARAMETERS);
        return nullptr;
    }
    Satellite* satellite = nullptr;
    if (!host.catalog->Lookup(number, satellite) || !satellite || satellite->IsDeleted())
        return nullptr;
    return satellite;
}

// Both UPDATE forms: forced, ignoring the frozen flag, as every received set
// (a new satellite joins the root group); any outcome succeeds.
void ApplyRecord(const RemoteCommandHost& host, const OrbitMeanElementsMessageNameId& record)
{
    if (host.catalog && ApplyReceivedElementSet(*host.catalog, host.groups, record, false, true) &&
        host.gpDataChanged)
        host.gpDataChanged();
}

bool SetFrozen(const RemoteCommandHost& host, std::string_view arguments, bool frozen, std::string& reply)
{
    Satellite* satellite = LookupField(host, arguments, 1, reply);
    if (!satellite)
        return false;
    satellite->SetFrozen(frozen);
    return true;
}

} // namespace

bool ReadCatalogNumber(std::string_view text, uint32_t& number)
{
    return ParseUnsignedDigits(text, 1, kMaxNoradCatId, number);
}

std::string FormatGPReply(Satellite& satellite)
{
    const OrbitMeanElementsMessage e = satellite.GetElements();
    std::string reply =
        "OBJECT_NAME,OBJECT_ID,EPOCH,MEAN_MOTION,ECCENTRICITY,INCLINATION,RA_OF_ASC_NODE,ARG_OF_PERICENTER,"
        "MEAN_ANOMALY,EPHEMERIS_TYPE,CLASSIFICATION_TYPE,ELEMENT_SET_NO,REV_AT_EPOCH,BSTAR,MEAN_MOTION_DOT,"
        "MEAN_MOTION_DDOT|";
    // Quoted at the reply line's bar too, so a name holding one stays one
    // field for a reader that splits at the bars outside quotes.
    const auto text = [&reply](std::string_view value) {
        reply += CsvField(value, "|");
        reply += ',';
    };
    const auto number = [&reply](double value) {
        reply += FormatDoubleExact(value);
        reply += ',';
    };
    const auto integer = [&reply](int32_t value) {
        reply += std::to_string(value);
        reply += ',';
    };
    text(satellite.GetName());
    text(e.objectId);
    text(e.epoch);
    number(e.meanMotion);
    number(e.eccentricity);
    number(e.inclination);
    number(e.raOfAscNode);
    number(e.argOfPericenter);
    number(e.meanAnomaly);
    integer(e.ephemerisType);
    text(e.classificationType);
    integer(e.elementSetNo);
    integer(e.revAtEpoch);
    number(e.bstar);
    number(e.meanMotionDot);
    reply += FormatDoubleExact(e.meanMotionDdot);
    return reply;
}

namespace {

// A line addressed to a view: its topic and arguments.
struct ViewLine {
    bool isView = false;
    std::string topic;
    std::string arguments;
};

// Answers every line but one addressed to a view, which it only splits.
bool AnswerUnlessView(const RemoteCommandHost& host, std::string_view line, std::string& reply, ViewLine& view)
{
    reply.clear();
    if (host.acceptingCommands && !host.acceptingCommands()) {
        reply = LoadStringText(IDS_COMMANDS_NOT_ACCEPTED);
        return false;
    }
    const size_t bar = line.find('|');
    if (bar == std::string_view::npos)
        return false;
    const std::string_view topic = TrimBlanks(line.substr(0, bar));
    const std::string_view arguments = TrimBlanks(line.substr(bar + 1));
    if (EqualsNoCase(topic, "APP"))
        return false;
    if (EqualsNoCase(topic, "TLE"))
        return ExecuteTLECommand(host, arguments, reply);
    if (EqualsNoCase(topic, "GP"))
        return ExecuteGPCommand(host, arguments, reply);
    if (EqualsNoCase(topic, "TIME"))
        return false;
    if (!host.viewCommand && !host.viewCommandLater) {
        reply = LoadStringText(IDS_NO_COMMAND_TARGET);
        return false;
    }
    view.isView = true;
    view.topic = topic;
    view.arguments = arguments;
    return false;
}

// A view's line through the host's viewCommand.
bool AnswerView(const RemoteCommandHost& host, const ViewLine& view, std::string& reply)
{
    if (!host.viewCommand) {
        reply = LoadStringText(IDS_NO_COMMAND_TARGET);
        return false;
    }
    return host.viewCommand(view.topic, view.arguments, reply);
}

} // namespace

bool ExecuteRemoteCommand(const RemoteCommandHost& host, std::string_view line, std::string& reply)
{
    ViewLine view;
    const bool ok = AnswerUnlessView(host, line, reply, view);
    return view.isView ? AnswerView(host, view, reply) : ok;
}

void ExecuteRemoteCommandLater(const RemoteCommandHost& host, std::string_view line,
                               std::function<void(bool ok, const std::string& reply)> done)
{
    ViewLine view;
    std::string reply;
    bool ok = AnswerUnlessView(host, line, reply, view);
    if (view.isView && host.viewCommandLater) {
        host.viewCommandLater(view.topic, view.arguments, std::move(done));
        return;
    }
    if (view.isView)
        ok = AnswerView(host, view, reply);
    done(ok, reply);
}

bool ExecuteTLECommand(const RemoteCommandHost& host, std::string_view arguments, std::string& reply)
{
    reply.clear();
    std::string_view sub;
    TrimmedField(arguments, 0, sub);
    if (EqualsNoCase(sub, "GETTLE")) {
        Satellite* satellite = LookupField(host, arguments, 1, reply);
        if (!satellite)
            return false;
        std::string line1, line2;
        if (satellite->HasValidElements()) {
            line1 = satellite->FormatTwoLineElements(1);
            line2 = satellite->FormatTwoLineElements(2);
        }
        // An element set that two lines cannot carry is no element set to
        // send: an empty "|" would read as success.
        if (line1.empty() || line2.empty()) {
            reply = LoadStringText(IDS_GP_DATA_NOT_VALID);
            return false;
        }
        reply = line1 + "|" + line2;
        return true;
    }
    if (EqualsNoCase(sub, "UPDATE")) {
        std::string_view name, line1, line2;
        if (!GetBarField(arguments, 1, name) || !GetBarField(arguments, 2, line1) ||
            !GetBarField(arguments, 3, line2)) {
            reply = LoadStringText(IDS_INVALID_COMMAND_PARAMETERS);
            return false;
        }
        OrbitMeanElementsMessageNameId record;
        uint32_t number = 0;
        TwoLineErrorInfo why;
        if (!ParseTwoLineElements(line1, line2, record, number, &why) || !record.IsValid() || number == 0) {
            // The reply keeps its text; the log says which field.
            if (why.error == TwoLineError::CatalogNumber)
                ReportTwoLineCatalogNumber(name.empty() ? record.objectId : std::string(name), line1);
            reply = LoadStringText(IDS_GP_DATA_NOT_VALID);
            return false;
        }
        record.objectName = std::string(name);
        record.noradCatId = static_cast<int32_t>(number);
        ApplyRecord(host, record);
        return true;
    }
    if (EqualsNoCase(sub, "FREEZE"))
        return SetFrozen(host, arguments, true, reply);
    if (EqualsNoCase(sub, "UNFREEZE"))
        return SetFrozen(host, arguments, false, reply);
    return false;
}

bool ExecuteGPCommand(const RemoteCommandHost& host, std::string_view arguments, std::string& reply)
{
    reply.clear();
    std::string_view sub; // as it stands: "GET " is no GET
    GetBarField(arguments, 0, sub);
    if (EqualsNoCase(sub, "GET")) {
        Satellite* satellite = LookupField(host, arguments, 1, reply);
        if (!satellite)
            return false;
        if (!satellite->HasValidElements()) {
            reply = LoadStringText(IDS_GP_DATA_NOT_VALID);
            return false;
        }
        reply = FormatGPReply(*satellite);
        return true;
    }
    if (EqualsNoCase(sub, "UPDATE")) {
        std::string_view keys, values;
        if (!GetCsvBarField(arguments, 1, keys) || !GetCsvBarField(arguments, 2, values)) {
            reply = LoadStringText(IDS_INVALID_COMMAND_PARAMETERS);
            return false;
        }
        std::vector<std::string> keyList, valueList;
        SplitCsvLine(keys, keyList);
        SplitCsvLine(values, valueList);
        const OrbitMeanElementsMessageNameId record(keyList, valueList);
        if (!record.IsValid() || record.noradCatId <= 0) {
            ReportUnreadCatalogNumber(record); // the reply keeps its text; the log says which field
            reply = LoadStringText(IDS_GP_DATA_NOT_VALID);
            return false;
        }
        ApplyRecord(host, record);
        return true;
    }
    if (EqualsNoCase(sub, "FREEZE"))
        return SetFrozen(host, arguments, true, reply);
    if (EqualsNoCase(sub, "UNFREEZE"))
        return SetFrozen(host, arguments, false, reply);
    return false;
}

bool FreezeSatellite(const RemoteCommandHost& host, std::string_view arguments)
{
    std::string reply;
    return SetFrozen(host, arguments, true, reply);
}

bool UnfreezeSatellite(const RemoteCommandHost& host, std::string_view arguments)
{
    std::string reply;
    return SetFrozen(host, arguments, false, reply);
}
