/*
 * Fetches orbital element sets and satellite catalogue data from web servers or local files and
 * applies them to the catalogue in the environment. UpdateGPData takes a copy of the settings and
 * picks one source from it. CelesTrak replies pass through UpdateFromServer to ImportCsvText,
 * while URL lists and files go to the general GP readers with a sink that writes to the catalogue.
 * The loops poll a shared cancel state between items. Imported data is announced with
 * PostGPDataChanged, which a cancelled run skips.
 */
#include "model/acquisition/Celestrak.h"

#include "model/core/Formatting.h"
#include "model/acquisition/GPDataReaders.h"
#include "model/core/Notifications.h"
#include "model/core/Numbers.h"
#include "model/elements/OrbitMeanElementsMessage.h"
#include "model/core/Paths.h"
#include "model/core/ProfileStore.h"
#include "model/objects/ReferenceCatalogs.h"
#include "model/core/Report.h"
#include "model/objects/SatelliteCatalog.h"
#include "model/objects/SatelliteGroup.h"
#include "model/acquisition/StoredPassword.h"
#include "model/core/StringTable.h"
#include "model/core/Xml.h"

#include <algorithm>
#include <cctype>
#include <ctime>

namespace {


constexpr const char* kTleSection = "TLE_UPDATE";
constexpr const char* kFormHeader = "Content-Type: application/x-www-form-urlencoded";
constexpr const char* kSatcatDirectoryPath = "satcat/jsonDir.php";
constexpr const char* kSatcatCatalogPath = "pub/satcat.csv";
// Longest reply text quoted in a log line.
constexpr size_t kMaxQuotedReply = 2000;

std::string Upper(std::string text)
{
    // The character goes to toupper as unsigned char because a negative char value would be
    // undefined behaviour there.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b)
{
    // The sizes are compared first because std::equal is given no end for b and would read past a
    // shorter one.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string Quoted(const std::string& reply)
{
    // A reply of exactly 2000 bytes is quoted whole; one of 2001 is cut to its first 2000 and
    // marked with "...".
    if (reply.size() <= kMaxQuotedReply)
        return reply;
    return reply.substr(0, kMaxQuotedReply) + "...";
}

// Pieces of a reply split at carriage returns, trimmed, empty ones skipped.
std::vector<std::string> SplitAtCarriageReturns(const std::string& text)
{
    // Only carriage returns split, so text with nothing but line feeds comes back as one piece.
    // For "A\rB" the first piece ends at 1, the second runs from 2 to 3, and start becomes 4, past
    // the size, which ends the loop.
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\r', start);
        if (end == std::string::npos)
            end = text.size();
        std::string piece(TrimBlanks(std::string_view(text).substr(start, end - start)));
        if (!piece.empty())
            pieces.push_back(std::move(piece));
        start = end + 1;
    }
    return pieces;
}

} // namespace

std::string CCelestrak::SourceName(const std::string& source)
{
    return source.empty() ? std::string("the reply") : "'" + source + "'";
}

// True means that the row holds a NUL, has been reported and must be skipped by the caller. A
// numberColumn of -1, for a header without that column, is allowed.
bool CCelestrak::RefuseRowWithNul(const char* kind, const std::vector<std::string>& header,
                                  const std::vector<std::string>& fields, int numberColumn, const std::string& source)
{
    const std::string field = CsvFieldWithNul(header, fields);
    if (field.empty())
        return false;
    // The NUL may sit in the number itself. It is made visible first because the message takes a C
    // string, which would end there.
    std::string object = numberColumn >= 0 && static_cast<size_t>(numberColumn) < fields.size()
                             ? VisibleNulText(TrimBlanks(fields[static_cast<size_t>(numberColumn)]))
                             : std::string();
    if (object.empty())
        object = "an object without a number";
    if (!source.empty())
        object += " in '" + source + "'";
    ReportWarning(FormatStringId(IDS_ROW_HOLDS_NUL, kind, object.c_str(), field.c_str()));
    return true;
}

// ---- Settings --------------------------------------------------------------------

GPUpdateSettings ReadGPUpdateSettings(const ProfileStore& profile)
{
    GPUpdateSettings settings;
    settings.source = profile.GetInt(kTleSection, "TLE_SOURCE", GPUpdateSettings::kCelestrak);
    settings.spaceTrackUser = profile.GetString(kTleSection, "SPACETRACK_USERNAME", "");
    settings.spaceTrackPassword = ReadStoredPassword(profile, kTleSection, "SPACETRACK_PASSWORD");
    settings.httpFile = profile.GetString(kTleSection, "HTTP_FILE", "");
    settings.localFile = profile.GetString(kTleSection, "LOCAL_FILE", "");
    settings.updateSatcat = profile.GetInt(kTleSection, "UPDATE_SATCAT", 0) != 0;
    // The source only decides the default: membership updates are on for CelesTrak, URL lists and
    // files, and off for Space-Track. A stored UPDATE_GROUP_MEMBERSHIP overrides it either way.
    const bool membershipByDefault = settings.source == GPUpdateSettings::kCelestrak ||
                                     settings.source == GPUpdateSettings::kHttpFile ||
                                     settings.source == GPUpdateSettings::kLocalFile;
    settings.updateGroupMembership = profile.GetInt(kTleSection, "UPDATE_GROUP_MEMBERSHIP", membershipByDefault ? 1 : 0) != 0;
    settings.updateDecays = profile.GetInt(kTleSection, "UPDATE_DECAYS", 0) != 0;
    settings.decayLimitDays = profile.GetInt(kTleSection, "DECAY_LIMIT_DAYS", 100);
    return settings;
}

std::string CelestrakHost(const ProfileStore& profile)
{
    return profile.GetString("SERVICES", "CELESTRAK_HOST", "celestrak.org");
}

std::string SpaceTrackHost(const ProfileStore& profile)
{
    return profile.GetString("SERVICES", "SPACETRACK_HOST", "www.space-track.org");
}

// Every part is zero-padded and runs from year to second, so for four-digit years comparing two of
// these texts also compares the times. UpdateFromCelestrak relies on that, so the layout must not
// change. 1715364000 gives "2024-05-10 18:00:00 UTC", and a time gmtime_r cannot convert gives all
// zeros, which sorts first.
std::string FormatUtcTimestamp(int64_t secondsSince1970)
{
    const time_t t = static_cast<time_t>(secondsSince1970);
    tm parts{};
    if (!gmtime_r(&t, &parts))
        return "0000-00-00 00:00:00 UTC";
    char text[64];
    strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &parts);
    return text;
}

std::string FormatUtcDate(int64_t secondsSince1970)
{
    const time_t t = static_cast<time_t>(secondsSince1970);
    tm parts{};
    if (!gmtime_r(&t, &parts))
        return "0000-00-00";
    char text[32];
    strftime(text, sizeof text, "%Y-%m-%d", &parts);
    return text;
}

// Replaces the first "%s" with the value and turns "%%" into "%"; a later "%s" or another "%" is
// copied as it stands. "G=%s&P=5%%" with "gps" gives "G=gps&P=5%". The value is not scanned again,
// so percent escapes inside it survive.
std::string SubstituteQuery(const std::string& query, const std::string& value)
{
    std::string out;
    out.reserve(query.size() + value.size());
    bool substituted = false;
    for (size_t i = 0; i < query.size(); ++i) {
        if (query[i] == '%' && i + 1 < query.size()) {
            if (query[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (query[i + 1] == 's' && !substituted) {
                out += value;
                substituted = true;
                ++i;
                continue;
            }
        }
        out += query[i];
    }
    return out;
}

// ---- The updater ------------------------------------------------------------------

CCelestrak::CCelestrak(const GPUpdateEnvironment& environment) : environment_(environment)
{
    clock_ = [] { return static_cast<int64_t>(time(nullptr)); };
    // Set an hour back, so that an hour already counts as passed since the last report.
    lastDecayFailureReport_ = clock_() - 3600;
}

CCelestrak::~CCelestrak() = default;

void CCelestrak::SetSettingsProvider(std::function<GPUpdateSettings()> provider)
{
    settingsProvider_ = std::move(provider);
}

void CCelestrak::SetHttpOptionsProvider(std::function<HttpOptions()> provider)
{
    httpOptionsProvider_ = std::move(provider);
}

// The time of the last report was taken from the old clock and means nothing on the new one, so it
// is set again to an hour before the new clock's time.
void CCelestrak::SetClock(std::function<int64_t()> secondsSince1970)
{
    clock_ = std::move(secondsSince1970);
    std::lock_guard lock(throttleMutex_);
    lastDecayFailureReport_ = Now() - 3600;
}

void CCelestrak::SetProgress(ProgressCallback progress)
{
    progress_ = std::move(progress);
}

// Progress only ever sets progressRefused_, so without this a refusal in one run would carry into
// the next. UpdateGPData does not reset anything itself: after a cancelled run this must be called
// first.
void CCelestrak::ResetCancel()
{
    cancel_.Reset();
    progressRefused_ = false;
}

int64_t CCelestrak::Now() const
{
    // An empty function passed to SetClock falls back to the system clock.
    return clock_ ? clock_() : static_cast<int64_t>(time(nullptr));
}

// A provider takes precedence over the profile, and with neither the defaults apply.
HttpOptions CCelestrak::CurrentHttpOptions() const
{
    HttpOptions options = httpOptionsProvider_ ? httpOptionsProvider_()
                          : environment_.profile ? ReadHttpOptions(*environment_.profile)
                                                 : HttpOptions{};
    // Set last, so it replaces any cancel pointer the provider filled in. It points into this
    // object, so the options must not outlive the updater.
    options.cancel = &cancel_;
    return options;
}

// A refusal by the callback is remembered beyond this call. False tells the caller to stop,
// whether or not this call was the one that was refused.
bool CCelestrak::Progress(int64_t done, int64_t total, std::string_view stage)
{
    if (!ReportProgress(progress_, done, total, stage))
        progressRefused_ = true;
    return !IsCancelled();
}

void CCelestrak::NoteReply(const std::string& where, const HttpReplyNotes& notes) const
{
    if (notes.notUtf8)
        ReportWarning(FormatStringId(IDS_REPLY_NOT_UTF8, where.c_str()));
}

void CCelestrak::UpdateGPData()
{
    if (IsCancelled() || !environment_.catalog)
        return;
    // Taken once per run, so a setting changed while an update is under way applies from the next
    // one.
    settings_ = settingsProvider_ ? settingsProvider_()
                : environment_.profile ? ReadGPUpdateSettings(*environment_.profile)
                                       : GPUpdateSettings{};
    switch (settings_.source) {
    case GPUpdateSettings::kCelestrak:
        UpdateFromCelestrak();
        break;
    case GPUpdateSettings::kSpaceTrackAlternate:
    case GPUpdateSettings::kSpaceTrack:
        UpdateFromSpaceTrack();
        break;
    case GPUpdateSettings::kHttpFile:
        UpdateFromUrlList();
        break;
    case GPUpdateSettings::kLocalFile:
        UpdateFromFiles();
        break;
    // The source is a stored integer and may hold any value; an unknown one updates nothing.
    default:
        break;
    }
}

// True only means that a reply arrived. An error page also returns true, so callers must check the
// status before they use the text.
bool CCelestrak::HttpGet(const std::string& host, const std::string& path, uint16_t port, bool secure,
                         std::string& reply, std::string& error, uint32_t& status)
{
    std::string encoded;
    encoded.reserve(path.size());
    // A plus sign in a query is commonly read as a blank, so "a+b" is sent as "a%2bb". Nothing
    // else is encoded here: the caller must have escaped the other characters.
    for (const char ch : path) {
        if (ch == '+')
            encoded += StrFormat("%%%02x", '+');
        else
            encoded += ch;
    }
    HttpSessionPtr session;
    HttpConnectionPtr connection;
    std::string suffix;
    if (!HttpOpen(host, session, connection, suffix, port, secure, CurrentHttpOptions())) {
        error = LoadStringText(IDS_CELESTRAK_OPEN_FAILED) + suffix;
        HttpClose(session, connection);
        return false;
    }
    HttpReplyNotes notes;
    const bool sent = HttpRequest(connection.get(), encoded, reply, "", "", "GET", suffix, status, secure, true, &notes);
    // Closed before the result is looked at, so the success and failure paths both release the
    // connection.
    HttpClose(session, connection);
    if (!sent) {
        error = LoadStringText(IDS_CELESTRAK_SEND_FAILED) + suffix;
        return false;
    }
    NoteReply(host + encoded, notes);
    return true;
}

// ---- CelesTrak groups ----------------------------------------------------------

void CCelestrak::UpdateFromCelestrak()
{
    if (IsCancelled() || !environment_.profile)
        return;
    ProfileStore& profile = *environment_.profile;
    const int64_t now = Now();
    const std::string nowText = FormatUtcTimestamp(now);
    // The all-zero default sorts before any real time, so the first update on a new profile is
    // allowed.
    const std::string allowed = profile.GetString(kSection, kNextAllowedKey, "0000-00-00 00:00:00 UTC");
    // A text comparison, valid because of the fixed layout of FormatUtcTimestamp. With 19:00:00
    // stored, a run at 18:30:00 the same day is refused and one at 19:00:00 goes ahead.
    if (nowText < allowed) {
        ReportWarning(FormatStringId(IDS_CELESTRAK_UPDATE_NOT_PERMITTED, allowed.c_str()));
        return;
    }
    // Advanced before any download: a failed download still waits an hour.
    profile.WriteString(kSection, kNextAllowedKey, FormatUtcTimestamp(now + 3600));

    pugi::xml_document document;
    int serversDone = 0;
    int serversUnreachable = 0;
    int servers = 0;
    bool stopped = false;
    int updated = 0;
    int read = 0;
    // If the file cannot be loaded, servers stays 0 and the run ends in the failure warning below.
    if (LoadXmlFile(ShippedFilePath("Data", kGPUpdateFile), document)) {
        const pugi::xml_node root = DocumentElement(document);
        int64_t total = 0;
        // Counts the groups beforehand to give progress a total. The conditions must match those
        // by which UpdateFromServer skips servers and groups, or the progress would not end at the
        // total.
        for (pugi::xml_node server = root.first_child(); server; server = server.next_sibling()) {
            if (server.type() != pugi::node_element || !server.attribute("Location") || !server.attribute("Query"))
                continue;
            for (pugi::xml_node group = server.first_child(); group; group = group.next_sibling())
                if (group.type() == pugi::node_element && group.attribute("Name"))
                    ++total;
        }
        int64_t done = 0;
        for (pugi::xml_node server = root.first_child(); server; server = server.next_sibling()) {
            if (server.type() != pugi::node_element)
                continue;
            ++servers;
            if (IsCancelled()) {
                ++serversDone; // skipped
                continue;
            }
            const ServerResult result = UpdateFromServer(server, updated, read, done, total);
            // A server that answered with a bad status ends the run, and the servers after it are
            // not asked.
            if (result == ServerResult::Stopped) {
                stopped = true;
                break;
            }
            ++serversDone;
            if (result == ServerResult::Unreachable)
                ++serversUnreachable;
        }
    }
    if (IsCancelled())
        return;
    // Every server failed: a failure, not "Updated 0 of 0".
    const bool allFailed = servers > 0 && serversUnreachable == servers;
    // A later stop does not hide earlier work: if the first of two servers finishes and the second
    // stops, serversDone is 1. The counts are then reported and the change announced, although the
    // failure warning also appears and the SATCAT step is skipped.
    const bool anyDone = serversDone > 0 && !allFailed;
    if (anyDone)
        ReportInformation(FormatStringId(IDS_GP_UPDATED_COUNTS, updated, read));
    if (servers > 0 && !stopped && !allFailed) {
        if (settings_.updateSatcat && !IsCancelled()) {
            UpdateSatcatFromCelestrak();
            if (environment_.references && !IsCancelled())
                environment_.references->SaveGlobalBoxScore();
        }
    } else {
        ReportWarning(LoadStringText(IDS_GP_UPDATE_FAILED));
    }
    if (anyDone && !IsCancelled())
        PostGPDataChanged();
}

// Unreachable means that contact failed before any group was fetched, and Stopped that a reply had
// a bad status. Done covers the rest, including a skipped server, a cancelled run and a contact
// lost partway.
CCelestrak::ServerResult CCelestrak::UpdateFromServer(const pugi::xml_node& server, int& updated, int& read,
                                                      int64_t& progressDone, int64_t progressTotal)
{
    std::string location;
    std::string query;
    if (!GetAttributeText(server, "Location", location) || !GetAttributeText(server, "Query", query))
        return ServerResult::Done; // skipped silently
    // The host to contact is the name of the XML element itself.
    const std::string host = server.name();
    bool anyFetched = false;
    for (pugi::xml_node group = server.first_child(); group; group = group.next_sibling()) {
        if (group.type() != pugi::node_element)
            continue;
        std::string name;
        if (!GetAttributeText(group, "Name", name))
            continue;
        if (!Progress(progressDone, progressTotal, name))
            return ServerResult::Done;
        ++progressDone;
        std::string description;
        GetAttributeText(group, "Description", description);
        // The name is encoded before it is put in, since SubstituteQuery copies the value
        // unchanged. A blank or "&" in a group name thus cannot break up the query.
        const std::string path = location + "?" + SubstituteQuery(query, HttpFormEncode(name));
        std::string reply;
        std::string error;
        uint32_t status = 0;
        if (!HttpGet(host, path, 0, true, reply, error, status)) {
            if (IsCancelled())
                return ServerResult::Done;
            ReportError(FormatStringId(IDS_GP_SERVER_CONTACT_FAILED, host.c_str(), path.c_str()) + " " + error);
            // Once one group has arrived, a failure no longer counts the server as unreachable, so
            // the caller does not treat the run as a complete failure.
            return anyFetched ? ServerResult::Done : ServerResult::Unreachable;
        }
        // One refused group stops everything: a 404 here ends the whole update instead of moving
        // on to the next group.
        if (status < 200 || status > 202) {
            ReportError(FormatStringId(IDS_GP_RETRIEVE_FAILED, (host + path).c_str(), static_cast<int>(status),
                                       Quoted(reply).c_str()));
            return ServerResult::Stopped;
        }
        anyFetched = true;
        ReportInformation(FormatStringId(IDS_GP_UPDATING_FOR, name.c_str()));
        ImportCsvText(reply, description, updated, read, false, host + path);
    }
    return ServerResult::Done;
}

// Reads a CSV reply whose first row names the columns. The counts updated and read are running
// totals over all groups and are added to, never reset. An empty groupName imports without a
// group.
void CCelestrak::ImportCsvText(const std::string& reply, const std::string& groupName, int& updated, int& read,
                               bool forced, const std::string& source)
{
    SatelliteCatalog* catalog = environment_.catalog;
    if (!catalog)
        return;
    CSharedPtr<SatelliteGroup> group;
    if (!groupName.empty() && environment_.groups)
        group = environment_.groups->GetOrCreate(groupName);
    const std::vector<std::string> pieces = SplitAtCarriageReturns(reply);
    if (pieces.empty())
        return;
    std::vector<std::string> keywords;
    SplitCsvLine(pieces.front(), keywords);
    // Every row is read through the header: none can be read.
    if (const std::string field = CsvFieldWithNul({}, keywords); !field.empty()) {
        ReportWarning(FormatStringId(IDS_GP_NUL_IN_HEADER, SourceName(source).c_str(), field.c_str()));
        return;
    }
    std::vector<std::string> values;
    std::set<uint32_t> seen;
    bool refused = false;
    for (size_t i = 1; i < pieces.size(); ++i) {
        // Polls for a cancel once every 256 rows, at 256, 512 and so on.
        if ((i & 255) == 0 && IsCancelled())
            return; // an interrupted reply never prunes a group
        SplitCsvLine(pieces[i], values);
        if (pieces[i].find('\0') != std::string::npos) {
            RefuseElementSetRowWithNul(keywords, values, source, 0);
            refused = true;
            continue;
        }
        const OrbitMeanElementsMessageNameId record(keywords, values);
        // The number is cast to unsigned below, where -1 would become 4294967295, so a record with
        // -1 must not get in.
        if (record.IsValid() && record.noradCatId != -1) {
            ++read;
            // Every usable record counts as read, but as updated only if its element set was
            // applied.
            if (ApplyReceivedElementSet(*catalog, environment_.groups, record, true, forced, group.Get()))
                ++updated;
            const auto number = static_cast<uint32_t>(record.noradCatId);
            // Noted whether or not the element set was applied: being listed in the reply is what
            // makes a satellite a member.
            if (settings_.updateGroupMembership)
                seen.insert(number);
        } else if (!ReportUnreadCatalogNumber(record) && !record.objectName.empty()) {
            ReportWarning(FormatStringId(IDS_GP_INVALID_OMM, BoundedObjectName(record.objectName).c_str()));
        }
    }
    // A refused row may be a member the group keeps: the list is not whole.
    if (!refused)
        SyncGroupMembership(group.Get(), seen);
}

// Only removes: with members 5 and 25544 and only 25544 seen, 5 goes. An empty set changes
// nothing, so a reply without a usable row cannot empty the group.
void CCelestrak::SyncGroupMembership(SatelliteGroup* group, const std::set<uint32_t>& seen)
{
    if (!settings_.updateGroupMembership || !group || seen.empty())
        return;
    for (const uint32_t number : group->GetNumbers())
        if (!seen.count(number))
            group->RemoveSatellite(number);
}

// ---- URL list and files ------------------------------------------------------------

void CCelestrak::UpdateFromUrlList()
{
    if (IsCancelled())
        return;
    const std::string list = settings_.httpFile;
    if (list.empty())
        return;
    // "|" separates URLs; so does ", " (a blank never stands in a URL).
    std::vector<std::string> urls;
    size_t start = 0;
    while (start <= list.size()) {
        size_t bar = list.find('|', start);
        size_t comma = list.find(", ", start);
        // npos is the largest size_t, so the minimum is the nearer separator and is npos only when
        // neither is found.
        size_t end = std::min(bar, comma);
        if (end == std::string::npos)
            end = list.size();
        std::string url(TrimBlanks(std::string_view(list).substr(start, end - start)));
        // An empty piece ends the list, so a separator at the very end is harmless, but entries
        // after two bars in a row are not read.
        if (url.empty())
            break;
        urls.push_back(std::move(url));
        // Steps over one character for either separator; the blank of ", " is left to the
        // trimming. In "a, b" the comma is at 1, the next piece is " b", and it becomes "b".
        start = end + 1;
    }
    bool anyImported = false;
    int64_t done = 0;
    for (const std::string& written : urls) {
        if (!Progress(done++, static_cast<int64_t>(urls.size()), written))
            return;
        // The uppercase copy is only for recognising the scheme in any case. Host and path are cut
        // from the text as written, because paths may be case-sensitive. Without a scheme the
        // connection is not secure.
        const std::string upper = Upper(written);
        std::string rest = written;
        bool secure = false;
        if (upper.rfind("HTTP://", 0) == 0) {
            rest = written.substr(7);
        } else if (upper.rfind("HTTPS://", 0) == 0) {
            rest = written.substr(8);
            secure = true;
        }
        std::string host;
        std::string path;
        const size_t slash = rest.find('/');
        if (slash != std::string::npos) {
            host = rest.substr(0, slash);
            path = rest.substr(slash);
        }
        uint16_t port = 0;
        // The port is taken off the host only if it is a number from 1 to 65535: "host:8080"
        // becomes "host" and 8080. Otherwise the host stays as written and the port stays 0.
        const size_t colon = host.rfind(':');
        if (colon != std::string::npos) {
            int number = 0;
            if (ParseInt(host.substr(colon + 1), number) && number >= 1 && number <= 65535) {
                port = static_cast<uint16_t>(number);
                host.resize(colon);
            }
        }
        std::string reply;
        std::string error;
        uint32_t status = 0;
        if (!HttpGet(host, path, port, secure, reply, error, status)) {
            if (IsCancelled())
                return;
            // Unlike a CelesTrak server, a URL that fails does not end the run; the next one is
            // still tried.
            ReportWarning(FormatStringId(IDS_GP_SERVER_CONTACT_FAILED, host.c_str(), path.c_str()) + " " + error);
            continue;
        }
        // An error page is not element-set data.
        if (status < 200 || status > 299) {
            ReportError(FormatStringId(IDS_GP_RETRIEVE_FAILED, (host + path).c_str(), static_cast<int>(status),
                                       Quoted(reply).c_str()));
            continue;
        }
        ReportInformation(FormatStringId(IDS_GP_UPDATING_FOR, rest.c_str()));
        // A cancelled import can also come back without success, so the message that nothing was
        // found is held back in that case.
        if (GPReadFromFile::ImportText(reply, CatalogRecordSink(*environment_.catalog, environment_.groups), &cancel_,
                                       nullptr, rest))
            anyImported = true;
        else if (!IsCancelled())
            ReportInformation(LoadStringText(IDS_GP_NONE_FOUND));
    }
    // Announced so that the application saves the catalogue.
    if (anyImported && !IsCancelled())
        PostGPDataChanged();
}

void CCelestrak::UpdateFromFiles()
{
    if (IsCancelled())
        return;
    if (!settings_.localFile.empty())
        ImportFiles(settings_.localFile);
}

// Commas separate the paths, so a path that contains one must go through the overload taking a
// vector. An empty piece ends the list.
bool CCelestrak::ImportFiles(const std::string& fileList)
{
    std::vector<std::string> paths;
    size_t start = 0;
    while (start <= fileList.size()) {
        size_t end = fileList.find(',', start);
        if (end == std::string::npos)
            end = fileList.size();
        std::string path(TrimBlanks(std::string_view(fileList).substr(start, end - start)));
        if (path.empty())
            break;
        paths.push_back(std::move(path));
        start = end + 1;
    }
    return ImportFiles(paths);
}

bool CCelestrak::ImportFiles(const std::vector<std::string>& paths)
{
    if (!environment_.catalog)
        return false;
    // Blank entries are dropped beforehand, so that the progress total counts only files that will
    // be tried.
    std::vector<std::string> files;
    for (const std::string& path : paths)
        if (!TrimBlanks(path).empty())
            files.push_back(path);
    const GPRecordSink sink = CatalogRecordSink(*environment_.catalog, environment_.groups);
    bool anyImported = false;
    int64_t done = 0;
    for (const std::string& path : files) {
        if (!Progress(done++, static_cast<int64_t>(files.size()), path))
            break;
        if (GPReadFromFile::ImportFile(path, sink, &cancel_))
            anyImported = true;
    }
    if (anyImported && !IsCancelled())
        PostGPDataChanged();
    return false;
}

// ---- CelesTrak SATCAT ---------------------------------------------------------------

void CCelestrak::UpdateSatcatFromCelestrak()
{
    if (IsCancelled() || !environment_.profile)
        return;
    ProfileStore& profile = *environment_.profile;
    const std::string host = CelestrakHost(profile);
    HttpSessionPtr session;
    HttpConnectionPtr connection;
    std::string suffix;
    // HTTPS with full certificate checks: the catalogue decides what every
    // view shows, so nobody on the path may replace it.
    if (!HttpOpen(host, session, connection, suffix, 0, true, CurrentHttpOptions())) {
        ReportError(std::string(LoadStringText(IDS_CELESTRAK_OPEN_FAILED)) + suffix);
        HttpClose(session, connection);
        return;
    }
    // The short directory reply serves as the mark of the current catalogue. It is compared with
    // the mark stored in the profile, and the much larger catalogue is requested on the same
    // connection only if they differ.
    std::string directory;
    uint32_t status = 0;
    HttpReplyNotes notes;
    if (!HttpRequest(connection.get(), kSatcatDirectoryPath, directory, kFormHeader, "", "GET", suffix, status, true,
                     false, &notes)) {
        if (!IsCancelled())
            ReportError(std::string(LoadStringText(IDS_CELESTRAK_SEND_FAILED)) + suffix);
    } else if (status < 200 || status > 202) {
        ReportError(FormatStringId(IDS_SATCAT_RETRIEVE_FAILED, (host + kSatcatDirectoryPath).c_str(),
                                   static_cast<int>(status), Quoted(directory).c_str()));
    } else if (notes.hadNul) {
        // Kept as the mark of the last catalogue, it would be a setting
        // with a NUL in it.
        ReportError(FormatStringId(IDS_REPLY_HAD_NUL, (host + "/" + kSatcatDirectoryPath).c_str()));
    } else if (EqualsIgnoreCase(directory, profile.GetString(kSection, kSatcatLastModifiedKey, ""))) {
        NoteReply(host + "/" + kSatcatDirectoryPath, notes);
        ReportWarning(LoadStringText(IDS_SATCAT_UNCHANGED));
    } else if (!IsCancelled()) {
        NoteReply(host + "/" + kSatcatDirectoryPath, notes);
        std::string catalogText;
        // Cleared so that an error in the second request does not carry text left by the first.
        suffix.clear();
        if (!HttpRequest(connection.get(), kSatcatCatalogPath, catalogText, kFormHeader, "", "GET", suffix, status,
                         true, false, &notes)) {
            if (!IsCancelled())
                ReportError(std::string(LoadStringText(IDS_CELESTRAK_SEND_FAILED)) + suffix);
        } else if (status < 200 || status > 202) {
            ReportError(FormatStringId(IDS_SATCAT_RETRIEVE_FAILED, (host + kSatcatCatalogPath).c_str(),
                                       static_cast<int>(status), Quoted(catalogText).c_str()));
        } else {
            NoteReply(host + "/" + kSatcatCatalogPath, notes);
            // Stored only once the catalogue has arrived with a good status. After a failed
            // download the old mark remains, and the next update tries again.
            profile.WriteString(kSection, kSatcatLastModifiedKey, directory);
            // The import adds every row to the scores, so without clearing them first the objects
            // of an earlier import would be counted twice.
            if (environment_.references)
                environment_.references->ClearBoxScores();
            ImportCelestrakSatcat(catalogText, host + "/" + kSatcatCatalogPath);
        }
    }
    // Every branch above falls through to here, so the connection is closed once whatever
    // happened.
    HttpClose(session, connection);
}

void CCelestrak::ImportCelestrakSatcat(const std::string& text, const std::string& source)
{
    const std::vector<std::string> pieces = SplitAtCarriageReturns(text);
    if (pieces.empty())
        return;
    std::vector<std::string> header;
    SplitCsvLine(pieces.front(), header);
    // A column unknown for its NUL would be applied to every row as empty.
    if (const std::string field = CsvFieldWithNul({}, header); !field.empty()) {
        ReportWarning(FormatStringId(IDS_HEADER_HOLDS_NUL, SourceName(source).c_str(), field.c_str()));
        return;
    }
    // Columns are found by name, ignoring case, so their order in the file does not matter. A
    // missing column gives -1, which the field helper below turns into an empty text for every
    // row.
    auto column = [&header](const char* name) -> int {
        for (size_t i = 0; i < header.size(); ++i)
            if (EqualsIgnoreCase(TrimBlanks(header[i]), name))
                return static_cast<int>(i);
        return -1;
    };
    const int numberColumn = column("NORAD_CAT_ID");
    const int typeColumn = column("OBJECT_TYPE");
    const int ownerColumn = column("OWNER");
    const int siteColumn = column("LAUNCH_SITE");
    const int launchColumn = column("LAUNCH_DATE");
    const int decayColumn = column("DECAY_DATE");
    const int rcsColumn = column("RCS");
    std::vector<std::string> fields;
    // Captures the row by reference and so reads whichever row was split last. The index is not
    // checked against the row's size: call it only after the length comparison with the header.
    auto field = [&fields](int index) -> std::string {
        return index >= 0 ? std::string(TrimBlanks(fields[index])) : std::string();
    };
    for (size_t i = 1; i < pieces.size(); ++i) {
        if ((i & 255) == 0 && IsCancelled())
            return;
        SplitCsvLine(pieces[i], fields);
        // Rows shorter or longer than the header are skipped without a message. This check is also
        // what keeps the column indexes within the row.
        if (fields.size() != header.size())
            continue;
        if (RefuseRowWithNul("SATCAT", header, fields, numberColumn, source))
            continue;
        // Digits only: read by its leading digits, "2554X" would give the row's
        // data to satellite 2554.
        uint32_t number = 0;
        CSharedPtr<Satellite> satellite;
        // A row whose number is unusable or unknown is not dropped. The satellite pointer stays
        // empty, and the record still counts in the global box score.
        if (ParseUnsignedDigits(field(numberColumn), 1, kMaxNoradCatId, number) && environment_.catalog) {
            satellite = environment_.catalog->LookupShared(number);
            // A deleted satellite is treated as not found, so its data is left alone.
            if (satellite && satellite->IsDeleted())
                satellite = CSharedPtr<Satellite>();
        }
        const std::string type = Upper(field(typeColumn));
        SatcatRecord record;
        // Searched for as parts of the uppercase text, so "PAY" and "Payload" both count as
        // payloads. The first match wins, and a type that matches none keeps the record's initial
        // value.
        if (type.find("PAY") != std::string::npos)
            record.objectType = Satellite::kTypePayload;
        else if (type.find("DEB") != std::string::npos)
            record.objectType = Satellite::kTypeDebris;
        else if (type.find("R/B") != std::string::npos)
            record.objectType = Satellite::kTypeRocketBody;
        record.owner = field(ownerColumn);
        record.site = field(siteColumn);
        // A date such as "2024-05-10" is read as year 2024, month 5 and day 10.
        ScanElementFields(field(launchColumn).c_str(), "%4d-%2d-%2d", &record.launchYear, &record.launchMonth,
                          &record.launchDay);
        ScanElementFields(field(decayColumn).c_str(), "%4d-%2d-%2d", &record.decayYear, &record.decayMonth,
                          &record.decayDay);
        const std::string rcsText = field(rcsColumn);
        // An empty field is classed like a cross-section of 0.0.
        record.rcsClass = Satellite::RadarCrossSectionClassOf(rcsText.empty() ? 0.0 : CStrToD(rcsText.c_str()));
        ApplySatcatRecord(record, satellite.Get());
    }
}

// Every row counts in the global box score, with a decay year above 0 marking the object as
// decayed. Only satellites in the catalogue go on to be changed and to count in the local score.
void CCelestrak::ApplySatcatRecord(const SatcatRecord& record, Satellite* satellite)
{
    ReferenceCatalogs* references = environment_.references;
    if (references)
        references->AddToGlobalBoxScore(record.owner, record.objectType == Satellite::kTypePayload,
                                        record.decayYear > 0);
    if (!satellite)
        return;
    satellite->SetObjectType(record.objectType);
    satellite->SetLaunchDate(record.launchYear, record.launchMonth, record.launchDay);
    satellite->SetDecayDate(record.decayYear, record.decayMonth, record.decayDay);
    satellite->SetOwner(record.owner);
    satellite->SetLaunchSite(record.site);
    satellite->SetRadarCrossSectionClass(record.rcsClass);
    // Must follow the setters, because the local score is taken from the satellite's own values,
    // which they have just replaced.
    if (references)
        references->AddToLocalBoxScore(satellite->GetOwner(), satellite->GetObjectType(), satellite->HasDecayDate(),
                                       satellite->IsUserDefined());
}
