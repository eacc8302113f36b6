/*
 * Turns three text files into plain records for the propagator tests and starts the propagator
 * from one of them. Element sets are converted from the two-line units to radians and minutes
 * while they are read, so InitialiseCase can pass the fields on unchanged. Published states and
 * expected failures stay in the units of their files and carry a catalogue number to tell which
 * satellite they belong to. The readers give an empty list when a file cannot be opened, so a
 * caller should check that it got any records.
 */
#pragma once
// Reads the revised report's verification element sets (SGP4-VER.TLE), its
// published output (tcppver.out) and our table of expected failures, for the
// propagator tests. Column layout of the element sets after the two-line format.

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sgp4/sgp4.h"

namespace skyvane::sgp4test {

inline constexpr double kPi = 3.14159265358979323846;

struct VerificationCase {
    std::string line1, line2;
    std::string catalogue;     // five columns, leading zeros removed
    double epochDays1950 = 0;  // days since 1949 December 31 00:00 UT
    double bstar = 0, ndotRadPerMin2 = 0, nddotRadPerMin3 = 0;
    double ecco = 0, argpoRad = 0, incloRad = 0, moRad = 0, noKozaiRadPerMin = 0, nodeoRad = 0;
    double startMin = 0, stopMin = 0, stepMin = 0;
};

struct PublishedLine {
    double tsinceMin;
    double positionKm[3];
    double velocityKmPerSec[3];
};

struct PublishedRun {
    std::string catalogue;
    std::vector<PublishedLine> lines;
};

struct ExpectedFailure {
    std::string catalogue;
    double startMin, failingMin;
    int code;
};

// Columns count from 1, as in the format's description, hence the subtraction. A field without a
// number makes std::stod throw.
inline double Field(const std::string& line, size_t column1, size_t width)
{
    return std::stod(line.substr(column1 - 1, width));
}

// The exponent fields: sign, five mantissa digits with an implied leading
// decimal point, exponent sign and digit.
inline double ExponentField(const std::string& line, size_t column1)
{
    // For example " 12345-3" gives 0.12345 times ten to the power -3, or 0.00012345.
    const std::string f = line.substr(column1 - 1, 8);
    const double mantissa = std::stod(std::string(f[0] == '-' ? "-0." : "0.") + f.substr(1, 5));
    return mantissa * std::pow(10.0, std::stoi(f.substr(6, 2)));
}

inline std::string TrimZeros(std::string s)
{
    s.erase(0, s.find_first_not_of(' '));
    // Stops one short of the end so that an all-zero number keeps a digit: "00005" becomes "5" and
    // "00000" becomes "0".
    s.erase(0, std::min(s.find_first_not_of('0'), s.size() - 1));
    return s;
}

inline VerificationCase ParseCase(const std::string& l1, const std::string& full2)
{
    VerificationCase c;
    c.line1 = l1.substr(0, 69);
    c.line2 = full2.substr(0, 69);
    c.catalogue = TrimZeros(l1.substr(2, 5));
    // About 229.18. Dividing revolutions per day by it gives radians per minute, so 15 becomes
    // about 0.0654.
    const double xpdotp = 1440.0 / (2.0 * kPi);  // rev/day per rad/min
    const double deg2rad = kPi / 180.0;
    int twoDigitYear = std::stoi(l1.substr(18, 2));
    // Two-digit years turn over at 57: 56 is read as 2056 and 57 as 1957.
    const int year = twoDigitYear < 57 ? 2000 + twoDigitYear : 1900 + twoDigitYear;
    const double dayOfYear = Field(l1, 21, 12);
    int month, day, hour, minute;
    double seconds, jd, jdFraction;
    SkyvaneSgp4DayOfYearToCalendar(year, dayOfYear, &month, &day, &hour, &minute, &seconds);
    SkyvaneSgp4CalendarToJulian(year, month, day, hour, minute, seconds, &jd, &jdFraction);
    // 2433281.5 is the Julian date of the zero day, so 1950 January 1 00:00, at 2433282.5, gives
    // 1.
    c.epochDays1950 = jd + jdFraction - 2433281.5;
    // Each further time derivative has one more "per day" to turn into "per minute", hence one
    // 1440 here and two in the next line.
    c.ndotRadPerMin2 = Field(l1, 34, 10) / (xpdotp * 1440.0);
    c.nddotRadPerMin3 = ExponentField(l1, 45) / (xpdotp * 1440.0 * 1440.0);
    c.bstar = ExponentField(l1, 54);
    c.incloRad = Field(full2, 9, 8) * deg2rad;
    c.nodeoRad = Field(full2, 18, 8) * deg2rad;
    // The decimal point is implied: "1859667" means 0.1859667.
    c.ecco = std::stod("0." + full2.substr(26, 7));
    c.argpoRad = Field(full2, 35, 8) * deg2rad;
    c.moRad = Field(full2, 44, 8) * deg2rad;
    c.noKozaiRadPerMin = Field(full2, 53, 11) / xpdotp;
    // The run times follow the 69 standard columns. If they are absent, the three values stay 0.
    std::istringstream extra(full2.substr(69));
    extra >> c.startMin >> c.stopMin >> c.stepMin;
    return c;
}

inline std::vector<VerificationCase> ReadCases(const std::string& path)
{
    std::vector<VerificationCase> cases;
    std::ifstream in(path);
    std::string line, line1;
    while (std::getline(in, line)) {
        // A first line is held until its second line arrives. Lines with any other start, such as
        // comments, are skipped.
        if (line.rfind("1 ", 0) == 0)
            line1 = line;
        else if (line.rfind("2 ", 0) == 0 && !line1.empty())
            cases.push_back(ParseCase(line1, line));
    }
    return cases;
}

inline std::vector<PublishedRun> ReadPublished(const std::string& path)
{
    std::vector<PublishedRun> runs;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string first, second;
        fields >> first >> second;
        // A line such as "5 xx" opens a new run; the number lines after it belong to that run.
        if (second == "xx") {
            runs.push_back({first, {}});
            continue;
        }
        if (runs.empty() || first.empty())
            continue;
        std::istringstream values(line);
        PublishedLine p{};
        values >> p.tsinceMin >> p.positionKm[0] >> p.positionKm[1] >> p.positionKm[2] >> p.velocityKmPerSec[0]
            >> p.velocityKmPerSec[1] >> p.velocityKmPerSec[2];
        // A line with fewer than seven numbers fails to read and is dropped; further columns are
        // ignored.
        if (values)
            runs.back().lines.push_back(p);
    }
    return runs;
}

inline std::vector<ExpectedFailure> ReadExpectedFailures(const std::string& path)
{
    std::vector<ExpectedFailure> failures;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        ExpectedFailure f{};
        if (fields >> f.catalogue >> f.startMin >> f.failingMin >> f.code)
            failures.push_back(f);
    }
    return failures;
}

// Initialises a record from a verification case.
inline bool InitialiseCase(const VerificationCase& c, char opsMode, SkyvaneSgp4State& state,
    int gravity = SKYVANE_SGP4_WGS72)
{
    // Clears the whole record first, so nothing from an earlier case carries over when a caller
    // reuses it.
    state = SkyvaneSgp4State{};
    return SkyvaneSgp4Initialise(gravity, opsMode, "0", c.epochDays1950, c.bstar, c.ndotRadPerMin2,
        c.nddotRadPerMin3, c.ecco, c.argpoRad, c.incloRad, c.moRad, c.noKozaiRadPerMin, c.nodeoRad, &state);
}

}  // namespace skyvane::sgp4test
