// Typed attribute readers, the store load/save conventions and the SATCAT box
// score's XML form.

#include "model/core/Notifications.h"
#include "model/core/Numbers.h"
#include "model/objects/SATCATBoxScore.h"
#include "model/core/Xml.h"

#include "kept_reports.h"
#include "xml_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <mutex>
#include <regex>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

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
    EXPECT_FALSE(ParseNumberedName("XY1", "ID", number));
    // Only digits follow the prefix: by its leading digits "ID2.5544E+04"
    // would stand for object 2.
    for (const char* name : {"IDx", "ID", "ID2.5544E+04", "ID25544abc", "ID+25544", "ID-1", "ID99999999999"}) {
        number = 7;
        EXPECT_FALSE(ParseNumberedName(name, "ID", number)) << name;
        EXPECT_EQ(number, 7) << name;
    }
}

// Regression: attributes that name an object were read by their leading
// digits, so "1073741826.5" named satellite 2. GetAttributeWholeInt32 takes
// a whole 32-bit integer or nothing, and says so.
TEST(XmlReaders, WholeNumberAttributes)
{
    struct Case {
        const char* text;
        bool ok;
        int32_t value;
    };
    const Case cases[] = {
        {"1073741826", true, 1073741826}, {" -1 ", true, -1},      {"2147483647", true, INT32_MAX},
        {"1073741826.5", false, 0},       {"1.07374E+09", false, 0}, {"2E0", false, 0},
        {"12abc", false, 0},              {"", false, 0},            {"2147483648", false, 0},
        // Stored ids above 2^31 (observers, bodies) are negative; nothing
        // writes a plus, which the catalogue numbers refuse too.
        {"-2147483648", true, INT32_MIN}, {"-5", true, -5},          {"+5", false, 0},
        {" +5", false, 0},                {"+1073831825", false, 0}, {"+2147483648", false, 0},
        {"+x", false, 0},
    };
    const std::string notWhole = "the value is not a whole number.";
    // A whole number with a plus is refused for its sign, and said so.
    const std::string plus = "a plus sign is not taken (the stored files write a sign only as a minus).";
    const std::map<std::string, std::string> why = {{"+5", plus}, {" +5", plus}, {"+1073831825", plus}};
    for (const Case& c : cases) {
        pugi::xml_document document;
        pugi::xml_node element = document.append_child("View");
        element.append_attribute("CENTER_OBSERVER") = c.text;
        auto kept = std::make_shared<KeptReports>();
        AttachNotificationSink(kept);
        int32_t value = 99;
        EXPECT_EQ(GetAttributeWholeInt32(element, "CENTER_OBSERVER", value), c.ok) << c.text;
        AttachNotificationSink(nullptr);
        EXPECT_EQ(value, c.ok ? c.value : 99) << c.text;
        const std::vector<std::string> texts = kept->Texts();
        ASSERT_EQ(texts.size(), c.ok ? 0u : 1u) << c.text;
        if (!c.ok) {
            const auto reason = why.find(c.text);
            EXPECT_EQ(texts[0], std::string("<View CENTER_OBSERVER=\"") + c.text + "\"> was not read: " +
                                    (reason == why.end() ? notWhole : reason->second));
        }
    }
    pugi::xml_document document;
    int32_t value = 99;
    EXPECT_FALSE(GetAttributeWholeInt32(document.append_child("View"), "MISSING", value));
    EXPECT_EQ(value, 99);
}

// The object lists of a document and the group and observer stores name
// each member "ID<n>": any two characters, then the number in digits. A name
// that holds something else is left out with a warning naming it.
TEST(XmlReaders, NumbersAfterTwoCharacters)
{
    struct Case {
        const char* name;
        uint32_t number;
        bool warned;
    };
    const Case cases[] = {
        {"ID25544", 25544, false}, {"XY7", 7, false},  {"ID0025544", 25544, false}, {"ID4194303", 4194303, false},
        {"ID", 0, false},          {"", 0, false},      {"ID2.5544E+04", 0, true},   {"ID2E0", 0, true},
        {"ID25544abc", 0, true},   {"ID+25544", 0, true}, {"ID-1", 0, true},         {"ID0", 0, true},
        {"ID4194304", 0, true},    {"IDx", 0, true},
    };
    for (const Case& c : cases) {
        auto kept = std::make_shared<KeptReports>();
        AttachNotificationSink(kept);
        EXPECT_EQ(NumberAfterTwoCharacters(c.name, 4194303), c.number) << c.name;
        AttachNotificationSink(nullptr);
        const std::vector<std::string> texts = kept->Texts();
        EXPECT_EQ(!texts.empty(), c.warned) << c.name;
        if (c.warned && !texts.empty()) {
            EXPECT_EQ(texts[0], std::string("The element <") + c.name +
                                    "> was not read: its name does not end in a number from 1 to 4194303.");
        }
    }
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

// Regression: a reference to NUL ("&#0;", or a number that wraps to 0 in 32
// bits) ended the value it stood in without a word, and so did the data
// file's text after it. Such a file is refused with a warning naming it and
// the place, as a NUL byte that stops the parse is; other broken files stay
// the caller's to report.
TEST_F(XmlFiles, AFileHoldingANulIsRefusedWithAWarningNamingWhere)
{
    struct Case {
        const char* what;
        std::string bytes;
        bool loads;
        std::string warning; // empty: none
    };
    const Case cases[] = {
        {"a reference in an attribute", "<Owners><Owner Name=\"US&#0;A\"/></Owners>", false,
         "it holds a reference to the NUL character in the attribute Name of <Owner>."},
        {"a reference in a text", "<Owners><Owner>&#x0;</Owner><Owner>B</Owner></Owners>", false,
         "it holds a reference to the NUL character in the text of <Owner>."},
        {"a NUL byte", "<Owners><Owner Name=\"US" + std::string(1, '\0') + "A\"/></Owners>", false,
         "it holds a NUL character at byte 23."},
        // Not UTF-16 or UTF-32: no byte-order mark, and no whole "<" and
        // character after it in two or four bytes.
        {"a NUL byte before it all", std::string(1, '\0') + "<Owners><Owner Name=\"USA\"/></Owners>", false,
         "it holds a NUL character at byte 0."},
        {"a NUL byte after a blank", " " + std::string(1, '\0') + "<Owners><Owner Name=\"USA\"/></Owners>", false,
         "it holds a NUL character at byte 1."},
        {"broken otherwise", "<Owners><Owner></Owners>", false, ""},
        {"references that are no NUL", "<Owners><Owner Name=\"&#65;&amp;&#x42;&#0x;&#;&lt;\"/></Owners>", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(PathOf("Owners.xml"), std::ios::binary) << c.bytes;
        auto kept = std::make_shared<KeptReports>();
        AttachNotificationSink(kept);
        pugi::xml_document document;
        EXPECT_EQ(LoadXmlFile(PathOf("Owners.xml"), document), c.loads);
        AttachNotificationSink(nullptr);
        EXPECT_EQ(static_cast<bool>(DocumentElement(document)), c.loads);
        const std::vector<std::string> texts = kept->Texts();
        if (c.warning.empty()) {
            EXPECT_TRUE(texts.empty());
        } else {
            ASSERT_EQ(texts.size(), 1u);
            EXPECT_EQ(texts[0], "'" + PathOf("Owners.xml") + "' was not read: " + c.warning);
        }
        std::string why;
        EXPECT_EQ(LoadXmlText(c.bytes, document, &why), c.loads);
        if (!c.warning.empty()) {
            EXPECT_EQ("it holds " + why + ".", c.warning);
        }
        if (c.loads) {
            EXPECT_STREQ(DocumentElement(document).child("Owner").attribute("Name").value(), "A&B&#0x;&#;<");
        }
    }
}

// The references are decoded after the parse (so that one to NUL is seen):
// every value reads as the parser's own decoding gives it, for texts of
// references of every kind, broken ones among them.
TEST(XmlReaders, ReferencesDecodeAsTheParserDecodesThem)
{
    const std::string alphabet = "&#x;0123456789aAfFgXqampostlu \t";
    uint32_t seed = 12345;
    const auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    int compared = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string value;
        for (uint32_t n = next() % 16; n > 0; --n)
            value += alphabet[next() % alphabet.size()];
        const std::string text = "<r a=\"" + value + "\">" + value + "<c b='" + value + "'/></r>";
        pugi::xml_document theirs;
        pugi::xml_document ours;
        std::string why;
        if (!theirs.load_buffer(text.data(), text.size()) || !LoadXmlText(text, ours, &why))
            continue; // refused by both, or holding a NUL (the other tests)
        ++compared;
        const pugi::xml_node a = theirs.child("r"), b = ours.child("r");
        ASSERT_STREQ(a.attribute("a").value(), b.attribute("a").value()) << value;
        ASSERT_STREQ(a.child_value(), b.child_value()) << value;
        ASSERT_STREQ(a.child("c").attribute("b").value(), b.child("c").attribute("b").value()) << value;
    }
    EXPECT_GT(compared, 15000);
}

// A reader that refuses only the record holding a NUL loads the text with
// the values that hold one kept whole, each NUL written "<NUL>", and listed:
// a reference to NUL, and a NUL byte where a value may hold it (a text, an
// attribute value, a CDATA section). A NUL byte elsewhere (a comment, after
// the root) is noted as standing outside every value; a reference in a
// comment or a CDATA section is text there.
TEST(XmlLoad, ListedValuesHoldingANulAreKeptWholeWithEachNulShown)
{
    const std::string nul(1, '\0');
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> listed; // the listed values, in document order
        bool outside;
    };
    const Case cases[] = {
        {"references in an attribute", "<r a=\"x&#0;y&amp;z&#x0;\" b=\"&lt;\"/>", {"x<NUL>y&z<NUL>"}, false},
        {"references in a text", "<r>&#00;a&#4294967296;&#x100000000;<c/>b&#65;</r>", {"<NUL>a<NUL><NUL>"}, false},
        {"a byte in an attribute", "<r a=\"A" + nul + "B\" b=\"&#65;\"/>", {"A<NUL>B"}, false},
        {"a byte in a text", "<r>A" + nul + "B&amp;</r>", {"A<NUL>B&"}, false},
        {"a byte in CDATA beside a reference written there",
         "<r><![CDATA[A" + nul + "B&#0;&#x0;]]></r>", {"A<NUL>B&#0;&#x0;"}, false},
        {"bytes in two values", "<r a=\"" + nul + "\"><c>" + nul + nul + "</c></r>", {"<NUL>", "<NUL><NUL>"}, false},
        {"a byte in a comment", "<r a=\"1\"><!-- " + nul + " --></r>", {}, true},
        {"a byte after the root", "<r a=\"1\"/>" + nul, {}, true},
        {"references in a comment and in CDATA", "<r><!-- &#0; --><![CDATA[&#0;]]></r>", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pugi::xml_document document;
        const XmlLoad load = LoadXml(c.text, document, XmlNulRule::List);
        ASSERT_TRUE(load.loaded) << load.why;
        std::vector<std::string> listed;
        for (const XmlNulValue& value : load.nuls)
            listed.push_back(value.attribute ? value.attribute.value() : value.node.value());
        EXPECT_EQ(listed, c.listed);
        EXPECT_EQ(load.nulOutsideValues, c.outside);
        const pugi::xml_node root = DocumentElement(document);
        if (root.attribute("b")) {
            EXPECT_STREQ(root.attribute("b").value(), root.attribute("b").value()[0] == '<' ? "<" : "A");
        }
        if (c.listed.empty() && !c.outside) {
            EXPECT_STREQ(root.last_child().value(), "&#0;") << "CDATA keeps what it says";
        }
    }
    // A NUL byte in a name leaves no XML: refused, naming the byte.
    pugi::xml_document document;
    const XmlLoad load = LoadXml("<r><MEAN" + nul + "_MOTION/></r>", document, XmlNulRule::List);
    EXPECT_FALSE(load.loaded);
    EXPECT_TRUE(load.nul);
    EXPECT_EQ(load.why, "a NUL character at byte 8");
    EXPECT_FALSE(DocumentElement(document));
}

// Listed, a NUL byte before the document element's content (in the
// declaration, the prolog, the document element's start tag, names there
// included) is dropped and noted as outside every value, where it left no
// XML to read; one after it still refuses the text in a name, named at its
// own byte. A text whose first bytes are those of UTF-16 or UTF-32 and that
// does not read so is read as bytes when it can, else refused as no such
// text. The stores' rule refuses each of these texts as it did.
TEST(XmlLoad, ListedNulsBeforeTheContentAreDroppedAndAFalseWideTextIsNamed)
{
    const std::string nul(1, '\0');
    const auto utf16 = [](const std::string& text) {
        std::string wide;
        for (const char c : text)
            wide += std::string{c, '\0'};
        return wide;
    };
    struct Case {
        const char* what;
        std::string text;
        std::string why;       // listed, not loaded: why; empty: loaded
        std::string wide;      // listed, not loaded: the encoding named, if any
        bool outside;          // listed, loaded: a NUL stood outside every value
        const char* refused;   // the stores' rule: why (empty: any), null when it loads
    };
    const std::string declaration = "<?xml version=\"1.0\"?>";
    const Case cases[] = {
        {"at byte 1, in \"<?xml\"", "<" + nul + "?xml version=\"1.0\"?><r a=\"1\"><c>2</c></r>", "", "", true,
         "a NUL character at byte 1"},
        {"in the declaration and the root's name",
         "<?x" + nul + "ml version=\"1.0\"?><r" + nul + " a=\"1\"><c>2</c></r>", "", "", true,
         "a NUL character at byte 3"},
        {"in the root's start tag, two", declaration + "<r " + nul + nul + "a=\"1\"><c>2</c></r>", "", "", true,
         "a NUL character at byte 24"},
        {"before the root and in the first child's name", "<" + nul + "r a=\"1\"><c" + nul + ">2</c></r>",
         "a NUL character at byte 12", "", false, "a NUL character at byte 1"},
        {"in the first child's name alone", "<r a=\"1\"><c" + nul + ">2</c></r>", "a NUL character at byte 11", "",
         false, "a NUL character at byte 11"},
        {"\"\\0<\\0?xml\", UTF-16 by its first bytes",
         nul + "<" + nul + "?xml version=\"1.0\"?><r a=\"1\"><c>2</c></r>", "", "", true, ""},
        {"\"<\\0?\\0xml\", UTF-16 by its first bytes",
         "<" + nul + "?" + nul + "xml version=\"1.0\"?><r a=\"1\"><c>2</c></r>", "", "", true, ""},
        {"\"\\0\\0\\0<\", UTF-32 by its first bytes", nul + nul + nul + "<r a=\"1\"><c>2</c></r>", "", "", true, ""},
        {"UTF-16", utf16("<r a=\"1\"><c>2</c></r>"), "", "", false, nullptr},
        {"UTF-16 with its mark", "\xFF\xFE" + utf16("<r a=\"1\"><c>2</c></r>"), "", "", false, nullptr},
        {"UTF-16, cut", utf16("<r a=\"1\"><c>2</c>"), "Start-end tags mismatch", "UTF-16", false, ""},
        {"\"<\\0?\\0xml\" and a NUL in a name", "<" + nul + "?" + nul + "xml?><r a=\"1\"><c" + nul + ">2</c></r>",
         "Error parsing document declaration/processing instruction", "UTF-16", false, ""},
        {"\"<\\0\\0\\0\" and a NUL in a name", "<" + nul + nul + nul + "r a=\"1\"><c" + nul + ">2</c></r>",
         "Error parsing start element tag", "UTF-32", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pugi::xml_document document;
        const XmlLoad load = LoadXml(c.text, document, XmlNulRule::List);
        EXPECT_EQ(load.loaded, c.why.empty()) << load.why;
        if (load.loaded) {
            EXPECT_EQ(load.nulOutsideValues, c.outside);
            EXPECT_TRUE(load.nuls.empty());
            const pugi::xml_node root = DocumentElement(document);
            EXPECT_STREQ(root.name(), "r");
            EXPECT_STREQ(root.attribute("a").value(), "1");
            EXPECT_STREQ(root.child_value("c"), "2");
        } else {
            EXPECT_EQ(load.why, c.why);
            EXPECT_EQ(load.wideEncoding, c.wide);
            EXPECT_EQ(load.nul, c.wide.empty());
            EXPECT_TRUE(load.markup);
            EXPECT_FALSE(DocumentElement(document));
        }
        const XmlLoad stored = LoadXml(c.text, document, XmlNulRule::Refuse);
        EXPECT_EQ(stored.loaded, c.refused == nullptr) << stored.why;
        if (c.refused && *c.refused) {
            EXPECT_EQ(stored.why, c.refused);
        }
        EXPECT_TRUE(stored.wideEncoding.empty());
    }
}

// A listed value that refers to NUL reads as the parser decodes its pieces,
// joined by "<NUL>", for pieces of references of every kind, broken ones
// among them.
TEST(XmlLoad, ListedValuesDecodeAsTheParserDecodesTheirPieces)
{
    const std::string alphabet = "&#x;0123456789aAfFgXqampostlu \t";
    const char* const nuls[] = {"&#0;", "&#x0;", "&#000;", "&#4294967296;", "&#x100000000;"};
    uint32_t seed = 4321;
    const auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    // pugixml's own reading of a piece, in an attribute and in a text.
    const auto theirs = [](const std::string& piece, std::string& attribute, std::string& text) {
        // Between bars, so that a piece of blanks alone is still a text.
        const std::string xml = "<r a=\"" + piece + "\">|" + piece + "|</r>";
        pugi::xml_document document;
        std::string why;
        // Refused: the piece refers to NUL itself (or breaks the XML).
        if (!LoadXmlText(xml, document, &why))
            return false;
        attribute = document.child("r").attribute("a").value();
        text = document.child("r").child_value();
        text = text.substr(1, text.size() - 2);
        return true;
    };
    int compared = 0;
    for (int round = 0; round < 5000; ++round) {
        std::string value;
        std::string wantAttribute;
        std::string wantText;
        bool usable = true;
        for (int part = 0; part < 3 && usable; ++part) {
            std::string piece;
            for (uint32_t n = next() % 10; n > 0; --n)
                piece += alphabet[next() % alphabet.size()];
            std::string attribute;
            std::string text;
            usable = theirs(piece, attribute, text);
            value += piece;
            wantAttribute += attribute;
            wantText += text;
            if (part < 2) {
                value += nuls[next() % std::size(nuls)];
                wantAttribute += "<NUL>";
                wantText += "<NUL>";
            }
        }
        if (!usable)
            continue;
        pugi::xml_document document;
        const XmlLoad load = LoadXml("<r a=\"" + value + "\">" + value + "</r>", document, XmlNulRule::List);
        if (!load.loaded)
            continue; // a piece broke the XML only beside a reference
        ++compared;
        ASSERT_EQ(load.nuls.size(), 2u) << value;
        ASSERT_EQ(document.child("r").attribute("a").value(), wantAttribute) << value;
        ASSERT_EQ(std::string(document.child("r").child_value()), wantText) << value;
    }
    EXPECT_GT(compared, 3000);
}

// The catalogue store and every other file is read into memory the parser
// takes over; a file it refuses is named with why, as a text is, and one
// that merely mentions "&#0;" in a comment loads.
TEST_F(XmlFiles, FilesLoadAsTheirTextsLoad)
{
    const std::string nul(1, '\0');
    const std::string texts[] = {
        "<Owners><Owner Name=\"A&amp;B\"/></Owners>",
        "<Owners><!-- &#0; --><Owner Name=\"A&#38;B\"/></Owners>",
        "<Owners><Owner Name=\"A&#0;B\"/></Owners>",
        "<Owners><Owner Name=\"A" + nul + "B\"/></Owners>",
        "<Owners><Owner></Owners>",
        "",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        std::ofstream(PathOf("Owners.xml"), std::ios::binary) << text;
        pugi::xml_document fromText;
        std::string why;
        const bool loads = LoadXmlText(text, fromText, &why);
        pugi::xml_document fromFile;
        EXPECT_EQ(LoadXmlFile(PathOf("Owners.xml"), fromFile), loads);
        EXPECT_EQ(XmlToString(fromFile), XmlToString(fromText));
        pugi::xml_document store;
        const XmlStoreState state = LoadXmlStore(PathOf("Owners.xml"), store);
        EXPECT_EQ(state, loads ? XmlStoreState::Loaded : XmlStoreState::Damaged);
        EXPECT_EQ(XmlToString(store), XmlToString(fromText));
        if (loads) {
            EXPECT_STREQ(DocumentElement(fromFile).child("Owner").attribute("Name").value(), "A&B");
        }
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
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

// No byte can be written while it lives (the file-size limit is 0 and the
// signal that would end the process is ignored), so a save fails half-way.
class ScopedNoFileGrowth {
public:
    ScopedNoFileGrowth()
    {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit none = saved_;
        none.rlim_cur = 0;
        ::setrlimit(RLIMIT_FSIZE, &none);
    }
    ~ScopedNoFileGrowth()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

// Everything in the folder but the names given.
std::vector<std::string> OtherFiles(const std::filesystem::path& folder, std::initializer_list<const char*> known)
{
    std::vector<std::string> others;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (std::find(known.begin(), known.end(), name) == known.end())
            others.push_back(name);
    }
    return others;
}

TEST_F(XmlFiles, FailedSaveKeepsTheOldFile)
{
    pugi::xml_document document;
    document.append_child("New");
    EXPECT_FALSE(SaveXmlFile(document, PathOf("no/such/folder/x.xml")));

    std::ofstream(PathOf("keep.xml")) << "<Old/>";
    {
        const ScopedNoFileGrowth noGrowth; // the temporary cannot be written
        EXPECT_FALSE(SaveXmlFile(document, PathOf("keep.xml")));
    }
    pugi::xml_document back;
    ASSERT_TRUE(LoadXmlFile(PathOf("keep.xml"), back));
    EXPECT_STREQ(DocumentElement(back).name(), "Old");
    EXPECT_EQ(OtherFiles(dir_, {"keep.xml"}), std::vector<std::string>{}) << "a temporary was left behind";
}

// Each save has a temporary name of its own: a folder in the way of a fixed
// name such as "<path>.tmp" stops nothing.
TEST_F(XmlFiles, EachSaveHasATemporaryOfItsOwn)
{
    pugi::xml_document document;
    document.append_child("New");
    std::filesystem::create_directory(PathOf("a.xml.tmp"));
    ASSERT_TRUE(SaveXmlFile(document, PathOf("a.xml")));
    ASSERT_TRUE(SaveXmlFile(document, PathOf("a.xml")));
    EXPECT_EQ(OtherFiles(dir_, {"a.xml", "a.xml.tmp"}), std::vector<std::string>{});
}

class LogRecordingSink : public NotificationSink {
public:
    void Post(Notification notification) override
    {
        std::lock_guard guard(mutex_);
        if (notification.message == UWM_LOG_MESSAGE)
            posted_.push_back(std::move(notification));
    }
    std::vector<Notification> Take()
    {
        std::lock_guard guard(mutex_);
        return std::exchange(posted_, {});
    }

private:
    std::mutex mutex_;
    std::vector<Notification> posted_;
};

class XmlStores : public XmlFiles {
protected:
    void SetUp() override
    {
        XmlFiles::SetUp();
        AttachNotificationSink(sink_);
    }
    void TearDown() override
    {
        AttachNotificationSink(nullptr);
        XmlFiles::TearDown();
    }
    static std::string Bytes(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    // The files named "<name>.damaged-<UTC time>[-n]" in the folder.
    std::vector<std::filesystem::path> DamagedCopies(const std::string& name) const
    {
        static const std::regex stamp(R"(\.damaged-\d{8}T\d{6}Z(-\d+)?)");
        std::vector<std::filesystem::path> copies;
        for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
            const std::string file = entry.path().filename().string();
            if (file.rfind(name, 0) == 0 && std::regex_match(file.substr(name.size()), stamp))
                copies.push_back(entry.path());
        }
        std::sort(copies.begin(), copies.end());
        return copies;
    }
    std::shared_ptr<LogRecordingSink> sink_ = std::make_shared<LogRecordingSink>();
};

TEST_F(XmlStores, MissingAndIntactStoresLoadWithoutAMessage)
{
    pugi::xml_document document;
    EXPECT_EQ(LoadXmlStore(PathOf("none.xml"), document), XmlStoreState::Missing);
    EXPECT_FALSE(DocumentElement(document));
    std::ofstream(PathOf("good.xml")) << "<Good><ID1/></Good>";
    EXPECT_EQ(LoadXmlStore(PathOf("good.xml"), document), XmlStoreState::Loaded);
    EXPECT_STREQ(DocumentElement(document).name(), "Good");
    EXPECT_TRUE(sink_->Take().empty());
    EXPECT_EQ(OtherFiles(dir_, {"good.xml"}), std::vector<std::string>{});
}

// The identifier of a process that has ended (a child, reaped).
pid_t EndedProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// Regression: a save killed between writing its temporary and renaming it
// left "<store>.tmp-<pid>-<n>" behind for good. Loading the store removes
// the temporaries of ended processes and nothing else.
TEST_F(XmlStores, LoadingRemovesTemporariesThatEndedProcessesLeft)
{
    const std::string dead = std::to_string(EndedProcess());
    const std::string alive = std::to_string(::getpid());
    struct Case {
        std::string name;
        bool removed;
    };
    const Case cases[] = {
        {"store.xml.tmp-" + dead + "-0", true},
        {"store.xml.tmp-" + dead + "-123", true},
        {"store.xml.tmp-" + alive + "-7", false},  // a save in progress
        {"store.xml.tmp-1-7", false},             // init lives on
        {"store.xml.tmp-" + dead, false},         // not a temporary's name
        {"store.xml.tmp-" + dead + "-x", false},
        {"store.xml.tmp-" + dead + "-1.bak", false},
        {"other.xml.tmp-" + dead + "-0", false},  // another store's
        {"store.xml.tmp", false},
    };
    for (const Case& c : cases)
        std::ofstream(PathOf(c.name.c_str())) << "<Half";
    std::ofstream(PathOf("store.xml")) << "<Store/>";
    pugi::xml_document document;
    EXPECT_EQ(LoadXmlStore(PathOf("store.xml"), document), XmlStoreState::Loaded);
    for (const Case& c : cases)
        EXPECT_EQ(std::filesystem::exists(PathOf(c.name.c_str())), !c.removed) << c.name;
    EXPECT_TRUE(sink_->Take().empty());

    // The save folder is what is cleaned, also while the store is read from
    // elsewhere (the shipped copy), and a missing store cleans it too.
    std::filesystem::create_directories(dir_ / "user");
    const std::string stray = (dir_ / "user" / ("saved.xml.tmp-" + dead + "-4")).string();
    std::ofstream(stray) << "<Half";
    EXPECT_EQ(LoadXmlStore(PathOf("store.xml"), document, (dir_ / "user" / "saved.xml").string()),
              XmlStoreState::Loaded);
    EXPECT_FALSE(std::filesystem::exists(stray));
    std::ofstream(stray) << "<Half";
    EXPECT_EQ(LoadXmlStore(PathOf("none.xml"), document, (dir_ / "user" / "saved.xml").string()),
              XmlStoreState::Missing);
    EXPECT_FALSE(std::filesystem::exists(stray));
}

TEST_F(XmlStores, AnUnreadableStoreIsMovedAsideWithAnErrorNamingBothFiles)
{
    const std::string whole = "<Satellites><ID25544 NAME=\"ISS\"/><ID20580 NAME=\"HST\"/></Satellites>";
    struct Case {
        const char* what;
        std::string bytes;
        const char* why; // what the error says of the cause, or null
    };
    // A reference to NUL would end the value it stands in (the name "ISS"
    // of "ISS&#0;junk" read as "ISS" without a word): XML has no such
    // character, and the store is refused as one that does not parse.
    const Case cases[] = {
        {"cut in half", whole.substr(0, whole.size() / 2), nullptr},
        {"one NUL byte", whole.substr(0, 20) + std::string(1, '\0') + whole.substr(21), "(a NUL character at byte 20)"},
        {"empty", "", nullptr},
        {"not XML", "\xff\xfe garbage", nullptr},
        {"a reference to NUL", "<Satellites><ID25544 NAME=\"ISS&#0;junk\"/></Satellites>",
         "(a reference to the NUL character in the attribute NAME of <ID25544>)"},
        {"a hexadecimal one", "<Satellites><ID25544 NAME=\"&#x000;\"/></Satellites>",
         "(a reference to the NUL character in the attribute NAME of <ID25544>)"},
        {"one that wraps to 0", "<Satellites><ID25544><NAME>ISS&#4294967296;</NAME></ID25544></Satellites>",
         "(a reference to the NUL character in the text of <NAME>)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        std::ofstream(PathOf("S.xml"), std::ios::binary) << c.bytes;

        pugi::xml_document document;
        EXPECT_EQ(LoadXmlStore(PathOf("S.xml"), document), XmlStoreState::Damaged);
        EXPECT_FALSE(DocumentElement(document)) << "loads as empty";
        EXPECT_FALSE(std::filesystem::exists(PathOf("S.xml")));
        const std::vector<std::filesystem::path> copies = DamagedCopies("S.xml");
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(Bytes(copies[0]), c.bytes) << "the moved file keeps every byte";

        const std::vector<Notification> posted = sink_->Take();
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(posted[0].lParam, static_cast<int64_t>(MessageSeverity::Error));
        EXPECT_NE(posted[0].text.find(PathOf("S.xml") + " "), std::string::npos) << posted[0].text;
        EXPECT_NE(posted[0].text.find(copies[0].string()), std::string::npos) << posted[0].text;
        if (c.why) {
            EXPECT_NE(posted[0].text.find(c.why), std::string::npos) << posted[0].text;
        }

        // The next save writes a new file and leaves the copy alone.
        pugi::xml_document fresh;
        fresh.append_child("Satellites");
        ASSERT_TRUE(SaveXmlFile(fresh, PathOf("S.xml")));
        EXPECT_EQ(Bytes(copies[0]), c.bytes);
    }
}

TEST_F(XmlStores, ASecondDamagedFileInTheSameSecondGetsANameOfItsOwn)
{
    pugi::xml_document document;
    for (const char* bytes : {"<A>", "<B>", "<C>"}) {
        std::ofstream(PathOf("S.xml"), std::ios::binary) << bytes;
        EXPECT_EQ(LoadXmlStore(PathOf("S.xml"), document), XmlStoreState::Damaged);
    }
    const std::vector<std::filesystem::path> copies = DamagedCopies("S.xml");
    ASSERT_EQ(copies.size(), 3u);
    std::vector<std::string> contents;
    for (const auto& copy : copies)
        contents.push_back(Bytes(copy));
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"<A>", "<B>", "<C>"}));
}

// A damaged file that cannot be moved (here one in /proc) is never saved over.
TEST_F(XmlStores, ADamagedStoreThatCannotBeMovedIsNeverSavedOver)
{
    const std::string path = "/proc/version";
    if (::access(path.c_str(), R_OK) != 0)
        GTEST_SKIP() << path << " is not readable here";
    pugi::xml_document document;
    EXPECT_EQ(LoadXmlStore(path, document), XmlStoreState::Damaged);
    const std::vector<Notification> posted = sink_->Take();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].lParam, static_cast<int64_t>(MessageSeverity::Error));
    EXPECT_NE(posted[0].text.find("will not be saved over"), std::string::npos) << posted[0].text;
    EXPECT_NE(posted[0].text.find(path + ".damaged-"), std::string::npos) << posted[0].text;
    document.append_child("New");
    EXPECT_FALSE(SaveXmlFile(document, path));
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
