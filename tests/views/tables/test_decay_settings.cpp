// The decays view's settings in its document: the keys in order, the
// password only enciphered (and back), an undecodable password leaving the
// one before, and the refresh period limited whatever the document says.

#include "model/acquisition/StoredPassword.h"
#include "views/tables/DecaySettings.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// Writes the view's settings to the attributes of an XML element and reads them back, with the key
// phrase passed in by the caller. One test saves a full set, inspects the raw text and attribute
// order, and loads it again with the same key and with another. The other loads single attributes
// over a preset password, so a value that was replaced can be told from one that was kept.
std::string Xml(const pugi::xml_node& node)
{
    std::ostringstream out;
    node.print(out, "", pugi::format_raw);
    return out.str();
}

// The returned node is only a handle into the document, so the caller's document has to outlive
// it.
pugi::xml_node Properties(pugi::xml_document& document, const std::string& attributes)
{
    EXPECT_TRUE(document.load_string(("<Properties " + attributes + "/>").c_str()));
    return document.child("Properties");
}

TEST(DecaySettingsDocument, ThePasswordTravelsOnlyEnciphered)
{
    const std::vector<uint8_t> key = DefaultPasswordKeyPhrase();
    DecaySettings settings;
    settings.numDays = 45;
    settings.updatePeriodHours = 6;
    settings.useUpdateToolLogin = false;
    // Mixes bytes beyond ASCII with characters that XML must escape, so damage from either step
    // would show in the round trip.
    settings.own = {"observer@example.com", "s3cret p\xC3\xA4ss&<>\""};
    pugi::xml_document document;
    pugi::xml_node properties = document.append_child("Properties");
    SaveDecaySettings(settings, properties, key);

    const std::string text = Xml(document);
    // Searches only for the plain ASCII start of the password; the full text could be missed
    // merely because XML escapes its last characters.
    EXPECT_EQ(text.find("s3cret"), std::string::npos) << text;
    std::vector<std::string> names;
    for (const pugi::xml_attribute attribute : properties.attributes())
        names.push_back(attribute.name());
    EXPECT_EQ(names, (std::vector<std::string>{"NUM_DAYS", "UPDATE_PERIOD_HRS", "USE_TLE_UPDATES_LOGIN", "USERNAME",
                                               "PASSWORD"}));
    EXPECT_STREQ(properties.attribute("NUM_DAYS").value(), "45");
    EXPECT_STREQ(properties.attribute("USE_TLE_UPDATES_LOGIN").value(), "0");
    std::string plain;
    // Deciphers the attribute directly, which proves that it holds the password and was not just
    // left out.
    ASSERT_TRUE(DecryptPasswordFromBase64(properties.attribute("PASSWORD").value(), plain, key));
    EXPECT_EQ(plain, settings.own.password);

    DecaySettings loaded;
    LoadDecaySettings(loaded, properties, key);
    EXPECT_EQ(loaded, settings);

    // Another key phrase cannot read it: the password stays as it was.
    DecaySettings other;
    other.own.password = "before";
    const std::vector<uint8_t> otherKey = {'o', 't', 'h', 'e', 'r'};
    LoadDecaySettings(other, properties, otherKey);
    EXPECT_EQ(other.own.password, "before");
    // Only the password depends on the key; the user name is still read.
    EXPECT_EQ(other.own.user, "observer@example.com");
}

TEST(DecaySettingsDocument, BadPasswordsAndNumbersKeepOrLimitTheValues)
{
    struct Case {
        const char* attributes;
        int numDays;
        int periodHours;
        bool useTool;
        const char* password;
    };
    // Numbers are read from their leading part, so "2.5" gives 2 and " 12 " gives 12. One too long
    // for any integer ends at the upper limit of 99 instead of wrapping. Text without a number
    // leaves the span at its default of 100. For the login flag "0" and "false" turn it off, while
    // "2" counts as on.
    const Case cases[] = {
        {"", 100, 1, true, "before"},
        {"UPDATE_PERIOD_HRS=\"0\"", 100, 1, true, "before"},
        {"UPDATE_PERIOD_HRS=\"100000\"", 100, 99, true, "before"},
        {"UPDATE_PERIOD_HRS=\"-3\"", 100, 1, true, "before"},
        {"UPDATE_PERIOD_HRS=\"hourly\"", 100, 1, true, "before"},
        {"UPDATE_PERIOD_HRS=\"99999999999999999999999\"", 100, 99, true, "before"},
        {"UPDATE_PERIOD_HRS=\"2.5\"", 100, 2, true, "before"},
        {"UPDATE_PERIOD_HRS=\" 12 \" NUM_DAYS=\"7\"", 7, 12, true, "before"},
        // The span is read as stored.
        {"NUM_DAYS=\"1000\"", 1000, 1, true, "before"},
        {"NUM_DAYS=\"many\"", 100, 1, true, "before"},
        {"USE_TLE_UPDATES_LOGIN=\"0\"", 100, 1, false, "before"},
        {"USE_TLE_UPDATES_LOGIN=\"false\"", 100, 1, false, "before"},
        {"USE_TLE_UPDATES_LOGIN=\"2\"", 100, 1, true, "before"},
        // Empty, not Base64, Base64 that does not decipher.
        {"PASSWORD=\"\"", 100, 1, true, "before"},
        {"PASSWORD=\"not base64!\"", 100, 1, true, "before"},
        {"PASSWORD=\"QUJDREVGR0g=\"", 100, 1, true, "before"},
        {"PASSWORD=\"\xFF\xFE\"", 100, 1, true, "before"},
    };
    for (const Case& c : cases) {
        pugi::xml_document document;
        DecaySettings settings;
        // Set before loading, so an unreadable password that cleared the field would be noticed.
        settings.own.password = "before";
        LoadDecaySettings(settings, Properties(document, c.attributes), DefaultPasswordKeyPhrase());
        EXPECT_EQ(settings.numDays, c.numDays) << c.attributes;
        EXPECT_EQ(settings.updatePeriodHours, c.periodHours) << c.attributes;
        EXPECT_EQ(settings.useUpdateToolLogin, c.useTool) << c.attributes;
        EXPECT_EQ(settings.own.password, c.password) << c.attributes;
    }
}

} // namespace
