#pragma once
// The one in-memory form of a general-perturbations element set, whatever its
// source: two-line element sets (model/TwoLineElements.h), CCSDS Orbit
// Mean-Elements Messages given as keyword/value pairs, the compact attributes
// of the satellite catalogue file, and user-made satellites.
//
// A plain value: copy it freely; a record is not shared between threads
// without the owner's lock (a Satellite's propagator lock).

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <pugixml.hpp>

// The eleven doubles of an element set in this order; result caches keep a
// copy to notice changed elements (exact comparison).
struct MeanElements {
    double meanMotionDot = 0;   // MEAN_MOTION_DOT, rev/day^2 (half the first derivative)
    double meanMotionDdot = 0;  // MEAN_MOTION_DDOT, rev/day^3 (one sixth of the second)
    double bstar = 0;           // BSTAR, 1/Earth radii
    double inclination = 0;     // INCLINATION, degrees
    double raOfAscNode = 0;     // RA_OF_ASC_NODE, degrees
    double eccentricity = 0;    // ECCENTRICITY
    double meanMotion = 0;      // MEAN_MOTION, rev/day
    double argOfPericenter = 0; // ARG_OF_PERICENTER, degrees
    double meanAnomaly = 0;     // MEAN_ANOMALY, degrees
    double epochJulianDay = 0;  // epoch Julian day part (ends in .5)
    double epochDayFraction = 0; // epoch fraction; day + fraction = Julian date (UTC)
};

// True when all eleven doubles are exactly equal (a NaN on either side differs).
bool SameMeanElements(const MeanElements& a, const MeanElements& b);

class OrbitMeanElementsMessage {
public:
    OrbitMeanElementsMessage() = default;
    OrbitMeanElementsMessage(const OrbitMeanElementsMessage&) = default;
    OrbitMeanElementsMessage& operator=(const OrbitMeanElementsMessage&) = default;
    virtual ~OrbitMeanElementsMessage() = default;

    // Element set invalid, the element doubles and the epoch Julian day 0, the
    // three integers 0, classification "U", launch year, number and piece
    // number -1. OBJECT_ID, EPOCH, the piece letters and the epoch fraction
    // keep their values.
    virtual void Clear();
    void CopyFrom(const OrbitMeanElementsMessage& other) { *this = other; }

    bool IsValid() const { return valid; }
    MeanElements GetMeanElements() const;
    bool HasSameElements(const OrbitMeanElementsMessage& other) const;

    // EPOCH ("YYYY-MM-DDThh:mm:ss.ssssss") to the epoch Julian day and
    // fraction; unchanged unless all six fields read.
    void UpdateEpochJulianDate();
    // OBJECT_ID ("YYYY-NNNP...") to launch year, number, piece letters and
    // piece number; the year and number take what reads, the letters and
    // piece number change only when all three read.
    void ParseObjectId();
    void UpdateDerivedFields();
    // Calendar year of the epoch and its day of year (1.0 = 1 January 00:00).
    void GetEpochYearAndDayOfYear(int& year, double& dayOfYear) const;

    // The compact form of the satellite catalogue file: VRSN (required), CLSN,
    // EPHM and OMM (13 comma-separated fields). False when VRSN is missing
    // (nothing read); the record becomes valid when OMM is present.
    bool ReadXmlAttributes(const pugi::xml_node& element);
    // Writes VRSN, NAME, CLSN (unless "U"), EPHM (unless 0) and OMM, the
    // doubles with six significant digits.
    void WriteXmlAttributes(pugi::xml_node& element, const std::string& name) const;

    // --- The record, in the order of the message's keywords ---
    bool valid = false;
    double meanMotionDot = 0;
    double meanMotionDdot = 0;
    double bstar = 0;
    double inclination = 0;
    double raOfAscNode = 0;
    double eccentricity = 0;
    double meanMotion = 0;
    double argOfPericenter = 0;
    double meanAnomaly = 0;
    double epochJulianDay = 0;
    double epochDayFraction = 0;
    std::string objectId;            // OBJECT_ID, international designator "1998-067A"
    std::string epoch;               // EPOCH, UTC "2024-02-29T12:00:00.000000"
    std::string classificationType = "U";
    int32_t elementSetNo = 0;
    int32_t revAtEpoch = 0;
    int32_t ephemerisType = 0;
    // Derived from OBJECT_ID; -1 when unknown.
    std::string launchPiece;
    int32_t launchYear = -1;
    int32_t launchNumber = -1;
    int32_t launchPieceNumber = -1;
};

// The largest catalogue number a satellite can carry (the 22-bit index of
// an object identifier, model/core/ObjectId.h, less one).
inline constexpr uint32_t kMaxNoradCatId = 4194302;

// Why a NORAD_CAT_ID text names no satellite, for the message log: the text
// (its first 40 characters) and the rule it breaks.
std::string CatalogNumberRefusal(const std::string& text);

// A received message: the record plus the object name and catalogue number.
class OrbitMeanElementsMessageNameId : public OrbitMeanElementsMessage {
public:
    // Cleared: no name, NORAD_CAT_ID -1.
    OrbitMeanElementsMessageNameId();
    // From keyword -> value (exact, case-sensitive keywords); valid when
    // NORAD_CAT_ID was given as a catalogue number (UnreadCatalogNumber).
    explicit OrbitMeanElementsMessageNameId(const std::map<std::string, std::string>& values);
    // From parallel keyword and value lists (trimmed, keywords matched without
    // regard to case); lists of different lengths leave the record cleared and
    // invalid.
    OrbitMeanElementsMessageNameId(const std::vector<std::string>& keywords, const std::vector<std::string>& values);

    void Clear() override;
    void ReadFromMap(const std::map<std::string, std::string>& values);
    // Applies one keyword (case-insensitive); false for a keyword not in the table.
    bool SetField(const std::string& keyword, const std::string& value);

    // Whether the fields hold what the element-set formats write, as a
    // received set must: EPOCH in the message layout (IsOmmEpochText; that
    // it names a real time is IsUsableElementSet's check), the
    // texts of EPHEMERIS_TYPE, ELEMENT_SET_NO and REV_AT_EPOCH whole numbers
    // of 32 bits, and REV_AT_EPOCH not negative. A counter that does not read
    // is never stored as another number; the set is refused instead. False
    // with the reason otherwise.
    bool HoldsFormatValues(std::string& reason) const;

    // The NORAD_CAT_ID text last given when it was not a catalogue number
    // (decimal digits, blanks around them allowed, 1 to kMaxNoradCatId);
    // nothing when the field was not given or read. Such a record names no
    // satellite (NORAD_CAT_ID -1) and so is not valid: its leading digits
    // would name another one ("2.5544E+04" satellite 2).
    const std::optional<std::string>& UnreadCatalogNumber() const { return unreadCatalogNumber_; }

    std::string objectName;   // OBJECT_NAME
    int32_t noradCatId = -1;  // NORAD_CAT_ID, -1 = none

private:
    // The table's conversion for an exactly spelled keyword.
    bool Apply(const std::string& keyword, const std::string& value);
    // A counter's text, or sets its entry of unreadCounters_.
    void ApplyCounter(size_t index, const std::string& value, int32_t& field);

    // The texts of EPHEMERIS_TYPE, ELEMENT_SET_NO and REV_AT_EPOCH (in that
    // order) that did not read as their numbers; empty when they did.
    std::string unreadCounters_[3];
    std::optional<std::string> unreadCatalogNumber_;
};

// The 17 keywords that fill a named record, in table order.
const std::vector<std::string>& OrbitMeanElementsKeywords();

// Piece number of launch piece letters: base 24 over A-Z without I and O
// (I counts as J, O as P), plus 1; "A" 1, "Z" 24, "BA" 25, "" 1. Characters
// other than letters are skipped. False (pieceNumber unchanged) when the
// number does not fit in 32 bits.
bool ComputeLaunchPieceNumber(const std::string& letters, int32_t& pieceNumber);

// An EPOCH text that reads in full and names a real calendar date and time
// (whole seconds checked).
bool IsValidOmmEpoch(const std::string& text);
// An EPOCH text in the layout the message formats write, YYYY-MM-DDThh:mm:ss
// with optional decimals of the seconds and an optional closing Z (blanks
// around it, which XML collapses, are allowed); whether it names a real time
// is IsValidOmmEpoch's question. IsValidOmmEpoch alone reads the seconds as
// any decimal number and ignores what follows them, so it takes
// "...:00.000000e999" or "...:00xyz".
bool IsOmmEpochText(const std::string& text);

// sscanf for the element-set formats, always in the C locale: whitespace in
// the format skips any whitespace, other characters must match, and the
// conversions %d (int*), %ld (long*), %u (unsigned*), %lu (unsigned long*),
// %s (std::string*), %c (char*, width characters) and %lf (double*) take an
// optional width. Integers saturate instead of overflowing; %u takes no sign;
// %lf reads decimal numbers only (no nan, inf or hexadecimal). Returns the
// number of conversions made before the first that failed.
int ScanElementFields(const char* text, const char* format, ...);
