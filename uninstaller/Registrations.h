#pragma once
// The plug-in and time-server registrations of one installation: the
// "RotorControls/<ProgID>" groups whose Library, and the Chronolink
// LocalServer value whose path, lies under the installation's prefix. Other
// installations' entries and every other group stay as they are, and one
// this installation took over comes back when its own goes.
//
// Thread safety: free functions over the settings files; one thread.

#include "platform/com/Hresult.h"
#include "plugins/common/Catalogue.h"

#include <string>
#include <vector>

struct FoundRegistration {
    CatalogueScope scope;
    std::string group; // "RotorControls/<ProgID>" or "Chronolink/LocalServer"
    std::string path;  // the library or server it names
    std::string file;  // the settings file that holds it
    bool writable = false;
};

// True when `path` is one of `prefixes` or lies beneath one.
bool PathUnderPrefix(const std::string& path, const std::vector<std::string>& prefixes);

// The user's registrations under the prefixes, then the system's when
// `withSystem`.
std::vector<FoundRegistration> FindRegistrations(const std::vector<std::string>& prefixes, bool withSystem);

// S_OK when gone; E_ACCESSDENIED when the file may not be written. The
// registration an earlier installation (outside the prefixes) held before,
// while its file is still there, takes its place.
HRESULT RemoveRegistration(const FoundRegistration& registration, const std::vector<std::string>& prefixes);

// What the registration's name is registered to now (after a removal: the
// earlier installation's path that came back), or empty.
std::string RegisteredPathNow(const FoundRegistration& registration);

const char* ScopeName(CatalogueScope scope);
