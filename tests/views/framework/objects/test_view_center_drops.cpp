// Drops on the centre fields of a view's own page: observers and cities on
// the observer field, satellites and bodies on the object field, as real
// drag-and-drop events carrying the engine's payloads.

#include "objects_support.h"

#include "ui/CenterFields.h"
#include "ui/CenterForm.h"
#include "model/observers/Observer.h"
#include "model/observers/ObserverDatabase.h"

#include <QLineEdit>
#include <QRadioButton>

namespace objtest {
namespace {

// Supplies a view with a centre page and shortcuts to drop on its fields and read its centre. The
// page and controls belong to the view made last, so a test that makes several must finish with
// one before it makes the next.
class ViewCenterDrops : public ObjectsFixture {
protected:
    ObjectsView* MakeCenterView(int32_t kinds)
    {
        ObjectsView* view = MakeView();
        // The kinds are set before the page is built, so the page's first initialisation already
        // finds them.
        view->SetCenterKinds(kinds);
        page_ = view->MakeCenterPage();
        controls_ = FindCenterControls(*page_);
        // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
        EXPECT_NE(controls_.objectName, nullptr);
        EXPECT_NE(controls_.observerName, nullptr);
        // A known starting point: a fixed position that no drop gives.
        std::lock_guard lock(view->HandOver().Worker().GroupLock());
        // Written straight into the view without refreshing the page, so the controls do not
        // follow it.
        view->EditedCenter().SetFixedPosition(33.0, 44.0, 0.0);
        return view;
    }

    ViewCenter Center(ObjectsView* view)
    {
        // The copy is made while the lock is held, so tests can examine it without racing the
        // worker.
        std::lock_guard lock(view->HandOver().Worker().GroupLock());
        return view->EditedCenter();
    }

    bool Drop(QLineEdit* field, const ClipboardData& data, bool* entered = nullptr)
    {
        return DragAndDrop(field, data, field->rect().center(), entered);
    }

    // Owned by the view; replaced, like the controls, by the next MakeCenterView.
    ViewPropertyPage* page_ = nullptr;
    CenterControls controls_;
};

TEST_F(ViewCenterDrops, ObserverDataOnTheObserverFieldCentresOnTheFirstKnownObserver)
{
    AddObserver(3, "Graz", 15.44, 47.07);
    AddObserver(4, "Linz", 14.29, 48.31);
    ObjectsView* view = MakeCenterView(14);
    // Starts from another radio button, so the observer button found checked below is the drop's
    // doing.
    controls_.longitudeRadio->setChecked(true);
    // Compared with "greater than" later, since the number of SetModified calls a drop makes is
    // not part of the contract tested here.
    const int modifiedBefore = services_.modified;
    bool entered = false;
    // Both observers are known, so the result also shows that the order in the text decides: 3
    // wins over 4.
    EXPECT_TRUE(Drop(controls_.observerName, ObserverText("3,4"), &entered));
    EXPECT_TRUE(entered);
    const ViewCenter center = Center(view);
    EXPECT_EQ(center.GetType(), ViewCenter::kDatabaseObserver);
    EXPECT_EQ(center.GetObserverId(), MakeObserverId(3));
    EXPECT_EQ(controls_.observerName->text(), QStringLiteral("Graz"));
    EXPECT_TRUE(controls_.observerRadio->isEnabled());
    EXPECT_TRUE(controls_.observerRadio->isChecked());
    EXPECT_FALSE(controls_.objectRadio->isChecked());
    EXPECT_FALSE(controls_.longitudeRadio->isChecked());
    // The page shows another centre: its Apply comes on; the document is
    // changed.
    EXPECT_TRUE(page_->IsModified());
    EXPECT_GT(services_.modified, modifiedBefore);
    // The recalculation runs on the worker, so the test has to wait for it while events are
    // pumped.
    EXPECT_TRUE(PumpUntil([&] { return view->HandOver().Worker().Recalculations() > 0; }));
}

TEST_F(ViewCenterDrops, ObserverInstancesAndCitiesOnTheObserverField)
{
    AddObserver(5, "Wien", 16.37, 48.21);
    ObjectsView* view = MakeCenterView(15);
    {
        // The records of a view that shows observer 5.
        ObserverInstanceGroup group(services_.observers);
        Observer* observer = nullptr;
        ASSERT_TRUE(services_.observers.Database().Lookup(5, observer));
        // This group belongs to no view and no worker, so it is filled without a lock.
        ASSERT_TRUE(group.AddObserver(5, observer));
        ClipboardData data;
        ASSERT_TRUE(PutObserverInstancesOnDataSource(data, group));
        EXPECT_TRUE(Drop(controls_.observerName, data));
    }
    EXPECT_EQ(Center(view).GetObserverId(), MakeObserverId(5));
    EXPECT_EQ(controls_.observerName->text(), QStringLiteral("Wien"));

    // Neither city is in the observer database, so the centre cannot refer to an id and holds the
    // name and position itself. The first entry, Salzburg, is the one taken.
    const ObserverDatabaseEntry cities[] = {{"Salzburg", "AT", "", "", 13.04, 47.8, 424},
                                            {"Bregenz", "AT", "", "", 9.75, 47.5, 398}};
    ClipboardData data;
    ASSERT_TRUE(PutObserverDatabaseEntriesOnDataSource(data, cities));
    EXPECT_TRUE(Drop(controls_.observerName, data));
    const ViewCenter center = Center(view);
    EXPECT_EQ(center.GetType(), ViewCenter::kNamedObserver);
    EXPECT_EQ(center.GetObserverName(), "Salzburg");
    // A tolerance is used because angles may be converted between degrees and radians on the way,
    // which need not give back the exact value.
    EXPECT_NEAR(center.GetObserverPosition().GetLongitudeDeg(), 13.04, 1e-9);
    EXPECT_NEAR(center.GetObserverPosition().GetLatitudeDeg(), 47.8, 1e-9);
    EXPECT_EQ(controls_.observerName->text(), QStringLiteral("Salzburg"));
    EXPECT_TRUE(controls_.observerRadio->isChecked());
}

TEST_F(ViewCenterDrops, WhatTheObserverFieldDoesNotTakeChangesNothing)
{
    ObjectsView* view = MakeCenterView(15);
    // A copy, so the comparisons below are with the state before the first case.
    const ViewCenter before = Center(view);
    const QString shown = controls_.observerName->text();
    struct Case {
        const char* what;
        ClipboardData data;
        bool entered;
    };
    // The enter is judged by format and the drop by content. Observer text "77" enters although no
    // such observer exists and is turned down only at the drop, while satellite text is refused on
    // entry. The city list is four zero bytes, a count of 0.
    const Case cases[] = {
        {"unknown observer", ObserverText("77"), true},
        {"no observer id", ObserverText("x,,"), true},
        {"satellite", SatelliteText("7"), false},
        {"empty city list", [] {
             ClipboardData d;
             d.Put(ClipboardFormat::ObserverDatabase, {0, 0, 0, 0});
             return d;
         }(), true},
    };
    for (const Case& c : cases) {
        bool entered = false;
        // The drop follows even where the enter was refused, so the satellite case also shows that
        // the drop handler itself leaves the centre alone.
        Drop(controls_.observerName, c.data, &entered);
        EXPECT_EQ(entered, c.entered) << c.what;
        EXPECT_TRUE(Center(view) == before) << c.what;
        EXPECT_EQ(controls_.observerName->text(), shown) << c.what;
    }
}

TEST_F(ViewCenterDrops, ObjectFieldCentresOnTheSatelliteElseTheBodyInObjectViews)
{
    ObjectsView* view = MakeCenterView(15);
    const int modifiedBefore = services_.modified;
    bool entered = false;
    // As on the observer field, the first known number wins, here 7 over 8.
    Drop(controls_.objectName, SatelliteText("7,8"), &entered);
    EXPECT_TRUE(entered);
    ViewCenter center = Center(view);
    EXPECT_EQ(center.GetType(), ViewCenter::kTrackableObject);
    EXPECT_EQ(center.GetObjectId(), MakeSatelliteId(7));
    EXPECT_EQ(controls_.objectName->text(), QString::fromStdString(Find(7)->GetName()));
    EXPECT_TRUE(controls_.objectRadio->isChecked());
    EXPECT_FALSE(controls_.observerRadio->isChecked());
    EXPECT_FALSE(controls_.longitudeRadio->isChecked());
    EXPECT_TRUE(page_->IsModified());
    EXPECT_GT(services_.modified, modifiedBefore);

    // A satellite the catalogue lacks, with a body beside it: the body.
    ClipboardData data = SatelliteText("999");
    // The payload now holds two formats. Satellite 999 lies outside the catalogue's 1 to 60, so
    // the field falls back to body 301; the centre was satellite 7 until then, which makes the
    // change visible.
    ASSERT_TRUE(PutSpiceBodyTextOnDataSource(data, "301"));
    Drop(controls_.objectName, data);
    center = Center(view);
    EXPECT_EQ(center.GetObjectId(), MakeSPICEBodyId(301));
    EXPECT_EQ(controls_.objectName->text(), QString::fromStdString(services_.bodies.Lookup(301)->GetName()));

    // Nothing known: nothing changes.
    Drop(controls_.objectName, SatelliteText("999"));
    EXPECT_EQ(Center(view).GetObjectId(), MakeSPICEBodyId(301));
    // Observer data is not the object field's.
    bool observerEntered = true;
    // Starts as true, so the false expected below must have been written by the drag.
    Drop(controls_.objectName, ObserverText("1"), &observerEntered);
    EXPECT_FALSE(observerEntered);
    EXPECT_EQ(Center(view).GetObjectId(), MakeSPICEBodyId(301));
}

TEST_F(ViewCenterDrops, ObjectFieldByCentreKinds)
{
    struct Case {
        int32_t kinds;
        int32_t type;
        double longitude;
    };
    // Kinds 14 make the position 0, 0; others than 14 and 15 keep the centre.
    for (const Case& c : {Case{14, ViewCenter::kFixedPosition, 0.0}, Case{0, ViewCenter::kFixedPosition, 33.0},
                          Case{2, ViewCenter::kFixedPosition, 33.0}, Case{15, ViewCenter::kTrackableObject, 33.0}}) {
        // Each case gets a fresh view that starts at 33, 44. Kinds 14 turn that into 0, 0, and
        // kinds 0 and 2 leave it. Kinds 15 centre on satellite 9, and the 33 expected there shows
        // that the stored fixed position survives the change of type.
        ObjectsView* view = MakeCenterView(c.kinds);
        // Gives the button checks a known start: kinds 14 must move the choice to the longitude
        // button, while kinds 0 and 2 must leave it here.
        controls_.observerRadio->setChecked(true);
        Drop(controls_.objectName, SatelliteText("9"));
        const ViewCenter center = Center(view);
        EXPECT_EQ(center.GetType(), c.type) << c.kinds;
        EXPECT_NEAR(center.GetFixedPosition().GetLongitudeDeg(), c.longitude, 1e-9) << c.kinds;
        if (c.kinds == 14) {
            EXPECT_NEAR(center.GetFixedPosition().GetLatitudeDeg(), 0.0, 1e-9);
            EXPECT_TRUE(controls_.longitudeRadio->isChecked());
            EXPECT_FALSE(controls_.observerRadio->isChecked());
            EXPECT_EQ(controls_.longitude->text(), QStringLiteral("0"));
        } else if (c.kinds != 15) {
            EXPECT_TRUE(controls_.observerRadio->isChecked()) << c.kinds;
        }
    }
}

TEST_F(ViewCenterDrops, TheFieldsOfferTheViewsCentre)
{
    AddObserver(6, "Graz");
    ObjectsView* view = MakeCenterView(15);
    // Both drops come before either field is read. The second moves the centre to observer 6, yet
    // the object field must still offer satellite 12, so the earlier object may not be lost when
    // the type changes.
    Drop(controls_.objectName, SatelliteText("12"));
    Drop(controls_.observerName, ObserverText("6"));
    ClipboardData object;
    // The cast is not checked at run time, so it relies on the form having made this field an
    // EditCopyTarget.
    ASSERT_TRUE(static_cast<EditCopyTarget*>(controls_.objectName)->FillDataSource(object));
    EXPECT_EQ(GetSatellitesFromData(object), std::vector<uint32_t>{12});
    ClipboardData observer;
    ASSERT_TRUE(static_cast<EditCopyTarget*>(controls_.observerName)->FillDataSource(observer));
    EXPECT_EQ(GetObserversFromData(observer), std::vector<uint32_t>{6});
    (void)view;
}

} // namespace
} // namespace objtest
