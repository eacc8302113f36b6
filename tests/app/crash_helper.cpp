// Installs the crash-dump handler with the folder given and crashes the way
// asked: "null" dereferences a null pointer, "abort" aborts.

#include "app/application/CrashDump.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" __attribute__((noinline)) void CrashByNullDereference()
{
    volatile int* pointer = nullptr;
    *pointer = 42;
}

volatile int g_afterAbort = 0;

// Called through a pointer, so the call is not the function's last
// instruction and the return address still lies inside it.
extern "C" __attribute__((noinline)) void CrashByAbort()
{
    void (*volatile abortNow)() = std::abort;
    abortNow();
    g_afterAbort = 1;
}

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s null|abort VERSION [FOLDER]\n", argv[0]);
        return 2;
    }
    const std::string folder = argc > 3 ? argv[3] : CrashDumpFolder();
    if (!InstallCrashDumpHandler(argv[2], folder))
        return 3;
    if (std::strcmp(argv[1], "null") == 0)
        CrashByNullDereference();
    else if (std::strcmp(argv[1], "abort") == 0)
        CrashByAbort();
    return 4;
}
