#pragma once
// Where the tracking core gets its plug-in objects: the settings catalogue and
// the loader in the program (CatalogueRotorPluginFactory), a stub in tests.
// User-interface thread, but for the two names, which the worker asks for
// too.

#include "plugins/common/RotorControl.h"

#include "model/core/Numbers.h"

#include <string>
#include <string_view>

class RotorPluginFactory {
public:
    virtual ~RotorPluginFactory() = default;
    // "<ProgID>" or "<ProgID>.1" to its class; REGDB_E_CLASSNOTREG when unknown.
    virtual HRESULT ClsidFromProgId(std::string_view progId, CLSID& clsid) = 0;
    // The version-independent ProgID of a registered class.
    virtual HRESULT ProgIdFromClsid(const CLSID& clsid, std::string& progId) = 0;
    // A new object of the class for IRotorControl (an owned reference).
    // REGDB_E_CLASSNOTREG when the class is not registered; another failure
    // (a library that cannot be loaded) with the loader's text in `error`.
    virtual HRESULT Create(const CLSID& clsid, IRotorControl** plugin, std::string& error) = 0;

    // How messages name the class (the catalogue's name); the ProgID, or
    // "rotor", without a catalogue.
    virtual std::string DisplayName(const CLSID& clsid)
    {
        std::string progId;
        return SUCCEEDED(ProgIdFromClsid(clsid, progId)) ? progId : std::string("rotor");
    }
    // How messages name serial port `number` (with its device where known).
    virtual std::string SerialPortName(int number) { return StrFormat("COM%d", number); }
};
