// Every plug-in library's dynamic symbol table holds exactly its entry
// points: a shared helper that leaked out would clash between plug-ins.
#include "PluginTestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

namespace {

// The defined dynamic symbols of a library, as the binutils list them.
std::set<std::string> DefinedDynamicSymbols(const std::string& path)
{
    std::set<std::string> names;
    const std::string command = "nm -D --defined-only --format=posix '" + path + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return names;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text(line);
        names.insert(text.substr(0, text.find(' ')));
    }
    pclose(pipe);
    return names;
}

const std::set<std::string> kEntryPoints{"DllCanUnloadNow", "DllGetClassObject", "DllInstall", "DllRegisterServer",
                                         "DllUnregisterServer"};

TEST(PluginSymbols, TestPluginsExportExactlyTheEntryPoints)
{
    for (const std::string& path : {PlainPluginPath(), FeedbackPluginPath()})
        EXPECT_EQ(DefinedDynamicSymbols(path), kEntryPoints) << path;
}

TEST(PluginSymbols, ProductPluginsExportExactlyTheEntryPoints)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(RotorPluginFolder(), ec)) {
        if (entry.path().extension() == ".so") {
            EXPECT_EQ(DefinedDynamicSymbols(entry.path().string()), kEntryPoints) << entry.path();
        }
    }
}

} // namespace
