// The global settings dialog on a started application: the Visual page's
// range check, the update period and time offset as stored, Cancel keeping
// the typed edits, Apply without change, the one-interface Advanced page, a
// document's defaults, the default centre through the dialog, F1 topics and
// the table colours.

#include "ui/ClipboardMime.h"
#include "app/settings/DefaultObserver.h"
#include "app/settings/GlobalSettingsDlg.h"
#include "app/settings/SettingsPages.h"
#include "app_test_support.h"
#include "model/core/StringTable.h"
#include "settings_test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QMimeData>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolTip>
#include <QDropEvent>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using apptest::Args;
using apptest::DrainEvents;
using apptest::TestFolders;
using apptest::TestFrameFactory;
using settingstest::StandInPages;

// Starts the application on a test frame before each test and hands out one dialog, built on the
// first call of Dialog(). The dialog's clock tick, prompts and help topics go into members, so a
// test can compare them after real key and mouse input. State that the dialog must find at
// construction, such as page makers or an interface number, has to be set before that first call.
class GlobalSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works on an
        // application whose start returned a value or on a null frame.
        ASSERT_EQ(app_.InitInstance(Args({"-nosplash"})), std::nullopt);
        DrainEvents();
        // The factory's last frame can be read only after the start, since the start is what asks
        // for it.
        frame_ = factory_.last;
        ASSERT_NE(frame_, nullptr);
        // No test stores -1 as a period, so a later -1 proves that nothing set the clock. Together
        // with the cleared events this cuts off what the start itself did.
        frame_->clockIntervalMs = -1;
        frame_->events.clear();
    }
    // The dialog goes first because its handlers write to ticks_, prompts_ and topics_. These are
    // declared after dialog_, so plain member destruction would end them before the dialog.
    void TearDown() override { dialog_.reset(); }

    // Builds, wires and shows the dialog once; later calls return the same object, even after it
    // was hidden. That is why a test can cancel, show it again and still find its edits.
    GlobalSettingsDlg& Dialog()
    {
        if (!dialog_) {
            dialog_ = std::make_unique<GlobalSettingsDlg>(app_);
            dialog_->SetClockTickHandler([this] { ++ticks_; });
            dialog_->SetPromptHandler([this](const QString& text) { prompts_.push_back(text.toStdString()); });
            dialog_->SetHelpHandler([this](const QString& topic) { topics_.push_back(topic.toStdString()); });
            dialog_->show();
            // Qt reports a focus widget only within the active window, so the focus checks and the
            // F1 test depend on this.
            QApplication::setActiveWindow(dialog_.get());
        }
        return *dialog_;
    }
    // Replaces the text by key events instead of setText, so validators and the signals for user
    // edits take part. An empty text sends just the Delete, which leaves the box empty.
    void Type(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
    // Gives -1 for a page that is in no tab, as QTabWidget::indexOf does.
    int TabOf(QWidget* page) { return Dialog().Tabs()->indexOf(page); }

    // The order of these members matters: folders, factory and pages exist before the application
    // is constructed and outlast it, and the dialog, which is built on app_, comes after it.
    TestFolders folders_{"settings-dialog"};
    TestFrameFactory factory_;
    StandInPages pages_;
    CSkyvaneApp app_;
    // Not owned; it points at the frame the factory made last.
    apptest::TestFrame* frame_ = nullptr;
    std::unique_ptr<GlobalSettingsDlg> dialog_;
    int ticks_ = 0;
    std::vector<std::string> prompts_;
    std::vector<std::string> topics_;
};

// The order of the titles is part of the check, since other tests address pages by index and
// expect the help topics in this order.
TEST_F(GlobalSettingsTest, SevenTabsInOrderAndApplyStartsDisabled)
{
    QTabWidget* tabs = Dialog().Tabs();
    std::vector<std::string> titles;
    for (int i = 0; i < tabs->count(); ++i)
        titles.push_back(tabs->tabText(i).toStdString());
    EXPECT_EQ(titles, (std::vector<std::string>{"General", "Default Center", "Observers", "Satellites", "Visual",
                                                "Textual", "Advanced"}));
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_FALSE(Dialog().ApplyButton()->isEnabled());
    EXPECT_EQ(Dialog().General()->UpdateRateEdit()->text(), QStringLiteral("1000"));
    EXPECT_EQ(Dialog().Visual()->AlphaEdit(SettingsVisual::kFootprints)->text(), QStringLiteral("55"));
}

TEST_F(GlobalSettingsTest, WithoutTheDisplayPagesTheirTabsAreLeftOut)
{
    // Both makers are cleared before the first Dialog() call, as the tabs are made with the
    // dialog. Seven tabs less these two leave five, and Apply has to work without the two pages.
    SetObserverDefaultsPageMaker(nullptr);
    SetSatelliteDefaultsPageMaker(nullptr);
    EXPECT_EQ(Dialog().Tabs()->count(), 5);
    EXPECT_TRUE(Dialog().Apply());
}

// Each case pairs a valid new period on the first page with one bad entry on the Visual page. If
// the pages were stored one by one before all were checked, the 250 would reach the settings or
// the clock.
TEST_F(GlobalSettingsTest, ARangeErrorOnTheVisualPageStoresNothingAndKeepsTheDialogOpen)
{
    struct Case {
        SettingsVisual::Alpha edit;
        const char* text;
        const char* prompt;
    };
    // There are two kinds of refusal. 300 is a readable integer outside 0 to 255 and brings the
    // range prompt; 99999999999 does not fit a 32-bit integer and an empty box holds no number, so
    // both bring the integer prompt.
    const std::string range = FormatStringId(IDS_SETTINGS_PROMPT_INTEGER_RANGE, 0, 255);
    const std::string integer = LoadStringText(IDS_SETTINGS_PROMPT_INTEGER);
    const Case cases[] = {
        {SettingsVisual::kFillLand, "300", range.c_str()},
        {SettingsVisual::kFillSeas, "300", range.c_str()},
        {SettingsVisual::kTerminator, "99999999999", integer.c_str()},
        {SettingsVisual::kFootprints, "", integer.c_str()},
    };
    const AppSettingsRecord before = app_.Settings();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in edit " + std::to_string(c.edit));
        prompts_.clear();
        // Going back to the first tab makes the later check of the current widget meaningful: the
        // refused OK itself has to bring the Visual page forward and put the focus in the bad
        // edit.
        Dialog().ShowPage(0);
        Type(Dialog().General()->UpdateRateEdit(), QStringLiteral("250"));
        QLineEdit* edit = Dialog().Visual()->AlphaEdit(c.edit);
        Type(edit, QString::fromLatin1(c.text));
        EXPECT_TRUE(Dialog().ApplyButton()->isEnabled());
        QTest::mouseClick(Dialog().OkButton(), Qt::LeftButton);
        // Comparing the whole list also proves that one OK brings exactly one prompt.
        EXPECT_EQ(prompts_, (std::vector<std::string>{c.prompt}));
        EXPECT_TRUE(Dialog().isVisible());
        EXPECT_EQ(Dialog().Tabs()->currentWidget(), Dialog().Visual());
        EXPECT_EQ(QApplication::focusWidget(), edit);
        // A refused OK leaves Apply disabled although nothing was stored. The typing in the next
        // case enables it again.
        EXPECT_FALSE(Dialog().ApplyButton()->isEnabled());
        EXPECT_EQ(app_.Settings(), before);
        EXPECT_EQ(frame_->clockIntervalMs, -1);
        // A valid value goes back in, so the next case fails through its own edit and not through
        // this one.
        Dialog().Visual()->SetAlpha(c.edit, 85);
    }
    // A successful store delivers its tick through the event loop, so the queue has to run before
    // a count of 0 proves anything.
    DrainEvents();
    EXPECT_EQ(ticks_, 0);
}

TEST_F(GlobalSettingsTest, TheUpdatePeriodIsStoredAsEnteredAndAnEmptyBoxGives1000)
{
    struct Case {
        const char* text;
        int stored;
    };
    // The empty case comes after 5, so its 1000 cannot be the value left from the case before. 0
    // and 5 are stored as typed, without being raised to a minimum.
    const Case cases[] = {{"0", 0}, {"5", 5}, {"", 1000}, {"90000", 90000}, {"250", 250}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Type(Dialog().General()->UpdateRateEdit(), QString::fromLatin1(c.text));
        ASSERT_TRUE(Dialog().Apply());
        EXPECT_EQ(app_.GetUpdateRateMs(), c.stored);
        // The frame re-arms its clock with at least 10 ms.
        EXPECT_EQ(frame_->clockIntervalMs, c.stored);
    }
}

// The number is read from the start of the text and the rest is ignored, while the unit comes from
// the combo alone. "-90 minutes" gives -90 with unit 0, "1e2" is read as 100, and "abc", having no
// leading number, gives 0 instead of an error.
TEST_F(GlobalSettingsTest, TheTimeOffsetIsItsLeadingNumberWithTheChosenUnit)
{
    struct Case {
        const char* text;
        int unit;
        double value;
    };
    const Case cases[] = {{"2.5", 2, 2.5}, {"abc", 1, 0.0}, {"-90 minutes", 0, -90.0}, {"1e2", 3, 100.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Type(Dialog().General()->TimeOffsetEdit(), QString::fromLatin1(c.text));
        Dialog().General()->UnitCombo()->setCurrentIndex(c.unit);
        ASSERT_TRUE(Dialog().Apply());
        EXPECT_EQ(app_.GetGlobalTimeOffset(), (GlobalTimeOffsetValue{c.value, c.unit}));
    }
    // A changed offset told the views.
    EXPECT_GT(frame_->ViewPosts(UWM_GLOBAL_OFFSET_CHANGED), 0);
}

// The first Apply changes the zone from 0 to 1 and posts once; the second stores the same zone, so
// the count has to stay at 1.
TEST_F(GlobalSettingsTest, TheTimeZoneTellsTheViewsOnlyWhenItChanges)
{
    Dialog().General()->TimeZoneCombo()->setCurrentIndex(1);
    ASSERT_TRUE(Dialog().Apply());
    EXPECT_EQ(app_.GetTimeZone(), 1);
    EXPECT_EQ(frame_->ViewPosts(UWM_TIME_CHANGED), 1);
    ASSERT_TRUE(Dialog().Apply());
    EXPECT_EQ(frame_->ViewPosts(UWM_TIME_CHANGED), 1);
    Dialog().General()->SetTimeZone(7); // unknown: the selection stays
    EXPECT_EQ(Dialog().General()->GetTimeZone(), 1);
    // The zone outlives this test's application object, so it is put back for the tests that run
    // later in the same process.
    app_.SetTimeZone(0);
}

// Cancel hides the dialog without storing or resetting it. The application keeps 1000 and 85 while
// the boxes keep 333 and 12, and Apply is still enabled on the next show because those edits are
// still waiting.
TEST_F(GlobalSettingsTest, AfterCancelTheTypedEditsShowAgain)
{
    Type(Dialog().General()->UpdateRateEdit(), QStringLiteral("333"));
    Type(Dialog().Visual()->AlphaEdit(SettingsVisual::kBoundaries), QStringLiteral("12"));
    QTest::mouseClick(Dialog().CancelButton(), Qt::LeftButton);
    EXPECT_FALSE(Dialog().isVisible());
    EXPECT_EQ(app_.GetUpdateRateMs(), 1000);
    EXPECT_EQ(app_.GetAlphaBlendBoundaries(), 85);

    Dialog().show();
    EXPECT_EQ(Dialog().General()->UpdateRateEdit()->text(), QStringLiteral("333"));
    EXPECT_EQ(Dialog().Visual()->AlphaEdit(SettingsVisual::kBoundaries)->text(), QStringLiteral("12"));
    EXPECT_TRUE(Dialog().ApplyButton()->isEnabled());

    // Escape hides the same way.
    QTest::keyClick(&Dialog(), Qt::Key_Escape);
    EXPECT_FALSE(Dialog().isVisible());
    EXPECT_EQ(app_.GetUpdateRateMs(), 1000);
}

// Every field of a record, each changed from what the application holds,
// ends in the application through the one function Apply stores with.
TEST_F(GlobalSettingsTest, ARecordWithEveryFieldChangedEndsInTheSettings)
{
    const AppSettingsRecord before = app_.Settings();
    GlobalSettingsRecord r;
    r.updateRateMs = before.updateRateMs + 250;
    // The unit is switched along with the value, so a store that passes on just one of the two is
    // noticed.
    r.timeOffset = {before.timeOffset.value + 90.0, before.timeOffset.unit == kOffsetHours ? kOffsetDays : kOffsetHours};
    r.timeZone = before.timeZone == 0 ? 1 : 0;
    r.defaultCenter = app_.DefaultCenter();
    r.defaultCenter.SetFixedPosition(12.0, -34.0, 0.0);
    // The centre has to differ from the stored one, or the comparison after the store would pass
    // without any store.
    ASSERT_NE(r.defaultCenter, app_.DefaultCenter());

    GlobalSettingsRecord::SatelliteDefaults satellite{app_.DefaultSatellite().GetAttributes(),
                                                      app_.DefaultSatellite().GetStyle()};
    TrackableObjectInstance::Attributes& a = satellite.attributes;
    // XOR with a nonzero mask changes a colour whatever it was before, and the negations do the
    // same for the flags. Forward and backward fields get different steps, +1 against +2 and +1.5
    // against +2.5, so two equal defaults stored in each other's place would show.
    a.color ^= 0x123456;
    a.colorBackground ^= 0x654321;
    a.shape += 1;
    a.lineForward += 1;
    a.lineBackward += 2;
    a.unitTracks += 1;
    a.numTracksForward += 1.5;
    a.numTracksBackward += 2.5;
    a.opaque = !a.opaque;
    a.display = !a.display;
    a.displayLabel = !a.displayLabel;
    SatelliteInstance::Style& style = satellite.style;
    style.styleTracks += 1;
    style.lineFootprint += 1;
    style.footprint = !style.footprint;
    style.shadow = !style.shadow;
    style.elevationsText += ",10";
    r.satellite = satellite;

    ObserverInstance::Style observer = app_.DefaultObserver().GetStyle();
    observer.color ^= 0x00FF00;
    observer.colorBackground ^= 0xFF0000;
    observer.shape += 1;
    observer.opaque = !observer.opaque;
    observer.display = !observer.display;
    observer.displayLabel = !observer.displayLabel;
    r.observer = observer;

    // The list is filled by position, but the expected record below reads it by the Alpha
    // enumerators. The order here therefore has to follow that enum: footprints, grid, boundaries,
    // land, seas, terminator.
    r.alpha = {before.alphaBlendFootprints + 1, before.alphaBlendLongLatGrid + 2, before.alphaBlendBoundaries + 3,
               before.alphaBlendFillLand + 4,   before.alphaBlendFillSeas + 5,    before.alphaBlendTerminator + 6};
    r.tableColors = {before.colorTextualNormal ^ 0x010101, before.colorTextualActive ^ 0x020202,
                     before.colorTextualSelected ^ 0x030303};
    r.refractionCorrection = !before.refractionCorrection;
    r.api3D = before.api3D + 1;

    // Called directly and without a dialog, so the test covers the store alone and none of the
    // pages' reading or checking.
    ApplyGlobalSettings(app_, r);

    // Starting from the old record means that any field not assigned below is expected to stay as
    // it was. A new setting that the dialog stores needs a line here and a changed value above.
    AppSettingsRecord want = before;
    want.updateRateMs = r.updateRateMs;
    want.timeZone = r.timeZone;
    want.alphaBlendFootprints = r.alpha[SettingsVisual::kFootprints];
    want.alphaBlendLongLatGrid = r.alpha[SettingsVisual::kLongLatGrid];
    want.alphaBlendBoundaries = r.alpha[SettingsVisual::kBoundaries];
    want.alphaBlendFillLand = r.alpha[SettingsVisual::kFillLand];
    want.alphaBlendFillSeas = r.alpha[SettingsVisual::kFillSeas];
    want.alphaBlendTerminator = r.alpha[SettingsVisual::kTerminator];
    want.colorTextualNormal = r.tableColors[SettingsTextual::kNormal];
    want.colorTextualActive = r.tableColors[SettingsTextual::kActive];
    want.colorTextualSelected = r.tableColors[SettingsTextual::kSelected];
    want.refractionCorrection = r.refractionCorrection;
    want.api3D = r.api3D;
    AppSettingsRecord got = app_.Settings();
    // The global offset lives apart from the record while the program runs.
    got.timeOffset = want.timeOffset;
    EXPECT_EQ(got, want);
    EXPECT_EQ(app_.GetGlobalTimeOffset(), r.timeOffset);
    EXPECT_EQ(frame_->clockIntervalMs, r.updateRateMs);
    EXPECT_EQ(app_.DefaultCenter(), r.defaultCenter);
    EXPECT_EQ(app_.DefaultSatellite().GetAttributes(), satellite.attributes);
    EXPECT_EQ(app_.DefaultSatellite().GetStyle(), satellite.style);
    EXPECT_EQ(app_.DefaultObserver().GetStyle(), observer);
    // The bodies take the satellite page's display attributes.
    EXPECT_EQ(app_.DefaultSPICEBody().GetAttributes(), satellite.attributes);
    // Messages to the views are counted after the queue has run. One store that changes both zone
    // and offset gives one post of each kind.
    DrainEvents();
    EXPECT_EQ(frame_->ViewPosts(UWM_TIME_CHANGED), 1);
    EXPECT_EQ(frame_->ViewPosts(UWM_GLOBAL_OFFSET_CHANGED), 1);
    // The display zone is the process's.
    app_.SetTimeZone(before.timeZone);
}

// OK without an edit still runs the whole store: the clock interval goes from the marker -1 to the
// current period, although the record compares equal. The views hear nothing, since neither zone
// nor offset differs.
TEST_F(GlobalSettingsTest, ApplyWithoutChangeReStoresEverythingAndTicksOnce)
{
    const AppSettingsRecord before = app_.Settings();
    const ViewCenter center = app_.DefaultCenter();
    const auto satellite = app_.DefaultSatellite().GetAttributes();
    const auto satelliteStyle = app_.DefaultSatellite().GetStyle();
    const auto observer = app_.DefaultObserver().GetStyle();
    // Building and showing the dialog must not tick by itself; the drain and the zero check make
    // sure the one tick counted later comes from OK.
    Dialog();
    DrainEvents();
    ASSERT_EQ(ticks_, 0);
    QTest::mouseClick(Dialog().OkButton(), Qt::LeftButton);
    EXPECT_FALSE(Dialog().isVisible());
    EXPECT_FALSE(Dialog().ApplyButton()->isEnabled());
    EXPECT_EQ(frame_->clockIntervalMs, before.updateRateMs);
    EXPECT_EQ(app_.Settings(), before);
    EXPECT_EQ(app_.DefaultSatellite().GetAttributes(), satellite);
    EXPECT_EQ(app_.DefaultSatellite().GetStyle(), satelliteStyle);
    EXPECT_EQ(app_.DefaultObserver().GetStyle(), observer);
    EXPECT_EQ(app_.DefaultCenter().GetType(), center.GetType());
    EXPECT_EQ(ticks_, 0); // the tick comes from the event loop, as a posted timer would
    DrainEvents();
    EXPECT_EQ(ticks_, 1);
    EXPECT_EQ(frame_->ViewPosts(UWM_TIME_CHANGED), 0);
    EXPECT_EQ(frame_->ViewPosts(UWM_GLOBAL_OFFSET_CHANGED), 0);
}

TEST_F(GlobalSettingsTest, OneInterfaceHidesTheAdvancedComboAndStoresZero)
{
    // Set before the dialog exists, so the page opens with interface 3 in the application while
    // its combo offers a single entry. Apply then stores index 0 in place of the 3.
    app_.Set3DApi(3);
    app_.SetRefractionCorrection(false);
    SettingsAdvanced* advanced = Dialog().Advanced();
    // Widgets on a tab that is not current report isVisible() as false. With the page in front,
    // the hidden combo and label mean something, and the visible check box confirms it.
    Dialog().ShowPage(TabOf(advanced));
    EXPECT_EQ(advanced->ApiCombo()->count(), 1);
    EXPECT_FALSE(advanced->ApiCombo()->isVisible());
    EXPECT_FALSE(advanced->ApiLabel()->isVisible());
    EXPECT_TRUE(advanced->RefractionCheck()->isVisible());
    EXPECT_FALSE(advanced->RefractionCheck()->isChecked());
    QTest::mouseClick(advanced->RefractionCheck(), Qt::LeftButton);
    EXPECT_TRUE(Dialog().ApplyButton()->isEnabled());
    ASSERT_TRUE(Dialog().Apply());
    EXPECT_EQ(app_.Get3DApi(), 0);
    EXPECT_TRUE(app_.GetRefractionCorrection());
}

TEST_F(GlobalSettingsTest, AfterADocumentsDefaultsApplyKeepsThem)
{
    // The dialog is made before the document is read, so its pages were filled from the old
    // defaults. Without the refill below, Apply would have old page values to store over the
    // document's.
    Dialog();
    // The document's "Defaults" replace the default instances; the frame's
    // document reader then refills the two pages.
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(
        "<Defaults>"
        "<DefaultSatellite COLOR=\"255\" COLORBACKGROUND=\"65280\" SHAPE=\"4\" DISPLAY=\"1\" DISPLAYLABEL=\"0\""
        " ELEVATIONS=\"10 20\" STYLETRACKS=\"3\"/>"
        "<DefaultObserver COLOR=\"16711680\" SHAPE=\"6\" DISPLAY=\"1\"/>"
        "</Defaults>"));
    app_.LoadDefaultsXml(document.first_child());
    const auto satellite = app_.DefaultSatellite().GetAttributes();
    const auto style = app_.DefaultSatellite().GetStyle();
    const auto observer = app_.DefaultObserver().GetStyle();
    // Proves that the document was really taken in; otherwise the comparisons at the end would
    // hold for untouched defaults as well.
    ASSERT_EQ(satellite.color, 255u);
    ASSERT_EQ(observer.color, 16711680u);

    Dialog().RefillDisplayDefaults();
    // Refilling the pages from the application is not a user edit and must not enable Apply.
    EXPECT_FALSE(Dialog().ApplyButton()->isEnabled());
    ASSERT_TRUE(Dialog().Apply());
    EXPECT_EQ(app_.DefaultSatellite().GetAttributes(), satellite);
    EXPECT_EQ(app_.DefaultSatellite().GetStyle(), style);
    EXPECT_EQ(app_.DefaultObserver().GetStyle(), observer);
}

TEST_F(GlobalSettingsTest, TheSatellitesPageColourGoesToNewBodiesToo)
{
    Dialog();
    pages_.satellite->ChooseColor(0x123456);
    EXPECT_TRUE(Dialog().ApplyButton()->isEnabled());
    // Taken before Apply, so attributes that are not copied from the satellite below are expected
    // to keep the body's own earlier values.
    const auto bodyBefore = app_.DefaultSPICEBody().GetAttributes();
    ASSERT_TRUE(Dialog().Apply());
    EXPECT_EQ(app_.DefaultSatellite().GetAttributes().color, 0x123456u);
    auto want = bodyBefore;
    const auto sat = app_.DefaultSatellite().GetAttributes();
    want.color = 0x123456;
    want.colorBackground = sat.colorBackground;
    want.shape = sat.shape;
    want.display = sat.display;
    want.displayLabel = sat.displayLabel;
    want.opaque = sat.opaque;
    want.lineForward = sat.lineForward;
    want.lineBackward = sat.lineBackward;
    want.numTracksForward = sat.numTracksForward;
    want.numTracksBackward = sat.numTracksBackward;
    want.unitTracks = sat.unitTracks;
    EXPECT_EQ(app_.DefaultSPICEBody().GetAttributes(), want);
}

TEST_F(GlobalSettingsTest, CtrlVOfASatelliteOnTheDefaultCentreEnablesApplyAndApplyStoresIt)
{
    DefaultObserver* page = Dialog().DefaultCenter();
    Dialog().ShowPage(TabOf(page));
    const CenterControls& c = page->Form().Controls();
    // A satellite of our own in the catalogue the application loaded.
    const auto generated = catalog_fixture::Generate(1);
    app_.Satellites().UpdateFromElements(generated[0].record, false, true);
    // The satellite has to be in the catalogue before the paste, because the clipboard carries
    // nothing but its number.
    ASSERT_TRUE(app_.Satellites().LookupShared(static_cast<uint32_t>(generated[0].record.noradCatId)));
    const uint32_t number = static_cast<uint32_t>(generated[0].record.noradCatId);
    ClipboardData data;
    PutSatelliteTextOnDataSource(data, std::to_string(number));
    // The clipboard takes ownership of the mime object, hence the release().
    QApplication::clipboard()->setMimeData(ToMimeData(data).release());
    // No radio button is clicked first: the paste itself has to choose the satellite option and
    // count as a change.
    QTest::keyClick(c.objectName, Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(c.objectRadio->isChecked());
    EXPECT_TRUE(Dialog().ApplyButton()->isEnabled());
    ASSERT_TRUE(Dialog().Apply());
    EXPECT_EQ(app_.DefaultCenter().GetType(), ViewCenter::kTrackableObject);
    EXPECT_EQ(app_.DefaultCenter().GetObjectId(), MakeSatelliteId(number));
}

TEST_F(GlobalSettingsTest, ADefaultCentreOf200EastAppliesAs160West)
{
    DefaultObserver* page = Dialog().DefaultCenter();
    const CenterControls& c = page->Form().Controls();
    QTest::mouseClick(c.longitudeRadio, Qt::LeftButton);
    Type(c.longitude, QStringLiteral("200"));
    c.east->setChecked(true);
    Type(c.latitude, QStringLiteral("95"));
    c.north->setChecked(true);
    ASSERT_TRUE(Dialog().Apply());
    // 200 degrees east is past the 180 degree line and becomes 200 - 360 = -160. The box then
    // shows the magnitude 160, and the sign moves to the west button.
    EXPECT_NEAR(app_.DefaultCenter().GetFixedPosition().GetLongitudeDeg(), -160.0, 1e-9);
    EXPECT_NEAR(app_.DefaultCenter().GetFixedPosition().GetLatitudeDeg(), 5.0, 1e-9);
    EXPECT_EQ(c.longitude->text(), QStringLiteral("160"));
    EXPECT_TRUE(c.west->isChecked());
    EXPECT_EQ(c.latitude->text(), QStringLiteral("5"));
    EXPECT_TRUE(c.north->isChecked());
    // Showing the normalised values is no new change.
    EXPECT_FALSE(Dialog().ApplyButton()->isEnabled());
}

// A drop or a paste of what a field already shows, with the record on the
// other choice, still selects its radio and enables Apply.
TEST_F(GlobalSettingsTest, ADropOrPasteOfTheNameAFieldAlreadyShowsSelectsItsRadioAndEnablesApply)
{
    DefaultObserver* page = Dialog().DefaultCenter();
    Dialog().ShowPage(TabOf(page));
    const CenterControls& c = page->Form().Controls();
    const auto generated = catalog_fixture::Generate(1);
    app_.Satellites().UpdateFromElements(generated[0].record, false, true);
    const uint32_t satellite = static_cast<uint32_t>(generated[0].record.noradCatId);
    GeodeticPosition tokyo;
    tokyo.SetLongitudeDeg(139.69);
    tokyo.SetLatitudeDeg(35.69);
    // The number 4242 is what the drop and paste data carry for the observer, while the field
    // shows the name "Tokyo".
    Observer::Create(app_.Observers(), 4242, "Tokyo", tokyo);

    struct Case {
        const char* what;
        bool recordOnSatellite; // else on the observer
        bool drop;              // else Ctrl+V
    };
    for (const Case& k : {Case{"observer dropped, record on the satellite", true, true},
                          Case{"observer pasted, record on the satellite", true, false},
                          Case{"satellite dropped, record on the observer", false, true},
                          Case{"satellite pasted, record on the observer", false, false}}) {
        SCOPED_TRACE(k.what);
        // Both fields name their object; the record is on the other choice.
        ViewCenter center;
        center.SetObserver(MakeObserverId(4242));
        // The centre keeps both ids at once, and the call made last decides its type. So the
        // satellite is the choice here unless SetType below switches back to the observer.
        center.SetObject(MakeSatelliteId(satellite));
        if (!k.recordOnSatellite)
            center.SetType(ViewCenter::kDatabaseObserver);
        page->LoadCenter(center);
        // Storing the loaded centre first brings Apply back to disabled, so that the later enabled
        // state can come only from the drop or paste.
        ASSERT_TRUE(Dialog().Apply());
        ASSERT_FALSE(Dialog().ApplyButton()->isEnabled());
        ASSERT_EQ(c.observerName->text(), QStringLiteral("Tokyo"));
        ASSERT_EQ(c.objectName->text().toStdString(), app_.Satellites().LookupShared(satellite)->GetName());
        ASSERT_EQ(c.objectRadio->isChecked(), k.recordOnSatellite);

        // The target is the field of the choice not in force, and the data names the object it
        // already shows. Its text therefore stays the same, and code that waits for a text change
        // would miss the action.
        QLineEdit* field = k.recordOnSatellite ? c.observerName : c.objectName;
        ClipboardData data;
        if (k.recordOnSatellite)
            PutObserverTextOnDataSource(data, "4242");
        else
            PutSatelliteTextOnDataSource(data, std::to_string(satellite));
        // This mime object stays owned here and has to outlive both drag events, which hold just a
        // pointer to it. The paste branch makes a second one to give away to the clipboard.
        const std::unique_ptr<QMimeData> mime = ToMimeData(data);
        if (k.drop) {
            // The events are sent straight to the field in the order of a real drag. The enter
            // event must be accepted, since Qt offers no drop to a widget that refused it.
            QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(field, &enter);
            ASSERT_TRUE(enter.isAccepted());
            QDropEvent drop(QPointF(5, 5), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(field, &drop);
        } else {
            QApplication::clipboard()->setMimeData(ToMimeData(data).release());
            QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        }
        EXPECT_EQ(c.observerRadio->isChecked(), k.recordOnSatellite);
        EXPECT_EQ(c.objectRadio->isChecked(), !k.recordOnSatellite);
        EXPECT_TRUE(Dialog().ApplyButton()->isEnabled());
        ASSERT_TRUE(Dialog().Apply());
        EXPECT_EQ(app_.DefaultCenter().GetType(),
                  k.recordOnSatellite ? ViewCenter::kDatabaseObserver : ViewCenter::kTrackableObject);
    }
}

// The degree boxes take digits only; a refused key says what the box takes
// in a tip, as the system's number boxes do, and digits bring no tip.
TEST_F(GlobalSettingsTest, ADegreeBoxRefusesAPointOrASignAndSaysItTakesWholeDegrees)
{
    DefaultObserver* page = Dialog().DefaultCenter();
    Dialog().ShowPage(TabOf(page));
    const CenterControls& c = page->Form().Controls();
    const QString wholeDegrees = QString::fromUtf8(LoadStringText(IDS_CENTER_WHOLE_DEGREES_ONLY));
    // Guards against a missing string: an empty text on both sides would let the tip comparison
    // below pass.
    ASSERT_TRUE(wholeDegrees.contains(QStringLiteral("whole degrees")));
    struct Case {
        const char* typed;
        bool latitude;
        const char* shown;
        bool tip;
    };
    // A refused key is dropped and typing goes on, so "12.5" ends as 125 and "-0 30", losing the
    // sign and the space, as 030. In "12.5" the refused point is followed by an accepted 5, and
    // the tip still has to be up after it.
    const Case cases[] = {
        {"12.5", false, "125", true}, {"-0 30", false, "030", true}, {"12e", true, "12", true},
        {"139", false, "139", false}, {"45", true, "45", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.typed);
        // The application has one tool tip for all widgets. The cases that expect none come after
        // cases that raise one, so a tip left over would make them fail.
        QToolTip::hideText();
        DrainEvents();
        QLineEdit* box = k.latitude ? c.latitude : c.longitude;
        Type(box, QString::fromLatin1(k.typed));
        EXPECT_EQ(box->text(), QString::fromLatin1(k.shown));
        EXPECT_EQ(QToolTip::isVisible(), k.tip);
        if (k.tip) {
            EXPECT_EQ(QToolTip::text(), wholeDegrees);
        }
    }
}

TEST_F(GlobalSettingsTest, F1OpensTheTopicOfTheSelectedTab)
{
    const std::vector<std::string> want = {
        "GlobalSettingsGeneral.htm",  "GlobalSettingsDefaultObserver.htm", "GlobalSettingsObservers.htm",
        "GlobalSettingsSatellites.htm", "GlobalSettingsVisual.htm",       "GlobalSettingsTextual.htm",
        "GlobalSettingsAdvanced.htm"};
    for (int i = 0; i < Dialog().Tabs()->count(); ++i) {
        Dialog().ShowPage(i);
        // F1 from a control inside the page, and from the dialog itself.
        QWidget* inside = Dialog().Tabs()->currentWidget()->nextInFocusChain();
        inside->setFocus();
        // The key goes to whichever widget really has the focus; the page's own control is the
        // fallback when Qt reports none.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : inside, Qt::Key_F1);
        Dialog().OnCommandHelp();
    }
    // Each tab is asked twice, by the key and by the direct call, so its topic has to appear as
    // two neighbouring entries in tab order.
    std::vector<std::string> twice;
    for (const std::string& topic : want) {
        twice.push_back(topic);
        twice.push_back(topic);
    }
    EXPECT_EQ(topics_, twice);
    // An id that belongs to no page gives an empty topic.
    EXPECT_EQ(GlobalSettingsDlg::HelpTopicOf(IDS_APP_TITLE), QString());
}

TEST_F(GlobalSettingsTest, SwatchesTakeTheChosenColourAndResetGivesTheSystemColours)
{
    SettingsTextual* textual = Dialog().Textual();
    // The chooser captures this variable by reference, so assigning to it changes what the next
    // click gets. An empty optional stands for a cancelled choice.
    std::optional<QColor> answer = QColor(0x11, 0x22, 0x33);
    textual->SetColorChooser([&](const QColor&, QWidget*) { return answer; });
    QTest::mouseClick(textual->SwatchButton(SettingsTextual::kActive), Qt::LeftButton);
    // Colours are kept with red in the lowest byte, so red 0x11, green 0x22 and blue 0x33 read as
    // 0x332211.
    EXPECT_EQ(textual->GetColor(SettingsTextual::kActive), 0x332211u);
    EXPECT_TRUE(Dialog().ApplyButton()->isEnabled());
    ASSERT_TRUE(Dialog().Apply());
    EXPECT_EQ(app_.GetColorTextualActive(), 0x332211u);

    answer.reset(); // cancelled
    QTest::mouseClick(textual->SwatchButton(SettingsTextual::kNormal), Qt::LeftButton);
    EXPECT_EQ(textual->GetColor(SettingsTextual::kNormal), app_.GetColorTextualNormal());
    // The cancelled choice follows a successful Apply, so the button has to stay disabled.
    EXPECT_FALSE(Dialog().ApplyButton()->isEnabled());

    // A disabled swatch opens no chooser.
    answer = QColor(0, 0, 0);
    textual->SwatchButton(SettingsTextual::kSelected)->EnableColor(false);
    // Called directly, because a disabled button would swallow a mouse click before the swatch's
    // own check is reached.
    textual->ChooseColor(SettingsTextual::kSelected);
    EXPECT_EQ(textual->GetColor(SettingsTextual::kSelected), app_.GetColorTextualSelected());
    textual->SwatchButton(SettingsTextual::kSelected)->EnableColor(true);

    QTest::mouseClick(textual->ResetButton(), Qt::LeftButton);
    const QPalette palette = QGuiApplication::palette();
    EXPECT_EQ(textual->GetColor(SettingsTextual::kNormal), RefFromColor(palette.color(QPalette::Base)));
    // Reset takes the normal and selected colours from the palette, but the active colour is a
    // fixed pure green.
    EXPECT_EQ(textual->GetColor(SettingsTextual::kActive), 0x00FF00u);
    EXPECT_EQ(textual->GetColor(SettingsTextual::kSelected), RefFromColor(palette.color(QPalette::Highlight)));
    EXPECT_TRUE(Dialog().ApplyButton()->isEnabled());
}

} // namespace

namespace {

// Every tab renders at the dialog's own size; with SKYVANE_SCREENSHOT_DIR
// set, each one is also saved there for a look (run under xvfb-run).
TEST_F(GlobalSettingsTest, EveryTabRenders)
{
    // Unset in a normal run, which then checks the images in memory and writes no files. The
    // folder has to exist already, since saving an image does not create it.
    const char* folder = std::getenv("SKYVANE_SCREENSHOT_DIR");
    Dialog().adjustSize();
    for (int i = 0; i < Dialog().Tabs()->count(); ++i) {
        Dialog().ShowPage(i);
        DrainEvents();
        const QImage image = Dialog().grab().toImage();
        ASSERT_FALSE(image.isNull());
        // A lower bound instead of an exact size, as the width depends on fonts and style.
        EXPECT_GE(image.width(), 300);
        if (folder)
            image.save(QString::fromLocal8Bit(folder) + QStringLiteral("/global-settings-%1.png").arg(i));
    }
    // The disabled look of a swatch appears on none of the tabs above, so it gets a picture of its
    // own, without a check.
    Dialog().Textual()->SwatchButton(SettingsTextual::kSelected)->EnableColor(false);
    Dialog().ShowPage(Dialog().Tabs()->indexOf(Dialog().Textual()));
    if (folder)
        Dialog().grab().save(QString::fromLocal8Bit(folder) + QStringLiteral("/global-settings-disabled-swatch.png"));
}

} // namespace
