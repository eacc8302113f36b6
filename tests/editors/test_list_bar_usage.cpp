// The list bars' "Usage" in the started program: a satellite and an observer
// shown in one passes view read 1 and keep reading 1 while the view
// recalculates (its worker is no user), and read 0 once the view is closed.

#include "observer_views_support.h"

#include "editors/ObserverListBar.h"
#include "editors/SatelliteListBar.h"
#include "model/objects/SatelliteGroup.h"
#include "ui/CommandIds.h"

#include <QAbstractItemModel>

#include <memory>
#include <string>
#include <vector>

namespace obsedit {
namespace {

// Follows the usage numbers in both list bars while a passes view is opened, made to recalculate
// and closed. The fixture adds a satellite to the program its base class starts and reloads both
// bars so that their rows exist. Reading the cells shows only settled values, so the test also
// records each change the list models announce. A number that rises and falls back between two
// reads is thereby still noticed.
class ListBarUsage : public ObserverEditorViews {
protected:
    void SetUp() override
    {
        ObserverEditorViews::SetUp();
        // A fatal failure in the base class returns only from its own SetUp, so it is checked here
        // before the program's objects are used.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(satedit::AddSatellite(app_->Satellites(), {25544, "ISS (ZARYA)", "1998-067A"}));
        Satellite* iss = nullptr;
        ASSERT_TRUE(app_->Satellites().Lookup(25544, iss));
        app_->SatelliteGroups().GetOrCreate("Satellites")->AddSatellite(25544, iss);
        satellites_ = qobject_cast<SatelliteListDialogBar*>(frame_->SatelliteListBar());
        observers_ = qobject_cast<ObserverListDialogBar*>(frame_->ObserverListBar());
        ASSERT_NE(satellites_, nullptr);
        ASSERT_NE(observers_, nullptr);
        // The bars are reloaded by hand because the satellite joined its group after the program
        // had started.
        satellites_->Reload();
        observers_->Reload();
    }

    // The usage text of the object's row of a bar's list.
    struct UsageCell {
        ObjectListCtrl* list;
        ObjectId id;
        int column;
        QString Text() const { return list->RowText(list->RowOf(id), column); }
    };
    // The order matters: index 0 is the satellite and index 1 the observer, and shown_ is indexed
    // the same way.
    std::vector<UsageCell> Cells() const
    {
        return {{satellites_->List(), MakeSatelliteId(25544), 3}, {observers_->List(), 1, 4}};
    }
    // Records every text the usage cells take from here on, cell by cell.
    void WatchCells()
    {
        const std::vector<UsageCell> cells = Cells();
        shown_.assign(cells.size(), {});
        for (size_t i = 0; i < cells.size(); ++i) {
            // The lambda needs its own copy, since the vector of cells is gone when this method
            // returns.
            const UsageCell cell = cells[i];
            // The list serves as the context object, so the connection ends with it.
            QObject::connect(cell.list->model(), &QAbstractItemModel::dataChanged, cell.list,
                             [this, cell, i](const QModelIndex& from, const QModelIndex& to) {
                                 // The row is looked up at each signal because sorting or
                                 // reloading may move it. The signal's range includes both
                                 // corners, and a repeated text is recorded too.
                                 const int row = cell.list->RowOf(cell.id);
                                 if (row >= from.row() && row <= to.row() && cell.column >= from.column() &&
                                     cell.column <= to.column())
                                     shown_[i].push_back(cell.Text().toStdString());
                             });
        }
    }

    SatelliteListDialogBar* satellites_ = nullptr;
    ObserverListDialogBar* observers_ = nullptr;
    std::vector<std::vector<std::string>> shown_;
};

TEST_F(ListBarUsage, OneViewReadsOneThroughItsRecalculationsAndNoneOnceClosed)
{
    for (const UsageCell& cell : Cells())
        EXPECT_EQ(cell.Text(), QStringLiteral("0"));
    ViewPasses* view = OpenPassesViewOf(1, {25544});
    ASSERT_NE(view, nullptr);
    apptest::DrainEvents();
    for (const UsageCell& cell : Cells())
        EXPECT_EQ(cell.Text(), QStringLiteral("1"));

    // Recording begins only once both cells read 1, so the step from 0 to 1 is not among the
    // records.
    WatchCells();
    for (int recalculation = 0; recalculation < 20; ++recalculation) {
        // The count is taken before the request; taken afterwards, it might already include the
        // new recalculation, and the wait would find no further one.
        const long before = view->HandOver().Worker().Recalculations();
        view->HandOver().Worker().RequestRecalc();
        ASSERT_TRUE(apptest::PumpUntil([&] { return view->HandOver().Worker().Recalculations() > before; }));
        apptest::DrainEvents();
        for (const UsageCell& cell : Cells())
            EXPECT_EQ(cell.Text(), QStringLiteral("1")) << recalculation;
    }
    // The message after the check is evaluated only on failure, so front() is not called on an
    // empty vector.
    for (const std::vector<std::string>& texts : shown_)
        EXPECT_TRUE(texts.empty()) << texts.size() << " changes, the first " << texts.front();

    // Closed from its menu: nothing shows the objects any more.
    QPointer<ViewPasses> closing(view);
    view->OnCommand(command_id::kCloseView);
    ASSERT_TRUE(apptest::PumpUntil([&] { return closing.isNull(); }));
    apptest::DrainEvents();
    const std::vector<UsageCell> cells = Cells();
    for (size_t i = 0; i < cells.size(); ++i) {
        EXPECT_EQ(cells[i].Text(), QStringLiteral("0"));
        // The record was empty before closing, so a single "0" means one change and no value in
        // between.
        EXPECT_EQ(shown_[i], std::vector<std::string>{"0"}) << "straight from 1 to 0";
    }
}

} // namespace
} // namespace obsedit
