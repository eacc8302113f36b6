// The overlay commands of the projection views (PRESET, ADD, DEL) as a
// remote client sends them: each input is split at line feeds into commands
// run in order against one set of tables, so that replacements, deletions
// and bucket changes meet stored entries.

#include "views/graphics/MapOverlays.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MapOverlays overlays;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    while (!input.empty()) {
        const size_t end = input.find('\n');
        (void)overlays.Execute(input.substr(0, end));
        if (end == std::string_view::npos)
            break;
        input.remove_prefix(end + 1);
    }
    overlays.Symbols().ForEach([](const std::string&, const SymbolExtra&) {});
    return 0;
}
