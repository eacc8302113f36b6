// GP data readers: the five formats, import by extension and by sniffing,
// acceptance rules, and the faults they must not have (keywords carried from
// one record into the next, a lost last two-line set, JSON numbers cut to six
// decimals).

#include "model/acquisition/GPDataReaders.h"
#include "model/core/AtomicFile.h"
#include "model/core/Numbers.h"
#include "model/core/Xml.h"
#include "model/objects/SatelliteCatalog.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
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

// A path that is no file is refused, with its kind named, before it is
// opened for reading: /dev/zero never ends and a named pipe without a
// writer never answers, and both once held the element-set worker (and the
// program's end, which waits for it) for good. Each reader's own ReadFile
// refuses them too. A reading that does not come back within a minute
// fails the test instead of holding it.
TEST(GPReaders, APathThatIsNoFileIsRefusedBeforeItIsRead)
{
    TempFolder folder;
    const std::string fifo = folder.File("pipe.tle");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string directory = folder.File("folder.tle");
    std::filesystem::create_directories(directory);
    struct Case {
        const char* name;
        std::string path;
        const char* kind;
    } cases[] = {
        {"an endless device", "/dev/zero", "a character device"},
        {"a named pipe without a writer", fifo, "a named pipe"},
        {"a folder", directory, "a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedCapture capture;
        auto imported = std::async(std::launch::async, [&c] { return ReadFile(c.path).size(); });
        const bool back = imported.wait_for(std::chrono::minutes(1)) == std::future_status::ready;
        if (!back) {
            ADD_FAILURE() << "the import did not come back";
            // Lets a reader blocked on the pipe go; one that never ends
            // cannot be waited for.
            const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close(writer);
            if (imported.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
                std::_Exit(EXIT_FAILURE);
        }
        EXPECT_EQ(imported.get(), 0u);
        EXPECT_TRUE(capture->HasLine("'" + c.path + "' is " + c.kind + ", not a file; no GP data was read from it."))
            << capture->Dump();
        EXPECT_FALSE(capture->HasLine("No GP data could be found.")) << capture->Dump();
        Collected collected;
        GPReadFromFileXML xml(collected.Sink());
        GPReadFromFileJSON json(collected.Sink());
        GPReadFromFileKVN kvn(collected.Sink());
        EXPECT_FALSE(xml.ReadFile(c.path));
        EXPECT_FALSE(json.ReadFile(c.path));
        EXPECT_FALSE(kvn.ReadFile(c.path));
    }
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
    // Each number keeps every digit of its text, not the six decimals of "%lf".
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
    // The second record lacks EPOCH and MEAN_MOTION; it does not take the
    // first one's.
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

// Each reader's ReadFile reads a file as the import does, the one way the
// program reads a file: its text once, a byte-order mark passed over, a
// text that is not UTF-8 read as Windows-1252 (the XML and JSON readers
// once read the bytes as they were, and took "VANGUARD \xE9" for a broken
// UTF-8 name or no JSON at all).
TEST(GPReaders, ReadFileOfEachReaderReadsByName)
{
    struct Case {
        std::unique_ptr<GPReadFromFile> (*make)(const GPRecordSink&, const CancelFlag*);
        const char* fixture;
    };
    const Case cases[] = {{GPReaderTable()[0], "pair.xml"}, {GPReaderTable()[1], "pair.kvn"},
                          {GPReaderTable()[2], "pair.json"}, {GPReaderTable()[3], "pair.csv"},
                          {GPReaderTable()[4], "pair.3le"}};
    TempFolder folder;
    for (const Case& c : cases) {
        Collected collected;
        const auto reader = c.make(collected.Sink(), nullptr);
        EXPECT_TRUE(reader->ReadFile(TestDataFile(c.fixture))) << c.fixture;
        EXPECT_EQ(collected.records.size(), 2u) << c.fixture;
        EXPECT_FALSE(c.make(collected.Sink(), nullptr)->ReadFile(TestDataFile("missing"))) << c.fixture;

        std::ifstream in(TestDataFile(c.fixture), std::ios::binary);
        const std::string fixture((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t name = fixture.find("VANGUARD 1");
        ASSERT_NE(name, std::string::npos) << c.fixture;
        const auto named = [&](const std::string& as) { return std::string(fixture).replace(name, 10, as); };
        const std::pair<const char*, std::string> forms[] = {
            {"Windows-1252", named("VANGUARD \xE9")},
            {"UTF-8 after a byte-order mark", "\xEF\xBB\xBF" + named("VANGUARD \xC3\xA9")},
        };
        for (const auto& [form, text] : forms) {
            SCOPED_TRACE(std::string(c.fixture) + ", " + form);
            const std::string path = folder.Write(std::string("named") + std::strchr(c.fixture, '.'), text);
            Collected byReader;
            EXPECT_TRUE(c.make(byReader.Sink(), nullptr)->ReadFile(path));
            const auto imported = ReadFile(path);
            ASSERT_EQ(byReader.records.size(), 2u);
            ASSERT_EQ(imported.size(), 2u);
            EXPECT_EQ(byReader.records[1].objectName, "VANGUARD \xC3\xA9");
            for (size_t i = 0; i < 2; ++i)
                ExpectSameRecord(imported[i], byReader.records[i], "record " + std::to_string(i));
        }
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

// Regression: a file import cut off by the program's end said "No GP data
// could be found." of a file full of element sets. Cancelled before the
// first reader, or by the sink in the middle of a file: the log says it was
// cancelled, and a file without sets still says none were found.
TEST(GPReaders, AnImportCutOffByTheEndSaysItWasCancelled)
{
    TempFolder folder;
    std::string text;
    for (int i = 1; i <= 40; ++i)
        text += StrFormat("NORAD_CAT_ID = %d\nOBJECT_NAME = SAT %d\n", i, i);
    const std::string path = folder.Path() + "/sets.kvn";
    const std::string empty = folder.Path() + "/nothing.kvn";
    ASSERT_EQ(WriteFileAtomically(path, text), 0);
    ASSERT_EQ(WriteFileAtomically(empty, "no sets here\n"), 0);
    const std::string cancelled = "The import of GP data from sets.kvn was cancelled as the program ended.";
    {
        CancelFlag cancel;
        cancel.Cancel();
        ScopedCapture capture;
        EXPECT_FALSE(GPReadFromFile::ImportFile(path, Collected().Sink(), &cancel));
        EXPECT_TRUE(capture->HasLine(cancelled)) << capture->Dump();
        EXPECT_FALSE(capture->HasLine("No GP data could be found.")) << capture->Dump();
    }
    {
        // The end comes while the tenth set is taken.
        CancelFlag cancel;
        int taken = 0;
        const GPRecordSink sink = [&](const OrbitMeanElementsMessageNameId&) {
            if (++taken == 10)
                cancel.Cancel();
            return true;
        };
        ScopedCapture capture;
        EXPECT_FALSE(GPReadFromFile::ImportFile(path, sink, &cancel));
        EXPECT_EQ(taken, 10);
        EXPECT_TRUE(capture->HasLine(cancelled)) << capture->Dump();
        EXPECT_FALSE(capture->HasLine("No GP data could be found.")) << capture->Dump();
    }
    {
        CancelFlag cancel;
        ScopedCapture capture;
        EXPECT_FALSE(GPReadFromFile::ImportFile(empty, Collected().Sink(), &cancel));
        EXPECT_TRUE(capture->HasLine("No GP data could be found.")) << capture->Dump();
        EXPECT_FALSE(capture->HasLine("cancelled")) << capture->Dump();
    }
}

// --- Element sets SGP4 cannot take ------------------------------------------------

// A two-line set's line with its checksum (column 69) made right again.
std::string WithChecksum(std::string line)
{
    int sum = 0;
    for (size_t i = 0; i < 68; ++i)
        sum += std::isdigit(static_cast<unsigned char>(line[i])) ? line[i] - '0' : line[i] == '-' ? 1 : 0;
    line[68] = static_cast<char>('0' + sum % 10);
    return line;
}

// One OMM record of the ISS in each keyword format, with one value replaced
// (or, for a number-only record, nothing but the number).
struct OmmText {
    const char* format;
    std::string (*make)(const std::map<std::string, std::string>& fields);
};

std::map<std::string, std::string> IssFields()
{
    return {{"OBJECT_NAME", "BAD ISS"},       {"OBJECT_ID", "1998-067A"},  {"EPOCH", "2024-01-01T00:00:00.000000"},
            {"MEAN_MOTION", "15.5"},          {"ECCENTRICITY", "0.0006"},  {"INCLINATION", "51.64"},
            {"RA_OF_ASC_NODE", "247.46"},     {"ARG_OF_PERICENTER", "130.5"}, {"MEAN_ANOMALY", "325.0"},
            {"NORAD_CAT_ID", "25544"},        {"BSTAR", "0.0001"},         {"MEAN_MOTION_DOT", "0.00002"},
            {"MEAN_MOTION_DDOT", "0"}};
}

const OmmText kOmmTexts[] = {
    {"XML",
     [](const std::map<std::string, std::string>& fields) {
         std::string text = "<ndm><omm>";
         for (const auto& [key, value] : fields)
             text += "<" + key + ">" + value + "</" + key + ">";
         return text + "</omm></ndm>";
     }},
    {"KVN",
     [](const std::map<std::string, std::string>& fields) {
         std::string text = "NORAD_CAT_ID = " + fields.at("NORAD_CAT_ID") + "\n";
         for (const auto& [key, value] : fields)
             if (key != "NORAD_CAT_ID")
                 text += key + " = " + value + "\n";
         return text;
     }},
    {"CSV",
     [](const std::map<std::string, std::string>& fields) {
         std::string header, row;
         for (const auto& [key, value] : fields) {
             header += (header.empty() ? "" : ",") + key;
             row += (row.empty() ? "" : ",") + value;
         }
         return header + "\n" + row + "\n";
     }},
    {"JSON",
     [](const std::map<std::string, std::string>& fields) {
         std::string text;
         for (const auto& [key, value] : fields) {
             const bool number = key != "OBJECT_NAME" && key != "OBJECT_ID" && key != "EPOCH" && value != "NaN" &&
                                 value != "Infinity";
             text += (text.empty() ? "" : ",") + ("\"" + key + "\":") + (number ? value : "\"" + value + "\"");
         }
         return "[{" + text + "}]";
     }},
};

class UnusableElementSets : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto good = Parse<GPReadFromFileJSON>(gptest::ReadWholeFile(TestDataFile("pair.json")));
        ASSERT_EQ(good.size(), 2u);
        ASSERT_TRUE(catalog_.UpdateFromElements(good[0], true, true));
        satellite_ = catalog_.LookupShared(25544);
        ASSERT_TRUE(satellite_);
        before_ = satellite_->GetElements();
        ASSERT_TRUE(satellite_->GetPositionVelocity(before_.epochJulianDay + before_.epochDayFraction, r_, nullptr));
    }

    // Imports the text (forced, like a file import) and checks that the good
    // set stands and still propagates.
    void ImportAndExpectTheGoodSetToStand(const std::string& text, const std::string& what)
    {
        SCOPED_TRACE(what);
        GPReadFromFile::ImportText(text, CatalogRecordSink(catalog_));
        const OrbitMeanElementsMessage after = satellite_->GetElements();
        EXPECT_TRUE(SameMeanElements(after.GetMeanElements(), before_.GetMeanElements()))
            << "mean motion now " << FormatDoubleExact(after.meanMotion);
        EXPECT_EQ(satellite_->GetName(), "ISS (ZARYA)");
        double r[3];
        EXPECT_TRUE(satellite_->GetPositionVelocity(before_.epochJulianDay + before_.epochDayFraction, r, nullptr));
        EXPECT_EQ(catalog_.GetCount(), 1u);
    }

    SatelliteCatalog catalog_;
    CSharedPtr<Satellite> satellite_;
    OrbitMeanElementsMessage before_;
    double r_[3] = {};
};

// Regression: nonsense numbers went into the catalogue, even over a good set,
// and came back out as "nan".
TEST_F(UnusableElementSets, OmmRecordsSgp4CannotTakeAreRefusedWithAWarning)
{
    const std::pair<const char*, const char*> replacements[] = {
        {"MEAN_MOTION", "NaN"},   {"MEAN_MOTION", "Infinity"}, {"MEAN_MOTION", "1e308"},   {"MEAN_MOTION", "0"},
        {"MEAN_MOTION", "-15.5"}, {"ECCENTRICITY", "1.5"},     {"ECCENTRICITY", "1"},      {"ECCENTRICITY", "-0.1"},
        {"INCLINATION", "NaN"},   {"BSTAR", "Infinity"},       {"MEAN_ANOMALY", "1e400"},
        // Beyond about 17 rev/day the whole orbit lies under the surface.
        {"MEAN_MOTION", "100"},   {"MEAN_MOTION", "17.2"},
        // Epochs that name no real UTC time: the epoch would stay unset.
        {"EPOCH", "9999-99-99T99:99:99"}, {"EPOCH", "2024-13-45T25:61:00"}, {"EPOCH", "2025-02-30"},
        {"EPOCH", "2025-02-29T00:00:00"}, {"EPOCH", ""},
    };
    for (const OmmText& format : kOmmTexts) {
        for (const auto& [key, value] : replacements) {
            std::map<std::string, std::string> fields = IssFields();
            fields[key] = value;
            const std::string what = std::string(format.format) + " " + key + " " + value;
            ScopedCapture capture;
            ImportAndExpectTheGoodSetToStand(format.make(fields), what);
            EXPECT_TRUE(capture->HasLine("The element set of BAD ISS (25544) was refused")) << what << "\n"
                                                                                            << capture->Dump();
            EXPECT_EQ(capture->SeverityOf("BAD ISS"), static_cast<int>(MessageSeverity::Warning)) << what;
        }
    }
    pugi::xml_document saved;
    catalog_.WriteXml(saved);
    const std::string text = XmlToString(saved);
    EXPECT_EQ(text.find("nan"), std::string::npos) << text;
    EXPECT_EQ(text.find("inf"), std::string::npos) << text;
}

// Regression: finite numbers no element-set format can hold (an inclination
// of -10 or 1e308, a node of 1e308, a second derivative of 1e308) replaced a
// good set when their epoch was later, and came back out of GP|GET and as
// "2 25544 -10.0000" from TLE|GETTLE. Each is refused with the field named,
// in every keyword format; the limits themselves are taken.
TEST_F(UnusableElementSets, FieldsOutsideTheElementSetFormatsAreRefused)
{
    struct Case {
        const char* key;
        const char* value;
        const char* reason; // the start of the logged reason
    };
    const Case refused[] = {
        {"INCLINATION", "-10", "inclination -10 is outside [0, 180] degrees"},
        {"INCLINATION", "1e308", "inclination 1e+308 is outside"},
        {"INCLINATION", "180.0001", "inclination 180.0001 is outside"},
        {"RA_OF_ASC_NODE", "1e308", "right ascension of the node 1e+308 is outside [0, 360] degrees"},
        {"RA_OF_ASC_NODE", "-0.0001", "right ascension of the node -1e-04 is outside"},
        {"RA_OF_ASC_NODE", "360.0001", "right ascension of the node 360.0001 is outside"},
        {"ARG_OF_PERICENTER", "720", "argument of pericentre 720 is outside"},
        {"ARG_OF_PERICENTER", "-90", "argument of pericentre -90 is outside"},
        {"MEAN_ANOMALY", "400", "mean anomaly 400 is outside"},
        {"MEAN_ANOMALY", "-1e308", "mean anomaly -1e+308 is outside"},
        {"MEAN_MOTION_DDOT", "1e308", "second derivative of the mean motion 1e+308 is beyond"},
        {"MEAN_MOTION_DDOT", "-2e9", "second derivative of the mean motion -2e+09 is beyond"},
        {"BSTAR", "1e308", "BSTAR 1e+308 is beyond"},
        {"BSTAR", "1e9", "BSTAR 1e+09 is beyond"},
        {"MEAN_MOTION_DOT", "1", "first derivative of the mean motion 1 rev/day^2 is not below 1"},
        {"MEAN_MOTION_DOT", "-1e308", "first derivative of the mean motion -1e+308"},
        {"MEAN_MOTION", "1e-9", "mean motion 1e-09 rev/day is below 1e-08"},
    };
    for (const OmmText& format : kOmmTexts) {
        for (const Case& c : refused) {
            std::map<std::string, std::string> fields = IssFields();
            fields["EPOCH"] = "2024-06-01T00:00:00.000000"; // later than the good set's
            fields[c.key] = c.value;
            const std::string what = std::string(format.format) + " " + c.key + " " + c.value;
            ScopedCapture capture;
            ImportAndExpectTheGoodSetToStand(format.make(fields), what);
            EXPECT_TRUE(capture->HasLine(std::string("The element set of BAD ISS (25544) was refused: ") + c.reason))
                << what << "\n" << capture->Dump();
            EXPECT_FALSE(capture->HasLine("Updated 1 ")) << what << "\n" << capture->Dump();
        }
    }
    // Two-line sets written in the field's own columns: an inclination of
    // -10 fits its eight columns and is refused all the same.
    const std::string line1 = "1 25544U 98067A   24153.00000000  .00002000  00000-0  10000-3 0  9990";
    const std::string line2 = "2 25544  51.6400 247.4600 0006000 130.5000 325.0000 15.50000000 10000";
    const std::pair<size_t, const char*> twoLine[] = {{8, "-10.0000"}, {8, "180.0010"}, {17, "360.0010"},
                                                      {34, "999.9999"}, {43, "720.0000"}};
    for (const auto& [column, text] : twoLine) {
        std::string bad = line2;
        bad.replace(column, 8, text);
        ScopedCapture capture;
        ImportAndExpectTheGoodSetToStand("BAD ISS\n" + WithChecksum(line1) + "\n" + WithChecksum(bad) + "\n",
                                         std::string("two-line ") + text);
        EXPECT_TRUE(capture->HasLine("The element set of BAD ISS (25544) was refused")) << text << capture->Dump();
    }
    EXPECT_EQ(satellite_->FormatTwoLineElements(2).substr(0, 16), "2 25544  51.6416");
}

// Regression: an EPOCH of "2026-12-14T12:00:00.000000e999" was stored and
// handed out again as it stood, and a REV_AT_EPOCH of -1, 1e308 (stored as 1)
// or 99999999999999999999 (stored as 2147483647) was taken. Each is refused
// like any bad epoch, in every keyword format and from two lines; a
// revolution number beyond a two-line set's five digits is kept whole.
TEST_F(UnusableElementSets, EpochTextsBesideTheLayoutAndUnreadableRevolutionNumbersAreRefused)
{
    const std::pair<const char*, const char*> refused[] = {
        {"EPOCH", "2026-12-14T12:00:00.000000e999"}, {"EPOCH", "2024-06-01T00:00:00.000000xyz"},
        {"EPOCH", "2024-6-1T00:00:00"},              {"REV_AT_EPOCH", "-1"},
        {"REV_AT_EPOCH", "1e308"},                   {"REV_AT_EPOCH", "99999999999999999999"},
        {"REV_AT_EPOCH", "12345.5"},
    };
    for (const OmmText& format : kOmmTexts) {
        for (const auto& [key, value] : refused) {
            std::map<std::string, std::string> fields = IssFields();
            fields["EPOCH"] = "2024-06-01T00:00:00.000000"; // later than the good set's
            fields[key] = value;
            const std::string what = std::string(format.format) + " " + key + " " + value;
            const std::string reason = std::string(key) == "EPOCH"
                                           ? std::string("epoch '") + value + "' is not a UTC date and time"
                                           : std::string("revolution number at epoch '") + value +
                                                 "' is not a whole number from 0 to 2147483647";
            ScopedCapture capture;
            ImportAndExpectTheGoodSetToStand(format.make(fields), what);
            EXPECT_TRUE(capture->HasLine("The element set of BAD ISS (25544) was refused: " + reason))
                << what << "\n" << capture->Dump();
            EXPECT_EQ(capture->SeverityOf("BAD ISS"), static_cast<int>(MessageSeverity::Warning)) << what;
            EXPECT_EQ(satellite_->GetEpochText(), before_.epoch) << what;
            EXPECT_EQ(satellite_->GetElements().revAtEpoch, before_.revAtEpoch) << what;
        }
    }
    // Two lines whose revolution columns hold a minus sign.
    const std::string line1 = "1 25544U 98067A   24153.00000000  .00002000  00000-0  10000-3 0  9990";
    std::string line2 = "2 25544  51.6400 247.4600 0006000 130.5000 325.0000 15.50000000 10000";
    line2.replace(63, 5, "   -1");
    {
        ScopedCapture capture;
        ImportAndExpectTheGoodSetToStand("BAD ISS\n" + WithChecksum(line1) + "\n" + WithChecksum(line2) + "\n",
                                         "two-line revolution number -1");
        EXPECT_TRUE(capture->HasLine("The element set of BAD ISS (25544) was refused: revolution number at epoch "
                                     "'-1' is not a whole number from 0 to 2147483647"))
            << capture->Dump();
    }

    // Beyond five digits: kept whole, and a two-line set writes its last five.
    for (const OmmText& format : kOmmTexts) {
        SCOPED_TRACE(format.format);
        std::map<std::string, std::string> fields = IssFields();
        fields["REV_AT_EPOCH"] = "123456";
        ScopedCapture capture;
        EXPECT_TRUE(GPReadFromFile::ImportText(format.make(fields), CatalogRecordSink(catalog_)));
        EXPECT_FALSE(capture->HasLine("refused")) << capture->Dump();
        EXPECT_EQ(satellite_->GetElements().revAtEpoch, 123456);
        EXPECT_EQ(satellite_->FormatTwoLineElements(2).substr(63, 5), "23456");
        ASSERT_TRUE(catalog_.UpdateFromElements(OrbitMeanElementsMessageNameId(IssFields()), true, true));
        EXPECT_EQ(satellite_->GetElements().revAtEpoch, 0);
    }
}

// A refused set was read from the file but changed nothing: the closing
// count takes it as read, not as updated.
TEST_F(UnusableElementSets, ARefusedSetCountsAsReadNotAsUpdated)
{
    const std::string line1 = "1 25544U 98067A   24153.00000000  .00002000  00000-0  10000-3 0  9990";
    const std::string bad = "2 25544 -10.0000 247.4600 0006000 130.5000 325.0000 15.50000000 10000";
    const std::string good = "VANGUARD 1\n"
                             "1 00005U 58002B   20287.20333880 -.00000016  00000-0 -22483-4 0  9998\n"
                             "2 00005  34.2443 225.5254 1845686 162.2516 205.2356 10.84869164218149\n";
    ScopedCapture capture;
    GPImportCounts counts;
    ASSERT_TRUE(GPReadFromFile::ImportText("BAD ISS\n" + WithChecksum(line1) + "\n" + WithChecksum(bad) + "\n" + good,
                                           CatalogRecordSink(catalog_), nullptr, &counts));
    EXPECT_EQ(counts.read, 2);
    EXPECT_EQ(counts.updated, 1);
    EXPECT_TRUE(capture->HasLine("Updated 1 GP data of 2 GP data read.")) << capture->Dump();
    EXPECT_TRUE(catalog_.LookupShared(5));
    EXPECT_TRUE(SameMeanElements(satellite_->GetElements().GetMeanElements(), before_.GetMeanElements()));
}

// The edges of each range are sets like any other.
TEST_F(UnusableElementSets, TheEdgesOfTheFormatsAreTaken)
{
    const std::pair<const char*, const char*> edges[] = {
        {"INCLINATION", "0"},        {"INCLINATION", "180"},        {"RA_OF_ASC_NODE", "0"},
        {"RA_OF_ASC_NODE", "360"},   {"ARG_OF_PERICENTER", "360"},  {"MEAN_ANOMALY", "360"},
        {"MEAN_MOTION_DOT", "0.99"}, {"MEAN_MOTION_DOT", "-0.99"},  {"MEAN_MOTION_DDOT", "-9.9e8"},
        {"BSTAR", "0.5"},            {"BSTAR", "-1e-10"},           {"MEAN_MOTION_DDOT", "1e-12"},
    };
    for (const auto& [key, value] : edges) {
        std::map<std::string, std::string> fields = IssFields();
        fields[key] = value;
        const OrbitMeanElementsMessageNameId record(fields);
        std::string reason;
        EXPECT_TRUE(IsUsableElementSet(record, &reason)) << key << " " << value << ": " << reason;
    }
}

TEST_F(UnusableElementSets, TwoLineSetsWithoutAPositiveMeanMotionAreRefused)
{
    const std::string line1 = "1 25544U 98067A   24001.00000000  .00002000  00000-0  10000-3 0  9990";
    const std::string line2 = "2 25544  51.6400 247.4600 0006000 130.5000 325.0000 15.50000000 10000";
    for (const char* meanMotion : {" 0.00000000", "-15.5000000", "00.00000000"}) {
        std::string bad = line2;
        bad.replace(52, 11, meanMotion);
        ScopedCapture capture;
        ImportAndExpectTheGoodSetToStand("BAD ISS\n" + WithChecksum(line1) + "\n" + WithChecksum(bad) + "\n",
                                         std::string("mean motion '") + meanMotion + "'");
    }
}

TEST_F(UnusableElementSets, TwoLineSetsAboveSeventeenRevolutionsADayAreRefused)
{
    const std::string line1 = "1 25544U 98067A   24001.00000000  .00002000  00000-0  10000-3 0  9990";
    const std::string line2 = "2 25544  51.6400 247.4600 0006000 130.5000 325.0000 15.50000000 10000";
    for (const char* meanMotion : {"99.99999999", "17.20000000"}) {
        std::string bad = line2;
        bad.replace(52, 11, meanMotion);
        ScopedCapture capture;
        ImportAndExpectTheGoodSetToStand("BAD ISS\n" + WithChecksum(line1) + "\n" + WithChecksum(bad) + "\n",
                                         std::string("mean motion '") + meanMotion + "'");
        EXPECT_TRUE(capture->HasLine("The element set of BAD ISS (25544) was refused: mean motion")) << capture->Dump();
    }
}

// Regression: an unreadable EPOCH was taken over the good set, and because
// "newer" compared the texts, "9999-..." then refused every genuine update
// until a forced import.
TEST_F(UnusableElementSets, AfterARefusedEpochTheScheduledUpdateStillTakesANewerSet)
{
    for (const OmmText& format : kOmmTexts) {
        std::map<std::string, std::string> fields = IssFields();
        fields["EPOCH"] = "9999-99-99T99:99:99";
        ScopedCapture capture;
        ImportAndExpectTheGoodSetToStand(format.make(fields), format.format);
        EXPECT_TRUE(capture->HasLine("epoch '9999-99-99T99:99:99' is not a UTC date and time")) << capture->Dump();
    }
    // The scheduled download path: not forced, frozen marks respected.
    const OrbitMeanElementsMessageNameId newer(IssFields());
    EXPECT_TRUE(catalog_.UpdateFromElements(newer, true, false));
    EXPECT_EQ(satellite_->GetEpochText(), "2024-01-01T00:00:00.000000");
    // The same set again is not newer.
    EXPECT_FALSE(catalog_.UpdateFromElements(newer, true, false));
}

// Epochs compare as times: "2024-01-09T00:00:00.5" is later than
// "2024-01-09T00:00:00Z" though its text sorts before it, and a text with
// fewer digits of the seconds is no newer for that.
TEST_F(UnusableElementSets, EpochsCompareAsTimesNotTexts)
{
    const auto update = [&](const char* epoch, bool force) {
        std::map<std::string, std::string> fields = IssFields();
        fields["EPOCH"] = epoch;
        return catalog_.UpdateFromElements(OrbitMeanElementsMessageNameId(fields), true, force);
    };
    ASSERT_TRUE(update("2024-01-09T00:00:00Z", true));
    EXPECT_TRUE(update("2024-01-09T00:00:00.5", false)) << "a later time whose text sorts first";
    EXPECT_TRUE(update("2024-01-10T00:00:00.000000", false)) << "a later day";
    EXPECT_FALSE(update("2024-01-10T00:00:00", false)) << "the same time written shorter";
    EXPECT_FALSE(update("2024-01-09T23:59:59.999999", false)) << "an earlier time";
    EXPECT_TRUE(update("2024-01-10T00:00:00.000001", false)) << "one microsecond later";
    EXPECT_EQ(satellite_->GetEpochText(), "2024-01-10T00:00:00.000001");
}

// A record that names only its number brings no satellite and no message.
TEST_F(UnusableElementSets, ARecordThatOnlyNamesItsNumberAddsNothing)
{
    for (const OmmText& format : kOmmTexts) {
        for (const char* number : {"25544", "99999"}) {
            ScopedCapture capture;
            ImportAndExpectTheGoodSetToStand(format.make({{"NORAD_CAT_ID", number}}),
                                             std::string(format.format) + " " + number);
            EXPECT_FALSE(catalog_.LookupShared(99999));
            EXPECT_FALSE(capture->HasLine("refused")) << capture->Dump();
        }
    }
}

// Regression: NORAD_CAT_ID was read by its leading digits ("%ld"), so the
// 2.5544E+04 a spreadsheet writes for 25544 replaced satellite 2's good set
// (1e308: satellite 1; 25544abc or 25544.9: 25544), and a two-line set whose
// catalogue columns held "2.5E4" or "2554X" went over satellite 2 or 2554,
// with nothing in the log, through every reader of a file import. Each such
// text is refused with a warning that names the field; blanks around the
// digits, which the formats allow, are taken.
class CatalogueNumberTexts : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const uint32_t number : {1u, 2u, 2554u, 25544u, 100001u}) {
            std::map<std::string, std::string> fields = IssFields();
            fields["NORAD_CAT_ID"] = std::to_string(number);
            fields["OBJECT_NAME"] = "GOOD " + std::to_string(number);
            ASSERT_TRUE(catalog_.UpdateFromElements(OrbitMeanElementsMessageNameId(fields), true, true));
            before_[number] = catalog_.LookupShared(number)->GetElements();
        }
    }

    // Imports the text as a file of that extension, forced, as Tools > Update
    // GP data from file does.
    void Import(const std::string& text, const std::string& extension)
    {
        GPReadFromFile::ImportFile(folder_.Write("import" + extension, text), CatalogRecordSink(catalog_));
    }

    // Every satellite but `changed` (0: none) holds its good set and name,
    // and no satellite was added.
    void ExpectOnlyChanged(uint32_t changed, const std::string& what)
    {
        SCOPED_TRACE(what);
        EXPECT_EQ(catalog_.GetCount(), before_.size());
        for (const auto& [number, elements] : before_) {
            const CSharedPtr<Satellite> satellite = catalog_.LookupShared(number);
            ASSERT_TRUE(satellite) << number;
            EXPECT_EQ(SameMeanElements(satellite->GetElements().GetMeanElements(), elements.GetMeanElements()),
                      number != changed)
                << "satellite " << number;
            EXPECT_EQ(satellite->GetName() == "GOOD " + std::to_string(number), number != changed)
                << "satellite " << number << " is named " << satellite->GetName();
        }
    }

    TempFolder folder_;
    SatelliteCatalog catalog_;
    std::map<uint32_t, OrbitMeanElementsMessage> before_;
};

TEST_F(CatalogueNumberTexts, KeywordFormatsRefuseAllButDigits)
{
    struct Case {
        const char* text;
        uint32_t number;   // the satellite written over; 0: refused
        bool jsonNumber;   // also written as a bare JSON number
    };
    const Case cases[] = {
        {"2.5544E+04", 0, true}, {"2.5544e4", 0, true}, {"1e308", 0, true},      {"2E0", 0, true},
        {"25544abc", 0, false},  {"25544.9", 0, true},  {"25544.01", 0, true},   {"+25544", 0, false},
        {"25544.0", 25544, true}, {"2554.00", 2554, true}, {"1.", 1, false},
        {"-1", 0, true},         {"0", 0, true},        {"4194303", 0, true},    {"99999999999", 0, true},
        {"", 0, false},          {"0x63C8", 0, false},  {" 25544", 25544, true}, {"25544 ", 25544, true},
        {"00002", 2, false},
    };
    struct Format {
        const char* name;
        const char* extension;
        std::function<std::string(const std::map<std::string, std::string>&)> make;
        bool onlyJsonNumbers;
        bool dropsEmpty;
    };
    const auto jsonString = [](const std::map<std::string, std::string>& fields) {
        std::string text;
        for (const auto& [key, value] : fields) {
            const bool number = key != "OBJECT_NAME" && key != "OBJECT_ID" && key != "EPOCH" && key != "NORAD_CAT_ID";
            text += (text.empty() ? "" : ",") + ("\"" + key + "\":") + (number ? value : "\"" + value + "\"");
        }
        return "[{" + text + "}]";
    };
    const Format formats[] = {
        {"XML", ".xml", kOmmTexts[0].make, false, true},
        {"KVN", ".kvn", kOmmTexts[1].make, false, true},
        {"CSV", ".csv", kOmmTexts[2].make, false, false},
        {"JSON number", ".json", kOmmTexts[3].make, true, false},
        {"JSON string", ".json", jsonString, false, false},
        {"OMM XML as .txt", ".txt", kOmmTexts[0].make, false, true},
    };
    for (const Format& format : formats) {
        for (const Case& c : cases) {
            if (format.onlyJsonNumbers && !c.jsonNumber)
                continue;
            std::map<std::string, std::string> fields = IssFields();
            fields["EPOCH"] = "2024-06-01T00:00:00.000000"; // later than the good sets'
            fields["MEAN_MOTION"] = "15.6";
            fields["NORAD_CAT_ID"] = c.text;
            const std::string what = std::string(format.name) + " NORAD_CAT_ID '" + c.text + "'";
            ScopedCapture capture;
            Import(format.make(fields), format.extension);
            ExpectOnlyChanged(c.number, what);
            if (c.number != 0) {
                EXPECT_FALSE(capture->HasLine("refused")) << what << "\n" << capture->Dump();
                SetUp(); // the good sets again
                continue;
            }
            // XML and KVN drop an empty value before the record sees it:
            // the set then has no number at all.
            const bool dropped = std::string(c.text).empty() && format.dropsEmpty;
            const std::string line = dropped ? std::string("Invalid OMM was not updated for 'BAD ISS'")
                                             : "The element set of BAD ISS was refused: its NORAD_CAT_ID '" +
                                                   std::string(c.text) +
                                                   "' is not a catalogue number (decimal digits from 1 to 4194302).";
            EXPECT_TRUE(capture->HasLine(line)) << what << "\n" << capture->Dump();
            EXPECT_EQ(capture->SeverityOf("BAD ISS"), static_cast<int>(MessageSeverity::Warning)) << what;
        }
    }
}

TEST_F(CatalogueNumberTexts, TwoAndThreeLineSetsRefuseAllButTheirColumns)
{
    const std::string line1 = "1 25544U 98067A   24153.00000000  .00002000  00000-0  10000-3 0  9990";
    const std::string line2 = "2 25544  51.6400 247.4600 0006000 130.5000 325.0000 15.50000000 10000";
    struct Case {
        const char* columns; // 3-7 of both lines
        uint32_t number;     // the satellite written over; 0: refused
    };
    const Case cases[] = {
        {"2.5E4", 0}, {"2E0  ", 0}, {"2554X", 0}, {"A001X", 0}, {"A1   ", 0}, {"+2554", 0},
        {"25544", 25544}, {"02554", 2554}, {"A0001", 100001},
        // Right-aligned with blanks before it, as older sets write it: the
        // number (the field scan took the classification for it, and the
        // pair was dropped without a word). Blanks elsewhere are no number.
        {" 2554", 2554}, {"    2", 2}, {"25 44", 0}, {"2554 ", 0}, {"     ", 0}, {" A001", 0}, {"25.00", 0},
    };
    for (const bool withName : {true, false}) {
        for (const Case& c : cases) {
            std::string first = line1, second = line2;
            first.replace(2, 5, c.columns);
            second.replace(2, 5, c.columns);
            const std::string text =
                (withName ? "BAD ISS\n" : "") + WithChecksum(first) + "\n" + WithChecksum(second) + "\n";
            const std::string what = std::string(withName ? "three" : "two") + "-line '" + c.columns + "'";
            ScopedCapture capture;
            Import(text, withName ? ".3le" : ".tle");
            ExpectOnlyChanged(c.number, what);
            if (c.number != 0) {
                EXPECT_FALSE(capture->HasLine("refused")) << what << "\n" << capture->Dump();
                SetUp(); // the good sets again
                continue;
            }
            const std::string name = withName ? "BAD ISS" : "1998-067A";
            EXPECT_TRUE(capture->HasLine("The element set of " + name + " was refused: its catalogue number '" +
                                         c.columns + "' (line 1, columns 3-7) is neither 1 to 99999 in digits"))
                << what << "\n" << capture->Dump();
            EXPECT_EQ(capture->SeverityOf(name), static_cast<int>(MessageSeverity::Warning)) << what;
        }
    }
}

// Regression: one number beyond a double's range (1e400) made the JSON parser
// give up on the whole array, and 999 good records with it.
TEST(GPReaders, AJsonNumberOutOfRangeRefusesOnlyItsRecord)
{
    const std::string good = R"({"OBJECT_NAME":"SAT %d","EPOCH":"2024-01-01T00:00:00.000000","MEAN_MOTION":15.5,)"
                             R"("ECCENTRICITY":0.0006,"INCLINATION":51.64,"NORAD_CAT_ID":%d,"BSTAR":1e-4})";
    struct Case {
        const char* what;
        const char* bad; // record 500, or null for a mean motion of `nines` nines
        size_t nines = 0;
    };
    const Case cases[] = {
        {"mean motion 1e400", R"({"OBJECT_NAME":"SAT 500","MEAN_MOTION":1e400,"NORAD_CAT_ID":500})"},
        {"negative", R"({"OBJECT_NAME":"SAT 500","MEAN_MOTION":-1E+400,"NORAD_CAT_ID":500})"},
        {"an integer of 400 digits", nullptr, 400},
        {"an integer of 309 digits, the fewest beyond a double", nullptr, 309},
        {"a member no record uses", R"({"OBJECT_NAME":"SAT 500","RCS":1e999,"NORAD_CAT_ID":500})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = "[";
        for (int i = 1; i <= 1000; ++i) {
            if (i > 1)
                text += ",\n";
            if (i != 500)
                text += StrFormat(good.c_str(), i, i);
            else if (c.bad)
                text += c.bad;
            else
                text += R"({"OBJECT_NAME":"SAT 500","MEAN_MOTION":)" + std::string(c.nines, '9') + R"(,"NORAD_CAT_ID":500})";
        }
        text += "]";
        ScopedCapture capture;
        bool accepted = false;
        const auto records = Parse<GPReadFromFileJSON>(text, &accepted);
        EXPECT_TRUE(accepted);
        ASSERT_EQ(records.size(), 999u);
        for (const auto& record : records)
            EXPECT_NE(record.noradCatId, 500);
        EXPECT_TRUE(capture->HasLine("The element set of SAT 500 (500) was refused")) << capture->Dump();
    }
    // Texts that look like such numbers inside strings are left alone.
    const auto named = Parse<GPReadFromFileJSON>(
        R"([{"OBJECT_NAME":"1e400 \"2e999\"","EPOCH":"2024-01-01T00:00:00","MEAN_MOTION":15.5,"NORAD_CAT_ID":7}])");
    ASSERT_EQ(named.size(), 1u);
    EXPECT_EQ(named[0].objectName, "1e400 \"2e999\"");
}

// Regression: each text or CDATA piece of an element was stored as its value
// in turn, so only the last piece counted: "255<!-- x -->44" wrote the set
// over satellite 44 without a word, a name split into two CDATA sections
// kept its second half, and a NUL warning named only the piece that held
// it. A value is the element's whole text, as every XML reader takes it.
TEST(GPReaders, AnXmlValueIsTheWholeTextOfItsElement)
{
    const std::string nul(1, '\0');
    struct Case {
        const char* what;
        const char* field;
        std::string written;
        int32_t number;    // the record read, -1 for none
        std::string name;
        std::string warning; // empty: none
    };
    const Case cases[] = {
        {"a comment inside a number", "NORAD_CAT_ID", "255<!-- x -->44", 25544, "BAD ISS", ""},
        {"two CDATA sections", "OBJECT_NAME", "<![CDATA[ALPHA ]]><![CDATA[ONE]]>", 25544, "ALPHA ONE", ""},
        {"text around a CDATA section", "OBJECT_NAME", "AL<![CDATA[PHA]]> ONE", 25544, "ALPHA ONE", ""},
        {"a processing instruction", "OBJECT_NAME", "ALPHA<?note x?> ONE", 25544, "ALPHA ONE", ""},
        {"a reference after a comment", "OBJECT_NAME", "ALPHA<!-- x -->&#32;ONE", 25544, "ALPHA ONE", ""},
        {"a reference to NUL after a comment", "NORAD_CAT_ID", "255<!-- x -->&#0;44", -1, "",
         "The element set of BAD ISS (255<NUL>44) was refused: its NORAD_CAT_ID '255<NUL>44' holds a NUL character."},
        {"a NUL byte in the second CDATA section", "OBJECT_NAME", "<![CDATA[BAD ]]><![CDATA[" + nul + "ISS]]>", -1,
         "", "The element set of BAD <NUL>ISS (25544) was refused: its OBJECT_NAME 'BAD <NUL>ISS' holds a NUL "
             "character."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::map<std::string, std::string> fields = IssFields();
        fields[c.field] = "@";
        std::string text = kOmmTexts[0].make(fields);
        text.replace(text.find('@'), 1, c.written);
        ScopedCapture capture;
        const auto records = Parse<GPReadFromFileXML>(text);
        if (c.number < 0) {
            EXPECT_TRUE(records.empty());
        } else {
            ASSERT_EQ(records.size(), 1u) << capture->Dump();
            EXPECT_EQ(records[0].noradCatId, c.number);
            EXPECT_EQ(records[0].objectName, c.name);
        }
        if (c.warning.empty()) {
            EXPECT_TRUE(capture->Lines().empty()) << capture->Dump();
        } else {
            EXPECT_EQ(capture->Lines(), std::vector<std::string>{c.warning});
        }
    }
}

// Regression: a value written on lines of its own kept its line breaks and
// blanks in the stored name, designator, classification and epoch text.
TEST(GPReaders, AnXmlValueOnLinesOfItsOwnIsReadWithoutTheBlanksAroundIt)
{
    std::map<std::string, std::string> fields = IssFields();
    fields["CLASSIFICATION_TYPE"] = "U";
    fields["ELEMENT_SET_NO"] = "999";
    fields["REV_AT_EPOCH"] = "43210";
    const std::string compact = kOmmTexts[0].make(fields);
    std::map<std::string, std::string> spaced = fields;
    for (auto& [key, value] : spaced)
        value = "\n      " + value + " \t\r\n    ";
    const auto want = Parse<GPReadFromFileXML>(compact);
    ScopedCapture capture;
    const auto got = Parse<GPReadFromFileXML>(kOmmTexts[0].make(spaced));
    ASSERT_EQ(want.size(), 1u);
    ASSERT_EQ(got.size(), 1u) << capture->Dump();
    ExpectSameRecord(want[0], got[0], "values on lines of their own");
    EXPECT_EQ(got[0].objectName, "BAD ISS");
    EXPECT_EQ(got[0].classificationType, "U");
    EXPECT_TRUE(capture->Lines().empty()) << capture->Dump();
}

// Regression: an element inside a value was read as a keyword of its own and
// the value as its own text alone: "602<b>06</b>" wrote the set to a new
// satellite 602, "1<i>5.6</i>" stored a mean motion of 1 over a good set,
// "ALPHA <b>ONE</b>" named the satellite "ALPHA ", and the log said nothing.
// Such a value is no one text: its record is refused with a warning naming
// the file, the object and the field, and the records around it are read.
TEST(GPReaders, AnXmlValueThatHoldsAnElementRefusesItsRecord)
{
    const auto record = [](const std::string& number, const std::string& name, const std::string& field,
                           const std::string& value) {
        std::map<std::string, std::string> fields = IssFields();
        fields["NORAD_CAT_ID"] = number;
        fields["OBJECT_NAME"] = name;
        std::string text = "<omm>";
        for (const auto& [key, written] : fields)
            text += "<" + key + ">" + (key == field ? value : written) + "</" + key + ">";
        return text + "</omm>\n";
    };
    struct Case {
        const char* field;
        const char* value;
        const char* refused; // the warning's text after "The element set of "
    };
    const Case cases[] = {
        {"NORAD_CAT_ID", "602<b>06</b>",
         "BAD ISS (602) in 'mixed.xml' was refused: its NORAD_CAT_ID holds the element <b> beside the text '602'."},
        {"NORAD_CAT_ID", "602<NORAD_CAT_ID>07</NORAD_CAT_ID>",
         "BAD ISS (602) in 'mixed.xml' was refused: its NORAD_CAT_ID holds the element <NORAD_CAT_ID> beside the "
         "text '602'."},
        {"NORAD_CAT_ID", "<b>602</b>06",
         "BAD ISS (06) in 'mixed.xml' was refused: its NORAD_CAT_ID holds the element <b> beside the text '06'."},
        {"MEAN_MOTION", "1<i>5.6</i>",
         "BAD ISS (25544) in 'mixed.xml' was refused: its MEAN_MOTION holds the element <i> beside the text '1'."},
        {"OBJECT_NAME", "ALPHA <b>ONE</b>",
         "ALPHA (25544) in 'mixed.xml' was refused: its OBJECT_NAME holds the element <b> beside the text 'ALPHA '."},
        {"OBJECT_NAME", "<![CDATA[ALPHA]]><b/>",
         "ALPHA (25544) in 'mixed.xml' was refused: its OBJECT_NAME holds the element <b> beside the text 'ALPHA'."},
        // An element alone is no value either: the field read as absent, 0,
        // over a good set, and a number in an element dropped its record.
        {"INCLINATION", "<b>51.6416</b>",
         "BAD ISS (25544) in 'mixed.xml' was refused: its INCLINATION holds the element <b> instead of a value."},
        {"ECCENTRICITY", "<e>.0006703</e>",
         "BAD ISS (25544) in 'mixed.xml' was refused: its ECCENTRICITY holds the element <e> instead of a value."},
        {"BSTAR", "\n    <b>.1E-3</b>\n  ",
         "BAD ISS (25544) in 'mixed.xml' was refused: its BSTAR holds the element <b> instead of a value."},
        {"MEAN_MOTION", "<i/>",
         "BAD ISS (25544) in 'mixed.xml' was refused: its MEAN_MOTION holds the element <i> instead of a value."},
        {"NORAD_CAT_ID", "<b>60224</b>",
         "BAD ISS in 'mixed.xml' was refused: its NORAD_CAT_ID holds the element <b> instead of a value."},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        for (const char* file : {"mixed.xml", "mixed.txt"}) {
            SCOPED_TRACE(file);
            const std::string text = "<ndm>\n" + record("11", "GOOD ONE", "", "") +
                                     record("25544", "BAD ISS", c.field, c.value) +
                                     record("33", "GOOD THREE", "", "") + "</ndm>\n";
            ScopedCapture capture;
            std::vector<int32_t> read;
            for (const auto& set : ReadFile(folder.Write(file, text)))
                read.push_back(set.noradCatId);
            EXPECT_EQ(read, (std::vector<int32_t>{11, 33})) << capture->Dump();
            std::string refused = std::string("The element set of ") + c.refused;
            if (std::string(file) != "mixed.xml")
                refused.replace(refused.find("mixed.xml"), 9, file);
            EXPECT_EQ(capture->Lines(), (std::vector<std::string>{std::string("Updating GP data for '") + file + "'.",
                                                                  refused, "Updated 2 GP data of 2 GP data read."}));
            EXPECT_EQ(capture->SeverityOf("refused"), static_cast<int>(MessageSeverity::Warning));
        }
    }
    // Blanks between the elements of a record are no text beside them: the
    // record is read.
    std::string spaced = "<ndm>\n" + record("11", "GOOD ONE", "", "") + "</ndm>\n";
    for (size_t at = spaced.find("><"); at != std::string::npos; at = spaced.find("><", at))
        spaced.replace(at, 2, ">\n    <");
    ScopedCapture capture;
    EXPECT_EQ(Parse<GPReadFromFileXML>(spaced).size(), 1u) << spaced;
    EXPECT_TRUE(capture->Lines().empty()) << capture->Dump();
}

// Regression: the file was cut at its first NUL byte and a decoded "&#0;"
// ended the XML value, so a record holding one wrote its set over the
// satellite its first digits named (NORAD_CAT_ID "255<NUL>44": satellite
// 255) with the fields after it stored as 0, and every record after it was
// dropped, with "Updated 1 GP data of 1 GP data read." and nothing else in
// the log (a CSV file lost every row, a two-line file every set). Now the
// record with the NUL is refused with a warning naming the file, the object
// and the field, and the records around it are read.
TEST(GPReaders, ANulRefusesItsRecordAndTheOthersAreRead)
{
    // Three records: 11 and 33 good, the middle one (25544) with '@' where
    // each case puts its NUL.
    const auto fields = [](int record) {
        std::map<std::string, std::string> f = IssFields();
        f["NORAD_CAT_ID"] = record == 1 ? "11" : record == 3 ? "33" : "255@44";
        f["OBJECT_NAME"] = record == 1 ? "GOOD ONE" : record == 3 ? "GOOD THREE" : "BAD ISS";
        return f;
    };
    const auto join = [&](const std::function<std::string(const std::map<std::string, std::string>&)>& one,
                          const std::string& between) {
        return one(fields(1)) + between + one(fields(2)) + between + one(fields(3));
    };
    const auto xmlRecord = [](const std::map<std::string, std::string>& f) {
        std::string text = "<omm>";
        for (const auto& [key, value] : f)
            text += "<" + key + ">" + value + "</" + key + ">";
        return text + "</omm>";
    };
    const auto jsonRecord = [](const std::map<std::string, std::string>& f) {
        std::string text;
        for (const auto& [key, value] : f)
            text += (text.empty() ? "" : ",") + ("\"" + key + "\":\"" + value + "\"");
        return "{" + text + "}";
    };
    const std::string kvn = join(kOmmTexts[1].make, "");
    const std::string xml = "<ndm>" + join(xmlRecord, "\n") + "</ndm>";
    const std::string json = "[" + join(jsonRecord, ",\n") + "]";
    std::string csv = kOmmTexts[2].make(fields(1));
    for (const int record : {2, 3})
        csv += kOmmTexts[2].make(fields(record)).substr(csv.find('\n') + 1);
    const std::string line1 = "1 NNNNNU 98067A   24001.00000000  .00002000  00000-0  10000-3 0  9990";
    const std::string line2 = "2 NNNNN  51.6400 247.4600 0006000 130.5000 325.0000 15.50000000 10000";
    const auto pair = [&](const char* number, const char* name, int nulLine) {
        std::string first = line1, second = line2;
        first.replace(2, 5, number);
        second.replace(2, 5, number);
        first = WithChecksum(first);
        second = WithChecksum(second);
        std::string title = name ? std::string(name) + "\n" : "";
        if (nulLine >= 0)
            (nulLine == 0 ? title : nulLine == 1 ? first : second).replace(nulLine == 0 ? 3 : 20, 1, "@");
        return title + first + "\n" + second + "\n";
    };
    const auto tle = [&](int nulLine, bool names) {
        return pair("00011", names ? "GOOD ONE" : nullptr, -1) +
               pair("25544", names ? "BAD ISS" : nullptr, nulLine) +
               pair("00033", names ? "GOOD THREE" : nullptr, -1);
    };
    const std::string nul(1, '\0');
    const auto with = [](std::string text, const std::string& poison, size_t at = std::string::npos) {
        const size_t mark = at == std::string::npos ? text.find('@') : at;
        return text.replace(mark, 1, poison);
    };
    // The texts with a good number in the middle record, and a NUL put in
    // after the first `after` that follows `anchor` (in the middle record).
    const std::string kvn0 = with(kvn, ""), xml0 = with(xml, ""), json0 = with(json, ""), csv0 = with(csv, "");
    const auto put = [](std::string text, const std::string& what, const std::string& after,
                        const std::string& anchor = "BAD") {
        const size_t place = text.find(after, text.find(anchor)) + after.size();
        return text.insert(place, what);
    };
    struct Case {
        const char* what;
        std::string file;
        std::string text;
        std::vector<int32_t> read; // catalogue numbers that reached the catalogue
        std::string warning;       // a line of the log
    };
    // The middle record's number written as a JSON number with a NUL
    // between its digits.
    std::string jsonNumber = json;
    jsonNumber.replace(jsonNumber.find("\"255@44\""), 8, "255" + nul + "44");
    const auto passedOver = [](const std::string& source) {
        return source + " holds a NUL character outside any element set; it was passed over.";
    };
    const std::string kvnBad = "The element set of BAD ISS (255<NUL>44) in 'nul.kvn' was refused: its NORAD_CAT_ID "
                               "'255<NUL>44' (line 14 of the file) holds a NUL character.";
    const std::string xmlBad = "The element set of BAD ISS (255<NUL>44) in 'nul.xml' was refused: its NORAD_CAT_ID "
                               "'255<NUL>44' holds a NUL character.";
    const std::string jsonBad = "The element set of BAD ISS (255<NUL>44) in 'nul.json' was refused: its NORAD_CAT_ID "
                                "'255<NUL>44' holds a NUL character.";
    const Case cases[] = {
        {"KVN, in a number", "nul.kvn", with(kvn, nul), {11, 33}, kvnBad},
        {"KVN, as .txt", "nul.txt", with(kvn, nul), {11, 33}, "in 'nul.txt' was refused: its NORAD_CAT_ID"},
        {"KVN, in a name", "nul.kvn", put(kvn0, nul, "BAD", "25544"), {11, 33},
         "The element set of BAD<NUL> ISS (25544) in 'nul.kvn' was refused: its OBJECT_NAME 'BAD<NUL> ISS' (line 25 "
         "of the file) holds a NUL character."},
        {"KVN, in a keyword", "nul.kvn", put(kvn0, nul, "MEAN", "25544"), {11, 33},
         "The element set of BAD ISS (25544) in 'nul.kvn' was refused: its MEAN<NUL>_ANOMALY '325.0' (line 20 of the "
         "file) holds a NUL character."},
        {"KVN, in the keyword that starts the record", "nul.kvn", put(kvn0, nul, "NORAD", "GOOD ONE"), {11, 33},
         "The element set of BAD ISS in 'nul.kvn' was refused: its NORAD<NUL>_CAT_ID '25544' (line 14 of the file) "
         "holds a NUL character."},
        // A line that is no keyword line belongs to the record whose lines
        // stand around it; after a record's last value it stands in none.
        {"KVN, on a line of its own in a record", "nul.kvn", put(kvn0, nul + "\n", "\n", "25544"), {11, 33},
         "The element set of BAD ISS (25544) in 'nul.kvn' was refused: its line '<NUL>' (line 15 of the file) holds a "
         "NUL character."},
        {"KVN, on a line between two records", "nul.kvn", put(kvn0, nul + "\n", "RA_OF_ASC_NODE = 247.46\n"),
         {11, 25544, 33}, "Line 27 of 'nul.kvn' holds a NUL character outside any element set; it was passed over."},
        {"KVN, after its last value", "nul.kvn", kvn0 + nul, {11, 25544, 33}, passedOver("'nul.kvn'")},
        {"KVN, after its last value on its line", "nul.kvn", kvn0.substr(0, kvn0.size() - 1) + nul + "\n",
         {11, 25544}, "The element set of GOOD THREE (33) in 'nul.kvn' was refused: its RA_OF_ASC_NODE '247.46<NUL>'"},
        {"XML, as a reference", "nul.xml", with(xml, "&#0;"), {11, 33}, xmlBad},
        {"XML, as a hexadecimal reference", "nul.xml", with(xml, "&#x00;"), {11, 33}, xmlBad},
        {"XML, as a reference that wraps to 0", "nul.xml", with(xml, "&#4294967296;"), {11, 33}, xmlBad},
        {"XML, raw", "nul.xml", with(xml, nul), {11, 33}, xmlBad},
        {"XML, raw in CDATA", "nul.xml", put(xml0, "<![CDATA[A" + nul + "]]>", "<OBJECT_ID>", "GOOD ONE"), {11, 33},
         "The element set of BAD ISS (25544) in 'nul.xml' was refused: its OBJECT_ID 'A<NUL>1998-067A' holds a NUL "
         "character."},
        {"XML, raw in an attribute", "nul.xml", put(xml0, "<x OBJECT_ID=\"A" + nul + "B\"/>", "<omm>", "GOOD ONE"),
         {11, 33}, "The element set of BAD ISS (25544) in 'nul.xml' was refused: its OBJECT_ID 'A<NUL>B' holds a NUL "
                   "character."},
        {"XML, in a name", "nul.xml", put(xml0, nul, "<MEAN"), {},
         "'nul.xml' was not read: it holds a NUL character at byte"},
        // A text is UTF-16 or UTF-32 by its byte-order mark or by the zero
        // bytes of a whole "<" and what follows it in that encoding, not by
        // any zero in its first two bytes.
        {"XML, at byte 0", "nul.xml", nul + xml0, {11, 25544, 33}, passedOver("'nul.xml'")},
        {"XML, at byte 0 before its declaration", "nul.xml", nul + "<?xml version=\"1.0\"?>\n" + xml0,
         {11, 25544, 33}, passedOver("'nul.xml'")},
        {"XML, at byte 1", "nul.xml", "\n" + nul + xml0, {11, 25544, 33}, passedOver("'nul.xml'")},
        // Before the first record, in a name there included, a NUL stands
        // in no record.
        {"XML, in its first tag", "nul.xml", "<" + nul + xml0.substr(1), {11, 25544, 33}, passedOver("'nul.xml'")},
        {"XML, after its text", "nul.xml", xml0 + nul, {11, 25544, 33}, passedOver("'nul.xml'")},
        {"CSV, in a row", "nul.csv", with(csv, nul), {11, 33},
         "The element set of BAD ISS (255<NUL>44) in 'nul.csv' was refused: its NORAD_CAT_ID '255<NUL>44' (line 3 of "
         "the file) holds a NUL character."},
        {"CSV, in the header", "nul.csv", put(csv0, nul, "NORAD", ""), {},
         "The header line of 'nul.csv' holds a NUL character (column 10 'NORAD<NUL>_CAT_ID'); no element set was read "
         "from it."},
        {"JSON, as an escape", "nul.json", with(json, "\\u0000"), {11, 33}, jsonBad},
        {"JSON, raw in a string", "nul.json", with(json, nul), {11, 33}, jsonBad},
        {"JSON, raw between members", "nul.json", put(json0, nul, "\"25544\"", "GOOD ONE"), {11, 33},
         "The element set of BAD ISS (25544) in 'nul.json' was refused: its text outside any string holds a NUL "
         "character."},
        {"JSON, raw in a number", "nul.json", jsonNumber, {11, 33},
         "The element set of BAD ISS (25544) in 'nul.json' was refused: its text outside any string holds a NUL "
         "character."},
        {"JSON, after its text", "nul.json", json0 + nul, {11, 25544, 33}, passedOver("'nul.json'")},
        {"JSON, raw between records", "nul.json", put(json0, nul, "},", "GOOD ONE"), {11, 25544, 33},
         "'nul.json' holds a NUL character outside any element set; it was passed over."},
        {"two-line, in line 1", "nul.tle", with(tle(1, false), nul), {11, 33},
         "The element set of 25544 in 'nul.tle' was refused: its line 1 (column 21, line 3 of the file) holds a NUL "
         "character."},
        {"three-line, in a title", "nul.3le", with(tle(0, true), nul), {11, 33},
         "The element set of BAD<NUL>ISS in 'nul.3le' was refused: its title 'BAD<NUL>ISS' (column 4, line 4 of the "
         "file) holds a NUL character."},
        {"three-line, in line 2", "nul.3le", with(tle(2, true), nul), {11, 33},
         "The element set of BAD ISS in 'nul.3le' was refused: its line 2 (column 21, line 6 of the file) holds a NUL "
         "character."},
        {"three-line as .txt", "nul.txt", with(tle(2, true), nul), {11, 33},
         "The element set of BAD ISS in 'nul.txt' was refused: its line 2"},
        {"three-line, after its last line", "nul.3le", tle(-1, true).substr(0, tle(-1, true).size() - 1) + nul,
         {11, 25544}, "The element set of GOOD THREE in 'nul.3le' was refused: its line 2 (column 70, line 9 of the "
                      "file) holds a NUL character."},
        {"CSV, after its last row", "nul.csv", csv0 + nul, {11, 25544, 33}, passedOver("'nul.csv'")},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.text.find('\0') + c.text.find("&#") + c.text.find("\\u0000"), 3 * std::string::npos);
        ScopedCapture capture;
        std::vector<int32_t> read;
        for (const auto& record : ReadFile(folder.Write(c.file, c.text)))
            read.push_back(record.noradCatId);
        EXPECT_EQ(read, c.read) << capture->Dump();
        EXPECT_TRUE(capture->HasLine(c.warning)) << capture->Dump();
        EXPECT_EQ(capture->SeverityOf("NUL"), static_cast<int>(MessageSeverity::Warning));
        // One warning for one NUL: the readers that were offered the text
        // and are not written for it say nothing.
        int nulLines = 0;
        for (const std::string& line : capture->Lines())
            nulLines += line.find("NUL") != std::string::npos;
        EXPECT_EQ(nulLines, 1) << capture->Dump();
    }
}

// Regression: the NUL bytes and line breaks that end a text were cut off
// before its lines were read, so a record cut short by the NULs a crash
// leaves of blocks never written was stored as if whole: a KVN record cut
// after "NORAD_CAT_ID = 33" made satellite 33 of the cut number, one cut in
// its BSTAR stored the digits before the cut, and a record whose last lines
// were NULs was stored without them (BSTAR 0), with only "... was passed
// over" in the log. Now NULs after the last line break, and a line of NULs
// between two whole records, stand in no record; a NUL on a line of a
// record refuses it, and beside NULs a KVN record is whole only when it holds
// the keywords its whole neighbours hold.
TEST(GPReaders, ARecordCutShortByNulsIsRefusedAndNulsAfterWholeRecordsArePassedOver)
{
    const auto fields = [](int record) {
        std::map<std::string, std::string> f = IssFields();
        f["NORAD_CAT_ID"] = record == 1 ? "11" : record == 2 ? "25544" : "33";
        f["OBJECT_NAME"] = record == 1 ? "GOOD ONE" : record == 2 ? "GOOD TWO" : "GOOD THREE";
        return f;
    };
    std::string kvn;
    for (const int record : {1, 2, 3})
        kvn += kOmmTexts[1].make(fields(record));
    std::string csv = kOmmTexts[2].make(fields(1));
    for (const int record : {2, 3})
        csv += kOmmTexts[2].make(fields(record)).substr(csv.find('\n') + 1);
    const std::string line1 = "1 NNNNNU 98067A   24001.00000000  .00002000  00000-0  10000-3 0  9990";
    const std::string line2 = "2 NNNNN  51.6400 247.4600 0006000 130.5000 325.0000 15.50000000 10000";
    const auto sets = [&](bool titles) {
        std::string text;
        for (const auto& [number, name] : {std::pair{"00011", "GOOD ONE"}, std::pair{"25544", "GOOD TWO"},
                                           std::pair{"00033", "GOOD THREE"}}) {
            std::string first = line1, second = line2;
            first.replace(2, 5, number);
            second.replace(2, 5, number);
            text += (titles ? std::string(name) + "\n" : "") + WithChecksum(first) + "\n" + WithChecksum(second) + "\n";
        }
        return text;
    };
    const std::string tle = sets(false), threeLine = sets(true);
    // Every byte from the end of `after` (found after `anchor`) to the end of
    // the text a NUL, as a crash leaves the blocks it never wrote; with
    // `keepBreaks`, the line breaks among them stay.
    const auto nulsFrom = [](std::string text, const std::string& anchor, const std::string& after,
                             bool keepBreaks = false) {
        const size_t from = text.find(after, text.find(anchor)) + after.size();
        for (size_t i = from; i < text.size(); ++i)
            if (!keepBreaks || text[i] != '\n')
                text[i] = '\0';
        return text;
    };
    // The lines from the end of `after` (found after `anchor`) up to the
    // next `until` written as NULs, their line breaks kept.
    const auto nulLines = [](std::string text, const std::string& anchor, const std::string& after,
                             const std::string& until) {
        const size_t from = text.find(after, text.find(anchor)) + after.size();
        const size_t to = text.find(until, from);
        for (size_t i = from; i < to; ++i)
            if (text[i] != '\n')
                text[i] = '\0';
        return text;
    };
    const std::string nuls(40, '\0');
    const auto passedOver = [](const std::string& where) {
        return where + " holds a NUL character outside any element set; it was passed over.";
    };
    struct Case {
        const char* what;
        const char* file;
        std::string text;
        std::vector<int32_t> read;
        std::string warning; // a line of the log; empty: no line names a NUL
    };
    const Case cases[] = {
        {"KVN, NULs over a record's number", "tail.kvn", nulsFrom(kvn, "= 33", "= 3"), {11, 25544},
         "The element set of 3<NUL><NUL>"},
        {"KVN, NULs over its last value", "tail.kvn", nulsFrom(kvn, "= 33", "BSTAR = 0.0"), {11, 25544},
         "The element set of 33 in 'tail.kvn' was refused: its BSTAR '0.0<NUL><NUL>"},
        {"KVN, NULs over its last lines", "tail.kvn", nulsFrom(kvn, "= 33", "MEAN_MOTION_DOT = 0.00002\n"),
         {11, 25544},
         "The element set of 33 in 'tail.kvn' was refused: its values stop at NUL characters (line 37 of the file) "
         "without its OBJECT_NAME."},
        {"KVN, NUL lines in place of its last lines", "tail.kvn",
         nulsFrom(kvn, "= 33", "MEAN_MOTION_DOT = 0.00002\n", true), {11, 25544},
         "The element set of 33 in 'tail.kvn' was refused: its values stop at NUL characters (line 37 of the file) "
         "without its OBJECT_NAME."},
        {"KVN, NUL lines in place of the last lines of a record in the middle", "tail.kvn",
         nulLines(kvn, "= 25544", "MEAN_MOTION_DOT = 0.00002\n", "NORAD_CAT_ID"), {11, 33},
         "The element set of 25544 in 'tail.kvn' was refused: its values stop at NUL characters (line 24 of the file) "
         "without its OBJECT_NAME."},
        {"KVN, NULs after the last line break", "tail.kvn", kvn + nuls, {11, 25544, 33}, passedOver("'tail.kvn'")},
        {"KVN, a line of NULs between two whole records", "tail.kvn",
         std::string(kvn).insert(kvn.find("NORAD_CAT_ID = 25544"), nuls + "\n"),
         {11, 25544, 33}, passedOver("Line 14 of 'tail.kvn'")},
        {"KVN, cut short without NULs", "tail.kvn", kvn.substr(0, kvn.find("ECCENTRICITY", kvn.find("= 33"))),
         {11, 25544, 33}, ""},
        {"CSV, NULs over its last value", "tail.csv", nulsFrom(csv, "GOOD THREE", "247.4"), {11, 25544},
         "The element set of GOOD THREE (33) in 'tail.csv' was refused: its RA_OF_ASC_NODE '247.4<NUL>"},
        {"CSV, NULs over its last line", "tail.csv", nulsFrom(csv, "GOOD TWO", "\n"), {11, 25544},
         passedOver("'tail.csv'")},
        {"CSV, NULs after the last line break", "tail.csv", csv + nuls, {11, 25544, 33}, passedOver("'tail.csv'")},
        {"CSV, a line of NULs between two rows", "tail.csv", nulLines(csv, "GOOD ONE", "\n", "\n"), {11, 33},
         passedOver("Line 3 of 'tail.csv'")},
        {"CSV, cut short without NULs", "tail.csv", csv.substr(0, csv.find("GOOD THREE")),
         {11, 25544}, ""},
        {"two-line, NULs over its last value", "tail.tle", nulsFrom(tle, "2 00033", "15.5"), {11, 25544},
         "The element set of 00033 in 'tail.tle' was refused: its line 2 (column 57, line 6 of the file) holds a NUL "
         "character."},
        {"two-line, NULs after its last line", "tail.tle", tle.substr(0, tle.size() - 1) + nuls, {11, 25544},
         "The element set of 00033 in 'tail.tle' was refused: its line 2 (column 70, line 6 of the file) holds a NUL "
         "character."},
        {"two-line, NULs over its last line", "tail.tle", nulsFrom(tle, "1 00033", "\n"), {11, 25544},
         passedOver("'tail.tle'")},
        {"two-line, NULs after the last line break", "tail.tle", tle + nuls, {11, 25544, 33},
         passedOver("'tail.tle'")},
        {"two-line, a line of NULs between two sets", "tail.tle",
         std::string(tle).insert(tle.find("1 25544"), nuls + "\n"), {11, 25544, 33},
         passedOver("Line 3 of 'tail.tle'")},
        {"two-line, a line of NULs between a set's lines", "tail.tle",
         std::string(tle).insert(tle.find("2 25544"), nuls + "\n"), {11, 33},
         "The element set of 25544 in 'tail.tle' was refused: its line '<NUL><NUL>"},
        {"two-line, cut short without NULs", "tail.tle", tle.substr(0, tle.find("15.5", tle.find("2 00033"))),
         {11, 25544}, ""},
        {"three-line, NULs over its last value", "tail.3le", nulsFrom(threeLine, "2 00033", "15.5"), {11, 25544},
         "The element set of GOOD THREE in 'tail.3le' was refused: its line 2 (column 57, line 9 of the file) holds a "
         "NUL character."},
        {"three-line, NULs after the last line break", "tail.3le", threeLine + nuls, {11, 25544, 33},
         passedOver("'tail.3le'")},
        {"three-line, a line of NULs in place of a title", "tail.3le",
         std::string(threeLine).replace(threeLine.find("GOOD TWO"), 8, 8, '\0'), {11, 33},
         "The element set of <NUL><NUL>"},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedCapture capture;
        std::vector<int32_t> read;
        for (const auto& record : ReadFile(folder.Write(c.file, c.text)))
            read.push_back(record.noradCatId);
        EXPECT_EQ(read, c.read) << capture->Dump();
        int nulLines = 0;
        for (const std::string& line : capture->Lines())
            nulLines += line.find("NUL") != std::string::npos;
        if (c.warning.empty()) {
            EXPECT_EQ(nulLines, 0) << capture->Dump();
            continue;
        }
        EXPECT_TRUE(capture->HasLine(c.warning)) << capture->Dump();
        EXPECT_EQ(capture->SeverityOf("NUL"), static_cast<int>(MessageSeverity::Warning));
        EXPECT_EQ(nulLines, 1) << capture->Dump();
    }
}

// A NUL before an XML text's first record, in its declaration or the
// document element's start tag included, stands in no record: it is named
// and passed over, and the records are read (one in "<?xml" lost them all,
// the log naming its byte). First bytes that look like UTF-16 or UTF-32
// ("\0<\0?xml" is "<?" in UTF-16) are such NULs when the rest reads as
// bytes; a text that reads neither way says so, naming the file, in one line
// (the log said only "No GP data could be found."). A NUL after the first
// record's start still refuses its record, or in a name the text.
TEST(GPReaders, XmlNulsBeforeTheFirstRecordArePassedOver)
{
    const std::string nul(1, '\0');
    const auto record = [](const char* number) {
        std::map<std::string, std::string> fields = IssFields();
        fields["NORAD_CAT_ID"] = number;
        std::string text = "<omm>";
        for (const auto& [key, value] : fields)
            text += "<" + key + ">" + value + "</" + key + ">";
        return text + "</omm>";
    };
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    const std::string body = "<ndm id=\"a\">\n" + record("11") + "\n" + record("33") + "\n</ndm>\n";
    const std::string xml = declaration + body;
    // xml with what put in before the first `at` (after `after`).
    const auto put = [&xml](const std::string& what, const std::string& at, const std::string& after = "") {
        std::string text = xml;
        return text.insert(text.find(at, text.find(after)), what);
    };
    const auto wide = [&xml](bool bigEndian, bool mark) {
        std::string text = mark ? (bigEndian ? "\xFE\xFF" : "\xFF\xFE") : "";
        for (const char c : xml)
            text += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
        return text;
    };
    const std::string passedOver = "'x.xml' holds a NUL character outside any element set; it was passed over.";
    const std::string notUtf16 = "'x.xml' was not read: its first bytes are those of UTF-16 text, but it does not "
                                 "read as such (";
    struct Case {
        const char* what;
        std::string text;
        std::vector<int32_t> read; // catalogue numbers, in order
        std::vector<std::string> lines; // each in one log line, and no other line names a NUL or UTF
        bool imported = true;           // also through the import of a file (a mark makes it Windows-1252)
    };
    const Case cases[] = {
        {"at byte 0", nul + xml, {11, 33}, {passedOver}},
        {"at byte 1, in \"<?xml\"", put(nul, "?xml"), {11, 33}, {passedOver}},
        {"in the declaration's name", put(nul, "ml "), {11, 33}, {passedOver}},
        {"in the declaration's \"?>\"", put(nul, ">"), {11, 33}, {passedOver}},
        {"in the declaration, two", put(nul, "ml ") .insert(1, nul), {11, 33}, {passedOver}},
        {"in the document element's name", put(nul, "dm"), {11, 33}, {passedOver}},
        {"in the document element's start tag", put(nul, " id="), {11, 33}, {passedOver}},
        {"in \"<?xml\" and in a record's value", put(nul, "1<", "NORAD").insert(1, nul), {33},
         {passedOver, "The element set of BAD ISS (1<NUL>1) in 'x.xml' was refused: its NORAD_CAT_ID '1<NUL>1' "
                      "holds a NUL character."}},
        {"\"\\0<\\0?xml\", UTF-16 \"<?\" by its zero bytes", nul + "<" + nul + xml.substr(1), {11, 33}, {passedOver}},
        {"\"<\\0?\\0xml\", UTF-16 \"<?\" by its zero bytes", put(nul, "?").insert(3, nul), {11, 33}, {passedOver}},
        {"\"<\\0\\0\\0?xml\", UTF-32 \"<\" by its zero bytes", put(nul + nul + nul, "?"), {11, 33}, {passedOver}},
        {"\"\\0\\0\\0<?xml\", UTF-32 \"<\" by its zero bytes", nul + nul + nul + xml, {11, 33}, {passedOver}},
        // After the first record's start, a NUL in a name leaves no XML.
        {"in the first record's name", put(nul, "mm>"), {},
         {"'x.xml' was not read: it holds a NUL character at byte " + std::to_string(xml.find("mm>")) + "."}},
        {"in \"<?xml\" and in a record's name", put(nul, "_MOTION>").insert(1, nul), {},
         {"'x.xml' was not read: it holds a NUL character at byte " + std::to_string(xml.find("_MOTION>") + 1) +
          "."}},
        {"\"\\0<\\0?xml\" and a NUL in a record's name", put(nul, "_MOTION>").insert(0, nul).insert(2, nul), {},
         {notUtf16}},
        // Wide texts are read as such; one that is cut reads neither way.
        {"UTF-16, little-endian", wide(false, false), {11, 33}, {}},
        {"UTF-16, big-endian", wide(true, false), {11, 33}, {}},
        {"UTF-16, little-endian with its mark", wide(false, true), {11, 33}, {}, false},
        {"UTF-16, big-endian with its mark", wide(true, true), {11, 33}, {}, false},
        {"UTF-16, cut", wide(false, false).substr(0, wide(false, false).size() - 20), {}, {notUtf16}},
        {"UTF-16 with its mark, cut", wide(true, true).substr(0, wide(true, true).size() - 20), {}, {notUtf16}, false},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder.Write("x.xml", c.text);
        for (const bool imported : {true, false}) {
            if (imported && !c.imported)
                continue;
            SCOPED_TRACE(imported ? "imported" : "downloaded");
            ScopedCapture capture;
            Collected collected;
            if (imported) {
                EXPECT_EQ(GPReadFromFile::ImportFile(path, collected.Sink()), !c.read.empty());
            } else {
                EXPECT_EQ(GPReadFromFile::ImportText(c.text, collected.Sink(), nullptr, nullptr, "x.xml"),
                          !c.read.empty());
            }
            std::vector<int32_t> read;
            for (const auto& got : collected.records)
                read.push_back(got.noradCatId);
            EXPECT_EQ(read, c.read) << capture->Dump();
            for (const std::string& line : c.lines) {
                EXPECT_TRUE(capture->HasLine(line)) << line << "\n" << capture->Dump();
                EXPECT_EQ(capture->SeverityOf(line), static_cast<int>(MessageSeverity::Warning));
            }
            size_t named = 0;
            for (const std::string& line : capture->Lines())
                named += line.find("NUL") != std::string::npos || line.find("UTF") != std::string::npos;
            EXPECT_EQ(named, c.lines.size()) << capture->Dump();
        }
    }
}

// The XML reader takes a text for UTF-16 by its byte-order mark, or without
// one by the zero bytes of its first "<" and the character after it: its
// zero bytes are then no NUL characters, and every record is read. (A file
// is read as the import reads it, as UTF-8 or Windows-1252, so a file with
// a mark reaches the reader only as a text.)
TEST(GPReaders, XmlInUtf16IsReadWithOrWithoutAByteOrderMark)
{
    const std::string xml = kOmmTexts[0].make(IssFields());
    const auto wide = [&xml](bool bigEndian, bool mark) {
        std::string text = mark ? (bigEndian ? "\xFE\xFF" : "\xFF\xFE") : "";
        for (const char c : xml)
            text += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
        return text;
    };
    struct Case {
        const char* what;
        std::string text;
        bool imported; // also as a file, by the import and by ReadFile
    };
    const Case cases[] = {
        {"little-endian with its mark", wide(false, true), false},
        {"big-endian with its mark", wide(true, true), false},
        {"little-endian without a mark", wide(false, false), true},
        {"big-endian without a mark", wide(true, false), true},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder.Write("wide.xml", c.text);
        ScopedCapture capture;
        Collected collected;
        EXPECT_TRUE(GPReadFromFileXML(collected.Sink()).ParseText(c.text));
        EXPECT_EQ(GPReadFromFileXML(collected.Sink()).ReadFile(path), c.imported);
        EXPECT_EQ(GPReadFromFile::ImportFile(path, collected.Sink()), c.imported);
        ASSERT_EQ(collected.records.size(), c.imported ? 3u : 1u) << capture->Dump();
        for (const auto& record : collected.records) {
            EXPECT_EQ(record.noradCatId, 25544);
            EXPECT_EQ(record.objectName, "BAD ISS");
        }
        EXPECT_FALSE(capture->HasLine("NUL")) << capture->Dump();
    }
}

} // namespace
