// Replies of the element-set services on arbitrary bytes: the first byte picks
// the reader (CSV GP reply, CelesTrak catalogue, Space-Track SATCAT, decay and
// TIP replies), the rest is the reply. The catalogue holds satellites 1-64 so
// that lines find their targets.
#include "model/acquisition/Celestrak.h"
#include "model/elements/OrbitMeanElementsMessage.h"
#include "model/core/ProfileStore.h"
#include "model/objects/ReferenceCatalogs.h"
#include "model/objects/SatelliteCatalog.h"

#include <cstdint>
#include <string>

namespace {

struct World {
    MemoryProfileStore profile;
    ReferenceCatalogs references;
    SatelliteCatalog catalog{&references};
    CCelestrak* updater = nullptr;
    World()
    {
        for (int n = 1; n <= 64; ++n) {
            OrbitMeanElementsMessageNameId record;
            record.noradCatId = n;
            record.epoch = "2024-01-01T00:00:00.000000";
            record.meanMotion = 15.0;
            record.UpdateEpochJulianDate();
            record.valid = true;
            catalog.UpdateFromElements(record, true, true);
        }
        GPUpdateEnvironment environment;
        environment.catalog = &catalog;
        environment.references = &references;
        environment.profile = &profile;
        updater = new CCelestrak(environment);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static World world;
    if (size == 0)
        return 0;
    const std::string reply(reinterpret_cast<const char*>(data) + 1, size - 1);
    int updated = 0;
    int read = 0;
    switch (data[0] % 5) {
    case 0:
        world.updater->ImportCsvText(reply, "", updated, read, (data[0] & 8) != 0);
        break;
    case 1:
        world.updater->ImportCelestrakSatcat(reply);
        break;
    case 2:
        world.updater->ApplySpaceTrackSatcat(reply);
        break;
    case 3:
        world.updater->ApplySpaceTrackDecays(reply);
        break;
    default:
        world.updater->ApplySpaceTrackTip(reply);
        break;
    }
    return 0;
}
