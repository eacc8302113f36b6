/*
 * Finds, removes and looks up again the plug-in and time-server registrations in the user's and
 * the system's settings files. FindRegistrations notes the scope, file and group of each hit;
 * RemoveRegistration and RegisteredPathNow later read the group to tell a plug-in from the time
 * server. PathUnderPrefix decides what belongs to the installation in both the search and the
 * removal, so both need the same prefixes.
 */
#include "uninstaller/Registrations.h"

#include "timeserver/Registration.h"

#include <QSettings>
#include <QString>

#include <filesystem>


namespace {

QString ServerKey()
{
    return QString(kChronolinkSettingsGroup) + '/' + kLocalServerKey;
}

} // namespace

const char* ScopeName(CatalogueScope scope)
{
    return scope == CatalogueScope::System ? "system" : "user";
}

bool PathUnderPrefix(const std::string& registered, const std::vector<std::string>& prefixes)
{
    // "/opt/a/../b/x" lies under /opt/b, not /opt/a.
    const std::string path = std::filesystem::path(registered).lexically_normal().string();
    for (std::string prefix : prefixes) {
        // With its trailing slash kept, "/opt/sky/" would ask for a second slash in the test below
        // and miss "/opt/sky/x". The root keeps its only slash.
        while (prefix.size() > 1 && prefix.back() == '/')
            prefix.pop_back();
        // The character after the prefix must be a slash, so "/opt/sky" does not claim
        // "/opt/skyvane/x". The root prefix ends in that slash already and skips the test.
        if (path == prefix || (path.starts_with(prefix) && (prefix == "/" || path[prefix.size()] == '/')))
            return true;
    }
    return false;
}

std::vector<FoundRegistration> FindRegistrations(const std::vector<std::string>& prefixes, bool withSystem)
{
    std::vector<FoundRegistration> found;
    for (CatalogueScope scope : {CatalogueScope::User, CatalogueScope::System}) {
        if (scope == CatalogueScope::System && !withSystem)
            continue;
        bool writable = false;
        const std::string file = CatalogueSettingsFile(scope, &writable);
        for (const RotorCatalogueEntry& entry : ListRotorControlsIn(scope)) {
            if (PathUnderPrefix(entry.library, prefixes))
                found.push_back({scope, std::string(kRotorControlsGroup) + '/' + entry.progId, entry.library, file, writable});
        }
        const QSettings settings(QString::fromStdString(file), QSettings::IniFormat);
        const std::string server = settings.value(ServerKey()).toString().toStdString();
        // A value that is not set reads as an empty string, so empty means that no server is
        // registered.
        if (!server.empty() && PathUnderPrefix(server, prefixes))
            found.push_back({scope, ServerKey().toStdString(), server, file, writable});
    }
    return found;
}

HRESULT RemoveRegistration(const FoundRegistration& registration, const std::vector<std::string>& prefixes)
{
    // Every registration of this installation goes; an earlier install's that
    // this one took over comes back.
    const auto leaving = [&prefixes](const std::string& path) { return PathUnderPrefix(path, prefixes); };
    const std::string rotorGroup = std::string(kRotorControlsGroup) + '/';
    if (registration.group.starts_with(rotorGroup))
        return RemoveCatalogueEntry(registration.scope, registration.group.substr(rotorGroup.size()), leaving);
    // As the helper's own Unreg switches do: the file edited in place.
    return UnregisterServerIn(registration.file, leaving);
}

// Reads the settings anew, because the record passed in still names the path from before the
// removal.
std::string RegisteredPathNow(const FoundRegistration& registration)
{
    const std::string rotorGroup = std::string(kRotorControlsGroup) + '/';
    if (registration.group.starts_with(rotorGroup)) {
        // The prefix cut off here includes the slash, which leaves the ProgID just as
        // FindRegistrations appended it.
        const std::string progId = registration.group.substr(rotorGroup.size());
        for (const RotorCatalogueEntry& entry : ListRotorControlsIn(registration.scope))
            if (entry.progId == progId)
                return entry.library;
        return {};
    }
    const QSettings settings(QString::fromStdString(registration.file), QSettings::IniFormat);
    return settings.value(ServerKey()).toString().toStdString();
}
