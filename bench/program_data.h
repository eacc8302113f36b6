#pragma once
// The program's data for a benchmark, read where the program reads it: in
// the program folder (ProgramFolder, model/core/Paths.h). A benchmark runs
// from its own build folder, wherever it is started from, so it takes the
// build's program folder (<build>/bin, SKYVANE_PROGRAM_DIR), which the data
// targets it depends on fill (skyvane_bench_program_data, bench/CMakeLists.txt).
// What is missing is said once on standard error; the benchmark then runs
// without it.

#include "model/bodies/SPICEBodyKernels.h"
#include "model/core/Paths.h"

#include <cstdio>
#include <set>
#include <string>

#ifndef SKYVANE_PROGRAM_DIR
#error "a benchmark that reads the program's data is declared with skyvane_bench_program_data"
#endif

namespace bench_data {

// The build's program folder, with its slash, made the program's.
inline const std::string& UseProgramFolder()
{
    static const std::string folder = [] {
        std::string path = SKYVANE_PROGRAM_DIR;
        if (path.empty() || path.back() != '/')
            path += '/';
        SetProgramFolder(path);
        return path;
    }();
    return folder;
}

// Says a text on standard error the first time it comes.
inline void SayOnce(const std::string& text)
{
    static std::set<std::string> said;
    if (said.insert(text).second)
        std::fprintf(stderr, "%s\n", text.c_str());
}

// The path of a file of the program folder; said once when the file is
// missing, with the target that makes it and what the benchmark runs without.
inline std::string ProgramFile(const std::string& folder, const std::string& name, const char* target,
                               const char* without)
{
    const std::string path = UseProgramFolder() + folder + "/" + name;
    if (!FileExists(path))
        SayOnce(path + " is missing (the target " + target + " makes it): the benchmark runs without " + without + ".");
    return path;
}

// The SPICE kernels, loaded as start-up loads them: the toolkit's messages
// stay off the screen, so a missing kernel is not printed at every call.
// False, said once, when they did not load.
inline bool LoadProgramKernels()
{
    static const bool loaded = [] {
        const std::string& folder = UseProgramFolder();
        if (LoadSpiceKernels())
            return true;
        SayOnce("The SPICE kernels of " + folder + kSpiceKernelFolder +
                " did not load (the target skyvane_spice_kernels makes them): the benchmark runs without the Sun, "
                "Moon and planets.");
        return false;
    }();
    return loaded;
}

} // namespace bench_data
