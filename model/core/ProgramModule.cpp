/*
 * Loads a shared library, looks up one entry symbol in it and hands both back, leaving module with
 * null pointers on any failure.
 */
#include "model/core/ProgramModule.h"

#include <dlfcn.h>

bool OpenProgramModule(const std::string& path, const char* entrySymbol, ProgramModule& module,
                       std::string* error)
{
    module = ProgramModule{};
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = ::dlerror();
        if (error)
            *error = reason ? reason : "not loaded";
        return false;
    }
    void* entry = ::dlsym(handle, entrySymbol);
    if (!entry) {
        // Read before dlclose, which can replace the loader's pending message.
        const char* reason = ::dlerror();
        if (error)
            *error = reason ? reason : std::string(entrySymbol) + " not found";
        ::dlclose(handle);
        return false;
    }
    module = ProgramModule{handle, entry};
    return true;
}
