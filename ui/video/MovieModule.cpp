#include "ui/video/MovieModule.h"

#include "model/core/Paths.h"
#include "model/core/ProgramModule.h"
#include "model/core/Report.h"
#include "model/core/StringTable.h"
#include "ui/video/AviCompressionOptions.h"

#include <dlfcn.h>

#include <mutex>

namespace movie_module {

namespace {

std::mutex& ModuleLock()
{
    static std::mutex lock;
    return lock;
}

// Guarded by ModuleLock.
const MovieModule* g_linked = nullptr;
const MovieModule* g_loaded = nullptr;

} // namespace

const MovieModule* Load(const std::string& path, std::string* error)
{
    ProgramModule module;
    if (!OpenProgramModule(path, kEntrySymbol, module, error))
        return nullptr;
    const MovieModule* found = reinterpret_cast<EntryFunction>(module.entry)();
    if (!found) {
        if (error)
            *error = std::string(kEntrySymbol) + " not found";
        ::dlclose(module.handle);
        return nullptr;
    }
    return found;
}

std::string ModulePath() { return ProgramFolder() + kModuleFile; }

const MovieModule* Get()
{
    std::string path;
    std::string reason;
    {
        std::lock_guard lock(ModuleLock());
        if (g_linked)
            return g_linked;
        // FFmpeg is never unloaded once loaded: the first module found is kept.
        if (!g_loaded) {
            path = ModulePath();
            g_loaded = Load(path, &reason);
        }
        if (g_loaded)
            return g_loaded;
    }
    ReportError(FormatStringId(IDS_AVI_MODULE_NOT_LOADED, path.c_str(), reason.c_str()));
    return nullptr;
}

void UseLinked(const MovieModule* module)
{
    std::lock_guard lock(ModuleLock());
    g_linked = module;
}

} // namespace movie_module

namespace {

// What the module takes from the program that nothing else in the program
// calls: named here so that the linker keeps it (ProgramLayout checks the
// module against the program).
[[maybe_unused]] __attribute__((used)) const void* const kKeptForTheModule[] = {
    reinterpret_cast<const void*>(&ApplicationCompressionOptionsCopy),
    reinterpret_cast<const void*>(&FourCCText),
};

} // namespace
