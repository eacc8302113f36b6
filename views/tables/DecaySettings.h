#pragma once
// The decays view's settings as a value, and how its document's
// "Properties" element keeps them: NUM_DAYS, UPDATE_PERIOD_HRS,
// USE_TLE_UPDATES_LOGIN, USERNAME and PASSWORD, in this order. The password
// exists in a document only enciphered (StoredPassword.h) and Base64-encoded.
//
// Values and free functions; any thread.

#include <pugixml.hpp>

#include <cstdint>
#include <string>
#include <vector>

struct SpaceTrackCredentials {
    std::string user;
    std::string password;
    bool operator==(const SpaceTrackCredentials&) const = default;
};

// The view's settings (its document's "Properties" keys).
struct DecaySettings {
    static constexpr int kDefaultNumDays = 100;
    static constexpr int kMinNumDays = 7;
    static constexpr int kMaxNumDays = 99;
    static constexpr int kMinUpdatePeriodHours = 1;
    static constexpr int kMaxUpdatePeriodHours = 99;

    int numDays = kDefaultNumDays;   // NUM_DAYS
    int updatePeriodHours = 1;       // UPDATE_PERIOD_HRS, always 1-99
    bool useUpdateToolLogin = true;  // USE_TLE_UPDATES_LOGIN
    SpaceTrackCredentials own;       // USERNAME, PASSWORD

    bool operator==(const DecaySettings&) const = default;
    // The refresh period in milliseconds (fits a timer's int).
    int UpdatePeriodMilliseconds() const { return updatePeriodHours * 3600000; }
};

// 0 or less gives 1 (a zero period would log in without pause), more than 99
// gives 99.
int ClampUpdatePeriodHours(long long hours);

// The keys above into properties; PASSWORD only when enciphering succeeds.
void SaveDecaySettings(const DecaySettings& settings, pugi::xml_node& properties,
                       const std::vector<uint8_t>& keyPhrase);
// Missing attributes and numbers that are not numbers keep their members.
// NUM_DAYS is read as stored; UPDATE_PERIOD_HRS is limited to 1-99; PASSWORD
// is read only when not empty, and one that does not decipher leaves the
// password as it was.
void LoadDecaySettings(DecaySettings& settings, const pugi::xml_node& properties,
                       const std::vector<uint8_t>& keyPhrase);
