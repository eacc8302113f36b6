// The remote command language against a catalogue: the edge cases of each
// topic, the reply texts, the updates (forced, frozen satellites too) and
// the GP GET -> GP UPDATE round trip.

#include "app/remote/RemoteCommands.h"
#include "app/remote/RemoteProtocol.h"
#include "model/core/Formatting.h"
#include "model/objects/SatelliteGroup.h"
#include "catalog_fixture.h"
#include "remote_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using remotetest::kIssLine1;
using remotetest::kIssLine2;
using remotetest::TleRecord;

// The last column of a two-line set's line: its checksum digit.
void SetChecksum(std::string& line)
{
    int sum = 0;
    for (size_t i = 0; i < 68; ++i)
        sum += line[i] >= '0' && line[i] <= '9' ? line[i] - '0' : line[i] == '-' ? 1 : 0;
    line[68] = static_cast<char>('0' + sum % 10);
}

class RemoteCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(catalog_.UpdateFromElements(TleRecord("ISS (ZARYA)", kIssLine1, kIssLine2), false, true));
        host_.catalog = &catalog_;
        host_.acceptingCommands = [this] { return accepting_; };
        host_.viewCommand = [this](const std::string& topic, const std::string& arguments, std::string& reply) {
            viewCalls_.push_back(topic + "|" + arguments);
            if (topic == "MapView") {
                reply = "done";
                return true;
            }
            reply = "No valid command target component could be found.";
            return false;
        };
        host_.gpDataChanged = [this] { ++changes_; };
    }

    // The reply line the server would send for this line.
    std::string Run(const std::string& line)
    {
        std::string keyword, arguments, reply;
        if (!remote::SplitCommandLine(line, keyword, arguments))
            return "(no reply)";
        const bool ok = ExecuteRemoteCommand(host_, line, reply);
        return remote::FormatReplyLine(ok, keyword, reply, arguments);
    }

    Satellite* Iss()
    {
        Satellite* satellite = nullptr;
        catalog_.Lookup(25544, satellite);
        return satellite;
    }

    SatelliteCatalog catalog_;
    RemoteCommandHost host_;
    bool accepting_ = true;
    int changes_ = 0;
    std::vector<std::string> viewCalls_;
};

TEST_F(RemoteCommandsTest, EdgeCasesOfTheLanguage)
{
    const std::string gettle = std::string(kIssLine1) + "|" + kIssLine2;
    struct Case {
        std::string line;
        std::string expected;
    } cases[] = {
        {"TLE|GETTLE|99999", "0|TLE|GETTLE|99999"},
        {"TLE|GETTLE|", "0|TLE|GETTLE|"},
        {"TLE|GETTLE|25544", "1|TLE|" + gettle + "|GETTLE|25544"},
        {"TLE|GETTLE |25544", "1|TLE|" + gettle + "|GETTLE |25544"},
        {"tle|  gettle| 25544 ", "1|tle|" + gettle + "|gettle| 25544"},
        {"GP|GET |25544", "0|GP|GET |25544"},
        {"GP|GET|99999", "0|GP|GET|99999"},
        {"TLE|UPDATE|ISS|" + std::string(kIssLine1), "0|TLE|Invalid command parameters.|UPDATE|ISS|" +
                                                        std::string(kIssLine1)},
        {"TLE|UPDATE|ISS|bad line 1|bad line 2", "0|TLE|The GP data supplied was not valid.|UPDATE|ISS|bad line 1|bad line 2"},
        {"GP|UPDATE|OBJECT_NAME", "0|GP|Invalid command parameters.|UPDATE|OBJECT_NAME"},
        {"GP|UPDATE|OBJECT_NAME|X", "0|GP|The GP data supplied was not valid.|UPDATE|OBJECT_NAME|X"},
        {"APP|anything", "0|APP|anything"},
        {"TIME|SET|now", "0|TIME|SET|now"},
        {"TLE|FROB|1", "0|TLE|FROB|1"},
        {"TLE|FREEZE|99999", "0|TLE|FREEZE|99999"},
        {"GP|UNFREEZE|", "0|GP|UNFREEZE|"},
        {"NoSuchView|ZOOM|2", "0|NoSuchView|No valid command target component could be found.|ZOOM|2"},
        {" MapView |ZOOM|2", "1| MapView |done|ZOOM|2"},
        {"no bar here", "(no reply)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run(c.line), c.expected) << c.line;
    // The view gets the trimmed topic and arguments.
    ASSERT_EQ(viewCalls_.size(), 2u);
    EXPECT_EQ(viewCalls_[1], "MapView|ZOOM|2");
    EXPECT_EQ(changes_, 0);
}

TEST_F(RemoteCommandsTest, GPGetSendsSixteenKeysAndValues)
{
    const std::string line = Run("GP|GET|25544");
    ASSERT_EQ(line.rfind("1|GP|", 0), 0u) << line;
    std::string_view keys, values, tail1, tail2;
    ASSERT_TRUE(remote::GetBarField(line, 2, keys));
    ASSERT_TRUE(remote::GetBarField(line, 3, values));
    ASSERT_TRUE(remote::GetBarField(line, 4, tail1));
    ASSERT_TRUE(remote::GetBarField(line, 5, tail2));
    EXPECT_EQ(tail1, "GET");
    EXPECT_EQ(tail2, "25544");
    std::vector<std::string> k, v;
    SplitCsvLine(keys, k);
    SplitCsvLine(values, v);
    ASSERT_EQ(k.size(), 16u);
    ASSERT_EQ(v.size(), 16u);
    EXPECT_EQ(k[0], "OBJECT_NAME");
    EXPECT_EQ(v[0], "ISS (ZARYA)");
    EXPECT_EQ(v[1], "1998-067A");
    EXPECT_EQ(k[14], "MEAN_MOTION_DOT");
    // As stored: the OMM keyword's own meaning.
    EXPECT_EQ(v[14], "0.00016717");
    EXPECT_EQ(v[15], "0");
    EXPECT_EQ(v[3], "15.50103472");
}

TEST_F(RemoteCommandsTest, UpdatesReplaceOlderAndFrozenElements)
{
    Satellite* iss = Iss();
    ASSERT_NE(iss, nullptr);
    EXPECT_EQ(Run("TLE|FREEZE|25544"), "1|TLE|FREEZE|25544");
    EXPECT_TRUE(iss->IsFrozen());
    // An older epoch (2023 day 200), frozen: still replaced.
    OrbitMeanElementsMessageNameId older = TleRecord("OLD", kIssLine1, kIssLine2);
    older.epoch = "2023-07-19T12:00:00.000000";
    older.UpdateEpochJulianDate();
    older.inclination = 51.5;
    const std::string l1 = FormatTwoLineElementLine(1, older, 25544);
    const std::string l2 = FormatTwoLineElementLine(2, older, 25544);
    ASSERT_FALSE(l1.empty());
    EXPECT_EQ(Run("TLE|UPDATE|ISS OLDER|" + l1 + "|" + l2), "1|TLE|UPDATE|ISS OLDER|" + l1 + "|" + l2);
    EXPECT_EQ(iss->GetName(), "ISS OLDER");
    EXPECT_DOUBLE_EQ(iss->GetInclination(), 51.5);
    EXPECT_EQ(iss->GetEpochYear(), 2023);
    EXPECT_TRUE(iss->IsFrozen());
    EXPECT_EQ(changes_, 1);
    EXPECT_EQ(Run("GP|unfreeze|25544"), "1|GP|unfreeze|25544");
    EXPECT_FALSE(iss->IsFrozen());
    // The same set again changes nothing and still succeeds.
    EXPECT_EQ(Run("TLE|UPDATE|ISS OLDER|" + l1 + "|" + l2).substr(0, 2), "1|");
    // A new number makes a new satellite.
    const std::string n1 = FormatTwoLineElementLine(1, older, 40000);
    const std::string n2 = FormatTwoLineElementLine(2, older, 40000);
    EXPECT_EQ(Run("TLE|UPDATE|NEW ONE|" + n1 + "|" + n2).substr(0, 2), "1|");
    EXPECT_TRUE(catalog_.LookupShared(40000));
}

// Regression: a GP|UPDATE or TLE|UPDATE whose fields no element-set format
// holds replaced the good set (forced, as every remote update is), so that
// GP|GET answered 1e+308 and TLE|GETTLE "2 25544 -10.0000". The set is
// refused as the readers refuse it: nothing changes, and the reply stays the
// command's plain success.
TEST_F(RemoteCommandsTest, UpdatesOutsideTheElementSetFormatsLeaveTheGoodSet)
{
    Satellite* iss = Iss();
    ASSERT_NE(iss, nullptr);
    const std::string goodLine2 = iss->FormatTwoLineElements(2);
    const OrbitMeanElementsMessage before = iss->GetElements();
    const std::string keys = "OBJECT_NAME,NORAD_CAT_ID,EPOCH,MEAN_MOTION,ECCENTRICITY,INCLINATION,RA_OF_ASC_NODE,"
                             "ARG_OF_PERICENTER,MEAN_ANOMALY,BSTAR,MEAN_MOTION_DOT,MEAN_MOTION_DDOT";
    // A later epoch than the good set's, each with one field out of range.
    const char* rows[] = {
        "BAD,25544,2025-01-01T00:00:00,15.5,0.0006,-10,247.46,130.5,325,0.0001,0.00002,0",
        "BAD,25544,2025-01-01T00:00:00,15.5,0.0006,1e308,247.46,130.5,325,0.0001,0.00002,0",
        "BAD,25544,2025-01-01T00:00:00,15.5,0.0006,51.64,1e308,130.5,325,0.0001,0.00002,0",
        "BAD,25544,2025-01-01T00:00:00,15.5,0.0006,51.64,247.46,-1,325,0.0001,0.00002,0",
        "BAD,25544,2025-01-01T00:00:00,15.5,0.0006,51.64,247.46,130.5,361,0.0001,0.00002,0",
        "BAD,25544,2025-01-01T00:00:00,15.5,0.0006,51.64,247.46,130.5,325,1e308,0.00002,0",
        "BAD,25544,2025-01-01T00:00:00,15.5,0.0006,51.64,247.46,130.5,325,0.0001,1.5,0",
        "BAD,25544,2025-01-01T00:00:00,15.5,0.0006,51.64,247.46,130.5,325,0.0001,0.00002,1e308",
    };
    for (const char* values : rows) {
        const std::string arguments = "UPDATE|" + keys + "|" + values;
        EXPECT_EQ(Run("GP|" + arguments), "1|GP|" + arguments) << values;
        EXPECT_EQ(iss->GetName(), "ISS (ZARYA)") << values;
        EXPECT_TRUE(SameMeanElements(iss->GetElements().GetMeanElements(), before.GetMeanElements())) << values;
    }
    // The same through two lines: -10 fits the inclination's columns.
    OrbitMeanElementsMessageNameId later = TleRecord("BAD", kIssLine1, kIssLine2);
    later.epoch = "2025-01-01T00:00:00.000000";
    later.UpdateEpochJulianDate();
    later.inclination = -10.0;
    const std::string l1 = FormatTwoLineElementLine(1, later, 25544);
    const std::string l2 = FormatTwoLineElementLine(2, later, 25544);
    ASSERT_EQ(l2.substr(0, 16), "2 25544 -10.0000");
    EXPECT_EQ(Run("TLE|UPDATE|BAD|" + l1 + "|" + l2), "1|TLE|UPDATE|BAD|" + l1 + "|" + l2);
    EXPECT_EQ(changes_, 0);
    EXPECT_EQ(Run("TLE|GETTLE|25544"), "1|TLE|" + iss->FormatTwoLineElements(1) + "|" + goodLine2 + "|GETTLE|25544");
    EXPECT_EQ(iss->FormatTwoLineElements(2), goodLine2);
}

// Regression: GP|UPDATE took an EPOCH of "2026-12-14T12:00:00.000000e999"
// and GP|GET handed it out again as it stood; a REV_AT_EPOCH of -1 was kept,
// 1e308 stored as 1 and 99999999999999999999 as 2147483647. Each is refused
// like any bad epoch (the reply stays the command's plain success, nothing
// changes), and a revolution number beyond five digits is kept whole.
TEST_F(RemoteCommandsTest, UpdatesWithAnEpochBesideTheLayoutOrAnUnreadableRevolutionNumberChangeNothing)
{
    Satellite* iss = Iss();
    ASSERT_NE(iss, nullptr);
    const std::string goodGet = Run("GP|GET|25544");
    const std::string keys = "OBJECT_NAME,NORAD_CAT_ID,EPOCH,MEAN_MOTION,ECCENTRICITY,INCLINATION,RA_OF_ASC_NODE,"
                             "ARG_OF_PERICENTER,MEAN_ANOMALY,BSTAR,MEAN_MOTION_DOT,MEAN_MOTION_DDOT,REV_AT_EPOCH";
    const auto values = [](const std::string& epoch, const std::string& revolutions) {
        return "BAD,25544," + epoch + ",15.5,0.0006,51.64,247.46,130.5,325,0.0001,0.00002,0," + revolutions;
    };
    const std::string refused[] = {
        values("2026-12-14T12:00:00.000000e999", "100"),
        values("2025-01-01T00:00:00.000000xyz", "100"),
        values("2025-01-01T00:00:00.000000", "-1"),
        values("2025-01-01T00:00:00.000000", "1e308"),
        values("2025-01-01T00:00:00.000000", "99999999999999999999"),
    };
    for (const std::string& row : refused) {
        const std::string arguments = "UPDATE|" + keys + "|" + row;
        EXPECT_EQ(Run("GP|" + arguments), "1|GP|" + arguments);
        EXPECT_EQ(Run("GP|GET|25544"), goodGet) << row;
    }
    // From two lines: five revolution columns holding "-1".
    std::string line2 = kIssLine2;
    line2.replace(63, 5, "   -1");
    SetChecksum(line2);
    EXPECT_EQ(Run("TLE|UPDATE|BAD|" + std::string(kIssLine1) + "|" + line2).substr(0, 2), "1|");
    EXPECT_EQ(Run("GP|GET|25544"), goodGet);
    EXPECT_EQ(changes_, 0);

    // Six digits: kept whole by GP|GET; a two-line set holds the last five.
    const std::string whole = "UPDATE|" + keys + "|" + values("2025-01-01T00:00:00.000000", "123456");
    EXPECT_EQ(Run("GP|" + whole), "1|GP|" + whole);
    EXPECT_EQ(changes_, 1);
    std::string reply;
    ASSERT_TRUE(ExecuteGPCommand(host_, "GET|25544", reply));
    std::vector<std::string> fields;
    SplitCsvLine(reply.substr(reply.find('|') + 1), fields);
    ASSERT_EQ(fields.size(), 16u);
    EXPECT_EQ(fields[2], "2025-01-01T00:00:00.000000");
    EXPECT_EQ(fields[12], "123456");
    EXPECT_EQ(iss->FormatTwoLineElements(2).substr(63, 5), "23456");
}

TEST_F(RemoteCommandsTest, NotAcceptingAnswersEveryTopicWithTheText)
{
    accepting_ = false;
    for (std::string line : {"TLE|GETTLE|25544", "GP|GET|25544", "APP|x", "MapView|ZOOM"}) {
        const std::string keyword = line.substr(0, line.find('|'));
        EXPECT_EQ(Run(line), "0|" + keyword + "|Skyvane is not accepting incoming commands.|" +
                                 line.substr(line.find('|') + 1));
    }
    EXPECT_TRUE(viewCalls_.empty());
}

// GP GET, then GP UPDATE of what it sent (with the catalogue number added)
// leaves every element as it was, also for names with a comma or a quote.
TEST_F(RemoteCommandsTest, GetThenUpdateLeavesElementsUnchanged)
{
    const auto generated = catalog_fixture::Generate(40);
    std::vector<std::string> names = {"NAME, WITH COMMA", "SAY \"HI\"", "PLAIN NAME", ",", "\"", "A,\"B\",C"};
    for (size_t i = 0; i < generated.size(); ++i) {
        OrbitMeanElementsMessageNameId record = generated[i].record;
        record.noradCatId = static_cast<int32_t>(50000 + i);
        record.objectName = i < names.size() ? names[i] : record.objectName;
        if (i == 1)
            record.objectId = "2001-001A,B";
        ASSERT_TRUE(catalog_.UpdateFromElements(record, false, true));
        Satellite* satellite = nullptr;
        ASSERT_TRUE(catalog_.Lookup(static_cast<uint32_t>(record.noradCatId), satellite));
        const OrbitMeanElementsMessage before = satellite->GetElements();
        const std::string name = satellite->GetName();

        std::string reply;
        const std::string number = std::to_string(record.noradCatId);
        ASSERT_TRUE(ExecuteGPCommand(host_, "GET|" + number, reply));
        const size_t bar = reply.find('|');
        const std::string keys = reply.substr(0, bar) + ",NORAD_CAT_ID";
        const std::string values = reply.substr(bar + 1) + "," + number;
        // Change the set first, so that the update has something to restore.
        OrbitMeanElementsMessageNameId changed = record;
        changed.meanAnomaly = 1.0;
        ASSERT_TRUE(catalog_.UpdateFromElements(changed, false, true));
        std::string updateReply;
        ASSERT_TRUE(ExecuteGPCommand(host_, "UPDATE|" + keys + "|" + values, updateReply)) << updateReply;
        const OrbitMeanElementsMessage after = satellite->GetElements();
        EXPECT_EQ(satellite->GetName(), name) << i;
        EXPECT_TRUE(SameMeanElements(before.GetMeanElements(), after.GetMeanElements())) << i << " " << values;
        EXPECT_EQ(after.objectId, before.objectId) << i;
        EXPECT_EQ(after.epoch, before.epoch) << i;
        EXPECT_EQ(after.classificationType, before.classificationType);
        EXPECT_EQ(after.elementSetNo, before.elementSetNo);
        EXPECT_EQ(after.revAtEpoch, before.revAtEpoch);
        EXPECT_EQ(after.ephemerisType, before.ephemerisType);
    }
}

// The fields of a reply line as a client reads them: split at the bars
// outside double quotes.
std::vector<std::string> ReplyFields(std::string_view line)
{
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (const char c : line) {
        if (c == '"')
            quoted = !quoted;
        if (c == '|' && !quoted)
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

// A name read from an element-set file may hold anything but the message's
// NUL: the GP GET reply quotes it where a CSV reader would split it (comma,
// double quote, CR, LF) and where a reader of the reply line would (the
// bar), so the line reads as its six fields, its values as 16 fields, the
// name whole, and a GP UPDATE with them keeps it.
// Regression: a satellite named "PIPE|SAT" gave "1|GP|<keys>|PIPE|SAT,...".
TEST_F(RemoteCommandsTest, GPGetQuotesANameWithACommaAQuoteABarOrALineBreak)
{
    struct Case {
        const char* name;
        const char* field; // as the reply writes it
    };
    const Case cases[] = {
        {"ISS (ZARYA)", "ISS (ZARYA)"},
        {"A,B", "\"A,B\""},
        {"say \"x\"", "\"say \"\"x\"\"\""},
        {"LINE\r\nBREAK", "\"LINE\r\nBREAK\""},
        {"CR\rONLY", "\"CR\rONLY\""},
        {"LF\nONLY", "\"LF\nONLY\""},
        {"PIPE|SAT", "\"PIPE|SAT\""},
        {"|", "\"|\""},
        {"A|\"B\"|C,D\r\nE", "\"A|\"\"B\"\"|C,D\r\nE\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        ASSERT_TRUE(catalog_.UpdateFromElements(TleRecord(c.name, kIssLine1, kIssLine2), false, true));
        ASSERT_EQ(Iss()->GetName(), c.name);
        const std::string line = Run("GP|GET|25544");
        ASSERT_EQ(line.rfind("1|GP|", 0), 0u) << line;
        const size_t valuesStart = line.find('|', line.find("MEAN_MOTION_DDOT")) + 1;
        EXPECT_EQ(line.substr(valuesStart, std::strlen(c.field) + 1), std::string(c.field) + ",");
        EXPECT_EQ(line.substr(line.size() - std::strlen("|GET|25544")), "|GET|25544");

        const size_t valuesEnd = line.rfind("|GET|25544");
        std::vector<std::string> values;
        SplitCsvLine(line.substr(valuesStart, valuesEnd - valuesStart), values);
        ASSERT_EQ(values.size(), 16u);
        EXPECT_EQ(values[0], c.name);
        // ok, keyword, keys, values, then the arguments GET and 25544.
        const std::vector<std::string> fields = ReplyFields(line);
        ASSERT_EQ(fields.size(), 6u) << line;
        EXPECT_EQ(fields[3], line.substr(valuesStart, valuesEnd - valuesStart));
        EXPECT_EQ(fields[4], "GET");
        EXPECT_EQ(fields[5], "25544");

        // Back through GP UPDATE under another name first: the name returns.
        ASSERT_TRUE(catalog_.UpdateFromElements(TleRecord("OTHER", kIssLine1, kIssLine2), false, true));
        const std::string keys = line.substr(std::strlen("1|GP|"), valuesStart - 1 - std::strlen("1|GP|"));
        std::string reply;
        ASSERT_TRUE(ExecuteGPCommand(host_, "UPDATE|" + keys + ",NORAD_CAT_ID|" +
                                                line.substr(valuesStart, valuesEnd - valuesStart) + ",25544",
                                     reply))
            << reply;
        EXPECT_EQ(Iss()->GetName(), c.name);
    }
}

// Regression: GP|UPDATE with a NORAD_CAT_ID of 2.5544E+04 (how a
// spreadsheet writes 25544) answered success and replaced satellite 2's good
// set, 25544 untouched and the log silent; 1e308 went over satellite 1 and
// 25544abc or 25544.9 over 25544. Such a set is refused with the command's
// "not valid" reply and a warning that names the field; nothing changes.
TEST_F(RemoteCommandsTest, UpdatesWhoseCatalogueNumberIsNoWholeNumberAreRefused)
{
    for (const int32_t number : {1, 2}) {
        OrbitMeanElementsMessageNameId other = TleRecord("SAT " + std::to_string(number), kIssLine1, kIssLine2);
        other.noradCatId = number;
        ASSERT_TRUE(catalog_.UpdateFromElements(other, false, true));
    }
    const std::string goods[] = {Run("GP|GET|1"), Run("GP|GET|2"), Run("GP|GET|25544")};
    const std::string keys = "OBJECT_NAME,NORAD_CAT_ID,EPOCH,MEAN_MOTION,ECCENTRICITY,INCLINATION,RA_OF_ASC_NODE,"
                             "ARG_OF_PERICENTER,MEAN_ANOMALY,BSTAR,MEAN_MOTION_DOT,MEAN_MOTION_DDOT";
    const char* texts[] = {"2.5544E+04", "2.5544e4", "1e308", "2E0",     "25544abc",    "25544.9", "25544.01",
                           "+25544",     "-1",       "",      "0",       "4194303",     "99999999999"};
    for (const char* text : texts) {
        const std::string arguments = "UPDATE|" + keys + "|BAD," + text +
                                      ",2025-01-01T00:00:00,15.6,0.0006,51.64,247.46,130.5,325,0.0001,0.00002,0";
        remotetest::AttachedLog log;
        EXPECT_EQ(Run("GP|" + arguments), "0|GP|The GP data supplied was not valid.|" + arguments) << text;
        EXPECT_EQ(Run("GP|GET|1"), goods[0]) << text;
        EXPECT_EQ(Run("GP|GET|2"), goods[1]) << text;
        EXPECT_EQ(Run("GP|GET|25544"), goods[2]) << text;
        EXPECT_EQ(catalog_.GetCount(), 3u) << text;
        const std::vector<remotetest::LogLine> lines = log->Lines();
        ASSERT_EQ(lines.size(), 1u) << text;
        EXPECT_EQ(lines[0].severity, static_cast<int>(MessageSeverity::Warning));
        EXPECT_EQ(lines[0].text, std::string("The element set of BAD was refused: its NORAD_CAT_ID '") + text +
                                     "' is not a catalogue number (decimal digits from 1 to 4194302).");
    }
    EXPECT_EQ(changes_, 0);
    // Blanks around the digits are no part of the number, nor is a zero
    // fraction (as spreadsheets write whole numbers).
    const std::string spaced = "UPDATE|" + keys + "|BAD, 2 ,2025-01-01T00:00:00,15.6,0.0006,51.64,247.46,130.5,325,"
                                                  "0.0001,0.00002,0";
    EXPECT_EQ(Run("GP|" + spaced), "1|GP|" + spaced);
    EXPECT_NE(Run("GP|GET|2"), goods[1]);
    EXPECT_EQ(Run("GP|GET|25544"), goods[2]);
    const std::string fraction = "UPDATE|" + keys + "|BAD,1.0,2025-01-01T00:00:00,15.6,0.0006,51.64,247.46,130.5,325,"
                                                    "0.0001,0.00002,0";
    EXPECT_EQ(Run("GP|" + fraction), "1|GP|" + fraction);
    EXPECT_NE(Run("GP|GET|1"), goods[0]);
    EXPECT_EQ(catalog_.GetCount(), 3u);
}

// The same through TLE|UPDATE: catalogue columns that are not digits, or a
// capital letter and four digits, are refused, not read as satellite 2 or
// 2554.
TEST_F(RemoteCommandsTest, TwoLineUpdatesWhoseCatalogueColumnsAreNoNumberAreRefused)
{
    const std::string good = Run("TLE|GETTLE|25544");
    for (const char* columns : {"2.5E4", "2E0  ", "2554X", "A001X", "A1   "}) {
        std::string line1 = kIssLine1, line2 = kIssLine2;
        line1.replace(2, 5, columns);
        line2.replace(2, 5, columns);
        for (std::string* line : {&line1, &line2})
            SetChecksum(*line);
        const std::string arguments = "UPDATE|BAD|" + line1 + "|" + line2;
        remotetest::AttachedLog log;
        EXPECT_EQ(Run("TLE|" + arguments), "0|TLE|The GP data supplied was not valid.|" + arguments) << columns;
        EXPECT_EQ(catalog_.GetCount(), 1u) << columns;
        const std::vector<remotetest::LogLine> lines = log->Lines();
        ASSERT_EQ(lines.size(), 1u) << columns;
        EXPECT_EQ(lines[0].text.rfind(std::string("The element set of BAD was refused: its catalogue number '") +
                                          columns + "' (line 1, columns 3-7)",
                                      0),
                  0u)
            << lines[0].text;
    }
    EXPECT_EQ(Run("TLE|GETTLE|25544"), good);
    EXPECT_EQ(changes_, 0);
    // A number right-aligned with blanks before it, as older sets write it,
    // is the number.
    std::string line1 = kIssLine1, line2 = kIssLine2;
    for (std::string* line : {&line1, &line2}) {
        line->replace(2, 5, " 2554");
        SetChecksum(*line);
    }
    const std::string arguments = "UPDATE|PADDED|" + line1 + "|" + line2;
    EXPECT_EQ(Run("TLE|" + arguments), "1|TLE|" + arguments);
    EXPECT_EQ(Run("GP|GET|2554").substr(0, 12), "1|GP|OBJECT_");
    EXPECT_EQ(catalog_.GetCount(), 2u);
}

// Regression: a satellite that GP|UPDATE or TLE|UPDATE brought into the
// catalogue was in no group, so no list showed it. It joins the root group,
// as those of every other source do; a known satellite keeps its groups.
TEST_F(RemoteCommandsTest, UpdatesPutNewSatellitesIntoTheRootGroup)
{
    SatelliteGroupMap groups;
    host_.groups = &groups;
    groups.GetOrCreate("Alpha")->AddSatellite(25544, Iss());
    std::string line1 = kIssLine1, line2 = kIssLine2;
    for (std::string* line : {&line1, &line2}) {
        line->replace(2, 5, "43013");
        SetChecksum(*line);
    }
    const std::string keys = "OBJECT_NAME,NORAD_CAT_ID,EPOCH,MEAN_MOTION,ECCENTRICITY,INCLINATION,RA_OF_ASC_NODE,"
                             "ARG_OF_PERICENTER,MEAN_ANOMALY";
    const std::string lines[] = {
        "TLE|UPDATE|ISS|" + std::string(kIssLine1) + "|" + kIssLine2,
        "TLE|UPDATE|NEW ONE|" + line1 + "|" + line2,
        "GP|UPDATE|" + keys + "|NEW TWO,43014,2025-01-01T00:00:00,15.6,0.0006,51.64,247.46,130.5,325",
        "GP|UPDATE|" + keys + "|NEW TWO,43014,2025-01-02T00:00:00,15.6,0.0006,51.64,247.46,130.5,325",
    };
    for (const std::string& line : lines)
        EXPECT_EQ(Run(line).substr(0, 2), "1|") << line;
    SatelliteGroup* root = nullptr;
    ASSERT_TRUE(groups.Lookup("Satellites", root));
    EXPECT_EQ(root->GetNumbers(), (std::vector<uint32_t>{43013, 43014}));
    SatelliteGroup* alpha = nullptr;
    ASSERT_TRUE(groups.Lookup("Alpha", alpha));
    EXPECT_EQ(alpha->GetNumbers(), std::vector<uint32_t>{25544});
}

// Regression: the number of GP|GET, TLE|GETTLE, FREEZE and UNFREEZE was read
// by its leading digits: GP|GET|25544abc answered with the ISS and
// GP|FREEZE|2.5544E+04 froze satellite 2. A number that is not digits, 1 to
// 4194302, is answered "Invalid command parameters."; an empty one and a
// number no satellite has keep their empty reply.
TEST_F(RemoteCommandsTest, CommandNumbersAreWholeNumbers)
{
    OrbitMeanElementsMessageNameId two = TleRecord("SAT 2", kIssLine1, kIssLine2);
    two.noradCatId = 2;
    ASSERT_TRUE(catalog_.UpdateFromElements(two, false, true));
    const char* texts[] = {"2.5544E+04", "2.5544e4", "1e308",  "2E0", "25544abc", "25544.9",
                           "+25544",     "-1",       "0",      "4194303", "99999999999999", "0x63C8"};
    for (const char* text : texts) {
        for (const std::string command : {"GP|GET|", "TLE|GETTLE|", "GP|FREEZE|", "TLE|FREEZE|", "GP|UNFREEZE|"}) {
            const std::string line = command + text;
            const std::string topic = command.substr(0, command.find('|'));
            EXPECT_EQ(Run(line), "0|" + topic + "|Invalid command parameters.|" + line.substr(topic.size() + 1))
                << line;
        }
    }
    Satellite* satellite = nullptr;
    ASSERT_TRUE(catalog_.Lookup(2, satellite));
    EXPECT_FALSE(satellite->IsFrozen());
    EXPECT_FALSE(Iss()->IsFrozen());
    EXPECT_EQ(Run("GP|GET| 25544 ").substr(0, 5), "1|GP|");
    EXPECT_EQ(Run("GP|GET|0025544").substr(0, 5), "1|GP|");
    EXPECT_EQ(Run("GP|FREEZE|2"), "1|GP|FREEZE|2");
    EXPECT_TRUE(satellite->IsFrozen());
    EXPECT_EQ(Run("GP|GET|4194302"), "0|GP|GET|4194302");
    // A zero fraction leaves a whole number.
    EXPECT_EQ(Run("GP|GET|25544.0").substr(0, 5), "1|GP|");
    EXPECT_EQ(Run("GP|UNFREEZE|2.00"), "1|GP|UNFREEZE|2.00");
    EXPECT_FALSE(satellite->IsFrozen());

    uint32_t number = 7;
    EXPECT_TRUE(ReadCatalogNumber(" 25544 ", number));
    EXPECT_EQ(number, 25544u);
    for (const char* text : texts) {
        EXPECT_FALSE(ReadCatalogNumber(text, number)) << text;
        EXPECT_EQ(number, 25544u) << text;
    }
}

} // namespace
