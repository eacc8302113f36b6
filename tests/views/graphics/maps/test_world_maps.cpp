// The world maps in real child frames: frames read as the published image,
// the background cache and what rebuilds it, hover texts, panning by keys and
// drags, the object drag, the settings' saved order, the factories, overlay
// commands, and a held worker that the window does not wait for.

#include "registered_maps_test_support.h"
#include "view_base_support.h"

#include "app/application/ViewFactoryRegistry.h"
#include "views/framework/worker/ViewEvent.h"
#include "views/graphics/GraphicServices.h"
#include "views/graphics/WorldMaps.h"
#include "views/graphics/maps/cylindrical/CylindricalMap.h"
#include "views/graphics/maps/elliptical/EllipticalMap.h"
#include "views/graphics/maps/robinson/RobinsonMap.h"
#include "views/graphics/maps/sinusoidal/SinusoidalMap.h"
#include "views/graphics/maps/WorldMapRegistrations.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

using namespace viewtest;

namespace {

// Graphic services whose day image can hold the worker inside a frame.
class MapServices final : public GraphicServices {
public:
    // Only the two blends that the background test changes come from this class; the others keep
    // the base class's values. Both are atomics because the test writes them while the map's
    // worker may be reading them.
    int GetAlphaBlend(AlphaBlend which) const override
    {
        if (which == AlphaBlend::FillLand)
            return fillLand.load();
        if (which == AlphaBlend::Footprints)
            return footprints.load();
        return GraphicServices::GetAlphaBlend(which);
    }
    // Returns a null image, so the maps fill with their day colour. On the way it reports its
    // arrival through entered and, when asked, waits on latch. That lets a test stop a worker at a
    // known point inside a frame.
    QImage EarthDayImage() override
    {
        // Set on each call, held or not, so a test that waits for a particular call must reset the
        // event first.
        entered.Set();
        // The exchange takes the request as it reads it: one hold = true stops one call, and later
        // frames pass straight through.
        if (hold.exchange(false))
            latch.Wait();
        return {};
    }
    void SetStatusText(const QString& text) override { status = text; }

    // Both start away from the 10 that the background test writes, so each of its steps is a real
    // change of value.
    std::atomic<int> fillLand{85};
    std::atomic<int> footprints{55};
    std::atomic<bool> hold{false};
    // Manual reset: once set, the latch stays open, so a worker that arrives at the wait after the
    // release is not caught.
    ViewEvent latch{ViewEvent::Reset::Manual, false};
    ViewEvent entered{ViewEvent::Reset::Manual, false};
    QString status;
};

// A cylindrical map that records object drags instead of running a drag loop.
class DragRecordingMap final : public WorldMapView<map_projection::kCylindrical> {
public:
    QString GetViewClassName() const override { return QStringLiteral("ViewCylindrical"); }
    std::vector<ObjectId> drags;

protected:
    void StartObjectDrag(ObjectId id) override { drags.push_back(id); }
};

// Installs graphics_ as the graphic services while a test runs. It is a member of the fixture, so
// the global pointer must be withdrawn before the fixture is destroyed.
class WorldMapTest : public ViewFixture {
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        SetGraphicServices(&graphics_);
    }
    void TearDown() override
    {
        // Comes first: a failed assertion can end a test while its worker still waits in
        // EarthDayImage, and that thread has to get out before the base class takes things down.
        graphics_.latch.Set();
        ViewFixture::TearDown();
        // Withdrawn only after the base teardown, so whatever still draws during it finds the
        // services in place.
        SetGraphicServices(nullptr);
        // The registry is a process-wide instance, so names left in it would carry over into the
        // next test.
        for (const std::string& name : registered_)
            ViewFactoryRegistry::Instance().Unregister(name);
    }

    // The view in a child frame, pumped until its first frame is shown.
    template <class View>
    View* Place(View* view)
    {
        // The view is handed to the workspace here; tests that use Place do not delete it.
        workspace_->CreateViewFrame(view, false, QStringLiteral("Map"));
        Drain();
        // An earlier frame may have been drawn for another size, so the wait also asks for the
        // view's present one. EXPECT is used because ASSERT returns without a value, which does
        // not compile in a function that returns one; after a timeout the test goes on with the
        // failure recorded.
        EXPECT_TRUE(PumpUntil([&] {
            auto f = view->CurrentFrame();
            return f && !f->image.isNull() && f->image.size() == view->size();
        })) << view->GetViewClassName().toStdString();
        return view;
    }
    // Waits for a frame other than the one given.
    static bool NextFrame(ViewGdiplusMapProjection* view, const std::shared_ptr<const MapFrame>& old)
    {
        // Frames are told apart by address. The caller's shared pointer keeps the old frame alive,
        // so a new one cannot reuse its address. Take old before making the change, or the frame
        // that answers it may already count as old.
        return PumpUntil([&] {
            auto f = view->CurrentFrame();
            return f && f != old && !f->image.isNull();
        });
    }
    void RegisterMaps()
    {
        for (const ViewRegistration& view : WorldMapRegistrations()) {
            ViewFactoryRegistry::Instance().Register(view);
            // Kept for TearDown, and for the factory test, which walks this list.
            registered_.push_back(view.elementName);
        }
    }

    MapServices graphics_;
    std::vector<std::string> registered_;
};

QColor Pixel(const QImage& image, int x, int y)
{
    // fromRgba keeps the pixel's alpha, where the QColor constructor would drop it. A comparison
    // with Qt::white therefore also fails on a pixel that is not fully opaque.
    return QColor::fromRgba(image.pixel(x, y));
}

// A map has an outline where its projection leaves the corner of the
// drawing area off the Earth: there the background colour (black) shows.
TEST_F(WorldMapTest, EachMapDrawsItsFrameWithBackgroundOutsideTheOutline)
{
    for (ViewGdiplusMapProjection* view : MakeRegisteredMaps(*workspace_)) {
        const std::string name = view->GetViewClassName().toStdString();
        ASSERT_TRUE(PumpUntil([&] {
            auto f = view->CurrentFrame();
            return f && !f->image.isNull() && f->image.size() == view->size();
        })) << name;
        const auto frame = view->CurrentFrame();
        const QImage& image = frame->image;
        double lon = 0, lat = 0;
        const map_projection::Rect area{0, 0, double(image.width()), double(image.height())};
        // The expectation comes from the projection itself: if pixel (1, 1) has no place on the
        // Earth, the map must have an outline and a black corner. Only the return value matters;
        // lon and lat are just there to be filled.
        const bool outline = !map_projection::Unproject(view->ProjectionKind(), area, 1, 1, 0, &lon, &lat);
        // No Earth image: the day colour (white) fills the map. The sample
        // sits between the grid's meridians and parallels (about 15 E, 7 N).
        EXPECT_EQ(Pixel(image, image.width() / 2 + image.width() / 24, image.height() / 2 - image.height() / 24),
                  QColor(Qt::white))
            << name;
        EXPECT_EQ(Pixel(image, 1, 1), outline ? QColor(Qt::black) : QColor(Qt::white)) << name << " corner";
        EXPECT_EQ(view->HasMapOutline(), outline) << name;
    }
}

TEST_F(WorldMapTest, BackgroundsRebuildForCentreAndLandAlphaButNotTimeOrFootprints)
{
    auto* view = Place(new ViewElliptical());
    // Placing the view may have built the backgrounds more than once, so the steps count from here
    // and not from zero.
    const int builds = view->BackgroundBuilds();
    struct Step {
        const char* what;
        std::function<void()> change;
        bool rebuilds;
    };
    // The steps run in order on one view and build on each other. From n builds, the count must
    // read n, n, n + 1 and n + 2; the comparison is exact, so a step that builds twice fails as
    // well.
    const Step steps[] = {
        {"time", [&] { view->Time().AddTimeOffset(3600, true); }, false},
        {"ALPHA_BLEND_FOOTPRINTS", [&] { graphics_.footprints = 10; view->HandOver().Worker().RequestRecalc(); }, false},
        {"centre longitude", [&] { view->PanCenter(view->Time().GetViewJulianDate(), 20, 0, true); }, true},
        {"ALPHA_BLEND_FILL_LAND", [&] { graphics_.fillLand = 10; view->HandOver().Worker().RequestRecalc(); }, true},
    };
    int expected = builds;
    for (const Step& s : steps) {
        // Fetched before the change, since NextFrame waits for a frame other than this one.
        const auto old = view->CurrentFrame();
        s.change();
        ASSERT_TRUE(NextFrame(view, old)) << s.what;
        expected += s.rebuilds ? 1 : 0;
        EXPECT_EQ(view->BackgroundBuilds(), expected) << s.what;
    }
}

TEST_F(WorldMapTest, HoverShowsPositionOrDashesOutsideTheEllipse)
{
    auto* view = Place(new ViewElliptical());
    // Near the corner, outside the ellipse. The status is read straight after each event, without
    // pumping in between.
    QTest::mouseMove(view, QPoint(2, 2));
    EXPECT_EQ(graphics_.status, QStringLiteral("- -"));
    QTest::mouseMove(view, QPoint(view->width() / 2, view->height() / 2));
    EXPECT_NE(graphics_.status, QStringLiteral("- -"));
    // The check above would also pass on an empty text, so this one is needed to show that a
    // position was written.
    EXPECT_FALSE(graphics_.status.isEmpty());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(view, &leave);
    EXPECT_TRUE(graphics_.status.isEmpty());
}

double RenderedCenter(ViewGdiplusMapProjection* view)
{
    // The centre the shown frame was drawn with, not the one last asked for. It needs a frame to
    // exist, so call it after Place.
    return view->CurrentFrame()->renderedCenterLonDeg;
}

TEST_F(WorldMapTest, ArrowsPanOneDegreeAndDragsPanHalfADegreePerPixel)
{
    auto* view = Place(new ViewCylindrical());
    const double start = RenderedCenter(view);
    struct Case {
        const char* what;
        std::function<void()> act;
        double change; // degrees of longitude
    };
    // The changes add up: the centre goes to start + 1, back to start, then to start - 5, because
    // 10 pixels at half a degree each are 5 degrees.
    const QPoint from(200, 100);
    const Case cases[] = {
        {"Left", [&] { QTest::keyClick(view, Qt::Key_Left); }, 1.0},
        {"Right", [&] { QTest::keyClick(view, Qt::Key_Right); }, -1.0},
        {"drag 10 px right",
         [&] {
             // Two moves with the left button held make the drag: the first gives the starting
             // point, the second the distance. In a move event the held button belongs in the
             // buttons argument, while the button argument stays NoButton.
             QMouseEvent first(QEvent::MouseMove, from, view->mapToGlobal(from), Qt::NoButton, Qt::LeftButton,
                               Qt::NoModifier);
             QCoreApplication::sendEvent(view, &first);
             const QPoint to = from + QPoint(10, 0);
             QMouseEvent second(QEvent::MouseMove, to, view->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                                Qt::NoModifier);
             QCoreApplication::sendEvent(view, &second);
         },
         -5.0},
    };
    double expected = start;
    for (const Case& c : cases) {
        const auto old = view->CurrentFrame();
        c.act();
        ASSERT_TRUE(NextFrame(view, old)) << c.what;
        // The next frame may have been drawn before the pan reached the worker, so the wait goes
        // on until a frame has the wanted centre. The small tolerance allows for rounding in the
        // sums.
        ASSERT_TRUE(PumpUntil([&] { return std::abs(RenderedCenter(view) - (expected + c.change)) < 1e-9; }))
            << c.what << ": want " << expected + c.change << " got " << RenderedCenter(view);
        expected += c.change;
    }
}

TEST_F(WorldMapTest, DragFromTheCurrentObjectStartsAnObjectDrag)
{
    auto* view = Place(new DragRecordingMap());
    const ObjectId id = MakeSatelliteId(5);
    // Set by hand, so the test needs neither a drawn satellite nor a hover to make an object
    // current. The left-button move below must then start an object drag.
    view->Objects().SetCurrentObjectId(id);
    const QPoint p(100, 100);
    QMouseEvent move(QEvent::MouseMove, p, view->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &move);
    ASSERT_EQ(view->drags.size(), 1u);
    EXPECT_EQ(view->drags[0], id);
}

// The attribute names of the view's saved "Properties", in order.
std::vector<std::string> SavedKeys(ViewBase& view)
{
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("Views");
    view.SaveToXml(root);
    std::vector<std::string> keys;
    // If the view saved no "Properties", pugixml yields a null node without attributes and the
    // result is empty, which the caller's size check catches.
    for (const pugi::xml_attribute& a : root.first_child().child("Properties").attributes())
        keys.push_back(a.name());
    return keys;
}

TEST_F(WorldMapTest, SettingsSaveInOrderAndRoundTrip)
{
    const std::vector<std::string> order = {
        "DAY_NIGHT", "BOUNDARIES", "BOUNDARIES_UNITEDSTATES", "COASTLINES", "LON_LAT", "FILL_SEAS", "FILL_LAND",
        "TERMINATOR", "COLOR_BOUNDARIES", "COLOR_BACKGROUND", "COLOR_LON_LAT", "COLOR_DAY", "COLOR_NIGHT",
        "COLOR_SEAS", "COLOR_LAND", "COLOR_TERMINATOR", "SHOW_IMAGE", "SYMBOL_SIZE_SATELLITES",
        "SYMBOL_SIZE_OBSERVERS"};
    for (bool cylindrical : {false, true}) {
        ViewGdiplusMapProjection* view = cylindrical ? static_cast<ViewGdiplusMapProjection*>(new ViewCylindrical())
                                                     : new ViewRobinson();
        // Starts from the view's own settings, so the fields not changed here keep their defaults
        // in the comparison after reading back.
        MapSettings s = view->EditedSettings();
        s.colorBackground = 0x123456;
        s.coastlines = 1;
        s.colorLand = 0x00FF00;
        view->SetEditedSettings(s);
        view->SetEditedSymbolSizes({3, 7});
        const std::vector<std::string> keys = SavedKeys(*view);
        std::vector<std::string> want = order;
        // The cylindrical map does not save this key: 18 names are expected of it, and 19 of the
        // Robinson map.
        if (cylindrical)
            std::erase(want, std::string("COLOR_BACKGROUND"));
        // Must stop the test: the range below takes the first want.size() keys and would run past
        // the end of a shorter list. Further keys may follow these and are not compared.
        ASSERT_GE(keys.size(), want.size());
        EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + want.size()), want)
            << (cylindrical ? "cylindrical" : "Robinson");

        pugi::xml_document doc;
        pugi::xml_node root = doc.append_child("Views");
        view->SaveToXml(root);
        pugi::xml_node element = root.first_child();
        ViewGdiplusMapProjection* back = cylindrical
                                             ? static_cast<ViewGdiplusMapProjection*>(new ViewCylindrical(&element))
                                             : new ViewRobinson(&element);
        // A colour that was not saved cannot come back, so the cylindrical map read from the
        // document has the default background, not 0x123456.
        MapSettings want2 = s;
        if (cylindrical)
            want2.colorBackground = MapSettings().colorBackground;
        EXPECT_EQ(back->EditedSettings(), want2);
        EXPECT_EQ(back->EditedSymbolSizes(), (SymbolSizeOffsets{3, 7}));
        // These two views were never placed in a frame, so the test deletes them itself.
        delete back;
        delete view;
    }
}

TEST_F(WorldMapTest, FactoriesMakeEachMapAndADocumentElementKeepsItsClass)
{
    RegisterMaps();
    // Without registrations the loop below would check nothing and still pass.
    ASSERT_FALSE(registered_.empty());
    for (const std::string& name : registered_) {
        // The views made here stay open and pile up over the loop, so the count is compared with
        // the one just before and the new view is looked for at the end of the list.
        const std::vector<ViewBase*> before = workspace_->MdiViews();
        ASSERT_TRUE(ViewFactoryRegistry::Instance().Create(name, nullptr)) << name;
        Drain();
        const std::vector<ViewBase*> after = workspace_->MdiViews();
        ASSERT_EQ(after.size(), before.size() + 1) << name;
        ViewBase* made = after.back();
        EXPECT_EQ(made->GetViewClassName().toStdString(), name);

        pugi::xml_document doc;
        pugi::xml_node root = doc.append_child("Views");
        made->SaveToXml(root);
        const pugi::xml_node element = root.first_child();
        EXPECT_EQ(std::string(element.name()), name);
        // The element is only a handle into doc, so doc has to stay alive while the view is made
        // from it.
        ASSERT_TRUE(ViewFactoryRegistry::Instance().Create(element.name(), &element)) << name;
        Drain();
        EXPECT_EQ(workspace_->MdiViews().back()->GetViewClassName().toStdString(), name);
    }
}

TEST_F(WorldMapTest, OverlayCommandsBeforeTheBaseCommands)
{
    auto* view = Place(new ViewSinusoidal());
    struct Case {
        const char* command;
        bool ok;
    };
    // All run in order on one view. Lower-case words are accepted, deleting all lines succeeds
    // with none there, deleting a symbol that does not exist fails, and 1e999 is refused because
    // it is beyond the range of a double.
    const Case cases[] = {
        {"ADD|SYMBOL|A|x|1|10|FF0000||0|51.5", true},
        {"add|text|T|hello|FFFFFF||0.5|0.5", true},
        {"DEL|SYMBOL|missing", false},
        {"DEL|LINE|ALL", true},
        {"ADD", false},
        {"PRESET|SYMBOL|100000", false},
        {"ADD|SYMBOL|N|x|1|10|FF0000||0|1e999", false},
    };
    for (const Case& c : cases) {
        QString reply;
        EXPECT_EQ(view->ExecuteCommand(QString::fromLatin1(c.command), reply), c.ok) << c.command;
        EXPECT_TRUE(reply.isEmpty()) << c.command;
    }
    // Only symbol A is left: the text is not counted among the symbols, and the refused commands
    // neither added nor removed one.
    EXPECT_EQ(view->Overlays().Symbols().Size(), 1u);
}

TEST_F(WorldMapTest, WindowKeepsAnsweringWhileTheWorkerIsHeld)
{
    auto* view = Place(new ViewRobinson());
    // Frames drawn during Place may have set the event already. The order matters: reset, then
    // hold, then the pan, so that the wait below answers to the held frame.
    graphics_.entered.ResetEvent();
    graphics_.hold = true;
    view->PanCenter(view->Time().GetViewJulianDate(), 5, 0, true); // new backgrounds: the day image is asked for
    // If the worker never got there, the calls below would run against a free worker and prove
    // nothing.
    ASSERT_TRUE(graphics_.entered.Wait(std::chrono::seconds(10)));
    // The worker now waits inside its frame; none of these may wait for it.
    view->parentWidget()->resize(700, 450);
    QTest::keyClick(view, Qt::Key_Left);
    QTest::mouseMove(view, QPoint(50, 50));
    QString reply;
    EXPECT_TRUE(view->ExecuteCommand(QStringLiteral("ADD|TEXT|T|x|FFFFFF||0.1|0.1"), reply));
    view->repaint();
    // Released only after all the calls above have returned. Had one of them waited for the
    // worker, the test would hang here instead of reaching this line.
    graphics_.latch.Set();
    // The resize came while the worker was held; a frame of the new size shows that the request
    // was not lost.
    EXPECT_TRUE(PumpUntil([&] {
        auto f = view->CurrentFrame();
        return f && f->image.size() == view->size();
    }));
}

} // namespace

namespace {

TEST_F(WorldMapTest, PropertySheetOpensWithTheFrameworksPages)
{
    auto* view = Place(new ViewRobinson());
    view->Sheet().ShowProperties(true, 0, false);
    Drain();
    view->Sheet().HidePropertySheet();
    Drain();
    // The map still draws after the sheet came and went.
    const auto old = view->CurrentFrame();
    // Asks for a frame outright, since nothing else here has to cause one and NextFrame would
    // otherwise wait in vain.
    view->HandOver().Worker().RequestRecalc();
    EXPECT_TRUE(NextFrame(view, old));
}

} // namespace
