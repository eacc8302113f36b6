// The radar's own page driven as a user would (clicks, typed text, Apply),
// its registration with the graphic views, and a window that never waits
// while the worker is held inside a next-pass frame of 1,000 satellites.

#include "radar_view_support.h"
#include "view_base_support.h"
#include "worker_test_support.h"

#include "model/instances/SatelliteInstance.h"
#include "ui/CenterForm.h"
#include "ui/ColorButton.h"
#include "views/framework/worker/ViewEvent.h"
#include "views/graphics/GraphicServices.h"
#include "views/graphics/WorldMaps.h"
#include "views/graphics/radar/RadarViews.h"
#include "views/graphics/radar/ViewRadar.h"
#include "views/graphics/radar/ViewRadarPP.h"
#include "ui/CommandIds.h"
#include "views/framework/output/FontSettings.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <string>

using namespace viewtest;

namespace {

// Places a radar view through the shared fixture, fills the view's property page, works its
// controls as a user would, applies the page and compares what the view then holds as edited
// settings, font, symbol sizes or centre. Settings are read directly, while the font and the
// centre are read or written under the worker's group lock. One test looks through the view
// registrations instead. The last one stops the worker inside a frame and shows that keys,
// hovering and repainting still get through, then lets it go and waits for a new frame.
class RadarPageTest : public RadarViewFixture {};

// Refills the view's own page from its present edited state, so a caller starts from what the last
// apply left and not from text or ticks still standing in the controls. The cast relies on the
// radar's own page being a ViewRadarPP.
ViewRadarPP* PageOf(ViewRadar* view)
{
    auto* page = static_cast<ViewRadarPP*>(view->GetOwnPage());
    view->InitPropertyPage(*page);
    return page;
}

} // namespace

// Each check box sets its own option and nothing else; the swatches and the
// magnitude come back as they were written.
TEST_F(RadarPageTest, CheckBoxesSwatchesAndMagnitudeReachTheEditedSettings)
{
    ViewRadar* view = Place(new ViewRadar(), 400, 300);
    struct Case {
        int id;
        // A pointer to member lets one loop body read and flip whichever option belongs to the box
        // under test.
        bool RadarOptions::*option;
    };
    const Case cases[] = {
        {ViewRadarPP::kShowStarsId, &RadarOptions::showStars},
        {ViewRadarPP::kShowConstellationLinesId, &RadarOptions::showConstellationLines},
        {ViewRadarPP::kShowBoundariesId, &RadarOptions::showBoundaries},
        {ViewRadarPP::kShowConstellationNamesId, &RadarOptions::showConstellationNames},
        {ViewRadarPP::kShowAltAzGridId, &RadarOptions::showAltAzGrid},
        {ViewRadarPP::kShowRaDecGridId, &RadarOptions::showRaDecGrid},
        {ViewRadarPP::kShowCentralPositionId, &RadarOptions::showCentralPosition},
        {ViewRadarPP::kShowNextPassOnlyId, &RadarOptions::showNextPassOnly},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ViewRadarPP* page = PageOf(view);
        // Taken anew for each box, because the options flipped by earlier rounds stay applied: the
        // second round starts with showStars already turned over.
        const RadarSettings before = view->EditedSettings();
        auto* box = page->Control<QCheckBox>(c.id);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->isChecked(), before.options.*c.option);
        box->click();
        ASSERT_TRUE(view->ApplyPropertyPage(*page));
        RadarSettings want = before;
        want.options.*c.option = !(before.options.*c.option);
        // Compares the whole settings, so a box that also wrote a neighbouring option would fail
        // here.
        EXPECT_EQ(view->EditedSettings(), want);
    }

    // Written colours and magnitude read back unchanged.
    RadarSettings settings;
    // Nine different values, so that two swatches wired to each other's colour would show. The
    // third, 0x070809, is expected at the background swatch and the ninth, 0x191A1B, at the
    // horizon mask.
    settings.colors = {0x010203, 0x040506, 0x070809, 0x0A0B0C, 0x0D0E0F, 0x101112, 0x131415, 0x161718, 0x191A1B};
    settings.limitingMagnitude = 3;
    view->SetEditedSettings(settings);
    ViewRadarPP* page = PageOf(view);
    EXPECT_EQ(page->Control<ColorButton>(ViewRadarPP::kHorizonMaskColorId)->GetColor(), 0x191A1Bu);
    EXPECT_EQ(page->Control<ColorButton>(ViewRadarPP::kBackgroundColorId)->GetColor(), 0x070809u);
    EXPECT_EQ(page->Control<QLineEdit>(ViewRadarPP::kLimitingMagnitudeId)->text(), QStringLiteral("3"));
    // Applying an untouched page must lose nothing, including the colours not looked at one by one
    // above.
    ASSERT_TRUE(view->ApplyPropertyPage(*page));
    EXPECT_EQ(view->EditedSettings(), settings);
}

// The font size and the symbol sizes are additions: beside each the page
// says what the number gives in this window, 0 named the default. Typing
// changes the note; what is stored stays the number typed.
TEST_F(RadarPageTest, SizeNotesSayWhatTheNumbersGiveInThisWindow)
{
    ViewRadar* view = Place(new ViewRadar(), 800, 400);
    ViewRadarPP* page = PageOf(view);
    auto* size = page->Control<QLineEdit>(ViewFont::kSizeEditId);
    ASSERT_NE(size, nullptr);
    // The note is found by object name, which is "sizeMeaning" followed by the id of the edit it
    // stands beside.
    auto* note = page->findChild<QLabel*>(QStringLiteral("sizeMeaning%1").arg(ViewFont::kSizeEditId));
    ASSERT_NE(note, nullptr);
    // The expected points come from the same scaling the view's font uses, with the view's own
    // rectangle, so the test holds no fixed point size. The argument is an offset: 0 gives the
    // default size for this window and 3 gives that size changed by three steps.
    const auto points = [&](int offset) {
        FontSettings font;
        font.size = offset;
        return ViewFont::ScaledFontSize(font, view->rect());
    };
    EXPECT_EQ(size->text(), QStringLiteral("0"));
    EXPECT_EQ(note->text(), QStringLiteral("0 = the default: %1 pt in this window").arg(points(0)));
    // Selecting the text first makes the typed 3 replace the 0; otherwise the field would hold
    // both digits.
    size->selectAll();
    QTest::keyClicks(size, QStringLiteral("3"));
    EXPECT_EQ(note->text(), QStringLiteral("%1 pt in this window").arg(points(3)));
    ASSERT_TRUE(view->ApplyPropertyPage(*page));
    {
        // The block ends the lock before the page is used and applied again further down.
        std::lock_guard lock(view->HandOver().Worker().GroupLock());
        EXPECT_EQ(view->EditedFont().size, 3);
    }

    auto* satellites = page->Control<QLineEdit>(ViewProjection::kSatelliteSymbolSizeEdit);
    ASSERT_NE(satellites, nullptr);
    auto* symbolNote =
        page->findChild<QLabel*>(QStringLiteral("sizeMeaning%1").arg(ViewProjection::kSatelliteSymbolSizeEdit));
    ASSERT_NE(symbolNote, nullptr);
    // The note gives twice what ScaleSymbolSize returns for the view's width.
    EXPECT_EQ(symbolNote->text(),
              QStringLiteral("0 = the default: %1 pixels in this window").arg(2 * ScaleSymbolSize(0, view->width())));
    satellites->selectAll();
    // A negative offset is a valid entry. It arrives key by key, so the note passes through a lone
    // minus sign before it settles on -2.
    QTest::keyClicks(satellites, QStringLiteral("-2"));
    EXPECT_EQ(symbolNote->text(), QStringLiteral("%1 pixels in this window").arg(2 * ScaleSymbolSize(-2, view->width())));
    ASSERT_TRUE(view->ApplyPropertyPage(*page));
    EXPECT_EQ(view->EditedSymbolSizes().satelliteSymbolSize, -2);
}

// A magnitude that is no whole number is refused naming the field, the
// settings unchanged; the spin steps within 0..6.
TEST_F(RadarPageTest, MagnitudeRefusalsAndSpinRange)
{
    // The sink swallows the message; the test reads the refusal text from the page's LastRefusal
    // instead.
    ViewPropertyPage::SetRefusalSink([](QWidget*, const QString&) {});
    ViewRadar* view = Place(new ViewRadar(), 400, 300);
    struct Case {
        const char* typed;
        int want; // -1: refused
    };
    // The refused entries come after 4 has been applied, so "unchanged" means the magnitude is
    // still 4. The 9 is accepted although the spin stops at 6: the range limits the stepping, not
    // the typing.
    const Case cases[] = {{"4", 4}, {"x", -1}, {"-", -1}, {"", -1}, {"0", 0}, {"9", 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ViewRadarPP* page = PageOf(view);
        const RadarSettings before = view->EditedSettings();
        auto* edit = page->Control<QLineEdit>(ViewRadarPP::kLimitingMagnitudeId);
        edit->selectAll();
        // Empties the field explicitly, since for the "" case keyClicks types nothing and the old
        // number would otherwise remain.
        edit->del();
        QTest::keyClicks(edit, QString::fromLatin1(c.typed));
        const bool applied = view->ApplyPropertyPage(*page);
        if (c.want < 0) {
            EXPECT_FALSE(applied);
            EXPECT_TRUE(page->LastRefusal().startsWith(QStringLiteral("Limiting magnitude: ")))
                << page->LastRefusal().toStdString();
            EXPECT_EQ(view->EditedSettings(), before);
        } else {
            EXPECT_TRUE(applied);
            EXPECT_EQ(view->EditedSettings().limitingMagnitude, c.want);
        }
    }
    ViewRadarPP* page = PageOf(view);
    auto* edit = page->Control<QLineEdit>(ViewRadarPP::kLimitingMagnitudeId);
    EXPECT_EQ(edit->maxLength(), 1);
    // Starts at the upper end, where one more step up must leave 6; the same is done below with 0
    // and a step down.
    edit->setText(QStringLiteral("6"));
    QTest::keyClick(edit, Qt::Key_Up);
    EXPECT_EQ(edit->text(), QStringLiteral("6"));
    edit->setText(QStringLiteral("0"));
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_EQ(edit->text(), QStringLiteral("0"));
}

// The centre: no object choice; the page opens on north and west with both
// degrees 0; a typed latitude turns an observer centre into the position.
TEST_F(RadarPageTest, CentreRowsChooseThePositionOnEdit)
{
    ViewRadar* view = Place(new ViewRadar(), 400, 300);
    // Fetched without PageOf, because the north and west ticks must be checked before the view
    // fills the page.
    auto* page = static_cast<ViewRadarPP*>(view->GetOwnPage());
    CenterControls controls = FindCenterControls(*page);
    EXPECT_EQ(controls.objectRadio, nullptr);
    ASSERT_TRUE(controls.observerRadio && controls.longitudeRadio && controls.latitude && controls.longitude);
    EXPECT_TRUE(controls.north->isChecked());
    EXPECT_TRUE(controls.west->isChecked());
    EXPECT_EQ(controls.longitude->maxLength(), 3);
    view->InitPropertyPage(*page);
    // Chosen on purpose first, so that the later switch to the position can only come from typing
    // the latitude.
    controls.observerRadio->setChecked(true);
    controls.latitude->selectAll();
    QTest::keyClicks(controls.latitude, QStringLiteral("48"));
    EXPECT_TRUE(controls.longitudeRadio->isChecked());
    EXPECT_FALSE(controls.observerRadio->isChecked());
    controls.longitude->setText(QStringLiteral("11"));
    // East has to be picked for +11; with West the same digits would mean a negative longitude.
    controls.east->click();
    ASSERT_TRUE(view->ApplyPropertyPage(*page));
    std::lock_guard lock(view->HandOver().Worker().GroupLock());
    ASSERT_EQ(view->EditedCenter().GetType(), ViewCenter::kFixedPosition);
    EXPECT_NEAR(view->EditedCenter().GetFixedPosition().GetLatitudeDeg(), 48, 1e-9);
    EXPECT_NEAR(view->EditedCenter().GetFixedPosition().GetLongitudeDeg(), 11, 1e-9);
}

// Pins the fault where a centre on longitude 0 kept the page's starting West
// while the view's texts said E: the filled page shows the hemispheres the
// position texts give.
TEST_F(RadarPageTest, TheFilledCentreShowsTheHemispheresOfThePositionTexts)
{
    ViewRadar* view = Place(new ViewRadar(), 400, 300);
    auto* page = static_cast<ViewRadarPP*>(view->GetOwnPage());
    const CenterControls controls = FindCenterControls(*page);
    ASSERT_TRUE(controls.east && controls.west && controls.north && controls.south);
    page->Initialize();
    struct Case {
        double longitudeDeg, latitudeDeg;
        bool east, north;
    };
    // Zero counts as east and north. The hemisphere follows the sign before rounding: longitude
    // -0.4 shows the text 0 but still ticks West.
    const Case cases[] = {
        {0.0, 0.0, true, true}, {-12.0, -3.0, false, false}, {-0.4, 0.4, false, true}, {0.0, -0.4, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.longitudeDeg) + " " + std::to_string(c.latitudeDeg));
        {
            std::lock_guard lock(view->HandOver().Worker().GroupLock());
            view->EditedCenter().SetFixedPosition(c.longitudeDeg, c.latitudeDeg, 0.0);
        }
        view->InitPropertyPage(*page);
        EXPECT_EQ(controls.east->isChecked(), c.east);
        EXPECT_EQ(controls.west->isChecked(), !c.east);
        EXPECT_EQ(controls.north->isChecked(), c.north);
        EXPECT_EQ(controls.south->isChecked(), !c.north);
        // The field holds whole degrees without a sign, so -12.0 reads 12 and the hemisphere
        // button carries the rest.
        EXPECT_EQ(controls.longitude->text(), QString::number(std::abs(std::lround(c.longitudeDeg))));
    }
}

// File > New > Radar and saved documents find the radar by its element.
TEST(RadarRegistration, RegisteredWithTheGraphicViews)
{
    bool found = false;
    for (const ViewRegistration& view : RadarViewRegistrations(nullptr)) {
        if (view.elementName == ViewRadar::kElement) {
            found = true;
            EXPECT_EQ(view.commandId, command_id::kNewRadar);
            // target gives null unless the maker holds exactly this function pointer type, so
            // wrapping CreateView in a lambda would fail the next check.
            auto* const* target = view.maker.target<bool (*)(const pugi::xml_node*)>();
            ASSERT_NE(target, nullptr);
            EXPECT_EQ(*target, &ViewRadar::CreateView);
        }
    }
    // Without this the test would pass when no registration carries the radar's element.
    EXPECT_TRUE(found);
}

namespace {

constexpr uint32_t kFirst = 1000;
constexpr uint32_t kCount = 1000;

// A radar whose next frame waits inside its layers until released.
class HeldRadar final : public ViewRadar, public NextFrameHold {
protected:
    void DrawLayers(QPainter& painter, const QRect& rect, const DrawingContext& drawing) override
    {
        // Waits before the base class draws, so the held frame is still unfinished and cannot be
        // published.
        WaitIfHeld();
        ViewRadar::DrawLayers(painter, rect, drawing);
    }
};

// A failed ASSERT returns from the test at once; this destructor then still frees the worker. On
// the normal path Release runs twice, so it must bear a second call.
struct ReleaseOnExit {
    HeldRadar* view;
    ~ReleaseOnExit() { view->Release(); }
};

} // namespace

TEST_F(RadarPageTest, WindowAnswersWhileTheWorkerHoldsANextPassFrame)
{
    worker_test::FillCatalog(services_.satellites, kFirst, kCount);
    HeldRadar* view = Place(new HeldRadar(), 600, 600);
    // Declared before the locks below, so on an early return they are let go first and the worker
    // is released after them.
    ReleaseOnExit release{view};
    {
        std::lock_guard lock(view->HandOver().Worker().GroupLock());
        view->EditedCenter().SetFixedPosition(0, 52, 0);
    }
    RadarSettings settings;
    settings.options.showNextPassOnly = true;
    view->SetEditedSettings(settings);
    CSharedPtr<SatelliteInstance> style(new SatelliteInstance());
    TrackableObjectInstance::Attributes attributes = style->GetAttributes();
    attributes.displayLabel = false;
    style->SetAttributes(attributes);

    // Armed before the satellites are added and the recalculation is requested, so the frame drawn
    // with them cannot slip past the hold.
    view->HoldNext();
    {
        std::lock_guard lock(view->HandOver().Worker().GroupLock());
        for (uint32_t n = kFirst; n < kFirst + kCount; ++n)
            ASSERT_TRUE(view->GetSatelliteGroup().AddSatelliteWithStyle(n, Find(n), style.Get()));
    }
    view->HandOver().Worker().RequestRecalc();
    // From here on the worker is known to stand inside DrawLayers; acting earlier would prove
    // nothing about a busy worker.
    ASSERT_TRUE(PumpUntil([&] { return view->Entered().IsSet(); }));
    // May be null if no frame has been published yet, which is why the final wait tests for a
    // frame as well as for a change.
    const auto before = view->CurrentFrame();

    // The worker holds its frame; each of these returns without it.
    QTest::keyClick(view, Qt::Key_Left);
    const size_t statusBefore = graphics_.texts.size();
    QTest::mouseMove(view, QPoint(300, 200));
    view->repaint();
    Drain();
    // Still held after all the input, so none of the calls above waited for the frame to finish.
    EXPECT_TRUE(view->Held());
    EXPECT_EQ(view->CurrentFrame(), before) << "nothing is published while the worker is held";
    EXPECT_GT(graphics_.texts.size(), statusBefore) << "hovering answered from the frame at hand";
    {
        std::lock_guard lock(view->HandOver().Worker().GroupLock());
        // One press of Left moved the edited centre from longitude 0 to 1 while the published
        // frame stayed the old one.
        EXPECT_NEAR(view->EditedCenter().GetFixedPosition().GetLongitudeDeg(), 1, 1e-9);
    }
    {
        // Tries the lock instead of waiting for it, so a worker that kept it while drawing gives a
        // failed check and not a hung test.
        std::unique_lock lock(view->HandOver().Worker().GroupLock(), std::try_to_lock);
        EXPECT_TRUE(lock.owns_lock()) << "the group lock is free while the worker draws";
    }

    view->Release();
    ASSERT_TRUE(PumpUntil([&] {
        const auto f = view->CurrentFrame();
        return f && f != before;
    }));
}
