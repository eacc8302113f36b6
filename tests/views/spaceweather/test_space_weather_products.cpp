// The scales product's reader (day keys, stamps, the entries' validity
// rules, hostile replies), the level colours, the alert codes' rows, the
// validity and issue times, and the alerts' reporting rule (24 hours, ticked
// codes, once while in the product, the three line forms, a product the
// reader rejects half-way).

#include "views/spaceweather/SpaceWeatherProducts.h"

#include "space_weather_test_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace spaceweather;
using namespace swdata;

namespace {

// The fragments start with a comma because Day appends them directly after the TimeStamp value.
// Probabilities appear both as text ("35") and as a number (10), so one reply covers both forms.
const std::string kR35 = ",\"R\":{\"Scale\":null,\"Text\":null,\"MinorProb\":\"35\",\"MajorProb\":\"5\"}";
const std::string kS = ",\"S\":{\"Scale\":\"0\",\"Text\":\"none\",\"Prob\":10}";
const std::string kG3 = ",\"G\":{\"Scale\":\"3\",\"Text\":\"strong\"}";

} // namespace

TEST(ScalesProduct, ReadsDaysStampsAndEntries)
{
    const ScalesReading r = ReadScalesProduct("{" + Day("1", kR35 + kS + kG3) + "}");
    ASSERT_FALSE(r.invalid);
    ASSERT_EQ(r.days.size(), 1u);
    const SpaceWeatherPrediction& d = r.days[0];
    EXPECT_EQ(d.day, 1);
    EXPECT_TRUE(SystemTimesEqual(d.stamp, MakeSystemTime(2024, 5, 10, 16, 54, 0)));
    EXPECT_TRUE(d.radio.valid);
    // A null Scale is a valid entry without a level, read as -1, and a null Text becomes the empty
    // string. Validity therefore has to be asked of the valid field and not of the scale.
    EXPECT_EQ(d.radio.scale, -1);
    EXPECT_EQ(d.radio.text, "");
    EXPECT_EQ(d.radio.minorProb, 35);
    EXPECT_EQ(d.radio.majorProb, 5);
    EXPECT_TRUE(d.solar.valid);
    EXPECT_EQ(d.solar.scale, 0);
    EXPECT_EQ(d.solar.prob, 10);
    EXPECT_TRUE(d.geomagnetic.valid);
    EXPECT_EQ(d.geomagnetic.scale, 3);
    EXPECT_EQ(d.geomagnetic.text, "strong");
}

TEST(ScalesProduct, MemberNamesOtherThanDaysAreIgnored)
{
    // Regression: a member whose name is no integer once read as day 0 and
    // overwrote the "Now" panel.
    struct Case {
        // The names go to the reader as they stand: a whole integer from -4 to 3 is taken here,
        // while trailing letters, a leading blank, an empty name and a number too large for an int
        // are not.
        const char* name;
        bool accepted;
    } cases[] = {{"-4", true}, {"3", true}, {"0", true}, {"7", false}, {"-5", false},
                 {"foo", false}, {"", false}, {"1x", false}, {" 1", false}, {"99999999999", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScalesReading r = ReadScalesProduct("{" + Day(c.name, kG3) + "}");
        EXPECT_EQ(r.days.size(), c.accepted ? 1u : 0u);
        // A reply whose members are all ignored has no day left, and that alone makes it invalid.
        EXPECT_EQ(r.invalid, !c.accepted);
    }
    // The ignored member comes after day 0 and has no G entry. Had it been read as day 0, it would
    // have replaced the scale of 3 or added a second day.
    const ScalesReading mixed = ReadScalesProduct("{" + Day("0", kG3) + "," + Day("foo", "") + "}");
    ASSERT_EQ(mixed.days.size(), 1u);
    EXPECT_EQ(mixed.days[0].geomagnetic.scale, 3);
}

TEST(ScalesProduct, EntryValidityRules)
{
    // The scale may be a number or a text. A fraction is cut, so 1.9 gives 1, and a text that is
    // no number gives 0, but a value beyond the range of an int makes the entry invalid. A scale
    // of -1 occurs both for a valid null and for an invalid entry, so each case checks valid as
    // well.
    struct Case {
        const char* label;
        std::string g; // the G member
        bool valid;
        int scale;
    } cases[] = {
        {"text scale", "{\"Scale\":\"2\",\"Text\":\"moderate\"}", true, 2},
        {"number scale", "{\"Scale\":4,\"Text\":\"severe\"}", true, 4},
        {"float scale", "{\"Scale\":1.9,\"Text\":\"x\"}", true, 1},
        {"null scale", "{\"Scale\":null,\"Text\":\"x\"}", true, -1},
        {"text not a number reads 0", "{\"Scale\":\"abc\",\"Text\":\"x\"}", true, 0},
        {"huge number", "{\"Scale\":1e300,\"Text\":\"x\"}", false, -1},
        {"huge text", "{\"Scale\":\"99999999999\",\"Text\":\"x\"}", false, -1},
        {"boolean scale", "{\"Scale\":true,\"Text\":\"x\"}", false, -1},
        {"number text", "{\"Scale\":1,\"Text\":5}", false, -1},
        {"no text", "{\"Scale\":1}", false, -1},
        {"not an object", "[1]", false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const ScalesReading r = ReadScalesProduct("{" + Day("0", ",\"G\":" + c.g) + "}");
        ASSERT_EQ(r.days.size(), 1u) << "an invalid entry never rejects its day";
        EXPECT_EQ(r.days[0].geomagnetic.valid, c.valid);
        EXPECT_EQ(r.days[0].geomagnetic.scale, c.scale);
        EXPECT_FALSE(r.days[0].radio.valid) << "a missing R stays invalid";
    }
    // Negative percentages are kept; the drawing greys them.
    const ScalesReading negative = ReadScalesProduct("{" + Day("2", ",\"S\":{\"Scale\":0,\"Text\":\"t\",\"Prob\":\"-7\"}") + "}");
    EXPECT_EQ(negative.days.at(0).solar.prob, -7);
}

TEST(ScalesProduct, DaysWithoutStampsAreRejectedAndBadStampsLeaveZeroParts)
{
    // Both stamps are required, and the member must be an object. These replies hold nothing but
    // the one rejected day, so they come out as invalid.
    EXPECT_TRUE(ReadScalesProduct("{\"0\":{\"TimeStamp\":\"01:02:03\"}}").invalid);
    EXPECT_TRUE(ReadScalesProduct("{\"0\":{\"DateStamp\":\"2024-01-02\"}}").invalid);
    EXPECT_TRUE(ReadScalesProduct("{\"0\":5}").invalid);
    // Date and time are judged separately. Month 13 clears the date parts but leaves 16:54:00, and
    // hour 25 clears only the time parts. Leading zeros are not needed in the time: "1:2:3" reads
    // as 01:02:03.
    struct Case {
        const char* date;
        const char* time;
        SystemTime expected;
    } cases[] = {
        {"2024-05-10", "16:54:00", MakeSystemTime(2024, 5, 10, 16, 54, 0)},
        {"2024-13-45", "16:54:00", MakeSystemTime(0, 0, 0, 16, 54, 0)},
        {"2024-05-10x", "25:00:00", MakeSystemTime(0, 0, 0, 0, 0, 0)},
        {"20240510", "1:2:3", MakeSystemTime(0, 0, 0, 1, 2, 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        // The member is written out here because Day has fixed stamps.
        const ScalesReading r = ReadScalesProduct(std::string("{\"0\":{\"DateStamp\":\"") + c.date +
                                                  "\",\"TimeStamp\":\"" + c.time + "\"}}");
        ASSERT_EQ(r.days.size(), 1u);
        EXPECT_TRUE(SystemTimesEqual(r.days[0].stamp, c.expected));
    }
}

TEST(ScalesProduct, HostileRepliesGiveARefusalNeverACrash)
{
    // Nesting this deep would exhaust the stack of a reader that recurses without a limit. The
    // first text never closes its brackets; the second is balanced, so it cannot be refused merely
    // for ending early.
    const std::string deep(200000, '[');
    const std::string deepObject = "{\"0\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
    std::string big = "{\"0\":{\"DateStamp\":\"2024-05-10\",\"TimeStamp\":\"16:54:00\",\"G\":{\"Scale\":1,\"Text\":\"";
    big += std::string(10 * 1024 * 1024, 'x') + "\"}}}";
    // Besides empty, cut-off and wrongly typed replies, the list holds bytes that are not valid
    // UTF-8: 0xFF 0xFE can start no character, and 0xC3 needs a continuation byte, which 0x28 is
    // not.
    const std::string cases[] = {"", "[]", "[{\"0\":{}}]", "null", "{", "{\"0\":{\"DateStamp\":\"2024", deep,
                                 deepObject, "\xff\xfe{}", "{\"0\":\"\xc3\x28\"}"};
    for (const std::string& text : cases) {
        // Only the first 20 characters go into the trace, as some of these texts are hundreds of
        // thousands of characters long.
        SCOPED_TRACE(text.substr(0, 20));
        EXPECT_TRUE(ReadScalesProduct(text).invalid);
    }
    // Size alone is no reason to refuse: the text of 10 MiB has to come back at its full length.
    const ScalesReading large = ReadScalesProduct(big);
    ASSERT_EQ(large.days.size(), 1u);
    EXPECT_EQ(large.days[0].geomagnetic.text.size(), 10u * 1024 * 1024);
}

namespace {

// The text with a NUL byte where "<NUL>" stands.
std::string WithNul(std::string text)
{
    // The marker is needed because a NUL written in a literal would end the text when it is turned
    // into a std::string. Its 5 characters shrink to one byte, so "3<NUL>5" becomes 3 bytes. The
    // search can go on from the same position, since that now holds the NUL and cannot match
    // again.
    for (size_t at = text.find("<NUL>"); at != std::string::npos; at = text.find("<NUL>", at))
        text.replace(at, 5, 1, '\0');
    return text;
}

} // namespace

TEST(ScalesProduct, ADayHoldingANulIsRefusedWholeTheOthersRead)
{
    // Regression: the reader stopped at a raw NUL, so no day was read, and a
    // decoded one ("\u0000") cut a number or a text there ("3<NUL>5" read 3).
    const std::string g1 = ",\"G\":{\"Scale\":\"1\",\"Text\":\"minor\"}";
    struct Case {
        const char* label;
        std::string day1; // the member of day 1, "<NUL>" for the byte
        NulRefusal refused;
        bool passedOver = false;
    } cases[] = {
        {"raw, in a text", Day("1", ",\"G\":{\"Scale\":\"1\",\"Text\":\"mi<NUL>nor\"}"),
         {"1 (Predicted: Rest of today)", "G Text", WithNul("mi<NUL>nor")}},
        {"written \\u0000, in a number's text", Day("1", ",\"G\":{\"Scale\":\"3\\u00005\",\"Text\":\"x\"}"),
         {"1 (Predicted: Rest of today)", "G Scale", WithNul("3<NUL>5")}},
        {"raw, in the stamp", "\"1\":{\"DateStamp\":\"2024-05-<NUL>10\",\"TimeStamp\":\"16:54:00\"" + g1 + "}",
         {"1 (Predicted: Rest of today)", "DateStamp", WithNul("2024-05-<NUL>10")}},
        {"a backslash before it", Day("1", ",\"G\":{\"Scale\":1,\"Text\":\"a\\<NUL>b\"}"),
         {"1 (Predicted: Rest of today)", "G Text", WithNul("a<NUL>b")}},
        {"in a member name", Day("1", ",\"G\":{\"Scale\":1,\"Te<NUL>xt\":\"minor\"}"),
         {"1 (Predicted: Rest of today)", "member name", WithNul("Te<NUL>xt")}},
        {"between its values", Day("1", ",<NUL>\"G\":{\"Scale\":1,\"Text\":\"minor\"}"),
         {"1 (Predicted: Rest of today)", "text outside any string", ""}},
        {"in a number", Day("1", ",\"G\":{\"Scale\":1<NUL>2,\"Text\":\"minor\"}"),
         {"1 (Predicted: Rest of today)", "text outside any string", ""}},
        {"in its name", Day("1<NUL>", g1), {WithNul("1<NUL> (Predicted: Rest of today)"), "name", WithNul("1<NUL>")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The damaged day stands between two good ones, so the test shows both that the reader
        // gets past it and that what was read before it is kept.
        const std::string product = WithNul("{" + Day("0", kG3) + "," + c.day1 + "," + Day("2", g1) + "}");
        const ScalesReading r = ReadScalesProduct(product);
        // A refused day is reported through nul.refused; invalid is kept for replies that cannot
        // be used at all.
        EXPECT_FALSE(r.invalid);
        ASSERT_EQ(r.days.size(), 2u) << "the days around it are read";
        EXPECT_EQ(r.days[0].day, 0);
        EXPECT_EQ(r.days[0].geomagnetic.text, "strong");
        EXPECT_EQ(r.days[1].day, 2);
        EXPECT_EQ(r.days[1].geomagnetic.text, "minor");
        EXPECT_EQ(r.nul.refused, (std::vector<NulRefusal>{c.refused}));
        EXPECT_FALSE(r.nul.passedOver);
    }

    // What would be no day without its NUL is ignored as before; a NUL
    // between the days loses nothing.
    const ScalesReading ignored =
        ReadScalesProduct(WithNul("{" + Day("0", kG3) + "," + Day("f<NUL>oo", g1) + "," + Day("9", ",\"x\":\"<NUL>\"") +
                                  ",\"1\":\"<NUL>\"}"));
    // Only day 0 is left: "f<NUL>oo" is no integer without its NUL either, 9 is no day key, and
    // the last member is a text where an object is needed. None of them would have been shown, so
    // none is noted as refused.
    EXPECT_EQ(ignored.days.size(), 1u);
    EXPECT_TRUE(ignored.nul.refused.empty());
    // One NUL follows the comma and one follows the closing brace. Both lie outside the days, so
    // both days are read and only passedOver records that something was skipped.
    const ScalesReading between = ReadScalesProduct(WithNul("{" + Day("0", kG3) + ",<NUL>" + Day("2", g1) + "}<NUL>"));
    EXPECT_EQ(between.days.size(), 2u);
    EXPECT_TRUE(between.nul.passedOver);
    EXPECT_TRUE(between.nul.refused.empty());

    // Only a day with a NUL: refused, not a reply without days.
    const ScalesReading alone = ReadScalesProduct(WithNul("{" + Day("1", ",\"G\":{\"Scale\":1,\"Text\":\"<NUL>\"}") + "}"));
    // A refusal keeps the reply from counting as empty, unlike a reply whose members are all
    // ignored.
    EXPECT_FALSE(alone.invalid);
    EXPECT_TRUE(alone.days.empty());
    EXPECT_EQ(alone.nul.refused.size(), 1u);
    // A NUL in place of a character the JSON needs leaves no JSON to read.
    EXPECT_TRUE(ReadScalesProduct(WithNul("{" + Day("0", kG3) + "<NUL>")).invalid);
}

TEST(ScalesProduct, LevelColoursAndNoData)
{
    // Level -1 stands for no data and has the same grey fill as a level beyond the table, such as
    // 9.
    EXPECT_EQ(ColorsOfLevel(-1).fill, 0x9F9F9Fu);
    EXPECT_EQ(ColorsOfLevel(0).fill, 0x92D050u);
    EXPECT_EQ(ColorsOfLevel(3).fill, 0xFF9600u);
    EXPECT_EQ(ColorsOfLevel(3).text, 0xFFFFFFu);
    EXPECT_EQ(ColorsOfLevel(5).fill, 0xC80000u);
    EXPECT_EQ(ColorsOfLevel(9).fill, 0x9F9F9Fu) << "a level outside the table is 'no data'";
    const SpaceWeatherPrediction none = SpaceWeatherPrediction::NoData(2);
    // The placeholder entries are valid, unlike an entry missing from a reply, and their -1 in
    // scale and probabilities marks that there is no value.
    for (const ScaleEntry* e : {&none.radio, &none.solar, &none.geomagnetic}) {
        EXPECT_TRUE(e->valid);
        EXPECT_EQ(e->text, "no data");
        EXPECT_EQ(e->scale, -1);
    }
    EXPECT_EQ(none.radio.minorProb, -1);
    EXPECT_EQ(none.solar.prob, -1);
}

TEST(AlertCodes, RowsInTableOrder)
{
    // Wrapping the literal in std::string makes this a comparison of the characters, whatever type
    // the code field has.
    EXPECT_EQ(kAlertCodes.front().code, std::string("ALTXMF"));
    EXPECT_EQ(kAlertCodes.back().code, std::string("SUMPC0"));
    // The positions are part of the check: a row inserted or moved in the table shifts these
    // indexes. The four rows also cover the four kinds in brackets, which go with the first three
    // letters of the code: ALT, WAT, WAR and SUM.
    EXPECT_EQ(AlertRowText(kAlertCodes[14]), "ALTK04 [Alert]: Geomagnetic K-index of 4");
    EXPECT_EQ(AlertRowText(kAlertCodes[20]), "WATA20 [Watch]: Geomagnetic Storm Category G1 predicted");
    EXPECT_EQ(AlertRowText(kAlertCodes[8]), "WARSUD [Warning]: Geomagnetic Sudden Impulse expected");
    EXPECT_EQ(AlertRowText(kAlertCodes[1]), "SUMXM5 [Summary]: X-ray Event exceeded M5");
}

TEST(AlertTimes, ValidityAndIssueTimes)
{
    // The month name is read in any case and the closing "UTC" may be absent. The day must exist
    // in its month, so 30 February gives no time, and neither does a date without a time of day.
    struct Case {
        const char* text;
        std::optional<int64_t> expected;
    } cases[] = {
        {"2024 May 10 1700 UTC", Seconds(2024, 5, 10, 17, 0)},
        {"2024 MAY 11 0300", Seconds(2024, 5, 11, 3, 0)},
        {"2024 dec 31 2359 UTC", Seconds(2024, 12, 31, 23, 59)},
        {"2024 Foo 10 1700", std::nullopt},
        {"2024 Feb 30 1700", std::nullopt},
        {"2024 May 10 2500", std::nullopt},
        {"2024 May 10", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReadValidityTime(c.text), c.expected);
    }
    // Seconds counts whole minutes, so the 12 seconds are added by hand; the fraction .345 is
    // dropped. The fraction must be present all the same, as the last case shows.
    EXPECT_EQ(ReadIssueDateTime("2024-05-10 16:54:12.345"), Seconds(2024, 5, 10, 16, 54) + 12);
    EXPECT_EQ(ReadIssueDateTime("2024-13-45 16:54:12.345"), std::nullopt);
    EXPECT_EQ(ReadIssueDateTime("2024-05-10 16:54:12"), std::nullopt);
}

namespace {

std::string Message(const std::string& code, const std::string& serial, const std::string& headline,
                    const std::string& validity)
{
    // The doubled backslashes leave \r\n as JSON escapes in the product, which the reader decodes
    // into line breaks; raw line breaks would not be allowed inside a JSON string. The Issue Time
    // line is fixed, so a test changes the age of a message through Element's issued argument.
    return "Space Weather Message Code: " + code + "\\r\\nSerial Number: " + serial +
           "\\r\\nIssue Time: 2024 May 10 1654 UTC\\r\\n\\r\\n" + headline + "\\r\\n" + validity +
           "\\r\\nNOAA Space Weather Scale descriptions can be found at\\r\\nwww.swpc.noaa.gov/noaa-scales-explanation";
}

std::string Element(const std::string& message, const std::string& issued = "2024-05-10 16:54:00.000")
{
    // The message is inserted without escaping, so callers must pass text that is already fit for
    // a JSON string.
    return "{\"product_id\":\"K04A\",\"issue_datetime\":\"" + issued + "\",\"message\":\"" + message + "\"}";
}

// Code and serial number together identify a message: this one is remembered as "ALTK04_1234".
const std::string kAltk04 = Message("ALTK04", "1234", "ALERT: Geomagnetic K-index of 4",
                                    "Valid From: 2024 May 10 1700 UTC\\r\\nValid To: 2024 May 11 0300 UTC");
// The fixed present of the tests. The limit of 24 hours therefore falls on 2024-05-09 18:00 UTC.
const int64_t kNow = Seconds(2024, 5, 10, 18, 0);

// Stands for the user's ticked codes. WATA20 passes too, so that a product can hold two messages
// to report; ALTK05 is a known code that stays unticked.
bool OnlyK04(const std::string& code) { return code == "ALTK04" || code == "WATA20"; }

} // namespace

TEST(AlertTracker, ReportsATickedMessageOnceWhileItStaysInTheProduct)
{
    // The tracker keeps the reported keys from one call to the next, so the order of the four
    // calls matters: report, repeat, empty product, report again.
    AlertTracker tracker;
    const std::string product = "[" + Element(kAltk04) + "]";
    const std::vector<std::string> first = tracker.Process(product, kNow, OnlyK04);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0], "ALTK04 [1234] [" + Shown(Seconds(2024, 5, 10, 16, 54)) +
                            " UTC] ALERT: Geomagnetic K-index of 4 [" + Shown(Seconds(2024, 5, 10, 17, 0)) + " -- " +
                            Shown(Seconds(2024, 5, 11, 3, 0)) + " UTC]");
    EXPECT_TRUE(tracker.Process(product, kNow, OnlyK04).empty()) << "not again from the next product";
    EXPECT_TRUE(tracker.Process("[]", kNow, OnlyK04).empty());
    EXPECT_EQ(tracker.Process(product, kNow, OnlyK04).size(), 1u) << "it left the product and came back";
}

TEST(AlertTracker, WhichMessagesAreReported)
{
    // The validity part has three forms: two times joined by "--", a single time, or nothing after
    // the headline. "Now Valid Until" serves as the end when there is no "Valid To". The age limit
    // is inclusive: exactly 24 hours is still reported, 25 hours is not.
    struct Case {
        const char* label;
        std::string element;
        std::string expectedTail; // empty: not reported
    } cases[] = {
        {"until, no to",
         Element(Message("ALTK04", "7", "ALERT: Geomagnetic K-index of 4",
                         "Valid From: 2024 May 10 1700 UTC\\r\\nNow Valid Until: 2024 May 10 2100 UTC")),
         "[" + Shown(Seconds(2024, 5, 10, 17, 0)) + " -- " + Shown(Seconds(2024, 5, 10, 21, 0)) + " UTC]"},
        {"begin and end", Element(Message("WATA20", "8", "WATCH: G1", "Begin Time: 2024 May 10 1700 UTC")),
         "WATCH: G1 [" + Shown(Seconds(2024, 5, 10, 17, 0)) + " UTC]"},
        {"no validity", Element(Message("WATA20", "9", "WATCH: G1", "Something else")), "WATCH: G1"},
        {"unticked code", Element(Message("ALTK05", "1", "ALERT", "x")), ""},
        {"unknown code", Element(Message("ZZZZZZ", "1", "ALERT", "x")), ""},
        {"25 hours old", Element(kAltk04, "2024-05-09 17:00:00.000"), ""},
        {"24 hours old", Element(Message("ALTK04", "2", "ALERT: K4", "x"), "2024-05-09 18:00:00.000"), "ALERT: K4"},
        {"year 2000", Element(kAltk04, "2000-05-10 16:54:00.000"), ""},
        {"bad issue date", Element(kAltk04, "2024-13-45 16:54:00.000"), ""},
        {"no serial", Element("Space Weather Message Code: ALTK04\\r\\nIssue Time: x\\r\\na\\r\\nb"), ""},
        {"three lines", Element("Space Weather Message Code: ALTK04\\r\\nSerial Number: 1\\r\\nIssue Time: x"), ""},
        {"message not a text", "{\"issue_datetime\":\"2024-05-10 16:54:00.000\",\"message\":5}", ""},
        {"no issue date", "{\"message\":\"" + kAltk04 + "\"}", ""},
        {"element not an object", "[\"" + kAltk04 + "\"]", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new tracker for each case, because several cases share the code and serial number of
        // kAltk04 and one reported earlier would silence the later ones.
        AlertTracker tracker;
        const std::vector<std::string> lines = tracker.Process("[" + c.element + "]", kNow, OnlyK04);
        if (c.expectedTail.empty()) {
            EXPECT_TRUE(lines.empty()) << (lines.empty() ? "" : lines[0]);
        } else {
            ASSERT_EQ(lines.size(), 1u);
            // Compares only the end of the line: for "WATCH: G1" the last 9 characters. The min
            // keeps the start from wrapping below zero when the line is shorter than the expected
            // tail, so the check fails instead of substr throwing.
            EXPECT_EQ(lines[0].substr(lines[0].size() - std::min(lines[0].size(), c.expectedTail.size())),
                      c.expectedTail);
        }
    }
}

TEST(AlertTracker, ARejectedProductKeepsOnlyTheKeysMetBeforeTheFault)
{
    AlertTracker tracker;
    const std::string second = Element(Message("WATA20", "55", "WATCH: G1", "x"));
    // Both messages are reported and remembered first; the broken product has to start from two
    // known keys for the loss of one to be seen.
    ASSERT_EQ(tracker.Process("[" + Element(kAltk04) + "," + second + "]", kNow, OnlyK04).size(), 2u);
    // Broken after the first element: the second's key is forgotten.
    EXPECT_TRUE(tracker.Process("[" + Element(kAltk04) + ", {\"message\": tru", kNow, OnlyK04).empty());
    EXPECT_EQ(tracker.Reported(), (std::set<std::string>{"ALTK04_1234"}));
    // Only WATA20 comes again, as its key was dropped; ALTK04 was met before the fault and stays
    // silent.
    EXPECT_EQ(tracker.Process("[" + Element(kAltk04) + "," + second + "]", kNow, OnlyK04).size(), 1u);
}

TEST(AlertTracker, AMessageHoldingANulIsRefusedTheOthersReported)
{
    // Regression: the reader stopped at a raw NUL, so no message after it was
    // reported, and a decoded one ("\u0000") cut the reported line there.
    const std::string before = Element(kAltk04);
    const std::string after = Element(Message("WATA20", "55", "WATCH: G1", "x"));
    // The members of an element without its message, for the cases that damage the message's name
    // or the space between members and so cannot use Element.
    const std::string plain = "\"product_id\":\"K04A\",\"issue_datetime\":\"2024-05-10 17:00:00.000\"";
    // A refused message is named by code and serial number where these can be read, otherwise by
    // its place in the list counted from 1: the damaged element is the second. The last three
    // cases would not have been reported even without a NUL, so their refusal goes unmentioned.
    struct Case {
        const char* label;
        std::string element; // "<NUL>" for the byte
        NulRefusal refused;  // record empty: refused without a word
    } cases[] = {
        {"raw, in the serial number", Element(Message("ALTK04", "77<NUL>1", "ALERT: K4", "x")),
         {WithNul("ALTK04 [77<NUL>1]"), "line", WithNul("Serial Number: 77<NUL>1")}},
        {"written \\u0000, in the headline", Element(Message("ALTK04", "771", "ALERT: K\\u00004", "x")),
         {"ALTK04 [771]", "line", WithNul("ALERT: K<NUL>4")}},
        {"raw, in the code", Element(Message("ALTK0<NUL>4", "771", "ALERT: K4", "x")),
         {WithNul("ALTK0<NUL>4 [771]"), "line", WithNul("Space Weather Message Code: ALTK0<NUL>4")}},
        {"in the issue time", Element(Message("ALTK04", "771", "ALERT: K4", "x"), "2024-05-10 17:00:00.000<NUL>"),
         {"ALTK04 [771]", "issue_datetime", WithNul("2024-05-10 17:00:00.000<NUL>")}},
        {"in another member", "{\"product_id\":\"K<NUL>04A\",\"issue_datetime\":\"2024-05-10 17:00:00.000\",\"message\":\"" +
                                  Message("ALTK04", "771", "ALERT: K4", "x") + "\"}",
         {"ALTK04 [771]", "product_id", WithNul("K<NUL>04A")}},
        {"in the message's name", "{" + plain + ",\"mess<NUL>age\":\"" + Message("ALTK04", "771", "A", "x") + "\"}",
         {"number 2 of the list", "member name", WithNul("mess<NUL>age")}},
        {"outside its strings", "{" + plain + ",<NUL>\"message\":\"" + Message("ALTK04", "771", "A", "x") + "\"}",
         {"ALTK04 [771]", "text outside any string", ""}},
        {"unticked code", Element(Message("ALTK05", "771", "ALERT: K<NUL>5", "x")), {}},
        {"25 hours old", Element(Message("ALTK04", "771", "A<NUL>", "x"), "2024-05-09 17:00:00.000"), {}},
        {"no issue time", "{\"message\":\"" + Message("ALTK04", "771", "A<NUL>", "x") + "\"}", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        AlertTracker tracker;
        NulNotes nul;
        const std::string product = WithNul("[" + before + "," + c.element + "," + after + "]");
        const std::vector<std::string> lines = tracker.Process(product, kNow, OnlyK04, &nul);
        ASSERT_EQ(lines.size(), 2u) << "the messages around it are reported";
        EXPECT_EQ(lines[0].rfind("ALTK04 [1234]", 0), 0u);
        EXPECT_EQ(lines[1].rfind("WATA20 [55]", 0), 0u);
        EXPECT_EQ(nul.refused, c.refused.record.empty() ? std::vector<NulRefusal>{} : std::vector<NulRefusal>{c.refused});
        EXPECT_FALSE(nul.passedOver);
        // The refused message leaves no key among the reported ones, so it can still be reported
        // once it arrives intact.
        EXPECT_EQ(tracker.Reported(), (std::set<std::string>{"ALTK04_1234", "WATA20_55"}));
    }
}

TEST(AlertTracker, ARefusedMessageIsNamedOnceWhileItStaysInTheProduct)
{
    AlertTracker tracker;
    const std::string damaged = WithNul("[" + Element(Message("ALTK04", "77<NUL>1", "ALERT: K4", "x")) + "]");
    const std::string mended = "[" + Element(Message("ALTK04", "771", "ALERT: K4", "x")) + "]";
    // The tracker is shared between the calls, but the notes are new each time, so the count
    // covers just the product passed in.
    const auto refusals = [&](const std::string& product, size_t* reported = nullptr) {
        NulNotes nul;
        const size_t lines = tracker.Process(product, kNow, OnlyK04, &nul).size();
        if (reported)
            *reported = lines;
        return nul.refused.size();
    };
    EXPECT_EQ(refusals(damaged), 1u);
    EXPECT_EQ(refusals(damaged), 0u) << "not again from the next product";
    EXPECT_EQ(refusals("[]"), 0u);
    EXPECT_EQ(refusals(damaged), 1u) << "it left the product and came back";
    size_t reported = 0;
    EXPECT_EQ(refusals(mended, &reported), 0u);
    // Refusing serial "77<NUL>1" must not mark 771 as already reported.
    EXPECT_EQ(reported, 1u) << "the message without its NUL is reported";

    // A NUL outside every message loses nothing; said once while it stays.
    NulNotes nul;
    const std::string between = WithNul("[" + Element(kAltk04) + ",<NUL>" + Element(Message("WATA20", "55", "W", "x")) + "]<NUL>");
    EXPECT_EQ(tracker.Process(between, kNow, OnlyK04, &nul).size(), 2u);
    EXPECT_TRUE(nul.passedOver);
    EXPECT_TRUE(nul.refused.empty());
    // Cleared so that the flag checked below can come only from the second call.
    nul = {};
    tracker.Process(between, kNow, OnlyK04, &nul);
    EXPECT_FALSE(nul.passedOver);
}

TEST(AlertTracker, HostileProductsNeverCrash)
{
    AlertTracker tracker;
    // One ticked message is followed by unticked ones until the product passes 10 MiB, so exactly
    // one line is expected from all of it.
    std::string huge = "[" + Element(kAltk04);
    while (huge.size() < 10 * 1024 * 1024)
        huge += "," + Element(Message("ALTK05", "1", "x", "y"));
    huge += "]";
    // The last text has a message of 100000 raw carriage returns, which are control characters
    // that JSON does not allow unescaped in a string.
    const std::string cases[] = {"", "{}", "{\"message\":1}", std::string(300000, '['), "[\xff\xfe]", "[1,2,null]",
                                 "[{\"message\":\"" + std::string(100000, '\r') + "\",\"issue_datetime\":\"2024-05-10 16:54:00.000\"}]"};
    for (const std::string& text : cases)
        EXPECT_TRUE(tracker.Process(text, kNow, OnlyK04).empty());
    // Run on the same tracker after the broken products, which also shows that they left nothing
    // behind to silence kAltk04.
    EXPECT_EQ(tracker.Process(huge, kNow, OnlyK04).size(), 1u);
}
