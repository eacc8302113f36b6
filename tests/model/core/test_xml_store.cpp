// Typed attribute readers, the store load/save conventions and the SATCAT box
// score's XML form.

#include "model/core/Numbers.h"
#include "model/objects/SATCATBoxScore.h"
#include "model/core/Xml.h"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <unistd.h>

namespace {

pugi::xml_node Parse(pugi::xml_document& document, const char* text)
{
    EXPECT_TRUE(LoadXmlText(text, document)) << text;
    return DocumentElement(document);
}

TEST(XmlReaders, ConvertLikeTheCFunctionsAndKeepDefaultsWhenMissing)
{
    pugi::xml_document document;
    const pugi::xml_node e = Parse(document, R"(<E empty="" mixed="12abc" minus="-1" big="4294967295"
        short="70000" dbl="  -1.5e2x" word="abc" yes="3" no="0"/>)");

    int i = 99;
    EXPECT_TRUE(GetAttributeInt(e, "empty", i));
    EXPECT_EQ(i, 0) << "empty text reads as 0 and still counts as present";
    EXPECT_TRUE(GetAttributeInt(e, "mixed", i));
    EXPECT_EQ(i, 12);
    EXPECT_TRUE(GetAttributeInt(e, "word", i));
    EXPECT_EQ(i, 0);
    i = 99;
    EXPECT_FALSE(GetAttributeInt(e, "absent", i));
    EXPECT_EQ(i, 99);

    uint32_t u = 5;
    EXPECT_TRUE(GetAttributeUInt(e, "minus", u));
    EXPECT_EQ(u, std::numeric_limits<uint32_t>::max());
    EXPECT_TRUE(GetAttributeULong(e, "big", u));
    EXPECT_EQ(u, 4294967295u);
    int16_t s = 0;
    EXPECT_TRUE(GetAttributeShort(e, "short", s));
    EXPECT_EQ(s, static_cast<int16_t>(70000));
    double d = 0;
    EXPECT_TRUE(GetAttributeDouble(e, "dbl", d));
    EXPECT_EQ(d, -150.0);
    bool b = false;
    EXPECT_TRUE(GetAttributeBool(e, "yes", b));
    EXPECT_TRUE(b);
    EXPECT_TRUE(GetAttributeBool(e, "no", b));
    EXPECT_FALSE(b);

    std::string text = "keep";
    EXPECT_FALSE(GetAttributeText(e, "absent", text));
    EXPECT_EQ(text, "keep");
    EXPECT_FALSE(GetAttributeString(e, "absent", text));
    EXPECT_EQ(text, "") << "GetAttributeString empties its target first";
    EXPECT_TRUE(GetAttributeText(e, std::string("mixed"), text));
    EXPECT_EQ(text, "12abc");
}

TEST(XmlReaders, DatesCheckOnlyRanges)
{
    struct Case {
        const char* text;
        bool ok;
        uint16_t year, month, day;
    };
    const Case cases[] = {
        {"20240229", true, 2024, 2, 29},
        {"20230230", true, 2023, 2, 30}, // the day is only compared with 1-31
        {"", false, 0, 0, 0},
        {"00001201", false, 0, 0, 0},
        {"20241301", false, 0, 0, 0},
        {"20240132", false, 0, 0, 0},
        {"2024", false, 0, 0, 0},
        {"abcdefgh", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        pugi::xml_document document;
        pugi::xml_node e = document.append_child("E");
        e.append_attribute("D").set_value(c.text);
        SystemTime t{};
        t.hour = 7;
        EXPECT_EQ(GetAttributeDate(e, "D", t), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(t.year, c.year);
            EXPECT_EQ(t.month, c.month);
            EXPECT_EQ(t.day, c.day);
        }
        EXPECT_EQ(t.hour, 7) << "other members stay";
    }
}

TEST(XmlReaders, NumberedNames)
{
    EXPECT_EQ(MakeNumberedName("ID", 25544), "ID25544");
    long long number = 0;
    EXPECT_TRUE(ParseNumberedName("ID25544", "ID", number));
    EXPECT_EQ(number, 25544);
    EXPECT_TRUE(ParseNumberedName("IDx", "ID", number));
    EXPECT_EQ(number, 0);
    EXPECT_FALSE(ParseNumberedName("XY1", "ID", number));
}

class XmlFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = std::filesystem::temp_directory_path() / ("skyvane-xml-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string PathOf(const char* name) const { return (dir_ / name).string(); }
    std::filesystem::path dir_;
};

TEST_F(XmlFiles, MissingOrBrokenFilesLoadAsEmpty)
{
    pugi::xml_document document;
    EXPECT_FALSE(LoadXmlFile(PathOf("none.xml"), document));
    EXPECT_FALSE(DocumentElement(document));

    for (const char* broken : {"<A><B></A>", "<A x=\"1></A>", "", "\xff\xfe\x00garbage"}) {
        std::ofstream(PathOf("broken.xml"), std::ios::binary) << broken;
        EXPECT_FALSE(LoadXmlFile(PathOf("broken.xml"), document)) << broken;
        EXPECT_FALSE(DocumentElement(document));
    }
}

TEST_F(XmlFiles, SaveWritesNoDeclarationAndReadsBackByteIdentical)
{
    const char* original = R"(<Root><ID1 NAME="Ä &amp; &lt;b>" V="0.1"/><ID2/></Root>)";
    pugi::xml_document document;
    ASSERT_TRUE(LoadXmlText(original, document));
    ASSERT_TRUE(SaveXmlFile(document, PathOf("a.xml")));

    std::ifstream in(PathOf("a.xml"), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(bytes.str(), original);
    EXPECT_FALSE(std::filesystem::exists(PathOf("a.xml.tmp")));

    pugi::xml_document again;
    ASSERT_TRUE(LoadXmlFile(PathOf("a.xml"), again));
    EXPECT_EQ(XmlToString(again), original);
}

TEST_F(XmlFiles, FailedSaveKeepsTheOldFile)
{
    pugi::xml_document document;
    document.append_child("New");
    EXPECT_FALSE(SaveXmlFile(document, PathOf("no/such/folder/x.xml")));

    std::ofstream(PathOf("keep.xml")) << "<Old/>";
    std::filesystem::create_directory(PathOf("keep.xml.tmp")); // the temporary cannot be created
    EXPECT_FALSE(SaveXmlFile(document, PathOf("keep.xml")));
    pugi::xml_document back;
    ASSERT_TRUE(LoadXmlFile(PathOf("keep.xml"), back));
    EXPECT_STREQ(DocumentElement(back).name(), "Old");
}

TEST(XmlWriters, NumbersIgnoreTheProcessLocale)
{
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    pugi::xml_document document;
    pugi::xml_node e = document.append_child("E");
    SetAttributeDoubleG6(e, "G", 51.64161234);
    SetAttributeDoubleExact(e, "X", 0.0001234);
    SetAttributeInt(e, "I", -25544);
    double g = 0;
    GetAttributeDouble(e, "G", g);
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(XmlToString(document), R"(<E G="51.6416" X="0.0001234" I="-25544"/>)");
    EXPECT_EQ(g, 51.6416);
}

TEST(BoxScore, CountsPerOwnerAndAll)
{
    SATCATBoxScore score;
    score.Increment("US", true, true);
    SATCATOwnerCounts counts;
    ASSERT_TRUE(score.Lookup("US", counts));
    EXPECT_EQ(counts, (SATCATOwnerCounts{0, 1, 0, 0}));
    ASSERT_TRUE(score.Lookup("All", counts));
    EXPECT_EQ(counts, (SATCATOwnerCounts{0, 1, 0, 0}));

    score.Increment("all", false, false); // counted only under its own key
    ASSERT_TRUE(score.Lookup("All", counts));
    EXPECT_EQ(counts, (SATCATOwnerCounts{0, 1, 0, 0}));
    ASSERT_TRUE(score.Lookup("all", counts));
    EXPECT_EQ(counts, (SATCATOwnerCounts{0, 0, 1, 0}));

    score.Increment("", true, false);
    EXPECT_EQ(score.GetCount(), 3u);

    score.Increment("PRC", false, false);
    score.Decrement("US", true, false); // US has no on-orbit payload: stays 0, "All" still decremented
    score.Increment("US", true, false);
    score.Decrement("US", true, false);
    ASSERT_TRUE(score.Lookup("US", counts));
    EXPECT_EQ(counts, (SATCATOwnerCounts{0, 1, 0, 0}));
    ASSERT_TRUE(score.Lookup("All", counts));
    EXPECT_EQ(counts, (SATCATOwnerCounts{0, 1, 1, 0}));

    score.Decrement("UNKNOWN", false, false);
    ASSERT_TRUE(score.Lookup("All", counts));
    EXPECT_EQ(counts, (SATCATOwnerCounts{0, 1, 1, 0}));
    EXPECT_FALSE(score.Lookup("UNKNOWN", counts));
}

TEST(BoxScore, XmlRoundTripStampsTodayAndSkipsUnreadableOwners)
{
    SATCATBoxScore score;
    score.SetCounts("US", {10, 20, 30, 40});
    score.SetCounts("CIS", {1, 2, 3, 4});
    SystemTime old{};
    old.year = 2001;
    score.SetUpdateTime(old);

    pugi::xml_document document;
    pugi::xml_node root = document.append_child("BoxScore");
    SystemTime now{};
    now.year = 2026, now.month = 12, now.day = 12, now.hour = 13;
    score.WriteXml(root, now);
    EXPECT_EQ(score.GetUpdateTime().year, 2026);
    EXPECT_EQ(score.GetUpdateTime().hour, 0) << "only the date is stamped";
    EXPECT_EQ(XmlToString(document),
              "<BoxScore UPDATE_TIME_YEAR=\"2026\" UPDATE_TIME_MONTH=\"12\" UPDATE_TIME_DAY=\"12\">"
              "<Owner ABBR=\"CIS\"><PAYLOAD ON_ORBIT=\"1\" DECAYED=\"2\"/><OTHER ON_ORBIT=\"3\" DECAYED=\"4\"/></Owner>"
              "<Owner ABBR=\"US\"><PAYLOAD ON_ORBIT=\"10\" DECAYED=\"20\"/><OTHER ON_ORBIT=\"30\" DECAYED=\"40\"/></Owner>"
              "</BoxScore>");

    SATCATBoxScore back;
    back.SetCounts("KEEP", {1, 1, 1, 1});
    back.ReadXml(root);
    SATCATOwnerCounts counts;
    ASSERT_TRUE(back.Lookup("US", counts));
    EXPECT_EQ(counts, (SATCATOwnerCounts{10, 20, 30, 40}));
    EXPECT_TRUE(back.Lookup("KEEP", counts)) << "owners not in the file stay";
    EXPECT_EQ(back.GetUpdateTime().day, 12);

    pugi::xml_document odd;
    ASSERT_TRUE(LoadXmlText(R"(<B UPDATE_TIME_YEAR="x"><Any ABBR="FR"><payload ON_ORBIT="5"/><Junk ON_ORBIT="9"/></Any>
        <Owner ABBR=""><PAYLOAD ON_ORBIT="1"/></Owner><Owner><OTHER DECAYED="1"/></Owner></B>)", odd));
    SATCATBoxScore parsed;
    parsed.ReadXml(DocumentElement(odd));
    EXPECT_EQ(parsed.GetCount(), 1u);
    ASSERT_TRUE(parsed.Lookup("FR", counts));
    EXPECT_EQ(counts, (SATCATOwnerCounts{5, 0, 0, 0}));
    EXPECT_EQ(parsed.GetUpdateTime().year, 0);
}

} // namespace
