#pragma once
// The host's loader of plug-in libraries: creation by class identifier
// through the catalogue (CoCreateInstance), and unloading of libraries that
// say they may go (CoFreeUnusedLibraries). Libraries are opened with
// RTLD_NOW | RTLD_LOCAL, so a missing symbol fails at load time and no two
// plug-ins see each other's symbols. A loading fault gives a failure HRESULT
// and the loader's text, never a crash. Any thread (one lock inside).

#include "plugins/common/PluginExports.h"

#include "platform/com/Guid.h"
#include "platform/com/Hresult.h"

#include <map>
#include <mutex>
#include <string>

// One opened plug-in library and its entry points (each may be null but
// DllGetClassObject and DllCanUnloadNow, which loading requires).
struct PluginLibrary {
    void* handle = nullptr;
    DllCanUnloadNowFn canUnloadNow = nullptr;
    DllGetClassObjectFn getClassObject = nullptr;
    DllRegisterServerFn registerServer = nullptr;
    DllUnregisterServerFn unregisterServer = nullptr;
    DllInstallFn install = nullptr;
};

// Opens a library and finds its entry points. CO_E_DLLNOTFOUND with the
// loader's text when it cannot be loaded; CO_E_ERRORINDLL when an entry point
// it must have is missing (the library is closed again).
HRESULT OpenPluginLibrary(const std::string& path, PluginLibrary& library, std::string& error);
void ClosePluginLibrary(PluginLibrary& library);

class RotorPluginLoader {
public:
    RotorPluginLoader() = default;
    RotorPluginLoader(const RotorPluginLoader&) = delete;
    RotorPluginLoader& operator=(const RotorPluginLoader&) = delete;
    // Libraries still loaded stay loaded: an object of theirs may still live.
    ~RotorPluginLoader() = default;

    // The host's loader.
    static RotorPluginLoader& Instance();

    // Creates the registered class through its library's class factory.
    // REGDB_E_CLASSNOTREG when the class or its "Library" is not in the
    // catalogue; the library's faults as OpenPluginLibrary; the factory's
    // result otherwise. `error`, when given, receives a text on failure.
    HRESULT CreateInstance(const CLSID& clsid, IUnknown* outer, const IID& iid, void** object,
                           std::string* error = nullptr);
    // The same with the library named directly.
    HRESULT CreateFromLibrary(const std::string& path, const CLSID& clsid, IUnknown* outer, const IID& iid,
                              void** object, std::string* error = nullptr);

    // Closes every library whose DllCanUnloadNow says S_OK.
    void FreeUnusedLibraries();
    // Whether the loader holds the library open.
    bool IsLoaded(const std::string& path) const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, PluginLibrary> libraries_; // by canonical path
};
