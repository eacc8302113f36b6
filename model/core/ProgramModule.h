#pragma once
// A module of the program's own: a shared library beside it, loaded on first
// use. Every symbol is bound when it opens, so that a module built against
// another program fails here with the loader's reason rather than later in
// the middle of a call.

#include <string>

struct ProgramModule {
    void* handle = nullptr;
    void* entry = nullptr;
};

// Opens the module at path and finds its entry symbol. False with the
// loader's reason in error (when given) and the module closed again.
bool OpenProgramModule(const std::string& path, const char* entrySymbol, ProgramModule& module,
                       std::string* error);
