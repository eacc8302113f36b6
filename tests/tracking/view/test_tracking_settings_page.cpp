// The tracking view's own settings page in the view's real sheet: filling
// and reading back every tab, the six checks (the sheet stays open on the
// failing tab and nothing is stored), bad input, the document round trip,
// the keyboard and the spins' steps.
#include "support/table_view_support.h"
#include "FakeRotorPlugin.h"

#include "model/core/StringIds.h"
#include "model/core/StringTable.h"
#include "tracking/RotorLog.h"
#include "tracking/view/TrackingSettingsPage.h"
#include "tracking/view/ViewTracking.h"
#include "ui/AppText.h"
#include "ui/CenterForm.h"
#include "ui/SpinButtons.h"
#include "views/framework/output/FontSettings.h"
#include "views/framework/properties/ViewProperties.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <cmath>
#include <system_error>

using namespace tabletest;

namespace {

// Values inside every check, unlike the defaults in every field.
TrackingSettings Changed()
{
    TrackingSettings s;
    // The round trip types these values into the page, and the Configure fields take five
    // characters at most, so the offsets and deadbands here must stay that short; "-2.5" fits.
    s.azimuthOffsetDegrees = 1.5;
    s.elevationOffsetDegrees = -2.5;
    s.azimuthDeadbandDegrees = 3.5;
    s.elevationDeadbandDegrees = 4.5;
    s.azimuthMinimumDegrees = -10;
    s.azimuthMaximumDegrees = 450;
    s.elevationMinimumDegrees = 5;
    s.elevationMaximumDegrees = 170;
    // The park position has to lie within the limits set above: 90.5 within -10 to 450 and 45.5
    // within 5 to 170. Narrowing a limit without moving it would make this set fail the park
    // check.
    s.parkAzimuthDegrees = 90.5;
    s.parkElevationDegrees = 45.5;
    s.parkWhenNotTracking = 0;
    s.parkWhenExiting = 0;
    s.presetElevationDegrees = 10.5;
    s.presetMinutes = 4;
    // The round trip test sets the tick boxes for this value and the three below by hand, so a
    // change here needs the same change there.
    s.preset = 0;
    s.logToFile = 1;
    s.logWithoutOffsets = 1;
    s.reportWithoutOffsets = 1;
    // With logging on, OK checks the folder part of this path, so it must be one that exists and
    // takes files, or the round trip ends in a refusal.
    s.logFileName = "/tmp/rotor";
    s.azimuthOffsetClockwiseDegrees = 1.5;
    s.azimuthOffsetCounterClockwiseDegrees = -1.5;
    s.elevationOffsetAscendingDegrees = 2.5;
    s.elevationOffsetDescendingDegrees = -3.5;
    return s;
}

// Opens a tracking view with its sheet on screen and works the page as a user would, by keys and
// clicks. The page's messages go to a list instead of a box that would wait for an answer. page_
// and sheet_ belong to the view opened last, and each test closes its view itself.
class TrackingSettingsPageTest : public TableViewFixture {
protected:
    void SetUp() override
    {
        TableViewFixture::SetUp();
        // The sink is shared by every page and captures this fixture, so TearDown has to remove it
        // before the fixture is destroyed.
        ViewTrackingPP::SetMessageSink([this](QWidget*, const QString& text) { messages_.push_back(text); });
    }
    void TearDown() override
    {
        ViewTrackingPP::SetMessageSink(nullptr);
        // The delay is static too; without this the 20 ms that the held arrow test sets would
        // carry over into later tests.
        SpinButtons::SetAccelerateAfterMsForTesting(0);
        TableViewFixture::TearDown();
    }

    // A placed view with its sheet shown on the own page.
    ViewTracking* OpenView(const TrackingSettings& settings = {})
    {
        auto* view = new ViewTracking(nullptr, &factory_);
        // The settings go in before the view is placed and the sheet shown, so the page's first
        // fill already shows them.
        view->SetEditedSettings(settings);
        MakeTableView(view);
        view->Sheet().ShowProperties(true, 0, true);
        Drain();
        page_ = view->SettingsPage();
        sheet_ = view->Sheet().ExistingPropertySheet();
        // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
        // returns a value. The test therefore runs on after a failure here.
        EXPECT_TRUE(page_ && page_->IsInitialized());
        EXPECT_TRUE(sheet_ && sheet_->isVisible());
        return view;
    }
    // The tab is part of the address because control numbers repeat between tabs: spin 1022 exists
    // on both tab 0 and tab 1.
    QLineEdit* Edit(int tab, int id) const { return page_->TabDialog(tab)->Edit(id); }
    void Type(int tab, int id, const QString& text)
    {
        QLineEdit* edit = Edit(tab, id);
        // The selection makes the first key replace the old text. An empty text sends no key at
        // all and so leaves the field as it was; clear the edit directly for that.
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    void PressOk()
    {
        // A real click takes the same path as the user's OK: the checks run first, then the
        // settings are either stored and the sheet hidden, or a message is sent and the sheet
        // stays.
        QTest::mouseClick(sheet_->OkButton(), Qt::LeftButton);
        Drain();
    }

    // The views are given its address, so it has to outlive them; as a member it does, since the
    // tests close their views before the fixture goes.
    FakeRotorFactory factory_;
    ViewTrackingPP* page_ = nullptr;
    CViewProperties* sheet_ = nullptr;
    // Messages accumulate over the whole test. Tests clear the list before another OK, so that a
    // size of one means this OK gave exactly one message.
    std::vector<QString> messages_;
};

// Calls the check function directly, without a sheet. The first failing check decides the message,
// so the table covers each check alone, the values exactly on and just beside its edges, and the
// order in which checks win when several fail.
TEST(TrackingSettingsChecks, EachCheckFailingAloneAndTheEdges)
{
    const TrackingSettings good = Changed();
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; each edits the
        // copy it is handed.
        void (*change)(TrackingSettings&);
        int message; // 0: passes
        int tab;
        int edit;
    };
    // A case meant for one check must pass the earlier ones. For equal azimuth limits the park
    // azimuth moves to 100 too: 100 lies within 100 to 100, so only the order check is left to
    // fail. The ordering cases do the reverse: with a maximum of 1e9 and a park azimuth of 2e9
    // both the park check and the range check fail, and the park message must win. The range ends
    // are 100 turns of 360 degrees, so 36000 passes and 36000.1 does not.
    const Case cases[] = {
        {"good", [](TrackingSettings&) {}, 0, 0, 0},
        {"zero deadbands", [](TrackingSettings& s) { s.azimuthDeadbandDegrees = s.elevationDeadbandDegrees = 0; }, 0, 0, 0},
        {"park at the minima", [](TrackingSettings& s) { s.parkAzimuthDegrees = -10; s.parkElevationDegrees = 5; }, 0, 0, 0},
        {"park at the maxima", [](TrackingSettings& s) { s.parkAzimuthDegrees = 450; s.parkElevationDegrees = 170; }, 0, 0, 0},
        {"azimuth deadband", [](TrackingSettings& s) { s.azimuthDeadbandDegrees = -0.1; },
         IDS_TRACKSET_AZIMUTH_DEADBAND_NEGATIVE, 0, 1094},
        {"elevation deadband", [](TrackingSettings& s) { s.elevationDeadbandDegrees = -1; },
         IDS_TRACKSET_ELEVATION_DEADBAND_NEGATIVE, 0, 1181},
        {"park azimuth above", [](TrackingSettings& s) { s.parkAzimuthDegrees = 450.1; },
         IDS_TRACKSET_PARK_AZIMUTH_RANGE, 2, 1027},
        {"park azimuth below", [](TrackingSettings& s) { s.parkAzimuthDegrees = -10.1; },
         IDS_TRACKSET_PARK_AZIMUTH_RANGE, 2, 1027},
        {"park elevation", [](TrackingSettings& s) { s.parkElevationDegrees = 4; },
         IDS_TRACKSET_PARK_ELEVATION_RANGE, 2, 1028},
        {"park elevation just below", [](TrackingSettings& s) { s.parkElevationDegrees = 4.9; },
         IDS_TRACKSET_PARK_ELEVATION_RANGE, 2, 1028},
        {"park elevation just above", [](TrackingSettings& s) { s.parkElevationDegrees = 170.1; },
         IDS_TRACKSET_PARK_ELEVATION_RANGE, 2, 1028},
        {"park just inside every limit",
         [](TrackingSettings& s) { s.parkAzimuthDegrees = -9.9; s.parkElevationDegrees = 169.9; }, 0, 0, 0},
        {"park just inside the other ends",
         [](TrackingSettings& s) { s.parkAzimuthDegrees = 449.9; s.parkElevationDegrees = 5.1; }, 0, 0, 0},
        {"azimuth limits just in order",
         [](TrackingSettings& s) { s.azimuthMinimumDegrees = s.parkAzimuthDegrees = 100; s.azimuthMaximumDegrees = 100.1; },
         0, 0, 0},
        {"elevation limits just in order",
         [](TrackingSettings& s) { s.elevationMinimumDegrees = s.parkElevationDegrees = 30; s.elevationMaximumDegrees = 30.1; },
         0, 0, 0},
        {"azimuth limits", [](TrackingSettings& s) { s.azimuthMinimumDegrees = s.azimuthMaximumDegrees = s.parkAzimuthDegrees = 100; },
         IDS_TRACKSET_AZIMUTH_LIMITS_ORDER, 1, 1017},
        {"elevation limits", [](TrackingSettings& s) { s.elevationMinimumDegrees = s.elevationMaximumDegrees = s.parkElevationDegrees = 30; },
         IDS_TRACKSET_ELEVATION_LIMITS_ORDER, 1, 1019},
        {"deadband before inverted limits", [](TrackingSettings& s) { s.azimuthDeadbandDegrees = -1; s.azimuthMinimumDegrees = 400; s.azimuthMaximumDegrees = 0; },
         IDS_TRACKSET_AZIMUTH_DEADBAND_NEGATIVE, 0, 1094},
        {"azimuth limits of a hundred turns", [](TrackingSettings& s) { s.azimuthMinimumDegrees = -36000; s.azimuthMaximumDegrees = 36000; }, 0, 0, 0},
        {"azimuth minimum beyond a hundred turns", [](TrackingSettings& s) { s.azimuthMinimumDegrees = -36000.1; },
         IDS_TRACKSET_AZIMUTH_LIMITS_RANGE, 1, 1017},
        {"azimuth maximum just beyond a hundred turns", [](TrackingSettings& s) { s.azimuthMaximumDegrees = 36000.1; },
         IDS_TRACKSET_AZIMUTH_LIMITS_RANGE, 1, 1018},
        {"azimuth maximum beyond a hundred turns", [](TrackingSettings& s) { s.azimuthMaximumDegrees = 1e300; },
         IDS_TRACKSET_AZIMUTH_LIMITS_RANGE, 1, 1018},
        {"park checked before the range", [](TrackingSettings& s) { s.azimuthMaximumDegrees = 1e9; s.parkAzimuthDegrees = 2e9; },
         IDS_TRACKSET_PARK_AZIMUTH_RANGE, 2, 1027},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so that no change leaks into the next one.
        TrackingSettings s = good;
        c.change(s);
        const auto failure = CheckTrackingSettings(s);
        // A passing case has no tab or edit to compare; its zeros in those columns are fillers.
        if (!c.message) {
            EXPECT_FALSE(failure) << c.name;
            continue;
        }
        // Fatal, because the lines below dereference the result.
        ASSERT_TRUE(failure) << c.name;
        EXPECT_EQ(failure->messageId, c.message) << c.name;
        // Tabs count from 0 in the order Configure, Limits, Park, Preset, Advanced, so 1 is Limits
        // and 2 is Park.
        EXPECT_EQ(failure->tab, c.tab) << c.name;
        EXPECT_EQ(failure->editId, c.edit) << c.name;
    }
}

TEST_F(TrackingSettingsPageTest, TabsControlsAndTheFill)
{
    TrackingSettings settings;
    // Two decimals on one offset and a negative half on the other: the first needs more than the
    // usual single decimal, the second shows which way the spin rounds.
    settings.azimuthOffsetDegrees = 12.75;
    settings.elevationOffsetDegrees = -2.5;
    ViewTracking* view = OpenView(settings);
    QTabWidget* tabs = page_->Tabs();
    ASSERT_EQ(tabs->count(), 5);
    const QString titles[] = {"Configure", "Limits", "Park", "Preset", "Advanced"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(tabs->tabText(i), titles[i]);
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(page_->Caption(), QStringLiteral("Properties"));
    EXPECT_EQ(tabs->objectName(), QStringLiteral("1128"));

    // Ranges of the spins and the Configure length limit.
    struct Field {
        int tab, edit, spin, minimum, maximum;
    };
    // The spins reach less far than the checks allow. The azimuth limit spins stop at -10 and 450
    // while typed limits may go to 36000 either way, and the deadband spins start at 1 although a
    // deadband of 0 passes.
    const Field fields[] = {{0, 1092, 1022, -30, 30},  {0, 1093, 1131, -30, 30},  {0, 1094, 1023, 1, 45},
                            {0, 1181, 1134, 1, 45},    {1, 1017, 1022, -10, 450}, {1, 1018, 1023, -10, 450},
                            {1, 1019, 1024, -10, 90},  {1, 1020, 1025, 0, 190},   {2, 1027, 1029, 0, 360},
                            {2, 1028, 1030, 0, 180},   {3, 1032, 1033, 0, 180},   {3, 1034, 1031, 1, 5},
                            {4, 1224, 1226, -15, 15},  {4, 1225, 1227, -15, 15},  {4, 1035, 1038, -15, 15},
                            {4, 1036, 1037, -15, 15}};
    for (const Field& f : fields) {
        // Both lookups are fatal on null because the pointers are used right after.
        ASSERT_NE(Edit(f.tab, f.edit), nullptr) << f.edit;
        SpinButtons* spin = page_->TabDialog(f.tab)->Spin(f.spin);
        ASSERT_NE(spin, nullptr) << f.spin;
        EXPECT_EQ(spin->Minimum(), f.minimum) << f.spin;
        EXPECT_EQ(spin->Maximum(), f.maximum) << f.spin;
        // 32767 is QLineEdit's own default, so it stands for a field without a limit of its own.
        EXPECT_EQ(Edit(f.tab, f.edit)->maxLength(), f.tab == 0 ? 5 : 32767) << f.edit;
    }

    // One decimal, or every digit the value needs to read back unchanged;
    // the spin stands at the value rounded down.
    EXPECT_EQ(Edit(0, 1092)->text(), QStringLiteral("12.75"));
    // 12.75 rounded down is 12, and one step up gives 13.
    page_->TabDialog(0)->Spin(1022)->StepBy(+1, 1);
    EXPECT_EQ(Edit(0, 1092)->text(), QStringLiteral("13"));
    EXPECT_EQ(Edit(0, 1093)->text(), QStringLiteral("-2.5"));
    // Rounded down, -2.5 is -3, and one step up gives -2. Cutting off the decimals instead would
    // start at -2 and end at -1, so the negative value tells the two apart.
    page_->TabDialog(0)->Spin(1131)->StepBy(+1, 1);
    EXPECT_EQ(Edit(0, 1093)->text(), QStringLiteral("-2"));
    EXPECT_EQ(Edit(2, 1027)->text(), QStringLiteral("180.0"));
    EXPECT_TRUE(page_->Park()->Check(1130)->isChecked());
    EXPECT_TRUE(page_->Preset()->Check(1133)->isChecked());
    EXPECT_FALSE(page_->Control<QCheckBox>(1195)->isChecked());
    EXPECT_EQ(page_->Control<QLineEdit>(1091)->text().toStdString(), DefaultRotorLogFolder());
    EXPECT_FALSE(page_->Control(ViewTrackingPP::kSymbolSizesGroupId)->isEnabled());
    EXPECT_FALSE(page_->Control(ViewFont::kSizeEditId)->isEnabled());

    // The Limits tab reuses the centre's numbers: the centre's lookup finds
    // the centre's own degree edits and no altitude at all.
    const CenterControls found = FindCenterControls(*page_);
    // The search runs over the whole page, tabs included, so comparing pointers proves that it did
    // not pick up a Limits field with the same number.
    EXPECT_EQ(found.longitude, page_->Center()->Controls().longitude);
    EXPECT_EQ(found.latitude, page_->Center()->Controls().latitude);
    EXPECT_EQ(found.altitude, nullptr);
    EXPECT_EQ(Edit(1, 1019)->text(), QStringLiteral("0.0")) << "the centre's fill left the elevation minimum alone";
    Close(view);
}

// The page has to tell its own writing from the user's. A fill leaves it unmodified with Apply
// disabled, while one typed key on any tab marks it modified and enables Apply.
TEST_F(TrackingSettingsPageTest, ChangesEnableApplyButFillingDoesNot)
{
    ViewTracking* view = OpenView();
    // The fill writes the longitude without switching the centre.
    const CenterControls& center = page_->Center()->Controls();
    const bool longitudeBefore = center.longitudeRadio->isChecked();
    // A second fill of a page that is already open, as opposed to the one made when the sheet was
    // first shown.
    view->InitPropertyPage(*page_);
    EXPECT_EQ(center.longitudeRadio->isChecked(), longitudeBefore);
    EXPECT_FALSE(page_->IsModified());
    EXPECT_FALSE(sheet_->ApplyButton()->isEnabled());

    for (int tab : {0, 1, 2, 3, 4}) {
        // The previous round left the page modified. Filling again and resetting the flag gives
        // each tab the same start, so Apply can only be enabled by the key typed in this round.
        view->InitPropertyPage(*page_);
        page_->SetModified(false);
        ASSERT_FALSE(sheet_->ApplyButton()->isEnabled());
        page_->SelectTab(tab);
        // The first edit found on the tab will do, since the test asks only whether the tab
        // reports its changes.
        QLineEdit* edit = page_->TabDialog(tab)->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        QTest::keyClicks(edit, "1");
        EXPECT_TRUE(page_->IsModified()) << tab;
        EXPECT_TRUE(sheet_->ApplyButton()->isEnabled()) << tab;
    }

    page_->SetModified(false);
    // Starts on the other choice, so that the longitude button can end up checked only if editing
    // the longitude moved it there.
    center.observerRadio->setChecked(true);
    center.longitude->clear();
    QTest::keyClicks(center.longitude, "7");
    EXPECT_TRUE(center.longitudeRadio->isChecked());
    EXPECT_FALSE(center.observerRadio->isChecked());
    EXPECT_TRUE(page_->IsModified());
    Close(view);
}

// Pins the fault where a centre on longitude 0 showed West while the view's
// title said E: the page's hemisphere is the one the title gives.
TEST_F(TrackingSettingsPageTest, TheCentresHemisphereIsTheOneTheTitleGives)
{
    ViewTracking* view = OpenView();
    const CenterControls& center = page_->Center()->Controls();
    // The page shows the longitude without sign and leaves the hemisphere to the buttons. -0.4
    // shows "0" and is still West, so the sign of the stored value decides and not the rounded
    // number. 0.0 comes again after a western case to show that East is really set and not just
    // left over.
    struct Case {
        double longitudeDeg;
        const char* shown;
        bool east;
    } cases[] = {{0.0, "0", true}, {-12.0, "12", false}, {-0.4, "0", false}, {0.0, "0", true}, {12.0, "12", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.longitudeDeg);
        {
            // The centre is shared with the worker, so it is changed under the group lock, and the
            // braces release the lock before the page is filled.
            std::lock_guard lock(view->HandOver().Worker().GroupLock());
            view->EditedCenter().SetFixedPosition(c.longitudeDeg, 0.0, 0.0);
        }
        view->InitPropertyPage(*page_);
        EXPECT_EQ(center.longitude->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(center.east->isChecked(), c.east);
        EXPECT_EQ(center.west->isChecked(), !c.east);
        // The title's longitude, "<degrees> E, <degrees> N".
        const QString letter = QString::fromLatin1(c.east ? " E" : " W");
        // The title follows from the worker's next computation, so the test asks for one and
        // waits. Only the part before the comma is compared, as in "12 E" out of "12 E, 0 N",
        // because the latitude has a letter of its own.
        view->HandOver().Worker().RequestRecalc();
        EXPECT_TRUE(PumpUntil([&] { return view->GetSubtitle().section(QLatin1Char(','), 0, 0).endsWith(letter); }))
            << view->GetSubtitle().toStdString();
    }
    Close(view);
}

TEST_F(TrackingSettingsPageTest, EdgeCasesOfTheChecksThroughTheSheet)
{
    ViewTracking* view = OpenView();
    // Taken before the first OK. That OK doesn't touch the azimuth deadband, so this value still
    // serves for the saved document further down.
    const TrackingSettings before = view->EditedSettings();

    // Limits -10 and 450 with park 450 pass.
    Type(1, 1017, "-10");
    Type(1, 1018, "450");
    Type(2, 1027, "450");
    PressOk();
    EXPECT_TRUE(messages_.empty()) << (messages_.empty() ? "" : messages_[0].toStdString());
    EXPECT_FALSE(sheet_->isVisible());
    EXPECT_EQ(view->EditedSettings().parkAzimuthDegrees, 450);
    EXPECT_EQ(view->EditedSettings().azimuthMinimumDegrees, -10);

    // 450.1 fails: the message, the Park tab, the field selected and focused;
    // the sheet stays open and nothing is stored.
    view->Sheet().ShowProperties(true, 0, true);
    Drain();
    // The baseline for the refused OK, taken after the accepted one and so already holding the
    // park azimuth of 450.
    const TrackingSettings stored = view->EditedSettings();
    Type(2, 1027, "450.1");
    // A valid change on another tab. It must not be stored either, which shows that a refused OK
    // stores nothing at all and not just everything but the bad field.
    Type(0, 1094, "7");
    sheet_->activateWindow();
    PressOk();
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], QStringLiteral("Parking azimuth: Must be between azimuth limits."));
    EXPECT_TRUE(sheet_->isVisible());
    EXPECT_EQ(page_->Tabs()->currentIndex(), 2);
    EXPECT_EQ(Edit(2, 1027)->selectedText(), QStringLiteral("450.1"));
    EXPECT_EQ(sheet_->focusWidget(), Edit(2, 1027));
    EXPECT_EQ(view->EditedSettings(), stored);
    // The saved document is looked at as well: it must hold the old deadband and not the 7 still
    // standing in the field.
    pugi::xml_document document;
    pugi::xml_node root = document.append_child("Views");
    view->SaveToXml(root);
    EXPECT_DOUBLE_EQ(root.child("ViewTracking").child("Properties").attribute("ROTOR_AZIMUTH_DEADBAND_DEGREES").as_double(),
                     before.azimuthDeadbandDegrees);

    // A negative deadband with an inverted range names only the deadband.
    messages_.clear();
    // The refused texts are still in the fields, so the park azimuth of 450.1 fails here too. One
    // message shows that checking stops at the first failure.
    Type(0, 1094, "-1");
    Type(1, 1017, "400");
    Type(1, 1018, "0");
    PressOk();
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], QStringLiteral("Azimuth deadband must be greater than or equal to zero."));
    EXPECT_EQ(page_->Tabs()->currentIndex(), 0);

    // Equal elevation limits fail after the park checks passed.
    messages_.clear();
    Type(0, 1094, "2");
    // The azimuth fields need good values again, with 180 between 0 and 360, or an earlier check
    // would answer before the elevation limits are reached. A park elevation of 90 lies within 90
    // to 90 and passes.
    Type(1, 1017, "0");
    Type(1, 1018, "360");
    Type(2, 1027, "180");
    Type(1, 1019, "90");
    Type(1, 1020, "90");
    Type(2, 1028, "90");
    PressOk();
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], QStringLiteral("Elevation limits: Minimum must be less than maximum."));
    EXPECT_EQ(page_->Tabs()->currentIndex(), 1);
    EXPECT_TRUE(sheet_->isVisible());

    // Corrected, the next OK takes the values.
    messages_.clear();
    Type(1, 1019, "0");
    PressOk();
    EXPECT_TRUE(messages_.empty());
    EXPECT_FALSE(sheet_->isVisible());
    // This deadband was typed before the refused OK and is stored only now, so a refusal keeps
    // what the user typed.
    EXPECT_EQ(view->EditedSettings().azimuthDeadbandDegrees, 2);
    EXPECT_EQ(view->EditedSettings().elevationMaximumDegrees, 90);
    Close(view);
}

// An azimuth limit typed beyond a hundred turns is refused as a document's
// would be: the message, the Limits tab, the field selected; nothing stored.
TEST_F(TrackingSettingsPageTest, TypedAzimuthLimitsBeyondAHundredTurnsAreRefused)
{
    ViewTracking* view = OpenView();
    // The default settings, since no OK has been accepted yet.
    const TrackingSettings stored = view->EditedSettings();
    Type(1, 1017, "-10");
    // Reads as a valid number, and with -10 as the minimum the order is right and the default park
    // azimuth of 180 lies within, so the range check is the only one that can refuse it.
    Type(1, 1018, "1e9");
    PressOk();
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], QStringLiteral("Azimuth limits: Must be between -36000 and 36000."));
    EXPECT_TRUE(sheet_->isVisible());
    EXPECT_EQ(page_->Tabs()->currentIndex(), 1);
    EXPECT_EQ(Edit(1, 1018)->selectedText(), QStringLiteral("1e9"));
    EXPECT_EQ(view->EditedSettings(), stored);

    messages_.clear();
    // The end of the range itself is allowed.
    Type(1, 1018, "36000");
    PressOk();
    EXPECT_TRUE(messages_.empty());
    EXPECT_FALSE(sheet_->isVisible());
    EXPECT_EQ(view->EditedSettings().azimuthMaximumDegrees, 36000);
    Close(view);
}

// Stored values with more digits than the fields' usual form, and a time
// offset far from zero, come back unchanged from an OK that changed only
// something else: what a field shows reads back to exactly what it holds.
TEST_F(TrackingSettingsPageTest, StoredNumbersSurviveAnUnrelatedApply)
{
    TrackingSettings settings;
    settings.azimuthOffsetDegrees = 0.25;
    // "1.125" fills the five characters of a Configure field exactly. A longer value would be cut
    // short by the field and could not come back unchanged.
    settings.elevationDeadbandDegrees = 1.125;
    settings.azimuthMinimumDegrees = -7.125;
    settings.parkAzimuthDegrees = 123.456;
    settings.presetElevationDegrees = 10.05;
    // A third has no finite decimal form, so this field has to show all sixteen digits to read
    // back as the same double.
    settings.azimuthOffsetClockwiseDegrees = 1.0 / 3.0;
    // Repeats the steps of OpenView because the time offset also has to be set before the page is
    // first filled.
    auto* view = new ViewTracking(nullptr, &factory_);
    view->SetEditedSettings(settings);
    ASSERT_TRUE(view->Time().SetTimeOffset(-280613861, ViewOffsetUnit::Seconds));
    MakeTableView(view);
    view->Sheet().ShowProperties(true, 0, true);
    Drain();
    page_ = view->SettingsPage();
    sheet_ = view->Sheet().ExistingPropertySheet();
    ASSERT_TRUE(page_ && sheet_);
    struct Field {
        int tab, edit;
        const char* shown;
    };
    const Field fields[] = {{0, 1092, "0.25"}, {0, 1181, "1.125"}, {1, 1017, "-7.125"},
                            {2, 1027, "123.456"}, {3, 1032, "10.05"}, {4, 1224, "0.3333333333333333"}};
    for (const Field& f : fields)
        EXPECT_EQ(Edit(f.tab, f.edit)->text().toStdString(), f.shown) << f.edit;
    // Controls carry their number as object name, so this one can be found from the page without
    // knowing its tab.
    auto* offset = page_->findChild<QLineEdit*>(QStringLiteral("1088"));
    ASSERT_NE(offset, nullptr);
    EXPECT_EQ(offset->text(), QStringLiteral("-280613861"));

    Type(3, 1034, "3"); // preset minutes: the one change
    PressOk();
    // The message is built only when the assertion fails, so the empty list is not indexed on
    // success.
    ASSERT_TRUE(messages_.empty()) << messages_[0].toStdString();
    // The whole struct is compared for equality. Had the park azimuth been shown as 123.5, it
    // would come back as that and not as 123.456.
    TrackingSettings want = settings;
    want.presetMinutes = 3;
    EXPECT_EQ(view->EditedSettings(), want);
    EXPECT_EQ(view->Time().TimeOffset(), -280613861.0) << "the view's clock stays where it was";
    EXPECT_EQ(view->Time().TimeOffsetUnits(), ViewOffsetUnit::Seconds);
    Close(view);
}

// "Log to:" starts at the rotor log folder of the user data folder; with
// logging on, OK refuses a folder that cannot take files, naming it, and
// keeps the sheet open on the field.
TEST_F(TrackingSettingsPageTest, TheLogFolderIsOursByDefaultAndAnUnwritableOneIsRefused)
{
    EXPECT_EQ(TrackingSettings().logFileName, DefaultRotorLogFolder());
    EXPECT_EQ(DefaultRotorLogFolder().front(), '/');
    EXPECT_EQ(DefaultRotorLogFolder().find('\\'), std::string::npos);
    // Removed first, so that the first case proves that OK makes the default folder when it is
    // missing.
    QDir(QString::fromStdString(DefaultRotorLogFolder())).removeRecursively();

    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    // An ordinary file used as a folder in the path below, which gives a different error from a
    // folder that does not exist.
    QFile plain(temp.filePath("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // The slash at the end belongs to it, because the message names the folder with its slash.
    const std::string missing = temp.filePath("missing").toStdString() + "/";
    const std::string notFolder = temp.filePath("plain").toStdString() + "/";
    struct Case {
        std::string setting;
        bool logging;
        std::string refusedFolder; // empty: accepted
        int error;
    };
    // Only the default folder is made on demand; another missing folder is refused with ENOENT. In
    // the last case the same missing folder passes because logging is off.
    const Case cases[] = {
        {DefaultRotorLogFolder(), true, "", 0}, // made when missing
        {temp.filePath("rotor.csv").toStdString(), true, "", 0},
        {missing + "rotor.csv", true, missing, ENOENT},
        {notFolder + "rotor", true, notFolder, ENOTDIR},
        {missing + "rotor.csv", false, "", 0}, // not logging: not looked at
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        TrackingSettings settings;
        settings.logToFile = c.logging ? 1 : 0;
        settings.logFileName = c.setting;
        messages_.clear();
        ViewTracking* view = OpenView(settings);
        // A valid change away from the default of 2, so that the stored value shows whether the OK
        // was taken.
        Type(3, 1034, "3");
        PressOk();
        if (c.refusedFolder.empty()) {
            EXPECT_TRUE(messages_.empty()) << messages_[0].toStdString();
            EXPECT_FALSE(sheet_->isVisible());
            EXPECT_EQ(view->EditedSettings().presetMinutes, 3);
        } else {
            ASSERT_EQ(messages_.size(), 1u);
            // The expected text is built from the same string and the system's own wording for the
            // error, so the test does not depend on how either is phrased.
            EXPECT_EQ(messages_[0].toStdString(),
                      FormatStringId(IDS_TRACKING_LOG_FOLDER_UNWRITABLE, c.refusedFolder.c_str(),
                                     std::error_code(c.error, std::generic_category()).message().c_str()));
            EXPECT_TRUE(sheet_->isVisible());
            EXPECT_EQ(view->EditedSettings().presetMinutes, 2) << "nothing stored";
            auto* name = page_->findChild<QLineEdit*>(QString::number(ViewTrackingPP::kLogFileNameEditId));
            ASSERT_NE(name, nullptr);
            EXPECT_EQ(sheet_->focusWidget(), name);
        }
        Close(view);
    }
    EXPECT_TRUE(QDir(QString::fromStdString(DefaultRotorLogFolder())).exists());
}

TEST_F(TrackingSettingsPageTest, BadInputReadsAsZeroAndIsNeverStoredNonFinite)
{
    ViewTracking* view = OpenView();
    // Text without a leading number reads as 0, and trailing letters are dropped, so "12.5xyz"
    // gives 12.5. "1e999" is too large for a double and becomes 0, not infinity or the largest
    // value. A leading tab is skipped but another control character is not. The last literal is
    // written in two parts because "\x013" would be a single character.
    struct Case {
        const char* text;
        double value;
    } cases[] = {{"abc", 0}, {"nan", 0}, {"inf", 0}, {"-inf", 0}, {"1e999", 0}, {"", 0}, {"12.5xyz", 12.5}, {"\t3", 3}, {"\x01" "3", 0}};
    for (const Case& c : cases) {
        // Set directly and not typed, since control characters sent as keys would not end up in
        // the text.
        Edit(4, 1224)->setText(QString::fromLatin1(c.text));
        const double value = page_->Advanced()->Value(1224);
        EXPECT_TRUE(std::isfinite(value)) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
    // The Configure edits keep five characters.
    Edit(0, 1092)->clear();
    QTest::keyClicks(Edit(0, 1092), "123456");
    EXPECT_EQ(Edit(0, 1092)->text(), QStringLiteral("12345"));

    // Applied: every field finite.
    Edit(4, 1224)->setText(QStringLiteral("nan"));
    Type(0, 1092, "inf");
    PressOk();
    // The OK went through because both fields read as 0, which passes the checks; the stored
    // values must be that 0 and not what was written.
    const TrackingSettings s = view->EditedSettings();
    EXPECT_EQ(s.azimuthOffsetClockwiseDegrees, 0);
    EXPECT_EQ(s.azimuthOffsetDegrees, 0);
    Close(view);
}

TEST_F(TrackingSettingsPageTest, EveryFieldSurvivesTheDocumentRoundTrip)
{
    ViewTracking* view = OpenView();
    // Every field typed through the page.
    const TrackingSettings wanted = Changed();
    {
        // A second page, without a view, that only turns the wanted settings into field texts.
        // Typing those into the real page tests the formatting and the reading together.
        ViewTrackingPP scratch(nullptr);
        scratch.FillSettings(wanted);
        for (int tab = 0; tab < ViewTrackingPP::kTabCount; ++tab)
            for (QLineEdit* edit : scratch.TabDialog(tab)->findChildren<QLineEdit*>())
                Type(tab, edit->objectName().toInt(), edit->text());
        // The loop above copies only line edits, so the tick boxes are carried over separately.
        for (int id : {1130, 1132})
            page_->Park()->Check(id)->setChecked(scratch.Park()->Check(id)->isChecked());
        page_->Preset()->Check(1133)->setChecked(false);
    }
    // These boxes and the folder field are reached through the page itself and not through a tab,
    // so the loop over the tabs is not relied on to fill them.
    page_->Control<QCheckBox>(1195)->setChecked(true);
    page_->Control<QCheckBox>(1228)->setChecked(true);
    page_->Control<QCheckBox>(1229)->setChecked(true);
    page_->Control<QLineEdit>(1091)->setText(QString::fromStdString(wanted.logFileName));
    PressOk();
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(view->EditedSettings(), wanted);

    // The worker takes them at its next update.
    ASSERT_TRUE(Recalculate(view));
    // OK changes only the edited settings. The committed ones are the worker's copy and follow at
    // a computation, so they are compared after Recalculate.
    EXPECT_EQ(view->Controller().CommittedSettings().azimuthDeadbandDegrees, wanted.azimuthDeadbandDegrees);
    EXPECT_EQ(view->Controller().CommittedSettings().azimuthMaximumDegrees, wanted.azimuthMaximumDegrees);
    EXPECT_EQ(view->Controller().CommittedSettings().elevationMinimumDegrees, wanted.elevationMinimumDegrees);

    pugi::xml_document document;
    pugi::xml_node root = document.append_child("Views");
    // Saved while the view still exists; from here on the document is all that is left of it.
    view->SaveToXml(root);
    Close(view);
    pugi::xml_node element = root.child("ViewTracking");
    ASSERT_TRUE(element);
    auto* copy = new ViewTracking(&element, &factory_);
    // Compared before the copy is placed or its page shown, so the values can have come only from
    // the element.
    EXPECT_EQ(copy->EditedSettings(), wanted);
    MakeTableView(copy);
    copy->Sheet().ShowProperties(true, 0, true);
    Drain();
    // Edit looks fields up through page_, which still points at the closed view's page until this
    // line.
    page_ = copy->SettingsPage();
    EXPECT_EQ(Edit(0, 1094)->text(), QStringLiteral("3.5"));
    EXPECT_EQ(Edit(2, 1027)->text(), QStringLiteral("90.5"));
    EXPECT_EQ(Edit(4, 1036)->text(), QStringLiteral("-3.5"));
    EXPECT_TRUE(page_->Control<QCheckBox>(1229)->isChecked());
    EXPECT_FALSE(page_->Preset()->Check(1133)->isChecked());
    Close(copy);
}

TEST_F(TrackingSettingsPageTest, KeyboardOnly)
{
    ViewTracking* view = OpenView();
    sheet_->activateWindow();
    // Qt reports a focus widget only for an active window, and the checks below rely on it.
    QApplication::setActiveWindow(sheet_);
    // The tab bar takes the focus; its arrows choose the tab.
    QTabBar* bar = page_->Tabs()->tabBar();
    EXPECT_NE(bar->focusPolicy() & Qt::TabFocus, 0);
    bar->setFocus();
    QTest::keyClick(bar, Qt::Key_Right);
    EXPECT_EQ(page_->Tabs()->currentIndex(), 1);
    QTest::keyClick(bar, Qt::Key_Left);
    EXPECT_EQ(page_->Tabs()->currentIndex(), 0);

    // Within a tab, the order of the controls; Enter moves on and keeps
    // the sheet open.
    const int order[][4] = {{1092, 1093, 1094, 1181}, {1017, 1018, 1019, 1020}};
    for (int tab : {0, 1}) {
        // The tab has to be shown first, because a field on a hidden tab does not get the focus.
        page_->SelectTab(tab);
        Edit(tab, order[tab][0])->setFocus();
        for (int i = 1; i < 4; ++i) {
            // Each Enter goes to whichever widget has the focus by now, so the loop follows the
            // real chain, from 1092 over 1093 and 1094 to 1181 on the first tab.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            EXPECT_EQ(QApplication::focusWidget(), Edit(tab, order[tab][i])) << tab << " " << i;
        }
        // Enter in a field must not set off the sheet's OK button.
        EXPECT_TRUE(sheet_->isVisible());
    }
    // Labels are their edits' buddies.
    for (QLabel* label : page_->TabDialog(0)->findChildren<QLabel*>())
        EXPECT_NE(qobject_cast<QLineEdit*>(label->buddy()), nullptr) << label->text().toStdString();

    // Escape hides the sheet.
    QTest::keyClick(Edit(1, 1020), Qt::Key_Escape);
    Drain();
    EXPECT_FALSE(sheet_->isVisible());
    Close(view);
}

TEST_F(TrackingSettingsPageTest, HeldArrowStepsByFive)
{
    // Shortened so that the 40 ms wait below is longer than the delay and the test need not hold a
    // key for the real time.
    SpinButtons::SetAccelerateAfterMsForTesting(20);
    ViewTracking* view = OpenView();
    // The last column is the step of a held arrow. The minutes and the Advanced offsets, with
    // their small ranges, stay at 1: from 3 a held key goes to 4 there and to 8 elsewhere.
    struct Case {
        int tab, edit;
        int accelerated;
    } cases[] = {{0, 1092, 5}, {1, 1018, 5}, {2, 1027, 5}, {3, 1032, 5}, {3, 1034, 1}, {4, 1224, 1}};
    for (const Case& c : cases) {
        QLineEdit* edit = Edit(c.tab, c.edit);
        // 2 lies inside every spin range used here, and the first press must take it to 3 with a
        // plain step of one.
        edit->setText(QStringLiteral("2"));
        QKeyEvent first(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
        QApplication::sendEvent(edit, &first);
        EXPECT_EQ(edit->text(), QStringLiteral("3")) << c.edit;
        QTest::qWait(40);
        // The final true marks the event as an auto-repeat, which is what distinguishes a held key
        // from a second press.
        QKeyEvent held(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier, QString(), true);
        // sendEvent delivers before it returns and does not take ownership, so the event can live
        // on the stack and the text can be read at once.
        QApplication::sendEvent(edit, &held);
        EXPECT_EQ(edit->text(), QString::number(3 + c.accelerated)) << c.edit;
    }
    Close(view);
}

} // namespace
