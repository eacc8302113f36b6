/*
 * Answers plug-in lookups by forwarding them to the settings catalogue, the shared plug-in loader
 * and the serial port table, and holds no state of its own.
 */
#include "tracking/CatalogueRotorPluginFactory.h"

#include "plugins/common/Catalogue.h"
#include "plugins/common/PluginLoader.h"
#include "plugins/common/SerialDeviceSettings.h"

HRESULT CatalogueRotorPluginFactory::ClsidFromProgId(std::string_view progId, CLSID& clsid)
{
    return RotorClsidFromProgId(progId, clsid);
}

HRESULT CatalogueRotorPluginFactory::ProgIdFromClsid(const CLSID& clsid, std::string& progId)
{
    return RotorProgIdFromClsid(clsid, progId);
}

HRESULT CatalogueRotorPluginFactory::Create(const CLSID& clsid, IRotorControl** plugin, std::string& error)
{
    // Checked first because the next step writes through the pointer; clearing it there leaves the
    // caller with null if creation fails before an object is stored.
    if (!plugin)
        return E_POINTER;
    *plugin = nullptr;
    return RotorPluginLoader::Instance().CreateInstance(clsid, nullptr, IID_IRotorControl,
                                                        reinterpret_cast<void**>(plugin), &error);
}

std::string CatalogueRotorPluginFactory::DisplayName(const CLSID& clsid)
{
    RotorCatalogueEntry entry;
    // A failed lookup and an entry with an empty name both fall back to the base class's text.
    if (SUCCEEDED(FindRotorControl(clsid, entry)) && !entry.name.empty())
        return entry.name;
    return RotorPluginFactory::DisplayName(clsid);
}

std::string CatalogueRotorPluginFactory::SerialPortName(int number)
{
    return SerialPortLabel(SerialDeviceForPort(number));
}
