#pragma once
// The program's plug-in factory: the RotorControls catalogue and the host's
// loader (plugins/common). User-interface thread.

#include "tracking/RotorPluginFactory.h"

class CatalogueRotorPluginFactory final : public RotorPluginFactory {
public:
    HRESULT ClsidFromProgId(std::string_view progId, CLSID& clsid) override;
    HRESULT ProgIdFromClsid(const CLSID& clsid, std::string& progId) override;
    HRESULT Create(const CLSID& clsid, IRotorControl** plugin, std::string& error) override;
    std::string DisplayName(const CLSID& clsid) override;
    // "COM5 (/dev/ttyUSB0)", the device as the port table's settings give it.
    std::string SerialPortName(int number) override;
};
