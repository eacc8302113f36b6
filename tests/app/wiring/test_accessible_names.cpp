// What a screen reader hears in the running program: every field, list and
// button without text of every window and dialog (the main window with its
// list bars, every tool dialog, every kind of view with its property sheet,
// the save, record and print dialogs of the views, the help and the About
// box) has a name as Qt's accessibility layer reports it, the name the AT-SPI
// bridge sends.

#include "app/application/ApplicationCommands.h"
#include "app/dialogs/AboutBox.h"
#include "app/dialogs/HelpSearch.h"
#include "app/frame/InstalledTools.h"
#include "app/frame/MainFrameWindow.h"
#include "app/frame/SpaceWeatherTool.h"
#include "app/workspace/ChildFrame.h"
#include "app/workspace/Workspace.h"
#include "app_test_support.h"
#include "catalog_fixture.h"
#include "every_view_kind.h"
#include "model/observers/Observer.h"
#include "model/core/StringIds.h"
#include "model/core/StringTable.h"
#include "model/observers/ObserverRegistry.h"
#include "started_program.h"
#include "tests/app/event_pump.h"
#include "tests/ui/accessible_names.h"
#include "ui/CommandIds.h"
#include "views/framework/ViewBase.h"
#include "views/framework/properties/ViewProperties.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>
#include <vector>

namespace {

using namespace command_id;
using accessible_names::Survey;
using apptest::DrainEvents;
using apptest::PumpUntil;

std::string Title(const QWidget* window)
{
    const QString title = window->windowTitle();
    return (title.isEmpty() ? QString::fromLatin1(window->metaObject()->className()) : title).toStdString();
}

// Every tab of every tab control under root shown once: some pages make
// their controls when first shown.
void ShowEveryTab(QWidget* root)
{
    for (QTabWidget* tabs : root->findChildren<QTabWidget*>()) {
        const int current = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            DrainEvents();
        }
        tabs->setCurrentIndex(current);
    }
}

// The view's property sheet shown with every page and every tab on them.
CViewProperties* ShowEverySheetPage(ViewBase& view)
{
    CViewProperties* sheet = view.Sheet().PropertySheet();
    view.Sheet().ShowProperties(true, 0, true);
    DrainEvents();
    for (int page = 0; page < sheet->PageCount(); ++page) {
        sheet->SetActivePage(page);
        DrainEvents();
        ShowEveryTab(sheet);
    }
    return sheet;
}

// Runs open, which shows a modal dialog and waits in it: the dialog is
// walked and closed. False when no dialog showed.
bool WalkModal(Survey& survey, const std::string& name, const std::function<void()>& open)
{
    bool seen = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        poll.stop();
        seen = true;
        ShowEveryTab(modal);
        survey.Walk(name + " (" + Title(modal) + ")", modal);
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    });
    poll.start();
    open();
    poll.stop();
    DrainEvents();
    return seen;
}

class AccessibleNamesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        apptest::WriteQuietStartSettings();
        std::ofstream(folders_.User() / "Websites.xml") << "<Websites/>";
        registered_ = apptest::RegisterEveryViewKind();
        // The space-weather tool without its downloads' settings.
        InstallSpaceWeather(nullptr);
        frame_ = apptest::StartProgram(app_);
        ASSERT_NE(frame_, nullptr);
        FramePrompts prompts;
        prompts.askSaveChanges = [](QWidget*) { return QMessageBox::No; };
        frame_->SetPrompts(std::move(prompts));

        GeodeticPosition heidelberg;
        heidelberg.SetLongitudeDeg(8.6942);
        heidelberg.SetLatitudeDeg(49.4094);
        heidelberg.SetAltitude(114.0);
        Observer::Create(app_->Observers(), 41, "Heidelberg", heidelberg);
        for (const catalog_fixture::GeneratedSatellite& g : catalog_fixture::Generate(1))
            ASSERT_TRUE(app_->Satellites().UpdateFromElements(g.record, false, true));
        DrainEvents();
    }
    void TearDown() override
    {
        apptest::StopProgram(app_);
        UninstallSpaceWeather();
        apptest::UnregisterViewKinds(registered_);
    }

    ViewBase* NewView(const ViewRegistration& registration) { return apptest::NewView(*app_, *frame_, registration); }

    apptest::TestFolders folders_{"accessible-names"};
    std::unique_ptr<CSkyvaneApp> app_;
    CMainFrame* frame_ = nullptr;
    ViewRegistrations registered_;
};

TEST_F(AccessibleNamesTest, EveryInputOfEveryWindowAndDialogHasAName)
{
    Survey survey;
    survey.Walk("main window and its bars", frame_);

    for (int id : {kObservers, kSatellites, kHorizonMasks, kGlobalSettings, kAutomatedGPUpdate, kConnections,
                   kSatelliteCreation, kSpaceWeather, kConfigureWebsites, kSatelliteInformation, kAutomatedTimeSync}) {
        QWidget* window = ToolWindow(*frame_, id);
        if (!window) {
            ADD_FAILURE() << "no tool dialog for command " << id;
            continue;
        }
        window->show();
        DrainEvents();
        ShowEveryTab(window);
        survey.Walk(Title(window), window);
        window->hide();
    }
    frame_->ExecuteCommand(kMessages);
    DrainEvents();
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window != frame_)
            survey.Walk(Title(window), window);
    frame_->ExecuteCommand(kMessages);
    if (QPointer<HelpSearchDialog> help = ShowHelpSearch()) {
        DrainEvents();
        survey.Walk(Title(help), help);
        help->close();
    }
    EXPECT_TRUE(WalkModal(survey, "About box", [this] { ShowAboutBox(frame_); }));

    std::set<std::vector<int>> outputsWalked;
    for (const ViewRegistration& registration : registered_) {
        SCOPED_TRACE(registration.elementName);
        ViewBase* view = NewView(registration);
        ASSERT_NE(view, nullptr);
        const std::string kind = registration.elementName;
        survey.Walk(kind, FrameOf(view)->FrameWidget());
        CViewProperties* sheet = ShowEverySheetPage(*view);
        survey.Walk(kind + " properties", sheet);
        sheet->OnCancel();
        // The output dialogs are the same for every view that offers the
        // same commands: each set is walked once.
        frame_->UpdateCommands();
        std::vector<int> offered;
        for (int id : {kSaveView, kRecordView, kPrintView})
            if (frame_->Action(id) && frame_->Action(id)->isEnabled())
                offered.push_back(id);
        if (!outputsWalked.insert(offered).second)
            continue;
        for (int id : offered)
            EXPECT_TRUE(WalkModal(survey, kind + " " + frame_->Action(id)->text().remove('&').toStdString(),
                                  [&] { frame_->ExecuteCommand(id); }))
                << "command " << id;
    }
    EXPECT_GE(outputsWalked.size(), 2u) << "the graphic views' and the tables' output dialogs";

    // Past nine views the Window menu lists the rest in a dialog.
    QAction* more = nullptr;
    const QString moreText = QString::fromUtf8(LoadStringText(IDS_MENU_MORE_WINDOWS));
    for (QMenu* menu : frame_->menuBar()->findChildren<QMenu*>()) {
        QMetaObject::invokeMethod(menu, "aboutToShow");
        for (QAction* action : menu->actions())
            if (action->text() == moreText)
                more = action;
    }
    ASSERT_NE(more, nullptr);
    more->trigger();
    DrainEvents();
    auto* windows = frame_->findChild<QDialog*>(QStringLiteral("SelectWindow"));
    ASSERT_NE(windows, nullptr);
    survey.Walk(Title(windows), windows);
    windows->reject();

    // And every other window made so far, shown or not (a tool's own
    // dialogs, such as the time servers' list).
    for (QWidget* window : QApplication::allWidgets())
        if (window->isWindow() && !qobject_cast<QMenu*>(window) && !window->inherits("QComboBoxPrivateContainer") &&
            !window->inherits("QTipLabel"))
            survey.Walk(Title(window), window);

    EXPECT_GT(survey.Walked(), 40);
    EXPECT_EQ(survey.Count(), 0) << survey.Report();
}

// What a screen reader hears of the drop-downs beside a field (a unit after
// a value, a line's style after a length), in Global Settings and on a
// Listing view's sheet. Qt on Linux names a drop-down by its current entry
// and hands the reader what it sets as the label it is labelled by: each is
// labelled by what it sets (they were named by their entry alone, "seconds",
// "minutes", "0", or by their group's title), a line style's entry is the
// style's name, not its number, and each reads its entry as its value, its
// text (a reader found no value: Qt gives a drop-down no text).
TEST_F(AccessibleNamesTest, TheDropDownsBesideAFieldAreLabelledByWhatTheySet)
{
    QWidget* settings = ToolWindow(*frame_, kGlobalSettings);
    ASSERT_NE(settings, nullptr);
    settings->show();
    DrainEvents();
    ShowEveryTab(settings);
    const auto listing = std::find_if(registered_.begin(), registered_.end(),
                                      [](const ViewRegistration& r) { return r.elementName == "ViewListing"; });
    ASSERT_NE(listing, registered_.end());
    ViewBase* view = NewView(*listing);
    ASSERT_NE(view, nullptr);
    CViewProperties* sheet = ShowEverySheetPage(*view);

    const struct {
        QWidget* window;
        const char* label;
        const char* entry; // null: a line style's name
    } cases[] = {
        {settings, "Global time offset unit", "seconds"},
        {settings, "Forward track line style", nullptr},
        {settings, "Backward track line style", nullptr},
        {settings, "Footprint outline line style", nullptr},
        {sheet, "Time offset unit", "seconds"},
        {sheet, "Interval unit", "minutes"},
        {sheet, "Forward track line style", nullptr},
        {sheet, "Backward track line style", nullptr},
        {sheet, "Footprint outline line style", nullptr},
    };
    const QStringList styles = {"No line", "Solid", "Dash", "Dot", "Dash dot", "Dash dot dot"};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.label) + " in " + Title(c.window));
        std::vector<QComboBox*> labelled;
        for (QComboBox* combo : c.window->findChildren<QComboBox*>())
            if (accessible_names::LabelTexts(combo).contains(QString::fromUtf8(c.label)))
                labelled.push_back(combo);
        ASSERT_EQ(labelled.size(), 1u);
        QComboBox* combo = labelled.front();
        // The reader hears the entry as the drop-down's name, and reads it
        // as its value, its text.
        const QString name = accessible_names::AccessibleName(combo);
        EXPECT_EQ(name, combo->currentText());
        EXPECT_EQ(accessible_names::ValueText(combo), combo->currentText()) << "a reader finds no value";
        if (c.entry) {
            EXPECT_EQ(name.toStdString(), c.entry);
        } else {
            for (int i = 0; i < combo->count(); ++i)
                EXPECT_EQ(combo->itemText(i), styles.value(i)) << "style " << i;
        }
    }
    sheet->OnCancel();
    settings->hide();
}

// What a screen reader hears on the observer editor's page, in the list bars
// and on a colour swatch: the names the labels, bars and boxes show.
TEST_F(AccessibleNamesTest, TheObserverFieldsListBarsAndSwatchesAreNamedAsShown)
{
    QWidget* editor = ToolWindow(*frame_, kObservers);
    ASSERT_NE(editor, nullptr);
    // The settings' display defaults for observers: swatches beside the
    // boxes whose colours they hold.
    QWidget* settings = ToolWindow(*frame_, kGlobalSettings);
    ASSERT_NE(settings, nullptr);
    const struct {
        QWidget* window;
        const char* objectName;
        const char* name;
    } cases[] = {
        {editor, "1001", "Observers"},
        {editor, "1002", "Location:"},
        {editor, "1003", "Longitude:"},
        {editor, "1004", "Latitude:"},
        {editor, "1007", "Elevation (meters):"},
        {frame_, "SatelliteListBar/1025", "Satellite groups:"},
        {frame_, "SatelliteListBar/1057", "Satellites"},
        {frame_, "ObserverListBar/1052", "Observer groups:"},
        {frame_, "ObserverListBar/1061", "Observers"},
        {settings, "166/1090", "Display color"},
        {settings, "166/1185", "Background color"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.objectName);
        QWidget* widget = c.window;
        for (const QString& part : QString::fromLatin1(c.objectName).split(QLatin1Char('/')))
            widget = widget ? widget->findChild<QWidget*>(part) : nullptr;
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(accessible_names::AccessibleName(widget).toStdString(), c.name);
        if (widget->inherits("ColorButton")) {
            EXPECT_EQ(QAccessible::queryAccessibleInterface(widget)->role(), QAccessible::Button);
        }
    }
    // A list box is named by its entry; its label reaches the reader as the
    // label it is "labelled by".
    auto* mask = editor->findChild<QWidget*>(QStringLiteral("1206"));
    ASSERT_NE(mask, nullptr);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(mask);
    ASSERT_NE(accessible, nullptr);
    const auto labels = accessible->relations(QAccessible::Label);
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.front().first->text(QAccessible::Name).toStdString(), "Horizon mask:");
}

} // namespace
