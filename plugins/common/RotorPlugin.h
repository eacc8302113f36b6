#pragma once
// What each plug-in defines, once, for the shared shell (PluginExports.cpp):
// its identity and the creation of its CRotor.

#include "plugins/common/Catalogue.h"

#include "platform/com/Unknown.h"

// The plug-in's class identifier, version-independent ProgID and Name.
const RotorPluginIdentity& ThisRotorPlugin();

// A new CRotor asked for `iid`, aggregated inside `outer` when it is not null;
// normally `return CreateComObject<CRotor>(outer, iid, object);`.
HRESULT CreateRotorObject(IUnknown* outer, REFIID iid, void** object);
