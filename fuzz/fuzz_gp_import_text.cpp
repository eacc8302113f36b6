// A downloaded text of unknown format through every reader into a catalogue.
#include "model/acquisition/GPDataReaders.h"
#include "model/objects/SatelliteCatalog.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SatelliteCatalog catalog;
    GPImportCounts counts;
    GPReadFromFile::ImportText(std::string_view(reinterpret_cast<const char*>(data), size), CatalogRecordSink(catalog),
                               nullptr, &counts);
    return 0;
}
