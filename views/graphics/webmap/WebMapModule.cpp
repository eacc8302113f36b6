#include "views/graphics/webmap/WebMapModule.h"

#include "model/core/Paths.h"
#include "model/core/ProgramModule.h"
#include "model/core/Report.h"
#include "model/core/StringTable.h"
#include "ui/KmzPacking.h"

namespace webmap_module {

CreateViewFunction Load(const std::string& path, std::string* error)
{
    ProgramModule module;
    if (!OpenProgramModule(path, kCreateViewSymbol, module, error))
        return nullptr;
    return reinterpret_cast<CreateViewFunction>(module.entry);
}

std::string ModulePath() { return ProgramFolder() + kModuleFile; }

} // namespace webmap_module

namespace {

// What the module takes from the program that nothing else in the program
// calls: named here so that the linker keeps it (ProgramLayout checks the
// module against the program).
[[maybe_unused]] __attribute__((used)) const void* const kKeptForTheModule[] = {
    reinterpret_cast<const void*>(&ZipFileToArchive),
};

// Qt WebEngine is never unloaded once loaded: the first module found is kept
// for the program's life, a failure is tried again on the next web map.
bool MakeWebMap(const pugi::xml_node* element)
{
    static webmap_module::CreateViewFunction create = nullptr;
    if (!create) {
        const std::string path = webmap_module::ModulePath();
        std::string reason;
        create = webmap_module::Load(path, &reason);
        if (!create) {
            ReportError(FormatStringId(IDS_WEBMAP_MODULE_NOT_LOADED, path.c_str(), reason.c_str()));
            return false;
        }
    }
    return create(element);
}

} // namespace

ViewRegistrations WebMapModuleRegistrations()
{
    ViewRegistrations views;
    for (const char* name : {"ViewGoogleMapsEmbedded", "ViewGoogleEarthEmbedded", "ViewGoogleEarth"})
        views.push_back({name, 0, 0, &MakeWebMap});
    return views;
}
