/*
 * Finds the name of a result code by a linear search of a fixed table and falls back to its hex
 * digits. Table names are literals that last as long as the program, while the fallback text gets
 * overwritten, so a caller that keeps a result should copy it.
 */
#include "platform/com/Hresult.h"

#include <cstdio>

const char* HresultName(HRESULT hr)
{
    struct Entry {
        HRESULT code;
        const char* name;
    };
    // A code absent from this table still prints, but as hex.
    static constexpr Entry kNames[] = {
        {S_OK, "S_OK"},
        {S_FALSE, "S_FALSE"},
        {E_NOTIMPL, "E_NOTIMPL"},
        {E_NOINTERFACE, "E_NOINTERFACE"},
        {E_POINTER, "E_POINTER"},
        {E_ABORT, "E_ABORT"},
        {E_FAIL, "E_FAIL"},
        {E_UNEXPECTED, "E_UNEXPECTED"},
        {E_ACCESSDENIED, "E_ACCESSDENIED"},
        {E_HANDLE, "E_HANDLE"},
        {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
        {E_INVALIDARG, "E_INVALIDARG"},
        {CLASS_E_NOAGGREGATION, "CLASS_E_NOAGGREGATION"},
        {CLASS_E_CLASSNOTAVAILABLE, "CLASS_E_CLASSNOTAVAILABLE"},
        {REGDB_E_CLASSNOTREG, "REGDB_E_CLASSNOTREG"},
        {CO_E_CLASSSTRING, "CO_E_CLASSSTRING"},
        {CO_E_DLLNOTFOUND, "CO_E_DLLNOTFOUND"},
        {CO_E_ERRORINDLL, "CO_E_ERRORINDLL"},
        {DISP_E_BADVARTYPE, "DISP_E_BADVARTYPE"},
        {DISP_E_TYPEMISMATCH, "DISP_E_TYPEMISMATCH"},
        {DISP_E_OVERFLOW, "DISP_E_OVERFLOW"},
        {DISP_E_MEMBERNOTFOUND, "DISP_E_MEMBERNOTFOUND"},
        {DISP_E_UNKNOWNNAME, "DISP_E_UNKNOWNNAME"},
        {DISP_E_BADPARAMCOUNT, "DISP_E_BADPARAMCOUNT"},
        {DISP_E_BADCALLEE, "DISP_E_BADCALLEE"},
    };
    for (const Entry& e : kNames)
        if (e.code == hr)
            return e.name;
    // One buffer per thread: the text stays valid until the thread's next unknown code.
    thread_local char buffer[16];
    // The cast shows a negative code as its 32-bit pattern, -1 as 0xFFFFFFFF; ten characters and
    // the 0 fit the buffer.
    std::snprintf(buffer, sizeof buffer, "0x%08X", static_cast<unsigned>(hr));
    return buffer;
}
