#pragma once
// The application object: owns everything that lives for the whole process
// (the catalogues of satellites, groups, observers, masks and bodies, the
// reference catalogues, the default display attributes and view centre, the
// settings, the Earth images, the script engine, the element-set updater and
// the main frame) and runs start-up, the reaction to new element sets and
// shutdown.
//
// Start-up runs on the user-interface thread; the catalogues and the other
// files are read on a loader thread while the user-interface thread keeps
// painting (user input waits until start-up is done), and every such thread
// is joined before the next step. One instance at a time (Instance()).
// Everything here is for the user-interface thread unless said otherwise.

#include "app/application/AppSettings.h"
#include "ui/video/AviCompressionOptions.h"
#include "app/application/EarthImage.h"
#include "app/application/RecentFileList.h"
#include "script/ScriptEvaluatorCheck.h"
#include "ui/PrivateMessages.h"
#include "model/acquisition/Celestrak.h"
#include "model/acquisition/GPUpdateWorker.h"
#include "model/bodies/SPICEBodyCatalog.h"
#include "model/instances/SatelliteInstance.h"
#include "model/instances/SPICEBodyInstance.h"
#include "model/instances/ViewCenter.h"
#include "model/objects/ReferenceCatalogs.h"
#include "model/objects/SatelliteCatalog.h"
#include "model/objects/SatelliteGroup.h"
#include "model/observers/ObserverRegistry.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

class ApplicationCommands;
class CommandLineInfo;
class MainFrame;
class QtProfileStore;
class SatelliteFilesSaver;

// Loaders and services that other parts of the program provide; start-up
// calls each one that is set, at its step. The loaders run on the loader
// thread.
struct StartupServices {
    std::function<void()> loadWebLinks;
    std::function<void()> loadBoundaries;          // five shapefiles
    std::function<void()> loadBrightStars;
    std::function<void()> loadConstellationBoundaries;
    std::function<void()> loadConstellationLines;
    std::function<void()> loadConstellationNames;
    std::function<bool()> startDdeServer;          // false: warning 61368
    std::function<void()> stopDdeServer;
};

class CSkyvaneApp final : public QObject {
    Q_OBJECT
public:
    // The receivers told about new element sets before the views, in this order.
    enum GPDataReceiver { kSatelliteEditor = 0, kSatelliteInformation = 1, kSatelliteListBar = 2 };

    explicit CSkyvaneApp(QObject* parent = nullptr);
    ~CSkyvaneApp() override;
    CSkyvaneApp(const CSkyvaneApp&) = delete;
    CSkyvaneApp& operator=(const CSkyvaneApp&) = delete;

    // The application object that exists, or null.
    static CSkyvaneApp* Instance();

    // Other parts of the program install their loaders before start-up.
    static StartupServices& Services();

    // --- Start-up and shutdown ---------------------------------------------------
    // Start-up in its order. nullopt: run the event loop; otherwise the
    // program ends at once with that exit code (after ExitInstance).
    std::optional<int> InitInstance(const CommandLineInfo& commandLine);
    bool IsStarting() const { return starting_; }
    // The SPICE kernels are loaded (on a loader thread from start-up on) and
    // handed over: the Sun's ephemeris is in use, the command line's
    // document opening or opened.
    bool KernelsLoaded() const { return kernelsLoaded_; }
    // Start-up is done (the "ready" step time): the event loop runs, the
    // kernels are in and the command line's document has opened, so that a
    // client waiting for it finds the document's views.
    bool Ready() const { return readyMarked_; }
    // Refuses new background work: cancels a running element-set update and
    // waits for its thread and for the satellite files being saved. The main
    // frame calls it when it closes (off this thread); ExitInstance calls it
    // too.
    void BeginShutdown();
    // From now until the end of ExitInstance every settings write joins one
    // batch: the exit writes the settings file once. The main frame calls it
    // when its close goes ahead; ExitInstance calls it too.
    void HoldSettingsUntilExit();
    // Shutdown in its order after the event loop ended; the exit code.
    int ExitInstance();

    // Called with each start-up step's text id and percentage, in order
    // (tests, benchmarks).
    void SetStartupProgressHook(std::function<void(int textId, int percent)> hook);
    // The splash (when shown) takes the text and percentage and repaints at once.
    void ShowStartupProgress(int textId, int percent);

    // --- What the application owns ----------------------------------------------
    ProfileStore& Profile();
    QtProfileStore& QtProfile() { return *profile_; }
    ReferenceCatalogs& References() { return references_; }
    SatelliteCatalog& Satellites() { return satellites_; }
    SatelliteGroupMap& SatelliteGroups() { return satelliteGroups_; }
    ObserverRegistry& Observers() { return observers_; }
    SPICEBodyCatalog& Bodies() { return bodies_; }
    ViewCenter& DefaultCenter() { return defaultCenter_; }
    ViewCenterSources CenterSources() const;
    SatelliteInstance& DefaultSatellite() { return *defaultSatellite_; }
    SPICEBodyInstance& DefaultSPICEBody() { return *defaultBody_; }
    ObserverInstance& DefaultObserver() { return observers_.DefaultInstance(); }
    CCelestrak& Celestrak() { return *celestrak_; }
    GPUpdateWorker& UpdateWorker() { return *updateWorker_; }
    // The advanced search's evaluator, checked at start-up.
    ScriptEvaluatorCheck& Script() { return scriptCheck_; }
    RecentFileList& RecentFiles() { return recentFiles_; }
    ApplicationCommands& Commands() { return *commands_; }
    // False before start-up made the commands (a frame made on its own).
    bool HasCommands() const { return commands_ != nullptr; }
    // The main frame object, or null before start-up made it.
    MainFrame* Frame() const { return frame_.get(); }
    // The address of the application for posted messages (any thread).
    const MessageTargetPtr& Target() const { return target_.Get(); }

    // The splash picture, or null when it could not be loaded.
    const QImage* SplashPicture() const { return splashPicture_.isNull() ? nullptr : &splashPicture_; }
    const std::string& HelpFilePath() const { return helpFile_; }
    // Names of the root groups of the observer, satellite and body trees.
    const QString& ObserverRootName() const { return observerRoot_; }
    const QString& SatelliteRootName() const { return satelliteRoot_; }
    const QString& SPICEBodyRootName() const { return bodyRoot_; }

    // --- Settings ---------------------------------------------------------------------
    const AppSettingsRecord& Settings() const { return settings_; }
    // The video compressor of every recording (recordings copy it at Open).
    AviCompressionOptions& CompressionOptions() { return compressionOptions_; }
    int GetUpdateRateMs() const { return settings_.updateRateMs; }
    int GetTimeZone() const { return settings_.timeZone; }
    int GetAlphaBlendFootprints() const { return settings_.alphaBlendFootprints; }
    int GetAlphaBlendLongLatGrid() const { return settings_.alphaBlendLongLatGrid; }
    int GetAlphaBlendBoundaries() const { return settings_.alphaBlendBoundaries; }
    int GetAlphaBlendFillLand() const { return settings_.alphaBlendFillLand; }
    int GetAlphaBlendFillSeas() const { return settings_.alphaBlendFillSeas; }
    int GetAlphaBlendTerminator() const { return settings_.alphaBlendTerminator; }
    ColorRefValue GetColorTextualNormal() const { return settings_.colorTextualNormal; }
    ColorRefValue GetColorTextualSelected() const { return settings_.colorTextualSelected; }
    ColorRefValue GetColorTextualActive() const { return settings_.colorTextualActive; }
    bool GetRefractionCorrection() const { return settings_.refractionCorrection; }
    int Get3DApi() const { return settings_.api3D; }

    void SetAlphaBlendFootprints(int value) { settings_.alphaBlendFootprints = value; }
    void SetAlphaBlendLongLatGrid(int value) { settings_.alphaBlendLongLatGrid = value; }
    void SetAlphaBlendBoundaries(int value) { settings_.alphaBlendBoundaries = value; }
    void SetAlphaBlendFillLand(int value) { settings_.alphaBlendFillLand = value; }
    void SetAlphaBlendFillSeas(int value) { settings_.alphaBlendFillSeas = value; }
    void SetAlphaBlendTerminator(int value) { settings_.alphaBlendTerminator = value; }
    void SetColorTextualNormal(ColorRefValue value) { settings_.colorTextualNormal = value; }
    void SetColorTextualSelected(ColorRefValue value) { settings_.colorTextualSelected = value; }
    void SetColorTextualActive(ColorRefValue value) { settings_.colorTextualActive = value; }
    void SetRefractionCorrection(bool value) { settings_.refractionCorrection = value; }
    void Set3DApi(int value) { settings_.api3D = value; }
    // Stores the clock interval and re-arms the main frame's clock.
    void SetUpdateRate(int ms);
    // Tells every view (UWM_TIME_CHANGED) when the zone differs, then stores it.
    void SetTimeZone(int index);
    // Only "OpenGL" (kind 0) is available.
    static bool Is3DApiAvailable(int kind) { return kind == 0; }

    // Any thread.
    GlobalTimeOffsetValue GetGlobalTimeOffset() const { return timeOffset_.Get(); }
    // Stores a changed value or unit and tells every view
    // (UWM_GLOBAL_OFFSET_CHANGED); nothing when both are the same.
    void SetGlobalTimeOffset(const GlobalTimeOffsetValue& offset);

    // The settings of the automated element-set update that the reaction to
    // new element sets applies (the update tool edits them).
    TleUpdateSettings& TleUpdate() { return tleUpdate_; }

    // --- Earth images -------------------------------------------------------------
    // Any thread; see EarthImage.
    const QImage* LockEarthNightBitmap() { return earthNight_.Lock(); }
    const QImage* LockEarthDayBitmap() { return earthDay_.Lock(); }
    const QImage* LockEarthMonochromeBitmap() { return earthMonochrome_.Lock(); }
    void UnlockEarthNightBitmap() { earthNight_.Unlock(); }
    void UnlockEarthDayBitmap() { earthDay_.Unlock(); }
    void UnlockEarthMonochromeBitmap() { earthMonochrome_.Unlock(); }

    // --- Defaults in the document ------------------------------------------------
    // Appends "Defaults" with "DefaultSatellite", "DefaultSPICEBody" and
    // "DefaultObserver" to the parent.
    void SaveDefaultsXml(pugi::xml_node& parent) const;
    // Each child of "Defaults" named after a default instance is read by it;
    // others are ignored.
    void LoadDefaultsXml(const pugi::xml_node& defaults);

    // --- Document ----------------------------------------------------------------------
    // Any thread; a change is a notice to the commands (Save).
    void SetModified();
    void ClearModified();
    bool IsModified() const { return modified_.load(); }
    // How many times SetModified was called so far: a change made while
    // the flag was already set still counts.
    uint64_t ModificationCount() const { return modifications_.load(); }
    void AddToRecentFileList(const std::string& path);

    // --- New element sets -------------------------------------------------------------
    // Any thread: asks for one reaction to new element sets. Requests made
    // while one is queued are handled by that one.
    void PostGPDataChanged();
    // Registers (or with null removes) a receiver told synchronously before
    // the views.
    void SetGPDataReceiver(GPDataReceiver which, std::function<void(WParam, LParam)> receiver);
    // The reaction itself: deletion and group settings, receivers, views,
    // then SatGroups.xml and SatGPValues.xml are saved on a worker thread
    // from a copy taken here (a failure is an error naming the file).
    void OnGPDataUpdated(WParam wParam, LParam lParam);
    // Any thread: returns once the satellite files of every reaction so far
    // are written.
    void WaitForSatelliteFilesSaved();

protected:
    void customEvent(QEvent* event) override;

private:
    // Runs the work on a loader thread while this thread paints; joins it.
    void RunOffUiThread(const std::function<void()>& work);
    // The kernels' loader, and what start-up does once it is done.
    void StartKernelLoader();
    void OnKernelsLoaded();
    // The command line's document; after the opening under way, if any
    // (a document handed over meanwhile), which would refuse it.
    void OpenPendingDocument();
    void MarkReadyWhenDone();
    // The deletion and group settings of the element-set updates, applied
    // to the catalogue and the groups.
    void ApplyUpdateSettings();
    // At exit: a reaction asked for and never run saves the satellite
    // files; then waits for every save.
    void SaveSatelliteFilesLeftOver();
    void ReadDefaultInstances();
    void WriteDefaultInstances();
    bool ReportMainWindowFailure();
    void ReleaseProcessWideState();

    std::unique_ptr<QtProfileStore> profile_;
    bool settingsHeld_ = false;
    GlobalTimeOffset timeOffset_;
    AppSettingsRecord settings_;
    AviCompressionOptions compressionOptions_;
    TleUpdateSettings tleUpdate_;
    CSharedPtr<SatelliteInstance> defaultSatellite_;
    CSharedPtr<SPICEBodyInstance> defaultBody_;
    ReferenceCatalogs references_;
    SatelliteCatalog satellites_{&references_};
    SatelliteGroupMap satelliteGroups_;
    ObserverRegistry observers_;
    SPICEBodyCatalog bodies_;
    ViewCenter defaultCenter_;
    std::unique_ptr<CCelestrak> celestrak_;
    std::unique_ptr<GPUpdateWorker> updateWorker_;
    std::unique_ptr<SatelliteFilesSaver> satelliteFiles_;
    EarthImage earthNight_;
    EarthImage earthDay_;
    EarthImage earthMonochrome_;
    ScriptEvaluatorCheck scriptCheck_;
    RecentFileList recentFiles_;
    QImage splashPicture_;
    std::string helpFile_;
    QString observerRoot_, satelliteRoot_, bodyRoot_;
    std::map<int, std::function<void(WParam, LParam)>> gpDataReceivers_;
    std::function<void(int, int)> progressHook_;
    std::atomic<bool> modified_{false};
    std::atomic<uint64_t> modifications_{0};
    std::atomic<bool> gpDataQueued_{false};
    bool gpDataDeferred_ = false;
    bool starting_ = false;
    std::thread kernelLoader_;
    std::string pendingDocument_;
    // The command line's document is being opened.
    bool openingPendingDocument_ = false;
    bool kernelsLoaded_ = false;
    bool loopRunning_ = false;
    bool readyMarked_ = false;
    bool exited_ = false;
    std::unique_ptr<MainFrame> frame_;
    std::unique_ptr<ApplicationCommands> commands_;
    OwnedMessageTarget target_{this};
};
