#include "model/acquisition/GPDataReaders.h"

#include "model/core/AtomicFile.h"
#include "model/core/Formatting.h"
#include "model/core/Numbers.h"
#include "model/core/Report.h"
#include "model/objects/SatelliteCatalog.h"
#include "model/objects/SatelliteGroup.h"
#include "model/core/StringTable.h"
#include "model/elements/TwoLineElements.h"
#include "model/core/Xml.h"

#include <nlohmann/json.hpp>

#include <algorithm>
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
void ReportNulElementSet(const std::string& object, const std::string& source, const std::string& field)
{
    const std::string named = object + (source.empty() ? std::string() : " in '" + source + "'");
    ReportWarning(FormatStringId(IDS_GP_UNUSABLE_ELEMENTS, named.c_str(), ("its " + field + " holds a NUL character").c_str()));
}

// ---- XML ---------------------------------------------------------------------

class XmlWalker {
public:
    // nuls: the values of the text that hold a NUL; noteNul: a value of the
    // record being read holds one (field and value for the log).
    XmlWalker(GPReadFromFile& reader, std::map<std::string, std::string>& keywords,
              const std::vector<XmlNulValue>& nuls, std::function<void(const std::string&)> noteNul)
        : reader_(reader), keywords_(keywords), noteNul_(std::move(noteNul))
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
    size_t NulsIn(const void* object) const { return nuls_.empty() ? 0 : nuls_.count(object); }

    void Collect(const char* key, std::string value, size_t nuls)
    {
        if (nuls != 0) {
            nulsMet_ += nuls;
            noteNul_(std::string(key) + " '" + VisibleNulText(value) + "'");
        }
        keywords_[key] = std::move(value);
    }

    bool ReadElement(const pugi::xml_node& element, bool inside, int depth)
    {
        const bool isOmm = EqualsIgnoreCase(element.name(), "omm");
        const bool collect = isOmm || inside;
        sawRecord_ = sawRecord_ || isOmm;
        if (collect) {
            for (const pugi::xml_attribute& attribute : element.attributes())
                Collect(attribute.name(), attribute.value(), NulsIn(attribute.internal_object()));
        }
        // The element's value is its whole text, as XML has it: its text and
        // CDATA children joined, whatever comments or processing
        // instructions stand between them ("255<!-- x -->44" is 25544).
        std::string text;
        bool hasText = false;
        size_t textNuls = 0;
        for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
            switch (child.type()) {
            case pugi::node_pcdata:
            case pugi::node_cdata:
                if (collect) {
                    text += child.value();
                    hasText = true;
                    textNuls += NulsIn(child.internal_object());
                }
                break;
            case pugi::node_element:
                if (depth < kMaxXmlDepth)
                    ReadElement(child, collect, depth + 1);
                break;
            default:
                break;
            }
        }
        if (hasText)
            Collect(element.name(), std::move(text), textNuls);
        return isOmm ? reader_.StoreKeywordMap() : false;
    }

    GPReadFromFile& reader_;
    std::map<std::string, std::string>& keywords_;
    std::function<void(const std::string&)> noteNul_;
    std::set<const void*> nuls_;
    size_t nulsMet_ = 0;
    bool sawRecord_ = false;
};

// ---- JSON --------------------------------------------------------------------

// The JSON parser gives up on the whole text at a number beyond the range of
// a double (1e400), so such numbers first become strings that start with this
// mark (written "\u0001"); the collector refuses the one record that holds one.
constexpr char kOverflowMark = '\x01';

// NUL bytes of a JSON text: in a string written "\u0000" (which the
// collector meets in the value), elsewhere a blank, noted by the record it
// stands in (the index of the object in the root array) or, between records,
// as kNoNul.
struct JsonNuls {
    std::vector<size_t> outsideStrings;
};

// The text with every number outside strings that does not fit in a double
// written as a marked string, and every NUL byte as JsonNuls says; empty
// when there is none (the text stands).
std::string PrepareJsonText(std::string_view text, JsonNuls& nuls)
{
    std::string out;
    size_t copied = 0;
    bool inString = false;
    int depth = 0;
    size_t objects = 0; // objects begun directly inside the root
    const auto replace = [&](size_t at, size_t length, std::string_view with) {
        out.append(text.substr(copied, at - copied));
        out += with;
        copied = at + length;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\0') {
            if (inString) {
                replace(i, 1, "\\u0000");
            } else {
                replace(i, 1, " ");
                nuls.outsideStrings.push_back(depth >= 2 && objects > 0 ? objects - 1 : kNoNul);
            }
            continue;
        }
        if (inString) {
            if (c == '\\' && i + 1 < text.size() && text[i + 1] == '\0') {
                replace(i, 2, "\\u0000"); // a backslash before it escapes nothing
                ++i;
            } else if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
            continue;
        }
        if (c == '[' || c == '{') {
            if (c == '{' && depth == 1)
                ++objects;
            ++depth;
            continue;
        }
        if (c == ']' || c == '}') {
            --depth;
            continue;
        }
        if (c != '-' && !(c >= '0' && c <= '9'))
            continue;
        size_t end = i + 1;
        while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.' ||
                                     text[end] == 'e' || text[end] == 'E' || text[end] == '+' || text[end] == '-'))
            ++end;
        const std::string number(text.substr(i, end - i));
        if (!std::isfinite(CStrToD(number.c_str()))) {
            // the mark, escaped as JSON requires
            replace(i, end - i, "\"\\u0001" + number + "\"");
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
    std::string key_;
    std::string overflowedKey_;
    std::string nulField_;
    std::map<std::string, std::string> current_;
};

// A whole element-set file's bytes, as they are (the XML and JSON readers
// detect their encodings themselves), within the text files' bound.
bool ReadElementSetBytes(const std::string& path, std::string& bytes)
{
    return ReadRegularFile(path, kMaxTextFileBytes, bytes).Ok();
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

} // namespace

// ---- Lines --------------------------------------------------------------------

bool GPTextLines::Next(std::string_view& line)
{
    const size_t size = text_.size();
    if (position_ >= size)
        return false;
    size_t end = text_.find_first_of("\r\n", position_);
    size_t next = end;
    if (end == std::string_view::npos) {
        end = size; // a last line without a line break still counts
        next = size;
    } else {
        while (next < size && (text_[next] == '\r' || text_[next] == '\n'))
            ++next;
    }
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
    std::string text;
    if (!ReadTextFile(path, text))
        return false;
    return ParseText(text);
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

void GPReadFromFile::NoteNul(std::string field)
{
    if (!nulField_)
        nulField_ = std::move(field);
}

std::string GPReadFromFile::SourceText() const
{
    return source_.empty() ? std::string("the text") : "'" + source_ + "'";
}

void GPReadFromFile::RefuseNulRecord(const std::string& object)
{
    if (!nulField_)
        return;
    ReportNulElementSet(object, source_, *nulField_);
    nulField_.reset();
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
    ReportNulElementSet(NulRecordObject(named), source, field);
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
    if (nulField_) {
        // A record of keywords none of which is an element set's is not one
        // of this reader's records (a text offered to every reader).
        if (HoldsElementSetKeyword(keywords_))
            RefuseNulRecord(NulRecordObject(keywords_));
        nulField_.reset();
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

    std::string text;
    FileReadResult read;
    if (ReadTextFile(path, text, &read)) {
        for (const GPReaderFactory factory : GPReaderTable()) {
            if (cancel && cancel->IsCancelled())
                break;
            const std::unique_ptr<GPReadFromFile> reader = factory(sink, cancel);
            if (Lower(reader->GetExtensions()).find(key) == std::string::npos)
                continue;
            reader->SetSourceName(displayName);
            if (reader->ParseText(text)) {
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
    const XmlLoad load = LoadXml(text, document, XmlNulRule::List);
    if (!load.loaded) {
        // A NUL in a name of what is plainly XML: no record of it can be
        // read, and the log says why.
        const size_t start = text.find_first_not_of(" \t\r\n");
        if (load.nul && start != std::string_view::npos && text[start] == '<')
            ReportWarning(FormatStringId(IDS_XML_FILE_HOLDS_NUL, SourceName().c_str(), load.why.c_str()));
        return false;
    }
    XmlWalker walker(*this, keywords_, load.nuls, [this](const std::string& field) { NoteNul(field); });
    const bool accepted = walker.ReadDocument(document);
    if ((walker.LeftNuls() || load.nulOutsideValues) && walker.SawRecord())
        ReportNulPassedOver({});
    return accepted;
}

bool GPReadFromFileXML::ReadFile(const std::string& path)
{
    std::string bytes;
    if (!ReadElementSetBytes(path, bytes))
        return false;
    if (SourceName().empty())
        SetSourceName(std::filesystem::path(path).filename().string());
    return ParseText(bytes);
}

// ---- KVN ------------------------------------------------------------------------

std::string GPReadFromFileKVN::GetExtensions() const
{
    return "|.txt|.kvn|";
}

bool GPReadFromFileKVN::ParseText(std::string_view text)
{
    GPTextLines lines(text);
    std::string_view line;
    std::string firstKeyword;
    bool accepted = false;
    keywords_.clear();
    const bool mayHoldNul = text.find('\0') != std::string_view::npos;
    // Lines with a NUL before the first record, said when the text holds
    // element-set keywords.
    std::vector<size_t> passedOver;
    bool sawElementSetKeyword = false;
    while (lines.Next(line)) {
        if (IsCancelled())
            return false;
        const bool nul = mayHoldNul && line.find('\0') != std::string_view::npos;
        std::string_view keyword;
        std::string_view value;
        if (line.empty() || !SplitKvnLine(line, keyword, value)) {
            if (nul && firstKeyword.empty())
                passedOver.push_back(lines.LineNumber());
            else if (nul)
                NoteNul("line '" + VisibleNulText(line) + "' (" + LineOfFile(lines.LineNumber()) + ")");
            continue;
        }
        // A NUL in the keyword leaves where records start as it is.
        std::string bare(keyword);
        if (nul)
            bare.erase(std::remove(bare.begin(), bare.end(), '\0'), bare.end());
        if (firstKeyword.empty())
            firstKeyword = bare;
        else if (EqualsIgnoreCase(bare, firstKeyword) && StoreKeywordMap())
            accepted = true;
        if (nul)
            NoteNul(NulFieldText(keyword, value, lines.LineNumber()));
        if (mayHoldNul && !sawElementSetKeyword) {
            const std::vector<std::string>& known = OrbitMeanElementsKeywords();
            sawElementSetKeyword = std::find(known.begin(), known.end(), bare) != known.end();
        }
        keywords_[std::string(keyword)] = std::string(value);
    }
    if (!firstKeyword.empty() && StoreKeywordMap())
        accepted = true;
    if (sawElementSetKeyword)
        for (const size_t number : passedOver)
            ReportNulPassedOver("line " + std::to_string(number));
    return accepted;
}

// ---- JSON -----------------------------------------------------------------------

std::string GPReadFromFileJSON::GetExtensions() const
{
    return "|.txt|.json|";
}

bool GPReadFromFileJSON::ParseText(std::string_view text)
{
    JsonNuls nuls;
    const std::string prepared = PrepareJsonText(text, nuls);
    if (!prepared.empty())
        text = prepared;
    JsonCollector collector;
    const bool parsed = nlohmann::json::sax_parse(text.begin(), text.end(), &collector,
                                                  nlohmann::json::input_format_t::json, true, false);
    if (!parsed || !collector.rootIsArray)
        return false;
    bool passedOver = false;
    for (const size_t record : nuls.outsideStrings) {
        if (record < collector.nulFields.size()) {
            if (collector.nulFields[record].empty())
                collector.nulFields[record] = "text between its members";
        } else {
            passedOver = true;
        }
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

bool GPReadFromFileJSON::ReadFile(const std::string& path)
{
    std::string bytes;
    if (!ReadElementSetBytes(path, bytes))
        return false;
    if (SourceName().empty())
        SetSourceName(std::filesystem::path(path).filename().string());
    return ParseText(bytes);
}

// ---- CSV ------------------------------------------------------------------------

std::string GPReadFromFileCSV::GetExtensions() const
{
    return "|.txt|.csv|";
}

bool GPReadFromFileCSV::ParseText(std::string_view text)
{
    GPTextLines lines(text);
    std::string_view line;
    std::vector<std::string> header;
    std::vector<std::string> fields;
    // Per column, the record keyword its exact name stands for (or null):
    // the same record as through the keyword map, without building one.
    std::vector<const std::string*> columnKeywords;
    bool haveHeader = false;
    bool accepted = false;
    const bool mayHoldNul = text.find('\0') != std::string_view::npos;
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
    return accepted;
}

// ---- Two- and three-line element sets -------------------------------------------

std::string GPReadFromFileTLE::GetExtensions() const
{
    return "|.txt|.tle|.2le|.3le|";
}

bool GPReadFromFileTLE::ParseText(std::string_view text)
{
    GPTextLines lines(text);
    std::string_view line;
    std::string name;
    std::string firstLine;
    bool awaitingSecond = false;
    bool accepted = false;
    // Where a NUL stands in the title or line 1 being held (empty: none);
    // lines with a NUL that no set took are passed over, which is said when
    // the text holds two-line sets at all.
    const bool mayHoldNul = text.find('\0') != std::string_view::npos;
    std::string nameNul;
    std::string firstNul;
    size_t nameLine = 0;
    size_t firstLineNumber = 0;
    std::vector<size_t> passedOver;
    bool sawFirstLine = false;
    const auto nulAt = [&](std::string_view what) {
        const size_t at = mayHoldNul ? what.find('\0') : kNoNul;
        return at == kNoNul ? std::string()
                            : StrFormat("column %zu, %s", at + 1, LineOfFile(lines.LineNumber()).c_str());
    };
    while (lines.Next(line)) {
        if (line.empty())
            continue;
        const bool fullLength = line.size() == 69;
        if (fullLength && line.compare(0, 2, "1 ") == 0) {
            if (awaitingSecond && !firstNul.empty())
                passedOver.push_back(firstLineNumber);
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
            if (awaitingSecond && !firstNul.empty())
                passedOver.push_back(firstLineNumber);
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
        if (!nameNul.empty() || !firstNul.empty() || !secondNul.empty()) {
            // The set is refused whole: a NUL in its title or a line.
            NoteNul(!nameNul.empty()    ? "title '" + VisibleNulText(objectName) + "' (" + nameNul + ")"
                    : !firstNul.empty() ? "line 1 (" + firstNul + ")"
                                        : "line 2 (" + secondNul + ")");
            RefuseNulRecord(!objectName.empty() ? VisibleNulText(objectName)
                                                : VisibleNulText(TrimBlanks(firstLine.substr(2, 5))));
            name.clear();
            nameNul.clear();
            firstNul.clear();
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
    if (awaitingSecond && !firstNul.empty())
        passedOver.push_back(firstLineNumber);
    if (sawFirstLine) {
        std::sort(passedOver.begin(), passedOver.end());
        for (const size_t number : passedOver)
            ReportNulPassedOver("line " + std::to_string(number));
    }
    return accepted;
}
