// The shared shell of every plug-in library: its class factory and its
// exported entry points. Built into each plug-in with that plug-in's
// identity (RotorPlugin.h); the link's version script exports exactly the
// functions of this file.

#include "plugins/common/PluginExports.h"

#include "plugins/common/Catalogue.h"
#include "plugins/common/Module.h"
#include "plugins/common/RotorPlugin.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <exception>
#include <new>
#include <string>
#include <string_view>

#define SKYVANE_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The one class factory of the module. It is never deleted; each reference
// to it counts as a module object, so the library stays while a host holds it.
class ClassFactory final : public IClassFactory {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *object = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override
    {
        ModuleObjectCreated();
        return count_.Increment();
    }
    ULONG Release() override
    {
        const ULONG left = count_.Decrement();
        ModuleObjectDestroyed();
        return left;
    }
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        try {
            return CreateRotorObject(outer, iid, object);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        } catch (...) {
            return E_FAIL;
        }
    }
    HRESULT LockServer(BOOL lock) override
    {
        ModuleLockServer(lock != 0);
        return S_OK;
    }

private:
    RefCount count_;
};

ClassFactory g_factory;

// The full path of this library.
std::string ModulePath()
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&ModulePath), &info) || !info.dli_fname)
        return {};
    char resolved[PATH_MAX];
    if (realpath(info.dli_fname, resolved))
        return resolved;
    return info.dli_fname;
}

HRESULT Register(CatalogueScope scope)
{
    try {
        const std::string path = ModulePath();
        if (path.empty())
            return E_UNEXPECTED;
        return WriteCatalogueEntry(scope, ThisRotorPlugin(), path);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT Unregister(CatalogueScope scope)
{
    try {
        // Only this library's registration: another install's stays.
        const std::string path = ModulePath();
        if (path.empty())
            return E_UNEXPECTED;
        return RemoveCatalogueEntry(scope, ThisRotorPlugin().progId,
                                    [&path](const std::string& library) { return library == path; });
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

bool IsUserCommandLine(const char16_t* commandLine)
{
    if (!commandLine)
        return false;
    const std::u16string_view text(commandLine);
    constexpr std::u16string_view kUser = u"user";
    if (text.size() != kUser.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i] >= u'A' && text[i] <= u'Z' ? text[i] - u'A' + u'a' : text[i];
        if (c != kUser[i])
            return false;
    }
    return true;
}

} // namespace

SKYVANE_PLUGIN_EXPORT HRESULT DllCanUnloadNow()
{
    return ModuleCanUnload() ? S_OK : S_FALSE;
}

SKYVANE_PLUGIN_EXPORT HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (clsid != ThisRotorPlugin().clsid)
        return CLASS_E_CLASSNOTAVAILABLE;
    return g_factory.QueryInterface(iid, object);
}

SKYVANE_PLUGIN_EXPORT HRESULT DllRegisterServer()
{
    return Register(CatalogueScope::System);
}

SKYVANE_PLUGIN_EXPORT HRESULT DllUnregisterServer()
{
    return Unregister(CatalogueScope::System);
}

// DllInstall(TRUE, "user") registers for the current user, DllInstall(FALSE,
// "user") removes that; any other command line is refused.
SKYVANE_PLUGIN_EXPORT HRESULT DllInstall(BOOL install, const char16_t* commandLine)
{
    if (!IsUserCommandLine(commandLine))
        return E_INVALIDARG;
    return install ? Register(CatalogueScope::User) : Unregister(CatalogueScope::User);
}
