#include "model/elements/TwoLineElements.h"

#include "model/astro/Geometry.h"
#include "model/core/Numbers.h"
#include "model/astro/TimeHelpers.h"
#include "platform/sgp4/sgp4.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>

namespace {

constexpr size_t kLineLength = 69;

void Fail(TwoLineErrorInfo* why, TwoLineError error, int line, int firstColumn, int lastColumn)
{
    if (why != nullptr)
        *why = TwoLineErrorInfo{error, line, firstColumn, lastColumn};
}

// 1-based column access on a working copy.
char& Column(std::string& line, int column)
{
    return line[static_cast<size_t>(column - 1)];
}

void BlanksToZeros(std::string& line, int first, int last)
{
    for (int c = first; c <= last; ++c) {
        if (Column(line, c) == ' ')
            Column(line, c) = '0';
    }
}

// The catalogue columns (3-7) hold a number right-aligned: blanks before it
// become zeros (" 2554" is 02554). False when a blank is left after its first
// other character ("25 44"): the columns then hold no number.
bool CatalogColumnsWithZeros(std::string& line)
{
    int c = 3;
    for (; c <= 7 && Column(line, c) == ' '; ++c)
        Column(line, c) = '0';
    for (; c <= 7; ++c)
        if (Column(line, c) == ' ')
            return false;
    return true;
}

// Last two digits of the current UTC year, for element sets without a designator.
int CurrentTwoDigitYear()
{
    SystemTime now;
    JulianDateToSystemTime(now, CurrentJulianDate());
    return now.year == 0 ? 26 : now.year % 100;
}

// The catalogue letters: A-H 10-17, J-N 18-22, P-Z 23-33.
int CatalogLetterValue(char letter)
{
    if (letter >= 'A' && letter <= 'H')
        return 10 + (letter - 'A');
    if (letter >= 'J' && letter <= 'N')
        return 18 + (letter - 'J');
    if (letter >= 'P' && letter <= 'Z')
        return 23 + (letter - 'P');
    return -1;
}

char CatalogLetter(uint32_t value)
{
    static constexpr char kLetters[] = "ABCDEFGHJKLMNPQRSTUVWXYZ";
    return kLetters[value];
}

// " .%08d" or "-.%08d" of the first derivative times 1e8, rounded.
std::string FormatFirstDerivative(double meanMotionDot)
{
    if (!std::isfinite(meanMotionDot) || std::fabs(meanMotionDot) >= 1.0)
        return {};  // more than eight digits: the line comes out empty
    const int scaled = RoundToInt(std::fabs(meanMotionDot) * 1e8);
    return StrFormat(meanMotionDot < 0.0 ? "-.%08d" : " .%08d", scaled);
}

// The ISO-like EPOCH text of a Julian date, rounded to the microsecond (so
// that a time just before midnight never prints as second 60).
std::string FormatEpochText(double julianDay, double julianFraction)
{
    const double microsecondsPerDay = 86400e6;
    double wholeDay = julianDay;
    long long microseconds = std::llround(julianFraction * microsecondsPerDay);
    const long long perDay = static_cast<long long>(microsecondsPerDay);
    const long long carry = microseconds >= 0 ? microseconds / perDay : -((-microseconds + perDay - 1) / perDay);
    wholeDay += static_cast<double>(carry);
    microseconds -= carry * perDay;
    int year, month, day, hour, minute;
    double seconds;
    SkyvaneSgp4JulianToCalendar(wholeDay, 0.0, &year, &month, &day, &hour, &minute, &seconds);
    hour = static_cast<int>(microseconds / 3600000000LL);
    minute = static_cast<int>(microseconds / 60000000LL % 60);
    const long long microsecondsOfMinute = microseconds % 60000000LL;
    // "%04d-%02d-%02dT%02d:%02d:%09.6f" by hand: printf was a fifth of the
    // whole read. The seconds are whole microseconds, so "%09.6f" of their
    // value is the two whole-second digits, '.', and the six digits after.
    std::string text;
    text.reserve(26);
    AppendZeroPadded(text, year, 4);
    text += '-';
    AppendZeroPadded(text, month, 2);
    text += '-';
    AppendZeroPadded(text, day, 2);
    text += 'T';
    AppendZeroPadded(text, hour, 2);
    text += ':';
    AppendZeroPadded(text, minute, 2);
    text += ':';
    AppendZeroPadded(text, microsecondsOfMinute / 1000000, 2);
    text += '.';
    AppendZeroPadded(text, microsecondsOfMinute % 1000000, 6);
    return text;
}

// OBJECT_ID "%04d-%03d%s" of launch year, launch number and piece.
std::string FormatObjectId(int launchYear, int launchNumber, const std::string& piece)
{
    std::string text;
    text.reserve(8 + piece.size());
    AppendZeroPadded(text, launchYear, 4);
    text += '-';
    AppendZeroPadded(text, launchNumber, 3);
    text += piece;
    return text;
}

}  // namespace

int ComputeTwoLineChecksum(std::string_view text)
{
    int sum = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9')
            sum += c - '0';
        else if (c == '-')
            sum += 1;
    }
    return sum % 10;
}

bool IsValidTwoLineElementLine(std::string_view line)
{
    if (line.size() != kLineLength)
        return false;
    return line[68] == static_cast<char>('0' + ComputeTwoLineChecksum(line.substr(0, 68)));
}

uint32_t ParseCatalogNumber(std::string_view text)
{
    // The columns hold a number right-aligned: blanks may lead, nothing may
    // follow ("2554X" or "2.5E4" read by their leading digits would name
    // another satellite).
    while (!text.empty() && IsBlankChar(text.front()))
        text.remove_prefix(1);
    if (text.empty() || IsBlankChar(text.back()))
        return 0;
    if (std::isalpha(static_cast<unsigned char>(text.front()))) {
        const int value = CatalogLetterValue(text.front());
        uint32_t digits = 0;
        // Exactly four digits: fewer would stand for another number.
        const std::string_view four = text.substr(1);
        const bool allDigits = std::all_of(four.begin(), four.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (value < 0 || four.size() != 4 || !allDigits || !ParseUnsignedDigits(four, 0, 9999, digits))
            return 0;
        return static_cast<uint32_t>(value) * 10000u + digits;
    }
    // Digits only: the columns hold no point ("25.00" is no number of theirs).
    uint32_t number = 0;
    const bool allDigits = std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    return allDigits && ParseUnsignedDigits(text, 0, UINT32_MAX, number) ? number : 0;
}

std::string TwoLineCatalogNumberRefusal(std::string_view line1)
{
    const std::string_view columns = line1.size() >= 7 ? line1.substr(2, 5) : line1;
    return StrFormat("its catalogue number '%.*s' (line 1, columns 3-7) is neither 1 to 99999 in digits nor a capital "
                     "letter other than I and O with four digits (A0000 to Z9999)",
                     static_cast<int>(columns.size()), columns.data());
}

std::string FormatCatalogNumber(uint32_t number)
{
    if (number < 100000)
        return StrFormat("%05u", number);
    if (number < 340000)
        return StrFormat("%c%04u", CatalogLetter((number - 100000) / 10000), number % 10000);
    return "00000";
}

int ExpandTwoDigitYear(int year)
{
    if (year < 57)
        return 2000 + year;
    if (year < 100)
        return 1900 + year;
    return year;
}

std::string FormatTwoLineExponent(double value)
{
    if (!std::isfinite(value))
        return {};
    if (value == 0.0)
        return " 00000+0";
    const char* mantissaSign = " ";
    if (value < 0.0) {
        mantissaSign = "-";
        value = -value;
    }
    int exponent = static_cast<int>(std::floor(std::log10(value))) + 1;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int e = std::clamp(exponent, -9, 9);
        const double mantissa = std::round(value * std::pow(10.0, 5 - e));
        if (mantissa < 100000.0)
            return StrFormat("%s%05d%s%1d", mantissaSign, static_cast<int>(mantissa), exponent < 0 ? "-" : "+",
                std::abs(e));
        // Just below a power of ten the mantissa rounds up to 100000: one more
        // exponent step holds it (0.999999 -> " 10000+1").
        ++exponent;
    }
    return {};
}

bool ParseTwoLineElements(std::string_view line1In, std::string_view line2In, OrbitMeanElementsMessage& record,
    uint32_t& catalogNumber, TwoLineErrorInfo* why)
{
    Fail(why, TwoLineError::None, 0, 0, 0);
    if (!IsValidTwoLineElementLine(line1In)) {
        Fail(why, TwoLineError::Line1Format, 1, 1, static_cast<int>(line1In.size()));
        return false;
    }
    if (!IsValidTwoLineElementLine(line2In)) {
        Fail(why, TwoLineError::Line2Format, 2, 1, static_cast<int>(line2In.size()));
        return false;
    }
    std::string line1(line1In), line2(line2In);

    // A number right-aligned in the catalogue columns with blanks before it
    // (" 2554", as older sets write it) reads as the number: the field scan
    // would otherwise take the classification, and every field after it, one
    // place too early, and drop the pair without a word.
    // Columns that hold no number ("25 44") are read as 00000, so that the
    // other fields still read (the designator names the set in the log), and
    // refused as a catalogue number below.
    if (!CatalogColumnsWithZeros(line1)) {
        line1.replace(2, 5, "00000");
        line2.replace(2, 5, "00000");
    } else if (!CatalogColumnsWithZeros(line2)) {
        Fail(why, TwoLineError::CatalogMismatch, 2, 3, 7);
        return false;
    }

    // Line 1 repairs.
    bool designatorBlank = true;
    for (int c = 10; c <= 17; ++c)
        designatorBlank = designatorBlank && Column(line1, c) == ' ';
    if (designatorBlank) {
        const std::string filler = StrFormat("%02d001A", CurrentTwoDigitYear());
        line1.replace(9, 6, filler);
    }
    if (Column(line1, 45) != ' ')
        Column(line1, 44) = Column(line1, 45);
    Column(line1, 45) = '.';
    if (Column(line1, 8) == ' ')
        Column(line1, 8) = 'U';
    if (Column(line1, 10) == ' ')
        Column(line1, 10) = '.';
    BlanksToZeros(line1, 46, 50);
    BlanksToZeros(line1, 52, 52);
    if (Column(line1, 54) != ' ')
        Column(line1, 53) = Column(line1, 54);
    Column(line1, 54) = '.';
    BlanksToZeros(line1, 63, 63);
    line1.resize(68);
    // An exponent column holds its sign: a digit there would be read as a
    // sixth mantissa digit and move the exponent (" 1234599" as 0.123459e9).
    for (int signColumn : {51, 60}) {
        const char sign = Column(line1, signColumn);
        if (sign != '+' && sign != '-' && sign != ' ') {
            Fail(why, TwoLineError::Exponent, 1, signColumn, signColumn + 1);
            return false;
        }
    }

    // Line 2 repairs.
    Column(line2, 26) = '.';
    BlanksToZeros(line2, 27, 33);
    BlanksToZeros(line2, 53, 54);
    line2.resize(68);

    int lineNumber1 = 0, designatorYear = 0, launchNumber = 0, epochYear = 0, ddotExponent = 0, bstarExponent = 0;
    int ephemerisType = 0;
    long elementSetNo = 0;
    std::string catalog1, piece;
    char classification = 0;
    double epochDay = 0, meanMotionDot = 0, ddotMantissa = 0, bstarMantissa = 0;
    const int read1 = ScanElementFields(line1.c_str(),
        "%2d %5s %1c %2d%3d%3s %2d %12lf %11lf %7lf %2d %7lf %2d %2d %6ld", &lineNumber1, &catalog1, &classification,
        &designatorYear, &launchNumber, &piece, &epochYear, &epochDay, &meanMotionDot, &ddotMantissa, &ddotExponent,
        &bstarMantissa, &bstarExponent, &ephemerisType, &elementSetNo);
    if (read1 != 15) {
        // Columns of each conversion, to point at the one that did not read.
        static constexpr int kFirst[15] = {1, 3, 8, 10, 12, 15, 19, 21, 34, 44, 51, 53, 60, 63, 65};
        static constexpr int kLast[15] = {1, 7, 8, 11, 14, 17, 20, 32, 43, 50, 52, 59, 61, 63, 68};
        Fail(why, TwoLineError::Line1Fields, 1, kFirst[read1], kLast[read1]);
        return false;
    }

    int lineNumber2 = 0;
    long revAtEpoch = 0;
    std::string catalog2;
    double inclination = 0, raan = 0, eccentricity = 0, argOfPericenter = 0, meanAnomaly = 0, meanMotion = 0;
    const int read2 = ScanElementFields(line2.c_str(), "%2d %5s %9lf %9lf %8lf %9lf %9lf %11lf %5ld", &lineNumber2,
        &catalog2, &inclination, &raan, &eccentricity, &argOfPericenter, &meanAnomaly, &meanMotion, &revAtEpoch);
    if (read2 != 9) {
        static constexpr int kFirst[9] = {1, 3, 9, 18, 26, 35, 44, 53, 64};
        static constexpr int kLast[9] = {1, 7, 16, 25, 33, 42, 51, 63, 68};
        Fail(why, TwoLineError::Line2Fields, 2, kFirst[read2], kLast[read2]);
        return false;
    }
    if (catalog1 != catalog2) {
        Fail(why, TwoLineError::CatalogMismatch, 2, 3, 7);
        return false;
    }
    const double scanned[] = {epochDay, meanMotionDot, ddotMantissa, bstarMantissa, inclination, raan, eccentricity,
        argOfPericenter, meanAnomaly, meanMotion};
    for (double v : scanned) {
        if (!std::isfinite(v)) {
            Fail(why, TwoLineError::NotFinite, 1, 1, 68);
            return false;
        }
    }
    // The exponent columns hold a sign and one digit; two digits scan but mean nothing.
    if (ddotExponent < -9 || ddotExponent > 9) {
        Fail(why, TwoLineError::Exponent, 1, 51, 52);
        return false;
    }
    if (bstarExponent < -9 || bstarExponent > 9) {
        Fail(why, TwoLineError::Exponent, 1, 60, 61);
        return false;
    }
    if (!(epochDay >= 1.0 && epochDay < 367.0)) {
        Fail(why, TwoLineError::EpochDay, 1, 21, 32);
        return false;
    }

    record.classificationType = std::string(1, classification);
    record.meanMotionDot = meanMotionDot;
    record.meanMotionDdot = ddotMantissa * std::pow(10.0, ddotExponent);
    record.bstar = bstarMantissa * std::pow(10.0, bstarExponent);
    record.inclination = inclination;
    record.raOfAscNode = raan;
    record.eccentricity = eccentricity;
    record.argOfPericenter = argOfPericenter;
    record.meanAnomaly = meanAnomaly;
    record.meanMotion = meanMotion;
    record.ephemerisType = ephemerisType;
    record.elementSetNo = static_cast<int32_t>(std::clamp<long>(elementSetNo, INT32_MIN, INT32_MAX));
    record.revAtEpoch = static_cast<int32_t>(std::clamp<long>(revAtEpoch, INT32_MIN, INT32_MAX));

    // Epoch: day of year to calendar to Julian date, and the EPOCH text.
    const int year = ExpandTwoDigitYear(epochYear);
    int month, day, hour, minute;
    double seconds;
    SkyvaneSgp4DayOfYearToCalendar(year, epochDay, &month, &day, &hour, &minute, &seconds);
    SkyvaneSgp4CalendarToJulian(year, month, day, hour, minute, seconds, &record.epochJulianDay,
        &record.epochDayFraction);
    record.epoch = FormatEpochText(record.epochJulianDay, record.epochDayFraction);

    // Launch.
    record.launchYear = ExpandTwoDigitYear(designatorYear);
    record.launchNumber = launchNumber;
    record.launchPiece = piece;
    ComputeLaunchPieceNumber(piece, record.launchPieceNumber);
    record.objectId = FormatObjectId(record.launchYear, record.launchNumber, piece);

    catalogNumber = ParseCatalogNumber(catalog1);
    if (catalogNumber < 1 || catalogNumber > 339999) {
        Fail(why, TwoLineError::CatalogNumber, 1, 3, 7);
        return false;
    }
    record.valid = true;
    return true;
}

std::string FormatTwoLineElementLine(int lineNumber, const OrbitMeanElementsMessage& record, uint32_t catalogNumber)
{
    if (catalogNumber < 1 || catalogNumber > 339999)
        return {};
    const std::string catalog = FormatCatalogNumber(catalogNumber);
    std::string line;
    if (lineNumber == 1) {
        int epochYear = 0;
        double dayOfYear = 0.0;
        record.GetEpochYearAndDayOfYear(epochYear, dayOfYear);
        // Two digits hold the epoch years 1957-2056 only; another year would
        // read back a century off.
        if (epochYear < 1957 || epochYear > 2056 || !(dayOfYear >= 1.0 && dayOfYear < 367.0))
            return {};
        // Without a launch year and number the designator columns stay blank,
        // as element sets without one are published; so they do for launch
        // years two digits cannot hold.
        std::string designator(8, ' ');
        if (record.launchYear >= 1957 && record.launchYear <= 2056 && record.launchNumber >= 0)
            designator = StrFormat("%02d%03d%-3s", record.launchYear % 100, record.launchNumber,
                record.launchPiece.c_str());
        line = StrFormat("1 %sU %s %02d%012.8f %s %s %s %1d %4d", catalog.c_str(), designator.c_str(),
            epochYear % 100, dayOfYear, FormatFirstDerivative(record.meanMotionDot).c_str(),
            FormatTwoLineExponent(record.meanMotionDdot).c_str(), FormatTwoLineExponent(record.bstar).c_str(),
            record.ephemerisType, record.elementSetNo);
    } else if (lineNumber == 2) {
        int eccentricityDigits = 0;
        if (record.eccentricity > 0.0 && record.eccentricity < 1.0)
            eccentricityDigits = RoundToInt(record.eccentricity * 1e7);
        line = StrFormat("2 %s %8.4f %8.4f %07d %8.4f %8.4f %11.8f%5d", catalog.c_str(), record.inclination,
            record.raOfAscNode, eccentricityDigits, record.argOfPericenter, record.meanAnomaly, record.meanMotion,
            record.revAtEpoch % 100000);
    } else {
        return {};
    }
    if (line.size() != 68)
        return {};
    line.push_back(static_cast<char>('0' + ComputeTwoLineChecksum(line)));
    return line;
}
