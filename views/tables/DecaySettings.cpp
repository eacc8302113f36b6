/*
 * Keeps the decays view's settings in XML attributes and reads them back. Saving appends one
 * attribute per setting; loading overwrites only the members whose attribute is usable, so the
 * struct passed in supplies the fallbacks. Both directions run the password through the caller's
 * key phrase, and every path that loads the period ends in the 1-99 range.
 */
#include "views/tables/DecaySettings.h"

#include "model/acquisition/StoredPassword.h"
#include "model/core/Numbers.h"

#include <algorithm>

namespace {

bool ReadNumber(const pugi::xml_node& properties, const char* key, long long& value)
{
    const pugi::xml_attribute attribute = properties.attribute(key);
    return attribute && ParseInt64(TrimBlanks(attribute.value()), value);
}

} // namespace

int ClampUpdatePeriodHours(long long hours)
{
    return static_cast<int>(std::clamp<long long>(hours, DecaySettings::kMinUpdatePeriodHours,
                                                  DecaySettings::kMaxUpdatePeriodHours));
}

void SaveDecaySettings(const DecaySettings& settings, pugi::xml_node& properties,
                       const std::vector<uint8_t>& keyPhrase)
{
    properties.append_attribute("NUM_DAYS") = settings.numDays;
    properties.append_attribute("UPDATE_PERIOD_HRS") = settings.updatePeriodHours;
    properties.append_attribute("USE_TLE_UPDATES_LOGIN") = settings.useUpdateToolLogin ? 1 : 0;
    properties.append_attribute("USERNAME") = settings.own.user.c_str();
    std::string enciphered;
    if (EncryptPasswordToBase64(settings.own.password, enciphered, keyPhrase))
        properties.append_attribute("PASSWORD") = enciphered.c_str();
}

void LoadDecaySettings(DecaySettings& settings, const pugi::xml_node& properties,
                       const std::vector<uint8_t>& keyPhrase)
{
    long long number = 0;
    // Limited to the int range before the cast: a stored 3000000000 becomes 2147483647 instead of
    // wrapping.
    if (ReadNumber(properties, "NUM_DAYS", number))
        settings.numDays = static_cast<int>(std::clamp<long long>(number, INT32_MIN, INT32_MAX));
    double hours = 0.0;
    // Whole numbers first, then fractions: 2.5 ends as 2, 0.5 as 1. The 1e6 cap keeps the cast to
    // long long in range, and without a number the present member is clamped too.
    if (ReadNumber(properties, "UPDATE_PERIOD_HRS", number))
        settings.updatePeriodHours = ClampUpdatePeriodHours(number);
    else if (ParseDouble(TrimBlanks(properties.attribute("UPDATE_PERIOD_HRS").value()), hours))
        settings.updatePeriodHours = hours < 1.0 ? DecaySettings::kMinUpdatePeriodHours
                                                 : ClampUpdatePeriodHours(static_cast<long long>(std::min(hours, 1e6)));
    else
        settings.updatePeriodHours = ClampUpdatePeriodHours(settings.updatePeriodHours);
    // Any number but 0 means true; other text goes to pugixml's as_bool, which judges by the first
    // character. An empty attribute is skipped, because as_bool would turn it into false.
    if (ReadNumber(properties, "USE_TLE_UPDATES_LOGIN", number))
        settings.useUpdateToolLogin = number != 0;
    else if (const pugi::xml_attribute use = properties.attribute("USE_TLE_UPDATES_LOGIN"); use && *use.value())
        settings.useUpdateToolLogin = use.as_bool();
    if (const pugi::xml_attribute user = properties.attribute("USERNAME"))
        settings.own.user = user.value();
    const std::string enciphered = properties.attribute("PASSWORD").value();
    std::string password;
    // Deciphered into a local, so a failed attempt cannot leave a partial password in the
    // settings.
    if (!enciphered.empty() && DecryptPasswordFromBase64(enciphered, password, keyPhrase))
        settings.own.password = std::move(password);
}
