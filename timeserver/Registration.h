#pragma once
// The four registration switches of chronolink and what they do: RegServer
// and RegServerPerUser record the program's full path in the system or the
// user's settings (group "Chronolink", key "LocalServer"), where the client
// looks first; the Unreg switches remove it when it names this program, and
// give the name back to the helper of an earlier install it replaced. The settings are the files that
// QSettings (organisation "Corvane Technology Limited", application "Skyvane")
// reads, edited in place so that every other group stays as it is.
//
// Thread safety: called once, from main.

#include "platform/com/Hresult.h"
#include "platform/com/RegistrationHistory.h"

#include <string>
#include <string_view>

enum class RegistrationSwitch { None, RegServer, UnregServer, RegServerPerUser, UnregServerPerUser };

inline constexpr char kChronolinkSettingsGroup[] = "Chronolink";
inline constexpr char kLocalServerKey[] = "LocalServer";

// The arguments after the program name, joined by blanks.
std::string JoinArguments(int argc, const char* const* argv);

// The first switch in the command line: a "-" or "/" followed by one of the
// four words, compared without regard to case and ended by a blank, a tab or
// the end of the line. None when there is none.
RegistrationSwitch FindRegistrationSwitch(std::string_view commandLine);

// "<dir>/Corvane Technology Limited/Skyvane.conf": <dir> is the first entry of
// $XDG_CONFIG_DIRS (default /etc/xdg) for the system, $XDG_CONFIG_HOME
// (default ~/.config) for the user.
std::string SystemSettingsFile();
std::string UserSettingsFile();

// Sets or removes one value of an INI settings file in QSettings' form. The
// file and its folders are made when missing; the new content replaces the old
// in one rename. Removing from a missing file, group or key succeeds.
// E_ACCESSDENIED when the file may not be written, E_FAIL for other failures.
HRESULT WriteSettingsValue(const std::string& file, std::string_view group, std::string_view key,
                           std::string_view value);
HRESULT RemoveSettingsValue(const std::string& file, std::string_view group, std::string_view key);

// The helper's registration in a settings file: `server` becomes the
// LocalServer; the helper it replaces, while it is still on disk, is kept
// among the "EarlierServers" (oldest first) to come back when this one's
// registration is removed. E_ACCESSDENIED when the file may not be written.
HRESULT RegisterServerIn(const std::string& file, const std::string& server);
// Removes the registrations of the helpers `leaving` names: when LocalServer
// goes, the most recent earlier helper still on disk takes its place. S_OK
// when there was nothing to remove.
HRESULT UnregisterServerIn(const std::string& file, const RegistrationPathTest& leaving);

// A text as QSettings writes it in an INI value (backslash escapes, quotes
// around text with ';', ',', '=' or blanks at either end).
std::string EscapeSettingsText(std::string_view text);

// Carries out a switch for the program at `serverPath`.
HRESULT RunRegistration(RegistrationSwitch which, const std::string& serverPath);

// The exit code that reports an HRESULT: 0 for success, else its low byte
// (1 when that is 0, so that a failure never reads as success).
int ExitCodeOf(HRESULT hr);
