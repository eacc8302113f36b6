// GP data readers: the five formats, import by extension and by sniffing,
// acceptance rules, and the faults they must not have (keywords carried from
// one record into the next, a lost last two-line set, JSON numbers cut to six
// decimals).

#include "model/acquisition/GPDataReaders.h"
#include "model/core/Numbers.h"
#include "model/objects/SatelliteCatalog.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using gptest::ScopedCapture;
using gptest::TempFolder;
using gptest::TestDataFile;

struct Collected {
    std::vector<OrbitMeanElementsMessageNameId> records;
    GPRecordSink Sink(bool changed = true)
    {
        return [this, changed](const OrbitMeanElementsMessageNameId& record) {
            records.push_back(record);
            return changed;
        };
    }
};

std::vector<OrbitMeanElementsMessageNameId> ReadFile(const std::string& path, bool* accepted = nullptr)
{
    Collected collected;
    const bool ok = GPReadFromFile::ImportFile(path, collected.Sink());
    if (accepted)
        *accepted = ok;
    return collected.records;
}

template <class Reader>
std::vector<OrbitMeanElementsMessageNameId> Parse(const std::string& text, bool* accepted = nullptr)
{
    Collected collected;
    Reader reader(collected.Sink());
    const bool ok = reader.ParseText(text);
    if (accepted)
        *accepted = ok;
    return collected.records;
}

// Every field of the record, exactly.
void ExpectSameRecord(const OrbitMeanElementsMessageNameId& want, const OrbitMeanElementsMessageNameId& got,
                      const std::string& what)
{
    SCOPED_TRACE(what);
    EXPECT_EQ(want.IsValid(), got.IsValid());
    EXPECT_EQ(want.noradCatId, got.noradCatId);
    EXPECT_EQ(want.objectName, got.objectName);
    EXPECT_EQ(want.objectId, got.objectId);
    EXPECT_EQ(want.epoch, got.epoch);
    EXPECT_EQ(want.classificationType, got.classificationType);
    EXPECT_EQ(want.elementSetNo, got.elementSetNo);
    EXPECT_EQ(want.revAtEpoch, got.revAtEpoch);
    EXPECT_EQ(want.ephemerisType, got.ephemerisType);
    EXPECT_EQ(want.launchYear, got.launchYear);
    EXPECT_EQ(want.launchNumber, got.launchNumber);
    EXPECT_EQ(want.launchPiece, got.launchPiece);
    EXPECT_EQ(want.launchPieceNumber, got.launchPieceNumber);
    EXPECT_TRUE(SameMeanElements(want.GetMeanElements(), got.GetMeanElements()))
        << "want mm " << FormatDoubleExact(want.meanMotion) << " got " << FormatDoubleExact(got.meanMotion)
        << "; want bstar " << FormatDoubleExact(want.bstar) << " got " << FormatDoubleExact(got.bstar)
        << "; want epoch " << FormatDoubleExact(want.epochJulianDay) << "+" << FormatDoubleExact(want.epochDayFraction)
        << " got " << FormatDoubleExact(got.epochJulianDay) << "+" << FormatDoubleExact(got.epochDayFraction);
}

// A two-line set carries fewer digits in its drag terms and gives the epoch
// as a day of year: the elements agree to the last bits, the rest exactly.
void ExpectSameAsTwoLine(const OrbitMeanElementsMessageNameId& omm, const OrbitMeanElementsMessageNameId& tle,
                         const std::string& what)
{
    SCOPED_TRACE(what);
    EXPECT_TRUE(omm.IsValid() && tle.IsValid());
    EXPECT_EQ(omm.noradCatId, tle.noradCatId);
    EXPECT_EQ(omm.objectId, tle.objectId);
    EXPECT_EQ(omm.classificationType, tle.classificationType);
    EXPECT_EQ(omm.elementSetNo, tle.elementSetNo);
    EXPECT_EQ(omm.revAtEpoch, tle.revAtEpoch);
    EXPECT_EQ(omm.ephemerisType, tle.ephemerisType);
    const MeanElements a = omm.GetMeanElements();
    const MeanElements b = tle.GetMeanElements();
    const double want[] = {a.meanMotionDot, a.meanMotionDdot, a.bstar, a.inclination, a.raOfAscNode, a.eccentricity,
                           a.meanMotion, a.argOfPericenter, a.meanAnomaly};
    const double got[] = {b.meanMotionDot, b.meanMotionDdot, b.bstar, b.inclination, b.raOfAscNode, b.eccentricity,
                          b.meanMotion, b.argOfPericenter, b.meanAnomaly};
    const char* names[] = {"MEAN_MOTION_DOT", "MEAN_MOTION_DDOT", "BSTAR", "INCLINATION", "RA_OF_ASC_NODE",
                           "ECCENTRICITY", "MEAN_MOTION", "ARG_OF_PERICENTER", "MEAN_ANOMALY"};
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(got[i], want[i], 1e-14 * std::max(1.0, std::fabs(want[i])))
            << names[i] << " want " << FormatDoubleExact(want[i]) << " got " << FormatDoubleExact(got[i]);
    // Epoch: same instant within 1 microsecond (1.2e-11 day).
    const double epochDifferenceDays =
        (b.epochJulianDay - a.epochJulianDay) + (b.epochDayFraction - a.epochDayFraction);
    EXPECT_LT(std::fabs(epochDifferenceDays), 1.2e-11) << "epoch differs by " << epochDifferenceDays * 86400.0 << " s";
}

TEST(GPReaders, FiveFormatsOfOneElementSetGiveIdenticalRecords)
{
    const char* keywordFiles[] = {"pair.xml", "pair.kvn", "pair.json", "pair.csv"};
    std::vector<std::vector<OrbitMeanElementsMessageNameId>> results;
    for (const char* name : keywordFiles) {
        bool accepted = false;
        results.push_back(ReadFile(TestDataFile(name), &accepted));
        EXPECT_TRUE(accepted) << name;
        ASSERT_EQ(results.back().size(), 2u) << name;
    }
    EXPECT_EQ(results[0][0].objectName, "ISS (ZARYA)");
    EXPECT_EQ(results[0][1].objectName, "VANGUARD 1");
    EXPECT_EQ(results[0][0].noradCatId, 25544);
    for (size_t f = 1; f < results.size(); ++f)
        for (size_t r = 0; r < 2; ++r)
            ExpectSameRecord(results[0][r], results[f][r], std::string(keywordFiles[f]) + " record " + std::to_string(r));

    bool accepted = false;
    const auto twoLine = ReadFile(TestDataFile("pair.3le"), &accepted);
    EXPECT_TRUE(accepted);
    ASSERT_EQ(twoLine.size(), 2u); // the last set has no final line break
    EXPECT_EQ(twoLine[0].objectName, "ISS (ZARYA)");
    EXPECT_EQ(twoLine[1].objectName, "VANGUARD 1"); // " [+]" removed
    for (size_t r = 0; r < 2; ++r)
        ExpectSameAsTwoLine(results[0][r], twoLine[r], "pair.3le record " + std::to_string(r));
}

TEST(GPReaders, PythonSgp4SampleFilesReadToTheirTwoLineElements)
{
    const std::string folder = "/usr/lib/python3/dist-packages/sgp4/";
    if (!FileExists(folder + "sample_omm.xml") || !FileExists(folder + "sample_omm.csv"))
        GTEST_SKIP() << "python3-sgp4 is not installed";
    const auto twoLine = ReadFile(TestDataFile("vanguard.tle"));
    ASSERT_EQ(twoLine.size(), 1u);
    EXPECT_EQ(twoLine[0].objectName, "1958-002B"); // no name line: the designator
    for (const char* name : {"sample_omm.xml", "sample_omm.csv"}) {
        bool accepted = false;
        const auto records = ReadFile(folder + name, &accepted);
        EXPECT_TRUE(accepted) << name;
        ASSERT_EQ(records.size(), 1u) << name;
        EXPECT_EQ(records[0].objectName, "VANGUARD 1");
        EXPECT_EQ(records[0].epoch, "2020-10-13T04:52:48.472320");
        ExpectSameAsTwoLine(records[0], twoLine[0], name);
    }
}

TEST(GPReaders, ImportFileOffersTheTextOnlyToReadersOfItsExtension)
{
    TempFolder folder;
    const std::string json = gptest::ReadWholeFile(TestDataFile("pair.json"));
    const std::string csv = gptest::ReadWholeFile(TestDataFile("pair.csv"));
    const std::string threeLine = gptest::ReadWholeFile(TestDataFile("pair.3le"));
    struct Case {
        std::string name;
        std::string content;
        bool accepted;
        size_t records;
    } cases[] = {
        {"data.txt", json, true, 2},          // XML and KVN refuse, JSON accepts
        {"DATA.JSON", json, true, 2},         // extension compared in lower case
        {"data.xml", json, false, 0},         // only the XML reader is asked
        {"other.xml", "<ndm><segment/></ndm>", false, 0}, // XML without an OMM element
        {"data.tle", csv, false, 0},          // only the TLE reader is asked
        {"data.2le", threeLine, true, 2},
        {"data.csv", csv, true, 2},
        {"data.dat", csv, false, 0},          // no reader lists ".dat"
        {"noextension", csv, false, 0},
        {"empty.txt", "", false, 0},          // empty files are refused
    };
    for (const Case& c : cases) {
        ScopedCapture capture;
        const std::string path = folder.Write(c.name, c.content);
        bool accepted = false;
        const auto records = ReadFile(path, &accepted);
        EXPECT_EQ(accepted, c.accepted) << c.name;
        EXPECT_EQ(records.size(), c.records) << c.name;
        const auto lines = capture->Lines();
        ASSERT_EQ(lines.size(), 2u) << c.name << "\n" << capture->Dump();
        EXPECT_EQ(lines[0], "Updating GP data for '" + c.name + "'.");
        EXPECT_EQ(lines[1], c.accepted ? "Updated 2 GP data of 2 GP data read." : "No GP data could be found.");
    }
    ScopedCapture capture;
    EXPECT_TRUE(ReadFile(folder.File("missing.tle")).empty());
    EXPECT_TRUE(capture->HasLine("No GP data could be found."));
}

TEST(GPReaders, ImportTextTriesXmlKvnJsonCsvTleInThatOrder)
{
    struct Case {
        const char* fixture;
        bool accepted;
    } cases[] = {{"pair.xml", true}, {"pair.kvn", true}, {"pair.json", true}, {"pair.csv", true}, {"pair.3le", true}};
    for (const Case& c : cases) {
        ScopedCapture capture;
        Collected collected;
        GPImportCounts counts;
        EXPECT_EQ(GPReadFromFile::ImportText(gptest::ReadWholeFile(TestDataFile(c.fixture)), collected.Sink(), nullptr,
                                             &counts),
                  c.accepted)
            << c.fixture;
        EXPECT_EQ(collected.records.size(), 2u) << c.fixture;
        EXPECT_EQ(counts.read, 2) << c.fixture;
        EXPECT_EQ(capture->Lines(), std::vector<std::string>{"Updated 2 GP data of 2 GP data read."}) << c.fixture;
    }
    // Nothing usable: false and no message (the caller reports).
    ScopedCapture capture;
    Collected collected;
    EXPECT_FALSE(GPReadFromFile::ImportText("<html><body>Not found</body></html>", collected.Sink()));
    EXPECT_FALSE(GPReadFromFile::ImportText("", collected.Sink()));
    EXPECT_TRUE(capture->Lines().empty()) << capture->Dump();
}

TEST(GPReaders, JsonArrayOfInvalidObjectsIsStillAccepted)
{
    ScopedCapture capture;
    Collected collected;
    GPImportCounts counts{-1, -1};
    // The TLE lines after the array would parse, but the JSON reader takes
    // the text first... only when it parses; so keep the text pure JSON.
    EXPECT_TRUE(GPReadFromFile::ImportText(R"([{"OBJECT_ID":"X"},{"FOO":1}])", collected.Sink(), nullptr, &counts));
    EXPECT_EQ(counts.read, 0);
    EXPECT_EQ(counts.updated, 0);
    EXPECT_TRUE(capture->HasLine("Updated 0 GP data of 0 GP data read."));
    // A root that is not an array, or an empty array, is refused.
    bool accepted = true;
    Parse<GPReadFromFileJSON>(R"({"NORAD_CAT_ID":5})", &accepted);
    EXPECT_FALSE(accepted);
    Parse<GPReadFromFileJSON>("[]", &accepted);
    EXPECT_FALSE(accepted);
    Parse<GPReadFromFileJSON>("[1,2,\"x\"]", &accepted);
    EXPECT_FALSE(accepted);
    // A text that breaks off stores nothing.
    const auto records = Parse<GPReadFromFileJSON>(gptest::ReadWholeFile(TestDataFile("pair.json")).substr(0, 700), &accepted);
    EXPECT_FALSE(accepted);
    EXPECT_TRUE(records.empty());
}

TEST(GPReaders, JsonNumbersKeepFullDoublePrecision)
{
    // Mend: numbers used to pass through "%lf" (six decimals).
    const auto records = Parse<GPReadFromFileJSON>(
        R"([{"NORAD_CAT_ID":25544,"EPOCH":"2024-01-01T00:00:00.000000","MEAN_MOTION":15.501234567890123,)"
        R"("ECCENTRICITY":0.00012345678901,"BSTAR":1.2345678901e-5,"MEAN_MOTION_DOT":0.00012345,)"
        R"("INCLINATION":51.64161616161616,"RA_OF_ASC_NODE":1e2,"ARG_OF_PERICENTER":0,"MEAN_ANOMALY":359.99999999999)"
        R"(,"ELEMENT_SET_NO":999,"REV_AT_EPOCH":12345}])");
    ASSERT_EQ(records.size(), 1u);
    const auto& r = records[0];
    EXPECT_EQ(r.meanMotion, 15.501234567890123);
    EXPECT_EQ(r.eccentricity, 0.00012345678901);
    EXPECT_EQ(r.bstar, 1.2345678901e-5);
    EXPECT_EQ(r.meanMotionDot, 0.00012345);
    EXPECT_EQ(r.inclination, 51.64161616161616);
    EXPECT_EQ(r.raOfAscNode, 100.0);
    EXPECT_EQ(r.meanAnomaly, 359.99999999999);
    EXPECT_EQ(r.elementSetNo, 999);
    EXPECT_EQ(r.revAtEpoch, 12345);
}

TEST(GPReaders, KeywordsOfOneRecordDoNotCarryIntoTheNext)
{
    // Mend: the second record lacks EPOCH and MEAN_MOTION; it must not take
    // the first one's.
    const std::string first = "CCSDS_OMM_VERS = 2.0\nOBJECT_NAME = FIRST\nNORAD_CAT_ID = 1\n"
                              "EPOCH = 2024-01-01T00:00:00.000000\nMEAN_MOTION = 15.0\nECCENTRICITY = 0.001\n";
    const std::string second = "CCSDS_OMM_VERS = 2.0\nOBJECT_NAME = SECOND\nNORAD_CAT_ID = 2\nECCENTRICITY = 0.002\n";
    const auto kvn = Parse<GPReadFromFileKVN>(first + second);

    const std::string xml =
        "<ndm><omm><OBJECT_NAME>FIRST</OBJECT_NAME><NORAD_CAT_ID>1</NORAD_CAT_ID>"
        "<EPOCH>2024-01-01T00:00:00.000000</EPOCH><MEAN_MOTION>15.0</MEAN_MOTION><ECCENTRICITY>0.001</ECCENTRICITY></omm>"
        "<omm><OBJECT_NAME>SECOND</OBJECT_NAME><NORAD_CAT_ID>2</NORAD_CAT_ID><ECCENTRICITY>0.002</ECCENTRICITY></omm></ndm>";
    const auto fromXml = Parse<GPReadFromFileXML>(xml);

    const std::string json = R"([{"OBJECT_NAME":"FIRST","NORAD_CAT_ID":1,"EPOCH":"2024-01-01T00:00:00.000000",)"
                             R"("MEAN_MOTION":15.0,"ECCENTRICITY":0.001},)"
                             R"({"OBJECT_NAME":"SECOND","NORAD_CAT_ID":2,"ECCENTRICITY":0.002}])";
    const auto fromJson = Parse<GPReadFromFileJSON>(json);

    const std::vector<std::pair<const char*, std::vector<OrbitMeanElementsMessageNameId>>> results = {
        {"KVN", kvn}, {"XML", fromXml}, {"JSON", fromJson}};
    for (const auto& [format, records] : results) {
        SCOPED_TRACE(format);
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].epoch, "2024-01-01T00:00:00.000000");
        EXPECT_EQ(records[0].meanMotion, 15.0);
        EXPECT_EQ(records[1].objectName, "SECOND");
        EXPECT_EQ(records[1].epoch, "");
        EXPECT_EQ(records[1].meanMotion, 0.0);
        EXPECT_EQ(records[1].eccentricity, 0.002);
    }
}

TEST(GPReaders, KvnValuesKeepTheirWordsAndDropUnits)
{
    const auto records = Parse<GPReadFromFileKVN>(gptest::ReadWholeFile(TestDataFile("pair.kvn")));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].objectName, "ISS (ZARYA)");
    EXPECT_EQ(records[0].meanMotion, 15.72125391); // "[rev/day]" dropped
    EXPECT_EQ(records[0].bstar, -.11606E-4);
    // "KEYWORD value" without "=" and lines of a single token.
    const auto plain = Parse<GPReadFromFileKVN>("NORAD_CAT_ID 7\nLONELY\nOBJECT_NAME   SOME   SAT\n=\n");
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].noradCatId, 7);
    EXPECT_EQ(plain[0].objectName, "SOME   SAT");
}

TEST(GPReaders, TwoLineSetsPairNamesAndDropBrokenPairsSilently)
{
    const std::string iss1 = "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927";
    const std::string iss2 = "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537";
    const std::string van1 = "1 00005U 58002B   20287.20333880 -.00000016  00000-0 -22483-4 0  9998";
    const std::string van2 = "2 00005  34.2443 225.5254 1845686 162.2516 205.2356 10.84869164218149";
    std::string badChecksum = iss2;
    badChecksum.back() = '0';
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> names;
    } cases[] = {
        {"three-line with CR LF", "ISS\r\n" + iss1 + "\r\n" + iss2 + "\r\n", {"ISS"}},
        {"two-line: designator as name", iss1 + "\n" + iss2 + "\n" + van1 + "\n" + van2 + "\n", {"1998-067A", "1958-002B"}},
        {"last set without a line break", "A\n" + iss1 + "\n" + iss2 + "\nB\n" + van1 + "\n" + van2, {"A", "B"}},
        {"CR only, blank lines and indentation", "  A  \r\r" + iss1 + "\r \r" + iss2 + "\r", {"A"}},
        {"mixed line ends", "A\r\n" + iss1 + "\n" + iss2 + "\rB\n" + van1 + "\r\n" + van2 + "\n", {"A", "B"}},
        {"bad checksum dropped", "A\n" + iss1 + "\n" + badChecksum + "\nB\n" + van1 + "\n" + van2 + "\n", {"B"}},
        {"second line without a first is a name", iss2 + "\n" + van1 + "\n" + van2 + "\n", {iss2}},
        {"name line drops a waiting first line", iss1 + "\nNAME\n" + iss2 + "\n", {}},
        {"new first line replaces the waiting one", van1 + "\n" + iss1 + "\n" + iss2 + "\n", {"1998-067A"}},
        {"short suffix kept", "[+]\n" + iss1 + "\n" + iss2 + "\n", {"[+]"}},
        {"name cleared after each pair", "N\n" + iss1 + "\n" + iss2 + "\n" + van1 + "\n" + van2 + "\n", {"N", "1958-002B"}},
    };
    for (const Case& c : cases) {
        bool accepted = false;
        const auto records = Parse<GPReadFromFileTLE>(c.text, &accepted);
        std::vector<std::string> names;
        for (const auto& r : records)
            names.push_back(r.objectName);
        EXPECT_EQ(names, c.names) << c.what;
        EXPECT_EQ(accepted, !c.names.empty()) << c.what;
    }
}

TEST(GPReaders, CsvSkipsLinesWhoseFieldCountDiffers)
{
    const std::string csv = gptest::ReadWholeFile(TestDataFile("pair.csv"));
    const size_t secondLine = csv.find('\n') + 1;
    const std::string header = csv.substr(0, secondLine);
    const std::string broken = header + "ISS,1998-067A,extra\n" + csv.substr(secondLine);
    bool accepted = false;
    const auto records = Parse<GPReadFromFileCSV>(broken, &accepted);
    EXPECT_TRUE(accepted);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].objectName, "VANGUARD 1"); // quoted field
    Parse<GPReadFromFileCSV>(header, &accepted);
    EXPECT_FALSE(accepted);
}

TEST(GPReaders, XmlAcceptanceDependsOnOmmElementsDirectlyUnderTheRoot)
{
    const std::string omm = "<omm><NORAD_CAT_ID>9</NORAD_CAT_ID><EPOCH>2024-01-01T00:00:00.000000</EPOCH>"
                            "<MEAN_MOTION>15</MEAN_MOTION></omm>";
    struct Case {
        const char* what;
        std::string text;
        bool accepted;
        size_t stored;
    } cases[] = {
        {"under the root", "<ndm>" + omm + "</ndm>", true, 1},
        {"nested deeper: stored, not accepted", "<ndm><wrap>" + omm + "</wrap></ndm>", false, 1},
        {"root itself is not examined", omm, false, 0},
        {"case of the element name ignored", "<ndm><OMM><NORAD_CAT_ID>9</NORAD_CAT_ID></OMM></ndm>", true, 1},
        {"comment and processing instruction under the root", "<ndm><!-- c --><?pi x?>" + omm + "</ndm>", true, 1},
        {"attributes are keywords", "<ndm><omm NORAD_CAT_ID=\"11\" OBJECT_NAME=\"ATTR\"/></ndm>", true, 1},
        {"not XML", "1 25544U", false, 0},
    };
    for (const Case& c : cases) {
        bool accepted = false;
        const auto records = Parse<GPReadFromFileXML>(c.text, &accepted);
        EXPECT_EQ(accepted, c.accepted) << c.what;
        EXPECT_EQ(records.size(), c.stored) << c.what;
    }
}

TEST(GPReaders, InvalidRecordsWithANameAreReported)
{
    ScopedCapture capture;
    bool accepted = true;
    // No NORAD_CAT_ID: invalid; named ones are reported as warnings.
    Parse<GPReadFromFileCSV>("OBJECT_NAME,EPOCH\nNAMED SAT,2024-01-01T00:00:00\n,2024-01-01T00:00:00\n", &accepted);
    EXPECT_FALSE(accepted);
    EXPECT_EQ(capture->Lines(), std::vector<std::string>{"Invalid OMM was not updated for 'NAMED SAT'"});
    EXPECT_EQ(capture->SeverityOf("Invalid OMM"), static_cast<int>(MessageSeverity::Warning));
}

TEST(GPReaders, CatalogueImportIsForcedAndRespectsTheFrozenMark)
{
    TempFolder folder;
    SatelliteCatalog catalog;
    const GPRecordSink sink = CatalogRecordSink(catalog);
    const std::string newer = folder.Write("newer.csv",
        "OBJECT_NAME,NORAD_CAT_ID,EPOCH,MEAN_MOTION,ECCENTRICITY,INCLINATION\nSAT,77,2024-02-01T00:00:00.000000,15.1,0.001,51\n");
    const std::string older = folder.Write("older.csv",
        "OBJECT_NAME,NORAD_CAT_ID,EPOCH,MEAN_MOTION,ECCENTRICITY,INCLINATION\nSAT,77,2024-01-01T00:00:00.000000,15.2,0.001,51\n");
    GPImportCounts counts;
    ASSERT_TRUE(GPReadFromFile::ImportFile(newer, sink, nullptr, &counts));
    EXPECT_EQ(counts.updated, 1);
    ASSERT_TRUE(GPReadFromFile::ImportFile(older, sink, nullptr, &counts));
    EXPECT_EQ(counts.updated, 1); // a file always replaces
    Satellite* satellite = nullptr;
    ASSERT_TRUE(catalog.Lookup(77, satellite));
    EXPECT_EQ(satellite->GetEpochText(), "2024-01-01T00:00:00.000000");
    // Frozen: not changed, not counted as updated; a CSV reader whose every
    // store changed nothing does not accept the text.
    satellite->SetFrozen(true);
    ScopedCapture capture;
    EXPECT_FALSE(GPReadFromFile::ImportFile(newer, sink, nullptr, &counts));
    EXPECT_TRUE(capture->HasLine("No GP data could be found."));
    EXPECT_EQ(satellite->GetEpochText(), "2024-01-01T00:00:00.000000");
    Collected collected;
    GPReadFromFileCSV reader(CatalogRecordSink(catalog));
    reader.ParseText(gptest::ReadWholeFile(newer));
    EXPECT_EQ(reader.GetReadCount(), 1);
    EXPECT_EQ(reader.GetUpdatedCount(), 0);
}

TEST(GPReaders, HostileTextsNeverCrash)
{
    std::string deepXml;
    for (int i = 0; i < 20000; ++i)
        deepXml += "<omm>";
    std::string deepJson(100000, '[');
    std::string binary;
    for (int i = 0; i < 4096; ++i)
        binary += static_cast<char>((i * 7919) & 0xFF);
    const std::string texts[] = {
        deepXml,
        "<ndm>" + deepXml + "</ndm>",
        deepJson,
        "[" + std::string(100000, '{'),
        binary,
        std::string("1 25544U\0 98067A", 16),
        std::string(1 << 20, 'A'),
        "\xFF\xFE\x00\x01 EPOCH = \xC3\x28",
        std::string(69, '1'),
        "1 " + std::string(67, '9') + "\n2 " + std::string(67, '9'),
        "OBJECT_NAME,NORAD_CAT_ID\n\"unterminated,5\n",
        "NORAD_CAT_ID = 99999999999999999999\nMEAN_MOTION = 1e400\n",
        R"([{"NORAD_CAT_ID":1e400,"MEAN_MOTION":-1e-400,"EPOCH":123}])",
    };
    for (const std::string& text : texts) {
        Collected collected;
        for (const GPReaderFactory factory : GPReaderTable()) {
            const auto reader = factory(collected.Sink(), nullptr);
            reader->ParseText(text);
        }
        GPReadFromFile::ImportText(text, collected.Sink());
    }
    SUCCEED();
}

TEST(GPReaders, ReaderTableAndFileFiltersAreInTheirFixedOrder)
{
    std::vector<std::string> extensions;
    Collected collected;
    for (const GPReaderFactory factory : GPReaderTable())
        extensions.push_back(factory(collected.Sink(), nullptr)->GetExtensions());
    EXPECT_EQ(extensions, (std::vector<std::string>{"|.txt|.xml|", "|.txt|.kvn|", "|.txt|.json|", "|.txt|.csv|",
                                                    "|.txt|.tle|.2le|.3le|"}));
    EXPECT_EQ(GPReadFromFile(collected.Sink()).GetExtensions(), "|.txt|");
    EXPECT_FALSE(GPReadFromFile(collected.Sink()).ParseText("anything"));
    std::vector<std::string> patterns;
    std::vector<int> ids;
    for (const GPFileTypeFilter& filter : GPFileTypeFilters()) {
        patterns.push_back(filter.pattern);
        ids.push_back(filter.descriptionId);
    }
    EXPECT_EQ(patterns, (std::vector<std::string>{"*.csv", "*.json", "*.kvn", "*.xml", "*.tle", "*.3le", "*.*"}));
    EXPECT_EQ(ids, (std::vector<int>{59388, 59387, 59386, 59385, 59383, 59384, 59382}));
}

TEST(GPReaders, ReadFileOfEachReaderReadsByName)
{
    struct Case {
        std::unique_ptr<GPReadFromFile> (*make)(const GPRecordSink&, const CancelFlag*);
        const char* fixture;
    };
    const Case cases[] = {{GPReaderTable()[0], "pair.xml"}, {GPReaderTable()[1], "pair.kvn"},
                          {GPReaderTable()[2], "pair.json"}, {GPReaderTable()[3], "pair.csv"},
                          {GPReaderTable()[4], "pair.3le"}};
    for (const Case& c : cases) {
        Collected collected;
        const auto reader = c.make(collected.Sink(), nullptr);
        EXPECT_TRUE(reader->ReadFile(TestDataFile(c.fixture))) << c.fixture;
        EXPECT_EQ(collected.records.size(), 2u) << c.fixture;
        EXPECT_FALSE(c.make(collected.Sink(), nullptr)->ReadFile(TestDataFile("missing"))) << c.fixture;
    }
}

TEST(GPReaders, CancelledReadersStop)
{
    CancelFlag cancel;
    cancel.Cancel();
    Collected collected;
    EXPECT_FALSE(GPReadFromFile::ImportText(gptest::ReadWholeFile(TestDataFile("pair.csv")), collected.Sink(), &cancel));
    EXPECT_TRUE(collected.records.empty());
}

} // namespace
