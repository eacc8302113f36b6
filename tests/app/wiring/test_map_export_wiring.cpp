// "Save..." and "Record..." on a world map in the running program, through
// the shell's image and movie dialogs as a person fills them: the picture
// read back with QImageReader, the movie with ffprobe.

#include "app/application/ApplicationCommands.h"
#include "app/application/ViewFactoryRegistry.h"
#include "app/frame/MainFrameWindow.h"
#include "app/workspace/Workspace.h"
#include "app_test_support.h"
#include "avi_test_support.h"
#include "started_program.h"
#include "tests/app/event_pump.h"
#include "tests/ui/save_dialog_driving.h"
#include "ui/AppText.h"
#include "ui/CommandIds.h"
#include "ui/QtProfileStore.h"
#include "ui/VideoCompressorDialog.h"
#include "ui/video/AviCodecTable.h"
#include "ui/video/AviCompressionOptions.h"
#include "model/core/StringIds.h"
#include "views/graphics/ViewGdiplusMapProjection.h"
#include "views/graphics/WorldMaps.h"
#include "views/graphics/maps/WorldMapRegistrations.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImageReader>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using apptest::DrainEvents;
using apptest::PumpUntil;
using namespace savedlgtest;

// Drives a world map's save and record commands in a started program and checks the files, or the
// settings, they leave behind. SetUp redirects the settings folder, registers the map kinds and
// starts the program, in that order; NewMap then opens a map through its menu command. Each test
// hands WhenShown a function that fills the dialog, calls the export on the map's Output(), and
// reads the outcome back from outside: the picture, the movie, or the stored profile. The export
// tests wait in JobsEnd first, so that they don't read a file still being written.
class MapExportWiringTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A settings folder of this process's own: the other program tests
        // save theirs at exit at the same time. It takes effect when this
        // process has not read its settings yet (one test per process).
        static QTemporaryDir config;
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        apptest::WriteQuietStartSettings();
        // The maps as main() names them to the view factory.
        for (const ViewRegistration& view : WorldMapRegistrations()) {
            ViewFactoryRegistry::Instance().Register(view);
            // Remembered so that TearDown unregisters just these names from the registry, which is
            // shared by the whole process.
            registered_.push_back(view.elementName);
        }
        frame_ = apptest::StartProgram(app_);
        ASSERT_NE(frame_, nullptr);
        FramePrompts prompts;
        // Closing with a map open asks whether to save; answering here keeps a modal question from
        // waiting for a person.
        prompts.askSaveChanges = [](QWidget*) { return QMessageBox::No; };
        frame_->SetPrompts(std::move(prompts));
        DrainEvents();
        ASSERT_TRUE(dir_.isValid());
    }
    void TearDown() override
    {
        apptest::StopProgram(app_);
        for (const std::string& name : registered_)
            ViewFactoryRegistry::Instance().Unregister(name);
    }

    // A Robinson map through File > New, pumped until its first frame.
    ViewGdiplusMapProjection* NewMap()
    {
        app_->Commands().UpdateActions();
        QAction* action = app_->Commands().Action(command_id::kNewRobinson);
        EXPECT_TRUE(action && action->isEnabled());
        if (!action)
            return nullptr;
        // The command returns no view, so the new one is found as the pointer missing from this
        // list.
        const std::vector<ViewBase*> before = frame_->GetWorkspace().MdiViews();
        action->trigger();
        DrainEvents();
        for (ViewBase* view : frame_->GetWorkspace().MdiViews())
            if (std::find(before.begin(), before.end(), view) == before.end()) {
                auto* map = dynamic_cast<ViewGdiplusMapProjection*>(view);
                // A view of another type fails here without being dereferenced, and the caller
                // gets null. If no frame arrives, the failure is recorded but the map is still
                // returned.
                EXPECT_TRUE(map && PumpUntil([&] { return map->CurrentFrame() != nullptr; }));
                return map;
            }
        return nullptr;
    }
    // The size group with a typed size.
    static void TypeSize(QFileDialog* dialog, int width, int height)
    {
        // Taken by position among the dialog's children, so a check box added ahead of these two
        // would change which ones are cleared.
        const QList<QCheckBox*> checks = dialog->findChildren<QCheckBox*>();
        checks.at(0)->setChecked(false);
        checks.at(1)->setChecked(false);
        Box(dialog, "width")->setText(QString::number(width));
        Box(dialog, "height")->setText(QString::number(height));
    }
    static bool JobsEnd(ViewBase* view)
    {
        // Both must hold: the worker has no job running, and the output is ready for another
        // export.
        return PumpUntil(
            [&] { return view->HandOver().Worker().JobIdleEvent().IsSet() && view->Output().CanRecord(); });
    }

    QTemporaryDir dir_;
    std::vector<std::string> registered_;
    std::unique_ptr<CSkyvaneApp> app_;
    CMainFrame* frame_ = nullptr;
};

TEST_F(MapExportWiringTest, SaveWritesThePictureOfTheChosenTypeAndSize)
{
    ViewGdiplusMapProjection* map = NewMap();
    ASSERT_NE(map, nullptr);
    // No extension: the program adds the one belonging to the chosen type, giving orbit.png and
    // orbit.jpg.
    const QString base = dir_.filePath(QStringLiteral("orbit"));
    for (const char* type : {"PNG", "JPEG"}) {
        SCOPED_TRACE(type);
        // Set up before the export call, which opens the dialog. Returning true accepts the
        // dialog; the compressor test returns false to cancel it.
        WhenShown([&](QFileDialog* dialog) {
            for (const QString& filter : dialog->nameFilters())
                if (filter.startsWith(QString::fromLatin1(type)))
                    dialog->selectNameFilter(filter);
            Name(dialog, base);
            TypeSize(dialog, 640, 320);
            return true;
        });
        map->Output().SaveViewToFile();
        ASSERT_TRUE(JobsEnd(map));
        const QString path = base + (QLatin1String(type) == QLatin1String("PNG") ? QStringLiteral(".png")
                                                                                 : QStringLiteral(".jpg"));
        QImageReader reader(path);
        // Qt names formats in lower case, so "JPEG" is compared as "jpeg" although the file ends
        // in .jpg.
        EXPECT_EQ(reader.format(), QByteArray(type).toLower());
        // A failed read gives a null image of size 0 x 0, so this one check covers both decoding
        // and size.
        EXPECT_EQ(reader.read().size(), QSize(640, 320)) << reader.errorString().toStdString();
    }
}

TEST_F(MapExportWiringTest, RapidRecordingWritesTenFramesOfTheChosenSize)
{
    ViewGdiplusMapProjection* map = NewMap();
    ASSERT_NE(map, nullptr);
    WhenShown([&](QFileDialog* dialog) {
        Name(dialog, dir_.filePath(QStringLiteral("lap")));
        TypeSize(dialog, 160, 96);
        // The unit list is recognised by its "minutes" entry; findText gives -1 for the other
        // combo boxes, which stay as they are.
        for (QComboBox* combo : dialog->findChildren<QComboBox*>())
            if (const int minutes = combo->findText(Text(IDS_SAVEDLG_MINUTES)); minutes >= 0)
                combo->setCurrentIndex(minutes);
        Box(dialog, "duration")->setText(QStringLiteral("1"));
        // One minute is 60,000 ms; at one frame per 6,000 ms that makes the 10 frames expected
        // below.
        Box(dialog, "framePeriod")->setText(QStringLiteral("6000"));
        Box(dialog, "acceleration")->setText(QStringLiteral("1"));
        for (QCheckBox* check : dialog->findChildren<QCheckBox*>())
            if (check->text() == Text(IDS_SAVEDLG_RAPID_MODE))
                check->setChecked(true);
        return true;
    });
    map->Output().RecordViewToAvi();
    ASSERT_TRUE(JobsEnd(map));
    const QString path = dir_.filePath(QStringLiteral("lap.avi"));
    ASSERT_TRUE(QFile::exists(path));
    const auto probe = Ffprobe(path.toStdString());
    ASSERT_FALSE(probe.empty());
    EXPECT_FALSE(probe.at("codec_name").empty());
    EXPECT_EQ(probe.at("width"), "160");
    EXPECT_EQ(probe.at("height"), "96");
    // The number of frames ffprobe actually read, not the count the file's header claims.
    EXPECT_EQ(probe.at("nb_read_frames"), "10");
}

} // namespace

namespace {

// A compressor chosen through "Configure..." counts at once: the movie
// dialog cancelled afterwards, the program saves it in APP_SETTINGS at exit.
TEST_F(MapExportWiringTest, CompressorChosenBeforeCancelIsSavedAtExit)
{
    ViewGdiplusMapProjection* map = NewMap();
    ASSERT_NE(map, nullptr);
    bool chose = false;
    WhenShown([&](QFileDialog* dialog) {
        // Queued before the click, because click() does not return while the compressor dialog is
        // open; the timer fires inside that dialog's own event loop.
        QTimer::singleShot(0, [&chose] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* chooser = qobject_cast<VideoCompressorDialog*>(widget); chooser && chooser->isVisible()) {
                    auto* combo = chooser->findChild<QComboBox*>(QStringLiteral("compressor"));
                    ASSERT_NE(combo, nullptr);
                    // Looked up by the code stored with the entry, so the test doesn't depend on
                    // its label or place in the list.
                    const int mjpg = combo->findData(QVariant::fromValue(FourCCFromText("MJPG")));
                    ASSERT_GE(mjpg, 0);
                    combo->setCurrentIndex(mjpg);
                    chose = true;
                    chooser->accept();
                }
        });
        auto* configure = dialog->findChild<QPushButton*>(QStringLiteral("configure"));
        EXPECT_NE(configure, nullptr);
        if (configure)
            configure->click();
        return false;
    });
    map->Output().RecordViewToAvi();
    // Shows that the timer found the chooser; without it, a dialog that never opened would only
    // surface as a wrong setting at the end.
    EXPECT_TRUE(chose);
    EXPECT_TRUE(map->Output().CanRecord());
    // Stopped here and not left to TearDown, since the compressor is written at exit. The map must
    // not be used after this.
    apptest::StopProgram(app_);

    // A new profile object, so the value comes from the stored settings and not from the program's
    // memory.
    QtProfileStore profile;
    AviCompressionOptions saved;
    saved.Load(profile, "APP_SETTINGS");
    EXPECT_EQ(FourCCText(saved.Record().handler), "MJPG");
}

} // namespace
