#pragma once
// The catalogue of installed rotor-control plug-ins: the settings group
// "RotorControls/<ProgID>" with "Name", "CLSID" (braced), "Library" (full
// path of the shared library) and "Earlier" (the libraries of earlier
// installs it took the name over from), in the system scope (all users) and in
// the user scope, under "Corvane Technology Limited" / "Skyvane".
//
// Listing puts the system scope first and gives one entry per CLSID (the
// system's Name wins). Look-ups by ProgID or CLSID prefer the user scope, as
// a per-user registration overrides the machine's. Any thread; the settings
// library serialises access to its files.

#include "platform/com/Guid.h"
#include "platform/com/Hresult.h"
#include "platform/com/RegistrationHistory.h"

#include <string>
#include <string_view>
#include <vector>

enum class CatalogueScope { System, User };

inline constexpr char kCatalogueOrganisation[] = "Corvane Technology Limited";
inline constexpr char kCatalogueApplication[] = "Skyvane";
inline constexpr char kRotorControlsGroup[] = "RotorControls";

struct RotorPluginIdentity {
    CLSID clsid;
    const char* progId; // version-independent, e.g. "Skyvane.RotorControl.Rot2Prog"
    const char* name;   // the Name the host lists
};

struct RotorCatalogueEntry {
    std::string progId;
    CLSID clsid;
    std::string name;
    std::string library;
    CatalogueScope scope;
};

// Registration (the plug-in's side): the plug-in's group is replaced whole,
// but for "Earlier": the libraries of other installs it replaced, oldest
// first, that are still on disk. E_ACCESSDENIED when the scope's settings
// cannot be written.
HRESULT WriteCatalogueEntry(CatalogueScope scope, const RotorPluginIdentity& plugin, const std::string& library);
// Removes the registrations of the libraries `leaving` names from the
// plug-in's group: when its Library goes, the most recent earlier library
// still on disk takes its place, and only when none is left does the group
// go. S_OK when there was nothing to remove.
HRESULT RemoveCatalogueEntry(CatalogueScope scope, std::string_view progId, const RegistrationPathTest& leaving);

// The host's side. Groups without a Name or with a malformed CLSID are left out.
std::vector<RotorCatalogueEntry> ListRotorControls();
// The settings file that holds a scope, and whether it may be written.
std::string CatalogueSettingsFile(CatalogueScope scope, bool* writable = nullptr);
// One scope's entries as stored, for tools that clean up one installation's.
std::vector<RotorCatalogueEntry> ListRotorControlsIn(CatalogueScope scope);
// Accepts "<ProgID>" and the versioned "<ProgID>.1". REGDB_E_CLASSNOTREG when unknown.
HRESULT RotorClsidFromProgId(std::string_view progId, CLSID& clsid);
// The version-independent ProgID of a registered class.
HRESULT RotorProgIdFromClsid(const CLSID& clsid, std::string& progId);
// The registered entry of a class, for its Library.
HRESULT FindRotorControl(const CLSID& clsid, RotorCatalogueEntry& entry);
