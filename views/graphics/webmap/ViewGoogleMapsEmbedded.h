#pragma once
// The embedded web map: the view's objects, grid, terminator and user
// overlays on our own offline page (WebGL/GoogleMaps.html, Leaflet) in a
// QWebEngineView that fills the window. The view never draws: its worker
// turns each snapshot into one batch of page statements (WebMapUpdate.h),
// published whole; the window runs the last complete batch in the page. The
// page calls back through the host object (WebMapHost.h) under the view's
// number. Only one web map is open at a time (view id 18); documents open
// it, File > New does not.
//
// Browser settings: JavaScript on; no context menu, developer tools, error
// page, window opening or navigation away from the page; no remote content
// but the tiles of the online tile source, when the settings name one
// (WebMapTiles.h).
//
// Threads: the user-interface thread owns the browser and runs every
// statement; the worker only builds batches.

#include "views/framework/ViewRegistration.h"
#include "views/framework/ViewSettingsPair.h"
#include "views/framework/picture/PictureViewPart.h"
#include "views/graphics/ViewProjection.h"
#include "views/graphics/webmap/WebMapHost.h"
#include "views/graphics/webmap/WebMapSettings.h"
#include "views/graphics/webmap/WebMapUpdate.h"

#include <QPointer>
#include <QString>
#include <QUrl>

#include <pugixml.hpp>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

class QWebChannel;
class QWebEngineProfile;
class QWebEngineView;
class ViewDropTarget;
class WebMapHostObject;

class ViewGoogleMapsEmbedded : public ViewProjection, public WebMapHostTarget {
    Q_OBJECT
public:
    static constexpr int kViewId = 18;
    static constexpr const char* kElement = "ViewGoogleMapsEmbedded";

    explicit ViewGoogleMapsEmbedded(const pugi::xml_node* element = nullptr, QWidget* parent = nullptr);
    ~ViewGoogleMapsEmbedded() override;

    // Whether Qt WebEngine and its helper process are installed; asked once
    // (the first call), the answer kept.
    static bool IsWebEngineAvailable();
    // The document factory: makes and places the web map unless one is open
    // already or the web engine is missing; false when nothing was made.
    static bool CreateView(const pugi::xml_node* element);
    // True while a web map is open.
    static bool IsWebMapOpen() { return webmap_host::AnyRegistered(); }

    QString GetViewClassName() const override { return QString::fromLatin1(kElement); }
    QString GetTitlePrefix() const override;
    void StartSave() override;
    void StartWorkerThread() override { HandOver().StartRecalculationWorker(Groups()); }
    void SaveToXml(pugi::xml_node& parent) override;
    bool OnCommand(int commandId) override;
    bool ShowsSatellitesPageControl(int controlId) const override;
    ViewPropertyPage* GetOwnPage() override { return ownPage_.get(); }
    void InitPropertyPage(ViewPropertyPage& page) override;
    bool ApplyPropertyPage(ViewPropertyPage& page) override;
    // What "Save Active View" offers.
    static QString ExportExtension() { return QStringLiteral("kml"); }
    static std::vector<std::pair<QString, QString>> ExportFilter();

    // The page's number (the page's query) and address.
    uint32_t PageNumber() const { return pageNumber_; }
    QUrl PageUrl() const;
    QWebEngineView* WebView() const { return webView_; }
    bool PageLoaded() const { return pageLoaded_.load(); }

    WebMapSettings EditedMapSettings() const;
    void SetEditedMapSettings(const WebMapSettings& settings);

    // The batch the window ran last (empty before one).
    std::string LastBatch() const;
    // Every statement run in the page, in order (batches, overlays, keys,
    // saves): what the view says to the page, for tests.
    const std::vector<std::string>& SentStatements() const { return sentStatements_; }
    void KeepSentStatements(bool keep) { keepSent_ = keep; }

    // WebMapHostTarget
    void PostFromPage(uint32_t message, WParam wParam, MessagePayload payload = {}) override;
    std::string ChosenSavePath() const override { return chosenSavePath_; }

protected:
    void CommitEditedSettings() override;
    std::shared_ptr<const ViewResult> Compute(const ViewObjectSnapshot& snapshot) override;
    void OnResult() override;
    void SaveProperties(pugi::xml_node& properties) override;
    void LoadProperties(const pugi::xml_node& properties) override;
    bool OnPrivateMessage(PrivateMessageEvent& message) override;
    void OnObjectRemoved(ObjectId id) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The overlay hooks: each change goes to the page with the script of
    // its turn; a deletion of all is one clearing in the page.
    bool OnSymbolChanged(const std::string& name, const SymbolExtra& symbol) override;
    bool OnLineChanged(const std::string& name, const LineExtra& line) override;
    bool OnTextChanged(const std::string& name, const TextExtra& text) override;
    void OnAllSymbolsDeleted() override;
    void OnAllLinesDeleted() override;
    void OnAllTextsDeleted() override;
    void OnSymbolDeleted(const std::string& name) override;
    void OnLineDeleted(const std::string& name) override;
    void OnTextDeleted(const std::string& name) override;

private:
    void CreateBrowser();
    // Statements join the script of this turn of the event loop, which the
    // page runs as one piece on the next turn: a burst of commands is one
    // update of the page.
    void RunScript(const std::string& statement);
    void FlushScript();
    // The arrow keys of the browser; true when taken.
    bool HandleMapKey(QKeyEvent* event);
    void WatchBrowserWidget();
    // The overlays stored before the page could take them.
    void SendStoredOverlays();
    // The own page's zoom control shows the edited zoom.
    void RefreshZoomControl();
    // The SVG path of a marker shape ("" for none).
    const std::string& ShapePath(int shape) const;

    uint32_t pageNumber_ = 0;
    std::unique_ptr<ViewPropertyPage> ownPage_;
    // Edited under the group lock, committed under the settings lock.
    ViewSettingsPair<WebMapSettings> mapSettings_{*this};
    // Worker only.
    WebMapSentState sent_;
    std::array<std::string, 12> svgPaths_;
    std::atomic<bool> pageLoaded_{false};

    QWebEngineProfile* profile_ = nullptr;
    QWebEngineView* webView_ = nullptr;
    QWebChannel* channel_ = nullptr;
    WebMapHostObject* hostObject_ = nullptr;
    ViewDropTarget* dropTarget_ = nullptr;
    QPointer<QObject> watchedChild_;

    // The client rectangle the worker reads (no picture: the page draws).
    PictureViewPart picture_{*this};
    std::string lastBatch_;
    std::string chosenSavePath_;
    std::vector<std::string> sentStatements_;
    bool keepSent_ = false;
    std::string pendingScript_;
    bool flushQueued_ = false;
};

// The web map's names for documents ("ViewGoogleMapsEmbedded",
// "ViewGoogleEarthEmbedded", "ViewGoogleEarth"); it has no File > New command.
ViewRegistrations WebMapViewRegistrations();
