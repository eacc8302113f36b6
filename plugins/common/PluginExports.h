#pragma once
// The entry points every plug-in library exports by name (and nothing else):
// the four of an in-process component server plus DllInstall, whose "user"
// command line registers for the current user only.

#include "platform/com/Guid.h"
#include "platform/com/Hresult.h"
#include "platform/com/Unknown.h"

extern "C" {
using DllCanUnloadNowFn = HRESULT (*)();
using DllGetClassObjectFn = HRESULT (*)(const CLSID& clsid, const IID& iid, void** object);
using DllRegisterServerFn = HRESULT (*)();
using DllUnregisterServerFn = HRESULT (*)();
using DllInstallFn = HRESULT (*)(BOOL install, const char16_t* commandLine);
}

inline constexpr char kDllCanUnloadNow[] = "DllCanUnloadNow";
inline constexpr char kDllGetClassObject[] = "DllGetClassObject";
inline constexpr char kDllRegisterServer[] = "DllRegisterServer";
inline constexpr char kDllUnregisterServer[] = "DllUnregisterServer";
inline constexpr char kDllInstall[] = "DllInstall";
