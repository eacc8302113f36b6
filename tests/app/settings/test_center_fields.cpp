// The centre form, the default centre page and the centre fields: drops and
// pastes of satellites, bodies, observers and cities, what is refused at drag
// enter, Ctrl+C and Ctrl+V, the page's normalised longitude and latitude,
// and the colour button's hatch.

#include "ui/ClipboardMime.h"
#include "ui/CenterForm.h"
#include "app/settings/DefaultObserver.h"
#include "settings_test_support.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QImage>
#include <QMimeData>
#include <QRadioButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

using settingstest::BodyData;
using settingstest::Catalogues;
using settingstest::CityData;
using settingstest::NoticeCounter;
using settingstest::ObserverData;
using settingstest::SatelliteData;
using settingstest::StandInView;

class DefaultCenterPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The sources point into catalogues_ and the notices go to notices_, so both are declared
        // before page_ and are destroyed after it.
        page_ = std::make_unique<DefaultObserver>(&notices_, catalogues_.Sources());
        // Starts each test from zero, so that anything sent while the page was being built is not
        // taken for the result of a test's own action.
        notices_.count = 0;
    }
    const CenterControls& C() const { return page_->Form().Controls(); }
    void Paste(const ClipboardData& data, QWidget* field)
    {
        // The clipboard takes ownership of the mime data, hence release(). The paste then goes
        // through a real key press, so the field's own key handling is tested and not just the
        // drop target behind it. The clipboard is shared by the whole process and keeps this
        // content until something replaces it.
        QApplication::clipboard()->setMimeData(ToMimeData(data).release());
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    }

    Catalogues catalogues_;
    NoticeCounter notices_;
    std::unique_ptr<DefaultObserver> page_;
};

TEST_F(DefaultCenterPageTest, ASatelliteListCentresOnItsFirstNumberOnlyWhenTheCatalogueHoldsIt)
{
    struct Case {
        const char* list;
        bool changes;
    };
    // Only the first number decides. "999,1" is refused although satellite 1 exists, and "1,999"
    // is taken although 999 does not. "0" names no satellite in the catalogue.
    const Case cases[] = {{"999,1", false}, {"1,999", true}, {"2", true}, {"0", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        // Puts the page back to a default centre for each case; otherwise the satellite accepted
        // for "1,999" would still be there when "0" is expected to leave an empty field.
        page_->LoadCenter(ViewCenter());
        const ViewCenter before = page_->Record();
        EXPECT_EQ(page_->ObjectDropTarget().Drop(SatelliteData(c.list)), c.changes);
        if (!c.changes) {
            EXPECT_EQ(page_->Record(), before);
            EXPECT_TRUE(C().objectName->text().isEmpty());
            EXPECT_TRUE(C().longitudeRadio->isChecked());
            continue;
        }
        // atoi stops at the comma, so "1,999" gives 1.
        const uint32_t first = static_cast<uint32_t>(std::atoi(c.list));
        EXPECT_EQ(page_->Record().GetType(), ViewCenter::kTrackableObject);
        EXPECT_EQ(page_->Record().GetObjectId(), MakeSatelliteId(first));
        EXPECT_EQ(C().objectName->text().toStdString(), catalogues_.SatelliteName(first));
        EXPECT_TRUE(C().objectRadio->isChecked() && C().objectRadio->isEnabled());
        EXPECT_FALSE(C().observerRadio->isChecked());
        EXPECT_FALSE(C().longitudeRadio->isChecked());
    }
}

TEST_F(DefaultCenterPageTest, ABodyDropCentresOnTheBody)
{
    EXPECT_TRUE(page_->ObjectDropTarget().Drop(BodyData("10")));
    EXPECT_EQ(page_->Record().GetObjectId(), MakeSPICEBodyId(10));
    EXPECT_EQ(C().objectName->text().toStdString(), catalogues_.bodies.Lookup(10)->GetName());
    EXPECT_TRUE(C().objectRadio->isChecked());
    // The kind of data is right but the catalogue has no such body, so the refusal comes from the
    // lookup and not from the format.
    EXPECT_FALSE(page_->ObjectDropTarget().Drop(BodyData("424242")));
}

TEST_F(DefaultCenterPageTest, ACityDropCentresOnANamedPosition)
{
    // The last three values are longitude, latitude and altitude, in that order. The name is given
    // as UTF-8 bytes: the record has to keep them unchanged, while the field has to show them
    // decoded as one letter.
    const ObserverDatabaseEntry city{"Ume\xC3\xA5", "", "", "", 20.25, 63.83, 12};
    EXPECT_TRUE(page_->ObserverDropTarget().Drop(CityData({city})));
    const ViewCenter& r = page_->Record();
    EXPECT_EQ(r.GetType(), ViewCenter::kNamedObserver);
    EXPECT_EQ(r.GetObserverName(), city.name);
    EXPECT_NEAR(r.GetObserverPosition().GetLongitudeDeg(), 20.25, 1e-9);
    EXPECT_NEAR(r.GetObserverPosition().GetLatitudeDeg(), 63.83, 1e-9);
    EXPECT_DOUBLE_EQ(r.GetObserverPosition().GetAltitude(), 12.0);
    EXPECT_EQ(C().observerName->text(), QString::fromUtf8("Ume\xC3\xA5"));
    EXPECT_TRUE(C().observerRadio->isChecked());
    EXPECT_FALSE(C().objectRadio->isChecked());
    // Asks for at least one notice and not an exact number, so a drop that updates several
    // controls may send more than one.
    EXPECT_GT(notices_.count, 0);
}

TEST_F(DefaultCenterPageTest, AnObserverOfTheDatabaseWinsAndAnUnknownOneStopsTheDrop)
{
    // The first number of the list is taken, so 9 is chosen over 7. The centre refers to the
    // observer by its id, unlike a city, which is stored as a name and a position.
    EXPECT_TRUE(page_->ObserverDropTarget().Drop(ObserverData("9,7")));
    EXPECT_EQ(page_->Record().GetType(), ViewCenter::kDatabaseObserver);
    EXPECT_EQ(page_->Record().GetObserverId(), MakeObserverId(9));
    EXPECT_EQ(C().observerName->text(), QStringLiteral("Field station"));

    // An unknown first observer is refused, and the cities offered beside it
    // are not tried.
    ClipboardData both = ObserverData("55");
    // Adds the city to the same clipboard data, so one drop offers an unknown observer and a city
    // that would be accepted alone.
    PutObserverDatabaseEntriesOnDataSource(both, std::vector<ObserverDatabaseEntry>{{"Town", "", "", "", 1, 2, 3}});
    const ViewCenter before = page_->Record();
    EXPECT_FALSE(page_->ObserverDropTarget().Drop(both));
    EXPECT_EQ(page_->Record(), before);
}

TEST_F(DefaultCenterPageTest, WrongKindsAreRefusedAtDragEnter)
{
    struct Case {
        const char* what;
        ClipboardData data;
        bool objectField, observerField;
    };
    ClipboardData instance;
    // Raw bytes are enough here, since this test only asks whether a format is accepted and never
    // drops the data.
    instance.Put(ClipboardFormat::SatelliteInstance, {1, 0, 0, 0});
    ClipboardData mask;
    mask.Put(ClipboardFormat::HorizonMask, {1, 2, 3});
    // The last two values say whether the object field and the observer field take the data. No
    // kind is accepted by both, and the horizon mask is accepted by neither.
    const Case cases[] = {
        {"satellite", SatelliteData("1"), true, false},
        {"satellite instance", instance, true, false},
        {"body", BodyData("10"), true, false},
        {"observer", ObserverData("7"), false, true},
        {"city", CityData({{"Town", "", "", "", 1, 2, 3}}), false, true},
        {"horizon mask", mask, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(page_->ObjectDropTarget().AcceptsData(c.data), c.objectField);
        EXPECT_EQ(page_->ObserverDropTarget().AcceptsData(c.data), c.observerField);
        // The same through a real drag entering each field.
        const std::unique_ptr<QMimeData> mime = ToMimeData(c.data);
        for (QWidget* field : {static_cast<QWidget*>(C().objectName), static_cast<QWidget*>(C().observerName)}) {
            // Each field gets a new event, because the event itself carries the accepted flag and
            // the chosen action. It only borrows the mime data, which stays alive through the
            // inner loop.
            QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton,
                                  Qt::NoModifier);
            QApplication::sendEvent(field, &enter);
            const bool want = field == C().objectName ? c.objectField : c.observerField;
            EXPECT_EQ(enter.isAccepted(), want);
            if (want) {
                // The drag offers both copy and move. The field has to settle on copy, as a move
                // would tell the source that it may remove its own object.
                EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
            }
        }
    }
}

TEST_F(DefaultCenterPageTest, CtrlCCopiesTheCentreObjectOrNothing)
{
    // A known text is put on the clipboard first. If it is still there after Ctrl+C, the field has
    // left the clipboard alone and not replaced it with empty data.
    QApplication::clipboard()->setText(QStringLiteral("sentinel"));
    QTest::keyClick(C().objectName, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("sentinel"));
    QTest::keyClick(C().observerName, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("sentinel"));

    ViewCenter center;
    center.SetObject(MakeSatelliteId(2));
    page_->LoadCenter(center);
    QTest::keyClick(C().objectName, Qt::Key_C, Qt::ControlModifier);
    // Reads the clipboard back through the same conversion a paste would use, so the test covers
    // the written formats and not only the call.
    const ClipboardData copied = FromMimeData(QApplication::clipboard()->mimeData());
    EXPECT_EQ(GetSatellitesFromData(copied), (std::vector<uint32_t>{2}));
    EXPECT_FALSE(copied.Has(ClipboardFormat::Observer));

    // The same record is reused after holding satellite 2. The copy must follow the present type,
    // which is why the satellite format is checked to be absent below.
    center.SetObserver(MakeObserverId(7));
    page_->LoadCenter(center);
    QTest::keyClick(C().observerName, Qt::Key_C, Qt::ControlModifier);
    const ClipboardData observer = FromMimeData(QApplication::clipboard()->mimeData());
    EXPECT_EQ(GetObserversFromData(observer), (std::vector<uint32_t>{7}));
    EXPECT_FALSE(observer.Has(ClipboardFormat::Satellite));
}

TEST_F(DefaultCenterPageTest, CtrlVOfACopiedSatelliteChecksSatelliteAndSendsANotice)
{
    Paste(SatelliteData("3"), C().objectName);
    EXPECT_TRUE(C().objectRadio->isChecked());
    EXPECT_EQ(page_->Record().GetObjectId(), MakeSatelliteId(3));
    EXPECT_EQ(C().objectName->text().toStdString(), catalogues_.SatelliteName(3));
    EXPECT_GT(notices_.count, 0);

    // Pasting a satellite into the observer field does nothing.
    notices_.count = 0;
    Paste(SatelliteData("1"), C().observerName);
    EXPECT_EQ(page_->Record().GetObjectId(), MakeSatelliteId(3));
    // The refused paste must stay silent as well: a notice would tell the dialog of a change that
    // did not happen.
    EXPECT_EQ(notices_.count, 0);
}

TEST_F(DefaultCenterPageTest, StoredLongitudeAndLatitudeAreNormalisedAndShownSo)
{
    struct Case {
        const char* longitude;
        bool west;
        const char* latitude;
        bool south;
        // West and South are negative, so 160 West is written -160.
        int wantLongitude, wantLatitude; // degrees, signed
        const char* shownLongitude;
        bool shownWest;
        const char* shownLatitude;
        bool shownSouth;
    };
    // Longitude wraps into the range from -180 up to 180: 200 East is 200 - 360 = -160, shown as
    // 160 West, and 190 East becomes -170. 180 West stays -180 and keeps its West. For latitude,
    // 95 North is stored as 5, while 90 South is left at -90. An empty edit counts as 0.
    const Case cases[] = {
        {"200", false, "95", false, -160, 5, "160", true, "5", false},
        {"190", false, "90", true, -170, -90, "170", true, "90", true},
        // 0 shows East and North whatever was chosen, as the texts write it.
        {"360", true, "0", true, 0, 0, "0", false, "0", false},
        {"180", true, "45", false, -180, 45, "180", true, "45", false},
        {"", false, "", false, 0, 0, "0", false, "0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.longitude) + " / " + c.latitude);
        // Selects the fixed position, so that the store reads the longitude and latitude edits and
        // not an object or observer.
        QTest::mouseClick(C().longitudeRadio, Qt::LeftButton);
        C().longitude->setText(QString::fromLatin1(c.longitude));
        (c.west ? C().west : C().east)->setChecked(true);
        C().latitude->setText(QString::fromLatin1(c.latitude));
        (c.south ? C().south : C().north)->setChecked(true);
        ViewCenter target;
        // 777 marks the target: a store that left the old altitude in place would fail the
        // altitude check below.
        target.SetAltitudeSource(false, 777);
        // Storing does two things: it fills target and writes the normalised values back into the
        // page's controls. The texts and hemisphere radios must therefore be read after this call.
        page_->StoreCenter(target);
        EXPECT_EQ(target.GetType(), ViewCenter::kFixedPosition);
        EXPECT_NEAR(target.GetFixedPosition().GetLongitudeDeg(), c.wantLongitude, 1e-9);
        EXPECT_NEAR(target.GetFixedPosition().GetLatitudeDeg(), c.wantLatitude, 1e-9);
        EXPECT_EQ(target.GetFixedPosition().GetAltitude(), 0.0);
        // The page has no altitude row: the page's own fixed altitude is kept.
        EXPECT_EQ(target.GetFixedAltitudeKm(), ViewCenter::kDefaultFixedAltitudeKm);
        EXPECT_EQ(C().longitude->text(), QString::fromLatin1(c.shownLongitude));
        EXPECT_EQ(C().west->isChecked(), c.shownWest);
        EXPECT_EQ(C().latitude->text(), QString::fromLatin1(c.shownLatitude));
        EXPECT_EQ(C().south->isChecked(), c.shownSouth);
    }
}

TEST_F(DefaultCenterPageTest, RadiosChooseTheTypeAndAnImpossibleChoiceFallsBackToTheFixedPosition)
{
    // Observer radio without any observer: neither 2 nor 8 can be set.
    QTest::mouseClick(C().observerRadio, Qt::LeftButton);
    EXPECT_GT(notices_.count, 0);
    ViewCenter target;
    page_->StoreCenter(target);
    EXPECT_EQ(target.GetType(), ViewCenter::kFixedPosition);
    // The fallback is also shown on the page: the radio moves back to the longitude, so the
    // controls agree with what was stored.
    EXPECT_TRUE(C().longitudeRadio->isChecked());

    // A database observer, then the satellite radio without a satellite.
    ViewCenter center;
    center.SetObserver(MakeObserverId(7));
    page_->LoadCenter(center);
    EXPECT_TRUE(C().observerRadio->isChecked());
    EXPECT_EQ(C().observerName->text(), QStringLiteral("Home"));
    // The loaded centre holds only an observer, so there is no object for this radio to select and
    // the store falls back again.
    QTest::mouseClick(C().objectRadio, Qt::LeftButton);
    page_->StoreCenter(target);
    EXPECT_EQ(target.GetType(), ViewCenter::kFixedPosition);

    // An observer given by name only shows its stored name.
    center.SetObserverPosition(10, 20, 30, "Camp");
    page_->LoadCenter(center);
    EXPECT_EQ(C().observerName->text(), QStringLiteral("Camp"));
    // The name belongs to no observer in the registry, yet the type survives load and store, since
    // the record carries its own position.
    page_->StoreCenter(target);
    EXPECT_EQ(target.GetType(), ViewCenter::kNamedObserver);
}

TEST(CenterForm, TheAltitudeRowFollowsTheTypeAndMarksTheAltitudeInUse)
{
    Catalogues catalogues;
    CenterForm::Options options;
    // Asks for the altitude row, which the default centre page does without.
    options.altitude = true;
    options.fieldKind = EditCopyTarget::Kind::ViewField;
    CenterForm form(options);
    const CenterControls& c = form.Controls();

    ViewCenter center;
    center.SetObject(MakeSatelliteId(1));
    // The altitude comes from the object, but 3500 is kept beside it as the fixed value. The edit
    // has to show 3500 even while the other radio is the checked one.
    center.SetAltitudeSource(true, 3500);
    FillDialog(center, c, catalogues.Sources());
    EXPECT_TRUE(center.IsAltitudeInUse());
    EXPECT_TRUE(c.altitudeFromObject->isEnabled());
    EXPECT_TRUE(c.altitudeFromObject->isChecked());
    EXPECT_FALSE(c.altitudeFixed->isChecked());
    EXPECT_EQ(c.altitude->text(), QStringLiteral("3500"));

    // A fixed position has no object to take an altitude from. The radio for it is disabled and
    // the fixed one is checked, although the record was last told to use the object's altitude.
    center.SetFixedPosition(-75.4, -33.6, 0);
    FillDialog(center, c, catalogues.Sources());
    EXPECT_FALSE(c.altitudeFromObject->isEnabled());
    EXPECT_TRUE(c.altitudeFixed->isChecked());
    // The edits show whole degrees without a sign: -75.4 becomes 75 with West checked, and -33.6
    // rounds to 34 with South checked.
    EXPECT_EQ(c.longitude->text(), QStringLiteral("75"));
    EXPECT_TRUE(c.west->isChecked());
    EXPECT_EQ(c.latitude->text(), QStringLiteral("34"));
    EXPECT_TRUE(c.south->isChecked());

    c.altitude->setText(QStringLiteral("1200"));
    // The way back from the controls to the record: the typed 1200 becomes the fixed altitude, and
    // the checked radio decides the source.
    ReadDialog(center, c);
    EXPECT_FALSE(center.IsAltitudeFromObject());
    EXPECT_EQ(center.GetFixedAltitudeKm(), 1200);
}

// The hemisphere shown is the one the position texts give ("0\u00B0 E" for
// 0), whatever was chosen before; the edits show the rounded magnitude.
TEST(CenterForm, TheShownHemisphereIsTheOneThePositionTextsGive)
{
    CenterForm form(CenterForm::Options{});
    const CenterControls& c = form.Controls();
    struct Case {
        double longitudeDeg, latitudeDeg;
        bool checkedBefore; // West and South checked before the fill
        bool east, north;
        const char* longitude;
        const char* latitude;
    } cases[] = {
        {0.0, 0.0, true, true, true, "0", "0"},
        {0.4, -0.4, true, true, false, "0", "0"},
        {-0.4, 0.4, false, false, true, "0", "0"},
        {-12.6, -45.2, false, false, false, "13", "45"},
        {179.6, 89.6, true, true, true, "180", "90"},
    };
    // The hemisphere comes from the value before rounding. -0.4 shows "0" but still checks West or
    // South, while exactly 0 checks East and North. 179.6 rounds to "180" and stays East, so
    // rounding does not carry it over to the other side. Radios are preset before each fill to
    // show that an earlier choice does not linger.
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.longitudeDeg) + " " + std::to_string(k.latitudeDeg));
        (k.checkedBefore ? c.west : c.east)->setChecked(true);
        (k.checkedBefore ? c.south : c.north)->setChecked(true);
        ViewCenter center;
        center.SetFixedPosition(k.longitudeDeg, k.latitudeDeg, 0);
        // Empty sources are enough, because a fixed position needs no name from a catalogue.
        FillDialog(center, c, {});
        EXPECT_EQ(c.east->isChecked(), k.east);
        EXPECT_EQ(c.west->isChecked(), !k.east);
        EXPECT_EQ(c.north->isChecked(), k.north);
        EXPECT_EQ(c.south->isChecked(), !k.north);
        EXPECT_EQ(c.longitude->text(), QString::fromLatin1(k.longitude));
        EXPECT_EQ(c.latitude->text(), QString::fromLatin1(k.latitude));
    }
}

// A view's centre field: copy, drag data, paste and the view's recalculation.
class ViewFieldTest : public ::testing::Test {
protected:
    // Field and target are linked both ways: the target is registered on the field to receive
    // drags, and the field is given the target so that a paste takes the same path as a drop. The
    // view behind the target supplies the centre to copy and receives what is dropped.
    void SetUp() override
    {
        objectTarget_.SetView(&view_);
        objectTarget_.SetAcceptTrackables(true);
        objectTarget_.SetAcceptObservers(true);
        objectTarget_.SetControlId(kCenterObjectFieldId);
        objectTarget_.Register(&objectField_);
        objectField_.SetDropTarget(&objectTarget_);
    }
    // The objects hold each other's addresses, so the order matters: the field is destroyed first,
    // then the target, and the view last.
    StandInView view_;
    EditDropTarget objectTarget_;
    EditCopyTarget objectField_{EditCopyTarget::Kind::ViewField};
};

TEST_F(ViewFieldTest, AFixedPositionCentreOffersNothingEvenWhenObserversAreAccepted)
{
    // The observer is set first and then replaced by a fixed position, so an observer left over in
    // the record would show up in the copied data.
    view_.center.SetObserver(MakeObserverId(7));
    view_.center.SetFixedPosition(1, 2, 3);
    ClipboardData data;
    EXPECT_FALSE(objectField_.FillDataSource(data));
    EXPECT_TRUE(data.IsEmpty());

    // The record is changed in place, and the field offers the new body without being told. The
    // data object is still empty from the refused copy, so only the body can be in it.
    view_.center.SetObject(MakeSPICEBodyId(301));
    EXPECT_TRUE(objectField_.FillDataSource(data));
    EXPECT_EQ(GetSPICEBodiesFromData(data), (std::vector<uint32_t>{301}));
}

TEST_F(ViewFieldTest, CtrlVWithoutProgramDataChangesNothingAndAsksNoRecalculation)
{
    // Plain text that looks like a satellite number. It must neither be taken as a satellite nor
    // be typed into the field, which is why the field's text is checked too.
    QApplication::clipboard()->setText(QStringLiteral("25544"));
    QTest::keyClick(&objectField_, Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(view_.trackableDrops.empty());
    EXPECT_TRUE(view_.observerDrops.empty());
    EXPECT_EQ(view_.recalcs, 0);
    EXPECT_TRUE(objectField_.text().isEmpty());

    // With a satellite the view gets the drop and recomputes once.
    QApplication::clipboard()->setMimeData(ToMimeData(SatelliteData("1")).release());
    QTest::keyClick(&objectField_, Qt::Key_V, Qt::ControlModifier);
    // The handler is given the id set with SetControlId, which is how a view can tell which of its
    // fields was used.
    EXPECT_EQ(view_.trackableDrops, (std::vector<int>{kCenterObjectFieldId}));
    EXPECT_EQ(view_.recalcs, 1);

    // A drop the view refuses asks no recalculation either.
    view_.dropResult = false;
    // The clipboard still holds satellite 1, so the view's answer is the only difference from the
    // paste before.
    QTest::keyClick(&objectField_, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(view_.recalcs, 1);
}

TEST_F(ViewFieldTest, AnObserverDropIsHandedToTheObserverHandler)
{
    // The target accepts both kinds here, so this shows that the kind of data picks the handler:
    // observerDrops grows and trackableDrops stays empty.
    EXPECT_TRUE(objectTarget_.Drop(ObserverData("7")));
    EXPECT_TRUE(view_.trackableDrops.empty());
    EXPECT_EQ(view_.observerDrops, (std::vector<int>{kCenterObjectFieldId}));
    EXPECT_EQ(view_.recalcs, 1);

    objectTarget_.SetAcceptObservers(false);
    EXPECT_FALSE(objectTarget_.AcceptsData(ObserverData("7")));
    // Drop has to refuse on its own as well, since a caller can reach it without asking
    // AcceptsData first.
    EXPECT_FALSE(objectTarget_.Drop(ObserverData("7")));
    EXPECT_EQ(view_.recalcs, 1);
}

// The colours a widget shows inside its frame.
std::set<QRgb> ColorsInside(QWidget& widget)
{
    // Renders the widget into an image without it having to be shown on a screen.
    const QImage image = widget.grab().toImage();
    std::set<QRgb> colors;
    // Leaves out 4 pixels on each side so that the frame does not count. A 60 by 24 button is thus
    // read from x 4 to 55 and y 4 to 19; an image of 8 pixels or less either way would give an
    // empty set. The mask drops the alpha byte, so colours compare as plain 0xRRGGBB.
    for (int y = 4; y < image.height() - 4; ++y)
        for (int x = 4; x < image.width() - 4; ++x)
            colors.insert(image.pixel(x, y) & 0xFFFFFF);
    return colors;
}

TEST(ColorButton, ADisabledButtonShowsTheHatchAndItsColourAgainWhenEnabled)
{
    ColorButton button;
    button.resize(60, 24);
    button.SetColor(0x0000FF); // red as 0x00BBGGRR
    // The set holds a single colour, so the whole inside must be filled evenly. Qt orders the
    // bytes the other way round, which turns 0x0000FF into 0xFF0000.
    EXPECT_EQ(ColorsInside(button), (std::set<QRgb>{0xFF0000}));

    button.EnableColor(false);
    EXPECT_FALSE(button.isEnabled());
    EXPECT_TRUE(button.IsHatched());
    const std::set<QRgb> hatch = ColorsInside(button);
    const QRgb grey = button.palette().color(QPalette::Disabled, QPalette::WindowText).rgb() & 0xFFFFFF;
    const QRgb window = button.palette().color(QPalette::Active, QPalette::Base).rgb() & 0xFFFFFF;
    // Exactly two colours are allowed, the disabled text colour and the active base colour. Any
    // trace of the button's own red, or a blended shade between the two, would make the set
    // larger.
    EXPECT_EQ(hatch, (std::set<QRgb>{grey, window}));
    // The hatch changes only the look: the colour is still stored, and that is what lets it come
    // back when the button is enabled again.
    EXPECT_EQ(button.GetColor(), 0x0000FFu);

    button.EnableColor(true);
    EXPECT_TRUE(button.isEnabled());
    EXPECT_FALSE(button.IsHatched());
    EXPECT_EQ(ColorsInside(button), (std::set<QRgb>{0xFF0000}));
}

TEST(ColorButton, ColourRefsAndQtColoursConvertBothWays)
{
    // 0x123456 has three different bytes, so a conversion that mixed up two of them in one
    // direction only would not come back to the same value.
    for (const uint32_t ref : {0x000000u, 0xFFFFFFu, 0x00FF00u, 0xD77800u, 0x123456u}) {
        EXPECT_EQ(RefFromColor(ColorFromRef(ref)), ref);
    }
    // The round trip would also pass if both directions made the same swap, so one value is
    // pinned: 0xD77800 has blue D7, green 78 and red 00.
    EXPECT_EQ(ColorFromRef(0xD77800), QColor(0x00, 0x78, 0xD7));
}

} // namespace
