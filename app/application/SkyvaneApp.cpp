#include "app/application/SkyvaneApp.h"
#include "app/application/StartupTimes.h"
#include "model/bodies/SpiceLock.h"

#include "app/application/ApplicationCommands.h"
#include "app/application/CommandLineInfo.h"
#include "app/application/MainFrame.h"
#include "app/application/ProductInfo.h"
#include "app/application/SatelliteFilesSaver.h"
#include "app/application/SplashWindow.h"
#include "ui/AppMessages.h"
#include "ui/ClipboardMime.h"
#include "ui/ColorRefs.h"
#include "ui/CommandState.h"
#include "ui/DropDownAccessible.h"
#include "ui/QtDateTimeFormatter.h"
#include "ui/QtNotificationSink.h"
#include "ui/QtProfileStore.h"
#include "app/dialogs/ShellDialogs.h"
#include "model/astro/DateTimeFormat.h"
#include "model/bodies/SPICEBodyKernels.h"
#include "model/core/Paths.h"
#include "model/core/Report.h"
#include "model/core/StringTable.h"
#include "model/search/Eclipse.h"
#include "script/ScriptEvaluatorCheck.h"
#include "views/framework/time/ViewMenu.h"

#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QPalette>
#include <QTimer>

#include <future>
#include <thread>
#include <utility>

#include <cstdio>
#include <string>
#include <thread>

namespace {

CSkyvaneApp* g_instance = nullptr;

constexpr const char* kDefaultSatelliteSection = "DefaultSatellite";
constexpr const char* kDefaultBodySection = "DefaultSPICEBody";
constexpr const char* kDefaultObserverSection = "DefaultObserver";
constexpr const char* kHelpFile = "Skyvane.chm";

SystemTableColors SystemColors()
{
    const QPalette palette = QGuiApplication::palette();
    return {RefFromColor(palette.color(QPalette::Base)), RefFromColor(palette.color(QPalette::Highlight))};
}

QString ImagePath(const char* name) { return QString::fromStdString(ShippedFilePath(product::kImagesFolder, name)); }

// The settings write of the exit, after the message log has gone.
void ReportExitSettingsWriteFailure(const std::string& fileName)
{
    std::string reason = WriteFailureReason(fileName);
    if (reason.empty())
        reason = LoadStringText(IDS_SETTINGS_FILE_REFUSED);
    std::fprintf(stderr, "skyvane: warning: %s\n",
                 FormatStringId(IDS_SETTINGS_EXIT_WRITE_FAILED, fileName.c_str(), reason.c_str()).c_str());
    std::fflush(stderr);
}

} // namespace

CSkyvaneApp::CSkyvaneApp(QObject* parent)
    : QObject(parent),
      profile_(std::make_unique<QtProfileStore>()),
      defaultSatellite_(new SatelliteInstance()),
      defaultBody_(new SPICEBodyInstance())
{
    GPUpdateEnvironment environment;
    environment.catalog = &satellites_;
    environment.groups = &satelliteGroups_;
    environment.references = &references_;
    SetApplicationCompressionOptions(&compressionOptions_);
    environment.profile = profile_.get();
    celestrak_ = std::make_unique<CCelestrak>(environment);
    updateWorker_ = std::make_unique<GPUpdateWorker>(*celestrak_);
    satelliteFiles_ = std::make_unique<SatelliteFilesSaver>(satellites_, satelliteGroups_);
    observers_.SetModifiedHandler([this] { SetModified(); });
    // A settings write that fails says so, and why, as a document save does.
    profile_->SetWriteFailureHandler([](const QString& fileName) {
        std::string reason = WriteFailureReason(fileName.toStdString());
        if (reason.empty())
            reason = LoadStringText(IDS_SETTINGS_FILE_REFUSED);
        ReportWarning(FormatStringId(IDS_SETTINGS_WRITE_FAILED, fileName.toUtf8().constData(), reason.c_str()));
    });
    g_instance = this;
}

CSkyvaneApp::~CSkyvaneApp()
{
    if (!exited_)
        ExitInstance();
    commands_.reset();
    frame_.reset();
    SetApplicationCompressionOptions(nullptr);
    if (g_instance == this)
        g_instance = nullptr;
}

CSkyvaneApp* CSkyvaneApp::Instance() { return g_instance; }

StartupServices& CSkyvaneApp::Services()
{
    static StartupServices services;
    return services;
}

ProfileStore& CSkyvaneApp::Profile() { return *profile_; }

ViewCenterSources CSkyvaneApp::CenterSources() const
{
    return {&satellites_, &bodies_, &observers_.Database()};
}

void CSkyvaneApp::SetStartupProgressHook(std::function<void(int, int)> hook) { progressHook_ = std::move(hook); }

void CSkyvaneApp::ShowStartupProgress(int textId, int percent)
{
    if (progressHook_)
        progressHook_(textId, percent);
    SplashWindow* splash = SplashWindow::Current();
    if (!splash)
        return;
    splash->SetProgressText(QString::fromUtf8(LoadStringText(textId)));
    splash->SetProgress(percent);
    splash->repaint();
}

void CSkyvaneApp::RunOffUiThread(const std::function<void()>& work)
{
    QEventLoop loop;
    std::thread loader([&] {
        work();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // Painting and posted messages go on; user input waits for the end of start-up.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    loader.join();
}

void CSkyvaneApp::ReadDefaultInstances()
{
    const ProfileStore& profile = *profile_;
    defaultSatellite_->LoadDefaults(profile, kDefaultSatelliteSection);
    defaultBody_->ReadProfileDefaults(profile, kDefaultBodySection);
    observers_.DefaultInstance().ReadProfile(profile, kDefaultObserverSection);
    // New instances of every view copy these from now on.
    SatelliteInstance::SetDefaultInstance(defaultSatellite_);
    SPICEBodyInstance::SetDefaultInstance(defaultBody_);
}

void CSkyvaneApp::WriteDefaultInstances()
{
    ProfileStore& profile = *profile_;
    defaultSatellite_->SaveDefaults(profile, kDefaultSatelliteSection);
    defaultBody_->WriteProfileDefaults(profile, kDefaultBodySection);
    observers_.DefaultInstance().WriteProfile(profile, kDefaultObserverSection);
}

bool CSkyvaneApp::ReportMainWindowFailure()
{
    const std::string text = LoadStringText(IDS_MAIN_WINDOW_FAILED);
    std::fprintf(stderr, "%s: %s\n", product::Name().c_str(), text.c_str());
    if (QGuiApplication::platformName() != QStringLiteral("offscreen") &&
        QGuiApplication::platformName() != QStringLiteral("minimal"))
        QMessageBox::critical(nullptr, QString::fromStdString(product::Name()), QString::fromStdString(text));
    return false;
}

std::optional<int> CSkyvaneApp::InitInstance(const CommandLineInfo& commandLine)
{
    // The crash handler and the command line were set up in main.
    starting_ = true;
    InstallQtDateTimeFormatter();
    // A screen reader hears every drop-down's value (before the first window).
    InstallDropDownAccessibility();

    // What the profile keeps: default display attributes, settings, recent
    // files.
    ReadDefaultInstances();
    settings_ = LoadAppSettings(*profile_, SystemColors());
    compressionOptions_.Load(*profile_, kAppSettingsSection);
    SetDisplayTimeZone(settings_.timeZone);
    timeOffset_.Set(settings_.timeOffset, {});
    tleUpdate_ = ReadTleUpdateSettings(*profile_);
    product::SetWebAddress(profile_->GetString(product::kWebAddressSection, product::kWebAddressKey, ""));
    recentFiles_.ReadList(*profile_);
    MarkStartupStep("settings");

    // The main frame object; reports reach it from now on. The process
    // keeps its own time zone (local times are shown through Qt, the engine
    // works in UTC), and the program folder is the executable's.
    frame_ = GetMainFrameFactory()(*this);
    if (!frame_) {
        ReportMainWindowFailure();
        starting_ = false;
        return 1;
    }
    commands_ = std::make_unique<ApplicationCommands>(*this);
    InstallShellDialogs();
    AttachNotificationSink(std::make_shared<QtNotificationSink>(frame_->Target(), [this] { PostGPDataChanged(); }));
    SplashWindow::SetRepaintTarget(frame_->Target());
    MarkStartupStep("main frame object");

    // Splash picture, help file and window icon.
    splashPicture_ = QImage(ImagePath(product::kSplashPicture));
    helpFile_ = ProgramFolder() + kHelpFile;
    const QIcon icon(ImagePath(product::kIcon));
    if (!icon.isNull())
        QApplication::setWindowIcon(icon);

    // The splash, unless the command line asked for none.
    if (!commandLine.HasSwitch(CommandLineInfo::kNoSplash)) {
        SplashWindow::EnableSplashScreen(true);
        SplashWindow::ShowSplashScreen(SplashPicture());
    }
    MarkStartupStep("splash");

    // Root group names.
    observerRoot_ = QString::fromUtf8(LoadStringText(IDS_DEFAULT_OBSERVER_GROUP));
    satelliteRoot_ = QString::fromUtf8(LoadStringText(IDS_DEFAULT_SATELLITE_GROUP));
    bodyRoot_ = QString::fromUtf8(LoadStringText(IDS_ROOT_SOLAR_SYSTEM_BODIES));

    // Satellite information. A missing or damaged file leaves its
    // catalogue empty; start-up never stops for one.
    ShowStartupProgress(IDS_LOADING_SATELLITES, 0);
    RunOffUiThread([this] {
        references_.LoadOwners();
        references_.LoadLaunchSites();
        references_.LoadGlobalBoxScore();
        satellites_.Load();
        satelliteGroups_.Load(satellites_);
    });
    // A pair of files that is not one save (the program ended between them,
    // or the groups' file is missing or damaged) is written again at once,
    // with the satellites the load put back into a group: a start that ends
    // without a save would find them apart again.
    if (satelliteGroups_.MendedAtLoad())
        satelliteFiles_->Save();
    MarkStartupStep("satellites");

    // Observer information, web links, the bodies, the default centre.
    ShowStartupProgress(IDS_LOADING_OBSERVERS, 10);
    RunOffUiThread([this] {
        observers_.LoadAll();
        if (Services().loadWebLinks)
            Services().loadWebLinks();
        bodies_.LoadBodies();
    });
    defaultCenter_.ReadProfile(*profile_, ViewCenter::kProfileSection, CenterSources());
    MarkStartupStep("observers");

    // The nine clipboard formats travel as MIME types: nothing to register.

    // The main window. One that cannot be created ends the program:
    // running on with no window to see or close would leave it hanging.
    if (!frame_->LoadFrame() || !frame_->Window()) {
        ReportMainWindowFailure();
        SplashWindow::HideSplashScreen();
        starting_ = false;
        return 1;
    }
    // The menu every view frame shares, then the window.
    LoadViewMenu();
    MarkStartupStep("main window made");
    MarkStartupStepOnFirstPaint(frame_->Window(), "main window painted");
    frame_->Window()->show();
    // The splash stays in front of the new window (window managers that
    // ignore the topmost hint stack the newest window first).
    if (SplashWindow* splash = SplashWindow::Current())
        splash->raise();

    // Earth images.
    ShowStartupProgress(IDS_LOADING_NIGHT_MAPS, 20);
    RunOffUiThread([this] { earthNight_.Set(LoadEarthImage(ImagePath("EarthNight.jpg"), 0xFF000000u)); });
    ShowStartupProgress(IDS_LOADING_DAY_MAPS, 30);
    RunOffUiThread([this] { earthDay_.Set(LoadEarthImage(ImagePath("EarthDay.jpg"), 0xFFFFFFFFu)); });
    ShowStartupProgress(IDS_LOADING_DAY_MAPS, 40);
    RunOffUiThread([this] {
        const QString path = ImagePath("EarthMonochrome.bmp");
        QImage monochrome;
        if (QFileInfo(path).isFile())
            monochrome = QImage(path);
        if (!monochrome.isNull())
            earthMonochrome_.Set(std::move(monochrome));
        else
            ReportWarning(FormatStringId(IDS_IMAGE_FILE_NOT_FOUND, path.toStdString().c_str()));
    });
    MarkStartupStep("Earth images");

    // Boundaries, stars and constellations.
    const StartupServices& services = Services();
    auto load = [this](int textId, int percent, const std::function<void()>& loader) {
        ShowStartupProgress(textId, percent);
        if (loader)
            RunOffUiThread(loader);
    };
    load(IDS_LOADING_BOUNDARIES, 50, services.loadBoundaries);
    load(IDS_LOADING_BRIGHT_STARS, 60, services.loadBrightStars);
    load(IDS_LOADING_CONSTELLATIONS, 70, services.loadConstellationBoundaries);
    load(IDS_LOADING_CONSTELLATION_LINES, 80, services.loadConstellationLines);
    load(IDS_LOADING_CONSTELLATION_NAMES, 90, services.loadConstellationNames);
    ShowStartupProgress(IDS_LOADING_COMPLETE, 100);
    MarkStartupStep("boundaries, stars and constellations");

    // The local conversation (DDE) server; a failure is only a warning.
    if (services.startDdeServer && !services.startDdeServer())
        ReportWarning(LoadStringText(IDS_DDE_START_FAILED));
    MarkStartupStep("DDE server");

    // The script evaluator beside the program answers, or the advanced
    // search cannot work: 61585.
    if (!scriptCheck_.Start(this, [] { ReportWarning(LoadStringText(IDS_SCRIPT_ENGINE_FAILED)); }))
        ReportWarning(LoadStringText(IDS_SCRIPT_ENGINE_FAILED));
    MarkStartupStep("script engine");

    // List bars and the view clock.
    frame_->RefreshBarsAndStartClock();
    MarkStartupStep("list bars");

    // SPICE kernels, on a loader of their own: the window is usable
    // meanwhile. The loader holds the SPICE lock before start-up goes on, so
    // that a body asked for in between waits for the kernels rather than
    // failing without them. Satellites' eclipses use the Sun once they are
    // in, and the document named on the command line is opened then, once
    // everything it may refer to is loaded.
    pendingDocument_ = commandLine.FileName();
    StartKernelLoader();

    // The splash's three seconds count from here, when the event loop runs.
    if (SplashWindow* splash = SplashWindow::Current())
        splash->StartCloseTimer();
    starting_ = false;
    QTimer::singleShot(0, this, [this] {
        loopRunning_ = true;
        MarkReadyWhenDone();
    });
    if (gpDataDeferred_) {
        gpDataDeferred_ = false;
        PostGPDataChanged();
    }
    return std::nullopt;
}

void CSkyvaneApp::StartKernelLoader()
{
    std::promise<void> locked;
    std::future<void> lockTaken = locked.get_future();
    kernelLoader_ = std::thread([this, locked = std::move(locked)]() mutable {
        {
            SpiceLockGuard lock;
            locked.set_value();
            LoadSpiceKernels();
        }
        QMetaObject::invokeMethod(this, [this] { OnKernelsLoaded(); }, Qt::QueuedConnection);
    });
    // Only until the loader holds the lock (it has not begun loading yet).
    lockTaken.wait();
}

void CSkyvaneApp::OnKernelsLoaded()
{
    if (kernelLoader_.joinable())
        kernelLoader_.join();
    if (exited_)
        return;
    if (SPICEBodySun* sun = bodies_.GetSun())
        SetDefaultSunEphemeris(std::make_shared<SunEphemeris>(SunEphemeris::FromSpiceBody(sun)));
    kernelsLoaded_ = true;
    MarkStartupStep("SPICE kernels");
    OpenPendingDocument();
    MarkReadyWhenDone();
}

void CSkyvaneApp::OpenPendingDocument()
{
    if (pendingDocument_.empty() || !frame_ || exited_)
        return;
    if (frame_->OpeningDocument()) {
        constexpr int kOpeningPollMs = 100;
        QTimer::singleShot(kOpeningPollMs, this, [this] {
            OpenPendingDocument();
            MarkReadyWhenDone();
        });
        return;
    }
    openingPendingDocument_ = true;
    frame_->OpenDocument(QString::fromStdString(std::exchange(pendingDocument_, {})));
    openingPendingDocument_ = false;
}

void CSkyvaneApp::MarkReadyWhenDone()
{
    // Ready once the command line's document has opened: its opening turns
    // the event loop between views, where this may be asked again.
    const bool documentOpened = pendingDocument_.empty() && !openingPendingDocument_;
    if (loopRunning_ && kernelsLoaded_ && documentOpened && !readyMarked_) {
        readyMarked_ = true;
        MarkStartupStep("ready");
    }
}

void CSkyvaneApp::BeginShutdown()
{
    if (updateWorker_)
        updateWorker_->Shutdown();
    WaitForSatelliteFilesSaved();
}

void CSkyvaneApp::WaitForSatelliteFilesSaved()
{
    if (satelliteFiles_)
        satelliteFiles_->Wait();
}

void CSkyvaneApp::HoldSettingsUntilExit()
{
    if (settingsHeld_ || exited_)
        return;
    settingsHeld_ = true;
    profile_->BeginBatch();
}

int CSkyvaneApp::ExitInstance()
{
    if (exited_)
        return 0;
    HoldSettingsUntilExit();
    exited_ = true;
    // No element-set update may outlive the catalogues it writes into.
    BeginShutdown();
    SplashWindow::HideSplashScreen();

    // Copied objects refer to this process; a copied horizon mask does not.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        ClearProcessObjectsFromClipboard(QGuiApplication::clipboard());

    // Defaults, default centre, settings and recent files.
    WriteDefaultInstances();
    defaultCenter_.WriteProfile(*profile_, ViewCenter::kProfileSection);
    settings_.timeOffset = timeOffset_.Get();
    SaveAppSettings(*profile_, settings_);
    compressionOptions_.Save(*profile_, kAppSettingsSection);
    recentFiles_.WriteList(*profile_);

    // Splash picture.
    splashPicture_ = QImage();

    // SPICE kernels (once their loader is done), and the Sun that
    // satellites' eclipses used.
    if (kernelLoader_.joinable())
        kernelLoader_.join();
    SetDefaultSunEphemeris(nullptr);
    UnloadSpiceKernels();

    // Earth images, each once no view draws it.
    earthNight_.Release();
    earthDay_.Release();
    earthMonochrome_.Release();

    // The local conversation (DDE) server.
    if (Services().stopDdeServer)
        Services().stopDdeServer();

    ReleaseProcessWideState();
    // The frame and its views go before the catalogues they refer to.
    commands_.reset();
    frame_.reset();
    // New element sets whose reaction never ran (the command server hands
    // its last batch over as its window goes, an update may have ended just
    // before the event loop): the groups and the catalogue are written
    // together, so that a satellite that joined a group stays in it.
    SaveSatelliteFilesLeftOver();
    // The shared view menu, once no frame shows it.
    FreeViewMenu();
    // Everything the exit wrote (the tools' and bars' settings with the
    // frame), in one write of the file. The message log has gone with the
    // frame: a failure of this write is said on standard error, every time
    // (a failure told in the log before does not hide it).
    settingsHeld_ = false;
    profile_->SetWriteFailureHandler({});
    if (!profile_->EndBatch())
        ReportExitSettingsWriteFailure(profile_->FileName().toStdString());
    return 0;
}

void CSkyvaneApp::ReleaseProcessWideState()
{
    AttachNotificationSink(nullptr);
    SplashWindow::SetRepaintTarget(nullptr);
    SplashWindow::EnableSplashScreen(false);
    SetDefaultSunEphemeris(nullptr);
    SatelliteInstance::SetDefaultInstance({});
    SPICEBodyInstance::SetDefaultInstance({});
}

void CSkyvaneApp::SetUpdateRate(int ms)
{
    settings_.updateRateMs = ms;
    if (frame_)
        frame_->SetClockInterval(ms);
}

void CSkyvaneApp::SetTimeZone(int index)
{
    if (index != settings_.timeZone && frame_)
        frame_->PostToAllViews(UWM_TIME_CHANGED, 0, 0);
    settings_.timeZone = index;
    SetDisplayTimeZone(index);
}

void CSkyvaneApp::SetGlobalTimeOffset(const GlobalTimeOffsetValue& offset)
{
    timeOffset_.Set(offset, [this] {
        if (frame_)
            frame_->PostToAllViews(UWM_GLOBAL_OFFSET_CHANGED, 0, 0);
    });
}

void CSkyvaneApp::SaveDefaultsXml(pugi::xml_node& parent) const
{
    pugi::xml_node defaults = parent.append_child("Defaults");
    pugi::xml_node satellite = defaults.append_child(kDefaultSatelliteSection);
    defaultSatellite_->SaveXml(satellite);
    pugi::xml_node body = defaults.append_child(kDefaultBodySection);
    defaultBody_->SaveXml(body);
    observers_.DefaultInstance().WriteXml(defaults.append_child(kDefaultObserverSection));
}

void CSkyvaneApp::LoadDefaultsXml(const pugi::xml_node& defaults)
{
    for (pugi::xml_node child = defaults.first_child(); child; child = child.next_sibling()) {
        const std::string name = child.name();
        if (name == kDefaultSatelliteSection)
            defaultSatellite_->LoadXml(child);
        else if (name == kDefaultBodySection)
            defaultBody_->LoadXml(child);
        else if (name == kDefaultObserverSection)
            observers_.DefaultInstance().ReadXml(child);
    }
}

void CSkyvaneApp::SetModified()
{
    modifications_.fetch_add(1);
    if (!modified_.exchange(true))
        NotifyCommandStateChanged();
}

void CSkyvaneApp::ClearModified()
{
    if (modified_.exchange(false))
        NotifyCommandStateChanged();
}

void CSkyvaneApp::AddToRecentFileList(const std::string& path)
{
    recentFiles_.Add(path);
    if (commands_)
        commands_->UpdateActions();
}

void CSkyvaneApp::PostGPDataChanged()
{
    if (!gpDataQueued_.exchange(true))
        target_->Post(UWM_GP_DATA_CHANGED);
}

void CSkyvaneApp::SetGPDataReceiver(GPDataReceiver which, std::function<void(WParam, LParam)> receiver)
{
    if (receiver)
        gpDataReceivers_[which] = std::move(receiver);
    else
        gpDataReceivers_.erase(which);
}

void CSkyvaneApp::customEvent(QEvent* event)
{
    PrivateMessageEvent* message = AsPrivateMessage(event);
    if (!message || message->Message() != UWM_GP_DATA_CHANGED) {
        QObject::customEvent(event);
        return;
    }
    // Notifications that arrive from now on ask for another reaction.
    gpDataQueued_.store(false);
    if (starting_) {
        gpDataDeferred_ = true;
        return;
    }
    OnGPDataUpdated(message->GetWParam(), message->GetLParam());
}

void CSkyvaneApp::ApplyUpdateSettings()
{
    const TleUpdateSettings settings = tleUpdate_;
    // With the CelesTrak groups and their memberships the worker already
    // rebuilt the groups.
    if ((settings.source != 0 || !settings.updateGroupMembership) && settings.deleteUpdateRecentLaunches)
        satelliteGroups_.RefreshRecentLaunches(satellites_);
    satellites_.DeleteUnwanted(settings.deleteDebris, settings.deleteRocketBody, settings.deleteKnownDecayed,
                               settings.deleteDecays, settings.decayLimitDays);
    // The groups' locks kept the deleted satellites alive: the groups let
    // go of them before any list refills or the files are saved.
    satelliteGroups_.RemoveDeletedMembers();
}

void CSkyvaneApp::SaveSatelliteFilesLeftOver()
{
    const bool queued = gpDataQueued_.exchange(false);
    if (queued || std::exchange(gpDataDeferred_, false)) {
        ApplyUpdateSettings();
        satelliteFiles_->Save();
    }
    WaitForSatelliteFilesSaved();
}

void CSkyvaneApp::OnGPDataUpdated(WParam wParam, LParam lParam)
{
    if (!frame_)
        return;
    ApplyUpdateSettings();
    for (const auto& [which, receiver] : gpDataReceivers_)
        receiver(wParam, lParam);
    frame_->PostToAllViews(UWM_GP_DATA_CHANGED, 0, 0);
    // The catalogue, then the groups, written on the saver's thread.
    satelliteFiles_->Save();
}
