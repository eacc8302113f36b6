#pragma once
// Readers of general-perturbations element sets in five formats: CCSDS OMM
// as XML, as keyword = value text (KVN), JSON arrays of OMM objects, CSV
// tables headed by OMM keywords, and two- or three-line element sets. Each
// element set becomes a named mean-elements record that goes to a record
// sink, normally the satellite catalogue (forced update, frozen satellites
// left alone).
//
// A JSON number beyond the range of a double refuses its own record (with a
// warning naming it) instead of the whole text. So does a NUL in a record,
// raw or written as a reference ("&#0;", "\u0000"), in every format, and an
// OMM XML value that holds an element beside its text: the warning names
// the source, the object and the field (and, in the line formats, the line),
// the other records are read, and a NUL outside any record (after a text's
// last value among them) is reported as passed over. Such warnings come only from a text that
// holds records of the reader's own format (an OMM keyword for KVN and CSV, a
// line 1 for two-line sets), so that a text offered to every reader in turn
// is not reported by those it is not written for.
//
// Entry points: GPReadFromFile::ImportFile picks readers by the file's
// extension; GPReadFromFile::ImportText offers a text of unknown format to
// every reader in the fixed order XML, KVN, JSON, CSV, TLE; the first reader
// that accepts ends the search.
//
// Threads: the element-set worker. A reader object is used by one thread and
// lives for one import attempt; the catalogue takes its own locks.

#include "model/elements/OrbitMeanElementsMessage.h"
#include "model/core/Progress.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class SatelliteCatalog;
class SatelliteGroupMap;
struct XmlLoad;
namespace pugi {
class xml_document;
}

// Takes one valid record that carries a catalogue number; true when it
// changed what it keeps.
using GPRecordSink = std::function<bool(const OrbitMeanElementsMessageNameId& record)>;

// The catalogue as a sink: ApplyReceivedElementSet respecting the frozen mark
// and forcing the update (imported element sets replace even newer ones), so
// a satellite new to the catalogue joins the root group of groups (when
// given): a file names no group. Sets that SGP4 cannot take are refused there
// with a warning, so even a forced import never replaces a good set with one
// that cannot be propagated.
GPRecordSink CatalogRecordSink(SatelliteCatalog& catalog, SatelliteGroupMap* groups = nullptr);

struct GPImportCounts {
    int updated = 0; // element sets that changed the sink
    int read = 0;    // valid element sets with a catalogue number
};

class GPReadFromFile {
public:
    explicit GPReadFromFile(GPRecordSink sink, const CancelFlag* cancel = nullptr);
    virtual ~GPReadFromFile() = default;
    GPReadFromFile(const GPReadFromFile&) = delete;
    GPReadFromFile& operator=(const GPReadFromFile&) = delete;

    // One file: reports 61328 with the file's name, reads it and offers the
    // text to each reader whose extension list holds the file's extension
    // (lower-cased); the first that accepts reports 61657 with its counts and
    // ends with true. Otherwise reports 61020 and returns false, or, when
    // cancel was set (the program ending), that the import was cancelled.
    static bool ImportFile(const std::string& path, const GPRecordSink& sink, const CancelFlag* cancel = nullptr,
                           GPImportCounts* counts = nullptr);
    // A downloaded text of unknown format: every reader in table order; the
    // first that accepts reports 61657 and ends with true. False without a
    // message when none accepts.
    // source: what the log names the text by (an address), empty for none.
    static bool ImportText(std::string_view text, const GPRecordSink& sink, const CancelFlag* cancel = nullptr,
                           GPImportCounts* counts = nullptr, const std::string& source = {});

    // Lower-case extensions between vertical bars, "|.txt|" for the base.
    virtual std::string GetExtensions() const;
    // Parses a whole text; true when the reader accepts it.
    virtual bool ParseText(std::string_view text);
    // Parses a file by name as the import reads it: its text once
    // (ReadTextFile), then ParseText.
    bool ReadFile(const std::string& path);

    // Builds a record from the keyword map and stores it; the map is emptied
    // afterwards so that no keyword carries over into the next record.
    bool StoreKeywordMap();
    // Valid with a catalogue number: counted as read and handed to the sink
    // (counted as updated when the sink changed). Otherwise a record with a
    // name is reported (61489, warning) and dropped.
    bool StoreElementSet(const OrbitMeanElementsMessageNameId& record);

    int GetReadCount() const { return readCount_; }
    int GetUpdatedCount() const { return updatedCount_; }

    // What the log names the text by: a file's name, an address.
    void SetSourceName(std::string name) { source_ = std::move(name); }
    const std::string& SourceName() const { return source_; }

protected:
    bool IsCancelled() const { return cancel_ && cancel_->IsCancelled(); }

    // A NUL met in the record being read; field names it for the log
    // ("NORAD_CAT_ID '255<NUL>44' (line 7 of the file)"). The first fault
    // noted counts.
    void NoteNul(const std::string& field);
    // A fault that refuses the record being read, said of its field ("its
    // ..." follows: "NORAD_CAT_ID holds the element <b> beside the text
    // '602'"). The first counts.
    void NoteRefusal(std::string why);
    // Refuses the record noted with a fault: a warning naming the source,
    // the object and the fault. The note is cleared.
    void RefuseNotedRecord(const std::string& object);
    // A NUL outside any record ("line 7", or empty: somewhere in the text).
    void ReportNulPassedOver(const std::string& where) const;
    // "'iss.kvn'", or "the text" without a source.
    std::string SourceText() const;

    std::map<std::string, std::string> keywords_;

private:
    GPRecordSink sink_;
    const CancelFlag* cancel_;
    int readCount_ = 0;
    int updatedCount_ = 0;
    std::string source_;
    std::optional<std::string> refusal_;
};

// A text for the log with each NUL shown as "<NUL>", at most 60 bytes.
std::string VisibleNulText(std::string_view text);
// The first field of a CSV row that holds a NUL, for the log, named by the
// header (else by its column): "NORAD_CAT_ID '255<NUL>44'"; empty when none
// does.
std::string CsvFieldWithNul(const std::vector<std::string>& header, const std::vector<std::string>& fields);
// A row of a CSV table of element sets (header: its keywords) that holds a
// NUL is refused whole, read neither up to the NUL nor past it: the warning
// names the object (OBJECT_NAME and NORAD_CAT_ID as written), the source
// (empty: none), the field and the line (0: none given).
void RefuseElementSetRowWithNul(const std::vector<std::string>& header, const std::vector<std::string>& fields,
                                const std::string& source, size_t line);

class GPReadFromFileXML : public GPReadFromFile {
public:
    using GPReadFromFile::GPReadFromFile;
    std::string GetExtensions() const override;
    bool ParseText(std::string_view text) override;

private:
    bool ReadLoaded(const XmlLoad& load, const pugi::xml_document& document);
};

class GPReadFromFileKVN : public GPReadFromFile {
public:
    using GPReadFromFile::GPReadFromFile;
    std::string GetExtensions() const override;
    bool ParseText(std::string_view text) override;
};

class GPReadFromFileJSON : public GPReadFromFile {
public:
    using GPReadFromFile::GPReadFromFile;
    std::string GetExtensions() const override;
    bool ParseText(std::string_view text) override;
};

class GPReadFromFileCSV : public GPReadFromFile {
public:
    using GPReadFromFile::GPReadFromFile;
    std::string GetExtensions() const override;
    bool ParseText(std::string_view text) override;
};

class GPReadFromFileTLE : public GPReadFromFile {
public:
    using GPReadFromFile::GPReadFromFile;
    std::string GetExtensions() const override;
    bool ParseText(std::string_view text) override;
};

// The reader table, in its fixed order: XML, KVN, JSON, CSV, TLE.
using GPReaderFactory = std::unique_ptr<GPReadFromFile> (*)(const GPRecordSink& sink, const CancelFlag* cancel);
const std::vector<GPReaderFactory>& GPReaderTable();

// File types of the element-set file chooser: pattern and string-table number
// of the description, in the chooser's order.
struct GPFileTypeFilter {
    const char* pattern;
    int descriptionId;
};
const std::vector<GPFileTypeFilter>& GPFileTypeFilters();

// The next line of a text, as the line-based readers take them: up to the
// next CR, or the next LF when the rest holds no CR; a run of line breaks is
// one break; trimmed. The last line is returned even without a line break.
// False when nothing is left.
class GPTextLines {
public:
    explicit GPTextLines(std::string_view text) : text_(text) {}
    bool Next(std::string_view& line);
    // The number of the line Next returned last, counting empty lines (a CR
    // LF pair, a CR or an LF ends one), from 1.
    size_t LineNumber() const { return lineNumber_; }
    // The number of the line after the last line break read so far.
    size_t EndLineNumber() const { return nextLineNumber_; }

private:
    std::string_view text_;
    size_t position_ = 0;
    size_t lineNumber_ = 0;
    size_t nextLineNumber_ = 1;
};
