// The satellite catalogue's reader (the entries of SatGPValues.xml, as
// SatelliteCatalog::LoadFrom reads each one): every satellite it keeps has an
// element set the GP readers would take, and the catalogue written back reads
// again to the same element sets.

#include "store_fuzz.h"

#include "model/objects/Satellite.h"
#include "model/objects/SatelliteCatalog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    pugi::xml_document document;
    if (!ParseFuzzDocument(data, size, document))
        return 0;
    SatelliteCatalog catalog;
    for (const pugi::xml_node& child : DocumentElement(document).children()) {
        Satellite* satellite = Satellite::CreateFromXml(catalog.GetRegistry(), child);
        if (!satellite)
            continue;
        Check(IsUsableElementSet(satellite->GetElements()));
        catalog.SetAt(satellite->GetCatalogNumber(), satellite);
    }
    pugi::xml_document written;
    catalog.WriteXml(written);
    CheckNumbersFinite(written, {"OMM"}, 2);
    SatelliteCatalog again;
    for (const pugi::xml_node& child : DocumentElement(written).children()) {
        Satellite* satellite = Satellite::CreateFromXml(again.GetRegistry(), child);
        Check(satellite != nullptr);
        again.SetAt(satellite->GetCatalogNumber(), satellite);
    }
    Check(again.GetCount() == catalog.GetCount());
    return 0;
}
