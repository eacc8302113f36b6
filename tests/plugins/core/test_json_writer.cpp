// The compact JSON writer of the network plug-ins, in a comma-decimal locale.
#include "plugins/common/JsonWriter.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

namespace {

// Runs every case under a German locale, whose decimal separator is a comma, so number formatting
// that follows the C locale would give 12,500000 and break the JSON. SetUp switches the locale of
// the whole process and TearDown returns it to "C". The cases fill a JsonObjectWriter through its
// Add calls and compare Text(), or JsonQuote for single strings, byte for byte.
class JsonWriter : public ::testing::Test {
protected:
    void SetUp() override
    {
        // setlocale returns null when the locale is not installed; the fatal assertion then skips
        // the test body, which would prove nothing about commas under another locale.
        ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "de_DE.UTF-8 missing: run tools/install-deps.sh";
    }
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

TEST_F(JsonWriter, MembersInInsertionOrderWithoutBlanks)
{
    JsonObjectWriter params;
    params.AddString("Ephemeris", "1 25544U\r\n2 25544").AddString("Satellite", "ISS");
    JsonObjectWriter request;
    request.AddString("id", "1").AddString("jsonrpc", "2.0").AddString("method", "command.UpdateEphemeris");
    // The nested object goes in as JSON, not as a quoted string, so its CR LF is escaped once and
    // not twice.
    request.AddObject("params", params);
    EXPECT_EQ(request.Text(), "{\"id\":\"1\",\"jsonrpc\":\"2.0\",\"method\":\"command.UpdateEphemeris\","
                              "\"params\":{\"Ephemeris\":\"1 25544U\\r\\n2 25544\",\"Satellite\":\"ISS\"}}");
}

TEST_F(JsonWriter, NumbersAsPercentFAndIntegersAsPercentD)
{
    struct Case {
        double value;
        const char* text;
    };
    // Six decimals, rounded: -0.0000004 becomes zero but keeps its sign, and 359.9999996 comes out
    // as 360.000000.
    const Case cases[] = {
        {12.5, "12.500000"},       {-0.0000004, "-0.000000"}, {0.0000006, "0.000001"},
        {359.9999996, "360.000000"}, {-999.99, "-999.990000"}, {1e15, "1000000000000000.000000"},
    };
    for (const Case& c : cases) {
        JsonObjectWriter w;
        ASSERT_TRUE(w.AddNumber("v", c.value));
        EXPECT_EQ(w.Text(), std::string("{\"v\":") + c.text + "}") << c.value;
    }
    JsonObjectWriter w;
    w.AddInteger("a", -42).AddInteger("b", 0).AddBool("c", true).AddNull("d");
    EXPECT_EQ(w.Text(), "{\"a\":-42,\"b\":0,\"c\":true,\"d\":null}");
}

TEST_F(JsonWriter, NonFiniteNumbersAreRefused)
{
    JsonObjectWriter w;
    EXPECT_FALSE(w.AddNumber("a", std::nan("")));
    EXPECT_FALSE(w.AddNumber("b", std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(w.AddNumber("c", -std::numeric_limits<double>::infinity()));
    // A refused number leaves no key behind either.
    EXPECT_TRUE(w.Empty());
    EXPECT_EQ(w.Text(), "{}");
}

TEST_F(JsonWriter, StringEscapes)
{
    struct Case {
        std::string in;
        const char* out;
    };
    // The explicit lengths matter for the NUL case: built from a plain literal, the string would
    // end after "nul".
    const Case cases[] = {
        {"plain", "\"plain\""},
        {"quote \" and \\", "\"quote \\\" and \\\\\""},
        {"\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
        {std::string("\x01\x1f", 2), "\"\\u0001\\u001f\""},
        {std::string("nul\0x", 5), "\"nul\\u0000x\""},
        {"/ stays", "\"/ stays\""},
        {"\x7f", "\"\x7f\""},
        {"Zürich \xE2\x82\xAC", "\"Zürich \xE2\x82\xAC\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JsonQuote(c.in), c.out);
}

} // namespace
