// Where the program finds what it needs at run time: the build lays the
// program folder out as an install does (program, helper, plug-ins, data,
// help), and an installed prefix holds the same folder under lib/skyvane with
// bin/skyvane linking to the program. The helper is found from either.

#include "app/timesync/ChronolinkLauncher.h"
#include "TestPaths.h"
#include "model/core/ProfileStore.h"
#include "model/core/Paths.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The shipped rotor-control plug-ins.
const std::set<std::string> kPlugins = {"MeosAntennaDriver.so", "OrbitalAntennaDriver.so",  "Rc2800PDriver.so",
                                        "Rc2800PNewDriver.so",  "Rc2800PrkDriver.so",       "Rot2ProgDriver.so"};

std::set<std::string> PluginsIn(const fs::path& folder)
{
    std::set<std::string> found;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored))
        if (entry.path().extension() == ".so")
            found.insert(entry.path().filename().string());
    return found;
}

// What a shell command writes.
std::string CommandOutput(const std::string& command)
{
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            text.append(buffer, n);
        ::pclose(pipe);
    }
    return text;
}

// The entries of the run path an ELF file carries, as readelf shows them.
std::vector<std::string> RunPathEntries(const fs::path& file)
{
    const std::string text = CommandOutput("readelf -d '" + file.string() + "' 2>/dev/null");
    std::vector<std::string> entries;
    for (const char* tag : {"Library runpath: [", "Library rpath: ["}) {
        const size_t start = text.find(tag);
        if (start == std::string::npos)
            continue;
        const size_t from = start + std::string(tag).size();
        std::stringstream list(text.substr(from, text.find(']', from) - from));
        for (std::string entry; std::getline(list, entry, ':');)
            entries.push_back(entry);
        if (!list.str().empty() && list.str().back() == ':')
            entries.push_back(""); // getline drops a last empty entry
    }
    return entries;
}

// The loader's complaints when it binds every symbol of the program with the
// module loaded into it, as the program loads the module: one line per
// symbol that neither the program nor a library either of them needs defines.
std::vector<std::string> UnboundSymbols(const fs::path& program, const fs::path& module)
{
    const std::string text = CommandOutput("LD_TRACE_LOADED_OBJECTS=1 LD_WARN=yes LD_BIND_NOW=yes LD_PRELOAD='" +
                                           module.string() + "' '" + program.string() + "' 2>&1");
    std::vector<std::string> unbound;
    std::stringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.find("undefined symbol") != std::string::npos || line.find("cannot be preloaded") != std::string::npos)
            unbound.push_back(line);
    return unbound;
}

// What a program folder must hold, and the helper found from it.
void ExpectProgramFolder(const fs::path& folder)
{
    SCOPED_TRACE(folder.string());
    for (const char* file : {"skyvane", "chronolink"})
        EXPECT_TRUE(IsExecutableFile((folder / file).string())) << file;
    for (const char* file : {"Data/TimeSrvrs.xml", "SPICE/skyvane.bsp", "Images/skyvane_splash.gif",
                             "Help/Contents.htm", "Help/ToolsTimeSynchronization.htm", "Images/EarthDay.jpg",
                             "Images/EarthNight.jpg", "Images/EarthMonochrome.bmp",
                             "BOUNDARIES/ne_50m_coastline_reduced_2.shp", "Constellations/catalog",
                             "Constellations/6049_bound_20.dat"})
        EXPECT_TRUE(fs::is_regular_file(folder / file)) << file;
    EXPECT_EQ(PluginsIn(folder / "plugins" / "rotor"), kPlugins);
    // Our own libraries beside the programs and nowhere else: an empty entry
    // would be the current folder, searched before the system's libraries.
    for (const char* file : {"skyvane", "chronolink"})
        EXPECT_EQ(RunPathEntries(folder / file), std::vector<std::string>{"$ORIGIN"}) << file;
    for (const std::string& plugin : kPlugins)
        EXPECT_TRUE(RunPathEntries(folder / "plugins" / "rotor" / plugin).empty()) << plugin;
    // The web map's and the movies' modules beside the program, complete
    // against it; what they link is not loaded with the program.
    for (const char* module : {"skyvane_webmap.so", "skyvane_movie.so"}) {
        const fs::path path = folder / module;
        EXPECT_TRUE(fs::is_regular_file(path)) << module;
        EXPECT_EQ(RunPathEntries(path), std::vector<std::string>{"$ORIGIN"}) << module;
        EXPECT_EQ(UnboundSymbols(folder / "skyvane", path), std::vector<std::string>{}) << module;
    }
    const std::string loaded = CommandOutput("ldd '" + (folder / "skyvane").string() + "' 2>&1");
    EXPECT_NE(loaded.find("libQt6Widgets"), std::string::npos) << loaded;
    for (const char* library : {"libQt6WebEngine", "libavcodec", "libavformat", "libswscale"})
        EXPECT_EQ(loaded.find(library), std::string::npos) << library;
    for (const std::string& plugin : kPlugins) {
        void* library = ::dlopen((folder / "plugins" / "rotor" / plugin).c_str(), RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(library, nullptr) << plugin << ": " << ::dlerror();
        if (library) {
            EXPECT_NE(::dlsym(library, "DllRegisterServer"), nullptr) << plugin;
            ::dlclose(library);
        }
    }
    // An unregistered helper is the one beside the program.
    SetProgramFolder(folder.string());
    MemoryProfileStore profile;
    EXPECT_EQ(ChronolinkServerPath(profile), (folder / "chronolink").string());
    SetProgramFolder("");
}

TEST(ProgramLayout, TheBuildLaysOutTheProgramFolderAsAnInstallDoes)
{
    ExpectProgramFolder(fs::path(SKYVANE_PROGRAM).parent_path());
}

TEST(ProgramLayout, AnInstalledPrefixHoldsTheSameFolderAndLinksTheProgram)
{
    std::string pattern = (fs::temp_directory_path() / "skyvane-prefix-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path root(pattern);
    const fs::path prefix = root / "prefix";
    // The install registers the plug-ins and the helper (system-wide as root,
    // else for the user): here in folders of this test's own, named on the
    // install's command line so that nothing inherited decides where.
    const fs::path system = root / "system";
    const fs::path user = root / "config";
    const std::string command = std::string("env HOME='") + (root / "home").string() + "' XDG_CONFIG_HOME='" +
                                user.string() + "' XDG_CONFIG_DIRS='" + system.string() + "' '" +
                                SKYVANE_CMAKE_COMMAND + "' --install '" + SKYVANE_BINARY_DIR + "' --prefix '" +
                                prefix.string() + "' >'" + (root / "install.log").string() + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    ExpectProgramFolder(prefix / "lib" / "skyvane");
    const fs::path link = prefix / "bin" / "skyvane";
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::canonical(link), fs::canonical(prefix / "lib" / "skyvane" / "skyvane"));
    EXPECT_TRUE(fs::is_regular_file(prefix / "share" / "polkit-1" / "actions" / "com.corvane.skyvane.chronolink.policy"));
    const fs::path registered = (::geteuid() == 0 ? system : user) / "Corvane Technology Limited" / "Skyvane.conf";
    EXPECT_TRUE(fs::is_regular_file(registered)) << "the install registered elsewhere than " << registered;
    // Removing the folder removes the install and everything it registered.
    std::error_code ignored;
    fs::remove_all(root, ignored);
    EXPECT_FALSE(fs::exists(root));
}

} // namespace
