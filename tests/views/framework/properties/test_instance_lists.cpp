// The satellites and observers lists of a view's pages: filling, sorting,
// copying the selection as instance records, removing the selection.

#include "worker_test_support.h"

#include "views/framework/properties/InstanceListCtrls.h"
#include "model/bodies/SPICEBodyCatalog.h"
#include "model/core/ClipboardBytes.h"
#include "model/instances/ClipboardFormats.h"
#include "model/objects/SatelliteCatalog.h"
#include "model/observers/Observer.h"
#include "model/observers/ObserverDatabase.h"
#include "model/observers/ObserverRegistry.h"
#include "views/framework/ViewBase.h"
#include "views/framework/objects/ViewObjectMenus.h"
#include "views/framework/ViewServices.h"

#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Hands the fixture's own registry and catalogues to whatever asks SetViewServices for them. The
// remaining overrides do nothing or return fixed values, so a document mark or a help request
// leaves no trace in these tests.
class ListServices final : public ViewServices {
public:
    ObserverRegistry& Observers() override { return observers; }
    SatelliteCatalog* Satellites() override { return &satellites; }
    SPICEBodyCatalog* Bodies() override { return &bodies; }
    void SetModified() override {}
    bool DisplaysLocalTime() const override { return false; }
    double GlobalOffsetDays() const override { return 0.0; }
    void ShowHelpPage(const QString&) override {}
    bool PlaceViewInFrame(ViewBase&) override { return false; }
    void ToggleTopLevel(ViewBase&) override {}

    ObserverRegistry observers;
    SatelliteCatalog satellites;
    SPICEBodyCatalog bodies;
};

// The smallest view that can be constructed. StartWorkerThread is empty, so it launches no thread,
// yet the tests still take the worker's group lock whenever they touch a group directly.
class ListView final : public ViewBase {
public:
    QString GetViewClassName() const override { return QStringLiteral("ViewList"); }
    void SaveToXml(pugi::xml_node&) override {}
    void StartWorkerThread() override {}
};

class InstanceLists : public ::testing::Test {
protected:
    // The catalogues are filled and the services installed before the view is built, so a lookup
    // made during its construction already finds them.
    void SetUp() override
    {
        worker_test::FillCatalog(services_.satellites, 1, 20);
        services_.bodies.LoadBodies();
        SetViewServices(&services_);
        view_ = std::make_unique<ListView>();
    }
    // Runs in the reverse order: the view goes while the services are still installed. The
    // launchers are emptied because a test may have installed one that refers to its own local
    // variables.
    void TearDown() override
    {
        view_.reset();
        SetViewObjectLaunchers({});
        SetViewServices(nullptr);
    }

    // Takes satellites from the catalogue filled in SetUp, so the numbers must exist there. A
    // failing ASSERT returns from this helper only; the calling test goes on.
    void AddSatellites(std::initializer_list<uint32_t> numbers)
    {
        std::lock_guard lock(view_->HandOver().Worker().GroupLock());
        for (uint32_t number : numbers)
            ASSERT_TRUE(view_->GetSatelliteGroup().AddSatellite(number, worker_test::Find(services_.satellites, number)));
    }
    void AddBody(uint32_t key)
    {
        std::lock_guard lock(view_->HandOver().Worker().GroupLock());
        ASSERT_TRUE(view_->GetSPICEBodyGroup().AddBody(key, services_.bodies.Lookup(key)));
    }

    // Counts by parsing the payload with the group's own reader, so the tests do not depend on the
    // size of a record.
    static size_t CountRecords(std::span<const uint8_t> payload, bool satellites)
    {
        return satellites ? SatelliteInstanceGroup::ParseDragData(payload).size()
                          : SPICEBodyInstanceGroup::ParseDragData(payload).size();
    }

    ListServices services_;
    std::unique_ptr<ListView> view_;
};

TEST_F(InstanceLists, SatellitesThenBodiesSortedByNumber)
{
    AddSatellites({12, 3, 7});
    AddBody(301);
    SatelliteInstanceListCtrl list(view_.get());
    list.InitColumns();
    // The first choice of column 1 sorts upwards: 3, 7, 12, 301. The body comes last, which its
    // number alone also demands.
    list.SetSortColumn(1);
    list.Fill(*view_);
    ASSERT_EQ(list.RowCount(), 4);
    EXPECT_EQ(list.IdOfRow(0), MakeSatelliteId(3));
    EXPECT_EQ(list.IdOfRow(2), MakeSatelliteId(12));
    EXPECT_EQ(list.IdOfRow(3), MakeSPICEBodyId(301));
    EXPECT_EQ(list.RowText(0, 1), QStringLiteral("3"));
    // Choosing the same column again returns true and reverses the order at the next Sort, giving
    // 301, 12, 7, 3. Choosing another column returns false.
    EXPECT_TRUE(list.SetSortColumn(1));
    list.Sort();
    EXPECT_EQ(list.IdOfRow(0), MakeSPICEBodyId(301));
    EXPECT_EQ(list.IdOfRow(1), MakeSatelliteId(12));
    EXPECT_FALSE(list.SetSortColumn(0));
}

TEST_F(InstanceLists, ADeletedSatelliteGetsNoRowAndLeavesTheGroup)
{
    AddSatellites({1, 2});
    // Marked deleted while still a member of the view's group. Fill has to skip the row and also
    // drop the member, which the count below shows.
    worker_test::Find(services_.satellites, 2)->MarkDeleted();
    SatelliteInstanceListCtrl list(view_.get());
    list.InitColumns();
    list.Fill(*view_);
    EXPECT_EQ(list.RowCount(), 1);
    std::lock_guard lock(view_->HandOver().Worker().GroupLock());
    EXPECT_EQ(view_->GetSatelliteGroup().GetCount(), 1u);
}

TEST_F(InstanceLists, CopyingTwoSatellitesAndABodyWritesBothStreams)
{
    AddSatellites({4, 5});
    AddBody(10);
    SatelliteInstanceListCtrl list(view_.get());
    list.InitColumns();
    list.Fill(*view_);
    list.SelectAllRows();
    ClipboardData data;
    // One call writes a separate stream for each kind, so the mixed selection yields two satellite
    // records and one body record.
    ASSERT_TRUE(list.PutSelectionOnDataSource(data));
    EXPECT_EQ(CountRecords(*data.Get(ClipboardFormat::SatelliteInstance), true), 2u);
    EXPECT_EQ(CountRecords(*data.Get(ClipboardFormat::SpiceBodyInstance), false), 1u);
    // Only satellites: the body stream is offered empty.
    list.SelectObject(MakeSatelliteId(4));
    // A fresh object, so the streams written by the first copy cannot satisfy the checks.
    ClipboardData satellites;
    ASSERT_TRUE(list.PutSelectionOnDataSource(satellites));
    // Present but empty differs from absent: the format must be there before Get is dereferenced.
    ASSERT_TRUE(satellites.Has(ClipboardFormat::SpiceBodyInstance));
    EXPECT_TRUE(satellites.Get(ClipboardFormat::SpiceBodyInstance)->empty());
    EXPECT_EQ(CountRecords(*satellites.Get(ClipboardFormat::SatelliteInstance), true), 1u);
    list.clearSelection();
    ClipboardData none;
    // With nothing selected the copy reports false and leaves the data untouched, without even an
    // empty stream.
    EXPECT_FALSE(list.PutSelectionOnDataSource(none));
    EXPECT_TRUE(none.IsEmpty());
}

TEST_F(InstanceLists, RemovingThreeSelectedSatellitesRemovesAllThree)
{
    AddSatellites({1, 2, 3, 4, 5});
    SatelliteInstanceListCtrl list(view_.get());
    list.InitColumns();
    list.SetSortColumn(1);
    list.Fill(*view_);
    // Rows 0, 2 and 4 hold satellites 1, 3 and 5. Removing by row index while the rows move up
    // would hit the wrong ones: once row 0 is gone, satellite 3 sits in row 1.
    for (int row : {0, 2, 4})
        list.SelectRow(row);
    list.RemoveSelectedFromView(*view_);
    EXPECT_EQ(list.RowCount(), 2);
    std::lock_guard lock(view_->HandOver().Worker().GroupLock());
    EXPECT_EQ(view_->GetSatelliteGroup().GetNumbers(), (std::vector<uint32_t>{2, 4}));
}

TEST_F(InstanceLists, InformationKeysNeedExactlyOneRow)
{
    AddSatellites({6, 7});
    std::vector<ObjectId> shown;
    ViewObjectLaunchers launchers;
    // The launcher holds a reference to the local vector and is installed globally; TearDown
    // replaces it before the next test.
    launchers.showInformation = [&shown](ObjectId id) { shown.push_back(id); };
    SetViewObjectLaunchers(launchers);
    SatelliteInstanceListCtrl list(view_.get());
    list.InitColumns();
    list.Fill(*view_);
    list.SelectAllRows();
    QTest::keyClick(&list, Qt::Key_B);
    EXPECT_TRUE(shown.empty());
    // SelectObject replaces the selection of both rows by this one, so the same key now reports
    // exactly one object.
    list.SelectObject(MakeSatelliteId(7));
    QTest::keyClick(&list, Qt::Key_B);
    EXPECT_EQ(shown, (std::vector<ObjectId>{MakeSatelliteId(7)}));
}

TEST_F(InstanceLists, ObserversListAndCopy)
{
    // Three observers are registered but only 1 and 3 join the view, so observer 2 is known to the
    // registry and has no row.
    for (uint32_t id : {1u, 2u, 3u})
        ASSERT_NE(Observer::Create(services_.observers, id, "Obs " + std::to_string(id),
                                   GeodeticPosition(0.1 * id, -0.2 * id, 100.0 * id)),
                  nullptr);
    {
        std::lock_guard lock(view_->HandOver().Worker().GroupLock());
        for (uint32_t id : {1u, 3u}) {
            Observer* observer = nullptr;
            ASSERT_TRUE(services_.observers.Database().Lookup(id, observer));
            ASSERT_TRUE(view_->GetObserverGroup().AddObserver(id, observer));
        }
    }
    ObserverInstanceListCtrl list(view_.get());
    list.InitColumns();
    EXPECT_EQ(list.ColumnCount(), 4);
    // Observer 1 was created with 0.1, -0.2 and 100, observer 3 with 0.3, -0.6 and 300. The second
    // value falls as the id rises, so the expected first row depends on the sorted column.
    list.SetSortColumn(3);
    list.Fill(*view_);
    ASSERT_EQ(list.RowCount(), 2);
    EXPECT_EQ(list.IdOfRow(0), MakeObserverId(1));
    // Selecting an observer without a row is no error and selects nothing.
    list.SelectObserver(2);
    EXPECT_EQ(list.GetSelectedCount(), 0);
    list.SelectObserver(3);
    ClipboardData data;
    ASSERT_TRUE(list.PutSelectionOnDataSource(data));
    const auto records = ObserverInstanceGroup::ParseDragData(*data.Get(ClipboardFormat::ObserverInstance));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records.front().first, 3u);
}

} // namespace
