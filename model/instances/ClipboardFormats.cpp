/*
 * Turns identifiers and cities into clipboard payloads and back. A writer checks registration,
 * builds the bytes and hands them to ClipboardData::Put, which keeps one payload per format. The
 * Get...FromData functions run the other way: they take the payload of the preferred format, or
 * else the instance records, and pass it to a parser that keeps what it can read. Writer and
 * parser of the city payload must agree field by field, since nothing in the bytes marks where a
 * field begins.
 */
#include "model/instances/ClipboardFormats.h"

#include "model/core/ClipboardBytes.h"
#include "model/core/Numbers.h"
#include "model/core/Report.h"
#include "model/core/StringTable.h"
#include "model/core/TextEncoding.h"
#include "model/observers/Observer.h"
#include "model/observers/ObserverInstance.h"
#include "model/instances/SPICEBodyInstance.h"
#include "model/instances/SatelliteInstanceGroup.h"

#include <strings.h>

#include <algorithm>

namespace {

constexpr const char* kMimePrefix = "application/x-skyvane-";
// Name length, longitude, latitude and elevation: the least a city takes.
constexpr size_t kMinimumCityBytes = 4 + 8 + 8 + 4;

// The index into payloads_ and registered_, and the position in kClipboardFormatNames. The arrays
// are not bounds-checked, so the value must be one of the listed formats.
size_t Slot(ClipboardFormat format)
{
    return static_cast<size_t>(format);
}

// One comma-free piece as a whole number: digits only, blanks around them
// allowed (ParseUnsignedDigits); nothing otherwise, so "2.5544E+04" is no
// satellite 2. Numbers beyond 32 bits count as none too.
std::optional<uint32_t> ReadWholeNumber(std::u16string_view piece)
{
    std::string narrow;
    narrow.reserve(piece.size());
    for (const char16_t unit : piece) {
        // Refused before the cast, which would cut the unit to one byte: U+0131 would become 0x31,
        // the digit 1.
        if (unit > 0x7F)
            return std::nullopt;
        narrow.push_back(static_cast<char>(unit));
    }
    uint32_t value = 0;
    if (!ParseUnsignedDigits(narrow, 0, UINT32_MAX, value))
        return std::nullopt;
    return value;
}

} // namespace

// --- ClipboardData -----------------------------------------------------------

bool ClipboardData::Put(ClipboardFormat format, std::vector<uint8_t> payload)
{
    if (!IsRegistered(format))
        return false;
    payloads_[Slot(format)] = std::move(payload);
    return true;
}

bool ClipboardData::Has(ClipboardFormat format) const
{
    return payloads_[Slot(format)].has_value();
}

// The span looks into the stored vector and copies nothing. It must not be used after a Put or
// Remove of the same format, or after the ClipboardData is gone.
std::optional<std::span<const uint8_t>> ClipboardData::Get(ClipboardFormat format) const
{
    const auto& payload = payloads_[Slot(format)];
    if (!payload)
        return std::nullopt;
    return std::span<const uint8_t>(*payload);
}

void ClipboardData::Remove(ClipboardFormat format)
{
    payloads_[Slot(format)].reset();
}

bool ClipboardData::IsEmpty() const
{
    // Presence counts, not size: a stored payload of zero bytes still makes the data non-empty.
    return std::none_of(payloads_.begin(), payloads_.end(), [](const auto& payload) { return payload.has_value(); });
}

void ClipboardData::SetRegistered(ClipboardFormat format, bool registered)
{
    // Only later Put calls are affected. A payload already stored stays, and Has and Get still
    // show it.
    registered_[Slot(format)] = registered;
}

bool ClipboardData::IsRegistered(ClipboardFormat format) const
{
    return registered_[Slot(format)];
}

std::string ClipboardMimeType(ClipboardFormat format)
{
    return std::string(kMimePrefix) + ClipboardFormatName(format);
}

std::optional<ClipboardFormat> ClipboardFormatFromMimeType(std::string_view mimeType)
{
    // The loop index becomes the enumerator, so the enumerators must be numbered from 0 in the
    // order of kClipboardFormatNames.
    for (size_t i = 0; i < kClipboardFormatNames.size(); ++i) {
        const auto format = static_cast<ClipboardFormat>(i);
        const std::string name = ClipboardMimeType(format);
        // The equal sizes are needed first: a string_view need not end in a null character, and a
        // comparison over the name's length alone would accept a longer type that merely begins
        // with it.
        if (name.size() == mimeType.size() && strncasecmp(name.c_str(), mimeType.data(), name.size()) == 0)
            return format;
    }
    return std::nullopt;
}

// --- Writers -----------------------------------------------------------------

bool PutTextOnDataSource(ClipboardData& data, ClipboardFormat format, std::string_view text)
{
    if (text.empty() || !data.IsRegistered(format))
        return false;
    std::vector<uint8_t> payload;
    ByteWriter(payload).PutUtf16(Utf8ToUtf16(text));
    return data.Put(format, std::move(payload));
}

bool PutSatelliteTextOnDataSource(ClipboardData& data, std::string_view text)
{
    return PutTextOnDataSource(data, ClipboardFormat::Satellite, text);
}

bool PutObserverTextOnDataSource(ClipboardData& data, std::string_view text)
{
    return PutTextOnDataSource(data, ClipboardFormat::Observer, text);
}

bool PutSpiceBodyTextOnDataSource(ClipboardData& data, std::string_view text)
{
    return PutTextOnDataSource(data, ClipboardFormat::SpiceBody, text);
}

std::vector<uint8_t> BuildObserverDatabasePayload(std::span<const ObserverDatabaseEntry> entries)
{
    std::vector<uint8_t> payload;
    ByteWriter writer(payload);
    // The cast does not check the size; a direct caller must keep the number of entries within
    // INT32_MAX, as PutObserverDatabaseEntriesOnDataSource does.
    writer.PutInt32(static_cast<int32_t>(entries.size()));
    for (const ObserverDatabaseEntry& entry : entries) {
        const std::u16string name = Utf8ToUtf16(entry.name);
        // The length is taken after the conversion because it counts UTF-16 units, not UTF-8
        // bytes: "Zürich" has 7 bytes but 6 units. Its record then takes 4 + 12 + 8 + 8 + 4 = 36
        // bytes.
        writer.PutInt32(static_cast<int32_t>(name.size()));
        writer.PutUtf16(name);
        writer.PutDouble(entry.longitudeDeg);
        writer.PutDouble(entry.latitudeDeg);
        writer.PutInt32(entry.elevationM);
    }
    return payload;
}

bool PutObserverDatabaseEntriesOnDataSource(ClipboardData& data, std::span<const ObserverDatabaseEntry> entries)
{
    // The count field is 32 bits.
    if (entries.empty() || entries.size() > INT32_MAX || !data.IsRegistered(ClipboardFormat::ObserverDatabase))
        return false;
    return data.Put(ClipboardFormat::ObserverDatabase, BuildObserverDatabasePayload(entries));
}

bool PutObserverInstancesOnDataSource(ClipboardData& data, const ObserverInstanceGroup& group)
{
    if (!data.IsRegistered(ClipboardFormat::ObserverInstance))
        return false;
    std::vector<uint8_t> payload;
    if (!group.BuildDragData(payload))
        return false;
    return data.Put(ClipboardFormat::ObserverInstance, std::move(payload));
}

// --- Parsers -----------------------------------------------------------------

std::vector<uint32_t> ParseIdentifierText(std::span<const uint8_t> payload, uint32_t minimum)
{
    std::u16string text;
    // Halving rounds down, so 7 bytes are read as 3 units.
    ByteReader(payload).ReadUtf16(payload.size() / 2, text);
    std::vector<uint32_t> ids;
    const std::u16string_view view(text);
    int refused = 0;
    std::string firstRefused;
    size_t start = 0;
    // For "5,,7" start goes 0, 2, 3 and then 5, past the size of 4, which ends the loop; the piece
    // at 2 is empty and skipped. An empty text gives one empty piece and no identifiers.
    while (start <= view.size()) {
        size_t end = view.find(u',', start);
        if (end == std::u16string_view::npos)
            end = view.size();
        const std::u16string_view piece = view.substr(start, end - start);
        if (!piece.empty()) {
            // A whole number outside the range names no object and is passed
            // over; any other text is said.
            if (const std::optional<uint32_t> value = ReadWholeNumber(piece)) {
                // With a minimum of 1, both 0 and 4194304 (one above the limit) are dropped here
                // without counting as refused.
                if (*value >= minimum && *value <= kMaxClipboardId)
                    ids.push_back(*value);
            } else if (refused++ == 0) {
                // Cut to 40 units, so that a long text without commas does not fill the warning.
                firstRefused = Utf16ToUtf8(piece.substr(0, 40));
            }
        }
        start = end + 1;
    }
    // One line for the whole list: a long pasted text is not a flood.
    if (refused > 0)
        ReportWarning(FormatStringId(IDS_CLIPBOARD_IDS_REFUSED, refused, firstRefused.c_str()));
    return ids;
}

std::vector<ObserverDatabaseEntry> ParseObserverDatabasePayload(std::span<const uint8_t> payload)
{
    std::vector<ObserverDatabaseEntry> entries;
    ByteReader reader(payload);
    int32_t count = 0;
    if (!reader.ReadInt32(count) || count <= 0)
        return entries;
    // A count from outside is bounded by what the payload could hold.
    entries.reserve(std::min<size_t>(static_cast<size_t>(count), reader.Remaining() / kMinimumCityBytes));
    // The count is only an upper limit: a count of 1000 over two whole cities returns those two,
    // and the third pass breaks.
    for (int32_t i = 0; i < count; ++i) {
        int32_t length = 0;
        // The length counts two-byte units but is compared with bytes, so this is a coarse check.
        // A length between half of the bytes left and all of them passes here and is decided by
        // the result of ReadUtf16.
        if (!reader.ReadInt32(length) || length < 0 || static_cast<size_t>(length) > reader.Remaining())
            break;
        std::u16string name;
        ObserverDatabaseEntry entry;
        // The order of the reads is the layout of the payload, and the first failure stops the
        // rest. The break then drops the partly filled entry, because the start of a next city is
        // unknown.
        if (!reader.ReadUtf16(static_cast<size_t>(length), name) || !reader.ReadDouble(entry.longitudeDeg) ||
            !reader.ReadDouble(entry.latitudeDeg) || !reader.ReadInt32(entry.elevationM))
            break;
        entry.name = Utf16ToUtf8(name);
        // The record itself is whole, so the cities after it are still read.
        // The city becomes an observer, so it is held to what the observer
        // store will read back.
        if (!IsUsableObserverPosition(entry.longitudeDeg, entry.latitudeDeg, entry.elevationM)) {
            ReportWarning(FormatStringId(IDS_CITY_POSITION_REFUSED, entry.name.c_str(),
                                         FormatDoubleExact(entry.longitudeDeg).c_str(),
                                         FormatDoubleExact(entry.latitudeDeg).c_str(),
                                         StrFormat("%d", entry.elevationM).c_str()));
            continue;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

// --- Readers -----------------------------------------------------------------

std::vector<uint32_t> GetSatellitesFromData(const ClipboardData& data)
{
    // The offered format decides, not its content: a SATELLITE text without one usable number
    // gives an empty list and does not fall back to the instance records.
    if (const auto text = data.Get(ClipboardFormat::Satellite))
        return ParseIdentifierText(*text, 1);
    std::vector<uint32_t> numbers;
    if (const auto records = data.Get(ClipboardFormat::SatelliteInstance)) {
        // Each record is parsed in full, style included, because its end is known only after
        // reading it; just the key is kept. Repeated keys stay repeated.
        for (const auto& record : SatelliteInstanceGroup::ParseDragData(*records))
            numbers.push_back(record.first);
    }
    return numbers;
}

std::vector<uint32_t> GetSPICEBodiesFromData(const ClipboardData& data)
{
    // As for satellites, an offered text is final even when it yields no key.
    if (const auto text = data.Get(ClipboardFormat::SpiceBody))
        return ParseIdentifierText(*text, 1);
    std::vector<uint32_t> keys;
    if (const auto records = data.Get(ClipboardFormat::SpiceBodyInstance)) {
        for (const auto& record : SPICEBodyInstanceGroup::ParseDragData(*records))
            keys.push_back(record.first);
    }
    return keys;
}

std::vector<uint32_t> GetObserversFromData(const ClipboardData& data)
{
    // The minimum is 0 here, so the text "0,5" gives both observers, where the satellite and body
    // readers would keep only 5.
    if (const auto text = data.Get(ClipboardFormat::Observer))
        return ParseIdentifierText(*text, 0);
    std::vector<uint32_t> ids;
    if (const auto records = data.Get(ClipboardFormat::ObserverInstance)) {
        for (const auto& record : ObserverInstanceGroup::ParseDragData(*records))
            ids.push_back(record.first);
    }
    return ids;
}

std::vector<ObserverDatabaseEntry> GetObserverDatabaseEntriesFromData(const ClipboardData& data)
{
    const auto payload = data.Get(ClipboardFormat::ObserverDatabase);
    return payload ? ParseObserverDatabasePayload(*payload) : std::vector<ObserverDatabaseEntry>{};
}
