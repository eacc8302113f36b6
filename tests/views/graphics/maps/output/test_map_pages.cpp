// The world maps' own page in a real child frame: the enabling of the colour
// swatches, the symbol size spins, filling that marks nothing, Apply into
// the edited settings and the document, the overlays left alone, and the
// cylindrical page without the background colour.

#include "map_layer_test_support.h"

#include "ui/CenterForm.h"
#include "ui/ColorButton.h"
#include "ui/SpinButtons.h"
#include "views/graphics/MapPages.h"
#include "views/graphics/WorldMaps.h"
#include "views/graphics/maps/cylindrical/CylindricalMap.h"
#include "views/graphics/maps/elliptical/EllipticalMap.h"
#include "views/graphics/maps/robinson/RobinsonMap.h"
#include "views/graphics/maps/sinusoidal/SinusoidalMap.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <pugixml.hpp>

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

using namespace viewtest;

namespace {

using PP = ViewGdiplusMapProjectionPP;

class MapPageTest : public MapLayerFixture {
protected:
    // The view's own page, shown once so that the view fills it.
    template <class View>
    PP* OpenPage(View* view)
    {
        auto* page = dynamic_cast<PP*>(view->GetOwnPage());
        EXPECT_NE(page, nullptr);
        if (page)
            page->Initialize();
        return page;
    }
    static QCheckBox* Check(PP* page, int id) { return page->Control<QCheckBox>(id); }
    static ColorButton* Swatch(PP* page, int id) { return page->Control<ColorButton>(id); }
};

// Each check box enables the swatches that follow it; the colours stay.
TEST_F(MapPageTest, ChecksEnableTheirSwatchesAndKeepTheColours)
{
    auto* view = Place(new ViewRobinson(), 320, 200);
    MapSettings settings;
    settings.colorDay = 0x112233;
    settings.colorNight = 0x445566;
    settings.fillLand = 0;
    settings.fillSeas = 0;
    settings.terminator = 0;
    view->SetEditedSettings(settings);
    PP* page = OpenPage(view);
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->IsModified());

    struct Case {
        int check;
        std::vector<int> swatches;
        bool enabledWhenChecked;
    };
    for (const Case& c : {Case{PP::kShowImage, {PP::kColorDay, PP::kColorNight}, false},
                          Case{PP::kFillLand, {PP::kColorLand}, true}, Case{PP::kFillSeas, {PP::kColorSeas}, true},
                          Case{PP::kTerminator, {PP::kColorTerminator}, true}}) {
        SCOPED_TRACE(c.check);
        QCheckBox* check = Check(page, c.check);
        ASSERT_TRUE(check);
        for (bool on : {true, false, true}) {
            if (check->isChecked() != on)
                QTest::mouseClick(check, Qt::LeftButton);
            ASSERT_EQ(check->isChecked(), on);
            for (int id : c.swatches)
                EXPECT_EQ(Swatch(page, id)->isEnabled(), on == c.enabledWhenChecked) << id;
        }
    }
    EXPECT_TRUE(page->IsModified());
    EXPECT_EQ(Swatch(page, PP::kColorDay)->GetColor(), 0x112233u);
    EXPECT_EQ(Swatch(page, PP::kColorNight)->GetColor(), 0x445566u);
    // The swatches that follow no check box are always on.
    for (int id : {PP::kColorLonLat, PP::kColorBoundaries, PP::kColorBackground})
        EXPECT_TRUE(Swatch(page, id)->isEnabled()) << id;
}

// The symbol size spins stop at -5 and 5; a typed 9 is applied as typed.
TEST_F(MapPageTest, SymbolSizeSpinsStopAtTheirRangeAndTypedValuesApply)
{
    auto* view = Place(new ViewElliptical(), 320, 200);
    PP* page = OpenPage(view);
    ASSERT_TRUE(page);
    // The offsets the view holds show, 0 included.
    EXPECT_EQ(page->Control<QLineEdit>(ViewProjection::kSatelliteSymbolSizeEdit)->text(), QStringLiteral("0"));
    EXPECT_EQ(page->Control<QLineEdit>(ViewProjection::kObserverSymbolSizeEdit)->text(), QStringLiteral("0"));
    EXPECT_FALSE(page->IsModified());
    struct Case {
        int edit, spin;
    };
    for (const Case& c : {Case{ViewProjection::kSatelliteSymbolSizeEdit, PP::kSatelliteSizeSpin},
                          Case{ViewProjection::kObserverSymbolSizeEdit, PP::kObserverSizeSpin}}) {
        auto* edit = page->Control<QLineEdit>(c.edit);
        auto* spin = page->Control<SpinButtons>(c.spin);
        ASSERT_TRUE(edit && spin);
        EXPECT_EQ(spin->Minimum(), -5);
        EXPECT_EQ(spin->Maximum(), 5);
        for (int i = 0; i < 8; ++i)
            spin->StepBy(1, 1);
        EXPECT_EQ(edit->text(), QStringLiteral("5"));
        for (int i = 0; i < 12; ++i)
            spin->StepBy(-1, 1);
        EXPECT_EQ(edit->text(), QStringLiteral("-5"));
        edit->clear();
        QTest::keyClicks(edit, QStringLiteral("9"));
    }
    EXPECT_TRUE(page->IsModified());
    ASSERT_TRUE(page->ApplyToView());
    EXPECT_EQ(view->EditedSymbolSizes().satelliteSymbolSize, 9);
    EXPECT_EQ(view->EditedSymbolSizes().observerSymbolSize, 9);
}

// Filling marks nothing; Apply with nothing changed leaves the settings and
// the overlay tables as they were; Apply after edits reaches the document.
TEST_F(MapPageTest, FillingMarksNothingAndApplyReachesTheDocument)
{
    auto* view = Place(new ViewSinusoidal(), 320, 200);
    QString reply;
    ASSERT_TRUE(view->ExecuteCommand(QStringLiteral("ADD|SYMBOL|A|x|1|10|FF0000||0|51.5"), reply));
    ASSERT_TRUE(view->ExecuteCommand(QStringLiteral("ADD|TEXT|T|hello|FFFFFF||0.5|0.5"), reply));
    const auto overlayCounts = [view] {
        return std::vector<size_t>{view->Overlays().Symbols().Size(), view->Overlays().Lines().Size(),
                                   view->Overlays().Texts().Size()};
    };
    const std::vector<size_t> before = overlayCounts();
    MapSettings settings;
    settings.lonLat = 0;
    settings.colorBackground = 0x203040;
    view->SetEditedSettings(settings);
    PP* page = OpenPage(view);
    ASSERT_TRUE(page);
    view->InitPropertyPage(*page);
    EXPECT_FALSE(page->IsModified());
    EXPECT_FALSE(Check(page, PP::kLonLat)->isChecked());
    EXPECT_EQ(Swatch(page, PP::kColorBackground)->GetColor(), 0x203040u);

    ASSERT_TRUE(page->ApplyToView());
    EXPECT_EQ(view->EditedSettings(), settings);
    EXPECT_EQ(overlayCounts(), before);
    SymbolExtra symbol;
    ASSERT_TRUE(view->Overlays().Symbols().Find("A", symbol));
    EXPECT_EQ(symbol.text, "x");

    QTest::mouseClick(Check(page, PP::kLonLat), Qt::LeftButton);
    QTest::mouseClick(Check(page, PP::kCoastlines), Qt::LeftButton);
    ASSERT_TRUE(page->ApplyToView());
    pugi::xml_document document;
    pugi::xml_node root = document.append_child("Views");
    view->SaveToXml(root);
    const pugi::xml_node properties = root.first_child().child("Properties");
    ASSERT_TRUE(properties);
    EXPECT_EQ(properties.attribute("LON_LAT").as_int(), 1);
    EXPECT_EQ(properties.attribute("COASTLINES").as_int(), 1);
    EXPECT_EQ(properties.attribute("COLOR_BACKGROUND").as_uint(), 0x203040u);
}

// The cylindrical page has no background colour and never writes it.
TEST_F(MapPageTest, CylindricalPageHasNoBackgroundColour)
{
    auto* view = Place(new ViewCylindrical(), 320, 200);
    PP* page = OpenPage(view);
    ASSERT_TRUE(page);
    EXPECT_EQ(dynamic_cast<ViewCylindricalPP*>(page), page);
    EXPECT_EQ(Swatch(page, PP::kColorBackground), nullptr);
    for (int id : {PP::kShowImage, PP::kDayNight, PP::kLonLat, PP::kBoundaries, PP::kCoastlines,
                   PP::kInternalBoundaries, PP::kFillLand, PP::kFillSeas, PP::kTerminator})
        EXPECT_NE(Check(page, id), nullptr) << id;
    ASSERT_TRUE(page->ApplyToView());
    pugi::xml_document document;
    pugi::xml_node root = document.append_child("Views");
    view->SaveToXml(root);
    EXPECT_FALSE(root.first_child().child("Properties").attribute("COLOR_BACKGROUND"));
}

} // namespace

namespace {

// A new page shows West and 0; a longitude typed while another centre is
// chosen, or a hemisphere clicked, centres on the position.
TEST_F(MapPageTest, TypedLongitudeCentresOnThePosition)
{
    auto* view = Place(new ViewElliptical(), 320, 200);
    auto* page = dynamic_cast<PP*>(view->GetOwnPage());
    ASSERT_TRUE(page);
    const CenterControls fresh = FindCenterControls(*page);
    ASSERT_TRUE(fresh.west && fresh.longitude && fresh.longitudeRadio && fresh.objectRadio);
    EXPECT_TRUE(fresh.west->isChecked());
    EXPECT_EQ(fresh.longitude->text(), QStringLiteral("0"));
    EXPECT_EQ(fresh.longitude->maxLength(), 3);
    page->Initialize();
    const CenterControls c = FindCenterControls(*page);
    for (int round = 0; round < 2; ++round) {
        page->SetModified(false);
        c.objectRadio->setChecked(true);
        if (round == 0)
            QTest::keyClicks(c.longitude, QStringLiteral("5"));
        else
            c.east->click();
        EXPECT_TRUE(c.longitudeRadio->isChecked()) << round;
        EXPECT_FALSE(c.objectRadio->isChecked()) << round;
        EXPECT_TRUE(page->IsModified()) << round;
    }
}

// Pins the fault where a centre on longitude 0 kept the page's starting West
// while the view's texts said E: the filled page shows the hemisphere the
// position texts give, on every map.
TEST_F(MapPageTest, TheFilledCentreShowsTheHemisphereOfThePositionTexts)
{
    struct Case {
        double longitudeDeg;
        bool east;
        const char* shown;
    };
    const Case cases[] = {{0.0, true, "0"}, {-12.0, false, "12"}, {-0.4, false, "0"}, {0.0, true, "0"}, {12.0, true, "12"}};
    for (ViewGdiplusMapProjection* view : std::vector<ViewGdiplusMapProjection*>{
             Place(new ViewCylindrical(), 320, 200), Place(new ViewElliptical(), 320, 200),
             Place(new ViewRobinson(), 320, 200), Place(new ViewSinusoidal(), 320, 200)}) {
        SCOPED_TRACE(view->GetViewClassName().toStdString());
        PP* page = OpenPage(view);
        ASSERT_TRUE(page);
        const CenterControls c = FindCenterControls(*page);
        ASSERT_TRUE(c.east && c.west && c.longitude);
        for (const Case& k : cases) {
            SCOPED_TRACE(k.longitudeDeg);
            {
                std::lock_guard lock(view->HandOver().Worker().GroupLock());
                view->EditedCenter().SetFixedPosition(k.longitudeDeg, 0.0, 0.0);
            }
            view->InitPropertyPage(*page);
            EXPECT_EQ(c.east->isChecked(), k.east);
            EXPECT_EQ(c.west->isChecked(), !k.east);
            EXPECT_EQ(c.longitude->text(), QString::fromLatin1(k.shown));
            EXPECT_FALSE(page->IsModified());
        }
    }
}

} // namespace
