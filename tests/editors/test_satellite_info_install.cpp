// The satellite information dialog as the program installs it: made hidden
// with the real main window, reached through the show-information launcher
// (B on a satellite) and the View menu's command, told of new element sets
// through the application, and its placement kept in the user's settings.

#include "satellite_info_support.h"

#include "app/application/SkyvaneApp.h"
#include "app/dialogs/DialogHelpers.h"
#include "app/frame/InstalledTools.h"
#include "app/frame/MainFrameWindow.h"
#include "app_test_support.h"
#include "editors/satellites/SatelliteInfoDlg.h"
#include "editors/satellites/SatelliteInfoListCtrl.h"
#include "model/core/ObjectId.h"
#include "model/core/SmartPtr.h"
#include "model/objects/Satellite.h"
#include "started_program.h"
#include "ui/CommandIds.h"
#include "ui/QtProfileStore.h"

#include <QAction>
#include <QDir>
#include <QImage>

#include <fstream>

namespace {

class InstalledSatelliteInformation : public ::testing::Test {
protected:
    void SetUp() override
    {
        apptest::WriteQuietStartSettings();
        std::ofstream(folders_.User() / "SatGPValues.xml")
            << "<Satellites>"
               "<ID25544 VRSN=\"0\" NAME=\"ISS\" OMM=\"1998-067A,2024-01-01T12:00:00.000000,15.4981535,0.0006703,"
               "51.6416,247.4627,130.536,325.0288,999,43000,0.0001027,0.00016717,0\"/>"
               "<ID40004 VRSN=\"0\" NAME=\"SUN-SYNC\" OMM=\"2014-004A,2024-01-01T12:00:00.000000,14.57,0.0012,98.2,"
               "50,90,270,999,5000,1e-05,1e-06,0\"/>"
               "</Satellites>";
        // Its groups' file, as a profile's: the satellites in "Satellites".
        std::ofstream(folders_.User() / "SatGroups.xml")
            << "<SatelliteGroups><Group Name=\"Satellites\"><ID25544/><ID40004/></Group></SatelliteGroups>";
        Start();
    }
    void TearDown() override { apptest::StopProgram(app_); }

    void Start()
    {
        frame_ = apptest::StartProgram(app_);
        ASSERT_NE(frame_, nullptr);
        apptest::DrainEvents();
    }
    SatelliteInfoDlg* Dialog() const
    {
        return qobject_cast<SatelliteInfoDlg*>(frame_->ToolDialog(command_id::kSatelliteInformation));
    }

    apptest::TestFolders folders_{"satinfo-started"};
    std::unique_ptr<CSkyvaneApp> app_;
    CMainFrame* frame_ = nullptr;
};

TEST_F(InstalledSatelliteInformation, BasicInformationShowsTheSatelliteAndTheCommandToggles)
{
    SatelliteInfoDlg* dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->isVisible()) << "made hidden";
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Satellite Information"));

    // B on a satellite of a view (the views and bars call this launcher).
    ShowObjectInformation(MakeSatelliteId(40004));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->List()->ShownNumber(), 40004u);
    EXPECT_EQ(dialog->List()->RowText(0, 1), QStringLiteral("SUN-SYNC"));
    // A number the catalogue lacks changes nothing.
    ShowObjectInformation(MakeSatelliteId(77777));
    EXPECT_EQ(dialog->List()->ShownNumber(), 40004u);

    // View > Satellite information hides and shows it; the list stays.
    QAction* command = frame_->Action(command_id::kSatelliteInformation);
    ASSERT_NE(command, nullptr);
    frame_->UpdateCommands();
    EXPECT_TRUE(command->isEnabled());
    command->trigger();
    EXPECT_FALSE(dialog->isVisible());
    command->trigger();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->List()->ShownNumber(), 40004u);

    // As the program shows it, with the application's title painted in.
    const QImage image = dialog->grab().toImage();
    EXPECT_FALSE(image.isNull());
    image.save(QDir::current().filePath(QStringLiteral("satellite_information_installed.png")));
}

TEST_F(InstalledSatelliteInformation, NewElementSetsReachTheShownSatellite)
{
    SatelliteInfoDlg* dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->ShowSatellite(25544));
    EXPECT_EQ(dialog->List()->RowText(11, 1), QStringLiteral("51.6416"));
    Satellite* iss = nullptr;
    ASSERT_TRUE(app_->Satellites().Lookup(25544, iss));
    OrbitMeanElementsMessage elements = iss->GetElements();
    elements.inclination = 51.6399;
    ASSERT_TRUE(iss->UpdateFromElements("ISS", elements, true));
    app_->PostGPDataChanged();
    apptest::DrainEvents();
    EXPECT_EQ(dialog->List()->RowText(11, 1), QStringLiteral("51.6399"));

    // A view that shows it holds it: it stays alive, and in the catalogue,
    // after the deletion until the view lets it go.
    CSharedPtr<Satellite> shownByAView(iss);
    ASSERT_TRUE(app_->Satellites().Delete(25544));
    app_->PostGPDataChanged();
    apptest::DrainEvents();
    EXPECT_EQ(dialog->List()->ShownNumber(), 0u);
    EXPECT_TRUE(dialog->List()->RowText(0, 1).isEmpty());
    EXPECT_FALSE(dialog->ShowSatellite(25544)) << "a deleted satellite a view still holds";
}

TEST_F(InstalledSatelliteInformation, ThePlacementComesBackAtTheNextStart)
{
    SatelliteInfoDlg* dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    dialog->setGeometry(QRect(210, 160, 540, 360));
    apptest::StopProgram(app_);
    {
        QtProfileStore profile;
        EXPECT_EQ(profile.GetInt("SAT_INFO", "X1", 0), 210);
        EXPECT_EQ(profile.GetInt("SAT_INFO", "X2", 0), 750);
        EXPECT_EQ(profile.GetInt("SAT_INFO", "Y1", 0), 160);
        EXPECT_EQ(profile.GetInt("SAT_INFO", "Y2", 0), 520);
    }
    Start();
    ASSERT_NE(Dialog(), nullptr);
    EXPECT_EQ(Dialog()->geometry(), QRect(210, 160, 540, 360));
}

} // namespace
