#include "model/core/Xml.h"

#include "model/core/AtomicFile.h"
#include "model/core/Numbers.h"
#include "model/core/Report.h"
#include "model/core/StringTable.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <signal.h>
#include <sstream>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// The attribute's text, or null when the element has no such attribute.
const char* AttributeValue(const pugi::xml_node& element, const char* name)
{
    if (!element || !name)
        return nullptr;
    const pugi::xml_attribute attribute = element.attribute(name);
    return attribute ? attribute.value() : nullptr;
}

constexpr unsigned kSaveFlags = pugi::format_raw | pugi::format_no_declaration;

} // namespace

bool GetAttributeText(const pugi::xml_node& element, const char* name, std::string& value)
{
    const char* text = AttributeValue(element, name);
    if (!text)
        return false;
    value = text;
    return true;
}

bool GetAttributeText(const pugi::xml_node& element, const std::string& name, std::string& value)
{
    return GetAttributeText(element, name.c_str(), value);
}

bool GetAttributeString(const pugi::xml_node& element, const char* name, std::string& value)
{
    value.clear();
    return GetAttributeText(element, name, value);
}

bool GetAttributeBool(const pugi::xml_node& element, const char* name, bool& value)
{
    const char* text = AttributeValue(element, name);
    if (!text)
        return false;
    value = CStrToL(text) != 0;
    return true;
}

bool GetAttributeInt(const pugi::xml_node& element, const char* name, int& value)
{
    const char* text = AttributeValue(element, name);
    if (!text)
        return false;
    value = static_cast<int>(static_cast<int32_t>(CStrToL(text)));
    return true;
}

bool GetAttributeInt32(const pugi::xml_node& element, const char* name, int32_t& value)
{
    return GetAttributeInt(element, name, value);
}

bool GetAttributeLong(const pugi::xml_node& element, const char* name, int32_t& value)
{
    return GetAttributeInt(element, name, value);
}

bool GetAttributeUInt(const pugi::xml_node& element, const char* name, uint32_t& value)
{
    const char* text = AttributeValue(element, name);
    if (!text)
        return false;
    value = static_cast<uint32_t>(static_cast<int32_t>(CStrToL(text)));
    return true;
}

bool GetAttributeDWord(const pugi::xml_node& element, const char* name, uint32_t& value)
{
    return GetAttributeUInt(element, name, value);
}

bool GetAttributeColor(const pugi::xml_node& element, const char* name, uint32_t& value)
{
    return GetAttributeUInt(element, name, value);
}

bool GetAttributeULong(const pugi::xml_node& element, const char* name, uint32_t& value)
{
    const char* text = AttributeValue(element, name);
    if (!text)
        return false;
    value = static_cast<uint32_t>(CStrToUL(text));
    return true;
}

bool GetAttributeShort(const pugi::xml_node& element, const char* name, int16_t& value)
{
    const char* text = AttributeValue(element, name);
    if (!text)
        return false;
    value = static_cast<int16_t>(CStrToL(text));
    return true;
}

bool GetAttributeDouble(const pugi::xml_node& element, const char* name, double& value)
{
    const char* text = AttributeValue(element, name);
    if (!text)
        return false;
    value = CStrToD(text);
    return true;
}

bool GetAttributeWholeInt32(const pugi::xml_node& element, const char* name, int32_t& value)
{
    const char* text = AttributeValue(element, name);
    if (!text)
        return false;
    // A minus is the stored form of "none" and of observer and body ids
    // (written as signed 32-bit numbers); nothing writes a plus.
    const char* first = text + std::strspn(text, " \t\r\n");
    int read = 0;
    if (*first != '+' && ParseInt(text, read)) {
        value = read;
        return true;
    }
    // A whole number with a plus is refused for its sign alone: said so.
    ReportWarning(FormatStringId(*first == '+' && ParseInt(text, read) ? IDS_ATTRIBUTE_PLUS_SIGN
                                                                       : IDS_ATTRIBUTE_NOT_WHOLE_NUMBER,
                                 element.name(), name, std::string(std::string_view(text).substr(0, 40)).c_str()));
    return false;
}

bool GetAttributeDate(const pugi::xml_node& element, const char* name, SystemTime& value)
{
    const char* text = AttributeValue(element, name);
    if (!text || !*text)
        return false;
    int year = 0, month = 0, day = 0;
    if (std::sscanf(text, "%04d%02d%02d", &year, &month, &day) != 3)
        return false;
    if (year < 1 || year > 0xFFFF || month < 1 || month > 12 || day < 1 || day > 31)
        return false;
    value.year = static_cast<uint16_t>(year);
    value.month = static_cast<uint16_t>(month);
    value.day = static_cast<uint16_t>(day);
    return true;
}

void SetAttributeText(pugi::xml_node& element, const char* name, std::string_view value)
{
    pugi::xml_attribute attribute = element.attribute(name);
    if (!attribute)
        attribute = element.append_attribute(name);
    attribute.set_value(std::string(value).c_str());
}

void SetAttributeInt(pugi::xml_node& element, const char* name, long long value)
{
    SetAttributeText(element, name, StrFormat("%lld", value));
}

void SetAttributeDoubleG6(pugi::xml_node& element, const char* name, double value)
{
    SetAttributeText(element, name, FormatDoubleG6(value));
}

void SetAttributeDoubleExact(pugi::xml_node& element, const char* name, double value)
{
    SetAttributeText(element, name, FormatDoubleExact(value));
}

std::string MakeNumberedName(const char* prefix, long long number)
{
    return StrFormat("%s%lld", prefix, number);
}

bool ParseNumberedName(std::string_view name, std::string_view prefix, long long& number)
{
    uint32_t value = 0;
    if (name.size() < prefix.size() || name.substr(0, prefix.size()) != prefix ||
        !ParseUnsignedDigits(name.substr(prefix.size()), 0, UINT32_MAX, value))
        return false;
    number = value;
    return true;
}

uint32_t NumberAfterTwoCharacters(std::string_view name, uint32_t high)
{
    if (name.size() <= 2)
        return 0;
    uint32_t number = 0;
    if (ParseUnsignedDigits(name.substr(2), 1, high, number))
        return number;
    ReportWarning(FormatStringId(IDS_STORE_NUMBERED_NAME_REFUSED, std::string(name.substr(0, 40)).c_str(), high));
    return 0;
}

namespace {

constexpr const char* kNulCharacter = "a NUL character";
// The most of a file that is read to be parsed (its tree takes several
// times as much).
constexpr uint64_t kMaxXmlFileBytes = uint64_t{1} << 30;
// pugixml's defaults without its decoding of references: a value then
// still shows the references it was written with.
constexpr unsigned kUndecoded = pugi::parse_default & ~pugi::parse_escapes;

std::string AtByte(const std::string& cause, long long offset)
{
    return StrFormat("%s at byte %lld", cause.c_str(), offset);
}

// UTF-16 or UTF-32 by what makes a text so: a byte-order mark, or the zero
// bytes of a whole "<" in that encoding and, in UTF-16, of the character
// after it ("<?", "<o"): its zero bytes are no NUL characters then. A zero
// in the first two bytes alone is a NUL: "\0<?xml" is no UTF-16 text.
bool IsWideText(std::string_view text)
{
    using namespace std::string_view_literals;
    const auto opens = [&text](std::string_view with) { return text.substr(0, with.size()) == with; };
    const auto zeroAt = [&text](size_t i) { return i < text.size() && text[i] == '\0'; };
    return opens("\xFE\xFF"sv) || opens("\xFF\xFE"sv) || opens("\0\0\xFE\xFF"sv) || // byte-order marks
           opens("\0\0\0<"sv) || opens("<\0\0\0"sv) ||                           // "<" in UTF-32
           (opens("\0<"sv) && zeroAt(2)) || (opens("<\0"sv) && zeroAt(3));          // "<" and one more in UTF-16
}

// The length of the reference to NUL that starts at text[at], 0 when none
// does. As pugixml reads a character reference: "&#" and decimal digits, or
// "&#x" and hexadecimal digits of either case, then ';', the number taken
// in 32 bits that wrap ("&#4294967296;" is 0).
size_t NulReferenceLength(std::string_view text, size_t at)
{
    if (text.substr(at, 2) != "&#")
        return 0;
    const bool hex = at + 2 < text.size() && text[at + 2] == 'x';
    const size_t digits = at + (hex ? 3 : 2);
    size_t i = digits;
    uint32_t code = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        const auto letter = static_cast<unsigned>((c | ' ') - 'a');
        if (c >= '0' && c <= '9')
            code = code * (hex ? 16u : 10u) + static_cast<uint32_t>(c - '0');
        else if (hex && letter <= 5)
            code = code * 16u + letter + 10u;
        else
            break;
    }
    return i > digits && i < text.size() && text[i] == ';' && code == 0 ? i + 1 - at : 0;
}

// The references to NUL a text holds, counted up to `enough`.
size_t CountNulReferences(std::string_view text, size_t enough = SIZE_MAX)
{
    size_t count = 0;
    for (size_t at = text.find('&'); at != std::string_view::npos && count < enough; at = text.find('&', at + 1))
        count += NulReferenceLength(text, at) != 0 ? 1 : 0;
    return count;
}

size_t CountOccurrences(std::string_view text, std::string_view what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}

// A spelling of a reference to NUL that the text does not hold. Its NUL
// bytes written so are told apart from its own references: in a CDATA
// section, where references are plain text, only these stand for a NUL.
std::string UnusedNulReference(std::string_view text)
{
    std::string marker = "&#x0;";
    while (text.find(marker) != std::string_view::npos)
        marker.insert(3, 1, '0');
    return marker;
}

// Calls visit(node, attribute) for every value below root, in document
// order: each attribute of an element (node: the element) and each text or
// CDATA node (attribute null). Iterative: a hostile file's depth cannot
// exhaust the stack.
template <class Visit>
void ForEachValue(const pugi::xml_node& root, Visit visit)
{
    pugi::xml_node node = root;
    while (node) {
        const pugi::xml_node_type type = node.type();
        if (type == pugi::node_element) {
            for (pugi::xml_attribute attribute = node.first_attribute(); attribute; attribute = attribute.next_attribute())
                visit(node, attribute);
        } else if (type == pugi::node_pcdata || type == pugi::node_cdata) {
            visit(node, pugi::xml_attribute());
        }
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node && node != root && !node.next_sibling())
            node = node.parent();
        if (!node || node == root)
            break;
        node = node.next_sibling();
    }
}

const char* ValueOf(const XmlNulValue& value)
{
    return value.attribute ? value.attribute.value() : value.node.value();
}

// The element that holds a value: its offset in the parsed text
// (pugi::xml_node::offset_debug) places the value for the log.
pugi::xml_node ElementOf(const XmlNulValue& value)
{
    return value.attribute ? value.node : value.node.parent();
}

// "a reference to the NUL character in the attribute NAME of <ID25544>" or
// "... in the text of <NAME>".
std::string NulReferenceText(const XmlNulValue& value)
{
    const std::string where = value.attribute
                                  ? StrFormat("the attribute %s of <%s>", value.attribute.name(), value.node.name())
                                  : StrFormat("the text of <%s>", ElementOf(value).name());
    return "a reference to the NUL character in " + where;
}

// A decoded value that holds `nuls` NUL characters, each written "<NUL>".
// pugixml decodes a value in its place: its pieces follow one another, each
// ended by a NUL.
std::string ShownDecodedValue(const char* value, size_t nuls)
{
    std::string shown = value;
    for (size_t i = 0; i < nuls; ++i) {
        value += std::strlen(value) + 1;
        shown += "<NUL>";
        shown += value;
    }
    return shown;
}

void Refuse(XmlLoad& load, pugi::xml_document& document, std::string why, long long offset, bool nul)
{
    load.loaded = false;
    load.why = std::move(why);
    load.offset = offset;
    load.nul = nul;
    document.reset();
}

// The byte-order mark the text opens with, empty for none; pugixml takes
// "\xFF\xFE\0\0" for UTF-32 as well.
std::string_view ByteOrderMark(std::string_view text)
{
    using namespace std::string_view_literals;
    for (const std::string_view mark :
         {"\xEF\xBB\xBF"sv, "\0\0\xFE\xFF"sv, "\xFF\xFE\0\0"sv, "\xFE\xFF"sv, "\xFF\xFE"sv})
        if (text.substr(0, mark.size()) == mark)
            return mark;
    return {};
}

// The encoding a text IsWideText takes it for, by the same bytes.
const char* WideEncodingName(std::string_view text)
{
    using namespace std::string_view_literals;
    const std::string_view mark = ByteOrderMark(text);
    const std::string_view first = text.substr(0, 4);
    return mark.size() == 4 || first == "\0\0\0<"sv || first == "<\0\0\0"sv ? "UTF-32" : "UTF-16";
}

// A parse that failed: a NUL byte of the text is named (XML has no such
// character, whatever the parser stopped at first), else pugixml's
// description, with the byte.
void RefuseParse(XmlLoad& load, pugi::xml_document& document, const pugi::xml_parse_result& result,
                 std::string_view text, bool wide)
{
    load.status = result.status;
    // In any encoding, an ASCII "<" is its one byte that is no zero.
    const std::string_view content = text.substr(ByteOrderMark(text).size());
    const size_t start = content.find_first_not_of(std::string_view(" \t\r\n\0", 5));
    load.markup = start != std::string_view::npos && content[start] == '<';
    const size_t nul = wide ? std::string_view::npos : text.find('\0');
    if (nul != std::string_view::npos)
        Refuse(load, document, AtByte(kNulCharacter, static_cast<long long>(nul)), static_cast<long long>(nul), true);
    else
        Refuse(load, document, AtByte(result.description(), result.offset), result.offset, false);
}

// A value of the text that refers to NUL: its place in document order
// among all values, and how many NULs it holds.
struct NulPlace {
    size_t ordinal;
    size_t nuls;
};

// The text parsed without decoding, to find the values that refer to NUL
// (marker: the spelling of the NUL bytes written as references in a CDATA
// section, empty for none). False when the text is refused: it does not
// parse, or (rule Refuse) a value refers to NUL.
bool FindNulValues(std::string_view parsed, std::string_view text, bool wide, const std::string& marker,
                   XmlNulRule rule, pugi::xml_document& document, XmlLoad& load, std::vector<NulPlace>& places)
{
    const pugi::xml_parse_result result = document.load_buffer(parsed.data(), parsed.size(), kUndecoded);
    if (!result) {
        RefuseParse(load, document, result, text, wide);
        return false;
    }
    size_t ordinal = 0;
    size_t markers = 0;
    XmlNulValue first;
    ForEachValue(document, [&](const pugi::xml_node& node, const pugi::xml_attribute& attribute) {
        const std::string_view written = ValueOf({node, attribute});
        const size_t ownMarkers = marker.empty() ? 0 : CountOccurrences(written, marker);
        markers += ownMarkers;
        const size_t nuls = node.type() == pugi::node_cdata ? ownMarkers : CountNulReferences(written);
        if (nuls != 0 && places.empty())
            first = {node, attribute};
        if (nuls != 0)
            places.push_back({ordinal, nuls});
        ++ordinal;
    });
    if (rule == XmlNulRule::Refuse && !places.empty()) {
        Refuse(load, document, NulReferenceText(first), ElementOf(first).offset_debug(), true);
        return false;
    }
    load.nulOutsideValues = !marker.empty() && markers < static_cast<size_t>(std::count(text.begin(), text.end(), '\0'));
    return true;
}

// The text parsed once, read as wide text or as bytes.
XmlLoad LoadOnce(std::string_view text, pugi::xml_document& document, XmlNulRule rule, bool wide)
{
    XmlLoad load;
    document.reset();
    // Listed, a NUL byte where a value may hold it becomes a reference to
    // NUL, which the parser does not take for the text's end.
    std::string marked;
    std::string marker;
    if (rule == XmlNulRule::List && !wide && text.find('\0') != std::string_view::npos) {
        marker = UnusedNulReference(text);
        marked.reserve(text.size() + marker.size() * 4);
        for (const char c : text) {
            if (c == '\0')
                marked += marker;
            else
                marked += c;
        }
    }
    const std::string_view parsed = marker.empty() ? text : std::string_view(marked);
    std::vector<NulPlace> places;
    // A text of one-byte units without a reference to NUL (every file the
    // program writes) is parsed once; the others are looked into first.
    if ((wide || !marker.empty() || CountNulReferences(parsed, 1) != 0) &&
        !FindNulValues(parsed, text, wide, marker, rule, document, load, places))
        return load;
    const pugi::xml_parse_result result = document.load_buffer(parsed.data(), parsed.size(), pugi::parse_default);
    if (!result) {
        RefuseParse(load, document, result, text, wide);
        return load;
    }
    // The values that hold a NUL get their whole text back (decoding gives
    // the same values in the same order).
    size_t ordinal = 0;
    auto place = places.begin();
    if (place != places.end()) {
        ForEachValue(document, [&](const pugi::xml_node& node, const pugi::xml_attribute& attribute) {
            if (place != places.end() && place->ordinal == ordinal) {
                XmlNulValue value{node, attribute};
                // A CDATA section holds the NUL bytes' references as written.
                std::string shown = node.type() == pugi::node_cdata ? std::string(ValueOf(value))
                                                                    : ShownDecodedValue(ValueOf(value), place->nuls);
                if (node.type() == pugi::node_cdata)
                    for (size_t at = shown.find(marker); at != std::string::npos; at = shown.find(marker, at))
                        shown.replace(at, marker.size(), "<NUL>");
                if (attribute)
                    value.attribute.set_value(shown.c_str());
                else
                    value.node.set_value(shown.c_str());
                load.nuls.push_back(value);
                ++place;
            }
            ++ordinal;
        });
    }
    load.loaded = true;
    return load;
}

// Where the content of the document element starts in a text that parses:
// the place of the first node it holds, the text's end when it holds none.
// npos when the text does not parse. Bytes, whatever the declaration says:
// the place is one of the text's own bytes.
size_t ContentStart(std::string_view text)
{
    pugi::xml_document document;
    if (!document.load_buffer(text.data(), text.size(), kUndecoded, pugi::encoding_utf8))
        return std::string_view::npos;
    const pugi::xml_node first = document.document_element().first_child();
    const ptrdiff_t at = first ? first.offset_debug() : -1;
    return at >= 0 ? static_cast<size_t>(at) : text.size();
}

// The text without the NUL bytes that stand before the content of its
// document element (in the declaration, the prolog, the document
// element's start tag), found where the text without any NUL places that
// content; dropped: how many. Empty, dropped 0, when none stands there or
// the text does not parse without its NULs.
std::string WithoutNulsBeforeContent(std::string_view text, size_t& dropped)
{
    dropped = 0;
    std::string stripped;
    stripped.reserve(text.size());
    for (const char c : text)
        if (c != '\0')
            stripped += c;
    const size_t content = ContentStart(stripped);
    if (content == std::string_view::npos)
        return {};
    std::string kept;
    kept.reserve(text.size());
    size_t before = 0; // the bytes other than NUL before text[i]
    for (const char c : text) {
        if (c != '\0')
            ++before;
        else if (before < content) {
            ++dropped;
            continue;
        }
        kept += c;
    }
    return dropped != 0 ? kept : std::string();
}

// XmlNulRule::List for a text of bytes. A NUL before the document
// element's content (in its declaration or a name there) would leave no
// XML to read, yet stands in no value: a text that does not parse for a
// NUL is parsed once more without those, which are then noted as outside
// every value. NULs after them stay: one inside a record is listed with
// its value, or (in a name) still refuses the text, named at its byte.
XmlLoad LoadListedBytes(std::string_view text, pugi::xml_document& document)
{
    XmlLoad load = LoadOnce(text, document, XmlNulRule::List, false);
    if (load.loaded || !load.nul)
        return load;
    size_t dropped = 0;
    const std::string kept = WithoutNulsBeforeContent(text, dropped);
    if (dropped == 0)
        return load;
    XmlLoad again = LoadOnce(kept, document, XmlNulRule::List, false);
    if (again.loaded) {
        again.nulOutsideValues = true;
        return again;
    }
    if (!again.nul)
        return load;
    // Every NUL dropped stood before the one named.
    again.offset += static_cast<long long>(dropped);
    again.why = AtByte(kNulCharacter, again.offset);
    again.markup = load.markup;
    return again;
}

} // namespace

XmlLoad LoadXml(std::string_view text, pugi::xml_document& document, XmlNulRule rule)
{
    const bool wide = IsWideText(text);
    if (rule == XmlNulRule::Refuse)
        return LoadOnce(text, document, rule, wide);
    if (!wide)
        return LoadListedBytes(text, document);
    XmlLoad load = LoadOnce(text, document, rule, true);
    if (load.loaded)
        return load;
    // Its first bytes are those of wide text, and the rest is not: the
    // zero bytes may be NULs in a text of bytes (NUL bytes "\0<\0?xml" look
    // like UTF-16 "<?"). Read so when it reads; said of the encoding when it
    // does not.
    XmlLoad bytes = LoadListedBytes(text, document);
    if (bytes.loaded)
        return bytes;
    document.reset();
    pugi::xml_parse_result wideResult;
    wideResult.status = load.status;
    load.why = wideResult.description();
    load.wideEncoding = WideEncodingName(text);
    return load;
}

namespace {

// A file's bytes in memory of pugixml's, which a document may take over.
class PugiBuffer {
public:
    PugiBuffer() = default;
    ~PugiBuffer() { Free(); }
    PugiBuffer(const PugiBuffer&) = delete;
    PugiBuffer& operator=(const PugiBuffer&) = delete;

    // Room for size bytes that keeps the first kept ones.
    char* Room(size_t size, size_t kept)
    {
        char* place = static_cast<char*>(pugi::get_memory_allocation_function()(size));
        if (place && data_)
            std::memcpy(place, data_, kept);
        Free();
        data_ = place;
        return place;
    }
    char* Data() const { return data_; }
    char* Release() { return std::exchange(data_, nullptr); }

private:
    void Free()
    {
        if (data_)
            pugi::get_memory_deallocation_function()(data_);
        data_ = nullptr;
    }
    char* data_ = nullptr;
};

// A file that cannot be read is refused with the system's reason (status
// file_not_found when nothing is there).
XmlLoad RefuseRead(const FileReadResult& read, pugi::xml_document& document)
{
    XmlLoad load;
    document.reset();
    load.status = read.error == ENOENT || read.error == ENOTDIR ? pugi::status_file_not_found : pugi::status_io_error;
    load.why = read.notRegular != 0 ? FileTypeText(read.notRegular)
               : read.tooLarge      ? StrFormat("more than %llu MB", static_cast<unsigned long long>(kMaxXmlFileBytes >> 20))
                                    : std::string(std::strerror(read.error));
    return load;
}

} // namespace

// A file without a reference to NUL (every store) is parsed in the memory it
// was read into, as pugixml loads a file itself: neither filled first nor
// copied.
XmlLoad LoadXmlFromFile(const std::string& path, pugi::xml_document& document)
{
    PugiBuffer buffer;
    size_t size = 0;
    const FileReadResult read = ReadRegularFileInto(
        path, kMaxXmlFileBytes, [&buffer](size_t room, size_t kept) { return buffer.Room(room, kept); }, size);
    if (!read.Ok())
        return RefuseRead(read, document);
    const std::string_view text(buffer.Data(), size);
    if (!IsWideText(text) && CountNulReferences(text, 1) == 0) {
        XmlLoad load;
        load.loaded = static_cast<bool>(
            document.load_buffer_inplace_own(buffer.Release(), size, pugi::parse_default));
        if (load.loaded)
            return load;
        // The parse took the bytes apart: read once more, to say why.
        std::string bytes;
        const FileReadResult again = ReadRegularFile(path, kMaxXmlFileBytes, bytes);
        return again.Ok() ? LoadXml(bytes, document) : RefuseRead(again, document);
    }
    return LoadXml(text, document);
}

bool LoadXmlFile(const std::string& path, pugi::xml_document& document)
{
    const XmlLoad load = LoadXmlFromFile(path, document);
    // Other failures are the caller's to report, if at all.
    if (load.nul)
        ReportWarning(FormatStringId(IDS_XML_FILE_HOLDS_NUL, path.c_str(), load.why.c_str()));
    return load.loaded;
}

bool LoadXmlText(std::string_view text, pugi::xml_document& document, std::string* why)
{
    const XmlLoad load = LoadXml(text, document);
    if (!load.loaded && why)
        *why = load.why;
    return load.loaded;
}

pugi::xml_node DocumentElement(const pugi::xml_document& document)
{
    return document.document_element();
}

std::string XmlToString(const pugi::xml_document& document)
{
    std::ostringstream out;
    document.save(out, "", kSaveFlags, pugi::encoding_utf8);
    return out.str();
}

namespace {

// One lock per store path (as an absolute, normalised name), so that saves of
// one file in this process never interleave. Entries live as long as the
// process: there are only a handful of stores.
std::string PathKey(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

std::mutex& RegistryMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<std::mutex> SaveLockFor(const std::string& key)
{
    static std::map<std::string, std::shared_ptr<std::mutex>> locks;
    std::lock_guard guard(RegistryMutex());
    std::shared_ptr<std::mutex>& lock = locks[key];
    if (!lock)
        lock = std::make_shared<std::mutex>();
    return lock;
}

// Damaged stores that could not be moved aside: never saved over.
std::set<std::string>& ProtectedPaths()
{
    static std::set<std::string> paths;
    return paths;
}

bool IsProtected(const std::string& key)
{
    std::lock_guard guard(RegistryMutex());
    return ProtectedPaths().count(key) != 0;
}

void Protect(const std::string& key)
{
    std::lock_guard guard(RegistryMutex());
    ProtectedPaths().insert(key);
}

std::string UtcStamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    return StrFormat("%04d%02d%02dT%02d%02d%02dZ", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour,
                     utc.tm_min, utc.tm_sec);
}

// Renames without replacing anything: a second damaged file in the same second
// gets a numbered name instead of overwriting the first one's copy.
bool MoveAside(const std::string& path, std::string& target, std::string& reason)
{
    const std::string base = path + ".damaged-" + UtcStamp();
    for (int n = 0; n < 1000; ++n) {
        target = n == 0 ? base : StrFormat("%s-%d", base.c_str(), n);
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
            return true;
        if (errno == EEXIST)
            continue;
        if (errno != EINVAL && errno != ENOSYS) {
            reason = std::strerror(errno);
            return false;
        }
        // A file system without no-replace renames: a hard link never replaces.
        if (::link(path.c_str(), target.c_str()) == 0) {
            ::unlink(path.c_str());
            return true;
        }
        if (errno == EEXIST)
            continue;
        reason = std::strerror(errno);
        return false;
    }
    target = base;
    reason = std::strerror(EEXIST);
    return false;
}

// True when text is "<pid>-<counter>" with both decimal; pid is then set.
bool ParseTemporarySuffix(std::string_view text, long& pid)
{
    const size_t dash = text.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash + 1 == text.size())
        return false;
    const auto allDigits = [](std::string_view digits) {
        return !digits.empty() && digits.size() <= 18 &&
               digits.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (!allDigits(text.substr(0, dash)) || !allDigits(text.substr(dash + 1)))
        return false;
    pid = std::stol(std::string(text.substr(0, dash)));
    return pid > 0;
}

bool ProcessIsGone(long pid)
{
    if (pid > INT32_MAX)
        return true;
    // EPERM: it exists but belongs to someone else.
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Removes "<store>.tmp-<pid>-<n>" files that a save of a process that is gone
// left behind (a crash between writing and renaming). Files of live
// processes may be saves in progress and stay.
void RemoveStaleTemporaries(const std::string& storePath)
{
    const std::filesystem::path store(storePath);
    const std::string prefix = store.filename().string() + ".tmp-";
    std::filesystem::path folder = store.parent_path();
    if (folder.empty())
        folder = ".";
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        const std::string name = it->path().filename().string();
        long pid = 0;
        if (name.compare(0, prefix.size(), prefix) != 0 ||
            !ParseTemporarySuffix(std::string_view(name).substr(prefix.size()), pid) || !ProcessIsGone(pid))
            continue;
        std::error_code ignored;
        if (it->is_regular_file(ignored) && !it->is_symlink(ignored))
            std::filesystem::remove(it->path(), ignored);
    }
}

} // namespace

XmlStoreState LoadXmlStore(const std::string& path, pugi::xml_document& document, const std::string& savePath)
{
    document.reset();
    // A linked store's saves leave their temporaries beside the linked file.
    std::string saveTarget;
    if (ResolveWriteTarget(savePath.empty() ? path : savePath, saveTarget) == 0)
        RemoveStaleTemporaries(saveTarget);
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR))
        return XmlStoreState::Missing;
    const XmlLoad load = LoadXmlFromFile(path, document);
    if (load.loaded)
        return XmlStoreState::Loaded;
    const std::string& why = load.why;
    // Gone between the two looks: nothing to protect.
    if (load.status == pugi::status_file_not_found && ::access(path.c_str(), F_OK) != 0 && errno == ENOENT)
        return XmlStoreState::Missing;

    const std::string key = PathKey(path);
    if (!savePath.empty() && PathKey(savePath) != key) {
        ReportError(FormatStringId(IDS_STORE_DAMAGED_LEFT, path.c_str(), why.c_str(), savePath.c_str()));
        return XmlStoreState::Damaged;
    }
    std::string target;
    std::string reason;
    // The lock keeps a save of this path in this process from slipping in
    // between the failed read and the move.
    const std::shared_ptr<std::mutex> lock = SaveLockFor(key);
    bool moved = false;
    // A damaged file behind a link is moved aside, not the link: the next
    // save then writes where the link points again.
    std::string damaged;
    if (ResolveWriteTarget(path, damaged) != 0)
        damaged = path;
    {
        std::lock_guard guard(*lock);
        moved = MoveAside(damaged, target, reason);
        if (!moved)
            Protect(key);
    }
    if (moved) {
        SyncFolderOf(damaged);
        ReportError(FormatStringId(IDS_STORE_DAMAGED_MOVED, path.c_str(), why.c_str(), target.c_str()));
    } else {
        ReportError(
            FormatStringId(IDS_STORE_DAMAGED_KEPT, path.c_str(), why.c_str(), target.c_str(), reason.c_str()));
    }
    return XmlStoreState::Damaged;
}

bool SaveXmlFile(const pugi::xml_document& document, const std::string& path, std::string* reason)
{
    const std::string text = XmlToString(document);
    const std::string key = PathKey(path);
    const std::shared_ptr<std::mutex> lock = SaveLockFor(key);
    std::lock_guard guard(*lock);
    if (IsProtected(key)) {
        if (reason)
            *reason = LoadStringText(IDS_STORE_KEPT_FOR_RECOVERY);
        return false;
    }
    AtomicWriteOptions options;
    options.newMode = 0644;
    options.temporary = AtomicWriteOptions::Temporary::Numbered;
    options.syncFolder = true;
    const int error = WriteFileAtomically(path, text, options);
    if (error != 0 && reason)
        *reason = std::strerror(error);
    return error == 0;
}
