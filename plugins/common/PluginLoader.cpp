/*
 * Turns a class identifier into an object from a shared library, and closes libraries once they
 * agree to go. CreateInstance finds the library path in the catalogue and passes it to
 * CreateFromLibrary, which opens the library on first use, keeps it in libraries_ under its
 * resolved path and asks its class factory for the object. Entries leave that map only through
 * FreeUnusedLibraries, so a library stays open until that is called, even with no objects left.
 */
#include "plugins/common/PluginLoader.h"

#include "plugins/common/Catalogue.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

namespace {

template <class Fn>
Fn Symbol(void* handle, const char* name)
{
    return reinterpret_cast<Fn>(dlsym(handle, name));
}

// The path the loader keys libraries by (the text given when it cannot be resolved).
std::string CanonicalPath(const std::string& path)
{
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved))
        return resolved;
    return path;
}

void SetError(std::string* error, std::string text)
{
    if (error)
        *error = std::move(text);
}

} // namespace

HRESULT OpenPluginLibrary(const std::string& path, PluginLibrary& library, std::string& error)
{
    // Cleared first, so after a failure the caller holds no handle or entry point.
    library = PluginLibrary{};
    if (path.empty()) {
        error = "no library path";
        return CO_E_DLLNOTFOUND;
    }
    // Drops an error left by an earlier call, so the text read below belongs to this dlopen.
    dlerror();
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* text = dlerror();
        error = text ? text : ("cannot load " + path);
        return CO_E_DLLNOTFOUND;
    }
    PluginLibrary opened;
    opened.handle = handle;
    opened.canUnloadNow = Symbol<DllCanUnloadNowFn>(handle, kDllCanUnloadNow);
    opened.getClassObject = Symbol<DllGetClassObjectFn>(handle, kDllGetClassObject);
    opened.registerServer = Symbol<DllRegisterServerFn>(handle, kDllRegisterServer);
    opened.unregisterServer = Symbol<DllUnregisterServerFn>(handle, kDllUnregisterServer);
    opened.install = Symbol<DllInstallFn>(handle, kDllInstall);
    if (!opened.canUnloadNow || !opened.getClassObject) {
        error = path + ": not a plug-in library (no " +
                (opened.getClassObject ? kDllCanUnloadNow : kDllGetClassObject) + ")";
        dlclose(handle);
        return CO_E_ERRORINDLL;
    }
    library = opened;
    return S_OK;
}

void ClosePluginLibrary(PluginLibrary& library)
{
    if (library.handle)
        dlclose(library.handle);
    // Forgetting the handle makes a second close do nothing.
    library = PluginLibrary{};
}

RotorPluginLoader& RotorPluginLoader::Instance()
{
    static RotorPluginLoader loader;
    return loader;
}

HRESULT RotorPluginLoader::CreateInstance(const CLSID& clsid, IUnknown* outer, const IID& iid, void** object,
                                          std::string* error)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    RotorCatalogueEntry entry;
    if (FAILED(FindRotorControl(clsid, entry))) {
        SetError(error, "class " + GuidToString(clsid) + " is not registered");
        return REGDB_E_CLASSNOTREG;
    }
    if (entry.library.empty()) {
        SetError(error, "class " + GuidToString(clsid) + " (" + entry.progId + ") has no Library");
        return REGDB_E_CLASSNOTREG;
    }
    return CreateFromLibrary(entry.library, clsid, outer, iid, object, error);
}

HRESULT RotorPluginLoader::CreateFromLibrary(const std::string& path, const CLSID& clsid, IUnknown* outer,
                                             const IID& iid, void** object, std::string* error)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // Held until the factory is released, so FreeUnusedLibraries cannot close the library between
    // lookup and creation. The mutex is not recursive: a plug-in must not call back into this
    // loader while creating its object.
    std::lock_guard lock(mutex_);
    // Two links to the same file resolve to one key and share one entry.
    const std::string key = CanonicalPath(path);
    auto it = libraries_.find(key);
    if (it == libraries_.end()) {
        PluginLibrary library;
        std::string text;
        if (const HRESULT hr = OpenPluginLibrary(key, library, text); FAILED(hr)) {
            SetError(error, text);
            return hr;
        }
        // Reached only after a successful open; a failed library leaves no entry, so the next call
        // tries it again.
        it = libraries_.emplace(key, library).first;
    }
    IClassFactory* factory = nullptr;
    HRESULT hr = it->second.getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr) || !factory) {
        SetError(error, key + ": no class factory for " + GuidToString(clsid) + " (" + HresultName(hr) + ")");
        // A success code without a factory becomes E_UNEXPECTED, so the caller does not take a
        // null object for success.
        return FAILED(hr) ? hr : E_UNEXPECTED;
    }
    hr = factory->CreateInstance(outer, iid, object);
    // The new object keeps its own references; a factory reference left here would count as a
    // module object and stop the library from unloading.
    factory->Release();
    if (FAILED(hr))
        SetError(error, key + ": creating " + GuidToString(clsid) + " failed (" + HresultName(hr) + ")");
    return hr;
}

void RotorPluginLoader::FreeUnusedLibraries()
{
    std::lock_guard lock(mutex_);
    for (auto it = libraries_.begin(); it != libraries_.end();) {
        if (it->second.canUnloadNow() == S_OK) {
            ClosePluginLibrary(it->second);
            // erase returns the following entry, so the loop advances only in the other branch.
            it = libraries_.erase(it);
        } else {
            ++it;
        }
    }
}

bool RotorPluginLoader::IsLoaded(const std::string& path) const
{
    std::lock_guard lock(mutex_);
    return libraries_.count(CanonicalPath(path)) != 0;
}
