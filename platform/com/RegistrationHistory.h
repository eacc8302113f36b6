#pragma once
// Several installations register their components under the same names (a
// plug-in's ProgID, the time server's key). The registration a newer install
// replaced is remembered, so that removing the newer one's registration gives
// the name back to the earlier install while its file is still there, instead
// of leaving the name registered to nobody.
//
// Plain values; the callers keep them in their settings. Any thread.

#include <functional>
#include <string>
#include <vector>

struct RegistrationHistory {
    std::string current;              // what the name is registered to now; empty: nothing
    std::vector<std::string> earlier; // what it was registered to before, oldest first
};

using RegistrationPathTest = std::function<bool(const std::string& path)>;

// The earliest installs are forgotten past this many.
inline constexpr std::size_t kMaxEarlierRegistrations = 16;

// `path` registers under the name: the registration it replaces joins the
// earlier ones. Entries whose file is gone (`present` false) are forgotten.
void RecordRegistration(RegistrationHistory& history, const std::string& path, const RegistrationPathTest& present);

// The registrations of what `leaving` names are removed: when the current one
// goes, the most recent earlier one that is still present and not leaving
// takes its place (current empty when none is left). True when anything
// changed.
bool WithdrawRegistrations(RegistrationHistory& history, const RegistrationPathTest& leaving,
                         const RegistrationPathTest& present);

// Whether a registered file is still there: a regular file, links followed.
bool RegisteredFileExists(const std::string& path);
