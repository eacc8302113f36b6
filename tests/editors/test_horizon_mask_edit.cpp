// The horizon-mask editor as the program installs it: made hidden with the
// real main window over the engine's mask collection, prompts answered by the
// test, mouse and keys sent at computed graph points.

#include "satellite_edit_support.h"

#include "app/application/SkyvaneApp.h"
#include "app/frame/MainFrameWindow.h"
#include "app_test_support.h"
#include "editors/masks/HorizonMaskEdit.h"
#include "editors/observers/ObserverEdit.h"
#include "editors/observers/ObserverEditEdit.h"
#include "model/observers/HorizonMask.h"
#include "model/observers/HorizonMaskCollection.h"
#include "model/observers/ObserverRegistry.h"
#include "started_program.h"
#include "ui/AppMessages.h"
#include "ui/CommandIds.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using namespace satedit;
using namespace command_id;

class MaskEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        apptest::WriteQuietStartSettings();
        std::ofstream(User() / "HrznMasks.xml") << "<HorizonMasks/>";
        frame_ = apptest::StartProgram(app_);
        ASSERT_NE(frame_, nullptr);
        apptest::DrainEvents();
        ASSERT_NE(Editor(), nullptr);
        frame_->ExecuteCommand(kHorizonMasks);
        apptest::DrainEvents();
        Editor()->resize(800, 600);
        apptest::DrainEvents();
    }
    void TearDown() override { apptest::StopProgram(app_); }

    HorizonMasks& Masks() { return app_->Observers().Masks(); }
    fs::path User() const { return folders_.Root() / "user"; }
    HorizonMaskEdit* Editor() const { return qobject_cast<HorizonMaskEdit*>(frame_->ToolDialog(kHorizonMasks)); }

    void AddMask(const std::string& name, HorizonMaskEntryList entries)
    {
        CSharedPtr<HorizonMask> mask(new HorizonMask(&app_->Observers(), entries));
        mask->Rename(name);
        Masks().AddOrReplace(name, mask.Get());
        Editor()->AddNewMasksToList();
    }
    // The graph widget's point of an entry.
    QPoint PointOf(float azimuth, float elevation) const
    {
        const MaskGraphRect plot = Editor()->Graph()->Plot();
        const auto p = MapToGraph(elevation, azimuth, plot, Editor()->Scale());
        return p ? QPoint(p->x, p->y) : QPoint(-100, -100);
    }
    void Hover(QPoint at)
    {
        QCursor::setPos(Editor()->Graph()->mapToGlobal(at));
        QMouseEvent move(QEvent::MouseMove, at, Editor()->Graph()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(Editor()->Graph(), &move);
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(Editor()->MaskList(), key, modifiers);
        apptest::DrainEvents();
    }

    apptest::TestFolders folders_{"maskedit"};
    std::unique_ptr<CSkyvaneApp> app_;
    CMainFrame* frame_ = nullptr;
    AnsweredPrompts prompts_;
};

TEST_F(MaskEditor, NewMasksTakeTheFirstFreeNameWithOnePointAndAreWritten)
{
    EXPECT_TRUE(Editor()->NameField()->text().isEmpty());
    EXPECT_FALSE(Editor()->NameField()->isEnabled());
    fs::remove(User() / "HrznMasks.xml");
    ASSERT_TRUE(frame_->ExecuteCommand(kHorizonMaskNew));
    apptest::DrainEvents();
    EXPECT_EQ(Editor()->CurrentName(), "Horizon (0)");
    ASSERT_EQ(Editor()->Entries().size(), 1u);
    EXPECT_FLOAT_EQ(Editor()->Entries()[0].azimuth, 180.0f);
    EXPECT_FLOAT_EQ(Editor()->Entries()[0].elevation, 1.0f);
    EXPECT_EQ(Editor()->Scale(), 2);
    EXPECT_TRUE(Editor()->NameField()->isEnabled());
    Editor()->OnNewMask();
    Editor()->OnNewMask();
    EXPECT_TRUE(Masks().Contains("Horizon (2)"));
    EXPECT_FALSE(fs::exists(User() / "HrznMasks.xml")) << "written on closing";
    QTest::keyClick(Editor(), Qt::Key_Escape);
    apptest::DrainEvents();
    EXPECT_FALSE(Editor()->isVisible());
    EXPECT_TRUE(fs::exists(User() / "HrznMasks.xml"));
    EXPECT_FALSE(Editor()->CollectionChanged());
}

TEST_F(MaskEditor, KeysOverTheGraphStepTheHotEntry)
{
    AddMask("Hills", {{1.0f, 1.05f}, {180.0f, 79.5f}});
    Editor()->MaskList()->setCurrentRow(0);
    apptest::DrainEvents();
    ASSERT_EQ(Editor()->Scale(), 80);
    Editor()->Graph()->setFocus();
    Hover(PointOf(180.0f, 79.5f));
    ASSERT_EQ(Editor()->HotEntry(), 1);
    Key(Qt::Key_Up, Qt::ControlModifier);
    EXPECT_FLOAT_EQ(Editor()->Entries()[1].elevation, 80.0f);
    EXPECT_TRUE(Editor()->EditsPending());
    Hover(PointOf(1.0f, 1.05f));
    ASSERT_EQ(Editor()->HotEntry(), 0);
    Key(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_FLOAT_EQ(Editor()->Entries()[0].azimuth, 0.0f);
    Key(Qt::Key_Up);
    EXPECT_NEAR(Editor()->Entries()[0].elevation, 1.2f, 1e-5);
    // Cancel restores the stored points.
    Editor()->OnCancelEdits();
    EXPECT_FLOAT_EQ(Editor()->Entries()[0].azimuth, 1.0f);
    EXPECT_FALSE(Editor()->EditsPending());
}

TEST_F(MaskEditor, DraggingStoresTheMappedValuesWithoutReordering)
{
    AddMask("Hills", {{90.0f, 5.0f}, {180.0f, 5.0f}});
    Editor()->MaskList()->setCurrentRow(0);
    apptest::DrainEvents();
    const QPoint from = PointOf(90.0f, 5.0f);
    Hover(from);
    ASSERT_EQ(Editor()->HotEntry(), 0);
    QWidget* graph = Editor()->Graph();
    QMouseEvent press(QEvent::MouseButtonPress, from, graph->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(graph, &press);
    const QPoint to = PointOf(270.0f, 2.0f);
    QMouseEvent move(QEvent::MouseMove, to, graph->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(graph, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, graph->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(graph, &release);
    ASSERT_EQ(Editor()->Entries().size(), 2u);
    EXPECT_NEAR(Editor()->Entries()[0].azimuth, 270.0f, 1.0f);
    EXPECT_NEAR(Editor()->Entries()[0].elevation, 2.0f, 0.5f);
    EXPECT_FLOAT_EQ(Editor()->Entries()[1].azimuth, 180.0f);
    EXPECT_TRUE(Editor()->EditsPending());
}

TEST_F(MaskEditor, PendingEditsLockTheListAndSurviveTheNameInUseWarning)
{
    AddMask("Hills", {{90.0f, 5.0f}});
    AddMask("Trees", {{90.0f, 5.0f}});
    Editor()->MaskList()->setCurrentRow(0);
    apptest::DrainEvents();
    Editor()->NameField()->setFocus();
    QTest::keyClick(Editor()->NameField(), Qt::Key_End);
    QTest::keyClick(Editor()->NameField(), Qt::Key_X);
    ASSERT_TRUE(Editor()->EditsPending());
    QListWidget* list = Editor()->MaskList();
    const QPoint trees = list->visualItemRect(list->item(1)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, trees);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, trees);
    EXPECT_EQ(prompts_.warnings.size(), 1u) << "once within 5 s";
    EXPECT_EQ(list->currentRow(), 0);
    Editor()->SelectMask("Trees");
    EXPECT_EQ(prompts_.warnings.size(), 2u);
    // A name in use leaves both masks and the pending edits as they were.
    Editor()->NameField()->setText("Trees");
    Editor()->OnApply();
    EXPECT_EQ(prompts_.warnings.size(), 3u);
    EXPECT_TRUE(Editor()->EditsPending());
    EXPECT_TRUE(Masks().Contains("Hills"));
    // Delete in the name field, the pointer off the graph, edits the text.
    QCursor::setPos(Editor()->mapToGlobal(QPoint(-50, -50)));
    Editor()->NameField()->setText("Ridge");
    Editor()->NameField()->setFocus();
    QTest::keyClick(Editor()->NameField(), Qt::Key_Home);
    QTest::keyClick(Editor()->NameField(), Qt::Key_Delete);
    EXPECT_EQ(Editor()->NameField()->text(), "idge");
    Editor()->OnApply();
    EXPECT_TRUE(Masks().Contains("idge"));
    EXPECT_FALSE(Masks().Contains("Hills"));
    EXPECT_EQ(list->item(0)->text(), "idge");
    EXPECT_FALSE(Editor()->EditsPending());
}

TEST_F(MaskEditor, TheEntryMenuGraysWhatCannotBeDone)
{
    AddMask("Hills", {{0.0f, 5.0f}, {360.0f, 5.0f}});
    Editor()->MaskList()->setCurrentRow(0);
    apptest::DrainEvents();
    const QPoint at = PointOf(360.0f, 5.0f);
    Hover(at);
    ASSERT_EQ(Editor()->HotEntry(), 1);
    QTest::mouseClick(Editor()->Graph(), Qt::RightButton, {}, at);
    apptest::DrainEvents();
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    const auto actions = menu->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_TRUE(actions[0]->isEnabled());  // Delete: two entries
    EXPECT_TRUE(actions[1]->isEnabled());  // Insert Before
    EXPECT_FALSE(actions[2]->isEnabled()); // Insert After the last at 360
    actions[1]->trigger();
    menu->close();
    apptest::DrainEvents();
    ASSERT_EQ(Editor()->Entries().size(), 3u);
    EXPECT_FLOAT_EQ(Editor()->Entries()[1].azimuth, 180.0f);
    EXPECT_TRUE(Editor()->EditsPending());
}

TEST_F(MaskEditor, TheObserverEditorsMaskChoiceFollowsAddRenameAndDelete)
{
    auto* observers = qobject_cast<ObserverEdit*>(frame_->ToolDialog(kObservers));
    ASSERT_NE(observers, nullptr);
    QComboBox* choice = observers->PropertiesPage()->MaskChoice();
    Editor()->OnNewMask();
    apptest::DrainEvents();
    EXPECT_GE(choice->findText("Horizon (0)"), 0);
    Editor()->NameField()->setText("Ridge");
    Editor()->OnApply();
    apptest::DrainEvents();
    EXPECT_GE(choice->findText("Ridge"), 0);
    EXPECT_LT(choice->findText("Horizon (0)"), 0);
    Editor()->OnDeleteMask();
    apptest::DrainEvents();
    EXPECT_LT(choice->findText("Ridge"), 0);
}

TEST_F(MaskEditor, DeletingAMaskWithoutUsersAsksNothing)
{
    AddMask("Hills", {{90.0f, 5.0f}});
    AddMask("Trees", {{90.0f, 5.0f}});
    Editor()->MaskList()->setCurrentRow(0);
    apptest::DrainEvents();
    Editor()->OnDeleteMask();
    EXPECT_TRUE(prompts_.questions.empty());
    EXPECT_FALSE(Masks().Contains("Hills"));
    EXPECT_EQ(Editor()->CurrentName(), "Trees");
}

TEST_F(MaskEditor, AFailedWriteKeepsTheFlagForTheNextClose)
{
    Editor()->OnNewMask();
    fs::remove(User() / "HrznMasks.xml");
    fs::create_directory(User() / "HrznMasks.xml");
    ReportRecorder reports;
    Editor()->reject();
    EXPECT_TRUE(reports.Holds("HrznMasks.xml"));
    EXPECT_TRUE(Editor()->CollectionChanged());
    fs::remove(User() / "HrznMasks.xml");
    Editor()->reject();
    EXPECT_FALSE(Editor()->CollectionChanged());
    EXPECT_TRUE(fs::is_regular_file(User() / "HrznMasks.xml"));
}

} // namespace
