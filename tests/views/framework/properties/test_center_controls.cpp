// The centre controls of a view's own page: shown from the edited centre,
// read back, followed when the view moves its centre, panning, and drops
// on the centre fields that the sheet's Apply follows.

#include "sheet_test_support.h"

#include "ui/ClipboardMime.h"
#include "model/instances/ClipboardFormats.h"
#include "model/observers/Observer.h"
#include "views/framework/properties/ViewProperties.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest/QTest>

namespace sheettest {
namespace {

class CenterControlsTest : public SheetFixture {
protected:
    SheetView* OpenView()
    {
        SheetView* view = MakeView(QStringLiteral("Centred"));
        // With the worker stopped, nothing but the test changes the centre or consumes the
        // recalculation event.
        view->HandOver().Worker().Stop();
        view->Sheet().ShowProperties(true, 0, true);
        Drain();
        return view;
    }
    // As the tests below use them, 1017 is the longitude edit, 1018 the latitude edit, 1049 the
    // observer's name and 1050 the object's name.
    static QLineEdit* Edit(SheetView* view, int id) { return view->Own()->Control<QLineEdit>(id); }
    // 1046 chooses an object as centre and 1048 a fixed position; 1100 is east, 1101 west, 1102
    // north and 1103 south.
    static QRadioButton* Radio(SheetView* view, int id) { return view->Own()->Control<QRadioButton>(id); }
};

TEST_F(CenterControlsTest, TheFormsControlsCarryTheirIdentifiers)
{
    SheetView* view = OpenView();
    const CenterControls c = FindCenterControls(*view->Own());
    for (QWidget* control : std::initializer_list<QWidget*>{c.objectRadio, c.observerRadio, c.longitudeRadio,
                                                            c.observerName, c.objectName, c.longitude, c.latitude,
                                                            c.east, c.west, c.north, c.south})
        EXPECT_NE(control, nullptr);
    // The form was made without the altitude row.
    EXPECT_EQ(c.altitude, nullptr);
    EXPECT_EQ(c.altitudeFromObject, nullptr);
    // The base limits the degree edits.
    EXPECT_EQ(c.longitude->maxLength(), 3);
    // Two digits hold a latitude up to 90 and three a longitude up to 180; the sign is left to the
    // radio buttons.
    EXPECT_EQ(c.latitude->maxLength(), 2);
}

TEST_F(CenterControlsTest, ThePageShowsAndReadsTheEditedCentre)
{
    SheetView* view = MakeView(QStringLiteral("Centred"));
    view->HandOver().Worker().Stop();
    {
        // The edited centre is touched only under the group lock. The block ends before the sheet
        // opens, so the lock is free while the page loads.
        std::lock_guard lock(view->HandOver().Worker().GroupLock());
        view->EditedCenter().SetFixedPosition(15.2, -47.4, 0.0);
    }
    view->Sheet().ShowProperties(true, 0, true);
    Drain();
    EXPECT_TRUE(Radio(view, 1048)->isChecked());
    // The page shows whole degrees without a sign: 15.2 becomes 15 with east checked, and -47.4
    // becomes 47 with south checked.
    EXPECT_EQ(Edit(view, 1017)->text(), QStringLiteral("15"));
    EXPECT_TRUE(Radio(view, 1100)->isChecked());
    EXPECT_EQ(Edit(view, 1018)->text(), QStringLiteral("47"));
    EXPECT_TRUE(Radio(view, 1103)->isChecked());
    EXPECT_FALSE(view->Own()->IsModified());

    Edit(view, 1017)->setText(QStringLiteral("120"));
    Radio(view, 1101)->setChecked(true);
    Edit(view, 1018)->setText(QStringLiteral("10"));
    Radio(view, 1102)->setChecked(true);
    EXPECT_TRUE(view->Own()->IsModified());
    // Reading back joins number and radio button: 120 with west gives -120, and 10 with north
    // gives 10. The lock is taken only after the apply has returned.
    ASSERT_TRUE(view->Sheet().ExistingPropertySheet()->ApplyAllPages());
    std::lock_guard lock(view->HandOver().Worker().GroupLock());
    EXPECT_EQ(view->EditedCenter().GetType(), ViewCenter::kFixedPosition);
    EXPECT_NEAR(view->EditedCenter().GetFixedPosition().GetLongitudeDeg(), -120.0, 1e-9);
    EXPECT_NEAR(view->EditedCenter().GetFixedPosition().GetLatitudeDeg(), 10.0, 1e-9);
}

TEST_F(CenterControlsTest, ACentreChangedByTheViewIsShownWithoutAnEdit)
{
    SheetView* view = OpenView();
    const int modifiedBefore = services_.modified;
    QString reply;
    // The satellite has to be in the view before it can be centred on; number 3 is in the
    // catalogue that SetUp fills.
    ASSERT_TRUE(view->ExecuteCommand(QStringLiteral("ADD_SATELLITE|3"), reply));
    ASSERT_TRUE(view->ExecuteCommand(QStringLiteral("CENTER_SATELLITE|SAT 3"), reply));
    EXPECT_TRUE(Radio(view, 1046)->isChecked());
    EXPECT_EQ(Edit(view, 1050)->text(), QStringLiteral("SAT 3"));
    // Controls filled by the view must not count as a user's edit, or the page would offer to
    // apply what the view already has. The services are still told that something was modified.
    EXPECT_FALSE(view->Own()->IsModified());
    EXPECT_FALSE(view->Own()->IsUpdating());
    EXPECT_GT(services_.modified - modifiedBefore, 0);
    // Cancel keeps the view's centre.
    view->Sheet().ExistingPropertySheet()->OnCancel();
    std::lock_guard lock(view->HandOver().Worker().GroupLock());
    EXPECT_EQ(view->EditedCenter().GetObjectId(), MakeSatelliteId(3));
}

TEST_F(CenterControlsTest, PanningMovesTheCentreAndThePage)
{
    SheetView* view = OpenView();
    {
        std::lock_guard lock(view->HandOver().Worker().GroupLock());
        view->EditedCenter().SetFixedPosition(170.0, 85.0, 0.0);
    }
    // The centre was written past the page, so its controls are brought up to date by hand before
    // the pan.
    view->RefreshCenterControls();
    // Cleared first, so that the event shows only what the pan does. The last argument decides it:
    // false leaves the event unset, true sets it.
    view->HandOver().Worker().RecalcEvent().ResetEvent();
    view->PanCenter(2460000.5, 20.0, 10.0, false);
    EXPECT_FALSE(view->HandOver().Worker().RecalcEvent().IsSet());
    {
        std::lock_guard lock(view->HandOver().Worker().GroupLock());
        // Longitude wraps and latitude stops at the pole: 170 + 20 = 190 becomes -170, and 85 + 10
        // = 95 becomes 90.
        EXPECT_NEAR(view->EditedCenter().GetFixedPosition().GetLongitudeDeg(), -170.0, 1e-9);
        EXPECT_NEAR(view->EditedCenter().GetFixedPosition().GetLatitudeDeg(), 90.0, 1e-9);
    }
    EXPECT_EQ(Edit(view, 1017)->text(), QStringLiteral("170"));
    EXPECT_TRUE(Radio(view, 1101)->isChecked());
    EXPECT_EQ(Edit(view, 1018)->text(), QStringLiteral("90"));
    view->PanCenter(2460000.5, 1.0, 0.0, true);
    EXPECT_TRUE(view->HandOver().Worker().RecalcEvent().IsSet());
}

TEST_F(CenterControlsTest, TheCommittedCentreGivesTheCentrePosition)
{
    SheetView* view = OpenView();
    {
        std::lock_guard lock(view->HandOver().Worker().GroupLock());
        view->EditedCenter().SetFixedPosition(-3.5, 40.25, 650.0);
    }
    // Commit stands in for the stopped worker. Until it runs, the new values are only in the
    // edited centre, while the last check compares the committed one with it.
    view->Commit();
    const GeodeticPosition position = view->CenterPosition();
    EXPECT_NEAR(position.GetLongitudeDeg(), -3.5, 1e-9);
    EXPECT_NEAR(position.GetLatitudeDeg(), 40.25, 1e-9);
    EXPECT_NEAR(position.GetAltitude(), 650.0, 1e-9);
    std::lock_guard lock(view->HandOver().Worker().GroupLock());
    EXPECT_EQ(view->CommittedCenter(), view->EditedCenter());
}

// The drag entering the field and the drop, as the window system delivers
// them; true when the field took the drop (whatever the view made of it).
bool DropOnCenterField(QWidget* field, const ClipboardData& data)
{
    // Both events hold only a plain pointer to this data, so it must live until the drop has been
    // delivered.
    const std::unique_ptr<QMimeData> mime = ToMimeData(data);
    const QPoint point = field->rect().center();
    QDragEnterEvent enter(point, Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(field, &enter);
    // A field that turns the drag away gets no drop, as in a real drag. sendEvent delivers at
    // once, so the answer can be read straight after it.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(point), Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(field, &drop);
    return drop.isAccepted();
}

// Pins the fault where a drop on a centre field left Apply disabled (only OK
// applied it): a drop that changes the centre enables Apply, one that changes
// nothing leaves it as it was, and Apply takes what the page shows.
TEST_F(CenterControlsTest, ADropThatChangesTheCentreEnablesApply)
{
    GeodeticPosition graz;
    graz.SetLongitudeDeg(15.44);
    graz.SetLatitudeDeg(47.07);
    // The observer must exist in the services under number 3, because the payload carries only
    // that number. The city brings its own name and position instead.
    Observer::Create(services_.observers, 3, "Graz", graz);
    ClipboardData observer;
    ASSERT_TRUE(PutTextOnDataSource(observer, ClipboardFormat::Observer, "3"));
    ClipboardData satellite;
    ASSERT_TRUE(PutSatelliteTextOnDataSource(satellite, "7"));
    const ObserverDatabaseEntry linz[] = {{"Linz", "AT", "", "", 14.29, 48.31, 266}};
    ClipboardData city;
    ASSERT_TRUE(PutObserverDatabaseEntriesOnDataSource(city, linz));

    // The payloads are held by reference and must outlive the table. Kinds 14 is 15 without the
    // lowest bit, and the last row shows that a satellite is then not taken as centre.
    struct Case {
        const char* what;
        int32_t kinds;
        int field;
        const ClipboardData& data;
        int32_t type; // the centre's type after the drop
    } cases[] = {
        {"observer", 15, 1049, observer, ViewCenter::kDatabaseObserver},
        {"city", 14, 1049, city, ViewCenter::kNamedObserver},
        {"satellite", 15, 1050, satellite, ViewCenter::kTrackableObject},
        {"satellite where objects are refused", 14, 1050, satellite, ViewCenter::kFixedPosition},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SheetView* view = MakeView(QString::fromLatin1(c.what), c.kinds);
        view->HandOver().Worker().Stop();
        {
            std::lock_guard lock(view->HandOver().Worker().GroupLock());
            view->EditedCenter().SetFixedPosition(33.0, 44.0, 0.0);
        }
        view->Sheet().ShowProperties(true, 0, true);
        Drain();
        CViewProperties* sheet = view->Sheet().ExistingPropertySheet();
        ASSERT_NE(sheet, nullptr);
        // Apply must start out disabled, otherwise the check after the drop would prove nothing.
        ASSERT_FALSE(sheet->ApplyButton()->isEnabled());

        // This holds for the last row too: the field accepts the satellite and the page counts as
        // edited, and only the type read after Apply shows that the centre stayed a fixed
        // position.
        EXPECT_TRUE(DropOnCenterField(Edit(view, c.field), c.data));
        EXPECT_TRUE(view->Own()->IsModified());
        EXPECT_TRUE(sheet->ApplyButton()->isEnabled());
        // Clicks the real button, so the path from the button to the pages is tested as well.
        QTest::mouseClick(sheet->ApplyButton(), Qt::LeftButton);
        Drain();
        EXPECT_FALSE(sheet->ApplyButton()->isEnabled());
        {
            std::lock_guard lock(view->HandOver().Worker().GroupLock());
            EXPECT_EQ(view->EditedCenter().GetType(), c.type);
        }

        // The same drop again changes nothing.
        DropOnCenterField(Edit(view, c.field), c.data);
        // The second drop's result is ignored on purpose; what matters is that an unchanged centre
        // leaves the page unmodified and Apply disabled.
        EXPECT_FALSE(view->Own()->IsModified());
        EXPECT_FALSE(sheet->ApplyButton()->isEnabled());
        // Puts this view's sheet away before the next row opens one for a view of its own.
        view->Sheet().HidePropertySheet();
    }
}

} // namespace
} // namespace sheettest
