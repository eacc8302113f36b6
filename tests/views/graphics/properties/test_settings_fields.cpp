// The one field table and loop the graphic views write and read their
// settings keys with: each kind of key written as the documents hold it, in
// the table's order, read back to the same record, and a key that is
// missing or unreadable left as it was.
#include "model/core/Xml.h"
#include "views/graphics/SettingsFields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct SettingsFieldsRecord {
    bool on = false;
    uint8_t byteOn = 0;
    uint32_t color = 0;
    std::string text = "plain";
    int number = 0;
    bool operator==(const SettingsFieldsRecord&) const = default;
};

constexpr SettingsField<SettingsFieldsRecord> kSettingsFieldsTable[] = {
    {.key = "NUMBER", .number = &SettingsFieldsRecord::number},
    {.key = "ON", .flag = &SettingsFieldsRecord::on},
    {.key = "TEXT", .text = &SettingsFieldsRecord::text},
    {.key = "COLOR", .color = &SettingsFieldsRecord::color},
};
constexpr SettingsField<SettingsFieldsRecord, uint8_t> kSettingsFieldsBytes[] = {
    {"BYTE_ON", &SettingsFieldsRecord::byteOn},
};

std::vector<std::pair<std::string, std::string>> AttributesOf(const pugi::xml_node& element)
{
    std::vector<std::pair<std::string, std::string>> attributes;
    for (const pugi::xml_attribute& a : element.attributes())
        attributes.emplace_back(a.name(), a.value());
    return attributes;
}

TEST(SettingsFields, EachKindIsWrittenInTheTablesOrderAndReadsBackTheSame)
{
    const struct {
        const char* name;
        SettingsFieldsRecord record;
        std::vector<std::pair<std::string, std::string>> written;
    } cases[] = {
        {"defaults", {}, {{"NUMBER", "0"}, {"ON", "0"}, {"TEXT", "plain"}, {"COLOR", "0"}, {"BYTE_ON", "0"}}},
        {"all set",
         {true, 1, 0x00FF8040, "a \"quoted\" label", -17},
         {{"NUMBER", "-17"}, {"ON", "1"}, {"TEXT", "a \"quoted\" label"}, {"COLOR", "16744512"}, {"BYTE_ON", "1"}}},
        {"white, empty text",
         {false, 1, 0x00FFFFFF, "", 2147483647},
         {{"NUMBER", "2147483647"}, {"ON", "0"}, {"TEXT", ""}, {"COLOR", "16777215"}, {"BYTE_ON", "1"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pugi::xml_document document;
        pugi::xml_node element = document.append_child("Properties");
        SaveSettingsFields(c.record, element, kSettingsFieldsTable);
        SaveSettingsFields(c.record, element, kSettingsFieldsBytes);
        EXPECT_EQ(AttributesOf(element), c.written);
        for (const SettingsReading* reading : {&kPlainSettingsReading, &kInt32FlagSettingsReading}) {
            SettingsFieldsRecord read{true, 1, 123, "before", 99};
            LoadSettingsFields(read, element, kSettingsFieldsTable, *reading);
            LoadSettingsFields(read, element, kSettingsFieldsBytes, *reading);
            EXPECT_EQ(read, c.record);
        }
    }
}

TEST(SettingsFields, AMissingKeyKeepsItsValueAndEachReadingReadsFlagsItsWay)
{
    pugi::xml_document document;
    ASSERT_TRUE(LoadXmlText("<Properties ON=\"4294967296\" BYTE_ON=\"256\" COLOR=\"255\"/>", document));
    const pugi::xml_node element = document.document_element();
    const SettingsFieldsRecord start{false, 0, 7, "kept", 5};
    // A flag wider than 32 bits: any value but 0 for the plain reading, cut to
    // 32 bits (0, off) for the other.
    const struct {
        const char* name;
        const SettingsReading& reading;
        bool on;
    } cases[] = {{"plain", kPlainSettingsReading, true}, {"32-bit flags", kInt32FlagSettingsReading, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsFieldsRecord read = start;
        LoadSettingsFields(read, element, kSettingsFieldsTable, c.reading);
        LoadSettingsFields(read, element, kSettingsFieldsBytes, c.reading);
        EXPECT_EQ(read.on, c.on);
        EXPECT_EQ(read.byteOn, 1);
        EXPECT_EQ(read.color, 255u);
        EXPECT_EQ(read.text, "kept");
        EXPECT_EQ(read.number, 5);
    }
}

// A view's own reading decides what a flag or colour is; a refused value
// keeps the member.
TEST(SettingsFields, AViewsOwnReadingRefusesWhatItDoesNotTake)
{
    const SettingsReading refuseAll{
        [](const pugi::xml_node&, const char*, bool&) { return false; },
        [](const pugi::xml_node&, const char*, uint32_t&) { return false; },
    };
    pugi::xml_document document;
    ASSERT_TRUE(LoadXmlText("<Properties ON=\"1\" COLOR=\"255\" NUMBER=\"3\"/>", document));
    SettingsFieldsRecord read{false, 0, 7, "kept", 5};
    LoadSettingsFields(read, document.document_element(), kSettingsFieldsTable, refuseAll);
    EXPECT_FALSE(read.on);
    EXPECT_EQ(read.color, 7u);
    EXPECT_EQ(read.number, 3);
}

} // namespace
