#include "model/acquisition/GPDataReaders.h"

#include "model/core/AtomicFile.h"
#include "model/core/Formatting.h"
#include "model/core/JsonNuls.h"
#include "model/core/Numbers.h"
#include "model/core/Report.h"
#include "model/objects/SatelliteCatalog.h"
#include "model/objects/SatelliteGroup.h"
#include "model/core/StringTable.h"
#include "model/elements/TwoLineElements.h"
#include "model/core/Xml.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <set>

namespace {


// Deeper XML elements than this are not visited (a hostile file cannot
// exhaust the stack).
constexpr int kMaxXmlDepth = 200;

std::string Lower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

template <class Reader>
std::unique_ptr<GPReadFromFile> MakeReader(const GPRecordSink& sink, const CancelFlag* cancel)
{
    return std::make_unique<Reader>(sink, cancel);
}

constexpr size_t kNoNul = std::string_view::npos;

bool HoldsElementSetKeyword(const std::map<std::string, std::string>& keywords)
{
    const std::vector<std::string>& known = OrbitMeanElementsKeywords();
    return std::any_of(known.begin(), known.end(), [&](const std::string& key) { return keywords.count(key) != 0; });
}

// The place of name among the keywords a record reads, exactly
// (OrbitMeanElementsKeywords), or -1: looked up by its length, as the XML
// reader asks it of every value.
int ElementSetKeywordIndex(std::string_view name)
{
    using Keyword = std::pair<std::string_view, int>;
    static const std::array<std::vector<Keyword>, 32> byLength = [] {
        std::array<std::vector<Keyword>, 32> table;
        const std::vector<std::string>& known = OrbitMeanElementsKeywords();
        for (size_t i = 0; i < known.size(); ++i)
            table.at(known[i].size()).emplace_back(known[i], static_cast<int>(i));
        return table;
    }();
    if (name.size() >= byLength.size())
        return -1;
    for (const Keyword& keyword : byLength[name.size()])
        if (keyword.first == name)
            return keyword.second;
    return -1;
}

bool IsElementSetKeyword(std::string_view name)
{
    return ElementSetKeywordIndex(name) >= 0;
}

// The keywords a record reads that a set of keywords holds, one bit each in
// the order of OrbitMeanElementsKeywords.
using KeywordBits = uint32_t;

KeywordBits KeywordBit(std::string_view name)
{
    const int index = ElementSetKeywordIndex(name);
    return index < 0 ? 0 : KeywordBits{1} << index;
}

KeywordBits KeywordBitsOf(const std::map<std::string, std::string>& keywords)
{
    KeywordBits bits = 0;
    for (const auto& keyword : keywords)
        bits |= KeywordBit(keyword.first);
    return bits;
}

KeywordBits AllKeywordBits()
{
    return (KeywordBits{1} << OrbitMeanElementsKeywords().size()) - 1;
}

// The object of a record for the log: "NAME (number)", the name or the
// number alone, each as written (a NUL shown).
std::string NulRecordObject(const std::map<std::string, std::string>& keywords)
{
    const auto value = [&keywords](const char* key) {
        const auto it = keywords.find(key);
        return it == keywords.end() ? std::string() : VisibleNulText(TrimBlanks(it->second));
    };
    std::string name = value("OBJECT_NAME");
    if (name.empty())
        name = value("OBJECT_ID");
    const std::string number = value("NORAD_CAT_ID");
    if (name.empty())
        return number.empty() ? std::string("an object without a name") : number;
    return number.empty() ? name : name + " (" + number + ")";
}

std::string LineOfFile(size_t line)
{
    return StrFormat("line %zu of the file", line);
}

// A field with its value and line for the log: "NAME 'value' (line 7 of
// the file)".
std::string NulFieldText(std::string_view name, std::string_view value, size_t line)
{
    return VisibleNulText(name) + " '" + VisibleNulText(value) + "' (" + LineOfFile(line) + ")";
}

// "The element set of BAD ISS (255<NUL>44) in 'iss.kvn' was refused: its
// NORAD_CAT_ID '255<NUL>44' (line 7 of the file) holds a NUL character."
void ReportRefusedElementSet(const std::string& object, const std::string& source, const std::string& why)
{
    const std::string named = object + (source.empty() ? std::string() : " in '" + source + "'");
    ReportWarning(FormatStringId(IDS_GP_UNUSABLE_ELEMENTS, named.c_str(), ("its " + why).c_str()));
}

// "FIELD holds a NUL character": why a record was refused.
std::string HoldsNulReason(const std::string& field)
{
    return field + " holds a NUL character";
}

// ---- XML ---------------------------------------------------------------------

class XmlWalker {
public:
    // nuls: the values of the text that hold a NUL; refuse: a fault of the
    // record being read, said of its field (a value that holds a NUL or an
    // element beside its text).
    XmlWalker(GPReadFromFile& reader, std::map<std::string, std::string>& keywords,
              const std::vector<XmlNulValue>& nuls, std::function<void(std::string)> refuse)
        : reader_(reader), keywords_(keywords), refuse_(std::move(refuse))
    {
        for (const XmlNulValue& value : nuls)
            nuls_.insert(value.attribute ? static_cast<const void*>(value.attribute.internal_object())
                                         : static_cast<const void*>(value.node.internal_object()));
    }

    bool ReadDocument(const pugi::xml_document& document)
    {
        const pugi::xml_node root = DocumentElement(document);
        if (!root)
            return false;
        bool accepted = false;
        for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
            if (child.type() == pugi::node_element && ReadElement(child, false, 1))
                accepted = true;
        }
        return accepted;
    }

    // Values with a NUL that no record read.
    bool LeftNuls() const { return nulsMet_ < nuls_.size(); }
    bool SawRecord() const { return sawRecord_; }

private:
    // The number of the text's values with a NUL that object is (0 or 1).
    // Callers ask only when some value holds one: it would be asked of
    // every value of every record.
    size_t NulsIn(const void* object) const { return nuls_.count(object); }

    // Only the keywords a record reads are kept: the others (CENTER_NAME,
    // the attributes of <omm>) would cost a quarter of the map's work for
    // nothing.
    void Collect(std::string_view key, std::string_view value, size_t nuls)
    {
        if (nuls != 0) {
            nulsMet_ += nuls;
            refuse_(HoldsNulReason(std::string(key) + " '" + VisibleNulText(value) + "'"));
        }
        if (IsElementSetKeyword(key))
            keywords_[std::string(key)].assign(value);
    }

    bool ReadElement(const pugi::xml_node& element, bool inside, int depth)
    {
        const bool isOmm = EqualsIgnoreCase(element.name(), "omm");
        const bool collect = isOmm || inside;
        sawRecord_ = sawRecord_ || isOmm;
        if (collect) {
            for (const pugi::xml_attribute& attribute : element.attributes())
                Collect(attribute.name(), attribute.value(), nuls_.empty() ? 0 : NulsIn(attribute.internal_object()));
        }
        // The element's value is its whole text, as XML has it: its text and
        // CDATA children joined, whatever comments or processing
        // instructions stand between them ("255<!-- x -->44" is 25544). Text
        // of one piece, as nearly every value is, is taken as it stands.
        size_t pieces = 0;
        const char* piece = nullptr;
        std::string joined;
        size_t textNuls = 0;
        const char* inner = nullptr; // the name of the first element it holds
        for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
            switch (child.type()) {
            case pugi::node_pcdata:
            case pugi::node_cdata:
                if (!collect)
                    break;
                if (pieces == 1)
                    joined = piece;
                if (pieces++ == 0)
                    piece = child.value();
                else
                    joined += child.value();
                if (!nuls_.empty())
                    textNuls += NulsIn(child.internal_object());
                break;
            case pugi::node_element:
                if (!inner)
                    inner = child.name();
                if (depth < kMaxXmlDepth)
                    ReadElement(child, collect, depth + 1);
                break;
            default:
                break;
            }
        }
        if (pieces != 0) {
            const std::string_view text = pieces == 1 ? std::string_view(piece) : std::string_view(joined);
            // Text and elements side by side are no one value ("602<b>06</b>"
            // read as 602 named another satellite): the record is refused.
            if (inner)
                refuse_(VisibleNulText(element.name()) + " holds the element <" + VisibleNulText(inner) +
                        "> beside the text '" + VisibleNulText(text) + "'");
            // A value on lines of its own is read without the line breaks
            // and blanks around it.
            Collect(element.name(), TrimBlanks(text), textNuls);
        } else if (inner && collect && IsElementSetKeyword(element.name())) {
            // Nor is an element alone: the field would read as absent, 0.
            refuse_(std::string(element.name()) + " holds the element <" + VisibleNulText(inner) +
                    "> instead of a value");
        }
        return isOmm ? reader_.StoreKeywordMap() : false;
    }

    GPReadFromFile& reader_;
    std::map<std::string, std::string>& keywords_;
    std::function<void(std::string)> refuse_;
    std::set<const void*> nuls_;
    size_t nulsMet_ = 0;
    bool sawRecord_ = false;
};

// ---- JSON --------------------------------------------------------------------

// The JSON parser gives up on the whole text at a number beyond the range of
// a double (1e400), so such numbers first become strings that start with this
// mark (written "\u0001"); the collector refuses the one record that holds one.
constexpr char kOverflowMark = '\x01';

// The text with every number outside strings that does not fit in a double
// written as a marked string; empty when there is none (the text stands).
// Its raw NUL bytes were written as EscapeJsonRawNuls says before.
std::string PrepareJsonText(std::string_view text)
{
    std::string out;
    size_t copied = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
            continue;
        }
        if (c != '-' && !(c >= '0' && c <= '9'))
            continue;
        size_t end = i + 1;
        bool exponent = false;
        while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.' ||
                                     text[end] == 'e' || text[end] == 'E' || text[end] == '+' || text[end] == '-')) {
            exponent = exponent || text[end] == 'e' || text[end] == 'E';
            ++end;
        }
        // Without an exponent, fewer than 300 digits are below 1e300: only
        // the others are converted to be sure (most of a reply's work else).
        if (!exponent && end - i < 300) {
            i = end - 1;
            continue;
        }
        const std::string number(text.substr(i, end - i));
        if (!std::isfinite(CStrToD(number.c_str()))) {
            // the mark, escaped as JSON requires
            out.append(text.substr(copied, i - copied));
            out += "\"\\u0001" + number + "\"";
            copied = end;
        }
        i = end - 1;
    }
    if (copied == 0)
        return {};
    out.append(text.substr(copied));
    return out;
}

// Collects the scalar members of the objects directly inside a root array.
class JsonCollector final : public nlohmann::json_sax<nlohmann::json> {
public:
    std::vector<std::map<std::string, std::string>> records;
    // Per record: the member whose number was out of range, or empty.
    std::vector<std::string> overflowed;
    // Per record: the first member holding a NUL, for the log, or empty.
    std::vector<std::string> nulFields;
    // Per record: its place among the objects and arrays of the root.
    std::vector<size_t> ordinals;
    size_t objects = 0;
    bool rootIsArray = false;

    bool null() override { return Scalar(nullptr); }
    bool boolean(bool) override { return Scalar(nullptr); }
    bool number_integer(number_integer_t value) override
    {
        const std::string text = StrFormat("%lld", static_cast<long long>(value));
        return Scalar(&text);
    }
    bool number_unsigned(number_unsigned_t value) override
    {
        const std::string text = StrFormat("%llu", static_cast<unsigned long long>(value));
        return Scalar(&text);
    }
    // The number's own text keeps every digit it was written with.
    bool number_float(number_float_t, const string_t& lexeme) override { return Scalar(&lexeme); }
    bool string(string_t& value) override { return Scalar(&value); }
    bool binary(binary_t&) override { return Scalar(nullptr); }
    bool key(string_t& name) override
    {
        if (depth_ == 2)
            key_ = name;
        if (depth_ >= 2 && nulField_.empty() && name.find('\0') != std::string::npos)
            nulField_ = "member name '" + VisibleNulText(name) + "'";
        return true;
    }
    bool start_object(std::size_t) override
    {
        if (depth_ == 0)
            return false; // the root must be an array
        if (depth_ == 1) {
            ++objects;
            ordinals.push_back(values_++);
            current_.clear();
            overflowedKey_.clear();
            nulField_.clear();
        }
        ++depth_;
        return true;
    }
    bool end_object() override
    {
        --depth_;
        if (depth_ == 1) {
            records.push_back(std::move(current_));
            overflowed.push_back(std::move(overflowedKey_));
            nulFields.push_back(std::move(nulField_));
        }
        return true;
    }
    bool start_array(std::size_t) override
    {
        if (depth_ == 0)
            rootIsArray = true;
        else if (depth_ == 1)
            ++values_;
        ++depth_;
        return true;
    }
    bool end_array() override
    {
        --depth_;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    bool Scalar(const std::string* text)
    {
        if (depth_ == 0)
            return false; // a bare value at the root
        if (depth_ >= 2 && text && nulField_.empty() && text->find('\0') != std::string::npos)
            nulField_ = VisibleNulText(key_) + " '" + VisibleNulText(*text) + "'";
        if (depth_ == 2 && text) {
            if (!text->empty() && text->front() == kOverflowMark && overflowedKey_.empty())
                overflowedKey_ = key_;
            current_[key_] = *text;
        }
        return true;
    }

    int depth_ = 0;
    size_t values_ = 0;
    std::string key_;
    std::string overflowedKey_;
    std::string nulField_;
    std::map<std::string, std::string> current_;
};

// Whether a line holds nothing but NUL characters (and blanks): the trace
// of bytes never written, no record's text.
bool IsNulLine(std::string_view line)
{
    return !line.empty() && line.find('\0') != std::string_view::npos &&
           std::all_of(line.begin(), line.end(), [](char c) { return c == '\0' || IsBlankChar(c); });
}

// The text without what follows its last line break when that is nothing
// but NULs and blanks (the trace a crash leaves of blocks never written):
// it stands in no record, as after a JSON or XML text. NULs on the last
// line itself stay, as part of the record they cut short. trailingNul:
// whether there was such a tail.
std::string_view BeforeTrailingNuls(std::string_view text, bool& trailingNul)
{
    const size_t lastBreak = text.find_last_of("\r\n");
    const size_t tail = lastBreak == std::string_view::npos ? 0 : lastBreak + 1;
    trailingNul = IsNulLine(text.substr(tail));
    return trailingNul ? text.substr(0, tail) : text;
}

// "KEYWORD = value [unit]" or "KEYWORD value": the keyword ends at the first
// blank or '='; the value is the rest without the separator and without a
// trailing unit in square brackets.
bool SplitKvnLine(std::string_view line, std::string_view& keyword, std::string_view& value)
{
    size_t end = 0;
    while (end < line.size() && line[end] != '=' && !IsBlankChar(line[end]))
        ++end;
    keyword = line.substr(0, end);
    std::string_view rest = line.substr(end);
    while (!rest.empty() && (rest.front() == '=' || IsBlankChar(rest.front())))
        rest.remove_prefix(1);
    rest = TrimBlanks(rest);
    if (!rest.empty() && rest.back() == ']') {
        const size_t open = rest.rfind('[');
        if (open != std::string_view::npos && open > 0 && IsBlankChar(rest[open - 1]))
            rest = TrimBlanks(rest.substr(0, open));
    }
    value = rest;
    return !keyword.empty() && !value.empty();
}

// The text without its NUL characters.
std::string WithoutNuls(std::string_view text)
{
    std::string out(text);
    out.erase(std::remove(out.begin(), out.end(), '\0'), out.end());
    return out;
}

// The keywords a record of a KVN text that holds a NUL must hold to be taken
// as whole beside NULs: those of the text's records that plainly end where
// the next begins (no NUL on their lines or between them), or, when none
// does, every keyword a record reads.
KeywordBits KvnWholeRecordKeywords(std::string_view text)
{
    GPTextLines lines(text);
    std::string_view line;
    std::string_view keyword;
    std::string_view value;
    std::string first;
    KeywordBits record = 0;
    KeywordBits whole = 0;
    bool clean = false;
    while (lines.Next(line)) {
        const bool nul = line.find('\0') != std::string_view::npos;
        if (line.empty() || !SplitKvnLine(line, keyword, value)) {
            clean = clean && !nul;
            continue;
        }
        const std::string bare = WithoutNuls(keyword);
        if (first.empty() || EqualsIgnoreCase(bare, first)) {
            if (clean)
                whole |= record;
            if (first.empty())
                first = bare;
            record = 0;
            clean = true;
        }
        clean = clean && !nul;
        record |= KeywordBit(keyword);
    }
    return whole != 0 ? whole : AllKeywordBits();
}

// Whether a two-line text gives its sets titles (three-line sets): a line
// that is no set's line stands before a line 1.
bool TwoLineTextHasTitles(std::string_view text)
{
    GPTextLines lines(text);
    std::string_view line;
    bool afterTitle = false;
    while (lines.Next(line)) {
        if (line.empty())
            continue;
        const bool setLine = line.size() == 69 && (line.compare(0, 2, "1 ") == 0 || line.compare(0, 2, "2 ") == 0);
        if (afterTitle && setLine && line[0] == '1')
            return true;
        afterTitle = !setLine && !IsNulLine(line);
    }
    return false;
}

} // namespace

// ---- Lines --------------------------------------------------------------------

bool GPTextLines::Next(std::string_view& line)
{
    const size_t size = text_.size();
    if (position_ >= size)
        return false;
    // A plain loop: find_first_of asks memchr of its two characters for
    // every character of the text, a quarter of a KVN import's work.
    const char* const data = text_.data();
    size_t end = position_;
    while (end < size && data[end] != '\n' && data[end] != '\r')
        ++end;
    // A last line without a line break still counts.
    size_t next = end;
    while (next < size && (data[next] == '\r' || data[next] == '\n'))
        ++next;
    lineNumber_ = nextLineNumber_;
    // A CR LF pair ends one line, a CR or an LF alone one each.
    for (size_t i = end; i < next; ++i)
        if (text_[i] == '\n' || i + 1 >= size || text_[i + 1] != '\n')
            ++nextLineNumber_;
    line = TrimBlanks(text_.substr(position_, end - position_));
    position_ = next;
    return true;
}

// ---- Base ----------------------------------------------------------------------

GPRecordSink CatalogRecordSink(SatelliteCatalog& catalog, SatelliteGroupMap* groups)
{
    return [&catalog, groups](const OrbitMeanElementsMessageNameId& record) {
        return ApplyReceivedElementSet(catalog, groups, record, true, true);
    };
}

GPReadFromFile::GPReadFromFile(GPRecordSink sink, const CancelFlag* cancel) : sink_(std::move(sink)), cancel_(cancel) {}

std::string GPReadFromFile::GetExtensions() const
{
    return "|.txt|";
}

bool GPReadFromFile::ParseText(std::string_view)
{
    return false;
}

bool GPReadFromFile::ReadFile(const std::string& path)
{
    if (source_.empty())
        source_ = std::filesystem::path(path).filename().string();
    TextFile text;
    return ReadTextFile(path, text) && ParseText(text.Text());
}

std::string VisibleNulText(std::string_view text)
{
    constexpr size_t kMaxBytes = 60;
    std::string out;
    for (const char c : text) {
        if (out.size() >= kMaxBytes) {
            // Not inside a character: continuation bytes go with their lead.
            while (!out.empty() && (static_cast<unsigned char>(out.back()) & 0xC0) == 0x80)
                out.pop_back();
            if (!out.empty() && (static_cast<unsigned char>(out.back()) & 0x80) != 0)
                out.pop_back();
            out += "...";
            break;
        }
        if (c == '\0')
            out += "<NUL>";
        else
            out += c;
    }
    return out;
}

void GPReadFromFile::NoteNul(const std::string& field)
{
    if (!refusal_)
        refusal_ = HoldsNulReason(field);
}

void GPReadFromFile::NoteRefusal(std::string why)
{
    if (!refusal_)
        refusal_ = std::move(why);
}

std::string GPReadFromFile::SourceText() const
{
    return source_.empty() ? std::string("the text") : "'" + source_ + "'";
}

void GPReadFromFile::RefuseNotedRecord(const std::string& object)
{
    if (!refusal_)
        return;
    ReportRefusedElementSet(object, source_, *refusal_);
    refusal_.reset();
}

void RefuseElementSetRowWithNul(const std::vector<std::string>& header, const std::vector<std::string>& fields,
                                const std::string& source, size_t line)
{
    std::map<std::string, std::string> named;
    for (size_t i = 0; i < fields.size() && i < header.size(); ++i)
        named[header[i]] = fields[i];
    std::string field = CsvFieldWithNul(header, fields);
    const std::string where = line != 0 ? LineOfFile(line) : std::string();
    if (field.empty())
        field = where.empty() ? std::string("text") : where;
    else if (!where.empty())
        field += " (" + where + ")";
    ReportRefusedElementSet(NulRecordObject(named), source, HoldsNulReason(field));
}

std::string CsvFieldWithNul(const std::vector<std::string>& header, const std::vector<std::string>& fields)
{
    for (size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].find('\0') == std::string::npos)
            continue;
        const std::string name = i < header.size() ? VisibleNulText(header[i]) : StrFormat("column %zu", i + 1);
        return name + " '" + VisibleNulText(fields[i]) + "'";
    }
    return {};
}

void GPReadFromFile::ReportNulPassedOver(const std::string& where) const
{
    std::string text = where.empty() ? SourceText() : where + " of " + SourceText();
    if (!text.empty())
        text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    ReportWarning(FormatStringId(IDS_GP_NUL_PASSED_OVER, text.c_str()));
}

bool GPReadFromFile::StoreKeywordMap()
{
    if (refusal_) {
        // A record of keywords none of which is an element set's is not one
        // of this reader's records (a text offered to every reader).
        if (HoldsElementSetKeyword(keywords_))
            RefuseNotedRecord(NulRecordObject(keywords_));
        refusal_.reset();
        keywords_.clear();
        return false;
    }
    const OrbitMeanElementsMessageNameId record(keywords_);
    keywords_.clear();
    return StoreElementSet(record);
}

bool GPReadFromFile::StoreElementSet(const OrbitMeanElementsMessageNameId& record)
{
    if (record.IsValid() && record.noradCatId != -1) {
        ++readCount_;
        if (sink_ && sink_(record)) {
            ++updatedCount_;
            return true;
        }
        return false;
    }
    if (!ReportUnreadCatalogNumber(record) && !record.objectName.empty())
        ReportWarning(FormatStringId(IDS_GP_INVALID_OMM, BoundedObjectName(record.objectName).c_str()));
    return false;
}

const std::vector<GPReaderFactory>& GPReaderTable()
{
    static const std::vector<GPReaderFactory> table = {
        &MakeReader<GPReadFromFileXML>, &MakeReader<GPReadFromFileKVN>, &MakeReader<GPReadFromFileJSON>,
        &MakeReader<GPReadFromFileCSV>, &MakeReader<GPReadFromFileTLE>};
    return table;
}

const std::vector<GPFileTypeFilter>& GPFileTypeFilters()
{
    static const std::vector<GPFileTypeFilter> filters = {
        {"*.csv", IDS_FILTER_GP_CSV}, {"*.json", IDS_FILTER_GP_JSON}, {"*.kvn", IDS_FILTER_OMM_KVN}, {"*.xml", IDS_FILTER_OMM_XML},
        {"*.tle", IDS_FILTER_TWO_LINE}, {"*.3le", IDS_FILTER_THREE_LINE}, {"*.*", IDS_FILTER_ALL_FILES}};
    return filters;
}

bool GPReadFromFile::ImportFile(const std::string& path, const GPRecordSink& sink, const CancelFlag* cancel,
                                GPImportCounts* counts)
{
    const std::filesystem::path file(path);
    const std::string displayName = file.filename().string();
    const std::string key = "|" + Lower(file.extension().string()) + "|";
    ReportInformation(FormatStringId(IDS_GP_UPDATING_FOR, displayName.c_str()));

    TextFile text;
    FileReadResult read;
    if (ReadTextFile(path, text, &read)) {
        for (const GPReaderFactory factory : GPReaderTable()) {
            if (cancel && cancel->IsCancelled())
                break;
            const std::unique_ptr<GPReadFromFile> reader = factory(sink, cancel);
            if (Lower(reader->GetExtensions()).find(key) == std::string::npos)
                continue;
            reader->SetSourceName(displayName);
            if (reader->ParseText(text.Text())) {
                ReportInformation(FormatStringId(IDS_GP_UPDATED_COUNTS, reader->GetUpdatedCount(), reader->GetReadCount()));
                if (counts) {
                    counts->updated = reader->GetUpdatedCount();
                    counts->read = reader->GetReadCount();
                }
                return true;
            }
        }
    }
    // A folder, a named pipe, a device: refused before it was opened for
    // reading (a pipe or /dev/zero would never end), and said so.
    if (read.notRegular != 0)
        ReportWarning(FormatStringId(IDS_GP_NOT_A_FILE, path.c_str(), FileTypeText(read.notRegular).c_str()));
    else if (read.tooLarge)
        ReportWarning(FormatStringId(IDS_GP_FILE_TOO_LARGE, path.c_str()));
    // Cut off by the program's end: what was read is kept, and the file may
    // well hold element sets.
    else if (cancel && cancel->IsCancelled())
        ReportInformation(FormatStringId(IDS_GP_IMPORT_CANCELLED, displayName.c_str()));
    else
        ReportInformation(FormatStringId(IDS_GP_NONE_FOUND));
    return false;
}

bool GPReadFromFile::ImportText(std::string_view text, const GPRecordSink& sink, const CancelFlag* cancel,
                                GPImportCounts* counts, const std::string& source)
{
    for (const GPReaderFactory factory : GPReaderTable()) {
        if (cancel && cancel->IsCancelled())
            return false;
        const std::unique_ptr<GPReadFromFile> reader = factory(sink, cancel);
        reader->SetSourceName(source);
        if (reader->ParseText(text)) {
            ReportInformation(FormatStringId(IDS_GP_UPDATED_COUNTS, reader->GetUpdatedCount(), reader->GetReadCount()));
            if (counts) {
                counts->updated = reader->GetUpdatedCount();
                counts->read = reader->GetReadCount();
            }
            return true;
        }
    }
    return false;
}

// ---- XML ------------------------------------------------------------------------

std::string GPReadFromFileXML::GetExtensions() const
{
    return "|.txt|.xml|";
}

bool GPReadFromFileXML::ParseText(std::string_view text)
{
    pugi::xml_document document;
    return ReadLoaded(LoadXml(text, document, XmlNulRule::List), document);
}

bool GPReadFromFileXML::ReadLoaded(const XmlLoad& load, const pugi::xml_document& document)
{
    if (!load.loaded) {
        // A NUL in a name of what is plainly XML, or XML that opens as
        // UTF-16 or UTF-32 and reads neither so nor as bytes: no record of
        // it can be read, and the log says why.
        if (load.nul && load.markup)
            ReportWarning(FormatStringId(IDS_XML_FILE_HOLDS_NUL, SourceName().c_str(), load.why.c_str()));
        else if (!load.wideEncoding.empty() && load.markup)
            ReportWarning(FormatStringId(IDS_XML_FILE_NOT_WIDE, SourceName().c_str(), load.wideEncoding.c_str(),
                                         load.why.c_str()));
        return false;
    }
    XmlWalker walker(*this, keywords_, load.nuls, [this](std::string why) { NoteRefusal(std::move(why)); });
    const bool accepted = walker.ReadDocument(document);
    if ((walker.LeftNuls() || load.nulOutsideValues) && walker.SawRecord())
        ReportNulPassedOver({});
    return accepted;
}

// ---- KVN ------------------------------------------------------------------------

std::string GPReadFromFileKVN::GetExtensions() const
{
    return "|.txt|.kvn|";
}

bool GPReadFromFileKVN::ParseText(std::string_view text)
{
    const bool mayHoldNul = text.find('\0') != std::string_view::npos;
    bool trailingNul = false;
    const std::string_view body = mayHoldNul ? BeforeTrailingNuls(text, trailingNul) : text;
    GPTextLines lines(body);
    // NULs in place of a record's last lines look like NULs after it: beside
    // them a record is taken only when it holds the keywords that the text's
    // plainly whole records hold.
    const KeywordBits whole = mayHoldNul ? KvnWholeRecordKeywords(body) : 0;
    std::string_view line;
    std::string firstKeyword;
    bool accepted = false;
    keywords_.clear();
    // Lines with a NUL that no record holds (before the first, or after a
    // whole record's last value), said when the text holds element-set
    // keywords. Those after the last keyword line so far wait: a later line
    // of the same record puts them inside it.
    std::vector<size_t> passedOver;
    std::vector<size_t> waiting;
    std::string firstWaiting;
    bool sawElementSetKeyword = false;
    // Whether the record being read ends whole before NULs that start on
    // line `at`; if not, it is refused for them.
    const auto endsWhole = [&](size_t at) {
        const KeywordBits missing = whole & ~KeywordBitsOf(keywords_);
        if (missing == 0)
            return true;
        NoteRefusal(StrFormat("values stop at NUL characters (%s) without its %s", LineOfFile(at).c_str(),
                              OrbitMeanElementsKeywords()[static_cast<size_t>(std::countr_zero(missing))].c_str()));
        return false;
    };
    while (lines.Next(line)) {
        if (IsCancelled())
            return false;
        const bool nul = mayHoldNul && line.find('\0') != std::string_view::npos;
        std::string_view keyword;
        std::string_view value;
        if (line.empty() || !SplitKvnLine(line, keyword, value)) {
            if (nul && waiting.empty())
                firstWaiting = "line '" + VisibleNulText(line) + "' (" + LineOfFile(lines.LineNumber()) + ")";
            if (nul)
                waiting.push_back(lines.LineNumber());
            continue;
        }
        // A NUL in the keyword leaves where records start as it is.
        std::string withoutNuls;
        if (nul)
            withoutNuls = WithoutNuls(keyword);
        const std::string_view bare = nul ? std::string_view(withoutNuls) : keyword;
        const bool starts = firstKeyword.empty() || EqualsIgnoreCase(bare, firstKeyword);
        if (starts) {
            if (!waiting.empty() && (firstKeyword.empty() || endsWhole(waiting.front())))
                passedOver.insert(passedOver.end(), waiting.begin(), waiting.end());
        } else if (!waiting.empty()) {
            NoteNul(firstWaiting);
        }
        waiting.clear();
        if (firstKeyword.empty())
            firstKeyword = bare;
        else if (starts && StoreKeywordMap())
            accepted = true;
        if (nul)
            NoteNul(NulFieldText(keyword, value, lines.LineNumber()));
        if (mayHoldNul && !sawElementSetKeyword)
            sawElementSetKeyword = IsElementSetKeyword(bare);
        keywords_[std::string(keyword)] = std::string(value);
    }
    // NULs after the last record: passed over when it ends whole.
    bool tailPassedOver = trailingNul;
    if ((!waiting.empty() || trailingNul) && !firstKeyword.empty() &&
        !endsWhole(waiting.empty() ? lines.EndLineNumber() : waiting.front())) {
        waiting.clear();
        tailPassedOver = false;
    }
    passedOver.insert(passedOver.end(), waiting.begin(), waiting.end());
    if (!firstKeyword.empty() && StoreKeywordMap())
        accepted = true;
    if (sawElementSetKeyword) {
        for (const size_t number : passedOver)
            ReportNulPassedOver("line " + std::to_string(number));
        if (tailPassedOver)
            ReportNulPassedOver({});
    }
    return accepted;
}

// ---- JSON -----------------------------------------------------------------------

std::string GPReadFromFileJSON::GetExtensions() const
{
    return "|.txt|.json|";
}

bool GPReadFromFileJSON::ParseText(std::string_view text)
{
    const JsonRawNuls nuls = EscapeJsonRawNuls(text);
    text = JsonTextOf(text, nuls);
    const std::string prepared = PrepareJsonText(text);
    if (!prepared.empty())
        text = prepared;
    JsonCollector collector;
    const bool parsed = nlohmann::json::sax_parse(text.begin(), text.end(), &collector,
                                                  nlohmann::json::input_format_t::json, true, false);
    if (!parsed || !collector.rootIsArray)
        return false;
    // A NUL outside the strings of a record refuses it; one in a value that
    // is no record, or outside every value, is passed over.
    bool passedOver = nuls.outsideValues;
    for (const size_t value : nuls.values) {
        const auto record = std::lower_bound(collector.ordinals.begin(), collector.ordinals.end(), value);
        if (record == collector.ordinals.end() || *record != value) {
            passedOver = true;
            continue;
        }
        std::string& field = collector.nulFields[static_cast<size_t>(record - collector.ordinals.begin())];
        if (field.empty())
            field = "text outside any string";
    }
    for (size_t i = 0; i < collector.records.size(); ++i) {
        if (IsCancelled())
            break;
        keywords_ = std::move(collector.records[i]);
        if (!collector.nulFields[i].empty()) {
            NoteNul(collector.nulFields[i]);
            StoreKeywordMap();
            continue;
        }
        if (collector.overflowed[i].empty()) {
            StoreKeywordMap();
            continue;
        }
        // That record alone is refused.
        const OrbitMeanElementsMessageNameId record(keywords_);
        keywords_.clear();
        ReportWarning(FormatStringId(IDS_GP_UNUSABLE_ELEMENTS, ElementSetObjectText(record).c_str(),
                                     ("the number of " + collector.overflowed[i] + " is out of range").c_str()));
    }
    if (passedOver && collector.objects > 0)
        ReportNulPassedOver({});
    return collector.objects > 0;
}

// ---- CSV ------------------------------------------------------------------------

std::string GPReadFromFileCSV::GetExtensions() const
{
    return "|.txt|.csv|";
}

bool GPReadFromFileCSV::ParseText(std::string_view text)
{
    const bool mayHoldNul = text.find('\0') != std::string_view::npos;
    bool trailingNul = false;
    const std::string_view body = mayHoldNul ? BeforeTrailingNuls(text, trailingNul) : text;
    GPTextLines lines(body);
    std::string_view line;
    std::vector<std::string> header;
    std::vector<std::string> fields;
    // Per column, the record keyword its exact name stands for (or null):
    // the same record as through the keyword map, without building one.
    std::vector<const std::string*> columnKeywords;
    bool haveHeader = false;
    bool accepted = false;
    std::vector<size_t> passedOver;
    // A NUL is said only for a table with an element-set keyword column
    // (a text offered to every reader is not reported by this one for
    // nothing).
    bool elementSetTable = false;
    while (lines.Next(line)) {
        if (line.empty())
            continue;
        const bool nul = mayHoldNul && line.find('\0') != std::string_view::npos;
        if (!haveHeader) {
            SplitCsvLine(line, header);
            haveHeader = true;
            for (const std::string& name : header) {
                const std::string* keyword = nullptr;
                for (const std::string& known : OrbitMeanElementsKeywords())
                    if (name == known)
                        keyword = &known;
                columnKeywords.push_back(keyword);
                elementSetTable = elementSetTable || keyword;
            }
            if (nul) {
                // Every row is read through the header: none can be read.
                if (elementSetTable) {
                    size_t column = 0;
                    while (column < header.size() && header[column].find('\0') == std::string::npos)
                        ++column;
                    const std::string where =
                        column < header.size()
                            ? StrFormat("column %zu '%s'", column + 1, VisibleNulText(header[column]).c_str())
                            : LineOfFile(lines.LineNumber());
                    ReportWarning(FormatStringId(IDS_GP_NUL_IN_HEADER, SourceText().c_str(), where.c_str()));
                }
                return false;
            }
            continue;
        }
        if (IsCancelled())
            return false;
        if (nul && IsNulLine(line)) {
            // Between two rows it stands in neither.
            passedOver.push_back(lines.LineNumber());
            continue;
        }
        SplitCsvLine(line, fields);
        if (nul) {
            if (elementSetTable)
                RefuseElementSetRowWithNul(header, fields, SourceName(), lines.LineNumber());
            continue;
        }
        if (fields.size() != header.size())
            continue;
        OrbitMeanElementsMessageNameId record;
        for (size_t i = 0; i < fields.size(); ++i)
            if (columnKeywords[i])
                record.SetField(*columnKeywords[i], fields[i]);
        record.UpdateDerivedFields();
        record.valid = record.noradCatId != -1;
        if (StoreElementSet(record))
            accepted = true;
    }
    if (elementSetTable) {
        for (const size_t number : passedOver)
            ReportNulPassedOver("line " + std::to_string(number));
        if (trailingNul)
            ReportNulPassedOver({});
    }
    return accepted;
}

// ---- Two- and three-line element sets -------------------------------------------

std::string GPReadFromFileTLE::GetExtensions() const
{
    return "|.txt|.tle|.2le|.3le|";
}

bool GPReadFromFileTLE::ParseText(std::string_view text)
{
    const bool mayHoldNul = text.find('\0') != std::string_view::npos;
    bool trailingNul = false;
    const std::string_view body = mayHoldNul ? BeforeTrailingNuls(text, trailingNul) : text;
    GPTextLines lines(body);
    std::string_view line;
    std::string name;
    std::string firstLine;
    bool awaitingSecond = false;
    bool accepted = false;
    // Where a NUL stands in the title or line 1 being held (empty: none);
    // lines with a NUL that no set took are passed over, which is said when
    // the text holds two-line sets at all.
    std::string nameNul;
    std::string firstNul;
    size_t nameLine = 0;
    size_t firstLineNumber = 0;
    std::vector<size_t> passedOver;
    bool sawFirstLine = false;
    // A line of NULs between line 1 and line 2.
    std::string innerNul;
    size_t innerLine = 0;
    // Line 1 given up: its NULs and those after it stood in no set taken.
    const auto dropFirst = [&] {
        if (awaitingSecond && !firstNul.empty())
            passedOver.push_back(firstLineNumber);
        if (awaitingSecond && !innerNul.empty())
            passedOver.push_back(innerLine);
        innerNul.clear();
    };
    const auto nulAt = [&](std::string_view what) {
        const size_t at = mayHoldNul ? what.find('\0') : kNoNul;
        return at == kNoNul ? std::string()
                            : StrFormat("column %zu, %s", at + 1, LineOfFile(lines.LineNumber()).c_str());
    };
    // In a text without titles a line of NULs before a set is no title: it
    // stands between two sets. Where sets have titles it stands in place
    // of one, and the set is not taken under another name.
    const bool titled = mayHoldNul && TwoLineTextHasTitles(body);
    while (lines.Next(line)) {
        if (line.empty())
            continue;
        const bool nul = mayHoldNul && line.find('\0') != std::string_view::npos;
        if (nul && IsNulLine(line) && (awaitingSecond || !titled)) {
            if (!awaitingSecond)
                passedOver.push_back(lines.LineNumber());
            else if (innerNul.empty()) {
                // Between a set's two lines: in that set.
                innerNul = "line '" + VisibleNulText(line) + "' (" + LineOfFile(lines.LineNumber()) + ")";
                innerLine = lines.LineNumber();
            }
            continue;
        }
        // A set's line cut short by NULs is still that line: the NULs
        // refuse its set.
        std::string_view shape = line;
        while (nul && !shape.empty() && shape.back() == '\0')
            shape.remove_suffix(1);
        const bool fullLength = shape.size() == 69 || (nul && shape.size() >= 2 && shape.size() < 69);
        if (fullLength && line.compare(0, 2, "1 ") == 0) {
            dropFirst();
            firstLine.assign(line);
            firstNul = nulAt(line);
            firstLineNumber = lines.LineNumber();
            awaitingSecond = true;
            sawFirstLine = true;
            continue;
        }
        if (!(fullLength && line.compare(0, 2, "2 ") == 0 && awaitingSecond)) {
            if (!nameNul.empty())
                passedOver.push_back(nameLine);
            dropFirst();
            name.assign(line);
            nameNul = nulAt(line);
            nameLine = lines.LineNumber();
            firstNul.clear();
            awaitingSecond = false;
            continue;
        }
        if (IsCancelled())
            return false;
        std::string objectName = name;
        // A closing " [x]" status mark is not part of the name.
        const size_t n = objectName.size();
        if (n > 4 && objectName[n - 4] == ' ' && objectName[n - 3] == '[' && objectName[n - 1] == ']')
            objectName.resize(n - 4);
        const std::string secondNul = nulAt(line);
        if (!nameNul.empty() || !firstNul.empty() || !innerNul.empty() || !secondNul.empty()) {
            // The set is refused whole: a NUL in its title or a line.
            NoteNul(!nameNul.empty()    ? "title '" + VisibleNulText(objectName) + "' (" + nameNul + ")"
                    : !firstNul.empty() ? "line 1 (" + firstNul + ")"
                    : !innerNul.empty() ? innerNul
                                        : "line 2 (" + secondNul + ")");
            RefuseNotedRecord(!objectName.empty() ? VisibleNulText(objectName)
                                                  : VisibleNulText(TrimBlanks(firstLine.substr(2, 5))));
            name.clear();
            nameNul.clear();
            firstNul.clear();
            innerNul.clear();
            awaitingSecond = false;
            continue;
        }
        OrbitMeanElementsMessage elements;
        uint32_t catalogNumber = 0;
        TwoLineErrorInfo why;
        const bool parsed = ParseTwoLineElements(firstLine, line, elements, catalogNumber, &why) && elements.IsValid();
        if (parsed) {
            OrbitMeanElementsMessageNameId record;
            static_cast<OrbitMeanElementsMessage&>(record) = elements;
            record.noradCatId = static_cast<int32_t>(catalogNumber);
            record.objectName = objectName.empty() ? record.objectId : objectName;
            if (StoreElementSet(record))
                accepted = true;
        } else if (why.error == TwoLineError::CatalogNumber) {
            // Other refused pairs go unreported; this one names a satellite
            // the user may look for.
            ReportTwoLineCatalogNumber(objectName.empty() ? elements.objectId : objectName, firstLine);
        }
        name.clear();
        nameNul.clear();
        awaitingSecond = false;
    }
    if (!nameNul.empty())
        passedOver.push_back(nameLine);
    dropFirst();
    if (sawFirstLine) {
        std::sort(passedOver.begin(), passedOver.end());
        for (const size_t number : passedOver)
            ReportNulPassedOver("line " + std::to_string(number));
        if (trailingNul)
            ReportNulPassedOver({});
    }
    return accepted;
}
