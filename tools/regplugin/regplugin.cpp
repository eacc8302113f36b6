// skyvane-regplugin [--user] [--unregister] [--server PROGRAM] PATH...
//
// Registers (or, with --unregister, removes) rotor-control plug-ins in the
// settings catalogue by calling each library's own exports: DllRegisterServer
// / DllUnregisterServer for all users, DllInstall(.., "user") for the current
// user with --user. A PATH that is a folder stands for every *.so in it (none
// is fine). --server also registers the time-synchronisation helper PROGRAM
// through its own switch (-RegServer, -RegServerPerUser, -UnregServer...).
//
// Several installations register under the same names. Registering over
// another installation's entry says so on standard error and keeps that
// entry as an earlier registration; unregistering leaves an entry alone
// unless it still names this library or program, and then gives the name
// back to the most recent earlier installation whose file is still there, so
// removing one installation never empties another's registrations.
// Exit status 0 when every library succeeded, 1 when one failed, 2 on a
// usage error.

#include "plugins/common/Catalogue.h"
#include "plugins/common/PluginLoader.h"
#include "timeserver/Registration.h"

#include "platform/com/Hresult.h"

#include <QSettings>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

void Usage(FILE* out)
{
    std::fputs("usage: skyvane-regplugin [--user] [--unregister] [--server PROGRAM] PATH...\n"
               "  Registers the rotor-control plug-in libraries at PATH (a library, or a\n"
               "  folder whose *.so files are taken) for all users, or with --user for the\n"
               "  current user only; --server also registers the time server PROGRAM.\n"
               "  --unregister removes them instead, each only while its registration\n"
               "  still names it (another installation's registration stays), and gives\n"
               "  the name back to the installation it was taken over from.\n",
               out);
}

std::string Canonical(const std::string& path)
{
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// The libraries a PATH stands for, in name order; false when it does not exist.
bool Expand(const std::string& path, std::vector<std::string>& libraries)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(path, ec))
            if (entry.is_regular_file(ec) && entry.path().extension() == ".so")
                found.push_back(entry.path().string());
        std::sort(found.begin(), found.end());
        libraries.insert(libraries.end(), found.begin(), found.end());
        return !ec;
    }
    if (!fs::exists(path, ec))
        return false;
    libraries.push_back(path);
    return true;
}

// ProgID -> library of one scope's catalogue.
std::map<std::string, std::string> Libraries(CatalogueScope scope)
{
    std::map<std::string, std::string> libraries;
    for (const RotorCatalogueEntry& entry : ListRotorControlsIn(scope))
        libraries[entry.progId] = entry.library;
    return libraries;
}

bool NamesLibrary(CatalogueScope scope, const std::string& path)
{
    const std::string canonical = Canonical(path);
    for (const RotorCatalogueEntry& entry : ListRotorControlsIn(scope))
        if (entry.library == path || entry.library == canonical)
            return true;
    return false;
}

// Takes the library out of the earlier registrations of every plug-in.
void ForgetEarlierLibrary(CatalogueScope scope, const std::string& path)
{
    const std::string canonical = Canonical(path);
    const auto leaving = [&](const std::string& library) { return library == path || library == canonical; };
    for (const RotorCatalogueEntry& entry : ListRotorControlsIn(scope))
        RemoveCatalogueEntry(scope, entry.progId, leaving);
}

HRESULT Run(const PluginLibrary& library, bool user, bool unregister)
{
    if (user) {
        if (!library.install)
            return E_NOTIMPL;
        return library.install(unregister ? 0 : 1, u"user");
    }
    if (unregister)
        return library.unregisterServer ? library.unregisterServer() : E_NOTIMPL;
    return library.registerServer ? library.registerServer() : E_NOTIMPL;
}

int RegisterLibraries(const std::vector<std::string>& libraries, CatalogueScope scope, bool unregister)
{
    const bool user = scope == CatalogueScope::User;
    const std::map<std::string, std::string> before = Libraries(scope);
    int status = 0;
    for (const std::string& path : libraries) {
        if (unregister && !NamesLibrary(scope, path)) {
            std::printf("not registered: %s (left as it is)\n", path.c_str());
            // Nor may it come back when the install that took it over goes.
            ForgetEarlierLibrary(scope, path);
            continue;
        }
        PluginLibrary library;
        std::string error;
        HRESULT hr = OpenPluginLibrary(path, library, error);
        if (FAILED(hr)) {
            std::fprintf(stderr, "skyvane-regplugin: %s: %s (%s)\n", path.c_str(), error.c_str(), HresultName(hr));
            status = 1;
            continue;
        }
        hr = Run(library, user, unregister);
        ClosePluginLibrary(library);
        if (FAILED(hr)) {
            std::fprintf(stderr, "skyvane-regplugin: %s: %s failed (%s)%s\n", path.c_str(),
                         unregister ? "unregistering" : "registering", HresultName(hr),
                         hr == E_ACCESSDENIED && !user ? "; use --user or run as administrator" : "");
            status = 1;
            continue;
        }
        std::printf("%s %s%s\n", unregister ? "unregistered" : "registered", path.c_str(),
                    user ? " for the current user" : "");
    }
    for (const auto& [progId, library] : Libraries(scope)) {
        const auto old = before.find(progId);
        if (old == before.end() || old->second.empty() || old->second == library)
            continue;
        if (unregister)
            std::fprintf(stderr, "skyvane-regplugin: gave the registration %s/%s back to %s\n", kRotorControlsGroup,
                         progId.c_str(), library.c_str());
        else
            std::fprintf(stderr, "skyvane-regplugin: took over the registration %s/%s from %s (now %s)\n",
                         kRotorControlsGroup, progId.c_str(), old->second.c_str(), library.c_str());
    }
    return status;
}

std::string RegisteredServer(CatalogueScope scope)
{
    const QSettings settings(QString::fromStdString(CatalogueSettingsFile(scope)), QSettings::IniFormat);
    return settings.value(QString(kChronolinkSettingsGroup) + '/' + kLocalServerKey).toString().toStdString();
}

// Runs the helper's own switch with a fixed argument vector; its exit code.
int RunSwitch(const std::string& program, const char* which)
{
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        const char* argv[] = {program.c_str(), which, nullptr};
        execv(program.c_str(), const_cast<char* const*>(argv));
        _exit(127);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int RegisterServer(const std::string& program, CatalogueScope scope, bool unregister)
{
    const bool user = scope == CatalogueScope::User;
    const std::string group = std::string(kChronolinkSettingsGroup) + '/' + kLocalServerKey;
    const std::string before = RegisteredServer(scope);
    const std::string canonical = Canonical(program);
    if (unregister && before != program && before != canonical) {
        std::printf("not registered: %s (left as it is)\n", program.c_str());
        // Nor may it come back when the install that took it over goes.
        UnregisterServerIn(CatalogueSettingsFile(scope),
                           [&](const std::string& path) { return path == program || path == canonical; });
        return 0;
    }
    const char* which = unregister ? (user ? "-UnregServerPerUser" : "-UnregServer")
                                   : (user ? "-RegServerPerUser" : "-RegServer");
    const int code = RunSwitch(program, which);
    if (code != 0) {
        std::fprintf(stderr, "skyvane-regplugin: %s %s failed (%d)\n", program.c_str(), which, code);
        return 1;
    }
    std::printf("%s %s%s\n", unregister ? "unregistered" : "registered", program.c_str(),
                user ? " for the current user" : "");
    // The helper records the path it runs from, which is the canonical one.
    if (!unregister && !before.empty() && before != canonical)
        std::fprintf(stderr, "skyvane-regplugin: took over the registration %s from %s (now %s)\n", group.c_str(),
                     before.c_str(), canonical.c_str());
    if (const std::string after = RegisteredServer(scope); unregister && !after.empty())
        std::fprintf(stderr, "skyvane-regplugin: gave the registration %s back to %s\n", group.c_str(), after.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    bool user = false;
    bool unregister = false;
    std::string server;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--user") == 0) {
            user = true;
        } else if (std::strcmp(argv[i], "--unregister") == 0) {
            unregister = true;
        } else if (std::strcmp(argv[i], "--server") == 0 && i + 1 < argc && argv[i + 1][0] != '\0') {
            server = argv[++i];
        } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            Usage(stdout);
            return 0;
        } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
            std::fprintf(stderr, "skyvane-regplugin: unknown option %s\n", argv[i]);
            Usage(stderr);
            return 2;
        } else {
            paths.emplace_back(argv[i]);
        }
    }
    if (paths.empty() && server.empty()) {
        Usage(stderr);
        return 2;
    }

    int status = 0;
    std::vector<std::string> libraries;
    for (const std::string& path : paths) {
        if (!Expand(path, libraries)) {
            std::fprintf(stderr, "skyvane-regplugin: %s: no such file or folder\n", path.c_str());
            status = 1;
        }
    }
    const CatalogueScope scope = user ? CatalogueScope::User : CatalogueScope::System;
    if (RegisterLibraries(libraries, scope, unregister) != 0)
        status = 1;
    if (!server.empty() && RegisterServer(server, scope, unregister) != 0)
        status = 1;
    return status;
}
