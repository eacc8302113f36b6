#pragma once
// Shared by the passes, listing and header-and-intervals view tests: view
// services over a private observer registry and body catalogue, a recorder
// of the table services' launchers, and a fixture that makes a view shown
// on its own with its worker running, adds objects as a drop does and waits
// for the results.

#include "passes_listing_support.h"
#include "support/table_sections.h"
#include "TestPaths.h"

#include "tests/app/event_pump.h"
#include "model/bodies/SPICEBodyKernels.h"
#include "model/core/Paths.h"
#include "views/framework/tables/TextualListCtrl.h"
#include "views/framework/tables/TextualServices.h"
#include "views/framework/ViewServices.h"
#include "views/tables/HeaderTabBar.h"
#include "views/tables/ViewBaseTextualHeaderAndIntervals.h"

#include <QHeaderView>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace passes_test {

class Services final : public ViewServices, public TextualServices {
public:
    ObserverRegistry& Observers() override { return observers; }
    SatelliteCatalog* Satellites() override { return catalog; }
    SPICEBodyCatalog* Bodies() override { return &bodies; }
    void SetModified() override {}
    bool DisplaysLocalTime() const override { return false; }
    double GlobalOffsetDays() const override { return 0.0; }
    void ShowHelpPage(const QString&) override {}
    bool PlaceViewInFrame(ViewBase&) override { return false; }
    void ToggleTopLevel(ViewBase&) override {}
    bool RefractionCorrection() const override { return refraction; }

    TextualListColors ListColors() const override { return {}; }
    void ShowObjectNssdcPage(ObjectId id) override { launched.push_back("I" + std::to_string(GetIdIndex(id))); }
    void ShowObjectInformation(ObjectId id) override { launched.push_back("B" + std::to_string(GetIdIndex(id))); }
    void ShowViewContextMenu(ViewBase&, const QPoint&) override { ++viewMenus; }
    void ShowObjectContextMenu(ViewBase&, ObjectId id, const QPoint&) override { objectMenus.push_back(id); }
    void ReportWarning(const QString& text) override { warnings.push_back(text); }

    ObserverRegistry observers;
    SPICEBodyCatalog bodies;
    // Drops look satellites up here when a test gives one.
    SatelliteCatalog* catalog = nullptr;
    bool refraction = false;
    std::vector<std::string> launched;
    std::vector<ObjectId> objectMenus;
    int viewMenus = 0;
    std::vector<QString> warnings;
};

class ViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static const bool kernels = [] {
            SetProgramFolder(std::string(SKYVANE_BINARY_DIR) + "/bin");
            return LoadSpiceKernels();
        }();
        kernels_ = kernels;
        bodies_ = services_.bodies.LoadBodies() != nullptr;
        SetViewServices(&services_);
        SetTextualServices(&services_);
    }
    void TearDown() override
    {
        views_.clear();
        apptest::Drain();
        satellites_.clear();
        SetTextualServices(nullptr);
        SetViewServices(nullptr);
    }

    // A view shown on its own, paused at the given time, its worker running.
    template <class View>
    View* Make(double julianDate, const pugi::xml_node* element = nullptr, const QSize& size = {900, 500})
    {
        auto* view = new View(element);
        views_.emplace_back(view);
        view->Time().SetPaused(true, julianDate);
        view->resize(size);
        view->show();
        view->StartWorkerThread();
        return view;
    }

    ObjectId AddObserver(ViewBase& view, uint32_t id, const std::string& name, const GeodeticPosition& position,
                         const std::string& mask = {})
    {
        CSharedPtr<Observer> observer = Observer::CreateShared(services_.observers, id, name, position);
        if (!mask.empty())
            observer->SetHorizonMaskName(mask, false);
        {
            std::lock_guard lock(view.HandOver().Worker().GroupLock());
            EXPECT_TRUE(view.GetObserverGroup().AddObserver(id, observer.Get()));
        }
        view.HandOver().Worker().RequestRecalc();
        return MakeObserverId(id);
    }
    ObjectId AddSatellite(ViewBase& view, const std::string& caseName, uint32_t asNumber = 0,
                          const std::string& asName = {})
    {
        CSharedPtr<Satellite> satellite = LoadCase(caseName, asNumber, asName);
        satellites_.push_back(satellite);
        {
            std::lock_guard lock(view.HandOver().Worker().GroupLock());
            EXPECT_TRUE(view.GetSatelliteGroup().AddSatellite(satellite->GetId(), satellite.Get()));
        }
        view.HandOver().Worker().RequestRecalc();
        return MakeSatelliteId(satellite->GetId());
    }
    ObjectId AddBody(ViewBase& view, uint32_t naifId)
    {
        SPICEBody* body = services_.bodies.Lookup(naifId);
        EXPECT_NE(body, nullptr);
        {
            std::lock_guard lock(view.HandOver().Worker().GroupLock());
            EXPECT_TRUE(view.GetSPICEBodyGroup().AddBody(naifId, body));
        }
        view.HandOver().Worker().RequestRecalc();
        return MakeSPICEBodyId(naifId);
    }
    void Remove(ViewBase& view, ObjectId id)
    {
        std::lock_guard lock(view.HandOver().Worker().GroupLock());
        view.RemoveObject(id, true);
    }
    void AddFlatMask(const std::string& name, float elevationDeg)
    {
        CSharedPtr<HorizonMask> mask(new HorizonMask(&services_.observers, {{0.0f, elevationDeg}, {360.0f, elevationDeg}}));
        mask->RebuildRegion();
        services_.observers.Masks().AddOrReplace(name, mask.Get());
    }

    // Waits until the list shows a result computed after this call, with no
    // recalculation pending, of which settled() holds.
    template <class Settled>
    static bool SettleWhen(ViewBaseTextual& view, Settled settled)
    {
        for (int attempt = 0; attempt < 20; ++attempt) {
            // Two computations: the first may have taken its snapshot before
            // the test's last change; the second started after the first
            // ended, so it sees every change made before Settle.
            for (int pass = 0; pass < 2; ++pass) {
                const long before = view.HandOver().Worker().Recalculations();
                view.HandOver().Worker().RequestRecalc();
                if (!apptest::PumpUntil([&] { return view.HandOver().Worker().Recalculations() > before; }))
                    return false;
            }
            apptest::Drain();
            if (!view.HandOver().Worker().RecalcEvent().IsSet() &&
                view.List()->Model().Result() == view.HandOver().CurrentResult() && settled())
                return true;
        }
        return false;
    }
    // The same for the selected tab, with the present settings: a
    // recalculation under way when they changed publishes the old ones.
    static bool Settle(ViewBaseTextualHeaderAndIntervals& view)
    {
        return SettleWhen(view, [&] {
            const auto* result = dynamic_cast<const HeaderIntervalsResultBase*>(view.HandOver().CurrentResult().get());
            // A view whose worker sorts: the rows in the present order.
            const std::optional<TextualRowOrder> order = result ? view.ResultRowOrder(*result) : std::nullopt;
            return result && result->RowsHeader() == view.Tabs().SelectedObject() &&
                   result->satellitesOnHeader == view.IsSatelliteOnHeader() &&
                   result->count == view.GetIntervalCount() &&
                   (!view.SortsOnWorker() || order == TextualRowOrder{view.SortColumn(), view.SortReverse()});
        });
    }

    static std::vector<ObjectId> TabIds(const ViewBaseTextualHeaderAndIntervals& view)
    {
        std::vector<ObjectId> ids;
        for (int i = 0; i < view.Header()->count(); ++i)
            ids.push_back(view.Header()->TabObject(i));
        return ids;
    }
    static std::vector<QString> TabTexts(const ViewBaseTextualHeaderAndIntervals& view)
    {
        std::vector<QString> texts;
        for (int i = 0; i < view.Header()->count(); ++i)
            texts.push_back(view.Header()->tabText(i));
        return texts;
    }
    static int Rows(ViewBaseTextual& view) { return view.List()->Model().rowCount(); }
    static QString Cell(ViewBaseTextual& view, int row, int column)
    {
        TextualTableModel& model = view.List()->Model();
        return model.data(model.index(row, column)).toString();
    }
    static std::vector<ObjectId> RowIds(ViewBaseTextualHeaderAndIntervals& view)
    {
        std::vector<ObjectId> ids;
        for (int r = 0; r < Rows(view); ++r)
            ids.push_back(view.List()->Model().RowId(r));
        return ids;
    }

    // Every tab's table as the view shows it when the tab is selected, tab
    // by tab, with the tab shown at the end selected again; empty after a
    // failure.
    static std::vector<std::vector<std::string>> EveryTabShown(ViewBaseTextualHeaderAndIntervals& view, int shown)
    {
        std::vector<std::vector<std::string>> tabs;
        for (int tab = 0; tab < view.Header()->count(); ++tab) {
            view.SelectTab(tab);
            if (!Settle(view))
                return {};
            tabs.push_back(tabletest::ShownCsvLines(view));
        }
        view.SelectTab(shown);
        if (!Settle(view))
            return {};
        return tabs;
    }

    Services services_;
    bool bodies_ = false;
    bool kernels_ = false;
    std::vector<std::unique_ptr<ViewBase>> views_;
    std::vector<CSharedPtr<Satellite>> satellites_;
};

} // namespace passes_test
