// The tool dialogs as a person sees them: each lays out at a usable size with
// every control visible. With SKYVANE_SCREENSHOT_DIR set, each picture is
// also saved there as a PNG.

#include "app/tools/TLEUpdate.h"
#include "TestPaths.h"
#include "app/tools/WebsiteEdit.h"
#include "model/acquisition/GPUpdateWorker.h"

#include "test_support.h"

#include <QApplication>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

// Pending events are processed before the grab so that the layout has settled when size and
// buttons are checked. isVisible is true only if the parents are shown too, so a button on a
// hidden page fails here like a hidden button.
void Keep(QWidget& window, const char* name)
{
    window.show();
    QApplication::processEvents();
    const QPixmap picture = window.grab();
    EXPECT_FALSE(picture.isNull());
    EXPECT_GE(picture.width(), 300);
    EXPECT_GE(picture.height(), 200);
    for (QPushButton* button : window.findChildren<QPushButton*>())
        EXPECT_TRUE(button->isVisible()) << button->text().toStdString();
    if (const char* folder = std::getenv("SKYVANE_SCREENSHOT_DIR"))
        picture.save(QString::fromUtf8(folder) + "/" + name + ".png");
}

TEST(ToolScreens, GPDataUpdates)
{
    gptest::TempFolder folder;
    MemoryProfileStore profile;
    profile.WriteInt("TLE_UPDATE", "TLE_SOURCE", 4);
    // Two files in one value: the first path is quoted because it contains a comma itself, so a
    // plain split at commas would give three pieces.
    profile.WriteString("TLE_UPDATE", "LOCAL_FILE", "\"/home/me/GP, new/stations.tle\", /home/me/visual.csv");
    profile.WriteInt("TLE_UPDATE", "AT_INTERVAL", 1);
    profile.WriteInt("TLE_UPDATE", "INTERVAL", 2);
    profile.WriteInt("TLE_UPDATE", "NUM_INTERVALS", 2);
    profile.WriteInt("TLE_UPDATE", "DELETE_DEBRIS", 1);
    CCelestrak updater(GPUpdateEnvironment{nullptr, nullptr, nullptr, &profile});
    GPUpdateWorker worker(updater);
    GPUpdateToolContext context;
    context.profile = &profile;
    context.worker = &worker;
    context.updater = &updater;
    CTLEUpdate dialog(context);
    Keep(dialog, "gp_data_updates");
}

TEST(ToolScreens, Websites)
{
    gptest::TempFolder folder;
    std::string shippedPath = SKYVANE_SOURCE_DIR;
    shippedPath += "/resources/Data/Websites.xml";
    std::ifstream shipped(shippedPath);
    // The temporary stream closes at the end of this statement, so the copy is complete on disk
    // before Load runs.
    std::ofstream(folder.Path() + "/Data/Websites.xml") << shipped.rdbuf();
    Websites links;
    links.Load();
    WebsiteEdit dialog(links, {});
    Keep(dialog, "websites");
    // The count follows the shipped file, so adding or removing a link there means changing this
    // number.
    EXPECT_EQ(dialog.List()->topLevelItemCount(), 6);
}

} // namespace
