// The plug-ins' text rules: UTF-8 out, peer text read as Windows-1252 when it
// is not UTF-8, non-finite numbers refused.
#include "plugins/common/PluginText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(PluginText, BstrAndUtf8RoundTrip)
{
    const std::string texts[] = {"", "ISS (ZARYA)", "Zürich €", "\xF0\x9F\x9B\xB0 satellite"};
    for (const std::string& text : texts) {
        Bstr b = Bstr::Adopt(BstrFromUtf8(text));
        ASSERT_FALSE(b.IsNull());
        EXPECT_EQ(Utf8FromBstr(b.Get()), text);
    }
    EXPECT_EQ(Utf8FromBstr(nullptr), "");
}

TEST(PluginText, MalformedUtf8BecomesReplacementCharacter)
{
    Bstr b = Bstr::Adopt(BstrFromUtf8("a\xFFz"));
    EXPECT_EQ(b.View(), u"a\uFFFDz");
}

TEST(PluginText, PeerTextThatIsNotUtf8IsWindows1252)
{
    EXPECT_EQ(PeerTextToUtf8("plain"), "plain");
    EXPECT_EQ(PeerTextToUtf8("Z\xC3\xBCrich"), "Z\xC3\xBCrich");    // UTF-8 kept
    EXPECT_EQ(PeerTextToUtf8("Z\xFCrich \x80"), "Z\xC3\xBCrich \xE2\x82\xAC"); // cp1252 ü and €
}

TEST(PluginText, AllFiniteRefusesNanAndInfinity)
{
    EXPECT_TRUE(AllFinite({}));
    EXPECT_TRUE(AllFinite({0.0, -999.99, 1e300}));
    EXPECT_FALSE(AllFinite({1.0, std::nan("")}));
    EXPECT_FALSE(AllFinite({std::numeric_limits<double>::infinity()}));
    EXPECT_FALSE(AllFinite({-std::numeric_limits<double>::infinity(), 2.0}));
}

} // namespace
