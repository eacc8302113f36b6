// The Space-Track client of the element-set updater (declared in Celestrak.h).

#include "model/acquisition/Celestrak.h"

#include "model/core/Formatting.h"
#include "model/core/Notifications.h"
#include "model/core/Numbers.h"
#include "model/elements/OrbitMeanElementsMessage.h"
#include "model/objects/ReferenceCatalogs.h"
#include "model/core/Report.h"
#include "model/objects/SatelliteCatalog.h"
#include "model/core/StringTable.h"
#include "model/astro/TimeHelpers.h"

#include <algorithm>
#include <cctype>

namespace {


// Needed for the login's form body; the GET requests below pass the same line.
constexpr const char* kFormHeader = "Content-Type: application/x-www-form-urlencoded";
// The paths have no leading '/': EncodePath adds it for the request and SpaceTrackSource for the
// source text.
constexpr const char* kLoginPath = "ajaxauth/login";
// The "%20" is written out here because EncodePath leaves '%' alone and would not encode it a
// second time.
constexpr const char* kGPPath =
    "basicspacedata/query/class/gp/predicates/OBJECT_NAME,OBJECT_ID,EPOCH,MEAN_MOTION,ECCENTRICITY,INCLINATION,"
    "RA_OF_ASC_NODE,ARG_OF_PERICENTER,MEAN_ANOMALY,EPHEMERIS_TYPE,CLASSIFICATION_TYPE,NORAD_CAT_ID,ELEMENT_SET_NO,"
    "REV_AT_EPOCH,BSTAR,MEAN_MOTION_DOT,MEAN_MOTION_DDOT/decay_date/null-val/orderby/NORAD_CAT_ID%20asc/format/csv/";
// ApplySpaceTrackSatcat reads the columns by position, from 0 for OBJECT_NUMBER to 6 for RCS_SIZE.
// A change to this list has to be made there too.
constexpr const char* kSatcatPath =
    "basicspacedata/query/class/satcat/predicates/OBJECT_NUMBER,OBJECT_TYPE,COUNTRY,LAUNCH,SITE,DECAY,RCS_SIZE/"
    "CURRENT/Y/format/csv";
// The date goes between the two halves (">" and blanks percent-encoded).
constexpr const char* kDecayPathHead = "basicspacedata/query/class/decay/DECAY_EPOCH/%3E";
// The column order is relied on by ApplySpaceTrackDecays: number, message epoch, decay epoch,
// precedence. The precedence filter matches the range 1 to 4 accepted there.
constexpr const char* kDecayPathTail =
    "/PRECEDENCE/1,2,3,4/orderby/OBJECT_NUMBER%20asc/metadata/false/predicates/"
    "OBJECT_NUMBER,MSG_EPOCH,DECAY_EPOCH,PRECEDENCE/format/csv";
constexpr const char* kTipPathHead = "basicspacedata/query/class/tip/MSG_EPOCH/%3E";
// ApplySpaceTrackTip reads these seven columns by position; LAT is field 4 and LON field 5.
constexpr const char* kTipPathTail =
    "/predicates/OBJECT_NUMBER,MSG_EPOCH,DECAY_EPOCH,WINDOW,LAT,LON,NEXT_REPORT/format/csv/orderby/OBJECT_NUMBER/"
    "metadata/false";

constexpr int64_t kDaySeconds = 86400;

// Removes every quote, not just the outer pair, and then trims, so blanks inside the quotes go as
// well.
std::string Unquoted(const std::string& field)
{
    std::string out;
    out.reserve(field.size());
    for (const char ch : field)
        if (ch != '"')
            out += ch;
    return std::string(TrimBlanks(out));
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b)
{
    // The sizes are compared first, since std::equal reads as many characters of b as a has. The
    // casts are needed because tolower is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Lines split at carriage returns, then at every comma (quotes kept).
std::vector<std::vector<std::string>> SplitReply(const std::string& reply)
{
    std::vector<std::vector<std::string>> rows;
    size_t start = 0;
    while (start < reply.size()) {
        // HttpRequest has turned every LF into CR LF, so a CR ends each line. The LF behind it
        // begins the next piece and is left to TrimBlanks; pieces that end up empty give no row.
        size_t end = reply.find('\r', start);
        if (end == std::string::npos)
            end = reply.size();
        const std::string line(TrimBlanks(std::string_view(reply).substr(start, end - start)));
        start = end + 1;
        if (line.empty())
            continue;
        std::vector<std::string> fields;
        size_t from = 0;
        // Leaves the loop only after a field without a comma behind it, so a trailing comma yields
        // a last, empty field: "1,2," gives three fields. Each row therefore has at least one
        // field.
        while (true) {
            const size_t comma = line.find(',', from);
            fields.push_back(line.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
            if (comma == std::string::npos)
                break;
            from = comma + 1;
        }
        rows.push_back(std::move(fields));
    }
    return rows;
}

std::vector<std::string> UnquotedFields(const std::vector<std::string>& fields)
{
    std::vector<std::string> out;
    out.reserve(fields.size());
    for (const std::string& field : fields)
        out.push_back(Unquoted(field));
    return out;
}

bool AnyFieldHoldsNul(const std::vector<std::string>& fields)
{
    return std::any_of(fields.begin(), fields.end(),
                       [](const std::string& field) { return field.find('\0') != std::string::npos; });
}

// The header of a reply's rows: its first row, when that names the columns.
std::vector<std::string> HeaderOf(const std::vector<std::vector<std::string>>& rows)
{
    // An empty result means that the first row is data. Callers start at row 1 with a header and
    // at row 0 without one.
    if (rows.empty() || rows.front().empty() || Unquoted(rows.front().front()) != "OBJECT_NUMBER")
        return {};
    return UnquotedFields(rows.front());
}

// Short rows are normal input here: a column that is not there reads as empty text instead of
// going out of range.
std::string Field(const std::vector<std::string>& fields, size_t index)
{
    return index < fields.size() ? fields[index] : std::string();
}

// "%d-%d-%d %d:%d:%d"; parts that do not read stay 0.
SystemTime ReadDateTime(const std::string& text)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    ScanElementFields(text.c_str(), "%d-%d-%d %d:%d:%d", &year, &month, &day, &hour, &minute, &second);
    // The scanned ints can be negative or too large for the 16-bit members; a plain cast would
    // wrap them into plausible values. -5 becomes 0 and 70000 becomes 65535. No calendar check is
    // made. Callers take year 0 as "no date read".
    auto clamp16 = [](int value) { return static_cast<uint16_t>(std::clamp(value, 0, 65535)); };
    SystemTime time{};
    time.year = clamp16(year);
    time.month = clamp16(month);
    time.day = clamp16(day);
    time.hour = clamp16(hour);
    time.minute = clamp16(minute);
    time.second = clamp16(second);
    return time;
}

// The row's catalogue number, or 0 (the row is passed over) unless the field
// is digits only: "2554X" read by its leading digits would give satellite
// 2554 another's decay or catalogue data.
uint32_t ReadObjectNumber(const std::string& field)
{
    uint32_t number = 0;
    // The lower bound of 1 keeps 0 free as the mark for an unusable field.
    return ParseUnsignedDigits(Unquoted(field), 1, kMaxNoradCatId, number) ? number : 0;
}

} // namespace

// On success both handles are left open for the caller's queries, because the login lives in the
// cookies of this connection. On a failed open, request or login both are closed and error is set.
// With a cancelled run or an empty user or password nothing is sent and error stays as it was.
bool CCelestrak::LoginSpaceTrack(const std::string& user, const std::string& password, std::string& error,
                                 HttpSessionPtr& session, HttpConnectionPtr& connection)
{
    session.reset();
    connection.reset();
    if (IsCancelled() || user.empty() || password.empty())
        return false;
    // The form encodes both, so "&" or "=" in a password cannot break the body.
    const std::string body = "identity=" + HttpFormEncode(user) + "&" + "password=" + HttpFormEncode(password);
    // Without a profile the host is empty; HttpOpen refuses that, so the case ends in the
    // open-failed message below.
    const std::string host = environment_.profile ? SpaceTrackHost(*environment_.profile) : std::string();
    std::string suffix;
    if (!HttpOpen(host, session, connection, suffix, 0, true, CurrentHttpOptions())) {
        error = FormatStringId(IDS_SPACETRACK_OPEN_FAILED, host.c_str()) + suffix;
        HttpClose(session, connection);
        return false;
    }
    std::string reply;
    uint32_t status = 0;
    HttpReplyNotes notes;
    // The notes are not passed on for the login; only data replies go to NoteReply.
    if (!HttpRequest(connection.get(), kLoginPath, reply, kFormHeader, body, "POST", suffix, status, true, true,
                     &notes)) {
        error = std::string(LoadStringText(IDS_SPACETRACK_SEND_FAILED)) + suffix;
        HttpClose(session, connection);
        return false;
    }
    // The login is judged by the body: success is a reply of just two quote characters. An error
    // page or any other text counts as a failed login.
    if (TrimBlanks(reply) != "\"\"" || reply.find("Failed") != std::string::npos) {
        error = LoadStringText(IDS_SPACETRACK_LOGIN_FAILED);
        HttpClose(session, connection);
        return false;
    }
    return true;
}

// Host and path without a scheme. The import and the row checks receive it as the origin of the
// data.
std::string CCelestrak::SpaceTrackSource(const std::string& path) const
{
    return (environment_.profile ? SpaceTrackHost(*environment_.profile) : std::string()) + "/" + path;
}

// False covers both a broken transfer and a status outside 200 to 299; the error text is not
// handed on. For an error status the notes are still recorded and reply holds the server's answer.
bool CCelestrak::SpaceTrackGet(HttpConnection* connection, const std::string& path, std::string& reply)
{
    std::string error;
    uint32_t status = 0;
    HttpReplyNotes notes;
    if (!HttpRequest(connection, path, reply, kFormHeader, "", "GET", error, status, true, true, &notes))
        return false;
    NoteReply(path, notes);
    return status >= 200 && status <= 299;
}

// Fetches everything over one login, in a fixed order: GP elements, then satellite catalogue,
// decays and re-entry messages. Only the GP step decides between the "updated" report and the
// failure warnings; the results of the later queries are not looked at. A cancelled run ends
// without any report, and the connection is closed on every path once the login has succeeded.
void CCelestrak::UpdateFromSpaceTrack()
{
    if (IsCancelled())
        return;
    // Empty credentials end the run silently, before any progress is shown.
    const std::string user = settings_.spaceTrackUser;
    const std::string password = settings_.spaceTrackPassword;
    if (user.empty() || password.empty())
        return;
    HttpSessionPtr session;
    HttpConnectionPtr connection;
    std::string error;
    Progress(0, 5, "login");
    if (!LoginSpaceTrack(user, password, error, session, connection)) {
        // Cancelling also makes the login fail; asking here keeps that from being reported as an
        // error.
        if (IsCancelled())
            return;
        ReportWarning(LoadStringText(IDS_GP_UPDATE_FAILED));
        ReportWarning(error);
        return;
    }
    // A false result from Progress ends the run, so the open connection has to be closed here.
    if (!Progress(1, 5, "gp")) {
        HttpClose(session, connection);
        return;
    }
    std::string reply;
    std::string requestError;
    uint32_t status = 0;
    HttpReplyNotes notes;
    // Calls HttpRequest itself, not SpaceTrackGet, because the error suffix and the status are
    // needed for the warnings at the end.
    const bool sent = HttpRequest(connection.get(), kGPPath, reply, kFormHeader, "", "GET", requestError, status,
                                  true, true, &notes);
    int updated = 0;
    int read = 0;
    bool imported = false;
    // A failed request, an error status or a login page is a failure, never
    // "Updated 0 of 0".
    const bool usable = sent && status >= 200 && status <= 299 && reply.find("<html>") == std::string::npos &&
                        reply.find("<html ") == std::string::npos;
    if (sent)
        NoteReply(kGPPath, notes);
    // The other queries depend on a usable GP reply. Cancellation is asked again before each step,
    // and the re-entry messages are fetched only when decays are wanted.
    if (usable && !IsCancelled()) {
        ImportCsvText(reply, "", updated, read, false, SpaceTrackSource(kGPPath));
        imported = true;
        if (!IsCancelled() && settings_.updateSatcat && Progress(2, 5, "satcat")) {
            QuerySpaceTrackSatcat(session.get(), connection.get());
            if (environment_.references && !IsCancelled())
                environment_.references->SaveGlobalBoxScore();
        }
        if (!IsCancelled() && settings_.updateDecays && Progress(3, 5, "decay")) {
            QuerySpaceTrackDecays(session.get(), connection.get(), settings_.decayLimitDays);
            if (!IsCancelled() && Progress(4, 5, "tip"))
                QuerySpaceTrackTip(session.get(), connection.get());
        }
    }
    HttpClose(session, connection);
    if (IsCancelled())
        return;
    Progress(5, 5, "");
    // Set as soon as the import has run, so a reply that changed nothing still gives the counts
    // and the data-changed notice.
    if (imported) {
        ReportInformation(FormatStringId(IDS_GP_UPDATED_COUNTS, updated, read));
        PostGPDataChanged();
    } else {
        ReportWarning(LoadStringText(IDS_GP_UPDATE_FAILED));
        // Three cases: a request that broke off adds the transport error, an error status adds the
        // address, the code and at most 2000 bytes of the reply, and a web page with a good status
        // leaves it at the general warning. The profile can be used without a check here, since
        // the login would have failed on an empty host.
        if (!sent)
            ReportWarning(std::string(LoadStringText(IDS_SPACETRACK_SEND_FAILED)) + requestError);
        else if (status < 200 || status > 299)
            ReportWarning(FormatStringId(IDS_GP_RETRIEVE_FAILED, (SpaceTrackHost(*environment_.profile) + "/" + kGPPath).c_str(),
                                         static_cast<int>(status), reply.substr(0, 2000).c_str()));
    }
}

// Common loop of the decay and re-entry replies. It calls visit only for rows whose number belongs
// to a satellite that is in the catalogue and not deleted. The fields are handed over with their
// quotes, so visit has to remove them.
bool CCelestrak::ForEachListedSatellite(
    const std::string& reply, const char* kind, const std::string& source,
    const std::function<void(const std::vector<std::string>& fields, Satellite* satellite)>& visit)
{
    // False means that the text is not such a table at all. A table with a header and no rows
    // gives true, and so does one whose loop was cut short by cancelling.
    if (reply.find("OBJECT_NUMBER") == std::string::npos)
        return false;
    const auto rows = SplitReply(reply);
    const std::vector<std::string> header = HeaderOf(rows);
    for (size_t r = header.empty() ? 0 : 1; r < rows.size(); ++r) {
        if (IsCancelled())
            break;
        const auto& fields = rows[r];
        // The row is unquoted only when a NUL was found, which spares that work for ordinary rows.
        // RefuseRowWithNul gets the header with it, which is empty when the reply had none.
        if (AnyFieldHoldsNul(fields) && RefuseRowWithNul(kind, header, UnquotedFields(fields), 0, source))
            continue;
        const uint32_t number = ReadObjectNumber(Field(fields, 0));
        if (number == 0 || !environment_.catalog)
            continue;
        // The shared pointer keeps the satellite alive while visit works on the raw pointer.
        const CSharedPtr<Satellite> satellite = environment_.catalog->LookupShared(number);
        if (satellite && !satellite->IsDeleted())
            visit(fields, satellite.Get());
    }
    return true;
}

bool CCelestrak::QuerySpaceTrackSatcat(HttpSession* session, HttpConnection* connection)
{
    if (!session || !connection)
        return false;
    std::string reply;
    if (!SpaceTrackGet(connection, kSatcatPath, reply))
        return false;
    return ApplySpaceTrackSatcat(reply, SpaceTrackSource(kSatcatPath));
}

// Has its own loop because, unlike ForEachListedSatellite, it also handles rows of satellites that
// the catalogue lacks: they reach ApplySatcatRecord with a null satellite.
bool CCelestrak::ApplySpaceTrackSatcat(const std::string& reply, const std::string& source)
{
    // Tested before the box scores are cleared, so a reply that is not a table leaves the old
    // scores in place.
    if (reply.find("OBJECT_NUMBER") == std::string::npos)
        return false;
    ReferenceCatalogs* references = environment_.references;
    if (references)
        references->ClearBoxScores();
    const auto rows = SplitReply(reply);
    const std::vector<std::string> header = HeaderOf(rows);
    for (size_t r = header.empty() ? 0 : 1; r < rows.size(); ++r) {
        // Cancellation is asked only at every 256th row. With a header the loop starts at 1, so
        // the first check comes at row 256.
        if ((r & 255) == 0 && IsCancelled())
            break;
        const auto& fields = rows[r];
        if (AnyFieldHoldsNul(fields) && RefuseRowWithNul("SATCAT", header, UnquotedFields(fields), 0, source))
            continue;
        const uint32_t number = ReadObjectNumber(Field(fields, 0));
        if (number == 0)
            continue;
        CSharedPtr<Satellite> satellite;
        if (environment_.catalog) {
            satellite = environment_.catalog->LookupShared(number);
            // A deleted satellite is treated like one that is not in the catalogue; the row itself
            // is still applied.
            if (satellite && satellite->IsDeleted())
                satellite = CSharedPtr<Satellite>();
        }
        const std::string type = Field(fields, 1);
        SatcatRecord record;
        // The fields still have their quotes, so the quotes are part of the text compared. An
        // unknown type leaves the record's default.
        if (EqualsIgnoreCase(type, "\"PAYLOAD\""))
            record.objectType = Satellite::kTypePayload;
        else if (EqualsIgnoreCase(type, "\"DEBRIS\""))
            record.objectType = Satellite::kTypeDebris;
        else if (EqualsIgnoreCase(type, "\"ROCKET BODY\""))
            record.objectType = Satellite::kTypeRocketBody;
        record.owner = Unquoted(Field(fields, 2));
        // The quotes are part of the format as well: "1998-11-20" in quotes gives 1998, 11 and 20.
        // An empty date stores nothing and the record's defaults stay.
        ScanElementFields(Field(fields, 3).c_str(), "\"%4d-%2d-%2d\"", &record.launchYear, &record.launchMonth,
                          &record.launchDay);
        record.site = Unquoted(Field(fields, 4));
        ScanElementFields(Field(fields, 5).c_str(), "\"%4d-%2d-%2d\"", &record.decayYear, &record.decayMonth,
                          &record.decayDay);
        const std::string size = Field(fields, 6);
        if (EqualsIgnoreCase(size, "\"SMALL\""))
            record.rcsClass = Satellite::kRcsSmall;
        else if (EqualsIgnoreCase(size, "\"MEDIUM\""))
            record.rcsClass = Satellite::kRcsMedium;
        else if (EqualsIgnoreCase(size, "\"LARGE\""))
            record.rcsClass = Satellite::kRcsLarge;
        // Called for each row with a valid number, with a null pointer when no live satellite was
        // found.
        ApplySatcatRecord(record, satellite.Get());
    }
    return true;
}

bool CCelestrak::QuerySpaceTrackDecays(HttpSession* session, HttpConnection* connection, int days)
{
    if (!session || !connection)
        return false;
    // At least 60 days are asked for: 30 becomes 60, while 90 stays 90. The cast comes before the
    // multiplication so that a large number of days is multiplied in 64 bits.
    const int64_t since = Now() - static_cast<int64_t>(std::max(days, 60)) * kDaySeconds;
    const std::string path = std::string(kDecayPathHead) + FormatUtcDate(since) + kDecayPathTail;
    std::string reply;
    if (!SpaceTrackGet(connection, path, reply))
        return false;
    return ApplySpaceTrackDecays(reply, SpaceTrackSource(path));
}

// Several rows can concern one satellite. Each is weighed against what the satellite holds at that
// moment, so what an earlier row stored counts for the later ones.
bool CCelestrak::ApplySpaceTrackDecays(const std::string& reply, const std::string& source)
{
    return ForEachListedSatellite(reply, "decay", source, [&](const std::vector<std::string>& fields, Satellite* satellite) {
        const SystemTime messageEpoch = ReadDateTime(Unquoted(Field(fields, 1)));
        const SystemTime decayEpoch = ReadDateTime(Unquoted(Field(fields, 2)));
        int precedence = 0;
        ScanElementFields(Unquoted(Field(fields, 3)).c_str(), "%d", &precedence);
        const int current = satellite->GetDecayPrecedence();
        const bool usable = precedence >= 1 && precedence <= 4;
        // The lower precedence number wins, and 0 on the satellite means nothing is stored yet.
        // With 3 stored, a row of 2 replaces it, a row of 3 does so only with a later message
        // epoch, and a row of 4 does not.
        if (usable && (current == 0 || precedence < current ||
                       (precedence == current &&
                        CompareSystemTimes(messageEpoch, satellite->GetDecayMessageEpoch()) > 0))) {
            satellite->SetDecayPrecedence(precedence);
            // A message epoch that could not be read has year 0; the decay epoch then stands in
            // for it.
            satellite->SetDecayMessageEpoch(messageEpoch.year != 0 ? messageEpoch : decayEpoch);
            satellite->SetDecayEpoch(decayEpoch);
        } else if (satellite->HasDecayDate()) {
            const SystemTime decayDate = satellite->GetDecayDate();
            satellite->SetDecayPrecedence(1);
            satellite->SetDecayMessageEpoch(decayDate);
            satellite->SetDecayEpoch(decayDate);
        }
    });
}

bool CCelestrak::QuerySpaceTrackTip(HttpSession* session, HttpConnection* connection)
{
    if (!session || !connection)
        return false;
    // The window is fixed at 60 days, counted in seconds: 60 * 86400 = 5184000.
    const std::string path = std::string(kTipPathHead) + FormatUtcDate(Now() - 60 * kDaySeconds) + kTipPathTail;
    std::string reply;
    if (!SpaceTrackGet(connection, path, reply))
        return false;
    return ApplySpaceTrackTip(reply, SpaceTrackSource(path));
}

// Keeps only the newest message per satellite, so the rows of one object may come in any order. A
// message whose epoch equals the stored one is passed over too.
bool CCelestrak::ApplySpaceTrackTip(const std::string& reply, const std::string& source)
{
    return ForEachListedSatellite(reply, "TIP", source, [&](const std::vector<std::string>& fields, Satellite* satellite) {
        const SystemTime messageEpoch = ReadDateTime(Unquoted(Field(fields, 1)));
        const SystemTime decayEpoch = ReadDateTime(Unquoted(Field(fields, 2)));
        int window = 0;
        ScanElementFields(Unquoted(Field(fields, 3)).c_str(), "%d", &window);
        double latitude = 0;
        double longitude = 0;
        ScanElementFields(Unquoted(Field(fields, 4)).c_str(), "%lf", &latitude);
        ScanElementFields(Unquoted(Field(fields, 5)).c_str(), "%lf", &longitude);
        int nextReport = 0;
        ScanElementFields(Unquoted(Field(fields, 6)).c_str(), "%d", &nextReport);
        // The test stands before the first setter: an older row must not change part of the data.
        // A row without a readable message epoch compares as year 0.
        if (CompareSystemTimes(messageEpoch, satellite->GetReentryMessageEpoch()) <= 0)
            return; // not newer than what the satellite has
        satellite->SetReentryMessageEpoch(messageEpoch);
        satellite->SetReentryEpoch(decayEpoch);
        // The setter takes longitude first, while the reply has latitude first.
        satellite->SetReentryPosition(static_cast<float>(longitude), static_cast<float>(latitude));
        satellite->SetReentryWindow(window);
        satellite->SetReentryNextReport(nextReport);
        // Issued after its own predicted re-entry: the object has decayed.
        if (messageEpoch.year != 0 && decayEpoch.year != 0 && CompareSystemTimes(messageEpoch, decayEpoch) > 0) {
            // With 2 stored, ApplySpaceTrackDecays will still let a row of precedence 1 replace
            // this, but not one of 3 or 4.
            satellite->SetDecayPrecedence(2);
            satellite->SetDecayMessageEpoch(messageEpoch);
            satellite->SetDecayEpoch(decayEpoch);
        }
    });
}

// Logs in on a connection of its own, runs the two queries on it and closes it before any
// reporting. A failure is reported at once on request; otherwise the reports become rarer the
// longer the failures go on.
bool CCelestrak::UpdateDecayData(int days, const std::string& user, const std::string& password, bool reportAtOnce)
{
    bool result = false;
    // Without credentials nothing is sent, and the call is then handled like a failed login,
    // including the report.
    if (!user.empty() && !password.empty()) {
        HttpSessionPtr session;
        HttpConnectionPtr connection;
        std::string error;
        if (LoginSpaceTrack(user, password, error, session, connection)) {
            if (!IsCancelled()) {
                result = QuerySpaceTrackDecays(session.get(), connection.get(), std::max(days, 7));
                if (!IsCancelled())
                    result = QuerySpaceTrackTip(session.get(), connection.get());
            }
            HttpClose(session, connection);
        }
    }
    // A cancelled refresh (the view closing) is no login failure.
    if (!result && IsCancelled())
        return false;
    // Taken only after the network work, so a slow server does not hold up other threads that need
    // the report state. It guards the counter and the time of the last report.
    std::lock_guard lock(throttleMutex_);
    if (result) {
        // One success starts the count afresh, so the next series of failures begins with the
        // shortest interval again.
        decayFailureReports_ = 0;
        return true;
    }
    const std::string text = LoadStringText(IDS_DECAY_LOGIN_FAILED);
    const int64_t now = Now();
    if (reportAtOnce) {
        ReportWarning(text);
        // Counts as the latest report, so a quiet call that fails soon afterwards does not repeat
        // the warning; with the count at 0 it waits for an hour.
        lastDecayFailureReport_ = now;
        decayFailureReports_ = 0;
        return false;
    }
    // Seconds that must have passed since the last report: one hour for counts 0 to 2, a day for 3
    // to 5, a week for 6 to 8, and 30 days from 9 on. With a count of 3, a failure five hours
    // after the last report stays silent.
    const int64_t limit = decayFailureReports_ <= 2   ? 3600
                          : decayFailureReports_ <= 5 ? 86400
                          : decayFailureReports_ <= 8 ? 604800
                                                      : 2592000;
    // The count grows only with a warning that was really given, so silent failures do not
    // lengthen the interval.
    if (now - lastDecayFailureReport_ > limit) {
        ReportWarning(text);
        lastDecayFailureReport_ = now;
        ++decayFailureReports_;
    }
    return false;
}
