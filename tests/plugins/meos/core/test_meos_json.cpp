// The MEOS JSON reader: integers wider than 32 bits keep their digits as a
// string, a fraction or an exponent makes a floating-point number, anything
// malformed is refused.
#include "plugins/meos/MeosJson.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;

// The bounds are those of a signed 32-bit integer: 2147483647 is still a number, 2147483648
// already a string. For floats the literal's form decides, not its value: 1e3 and 0.0 are whole,
// yet both must be floating point.
TEST(MeosJson, NumbersByTheirLiteral)
{
    struct Case {
        const char* text;
        json expected;
        bool isFloat;
    } cases[] = {
        {"181", json(181), false},
        {"-2147483648", json(-2147483648LL), false},
        {"2147483647", json(2147483647), false},
        {"2147483648", json("2147483648"), false},
        {"-2147483649", json("-2147483649"), false},
        {"1709801234123456789", json("1709801234123456789"), false},
        {"18446744073709551615", json("18446744073709551615"), false},
        {"123456789012345678901234567890", json("123456789012345678901234567890"), false},
        {"181.5", json(181.5), true},
        {"1e3", json(1000.0), true},
        {"1.709801234123456789E18", json(1.709801234123456789E18), true},
        {"0.0", json(0.0), true},
    };
    for (const Case& c : cases) {
        const auto parsed = ParseMeosJson(c.text);
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_EQ(*parsed, c.expected) << c.text;
        // nlohmann::json compares 1000 and 1000.0 as equal, so the comparison above would let an
        // integer pass for a float. Only this check tells them apart.
        EXPECT_EQ(parsed->is_number_float(), c.isFloat) << c.text;
    }
}

TEST(MeosJson, NestedDocumentsKeepTheRule)
{
    const auto parsed = ParseMeosJson(
        R"({"timestamp":1709801234123456789,"value":[1,2.5,{"x":4294967296}],"name":"Azimuth","n":null,"b":true})");
    ASSERT_TRUE(parsed);
    EXPECT_EQ((*parsed)["timestamp"], json("1709801234123456789"));
    EXPECT_EQ((*parsed)["value"][0], json(1));
    EXPECT_TRUE((*parsed)["value"][1].is_number_float());
    // 4294967296 sits in an object in an array in an object, so the rule must hold at each depth
    // and not just for top-level values.
    EXPECT_EQ((*parsed)["value"][2]["x"], json("4294967296"));
    EXPECT_EQ((*parsed)["name"], json("Azimuth"));
    EXPECT_TRUE((*parsed)["n"].is_null());
    EXPECT_EQ((*parsed)["b"], json(true));
}

TEST(MeosJson, MalformedTextIsRefused)
{
    // The less obvious ones: 1e999 overflows a double, \xff is not UTF-8, and \x01 is a raw
    // control character inside a string.
    for (const char* text : {"", "{", "{\"a\":}", "[1,2", "{\"a\":1}x", "nan", "1e999", "{'a':1}", "\"\xff\"",
                             "{\"a\":\"\x01\"}"})
        EXPECT_FALSE(ParseMeosJson(text)) << text;
    // Deep nesting is read without recursion.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // The result is also destroyed here, so freeing 100000 levels must not exhaust the stack
    // either.
    EXPECT_TRUE(ParseMeosJson(deep));
}

TEST(MeosJson, ValueTextForTheCsvFiles)
{
    const auto parsed = ParseMeosJson(R"({"s":"a,b","i":12,"f":181.5,"o":{"k":[true,null]},"w":9999999999})");
    ASSERT_TRUE(parsed);
    // A string comes back bare, without JSON quotes and without CSV quoting for its comma.
    EXPECT_EQ(MeosValueText((*parsed)["s"]), "a,b");
    EXPECT_EQ(MeosValueText((*parsed)["i"]), "12");
    EXPECT_EQ(MeosValueText((*parsed)["f"]), "181.5");
    EXPECT_EQ(MeosValueText((*parsed)["o"]), R"({"k":[true,null]})");
    // The reader has already turned this wide integer into a string, so it takes the same way as
    // "s" and loses no digit.
    EXPECT_EQ(MeosValueText((*parsed)["w"]), "9999999999");
}

} // namespace
