/*
 * Turns OMM orbit data of one satellite into numeric elements and back, from keyword and value
 * pairs or from a single comma-separated XML attribute. Keyword input passes through Apply, which
 * converts each value by its keyword and keeps aside the text of a counter or catalogue number it
 * refuses; XML input is assigned by field position instead. Both whole-message paths end in
 * UpdateDerivedFields, which computes the Julian epoch and the launch numbers from the epoch and
 * object id texts, so those texts must be stored first. HoldsFormatValues later reports an epoch
 * text or counter that does not fit the format. WriteXmlAttributes and ReadXmlAttributes must
 * agree on field order, since the stored list carries no names.
 */
#include "model/elements/OrbitMeanElementsMessage.h"

#include "model/core/Numbers.h"
#include "model/astro/ValidSystemTime.h"
#include "model/core/Xml.h"
#include "platform/sgp4/sgp4.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <iterator>
#include <limits>

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads an unsigned decimal integer of at most width characters (0 = any)
// from text, saturating at max; false without a digit.
bool ReadDigits(const char*& p, int width, bool allowSign, bool& negative, unsigned long long max,
    unsigned long long& value)
{
    int used = 0;
    negative = false;
    // The sign uses up one column of the width, so a five-column field holds a sign and at most
    // four digits. A sign without digits after it still moves p, which does no harm because
    // ScanElementFields stops at that failure.
    if (allowSign && (*p == '+' || *p == '-') && (width == 0 || used < width)) {
        negative = *p == '-';
        ++p;
        ++used;
    }
    value = 0;
    int digits = 0;
    while (IsDigit(*p) && (width == 0 || used < width)) {
        const unsigned digit = static_cast<unsigned>(*p - '0');
        // The test comes before the multiplication, so value never exceeds max. With max
        // 2147483648 and value 214748364, a digit 8 gives exactly max, while a 9 fails the test
        // and is set to max. Further digits are still consumed, so the scan goes on after the
        // whole number.
        value = value > (max - digit) / 10 ? max : value * 10 + digit;
        ++p;
        ++used;
        ++digits;
    }
    return digits > 0;
}

// Length of the longest prefix of text (at most width characters, 0 = any)
// that is a decimal floating-point number; 0 when there is none.
size_t FloatPrefixLength(const char* p, int width)
{
    const size_t limit = width > 0 ? static_cast<size_t>(width) : std::strlen(p);
    size_t i = 0;
    // Positions at or past the width read as the end of the text, so the scan below needs no width
    // checks of its own. It never steps over the terminating NUL either, since i and j advance
    // only past characters that matched.
    auto at = [&](size_t k) { return k < limit ? p[k] : '\0'; };
    if (at(i) == '+' || at(i) == '-')
        ++i;
    size_t mantissaDigits = 0;
    while (IsDigit(at(i))) {
        ++i;
        ++mantissaDigits;
    }
    if (at(i) == '.') {
        ++i;
        while (IsDigit(at(i))) {
            ++i;
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0)
        return 0;
    // An exponent counts only when it has a digit; otherwise the prefix ends before the letter.
    // "2.5E" has length 3 and "2.5E+1" has length 6. ApplyCounter relies on this to see that text
    // is left over.
    if (at(i) == 'e' || at(i) == 'E') {
        size_t j = i + 1;
        if (at(j) == '+' || at(j) == '-')
            ++j;
        if (IsDigit(at(j))) {
            while (IsDigit(at(j)))
                ++j;
            i = j;
        }
    }
    return i;
}

// Saturating conversion of a long to an int32 field.
int32_t ToInt32(long value)
{
    // These tests matter where long has 64 bits: 3000000000 becomes 2147483647 instead of wrapping
    // to a negative number.
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

bool EqualsIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // The casts are needed because toupper is undefined for a negative char other than EOF,
        // which a byte above 0x7F is where char is signed.
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// The counters of a received message, in the order of unreadCounters_.
enum CounterIndex : size_t { kEphemerisType, kElementSetNo, kRevAtEpoch };
// what names the counter in the message of HoldsFormatValues. low is a double so that ApplyCounter
// can compare it with the parsed number before any conversion to an integer; the upper limit is
// INT32_MAX for all three.
struct Counter {
    const char* what;
    double low;
};
// A revolution count is not negative; the other two take any 32-bit value.
constexpr Counter kCounters[] = {
    {"ephemeris type", INT32_MIN},
    {"element set number", INT32_MIN},
    {"revolution number at epoch", 0},
};

struct EpochFields {
    unsigned year, month, day, hour, minute;
    double seconds;
};

// Needs all six numbers but checks no calendar ranges and ignores what follows the seconds, such
// as a final Z. "2024-03-05T06:07:08.5Z" gives 2024, 3, 5, 6, 7 and 8.5. It is looser than
// IsOmmEpochText: a month of one digit is accepted here. On false, f may be partly filled.
bool ScanEpoch(const std::string& text, EpochFields& f)
{
    return ScanElementFields(text.c_str(), "%4u-%2u-%2uT%2u:%2u:%lf", &f.year, &f.month, &f.day, &f.hour,
               &f.minute, &f.seconds)
        == 6 && std::isfinite(f.seconds);
}

}  // namespace

// Works like sscanf with a few conversions (d, u, s, c, lf) and returns how many were stored,
// stopping at the first mismatch; results stored before it remain. Unlike sscanf, %s takes a
// std::string*. The argument types must match the format exactly, since the compiler cannot check
// them here. Null text is scanned as empty.
int ScanElementFields(const char* text, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int conversions = 0;
    const char* p = text == nullptr ? "" : text;
    const char* f = format;
    while (*f != '\0') {
        // A blank in the format matches any run of blanks in the text, including none.
        if (IsBlankChar(*f)) {
            while (IsBlankChar(*f))
                ++f;
            while (IsBlankChar(*p))
                ++p;
            continue;
        }
        if (*f != '%') {
            if (*p != *f)
                break;
            ++p;
            ++f;
            continue;
        }
        ++f;
        int width = 0;
        while (IsDigit(*f))
            width = width * 10 + (*f++ - '0');
        bool isLong = false;
        if (*f == 'l') {
            isLong = true;
            ++f;
        }
        const char conversion = *f++;
        // Blanks before a field are skipped and do not count towards its width; only %c takes them
        // as data.
        if (conversion != 'c') {
            while (IsBlankChar(*p))
                ++p;
        }
        bool ok = false;
        switch (conversion) {
        case 'd': {
            bool negative = false;
            unsigned long long magnitude = 0;
            const unsigned long long max = isLong ? static_cast<unsigned long long>(LONG_MAX) + 1ULL
                                                  : static_cast<unsigned long long>(INT_MAX) + 1ULL;
            ok = ReadDigits(p, width, true, negative, max, magnitude);
            if (ok) {
                // The magnitude may be one past the positive maximum only for a negative value.
                if (!negative && magnitude == max)
                    magnitude = max - 1;
                // The negation is done in unsigned arithmetic, so the magnitude 2147483648 becomes
                // INT_MIN without overflowing an int on the way.
                if (isLong) {
                    *va_arg(args, long*) = negative ? static_cast<long>(0 - magnitude) : static_cast<long>(magnitude);
                } else {
                    *va_arg(args, int*) = negative ? static_cast<int>(0 - magnitude) : static_cast<int>(magnitude);
                }
            }
            break;
        }
        case 'u': {
            bool negative = false;
            unsigned long long value = 0;
            ok = ReadDigits(p, width, false, negative, isLong ? ULONG_MAX : UINT_MAX, value);
            if (ok) {
                if (isLong)
                    *va_arg(args, unsigned long*) = static_cast<unsigned long>(value);
                else
                    *va_arg(args, unsigned*) = static_cast<unsigned>(value);
            }
            break;
        }
        case 's': {
            const char* start = p;
            while (*p != '\0' && !IsBlankChar(*p) && (width == 0 || p - start < width))
                ++p;
            // An empty match is a failure, so ParseObjectId gets 2, not 3, for an id that has no
            // piece.
            ok = p > start;
            if (ok)
                va_arg(args, std::string*)->assign(start, p);
            break;
        }
        case 'c': {
            const int count = width == 0 ? 1 : width;
            // A %c field must be there in full, or memcpy would read past the end of the text. No
            // NUL is appended, so the caller's buffer needs count bytes and is not a C string by
            // itself.
            ok = std::strlen(p) >= static_cast<size_t>(count);
            if (ok) {
                std::memcpy(va_arg(args, char*), p, count);
                p += count;
            }
            break;
        }
        case 'f': {
            const size_t length = FloatPrefixLength(p, width);
            // Only %lf is accepted, because the result is stored through a double pointer; a plain
            // %f ends the scan.
            ok = isLong && length > 0;
            if (ok) {
                *va_arg(args, double*) = CStrToD(std::string_view(p, length));
                p += length;
            }
            break;
        }
        default:
            break;
        }
        // An argument is fetched only after its conversion succeeded. Stopping here keeps the
        // argument list in step with the format, as no later conversion can take the pointer meant
        // for this one.
        if (!ok)
            break;
        ++conversions;
    }
    va_end(args);
    return conversions;
}

// Compares exactly, without a tolerance, so a change in the last digit counts as a difference and
// a NaN is equal to nothing. The two epoch parts are compared separately: one instant split
// differently between day and fraction is not the same here.
bool SameMeanElements(const MeanElements& a, const MeanElements& b)
{
    return a.meanMotionDot == b.meanMotionDot && a.meanMotionDdot == b.meanMotionDdot && a.bstar == b.bstar
        && a.inclination == b.inclination && a.raOfAscNode == b.raOfAscNode && a.eccentricity == b.eccentricity
        && a.meanMotion == b.meanMotion && a.argOfPericenter == b.argOfPericenter && a.meanAnomaly == b.meanAnomaly
        && a.epochJulianDay == b.epochJulianDay && a.epochDayFraction == b.epochDayFraction;
}

void OrbitMeanElementsMessage::Clear()
{
    valid = false;
    meanMotionDot = meanMotionDdot = bstar = 0.0;
    inclination = raOfAscNode = eccentricity = meanMotion = argOfPericenter = meanAnomaly = 0.0;
    epochJulianDay = 0.0;
    elementSetNo = revAtEpoch = ephemerisType = 0;
    // assign rather than = "U": GCC 12 at -O3 warns falsely (-Wrestrict) on
    // the literal's replace once inlined here.
    classificationType.assign(1, 'U');
    // -1 marks a launch value that was not read; ParseObjectId stores only 0 or more for year and
    // number, and piece numbers start at 1.
    launchYear = launchNumber = launchPieceNumber = -1;
}

MeanElements OrbitMeanElementsMessage::GetMeanElements() const
{
    MeanElements m;
    m.meanMotionDot = meanMotionDot;
    m.meanMotionDdot = meanMotionDdot;
    m.bstar = bstar;
    m.inclination = inclination;
    m.raOfAscNode = raOfAscNode;
    m.eccentricity = eccentricity;
    m.meanMotion = meanMotion;
    m.argOfPericenter = argOfPericenter;
    m.meanAnomaly = meanAnomaly;
    m.epochJulianDay = epochJulianDay;
    m.epochDayFraction = epochDayFraction;
    return m;
}

// Names, counters and classification do not take part, so two messages that differ only in their
// element set number hold the same elements.
bool OrbitMeanElementsMessage::HasSameElements(const OrbitMeanElementsMessage& other) const
{
    return SameMeanElements(GetMeanElements(), other.GetMeanElements());
}

// An epoch text that ScanEpoch cannot read leaves the earlier Julian values in place. The date is
// kept in two doubles because a single one near 2460000 resolves only about 40 microseconds.
void OrbitMeanElementsMessage::UpdateEpochJulianDate()
{
    EpochFields f{};
    if (!ScanEpoch(epoch, f))
        return;
    SkyvaneSgp4CalendarToJulian(static_cast<int>(f.year), static_cast<int>(f.month), static_cast<int>(f.day),
        static_cast<int>(f.hour), static_cast<int>(f.minute), f.seconds, &epochJulianDay, &epochDayFraction);
}

// Splits an id such as "1998-067A" into year 1998, number 67 and piece "A", whose piece number is
// 1. The parts read before a mismatch are stored and the others keep their values. Numbers beyond
// the int32 range are limited to INT32_MAX, as a plain cast could make them negative and so look
// unread.
void OrbitMeanElementsMessage::ParseObjectId()
{
    unsigned year = 0, number = 0;
    std::string piece;
    // "%9s": at most nine piece characters.
    const int read = ScanElementFields(objectId.c_str(), "%u-%u%9s", &year, &number, &piece);
    if (read >= 1)
        launchYear = static_cast<int32_t>(std::min<unsigned>(year, INT32_MAX));
    if (read >= 2)
        launchNumber = static_cast<int32_t>(std::min<unsigned>(number, INT32_MAX));
    if (read == 3) {
        launchPiece = piece;
        ComputeLaunchPieceNumber(launchPiece, launchPieceNumber);
    }
}

// Must run after epoch or objectId changes. ReadXmlAttributes, ReadFromMap and the constructor
// from two lists call it themselves; SetField does not, so a caller that sets single fields has to
// call it afterwards.
void OrbitMeanElementsMessage::UpdateDerivedFields()
{
    UpdateEpochJulianDate();
    ParseObjectId();
}

// Takes the epoch from the Julian values, not from the text. Days and fractions are subtracted
// separately to keep the precision of the fraction. The 1.0 makes the count start at one: 1
// January 00:00 is 1.0 and 1 January 12:00 is 1.5.
void OrbitMeanElementsMessage::GetEpochYearAndDayOfYear(int& year, double& dayOfYear) const
{
    int month, day, hour, minute;
    double seconds, startDay, startFraction;
    SkyvaneSgp4JulianToCalendar(epochJulianDay, epochDayFraction, &year, &month, &day, &hour, &minute, &seconds);
    SkyvaneSgp4CalendarToJulian(year, 1, 1, 0, 0, 0.0, &startDay, &startFraction);
    dayOfYear = (epochJulianDay - startDay) + (epochDayFraction - startFraction) + 1.0;
}

bool OrbitMeanElementsMessage::ReadXmlAttributes(const pugi::xml_node& element)
{
    std::string text;
    // VRSN serves as the mark that the element holds a message; its value is not looked at.
    // Without it nothing is changed.
    if (!GetAttributeText(element, "VRSN", text))
        return false;
    if (!GetAttributeText(element, "CLSN", classificationType))
        classificationType.assign(1, 'U');
    ephemerisType = GetAttributeText(element, "EPHM", text) ? ToInt32(CStrToL(text.c_str())) : 0;

    // Read in place: the catalogue store holds one such text per satellite.
    const pugi::xml_attribute ommAttribute = element.attribute("OMM");
    // A message without OMM is still accepted, but its elements and valid stay as they were.
    if (!ommAttribute)
        return true;
    const std::string_view omm = ommAttribute.value();
    // Thirteen fields; the ones present are taken in order, an empty one
    // reads as 0 or the empty text, anything after the thirteenth is ignored.
    std::string_view fields[13];
    size_t n = 0, start = 0;
    while (n < 13) {
        const size_t comma = omm.find(',', start);
        fields[n++] = omm.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        if (comma == std::string_view::npos)
            break;
        // After a trailing comma, start equals the length of the text, which substr still accepts,
        // so the last field is empty rather than absent.
        start = comma + 1;
    }
    auto number = [&](size_t i) { return CStrToD(fields[i]); };
    // Reverses the unsigned form WriteXmlAttributes uses: a stored 4294967295 comes back as -1.
    auto counter = [&](size_t i) { return static_cast<int32_t>(static_cast<uint32_t>(CStrToUL(fields[i]))); };
    // Each index is the position of the value in the format of WriteXmlAttributes; a change there
    // must be made here too. A list that ends early leaves the members of the absent fields
    // untouched.
    if (n > 0) objectId = fields[0];
    if (n > 1) epoch = fields[1];
    if (n > 2) meanMotion = number(2);
    if (n > 3) eccentricity = number(3);
    if (n > 4) inclination = number(4);
    if (n > 5) raOfAscNode = number(5);
    if (n > 6) argOfPericenter = number(6);
    if (n > 7) meanAnomaly = number(7);
    if (n > 8) elementSetNo = counter(8);
    if (n > 9) revAtEpoch = counter(9);
    if (n > 10) bstar = number(10);
    if (n > 11) meanMotionDot = number(11);
    if (n > 12) meanMotionDdot = number(12);
    UpdateDerivedFields();
    valid = true;
    return true;
}

// Writes only what cannot be recomputed: the launch values and the Julian epoch are derived again
// from the texts on reading. Classification "U" and ephemeris type 0 are left out, as
// ReadXmlAttributes assumes exactly these when the attributes are absent.
void OrbitMeanElementsMessage::WriteXmlAttributes(pugi::xml_node& element, const std::string& name) const
{
    // The texts go between commas: a comma inside them would shift every
    // later field, so it is left out.
    auto withoutCommas = [](std::string text) {
        text.erase(std::remove(text.begin(), text.end(), ','), text.end());
        return text;
    };
    SetAttributeInt(element, "VRSN", 0);
    SetAttributeText(element, "NAME", name);
    if (classificationType != "U")
        SetAttributeText(element, "CLSN", classificationType);
    if (ephemerisType != 0)
        SetAttributeInt(element, "EPHM", ephemerisType);
    // Every number with the digits that read back to the same double: six
    // significant digits ("%lg") put passes minutes off after a restart.
    // Counters as unsigned 32-bit numbers ("%lu" of a 32-bit long).
    const auto exact = [](double value) { return FormatDoubleExact(value); };
    // The temporary strings behind the c_str() pointers live until the end of this whole
    // statement, so the formatting has to stay in one expression with them.
    SetAttributeText(element, "OMM",
        StrFormat("%s,%s,%s,%s,%s,%s,%s,%s,%lu,%lu,%s,%s,%s", withoutCommas(objectId).c_str(),
            withoutCommas(epoch).c_str(), exact(meanMotion).c_str(), exact(eccentricity).c_str(),
            exact(inclination).c_str(), exact(raOfAscNode).c_str(), exact(argOfPericenter).c_str(),
            exact(meanAnomaly).c_str(), static_cast<unsigned long>(static_cast<uint32_t>(elementSetNo)),
            static_cast<unsigned long>(static_cast<uint32_t>(revAtEpoch)), exact(bstar).c_str(),
            exact(meanMotionDot).c_str(), exact(meanMotionDdot).c_str()));
}

// These exact spellings are the ones Apply compares with, so a new keyword needs an entry here and
// a branch there. Without the entry, neither SetField nor ReadFromMap would pass it on.
const std::vector<std::string>& OrbitMeanElementsKeywords()
{
    static const std::vector<std::string> keywords = {"OBJECT_NAME", "OBJECT_ID", "EPOCH", "MEAN_MOTION",
        "ECCENTRICITY", "INCLINATION", "RA_OF_ASC_NODE", "ARG_OF_PERICENTER", "MEAN_ANOMALY", "EPHEMERIS_TYPE",
        "CLASSIFICATION_TYPE", "NORAD_CAT_ID", "ELEMENT_SET_NO", "REV_AT_EPOCH", "BSTAR", "MEAN_MOTION_DOT",
        "MEAN_MOTION_DDOT"};
    return keywords;
}

OrbitMeanElementsMessageNameId::OrbitMeanElementsMessageNameId()
{
    Clear();
}

OrbitMeanElementsMessageNameId::OrbitMeanElementsMessageNameId(const std::map<std::string, std::string>& values)
{
    Clear();
    ReadFromMap(values);
}

// The lists are parallel: values[i] belongs to keywords[i]. Lists of different length leave a
// cleared message. Unknown keywords are skipped, and of a repeated keyword the last value counts.
// The message is valid only when a catalogue number was accepted.
OrbitMeanElementsMessageNameId::OrbitMeanElementsMessageNameId(const std::vector<std::string>& keywords,
    const std::vector<std::string>& values)
{
    Clear();
    if (keywords.size() != values.size())
        return;
    for (size_t i = 0; i < keywords.size(); ++i)
        SetField(std::string(TrimBlanks(keywords[i])), std::string(TrimBlanks(values[i])));
    UpdateDerivedFields();
    valid = noradCatId != -1;
}

void OrbitMeanElementsMessageNameId::Clear()
{
    OrbitMeanElementsMessage::Clear();
    noradCatId = -1;
    objectName.clear();
    // Refused texts must go together with the values, or HoldsFormatValues would report a counter
    // of the previous content.
    for (std::string& text : unreadCounters_)
        text.clear();
    unreadCatalogNumber_.reset();
}

// index must belong to field, since it selects both the lower limit and the place for refused
// text. "12345.0" and "1e3" give 12345 and 1000. "12.5", "7x" or a number out of range leaves
// field unchanged and keeps the text for HoldsFormatValues; a later good value removes it again.
void OrbitMeanElementsMessageNameId::ApplyCounter(size_t index, const std::string& value, int32_t& field)
{
    // A whole number in any decimal notation ("12345", "12345.0" as some
    // writers give integers); no text at all is 0.
    const std::string text(TrimBlanks(value));
    double number = 0.0;
    if (!text.empty()) {
        // The number must cover the whole text; with anything left over it becomes NaN, which the
        // next test refuses. The range is checked before the cast below because converting a
        // double outside the int32 range is undefined.
        number = FloatPrefixLength(text.c_str(), 0) == text.size() ? CStrToD(text) : std::nan("");
        if (!(std::isfinite(number) && number == std::floor(number) && number >= kCounters[index].low &&
              number <= INT32_MAX)) {
            unreadCounters_[index] = value;
            return;
        }
    }
    field = static_cast<int32_t>(number);
    unreadCounters_[index].clear();
}

// Stops at the first problem, the epoch before the counters, and sets reason only when it returns
// false. The catalogue number is not examined here.
bool OrbitMeanElementsMessageNameId::HoldsFormatValues(std::string& reason) const
{
    if (!IsOmmEpochText(epoch)) {
        reason = "epoch '" + epoch + "' is not a UTC date and time";
        return false;
    }
    // A two-line set's five columns may hold a minus sign.
    const std::string negativeRevolutions = revAtEpoch < 0 ? std::to_string(revAtEpoch) : std::string();
    for (size_t i = 0; i < std::size(kCounters); ++i) {
        // A negative revolution number never comes from ApplyCounter, whose lower limit is 0, but
        // the member can hold one from elsewhere, for example from ReadXmlAttributes. Refused text
        // takes precedence, as it is what was actually received.
        const std::string& text = i == kRevAtEpoch && unreadCounters_[i].empty() ? negativeRevolutions
                                                                                 : unreadCounters_[i];
        if (!text.empty()) {
            reason = StrFormat("%s '%s' is not a whole number from %.0f to %d", kCounters[i].what, text.c_str(),
                               kCounters[i].low, INT32_MAX);
            return false;
        }
    }
    return true;
}

// An empty map changes nothing, not even valid. Keys must match the keyword list exactly, upper
// case included, and values are not trimmed here, unlike in the constructor from two lists.
// Keywords absent from the map keep their earlier values.
void OrbitMeanElementsMessageNameId::ReadFromMap(const std::map<std::string, std::string>& values)
{
    if (values.empty())
        return;
    for (const std::string& keyword : OrbitMeanElementsKeywords()) {
        const auto found = values.find(keyword);
        if (found != values.end())
            Apply(keyword, found->second);
    }
    UpdateDerivedFields();
    valid = noradCatId != -1;
}

// Ignores the case of keyword and hands the listed spelling to Apply. True means that the keyword
// is known, not that the value was usable. valid and the derived fields are not updated.
bool OrbitMeanElementsMessageNameId::SetField(const std::string& keyword, const std::string& value)
{
    for (const std::string& known : OrbitMeanElementsKeywords()) {
        if (EqualsIgnoringCase(keyword, known))
            return Apply(known, value);
    }
    return false;
}

bool OrbitMeanElementsMessageNameId::Apply(const std::string& keyword, const std::string& value)
{
    const char* text = value.c_str();
    if (keyword == "OBJECT_NAME")
        objectName = value;
    else if (keyword == "OBJECT_ID")
        objectId = value;
    else if (keyword == "EPOCH")
        epoch = value;
    else if (keyword == "CLASSIFICATION_TYPE")
        classificationType = value;
    else if (keyword == "MEAN_MOTION")
        meanMotion = CStrToD(text);
    else if (keyword == "ECCENTRICITY")
        eccentricity = CStrToD(text);
    else if (keyword == "INCLINATION")
        inclination = CStrToD(text);
    else if (keyword == "RA_OF_ASC_NODE")
        raOfAscNode = CStrToD(text);
    else if (keyword == "ARG_OF_PERICENTER")
        argOfPericenter = CStrToD(text);
    else if (keyword == "MEAN_ANOMALY")
        meanAnomaly = CStrToD(text);
    else if (keyword == "BSTAR")
        bstar = CStrToD(text);
    else if (keyword == "MEAN_MOTION_DOT")
        meanMotionDot = CStrToD(text);
    else if (keyword == "MEAN_MOTION_DDOT")
        meanMotionDdot = CStrToD(text);
    else if (keyword == "EPHEMERIS_TYPE")
        ApplyCounter(kEphemerisType, value, ephemerisType);
    else if (keyword == "ELEMENT_SET_NO")
        ApplyCounter(kElementSetNo, value, elementSetNo);
    else if (keyword == "REV_AT_EPOCH")
        ApplyCounter(kRevAtEpoch, value, revAtEpoch);
    else if (keyword == "NORAD_CAT_ID") {
        // The number decides which satellite the set is written over: digits
        // only, or no satellite at all.
        uint32_t number = 0;
        // Stricter than the counters: "25544.0" is refused here although ApplyCounter would take
        // such a form. A refusal also drops a number accepted earlier, so the set cannot end up
        // under the wrong satellite.
        if (ParseUnsignedDigits(value, 1, kMaxNoradCatId, number)) {
            noradCatId = static_cast<int32_t>(number);
            unreadCatalogNumber_.reset();
        } else {
            noradCatId = -1;
            unreadCatalogNumber_ = value;
        }
    } else
        return false;
    return true;
}

// Shows at most 40 characters of the text, then "...", so a damaged value cannot flood the
// message. The sentence starts with "its", so the caller has to put the subject before it.
std::string CatalogNumberRefusal(const std::string& text)
{
    constexpr size_t kShown = 40;
    const std::string shown = text.size() > kShown ? text.substr(0, kShown) + "..." : text;
    return StrFormat("its NORAD_CAT_ID '%s' is not a catalogue number (decimal digits from 1 to %u)", shown.c_str(),
                     kMaxNoradCatId);
}

// Reads the letters as a base-24 number and adds one: "Z" is 23 + 1 = 24, and "BC" is 1 * 24 + 2 +
// 1 = 27. Characters that are not ASCII letters are skipped. On false, pieceNumber is unchanged.
bool ComputeLaunchPieceNumber(const std::string& letters, int32_t& pieceNumber)
{
    // Letter values: A-H 0-7, I and J 8, K-N 9-12, O and P 13, Q-Z 14-23.
    static constexpr int kValues[26] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 8, 9, 10, 11, 12, 13, 13, 14, 15, 16, 17, 18,
        19, 20, 21, 22, 23};
    long long n = 0;
    for (char c : letters) {
        const unsigned char u = static_cast<unsigned char>(c);
        // In some locales isalpha accepts bytes above 0x7F; they would index outside the table of
        // 26 values.
        if (!std::isalpha(u) || u > 0x7F)
            continue;
        n = n * 24 + kValues[std::toupper(u) - 'A'];
        // Checked after every letter, so n stays far within long long and n + 1 below still fits
        // an int32.
        if (n >= INT32_MAX)
            return false;
    }
    pieceNumber = static_cast<int32_t>(n + 1);
    return true;
}

// Checks the layout only, with blanks around it allowed: month 99 passes. A fraction needs at
// least one digit and a final Z is optional, so "2024-03-05T06:07:08.5Z" passes while
// "2024-03-05T06:07:08." and an offset such as "+02:00" do not.
bool IsOmmEpochText(const std::string& text)
{
    const std::string_view t = TrimBlanks(text);
    static constexpr std::string_view kLayout = "####-##-##T##:##:##"; // # a digit
    if (t.size() < kLayout.size())
        return false;
    for (size_t i = 0; i < kLayout.size(); ++i) {
        if (kLayout[i] == '#' ? !IsDigit(t[i]) : t[i] != kLayout[i])
            return false;
    }
    size_t i = kLayout.size();
    if (i < t.size() && t[i] == '.') {
        const size_t decimals = ++i;
        while (i < t.size() && IsDigit(t[i]))
            ++i;
        if (i == decimals)
            return false;
    }
    if (i < t.size() && t[i] == 'Z')
        ++i;
    return i == t.size();
}

// Adds the calendar check that ScanEpoch and IsOmmEpochText leave out, by handing the fields to
// IsValidSystemTime.
bool IsValidOmmEpoch(const std::string& text)
{
    EpochFields f{};
    if (!ScanEpoch(text, f))
        return false;
    // The limits keep the casts to uint16_t below from changing a value: 65536 would turn into 0
    // and could pass as valid.
    if (f.year > 0xFFFF || f.month > 0xFFFF || f.day > 0xFFFF || f.hour > 0xFFFF || f.minute > 0xFFFF
        || !(f.seconds >= 0.0 && f.seconds < 65536.0))
        return false;
    SystemTime time;
    time.year = static_cast<uint16_t>(f.year);
    time.month = static_cast<uint16_t>(f.month);
    time.day = static_cast<uint16_t>(f.day);
    time.hour = static_cast<uint16_t>(f.hour);
    time.minute = static_cast<uint16_t>(f.minute);
    // The fraction is cut off, not rounded, so 59.9 is checked as 59 and does not become 60.
    time.second = static_cast<uint16_t>(f.seconds);
    // Only there because IsValidSystemTime takes it as an argument; its value is not used.
    double automationDate = 0.0;
    return IsValidSystemTime(time, automationDate);
}
