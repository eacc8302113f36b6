// skyvane-regplugin [--user] [--unregister] PATH...
//
// Registers (or, with --unregister, removes) rotor-control plug-ins in the
// settings catalogue by calling each library's own exports: DllRegisterServer
// / DllUnregisterServer for all users, DllInstall(.., "user") for the current
// user with --user. A PATH that is a folder stands for every *.so in it (none
// is fine). Exit status 0 when every library succeeded, 1 when one failed,
// 2 on a usage error.

#include "plugins/common/PluginLoader.h"

#include "platform/com/Hresult.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

void Usage(FILE* out)
{
    std::fputs("usage: skyvane-regplugin [--user] [--unregister] PATH...\n"
               "  Registers the rotor-control plug-in libraries at PATH (a library, or a\n"
               "  folder whose *.so files are taken) for all users, or with --user for the\n"
               "  current user only. --unregister removes them instead.\n",
               out);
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

} // namespace

int main(int argc, char** argv)
{
    bool user = false;
    bool unregister = false;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--user") == 0) {
            user = true;
        } else if (std::strcmp(argv[i], "--unregister") == 0) {
            unregister = true;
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
    if (paths.empty()) {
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
    const char* done = unregister ? "unregistered" : "registered";
    for (const std::string& path : libraries) {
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
        std::printf("%s %s%s\n", done, path.c_str(), user ? " for the current user" : "");
    }
    return status;
}
