#pragma once
// The nine clipboard and drag-and-drop formats: the payload of each, the data
// a source offers and a target reads (ClipboardData), the shared writers, and
// the readers that every drop target and paste command uses. The Qt layer
// carries each payload unchanged as the MIME type ClipboardMimeType names.
//
// Payloads: numbers little-endian, texts UTF-16 without terminator or
// byte-order mark.
//   SATELLITE, OBSERVER, SPICE_BODY: decimal identifiers separated by commas
//     (catalogue numbers, observer ids, body keys).
//   SATELLITE_INSTANCE, SPICE_BODY_INSTANCE, OBSERVER_INSTANCE: records, each
//     an identifier (int32) followed by the instance's stream record.
//   OBSERVER_DATABASE: count (int32), then per city the name length L in
//     UTF-16 code units (int32), the L code units, longitude and latitude
//     (doubles, degrees) and elevation (int32, metres).
//   TRACKABLE_INSTANCE, HORIZON_MASK: registered only; nothing writes them and
//     nothing reads them.
// Identifiers are ObjectId indexes: a body's key is its NAIF id (a negative
// id as its absolute value with bit 21 set). Readers keep values up to
// 0x3FFFFF.
//
// Payloads come from other programs: an absent, truncated or damaged payload
// gives fewer identifiers (possibly none); no reader allocates more than its
// payload could hold. Writers report false and leave nothing.
//
// Values and free functions without shared state; any thread.

#include "model/core/ObjectId.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class ObserverInstanceGroup;

// One city of the city search as the OBSERVER_DATABASE format carries it.
// The three further names are not in the payload and stay empty after a drop.
struct ObserverDatabaseEntry {
    std::string name;
    std::string country;
    std::string region;
    std::string subdivision; // second-level administrative division
    double longitudeDeg = 0.0; // east positive
    double latitudeDeg = 0.0;  // north positive
    int32_t elevationM = 0;
    bool operator==(const ObserverDatabaseEntry&) const = default;
};

// The payloads a data source offers (the clipboard or a drag), by format.
class ClipboardData {
public:
    // Stores the payload under the format, replacing one stored before.
    // False, nothing stored, for a format whose registration failed.
    bool Put(ClipboardFormat format, std::vector<uint8_t> payload);
    bool Has(ClipboardFormat format) const;
    // The payload, or nothing when the format is not offered.
    std::optional<std::span<const uint8_t>> Get(ClipboardFormat format) const;
    void Remove(ClipboardFormat format);
    bool IsEmpty() const;

    // Every format is registered in a new object; the Qt layer clears one
    // whose MIME type it cannot offer.
    void SetRegistered(ClipboardFormat format, bool registered);
    bool IsRegistered(ClipboardFormat format) const;

private:
    static constexpr size_t kFormatCount = kClipboardFormatNames.size();
    std::array<std::optional<std::vector<uint8_t>>, kFormatCount> payloads_;
    std::array<bool, kFormatCount> registered_ = {true, true, true, true, true, true, true, true, true};
};

// "application/x-skyvane-" followed by the format's name.
std::string ClipboardMimeType(ClipboardFormat format);
// The format of such a MIME type (compared case-insensitively).
std::optional<ClipboardFormat> ClipboardFormatFromMimeType(std::string_view mimeType);

// The largest identifier the readers keep (ObjectId index bits).
inline constexpr uint32_t kMaxClipboardId = 0x3FFFFF;

// --- Writers ---------------------------------------------------------------

// The text (UTF-8) as UTF-16 code units under the format; false for an empty
// text or an unregistered format. The callers (the object list bars) supply
// the comma-separated identifiers.
bool PutTextOnDataSource(ClipboardData& data, ClipboardFormat format, std::string_view text);
bool PutSatelliteTextOnDataSource(ClipboardData& data, std::string_view text);
bool PutObserverTextOnDataSource(ClipboardData& data, std::string_view text);
bool PutSpiceBodyTextOnDataSource(ClipboardData& data, std::string_view text);

// The OBSERVER_DATABASE payload of the cities, count first; the names are
// converted to UTF-16.
std::vector<uint8_t> BuildObserverDatabasePayload(std::span<const ObserverDatabaseEntry> entries);
// False, nothing offered, without cities or with the format unregistered.
bool PutObserverDatabaseEntriesOnDataSource(ClipboardData& data, std::span<const ObserverDatabaseEntry> entries);

// A view's observers as OBSERVER_INSTANCE: per instance in identifier order
// its identifier and record. False, nothing offered, for an empty group or an
// unregistered format.
bool PutObserverInstancesOnDataSource(ClipboardData& data, const ObserverInstanceGroup& group);

// --- Payload parsers (what the readers below apply) ------------------------

// The identifiers of a SATELLITE, OBSERVER or SPICE_BODY text: split at
// commas, empty pieces skipped, each piece a whole number in decimal digits
// (blanks around it allowed; no sign, point, exponent or other character:
// ParseUnsignedDigits); values from minimum to 0x3FFFFF are kept in order,
// other numbers passed over. The pieces that are no such number are left
// out with one warning for the text that names how many and the first:
// read by its leading digits, "2.5544E+04" would add satellite 2. An odd
// last byte is ignored.
std::vector<uint32_t> ParseIdentifierText(std::span<const uint8_t> payload, uint32_t minimum);

// The cities of an OBSERVER_DATABASE payload, in order, until one is
// incomplete; a count that cannot be read or is not positive gives none, and
// a name length below 0 or beyond the bytes left ends the reading. Only what
// was read is returned, so a count larger than the payload holds costs
// nothing. A whole city whose longitude or latitude is not finite or lies
// outside what an observer may take (IsUsableObserverPosition) is left out
// with a warning naming it; the cities after it are still read.
std::vector<ObserverDatabaseEntry> ParseObserverDatabasePayload(std::span<const uint8_t> payload);

// --- Readers ---------------------------------------------------------------

// The catalogue numbers of the data: from SATELLITE when it is offered
// (values 1 to 0x3FFFFF), else from SATELLITE_INSTANCE (records until one is
// incomplete; numbers 1 to 0x3FFFFF). Only the numbers: the receiving view
// adds the satellites with its own style.
std::vector<uint32_t> GetSatellitesFromData(const ClipboardData& data);
// The body keys of the data: from SPICE_BODY (values 1 to 0x3FFFFF), else
// from SPICE_BODY_INSTANCE records.
std::vector<uint32_t> GetSPICEBodiesFromData(const ClipboardData& data);
// The observer ids of the data: from OBSERVER when it is offered (values 0 to
// 0x3FFFFF), else from OBSERVER_INSTANCE (records until one is incomplete;
// ids 1 to 0x3FFFFF). Only the ids: the receiving view adds the observers
// with its own style.
std::vector<uint32_t> GetObserversFromData(const ClipboardData& data);
// The cities of OBSERVER_DATABASE (no other format is read).
std::vector<ObserverDatabaseEntry> GetObserverDatabaseEntriesFromData(const ClipboardData& data);
