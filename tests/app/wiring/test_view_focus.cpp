// Where the keyboard goes after a click into a view of the running program:
// real views in the main window's workspace, side by side, each clicked with
// a press and release while another view is the active one; the keys then
// go to the window as the keyboard gives them.

#include "app/frame/MainFrameWindow.h"
#include "app/workspace/ChildFrame.h"
#include "catalog_fixture.h"
#include "editors/satellites/SatelliteInfoDlg.h"
#include "editors/satellites/SatelliteInfoListCtrl.h"
#include "every_view_kind.h"
#include "model/core/ObjectId.h"
#include "model/instances/ClipboardFormats.h"
#include "model/observers/Observer.h"
#include "started_program.h"
#include "tests/app/event_pump.h"
#include "ui/CommandIds.h"
#include "views/framework/tables/TextualListCtrl.h"
#include "views/framework/tables/TextualTableModel.h"
#include "views/tables/HeaderTabBar.h"
#include "views/tables/ViewBaseTextualHeaderAndIntervals.h"

#include <QApplication>
#include <QCursor>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using apptest::DrainEvents;
using apptest::PumpUntil;

// 2024-01-01 12:00 UTC: the generated satellites' epochs end there.
constexpr double kEpoch = 2460311.0;
constexpr uint32_t kObserverId = 7;
// Generated satellites, numbered 1 to 6.
constexpr int kSatelliteCount = 6;

class ViewFocusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame_ = apptest::StartWithEveryViewKind(app_, folders_, registered_);
        ASSERT_NE(frame_, nullptr);
        for (const catalog_fixture::GeneratedSatellite& g : catalog_fixture::Generate(kSatelliteCount))
            ASSERT_TRUE(app_->Satellites().UpdateFromElements(g.record, false, true));
        GeodeticPosition position;
        position.SetLongitudeDeg(8.6942);
        position.SetLatitudeDeg(49.4094);
        Observer::Create(app_->Observers(), kObserverId, "Heidelberg", position);
        DrainEvents();
    }
    void TearDown() override
    {
        apptest::StopProgram(app_);
        apptest::UnregisterViewKinds(registered_);
    }

    // The kind's File > New view, paused at kEpoch, with every satellite and
    // the observer dropped on it.
    ViewBase* Open(const std::string& element)
    {
        for (const ViewRegistration& registration : registered_) {
            if (registration.elementName != element)
                continue;
            ViewBase* view = apptest::NewView(*app_, *frame_, registration);
            if (!view)
                return nullptr;
            view->Time().SetPaused(true, kEpoch);
            ClipboardData satellites;
            EXPECT_TRUE(PutSatelliteTextOnDataSource(satellites, "1,2,3,4,5,6"));
            view->DropData(satellites, {});
            ClipboardData observers;
            EXPECT_TRUE(PutObserverTextOnDataSource(observers, std::to_string(kObserverId)));
            view->DropData(observers, {});
            return view;
        }
        ADD_FAILURE() << "no view kind " << element;
        return nullptr;
    }

    // The keyboard's key, given to the main window.
    void Key(Qt::Key key)
    {
        QTest::keyClick(frame_->windowHandle(), key);
        DrainEvents();
    }

    static QPoint RowPoint(TextualListCtrl* list, int row)
    {
        return list->visualRect(list->Model().index(row, 1)).center();
    }

    apptest::TestFolders folders_{"view-focus"};
    std::unique_ptr<CSkyvaneApp> app_;
    CMainFrame* frame_ = nullptr;
    ViewRegistrations registered_;
};

// Pins the fault where a click on a row of an inactive table view made its
// frame active but handed the keyboard from the row's list to the view
// behind it: Up and B did nothing until a second click.
TEST_F(ViewFocusTest, AClickIntoAViewGivesTheKeyboardToWhatItHit)
{
    ViewBase* map = Open("ViewCylindrical");
    auto* passes = dynamic_cast<ViewBaseTextualHeaderAndIntervals*>(Open("ViewPasses"));
    ViewBase* sky = Open("ViewRadar");
    auto* summary = dynamic_cast<ViewBaseTextual*>(Open("ViewTextual"));
    ViewBase* globe = Open("ViewSpherical");
    ASSERT_TRUE(map && passes && sky && summary && globe);
    frame_->resize(1500, 900);
    frame_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame_));
    EXPECT_TRUE(frame_->ExecuteCommand(command_id::kTileVertically));
    TextualListCtrl* passList = passes->List();
    TextualListCtrl* summaryList = summary->List();
    ASSERT_TRUE(PumpUntil([&] { return passList->Model().rowCount() >= 3 && summaryList->Model().rowCount() >= 3; }))
        << passList->Model().rowCount() << " passes, " << summaryList->Model().rowCount() << " summary rows";
    DrainEvents();

    // Each click while another view is active; what it hits takes the keys,
    // and a list's Up moves its current row.
    struct Click {
        const char* what;
        ViewBase* view;
        QWidget* on;
        QPoint at;
        QWidget* keyboard;
    } clicks[] = {
        {"the map", map, map, map->rect().center(), map},
        {"a row of the passes", passes, passList->viewport(), RowPoint(passList, 2), passList},
        {"the sky plot", sky, sky, sky->rect().center(), sky},
        {"a row of the summary", summary, summaryList->viewport(), RowPoint(summaryList, 2), summaryList},
        {"the globe", globe, globe, globe->rect().center(), globe},
        {"the passes' tab", passes, passes->Header(), passes->Header()->tabRect(0).center(), passes->Header()},
        {"the map again", map, map, map->rect().center(), map},
    };
    for (const Click& click : clicks) {
        SCOPED_TRACE(click.what);
        ASSERT_NE(frame_->GetActiveChildView(), click.view);
        QTest::mouseClick(click.on, Qt::LeftButton, {}, click.at);
        DrainEvents();
        EXPECT_EQ(frame_->GetActiveChildView(), click.view);
        QWidget* focus = QApplication::focusWidget();
        EXPECT_EQ(focus, click.keyboard) << "the keyboard is with "
                                         << (focus ? focus->metaObject()->className() : "nothing");
        if (auto* list = qobject_cast<TextualListCtrl*>(click.keyboard)) {
            ASSERT_EQ(list->currentIndex().row(), 2);
            Key(Qt::Key_Up);
            EXPECT_EQ(list->currentIndex().row(), 1) << "after Up";
        }
    }

    // B on a row of the passes, clicked while the map was active, shows the
    // row's satellite in Satellite Information.
    auto* information = qobject_cast<SatelliteInfoDlg*>(frame_->ToolDialog(command_id::kSatelliteInformation));
    ASSERT_NE(information, nullptr);
    ASSERT_FALSE(information->isVisible());
    const QPoint row = RowPoint(passList, 0);
    QTest::mouseClick(passList->viewport(), Qt::LeftButton, {}, row);
    DrainEvents();
    QCursor::setPos(passList->viewport()->mapToGlobal(row));
    Key(Qt::Key_B);
    EXPECT_TRUE(information->isVisible());
    EXPECT_EQ(information->List()->ShownNumber(), GetIdIndex(ClearIdSubIndex(passList->Model().RowId(0))));
}

} // namespace
