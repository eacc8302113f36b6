// The view's element: "ViewBase" with the name, placement and the three
// groups, "Properties" with the time offset; a round trip is byte-identical,
// and bad documents open with the defaults.

#include "view_base_support.h"

#include "app/application/ViewFactoryRegistry.h"
#include "model/bodies/SPICEBodyCatalog.h"
#include "model/core/Xml.h"
#include "model/observers/Observer.h"

#include <QPointer>

#include <cmath>

namespace viewtest {
namespace {

// Extends the shared fixture with what the saved groups refer to: a loaded body catalogue, and
// observer 12 in the services' registry. Save and Load turn a view into text and back without a
// workspace frame, so most tests here need no worker.
class Persistence : public ViewFixture {
protected:
    void SetUp() override
    {
        // The base goes first: it installs services_ as the view services and opens the workspace,
        // and the steps after it only add to those services.
        ViewFixture::SetUp();
        bodies_.LoadBodies();
        services_.bodies = &bodies_;
        GeodeticPosition position;
        position.SetLatitudeDeg(48);
        position.SetLongitudeDeg(11);
        ASSERT_NE(Observer::Create(services_.observers, 12, "Site", position), nullptr);
    }
    void TearDown() override
    {
        // The base closes the workspace while the body catalogue is still reachable. The pointer
        // is cleared afterwards because bodies_ belongs to this class and is destroyed before
        // services_, which lives in the base.
        ViewFixture::TearDown();
        services_.bodies = nullptr;
    }
    static std::string Save(ViewBase& view)
    {
        pugi::xml_document document;
        pugi::xml_node views = document.append_child("Views");
        // The view appends its own element, so the text has the shape that Load expects: a root
        // with the view as its first child.
        view.SaveToXml(views);
        return XmlToString(document);
    }
    // A view read from the first view element of the text (not placed).
    static std::unique_ptr<CountingView> Load(const std::string& text)
    {
        pugi::xml_document document;
        // An EXPECT, since gtest's ASSERT macros return without a value and cannot be used in a
        // function that returns one. After a failed parse the load still runs.
        EXPECT_TRUE(LoadXmlText(text, document)) << text;
        auto view = std::make_unique<CountingView>();
        // The child is taken by position, so the root's name does not matter: "Views" and "V" both
        // work. The document ends with this function while the view lives on.
        view->LoadFromXml(DocumentElement(document).first_child());
        return view;
    }

    SPICEBodyCatalog bodies_;
};

TEST_F(Persistence, RoundTripIsByteIdentical)
{
    CountingView original;
    // The name holds an ampersand, angle brackets and quotes, which XML must escape in an
    // attribute and restore on reading.
    original.SetName(QStringLiteral("Ground <track> & \"more\""));
    original.AddSatellite(5, Find(5));
    original.AddSatellite(7, Find(7));
    {
        // These groups are changed directly, so the test takes the lock that AddSatellite takes
        // for itself. The inner block releases it again before the settings are edited and the
        // view is saved.
        std::lock_guard lock(original.HandOver().Worker().GroupLock());
        ASSERT_TRUE(original.GetObserverGroup().AddObserver(12, services_.observers.Database().LookupRef(12).Get()));
        ASSERT_TRUE(original.GetSPICEBodyGroup().AddBody(301, bodies_.Lookup(301)));
    }
    ASSERT_TRUE(original.Time().SetTimeOffset(-2.5, ViewOffsetUnit::Hours));
    // QRect takes x, y, width and height, so this one has right() 309 and bottom() 219. The
    // comparison after loading fails if the way through stored edges shifts one of them by a
    // single pixel.
    original.SetSavedPlacement({2, QRect(10, 20, 300, 200), QPoint(-1, -2), QPoint(3, 4)});
    original.SetTopLevel(true);
    const std::string first = Save(original);

    auto read = Load(first);
    EXPECT_EQ(read->Name(), original.Name());
    EXPECT_EQ(read->Time().TimeOffset(), -2.5);
    EXPECT_EQ(read->Time().TimeOffsetUnits(), ViewOffsetUnit::Hours);
    EXPECT_EQ(read->SavedPlacement().showCommand, 2);
    EXPECT_EQ(read->SavedPlacement().normal, QRect(10, 20, 300, 200));
    EXPECT_EQ(read->SavedPlacement().minPosition, QPoint(-1, -2));
    EXPECT_EQ(read->SavedPlacement().maxPosition, QPoint(3, 4));
    EXPECT_TRUE(read->IsTopLevel());
    EXPECT_EQ(read->GetSatelliteGroup().GetKeys(), (std::vector<uint32_t>{5, 7}));
    EXPECT_EQ(read->GetObserverGroup().GetKeys(), (std::vector<uint32_t>{12}));
    EXPECT_EQ(read->GetSPICEBodyGroup().GetKeys(), (std::vector<uint32_t>{301}));
    // Saving the read view again also covers values without a getter check above: whatever was
    // lost, added or reordered in loading changes the text.
    EXPECT_EQ(Save(*read), first);
    EXPECT_NE(first.find("<ViewBase NAME="), std::string::npos) << first;
    EXPECT_NE(first.find("TIMEOFFSET_UNITS=\"2\""), std::string::npos) << first;
}

TEST_F(Persistence, ChildNamesAnyCaseAndAViewWithoutViewBase)
{
    // Only the names of the child elements differ in case here; the attribute names keep their
    // usual spelling.
    auto lower = Load("<Views><ViewCounting><viewbase NAME=\"low\" SHOWCMD=\"3\"/>"
                      "<properties TIMEOFFSET_UNITS=\"3\" TIMEOFFSET_VALUE=\"1.5\"/></ViewCounting></Views>");
    EXPECT_EQ(lower->Name(), QStringLiteral("low"));
    EXPECT_EQ(lower->SavedPlacement().showCommand, 3);
    EXPECT_EQ(lower->Time().TimeOffset(), 1.5);
    EXPECT_EQ(lower->Time().TimeOffsetUnits(), ViewOffsetUnit::Days);

    auto bare = Load("<Views><ViewCounting><Properties/></ViewCounting></Views>");
    EXPECT_TRUE(bare->Name().isEmpty());
    // Without a ViewBase element the placement keeps its "nothing saved" state: show command -1
    // and an invalid rectangle.
    EXPECT_EQ(bare->SavedPlacement().showCommand, -1);
    EXPECT_FALSE(bare->SavedPlacement().normal.isValid());
    EXPECT_FALSE(bare->IsTopLevel());
    EXPECT_EQ(bare->GetSatelliteGroup().GetCount(), 0u);
}

TEST_F(Persistence, ElementNamesAreCaseSensitive)
{
    int made = 0;
    // The factory counts its calls, so the test can tell a refused name from a factory that ran
    // and failed: after one wrong and one right spelling the count is 1.
    ViewFactoryRegistry::Instance().Register("ViewRadar", [&](const pugi::xml_node*) { return ++made > 0; });
    EXPECT_FALSE(ViewFactoryRegistry::Instance().Create("viewradar", nullptr));
    EXPECT_TRUE(ViewFactoryRegistry::Instance().Create("ViewRadar", nullptr));
    // The registry outlives this test and the factory refers to the local counter, so the entry
    // has to go before the function returns.
    ViewFactoryRegistry::Instance().Unregister("ViewRadar");
    EXPECT_EQ(made, 1);
}

TEST_F(Persistence, MinimisedAndFloatingViewsReopenSo)
{
    struct Case {
        const char* attributes;
        bool floating;
        bool minimised;
    };
    // Show command 2 reopens minimised and 1 does not; TOPLEVEL decides about floating by itself.
    // The last row leaves TOPLEVEL out, which reads as not floating.
    const Case cases[] = {
        {"SHOWCMD=\"2\" LEFT=\"10\" TOP=\"10\" RIGHT=\"300\" BOTTOM=\"200\" TOPLEVEL=\"0\"", false, true},
        {"SHOWCMD=\"1\" LEFT=\"10\" TOP=\"10\" RIGHT=\"300\" BOTTOM=\"200\" TOPLEVEL=\"1\"", true, false},
        {"SHOWCMD=\"1\" LEFT=\"10\" TOP=\"10\" RIGHT=\"300\" BOTTOM=\"200\"", false, false},
    };
    for (const Case& c : cases) {
        pugi::xml_document document;
        ASSERT_TRUE(LoadXmlText(std::string("<ViewCounting><ViewBase ") + c.attributes + "/></ViewCounting>", document));
        auto* view = new CountingView();
        // Loading comes before the frame is made, because the frame's kind is chosen from
        // IsTopLevel and the saved placement must already be in the view.
        view->LoadFromXml(DocumentElement(document));
        workspace_->CreateViewFrame(view, view->IsTopLevel());
        Drain();
        ViewFrame* frame = FrameOf(view);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->IsFloating(), c.floating) << c.attributes;
        EXPECT_EQ(frame->FrameWidget()->isMinimized(), c.minimised) << c.attributes;
        // The frame destroys the view some time after close() returns, so the view is watched
        // through a QPointer and events are pumped until it is gone. The next case then starts
        // without a leftover view.
        QPointer<CountingView> alive = view;
        frame->FrameWidget()->close();
        ASSERT_TRUE(PumpUntil([&] { return alive.isNull(); }));
    }
}

TEST_F(Persistence, BadDocumentsOpenWithDefaults)
{
    // Each text breaks several things at once: words for numbers, values beyond the integer or
    // double range, reversed edges, unknown units and elements, ids that name no object, and a
    // repeated ViewBase. The last two hold finite offsets that are far too large, which a mere
    // test for finiteness would let through.
    const char* documents[] = {
        "<V><ViewCounting><ViewBase NAME=\"x\" SHOWCMD=\"abc\" LEFT=\"-5\" RIGHT=\"-9\" TOP=\"q\" BOTTOM=\"1e99\"/>"
        "<Properties TIMEOFFSET_UNITS=\"7\" TIMEOFFSET_VALUE=\"nan\"/></ViewCounting></V>",
        "<V><ViewCounting><ViewBase SHOWCMD=\"4294967295\" LEFT=\"99999999999\" RIGHT=\"-99999999999\" TOPLEVEL=\"x\"/>"
        "<Properties TIMEOFFSET_UNITS=\"-1\" TIMEOFFSET_VALUE=\"inf\"/></ViewCounting></V>",
        "<V><ViewCounting><ViewBase LEFT=\"0\" TOP=\"0\" RIGHT=\"2000000000\" BOTTOM=\"2000000000\">"
        "<SatelliteGroup><ID99999999 /><IDx/></SatelliteGroup><ObserverGroup><X/></ObserverGroup>"
        "<SPICEBodyGroup><ID-1/></SPICEBodyGroup><Unknown A=\"1\"/></ViewBase>"
        "<Properties TIMEOFFSET_UNITS=\"99999999999999\" TIMEOFFSET_VALUE=\"1e400\"/><Other/></ViewCounting></V>",
        "<V><ViewCounting>text<!-- c --><ViewBase/><ViewBase NAME=\"second\"/></ViewCounting></V>",
        "<V><ViewCounting><Properties TIMEOFFSET_UNITS=\"0\" TIMEOFFSET_VALUE=\"1e300\"/></ViewCounting></V>",
        "<V><ViewCounting><Properties TIMEOFFSET_UNITS=\"3\" TIMEOFFSET_VALUE=\"-1.7e308\"/></ViewCounting></V>",
    };
    for (const char* text : documents) {
        auto view = Load(text);
        const ViewPlacement& placement = view->SavedPlacement();
        // A show command is either absent (-1) or one of 1 to 3; 4294967295 and "abc" must end up
        // in that set too.
        EXPECT_TRUE(placement.showCommand == -1 || (placement.showCommand >= 1 && placement.showCommand <= 3)) << text;
        // The limit is 2097152 pixels, so edges at 0 and 2000000000 must give an invalid rectangle
        // or a much narrower one.
        EXPECT_TRUE(!placement.normal.isValid() || placement.normal.width() < (1 << 21)) << text;
        EXPECT_TRUE(std::isfinite(view->Time().TimeOffset())) << text;
        EXPECT_NE(view->Time().TimeOffsetUnits(), ViewOffsetUnit::Other) << text;
        // Pausing fixes the instant and Commit stands in for the worker, which this unplaced view
        // does not have. The view's date then combines that instant with the offset read, and must
        // stay finite.
        view->Time().SetPaused(true, 2451545.0);
        view->Commit();
        EXPECT_TRUE(std::isfinite(view->Time().GetViewJulianDate())) << text;
        EXPECT_EQ(view->GetSatelliteGroup().GetCount(), 0u) << text;
        // The document the view writes back reads again.
        pugi::xml_document again;
        EXPECT_TRUE(LoadXmlText(Save(*view), again)) << text;
    }
    // Offsets that are no number, or beyond 400 years (146097 days) in their
    // unit, read as 0; those up to the bound are kept.
    struct Offset {
        const char* units;
        const char* value;
        double expected;
        ViewOffsetUnit unit;
    };
    // The bound of 146097 days is 3506328 hours, 210379680 minutes or 12622780800 seconds. The
    // rows step just past it and exactly onto it, with both signs. A refused value becomes 0 but a
    // valid unit is kept: 3506328.5 hours reads as 0 hours, not as 0 seconds.
    const Offset offsets[] = {
        {"9", "NaN", 0.0, ViewOffsetUnit::Seconds},
        {"0", "1e300", 0.0, ViewOffsetUnit::Seconds},
        {"0", "-12622780801", 0.0, ViewOffsetUnit::Seconds},
        {"0", "12622780800", 12622780800.0, ViewOffsetUnit::Seconds},
        {"1", "210379681", 0.0, ViewOffsetUnit::Minutes},
        {"1", "-210379680", -210379680.0, ViewOffsetUnit::Minutes},
        {"2", "3506328.5", 0.0, ViewOffsetUnit::Hours},
        {"2", "3506328", 3506328.0, ViewOffsetUnit::Hours},
        {"3", "146097.001", 0.0, ViewOffsetUnit::Days},
        {"3", "-1e20", 0.0, ViewOffsetUnit::Days},
        {"3", "-146097", -146097.0, ViewOffsetUnit::Days},
        {"-1", "1e9", 1e9, ViewOffsetUnit::Seconds}, // a bad unit reads as seconds, bounded as such
    };
    for (const Offset& o : offsets) {
        const std::string text = std::string("<V><ViewCounting><Properties TIMEOFFSET_UNITS=\"") + o.units +
                                 "\" TIMEOFFSET_VALUE=\"" + o.value + "\"/></ViewCounting></V>";
        auto view = Load(text);
        // Exact comparison is sound because the expected values are whole numbers well below 2^53,
        // which a double holds without rounding.
        EXPECT_EQ(view->Time().TimeOffset(), o.expected) << text;
        EXPECT_EQ(view->Time().TimeOffsetUnits(), o.unit) << text;
    }
}

} // namespace
} // namespace viewtest
