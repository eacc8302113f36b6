#pragma once
// What the view benchmarks that run a real view need of the application: a
// catalogue of ISS-like orbits spread over planes and along the orbit
// (numbered from 10000, named "SAT <number>"), no bodies, and services that
// answer with it, made once per program and installed as the view services;
// and the wait for a view's next result.

#include "model/elements/TwoLineElements.h"
#include "model/objects/SatelliteCatalog.h"
#include "model/observers/ObserverRegistry.h"
#include "views/framework/ViewBase.h"
#include "views/framework/ViewServices.h"

#include <QCoreApplication>

#include <cmath>
#include <string>

namespace view_bench {

inline constexpr uint32_t kFirstSpreadNumber = 10000;

class SpreadCatalogueServices final : public ViewServices {
public:
    ObserverRegistry& Observers() override { return observers; }
    SatelliteCatalog* Satellites() override { return &satellites; }
    SPICEBodyCatalog* Bodies() override { return nullptr; }
    void SetModified() override {}
    bool DisplaysLocalTime() const override { return false; }
    double GlobalOffsetDays() const override { return 0.0; }
    void ShowHelpPage(const QString&) override {}
    bool PlaceViewInFrame(ViewBase&) override { return false; }
    void ToggleTopLevel(ViewBase&) override {}
    ObserverRegistry observers;
    SatelliteCatalog satellites;
};

// The services with `count` satellites; the count of the first call stays.
// inclinationSpread: inclinations 30 to 99 degrees instead of the ISS's.
inline SpreadCatalogueServices& SpreadCatalogue(int count, bool inclinationSpread)
{
    static SpreadCatalogueServices* services = [count, inclinationSpread] {
        auto* s = new SpreadCatalogueServices;
        OrbitMeanElementsMessage elements;
        uint32_t parsed = 0;
        ParseTwoLineElements("1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927",
                             "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537", elements, parsed);
        for (int i = 0; i < count; ++i) {
            OrbitMeanElementsMessage spread = elements;
            spread.raOfAscNode = std::fmod(spread.raOfAscNode + i * 7.3, 360.0);
            spread.meanAnomaly = std::fmod(spread.meanAnomaly + i * 13.1, 360.0);
            if (inclinationSpread)
                spread.inclination = 30.0 + (i % 70);
            const uint32_t number = kFirstSpreadNumber + static_cast<uint32_t>(i);
            s->satellites.SetAt(number, Satellite::CreateFromElements(s->satellites.GetRegistry(), number,
                                                                      "SAT " + std::to_string(number), spread, false));
        }
        SetViewServices(s);
        return s;
    }();
    return *services;
}

// Pumps until the view shows a result other than before.
inline void WaitForResult(ViewBase& view, const ViewResult* before)
{
    while (view.HandOver().CurrentResult().get() == before) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
}

} // namespace view_bench
