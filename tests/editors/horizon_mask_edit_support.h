#pragma once
// The horizon-mask editor as the program installs it: made hidden with the
// real main window over the engine's mask collection (read from the
// HrznMasks.xml the fixture writes first), prompts answered by the test,
// mouse and keys sent at computed graph points.

#include "satellite_edit_support.h"

#include "app/application/SkyvaneApp.h"
#include "app/frame/MainFrameWindow.h"
#include "app_test_support.h"
#include "editors/masks/HorizonMaskEdit.h"
#include "model/observers/HorizonMask.h"
#include "model/observers/HorizonMaskCollection.h"
#include "model/observers/Observer.h"
#include "model/observers/ObserverRegistry.h"
#include "started_program.h"
#include "ui/CommandIds.h"

#include <QApplication>
#include <QCursor>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTest>

#include <filesystem>
#include <fstream>

namespace maskedit {

namespace fs = std::filesystem;

class MaskEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        apptest::WriteQuietStartSettings();
        std::ofstream(User() / "HrznMasks.xml") << MasksFile();
        frame_ = apptest::StartProgram(app_);
        ASSERT_NE(frame_, nullptr);
        // A view the test opened leaves without the save question.
        FramePrompts prompts;
        prompts.askSaveChanges = [](QWidget*) { return QMessageBox::No; };
        frame_->SetPrompts(std::move(prompts));
        apptest::DrainEvents();
        ASSERT_NE(Editor(), nullptr);
        frame_->ExecuteCommand(command_id::kHorizonMasks);
        apptest::DrainEvents();
        Editor()->resize(800, 600);
        apptest::DrainEvents();
    }
    void TearDown() override { apptest::StopProgram(app_); }

    // What HrznMasks.xml holds when the program starts.
    virtual std::string MasksFile() const { return "<HorizonMasks/>"; }

    HorizonMasks& Masks() { return app_->Observers().Masks(); }
    fs::path User() const { return folders_.Root() / "user"; }
    fs::path MasksPath() const { return User() / "HrznMasks.xml"; }
    HorizonMaskEdit* Editor() const
    {
        return qobject_cast<HorizonMaskEdit*>(frame_->ToolDialog(command_id::kHorizonMasks));
    }

    void AddMask(const std::string& name, HorizonMaskEntryList entries)
    {
        CSharedPtr<HorizonMask> mask(new HorizonMask(&app_->Observers(), entries));
        mask->Rename(name);
        Masks().AddOrReplace(name, mask.Get());
        Editor()->AddNewMasksToList();
    }
    // Makes the mask of that row the edited one.
    void Edit(const std::string& name)
    {
        MaskListCtrl* list = Editor()->MaskList();
        const auto found = list->findItems(QString::fromStdString(name), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name;
        list->setCurrentItem(found.front());
        apptest::DrainEvents();
        ASSERT_EQ(Editor()->CurrentName(), name);
    }
    // A listed observer at Greenwich that names the mask.
    Observer* AddObserverUsing(uint32_t id, const std::string& name, const std::string& mask)
    {
        CSharedPtr<Observer> observer =
            Observer::CreateShared(app_->Observers(), id, name, GeodeticPosition(0.0, 51.48 * kDegreesToRadians, 50.0));
        EXPECT_TRUE(observer) << name;
        if (!observer)
            return nullptr;
        observer->SetHorizonMaskName(mask, true);
        return observer.Get();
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
    // Escape, as the user closes the editor; true when that wrote
    // HrznMasks.xml (the file is removed first).
    bool ClosingWrites()
    {
        std::error_code ignored;
        fs::remove(MasksPath(), ignored);
        QTest::keyClick(Editor(), Qt::Key_Escape);
        apptest::DrainEvents();
        EXPECT_FALSE(Editor()->isVisible());
        const bool written = fs::exists(MasksPath());
        frame_->ExecuteCommand(command_id::kHorizonMasks);
        apptest::DrainEvents();
        return written;
    }

    apptest::TestFolders folders_{"maskedit"};
    std::unique_ptr<CSkyvaneApp> app_;
    CMainFrame* frame_ = nullptr;
    satedit::AnsweredPrompts prompts_;
};

} // namespace maskedit
