#pragma once
// The install manifest that the last install step writes into the program
// folder (packaging/InstallManifest.cmake describes its lines), read strictly:
// anything but the format line, the prefix, known lines and a closing count
// that matches is a damaged manifest, and nothing is removed from it.
//
// Thread safety: plain values and free functions.

#include <string>
#include <string_view>
#include <vector>

inline constexpr char kManifestFileName[] = "install-manifest.txt";
inline constexpr char kManifestFormatLine[] = "Skyvane install manifest 1";
// The Debian package's name, the only one a manifest may name.
inline constexpr char kPackageName[] = "skyvane";

enum class EntryKind { File, Link, Directory };

struct ManifestEntry {
    EntryKind kind;
    std::string path; // as written: relative to the prefix, checked before use
};

// A registration the install made (or, in a package, its postinst makes).
struct ManifestRegistration {
    std::string scope; // "system" or "user"
    std::string group; // "RotorControls" or "Chronolink"
    std::string path;  // what was registered, relative to the prefix
};

struct InstallManifest {
    std::string prefix;  // absolute
    bool package = false; // installed by the Debian package
    std::vector<ManifestRegistration> registrations;
    std::vector<ManifestEntry> entries; // files and links, then folders as listed
};

// False with `error` ("line 3: ...") for a damaged manifest.
bool ParseManifest(std::string_view text, InstallManifest& manifest, std::string& error);

// An entry path the uninstaller may act on: relative, not empty, no empty,
// "." or ".." component. False with the reason otherwise.
bool IsSafeEntryPath(std::string_view path, std::string& why);
