#pragma once
// Typed XML attribute readers and the load/save conventions of every XML store.
//
// Readers return true when the attribute exists, and false leaving the out value
// unchanged when it does not (GetAttributeString alone empties its out value
// first). Numeric readers never report malformed text: a value that does not
// start with a number reads as 0, like the C conversion functions, and the
// reader still returns true. All numbers are read and written in the C locale.
//
// Stores: LoadXmlStore loads a missing file as empty without a message; a file
// that exists but cannot be read also loads as empty, but is first moved aside
// ("<name>.damaged-<UTC time>") and reported as an error, so that no later save
// can overwrite what may still be recovered. SaveXmlFile writes no declaration
// and no indentation, and replaces the file only once the new content is
// completely on disk (written to "<name>.tmp-<pid>-<n>" and renamed); each load
// removes such temporaries of the store whose process is gone.

#include "model/core/SystemTime.h"

#include <pugixml.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

bool GetAttributeText(const pugi::xml_node& element, const char* name, std::string& value);
bool GetAttributeText(const pugi::xml_node& element, const std::string& name, std::string& value);
bool GetAttributeString(const pugi::xml_node& element, const char* name, std::string& value);
bool GetAttributeBool(const pugi::xml_node& element, const char* name, bool& value);
bool GetAttributeInt(const pugi::xml_node& element, const char* name, int& value);
bool GetAttributeInt32(const pugi::xml_node& element, const char* name, int32_t& value);
bool GetAttributeLong(const pugi::xml_node& element, const char* name, int32_t& value);
bool GetAttributeUInt(const pugi::xml_node& element, const char* name, uint32_t& value);
bool GetAttributeDWord(const pugi::xml_node& element, const char* name, uint32_t& value);
bool GetAttributeColor(const pugi::xml_node& element, const char* name, uint32_t& value);
bool GetAttributeULong(const pugi::xml_node& element, const char* name, uint32_t& value);
bool GetAttributeShort(const pugi::xml_node& element, const char* name, int16_t& value);
bool GetAttributeDouble(const pugi::xml_node& element, const char* name, double& value);
// An attribute that names an object (an object identifier, an observer id),
// read whole: true when it is present and its whole text, blanks around it
// allowed, is one base-10 32-bit integer in digits with an optional minus
// (identifiers are written as signed numbers: "none" is -1, observer and
// body ids are negative); no plus, point or exponent. Otherwise false, value
// unchanged, and a present attribute gets a warning naming it: read by its
// leading digits as GetAttributeInt32 reads, "1073741826.5" would name
// satellite 2.
bool GetAttributeWholeInt32(const pugi::xml_node& element, const char* name, int32_t& value);
// "YYYYMMDD": true only for year >= 1, month 1-12 and day 1-31; sets year,
// month and day and leaves the other members alone.
bool GetAttributeDate(const pugi::xml_node& element, const char* name, SystemTime& value);

// Writers: integers as decimal text, doubles with six significant digits ("%g")
// unless written exactly.
void SetAttributeText(pugi::xml_node& element, const char* name, std::string_view value);
void SetAttributeInt(pugi::xml_node& element, const char* name, long long value);
void SetAttributeDoubleG6(pugi::xml_node& element, const char* name, double value);
void SetAttributeDoubleExact(pugi::xml_node& element, const char* name, double value);

// Element names that carry a number ("ID25544"): built with "%d", read back by
// dropping the prefix and reading the rest as decimal digits only
// (ParseUnsignedDigits, 0 to 4294967295). False when the prefix differs or the
// rest is no such number: read by its leading digits, "ID2.5544E+04" would
// stand for object 2.
std::string MakeNumberedName(const char* prefix, long long number);
bool ParseNumberedName(std::string_view name, std::string_view prefix, long long& number);
// The number of an element name whose first two characters, whatever they
// are, come before it (the object lists of a document, the group and observer
// stores): decimal digits only, from 1 to high. Otherwise 0; a name of more
// than two characters then gets a warning naming it, so that an object left
// out of a list is not left out without a word.
uint32_t NumberAfterTwoCharacters(std::string_view name, uint32_t high);

// Every XML text of the program is loaded here, as pugixml loads it with
// its defaults. pugixml writes a reference to NUL ("&#0;", "&#x0;", or a
// number that wraps to 0 in 32 bits) into the value as a NUL byte, which
// ends the value there without a word; XML has no such character. A text
// that holds such a reference is therefore looked into first, without
// pugixml's decoding, and the values that refer to NUL are named; a text
// without one (every file the program writes) is parsed once.
enum class XmlNulRule {
    // A value that refers to NUL refuses the text, as a text that does not
    // parse, naming where it stands (stores, documents, data files).
    Refuse,
    // Such values are kept with each NUL written "<NUL>" and listed, so that
    // a reader refuses only the record that holds one; a NUL byte counts as
    // a reference to NUL where a value may hold it (a text, an attribute
    // value, a CDATA section), and one elsewhere outside a name (a comment,
    // a processing instruction) is only noted. So is one that stands before
    // the document element's content, in a name there included (the
    // declaration "<<NUL>?xml", the document element's start tag): it is
    // dropped, where it would leave no XML to read. A text whose first bytes
    // are those of UTF-16 or UTF-32 and that does not read so is read as
    // bytes, its zero bytes NULs, when it reads so.
    List,
};

// A value that holds a NUL: an attribute (of its element), or a text or
// CDATA node (attribute null).
struct XmlNulValue {
    pugi::xml_node node;
    pugi::xml_attribute attribute;
};

struct XmlLoad {
    bool loaded = false;
    // Not loaded: why, for the log ("a NUL character at byte 20", "a
    // reference to the NUL character in the attribute NAME of <ID25544>",
    // or pugixml's description and the byte it stopped at), and whether a
    // NUL was the cause.
    std::string why;
    bool nul = false;
    // Not parsed: whether the text opens with "<" after blanks and NULs, as
    // XML does (a NUL in a text of another format is no XML reader's to
    // name).
    bool markup = false;
    pugi::xml_parse_status status = pugi::status_ok;
    // The byte of the text where it was refused (for a line and column; a
    // value's element for a NUL in a value), -1 when not known.
    long long offset = -1;
    // XmlNulRule::List: the values holding a NUL, in document order, and
    // whether a NUL byte stood outside every value.
    std::vector<XmlNulValue> nuls;
    bool nulOutsideValues = false;
    // XmlNulRule::List, not loaded: the encoding its first bytes gave it
    // ("UTF-16", "UTF-32") when it read neither so nor as bytes (why is
    // then pugixml's description of the first), else empty.
    std::string wideEncoding;
};
// Parses a text held in memory into a fresh document (empty unless loaded).
XmlLoad LoadXml(std::string_view text, pugi::xml_document& document, XmlNulRule rule = XmlNulRule::Refuse);
// Loads a whole file as LoadXml loads a text with XmlNulRule::Refuse, up to
// 1 GB; a file that cannot be read is refused with the system's reason
// (status file_not_found when nothing is there). Nothing is reported.
XmlLoad LoadXmlFromFile(const std::string& path, pugi::xml_document& document);

// Loads a whole file into a fresh document; false when it is missing or does
// not parse (the document is then empty). A file refused for a NUL (a NUL
// byte where the parse stopped, or a reference to NUL) is reported as a
// warning naming it and where the NUL stands.
bool LoadXmlFile(const std::string& path, pugi::xml_document& document);
// LoadXml with XmlNulRule::Refuse (nothing is reported); why, when given,
// says why a text was refused.
bool LoadXmlText(std::string_view text, pugi::xml_document& document, std::string* why = nullptr);
// The root element of a loaded document (null when there is none).
pugi::xml_node DocumentElement(const pugi::xml_document& document);

enum class XmlStoreState {
    Loaded,
    Missing,
    // Existed but could not be read: moved aside (or, when even that failed,
    // protected from every later save in this process) and reported.
    Damaged,
};
// Loads a store file; the document is empty unless the result is Loaded.
// savePath is where the store is saved (empty: path itself). Only a damaged
// file there is moved aside; one elsewhere (the program's shipped copy) is
// reported and left in place, since no save writes over it.
XmlStoreState LoadXmlStore(const std::string& path, pugi::xml_document& document, const std::string& savePath = {});

// Saves without declaration or indentation through a temporary file of its own
// in the same folder and a rename, so a failed save never leaves a truncated
// store behind and each installed file is one whole save, whichever process
// saves. Saves of one path in this process run one after the other. False
// (nothing written) for a damaged store that could not be moved aside.
// reason, when given, receives why a save failed: the system's text of the
// error, or that the store is kept for recovery.
bool SaveXmlFile(const pugi::xml_document& document, const std::string& path, std::string* reason = nullptr);
// The document as text, in the form SaveXmlFile writes.
std::string XmlToString(const pugi::xml_document& document);
