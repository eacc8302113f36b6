// The observer store's reader (ObsValues.xml) and a document's observers
// merged over it: every observer kept has a usable position and an
// identifier in range, and the store written back reads again whole.

#include "store_fuzz.h"

#include "model/observers/Observer.h"
#include "model/observers/ObserverDatabase.h"
#include "model/observers/ObserverRegistry.h"

namespace {

void CheckObservers(ObserverRegistry& registry)
{
    registry.Database().ForEach([](uint32_t id, Observer& observer) {
        Check(id >= 1 && id <= Observer::kMaxReadId && observer.GetId() == id);
        const GeodeticPosition position = observer.GetPosition();
        Check(IsUsableObserverPosition(position.GetLongitudeDeg(), position.GetLatitudeDeg(),
                                       position.GetAltitude()));
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    pugi::xml_document document;
    if (!ParseFuzzDocument(data, size, document))
        return 0;
    ObserverRegistry registry;
    registry.Database().LoadFromDocument(document);
    CheckObservers(registry);
    // The same elements once more as a document's: clashes are renumbered.
    const size_t before = registry.Database().GetCount();
    registry.Database().MergeFromDocument(DocumentElement(document));
    CheckObservers(registry);
    Check(registry.Database().GetCount() >= before);

    pugi::xml_document written;
    registry.Database().WriteXml(written);
    CheckNumbersFinite(written, {"LON", "LAT", "ALT"});
    ObserverRegistry again;
    again.Database().LoadFromDocument(written);
    Check(again.Database().GetCount() == registry.Database().GetCount());
    return 0;
}
