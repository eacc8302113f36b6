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

// ---- XML ---------------------------------------------------------------------

class XmlWalker {
public:
    explicit XmlWalker(GPReadFromFile& reader, std::map<std::string, std::string>& keywords)
        : reader_(reader), keywords_(keywords) {}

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

private:
    bool ReadElement(const pugi::xml_node& element, bool inside, int depth)
    {
        const bool isOmm = EqualsIgnoreCase(element.name(), "omm");
        const bool collect = isOmm || inside;
        if (collect) {
            for (const pugi::xml_attribute& attribute : element.attributes())
                keywords_[attribute.name()] = attribute.value();
        }
        for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
            switch (child.type()) {
            case pugi::node_pcdata:
            case pugi::node_cdata:
                if (collect)
                    keywords_[element.name()] = child.value();
                break;
            case pugi::node_element:
                if (depth < kMaxXmlDepth)
                    ReadElement(child, collect, depth + 1);
                break;
            default:
                break;
            }
        }
        return isOmm ? reader_.StoreKeywordMap() : false;
    }

    GPReadFromFile& reader_;
    std::map<std::string, std::string>& keywords_;
};

// ---- JSON --------------------------------------------------------------------

// The JSON parser gives up on the whole text at a number beyond the range of
// a double (1e400), so such numbers first become strings that start with this
// mark (written "\u0001"); the collector refuses the one record that holds one.
constexpr char kOverflowMark = '\x01';

// The text with every number outside strings that does not fit in a double
// written as a marked string; empty when there is none (the text stands).
std::string MarkOverflowingNumbers(std::string_view text)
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
        while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.' ||
                                     text[end] == 'e' || text[end] == 'E' || text[end] == '+' || text[end] == '-'))
            ++end;
        const std::string number(text.substr(i, end - i));
        if (!std::isfinite(CStrToD(number.c_str()))) {
            out.append(text.substr(copied, i - copied));
            out += "\"\\u0001"; // the mark, escaped as JSON requires
            out += number;
            out += '"';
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
    std::string text;
    if (!ReadTextFile(path, text))
        return false;
    return ParseText(text);
}

bool GPReadFromFile::StoreKeywordMap()
{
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
                                GPImportCounts* counts)
{
    for (const GPReaderFactory factory : GPReaderTable()) {
        if (cancel && cancel->IsCancelled())
            return false;
        const std::unique_ptr<GPReadFromFile> reader = factory(sink, cancel);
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
    if (!LoadXmlText(text, document))
        return false;
    return XmlWalker(*this, keywords_).ReadDocument(document);
}

bool GPReadFromFileXML::ReadFile(const std::string& path)
{
    std::string bytes;
    pugi::xml_document document;
    if (!ReadElementSetBytes(path, bytes) || !LoadXmlText(bytes, document))
        return false;
    return XmlWalker(*this, keywords_).ReadDocument(document);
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
    while (lines.Next(line)) {
        if (IsCancelled())
            return false;
        std::string_view keyword;
        std::string_view value;
        if (line.empty() || !SplitKvnLine(line, keyword, value))
            continue;
        if (firstKeyword.empty()) {
            firstKeyword.assign(keyword);
        } else if (EqualsIgnoreCase(keyword, firstKeyword)) {
            if (StoreKeywordMap())
                accepted = true;
        }
        keywords_[std::string(keyword)] = std::string(value);
    }
    if (!firstKeyword.empty() && StoreKeywordMap())
        accepted = true;
    return accepted;
}

// ---- JSON -----------------------------------------------------------------------

std::string GPReadFromFileJSON::GetExtensions() const
{
    return "|.txt|.json|";
}

bool GPReadFromFileJSON::ParseText(std::string_view text)
{
    const std::string marked = MarkOverflowingNumbers(text);
    if (!marked.empty())
        text = marked;
    JsonCollector collector;
    const bool parsed = nlohmann::json::sax_parse(text.begin(), text.end(), &collector,
                                                  nlohmann::json::input_format_t::json, true, false);
    if (!parsed || !collector.rootIsArray)
        return false;
    for (size_t i = 0; i < collector.records.size(); ++i) {
        if (IsCancelled())
            break;
        keywords_ = std::move(collector.records[i]);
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
    return collector.objects > 0;
}

bool GPReadFromFileJSON::ReadFile(const std::string& path)
{
    std::string bytes;
    if (!ReadElementSetBytes(path, bytes))
        return false;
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
    while (lines.Next(line)) {
        if (line.empty())
            continue;
        if (!haveHeader) {
            SplitCsvLine(line, header);
            haveHeader = true;
            for (const std::string& name : header) {
                const std::string* keyword = nullptr;
                for (const std::string& known : OrbitMeanElementsKeywords())
                    if (name == known)
                        keyword = &known;
                columnKeywords.push_back(keyword);
            }
            continue;
        }
        if (IsCancelled())
            return false;
        SplitCsvLine(line, fields);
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
    while (lines.Next(line)) {
        if (line.empty())
            continue;
        const bool fullLength = line.size() == 69;
        if (fullLength && line.compare(0, 2, "1 ") == 0) {
            firstLine.assign(line);
            awaitingSecond = true;
            continue;
        }
        if (!(fullLength && line.compare(0, 2, "2 ") == 0 && awaitingSecond)) {
            name.assign(line);
            awaitingSecond = false;
            continue;
        }
        if (IsCancelled())
            return false;
        OrbitMeanElementsMessage elements;
        uint32_t catalogNumber = 0;
        TwoLineErrorInfo why;
        const bool parsed = ParseTwoLineElements(firstLine, line, elements, catalogNumber, &why) && elements.IsValid();
        std::string objectName = name;
        // A closing " [x]" status mark is not part of the name.
        const size_t n = objectName.size();
        if (n > 4 && objectName[n - 4] == ' ' && objectName[n - 3] == '[' && objectName[n - 1] == ']')
            objectName.resize(n - 4);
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
        awaitingSecond = false;
    }
    return accepted;
}
