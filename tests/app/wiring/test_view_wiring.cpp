// Views in the running program: made through the view factory as the File >
// New command does, placed by the installed view services in the main
// window's workspace, reading the application's catalogues, zone and offset,
// opening their help page on F1, and closed on their own or with the main
// window (whose save question the test answers, as a person would).

#include "app/application/ApplicationCommands.h"
#include "app/application/ViewFactoryRegistry.h"
#include "ui/QtProfileStore.h"
#include "app/frame/AppViewServices.h"
#include "model/core/StringIds.h"
#include "ui/CommandIds.h"
#include "app/frame/InstalledTools.h"
#include "app/frame/MainFrameWindow.h"
#include "app/workspace/ChildFrame.h"
#include "app/workspace/Workspace.h"
#include "app_test_support.h"
#include "catalog_fixture.h"
#include "model/instances/ClipboardFormats.h"
#include "started_program.h"
#include "ui/ClipboardMime.h"
#include "tests/app/event_pump.h"
#include "views/framework/ViewBase.h"
#include "views/framework/time/ViewMenu.h"
#include "views/framework/ViewServices.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

namespace {

using apptest::DrainEvents;
using apptest::PumpUntil;

// A File > New command whose view the program does not register yet.
constexpr int kNewViewCommand = command_id::kNewTracking;
constexpr char kViewElement[] = "ViewTracking";
constexpr char kHelpPage[] = "ViewsWiring.htm";

class WiringView final : public ViewBase {
public:
    static inline std::atomic<int> destroyed{0};

    explicit WiringView(const pugi::xml_node* element)
    {
        // Takes pasted satellites, as the real views do.
        SetCapabilities({.acceptsSatellites = true});
        SetHelpTopic(QString::fromLatin1(kHelpPage));
        if (element)
            LoadFromXml(*element);
    }
    ~WiringView() override
    {
        HandOver().Worker().Stop();
        ++destroyed;
    }

    QString GetViewClassName() const override { return QString::fromLatin1(kViewElement); }
    void SaveToXml(pugi::xml_node& parent) override
    {
        pugi::xml_node element = parent.append_child(kViewElement);
        SaveBaseElements(element);
    }
    void StartWorkerThread() override { HandOver().StartRecalculationWorker(Groups()); }

    std::atomic<int> results{0};

protected:
    std::shared_ptr<const ViewResult> Compute(const ViewObjectSnapshot&) override
    {
        auto rows = std::make_shared<ViewRows<int>>();
        rows->julianDate = Time().ViewJulianDate();
        return rows;
    }
    void OnResult() override { ++results; }
};

class UrlCatcher : public QObject {
    Q_OBJECT
public:
    UrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open"); }
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> opened;

public slots:
    void Open(const QUrl& url) { opened.append(url); }
};

class ViewWiringTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        apptest::WriteQuietStartSettings();
        // No web links: the list is the program's for the whole process.
        std::ofstream(folders_.User() / "Websites.xml") << "<Websites/>";
        std::filesystem::create_directories(folders_.Program() / "Help");
        for (const char* page : {"Contents.htm", kHelpPage})
            std::ofstream(folders_.Program() / "Help" / page) << "<html></html>";
        ViewFactoryRegistry::Instance().Register(
            ViewRegistration{kViewElement, kNewViewCommand, IDS_MENU_NEW_TRACKING, [](const pugi::xml_node* element) {
                                 return ViewBase::PlaceViewInFrame(new WiringView(element));
                             }});
        frame_ = apptest::StartProgram(app_);
        ASSERT_NE(frame_, nullptr);
        // Closing with a view open asks whether to save; a modal question
        // would wait for a person for ever.
        FramePrompts prompts;
        prompts.askSaveChanges = [this](QWidget*) {
            ++saveQuestions_;
            return QMessageBox::No;
        };
        frame_->SetPrompts(std::move(prompts));
        DrainEvents();
    }
    void TearDown() override
    {
        apptest::StopProgram(app_);
        EXPECT_NE(&CurrentViewServices(), &AppViewServices::Instance()) << "the stand-in again";
        ViewFactoryRegistry::Instance().Unregister(kViewElement);
    }

    // A new view through the File > New command, as the menu runs it.
    WiringView* NewView()
    {
        app_->Commands().UpdateActions();
        QAction* action = app_->Commands().Action(kNewViewCommand);
        EXPECT_TRUE(action && action->isEnabled());
        if (!action)
            return nullptr;
        const std::vector<ViewBase*> before = frame_->GetWorkspace().MdiViews();
        action->trigger();
        DrainEvents();
        const std::vector<ViewBase*> after = frame_->GetWorkspace().MdiViews();
        for (ViewBase* view : after)
            if (std::find(before.begin(), before.end(), view) == before.end())
                return dynamic_cast<WiringView*>(view);
        return nullptr;
    }

    apptest::TestFolders folders_{"view-wiring"};
    std::unique_ptr<CSkyvaneApp> app_;
    CMainFrame* frame_ = nullptr;
    int saveQuestions_ = 0;
};

TEST_F(ViewWiringTest, ANewViewCommandMakesTheViewInAFrameAndItsCloseEndsIt)
{
    ASSERT_EQ(&CurrentViewServices(), &AppViewServices::Instance());
    ASSERT_NE(GetViewMenu(), nullptr) << "loaded with the main window";
    const int destroyedBefore = WiringView::destroyed;
    app_->ClearModified();

    WiringView* view = NewView();
    ASSERT_NE(view, nullptr);
    auto* frame = qobject_cast<CChildFrame*>(FrameOf(view)->FrameWidget());
    ASSERT_NE(frame, nullptr) << "an MDI child of the main window";
    EXPECT_EQ(frame->mdiArea(), frame_->MdiArea());
    EXPECT_EQ(frame_->GetActiveChildView(), view);
    EXPECT_TRUE(view->HandOver().Worker().IsStarted());
    ASSERT_TRUE(PumpUntil([&] { return view->results >= 1 && frame->windowTitle().contains(QStringLiteral("UTC]")); }))
        << frame->windowTitle().toStdString();
    EXPECT_TRUE(app_->IsModified()) << "placing the frame changes the document";

    // The frame's Close, as the File menu gives it.
    QPointer<CChildFrame> watched = frame;
    EXPECT_TRUE(frame_->ExecuteCommand(command_id::kClose));
    EXPECT_TRUE(PumpUntil([&] { return watched.isNull(); }));
    EXPECT_EQ(WiringView::destroyed, destroyedBefore + 1);
    EXPECT_FALSE(frame_->GetWorkspace().HasViews());

    // With no view left, closing the main window asks nothing.
    frame_->close();
    EXPECT_FALSE(frame_->isVisible());
    EXPECT_EQ(saveQuestions_, 0);
}

TEST_F(ViewWiringTest, AViewLeftOpenClosesWithTheMainWindowAfterOneSaveQuestion)
{
    const int destroyedBefore = WiringView::destroyed;
    WiringView* view = NewView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return view->results >= 1; }));
    ASSERT_TRUE(app_->IsModified());

    frame_->close();
    EXPECT_EQ(saveQuestions_, 1);
    EXPECT_FALSE(frame_->isVisible());
    EXPECT_EQ(WiringView::destroyed, destroyedBefore + 1) << "its worker stopped, the view went with its frame";
}

TEST_F(ViewWiringTest, ViewsReadTheApplicationThroughTheInstalledServices)
{
    ViewServices& services = CurrentViewServices();
    EXPECT_EQ(&services.Observers(), &app_->Observers());
    EXPECT_EQ(services.Satellites(), &app_->Satellites());
    EXPECT_EQ(services.Bodies(), &app_->Bodies());

    struct ZoneCase {
        int zone;
        bool local;
    } zones[] = {{0, false}, {1, true}, {0, false}};
    for (const ZoneCase& c : zones) {
        app_->SetTimeZone(c.zone);
        EXPECT_EQ(services.DisplaysLocalTime(), c.local) << c.zone;
    }
    struct OffsetCase {
        GlobalTimeOffsetValue offset;
        double days;
    } offsets[] = {{{2.0, kOffsetDays}, 2.0}, {{-36.0, kOffsetHours}, -1.5}, {{0.0, kOffsetSeconds}, 0.0}};
    for (const OffsetCase& c : offsets) {
        app_->SetGlobalTimeOffset(c.offset);
        EXPECT_DOUBLE_EQ(services.GlobalOffsetDays(), c.days);
    }

    for (bool on : {true, false}) {
        app_->SetRefractionCorrection(on);
        EXPECT_EQ(services.RefractionCorrection(), on);
        // The main window keeps the view-properties mode.
        services.SetViewPropertiesVisible(on);
        EXPECT_EQ(frame_->IsViewPropertiesVisible(), on);
        EXPECT_EQ(services.IsViewPropertiesVisible(), on);
    }

    // The view's Top-level command goes through the services to the workspace.
    WiringView* view = NewView();
    ASSERT_NE(view, nullptr);
    app_->ClearModified();
    EXPECT_TRUE(view->OnCommand(command_id::kTopLevel));
    DrainEvents();
    ASSERT_NE(FrameOf(view), nullptr);
    EXPECT_TRUE(FrameOf(view)->IsFloating());
    EXPECT_EQ(frame_->FloatingViews(), std::vector<ViewBase*>{view});
    EXPECT_TRUE(app_->IsModified());
}

// Pins the fault where a new view had no keyboard focus (Ctrl+V did nothing
// until a click into it): a view made by File > New, and a view that becomes
// the active one, takes Ctrl+V typed into the main window.
TEST_F(ViewWiringTest, CtrlVGoesToTheNewOrActivatedView)
{
    for (const catalog_fixture::GeneratedSatellite& g : catalog_fixture::Generate(4))
        ASSERT_TRUE(app_->Satellites().UpdateFromElements(g.record, false, true));
    frame_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame_));
    // Ctrl+V as the keyboard gives it to the main window.
    const auto paste = [this](uint32_t number) {
        ClipboardData data;
        EXPECT_TRUE(PutSatelliteTextOnDataSource(data, std::to_string(number)));
        QGuiApplication::clipboard()->setMimeData(ToMimeData(data).release());
        QTest::keyClick(frame_->windowHandle(), Qt::Key_V, Qt::ControlModifier);
        DrainEvents();
    };
    const auto shows = [](WiringView* view, uint32_t number) {
        std::lock_guard lock(view->HandOver().Worker().GroupLock());
        return view->GetSatelliteGroup().Contains(number);
    };

    WiringView* first = NewView();
    ASSERT_NE(first, nullptr);
    paste(1);
    EXPECT_TRUE(shows(first, 1)) << "right after File > New";

    WiringView* second = NewView();
    ASSERT_NE(second, nullptr);
    paste(2);
    EXPECT_TRUE(shows(second, 2)) << "the newer view";
    EXPECT_FALSE(shows(first, 2));

    // A click on the first frame's caption makes it the active view.
    QWidget* firstFrame = FrameOf(first)->FrameWidget();
    QTest::mouseClick(firstFrame, Qt::LeftButton, {}, QPoint(firstFrame->width() / 2, 6));
    DrainEvents();
    ASSERT_EQ(frame_->GetActiveChildView(), first);
    paste(3);
    EXPECT_TRUE(shows(first, 3)) << "activated by its caption";
    EXPECT_FALSE(shows(second, 3));

    // Closing the active view leaves the other one active, with the keyboard.
    QPointer<QWidget> closing = firstFrame;
    EXPECT_TRUE(frame_->ExecuteCommand(command_id::kClose));
    ASSERT_TRUE(PumpUntil([&] { return closing.isNull(); }));
    ASSERT_EQ(frame_->GetActiveChildView(), second);
    paste(4);
    EXPECT_TRUE(shows(second, 4)) << "active after the other one closed";
}

TEST_F(ViewWiringTest, F1InAViewOpensItsHelpPageInTheDesktopBrowser)
{
    UrlCatcher desktop;
    WiringView* view = NewView();
    ASSERT_NE(view, nullptr);
    frame_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame_));
    view->setFocus();
    QTest::keyClick(view, Qt::Key_F1);
    const QString folder = QString::fromStdString((folders_.Program() / "Help").string());
    ASSERT_EQ(desktop.opened.size(), 1);
    EXPECT_EQ(desktop.opened.front(), QUrl::fromLocalFile(folder + QLatin1Char('/') + QLatin1String(kHelpPage)));

    // Without a page of its own, F1 is the main window's Help Topics.
    view->SetHelpTopic({});
    QTest::keyClick(view, Qt::Key_F1);
    ASSERT_EQ(desktop.opened.size(), 2);
    EXPECT_EQ(desktop.opened.back(), QUrl::fromLocalFile(folder + QStringLiteral("/Contents.htm")));
}

// Pins the fault where F1 did nothing in the tool windows (no handler, or a
// help file that does not exist): each opens its own page in the browser.
TEST_F(ViewWiringTest, F1InEachToolWindowOpensItsHelpPage)
{
    const std::filesystem::path help = folders_.Program() / "Help";
    struct Case {
        int commandId; // 0: the message log
        const char* className;
        const char* page;
    } cases[] = {
        {command_id::kConnections, "Connections", "ToolsConnections.htm"},
        {command_id::kGlobalSettings, "GlobalSettingsDlg", "GlobalSettingsGeneral.htm"},
        {command_id::kAutomatedGPUpdate, "CTLEUpdate", "ToolsTLEUpdates.htm"},
        {command_id::kConfigureWebsites, "WebsiteEdit", "ToolsWebsites.htm"},
        {command_id::kAutomatedTimeSync, "CChronolink", "ToolsTimeSynchronization.htm"},
        {0, "MessagesDlg", "Messages.htm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        std::ofstream(help / c.page) << "<html></html>";
        QWidget* window = nullptr;
        if (c.commandId == 0) {
            frame_->ShowMessages();
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->inherits(c.className))
                    window = top;
        } else {
            window = ToolWindow(*frame_, c.commandId);
        }
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->inherits(c.className)) << window->metaObject()->className();
        // Shown directly: the time tool's command would start the helper.
        window->show();
        QApplication::setActiveWindow(window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        UrlCatcher desktop;
        QTest::keyClick(window->focusWidget() ? window->focusWidget() : window, Qt::Key_F1);
        EXPECT_EQ(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString((help / c.page).string()))});
        window->hide();
    }
}

} // namespace

#include "test_view_wiring.moc"
