// The mean-elements record: keyword messages, the compact catalogue-file
// form, epoch and designator parsing, and the calendar check the epoch uses.

#include <gtest/gtest.h>

#include "model/elements/OrbitMeanElementsMessage.h"
#include "model/core/Numbers.h"
#include "model/elements/TwoLineElements.h"
#include "model/astro/ValidSystemTime.h"
#include "model/core/Xml.h"

#include <clocale>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// Serves as a value that fails comparison even with itself.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// An ISS message as CelesTrak publishes it (keyword/value form).
std::map<std::string, std::string> IssMessage()
{
    // Tests copy this full message and change one field, so a different result comes from that
    // field alone. The epoch is exactly noon, which makes the day fraction exactly 0.5 and lets it
    // be compared without a tolerance.
    return {
        {"OBJECT_NAME", "ISS (ZARYA)"}, {"OBJECT_ID", "1998-067A"}, {"EPOCH", "2024-02-29T12:00:00.000000"},
        {"MEAN_MOTION", "15.49814572"}, {"ECCENTRICITY", "0.0005538"}, {"INCLINATION", "51.6416"},
        {"RA_OF_ASC_NODE", "247.4627"}, {"ARG_OF_PERICENTER", "130.536"}, {"MEAN_ANOMALY", "325.0288"},
        {"EPHEMERIS_TYPE", "0"}, {"CLASSIFICATION_TYPE", "U"}, {"NORAD_CAT_ID", "25544"},
        {"ELEMENT_SET_NO", "999"}, {"REV_AT_EPOCH", "44123"}, {"BSTAR", "0.00028148"},
        {"MEAN_MOTION_DOT", "0.00015"}, {"MEAN_MOTION_DDOT", "0"},
    };
}

// The returned node points into the caller's document, which must therefore outlive it. A failed
// load is reported with EXPECT because ASSERT can only be used in functions that return void.
pugi::xml_node ElementFrom(pugi::xml_document& document, const std::string& xml)
{
    EXPECT_TRUE(LoadXmlText(xml, document)) << xml;
    return DocumentElement(document);
}

// Clear does not bring back the constructed state in full: numbers, name and classification return
// to their defaults, while the texts checked at the end of the second block survive. Code that
// reuses a record must not take a remaining objectId or epoch as a sign that it is valid.
TEST(OrbitMeanElementsMessage, ConstructionAndClear)
{
    OrbitMeanElementsMessage r;
    EXPECT_FALSE(r.IsValid());
    EXPECT_EQ(r.classificationType, "U");
    EXPECT_EQ(r.launchYear, -1);
    EXPECT_EQ(r.launchNumber, -1);
    EXPECT_EQ(r.launchPieceNumber, -1);
    EXPECT_EQ(r.elementSetNo, 0);
    EXPECT_TRUE(r.objectId.empty() && r.epoch.empty());

    OrbitMeanElementsMessageNameId named(IssMessage());
    ASSERT_TRUE(named.IsValid());
    // Validity goes with the catalogue number, which returns to -1 here.
    named.Clear();
    EXPECT_FALSE(named.IsValid());
    EXPECT_EQ(named.meanMotion, 0.0);
    EXPECT_EQ(named.epochJulianDay, 0.0);
    EXPECT_EQ(named.elementSetNo, 0);
    EXPECT_EQ(named.classificationType, "U");
    EXPECT_EQ(named.launchYear, -1);
    EXPECT_EQ(named.noradCatId, -1);
    EXPECT_TRUE(named.objectName.empty());
    // Clear keeps the texts and the epoch fraction.
    EXPECT_EQ(named.objectId, "1998-067A");
    EXPECT_EQ(named.epoch, "2024-02-29T12:00:00.000000");
    EXPECT_EQ(named.launchPiece, "A");
    EXPECT_EQ(named.epochDayFraction, 0.5);

    OrbitMeanElementsMessage copy;
    // The source is a temporary that ends with this statement, so the checks below read what the
    // copy holds itself.
    copy.CopyFrom(OrbitMeanElementsMessageNameId(IssMessage()));
    EXPECT_TRUE(copy.IsValid());
    EXPECT_EQ(copy.meanMotion, 15.49814572);
}

TEST(OrbitMeanElementsMessage, KeywordMapFillsEveryField)
{
    const OrbitMeanElementsMessageNameId r(IssMessage());
    EXPECT_TRUE(r.IsValid());
    EXPECT_EQ(r.objectName, "ISS (ZARYA)");
    EXPECT_EQ(r.noradCatId, 25544);
    EXPECT_EQ(r.objectId, "1998-067A");
    EXPECT_EQ(r.meanMotion, 15.49814572);
    EXPECT_EQ(r.eccentricity, 0.0005538);
    EXPECT_EQ(r.inclination, 51.6416);
    EXPECT_EQ(r.raOfAscNode, 247.4627);
    EXPECT_EQ(r.argOfPericenter, 130.536);
    EXPECT_EQ(r.meanAnomaly, 325.0288);
    EXPECT_EQ(r.bstar, 0.00028148);
    EXPECT_EQ(r.meanMotionDot, 0.00015);
    EXPECT_EQ(r.meanMotionDdot, 0.0);
    EXPECT_EQ(r.elementSetNo, 999);
    EXPECT_EQ(r.revAtEpoch, 44123);
    EXPECT_EQ(r.ephemerisType, 0);
    // Derived fields: 2024-02-29 12:00 UTC is Julian date 2460370.0.
    EXPECT_EQ(r.epochJulianDay, 2460369.5);
    // Julian days start at noon, so the midnight before this epoch is 2460369.5. The record keeps
    // that midnight and the fraction apart, and 2460369.5 + 0.5 gives 2460370.0.
    EXPECT_EQ(r.epochDayFraction, 0.5);
    EXPECT_EQ(r.launchYear, 1998);
    EXPECT_EQ(r.launchNumber, 67);
    EXPECT_EQ(r.launchPieceNumber, 1);
    int year = 0;
    double dayOfYear = 0;
    r.GetEpochYearAndDayOfYear(year, dayOfYear);
    EXPECT_EQ(year, 2024);
    // 1 January at 00:00 is day 1.0, not 0. January's 31 days and 29 in February make 29 February
    // day 60, and noon adds the half.
    EXPECT_NEAR(dayOfYear, 60.5, 1e-9) << "days";
}

// Two rules are at work. Element values take the number at the start of the text and fall back to
// 0, while counters and the catalogue number must read as a whole: "15.5 rev/day" gives 15.5, but
// "12abc" gives 0.
TEST(OrbitMeanElementsMessage, KeywordConversions)
{
    struct Case {
        const char* keyword;
        const char* value;
        double number;  // the field read back as a double
    };
    auto field = [](const OrbitMeanElementsMessageNameId& r, const std::string& k) -> double {
        if (k == "MEAN_MOTION") return r.meanMotion;
        if (k == "BSTAR") return r.bstar;
        if (k == "ELEMENT_SET_NO") return r.elementSetNo;
        if (k == "REV_AT_EPOCH") return r.revAtEpoch;
        if (k == "EPHEMERIS_TYPE") return r.ephemerisType;
        if (k == "NORAD_CAT_ID") return r.noradCatId;
        // A case whose keyword is not listed above gets NaN, which equals no expected number, so
        // it fails instead of passing unnoticed.
        return kNaN;
    };
    const Case cases[] = {
        {"MEAN_MOTION", "1.5e1", 15.0},
        {"MEAN_MOTION", "15.5 rev/day", 15.5},   // the number at the start
        {"MEAN_MOTION", "fast", 0.0},            // unreadable: 0
        {"BSTAR", "-.11606E-4", -0.11606e-4},
        {"ELEMENT_SET_NO", "999", 999},
        // A counter that does not read wholly stays 0; the set is refused
        // (ReceivedSetsHoldOnlyWhatTheFormatsWrite).
        {"ELEMENT_SET_NO", "12abc", 0},
        {"REV_AT_EPOCH", "99999999999", 0},
        {"EPHEMERIS_TYPE", "x", 0},
        {"NORAD_CAT_ID", " 25544", 25544},
        {"NORAD_CAT_ID", "-7", -1},              // no catalogue number (CatalogueNumbersAreWholeNumbers)
        {"NORAD_CAT_ID", "250001", 250001},      // beyond 99999: held as it is
        {"NORAD_CAT_ID", "NONE", -1},            // does not start with a number: stays -1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.keyword << " = " << c.value);
        // Just one keyword is given, so the field starts from its default. That is why an
        // unreadable counter shows 0 and an unreadable catalogue number shows -1.
        OrbitMeanElementsMessageNameId r(std::map<std::string, std::string>{{c.keyword, c.value}});
        EXPECT_DOUBLE_EQ(field(r, c.keyword), c.number);
    }
}

// Regression: NORAD_CAT_ID was read by its leading digits ("%ld"), so the
// 2.5544E+04 a spreadsheet writes for 25544 wrote the set over satellite 2,
// 1e308 over satellite 1 and 25544.9 over 25544. A catalogue number is
// decimal digits from 1 to 4194302, blanks around them and a zero fraction
// ("25544.0", as spreadsheets write whole numbers) allowed, or the
// record names no satellite and is not valid, through both constructors
// (the keyword map of the file readers, the key and value lists of GP
// UPDATE) and with the text kept for the log.
TEST(OrbitMeanElementsMessage, CatalogueNumbersAreWholeNumbers)
{
    struct Case {
        const char* text;
        int32_t number; // -1: refused
    };
    // The limits are tried from both sides: 1 and 4194302 pass, 0 and 4194303 do not, and a zero
    // fraction does not rescue "0.0" or "4194303.0". Exponents are refused even where the value is
    // whole, as in 2.5544E+04.
    const Case cases[] = {
        {"25544", 25544},    {" 25544 ", 25544},  {"00025544", 25544}, {"1", 1},           {"4194302", 4194302},
        {"2.5544E+04", -1},  {"2.5544e4", -1},    {"1e308", -1},       {"2E0", -1},        {"25544abc", -1},
        {"25544.9", -1},     {"25544.0", 25544},  {"+25544", -1},      {"-1", -1},         {"", -1},
        {"25544.000", 25544}, {"25544.", 25544},  {"25544.01", -1},    {"0.0", -1},        {"4194303.0", -1},
        {"0", -1},           {"4194303", -1},     {"99999999999", -1}, {"0x63C8", -1},     {"25 544", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "NORAD_CAT_ID '" << c.text << "'");
        // The other sixteen fields stay good, so validity turns on the catalogue number alone.
        std::map<std::string, std::string> fields = IssMessage();
        fields["NORAD_CAT_ID"] = c.text;
        const OrbitMeanElementsMessageNameId fromMap(fields);
        std::vector<std::string> keys, values;
        // One walk fills both lists, which keeps each value at the index of its keyword.
        for (const auto& [key, value] : fields) {
            keys.push_back(key);
            values.push_back(value);
        }
        const OrbitMeanElementsMessageNameId fromLists(keys, values);
        // Both constructors must agree, so the same checks run on each record.
        for (const OrbitMeanElementsMessageNameId* r : {&fromMap, &fromLists}) {
            EXPECT_EQ(r->noradCatId, c.number);
            EXPECT_EQ(r->IsValid(), c.number != -1);
            // The optional tells a refused text from a missing field. An empty NORAD_CAT_ID is
            // refused and kept as an empty text, so the optional still has a value.
            EXPECT_EQ(r->UnreadCatalogNumber().has_value(), c.number == -1);
            // The second condition keeps a failed check above from leading to a read of an empty
            // optional.
            if (c.number == -1 && r->UnreadCatalogNumber()) {
                EXPECT_EQ(*r->UnreadCatalogNumber(), c.text);
            }
        }
    }
    // The last NORAD_CAT_ID given decides, as for every keyword.
    const OrbitMeanElementsMessageNameId goodThenBad({"NORAD_CAT_ID", "NORAD_CAT_ID"}, {"25544", "2E0"});
    // A later refusal withdraws the number read before it: 25544 followed by 2E0 ends at -1, not
    // at 25544.
    EXPECT_EQ(goodThenBad.noradCatId, -1);
    EXPECT_FALSE(goodThenBad.IsValid());
    const OrbitMeanElementsMessageNameId badThenGood({"NORAD_CAT_ID", "NORAD_CAT_ID"}, {"2E0", "25544"});
    EXPECT_EQ(badThenGood.noradCatId, 25544);
    // The good text that follows also drops the refused one, so no refusal is left to report.
    EXPECT_FALSE(badThenGood.UnreadCatalogNumber().has_value());
    // A record without the field has nothing unread.
    EXPECT_FALSE(OrbitMeanElementsMessageNameId(std::map<std::string, std::string>{{"OBJECT_NAME", "X"}})
                     .UnreadCatalogNumber()
                     .has_value());
    EXPECT_EQ(CatalogNumberRefusal("2.5544E+04"),
              "its NORAD_CAT_ID '2.5544E+04' is not a catalogue number (decimal digits from 1 to 4194302)");
    // Received text can have any length, so the message quotes at most forty characters and marks
    // the cut with "...".
    EXPECT_EQ(CatalogNumberRefusal(std::string(100, '9')),
              "its NORAD_CAT_ID '" + std::string(40, '9') +
                  "...' is not a catalogue number (decimal digits from 1 to 4194302)");
}

TEST(OrbitMeanElementsMessage, NumbersIgnoreTheProcessLocale)
{
    // The user interface sets the process locale; a comma locale must not change reading or writing.
    const char* const commaLocales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"};
    // Stays null when none of these locales is installed. The checks then run in the locale
    // already set, and the failure message says so.
    const char* chosen = nullptr;
    for (const char* name : commaLocales) {
        // setlocale returns null for a locale the system lacks, and the spelling of the encoding
        // differs between systems, so the first name that works is taken.
        if (std::setlocale(LC_ALL, name) != nullptr) {
            chosen = name;
            break;
        }
    }
    // Reading and writing both happen before the locale is put back, so one pass covers both
    // directions.
    OrbitMeanElementsMessageNameId r(IssMessage());
    pugi::xml_document document;
    pugi::xml_node element = document.append_child("ID25544");
    r.WriteXmlAttributes(element, "ISS");
    const std::string omm = element.attribute("OMM").value();
    // The locale belongs to the whole process. It is reset before the checks so that later tests
    // do not inherit it.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(r.meanMotion, 15.49814572) << "locale " << (chosen ? chosen : "none available");
    // A decimal comma would do more than look wrong: commas separate the fields of this form, so
    // 15,4981 would read back as two fields.
    EXPECT_EQ(omm.find("15,4981"), std::string::npos) << omm;
    EXPECT_NE(omm.find("15.4981"), std::string::npos) << omm;
}

TEST(OrbitMeanElementsMessage, CatalogueNumberDecidesValidity)
{
    std::map<std::string, std::string> message = IssMessage();
    // Sixteen good fields do not make a record valid without this one.
    message.erase("NORAD_CAT_ID");
    EXPECT_FALSE(OrbitMeanElementsMessageNameId(message).IsValid());
    // Only a catalogue number: valid, with zero elements.
    const OrbitMeanElementsMessageNameId bare(std::map<std::string, std::string>{{"NORAD_CAT_ID", "5"}});
    EXPECT_TRUE(bare.IsValid());
    EXPECT_EQ(bare.meanMotion, 0.0);
    EXPECT_FALSE(OrbitMeanElementsMessageNameId(std::map<std::string, std::string>{}).IsValid());
}

TEST(OrbitMeanElementsMessage, KeywordListsMatchWithoutCaseAndTrimmed)
{
    std::vector<std::string> keywords, values;
    // The map iterates in sorted order, so index 0 is ARG_OF_PERICENTER. The replacements below
    // rely on that to put the padded keyword and its value in the right place.
    for (const auto& [k, v] : IssMessage()) {
        keywords.push_back(k);
        values.push_back(v);
    }
    // Case-insensitive keywords and trimmed values through the lists.
    keywords[0] = "  arg_of_pericenter ";
    values[0] = " 130.536\t";
    // The name is changed in place because the lists are matched by index; removing and appending
    // it would shift the values.
    for (std::string& k : keywords) {
        if (k == "NORAD_CAT_ID")
            k = "norad_cat_id";
    }
    const OrbitMeanElementsMessageNameId fromLists(keywords, values);
    EXPECT_TRUE(fromLists.IsValid());
    EXPECT_EQ(fromLists.noradCatId, 25544);
    EXPECT_EQ(fromLists.argOfPericenter, 130.536);
    EXPECT_EQ(fromLists.meanMotion, 15.49814572);

    // The map needs the exact spelling.
    std::map<std::string, std::string> lowerCase = IssMessage();
    // The exact spelling has to go first, or the record would be valid through it and the
    // lower-case key would prove nothing.
    lowerCase.erase("NORAD_CAT_ID");
    lowerCase["norad_cat_id"] = "25544";
    EXPECT_FALSE(OrbitMeanElementsMessageNameId(lowerCase).IsValid());

    // Lists of different lengths leave the record cleared and invalid.
    std::vector<std::string> shortValues(values.begin(), values.end() - 1);
    // The iterator arithmetic below needs this size. It stops the test here if a keyword is added
    // without adjusting the lists.
    ASSERT_EQ(keywords.size(), 17u);
    std::vector<std::string> sixteen(keywords.begin(), keywords.end() - 1);
    // Seventeen less two leaves fifteen values against sixteen keywords.
    std::vector<std::string> fifteen(values.begin(), values.end() - 2);
    // The catalogue number sits at index 12, inside both lists. A reader that took pairs up to the
    // shorter length would find it and make the record valid, so -1 shows that nothing was taken.
    const OrbitMeanElementsMessageNameId mismatched(sixteen, fifteen);
    EXPECT_FALSE(mismatched.IsValid());
    EXPECT_EQ(mismatched.noradCatId, -1);
    EXPECT_EQ(mismatched.meanMotion, 0.0);

    OrbitMeanElementsMessageNameId r;
    // The return value tells whether the name is one of the known keywords; matching ignores case,
    // as Mean_Motion shows.
    EXPECT_FALSE(r.SetField("TLE_LINE1", "1 25544U"));
    EXPECT_TRUE(r.SetField("Mean_Motion", "15"));
    EXPECT_EQ(r.meanMotion, 15.0);
    EXPECT_EQ(OrbitMeanElementsKeywords().size(), 17u);
}

// The eleven are the nine orbital numbers and the two epoch parts. Texts and counters do not take
// part, so a renamed satellite or a new set number does not count as a change of orbit.
TEST(OrbitMeanElementsMessage, SameElementsComparesTheElevenDoublesExactly)
{
    const OrbitMeanElementsMessageNameId a(IssMessage());
    OrbitMeanElementsMessageNameId b(IssMessage());
    EXPECT_TRUE(a.HasSameElements(b));
    b.objectName = "renamed";
    b.elementSetNo = 1;
    b.objectId = "2000-001A";
    EXPECT_TRUE(a.HasSameElements(b)) << "texts and counters are not elements";
    // This is the next double above 0.5, about 1.1e-16 more. That it counts as different shows the
    // comparison has no tolerance.
    b.epochDayFraction = std::nextafter(b.epochDayFraction, 1.0);
    EXPECT_FALSE(a.HasSameElements(b));
    OrbitMeanElementsMessageNameId c(IssMessage());
    c.bstar = kNaN;
    EXPECT_FALSE(c.HasSameElements(c)) << "a NaN never compares equal";
    const MeanElements m = a.GetMeanElements();
    EXPECT_EQ(m.meanMotion, a.meanMotion);
    // The epoch is handed over in its two parts, and a user of the struct has to add them to get
    // the Julian date.
    EXPECT_EQ(m.epochJulianDay + m.epochDayFraction, 2460370.0);
}

TEST(OrbitMeanElementsMessage, CompactCatalogueForm)
{
    // VRSN is required; without OMM the record stays invalid.
    {
        pugi::xml_document d;
        OrbitMeanElementsMessage r;
        // The return value and IsValid answer different questions: whether the element could be
        // read at all, and whether the record then holds a set. Here both are false, while the
        // next block has true and false.
        EXPECT_FALSE(r.ReadXmlAttributes(ElementFrom(d, "<ID5 OMM='1958-002B'/>")));
        EXPECT_FALSE(r.IsValid());
        EXPECT_TRUE(r.objectId.empty()) << "nothing is read without VRSN";
    }
    {
        pugi::xml_document d;
        OrbitMeanElementsMessage r;
        EXPECT_TRUE(r.ReadXmlAttributes(ElementFrom(d, "<ID5 VRSN='0'/>")));
        EXPECT_FALSE(r.IsValid());
        EXPECT_EQ(r.classificationType, "U");
        EXPECT_EQ(r.ephemerisType, 0);
    }
    {
        pugi::xml_document d;
        OrbitMeanElementsMessage r;
        // A present but empty OMM differs from a missing one: it makes the record valid although
        // it brings no field.
        EXPECT_TRUE(r.ReadXmlAttributes(ElementFrom(d, "<ID5 VRSN='0' OMM='' EPHM='2' CLSN='S'/>")));
        EXPECT_TRUE(r.IsValid()) << "an empty OMM is valid with zero elements";
        EXPECT_TRUE(r.objectId.empty());
        EXPECT_EQ(r.meanMotion, 0.0);
        EXPECT_EQ(r.ephemerisType, 2);
        EXPECT_EQ(r.classificationType, "S");
    }
    {
        // Fields up to the first missing one; an empty field reads as 0; a
        // fourteenth is ignored.
        pugi::xml_document d;
        OrbitMeanElementsMessage r;
        // B* is the eleventh field and the text below has five, so this value shows whether the
        // absent fields are left alone or zeroed.
        r.bstar = 7.0;
        // Fields are found by position, so the empty fourth one still counts: the eccentricity
        // reads as 0 and 34.2682 stays the inclination. Without the double comma it would move
        // into the eccentricity.
        ASSERT_TRUE(r.ReadXmlAttributes(ElementFrom(d, "<ID5 VRSN='0' OMM='1958-002B,2000-06-27T18:50:19.733568,10.8242,,34.2682'/>")));
        EXPECT_TRUE(r.IsValid());
        EXPECT_EQ(r.objectId, "1958-002B");
        EXPECT_EQ(r.launchYear, 1958);
        EXPECT_EQ(r.launchPiece, "B");
        EXPECT_EQ(r.meanMotion, 10.8242);
        EXPECT_EQ(r.eccentricity, 0.0);
        EXPECT_EQ(r.inclination, 34.2682);
        EXPECT_EQ(r.bstar, 7.0) << "fields after the last present one keep their values";
        // Midnight of 27 June 2000 is 2451722.5, and 18:50:19.733568 is 67819.733568 / 86400 =
        // 0.78495062 of a day. The tolerance of 1e-8 days is about a millisecond.
        EXPECT_NEAR(r.epochJulianDay + r.epochDayFraction, 2451723.28495062, 1e-8) << "days";
    }
}

// Regression: the compact form wrote six significant digits ("%lg"), so the
// elements lost digits across a restart (NOAA 16's mean motion 14.13196332
// came back as 14.132) and passes moved by minutes.
TEST(OrbitMeanElementsMessage, CompactFormWritesEveryDigitInItsOrder)
{
    OrbitMeanElementsMessageNameId r(IssMessage());
    // The bits of -1 read as unsigned are 4294967295, which stands in the ninth field below.
    // Reading must wrap it back to -1, as the check on the copy shows.
    r.elementSetNo = -1;  // written as an unsigned 32-bit number
    pugi::xml_document d;
    pugi::xml_node element = d.append_child("ID25544");
    r.WriteXmlAttributes(element, "ISS (ZARYA)");
    std::vector<std::string> names;
    // Attributes are listed in the order they were added, so the comparison covers both which are
    // written and their order.
    for (pugi::xml_attribute a : element.attributes())
        names.push_back(a.name());
    EXPECT_EQ(names, (std::vector<std::string>{"VRSN", "NAME", "OMM"})) << "CLSN U and EPHM 0 are left out";
    EXPECT_STREQ(element.attribute("VRSN").value(), "0");
    EXPECT_STREQ(element.attribute("OMM").value(),
        "1998-067A,2024-02-29T12:00:00.000000,15.49814572,0.0005538,51.6416,247.4627,130.536,325.0288,4294967295,"
        "44123,0.00028148,0.00015,0");

    OrbitMeanElementsMessage back;
    // The values are read from the element just written, so the checks cover writer and reader
    // together.
    ASSERT_TRUE(back.ReadXmlAttributes(element));
    EXPECT_TRUE(back.IsValid());
    EXPECT_EQ(back.meanMotion, 15.49814572) << "every digit";
    EXPECT_TRUE(back.HasSameElements(r)) << "the same doubles back";
    EXPECT_EQ(back.elementSetNo, -1);
    EXPECT_EQ(back.epoch, r.epoch);
    EXPECT_EQ(back.epochJulianDay, r.epochJulianDay);

    // Neither value is the default now, so CLSN and EPHM are written, between NAME and OMM.
    r.classificationType = "C";
    r.ephemerisType = 2;
    pugi::xml_node second = d.append_child("ID2");
    r.WriteXmlAttributes(second, "X");
    names.clear();
    for (pugi::xml_attribute a : second.attributes())
        names.push_back(a.name());
    EXPECT_EQ(names, (std::vector<std::string>{"VRSN", "NAME", "CLSN", "EPHM", "OMM"}));

    // A comma inside a text would shift every later field: it is left out.
    r.objectId = "1998-067A,B";
    pugi::xml_node third = d.append_child("ID3");
    r.WriteXmlAttributes(third, "Y");
    OrbitMeanElementsMessage shifted;
    ASSERT_TRUE(shifted.ReadXmlAttributes(third));
    // Only the comma goes and the letters on both sides join. The mean motion below is still found
    // as the third field.
    EXPECT_EQ(shifted.objectId, "1998-067AB");
    EXPECT_EQ(shifted.meanMotion, 15.49814572);
}

// Doubles that need all seventeen digits, tiny and huge exponents and
// negative values come back exactly; a file whose numbers have six
// significant digits (the compact form's "%lg") reads as written, and is
// written back unchanged.
TEST(OrbitMeanElementsMessage, CompactFormRoundTripIsExactAndSixDigitFilesReadAsWritten)
{
    // The nine numbers are replaced one by one, while the epoch keeps its plain noon value. The
    // fields are set directly, without going through the text reader, so the doubles are exact
    // from the start.
    OrbitMeanElementsMessageNameId r(IssMessage());
    r.meanMotion = 14.131963321234567;
    // This sum is not the same double as 0.3. A writer that rounds to fifteen or sixteen digits
    // would give 0.3 back and fail.
    r.eccentricity = 0.1 + 0.2; // 0.30000000000000004
    r.inclination = 98.765432109876543;
    r.raOfAscNode = 359.99999999999994;
    r.argOfPericenter = 1.0 / 3.0;
    r.meanAnomaly = 2.0 / 3.0 * 360.0;
    r.bstar = -1.2345678901234567e-5;
    // The smallest positive double; a reader that flushes such values to zero would lose it.
    r.meanMotionDot = 5e-324;
    r.meanMotionDdot = -1.2345e-300;
    pugi::xml_document d;
    pugi::xml_node element = d.append_child("ID25544");
    r.WriteXmlAttributes(element, "X");
    OrbitMeanElementsMessage back;
    ASSERT_TRUE(back.ReadXmlAttributes(element));
    // In each pair the value read back comes first and the one written second. They are compared
    // with no tolerance.
    const std::pair<const char*, std::pair<double, double>> fields[] = {
        {"mean motion", {back.meanMotion, r.meanMotion}},
        {"eccentricity", {back.eccentricity, r.eccentricity}},
        {"inclination", {back.inclination, r.inclination}},
        {"RA of node", {back.raOfAscNode, r.raOfAscNode}},
        {"argument of pericentre", {back.argOfPericenter, r.argOfPericenter}},
        {"mean anomaly", {back.meanAnomaly, r.meanAnomaly}},
        {"B*", {back.bstar, r.bstar}},
        {"mean motion dot", {back.meanMotionDot, r.meanMotionDot}},
        {"mean motion ddot", {back.meanMotionDdot, r.meanMotionDdot}},
    };
    for (const auto& [name, values] : fields)
        EXPECT_EQ(values.first, values.second) << name << ": want " << FormatDoubleExact(values.second) << ", got "
                                               << FormatDoubleExact(values.first);

    // The notation matters as well as the values: "1e-05" has a two-digit exponent and "0" has no
    // decimals, and the last check needs the same characters back.
    const char* sixDigits = "1998-067A,2024-02-29T12:00:00.000000,14.132,0.0011386,98.9411,219.583,173.246,"
                            "186.878,999,12345,1e-05,-2.5e-07,0";
    pugi::xml_node sixDigitElement = d.append_child("ID26536");
    sixDigitElement.append_attribute("VRSN") = "0";
    sixDigitElement.append_attribute("NAME") = "NOAA 16";
    sixDigitElement.append_attribute("OMM") = sixDigits;
    OrbitMeanElementsMessage sixDigitBack;
    ASSERT_TRUE(sixDigitBack.ReadXmlAttributes(sixDigitElement));
    EXPECT_EQ(sixDigitBack.meanMotion, 14.132);
    EXPECT_EQ(sixDigitBack.eccentricity, 0.0011386);
    EXPECT_EQ(sixDigitBack.raOfAscNode, 219.583);
    EXPECT_EQ(sixDigitBack.bstar, 1e-05);
    EXPECT_EQ(sixDigitBack.meanMotionDot, -2.5e-07);
    EXPECT_EQ(sixDigitBack.revAtEpoch, 12345);
    pugi::xml_node rewritten = d.append_child("ID26536");
    sixDigitBack.WriteXmlAttributes(rewritten, "NOAA 16");
    // This works only if the writer uses the shortest text that reads back to the same double. A
    // fixed seventeen digits would turn 14.132 into a longer number and change files that nobody
    // edited.
    EXPECT_STREQ(rewritten.attribute("OMM").value(), sixDigits);
}

TEST(OrbitMeanElementsMessage, TwoLineSetsAbove99999KeepTheirNumberThroughMessages)
{
    // The keyword form holds any catalogue number; the two-line form up to 339999.
    for (int number : {100001, 270000, 339999, 400000}) {
        SCOPED_TRACE(number);
        std::map<std::string, std::string> message = IssMessage();
        message["NORAD_CAT_ID"] = std::to_string(number);
        const OrbitMeanElementsMessageNameId r(message);
        ASSERT_TRUE(r.IsValid());
        EXPECT_EQ(r.noradCatId, number);
        // The number is passed separately from the record, and comes back separately from the
        // parser as well.
        const std::string l1 = FormatTwoLineElementLine(1, r, static_cast<uint32_t>(number));
        const std::string l2 = FormatTwoLineElementLine(2, r, static_cast<uint32_t>(number));
        if (number > 339999) {
            // Without a two-line form the formatter returns empty text, so there is nothing to
            // parse and the loop moves on.
            EXPECT_TRUE(l1.empty() && l2.empty()) << "no two-line form for this number";
            continue;
        }
        OrbitMeanElementsMessage back;
        uint32_t backNumber = 0;
        ASSERT_TRUE(ParseTwoLineElements(l1, l2, back, backNumber)) << l1 << "\n" << l2;
        EXPECT_EQ(backNumber, static_cast<uint32_t>(number));
        // Equal texts can be asked for because the epoch is exactly noon: day 60.50000000 fits the
        // eight decimals of a two-line set. Another time of day could come back rounded.
        EXPECT_EQ(back.epoch, r.epoch);
        EXPECT_EQ(back.objectId, r.objectId);
        // The tolerance is half of the last decimal written, the most that rounding can change.
        // The eccentricity has seven decimals, so it gets 0.5e-7.
        EXPECT_NEAR(back.meanMotion, r.meanMotion, 0.5e-8) << "rev/day, eight decimals";
        EXPECT_NEAR(back.eccentricity, r.eccentricity, 0.5e-7);
        // The form writes 0.00028148 as five digits and a power of ten, .28148 times 1e-3. Half a
        // unit in the fifth digit is therefore 0.5e-5 * 1e-3 = 5e-9.
        EXPECT_NEAR(back.bstar, r.bstar, 0.5e-5 * 1e-3) << "five digits of B*";
    }
}

TEST(OrbitMeanElementsMessage, EpochText)
{
    struct Case {
        const char* text;
        bool scans;    // all six fields read
        bool valid;    // and name a real date and time
        // Zero means that the Julian date is not checked for this text.
        double julianDate;
    };
    // A text can scan and still be no date, and the Julian date is then counted on: 30 February
    // 2024 lands on 2460370.5, which is 1 March, and 24:00 on 1 January lands on 2 January at
    // 2460311.5.
    const Case cases[] = {
        {"2024-02-29T12:00:00.000000", true, true, 2460370.0},
        {"2024-02-30T00:00:00", true, false, 2460370.5},  // 30 February: reads, is no date
        {"2023-02-29T00:00:00", true, false, 2460004.5},
        {"2024-13-01T00:00:00", true, false, 0},
        {"2024-01-01T24:00:00", true, false, 2460311.5},
        {"2024-01-01T23:60:00", true, false, 0},
        {"2024-01-01T23:59:60", true, false, 0},
        {"2024-01-01T23:59:59.999", true, true, 2460311.4999999884},
        {"1957-10-04T19:28:34", true, true, 2436116.3115046},
        {"2024-01-01 00:00:00", false, false, 0},   // no T
        {"2024-01-01T00:00", false, false, 0},      // no seconds
        {"2024-01-01T00:00:nan", false, false, 0},
        {"", false, false, 0},
        {"garbage", false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Ask this before relying on the Julian date, since the update below also fills it for
        // dates that do not exist.
        EXPECT_EQ(IsValidOmmEpoch(c.text), c.valid);
        OrbitMeanElementsMessage r;
        // These two values match none of the epochs in the table, so a failed scan that wrote
        // anything would show.
        r.epochJulianDay = 1.0;
        r.epochDayFraction = 0.25;
        r.epoch = c.text;
        r.UpdateEpochJulianDate();
        if (!c.scans) {
            EXPECT_EQ(r.epochJulianDay, 1.0) << "unchanged";
            EXPECT_EQ(r.epochDayFraction, 0.25) << "unchanged";
        } else if (c.julianDate != 0) {
            // 1e-7 days is about 9 milliseconds, which is enough to tell 23:59:59.999 from a value
            // rounded down to the whole second before it.
            EXPECT_NEAR(r.epochJulianDay + r.epochDayFraction, c.julianDate, 1e-7) << "days";
        }
    }
}

// Regression: an EPOCH of "2026-12-14T12:00:00.000000e999" was taken (the
// scan read "00.000000e999" as 0 seconds) and handed out again as it stood,
// and REV_AT_EPOCH "1e308" was stored as 1, "99999999999999999999" as
// 2147483647 and "-1" as -1. A received set holds the message layout's
// epoch and counters that read as the whole numbers they are, or is refused.
TEST(OrbitMeanElementsMessage, ReceivedSetsHoldOnlyWhatTheFormatsWrite)
{
    const struct {
        const char* epoch;
        bool layout; // the message layout
        bool real;   // and a real time: a received set with it is taken
    } epochs[] = {
        {"2024-02-29T12:00:00.000000", true, true},
        {"2024-02-29T12:00:00", true, true},
        {"2024-02-29T12:00:00.5", true, true},
        {"2024-02-29T12:00:00.123456789012", true, true},
        {"2024-02-29T12:00:00.000000Z", true, true},
        {"2024-02-29T12:00:00Z", true, true},
        {"  2024-02-29T12:00:00.000000\n", true, true}, // blanks around it, as XML collapses them
        {"2026-12-14T12:00:00.000000e999", false, false},
        {"2026-12-14T12:00:00.000000E-3", false, false},
        {"2024-02-29T12:00:00.000000xyz", false, false},
        {"2024-02-29T12:00:00.", false, false},
        {"2024-02-29T12:00:00.000000ZZ", false, false},
        {"2024-02-29T12:00:00 UTC", false, false},
        {"2024-2-9T12:00:00", false, false},
        {"24-02-29T12:00:00", false, false},
        {"2024-02-29T12:00:0", false, false},
        {"2024-02-29T12:00", false, false},
        {"2024-02-29 12:00:00", false, false},
        {"2024-02-29T12:00:+0.5", false, false},
        {"2024- 2-29T12:00:00", false, false},
        {"2024-02-30T12:00:00", true, false}, // the layout, but no date
        {"2024-02-29T24:00:00", true, false},
        {"", false, false},
    };
    for (const auto& e : epochs) {
        const std::string text = e.epoch;
        SCOPED_TRACE(text);
        // Layout and calendar are separate questions. "2024-02-30T12:00:00" has the layout and
        // names no day, so the first check holds and the combined one does not.
        EXPECT_EQ(IsOmmEpochText(text), e.layout);
        EXPECT_EQ(IsOmmEpochText(text) && IsValidOmmEpoch(text), e.real);
        std::map<std::string, std::string> message = IssMessage();
        message["EPOCH"] = text;
        const OrbitMeanElementsMessageNameId r(message);
        std::string reason;
        // HoldsFormatValues follows the layout alone and accepts 30 February. A caller that needs
        // a real time has to ask IsValidOmmEpoch as well.
        EXPECT_EQ(r.HoldsFormatValues(reason), e.layout);
        // The refusal quotes the text as it came, with nothing trimmed or shortened for these
        // cases.
        if (!e.layout) {
            EXPECT_EQ(reason, "epoch '" + text + "' is not a UTC date and time");
        }
        EXPECT_EQ(r.epoch, text) << "the text is kept as received";
    }

    // Counters: kept whole, or refused; never another number.
    const struct {
        const char* keyword;
        const char* value;
        // Counters are judged by value, not by spelling: "1.2345e4" is the whole number 12345 and
        // is kept, although a catalogue number may not be written that way. An empty text counts
        // as 0.
        bool holds;
        int32_t stored; // when it holds
    } counters[] = {
        {"REV_AT_EPOCH", "44123", true, 44123},
        {"REV_AT_EPOCH", "123456", true, 123456}, // beyond a two-line set's five digits: kept
        {"REV_AT_EPOCH", "2147483647", true, 2147483647},
        {"REV_AT_EPOCH", "0", true, 0},
        {"REV_AT_EPOCH", "12345.0", true, 12345},
        {"REV_AT_EPOCH", "1.2345e4", true, 12345},
        {"REV_AT_EPOCH", "", true, 0},
        {"REV_AT_EPOCH", "-1", false, 0},
        {"REV_AT_EPOCH", "1e308", false, 0},
        {"REV_AT_EPOCH", "99999999999999999999", false, 0},
        {"REV_AT_EPOCH", "2147483648", false, 0},
        {"REV_AT_EPOCH", "12345.5", false, 0},
        {"REV_AT_EPOCH", "12abc", false, 0},
        {"REV_AT_EPOCH", "0x10", false, 0},
        {"REV_AT_EPOCH", "nan", false, 0},
        {"ELEMENT_SET_NO", "999", true, 999},
        {"ELEMENT_SET_NO", "1e308", false, 0},
        {"EPHEMERIS_TYPE", "-1", true, -1},
        {"EPHEMERIS_TYPE", "99999999999999999999", false, 0},
    };
    // The 32-bit limit is met exactly: 2147483647 is stored and 2147483648 is refused. The lower
    // limit depends on the keyword, so -1 is fine for EPHEMERIS_TYPE but not for REV_AT_EPOCH.
    for (const auto& c : counters) {
        SCOPED_TRACE(testing::Message() << c.keyword << " = " << c.value);
        std::map<std::string, std::string> message = IssMessage();
        message[c.keyword] = c.value;
        // Both ways a message is read: a keyword map and keyword lists.
        std::vector<std::string> keywords, values;
        for (const auto& [k, v] : message) {
            keywords.push_back(k);
            values.push_back(v);
        }
        for (const OrbitMeanElementsMessageNameId& r :
             {OrbitMeanElementsMessageNameId(message), OrbitMeanElementsMessageNameId(keywords, values)}) {
            std::string reason;
            // ASSERT ends the test on a wrong verdict, because the checks below choose their
            // branch by the expected one.
            ASSERT_EQ(r.HoldsFormatValues(reason), c.holds) << reason;
            const int32_t field = std::string(c.keyword) == "REV_AT_EPOCH"     ? r.revAtEpoch
                                  : std::string(c.keyword) == "ELEMENT_SET_NO" ? r.elementSetNo
                                                                               : r.ephemerisType;
            if (c.holds) {
                EXPECT_EQ(field, c.stored);
            } else {
                // A revolution count cannot be negative; the other two counters may use the full
                // signed range.
                const std::string range = std::string(c.keyword) == "REV_AT_EPOCH" ? "0" : "-2147483648";
                // Only this part of the text is searched for, since the words before it name the
                // counter and differ from one keyword to the next.
                EXPECT_NE(reason.find(std::string("'") + c.value + "' is not a whole number from " + range +
                                      " to 2147483647"),
                          std::string::npos)
                    << reason;
            }
        }
    }
    // A later good text of the same keyword is the one that counts.
    const OrbitMeanElementsMessageNameId twice({"NORAD_CAT_ID", "EPOCH", "REV_AT_EPOCH", "REV_AT_EPOCH"},
                                               {"25544", "2024-02-29T12:00:00", "1e308", "77"});
    std::string reason;
    // The second REV_AT_EPOCH must clear the refusal noted for the first. Otherwise the record
    // would hold 77 and still be turned away because of 1e308.
    EXPECT_TRUE(twice.HoldsFormatValues(reason)) << reason;
    EXPECT_EQ(twice.revAtEpoch, 77);

    // A two-line set's five columns may hold a minus sign: refused as well.
    OrbitMeanElementsMessageNameId fromLines;
    fromLines.epoch = "2024-02-29T12:00:00.000000";
    // The field is set directly, so no text was ever refused. The check must therefore look at the
    // stored number itself, not just at texts noted while reading.
    fromLines.revAtEpoch = -1;
    EXPECT_FALSE(fromLines.HoldsFormatValues(reason));
    EXPECT_EQ(reason, "revolution number at epoch '-1' is not a whole number from 0 to 2147483647");
}

TEST(OrbitMeanElementsMessage, DesignatorAndPieceNumbers)
{
    struct Case {
        const char* objectId;
        int32_t year, number;
        const char* piece;
        int32_t pieceNumber;
    };
    // Parsing goes as far as the text allows and keeps what it has read: "1998" sets the year and
    // leaves the number at 55, while "UNKNOWN" changes nothing. A -2 means that the piece number
    // is not checked.
    const Case cases[] = {
        {"1998-067A", 1998, 67, "A", 1},
        {"1985-108AA", 1985, 108, "AA", 1},  // A counts 0 in every place, so AA numbers like A
        {"1985-108BA", 1985, 108, "BA", 25},
        {"2026-001ZZZ", 2026, 1, "ZZZ", 24 * 24 * 24 - 1 + 1},  // 23*576 + 23*24 + 23 + 1
        {"1998-067", 1998, 67, "keep", 99},                      // no piece: letters and number unchanged
        {"1998", 1998, 55, "keep", 99},
        {"UNKNOWN", 44, 55, "keep", 99},
        {"2000-001ABCDEFGHIJKL", 2000, 1, "ABCDEFGHI", -2},       // nine characters at most
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.objectId);
        OrbitMeanElementsMessage r;
        // These four values come from none of the designators, so a field the parser left alone
        // can be told from one it wrote.
        r.launchYear = 44;
        r.launchNumber = 55;
        r.launchPiece = "keep";
        r.launchPieceNumber = 99;
        r.objectId = c.objectId;
        // Assigning objectId does not update the launch fields; this call derives them.
        r.ParseObjectId();
        EXPECT_EQ(r.launchYear, c.year);
        EXPECT_EQ(r.launchNumber, c.number);
        EXPECT_EQ(r.launchPiece, c.piece);
        // The piece letters are cut to nine, and the number of such a long piece is left out of
        // the table.
        if (c.pieceNumber != -2) {
            EXPECT_EQ(r.launchPieceNumber, c.pieceNumber);
        }
    }

    struct Piece {
        const char* letters;
        int32_t number;
    };
    const Piece pieces[] = {{"A", 1}, {"Z", 24}, {"BA", 25}, {"", 1}, {"H", 8}, {"I", 9}, {"J", 9}, {"K", 10},
        {"O", 14}, {"P", 14}, {"Q", 15}, {"a", 1}, {"A1B", 2}, {"ZZ", 576}};
    for (const Piece& p : pieces) {
        int32_t n = -5;
        EXPECT_TRUE(ComputeLaunchPieceNumber(p.letters, n)) << p.letters;
        EXPECT_EQ(n, p.number) << p.letters;
    }
    int32_t unchanged = 7;
    // Seven Z's already give 24 to the seventh, about 4.6e9, which is more than a signed 32-bit
    // number holds. The function then returns false and leaves its output alone.
    EXPECT_FALSE(ComputeLaunchPieceNumber("ZZZZZZZZZ", unchanged)) << "beyond 32 bits";
    EXPECT_EQ(unchanged, 7);
}

TEST(OrbitMeanElementsMessage, GarbageNeverCrashes)
{
    // Random texts in every place a text enters the record.
    std::mt19937 random(11);
    // The characters are those that numbers, dates and field separators are made of, so many texts
    // start out plausible. The last two are a control character and a byte that is not valid UTF-8
    // on its own.
    const std::string alphabet = "0123456789-+.eE,T: AZaz\t\x01\xff";
    auto text = [&](size_t maxLength) {
        // The length runs from 0 to maxLength inclusive, so empty texts occur as well.
        std::string t(random() % (maxLength + 1), ' ');
        for (char& c : t)
            c = alphabet[random() % alphabet.size()];
        return t;
    };
    for (int i = 0; i < 20000; ++i) {
        std::map<std::string, std::string> message;
        for (const std::string& keyword : OrbitMeanElementsKeywords()) {
            // Each keyword is present about one time in three, so records come with many different
            // gaps.
            if (random() % 3 == 0)
                message[keyword] = text(30);
        }
        OrbitMeanElementsMessageNameId r(message);
        // These replace the texts after construction, so the launch and epoch fields no longer
        // match them until UpdateDerivedFields runs.
        r.epoch = text(40);
        r.objectId = text(20);
        r.UpdateDerivedFields();
        (void)IsValidOmmEpoch(r.epoch);
        int year = 0;
        double day = 0;
        // The results of these calls are not checked; what counts is that they return for whatever
        // the record holds.
        r.GetEpochYearAndDayOfYear(year, day);
        (void)FormatTwoLineElementLine(1, r, 25544);
        (void)FormatTwoLineElementLine(2, r, 25544);

        pugi::xml_document d;
        pugi::xml_node element = d.append_child("ID1");
        element.append_attribute("VRSN") = "0";
        element.append_attribute("EPHM") = text(12).c_str();
        // The alphabet contains the comma, so the number of fields and the place where a field is
        // cut vary too.
        element.append_attribute("OMM") = text(200).c_str();
        OrbitMeanElementsMessage compact;
        // VRSN and OMM are both present, so the element is read and the record is valid whatever
        // the fields contain. Validity in this form says nothing about the values.
        EXPECT_TRUE(compact.ReadXmlAttributes(element));
        EXPECT_TRUE(compact.IsValid());
        pugi::xml_node written = d.append_child("ID2");
        // Whatever was taken from random text must also be writable, together with a random name.
        compact.WriteXmlAttributes(written, text(10));
    }
}

TEST(ValidSystemTime, RealDatesAndTheirAutomationDates)
{
    struct Case {
        SystemTime time;
        bool valid;
        double automationDate;
    };
    // Milliseconds default to 0, as only one case needs them.
    auto at = [](int y, int mo, int d, int h, int mi, int s, int ms = 0) { return MakeSystemTime(y, mo, d, h, mi, s, ms); };
    // An automation date counts days from 30 December 1899, with the time of day as the fraction.
    // Before day 0 the sign belongs to the day alone, so 06:00 on 29 December is -1 and 0.25,
    // written -1.25, though it lies only 0.75 days before the start. Years 100 to 9999 are
    // accepted, and 2000 is a leap year while 2100 is not.
    const Case cases[] = {
        {at(1899, 12, 30, 0, 0, 0), true, 0.0},
        {at(1900, 1, 1, 0, 0, 0), true, 2.0},
        {at(1899, 12, 29, 6, 0, 0), true, -1.25},   // before day 0 the time still counts forward
        {at(2000, 1, 1, 12, 0, 0), true, 36526.5},
        {at(2024, 2, 29, 0, 0, 0, 999), true, 45351.0},  // milliseconds neither kept nor checked
        {at(100, 1, 1, 0, 0, 0), true, -657434.0},
        {at(9999, 12, 31, 23, 59, 59), true, 2958465.9999884},
        {at(99, 12, 31, 0, 0, 0), false, 0},
        {at(10000, 1, 1, 0, 0, 0), false, 0},
        {at(2023, 2, 29, 0, 0, 0), false, 0},
        {at(2100, 2, 29, 0, 0, 0), false, 0},
        {at(2000, 2, 29, 0, 0, 0), true, 36585.0},
        {at(2024, 4, 31, 0, 0, 0), false, 0},
        {at(2024, 0, 1, 0, 0, 0), false, 0},
        {at(2024, 1, 0, 0, 0, 0), false, 0},
        {at(2024, 1, 1, 24, 0, 0), false, 0},
        {at(2024, 1, 1, 0, 60, 0), false, 0},
        {at(2024, 1, 1, 0, 0, 60), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.time.year << "-" << c.time.month << "-" << c.time.day << " "
                                        << c.time.hour << ":" << c.time.minute << ":" << c.time.second);
        // A value that none of the cases gives, so any write on failure would show.
        double date = 12345.0;
        EXPECT_EQ(IsValidSystemTime(c.time, date), c.valid);
        if (c.valid) {
            // The tolerance is about 0.09 seconds. It is small enough to show that the 999
            // milliseconds in the table, about 1.2e-5 days, are dropped.
            EXPECT_NEAR(date, c.automationDate, 1e-6) << "days";
        } else {
            EXPECT_EQ(date, 12345.0) << "untouched on failure";
        }
    }
}

}  // namespace
