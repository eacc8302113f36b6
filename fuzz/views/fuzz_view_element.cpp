// Fuzzes what the view base reads of a view element: every "ViewBase" child
// (name, placement, TOPLEVEL and the satellite, observer and SPICE-body
// groups against small catalogues) and every "Properties" child (the time
// offset). The values read must stay in their ranges.

#include "model/bodies/SPICEBodyCatalog.h"
#include "model/core/Xml.h"
#include "model/elements/TwoLineElements.h"
#include "model/objects/Satellite.h"
#include "model/objects/SatelliteCatalog.h"
#include "model/observers/Observer.h"
#include "model/observers/ObserverRegistry.h"
#include "views/framework/ViewElement.h"
#include "views/framework/worker/ViewObjects.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

// Small stores that element references resolve against: satellites 5 and 25544, which share one
// element set, and one observer numbered 12. The size limits checked on the snapshot follow from
// these counts, so adding an object here means raising them too.
struct Catalogues {
    Catalogues()
    {
        OrbitMeanElementsMessage elements;
        uint32_t number = 0;
        ParseTwoLineElements("1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927",
                             "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537", elements,
                             number);
        for (uint32_t n : {5u, 25544u})
            satellites.SetAt(n, Satellite::CreateFromElements(satellites.GetRegistry(), n, "SAT", elements, false));
        bodies.LoadBodies();
        Observer::Create(observers, 12, "Site", GeodeticPosition());
    }
    SatelliteCatalog satellites;
    SPICEBodyCatalog bodies;
    ObserverRegistry observers;
};

// Aborts rather than asserts, so a broken rule stops the fuzzer even in a build that defines
// NDEBUG.
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Built on the first input and kept for the whole process, so the bodies are loaded once and
    // not for each input.
    static Catalogues catalogues;
    pugi::xml_document document;
    if (!LoadXmlText(std::string_view(reinterpret_cast<const char*>(data), size), document))
        return 0;
    const pugi::xml_node view = DocumentElement(document);
    ViewElementPlacement placement;
    std::string name;
    double value = 0.0;
    int unit = 0;
    // The groups are new for each input while the catalogues are shared, so the counts checked
    // below come from this input alone.
    ViewObjectGroups groups(catalogues.observers, &catalogues.bodies);
    // Repeated children are all read into the same placement, name and groups, so a second
    // "ViewBase" meets the values left by the first.
    for (pugi::xml_node child = view.first_child(); child; child = child.next_sibling()) {
        if (ViewElementNameIs(child, "ViewBase")) {
            ReadViewBaseAttributes(child, placement, name);
            for (pugi::xml_node group = child.first_child(); group; group = group.next_sibling()) {
                if (ViewElementNameIs(group, "SatelliteGroup"))
                    groups.Satellites().ReadXml(group, catalogues.satellites);
                else if (ViewElementNameIs(group, "ObserverGroup"))
                    groups.Observers().ReadXml(group);
                else if (ViewElementNameIs(group, "SPICEBodyGroup"))
                    groups.Bodies().ReadXml(group);
            }
        } else if (ViewElementNameIs(child, "Properties")) {
            ReadViewTimeOffset(child, value, unit);
        }
    }
    Check(placement.showCommand == -1 || (placement.showCommand >= 1 && placement.showCommand <= 3));
    // Width and height must be positive once a rectangle is reported, so left 10 with right 10
    // fails. The width must also stay below 1 << 21, which is 2097152.
    Check(!placement.hasRect || (placement.right > placement.left && placement.bottom > placement.top &&
                                 placement.right - placement.left < (1 << 21)));
    // Without a "Properties" child these are still the initial 0.0 and 0, which pass both checks.
    Check(std::isfinite(value));
    Check(unit >= 0 && unit <= 3);
    const ViewObjectSnapshot snapshot = groups.TakeSnapshot();
    // However often an element names the same object, a group may hold it once, so the stores'
    // sizes are the upper limits.
    Check(snapshot.satellites.size() <= 2 && snapshot.observers.size() <= 1);
    // What was read writes back.
    pugi::xml_document out;
    // The written elements are not read back or compared; this only runs the writers on whatever
    // state the input produced.
    pugi::xml_node base = out.append_child("ViewBase");
    groups.Satellites().WriteXml(base);
    groups.Observers().WriteXml(base);
    groups.Bodies().WriteXml(base);
    return 0;
}
