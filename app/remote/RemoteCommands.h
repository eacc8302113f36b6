#pragma once
// The remote command language: a topic, a bar and the topic's arguments.
// TLE and GP read and write element sets in the satellite catalogue and
// freeze or unfreeze satellites, APP and TIME are reserved, any other topic
// names an open view whose own text-command handler answers.
//
// These are the application's ExecuteRemoteCommand, ExecuteTLECommand,
// ExecuteGPCommand, FreezeSatellite and UnfreezeSatellite, written as free
// functions over what they use of the application (RemoteCommandHost), so
// that they stay Qt-free. Texts are UTF-8. User-interface thread (the
// catalogue takes its own lock).

#include <functional>
#include <string>
#include <string_view>

class Satellite;
class SatelliteCatalog;
class SatelliteGroupMap;

struct RemoteCommandHost {
    SatelliteCatalog* catalog = nullptr;
    // The user's satellite groups: a satellite an UPDATE brings into the
    // catalogue joins the root group. Null: no group is touched.
    SatelliteGroupMap* groups = nullptr;
    // The Connections setting "accept incoming commands"; null: accepted.
    std::function<bool()> acceptingCommands;
    // The frame's view command (topic, arguments, reply); null: no view,
    // answered with 61510.
    std::function<bool(const std::string& topic, const std::string& arguments, std::string& reply)> viewCommand;
    // The same with the reply given to done, later when the view searches
    // for a pass first; null: viewCommand answers.
    std::function<void(const std::string& topic, const std::string& arguments,
                       std::function<void(bool ok, const std::string& reply)> done)>
        viewCommandLater;
    // Told after an update changed the catalogue.
    std::function<void()> gpDataChanged;
};

// The whole line as received; fills reply (possibly empty) and tells success.
bool ExecuteRemoteCommand(const RemoteCommandHost& host, std::string_view line, std::string& reply);
// The same for a caller that can take the reply later: a view's command goes
// to viewCommandLater where the host has one, and done gets its reply when
// the view answers; every other line is answered before this returns.
void ExecuteRemoteCommandLater(const RemoteCommandHost& host, std::string_view line,
                               std::function<void(bool ok, const std::string& reply)> done);
// arguments: the line without its topic field (after the first bar, trimmed).
bool ExecuteTLECommand(const RemoteCommandHost& host, std::string_view arguments, std::string& reply);
bool ExecuteGPCommand(const RemoteCommandHost& host, std::string_view arguments, std::string& reply);
// arguments "FREEZE|number" or "UNFREEZE|number" (field 1 read).
bool FreezeSatellite(const RemoteCommandHost& host, std::string_view arguments);
bool UnfreezeSatellite(const RemoteCommandHost& host, std::string_view arguments);

// The GP GET reply ("keys|values") of a satellite with a valid element set:
// the element values as stored (MEAN_MOTION_DOT and MEAN_MOTION_DDOT too,
// so GP UPDATE takes them back unchanged), with every digit needed to read
// them back exactly; a text holding a comma, a double quote, a vertical
// bar, CR or LF becomes a quoted field (CsvField), which SplitCsvLine reads
// back whole. GP UPDATE reads a bar inside quotes as part of its field.
std::string FormatGPReply(Satellite& satellite);
// A catalogue number: the whole text, blanks around it allowed, in decimal
// digits from 1 to kMaxNoradCatId (ParseUnsignedDigits); false otherwise.
// "2.5544E+04" or "25544abc" is no number, never satellite 2 or 25544.
bool ReadCatalogNumber(std::string_view text, uint32_t& number);
