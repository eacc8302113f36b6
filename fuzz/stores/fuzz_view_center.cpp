// A view's centre element (the CENTER_ attributes of its properties): the
// positions read are usable or stay as they were, the centre answers every
// question without a crash, and what it writes reads back to the same centre.

#include "store_fuzz.h"

#include "model/instances/ViewCenter.h"
#include "model/observers/Observer.h"
#include "model/observers/ObserverRegistry.h"

#include <cmath>

namespace {

bool Usable(const GeodeticPosition& position)
{
    // Degrees through radians and back may gain an ulp.
    constexpr double kSlack = 1.0 + 1e-12;
    return std::fabs(position.GetLongitudeDeg()) <= 360.0 * kSlack &&
           std::fabs(position.GetLatitudeDeg()) <= 90.0 * kSlack && std::fabs(position.GetAltitude()) <= 1e13;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    pugi::xml_document document;
    if (!ParseFuzzDocument(data, size, document))
        return 0;
    static ObserverRegistry* observers = [] {
        auto* registry = new ObserverRegistry();
        Observer::Create(*registry, 12, "Site", GeodeticPosition(0.1, 0.2, 30.0));
        return registry;
    }();
    const ViewCenterSources sources{nullptr, nullptr, &observers->Database()};

    ViewCenter center;
    center.ReadXml(DocumentElement(document));
    Check(Usable(center.GetFixedPosition()) && Usable(center.GetObserverPosition()));

    pugi::xml_document written;
    center.WriteXml(written.append_child("C"));
    CheckNumbersFinite(written, {"CENTER_OBSERVER_LONGITUDE", "CENTER_OBSERVER_LATITUDE", "CENTER_OBSERVER_ALTITUDE", "CENTER_LONGITUDE", "CENTER_LATITUDE", "CENTER_ALTITUDE"});
    ViewCenter reread;
    reread.ReadXml(DocumentElement(written));
    Check(reread == center);

    ViewCenter resolved;
    center.Resolve(resolved, true, sources);
    GeodeticPosition position;
    if (resolved.GetPosition(2460311.0, position, sources))
        Check(std::isfinite(position.GetLongitude()) && std::isfinite(position.GetLatitude()) &&
              std::isfinite(position.GetAltitude()));
    std::string text;
    resolved.GetDescription(text, true, sources);
    resolved.Pan(2460311.0, 10.0, -5.0, sources);
    resolved.AdjustFixedAltitude(2460311.0, 100, sources);
    return 0;
}
